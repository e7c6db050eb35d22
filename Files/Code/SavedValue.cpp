// The saved value format. Minimal bodies until the string and array layers have landed.
#include "Files/Code/SavedValue.h"

#include "Files/Code/BufferLink.h"

void Value_WriteToBuffer(const RValue&, IBuffer*) {}
bool Value_ReadFromBuffer(RValue* value, IBuffer*) {
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
    return false;
}
int Buffer_ReadInt32Value(IBuffer* buffer) {
    RValue v;
    buffer->Read(BUFFER_S32, &v);
    return v.v32;
}
