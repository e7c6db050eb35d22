// The entry points that natively compiled script code calls: built-ins by id, method and function
// values, with-statement iteration, instance-target variable reads, statics and value constructors.
#pragma once

#include "Files/Code/RValue.h"
#include "Files/Code/StackTrace.h"

#include <cstdint>

class CInstance;
class ZDObjectBase;

// A compiled script or script-file initialiser: returns the result reference it was given.
using CompiledScript = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv);
// A compiled object event.
using CompiledEvent = void (*)(CInstance* self, CInstance* other);

// Calls built-in row id with raw copies of the arguments. An id outside the table reports
// "attempting to call invalid function with script index %d" and leaves the result undefined.
RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int id, RValue** argv);
// Calls a method value or a function id.
RValue& Method_Call(CInstance* self, CInstance* other, RValue& result, int argc, const RValue& callee, RValue** argv);

// True for a built-in row, an existing script (100000 + n) or an existing extension function (> 500000).
bool Function_IsValidId(int id);

// The state of one with-statement, kept in the caller's frame (and never moved while it runs). The
// list starts with a null entry; the cursor walks from the end towards it. A list of a few
// instances (most with-statements name one object of one or two) is kept in the state itself,
// so that a statement run every frame makes no new block.
struct WithLoop {
    static constexpr int kInlineEntries = 8; // the null entry and 7 instances
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** list;
    CInstance** cursor;
    CInstance* inlineList[kInlineEntries];

    // Frees the gathered list; compiled code calls it when a with-statement is left by unwinding.
    static void FreeList(WithLoop* state);
};

// Returns the number of instances to visit (> 0 runs the body; 0 or -1 none) and sets self to the first.
int WithLoop_Begin(WithLoop* state, CInstance** self, CInstance** other, const RValue& target);
bool WithLoop_Next(WithLoop* state, CInstance** self, CInstance** other);
void WithLoop_End(WithLoop* state, CInstance** self, CInstance** other);

// Reads other.x, obj.x or id.x, reporting failures.
bool Variable_GetOnInstanceId(int target, int slot, int arrayIndex, RValue* out);

// The object holding a script's static variables, created on first use; null below 100000.
ZDObjectBase* Function_GetStaticObject(int id);

// Makes out a method value for the function that id names (built-in row, script or extension
// function), unbound; false when the id names nothing.
bool Method_FromFunctionId(int id, RValue* out);
// The built-in `method` (struct, instance or undefined; method value or function id).
void F_Method(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Value constructors of compiled code.
void RValue_InitNewStruct(RValue* value);
void RValue_InitEmptyMethod(RValue* value);
void RValue_InitMethod(RValue* value, CompiledScript function, ZDObjectBase* boundSelf);
void Struct_InitPlain(RValue* value, CInstance* self, CInstance* other, int count);
// The collector's shutdown forgets the prototype that plain structs share (it is freed with every
// other object), so that the next game makes a new one.
void Struct_ForgetSharedPrototype();
// A string copied from the text (null: a string of length 0), over a value that holds nothing yet.
void RValue_InitString(RValue* value, const char* text);
// String +=: the value's text followed by the other string's text, in a new payload.
void RValue_AppendString(RValue* value, const RValue& other);
// A copy of the text from the memory manager; null for null.
char* Mem_StrDup(const char* text);
// The slot-count hint of new structs and methods (the loader sets it to the instance-variable count).
extern int g_NewStructSlotHint;
