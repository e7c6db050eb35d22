// The intrinsic table: the built-ins that byte code calls for `new`, literals, exceptions, type
// tests, statics and the special scopes, and the five test built-ins.
#pragma once

#include "Files/Code/RValue.h"

class CInstance;

// Adds every row once, in its fixed order (start-up, after the other built-ins).
void Intrinsics_Register();

void F_This(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Other(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Global(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GlobalScope(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Null(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NullObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TestPrint(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TestFail(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
