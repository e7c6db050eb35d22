// The video built-ins over the graphics back end's player, reached through a table that the back
// end fills when it has a player (empty: no player, every video built-in answers as without one).
#pragma once

#include <cstdint>

struct VideoPlayerHooks {
    // The player's state (2 playing, 5 paused, 8 close requested, 9 closed or failed); -1 when
    // there is no player.
    int (*state)() = nullptr;
    // Asks for a state change (an atomic exchange on the player's side).
    void (*requestState)(int state) = nullptr;
    int (*frameWidth)() = nullptr;
    int (*frameHeight)() = nullptr;
    // Copies the newest frame into the buffer: 0 no new frame, 1 a new frame, other values a frame
    // that needs no upload.
    int (*drawInto)(void* pixels, int width, int height) = nullptr;
    // Surfaces of the back end: make one (RGBA8), upload pixels, free one.
    int (*surfaceCreate)(int width, int height) = nullptr;
    void (*surfaceUpload)(int surface, const void* pixels, int width, int height) = nullptr;
    void (*surfaceFree)(int surface) = nullptr;
    // Opens a file (the path as resolved, or the text as given) and starts preparing it.
    void (*open)(const char* path) = nullptr;
    void (*seekTo)(double milliseconds) = nullptr;
    void (*setVolume)(double volume) = nullptr;
    // The volume of the player's audio; false when the video has no audio.
    bool (*getVolume)(double* volume) = nullptr;
    void (*enableLoop)(bool loop) = nullptr;
    bool (*isLooping)() = nullptr;
    double (*duration)() = nullptr; // milliseconds
    double (*position)() = nullptr; // milliseconds
};
extern VideoPlayerHooks g_VideoPlayer;

// Drops the frame surface and its pixels (the player closed).
void Video_ResetFrameSurface();

void Function_Video_Register();
