// Text codecs shared by the whole runner: UTF-8 stepping, decoding and encoding, the white-space
// set of the trim built-ins, comparisons, base64, CRC-32 without its final inversion and
// MurmurHash3 (x86, 32-bit).
#pragma once

#include "Files/Code/HashMap.h"

#include <cstddef>
#include <cstdint>

// Bytes of the UTF-8 character whose first byte is `lead` (no validation: 1, 2, 3 or 4).
inline int Utf8_CharBytes(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xF8) == 0xF0) return 4;
    return (lead & 0x20) ? 3 : 2;
}
// The code point at the position; stops at a terminating zero inside a character.
std::uint32_t Utf8_Decode(const char* text);
// The code point at the position; the position moves past the character (never past the NUL).
std::uint32_t Utf8_DecodeNext(const char*& text);
// Writes 1 to 4 bytes at the cursor and advances it.
void Utf8_Encode(char*& cursor, std::uint32_t codePoint);
int Utf8_EncodeToBuffer(char* buffer, std::uint32_t codePoint);
// Code points before the NUL: the bytes that are not continuation bytes.
int Utf8_Length(const char* text);
bool Utf8_IsWhitespaceCode(std::uint32_t codePoint);
bool Utf8_IsWhitespace(const char* text);
int Utf8_CompareNoCase(const char* a, const char* b);
int Utf8_CompareN(const char* a, const char* b, int n);
// The last character equal to c1 or c2 (walking back over whole characters), or null.
const char* Utf8_FindLastOf(const char* text, char c1, char c2);
int Utf16_Compare(const std::uint16_t* a, const std::uint16_t* b, int count);
// The low byte of each unit; the caller frees the block with MemoryManager_Free.
// Null when the copy is refused (reported by the memory manager).
char* String_WideToNarrow(const std::uint16_t* text);

void CRC32_InitTable();
// Reflected 0xEDB88320 from 0xFFFFFFFF with no final inversion: "abc" gives 0xCADBBE3D, nothing
// gives 0xFFFFFFFF.
std::uint32_t CRC32_Buffer(const void* bytes, int length);
std::uint32_t CRC32_Bytes(const void* bytes, std::size_t length);
std::uint32_t CRC32_String(const char* text);

void Base64_Encode(const void* bytes, int length, char* out, int outSize);
void Base64_Decode(const char* text, int outSize, void* out, bool terminate);
int Base64_DecodedSize(const char* text);

// Hash_Murmur3 (bytes, length, seed) is the core's, in Files/Code/HashMap.h.
