// Script-built debug views: references to the values that controls show and edit, the views,
// sections and controls that the dbg_* built-ins make, and the button calls they queue. No
// ImGui type appears here; the controls draw themselves in DebugControls.cpp.
#pragma once

#include "Files/Code/RValue.h"

#include <cstdint>
#include <string>

class ZDObjectBase;
struct DbgRefNode;
class DBGControl;
class DBGSection;
class DBGView;

constexpr std::uint32_t kDbgRefType = 0x4000002u;
constexpr std::int32_t kDbgNoIndex = std::int32_t(0x80000000u);

// The reference table: handles are indexes; a handle outside it names nothing.
int DbgRef_CreateForVariable(const char* name, ZDObjectBase* object, int slot, std::int32_t index);
int DbgRef_CreateForVariableIndexedByRef(const char* name, ZDObjectBase* object, int slot, int indexRef);
int DbgRef_CreateIndexed(int parent, std::int32_t index);
int DbgRef_CreateIndexedByRef(int parent, int indexRef);
int DbgRef_CreateMember(int parent, int slot, std::int32_t index);
DbgRefNode* DbgRef_Get(int handle);
int DbgRef_Capacity();
const char* DbgRef_Name(int handle);
// A value was read into / written from `value` (the read releases what `out` held).
bool DbgRef_Read(DbgRefNode* node, RValue* out);
bool DbgRef_Write(DbgRefNode* node, const RValue& value);

// Creation: null when a handle names no reference. Each creation shows the overlay with its
// window of script views.
DBGControl* DBG_AddButton(const char* label, int ref, int width, int height);
DBGControl* DBG_AddCheckBox(const char* label, int ref);
DBGControl* DBG_AddColour(const char* label, int ref);
DBGControl* DBG_AddDropDownFromText(const char* label, int ref, const char* choices);
DBGControl* DBG_AddDropDownFromArray(const char* label, int ref, int count, const std::string* names,
                                     const RValue* values);
DBGControl* DBG_AddSameLine();
DBGSection* DBG_AddSection(const char* name, bool open);
DBGControl* DBG_AddSlider(const char* label, int ref, double minimum, double maximum, double step);
DBGControl* DBG_AddSliderInt(const char* label, int ref, int minimum, int maximum, int step);
DBGControl* DBG_AddSprite(const char* label, int sprite, int frame, int width, int height);
DBGControl* DBG_AddSpriteButton(int callback, int sprite, int frame, int width, int height, int x, int y, int w, int h,
                                std::uint32_t background, std::uint32_t tint);
DBGControl* DBG_AddText(const char* text, int ref);
DBGControl* DBG_AddTextInput(const char* label, int ref, const char* type);
DBGControl* DBG_AddTextSeparator(const char* text, int ref, int alignment);
DBGView* DBG_AddView(const char* name, bool visible, int x, int y, int width, int height);
DBGControl* DBG_AddWatch(const char* label, int ref);

// Deleting, testing and choosing: pointers are compared with the live lists only.
bool DBG_DeleteControl(const void* control);
bool DBG_DeleteSection(const void* section);
bool DBG_DeleteView(const void* view);
bool DBG_ControlExists(const void* control);
bool DBG_SectionExists(const void* section);
bool DBG_ViewExists(const void* view);
bool DBG_SetSection(const void* section);
bool DBG_SetView(const void* view);
// Every view, with its sections and controls, goes (tests; shutdown).
void DBG_DeleteAll();

// Button calls wait for the next asynchronous pass, which calls each with the global struct as
// self and other and one argument (0, or the JSON text parsed).
void DBG_QueueCall(const RValue& method, const char* text);
void DBG_RunPendingCalls();
int DBG_PendingCallCount();

// The runtime's text form of a value, and a number toward zero into 32 bits (not a number: 0;
// beyond the range: its end).
std::string Dbg_ValueText(const RValue& value);
int Dbg_TruncInt(double d);

// Read-outs for tests: names, the current view and section, a control's label and kind.
struct DbgReadout {
    int views = 0;
    std::string currentView, currentSection;
    int sectionsInCurrentView = 0, controlsInCurrentSection = 0;
    int viewWidth = 0, viewHeight = 0;
    std::string lastLabel;
    bool lastDisabled = false; // the last drawn control read no value
};
DbgReadout DBG_Readout();
std::string DBG_ControlLabel(const void* control);
// The drop-down's choice names and values (text form), for tests.
int DBG_DropDownChoice(const void* control, int item, std::string* name);
// Whether a control was drawn disabled in the last drawn frame.
bool DBG_ControlDisabled(const void* control);
// Draws every view (the overlay's DebugView window).
void DBG_DrawViews();
// The overlay's "Views" menu: one check item per view, in view order, bound to its visible flag.
void DBG_ViewMenuItems();
bool DBG_ViewVisible(const void* view);
