// The operating-system registrar: its names in their registration order (a built-in's id is its
// position, which compiled code relies on), the stub families of other platforms with their fixed
// results, the cloud built-ins whose service is absent here, and the application-surface switches.
#include "LibraryTestSupport.h"

#include "Files/Function/Function_Stubs.h"
#include "Files/Graphics/AppSurface.h"
#include "Files/IO/File_Functions.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"

#include <unistd.h>

namespace {

class PlatformRegistrarTest : public LibraryTest {
public:
    void SetUp() override {
        LibraryTest::SetUp();
        m_first = Function_Count();
        Function_Zandor_Register();
        m_afterZandor = Function_Count();
        Function_Uwp_Register();
    }
    void TearDown() override {
        g_AppSurface = AppSurfaceState{};
        LibraryTest::TearDown();
    }
    // The position of a name among the registrar's entries; -1 when it is not one of them.
    int Position(const char* name) {
        int id = -1;
        if (!Function_FindIdByName(name, &id) || id < m_first) return -1;
        return id - m_first;
    }
    int RegisteredCount(const char* name) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        const char* n = nullptr;
        BuiltinFunction f = nullptr;
        int argc = -2;
        Function_GetEntry(id, &n, &f, &argc);
        return argc;
    }
    int m_first = 0;
    int m_afterZandor = 0;
};

// The registrar's named entries, in the order it adds them, with their registered argument counts
// (-1: any number). The stub families follow them.
struct Named {
    const char* name;
    int argc;
};
const Named kOrder[] = {
    {"virtual_key_add", 5},
    {"virtual_key_delete", 1},
    {"virtual_key_show", 1},
    {"virtual_key_hide", 1},
    {"cloud_file_save", 2},
    {"cloud_string_save", 2},
    {"cloud_synchronise", 0},
    {"url_open", 1},
    {"url_open_ext", 2},
    {"url_open_full", 3},
    {"url_get_domain", 1},
    {"shop_leave_rating", 4},
    {"get_timer", 0},
    {"os_get_config", 0},
    {"os_get_info", 0},
    {"os_get_language", 0},
    {"os_get_region", 0},
    {"os_request_permission", 1},
    {"os_check_permission", 1},
    {"code_is_compiled", 0},
    {"display_get_dpi_x", 0},
    {"display_get_dpi_y", 0},
    {"display_set_gui_size", 2},
    {"display_get_gui_width", 0},
    {"display_get_gui_height", 0},
    {"display_set_gui_maximise", 2},
    {"display_set_gui_maximize", 2},
    {"Zandor_IsKeypadOpen", 0},
    {"device_mouse_check_button", 2},
    {"device_mouse_check_button_pressed", 2},
    {"device_mouse_check_button_released", 2},
    {"device_mouse_x", 1},
    {"device_mouse_y", 1},
    {"device_mouse_raw_x", 1},
    {"device_mouse_raw_y", 1},
    {"device_mouse_x_to_gui", 1},
    {"device_mouse_y_to_gui", 1},
    {"device_get_tilt_x", 0},
    {"device_get_tilt_y", 0},
    {"device_get_tilt_z", 0},
    {"device_is_keypad_open", 0},
    {"os_is_paused", 0},
    {"window_has_focus", 0},
    {"base64_encode", 1},
    {"base64_decode", 1},
    {"md5_string_unicode", 1},
    {"md5_string_utf8", 1},
    {"md5_file", 1},
    {"sha1_string_unicode", 1},
    {"sha1_string_utf8", 1},
    {"sha1_file", 1},
    {"os_is_network_connected", 0},
    {"os_powersave_enable", 1},
    {"os_lock_orientation", 1},
    {"os_set_orientation_lock", 2},
    {"qfl_release_mode", 1},
    {"application_surface_draw_enable", 1},
    {"application_surface_is_draw_enabled", 0},
    {"application_get_position", 0},
    {"application_surface_enable", 1},
    {"application_surface_is_enabled", 0},
    {"debug_input_record", 1},
    {"debug_input_save", 1},
    {"debug_input_playback", 1},
    {"video_open", 1},
    {"video_close", 0},
    {"video_pause", 0},
    {"video_resume", 0},
    {"video_seek_to", 1},
    {"video_set_volume", 1},
    {"video_enable_loop", 1},
    {"video_get_duration", 0},
    {"video_get_position", 0},
    {"video_get_status", 0},
    {"video_get_format", 0},
    {"video_is_looping", 0},
    {"video_get_volume", 0},
    {"video_draw", 0},
};

TEST_F(PlatformRegistrarTest, NamedEntriesComeInTheRegistrarsOrderWithTheirCounts) {
    int last = -1;
    for (const Named& n : kOrder) {
        const int at = Position(n.name);
        ASSERT_GE(at, 0) << n.name << " is not registered by this registrar";
        EXPECT_GT(at, last) << n.name << " comes out of order";
        EXPECT_EQ(RegisteredCount(n.name), n.argc) << n.name;
        last = at;
    }
    // The first entries are the virtual keys; the stub families start right after the video group.
    EXPECT_EQ(Position("virtual_key_add"), 0);
    EXPECT_EQ(Position("ps4_share_screenshot_enable"), last + 1);
    // Nothing else is registered between the named entries: the device-mouse group holds one more
    // (the double-click switch), after the nine the list names.
    EXPECT_EQ(last + 1, static_cast<int>(std::size(kOrder)) + 1);
}

