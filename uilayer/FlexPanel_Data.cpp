// Flexpanel data: a node's style in CSS-like key names and value texts, its name, data struct,
// panel and children, as a script struct or JSON text. Reading applies every member it knows to
// the node (an unknown key is written to the console, kept as the last data error and makes the
// result false); writing describes the node and its subtree, leaving out what is at its default.
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Json.h"
#include "Files/Variable/Variable.h"
#include "uilayer/FlexPanel.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace flex_data {
namespace {

// Shared by the nodes of every tree and never cleared on success, so it describes the latest
// failure, not necessarily the latest call. When one struct has several unknown keys, the last one
// visited wins.
std::string s_lastDataError;

// ---- Enum names, in the order a name is looked up (reading) and a value is named (writing).
struct EnumName {
    const char* name;
    std::uint32_t value;
};
// A view over one of the name arrays below. The order of the rows matters only where two names
// share a value, since both are then read but just the first is written.
struct EnumTable {
    const EnumName* names;
    int count;
};
// "stretch" and "initial" both read as 4. A stored 4 is written as "stretch", because that row
// comes first.
constexpr EnumName kAlignNames[] = {{"auto", 0},         {"stretch", 4},      {"center", 2},
                                    {"flex-start", 1},   {"flex-end", 3},     {"space-between", 6},
                                    {"space-around", 7}, {"space-evenly", 8}, {"initial", 4}};
constexpr EnumName kWrapNames[] = {{"initial", 0}, {"no-wrap", 0}, {"wrap", 1}, {"wrap-reverse", 2}};
constexpr EnumName kDisplayNames[] = {{"flex", 0}, {"none", 1}};
constexpr EnumName kFlexDirectionNames[] = {{"row", 2}, {"row-reverse", 3}, {"column", 0}, {"column-reverse", 1}};
constexpr EnumName kJustifyNames[] = {{"flex-start", 0},    {"flex-end", 2},     {"center", 1},
                                      {"space-between", 3}, {"space-around", 4}, {"space-evenly", 5}};
constexpr EnumName kDirectionNames[] = {{"ltr", 1}, {"rtl", 2}, {"inherit", 0}};
constexpr EnumName kPositionTypeNames[] = {{"static", 0}, {"relative", 1}, {"absolute", 2}};
// The row count comes from the array's type, so a row can be added to a name array without
// touching a count. The table keeps a pointer, which stays valid because the arrays have static
// storage.
template <int N> constexpr EnumTable Table(const EnumName (&names)[N]) {
    return {names, N};
}
constexpr EnumTable kAlign = Table(kAlignNames), kWrap = Table(kWrapNames), kDisplay = Table(kDisplayNames),
                    kFlexDirection = Table(kFlexDirectionNames), kJustify = Table(kJustifyNames),
                    kDirection = Table(kDirectionNames), kPositionType = Table(kPositionTypeNames);

// Returns the first row with this value, or an empty text when no row has it. For kAlign, 2 gives
// "center" and 9 gives "".
const char* NameOf(const EnumTable& t, std::uint32_t value) {
    for (int i = 0; i < t.count; ++i)
        if (t.names[i].value == value) return t.names[i].name;
    return "";
}

// ---- The keys.
enum KeyKind {
    kKeyEnum,   // field, table
    kKeyNumber, // field
    kKeyLength, // field, with or without an auto form
    kKeyGap,    // gutter
    kKeyEdge,   // edge kind, edge (-1: left and right)
    kKeyBorder, // edge
    kKeyName,
    kKeyData,
    kKeyNodes,
    kKeyLayerElements,
    kKeyClipContent,
};
// One row of the key table. The kind decides how field and extra are read, so the same number can
// be a style field in one row and an edge in another.
struct Key {
    const char* name;
    KeyKind kind;
    int field;                        // Field, gutter or edge
    int extra = 0;                    // edge kind; auto form for lengths
    const EnumTable* table = nullptr; // enum keys
};
// Apply writes through what the FlexStyle field functions return, so an enum, number or length row
// must name a field that the function for its kind handles, and an enum row must also have a
// table. Some keys are aliases: "rowGap" and "gapRow" share a gutter, and "border" and
// "borderWidth" both set all edges.
const Key kKeys[] = {
    {"alignContent", kKeyEnum, kStyleAlignContent, 0, &kAlign},
    {"alignItems", kKeyEnum, kStyleAlignItems, 0, &kAlign},
    {"alignSelf", kKeyEnum, kStyleAlignSelf, 0, &kAlign},
    {"aspectRatio", kKeyNumber, kStyleAspectRatio},
    {"display", kKeyEnum, kStyleDisplay, 0, &kDisplay},
    {"flex", kKeyNumber, kStyleFlex},
    {"flexGrow", kKeyNumber, kStyleFlexGrow},
    {"flexShrink", kKeyNumber, kStyleFlexShrink},
    {"flexBasis", kKeyLength, kStyleFlexBasis, 1},
    {"flexDirection", kKeyEnum, kStyleFlexDirection, 0, &kFlexDirection},
    {"flexWrap", kKeyEnum, kStyleFlexWrap, 0, &kWrap},
    {"gapColumn", kKeyGap, kGutterColumn},
    {"gapRow", kKeyGap, kGutterRow},
    {"rowGap", kKeyGap, kGutterRow},
    {"gap", kKeyGap, kGutterAll},
    {"justifyContent", kKeyEnum, kStyleJustifyContent, 0, &kJustify},
    {"direction", kKeyEnum, kStyleDirection, 0, &kDirection},
    {"marginLeft", kKeyEdge, kEdgeLeft, kFlexMargin},
    {"marginTop", kKeyEdge, kEdgeTop, kFlexMargin},
    {"marginRight", kKeyEdge, kEdgeRight, kFlexMargin},
    {"marginBottom", kKeyEdge, kEdgeBottom, kFlexMargin},
    {"marginStart", kKeyEdge, kEdgeStart, kFlexMargin},
    {"marginEnd", kKeyEdge, kEdgeEnd, kFlexMargin},
    {"marginHorizontal", kKeyEdge, kEdgeHorizontal, kFlexMargin},
    {"marginVertical", kKeyEdge, kEdgeVertical, kFlexMargin},
    {"margin", kKeyEdge, kEdgeAll, kFlexMargin},
    {"marginInline", kKeyEdge, -1, kFlexMargin},
    {"paddingLeft", kKeyEdge, kEdgeLeft, kFlexPadding},
    {"paddingTop", kKeyEdge, kEdgeTop, kFlexPadding},
    {"paddingRight", kKeyEdge, kEdgeRight, kFlexPadding},
    {"paddingBottom", kKeyEdge, kEdgeBottom, kFlexPadding},
    {"paddingStart", kKeyEdge, kEdgeStart, kFlexPadding},
    {"paddingEnd", kKeyEdge, kEdgeEnd, kFlexPadding},
    {"paddingHorizontal", kKeyEdge, kEdgeHorizontal, kFlexPadding},
    {"paddingVertical", kKeyEdge, kEdgeVertical, kFlexPadding},
    {"padding", kKeyEdge, kEdgeAll, kFlexPadding},
    {"borderLeft", kKeyBorder, kEdgeLeft},
    {"borderTop", kKeyBorder, kEdgeTop},
    {"borderRight", kKeyBorder, kEdgeRight},
    {"borderBottom", kKeyBorder, kEdgeBottom},
    {"borderStart", kKeyBorder, kEdgeStart},
    {"borderEnd", kKeyBorder, kEdgeEnd},
    {"borderHorizontal", kKeyBorder, kEdgeHorizontal},
    {"borderVertical", kKeyBorder, kEdgeVertical},
    {"border", kKeyBorder, kEdgeAll},
    {"borderWidth", kKeyBorder, kEdgeAll},
    {"left", kKeyEdge, kEdgeLeft, kFlexPosition},
    {"top", kKeyEdge, kEdgeTop, kFlexPosition},
    {"right", kKeyEdge, kEdgeRight, kFlexPosition},
    {"bottom", kKeyEdge, kEdgeBottom, kFlexPosition},
    {"start", kKeyEdge, kEdgeStart, kFlexPosition},
    {"end", kKeyEdge, kEdgeEnd, kFlexPosition},
    {"horizontal", kKeyEdge, kEdgeHorizontal, kFlexPosition},
    {"vertical", kKeyEdge, kEdgeVertical, kFlexPosition},
    {"positionType", kKeyEnum, kStylePositionType, 0, &kPositionType},
    {"position", kKeyEnum, kStylePositionType, 0, &kPositionType},
    {"minWidth", kKeyLength, kStyleMinWidth, 0},
    {"maxWidth", kKeyLength, kStyleMaxWidth, 0},
    {"minHeight", kKeyLength, kStyleMinHeight, 0},
    {"maxHeight", kKeyLength, kStyleMaxHeight, 0},
    {"width", kKeyLength, kStyleWidth, 1},
    {"height", kKeyLength, kStyleHeight, 1},
    {"name", kKeyName, 0},
    {"data", kKeyData, 0},
    {"nodes", kKeyNodes, 0},
    {"layerElements", kKeyLayerElements, 0},
    {"clipContent", kKeyClipContent, 0},
};

// An exact, case-sensitive search from the top. A null name finds nothing, so Apply treats it like
// an unknown key.
const Key* FindKey(const char* name) {
    if (!name) return nullptr;
    for (const Key& k : kKeys)
        if (std::strcmp(k.name, name) == 0) return &k;
    return nullptr;
}

// ---- Value forms.
float Number(const RValue& v) {
    return float(v.Kind() == VALUE_REAL ? v.val : v.ToReal());
}
// Works on a copy because the value is const and Arg_GetString is given a non-const pointer. The
// result owns its characters, and a null text becomes an empty one.
std::string Text(const RValue& v) {
    RValue copy = v;
    const char* text = Arg_GetString(&copy, 0);
    return text ? text : "";
}
// A string: "auto" (where the key has that form), else the leading number, a percentage when "%"
// follows it. Anything else: a number of points.
FlexLength LengthOf(const RValue& v, bool autoForm) {
    // Numbers are always points. NaN becomes a default FlexLength rather than a length of NaN
    // points.
    if (v.Kind() != VALUE_STRING) {
        const float n = Number(v);
        return std::isnan(n) ? FlexLength{} : FlexLength{n, kFlexPoint};
    }
    const char* text = v.GetStringOrEmpty();
    // Only the first four characters are compared, so text that merely begins with "auto" counts
    // as well. The value is NAN because an auto length has no number.
    if (autoForm && std::strncmp(text, "auto", 4) == 0) return {NAN, kFlexAuto};
    char* end = nullptr;
    const float n = float(std::strtod(text, &end));
    if (std::isnan(n)) return {};
    // The "%" must directly follow the number: "50%" gives 50 percent, while "50" and "50px" give
    // 50 points. Text with no leading number gives 0 points, since strtod then returns 0.
    return {n, end && *end == '%' ? std::uint32_t(kFlexPercent) : std::uint32_t(kFlexPoint)};
}

// Data that names itself in its own "nodes" would make nodes for ever.
int s_depth = 0;
// The root is applied at depth 0 and each level of "nodes" adds one, so children are made down to
// 512 levels below the root. The JSON reader sizes its own nesting limit from this number.
constexpr int kMaxDepth = 512;

// The node's panel, made for it (or the UI layer's own clipping when the node is a layer's root).
void GivePanel(FlexNode* node, bool clip, const RValue* elements) {
    UILayerContainer* old = FlexNode_GetContainer(node);
    // A layer is updated in place and stays the node's container. Other containers are replaced by
    // a new panel below.
    if (old && old->IsLayer()) {
        old->clipContent = clip;
        if (elements) UILayer_ReadElementsFromStruct(old, *elements);
        return;
    }
    // The new panel gets its clipping, node and elements before the old one is removed, and is
    // handed to the node last.
    auto* panel = new UILayerFlexPanel;
    panel->clipContent = clip;
    panel->node = node;
    if (elements) UILayer_ReadElementsFromStruct(panel, *elements);
    if (old) {
        // The new panel takes the old one's place; the old one goes with its elements.
        old->node = nullptr;
        delete old;
    }
    FlexNode_SetContainer(node, panel);
}

// Applies the members in one pass, but only notes the panel, visibility and child data, which are
// handled afterwards so that the order of the keys doesn't matter. Style fields with no member in
// the struct keep their values. A value that is no struct, or has no members, changes nothing and
// counts as success.
bool Apply(FlexNode* node, const RValue& value) {
    if (!FlexPanel_IsStruct(value) || !value.pObject->m_pMembers) return true;
    ZDObjectBase* object = value.pObject;
    bool result = true, clip = false, displayNone = false, stop = false;
    const RValue* nodes = nullptr;
    const RValue* elements = nullptr;
    FlexStyle& s = node->style;
    object->m_pMembers->ForEach([&](std::int32_t slot, RValue* member) {
        // The callback can't end the walk, so once stop is set the remaining members are passed
        // over here.
        if (stop || !member) return;
        const char* name = Variable_GetSlotName(object, slot);
        const Key* key = FindKey(name);
        // An unknown key doesn't end the work: the other members are still applied, and only the
        // result tells the caller.
        if (!key) {
            s_lastDataError = std::string("unknown flexpanel style key ") + (name ? name : "");
            g_OutputConsole->Output("%s\n", s_lastDataError.c_str());
            result = false;
            return;
        }
        const RValue& m = *member;
        switch (key->kind) {
            case kKeyEnum: {
                // A text that matches no name in the table leaves the field as it was, with no
                // message and no effect on the result.
                const std::string text = Text(m);
                for (int i = 0; i < key->table->count; ++i)
                    if (text == key->table->names[i].name) {
                        *FlexStyle_EnumField(s, key->field) = key->table->names[i].value;
                        // Remembered rather than acted on here, because "layerElements" or
                        // "clipContent" may still give the node a new panel, and it is that panel
                        // which has to be hidden.
                        if (key->field == kStyleDisplay) displayNone = key->table->names[i].value == kFlexDisplayNone;
                        break;
                    }
                break;
            }
            case kKeyNumber:
                *FlexStyle_NumberField(s, key->field) = Number(m);
                break;
            case kKeyLength:
                *FlexStyle_LengthField(s, key->field) = LengthOf(m, key->extra != 0);
                break;
            case kKeyGap:
                Flex_SetGap(node, key->field, Number(m));
                break;
            case kKeyEdge: {
                const FlexLength l = LengthOf(m, false);
                // Only "marginInline" has a field of -1. It has no edge of its own, so its length
                // is set on left and right.
                if (key->field < 0) {
                    Flex_SetEdge(node, key->extra, kEdgeLeft, l);
                    Flex_SetEdge(node, key->extra, kEdgeRight, l);
                } else {
                    Flex_SetEdge(node, key->extra, key->field, l);
                }
                break;
            }
            case kKeyBorder:
                Flex_SetBorder(node, key->field, Number(m));
                break;
            case kKeyName:
                if (FlexNodeContext* c = FlexNode_GetContext(node)) c->SetName(Text(m).c_str());
                break;
            case kKeyData:
                if (!FlexPanel_IsStruct(m)) {
                    Error_Report("flexpanel data must be a struct");
                    // Ends the whole application, not just this member: members already visited
                    // stay applied, but the panel, visibility and children steps are skipped. The
                    // result keeps the value it had.
                    stop = true;
                } else if (FlexNodeContext* c = FlexNode_GetContext(node)) {
                    c->SetData(m.pObject);
                }
                break;
            case kKeyNodes:
                // Points into the struct's own member, so the struct must stay alive and keep this
                // member until the children have been made.
                nodes = &m;
                break;
            case kKeyLayerElements:
                elements = &m;
                break;
            case kKeyClipContent: {
                RValue copy = m;
                // Clip starts out false, so data with "layerElements" but no "clipContent" gives a
                // panel that doesn't clip.
                clip = Arg_GetBool(&copy, 0);
                break;
            }
        }
    });
    // Enum, number and length members are written straight into the style, so the node is marked
    // here, once for all of them. This comes before the stop test because data that was cut short
    // may already have changed the style.
    Flex_MarkDirty(node);
    if (stop) return result;
    // The node's panel.
    if (elements) {
        // A value that is no array is reported and gives no panel, but the visibility and children
        // steps below still run.
        if (elements->Kind() == VALUE_ARRAY)
            GivePanel(node, clip, elements);
        else
            Error_Report("'layerElements' property in flexpanel data must be an array");
    } else if (clip) {
        GivePanel(node, true, nullptr);
    }
    // Must follow GivePanel, which may have replaced the container. A node without one has nothing
    // to hide.
    if (displayNone)
        if (UILayerContainer* c = FlexNode_GetContainer(node)) c->SetVisible(false);
    // The children, made afresh.
    if (nodes) {
        // This test and the depth test come before the old children are removed, so a refused
        // "nodes" value leaves the existing children in place.
        if (nodes->Kind() != VALUE_ARRAY) {
            Error_Report("'nodes' property in flexpanel data must be an array");
            return result;
        }
        if (s_depth >= kMaxDepth) {
            // Reported by the caller like an unknown key: the rest of the data stays applied.
            s_lastDataError = "flexpanel data nested more than " + std::to_string(kMaxDepth) + " deep";
            g_OutputConsole->Output("%s\n", s_lastDataError.c_str());
            return false;
        }
        while (!node->children.empty()) Flex_RemoveChild(node, node->children.back());
        ArrayPayload* array = nodes->pArray;
        // Keeps the array alive while the children are made and their own data is applied. The pop
        // after the loop must match it, which is why the loop is left with break and not with
        // return.
        GC_PushLocalRoot(array->HolderObject());
        ++s_depth;
        for (int i = 0; i < ArrayPayload::Length(array); ++i) {
            FlexNode* child = FlexNode_Create(nullptr);
            if (!child) break;
            // The child joins the tree before its data is applied, so it stays there even when
            // that data has an unknown key. An array element that is no struct still makes a node,
            // with nothing applied to it.
            Flex_InsertChild(node, child, std::size_t(i));
            // One failing child makes the whole result false, but its siblings are still made.
            if (!Apply(child, array->items[i])) result = false;
        }
        --s_depth;
        GC_PopLocalRoots(1);
    }
    return result;
}

// ---- Writing.

void SetLength(ZDObjectBase* s, const char* key, const FlexLength& l) {
    // Only points and percentages are written. A NaN value means there is nothing to write, and an
    // auto length is left out too.
    if (std::isnan(l.value) || (l.unit != kFlexPoint && l.unit != kFlexPercent)) return;
    if (l.unit == kFlexPoint) {
        s->SetMemberReal(key, l.value, 0);
        return;
    }
    std::string text;
    // Whole percentages are written without decimals, so 50 becomes "50%". The bound keeps the
    // cast within the range of long long and sends infinity to the other branch. A value such as
    // 12.5 goes through the buffer.
    if (l.value == std::floor(l.value) && std::fabs(l.value) < 1e15f) {
        text = std::to_string(static_cast<long long>(l.value));
    } else {
        TextBuffer buffer{nullptr, 0, 0};
        RValue n;
        n.InitNumber(l.value);
        buffer.AppendValue(n);
        // The text is copied out before the buffer is freed, and a buffer without data gives an
        // empty text.
        text = buffer.data ? buffer.data : "";
        buffer.Free();
    }
    text += "%";
    s->SetMemberString(key, text.c_str(), 0);
}

// Fills out with a new struct for this node and calls itself for each child, so the struct nests
// as the tree does.
void ToStruct(FlexNode* node, RValue& out) {
    ZDObjectBase* s = FlexPanel_NewStruct(out);
    // The struct must survive the allocations made while its members and the whole subtree are
    // built. The pop at the end matches this push, so an early return in between would have to pop
    // as well.
    GC_PushLocalRoot(s);
    const FlexStyle& st = node->style;
    const FlexNodeContext* c = FlexNode_GetContext(node);
    if (c && c->named) s->SetMemberString("name", c->name.c_str(), 0);
    if (c && c->data) s->SetMemberObject("data", c->data, 0);
    // Each field is compared with its own default: alignContent is left out at start, alignItems
    // at stretch, alignSelf at auto. Applying the result to a node that already has a style
    // therefore doesn't reset the fields left out here.
    if (st.alignContent != kAlignStart) s->SetMemberString("alignContent", NameOf(kAlign, st.alignContent), 0);
    if (st.alignItems != kAlignStretch) s->SetMemberString("alignItems", NameOf(kAlign, st.alignItems), 0);
    if (st.alignSelf != kAlignAuto) s->SetMemberString("alignSelf", NameOf(kAlign, st.alignSelf), 0);
    // For aspectRatio and flex, NaN means unset, so a flex of 0 is written. For flexGrow and
    // flexShrink, 0 is the default and is left out.
    if (!std::isnan(st.aspectRatio)) s->SetMemberReal("aspectRatio", st.aspectRatio, 0);
    if (st.display != kFlexDisplayFlex) s->SetMemberString("display", NameOf(kDisplay, st.display), 0);
    if (!std::isnan(st.flex)) s->SetMemberReal("flex", st.flex, 0);
    if (st.grow != 0) s->SetMemberReal("flexGrow", st.grow, 0);
    if (st.shrink != 0) s->SetMemberReal("flexShrink", st.shrink, 0);
    SetLength(s, "flexBasis", st.basis);
    if (st.flexDirection != kFlexColumn)
        s->SetMemberString("flexDirection", NameOf(kFlexDirection, st.flexDirection), 0);
    if (st.wrap != kFlexNoWrap) s->SetMemberString("flexWrap", NameOf(kWrap, st.wrap), 0);
    // The names stand in the order in which gapSet is indexed, so they can't be rearranged on
    // their own.
    const char* gaps[] = {"gapColumn", "gapRow", "gap"};
    for (int g = 0; g < 3; ++g)
        if (!std::isnan(st.gapSet[g])) s->SetMemberReal(gaps[g], st.gapSet[g], 0);
    if (st.justify != kJustifyStart) s->SetMemberString("justifyContent", NameOf(kJustify, st.justify), 0);
    if (st.direction != kFlexInherit) s->SetMemberString("direction", NameOf(kDirection, st.direction), 0);
    // Edges in the order left, right, bottom, top, start, end, horizontal, vertical, all.
    static const int kOrder[kEdgeNameCount] = {kEdgeLeft, kEdgeRight,      kEdgeBottom,   kEdgeTop, kEdgeStart,
                                               kEdgeEnd,  kEdgeHorizontal, kEdgeVertical, kEdgeAll};
    // Indexed by edge number, not by position in kOrder, which only sets the sequence of writing.
    // The third edge written is kEdgeBottom, whose suffix is "Bottom", giving "marginBottom" and
    // then "paddingBottom".
    static const char* const kSuffix[kEdgeNameCount] = {"Left", "Top",        "Right",    "Bottom", "Start",
                                                        "End",  "Horizontal", "Vertical", ""};
    static const char* const kPositionKeys[kEdgeNameCount] = {"left", "top",        "right",    "bottom",  "start",
                                                              "end",  "horizontal", "vertical", "position"};
    // Each edge name has its own entry in edgeSet, so a horizontal margin is written as
    // "marginHorizontal" and isn't spread over left and right.
    for (int kind : {int(kFlexMargin), int(kFlexPadding), int(kFlexPosition)})
        for (int e : kOrder) {
            const std::string key = kind == kFlexPosition
                                        ? kPositionKeys[e]
                                        : std::string(kind == kFlexMargin ? "margin" : "padding") + kSuffix[e];
            SetLength(s, key.c_str(), st.edgeSet[kind][e]);
        }
    for (int e : kOrder)
        if (!std::isnan(st.borderSet[e]))
            s->SetMemberReal((std::string("border") + kSuffix[e]).c_str(), st.borderSet[e], 0);
    if (st.positionType != kFlexRelative) s->SetMemberString("positionType", NameOf(kPositionType, st.positionType), 0);
    SetLength(s, "minWidth", st.minWidth);
    SetLength(s, "maxWidth", st.maxWidth);
    SetLength(s, "minHeight", st.minHeight);
    SetLength(s, "maxHeight", st.maxHeight);
    SetLength(s, "width", st.width);
    SetLength(s, "height", st.height);
    // A node without children gets no "nodes" member at all, rather than an empty array.
    if (!node->children.empty()) {
        RValue array;
        array.InitUndefined();
        Array_NewValue(array);
        s->SetMemberValue("nodes", &array, 0);
        // The array is attached to the rooted struct first and then filled through the struct's
        // own member, so that it can be reached from the root while the children are built.
        RValue* held = s->FindMember("nodes");
        for (std::size_t i = 0; i < node->children.size(); ++i) {
            RValue child;
            child.InitUndefined();
            ToStruct(node->children[i], child);
            Array_StoreElement(*held, child, nullptr, int(i));
            child.Release();
        }
        array.Release();
    }
    // Any container writes both members, even when clipContent is false, so reading the struct
    // back hands GivePanel the elements and the clipping together.
    if (const UILayerContainer* container = FlexNode_GetContainer(node)) {
        RValue array;
        array.InitUndefined();
        UILayerContainer_ElementsToArray(container, array);
        s->SetMemberValue("layerElements", &array, 0);
        array.Release();
        s->SetMemberBool("clipContent", container->clipContent, 0);
    }
    GC_PopLocalRoots(1);
}

} // namespace
} // namespace flex_data

