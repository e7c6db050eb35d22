// Frames: opening and finishing a frame, presenting the frame texture in the window, and the pacing
// that holds the frame rate at the game speed (drift-corrected sleeps, vertical-blank counting).
#pragma once

#include <cstdint>

// A shown frame counted (`unchanged`: the window kept its picture). The file pages, the data
// file's texture images and the heap's free pages are given back at this count of frames since
// start, of unchanged frames in a row, and once in each rest: kRestFrames shown frames of which
// at most one in kRestShare was presented (a caret's blink, a clock's tick, which never let the
// frames run unchanged that long). A rest ends with a frame presented in a busier stretch (typing,
// a drag, an animation). Tests put a counter in place of the release.
constexpr int kFramesBeforeRelease = 120;
constexpr int kRestFrames = 2 * kFramesBeforeRelease, kRestShare = 8;

struct FramePacing {
    bool sleepTiming = true;
    float refreshRate = 60.0f, compositionRate = 60.0f;
    bool allowTearing = true, presentRestart = true, presentDoNotWait = true;
    bool allowSoftVSync = true;
    std::int64_t lastWake = -1, previousWake = -1, drift = 0;
    double fraction = 0.0;
    std::int64_t lastVBlank = -1, estimatedFrameTime = 0, lastSyncCounter = -1;
    std::uint32_t lastPresentCount = 0xFFFFFFFFu;
    bool vblankFailed = false;
    std::int64_t ring[60] = {};
    int ringWrite = 0, ringOldest = 0, longWaits = 0;
    int presentedFrames = 0;
    int unchangedFrames = 0; // frames dropped because the window already showed their picture
    int idleFrames = 0;      // of them, in a row since the last presented frame
    int shownFrames = 0;     // presented or unchanged, since start
    std::uint8_t made[kRestFrames] = {}; // of the last kRestFrames shown frames, which were presented
    int madeInRest = 0;                  // how many of them
    bool restReleased = false;           // the pages were given back in this rest already
    std::int64_t pacingTime = 0, presentTime = 0, frameEndTime = 0;
    bool windowNotShown = true;
    int windowMonitor = -1; // the display the window was on at the last Flip (-1: none yet)
    int frameOpen = 0;
    int overrideCounter = 4094;
};
extern FramePacing g_FramePacing;

// The clock and sleep of the pacing (microseconds); tests put fakes in.
extern std::int64_t (*g_FrameClock)();
extern void (*g_FrameSleep)(std::int64_t micros);

bool GR_BeginFrameProfiled();
void GR_BeginFrame();
bool GR_EndFrame(bool present);
void GR_FinishFrame();
bool Flip();
void GR_Present();
// The pacing of a present for a frame whose picture the window already shows; nothing is swapped.
void GR_KeepPresented();
extern std::uint64_t (*g_FrameReleaseFilePages)();
void FramePresent_CountShownFrame(bool unchanged);
// With QF_FRAME_COUNTS set, the frame counts go to that file at the end of the frame after each
// SIGUSR1 the program gets (benchmarks).
void FramePresent_WriteCounts();
void GR_BlitFrameTexture();
bool GR_WaitFrame();
bool GR_WaitFrameVBlank();
bool GR_WaitVBlanks(int count);
std::int64_t GR_FrameStatistics();
void FramePresent_ResetStatistics();
int GR_TimingMethod();
void GR_SetTimingMethod(int method);
