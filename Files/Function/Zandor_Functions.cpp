// The operating-system, display and device queries. Many answers are constants here: this
// runner presents itself as the Windows desktop runner that the games were made for.
#include "Files/Function/Zandor_Functions.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Intrinsics.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_Stubs.h"
#include "Files/Function/Function_Video.h"
#include "Files/Graphics/AppSurface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/File_Functions.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Variable/Variable.h"
#include "Host/Video/Window.h"
#include "Win32/QuillfenM.h"

#include <SDL2/SDL.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

namespace {

bool s_zPauseRegistered = false;
bool s_zPaused = false;
constexpr double kZWindowsTenVersion = 10.0 * 65536.0; // major 10, minor 0

void Z_Number(RValue& r, double v) {
    r.InitNumber(v);
}

// The user's locale as "ll_CC..." from the environment, the language or the region part.
std::string Z_LocalePart(bool region) {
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
    r.SetString(Z_LocalePart(false).c_str());
}
void F_OsGetRegion(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitUndefined();
    r.SetString(Z_LocalePart(true).c_str());
}
// The map of the video adapter and the machine. The graphics back end here records no adapter
// numbers or Direct3D objects, so those keys hold 0 and the description is empty.
void F_OsGetInfo(RValue& r, CInstance*, CInstance*, int, RValue*) {
    const std::string udid = Platform_GetMachineGuid();
    const int id = CreateDsMap(
        13, "video_adapter_description", 0.0, "", "video_adapter_vendorid", 0.0, nullptr, "video_adapter_deviceid", 0.0,
        nullptr, "video_adapter_subsysid", 0.0, nullptr, "video_adapter_revision", 0.0, nullptr,
        "video_adapter_dedicatedvideomemory", 0.0, nullptr, "video_adapter_dedicatedsystemmemory", 0.0, nullptr,
        "video_adapter_sharedsystemmemory", 0.0, nullptr, "video_d3d11_device", 0.0, nullptr, "video_d3d11_context",
        0.0, nullptr, "video_d3d11_swapchain", 0.0, nullptr, "udid", 0.0, udid.c_str(), "is64bit", 1.0, nullptr);
    Ds_MakeRef(r, DS_REF_MAP, id);
}

void F_OsIsNetworkConnected(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    const int mode = argc > 0 ? Arg_GetInt32(a, 0) : 1;
    if (mode < 0 || mode > 3) {
        Error_Report("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n", mode);
        r.InitBool(false);
        return;
    }
    r.InitBool(Network_ConnectionState() == 2);
}
void F_OsIsPaused(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, s_zPaused);
}
void F_WindowHasFocus(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, Window_Host().Exists() && Window_Host().HasFocus());
}
void F_GetTimer(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, static_cast<double>(Platform_ScriptMicros()));
}
void F_ZOne(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, 1);
}
void F_ZZero(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, 0);
}
void F_UrlGetDomain(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitUndefined();
    r.SetString("localhost");
}
void F_ReleaseMode(RValue&, CInstance*, CInstance*, int, RValue* a) {
    if (!g_CoreSettings.wallpaper) Runner_SetDebugVerbosity(Arg_GetReal(a, 0) < 0.5);
}

int Z_DisplayDpi(bool vertical) {
    return vertical ? Platform_GetDpiY() : Platform_GetDpiX();
}
void F_DisplayGetDpiX(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, Z_DisplayDpi(false));
}
void F_DisplayGetDpiY(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, Z_DisplayDpi(true));
}
// The settings the GUI drawing reads; while the GUI is being drawn its transform follows at once.
void Z_GuiSettingsChanged() {
    if (g_DrawingGui) GUI_ApplySize();
}
void F_DisplaySetGuiSize(RValue&, CInstance*, CInstance*, int, RValue* a) {
    g_GuiSettings = GuiSettings{};
    g_GuiSettings.width = static_cast<float>(Arg_GetInt32(a, 0));
    g_GuiSettings.height = static_cast<float>(Arg_GetInt32(a, 1));
    Z_GuiSettingsChanged();
}
void F_DisplaySetGuiMaximise(RValue&, CInstance*, CInstance*, int argc, RValue* a) {
    g_GuiSettings = GuiSettings{};
    g_GuiSettings.maximise = true;
    if (!(argc == 2 && Arg_GetReal(a, 0) == -1 && Arg_GetReal(a, 1) == -1)) {
        if (argc > 0) g_GuiSettings.maxScaleX = static_cast<float>(Arg_GetReal(a, 0));
        if (argc > 1) g_GuiSettings.maxScaleY = static_cast<float>(Arg_GetReal(a, 1));
        if (argc > 2) g_GuiSettings.offsetX = Arg_GetReal(a, 2);
        if (argc > 3) g_GuiSettings.offsetY = Arg_GetReal(a, 3);
    }
    Z_GuiSettingsChanged();
}
void F_DisplayGetGuiWidth(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, Gui_Width());
}
void F_DisplayGetGuiHeight(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, Gui_Height());
}