// Returns a pointer into s, valid only as long as s is, or null for a field that isn't an enum. A
// new enum field needs a case here as well as a row in the key table.
std::uint32_t* FlexStyle_EnumField(FlexStyle& s, int f) {
    switch (f) {
        case kStyleAlignContent:
            return &s.alignContent;
        case kStyleAlignItems:
            return &s.alignItems;
        case kStyleAlignSelf:
            return &s.alignSelf;
        case kStyleDisplay:
            return &s.display;
        case kStyleFlexDirection:
            return &s.flexDirection;
        case kStyleFlexWrap:
            return &s.wrap;
        case kStyleJustifyContent:
            return &s.justify;
        case kStyleDirection:
            return &s.direction;
        case kStylePositionType:
            return &s.positionType;
        default:
            return nullptr;
    }
}

// Covers the fields held as a plain float. Gaps and borders aren't among them: Apply sets those on
// the node with Flex_SetGap and Flex_SetBorder.
float* FlexStyle_NumberField(FlexStyle& s, int f) {
    switch (f) {
        case kStyleAspectRatio:
            return &s.aspectRatio;
        case kStyleFlex:
            return &s.flex;
        case kStyleFlexGrow:
            return &s.grow;
        case kStyleFlexShrink:
            return &s.shrink;
        default:
            return nullptr;
    }
}

