// The preparation that binds the functions the data file names to the sequences' event members
// and moment keys.
#include "Files/Sequence/Sequence_Chunk.h"

#include "Files/Code/Function.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Sequence/Sequence_Services.h"

namespace {
// The method value of a script function, unbound, as the built-in `method` makes it; unset when
// it makes none.
RValue MethodOf(int functionId) {
    RValue made;
    made.InitUndefined();
    int builtin = -1;
    if (!Function_FindIdByName("method", &builtin)) return made;
    const char* name = nullptr;
    BuiltinFunction method = nullptr;
    int argc = 0;
    Function_GetEntry(builtin, &name, &method, &argc);
    if (!method) return made;
    RValue args[2];
    args[0].InitUndefined();
    args[1].InitNumber(functionId);
    method(made, nullptr, nullptr, 2, args);
    return made;
}
bool IsMethod(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->m_objectKind == OBJECT_KIND_METHOD;
}

void BindMoments(CKeyFrameStore<CMomentEventKey>* store) {
    for (int i = 0; i < store->GetKeyCount(); ++i) {
        KeyframeBase* keyframe = store->Key(i);
        if (keyframe->channels.empty() || !keyframe->channels.front().key) continue;
        auto* key = static_cast<CMomentEventKey*>(keyframe->channels.front().key);
        if (!key->functionName) continue;
        int function = -1;
        if (Function_FindIdByName(key->functionName->c_str(), &function)) {
            key->SetMemberReal("event", -1, 0);
            RValue method = MethodOf(function);
            key->SetMemberValue("event", &method, 0);
            method.Release();
        }
        key->functionName.reset();
    }
}
} // namespace

bool Sequences_Prepare() {
    std::vector<int> ids;
    Sequence_ListIds(ids);
    for (int id : ids) {
        CSequence* sequence = Sequence_Get(id);
        sequence->eventBindings.ForEach([&](std::int32_t kind, std::int32_t function) {
            if (kind < 0 || kind >= kSequenceEventKindCount) return; // no member of its own
            RValue method = MethodOf(function);
            if (IsMethod(method)) sequence->SetMemberValue(kSequenceEventMembers[kind], &method, 0);
            method.Release();
        });
        if (sequence->momentKeyframes) BindMoments(sequence->momentKeyframes);
    }
    return true;
}
