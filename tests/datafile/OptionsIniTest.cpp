// The options ini file beside the data file: its sections, keys and what each key sets.
#include "support/DataFileFixture.h"

#include "Files/Base/IniFile.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Option/OptionsIni.h"
#include "Files/Run/FrameTiming.h"

#include <cstring>
#include <functional>

namespace {

// Parses short ini texts from memory and checks which globals Runner_ReadOptionsIni changes and
// which it leaves alone. Each table row carries a step that prepares the globals, the ini text,
// and a check that runs after the text has been read. The shared fixture resets the command line
// and the options for each case, while the sleep margin and the debug overlay are put back by the
// fixture here.
struct IniCase {
    const char* name;
    const char* text;
    std::function<void()> before;
    std::function<void()> check;
};

// googletest finds this by argument-dependent lookup and prints the case's name on failure instead
// of the raw bytes of the struct.
void PrintTo(const IniCase& c, std::ostream* os) {
    *os << c.name;
}

const IniCase kIniCases[] = {
    {"vertex buffer method 0", "[Windows]\nVertexBufferMethod=0\n", [] { g_CommandLine.multiVB = false; },
     [] {
         // The case starts from false, so true shows that method 0 writes the flag and does not
         // merely leave the default.
         EXPECT_TRUE(g_CommandLine.multiVB);
         EXPECT_FALSE(g_CommandLine.noVB);
     }},
    {"vertex buffer method 1", "[Windows]\nVertexBufferMethod=1\n", [] {},
     [] {
         EXPECT_FALSE(g_CommandLine.multiVB);
         EXPECT_FALSE(g_CommandLine.noVB);
     }},
    {"vertex buffer method 2", "[Windows]\nVertexBufferMethod=2\n", [] {},
     [] {
         EXPECT_FALSE(g_CommandLine.multiVB);
         EXPECT_TRUE(g_CommandLine.noVB);
     }},
    {"vertex buffer method 3 changes nothing", "[Windows]\nVertexBufferMethod=3\n", [] {},
     [] {
         EXPECT_TRUE(g_CommandLine.multiVB);
         EXPECT_FALSE(g_CommandLine.noVB);
     }},
    {"-novb blocks the method", "[Windows]\nVertexBufferMethod=1\n",
     [] {
         // Method 1 would turn multiVB off, as the case for it shows, so multiVB still being true
         // afterwards means the key was skipped.
         g_CommandLine.noVB = true;
         g_CommandLine.vertexBufferSet = true;
     },
     [] {
         EXPECT_TRUE(g_CommandLine.multiVB);
         EXPECT_TRUE(g_CommandLine.noVB);
     }},
    {"the method read from another section is not taken", "[DEFAULT]\nVertexBufferMethod=1\n", [] {},
     [] { EXPECT_TRUE(g_CommandLine.multiVB); }},
    {"alternate sync method", "[Windows]\nAlternateSyncMethod=1\n", [] {},
     [] { EXPECT_TRUE(g_CommandLine.manualVSync); }},
    {"sleep margin reaches the frame driver", "[Windows]\nSleepMargin=3\n", [] {}, [] { EXPECT_EQ(g_SleepMargin, 3); }},
    {"negative sleep margin gives 0", "[Windows]\nSleepMargin=-5\n", [] {}, [] { EXPECT_EQ(g_SleepMargin, 0); }},
    {"-sleepmargin blocks the ini value", "[Windows]\nSleepMargin=3\n",
     [] {
         g_CommandLine.sleepMarginSet = true;
         // 7 differs from both the file's 3 and the usual 10, so a kept value cannot be mistaken
         // for a written or a reset one.
         g_SleepMargin = 7;
     },
     [] { EXPECT_EQ(g_SleepMargin, 7); }},
    {"orientations", "[DEFAULT]\nOrientLandscape=False\nOrientPortrait=True\nOrientPortraitFlipped=0\n", [] {},
     [] {
         EXPECT_FALSE(g_Options.orientLandscape);
         // The text has no key for this one, so it keeps the value the options start with.
         EXPECT_TRUE(g_Options.orientLandscapeFlipped);
         EXPECT_TRUE(g_Options.orientPortrait);
         EXPECT_FALSE(g_Options.orientPortraitFlipped);
     }},
    {"debug opens the overlay", "[DEFAULT]\nDebug=1\n", [] {},
     [] {
         EXPECT_TRUE(g_CommandLine.debug);
         EXPECT_EQ(g_DebugOverlay.openMask, 0x40000002u);
     }},
    {"debug 0 clears the flag and leaves the mask", "[DEFAULT]\nDebug=0\n",
     [] {
         g_CommandLine.debug = true;
         // A nonzero mask lets the check tell a mask left alone from one written as 0.
         g_DebugOverlay.openMask = 0x10;
     },
     [] {
         EXPECT_FALSE(g_CommandLine.debug);
         EXPECT_EQ(g_DebugOverlay.openMask, 0x10u);
     }},
    {"trace, with spaces, comments and CR LF", "; settings\r\n[DEFAULT]\r\n  Trace = 1 ; on\r\n", [] {},
     [] { EXPECT_TRUE(g_CommandLine.trace); }},
    {"keys before any section are not read", "Trace=1\n[DEFAULT]\n", [] {}, [] { EXPECT_FALSE(g_CommandLine.trace); }},
    // The file is read as every ini file is: a byte-order mark skipped, a section name taken as
    // written, quotes around a value taken off, a key with no value left out.
    {"a byte-order mark before the first section", "\xEF\xBB\xBF[DEFAULT]\nTrace=1\n", [] {},
     [] { EXPECT_TRUE(g_CommandLine.trace); }},
    {"a section name with blanks is another section", "[ DEFAULT ]\nTrace=1\n", [] {},
     [] { EXPECT_FALSE(g_CommandLine.trace); }},
    {"a quoted value", "[Windows]\nSleepMargin=\"3\"\n", [] {}, [] { EXPECT_EQ(g_SleepMargin, 3); }},
    {"a key with only a comment for its value is not there", "[DEFAULT]\nDebug= ; later\n",
     [] {
         // With debug already on, a key read as 0 would turn it off, as in the case for debug 0;
         // staying on shows the key was passed over.
         g_CommandLine.debug = true;
         g_DebugOverlay.openMask = 0x10;
     },
     [] {
         EXPECT_TRUE(g_CommandLine.debug);
         EXPECT_EQ(g_DebugOverlay.openMask, 0x10u);
     }},
};

class OptionsIni : public DataFileTest, public ::testing::WithParamInterface<IniCase> {
protected:
    void TearDown() override {
        // The base fixture resets neither of these two globals, so without this a case's margin or
        // mask would carry over into later tests.
        g_SleepMargin = 10;
        g_DebugOverlay = DebugOverlayState{};
        DataFileTest::TearDown();
    }
};

TEST_P(OptionsIni, KeysSetTheirSettings) {
    const IniCase& c = GetParam();
    // Comes ahead of before(), so that a case can still choose its own margin.
    g_SleepMargin = 10;
    c.before();
    const IniFile ini(c.text, std::strlen(c.text));
    Runner_ReadOptionsIni(&ini);
    c.check();
}

INSTANTIATE_TEST_SUITE_P(Ini, OptionsIni, ::testing::ValuesIn(kIniCases), [](const auto& info) {
    std::string name = info.param.name;
    // googletest accepts only letters, digits and underscores here, so "-novb blocks the method"
    // becomes "_novb_blocks_the_method". Names must still differ from each other after the change.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST_F(DataFileTest, NoIniFileReadsNothing) {
    // Set away from its default, so the check shows that a null file leaves settings as they are
    // and does not reset them.
    g_CommandLine.trace = true;
    Runner_ReadOptionsIni(nullptr);
    EXPECT_TRUE(g_CommandLine.trace);
}

} // namespace
