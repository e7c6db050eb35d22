// The log window's command line: commands typed by pushed key and text events run and print into
// the log, Up walks the history, Tab's names come prefix first and shortest first, and a
// megabyte of console text or a line far past the buffer keeps the window drawing.
#include "OverlayFixture.h"

#include "support/BuiltinFixture.h"
#include "support/EventsTestSupport.h"

#include "Files/Code/Console.h"
#include "Files/Function/Function_String.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Services.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace {
using namespace overlay_test;

struct Calls : BuiltinFixture {
    void TestBody() override {}
};

// A built-in whose work prints from another thread and waits for it (as a command that waits for
// a worker printing its lines would): true when the worker could print.
void PrintFromAWorker(RValue& result, CInstance*, CInstance*, int, RValue*) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> printed = done->get_future();
    std::thread worker([done] {
        DebugOverlay_LogCallback("from a worker\n");
        done->set_value();
    });
    const bool finished = printed.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (finished)
        worker.join();
    else
        worker.detach();
    result.InitBool(finished);
}

struct ConsoleTest : OverlayTest {
    Calls calls;
    void SetUp() override {
        OverlayTest::SetUp();
        calls.SetUp();
        Function_String_Register();
        Function_DebugOverlay_Register();
        // The log window shown and expanded, its command line focused.
        g_DebugOverlay.openMask |= 0x40000004u;
        g_DebugOverlay.minimisedMask = 0;
        for (int f = 0; f < 3; ++f) Frame();
    }
    void TearDown() override {
        calls.TearDown();
        OverlayTest::TearDown();
    }
    static Uint32 Id() { return SDL_GetWindowID(static_cast<SDL_Window*>(Window_GetHandle())); }
    static void Key(SDL_Scancode code, SDL_Keycode sym) {
        for (const bool down : {true, false}) {
            SDL_Event e{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = Id();
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = code;
            e.key.keysym.sym = sym;
            SDL_PushEvent(&e);
            Frame();
            Frame();
        }
    }
    static void Type(const std::string& text) {
        for (std::size_t at = 0; at < text.size(); at += 24) {
            SDL_Event e{};
            e.type = SDL_TEXTINPUT;
            e.text.windowID = Id();
            std::snprintf(e.text.text, sizeof e.text.text, "%s", text.substr(at, 24).c_str());
            SDL_PushEvent(&e);
        }
        Frame();
        Frame();
    }
    static void Enter() { Key(SDL_SCANCODE_RETURN, SDLK_RETURN); }
};

TEST_F(ConsoleTest, ATypedCommandRunsAndPrintsItsResult) {
    Type("string_length \"a b\"");
    EXPECT_EQ(DebugOverlay_ConsoleLine(), "string_length \"a b\"");
    Enter();
    // The fixture's console takes what the runner prints (the overlay's log is fed from it).
    const std::string printed = calls.Output();
    EXPECT_NE(printed.find(">string_length \"a b\"\n3\n"), std::string::npos) << printed;
    EXPECT_EQ(DebugOverlay_ConsoleLine(), "");
    Type("no_such_command 1 2");
    Enter();
    EXPECT_NE(calls.Output().find("ERROR : unknown command \"no_such_command\"\n"), std::string::npos);
    // A blank line adds nothing to the history.
    Type("   ");
    Enter();
    EXPECT_EQ(DebugOverlay_ConsoleHistory().size(), 2u);
}

// The log window holds its lock only while it copies the log: a command runs with it free, so a
// thread printing meanwhile is never held up by the window.
TEST_F(ConsoleTest, ACommandRunsWithTheLogFreeForOtherThreadsToPrint) {
    Function_Add("qf_print_from_a_worker", &PrintFromAWorker, 0, false);
    Type("qf_print_from_a_worker");
    Enter();
    EXPECT_NE(DebugOverlay_LogText().find("from a worker\n"), std::string::npos);
    EXPECT_NE(calls.Output().find(">qf_print_from_a_worker\n1\n"), std::string::npos);
}

TEST_F(ConsoleTest, UpWalksTheHistoryNewestFirstAndWraps) {
    Type("string_length \"one\"");
    Enter();
    Type("string_length \"two\"");
    Enter();
    const char* want[] = {"string_length \"two\"", "string_length \"one\"", "string_length \"two\""};
    for (const char* w : want) {
        Key(SDL_SCANCODE_UP, SDLK_UP);
        EXPECT_EQ(DebugOverlay_ConsoleLine(), w);
    }
}

TEST_F(ConsoleTest, TabOffersNamesContainingTheWordPrefixFirstShortestFirst) {
    const std::vector<std::string> names = DebugOverlay_BuildCompletions("string_le");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "string_length");
    const std::vector<std::string> all = DebugOverlay_BuildCompletions("ing");
    for (std::size_t i = 1; i < all.size(); ++i) {
        const bool pa = all[i - 1].rfind("ing", 0) == 0, pb = all[i].rfind("ing", 0) == 0;
        if (pa == pb)
            EXPECT_LE(all[i - 1].size(), all[i].size()) << all[i - 1] << " " << all[i];
        else
            EXPECT_TRUE(pa);
    }
    Type("string_le");
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    const std::vector<std::string> offered = DebugOverlay_ConsoleCompletions();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered[0], "string_length");
}

