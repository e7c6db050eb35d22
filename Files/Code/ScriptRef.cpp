#include "Files/Code/ScriptRef.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"

CScriptRef::CScriptRef(std::int32_t slotCountHint, std::uint32_t defaultMemberKind)
    : ZDObjectBase(slotCountHint, defaultMemberKind) {
    m_objectKind = OBJECT_KIND_METHOD;
    m_tag.v64 = 0;
    m_tag.flags = 0;
    m_tag.kind = VALUE_UNSET;
    m_boundSelf = m_tag;
    ZDObjectBase* prototype = ObjectServices_MethodPrototype();
    RegisterWithCollector();
    SetPrototype(prototype);
}

CScriptRef::~CScriptRef() {
    ObjectValue_Release(&m_tag);
    ObjectValue_Release(&m_boundSelf);
}

void CScriptRef::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}

void CScriptRef::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

void ScriptRef_SetBoundSelf(CScriptRef* method, ZDObjectBase* self) {
    if (self) {
        method->m_boundSelf.pObject = self;
        method->m_boundSelf.flags = 0;
        method->m_boundSelf.kind = VALUE_OBJECT;
        GC_WriteBarrier(method, self);
    } else {
        method->m_boundSelf.v64 = 0;
        method->m_boundSelf.flags = 0;
        method->m_boundSelf.kind = VALUE_UNSET;
    }
}

void ScriptRef_SetStatics(CScriptRef* method, ZDObjectBase* statics) {
    method->m_pStatics = statics;
    GC_WriteBarrier(method, statics);
}
