// The live wallpaper's configuration, its subscriptions and the link to the host program.
//
// The configuration and the subscription data are structs of the message form the host sends
// ({"type": ..., "value": the values}); this file pins them while it holds them and unpins the one
// it replaces, so the values stay alive without any script holding them. The link is polled once
// a frame: a connection attempt and a ping every 10 seconds, and whatever the host sent, cut into
// messages by their 32-bit little-endian byte counts. A message cut off at the end of a pass is
// kept for the next one (the stream would lose its framing otherwise).
//
// What the host sends is outside input: a text that is not JSON, not an object, holds a zero byte
// or has no type is refused with a line on the debug console, never with a script error (there is
// no script to catch one in the frame), and a count over kWallpaperMaxMessage closes the link.
#include "Files/Runner/WallpaperLink.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Json.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Runner/ShellServices.h"
#include "Files/Runner/Wallpaper.h"
#include "Files/Variable/Variable.h"
#include "Host/Time/Clock.h"

#include <json-c/json.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kWpMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
constexpr int kWpConfigEvent = 79;
constexpr int kWpSubscriptionEvent = 81;
constexpr char kWpPing[] = "{\"type\": \"ping\"}";

class NetworkManager {
public:
    static void Create();
    void Process();
    int Send(const void* bytes, int length);
    int SendText(const std::string& text) { return Send(text.data(), int(text.size())); }
    void Connect();
    void Close();
    ~NetworkManager() { Close(); }

    zdSocket* socket = nullptr;
    int readSize = 65536;
    std::int64_t lastAttempt = 0;
    std::string host;
    int port = 0;
    std::int64_t interval = 10000000;
    bool connecting = false; // the attempt is not known to have succeeded yet

private:
    // Bytes received and not yet cut into messages.
    std::vector<std::uint8_t> m_pending;
};

struct WallpaperState {
    std::string definitionText;
    std::string initialValuesText;
    std::string subscriptionsText;
    ZDObjectBase* config = nullptr;           // {"type": "config", "value": the values}, pinned
    ZDObjectBase* subscriptionData = nullptr; // {"type": "subscription_data", "value": ...}, pinned
    NetworkManager* link = nullptr;
    std::string host = "127.0.0.1";
    int port = 38183;
    std::int64_t (*now)() = &Host::NowMicros;
    void (*raise)(int, int) = &Event_PerformAll;
};
WallpaperState s_wallpaper;

bool WpIsStruct(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() != OBJECT_KIND_INSTANCE;
}

// A member that holds a value (unset members count as missing).
const RValue* WpMember(ZDObjectBase* object, const char* name) {
    const RValue* v = object->FindMember(name);
    return v && v->Kind() != VALUE_UNSET ? v : nullptr;
}

ZDObjectBase* WpNewStruct(RValue& out) {
    RValue_InitNewStruct(&out);
    Struct_InitPlain(&out, nullptr, nullptr, 0);
    return out.pObject;
}

std::string WpJsonOf(const RValue& value) {
    json_object* o = Json_EncodeValue(nullptr, value);
    std::string text = o ? json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN) : "null";
    json_object_put(o);
    return text;
}

// A pinned message struct {"type": type, "value": value}.
ZDObjectBase* WpNewMessage(const char* type, const RValue& value) {
    RValue message;
    ZDObjectBase* o = WpNewStruct(message);
    o->SetMemberString("type", type, kWpMemberFlags);
    o->SetMemberValue("value", &value, kWpMemberFlags);
    GC_PinObject(o);
    return o;
}

void WpUnpin(ZDObjectBase*& object) {
    if (object) GC_UnpinObject(object);
    object = nullptr;
}

int WpSendConfig() {
    if (!s_wallpaper.link || !s_wallpaper.config) return -1;
    RValue config;
    config.InitObject(s_wallpaper.config);
    return s_wallpaper.link->SendText(WpJsonOf(config));
}

// ---- The configuration definition

