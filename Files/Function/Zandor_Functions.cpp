// The operating-system, display and device queries. Many answers are constants here: this
// runner presents itself as the Windows desktop runner that the games were made for.
#include "Files/Function/Zandor_Functions.h"

#include "Files/Code/Console.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_Video.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Variable/Variable.h"
#include "Host/Video/Window.h"
#include "Win32/QuillfenM.h"

#include <SDL2/SDL.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool s_pauseRegistered = false;
bool s_paused = false;
GuiLayerSize s_gui;
constexpr double kWindowsTenVersion = 10.0 * 65536.0; // major 10, minor 0

void Number(RValue& r, double v) {
    r.InitNumber(v);
}

// The user's locale as "ll_CC..." from the environment, the language or the region part.
std::string Locale_Part(bool region) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string value;
    for (const char* n : names) {
        const char* v = std::getenv(n);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (value.empty() || value == "C" || value == "POSIX") value = "en_US";
    const std::size_t cut = value.find_first_of(".@");
    if (cut != std::string::npos) value.resize(cut);
    const std::size_t sep = value.find('_');
    std::string part = region ? (sep == std::string::npos ? "" : value.substr(sep + 1)) : value.substr(0, sep);
    if (part.size() > 9) part.resize(9);
    return part;
}

void F_OsGetConfig(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitUndefined();
    r.SetString(g_GameHeader.configName.empty() ? "Default" : g_GameHeader.configName.c_str());
}
void F_OsGetLanguage(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitUndefined();
    r.SetString(Locale_Part(false).c_str());
}
void F_OsGetRegion(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitUndefined();
    r.SetString(Locale_Part(true).c_str());
}
void F_OsIsNetworkConnected(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    const int mode = argc > 0 ? Arg_GetInt32(a, 0) : 1;
    if (mode < 0 || mode > 3) {
        Error_Report("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", mode);
        r.InitBool(false);
        return;
    }
    // A desktop is taken as connected; the requests themselves report a missing network.
    r.InitBool(true);
}
void F_OsIsPaused(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, s_paused);
}
void F_WindowHasFocus(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, Window_Host().Exists() && Window_Host().HasFocus());
}
void F_GetTimer(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, static_cast<double>(Platform_TimeMicros()));
}
void F_One(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, 1);
}
void F_Zero(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, 0);
}
void F_UrlGetDomain(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitUndefined();
    r.SetString("localhost");
}
void F_ReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* a) {
    if (!g_CoreSettings.wallpaper) Runner_SetDebugVerbosity(Arg_GetReal(a, 0) < 0.5);
}

int Display_Dpi(bool vertical) {
    float h = 0, v = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, nullptr, &h, &v) == 0)
        return static_cast<int>((vertical ? v : h) + 0.5f);
    return 96;
}
void F_DisplayGetDpiX(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, Display_Dpi(false));
}
void F_DisplayGetDpiY(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, Display_Dpi(true));
}
void F_DisplaySetGuiSize(RValue&, CInstance*, CInstance*, int, RValue* a) {
    s_gui = GuiLayerSize{};
    s_gui.width = Arg_GetInt32(a, 0);
    s_gui.height = Arg_GetInt32(a, 1);
}
void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* a) {
    s_gui = GuiLayerSize{};
    s_gui.maximise = true;
    if (argc == 2 && Arg_GetReal(a, 0) == -1 && Arg_GetReal(a, 1) == -1) return;
    float* fields[] = {&s_gui.xscale, &s_gui.yscale, &s_gui.xoffset, &s_gui.yoffset};
    for (int k = 0; k < argc && k < 4; ++k) *fields[k] = Arg_GetFloat(a, k);
}
void F_DisplayGetGuiWidth(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, Gui_Width());
}
void F_DisplayGetGuiHeight(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Number(r, Gui_Height());
}

