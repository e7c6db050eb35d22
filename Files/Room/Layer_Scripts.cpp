// Layer begin and end scripts: a method value is called as it is bound; a script index runs on the
// one layer-script instance, which stands on the layer while the script runs. The event globals
// name the layer (its id as the object) for the script's duration.
#include "Files/Room/Layer_Draw.h"

#include "Files/Code/Convert.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Script/Script.h"

namespace {
constexpr int kScriptIdBase = 100000;

struct EventGlobalsScope {
    std::int32_t type = Event_CurrentType, number = Event_CurrentSubtype, object = Event_CurrentObject;
    ~EventGlobalsScope() {
        Event_CurrentType = type;
        Event_CurrentSubtype = number;
        Event_CurrentObject = object;
    }
};
} // namespace

void Layer_RunScript(int layerId, const RValue& script, int eventType, int eventNumber) {
    // Nothing is set up for a layer without a script (the common case, every layer every pass):
    // -1, or a value that is neither a method nor a number nor a script reference.
    const std::uint32_t kind = script.Kind();
    const bool method = kind == VALUE_OBJECT && Layer_ScriptIsSet(script);
    const bool number =
        kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF;
    std::int32_t index = -1;
    if (number) {
        RValue copy = script;
        index = Arg_GetInt32(&copy, 0);
    }
    if (!method && index == -1) return;
    // 1. The event globals name the layer until the end, in every case.
    EventGlobalsScope scope;
    Event_CurrentObject = layerId;
    Event_CurrentType = eventType;
    Event_CurrentSubtype = eventNumber;
    // 2. A method value is called with no arguments; an unbound one runs on the camera manager's
    // script instance, as camera scripts do.
    if (method) {
        RValue result;
        result.InitUndefined();
        Method_CallBound(g_CameraManager.ScriptHost(), &result, script, 0, nullptr);
        result.Release();
        return;
    }
    // 3. A script index (a number or a script reference) runs on the layer-script instance, which
    // stands on the layer meanwhile.
    Layer_EnsureScriptHost();
    CInstance* host = Layer_ScriptHost();
    if (!host) return;
    host->m_instanceFlags |= kInstanceHasElement;
    host->m_layerId = layerId;
    RValue result;
    result.InitUndefined();
    Script_Call(index < kScriptIdBase ? index + kScriptIdBase : index, host, host, 0, &result, nullptr);
    result.Release();
    host->m_instanceFlags &= ~kInstanceHasElement;
    host->m_layerId = -1;
}
