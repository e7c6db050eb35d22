// The system output device: its callbacks held while paused and running again after a resume,
// whichever way the pauses came, and a close that returns while paused, from whichever thread.
#include "Host/Audio/Audio.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_calls{0};

void Count(void*, std::uint8_t* stream, int bytes) {
    std::memset(stream, 0, static_cast<std::size_t>(bytes));
    g_calls.fetch_add(1);
}

struct PauseCase {
    const char* name;
    int pauses;       // asked in a row before the resume
    bool otherThread; // the last pause asked from a thread other than the closing one
};

class AudioOutputPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(AudioOutputPause, ResumesTheCallbacksAndClosesWhilePaused) {
    Host::AudioOutput output;
    ASSERT_TRUE(output.Open(48000, 2, 512, Count, nullptr)) << "SDL_AUDIODRIVER=dummy gives an output";
    output.Start();
    const auto more = [](int than) {
        return test_support::WaitFor([than] { return g_calls.load() > than + 1; }, "callbacks");
    };
    ASSERT_TRUE(more(g_calls.load()));
    for (int i = 0; i < GetParam().pauses; ++i) output.Pause(true);
    output.Pause(false);
    EXPECT_TRUE(more(g_calls.load())) << "a resume lets the callbacks run again";
    if (GetParam().otherThread)
        std::thread([&output] { output.Pause(true); }).join();
    else
        output.Pause(true);
    output.Close(); // returns: SDL's thread is let go before the close waits for it
    EXPECT_FALSE(output.IsOpen());
}

const PauseCase kPauseCases[] = {
    {"one pause", 1, false}, {"three pauses in a row", 3, false}, {"paused on another thread", 1, true}};
INSTANTIATE_TEST_SUITE_P(Table, AudioOutputPause, ::testing::ValuesIn(kPauseCases),
                         [](const ::testing::TestParamInfo<PauseCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

} // namespace
