// The built-ins over the extension packages (extension_*) and over native functions bound at run
// time (external_*).
#pragma once

struct RValue;
class CInstance;

void F_ExtensionExists(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetVersion(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptions(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionCount(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionNames(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExtensionGetOptionValue(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalDefine(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExternalFree(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// External functions are refused by the header's option flag 0x1000 and by -steam.
bool External_Allowed();
// external_define, external_call and external_free (when allowed), in the registrar's order.
void Function_External_Register();
// The six extension_* built-ins, in the registrar's order.
void Function_Extension_Register();
