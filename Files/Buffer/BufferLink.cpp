// The core's saved formats reach the buffers through these (see Files/Code/BufferLink.h).
#include "Files/Code/BufferLink.h"

#include "Files/Buffer/IBuffer.h"

// The functions below pass type codes through without translating them, so the build stops if the
// two sets of numbers ever differ.
static_assert(BUFFERLINK_U32 == BUFFER_U32 && BUFFERLINK_S32 == BUFFER_S32 && BUFFERLINK_F32 == BUFFER_F32 &&
                  BUFFERLINK_F64 == BUFFER_F64 && BUFFERLINK_U64 == BUFFER_U64,
              "the core's buffer type codes are the buffer area's");

// Like the other functions here, this forwards straight to the buffer, which must not be null.
void BufferLink_Write(IBuffer* buffer, int type, const RValue& value) {
    buffer->Write(type, value);
}
void BufferLink_Read(IBuffer* buffer, int type, RValue* out) {
    buffer->Read(type, out);
}
void BufferLink_WriteString(IBuffer* buffer, const char* text) {
    buffer->WriteString(text);
}
char* BufferLink_ReadString(IBuffer* buffer) {
    return buffer->ReadString();
}
// Lets the core ask about an overrun without including the buffer's own header.
bool BufferLink_Overrun(IBuffer* buffer) {
    return buffer->Overrun();
}
int BufferLink_Remaining(IBuffer* buffer) {
    return buffer->Remaining();
}
