// The global built-in variables read and assigned by name: what each reads with and without a
// room in play, what an assignment stores, and the refusals.
#include "support/BuiltinFixture.h"

#include "Files/Code/Convert.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Runner/ShellServices.h"
#include "support/ShellTempFolder.h"
#include "support/SpriteTestSupport.h"

namespace {

using test_world::Obj;

// Reaches the global variables by name, as scripts would: a name is looked up as a slot, and the
// slot is then read or written. Get and Set pass no instance, so a variable that belongs to an
// instance needs its own reader, as in SpriteSizesOfAnInstance.
class GlobalVariablesTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        // The names must be registered before any lookup, because BuiltinVariable_Find is how Get
        // and Set reach a variable.
        Variable_BuiltIn_Init();
        Game_InitState();
        m_world.Load({Obj("o")});
    }
    void TearDown() override {
        // The typed text is global state, and the cases leave some in it, so it is emptied for the
        // next test.
        IO_SetKeyboardString("");
        BuiltinFixture::TearDown();
    }
    // Gives the value in Show's notation, where strings keep their quotes. The word refused stands
    // both for a name with no slot and for a getter that returns false; only the unknown name also
    // fails the test by itself.
    std::string Get(const char* name, int index = INT32_MIN) {
        const int slot = BuiltinVariable_Find(name);
        EXPECT_GE(slot, 0) << name;
        RValue out;
        out.InitUnset();
        if (slot < 0 || !BuiltinVariable_Get(nullptr, slot, index, &out)) return "refused";
        return Show(Keep(out));
    }
    // The value is taken by copy because the setter wants a pointer it may write through, while
    // the case tables are const.
    bool Set(const char* name, RValue value, int index = INT32_MIN) {
        const int slot = BuiltinVariable_Find(name);
        EXPECT_GE(slot, 0) << name;
        const bool ok = slot >= 0 && BuiltinVariable_Set(nullptr, slot, index, &value);
        return ok;
    }
};

