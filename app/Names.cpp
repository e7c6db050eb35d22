// The records of the built-ins and variables the planner names, and small helpers over instances,
// rooms and texts.
#include "app/Planner.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace app {
namespace bi {
#define APP_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
APP_BUILTINS(APP_DEFINE_BUILTIN)
APP_UI_BUILTINS(APP_DEFINE_BUILTIN)
APP_KIT_BUILTINS(APP_DEFINE_BUILTIN)
APP_DASH_BUILTINS(APP_DEFINE_BUILTIN)
APP_SURFACE_BUILTINS(APP_DEFINE_BUILTIN)
#undef APP_DEFINE_BUILTIN
} // namespace bi

namespace v {
#define APP_DEFINE_VAR(n) qf::Var n{#n};
APP_VARS(APP_DEFINE_VAR)
APP_UI_VARS(APP_DEFINE_VAR)
APP_KIT_VARS(APP_DEFINE_VAR)
APP_DAYS_VARS(APP_DEFINE_VAR)
APP_EVENTS_VARS(APP_DEFINE_VAR)
APP_COURSES_VARS(APP_DEFINE_VAR)
APP_ACCOUNTS_VARS(APP_DEFINE_VAR)
APP_DASH_VARS(APP_DEFINE_VAR)
#undef APP_DEFINE_VAR
} // namespace v

namespace {
struct AlarmWrite {
    int n;
    V steps;
};
bool WriteAlarm(CInstance* instance, void* context) {
    if (qf::IsGone(instance)) return true;
    auto* w = static_cast<AlarmWrite*>(context);
    qf::BuiltinSet(qf::Ctx{instance, instance}, v::alarm, w->steps, w->n);
    return true;
}
struct AlarmRead {
    int n;
    V value;
    bool found;
};
bool ReadAlarm(CInstance* instance, void* context) {
    if (qf::IsGone(instance)) return true;
    auto* r = static_cast<AlarmRead*>(context);
    r->value = qf::BuiltinGet(qf::Ctx{instance, instance}, v::alarm, r->n);
    r->found = true;
    return false;
}
} // namespace

void SetAlarmOf(int object, int n, const V& steps) {
    AlarmWrite w{n, steps};
    Object_ForEachInstance(object, &WriteAlarm, &w);
}

V AlarmOf(int object, int n) {
    AlarmRead r{n, V(-1), false};
    Object_ForEachInstance(object, &ReadAlarm, &r);
    return r.value;
}

V CurrentRoom(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::room);
}

bool Exists(const qf::Ctx& c, int object) {
    return qf::InstanceExists(c, object);
}

const V& Literal(const char* text) {
    // One leaked table: the strings outlive every frame and the runtime's own tables; the nodes
    // of an unordered map stay where they are as it grows, so the references handed out stay valid.
    static auto& kept = *new std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
    const std::string_view key(text ? text : "");
    auto it = kept.find(key);
    if (it == kept.end()) it = kept.emplace(std::string(key), V(text ? text : "")).first;
    return it->second;
}

std::string NameInUsername(const std::string& username) {
    const std::size_t hash = username.find('#');
    return hash == std::string::npos ? username : username.substr(hash + 1);
}

bool DebugMode() {
    static int slot = -2;
    if (slot == -2) slot = BuiltinVariable_Find("debug_mode");
    if (slot < 0) return false;
    V out;
    BuiltinVariable_Get(nullptr, slot, ARRAY_INDEX_NONE, &out.raw());
    return out.truthy();
}
} // namespace app
