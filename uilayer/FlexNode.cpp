// Flex nodes as scripts and the UI layer tree see them: the table that gives every node an id
// (never reused; a deleted node leaves an empty slot), the context each node carries (name and its
// hash, data struct, id, container), deletion with or without the subtree, searches by name or
// hash, the script measure functions (one script array, indexed by id) and the panels that a
// subtree inserted into a UI layer needs.
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"
#include "uilayer/FlexPanel.h"
#include "uilayer/UILayer.h"

#include <algorithm>

namespace flex_nodes {
namespace {

FlexNode** s_table = nullptr;
int s_count = 0, s_capacity = 0;

// The measure functions by id; made with the first one set and pinned from then on. Ids past its
// length have none.
RValue s_measures = [] {
    RValue v;
    v.InitUndefined();
    return v;
}();

FlexNodeContext* ContextOf(const FlexNode* node) {
    return node ? static_cast<FlexNodeContext*>(node->context) : nullptr;
}

const RValue* MeasureOf(int id) {
    if (s_measures.Kind() != VALUE_ARRAY || id < 0 || id >= ArrayPayload::Length(s_measures.pArray)) return nullptr;
    const RValue* f = &s_measures.pArray->items[id];
    return f->Kind() == VALUE_UNDEFINED || f->Kind() == VALUE_UNSET ? nullptr : f;
}

void ClearMeasure(int id) {
    if (s_measures.Kind() != VALUE_ARRAY || id < 0 || id >= ArrayPayload::Length(s_measures.pArray)) return;
    RValue none;
    none.InitUndefined();
    Array_StoreElement(s_measures, none, nullptr, id);
}

} // namespace
} // namespace flex_nodes

void FlexNodeContext::SetName(const char* text) {
    named = text != nullptr;
    name = text ? text : "";
    // The number variable_get_hash gives for the text: a built-in variable's index, else its slot.
    const int builtin = text ? BuiltinVariable_Find(text) : -1;
    nameHash = !text ? 0 : builtin >= 0 ? builtin : Variable_FindOrAddSlot(nullptr, text);
}

void FlexNodeContext::SetData(ZDObjectBase* object) {
    if (object == data) return;
    if (data) GC_UnpinObject(data);
    data = object;
    if (data) GC_PinObject(data);
}

FlexNode* FlexNode_Create(UILayerContainer* container) {
    if (flex_nodes::s_count >= flex_nodes::s_capacity) {
        const int grown = std::max(10, flex_nodes::s_capacity * 3 / 2);
        auto* table = static_cast<FlexNode**>(QF_REALLOC(flex_nodes::s_table, std::size_t(grown) * sizeof(FlexNode*)));
        if (!table) return nullptr;
        std::fill(table + flex_nodes::s_capacity, table + grown, nullptr);
        flex_nodes::s_table = table;
        flex_nodes::s_capacity = grown;
    }
    FlexNode* node = Flex_NodeNew();
    if (!node) return nullptr;
    auto* context = new FlexNodeContext;
    context->id = flex_nodes::s_count;
    context->container = container;
    node->context = context;
    flex_nodes::s_table[flex_nodes::s_count++] = node;
    flex_nodes::ClearMeasure(context->id);
    return node;
}

void FlexNode_Delete(FlexNode* node, bool recursive) {
    if (!node) return;
    FlexNodeContext* context = flex_nodes::ContextOf(node);
    // Children first, the first one each time (each deletion detaches it).
    if (recursive) {
        const std::size_t n = node->children.size();
        for (std::size_t k = 0; k < n && !node->children.empty(); ++k) FlexNode_Delete(node->children.front(), true);
    }
    // The node leaves its parent; its remaining children become roots. The slot is emptied.
    Flex_NodeFree(node);
    if (context && context->id >= 0 && context->id < flex_nodes::s_count) {
        flex_nodes::s_table[context->id] = nullptr;
        flex_nodes::ClearMeasure(context->id);
    }
    // The container shown by the node goes with it (its link is cleared first: its destructor
    // does not come back here).
    if (context && context->container) {
        UILayerContainer* c = context->container;
        context->container = nullptr;
        c->node = nullptr;
        delete c;
    }
    if (context) context->SetData(nullptr);
    delete context;
}

int FlexNode_GetId(const FlexNode* node) {
    const FlexNodeContext* c = flex_nodes::ContextOf(node);
    return c ? c->id : -1;
}
FlexNode* FlexNode_FromId(int id) {
    return id >= 0 && id < flex_nodes::s_count ? flex_nodes::s_table[id] : nullptr;
}
FlexNodeContext* FlexNode_GetContext(const FlexNode* node) {
    return flex_nodes::ContextOf(node);
}
int FlexNode_Count() {
    return flex_nodes::s_count;
}
FlexNode* const* FlexNode_Table() {
    return flex_nodes::s_table;
}
int FlexNode_Capacity() {
    return flex_nodes::s_capacity;
}
UILayerContainer* FlexNode_GetContainer(const FlexNode* node) {
    const FlexNodeContext* c = flex_nodes::ContextOf(node);
    return c ? c->container : nullptr;
}
void FlexNode_SetContainer(FlexNode* node, UILayerContainer* container) {
    if (FlexNodeContext* c = flex_nodes::ContextOf(node)) c->container = container;
}
void FlexNode_SetName(FlexNode* node, const char* name) {
    if (FlexNodeContext* c = flex_nodes::ContextOf(node)) c->SetName(name);
}
const char* FlexNode_GetName(const FlexNode* node) {
    const FlexNodeContext* c = flex_nodes::ContextOf(node);
    return c && c->named ? c->name.c_str() : nullptr;
}

