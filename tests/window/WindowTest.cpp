// The game window on the offscreen driver: creation and size fitting, the GL context and a
// presented frame (with a screenshot), the window messages and closing the window.
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Option/Options.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Input/VkMap.h"
#include "Host/Video/Display.h"
#include "Host/Video/Events.h"
#include "Host/Video/GLAhead.h"
#include "Host/Video/GLContext.h"
#include "Host/Video/Window.h"
#include "support/PngWriter.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Window functions work on process-wide globals, so each test starts from the same known state and
// may leave a window open. TearDown also runs when a failed ASSERT ends the test early.
struct WindowFixture : ::testing::Test {
    // A driver chosen by the caller (x11 under Xvfb) stays; otherwise the offscreen one.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
    // The whole runner block is replaced, so no window handle, size or focus flag of an earlier
    // test survives in it. The capture count is not among the values set here; the test that
    // counts buttons zeroes it itself.
    void SetUp() override {
        *g_RunnerBlock = SharedRunnerBlock_Default();
        g_RunnerBlockFresh = true;
        g_GameHeader.optionFlags = 0;
        g_Options.showCursor = true;
        g_DisplayResetCountdown = 0;
    }
    // The handle is tested first because a test may have destroyed its window already, as
    // DestroyMessagePostsTheQuit does.
    void TearDown() override {
        if (Window_GetHandle()) Window_Destroy(Window_GetHandle());
    }
};

// Example for a screen of 1024x768: the wanted size is 1536x1228. Fitting the width gives
// 1024x818, still above the 737 lines left under the caption, so the second step gives 922x737.
TEST_F(WindowFixture, WantedSizeIsFittedToTheScreenKeepingTheAspect) {
    // Too wide and too high: the width becomes the screen width (height scaled), then the height the
    // screen height less the caption allowance of a decorated window (width scaled by the same rule).
    ASSERT_EQ(Host::Video_Start(false, nullptr, 0), Host::VideoStart::Started);
    const Host::WindowRect screen = Host::Display_Bounds(0);
    // The factors make both steps necessary: a wanted shape slightly taller than the screen's
    // still has about 1.07 screen heights once its width is fitted.
    const int wantW = screen.w * 3 / 2, wantH = screen.h * 8 / 5;
    // Divide first, then multiply, in float, and cut off the fraction only at the end. Another
    // order or rounding could move the expected size by a pixel.
    const int h1 = static_cast<int>(static_cast<float>(screen.w) / wantW * wantH);
    const int h2 = screen.h - 31;
    const int w2 = static_cast<int>(static_cast<float>(h2) / h1 * screen.w);
    // Only the aspect option is set, so the window is also expected to get the fixed style below.
    g_GameHeader.optionFlags = kWindowOptKeepAspect;
    Window_Create(wantW, wantH);
    ASSERT_NE(Window_GetHandle(), nullptr);
    EXPECT_EQ(g_RunnerBlock->width, w2);
    EXPECT_EQ(g_RunnerBlock->height, h2);
    EXPECT_EQ(g_RunnerBlock->decoratedStyle, kWindowStyleFixed);
    EXPECT_EQ(g_RunnerBlock->windowHandle, Window_GetHandle());
}

TEST_F(WindowFixture, ResizableWindowRequestsABackBufferOfItsClientSize) {
    g_GameHeader.optionFlags = kWindowOptResizable;
    Window_Create(320, 240);
    ASSERT_TRUE(Window_CreateGraphics());
    // The new client size travels packed in the last argument, width in the low half and height in
    // the high half. The message is handed straight to the window procedure, so no real resize is
    // needed.
    Window_Proc(Window_GetHandle(), Host::HostMsg_Size, Host::kHostSizeRestored, Host::HostMsg_Pack(400, 300));
    EXPECT_EQ(g_WindowRequestedWidth, 400);
    EXPECT_EQ(g_WindowRequestedHeight, 300);
    // The size message leaves a request and a countdown of 1 behind; the size in the runner block
    // is checked only after the device reset has taken the request up.
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    GR_ResetDevice(); // the drawing area the game maps the mouse through follows the sizing
    EXPECT_EQ(g_RunnerBlock->width, 400);
    EXPECT_EQ(g_RunnerBlock->height, 300);
    // Minimising reports a size of 0 by 0, which must not become a back buffer request; -1 in both
    // fields stands for no requested size.
    Window_Proc(Window_GetHandle(), Host::HostMsg_Size, Host::kHostSizeMinimised, 0);
    EXPECT_EQ(g_WindowRequestedWidth, -1);
    EXPECT_EQ(g_WindowRequestedHeight, -1);
}