// Covers the lengths that have a single value. Margins, paddings and positions are set by edge
// with Flex_SetEdge instead.
FlexLength* FlexStyle_LengthField(FlexStyle& s, int f) {
    switch (f) {
        case kStyleFlexBasis:
            return &s.basis;
        case kStyleWidth:
            return &s.width;
        case kStyleHeight:
            return &s.height;
        case kStyleMinWidth:
            return &s.minWidth;
        case kStyleMaxWidth:
            return &s.maxWidth;
        case kStyleMinHeight:
            return &s.minHeight;
        case kStyleMaxHeight:
            return &s.maxHeight;
        default:
            return nullptr;
    }
}

// Releases what out held before making the struct. The returned pointer is the object in out and
// isn't rooted here, so a caller that goes on to allocate has to root it, as ToStruct does.
ZDObjectBase* FlexPanel_NewStruct(RValue& out) {
    out.Release();
    RValue_InitNewStruct(&out);
    Struct_InitPlain(&out, nullptr, nullptr, 0);
    return out.pObject;
}

// The kind is tested first because pObject is meaningful only for an object value. Objects of
// other kinds, and a null object, are refused.
bool FlexPanel_IsStruct(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_STRUCT;
}

// A null node counts as success, with nothing applied.
bool FlexNode_ApplyData(FlexNode* node, const RValue& value) {
    if (!node) return true;
    return flex_data::Apply(node, value);
}

