// Fields of the saved-game records: the typed writes and reads of a buffer, little-endian, each
// field at the buffer's position under its own alignment. A read past the end gives 0 (the buffer
// remembers the overrun for the caller to check once per record).
#pragma once

#include "Files/Buffer/IBuffer.h"

#include <cstdint>

struct SavedWriter {
    IBuffer* b;
    void Put(int type, double v) const {
        RValue value;
        value.InitNumber(v);
        b->Write(type, value);
    }
    void I16(std::int32_t v) const { Put(buffer_s16, v); }
    void I32(std::int32_t v) const { Put(BUFFER_S32, v); }
    void U32(std::uint32_t v) const { Put(BUFFER_U32, v); }
    void F32(float v) const { Put(BUFFER_F32, v); }
    void F64(double v) const { Put(BUFFER_F64, v); }
    void Flag(bool v) const { I32(v ? 1 : 0); }
    // A missing text is written as the one-character text 0x04.
    void Text(const char* text) const { b->WriteString(text); }
};

struct SavedReader {
    IBuffer* b;
    double Get(int type) const {
        RValue v;
        v.InitNumber(0);
        if (b->Read(type, &v) != BUFFER_OK) return 0;
        return v.Kind() == VALUE_INT32 ? v.v32 : (v.Kind() == VALUE_INT64 ? static_cast<double>(v.v64) : v.val);
    }
    std::int32_t I16() const { return static_cast<std::int32_t>(Get(buffer_s16)); }
    std::int32_t I32() const { return static_cast<std::int32_t>(Get(BUFFER_S32)); }
    std::uint32_t U32() const { return static_cast<std::uint32_t>(Get(BUFFER_U32)); }
    float F32() const { return static_cast<float>(Get(BUFFER_F32)); }
    double F64() const { return Get(BUFFER_F64); }
    bool Flag() const { return I32() != 0; }
    // An owned copy of the text (null past the end).
    char* Text() const { return b->ReadString(); }
};