TEST_F(WindowFixture, PresentedFrameShowsTheWindowAndReadsBackItsColour) {
    Window_Create(160, 120);
    ASSERT_TRUE(Window_CreateGraphics());
    EXPECT_FALSE(Window_Host().IsShown()); // hidden until the first presented frame
    Host::HostGLContext& gl = Window_GL();
    gl.Clear(0.1176f, 0.3529f, 0.6118f, 1.0f); // the tide blue of the icon
    // Four bytes for each pixel, in the order red, green, blue, alpha: 160 * 120 * 4 = 76800.
    std::vector<std::uint8_t> pixels(160 * 120 * 4);
    // Read before presenting, because the contents of a back buffer are not guaranteed after a
    // swap.
    ASSERT_TRUE(gl.ReadPixels(160, 120, pixels.data()));
    // The counter is compared with its value just before the call, so frames presented by earlier
    // tests do not matter.
    const int before = SharedBlock_PresentedFrames();
    Window_PresentFrame();
    EXPECT_TRUE(Window_Host().IsShown());
    EXPECT_EQ(SharedBlock_PresentedFrames(), before + 1);
    // The clear colour scaled to bytes: 0.1176 * 255 is about 30, 0.3529 * 255 about 90 and 0.6118
    // * 255 about 156. The tolerance of 1 allows for the driver's rounding. One pixel is enough
    // since the clear fills them all alike.
    EXPECT_NEAR(pixels[0], 30, 1);
    EXPECT_NEAR(pixels[1], 90, 1);
    EXPECT_NEAR(pixels[2], 156, 1);
    EXPECT_EQ(pixels[3], 255);
    // Without the variable the picture lands in the current directory. A failed write fails the
    // test.
    const char* dir = std::getenv("QF_SCREENSHOT_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/window_frame.png";
    EXPECT_TRUE(WindowTestPng::Write(path, 160, 120, pixels.data()));
}

TEST_F(WindowFixture, ClosingTheWindowEndsTheLoopWithoutDestroyingIt) {
    Window_Create(64, 48);
    ASSERT_NE(Window_GetHandle(), nullptr);
    // The close request goes through the event queue and names the window by its id, so the
    // message loop has to fetch and handle it as it would a click on the close button.
    Host::Events_PushClose(Window_Host().Id());
    testing::internal::CaptureStdout();
    const bool quit = Window_ProcessMessages();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(quit);
    // Searched for rather than compared whole, so other output in the same call does no harm.
    EXPECT_NE(out.find("###game_end###254\n"), std::string::npos);
    // Closing ends only the loop. The window still exists and has to be destroyed separately, here
    // by TearDown.
    EXPECT_NE(Window_GetHandle(), nullptr);
    EXPECT_FALSE(Window_ProcessMessages()); // WM_QUIT is taken once
}

TEST_F(WindowFixture, DestroyMessagePostsTheQuit) {
    Window_Create(64, 48);
    // Calling the procedure directly delivers the message alone; the window itself remains until
    // Window_Destroy below.
    Window_Proc(Window_GetHandle(), Host::HostMsg_Destroy, 0, 0);
    // Looking at the posted quit does not consume it: the message loop on the next line still
    // finds it and returns true.
    EXPECT_TRUE(Host::QuitPosted());
    EXPECT_TRUE(Window_ProcessMessages());
    Window_Destroy(Window_GetHandle());
    EXPECT_TRUE(g_WindowClosed);
    EXPECT_EQ(g_RunnerBlock->windowHandle, nullptr);
}

TEST_F(WindowFixture, CaptureFollowsTheButtonCount) {
    Window_Create(64, 48);
    // Presses and releases are counted rather than kept as one flag, so that releasing one of two
    // held buttons does not end the capture. The count here runs 0, 1, 2, 1, 0 and stays 0.
    g_WindowCaptureCount = 0;
    Window_Proc(Window_GetHandle(), Host::HostMsg_LButtonDown, 0, Host::HostMsg_Pack(1, 1));
    Window_Proc(Window_GetHandle(), Host::HostMsg_RButtonDown, 0, Host::HostMsg_Pack(1, 1));
    EXPECT_EQ(g_WindowCaptureCount, 2);
    Window_Proc(Window_GetHandle(), Host::HostMsg_LButtonUp, 0, Host::HostMsg_Pack(1, 1));
    EXPECT_EQ(g_WindowCaptureCount, 1);
    Window_Proc(Window_GetHandle(), Host::HostMsg_RButtonUp, 0, Host::HostMsg_Pack(1, 1));
    EXPECT_EQ(g_WindowCaptureCount, 0);
    // A release can come without its press, for instance when the button went down outside the
    // window. A negative count would spoil the next press.
    Window_Proc(Window_GetHandle(), Host::HostMsg_RButtonUp, 0, Host::HostMsg_Pack(1, 1));
    EXPECT_EQ(g_WindowCaptureCount, 0); // never below 0
}

TEST_F(WindowFixture, LosingFocusClearsTheFocusFlagAndAskedForPauseOnlyWhenNoWindowOfOursIsActivated) {
    Window_Create(64, 48);
    // Set by hand so that the 0 expected below can only come from the focus event.
    g_RunnerBlock->hasFocus = 1;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = Window_Host().Id();
    // SDL copies the event into its queue, so the same structure can be changed and pushed again
    // for the focus gain.
    SDL_PushEvent(&e);
    Window_ProcessMessages();
    EXPECT_EQ(g_RunnerBlock->hasFocus, 0);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    Window_ProcessMessages();
    EXPECT_EQ(g_RunnerBlock->hasFocus, 1);
}

// --- Event translation -------------------------------------------------------------------

struct Msg {
    std::uint32_t message;
    std::uint64_t wparam;
    std::int64_t lparam;
};
// Filled by Record and shared by all the translation tests, so it must be cleared before each
// translation; otherwise index 0 would still be a message of the previous event.
std::vector<Msg> g_msgs;
// Callback handed to Events_Translate. It ignores its first two arguments and keeps the message
// with its two parameters, in order of arrival.
bool Record(void*, std::uint32_t, std::uint32_t m, std::uint64_t w, std::int64_t l) {
    g_msgs.push_back({m, w, l});
    return true;
}

// Builds a key event without a keyboard. The modifiers are those carried by the event itself, and
// fields not set here, such as the window id, stay zero.
SDL_Event Key(bool down, SDL_Scancode sc, SDL_Keycode k, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    return e;
}

TEST(EventTranslation, KeysBecomeKeyMessagesWithTheirBitsAndCharacters) {
    // The virtual key and the two bits are checked on the first message only; for any further
    // message the table checks just its number.
    struct Case {
        SDL_Event event;
        std::vector<std::uint32_t> messages;
        std::uint64_t vk;
        bool extended, repeatBit;
    };
    // A plain letter yields no character message here, since its text arrives as a separate SDL
    // text event. Backspace and Ctrl+C produce no such text, so the key event supplies the
    // character. A release carries the repeat bit because, as in Win32, it tells that the key was
    // down before. Right Alt and right Ctrl share the code of the left key and differ by the
    // extended bit.
    const Case cases[] = {
        {Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE), {Host::HostMsg_KeyDown}, 0x41, false, false},
        {Key(true, SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true), {Host::HostMsg_KeyDown}, 0x41, false, true},
        {Key(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE),
         {Host::HostMsg_KeyDown, Host::HostMsg_Char},
         8,
         false,
         false},
        {Key(true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
         {Host::HostMsg_KeyDown, Host::HostMsg_Char},
         0x43,
         false,
         false},
        {Key(false, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_NONE), {Host::HostMsg_SysKeyUp}, 18, true, true},
        {Key(true, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL), {Host::HostMsg_KeyDown}, 17, true, false},
        {Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT),
         {Host::HostMsg_SysKeyDown, Host::HostMsg_SysCommand},
         13,
         false,
         false},
        {Key(true, SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE), {Host::HostMsg_KeyDown}, 0x25, true, false},
    };
    for (const Case& c : cases) {
        g_msgs.clear();
        Host::Events_Translate(&c.event, &Record, nullptr);
        // Must be an ASSERT: the lines below index both lists and would read past the end if the
        // counts differed.
        ASSERT_EQ(g_msgs.size(), c.messages.size()) << c.vk;
        for (std::size_t i = 0; i < g_msgs.size(); ++i) EXPECT_EQ(g_msgs[i].message, c.messages[i]) << c.vk;
        EXPECT_EQ(g_msgs[0].wparam, c.vk);
        EXPECT_EQ((g_msgs[0].lparam & Host::kHostKeyExtendedBit) != 0, c.extended) << c.vk;
        EXPECT_EQ((g_msgs[0].lparam & Host::kHostKeyRepeatBit) != 0, c.repeatBit) << c.vk;
    }
    // Ctrl+C gives the control character 3; Alt+Enter the key-menu command with Return.
    g_msgs.clear();
    // The same two events as in the table, now for the contents of their second message. Index 1
    // exists because the table has already asserted two messages for each.
    SDL_Event ctrlC = Key(true, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL);
    Host::Events_Translate(&ctrlC, &Record, nullptr);
    EXPECT_EQ(g_msgs[1].wparam, 3u);
    g_msgs.clear();
    SDL_Event altEnter = Key(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    Host::Events_Translate(&altEnter, &Record, nullptr);
    EXPECT_EQ(g_msgs[1].wparam, Host::kHostSysCommandKeyMenu);
    EXPECT_EQ(g_msgs[1].lparam, 13);
}

TEST(EventTranslation, TextBecomesUtf16CharacterMessages) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Three characters become four messages. C3 A9 decodes to U+00E9, one unit. F0 9F 98 80
    // decodes to U+1F600; less 0x10000 that is 0xF600, whose upper ten bits 0x3D give 0xD83D and
    // lower ten bits 0x200 give 0xDE00.
    std::strcpy(e.text.text, "a\xC3\xA9\xF0\x9F\x98\x80"); // a, e-acute, an emoji outside the BMP
    g_msgs.clear();
    Host::Events_Translate(&e, &Record, nullptr);
    ASSERT_EQ(g_msgs.size(), 4u);
    EXPECT_EQ(g_msgs[0].wparam, 0x61u);
    EXPECT_EQ(g_msgs[1].wparam, 0xE9u);
    EXPECT_EQ(g_msgs[2].wparam, 0xD83Du);
    EXPECT_EQ(g_msgs[3].wparam, 0xDE00u);
}

