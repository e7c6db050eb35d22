// The registrars of the maths and miscellaneous built-in libraries. Each adds its built-ins to the
// one table in a fixed order; a built-in's id is its position, so the order is part of the
// contract with compiled code that looks built-ins up at start-up.
#include "Files/Code/Constructor.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_ArrayRange.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Function/Function_Event.h"
#include "Files/Function/Function_Extension.h"
#include "Files/Function/Function_Gif.h"
#include "Files/Function/Function_Maths.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Function_String.h"
#include "Files/Function/Function_Type.h"
#include "Files/Function/Function_Variable.h"
#include "uilayer/FlexPanel.h"

void Function_Math_Register() {
    Function_Type_RegisterTests();
    Function_String_RegisterTypeof();
    Function_Type_RegisterInstanceof();
    Function_Array_RegisterAccessAndBuilding();
    Function_ArrayRange_RegisterShuffle();
    Function_Array_RegisterFirstLast();
    Function_ArrayRange_Register();
    Function_Array_RegisterCombining();
    Function_Maths_RegisterRandomAndMaths();
    Function_Type_RegisterRealBool();
    Function_String_RegisterConversions();
    Function_Type_RegisterInt64PtrHandle();
    Function_String_RegisterFormat();
    Function_Type_RegisterChrOrd();
    Function_String_Register();
    Function_Maths_RegisterGeometry();
    Function_Type_RegisterWeakRefs();
}

// The flex-panel built-ins come first. The window handles, debug_get_callstack and the clipboard
// are built in other areas but take their places in this list.
void Function_Misc_Register() {
    Function_FlexPanel_Register();
    Function_Event_Register();
    Function_External_Register();
    Function_WindowHandles_Register();
    Function_Debug_RegisterMessages();
    Constructor_RegisterFunctions();
    Function_Gif_Register();
    Function_Variable_Register();
    Function_Debug_RegisterCollector();
    Function_Clipboard_Register();
    Function_Date_Register();
    Function_Debug_RegisterSpeed();
    Function_Extension_Register();
}
