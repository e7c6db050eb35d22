/*
 * Builds, copies and frees callable objects that the garbage collector tracks. Construction leaves
 * a method unbound and without statics; the setters then attach these objects and tell the
 * collector of each new reference through its write barrier. Both ways of freeing end in the
 * destructor, which releases the two value cells.
 */
#include "Files/Code/ScriptRef.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"

CScriptRef::CScriptRef(std::int32_t slotCountHint, std::uint32_t defaultMemberKind)
    : ZDObjectBase(slotCountHint, defaultMemberKind) {
    m_objectKind = OBJECT_KIND_METHOD;
    // Both start unset; an assignment would first release whatever the fresh memory held.
    for (RValue* v : {&m_tag, &m_boundSelf}) {
        v->v64 = 0;
        v->flags = 0;
        v->kind = VALUE_UNSET;
    }
    ZDObjectBase* prototype = ObjectServices_MethodPrototype();
    RegisterWithCollector();
    SetPrototype(prototype);
}

CScriptRef::~CScriptRef() {
    // Even a method never tagged or bound has a defined kind here, because the constructor set
    // both cells to unset.
    ObjectValue_Release(&m_tag);
    ObjectValue_Release(&m_boundSelf);
}

// The object deletes itself, so the caller's pointer dangles once this returns.
void CScriptRef::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}

void CScriptRef::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

CScriptRef* ScriptRef_Copy(const CScriptRef* source) {
    auto* method = new CScriptRef(g_NewStructSlotHint, VALUE_UNSET);
    method->m_pScript = source->m_pScript;
    method->m_pNativeFunction = source->m_pNativeFunction;
    method->m_pCompiledFunction = source->m_pCompiledFunction;
    method->m_pName = source->m_pName;
    method->m_extensionIndex = source->m_extensionIndex;
    method->m_isConstructor = source->m_isConstructor;
    method->m_pExtra[0] = source->m_pExtra[0];
    method->m_pExtra[1] = source->m_pExtra[1];
    method->m_tag.CopyInit(source->m_tag);
    // Null statics skip the setter, which hands its argument to the barrier unchecked; the new
    // method's field is already null.
    if (source->m_pStatics) ScriptRef_SetStatics(method, source->m_pStatics);
    return method;
}

void ScriptRef_SetBoundSelf(CScriptRef* method, ZDObjectBase* self) {
    if (self) {
        method->m_boundSelf.pObject = self;
        method->m_boundSelf.flags = 0;
        method->m_boundSelf.kind = VALUE_OBJECT;
        GC_WriteBarrier(method, self);
    } else {
        // Unbinding stores no reference, so it needs no barrier.
        method->m_boundSelf.v64 = 0;
        method->m_boundSelf.flags = 0;
        method->m_boundSelf.kind = VALUE_UNSET;
    }
}

void ScriptRef_SetStatics(CScriptRef* method, ZDObjectBase* statics) {
    method->m_pStatics = statics;
    GC_WriteBarrier(method, statics);
}
