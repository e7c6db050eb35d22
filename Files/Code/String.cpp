// String records and the string operations of values.
#include "Files/Code/String.h"

#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueHooks.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <new>

namespace {
constexpr char kStringEmptyText[1] = {0};
// Texts of 2^31 bytes or more would reach the static bit of the length word.
constexpr std::size_t kStringMaxLength = STRING_LENGTH_MASK;

StringPayload* String_NewRecord() {
    auto* rec = static_cast<StringPayload*>(QF_ALLOC_RAW(sizeof(StringPayload)));
    if (!rec) return nullptr;
    rec->text = nullptr;
    rec->count = 1;
    rec->length = 0;
    return rec;
}
} // namespace

const char* String_Empty() {
    return kStringEmptyText;
}

std::size_t String_BoundedLength(const char* bytes, std::size_t limit) {
    if (!bytes) return 0;
    const void* zero = std::memchr(bytes, 0, limit);
    return zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes) : limit;
}

const char* StringPayload::TextOrEmpty() const {
    return text ? text : kStringEmptyText;
}

void StringPayload::FreeLast(StringPayload* rec) {
    // The last reference frees under the process-wide string lock.
    ValueHook_StringLock();
    // A text made with its record lives in the record's block and goes with it.
    if (!rec->IsStatic() && rec->text && rec->text != reinterpret_cast<const char*>(rec + 1))
        QF_FREE(const_cast<char*>(rec->text));
    rec->text = nullptr;
    rec->length = 0;
    QF_FREE(rec);
    ValueHook_StringUnlock();
}

StringPayload* StringPayload::CreateConst(const char* text) {
    StringPayload* rec = String_NewRecord();
    if (!rec) return nullptr;
    rec->text = text;
    if (text) {
        std::size_t n = std::strlen(text);
        rec->length = static_cast<std::uint32_t>(n > kStringMaxLength ? kStringMaxLength : n) | STRING_STATIC_BIT;
    }
    return rec;
}

StringPayload* StringPayload::CreateWithLength(std::size_t length, char** textOut) {
    *textOut = nullptr;
    if (length >= kStringMaxLength) {
        Error_Report("unable to allocate a string of %llu bytes", static_cast<unsigned long long>(length));
        return nullptr;
    }
    // The record and its text share one block: one allocation, and a reader of a short string
    // finds its bytes on the record's own cache line.
    auto* rec = static_cast<StringPayload*>(QF_ALLOC_RAW(sizeof(StringPayload) + length + 1));
    if (!rec) return nullptr;
    rec->count = 1;
    char* text = reinterpret_cast<char*>(rec + 1);
    text[length] = 0;
    rec->text = text;
    rec->length = static_cast<std::uint32_t>(length);
    *textOut = text;
    return rec;
}

StringPayload* StringPayload::CreateCopy(const char* text, std::size_t length) {
    if (!text) return String_NewRecord();
    char* out = nullptr;
    StringPayload* rec = CreateWithLength(length, &out);
    if (rec) std::memcpy(out, text, length);
    return rec;
}

// ---- String operations of values.

void RValue::InitConstString(const char* text) {
    v64 = 0;
    pString = StringPayload::CreateConst(text);
    flags = 0;
    kind = VALUE_STRING;
}

void RValue::SetString(const char* text) {
    Release();
    InitUndefined();
    StringPayload* rec =
        text ? StringPayload::CreateCopy(text, std::strlen(text)) : StringPayload::CreateCopy(nullptr, 0);
    if (!rec) rec = StringPayload::CreateCopy(nullptr, 0); // too long: the empty string
    pString = rec;
    kind = VALUE_STRING;
}

void RValue::SetStringRecordCopy(StringPayload* rec) {
    // The variable keeps its own record; the value takes one more reference to it (no copy), so
    // the record outlives the value and both read the same text.
    Release();
    v64 = 0;
    flags = 0;
    kind = VALUE_STRING;
    if (rec) rec->Retain();
    pString = rec;
}

const char* RValue::GetStringOrEmpty() const {
    if (Kind() != VALUE_STRING || !pString) return kStringEmptyText;
    return pString->text; // null when the record has no text
}

void String_Concatenate(RValue& left, const RValue& right) {
    const StringPayload* l = left.pString;
    const StringPayload* r = right.pString;
    const char* lt = l ? l->text : nullptr;
    const char* rt = r ? r->text : nullptr;
    std::size_t ln = (l && lt) ? l->Length() : 0;
    std::size_t rn = (r && rt) ? r->Length() : 0;
    char* out = nullptr;
    StringPayload* rec = StringPayload::CreateWithLength(ln + rn, &out);
    if (!rec) {
        rec = StringPayload::CreateCopy(nullptr, 0);
    } else {
        if (ln) std::memcpy(out, lt, ln);
        if (rn) std::memcpy(out + ln, rt, rn);
    }
    StringPayload* old = left.pString;
    left.pString = rec; // the old record (possibly also the right one) goes only after the copy
    left.kind = VALUE_STRING;
    StringPayload::Release(old);
}
