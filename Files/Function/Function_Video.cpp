#include "Files/Function/Function_Video.h"

#include "Files/Code/Array.h"
#include "Files/Function/Function_Array.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_Common.h"
#include "Files/IO/LoadSave.h"

#include <vector>

VideoPlayerHooks g_VideoPlayer;

namespace {
constexpr std::uint32_t kSurfaceRef = 0x8000004;

struct FrameSurface {
    int surface = -1;
    std::vector<std::uint8_t> pixels;
    int width = -1;
    int height = -1;
    bool holdsFrame = false; // an earlier frame was uploaded into it
} s_videoFrame;

int Video_State() {
    return g_VideoPlayer.state ? g_VideoPlayer.state() : -1;
}

// 0 while a player exists in a state other than closed, else -1.
int Video_StatusFlag() {
    const int state = Video_State();
    return state >= 0 && state != 9 ? 0 : -1;
}

void Video_MakeSurface(int width, int height) {
    if (s_videoFrame.surface >= 0 && g_VideoPlayer.surfaceFree) g_VideoPlayer.surfaceFree(s_videoFrame.surface);
    s_videoFrame.surface = g_VideoPlayer.surfaceCreate ? g_VideoPlayer.surfaceCreate(width, height) : -1;
    s_videoFrame.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    s_videoFrame.width = width;
    s_videoFrame.height = height;
    s_videoFrame.holdsFrame = false;
}

void Video_Result(RValue& result, double status, int surface) {
    Array_NewValue(result);
    RValue v;
    v.InitRef(kSurfaceRef, -1);
    Array_StoreElement(result, v, nullptr, 2);
    v.InitRef(kSurfaceRef, surface);
    Array_StoreElement(result, v, nullptr, 1);
    v.InitNumber(status);
    Array_StoreElement(result, v, nullptr, 0);
}

QF_BUILTIN(F_VideoDraw) {
    const int state = Video_State();
    const int flag = Video_StatusFlag();
    if (state == 5) {
        Video_Result(result, flag, s_videoFrame.surface);
        return;
    }
    if (flag != 0) {
        Video_ResetFrameSurface();
        Video_Result(result, flag, -1);
        return;
    }
    if (s_videoFrame.surface < 0) Video_MakeSurface(1, 1);
    const int w = g_VideoPlayer.frameWidth ? g_VideoPlayer.frameWidth() : 0;
    const int h = g_VideoPlayer.frameHeight ? g_VideoPlayer.frameHeight() : 0;
    if (w != 0 && h != 0 && (w != s_videoFrame.width || h != s_videoFrame.height)) Video_MakeSurface(w, h);
    const int drawn = g_VideoPlayer.drawInto
                          ? g_VideoPlayer.drawInto(s_videoFrame.pixels.data(), s_videoFrame.width, s_videoFrame.height)
                          : 0;
    if (drawn == 1) {
        if (g_VideoPlayer.surfaceUpload)
            g_VideoPlayer.surfaceUpload(s_videoFrame.surface, s_videoFrame.pixels.data(), s_videoFrame.width,
                                        s_videoFrame.height);
        s_videoFrame.holdsFrame = true;
        Video_Result(result, 0, s_videoFrame.surface);
    } else if (drawn == 0) {
        // No new frame this step: a surface that holds an earlier frame is still worth drawing, so
        // a video slower than the game does not flicker.
        if (s_videoFrame.holdsFrame)
            Video_Result(result, 0, s_videoFrame.surface);
        else
            Video_Result(result, -1, -1);
    } else {
        Video_Result(result, flag, s_videoFrame.surface);
    }
}

// Asks the player to move from one state to another; nothing when it is in any other state.
void Video_RequestFrom(int from, int to) {
    if (Video_State() == from && g_VideoPlayer.requestState) g_VideoPlayer.requestState(to);
}

QF_BUILTIN(F_VideoOpen) {
    const char* name = Arg_GetString(args, 0);
    char path[4096];
    const char* chosen = name;
    if (LoadSave_BundlePath(path, sizeof path, name) == 0 && LoadSave_FileExists(path))
        chosen = path;
    else if (LoadSave_SavePath(path, sizeof path, name) == 0 && LoadSave_FileExists(path))
        chosen = path;
    else
        g_OutputConsole->Output("Unable to find file in bundle or save area, passing to video open as-is (%s)\n", name);
    if (g_VideoPlayer.open) g_VideoPlayer.open(chosen);
    Result_Number(result, 0.0);
}

QF_BUILTIN(F_VideoClose) {
    const int state = Video_State();
    if (state >= 0 && state != 9 && g_VideoPlayer.requestState) g_VideoPlayer.requestState(8);
    Result_Number(result, 0.0);
}

QF_BUILTIN(F_VideoPause) {
    Video_RequestFrom(2, 5);
    Result_Number(result, 0.0);
}

QF_BUILTIN(F_VideoResume) {
    Video_RequestFrom(5, 2);
    Result_Number(result, 0.0);
}

QF_BUILTIN(F_VideoSeekTo) {
    if (g_VideoPlayer.seekTo) g_VideoPlayer.seekTo(Arg_GetReal(args, 0));
    Result_Number(result, 0.0);
}

QF_BUILTIN(F_VideoSetVolume) {
    if (g_VideoPlayer.setVolume) g_VideoPlayer.setVolume(Arg_GetReal(args, 0));
    Result_Number(result, 0.0);
}

QF_BUILTIN(F_VideoEnableLoop) {
    if (g_VideoPlayer.enableLoop) g_VideoPlayer.enableLoop(Arg_GetReal(args, 0) > 0.5);
    Result_Number(result, 0.0);
}

bool Video_HasPlayer() {
    return Video_State() >= 0;
}

QF_BUILTIN(F_VideoGetDuration) {
    Result_Number(result, Video_HasPlayer() && g_VideoPlayer.duration ? g_VideoPlayer.duration() : 0.0);
}

QF_BUILTIN(F_VideoGetPosition) {
    Result_Number(result, Video_HasPlayer() && g_VideoPlayer.position ? g_VideoPlayer.position() : 0.0);
}

// 1, 2 or 3 for preparing, playing and paused; 0 otherwise.
QF_BUILTIN(F_VideoGetStatus) {
    const int state = Video_State();
    Result_Number(result, state == 1 ? 1.0 : state == 2 ? 2.0 : state == 5 ? 3.0 : 0.0);
}

QF_BUILTIN(F_VideoGetFormat) {
    Result_Number(result, 0.0);
}

QF_BUILTIN(F_VideoIsLooping) {
    Result_Number(result, Video_HasPlayer() && g_VideoPlayer.isLooping && g_VideoPlayer.isLooping() ? 1.0 : 0.0);
}

QF_BUILTIN(F_VideoGetVolume) {
    if (!Video_HasPlayer()) return Result_Number(result, 1.0);
    double volume = 0.0;
    if (!g_VideoPlayer.getVolume || !g_VideoPlayer.getVolume(&volume)) volume = 0.0;
    Result_Number(result, volume);
}
} // namespace