TEST_F(ConsoleTest, ThePopupIsWalkedWithTheArrowsAndEnterPutsTheChoiceInPlaceOfTheWord) {
    Type("string_l");
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    ASSERT_TRUE(DebugOverlay_ConsolePopupOpen());
    const std::vector<std::string> offered = DebugOverlay_ConsoleCompletions();
    ASSERT_GE(offered.size(), 2u);
    EXPECT_EQ(DebugOverlay_ConsoleHighlighted(), 0);
    Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
    EXPECT_EQ(DebugOverlay_ConsoleHighlighted(), 1);
    Key(SDL_SCANCODE_UP, SDLK_UP);
    Key(SDL_SCANCODE_UP, SDLK_UP); // above the first: the last
    EXPECT_EQ(DebugOverlay_ConsoleHighlighted(), int(offered.size()) - 1);
    Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
    Enter();
    Frame();
    EXPECT_EQ(DebugOverlay_ConsoleLine(), offered[0]);
    EXPECT_FALSE(DebugOverlay_ConsolePopupOpen());
    EXPECT_TRUE(DebugOverlay_ConsoleHistory().empty()) << "choosing runs nothing";
}

TEST_F(ConsoleTest, EscapeClosesThePopupAndEmptiesTheLine) {
    Type("string_l");
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    ASSERT_TRUE(DebugOverlay_ConsolePopupOpen());
    Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Frame();
    EXPECT_FALSE(DebugOverlay_ConsolePopupOpen());
    EXPECT_EQ(DebugOverlay_ConsoleLine(), "");
    // The line keeps the keyboard: typing goes on there.
    Type("room");
    EXPECT_EQ(DebugOverlay_ConsoleLine(), "room");
}

// Tab completes a word only when its length differs from the last word completed: after Escape,
// a word of that same length gets no popup until one of another length comes between.
TEST_F(ConsoleTest, AWordOfTheLastCompletedLengthOffersNothingAfterEscape) {
    Type("string_l");
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    ASSERT_TRUE(DebugOverlay_ConsolePopupOpen());
    Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    Frame();
    ASSERT_EQ(DebugOverlay_ConsoleLine(), "");
    Type("string_c");
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_FALSE(DebugOverlay_ConsolePopupOpen()) << "eight characters again";
    Type("h");
    Key(SDL_SCANCODE_TAB, SDLK_TAB);
    EXPECT_TRUE(DebugOverlay_ConsolePopupOpen());
    ASSERT_FALSE(DebugOverlay_ConsoleCompletions().empty());
    EXPECT_EQ(DebugOverlay_ConsoleCompletions()[0].rfind("string_ch", 0), 0u);
}

TEST_F(ConsoleTest, SplittingKeepsQuotedSpacesAndQuotes) {
    const struct {
        const char* line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b  c", {"a", "b", "c"}},
        {"f \"a b\" 2", {"f", "\"a b\"", "2"}},
        {"f \"unbalanced quote", {"f", "\"unbalanced quote"}},
    };
    for (const auto& c : cases) EXPECT_EQ(DebugOverlay_SplitCommandLine(c.line), c.tokens) << c.line;
}

TEST_F(ConsoleTest, AMegabyteOfTextAndALineBeyondTheBufferKeepTheWindowDrawing) {
    std::string lines;
    while (lines.size() < 1048576) lines += "console line of some length, printed many times over\n";
    DebugOverlay_LogCallback(lines.c_str());
    EXPECT_LE(DebugOverlay_LogText().size(), 10240u);
    const std::string one(1048576, 'x');
    DebugOverlay_LogCallback(one.c_str());
    Frame();
    Frame();
    EXPECT_GT(DebugOverlay_Readout().verticesDrawn, 0);
    // Typing past the line's 1,023 characters keeps the first 1,023.
    Type(std::string(10000, 'y'));
    EXPECT_EQ(DebugOverlay_ConsoleLine().size(), 1023u);
}

// An object with a "<no key>" keyboard event, which fires in every keyboard pass that runs while
// nothing is held.
struct KeyWorld : events_test::EventsTest {
    void TestBody() override {}
    using EventsTest::Make;
    using EventsTest::SetUp;
    using EventsTest::TearDown;
};

TEST_F(ConsoleTest, WhileTheCommandLineHasTheKeyboardTheGamesKeyboardPassRaisesNothing) {
    KeyWorld world;
    world.SetUp();
    events_test::LoadObjects({events_test::Obj("keys", -1, {{EVENT_KEYBOARD, 0, 0}})});
    ObjectLists_Build();
    world.Make(0);
    ASSERT_TRUE(DebugOverlay_WantsKeyboard());
    IO_KeyboardEvents();
    EXPECT_TRUE(events_test::g_seen.empty());
    // Hidden, the overlay wants nothing and the game's events come back.
    g_DebugOverlay.openMask &= ~0x40000000u;
    EXPECT_FALSE(DebugOverlay_WantsKeyboard());
    IO_KeyboardEvents();
    EXPECT_FALSE(events_test::g_seen.empty());
    world.TearDown();
}

} // namespace