// ---- The cloud service of other platforms: its entry points do nothing here, so no result event
// ever arrives; the result is the request counter as it stands, which these calls do not advance.

bool Z_CloudArgumentsOk(int argc, RValue* a) {
    if (argc != 2) {
        Error_Report("Illegal argument count");
        return false;
    }
    if (a[0].Kind() != VALUE_STRING && a[1].Kind() != VALUE_STRING) {
        Error_Report("Illegal argument type");
        return false;
    }
    return true;
}
void F_CloudFileSave(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!Z_CloudArgumentsOk(argc, a)) return;
    const char* name = a[0].GetStringOrEmpty();
    std::size_t size = 0;
    void* bytes = LoadSave_ReadSaveFile(name, &size);
    if (!bytes) bytes = LoadSave_ReadBundleFile(name, &size);
    if (!bytes) {
        g_OutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        Z_Number(r, 0);
        return;
    }
    QF_FREE(bytes); // read whole, as the service would take it; there is no service to hand it to
    Z_Number(r, Http_PeekRequestId());
}
void F_CloudStringSave(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    if (!Z_CloudArgumentsOk(argc, a)) return;
    Z_Number(r, Http_PeekRequestId());
}
void F_CloudSynchronise(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, Http_PeekRequestId());
}

// ---- The application surface.

void F_AppSurfaceDrawEnable(RValue&, CInstance*, CInstance*, int, RValue* a) {
    g_AppSurface.autoDraw = Arg_GetReal(a, 0) > 0.5;
}
void F_AppSurfaceIsDrawEnabled(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, g_AppSurface.autoDraw ? 1 : 0);
}
void F_AppSurfaceEnable(RValue&, CInstance*, CInstance*, int, RValue* a) {
    AppSurface_SetEnabled(Arg_GetReal(a, 0) > 0.5);
}
void F_AppSurfaceIsEnabled(RValue& r, CInstance*, CInstance*, int, RValue*) {
    Z_Number(r, g_AppSurface.enabled ? 1 : 0);
}
// [left, top, right, bottom] of the game image as drawn in the window.
void F_ApplicationGetPosition(RValue& r, CInstance*, CInstance*, int, RValue*) {
    int box[4] = {0, 0, 0, 0};
    Window_GetAppSurfaceRect(&box[0], &box[1], &box[2], &box[3]);
    Array_NewValue(r);
    RValue v;
    for (int i = 3; i >= 0; --i) {
        v.InitNumber(box[i]);
        Array_StoreElement(r, v, nullptr, i);
    }
}

bool V_ZOsType(CInstance*, int, RValue* out) {
    out->InitNumber(0);
    return true;
}
bool V_ZMinusOne(CInstance*, int, RValue* out) {
    out->InitNumber(-1);
    return true;
}
bool V_ZOsVersion(CInstance*, int, RValue* out) {
    out->InitNumber(kZWindowsTenVersion);
    return true;
}
bool V_ZBrowserWidth(CInstance*, int, RValue* out) {
    out->InitNumber(Window_GetClientWidth());
    return true;
}
bool V_ZBrowserHeight(CInstance*, int, RValue* out) {
    out->InitNumber(Window_GetClientHeight());
    return true;
}

} // namespace

namespace {
int Z_SystemDpi(bool vertical) {
    float h = 0, v = 0;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayDPI(0, nullptr, &h, &v) == 0)
        return static_cast<int>((vertical ? v : h) + 0.5f);
    return 96;
}
} // namespace

int Platform_GetDpiX() {
    return Z_SystemDpi(false);
}
int Platform_GetDpiY() {
    return Z_SystemDpi(true);
}

// ---- The machine.

std::string Platform_GetMachineGuid() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string id;
        if (in && std::getline(in, id) && !id.empty()) {
            if (id.size() > 2047) id.resize(2047);
            return id;
        }
    }
    return "NOT SUPPORTED";
}

// ---- The one-frame pause.

void Platform_RegisterPause() {
    s_zPauseRegistered = true;
}

void Platform_Step() {
    if (s_zPauseRegistered) {
        g_DebugConsole->Output("Pause event has been registered for this frame\n");
        s_zPaused = true;
        s_zPauseRegistered = false;
    } else if (s_zPaused) {
        g_DebugConsole->Output("Pause event has been unregistered\n");
        s_zPaused = false;
    }
}

bool Platform_IsPaused() {
    return s_zPaused;
}

void Runner_RequestPauseEvent() {
    Platform_RegisterPause();
}
void Runtime_PauseEventStep() {
    Platform_Step();
}

// ---- The GUI layer's size: the set size, else the window's when maximised or without an
// application surface, else the surface's; over the scale (0 counts as 1).

