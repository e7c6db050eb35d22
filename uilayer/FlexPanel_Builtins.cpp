// The flexpanel_* built-ins: node trees made, edited, styled, laid out and read by scripts, and the
// trees of the UI layers reached through layer_get_flexpanel_node. A node argument is a
// "flexpanel" reference or a plain id; one that names no node is reported and the built-in stops.
//
// Sections:
//   (top)      node arguments and results, length structs
//   Tree       create, delete, children, names, data, measure functions
//   Layout     calculate, positions, the rounding scale
//   Style      the 25 getters and 25 setters, one template each over the property
//   Registrar  Function_FlexPanel_Register
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Common.h"
#include "Files/Room/Layer_Draw.h"
#include "uilayer/FlexPanel.h"

#include <cmath>
#include <string>
#include <utility>

namespace flex_builtins {
namespace {

// Reports the error itself, so callers only have to return. Built-ins that preset their result do
// so before calling this, which leaves a defined value behind when the arguments run short. Extra
// arguments pass.
bool Needs(int argc, int wanted) {
    if (argc >= wanted) return true;
    Error_Report("%s() - wrong number of arguments", Builtin_CurrentName());
    return false;
}

// The node an argument names; null after a reported error (or, with allowMissing, silently).
FlexNode* NodeArg(RValue* args, int index, bool allowMissing = false) {
    // The cast only turns the table of node pointers into the untyped table that the reference
    // lookup takes. Count and table are fetched at each call because creating a node can move the
    // table and raise the count.
    const std::int32_t id = Arg_GetRefIndex(args, index, REFTYPE_FLEXPANEL, FlexNode_Count(),
                                            reinterpret_cast<void* const*>(FlexNode_Table()), allowMissing, false);
    // FlexNode_FromId checks the range again and gives null for negative ids and for the emptied
    // slot of a deleted node, so one null test covers a bad id and a stale one.
    FlexNode* node = FlexNode_FromId(id);
    if (!node && !allowMissing) Error_Report("invalid flexpanel node at argument %d", index);
    return node;
}

// Turns a node into the reference scripts hold. Null is a normal input: searches without a hit and
// the parent of a root come through here and read as undefined.
void NodeResult(RValue& result, const FlexNode* node) {
    // The result may already hold a value, such as the undefined most getters preset or the node
    // made by a create call, so it is released before being initialised again.
    result.Release();
    if (node)
        result.InitRef(REFTYPE_FLEXPANEL, FlexNode_GetId(node));
    else
        result.InitUndefined();
}

// {value, unit}; an undefined length reads as undefinedUnit (auto for sizes and bases).
void LengthResult(RValue& result, FlexLength l, std::uint32_t undefinedUnit) {
    // The length came by value, so this substitution changes what the script reads and not the
    // style. A width never set reads as unit 3 (auto), while a minimum width never set keeps unit
    // 0.
    if (l.unit == kFlexUndefined) l.unit = undefinedUnit;
    ZDObjectBase* s = FlexPanel_NewStruct(result);
    // Only points and percents carry a number. For auto and undefined the value member is NaN,
    // whatever the stored float holds, so scripts must look at the unit first.
    s->SetMemberReal("value", l.unit == kFlexPoint || l.unit == kFlexPercent ? double(l.value) : double(NAN), 0);
    s->SetMemberReal("unit", double(l.unit), 0);
}

// The topmost UI layer on the way from a node to its root, or the nearest one at or above it.
UILayer* LayerAbove(FlexNode* node, bool topmost) {
    // The walk starts at the node itself, so a layer's root node finds its own layer. For the
    // topmost layer each hit overwrites the last one up to the root; otherwise the first hit ends
    // the walk. Null means that the tree hangs in no UI layer.
    UILayer* found = nullptr;
    for (; node; node = node->parent)
        if (UILayerContainer* c = FlexNode_GetContainer(node); c && c->IsLayer()) {
            // The downcast relies on the IsLayer test just above: plain panels share the container
            // base class but are not UILayer objects.
            found = static_cast<UILayer*>(c);
            if (!topmost) break;
        }
    return found;
}

// A UI layer laid out again over the area its draw space uses at room start.
void RelayoutLayer(UILayer* layer) {
    // A layer with a draw space other than 1 or 2 is left as it is, so callers cannot count on a
    // fresh layout after this call.
    if (layer->drawSpace == 1) UILayer_LayoutOverItsArea(layer, kLayerTypeDisplaySpace);
    if (layer->drawSpace == 2) UILayer_LayoutOverItsArea(layer, kLayerTypeViewSpace);
}

// ---------------------------------------------------------------------------------------------
// Tree

QF_BUILTIN(F_CreateNode) {
    // The node has no container at first. It gets a panel later, when its tree is inserted below a
    // UI layer or when its data asks for one.
    FlexNode* node = FlexNode_Create(nullptr);
    // The result is set before any data is read, so the script receives the node even when the
    // data turns out to be faulty and an error is reported.
    NodeResult(result, node);
    if (!node || argc < 1 || args[0].Kind() == VALUE_UNDEFINED) return;
    bool applied;
    if (FlexPanel_IsStruct(args[0])) {
        applied = FlexNode_ApplyData(node, args[0]);
    } else {
        // Whatever is neither undefined nor a struct is taken as JSON text. Two kinds of failure
        // come back through the same false: text that does not parse and data with unknown keys.
        std::string message;
        const std::string text = Arg_GetString(args, 0);
        applied = FlexNode_ApplyJson(node, text.c_str(), &message);
        // This is a starts-with test: searching backwards from position 0 can match only there. A
        // message beginning with "json" is a parse error and is reported as it stands; other
        // failures fall through to the data error below.
        if (!applied && message.rfind("json", 0) == 0) {
            Error_ReportText(message.c_str());
            return;
        }
    }
    if (!applied) Error_Report("%s", FlexNode_LastDataError().c_str());
}

QF_BUILTIN(F_DeleteNode) {
    if (!Needs(argc, 1)) return;
    // Without a second argument only the node itself goes, and its children become roots that keep
    // their ids and can be inserted elsewhere.
    const bool recursive = argc > 1 && Arg_GetBool(args, 1);
    // Missing nodes are allowed here so that the lookup stays silent and the script gets the more
    // specific message below, once.
    FlexNode* node = NodeArg(args, 0, true);
    if (!node) {
        Error_Report("Flexpanel node has already been deleted");
        return;
    }
    // FlexNode_Delete also deletes the container a node holds, but a UI layer is owned by the list
    // of layers. Deleting its root node here would destroy the layer under that list.
    if (UILayerContainer* c = FlexNode_GetContainer(node); c && c->IsLayer()) {
        Error_Report("The root node of a UI layer cannot be deleted");
        return;
    }
    FlexNode_Delete(node, recursive);
}

QF_BUILTIN(F_InsertChild) {
    if (!Needs(argc, 3)) return;
    FlexNode* parent = NodeArg(args, 0);
    if (!parent) return;
    FlexNode* child = NodeArg(args, 1);
    if (!child) return;
    const int index = Arg_GetInt32(args, 2);
    // Flex_InsertChild would quietly take the child from its old parent. Scripts have to remove it
    // first, so the child is known to be a root from here on.
    if (child->parent) {
        Error_Report("cannot insert child that is already added to another flexpanel node");
        return;
    }
    const int n = int(parent->children.size());
    // An index equal to the child count is valid and appends: with 3 children, 0 to 3 are accepted
    // and 4 is an error. The check comes first because Flex_InsertChild would clamp the index
    // instead of reporting it.
    if (index < 0 || index > n) {
        Error_Report("cannot insert child at index %d, only %d children in this node", index, n);
        return;
    }
    // A root put under itself or one of its own descendants would make the tree a cycle.
    for (const FlexNode* up = parent; up; up = up->parent)
        if (up == child) {
            Error_Report("cannot insert a flexpanel node into its own subtree");
            return;
        }
    // A container is laid out from its children: a measure function no longer applies.
    if (const RValue* f = FlexNode_GetMeasureFunction(parent); f && ValueHook_IsCallable(*f)) {
        // An unnamed node has a null name, which must not reach the %s of the console output.
        const char* name = FlexNode_GetName(parent);
        g_OutputConsole->Output("flexpanel_node_insert_child :: removing measure function from node %s\n",
                                name ? name : "");
    }
    Flex_SetMeasureFunc(parent, nullptr);
    Flex_InsertChild(parent, child, std::size_t(index));

    // Element order: the child's elements go just below the nearest ordered container above.
    if (UILayerContainer* own = FlexNode_GetContainer(child)) {
        // Zero stands for "no order yet": ancestors without a container, or whose highest order is
        // 0, are passed over until one gives another number. If none does, the child's elements
        // keep their orders.
        int below = 0;
        for (FlexNode* up = parent; up && below == 0; up = up->parent)
            if (UILayerContainer* c = FlexNode_GetContainer(up)) below = c->MaxElementOrder();
        if (below != 0) {
            // FlexNode_MaxElementOrder looks only at the nodes below the one it is given, so the
            // child's own highest order goes in as the starting maximum.
            const int highest = FlexNode_MaxElementOrder(child, own->MaxElementOrder());
            // The shift carries the highest order of the subtree to one below the ancestor's. With
            // below 100 and highest 7 it is 92, and 7 becomes 99.
            own->ShiftElementOrder(below - highest - 1);
        }
    }
    // Into a UI layer: panels for the new nodes, measuring, room-layer elements and a layout.
    UILayer* top = LayerAbove(parent, true);
    // A tree outside every UI layer is finished here: it gets no panels and no layout until it is
    // inserted into a layer or the script calculates one.
    if (!top) return;
    // This has to come before the elements are added to the room layer below, where the child's
    // container is used without a null test.
    FlexNode_EnsurePanels(child);
    if (UILayerContainer* c = FlexNode_GetContainer(parent)) c->RefreshMeasure();
    if (UILayer* nearest = LayerAbove(child, false); nearest && nearest->roomLayer)
        FlexNode_GetContainer(child)->AddToLayer(nearest->roomLayer, true);
    // The layout starts from the topmost layer, not the nearest, so that with layers nested in one
    // tree the new child is placed by the outermost one.
    RelayoutLayer(top);
}

QF_BUILTIN(F_RemoveChild) {
    if (!Needs(argc, 2)) return;
    FlexNode* parent = NodeArg(args, 0);
    if (!parent) return;
    FlexNode* child = NodeArg(args, 1);
    if (!child) return;
    // Only a direct child is accepted; a deeper descendant is an error. The removed node is not
    // deleted: it keeps its id, name and data and can be inserted again.
    if (child->parent != parent) {
        Error_Report("flexpanel_node_remove_child() called with child which is not a direct child of root");
        return;
    }
    Flex_RemoveChild(parent, child);
}

QF_BUILTIN(F_RemoveAllChildren) {
    if (!Needs(argc, 1)) return;
    if (FlexNode* node = NodeArg(args, 0))
        while (!node->children.empty()) Flex_RemoveChild(node, node->children.back());
}

QF_BUILTIN(F_GetNumChildren) {
    // The preset 0 is what a script reads after an error, where most other getters leave
    // undefined.
    Result_Number(result, 0);
    if (!Needs(argc, 1)) return;
    if (FlexNode* node = NodeArg(args, 0)) Result_Number(result, double(node->children.size()));
}

// Both child getters share this body. A string searches by name in either of them; a number is a
// name hash in the hash variant and a position among the direct children in the other.
template <bool ByHash> void F_GetChild(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Undefined(result);
    if (!Needs(argc, 2)) return;
    FlexNode* node = NodeArg(args, 0);
    if (!node) return;
    if (args[1].Kind() == VALUE_STRING) {
        // The search is depth first, begins with the node itself and goes through the whole
        // subtree, so the hit need not be a direct child. The first match wins when names repeat.
        NodeResult(result, FlexNode_FindByName(node, args[1].GetStringOrEmpty(), 0));
    } else if (ByHash) {
        // The null name is what makes FlexNode_FindByName compare hashes instead of text.
        NodeResult(result, FlexNode_FindByName(node, nullptr, Arg_GetInt32(args, 1)));
    } else {
        const int index = Arg_GetInt32(args, 1);
        // An index out of range is no error: the result stays undefined. The sign is tested before
        // the cast, which would turn -1 into a huge number.
        if (index >= 0 && std::size_t(index) < node->children.size()) NodeResult(result, node->children[index]);
    }
}

QF_BUILTIN(F_GetStruct) {
    Result_Undefined(result);
    if (!Needs(argc, 1)) return;
    if (FlexNode* node = NodeArg(args, 0)) FlexNode_ToStruct(node, result);
}

QF_BUILTIN(F_GetParent) {
    Result_Undefined(result);
    if (!Needs(argc, 1)) return;
    // A root has a null parent, which NodeResult turns into undefined.
    if (FlexNode* node = NodeArg(args, 0)) NodeResult(result, node->parent);
}

QF_BUILTIN(F_GetName) {
    // Undefined remains the result for a node that was never named, which keeps it apart from one
    // named with an empty string.
    Result_Undefined(result);
    if (!Needs(argc, 1)) return;
    if (FlexNode* node = NodeArg(args, 0))
        if (const char* name = FlexNode_GetName(node)) result.SetString(name);
}

QF_BUILTIN(F_SetName) {
    if (!Needs(argc, 2)) return;
    FlexNode* node = NodeArg(args, 0);
    if (!node) return;
    // Going through SetName keeps the stored hash in step with the text; writing the name alone
    // would break the lookup by hash.
    if (FlexNodeContext* c = FlexNode_GetContext(node)) c->SetName(Arg_GetString(args, 1));
}

QF_BUILTIN(F_GetData) {
    Result_Undefined(result);
    if (!Needs(argc, 1)) return;
    FlexNode* node = NodeArg(args, 0);
    // The context lookup accepts a null node and gives null, so the single test below covers a bad
    // argument as well.
    FlexNodeContext* c = FlexNode_GetContext(node);
    if (!c) return;
    // The data struct is made on the first read and kept, so members a script writes into it are
    // still there on the next call.
    if (!c->data) {
        RValue fresh;
        fresh.InitUndefined();
        c->SetData(FlexPanel_NewStruct(fresh));
        // The temporary value is released only after SetData has pinned the struct, so that the
        // struct is held at every moment in between.
        fresh.Release();
    }
    result.Release();
    result.InitObject(c->data);
}

QF_BUILTIN(F_SetData) {
    if (!Needs(argc, 2)) return;
    FlexNode* node = NodeArg(args, 0);
    FlexNodeContext* c = FlexNode_GetContext(node);
    // Anything but a struct is ignored without an error. SetData unpins the previous struct and
    // pins the new one, so the node keeps its data alive even when the script drops it.
    if (c && FlexPanel_IsStruct(args[1])) c->SetData(args[1].pObject);
}

QF_BUILTIN(F_GetMeasureFunction) {
    Result_Undefined(result);
    if (!Needs(argc, 1)) return;
    if (FlexNode* node = NodeArg(args, 0))
        if (const RValue* f = FlexNode_GetMeasureFunction(node)) Result_Copy(result, *f);
}

QF_BUILTIN(F_SetMeasureFunction) {
    if (!Needs(argc, 2)) return;
    FlexNode* node = NodeArg(args, 0);
    if (!node) return;
    const bool none = args[1].Kind() == VALUE_UNDEFINED;
    // Only leaves are measured, so a node with children is refused; the insert built-in keeps the
    // same rule from the other side by dropping the callback. Undefined is let through because it
    // clears the function.
    if (!FlexNode_GetContext(node) || !node->children.empty() || (!none && !ValueHook_IsCallable(args[1]))) {
        Error_Report("Unable to set measure function on flexpanel node");
        return;
    }
    // Undefined is stored like a function: the lookup reads such an entry as none.
    FlexNode_SetMeasureFunction(node, args[1]);
    if (none) {
        Flex_SetMeasureFunc(node, nullptr);
    } else {
        // Every node with a script function gets this same native callback, which finds the
        // function by the node's id when the layout calls it.
        Flex_SetMeasureFunc(node, FlexNode_Measure);
        Flex_MarkDirty(node);
    }
}

// ---------------------------------------------------------------------------------------------
// Layout

float SizeArg(RValue* args, int index) {
    // NaN is how the layout is told that a side is unbounded, so a script passes undefined to let
    // the content decide that size.
    return args[index].Kind() == VALUE_UNDEFINED ? NAN : Arg_GetFloat(args, index);
}

QF_BUILTIN(F_CalculateLayout) {
    if (!Needs(argc, 4)) return;
    FlexNode* node = NodeArg(args, 0);
    if (!node) return;
    const float width = SizeArg(args, 1), height = SizeArg(args, 2);
    Flex_CalculateLayout(node, width, height, std::uint32_t(Arg_GetInt32(args, 3)));
}

QF_BUILTIN(F_LayoutGetPosition) {
    Result_Undefined(result);
    if (!Needs(argc, 1)) return;
    FlexNode* node = NodeArg(args, 0);
    if (!node) return;
    // Never laid out: the UI layer it belongs to lays itself out first, as at room start.
    if (std::isnan(node->layout.width))
        if (UILayer* layer = LayerAbove(node, false)) RelayoutLayer(layer);
    // With no second argument, or undefined, the position is relative to the parent.
    const bool relative = argc < 2 || args[1].Kind() == VALUE_UNDEFINED || Arg_GetBool(args, 1);
    // Box positions are stored relative to the parent, so an absolute one adds up all ancestors. A
    // node at left 5, in a parent at 20, in a root at 10, gets addLeft 30 and reads 35. The sums
    // are taken after the layout step above, which may have moved the ancestors.
    float addLeft = 0, addTop = 0;
    if (!relative)
        for (const FlexNode* up = node->parent; up; up = up->parent)
            addLeft += up->layout.left, addTop += up->layout.top;
    const FlexLayoutBox& b = node->layout;
    ZDObjectBase* s = FlexPanel_NewStruct(result);
    s->SetMemberReal("left", b.left + addLeft, 0);
    s->SetMemberReal("top", b.top + addTop, 0);
    s->SetMemberReal("width", b.width, 0);
    s->SetMemberReal("height", b.height, 0);
    // Bottom and right are coordinates in the same space as left and top, not distances from the
    // parent's far sides: left 35 with width 40 gives right 75.
    s->SetMemberReal("bottom", b.top + b.height + addTop, 0);
    s->SetMemberReal("right", b.left + b.width + addLeft, 0);
    s->SetMemberBool("hadOverflow", b.hadOverflow, 0);
    s->SetMemberReal("direction", b.direction, 0);
    s->SetMemberReal("paddingLeft", b.padding[kEdgeLeft], 0);
    s->SetMemberReal("paddingRight", b.padding[kEdgeRight], 0);
    s->SetMemberReal("paddingTop", b.padding[kEdgeTop], 0);
    s->SetMemberReal("paddingBottom", b.padding[kEdgeBottom], 0);
    s->SetMemberReal("marginLeft", b.margin[kEdgeLeft], 0);
    s->SetMemberReal("marginRight", b.margin[kEdgeRight], 0);
    s->SetMemberReal("marginTop", b.margin[kEdgeTop], 0);
    s->SetMemberReal("marginBottom", b.margin[kEdgeBottom], 0);
}

QF_BUILTIN(F_SetRoundingScale) {
    if (!Needs(argc, 1)) return;
    const double scale = Arg_GetReal(args, 0);
    // The finite test is needed for NaN, which the comparison with 0 would let through. Zero is
    // valid and turns rounding off; 2 rounds to half pixels.
    if (!std::isfinite(scale) || scale < 0) {
        Error_Report("rounding scale factor must be a finite non-negative number");
        return;
    }
    Flex_SetPointScaleFactor(float(scale));
}

QF_BUILTIN(F_GetRoundingScale) {
    Result_Number(result, Flex_GetPointScaleFactor());
}

// ---------------------------------------------------------------------------------------------
// Style

const char* const kPropertyNames[kStylePropertyCount] = {
    "align_content", "align_items", "align_self",     "aspect_ratio", "display",       "flex",      "flex_grow",
    "flex_shrink",   "flex_basis",  "flex_direction", "flex_wrap",    "gap",           "position",  "justify_content",
    "direction",     "margin",      "padding",        "border",       "position_type", "min_width", "max_width",
    "min_height",    "max_height",  "width",          "height",
};

// Everything but margin and padding counts as position, so only those three properties may be
// passed in. Border and gap have their own branches in the getter and setter.
int EdgeKind(int p) {
    return p == kStyleMargin ? kFlexMargin : p == kStylePadding ? kFlexPadding : kFlexPosition;
}

// One instance exists for each property. The field helpers give null for a property that is not of
// their kind, so the first one to answer decides how the value is read, and what remains is told
// apart by P.
template <int P> void F_StyleGet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Undefined(result);
    // These properties need an edge or gutter as second argument. AddStyle repeats the condition
    // for the registered argument counts, so the two must change together.
    const bool twoArgs =
        P == kStyleGap || P == kStyleMargin || P == kStylePadding || P == kStyleBorder || P == kStylePosition;
    if (!Needs(argc, twoArgs ? 2 : 1)) return;
    FlexNode* node = NodeArg(args, 0);
    if (!node) return;
    FlexStyle& s = node->style;
    if (std::uint32_t* e = FlexStyle_EnumField(s, P)) {
        Result_Number(result, *e);
    } else if (float* f = FlexStyle_NumberField(s, P)) {
        Result_Number(result, *f);
    } else if (FlexLength* l = FlexStyle_LengthField(s, P)) {
        // Only these three fall back to auto when not set. Minimum and maximum sizes read as
        // undefined, meaning no limit.
        const bool autoForm = P == kStyleFlexBasis || P == kStyleWidth || P == kStyleHeight;
        LengthResult(result, *l, autoForm ? kFlexAuto : kFlexUndefined);
    } else if (P == kStyleGap) {
        Result_Number(result, Flex_GetGap(node, Arg_GetInt32(args, 1)));
    } else if (P == kStyleBorder) {
        Result_Number(result, Flex_GetBorder(node, Arg_GetInt32(args, 1)));
    } else {
        LengthResult(result, Flex_GetEdge(node, EdgeKind(P), Arg_GetInt32(args, 1)), kFlexUndefined);
    }
}

// Gives both the least count a setter accepts and the count it is registered with. Sizes take
// node, value and unit; gap, border, margin and padding take node, edge or gutter, and value;
// position takes node, edge, value and unit.
constexpr int SetterArgs(int p) {
    switch (p) {
        case kStyleGap:
        case kStyleBorder:
        case kStyleMargin:
        case kStylePadding:
        case kStyleFlexBasis:
        case kStyleWidth:
        case kStyleHeight:
        case kStyleMinWidth:
        case kStyleMaxWidth:
        case kStyleMinHeight:
        case kStyleMaxHeight:
            return 3;
        case kStylePosition:
            return 4;
        default:
            return 2;
    }
}

// Margin and padding: an edge 0-8, a unit of their own (1 when absent).
void SetMarginOrPadding(FlexNode* node, int p, int argc, RValue* args) {
    const char* name = p == kStyleMargin ? "flexpanel_node_style_set_margin" : "flexpanel_node_style_set_padding";
    const int edge = Arg_GetInt32(args, 1);
    if (edge < 0 || edge >= kEdgeNameCount) {
        Error_Report("%s() - invalid edge parameter value", name);
        return;
    }
    const float value = Arg_GetFloat(args, 2);
    // The unit is read only when exactly four arguments came in, so a call with node, edge 8 and
    // value 10 sets 10 points on all edges.
    const int unit = argc == 4 ? Arg_GetInt32(args, 3) : int(kFlexPoint);
    // Auto is valid for margins only; a padding with unit 3 is reported as an error and changes
    // nothing.
    const bool known = unit == kFlexPoint || unit == kFlexPercent || (p == kStyleMargin && unit == kFlexAuto);
    if (!known) {
        Error_Report("%s() - invalid unit parameter value", name);
        return;
    }
    // For auto the given number is dropped and NaN stored, so an auto margin never carries a
    // leftover value.
    Flex_SetEdge(node, EdgeKind(p), edge, FlexLength{unit == kFlexAuto ? NAN : value, std::uint32_t(unit)});
}

// A NaN point or percent value is no setting at all.
FlexLength Length(float value, std::uint32_t unit) {
    if (unit != kFlexAuto && std::isnan(value)) return {};
    // For example, 50 with unit 2 stays 50 percent, while 50 with unit 3 becomes auto with a NaN
    // value.
    return {unit == kFlexAuto ? NAN : value, unit};
}

template <int P> void F_StyleSet(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Undefined(result);
    if (!Needs(argc, SetterArgs(P))) return;
    FlexNode* node = NodeArg(args, 0);
    if (!node) return;
    FlexStyle& s = node->style;
    if (std::uint32_t* e = FlexStyle_EnumField(s, P)) {
        *e = Arg_GetUInt32(args, 1);
        // Display has two effects: the layout skips the node, and the container, if there is one,
        // is hidden or shown to match.
        if (P == kStyleDisplay)
            if (UILayerContainer* c = FlexNode_GetContainer(node)) c->SetVisible(*e != kFlexDisplayNone);
    } else if (float* f = FlexStyle_NumberField(s, P)) {
        *f = Arg_GetFloat(args, 1);
    } else if (P == kStyleGap) {
        Flex_SetGap(node, Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
    } else if (P == kStyleBorder) {
        Flex_SetBorder(node, Arg_GetInt32(args, 1), Arg_GetFloat(args, 2));
    } else if (P == kStyleMargin || P == kStylePadding) {
        SetMarginOrPadding(node, P, argc, args);
        return;
    } else if (P == kStylePosition) {
        const int edge = Arg_GetInt32(args, 1);
        const bool noUnit = args[3].Kind() == VALUE_UNDEFINED;
        const int unit = noUnit ? 0 : Arg_GetInt32(args, 3);
        // An undefined unit or unit 0 clears the edge. Any unit besides points and percent, auto
        // included, leaves the old setting in place.
        if (unit == kFlexUndefined)
            Flex_SetEdge(node, kFlexPosition, edge, FlexLength{});
        else if (unit == kFlexPoint || unit == kFlexPercent)
            Flex_SetEdge(node, kFlexPosition, edge, Length(Arg_GetFloat(args, 2), std::uint32_t(unit)));
        return;
    } else if (FlexLength* l = FlexStyle_LengthField(s, P)) {
        const bool noUnit = args[2].Kind() == VALUE_UNDEFINED;
        // Width and height always end up with a setting: 50 with unit 1 is 50 points, and a
        // missing, zero or unknown unit makes the size auto.
        if (P == kStyleWidth || P == kStyleHeight) {
            const int unit = noUnit ? 0 : Arg_GetInt32(args, 2);
            const float value = Arg_GetFloat(args, 1);
            *l = unit == kFlexPoint || unit == kFlexPercent ? Length(value, std::uint32_t(unit))
                                                            : FlexLength{NAN, kFlexAuto};
        } else if (P == kStyleFlexBasis) {
            const int unit = noUnit ? 0 : Arg_GetInt32(args, 2);
            // Unlike width and height, a basis with a missing or unknown unit keeps its old
            // setting; auto has to be asked for with unit 3.
            if (unit == kFlexPoint || unit == kFlexPercent || unit == kFlexAuto)
                *l = Length(Arg_GetFloat(args, 1), std::uint32_t(unit));
        } else {
            // Minimum and maximum sizes: no unit or 0 clears the setting.
            const float early = P == kStyleMaxHeight ? Arg_GetFloat(args, 1) : NAN;
            const int unit = noUnit ? 0 : Arg_GetInt32(args, 2);
            if (unit == kFlexUndefined) {
                *l = FlexLength{};
            } else if (unit == kFlexPoint || unit == kFlexPercent) {
                // The maximum height has its value converted before the unit is looked at, even
                // when the unit then clears the setting. The other limits convert it only when it
                // is used.
                const float value = P == kStyleMaxHeight ? early : Arg_GetFloat(args, 1);
                *l = Length(value, std::uint32_t(unit));
            }
        }
    }
    // The fields above were written directly, so the node has to be marked here for the next
    // layout to take the change into account.
    Flex_MarkDirty(node);
}

// Expands the property numbers into tables with one getter and one setter instance each. The
// position in a table is the property number, so the enumeration and kPropertyNames must keep the
// same order.
template <int... P> void AddStyle(std::integer_sequence<int, P...>) {
    const std::string get = "flexpanel_node_style_get_", set = "flexpanel_node_style_set_";
    // The registry keeps the name pointers: the names are made once and never replaced, also when
    // the built-ins are registered again (another data file in the same process).
    static std::string names[2 * kStylePropertyCount];
    const bool twoArgs[kStylePropertyCount] = {
        (P == kStyleGap || P == kStyleMargin || P == kStylePadding || P == kStyleBorder || P == kStylePosition)...};
    const BuiltinFunction getters[] = {&F_StyleGet<P>...};
    const BuiltinFunction setters[] = {&F_StyleSet<P>...};
    for (int p = 0; p < kStylePropertyCount; ++p) {
        // Getter names fill the first 25 places and setter names the next 25: width is property
        // 23, so its names sit at 23 and 48. A name already made is left alone, since assigning it
        // again could move its text.
        if (names[p].empty()) names[p] = get + kPropertyNames[p];
        Function_Add(names[p].c_str(), getters[p], twoArgs[p] ? 2 : 1, false);
    }
    const int setterArgs[] = {SetterArgs(P)...};
    for (int p = 0; p < kStylePropertyCount; ++p) {
        if (names[kStylePropertyCount + p].empty()) names[kStylePropertyCount + p] = set + kPropertyNames[p];
        Function_Add(names[kStylePropertyCount + p].c_str(), setters[p], setterArgs[p], false);
    }
}

// ---------------------------------------------------------------------------------------------
// Registrar

void RegisterAll() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    // An argument count of -1 marks the built-ins with optional arguments, which look at argc
    // themselves. The names are string literals, so their pointers stay valid for the registry.
    static const Row rows[] = {
        {"flexpanel_create_node", &F_CreateNode, -1},
        {"flexpanel_delete_node", &F_DeleteNode, -1},
        {"flexpanel_node_insert_child", &F_InsertChild, 3},
        {"flexpanel_node_remove_child", &F_RemoveChild, 2},
        {"flexpanel_node_remove_all_children", &F_RemoveAllChildren, 1},
        {"flexpanel_node_get_num_children", &F_GetNumChildren, 1},
        {"flexpanel_node_get_child", &F_GetChild<false>, 2},
        {"flexpanel_node_get_child_hash", &F_GetChild<true>, 2},
        {"flexpanel_node_get_struct", &F_GetStruct, 1},
        {"flexpanel_node_get_parent", &F_GetParent, 1},
        {"flexpanel_node_get_name", &F_GetName, 1},
        {"flexpanel_node_set_name", &F_SetName, 2},
        {"flexpanel_node_get_data", &F_GetData, 1},
        {"flexpanel_node_set_data", &F_SetData, 2},
        {"flexpanel_node_get_measure_function", &F_GetMeasureFunction, 1},
        {"flexpanel_node_set_measure_function", &F_SetMeasureFunction, 2},
        {"flexpanel_calculate_layout", &F_CalculateLayout, 4},
        {"flexpanel_node_layout_get_position", &F_LayoutGetPosition, -1},
        {"flexpanel_set_rounding_scale", &F_SetRoundingScale, 1},
        {"flexpanel_get_rounding_scale", &F_GetRoundingScale, 0},
    };
    for (const Row& r : rows) Function_Add(r.name, r.function, r.argc, false);
    AddStyle(std::make_integer_sequence<int, kStylePropertyCount>{});
}

} // namespace
} // namespace flex_builtins

// The built-ins have internal linkage, so this is the way in from outside. It may run more than
// once in a process.
void Function_FlexPanel_Register() {
    flex_builtins::RegisterAll();
}
