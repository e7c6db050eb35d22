/*
 * Checks what the host layer reports about the system and how it handles termination signals.
 * Environment variables, the locale and signal handlers belong to the whole process, so the tests
 * that change variables or handlers put them back or set the default at their end. The signal test
 * checks the fatal case in a child process and the return of the old handler in this one.
 */
#include "Host/Host.h"
#include "Host/Process/Process.h"
#include "Host/Process/Signals.h"
#include "Host/Sys/Locale.h"
#include "Host/Sys/SysInfo.h"
#include "Host/Time/Clock.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

TEST(HostLocale, LanguageAndRegionComeFromTheEnvironment) {
    struct Case {
        const char* lang;
        const char* language;
        const char* region;
    };
    // The encoding and the "@" modifier are dropped. A language without a region gets US, and "C"
    // or an empty value gives en and US.
    const Case cases[] = {
        {"en_US.UTF-8", "en", "US"}, {"de_AT", "de", "AT"}, {"fr_CA.UTF-8@euro", "fr", "CA"},
        {"pt", "pt", "US"},          {"C", "en", "US"},     {"", "en", "US"},
    };
    const char* savedAll = std::getenv("LC_ALL");
    const char* savedMessages = std::getenv("LC_MESSAGES");
    // Copied into strings, because the pointers from getenv need not stay valid once the variables
    // are unset. Both variables take precedence over LANG and would hide the values under test.
    const std::string all = savedAll ? savedAll : "", messages = savedMessages ? savedMessages : "";
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    for (const Case& c : cases) {
        ::setenv("LANG", c.lang, 1);
        EXPECT_EQ(Host::UserLanguage(), c.language) << c.lang;
        EXPECT_EQ(Host::UserRegion(), c.region) << c.lang;
    }
    if (savedAll) ::setenv("LC_ALL", all.c_str(), 1);
    if (savedMessages) ::setenv("LC_MESSAGES", messages.c_str(), 1);
}

TEST(HostLocale, RunnerLocaleReadsNumbersTheCWay) {
    EXPECT_TRUE(Host::SetRunnerLocale());
    // strtod follows LC_NUMERIC: with a decimal comma it would stop at the point and return 1.
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST(HostSystem, ScriptsSeeTheWindowsValuesAndExitCodesKeepEightBits) {
    EXPECT_EQ(Host::kOsTypeCompat, 0);
    EXPECT_EQ(Host::kOsVersionCompat, 655360);
    EXPECT_STREQ(Host::kOsNameCompat, "windows");
    EXPECT_NE(Host::RealOsDescription().find("Linux"), std::string::npos);
    // Only the low eight bits survive, and in -1 they are all set.
    EXPECT_EQ(Host::ExitStatusByte(-1), 255);
    EXPECT_EQ(Host::ExitStatusByte(1), 1);
}

TEST(HostSystem, ClockIsMonotonicAndTheTimerCapsAreEmulated) {
    const auto a = Host::NowMicros();
    Host::SleepMicros(2000);
    // There is no upper bound, since a sleep may last longer than asked on a busy system.
    EXPECT_GE(Host::NowMicros() - a, 2000);
    Host::TimerCaps caps;
    ASSERT_TRUE(Host::Timer().GetCaps(caps));
    EXPECT_EQ(caps.periodMin, 1u);
    EXPECT_TRUE(Host::Timer().BeginPeriod(1));
    EXPECT_FALSE(Host::Proc().ExePath().empty());
    EXPECT_EQ(Host::Proc().RegisterGamesTask(), 0x78); // no multimedia class scheduler
}

} // namespace

namespace {
// A type that a signal handler may write to; the handler does nothing else.
volatile std::sig_atomic_t s_seenSignal = 0;
void RecordSignal(int signal) {
    s_seenSignal = signal;
}
} // namespace

// While the game loads a termination signal ends the process; afterwards the handler that was
// there before (the window system's quit) is back.
TEST(StartupSignals, TerminateDuringTheLoadThenTheOldHandlerAgain) {
    // This style runs the test program anew for the child instead of going on from a bare fork,
    // which is unreliable once there are threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // If the signal did not end the child, it would exit with 0 and the expectation would fail.
    EXPECT_EXIT(
        {
            Host::StartupSignals_Begin();
            std::raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    // Installed before the begin, so that there is an earlier handler for the end to bring back.
    std::signal(SIGTERM, RecordSignal);
    Host::StartupSignals_Begin();
    Host::StartupSignals_End();
    s_seenSignal = 0;
    std::raise(SIGTERM);
    // raise returns only after the handler has run, so the value can be read at once.
    EXPECT_EQ(s_seenSignal, SIGTERM);
    std::signal(SIGTERM, SIG_DFL);
}
