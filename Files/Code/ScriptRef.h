// Method values: a callable (code-table script, compiled function or native function) with an
// optional bound self and the function's statics object.
#pragma once

#include <cstdint>

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Code/ZDObjectBase.h"

class CScript;

class CScriptRef final : public ZDObjectBase {
public:
    CScriptRef(std::int32_t slotCountHint, std::uint32_t defaultMemberKind);
    ~CScriptRef() override;

    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;

    CScript* m_pScript = nullptr;
    BuiltinFunction m_pNativeFunction = nullptr;
    CompiledScript m_pCompiledFunction = nullptr;
    RValue m_tag;
    RValue m_boundSelf;
    ZDObjectBase* m_pStatics = nullptr;
    void* m_pExtra[2] = {nullptr, nullptr};
    const char* m_pName = nullptr;
    std::int32_t m_extensionIndex = -1;
    bool m_isConstructor = false; // made from a script whose code index has bit 31 set
};

// A new method with the same callable, name, tag and statics as the source, unbound.
CScriptRef* ScriptRef_Copy(const CScriptRef* source);
// Binds `self` (null: unbound) with the write barrier.
void ScriptRef_SetBoundSelf(CScriptRef* method, ZDObjectBase* self);
void ScriptRef_SetStatics(CScriptRef* method, ZDObjectBase* statics);
