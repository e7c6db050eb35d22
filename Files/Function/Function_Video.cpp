#include "Files/Function/Function_Video.h"

#include "Files/Code/Array.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"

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
} s_frame;

int Video_State() {
    return g_VideoPlayer.state ? g_VideoPlayer.state() : -1;
}

// 0 while a player exists in a state other than closed, else -1.
int Video_StatusFlag() {
    const int state = Video_State();
    return state >= 0 && state != 9 ? 0 : -1;
}

void Video_MakeSurface(int width, int height) {
    if (s_frame.surface >= 0 && g_VideoPlayer.surfaceFree) g_VideoPlayer.surfaceFree(s_frame.surface);
    s_frame.surface = g_VideoPlayer.surfaceCreate ? g_VideoPlayer.surfaceCreate(width, height) : -1;
    s_frame.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    s_frame.width = width;
    s_frame.height = height;
    s_frame.holdsFrame = false;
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
        Video_Result(result, flag, s_frame.surface);
        return;
    }
    if (flag != 0) {
        Video_ResetFrameSurface();
        Video_Result(result, flag, -1);
        return;
    }
    if (s_frame.surface < 0) Video_MakeSurface(1, 1);
    const int w = g_VideoPlayer.frameWidth ? g_VideoPlayer.frameWidth() : 0;
    const int h = g_VideoPlayer.frameHeight ? g_VideoPlayer.frameHeight() : 0;
    if (w != 0 && h != 0 && (w != s_frame.width || h != s_frame.height)) Video_MakeSurface(w, h);
    const int drawn =
        g_VideoPlayer.drawInto ? g_VideoPlayer.drawInto(s_frame.pixels.data(), s_frame.width, s_frame.height) : 0;
    if (drawn == 1) {
        if (g_VideoPlayer.surfaceUpload)
            g_VideoPlayer.surfaceUpload(s_frame.surface, s_frame.pixels.data(), s_frame.width, s_frame.height);
        s_frame.holdsFrame = true;
        Video_Result(result, 0, s_frame.surface);
    } else if (drawn == 0) {
        // No new frame this step: a surface that holds an earlier frame is still worth drawing, so
        // a video slower than the game does not flicker.
        if (s_frame.holdsFrame)
            Video_Result(result, 0, s_frame.surface);
        else
            Video_Result(result, -1, -1);
    } else {
        Video_Result(result, flag, s_frame.surface);
    }
}

QF_BUILTIN(F_VideoClose) {
    const int state = Video_State();
    if (state >= 0 && state != 9 && g_VideoPlayer.requestState) g_VideoPlayer.requestState(8);
    Result_Number(result, 0.0);
}
} // namespace

void Video_ResetFrameSurface() {
    if (s_frame.surface >= 0 && g_VideoPlayer.surfaceFree) g_VideoPlayer.surfaceFree(s_frame.surface);
    s_frame = FrameSurface{};
}

void Function_Video_Register() {
    Function_Add("video_draw", &F_VideoDraw, 0, false);
    Function_Add("video_close", &F_VideoClose, 0, false);
}
