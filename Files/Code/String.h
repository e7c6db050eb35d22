// Reference-counted string records shared by string values.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t STRING_STATIC_BIT = 0x80000000u;
constexpr std::uint32_t STRING_LENGTH_MASK = 0x7FFFFFFFu;

// A zero-terminated byte text with its share count. The text never changes after creation; a
// record whose length has bit 31 set borrows its text (constants) and never frees it.
//
// The count is a plain integer: string values are copied and released on the main thread only
// (the collector thread hands the strings of the objects it frees back through its decref list,
// and worker threads make records of their own without sharing them). A locked read-modify-write
// per copy cost more than the whole rest of a string assignment.
struct StringPayload {
    const char* text;     // may be null: reads as the empty text
    std::int32_t count;   // values sharing the record
    std::uint32_t length; // bytes without the terminator; bit 31: static text

    std::uint32_t Length() const { return length & STRING_LENGTH_MASK; }
    bool IsStatic() const { return (length & STRING_STATIC_BIT) != 0; }
    const char* TextOrEmpty() const;
    void Retain() { ++count; }

    // Drops one reference; frees the text (unless static) and the record on the last one.
    static void Release(StringPayload* record) {
        if (record && --record->count == 0) FreeLast(record);
    }
    // Frees a record whose last reference has just gone.
    static void FreeLast(StringPayload* record);
    // New record with count 1 over a borrowed text (static bit set; no bit for a null text).
    static StringPayload* CreateConst(const char* text);
    // New record with count 1 and a copy of `length` bytes of text (null text gives an empty record).
    // Null when the text would be 2^31 bytes or more (reported as an allocation failure).
    static StringPayload* CreateCopy(const char* text, std::size_t length);
    // New record with count 1 owning an allocated, uninitialised text of `length` bytes + terminator.
    static StringPayload* CreateWithLength(std::size_t length, char** textOut);
};
static_assert(sizeof(StringPayload) == 16, "string record: text, count, length");

// The process-wide empty text: static, never freed.
const char* String_Empty();
// Position of the first zero byte within the first `limit` bytes, or `limit` when there is none.
std::size_t String_BoundedLength(const char* bytes, std::size_t limit);

struct RValue;
// Left becomes the concatenation of its text and the right text (both strings).
void String_Concatenate(RValue& left, const RValue& right);