// Fills `into` from the definition's elements; false (with the error reported) on the first one
// that is not allowed.
bool WpBuildValues(const RValue& definition, ZDObjectBase* into) {
    const int count = ArrayPayload::Length(definition.pArray);
    for (int i = 0; i < count; ++i) {
        const RValue& element = definition.pArray->items[i];
        if (!WpIsStruct(element)) {
            Error_Report("Error in LiveWallpaper config definition. Array members should be objects.");
            return false;
        }
        ZDObjectBase* e = element.pObject;
        const RValue* type = WpMember(e, "type");
        const RValue* name = WpMember(e, "name");
        const RValue* value = WpMember(e, "value");
        const RValue* children = WpMember(e, "children");
        const bool section =
            type && type->Kind() == VALUE_STRING && std::strcmp(type->GetStringOrEmpty(), "section") == 0;
        const char* nameText = name && name->Kind() == VALUE_STRING ? name->GetStringOrEmpty() : nullptr;
        if (section && children) {
            if (children->Kind() != VALUE_ARRAY) {
                Error_Report(
                    "Error in LiveWallpaper config definition. Expected array in children property in section.");
                return false;
            }
            if (!nameText) continue;
            RValue sub;
            WpNewStruct(sub);
            if (!WpBuildValues(*children, sub.pObject)) return false;
            into->SetMemberValue(nameText, &sub, kWpMemberFlags);
            continue;
        }
        if (!nameText || !value) continue;
        switch (value->Kind()) {
            case VALUE_REAL:
            case VALUE_STRING:
            case VALUE_INT32:
            case VALUE_INT64:
                into->SetMemberValue(nameText, value, kWpMemberFlags);
                break;
            case VALUE_BOOL:
                into->SetMemberReal(nameText, value->val != 0 ? 1.0 : 0.0, kWpMemberFlags);
                break;
            default:
                Error_Report(
                    "Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.",
                    nameText, int(value->Kind()));
                return false;
        }
    }
    return true;
}

// ---- Updates from the host

// The holder's value becomes `value` (a struct) and the event is raised; refusals go to the debug
// console, since they come from the host and not from a script.
void WpApplyUpdate(ZDObjectBase* holder, const RValue& value, int eventNumber) {
    if (!holder) return;
    if (!WpIsStruct(value)) {
        g_DebugConsole->Output("Error in LiveWallpaper config update. Expected object as argument.\n");
        return;
    }
    const RValue* current = WpMember(holder, "value");
    if (!current || !WpIsStruct(*current)) return;
    GC_PushLocalRoot(holder);
    holder->SetMemberValue("value", &value, kWpMemberFlags);
    GC_PopLocalRoots(1);
    s_wallpaper.raise(EVENT_OTHER, eventNumber);
}

void WpApplyConfigText(const std::string& text) {
    RValue value;
    value.InitUndefined();
    if (!Json_ParseText(value, text.c_str())) {
        g_DebugConsole->Output("JSON parse error of LiveWallpaper config update.\n");
        return;
    }
    WpApplyUpdate(s_wallpaper.config, value, kWpConfigEvent);
    value.Release();
}

// ---- Built-ins and variables

void F_WallpaperSetConfig(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.Release();
    result.InitUndefined();
    if (argc < 1 || args[0].Kind() != VALUE_ARRAY) {
        Error_Report("Error in LiveWallpaper config definition. Expected array.");
        return;
    }
    RValue values;
    WpNewStruct(values);
    if (!WpBuildValues(args[0], values.pObject)) {
        Error_Report("Error parsing LiveWallpaper initial config.");
        return;
    }
    WpUnpin(s_wallpaper.config);
    ZDObjectBase* definition = WpNewMessage("config_definition", args[0]);
    RValue definitionValue;
    definitionValue.InitObject(definition);
    s_wallpaper.definitionText = WpJsonOf(definitionValue);
    GC_UnpinObject(definition);
    s_wallpaper.config = WpNewMessage("config", values);
    s_wallpaper.initialValuesText = WpJsonOf(values);
    s_wallpaper.raise(EVENT_OTHER, kWpConfigEvent);
    if (g_RunWallpaperMode && s_wallpaper.link) {
        s_wallpaper.link->SendText(s_wallpaper.definitionText);
        WpSendConfig();
    }
}

void F_WallpaperSetSubscriptions(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.Release();
    result.InitUndefined();
    if (!g_RunWallpaperMode) return;
    if (argc < 1 || args[0].Kind() != VALUE_ARRAY) {
        Error_Report("Error in LiveWallpaper subscriptions definition. Expected array.");
        return;
    }
    const int count = ArrayPayload::Length(args[0].pArray);
    for (int i = 0; i < count; ++i)
        if (args[0].pArray->items[i].Kind() != VALUE_STRING) {
            Error_Report("Error in LiveWallpaper subscriptions definition. Array members should be strings.");
            return;
        }
    RValue names;
    names.InitUndefined();
    names.kind = VALUE_ARRAY;
    names.pArray = Array_Create();
    bool mouse = false;
    for (int i = 0; i < count; ++i) {
        const RValue& name = args[0].pArray->items[i];
        RValue copy;
        copy.InitUndefined();
        copy.SetString(name.GetStringOrEmpty());
        Array_StoreElement(names, copy, nullptr, i);
        copy.Release();
        if (std::strcmp(name.GetStringOrEmpty(), "desktop_mouse") == 0) mouse = true;
    }
    Wallpaper_SetMouseHook(mouse);
    RValue inner;
    WpNewStruct(inner);
    inner.pObject->SetMemberString("subscriber", "win_runner", kWpMemberFlags);
    inner.pObject->SetMemberValue("subscriptions", &names, kWpMemberFlags);
    names.Release();
    ZDObjectBase* message = WpNewMessage("subscriptions", inner);
    RValue messageValue;
    messageValue.InitObject(message);
    s_wallpaper.subscriptionsText = WpJsonOf(messageValue);
    GC_UnpinObject(message);
    WpUnpin(s_wallpaper.subscriptionData);
    RValue empty;
    WpNewStruct(empty);
    s_wallpaper.subscriptionData = WpNewMessage("subscription_data", empty);
    if (s_wallpaper.link) s_wallpaper.link->SendText(s_wallpaper.subscriptionsText);
}

