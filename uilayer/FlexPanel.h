// Flex panels for scripts: the stored script measure functions, flexpanel data (structs or JSON
// text describing a node tree with its styles, names, data and panels) read into nodes and written
// back out, and the flexpanel_* built-ins.
#pragma once

#include "uilayer/UILayer.h"

#include <cstdint>
#include <string>

struct RValue;

// The style properties of nodes, in the order of the style built-ins, and the style fields that
// hold each enumerated, numeric or length property (null for the others: gaps, edges, borders).
enum FlexStyleProperty : int {
    kStyleAlignContent,
    kStyleAlignItems,
    kStyleAlignSelf,
    kStyleAspectRatio,
    kStyleDisplay,
    kStyleFlex,
    kStyleFlexGrow,
    kStyleFlexShrink,
    kStyleFlexBasis,
    kStyleFlexDirection,
    kStyleFlexWrap,
    kStyleGap,
    kStylePosition,
    kStyleJustifyContent,
    kStyleDirection,
    kStyleMargin,
    kStylePadding,
    kStyleBorder,
    kStylePositionType,
    kStyleMinWidth,
    kStyleMaxWidth,
    kStyleMinHeight,
    kStyleMaxHeight,
    kStyleWidth,
    kStyleHeight,
    kStylePropertyCount,
};
std::uint32_t* FlexStyle_EnumField(FlexStyle& style, int property);
float* FlexStyle_NumberField(FlexStyle& style, int property);
FlexLength* FlexStyle_LengthField(FlexStyle& style, int property);
// A new plain struct held by out; and whether a value is a struct.
class ZDObjectBase;
ZDObjectBase* FlexPanel_NewStruct(RValue& out);
bool FlexPanel_IsStruct(const RValue& value);

// The node table by id (FlexNode_Count slots; deleted nodes are null).
FlexNode* const* FlexNode_Table();

// The measure function stored for a node (null: none); storing undefined clears it.
const RValue* FlexNode_GetMeasureFunction(const FlexNode* node);
void FlexNode_SetMeasureFunction(FlexNode* node, const RValue& function);

// Applies flexpanel data to a node; false when a key it does not know was met in it or in a node
// its "nodes" made (the text is then FlexNode_LastDataError). Anything but a struct changes nothing.
bool FlexNode_ApplyData(FlexNode* node, const RValue& value);
// Parses JSON text and applies it; false with the parse error or the data error in *message.
bool FlexNode_ApplyJson(FlexNode* node, const char* text, std::string* message);
// A new struct describing the node and its subtree.
void FlexNode_ToStruct(FlexNode* node, RValue& out);
const std::string& FlexNode_LastDataError();
// The remote debugger's view of a node: its struct, or unset for an id that names no node.
void FlexNode_GetStructForDebugger(int id, RValue& out);

// The elements of a "layerElements" array appended to a container (false when a required member
// or an anchor name was missing, which stops the reading), and the container's elements written
// back as an array of structs.
bool UILayer_ReadElementsFromStruct(UILayerContainer* container, const RValue& array);
void UILayerContainer_ElementsToArray(const UILayerContainer* container, RValue& out);

void Function_FlexPanel_Register();