bool V_OsType(CInstance*, int, RValue* out) {
    out->InitNumber(0);
    return true;
}
bool V_MinusOne(CInstance*, int, RValue* out) {
    out->InitNumber(-1);
    return true;
}
bool V_OsVersion(CInstance*, int, RValue* out) {
    out->InitNumber(kWindowsTenVersion);
    return true;
}
bool V_BrowserWidth(CInstance*, int, RValue* out) {
    out->InitNumber(Window_GetClientWidth());
    return true;
}
bool V_BrowserHeight(CInstance*, int, RValue* out) {
    out->InitNumber(Window_GetClientHeight());
    return true;
}

} // namespace

// ---- The one-frame pause.

void Platform_RegisterPause() {
    s_pauseRegistered = true;
}

void Platform_Step() {
    if (s_pauseRegistered) {
        g_DebugConsole->Output("Pause event has been registered for this frame\n");
        s_paused = true;
        s_pauseRegistered = false;
    } else if (s_paused) {
        g_DebugConsole->Output("Pause event has been unregistered\n");
        s_paused = false;
    }
}

bool Platform_IsPaused() {
    return s_paused;
}

void Runner_RequestPauseEvent() {
    Platform_RegisterPause();
}
void Runtime_PauseEventStep() {
    Platform_Step();
}

// ---- The GUI layer's size.

const GuiLayerSize& Gui_LayerSize() {
    return s_gui;
}

int Gui_Width() {
    const int w = s_gui.width >= 0 ? s_gui.width : Window_GetClientWidth();
    const float s = s_gui.xscale == 0 ? 1.0f : s_gui.xscale;
    return static_cast<int>(static_cast<float>(w) / s);
}

int Gui_Height() {
    const int h = s_gui.height >= 0 ? s_gui.height : Window_GetClientHeight();
    const float s = s_gui.yscale == 0 ? 1.0f : s_gui.yscale;
    return static_cast<int>(static_cast<float>(h) / s);
}

void Os_RegisterVariables() {
    BuiltinVariable_Add("os_type", &V_OsType, nullptr);
    BuiltinVariable_Add("os_device", &V_MinusOne, nullptr);
    BuiltinVariable_Add("os_browser", &V_MinusOne, nullptr);
    BuiltinVariable_Add("os_version", &V_OsVersion, nullptr);
    BuiltinVariable_Add("browser_width", &V_BrowserWidth, nullptr);
    BuiltinVariable_Add("browser_height", &V_BrowserHeight, nullptr);
}

void Function_Zandor_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    static const Row kRows[] = {
        {"os_get_config", &F_OsGetConfig, 0},
        {"os_get_language", &F_OsGetLanguage, 0},
        {"os_get_region", &F_OsGetRegion, 0},
        {"os_is_network_connected", &F_OsIsNetworkConnected, -1},
        {"os_is_paused", &F_OsIsPaused, 0},
        {"window_has_focus", &F_WindowHasFocus, 0},
        {"get_timer", &F_GetTimer, 0},
        {"code_is_compiled", &F_One, 0},
        {"url_get_domain", &F_UrlGetDomain, 0},
        {"qfl_release_mode", &F_ReleaseMode, 1},
        {"os_powersave_enable", &F_Zero, 1},
        {"os_lock_orientation", &F_Zero, 1},
        {"os_set_orientation_lock", &F_Zero, 2},
        {"os_request_permission", &F_Zero, 1},
        {"os_check_permission", &F_Zero, 1},
        {"shop_leave_rating", &F_Zero, 4},
        {"device_get_tilt_x", &F_Zero, 0},
        {"device_get_tilt_y", &F_Zero, 0},
        {"device_get_tilt_z", &F_Zero, 0},
        {"device_is_keypad_open", &F_Zero, 0},
        {"display_get_dpi_x", &F_DisplayGetDpiX, 0},
        {"display_get_dpi_y", &F_DisplayGetDpiY, 0},
        {"display_set_gui_size", &F_DisplaySetGuiSize, 2},
        {"display_set_gui_maximise", &F_DisplaySetGuiMaximise, -1},
        {"display_set_gui_maximize", &F_DisplaySetGuiMaximise, -1},
        {"display_get_gui_width", &F_DisplayGetGuiWidth, 0},
        {"display_get_gui_height", &F_DisplayGetGuiHeight, 0},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
    Function_DeviceMouse_Register();
    Function_VirtualKey_Register();
    Function_Video_Register();
}