void Video_ResetFrameSurface() {
    if (s_videoFrame.surface >= 0 && g_VideoPlayer.surfaceFree) g_VideoPlayer.surfaceFree(s_videoFrame.surface);
    s_videoFrame = FrameSurface{};
}

void Function_Video_Register() {
    Function_Add("video_open", &F_VideoOpen, 1, false);
    Function_Add("video_close", &F_VideoClose, 0, false);
    Function_Add("video_pause", &F_VideoPause, 0, false);
    Function_Add("video_resume", &F_VideoResume, 0, false);
    Function_Add("video_seek_to", &F_VideoSeekTo, 1, false);
    Function_Add("video_set_volume", &F_VideoSetVolume, 1, false);
    Function_Add("video_enable_loop", &F_VideoEnableLoop, 1, false);
    Function_Add("video_get_duration", &F_VideoGetDuration, 0, false);
    Function_Add("video_get_position", &F_VideoGetPosition, 0, false);
    Function_Add("video_get_status", &F_VideoGetStatus, 0, false);
    Function_Add("video_get_format", &F_VideoGetFormat, 0, false);
    Function_Add("video_is_looping", &F_VideoIsLooping, 0, false);
    Function_Add("video_get_volume", &F_VideoGetVolume, 0, false);
    Function_Add("video_draw", &F_VideoDraw, 0, false);
}