FlexNode* FlexNode_FindByName(FlexNode* node, const char* name, std::int32_t hash) {
    if (!node) return nullptr;
    const FlexNodeContext* c = flex_nodes::ContextOf(node);
    const bool match = name ? c && c->named && c->name == name : (c ? c->nameHash : 0) == hash;
    if (match) return node;
    for (FlexNode* child : node->children)
        if (FlexNode* hit = FlexNode_FindByName(child, name, hash)) return hit;
    return nullptr;
}
FlexNode* FlexNode_FindByName(FlexNode* node, const char* name) {
    return name ? FlexNode_FindByName(node, name, 0) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Script measure functions

bool FlexNode_HasMeasureFunction(const FlexNode* node) {
    const FlexNodeContext* c = flex_nodes::ContextOf(node);
    return c && flex_nodes::MeasureOf(c->id);
}

const RValue* FlexNode_GetMeasureFunction(const FlexNode* node) {
    const FlexNodeContext* c = flex_nodes::ContextOf(node);
    return c ? flex_nodes::MeasureOf(c->id) : nullptr;
}

void FlexNode_SetMeasureFunction(FlexNode* node, const RValue& function) {
    const FlexNodeContext* c = flex_nodes::ContextOf(node);
    if (!c) return;
    if (flex_nodes::s_measures.Kind() != VALUE_ARRAY) {
        flex_nodes::s_measures.kind = VALUE_ARRAY;
        flex_nodes::s_measures.flags = 0;
        flex_nodes::s_measures.pArray = Array_Create();
        GC_PinObject(flex_nodes::s_measures.pArray->HolderObject());
    }
    GC_PushLocalRoot(flex_nodes::s_measures.pArray->HolderObject());
    Array_StoreElement(flex_nodes::s_measures, function, nullptr, c->id);
    GC_PopLocalRoots(1);
}

FlexSize FlexNode_Measure(FlexNode* node, float width, int widthMode, float height, int heightMode) {
    FlexSize size{width, height};
    const FlexNodeContext* c = flex_nodes::ContextOf(node);
    const RValue* function = c ? flex_nodes::MeasureOf(c->id) : nullptr;
    if (!function) return size;
    RValue args[4];
    args[0].InitNumber(width);
    args[1].InitNumber(widthMode);
    args[2].InitNumber(height);
    args[3].InitNumber(heightMode);
    RValue result;
    result.InitUndefined();
    const RValue callee = *function; // the array may move while the function runs
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    Method_CallWithOther(global, global, &result, callee, 4, args);
    if (result.Kind() == VALUE_OBJECT && result.pObject) {
        auto take = [&](const char* name, float& into) {
            if (const RValue* m = result.pObject->FindMember(name))
                into = float(m->Kind() == VALUE_REAL ? m->val : m->ToReal());
        };
        take("width", size.width);
        take("height", size.height);
    }
    result.Release();
    return size;
}

// ---------------------------------------------------------------------------------------------
// Panels of inserted subtrees

void FlexNode_EnsurePanels(FlexNode* node) {
    if (!node) return;
    if (FlexNodeContext* c = flex_nodes::ContextOf(node); c && !c->container) {
        auto* panel = new UILayerFlexPanel;
        panel->node = node;
        c->container = panel;
    }
    for (FlexNode* child : node->children) FlexNode_EnsurePanels(child);
}

int FlexNode_MaxElementOrder(const FlexNode* node, int max) {
    if (!node) return max;
    for (const FlexNode* child : node->children) {
        max = FlexNode_MaxElementOrder(child, max);
        if (const UILayerContainer* c = FlexNode_GetContainer(child)) max = std::max(max, c->MaxElementOrder());
    }
    return max;
}

void FlexNode_ResetAll() {
    for (int id = 0; id < flex_nodes::s_count; ++id) {
        FlexNode* node = flex_nodes::s_table[id];
        if (!node) continue;
        // A UI layer is owned by the list of layers, not by its root node.
        if (UILayerContainer* c = FlexNode_GetContainer(node); c && c->IsLayer()) {
            c->node = nullptr;
            FlexNode_SetContainer(node, nullptr);
        }
        FlexNode_Delete(node, false);
    }
    QF_FREE(flex_nodes::s_table);
    flex_nodes::s_table = nullptr;
    flex_nodes::s_count = flex_nodes::s_capacity = 0;
    if (flex_nodes::s_measures.Kind() == VALUE_ARRAY) {
        GC_UnpinObject(flex_nodes::s_measures.pArray->HolderObject());
        flex_nodes::s_measures.Release();
    }
    flex_nodes::s_measures.InitUndefined();
}
