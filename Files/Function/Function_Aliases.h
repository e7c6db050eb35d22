// Other names under which callers reach entries of the built-in library, so that code written
// against either name compiles. Each forwards to the one implementation.
#pragma once

#include "Files/Function/Function_Variable.h"
#include "Files/Support/Support_Text.h"

inline std::uint32_t utf8_decode(const char*& text) {
    return Utf8_DecodeNext(text);
}
inline void Struct_CloneMembers(ZDObjectBase* target, ZDObjectBase* source, int depth) {
    ZDObjectBase_CloneMembers(target, source, depth);
}
