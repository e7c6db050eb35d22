// What the calling support needs of the native extensions (Files/Extension implements these).
#pragma once

class CInstance;
struct RValue;

// The declared id of the extension function with that name (or external name), or -1.
int Extension_FindFunction(const char* name);
// True when the declared id has an entry in the call tables.
bool Extension_FunctionExists(int id);
// Calls extension function id (the script-level id less 500000). False, with the result left
// untouched, for an id outside the tables or a function that is never called.
bool Extension_CallFunction(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result);