TEST_F(PlatformRegistrarTest, StubFamiliesGiveTheirFixedResults) {
    struct Row {
        const char* name;
        int argc;
        const char* result;
    };
    const Row rows[] = {
        {"ps4_share_screenshot_enable", 1, "-1"},     // first of the -1 families
        {"xboxone_fire_event", -1, "-1"},             // any number of arguments
        {"switch_get_operation_mode", 0, "-1"},       //
        {"switch_mask_profanity", 1, "-1"},           // last of the -1 families
        {"uwp_check_privilege", 3, "-1"},             // the uwp_ queries give -1, unlike the UWP tiles
        {"push_local_notification", 4, "0"},          // first of the 0 family
        {"achievement_login", 0, "0"},                //
        {"kz_share", 3, "0"},                         // last of the 0 family
        {"extension_stubfunc_real", 0, "0"},          //
        {"extension_stubfunc_string", 0, "\"\""},     // the one empty-string stub
        {"win8_livetile_tile_notification", 4, "0"},  //
        {"uwp_device_touchscreen_available", 0, "0"}, //
    };
    for (const Row& r : rows) {
        EXPECT_EQ(RegisteredCount(r.name), r.argc) << r.name;
        // The stubs read none of their arguments, whatever is passed.
        EXPECT_EQ(CallText(r.name, {Str("ignored"), Num(7)}), r.result) << r.name;
    }
    // The registrar ends with the 28 rows of the intrinsic table.
    EXPECT_EQ(static_cast<std::size_t>(Function_Count() - m_first),
              std::size(kOrder) + 1 + Function_Stubs_Count() + 28);
    EXPECT_EQ(Function_Stubs_Count(), 407u + 56u + 1u + 33u + 21u);
}

TEST_F(PlatformRegistrarTest, WindowsTileFamiliesSayTheyAreNotSupportedOncePerCall) {
    Output();
    EXPECT_EQ(CallNum("win8_search_enable", {Bool(true)}), 0.0);
    EXPECT_EQ(Output(), "Windows8 functionality not supported\n");
    EXPECT_EQ(CallNum("uwp_appbar_enable", {Bool(true)}), 0.0);
    EXPECT_EQ(CallNum("uwp_livetile_badge_clear"), 0.0);
    EXPECT_EQ(Output(), "Windows UWP functionality not supported\nWindows UWP functionality not supported\n");
    // The Windows families belong to their own registrar, after the operating-system one.
    EXPECT_GE(Position("win8_livetile_tile_notification"), m_afterZandor - m_first);
}

TEST_F(PlatformRegistrarTest, CloudCallsGiveTheRequestCounterWithoutAdvancingIt) {
    const double counter = Http_PeekRequestId();
    EXPECT_EQ(CallNum("cloud_string_save", {Str("x"), Str("y")}), counter);
    EXPECT_EQ(CallNum("cloud_synchronise"), counter);
    EXPECT_EQ(Http_PeekRequestId(), counter);
    EXPECT_TRUE(Errors().empty());

    // Exactly two arguments, at least one of them text.
    Call("cloud_string_save", {Str("x")});
    Call("cloud_string_save", {Num(1), Num(2)});
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Illegal argument count"), std::string::npos);
    EXPECT_NE(errors[1].find("Illegal argument type"), std::string::npos);
}

TEST_F(PlatformRegistrarTest, CloudFileSaveReadsFromTheSaveAreaOrSaysTheFileIsMissing) {
    char pattern[] = "/tmp/qf_cloud_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    LoadSave_SetFolders((folder + "/").c_str(), (folder + "/").c_str());
    Output();
    EXPECT_EQ(CallNum("cloud_file_save", {Str("absent.txt"), Str("d")}), 0.0);
    EXPECT_EQ(Output(), "ERROR!!! :: Failed to open file: absent.txt\n");
    ASSERT_TRUE(LoadSave_WriteSaveFile("present.txt", "abc", 3));
    EXPECT_EQ(CallNum("cloud_file_save", {Str("present.txt"), Str("d")}), Http_PeekRequestId());
    std::remove((folder + "/present.txt").c_str());
    rmdir(folder.c_str());
    LoadSave_SetFolders(nullptr, nullptr);
}

TEST_F(PlatformRegistrarTest, ApplicationSurfaceSwitches) {
    EXPECT_EQ(CallNum("application_surface_is_enabled"), 1.0);
    Call("application_surface_enable", {Num(0.4)});
    EXPECT_EQ(CallNum("application_surface_is_enabled"), 0.0);
    Call("application_surface_enable", {Num(0.6)});
    EXPECT_EQ(CallNum("application_surface_is_enabled"), 1.0);
    Call("application_surface_draw_enable", {Bool(false)});
    EXPECT_EQ(CallNum("application_surface_is_draw_enabled"), 0.0);
    EXPECT_FALSE(g_AppSurface.autoDraw);
    // Four numbers, left, top, right, bottom.
    const std::string box = CallText("application_get_position");
    EXPECT_EQ(std::count(box.begin(), box.end(), ','), 3) << box;
}

} // namespace
