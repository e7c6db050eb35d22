// The game window on SDL2: creation, styles, placement, cursor and capture.
// The runner's window code keeps its own Windows-shaped state; this class only carries it to SDL.
#pragma once

#include <cstdint>
#include <string>

struct SDL_Window;
struct SDL_Cursor;

namespace Host {

// Starts the video subsystem once. When no driver was chosen and no display is named, or the one
// named cannot be opened, `headless` picks the offscreen driver; otherwise the reason is written to
// `reason` and NoDisplay is returned without starting anything. An explicit SDL_VIDEODRIVER is used
// as it is.
enum class VideoStart { Started, NoDisplay, Failed };
VideoStart Video_Start(bool headless, char* reason, int reasonSize);
// Xlib's input method compiles the locale's Compose table at every start unless a cache folder
// for it is named (XCOMPOSECACHE) or the user made ~/.compose-cache. Without either, this names a
// folder of the user's cache home (XDG_CACHE_HOME, else ~/.cache) and makes it: Xlib writes the
// compiled table there at the first start and reads it back at the next ones. Video_Start calls it
// before a start on X11. Returns the folder named, "" when it named none.
std::string Video_OfferComposeCache();
bool Video_IsStarted();
void Video_Stop();
// SDL_InitSubSystem (`sdlFlags` of SDL_INIT_...) for every part of the host, on the main thread.
// SDL connects to the session bus at the start of its first subsystem; when no session bus can be
// found (no address set, no user bus socket) and `dbus-launch` is not installed, libdbus would
// still fork this large process to run it (milliseconds lost, and the outcome is no bus). Then,
// and only then, SDL is given an address that fails at once for the time of its first start; SDL
// does not look again after a failure.
bool Sdl_StartSubsystems(std::uint32_t sdlFlags);
const char* Video_DriverName(); // "" before the start

struct WindowRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// System cursors that SDL can show; "none" hides the cursor.
enum class CursorShape {
    None,
    Arrow,
    Cross,
    IBeam,
    SizeNESW,
    SizeNS,
    SizeNWSE,
    SizeWE,
    Wait,
    Hand,
    No,
    AppStarting,
    SizeAll
};

class HostWindow {
public:
    struct CreateInfo {
        const char* title = "";
        int x = 0, y = 0;              // outer position
        int width = 640, height = 480; // client size
        bool resizable = false;
        bool bordered = true;
        bool fullscreen = false; // desktop-sized full screen
        bool hidden = true;      // shown at the first presented frame
    };

    HostWindow() = default;
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    bool Create(const CreateInfo& info); // false with SDL's reason in LastError()
    void Destroy();
    bool Exists() const { return m_window != nullptr; }
    SDL_Window* Handle() const { return m_window; }
    std::uint32_t Id() const { return m_id; }
    static const char* LastError();

    void SetTitle(const char* utf8);
    void SetIcon(const std::uint32_t* rgbaPixels, int width, int height);
    void SetBordered(bool bordered);
    void SetResizable(bool resizable);
    void SetFullscreen(bool on);
    void SetSizeLimits(int minW, int minH, int maxW, int maxH); // values <= 0: no limit
    void SetPosition(int x, int y);
    void SetClientSize(int w, int h);
    WindowRect ClientRect() const; // position and size of the drawing area in screen coordinates
    void BorderSizes(int* top, int* left, int* bottom, int* right) const;

    void Show();
    void Hide();
    void Minimise();
    void Restore();
    void Maximise();
    void Raise();
    void TakeFocus();
    bool HasFocus() const;
    bool IsMinimised() const;
    bool IsMaximised() const;
    bool IsShown() const;

    // Wallpaper mode: on X11 the window becomes one of the desktop type (behind the desktop's icons
    // where the desktop draws them, at the bottom where it does not) and is kept below the others;
    // elsewhere it only loses its borders. Call before the window is first shown. True on X11.
    bool PlaceAsDesktop();

    void Capture(bool on);
    void WarpMouse(int x, int y);
    // The system cursor in client coordinates while this window has the input focus (the
    // foreground window); false, leaving x and y alone, otherwise.
    bool CursorClientPosition(int* x, int* y) const;
    void SetCursor(CursorShape shape);

private:
    SDL_Window* m_window = nullptr;
    std::uint32_t m_id = 0;
};

} // namespace Host