bool WpReadHeld(ZDObjectBase* holder, RValue* out) {
    const RValue* value = holder ? WpMember(holder, "value") : nullptr;
    if (!value) return false;
    *out = *value;
    return true;
}

bool V_WallpaperConfig(CInstance*, int, RValue* out) {
    return WpReadHeld(s_wallpaper.config, out);
}

bool V_WallpaperSubscriptionData(CInstance*, int, RValue* out) {
    return WpReadHeld(s_wallpaper.subscriptionData, out);
}

// ---- The link

void NetworkManager::Create() {
    if (s_wallpaper.link) return;
    auto* link = new NetworkManager;
    link->host = s_wallpaper.host;
    link->port = s_wallpaper.port;
    s_wallpaper.link = link;
    link->Connect();
}

void NetworkManager::Connect() {
    if (socket) return;
    Network_StartIfNeeded();
    socket = new zdSocket(0, readSize);
    m_pending.clear();
    int result = socket->Create();
    g_DebugConsole->Output("Connecting to %s:%i...\n", host.c_str(), port);
    if (result == 0) {
        // The attempt must not hold up the frame: the connection is made while frames go on.
        const bool asynchronous = g_Net.asyncConnect;
        g_Net.asyncConnect = true;
        result = socket->Connect(host.c_str(), port);
        g_Net.asyncConnect = asynchronous;
        connecting = result == 0;
    }
    if (result < 0) {
        g_DebugConsole->Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", host.c_str(), port,
                               result, errno);
        Close();
    }
}

void NetworkManager::Close() {
    delete socket;
    socket = nullptr;
    connecting = false;
    m_pending.clear();
}

int NetworkManager::Send(const void* bytes, int length) {
    if (!socket || length < 0) return -1;
    std::vector<std::uint8_t> packet(std::size_t(length) + 4);
    const auto n = std::uint32_t(length);
    packet[0] = std::uint8_t(n), packet[1] = std::uint8_t(n >> 8), packet[2] = std::uint8_t(n >> 16),
    packet[3] = std::uint8_t(n >> 24);
    if (length > 0) std::memcpy(packet.data() + 4, bytes, std::size_t(length));
    const int result = socket->Send(packet.data(), int(packet.size()));
    if (result < 0) g_DebugConsole->Output("Error sending packet. Error code: %i!\n", errno);
    return result;
}

void NetworkManager::Process() {
    const std::int64_t now = s_wallpaper.now();
    if (now - lastAttempt >= interval) {
        lastAttempt = now;
        if (!socket) Connect();
        if (!socket) return;
        if (Send(kWpPing, int(sizeof kWpPing - 1)) < 0) {
            Close();
            return;
        }
    }
    if (!socket) return;
    if (connecting) {
        // A refused attempt is told at once rather than by the next ping.
        const int state = socket->CheckConnected();
        if (state < 0) {
            g_DebugConsole->Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", host.c_str(), port,
                                   state, errno);
            Close();
            return;
        }
        if (state == 0) return;
        connecting = false;
    }
    // What waited for the connection to be made goes out once it is.
    socket->FlushOut();
    if (socket->BytesAvailable() <= 0) return;
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(readSize));
    // A host that sends without pause does not hold the frame: at most 256 reads a pass, the rest
    // waits for the next frame.
    int got = 0;
    for (int reads = 0; reads < 256; ++reads) {
        got = socket->Receive(chunk.data(), readSize);
        if (got < 0) break;
        g_DebugConsole->Output("NetworkManager::Process, read %i bytes.\n", got);
        m_pending.insert(m_pending.end(), chunk.begin(), chunk.begin() + got);
        if (!Wallpaper_CutMessages(m_pending)) {
            Close();
            return;
        }
        if (got == 0) break;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

void Function_Wallpaper_Register() {
    Function_Add("wallpaper_set_config", &F_WallpaperSetConfig, 1, false);
    Function_Add("wallpaper_set_subscriptions", &F_WallpaperSetSubscriptions, 1, false);
}

void Wallpaper_RegisterVariables() {
    BuiltinVariable_Add("wallpaper_config", &V_WallpaperConfig, nullptr);
    BuiltinVariable_Add("wallpaper_subscription_data", &V_WallpaperSubscriptionData, nullptr);
}

void Wallpaper_StartNetwork() {
    NetworkManager::Create();
}

void Wallpaper_NetworkStep() {
    if (s_wallpaper.link) s_wallpaper.link->Process();
}

bool Wallpaper_CutMessages(std::vector<std::uint8_t>& pending) {
    std::size_t at = 0;
    bool framed = true;
    while (pending.size() - at >= 4) {
        const std::uint8_t* p = pending.data() + at;
        const std::uint32_t n =
            std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        if (n > kWallpaperMaxMessage) {
            g_DebugConsole->Output(
                "NetworkManager::Process, a message of %u bytes is more than %u: the link is closed.\n", n,
                kWallpaperMaxMessage);
            framed = false;
            break;
        }
        if (pending.size() - at - 4 < n) break;
        const std::string text(reinterpret_cast<const char*>(p + 4), n);
        g_DebugConsole->Output("NetworkManager::Process, processing message of %i bytes: %s.\n", int(n), text.c_str());
        at += 4 + std::size_t(n);
        Wallpaper_HandleMessage(text.data(), text.size());
    }
    if (!framed) {
        pending.clear();
        return false;
    }
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(at));
    return true;
}