int Gui_Width() {
    const GuiSettings& g = g_GuiSettings;
    const float w = g.width >= 0                        ? g.width
                    : g.maximise || !g_AppSurface.inUse ? static_cast<float>(Window_GetClientWidth())
                                                        : static_cast<float>(AppSurface_GetWidth());
    return static_cast<int>(w / (g.maxScaleX == 0 ? 1.0f : g.maxScaleX));
}

int Gui_Height() {
    const GuiSettings& g = g_GuiSettings;
    const float h = g.height >= 0                       ? g.height
                    : g.maximise || !g_AppSurface.inUse ? static_cast<float>(Window_GetClientHeight())
                                                        : static_cast<float>(AppSurface_GetHeight());
    return static_cast<int>(h / (g.maxScaleY == 0 ? 1.0f : g.maxScaleY));
}

void Os_RegisterVariables() {
    BuiltinVariable_Add("os_type", &V_ZOsType, nullptr);
    BuiltinVariable_Add("os_device", &V_ZMinusOne, nullptr);
    BuiltinVariable_Add("os_browser", &V_ZMinusOne, nullptr);
    BuiltinVariable_Add("os_version", &V_ZOsVersion, nullptr);
    BuiltinVariable_Add("browser_width", &V_ZBrowserWidth, nullptr);
    BuiltinVariable_Add("browser_height", &V_ZBrowserHeight, nullptr);
}

// One table in the registrar's order (a built-in's id is its position): the virtual keys, the
// cloud, the URL, operating-system, display and device queries, the digests, the application
// surface, input recording and video, then the stub families of other platforms.
void Function_Zandor_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    static const Row kQueries[] = {
        {"url_get_domain", &F_UrlGetDomain, 1},
        {"shop_leave_rating", &F_ZZero, 4},
        {"get_timer", &F_GetTimer, 0},
        {"os_get_config", &F_OsGetConfig, 0},
        {"os_get_info", &F_OsGetInfo, 0},
        {"os_get_language", &F_OsGetLanguage, 0},
        {"os_get_region", &F_OsGetRegion, 0},
        {"os_request_permission", &F_ZZero, 1},
        {"os_check_permission", &F_ZZero, 1},
        {"code_is_compiled", &F_ZOne, 0},
        {"display_get_dpi_x", &F_DisplayGetDpiX, 0},
        {"display_get_dpi_y", &F_DisplayGetDpiY, 0},
        {"display_set_gui_size", &F_DisplaySetGuiSize, 2},
        {"display_get_gui_width", &F_DisplayGetGuiWidth, 0},
        {"display_get_gui_height", &F_DisplayGetGuiHeight, 0},
        {"display_set_gui_maximise", &F_DisplaySetGuiMaximise, 2},
        {"display_set_gui_maximize", &F_DisplaySetGuiMaximise, 2},
        {"Zandor_IsKeypadOpen", &F_ZZero, 0},
    };
    static const Row kDevice[] = {
        {"device_get_tilt_x", &F_ZZero, 0}, {"device_get_tilt_y", &F_ZZero, 0},
        {"device_get_tilt_z", &F_ZZero, 0}, {"device_is_keypad_open", &F_ZZero, 0},
        {"os_is_paused", &F_OsIsPaused, 0}, {"window_has_focus", &F_WindowHasFocus, 0},
    };
    static const Row kSystem[] = {
        {"os_is_network_connected", &F_OsIsNetworkConnected, 0},
        {"os_powersave_enable", &F_ZZero, 1},
        {"os_lock_orientation", &F_ZZero, 1},
        {"os_set_orientation_lock", &F_ZZero, 2},
        {"qfl_release_mode", &F_ReleaseMode, 1},
        {"application_surface_draw_enable", &F_AppSurfaceDrawEnable, 1},
        {"application_surface_is_draw_enabled", &F_AppSurfaceIsDrawEnabled, 0},
        {"application_get_position", &F_ApplicationGetPosition, 0},
        {"application_surface_enable", &F_AppSurfaceEnable, 1},
        {"application_surface_is_enabled", &F_AppSurfaceIsEnabled, 0},
    };
    auto add = [](const auto& rows) {
        for (const Row& r : rows) Function_Add(r.name, r.function, r.argc, false);
    };
    Function_VirtualKey_Register();
    Function_Add("cloud_file_save", &F_CloudFileSave, 2, false);
    Function_Add("cloud_string_save", &F_CloudStringSave, 2, false);
    Function_Add("cloud_synchronise", &F_CloudSynchronise, 0, false);
    Function_UrlOpen_Register();
    add(kQueries);
    Function_DeviceMouse_Register();
    add(kDevice);
    Function_Digest_Register();
    add(kSystem);
    Function_InputRecording_Register();
    Function_Video_Register();
    Function_Stubs_Register();
    Intrinsics_Register();
}
