// The saved formats (values, globals) write and read through the runner's buffers, which belong to
// the files area above the core. The core sees a buffer only as an opaque pointer and reaches it
// through these link functions; their bodies live with the buffers (Files/Buffer/BufferLink.cpp).
#pragma once

#include "Files/Code/RValue.h"

class IBuffer;

// The buffer data types the saved formats use (the buffer area's own type codes).
constexpr int BUFFERLINK_U32 = 5;
constexpr int BUFFERLINK_S32 = 6;
constexpr int BUFFERLINK_F32 = 8;
constexpr int BUFFERLINK_F64 = 9;
constexpr int BUFFERLINK_U64 = 12;

// Writes value (a number, int32 or int64 value) as the data type at the buffer's position.
void BufferLink_Write(IBuffer* buffer, int type, const RValue& value);
// Reads one value of the data type; past the end it gives 0 and sets the overrun flag.
void BufferLink_Read(IBuffer* buffer, int type, RValue* out);
void BufferLink_WriteString(IBuffer* buffer, const char* text);
// A copied text (memory-manager block), or null past the end.
char* BufferLink_ReadString(IBuffer* buffer);
bool BufferLink_Overrun(IBuffer* buffer);
int BufferLink_Remaining(IBuffer* buffer);