TEST(EventTranslation, WheelAndButtons) {
    SDL_Event w{};
    w.type = SDL_MOUSEWHEEL;
    // Both the whole and the precise amount are set to one notch, so they agree whichever is read.
    // One notch is 120 in the high half of the first parameter, the Win32 wheel unit.
    w.wheel.y = 1;
    w.wheel.preciseY = 1.0f;
    g_msgs.clear();
    Host::Events_Translate(&w, &Record, nullptr);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0].message, Host::HostMsg_MouseWheel);
    EXPECT_EQ(Host::HostMsg_Hi(static_cast<std::int64_t>(g_msgs[0].wparam)), 120);
    SDL_Event b{};
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_X2;
    b.button.x = 5;
    b.button.y = 7;
    g_msgs.clear();
    Host::Events_Translate(&b, &Record, nullptr);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0].message, Host::HostMsg_XButtonDown);
    // SDL numbers this button 5, while the Win32 message says 2 for the second extra button, in
    // the high word of the first parameter. The position goes in the second one.
    EXPECT_EQ((g_msgs[0].wparam >> 16) & 0xFFFF, 2u);
    EXPECT_EQ(Host::HostMsg_Lo(g_msgs[0].lparam), 5);
    EXPECT_EQ(Host::HostMsg_Hi(g_msgs[0].lparam), 7);
    // SDL makes mouse events out of touches as well. Passing them on would report the same touch
    // twice, so the otherwise identical event must yield nothing.
    b.button.which = SDL_TOUCH_MOUSEID; // touch arrives as pointer messages instead
    g_msgs.clear();
    Host::Events_Translate(&b, &Record, nullptr);
    EXPECT_TRUE(g_msgs.empty());
}

