// Readable English names of events and keys, for error headlines. Composed names are written into
// a buffer of the function that the next call overwrites: copy the text before calling again.
#pragma once

const char* Event_GetName(int type, int subtype);
const char* Event_GetKeyName(int key);