void Wallpaper_HandleMessage(const char* text, std::size_t length) {
    if (!text || std::memchr(text, 0, length)) {
        g_DebugConsole->Output("JSON parse error of packet.\n");
        return;
    }
    const std::string whole(text, length);
    RValue message;
    message.InitUndefined();
    if (!Json_ParseText(message, whole.c_str())) {
        g_DebugConsole->Output("JSON parse error of packet.\n");
        return;
    }
    if (!WpIsStruct(message)) {
        g_DebugConsole->Output("Unsupported structure of packet.\n");
        message.Release();
        return;
    }
    // The message is held while its value is stored and the events run.
    GC_PushLocalRoot(message.pObject);
    const RValue* type = WpMember(message.pObject, "type");
    const RValue* value = WpMember(message.pObject, "value");
    const char* kind = type && type->Kind() == VALUE_STRING ? type->GetStringOrEmpty() : nullptr;
    if (!kind) {
        // no type: ignored
    } else if (std::strcmp(kind, "config_update") == 0) {
        if (value) WpApplyUpdate(s_wallpaper.config, *value, kWpConfigEvent);
    } else if (std::strcmp(kind, "config_reset") == 0) {
        if (!s_wallpaper.initialValuesText.empty()) WpApplyConfigText(s_wallpaper.initialValuesText);
        WpSendConfig();
    } else if (std::strcmp(kind, "connected") == 0) {
        if (value) WpApplyUpdate(s_wallpaper.config, *value, kWpConfigEvent);
        if (s_wallpaper.link) {
            if (!s_wallpaper.definitionText.empty()) s_wallpaper.link->SendText(s_wallpaper.definitionText);
            WpSendConfig();
            if (!s_wallpaper.subscriptionsText.empty()) s_wallpaper.link->SendText(s_wallpaper.subscriptionsText);
        }
    } else if (std::strcmp(kind, "subscription_data") == 0) {
        if (value) WpApplyUpdate(s_wallpaper.subscriptionData, *value, kWpSubscriptionEvent);
    }
    GC_PopLocalRoots(1);
    message.Release();
}

void Wallpaper_SetLinkAddress(const char* host, int port) {
    s_wallpaper.host = host ? host : "127.0.0.1";
    s_wallpaper.port = port > 0 ? port : 38183;
}

void Wallpaper_SetLinkClock(std::int64_t (*now)()) {
    s_wallpaper.now = now ? now : &Host::NowMicros;
}

void Wallpaper_SetEventHook(void (*raise)(int, int)) {
    s_wallpaper.raise = raise ? raise : &Event_PerformAll;
}

bool Wallpaper_LinkHasSocket() {
    return s_wallpaper.link && s_wallpaper.link->socket;
}

void Wallpaper_FreeLink() {
    // The desktop's mouse is no longer followed: the frame timer goes with the link.
    Wallpaper_SetMouseHook(false);
    delete s_wallpaper.link;
    s_wallpaper.link = nullptr;
    WpUnpin(s_wallpaper.config);
    WpUnpin(s_wallpaper.subscriptionData);
    s_wallpaper.definitionText.clear();
    s_wallpaper.initialValuesText.clear();
    s_wallpaper.subscriptionsText.clear();
}

const std::string& Wallpaper_DefinitionText() {
    return s_wallpaper.definitionText;
}
const std::string& Wallpaper_InitialValuesText() {
    return s_wallpaper.initialValuesText;
}
const std::string& Wallpaper_SubscriptionsText() {
    return s_wallpaper.subscriptionsText;
}
