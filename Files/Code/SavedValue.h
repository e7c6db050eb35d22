// The saved value format: one value written to or read from a buffer, arrays recursively.
#pragma once

#include "Files/Code/RValue.h"

class IBuffer;

void Value_WriteToBuffer(const RValue& value, IBuffer* buffer);
// Reads into raw storage. Returns false after "Save game format has changed" when the bytes do not
// hold a well-formed value.
bool Value_ReadFromBuffer(RValue* value, IBuffer* buffer);
int Buffer_ReadInt32Value(IBuffer* buffer);