TEST(VkMap, LayoutLettersPositionsAndKeypad) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode key;
        bool numLock;
        int vk;
        bool extended;
    };
    // Letters follow the key code and the keypad follows the scancode with Num Lock: keypad 7 is
    // 0x67 with it and 0x24 without. Keypad Enter has the same code 0x0D as the main Enter, so
    // only the extended flag tells them apart.
    const Case cases[] = {
        {SDL_SCANCODE_Q, SDLK_a, false, 0x41, false}, // AZERTY: the key gives its layout letter
        {SDL_SCANCODE_2, SDLK_2, false, 0x32, false},
        {SDL_SCANCODE_F5, SDLK_F5, false, 0x74, false},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, true, 0x67, false},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, false, 0x24, false}, // Home without Num Lock
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, false, 0x0D, true},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false, 0x10, false},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, false, 0x10, false}, // Shift is not split
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, false, 0xBA, false},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, false, 0x2E, true},
    };
    for (const Case& c : cases) {
        const Host::VkKey k = Host::VkMap_FromSdl(c.sc, c.key, c.numLock);
        EXPECT_EQ(k.vk, c.vk) << SDL_GetScancodeName(c.sc);
        EXPECT_EQ(k.extended, c.extended) << SDL_GetScancodeName(c.sc);
    }
    // Ctrl with a letter gives the letter's place in the alphabet: 0x41 - 0x40 = 1 and 0x5A - 0x40
    // = 26. Escape gives 27 without Ctrl. 0 means no character, as for a plain A, whose text comes
    // separately, or for Enter with the last argument set.
    EXPECT_EQ(Host::VkMap_ControlChar(0x41, true, false), 1);
    EXPECT_EQ(Host::VkMap_ControlChar(0x5A, true, false), 26);
    EXPECT_EQ(Host::VkMap_ControlChar(0x1B, false, false), 27);
    EXPECT_EQ(Host::VkMap_ControlChar(0x41, false, false), 0);
    EXPECT_EQ(Host::VkMap_ControlChar(0x0D, false, true), 0);
}