TEST_F(GlobalVariablesTest, ReadsAndAssignments) {
    struct Case {
        const char* name;
        std::vector<RValue> assigned; // each assigned in turn before the read
        std::string expected;
    };
    const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    // The order matters, since the cases share the same globals: the page size is read before
    // anything assigns it, then set to 2048 and put back to 1024. For the flags a number counts as
    // true from about a half: 0.6 reads as 1 and 0.4 as 0.
    const std::vector<Case> cases = {
        {"debug_mode", {}, g_GameHeader.debuggerOff ? "0" : "1"},
        {"pointer_null", {}, "kind3"},
        {"transition_kind", {Num(5)}, "0"},
        {"transition_steps", {Num(5)}, "0"},
        {"score", {Num(2.5)}, "2"},
        {"keyboard_string", {Str("typed")}, "\"typed\""},
        {"keyboard_string", {Num(4)}, "\"\""},
        {"keyboard_lastchar", {Str("qz")}, "\"q\""}, // the first byte only
        {"caption_score", {Str("Points: ")}, "\"Points: \""},
        {"error_occurred", {Num(0.6)}, "1"},
        {"error_occurred", {Num(0.4)}, "0"},
        {"error_last", {Str("broke")}, "\"broke\""},
        {"show_lives", {Num(0.6)}, "1"},
        {"cursor_sprite", {Num(3.4)}, "3"},
        {"font_texture_page_size", {}, "1024L"}, // the size outline fonts start from
        {"font_texture_page_size", {Num(2048)}, "2048L"},
        {"font_texture_page_size", {Num(1024)}, "1024L"},
        {"room_caption", {Str("Main")}, "\"Main\""},
        {"room_caption", {Num(1)}, "\"\""},
        {"view_surface_id", {Num(7)}, "ref 8000004 7"},
        {"application_surface", {}, "ref 8000004 " + std::to_string(static_cast<int>(0xFEEEDEADu))},
        {"game_display_name",
         {},
         g_GameHeader.hasDisplayName ? "\"" + g_GameHeader.displayName + "\"" : "\"Made with Quillfen\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Acceptance is not storage: transition_kind takes the 5 without refusing it and still
        // reads 0.
        for (const RValue& v : c.assigned) EXPECT_TRUE(Set(c.name, v));
        EXPECT_EQ(Get(c.name), c.expected);
    }
    // The transition assignments report through the output and not as errors, which is why the
    // error list can still be empty at the end.
    EXPECT_NE(Output().find("BUG: Room transitions don't function well"), std::string::npos);
    // Folders always end in a separator.
    for (const char* folder : {"working_directory", "program_directory", "game_save_id"}) {
        const std::string text = Get(folder);
        // The last character is the closing quote that Show adds, so the separator is the one
        // before it. The shortest passing text is a quote, a separator and a quote, hence 3.
        EXPECT_TRUE(text.size() >= 3 && (text[text.size() - 2] == '/' || text[text.size() - 2] == '\\')) << text;
    }
    FrameTimer_SetFPS(&g_MainFrameTimer, fps);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GlobalVariablesTest, RoomSpeedRefusesNoSpeed) {
    // The frame timer is shared by the whole program, so its speed is kept here and put back at
    // the end.
    const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    EXPECT_FALSE(Set("room_speed", Num(0.4)));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Trying to set the room speed to a value <= 0."});
    // Accepted and read back as 0.6, so the speed is stored unrounded even though 0.4 counted as
    // no speed.
    EXPECT_TRUE(Set("room_speed", Num(0.6)));
    EXPECT_EQ(Get("room_speed"), "0.6");
    FrameTimer_SetFPS(&g_MainFrameTimer, fps);
}

TEST_F(GlobalVariablesTest, WithoutARoom) {
    m_world.SetRoomInPlay(false);
    EXPECT_EQ(Get("room_width"), "-1");
    EXPECT_EQ(Get("view_current"), "-1");
    // An indexed view variable gives the same -1 as the plain ones when there is no room.
    EXPECT_EQ(Get("view_surface_id", 2), "-1");
    EXPECT_EQ(Get("room_caption"), "\"\"");
    // Without a room the assignment still reports success; it is not a refusal.
    EXPECT_TRUE(Set("room_caption", Str("ignored")));
}

TEST_F(GlobalVariablesTest, FoldersAreTextsOnlyWhileTheyExist) {
    ShellTempFolder root;
    // Set before the folder is created, so that it is made under the test's own root.
    setenv("TMPDIR", root.Path().c_str(), 1);
    EXPECT_EQ(Get("temp_directory"), "undefined");
    Runner_CreateTempDirectory();
    ASSERT_NE(Runner_GetTempDirectory(), nullptr);
    EXPECT_EQ(Get("temp_directory"), "\"" + std::string(Runner_GetTempDirectory()) + "\"");
    Runner_DeleteTempDirectory();
    EXPECT_EQ(Get("temp_directory"), "undefined");
    unsetenv("TMPDIR");
    // No project name: no cache folder.
    g_GameHeader.projectName.clear();
    EXPECT_EQ(Get("cache_directory"), "undefined");
    EXPECT_EQ(Get("audio_bus_main"), "undefined"); // no audio engine in this program yet
}

TEST_F(GlobalVariablesTest, DatesAreTheClock) {
    // std::stoi throws on text that does not start with a number, so a refused or undefined read
    // fails the test here.
    const int year = std::stoi(Get("current_year"));
    EXPECT_GE(year, 2024);
    const int month = std::stoi(Get("current_month"));
    EXPECT_TRUE(month >= 1 && month <= 12);
    EXPECT_TRUE(std::stoi(Get("current_weekday")) <= 6);
}

TEST_F(GlobalVariablesTest, SpriteSizesOfAnInstance) {
    test_support::TestSprite s;
    s.width = 32, s.height = 16, s.originX = 8, s.originY = 4;
    // The empty second entry gives index 1 a place in the table with no sprite behind it, for the
    // deleted case below.
    test_support::SetTestSprites({s, std::nullopt});
    CInstance* i = m_world.Add(100001, 0);
    i->sprite_index = 0;
    i->image_xscale = 2;
    i->image_yscale = -1;
    // Passes the instance, which Get does not, and returns the bare number so that signs can be
    // compared directly.
    auto read = [&](const char* name) {
        RValue out;
        out.InitUnset();
        BuiltinVariable_Get(i, BuiltinVariable_Find(name), INT32_MIN, &out);
        return out.val;
    };
    EXPECT_EQ(read("sprite_width"), 64);
    // The scale's sign is kept: 16 high at scale -1 gives -16, and the origin's 4 gives an offset
    // of -4.
    EXPECT_EQ(read("sprite_height"), -16);
    EXPECT_EQ(read("sprite_xoffset"), 16);
    EXPECT_EQ(read("sprite_yoffset"), -4);
    i->sprite_index = 1; // a deleted sprite
    EXPECT_EQ(read("sprite_width"), 0);
    Sprite_FreeAll();
}

} // namespace