// Parses the text, converts it to a script value and applies that like any struct. Each tree level
// uses two JSON levels, the object and its "nodes" array, so the parser's limit is 2 * 512 + 8 =
// 1032. The message is written only on failure, and null text is parsed as empty text, which is an
// error.
bool FlexNode_ApplyJson(FlexNode* node, const char* text, std::string* message) {
    // json-c's default nesting limit (32) would refuse trees of more than 16 levels.
    json_tokener* tokener = json_tokener_new_ex(2 * flex_data::kMaxDepth + 8);
    if (!tokener) return false;
    json_object* root = json_tokener_parse_ex(tokener, text ? text : "", -1);
    // Read before the tokener is freed, since the error belongs to it.
    json_tokener_error error = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    if (error == json_tokener_continue) error = json_tokener_error_parse_eof; // the text ended inside a value
    if (error != json_tokener_success) {
        if (root) json_object_put(root);
        if (message) *message = std::string("json parsing error - ") + json_tokener_error_desc(error);
        return false;
    }
    RValue value;
    value.InitUndefined();
    // The JSON text "null" parses successfully to a null root. The value then stays undefined, and
    // Apply accepts it without changing anything.
    if (root) Json_ToValue(value, nullptr, root);
    json_object_put(root);
    // Only the value refers to the new struct, so it is rooted while Apply makes nodes from it.
    // Apply takes the value as const, so the same kind test decides the matching pop.
    if (value.Kind() == VALUE_OBJECT) GC_PushLocalRoot(value.pObject);
    const bool ok = flex_data::Apply(node, value);
    if (value.Kind() == VALUE_OBJECT) GC_PopLocalRoots(1);
    value.Release();
    // With several unknown keys the message names only the last one. The others are found on the
    // console.
    if (!ok && message) *message = flex_data::s_lastDataError;
    return ok;
}

// A null node gives undefined, after whatever out held has been released.
void FlexNode_ToStruct(FlexNode* node, RValue& out) {
    if (!node) {
        out.Release();
        out.InitUndefined();
        return;
    }
    flex_data::ToStruct(node, out);
}

// Returns a reference to the shared text, not a copy, so a later failure changes what the caller
// sees. It is empty until the first failure.
const std::string& FlexNode_LastDataError() {
    return flex_data::s_lastDataError;
}

// An id with no node leaves out unset, unlike FlexNode_ToStruct, which gives undefined for a null
// node.
void FlexNode_GetStructForDebugger(int id, RValue& out) {
    out.Release();
    out.InitUnset();
    if (FlexNode* node = FlexNode_FromId(id)) flex_data::ToStruct(node, out);
}