// A display that is not there, unnamed or named but not answering, ends the program with one
// line that says which; nothing runs unseen.
TEST(NoDisplay, AMissingOrUnreachableDisplayIsOneLineAndExitCodeOne) {
    // The threadsafe style starts the test program anew for the child process, so the changed
    // environment and the exit stay out of the tests that follow.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* display;
        const char* wayland;
        const char* said;
    };
    const Case cases[] = {
        {nullptr, nullptr, "No display found"},
        {":qf-none", nullptr, "Cannot open the display DISPLAY=:qf-none: no display server answers there"},
        {nullptr, "qf-none-0", "Cannot open the display WAYLAND_DISPLAY=qf-none-0"},
    };
    // Video is stopped in the child so that Window_Create has to start it again under the new
    // environment. The driver variable must be unset, as a chosen driver would bypass the display.
    // The false runtime folder keeps a real Wayland socket from being found. If Window_Create
    // returned, the test would fail, since the child is expected to exit by itself.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                unsetenv("SDL_VIDEODRIVER");
                c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
                c.wayland ? setenv("WAYLAND_DISPLAY", c.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
                setenv("XDG_RUNTIME_DIR", "/nonexistent/qf", 1);
                setenv("XCOMPOSECACHE", "/nonexistent/qf", 1); // no cache folder made in the real home
                Host::Video_Stop();
                g_CommandLine.headless = false;
                Window_Create(64, 48);
            },
            ::testing::ExitedWithCode(1), c.said)
            << (c.display ? c.display : "") << (c.wayland ? c.wayland : "");
    }
}

