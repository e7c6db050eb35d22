// What the calling support needs of the native extensions. The extension loader owns these; until
// it exists the bodies here are the least ones: no extension functions are known.
#pragma once

class CInstance;
struct RValue;

// Index of the extension function with that name, or -1.
int Extension_FindFunction(const char* name);
// True when extension function index exists.
bool Extension_FunctionExists(int index);
void Extension_CallFunction(CInstance* self, CInstance* other, int index, int argc, RValue* args, RValue* result);