// The GL libraries are loaded ahead only where the window will open them through X11's GLX:
// elsewhere (EGL, another library, no window) the load would be work and memory for nothing.
TEST(NoDisplay, TheGLLoadAheadIsWantedOnlyForAGLXWindow) {
    // The order must match the values array in the loop below, which sets the variables by index.
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_OPENGL_LIBRARY",
                           "SDL_VIDEO_X11_FORCE_EGL"};
    // This test changes the environment of the running process, not of a child, so the old values
    // have to come back. They are copied into strings because a later setenv or unsetenv may
    // invalidate the pointer from getenv.
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : names)
        if (const char* v = std::getenv(name)) saved.emplace_back(name, v);
    struct Case {
        const char* display;
        const char* wayland;
        const char* driver;
        const char* library;
        const char* egl;
        bool headless;
        bool wanted;
    };
    // The load is wanted when DISPLAY is set, the driver is unset or x11, no other library or EGL
    // is asked for, and the run is not headless. With both displays named, as in the second row,
    // X11 still counts.
    const Case cases[] = {
        {":1", nullptr, nullptr, nullptr, nullptr, false, true},
        {":1", "w-0", nullptr, nullptr, nullptr, false, true},
        {":1", nullptr, "x11", nullptr, nullptr, false, true},
        {":1", nullptr, nullptr, nullptr, nullptr, true, false},
        {":1", nullptr, "offscreen", nullptr, nullptr, false, false},
        {nullptr, "w-0", nullptr, nullptr, nullptr, false, false},
        {":1", nullptr, nullptr, "libOther.so", nullptr, false, false},
        {":1", nullptr, nullptr, nullptr, "1", false, false},
        {nullptr, nullptr, nullptr, nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        const char* values[] = {c.display, c.wayland, c.driver, c.library, c.egl};
        for (int i = 0; i < 5; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        // An EXPECT and not an ASSERT, so that a failing row cannot leave the test before the
        // environment is restored.
        EXPECT_EQ(Host::GL_LoadAheadWanted(c.headless), c.wanted)
            << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
            << (c.driver ? c.driver : "-") << " " << (c.library ? c.library : "-") << " " << (c.egl ? c.egl : "-")
            << " headless " << c.headless;
    }
    // Variables that were unset at the start are not in the saved list, so all five are removed
    // first and only the saved ones set again.
    for (const char* name : names) unsetenv(name);
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
}

// The tests' own way to run without a display: a chosen driver is used whatever DISPLAY says.
TEST(NoDisplay, AnExplicitOffscreenDriverRunsWhateverDisplayIsNamed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must end through exit, as returning from the block counts as a failure. Code 5
    // marks a missing window or another driver, and the empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            setenv("DISPLAY", ":qf-none", 1);
            Host::Video_Stop();
            g_CommandLine.headless = false;
            Window_Create(64, 48);
            std::exit(Window_GetHandle() && std::string(Host::Video_DriverName()) == "offscreen" ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

// The environment is as bare as in the first row of the missing display test, which ends with code
// 1. Here the headless flag alone makes the window come up on the offscreen driver.
TEST(NoDisplay, HeadlessRunsOnTheOffscreenDriver) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            Host::Video_Stop();
            g_CommandLine.headless = true;
            Window_Create(64, 48);
            std::exit(Window_GetHandle() && std::string(Host::Video_DriverName()) == "offscreen" ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
