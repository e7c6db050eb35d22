// The string built-ins.
// Sections: character stepping and the long-text index; length, characters and bytes; copy,
// delete and insert; searches and counts; replace and repeat; case and filters; trimming;
// splitting; joining and concatenation; string_foreach; string_format, hash to newline and
// string_ext; the conversions `string` / `@@string@@`; the placeholder formatter; typeof; the
// registrars.
#include "Files/Function/Function_String.h"

#include "Files/Code/Array.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Support/Support_Text.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwctype>

namespace {

// The next character's start; never steps over the terminator.
inline const char* Str_Next(const char* p) {
    // The length comes from the first byte alone, so a sequence cut short at the end of the text
    // could claim more bytes than are left.
    const int n = Utf8_CharBytes(static_cast<unsigned char>(*p));
    // For a first byte that announces three bytes with only one more before the terminator, p[1]
    // is not zero but p[2] is, and the step ends at p + 2.
    for (int k = 1; k < n; ++k)
        if (p[k] == 0) return p + k;
    return p + n;
}

// Skips up to n characters; stops at the terminator. With the text's end known, ASCII runs are
// passed eight bytes at a time.
const char* Str_Skip(const char* p, long long n, const char* end = nullptr) {
    // Without a known end an eight-byte read could run past the terminator, so such a text takes
    // only the loop by character further down.
    if (end)
        while (n >= 8 && p + 8 <= end) {
            // The first half of the test finds a byte of 0x80 or more. The second finds a zero
            // byte, whose high bit gets set by the subtraction while ~w keeps it. Either way the
            // rest is left to the slow loop.
            std::uint64_t w;
            // The copy through memcpy allows p to stand at an address that is not a multiple of
            // eight.
            std::memcpy(&w, p, 8);
            // All eight bytes ASCII and none zero.
            if ((w & 0x8080808080808080ull) != 0 || ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0)
                break;
            p += 8;
            n -= 8;
        }
    // Takes what the fast loop left: fewer than eight characters, the last bytes of the text, or
    // everything from the first block that is not plain ASCII.
    while (n > 0 && *p) {
        p = Str_Next(p);
        --n;
    }
    return p;
}

// The end of a text argument when its length is known (a string's record), else null.
const char* Str_End(const RValue& v, const char* text) {
    // Correct only when text is the record's own text. A number or other value turned into text
    // has no record here, and the null end switches the eight-byte steps off in Str_Skip.
    return v.Kind() == VALUE_STRING && v.pString ? text + v.pString->Length() : nullptr;
}

// Long texts are walked by character again and again (string_copy, string_char_at, string_pos in
// loops over one text). The last long texts seen keep an index of the byte offset of every 256th
// character, and a reference to its record, so the record cannot be freed and its address reused
// while the index describes it (a text never changes after it is made).
struct Str_LongIndex {
    // One reference is held for as long as the slot describes the text; null is a slot not used
    // yet. As the record stays alive, comparing pointers is enough to recognise a text.
    StringPayload* record = nullptr;
    // The first mark is 0. The end of the text gets no mark, so 512 characters give two marks, not
    // three.
    std::vector<std::size_t> marks; // byte offset of character k * 256
    long long characters = 0;
    std::size_t bytes = 0;
};
// A few texts at once, so that loops over two or three long texts do not rebuild on every call.
Str_LongIndex s_longIndexes[4];
// Counts the builds, and its remainder by 4 picks the slot to replace, the oldest build first.
// When the counter wraps the turn goes on unbroken, as 4 divides its range.
unsigned s_longIndexNext = 0;
// Shorter texts are walked directly; building an index for them would replace one that a long text
// still needs.
constexpr std::size_t kStrIndexMinBytes = 4096;

// Finds the index of a long text or builds it on the spot; null means the caller has to walk the
// text itself. The pointer leads into a shared slot, which the fourth build after this one
// overwrites, so use it at once and do not store it.
const Str_LongIndex* Str_IndexOf(const RValue& v) {
    if (v.Kind() != VALUE_STRING || !v.pString || v.pString->Length() < kStrIndexMinBytes) return nullptr;
    StringPayload* record = v.pString;
    for (Str_LongIndex& entry : s_longIndexes)
        if (entry.record == record) return &entry;
    Str_LongIndex& slot = s_longIndexes[s_longIndexNext++ % 4];
    if (slot.record) StringPayload::Release(slot.record);
    // The slot's own reference, given back by the Release above when the slot is taken again.
    record->Retain();
    slot.record = record;
    slot.marks.clear();
    const char* text = record->TextOrEmpty();
    const char* p = text;
    long long n = 0;
    // Each round sets a mark and moves 256 characters on. A text of 600 characters gets marks for
    // characters 0, 256 and 512, and the last round adds the remaining 88 to the count.
    for (;;) {
        slot.marks.push_back(static_cast<std::size_t>(p - text));
        const char* next = Str_Skip(p, 256, text + record->Length());
        const long long stepped = next == p ? 0 : 256;
        // Str_Skip may have stopped early, so a stretch that reaches the terminator cannot be
        // taken as 256 characters.
        if (*next == 0) {
            // Count the characters of the last stretch exactly.
            long long tail = 0;
            for (const char* q = p; *q; q = Str_Next(q)) ++tail;
            n += tail;
            break;
        }
        n += stepped;
        p = next;
    }
    slot.characters = n;
    slot.bytes = record->Length();
    return &slot;
}

// Skips n characters from the start of the text, through the index when there is one.
const char* Str_SkipFromStart(const RValue& v, const char* text, long long n) {
    // The value must be the one the text was taken from, since the marks are byte offsets into
    // that record.
    const Str_LongIndex* index = Str_IndexOf(v);
    if (!index || n <= 0) return Str_Skip(text, n, Str_End(v, text));
    // Going past the end yields the terminator, as Str_Skip does. The return also keeps the mark
    // below in range: with 600 characters n is at most 599, which is mark 2 of 0 to 2.
    if (n >= index->characters) return text + index->bytes;
    const std::size_t mark = static_cast<std::size_t>(n / 256);
    const std::size_t at = index->marks[mark];
    // A stretch of 256 characters in 256 bytes is plain ASCII: the offset is direct.
    const std::size_t next = mark + 1 < index->marks.size() ? index->marks[mark + 1] : index->bytes;
    // The last stretch is usually shorter: 600 characters leave 600 - 2 * 256 = 88 for mark 2.
    const long long inStretch =
        mark + 1 < index->marks.size() ? 256 : index->characters - static_cast<long long>(mark) * 256;
    // As a character takes at least one byte, equal counts mean one byte for each. Character 600
    // of a 700-character ASCII text is then marks[2] + 88 without a walk.
    if (static_cast<long long>(next - at) == inStretch) return text + at + n % 256;
    return Str_Skip(text + at, n % 256, text + index->bytes);
}

// The 1-based character position of a character start inside the text.
long long Str_PositionOf(const RValue& v, const char* text, const char* at) {
    // Counts from the nearest mark before the place instead of from the text's start, and returns
    // -1 when the place lies inside a character.
    const Str_LongIndex* index = Str_IndexOf(v);
    std::size_t mark = 0;
    const char* p = text;
    if (index) {
        const std::size_t offset = static_cast<std::size_t>(at - text);
        // The first mark beyond the offset, less one, is the last mark at or before it. The first
        // mark is 0, so this cannot fall below zero. With marks 0, 256 and 512, offset 300 gives
        // mark 1.
        mark = static_cast<std::size_t>(std::upper_bound(index->marks.begin(), index->marks.end(), offset) -
                                        index->marks.begin()) -
               1;
        p = text + index->marks[mark];
    }
    // Continuing that example, the count starts at 257 and the 44 ASCII bytes up to offset 300
    // bring it to 301.
    long long pos = static_cast<long long>(mark) * 256 + 1;
    while (p + 8 <= at) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // No test for a zero byte is needed here, as the bytes read lie before a place inside the
        // text.
        if ((w & 0x8080808080808080ull) != 0) break;
        p += 8;
        pos += 8;
    }
    while (p < at) {
        p = Str_Next(p);
        ++pos;
    }
    // Stepping by whole characters lands exactly on a character start; passing it means the place
    // was in the middle of one.
    return p == at ? pos : -1;
}

const char* Str_Arg(RValue* args, int i) {
    return Arg_GetString(args, i);
}

// The old value is released before the text is copied, so the text must not depend on the
// reference that result holds.
void Str_Result(RValue& result, const char* text, std::size_t length) {
    result.Release();
    // Result stays undefined when no record can be made, instead of pointing at what was just
    // released.
    result.InitUndefined();
    StringPayload* record = StringPayload::CreateCopy(text, length);
    if (!record) return;
    result.pString = record;
    result.kind = VALUE_STRING;
}
void Str_Result(RValue& result, const std::string& text) {
    // Text after a zero byte is not part of a script string.
    Str_Result(result, text.data(), std::strlen(text.c_str()));
}

// The text of one value as the joins see it.
void Str_AppendValue(std::string& out, const RValue& value) {
    // Strings are appended as they stand; other kinds go through a text buffer, which has to be
    // freed here once its text is taken.
    if (value.Kind() == VALUE_STRING) {
        out += value.GetStringOrEmpty();
        return;
    }
    TextBuffer text = {};
    text.AppendValue(value);
    if (text.length) out.append(text.data, text.length);
    text.Free();
}

// The stretch of an array or string: start index and count, stepping +1 or -1.
struct Stretch {
    // The defaults describe an empty stretch, which is what an empty array or text gets.
    long long start = 0;
    long long count = 0;
    int step = 1;
};
// False when the offset lies outside (the caller warns).
bool Str_Stretch(long long n, double offset, double length, Stretch& s) {
    // Valid offsets run from -n to n - 1. Offset 0 passes even when n is 0, so joining an empty
    // array from its start gives no warning.
    if (offset != 0.0 && (offset < -static_cast<double>(n) || offset >= static_cast<double>(n))) return false;
    if (n == 0) return true;
    // A negative offset counts from the end: with n = 5, -1 starts at index 4 and -5 at index 0.
    double start = offset >= 0 ? std::min(offset, static_cast<double>(n - 1)) : std::max(offset + n, 0.0);
    s.start = static_cast<long long>(start);
    // The sign of the length is the direction, and the count is cut to what exists that way. With
    // n = 5 and start 3, length 10 gives 2 elements (3, 4) and length -10 gives 4 (3, 2, 1, 0).
    if (length >= 0) {
        s.step = 1;
        s.count = static_cast<long long>(std::min(length, static_cast<double>(n - s.start)));
    } else {
        s.step = -1;
        s.count = static_cast<long long>(std::min(-length, static_cast<double>(s.start + 1)));
    }
    return true;
}

// Byte offsets of every character start (for the walks that go backwards or by index).
std::vector<std::size_t> Str_CharStarts(const char* text) {
    // The terminator gets no entry, so the size is the number of characters and callers must
    // supply the text's length as the end of the last one.
    std::vector<std::size_t> starts;
    for (const char* p = text; *p; p = Str_Next(p)) starts.push_back(static_cast<std::size_t>(p - text));
    return starts;
}

QF_BUILTIN(F_StringLength) {
    // A long text has its characters counted once, when the index is built; later calls read the
    // number.
    if (const Str_LongIndex* index = Str_IndexOf(args[0])) {
        Result_Number(result, static_cast<double>(index->characters));
        return;
    }
    Result_Number(result, Utf8_Length(Str_Arg(args, 0)));
}
QF_BUILTIN(F_StringByteLength) {
    Result_Number(result, static_cast<double>(std::strlen(Str_Arg(args, 0))));
}
QF_BUILTIN(F_StringCharAt) {
    const char* s = Str_Arg(args, 0);
    const int pos = Arg_GetInt32(args, 1);
    // Positions are 1-based, and 0 or a negative one reads as the first character.
    const char* p = Str_SkipFromStart(args[0], s, pos > 1 ? pos - 1 : 0);
    // Past the end: the empty string (the terminator is no character of it).
    Str_Result(result, p, *p ? static_cast<std::size_t>(Str_Next(p) - p) : 0);
}
QF_BUILTIN(F_StringOrdAt) {
    const char* s = Str_Arg(args, 0);
    const int pos = Arg_GetInt32(args, 1);
    const char* p = Str_SkipFromStart(args[0], s, pos > 1 ? pos - 1 : 0);
    // A position past the end gives -1, which no character can have as its code.
    Result_Number(result, *p ? static_cast<double>(Utf8_Decode(p)) : -1.0);
}
QF_BUILTIN(F_StringByteAt) {
    const char* s = Str_Arg(args, 0);
    const long long n = static_cast<long long>(std::strlen(s));
    // The position is brought into the text at both ends: 0 reads the first byte, and 10 in a
    // five-byte text reads the fifth.
    long long i = std::max(Arg_GetInt32(args, 1) - 1, 0);
    // An empty text has no last byte, and the limit below would set the index to -1.
    if (n == 0) {
        Result_Number(result, 0.0);
        return;
    }
    if (i > n - 1) i = n - 1;
    Result_Number(result, static_cast<unsigned char>(s[i]));
}
QF_BUILTIN(F_StringSetByteAt) {
    std::string s = Str_Arg(args, 0);
    const int pos = Arg_GetInt32(args, 1);
    const int byte = Arg_GetInt32(args, 2);
    // Unlike the read, a position outside the text is an error here, and the text comes back
    // unchanged.
    if (pos < 1 || static_cast<std::size_t>(pos) > s.size()) {
        Error_Report("string_set_byte_at : index beyond end of string");
    } else {
        // Only the low eight bits count, so 321 stores 65. Storing 0 cuts the text there, because
        // Str_Result takes the text up to the first zero byte.
        s[static_cast<std::size_t>(pos - 1)] = static_cast<char>(byte & 0xFF);
    }
    Str_Result(result, s);
}
QF_BUILTIN(F_StringCopy) {
    const char* s = Str_Arg(args, 0);
    const int pos = Arg_GetInt32(args, 1);
    const int count = Arg_GetInt32(args, 2);
    // A position below 1 moves to the first character without shortening the count: copying 2
    // characters of "abc" from position -1 gives "ab".
    const long long first = pos > 1 ? pos - 1 : 0;
    const char* a = Str_SkipFromStart(args[0], s, first);
    // With an index the end is looked up like the start, so a long copy costs no walk over its
    // characters. Without one the walk goes on from a, which saves passing the front part twice.
    const char* b = count <= 0             ? a
                    : Str_IndexOf(args[0]) ? Str_SkipFromStart(args[0], s, first + count)
                                           : Str_Skip(a, count, Str_End(args[0], s));
    Str_Result(result, a, static_cast<std::size_t>(b - a));
}
QF_BUILTIN(F_StringDelete) {
    const char* s = Str_Arg(args, 0);
    const int pos = Arg_GetInt32(args, 1);
    const int count = Arg_GetInt32(args, 2);
    const std::vector<std::size_t> starts = Str_CharStarts(s);
    const long long n = static_cast<long long>(starts.size());
    // Positive positions are 1-based, 0 means the first character, and negative ones count from
    // the end, as Str_Stretch expects them.
    const long long index = pos > 0 ? pos - 1 : pos;
    // An empty text ends here too, since index 0 is not below n = 0. What passes is also in range
    // for Str_Stretch, so its result need not be looked at.
    if (index < -n || index >= n) {
        Warning_Report("string_delete :: index is not within the string bounds.\n");
        Str_Result(result, s, std::strlen(s));
        return;
    }
    Stretch st;
    Str_Stretch(n, index == 0 ? 0.0 : static_cast<double>(index), count, st);
    // A backward stretch is turned into a forward range. In "abcde", position -1 with count -2
    // starts at index 4 and covers 2, so first is 3 and last is 5, and "abc" remains.
    long long first = st.step > 0 ? st.start : st.start - st.count + 1;
    const long long last = first + st.count; // one past
    const std::size_t len = std::strlen(s);
    const std::size_t a =
        static_cast<std::size_t>(first) < starts.size() ? starts[static_cast<std::size_t>(first)] : len;
    // When the range reaches the end, last equals the number of characters and has no entry in
    // starts; the byte length stands in.
    const std::size_t b = static_cast<std::size_t>(last) < starts.size() ? starts[static_cast<std::size_t>(last)] : len;
    std::string out(s, a);
    out.append(s + b);
    Str_Result(result, out);
}
QF_BUILTIN(F_StringInsert) {
    const std::string sub = Str_Arg(args, 0);
    const char* s = Str_Arg(args, 1);
    const int pos = Arg_GetInt32(args, 2);
    // A position below 1 inserts in front, and one past the end appends, because the skip stops at
    // the terminator.
    const char* at = Str_Skip(s, pos > 1 ? pos - 1 : 0);
    std::string out;
    out.reserve(std::strlen(s) + sub.size());
    out.append(s, static_cast<std::size_t>(at - s));
    out += sub;
    out += at;
    Str_Result(result, out);
}

// The first match of sub at a character start at or after p and before end (the text's end);
// null when none. A caller stepping through many matches measures the text once, not per match.
const char* Str_Find(const char* p, const char* end, const char* sub, std::size_t subLen, long long* position) {
    // On entry position holds the number of the character at p. It changes only on a match, so a
    // failed search leaves the caller's value alone; an empty sub matches at p at once.
    if (subLen == 0) return p;
    const char* cursor = p; // the character start reached so far
    const char* from = p;   // where the search goes on
    long long pos = *position;
    for (;;) {
        // A window at a time: a checked build (the thread checker) looks at every byte it hands a
        // search, so a search over the whole rest for each of many matches would be quadratic there.
        constexpr std::size_t kWindow = 64 * 1024;
        const std::size_t left = static_cast<std::size_t>(end - from);
        if (left < subLen) return nullptr;
        // The window is longer by subLen - 1 bytes so that a match across its border is seen
        // whole. For a sub of 5 bytes it spans 65540 bytes.
        const std::size_t span = std::min(left, kWindow + subLen - 1);
        const char* hit = static_cast<const char*>(memmem(from, span, sub, subLen));
        if (!hit) {
            // Keeps the last subLen - 1 bytes for the next window: 65540 - 5 + 1 moves on 65536.
            // After the final window too few bytes are left, and the test above returns null.
            from += span - subLen + 1;
            continue;
        }
        // Step whole characters up to the hit; a hit inside a character is skipped.
        if (hit - cursor > 64) {
            // ASCII fast path: count characters by their first bytes.
            while (cursor + 8 <= hit) {
                std::uint64_t w;
                std::memcpy(&w, cursor, 8);
                if ((w & 0x8080808080808080ull) != 0) break;
                cursor += 8;
                pos += 8;
            }
        }
        // Ends on the hit or beyond it; beyond means that the bytes matched in the middle of a
        // character.
        while (cursor < hit) {
            cursor = Str_Next(cursor);
            ++pos;
        }
        if (cursor == hit) {
            *position = pos;
            return hit;
        }
        // The cursor is now past the rejected hit and on a character start, so the search moves
        // forward and cannot find the same hit again.
        from = cursor;
    }
}

QF_BUILTIN(F_StringPos) {
    const std::string sub = Str_Arg(args, 0);
    const char* s = Str_Arg(args, 1);
    // A string's record knows its length, which saves measuring a long text in every call.
    const std::size_t len =
        args[1].Kind() == VALUE_STRING && args[1].pString ? args[1].pString->Length() : std::strlen(s);
    // Has to come first: with a longer sub the last possible place computed below would lie before
    // the text.
    if (sub.size() > len) {
        Result_Number(result, 0.0);
        return;
    }
    if (sub.empty()) {
        Result_Number(result, 1.0);
        return;
    }
    // The first match that starts a character.
    const char* last = s + len - sub.size(); // the last place a match can start
    // Up to and including last there is room for the whole sub, so the compare below stays inside
    // the text.
    for (const char* from = s; from <= last;) {
        // The first byte by the library's scan, then the rest compared in place.
        const char* hit =
            static_cast<const char*>(std::memchr(from, sub[0], static_cast<std::size_t>(last - from) + 1));
        if (!hit) break;
        // The first byte is already known to match, so only the rest is compared; the position is
        // worked out only for a full match.
        if (std::memcmp(hit + 1, sub.data() + 1, sub.size() - 1) != 0) {
            from = hit + 1;
            continue;
        }
        const long long pos = Str_PositionOf(args[1], s, hit);
        // A negative position is a hit inside a character. A sub holding only the second byte of a
        // two-byte letter is not found in that letter, and the search goes on one byte later.
        if (pos > 0) {
            Result_Number(result, static_cast<double>(pos));
            return;
        }
        from = hit + 1;
    }
    Result_Number(result, 0.0);
}
QF_BUILTIN(F_StringPosExt) {
    const std::string sub = Str_Arg(args, 0);
    const char* s = Str_Arg(args, 1);
    const int start = Arg_GetInt32(args, 2);
    // A negative start finds nothing, while 0 and 1 both search from the first character.
    if (start < 0) {
        Result_Number(result, 0.0);
        return;
    }
    const char* p = Str_Skip(s, start > 1 ? start - 1 : 0);
    // Str_Find counts on from here, so the answer is a position in the whole text: "c" in "abcabc"
    // from 4 is found at 6.
    long long pos = start > 1 ? start : 1;
    if (sub.empty()) {
        Result_Number(result, static_cast<double>(pos));
        return;
    }
    // The search is finished before pos is read, as the condition of ?: is evaluated first. A
    // start past the end leaves no bytes to search and gives 0.
    Result_Number(result,
                  Str_Find(p, p + std::strlen(p), sub.c_str(), sub.size(), &pos) ? static_cast<double>(pos) : 0.0);
}

// Last match at a character whose 1-based position is at most `limit`.
double Str_LastPos(const char* sub, const char* s, long long limit) {
    const std::size_t subLen = std::strlen(sub);
    const std::size_t len = std::strlen(s);
    const std::vector<std::size_t> starts = Str_CharStarts(s);
    // An empty text gives 0 even for an empty sub, which in other texts matches at the last
    // character allowed.
    if (starts.empty()) return 0.0;
    // The limit applies to where a match starts, not where it ends: "bc" in "abcabc" is found at 5
    // with limit 5, and at 2 with limit 4.
    long long i = std::min<long long>(limit, static_cast<long long>(starts.size())) - 1;
    for (; i >= 0; --i) {
        const std::size_t at = starts[static_cast<std::size_t>(i)];
        // The room left is tested first, so the compare cannot read past the text.
        if (len - at >= subLen && std::memcmp(s + at, sub, subLen) == 0) return static_cast<double>(i + 1);
    }
    return 0.0;
}
QF_BUILTIN(F_StringLastPos) {
    const std::string sub = Str_Arg(args, 0);
    Result_Number(result, Str_LastPos(sub.c_str(), Str_Arg(args, 1), INT64_MAX));
}
QF_BUILTIN(F_StringLastPosExt) {
    const std::string sub = Str_Arg(args, 0);
    const char* s = Str_Arg(args, 1);
    const int start = Arg_GetInt32(args, 2);
    Result_Number(result, start <= 0 ? 0.0 : Str_LastPos(sub.c_str(), s, start));
}
QF_BUILTIN(F_StringCount) {
    const std::string sub = Str_Arg(args, 0);
    const char* s = Str_Arg(args, 1);
    const std::size_t subLen = sub.size();
    const char* end = s + std::strlen(s);
    long long count = 0;
    // Moves one character at a time even after a match, so overlapping matches count: "aa" occurs
    // twice in "aaa". An empty sub matches at each character and gives the text's length.
    for (const char* p = s; *p; p = Str_Next(p))
        if (static_cast<std::size_t>(end - p) >= subLen && std::memcmp(p, sub.data(), subLen) == 0) ++count;
    Result_Number(result, static_cast<double>(count));
}
QF_BUILTIN(F_StringStartsWith) {
    const std::string s = Str_Arg(args, 0);
    const char* sub = Str_Arg(args, 1);
    const std::size_t n = std::strlen(sub);
    // Compares bytes, so case matters, and an empty sub is a match.
    Result_Bool(result, s.size() >= n && std::memcmp(s.data(), sub, n) == 0);
}
QF_BUILTIN(F_StringEndsWith) {
    const std::string s = Str_Arg(args, 0);
    const char* sub = Str_Arg(args, 1);
    const std::size_t n = std::strlen(sub);
    // The size test guards the subtraction, which would wrap around for a sub longer than the
    // text.
    Result_Bool(result, s.size() >= n && std::memcmp(s.data() + s.size() - n, sub, n) == 0);
}

void Str_Replace(RValue& result, RValue* args, bool all) {
    const std::string s = Str_Arg(args, 0);
    const std::string sub = Str_Arg(args, 1);
    const char* with = Str_Arg(args, 2);
    // Str_Find matches an empty sub without moving on, so replacing all of them would not end.
    if (sub.empty()) {
        Str_Result(result, s);
        return;
    }
    std::string out;
    out.reserve(256);
    const char* base = s.c_str();
    const char* end = base + std::strlen(base);
    const char* copied = base;
    const char* p = base;
    // Str_Find needs a position to count in, but only the pointer matters here.
    long long ignored = 0;
    while ((p = Str_Find(p, end, sub.c_str(), sub.size(), &ignored)) != nullptr) {
        out.append(copied, static_cast<std::size_t>(p - copied));
        out += with;
        // The search resumes after the match, in the source text, so matches do not overlap and
        // inserted text is not searched: replacing "aa" by "b" in "aaa" gives "ba".
        p += sub.size();
        copied = p;
        if (!all) break;
    }
    // The rest after the last match, or the whole text when there was none.
    out.append(copied, static_cast<std::size_t>(end - copied));
    Str_Result(result, out);
}
QF_BUILTIN(F_StringReplace) {
    Str_Replace(result, args, false);
}
QF_BUILTIN(F_StringReplaceAll) {
    Str_Replace(result, args, true);
}
QF_BUILTIN(F_StringRepeat) {
    const std::string s = Str_Arg(args, 0);
    const int count = Arg_GetInt32(args, 1);
    std::string out;
    // A count of 0 or less gives an empty text, and must not reach the cast to an unsigned size.
    if (count > 0) {
        out.reserve(s.size() * static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) out += s;
    }
    Str_Result(result, out);
}

void Str_Case(RValue& result, RValue* args, bool lower) {
    const char* s = Str_Arg(args, 0);
    std::string out;
    out.reserve(std::strlen(s));
    for (const char* p = s; *p;) {
        // Decoding also moves p to the next character, which is why the loop has no step of its
        // own.
        std::uint32_t cp = Utf8_DecodeNext(p);
        // Characters above 0xFFFF pass unchanged. Below that, one character becomes one character,
        // and which letters have a case depends on the C locale.
        if (cp <= 0xFFFF) {
            const auto w = static_cast<wint_t>(cp);
            if (lower && std::iswupper(w))
                cp = static_cast<std::uint32_t>(std::towlower(w));
            else if (!lower && std::iswlower(w))
                cp = static_cast<std::uint32_t>(std::towupper(w));
        }
        // Four bytes hold the longest UTF-8 sequence. The new character may take a different
        // number of bytes, so the text is built anew and not changed in place.
        char buffer[4];
        out.append(buffer, static_cast<std::size_t>(Utf8_EncodeToBuffer(buffer, cp)));
    }
    Str_Result(result, out);
}
QF_BUILTIN(F_StringLower) {
    Str_Case(result, args, true);
}
QF_BUILTIN(F_StringUpper) {
    Str_Case(result, args, false);
}

// Only the 26 unaccented letters in both cases count; it works on a byte, not on a decoded
// character.
bool Str_IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool Str_IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
void Str_Filter(RValue& result, RValue* args, bool letters, bool digits) {
    const char* s = Str_Arg(args, 0);
    std::string out;
    out.reserve(std::strlen(s));
    for (const char* p = s; *p;) {
        const char* next = Str_Next(p);
        // Looking at the first byte is enough: in a character of several bytes it is 0x80 or more,
        // so that character is dropped whole.
        const auto c = static_cast<unsigned char>(*p);
        if ((letters && Str_IsLetter(c)) || (digits && Str_IsDigit(c)))
            out.append(p, static_cast<std::size_t>(next - p));
        p = next;
    }
    Str_Result(result, out);
}
QF_BUILTIN(F_StringLetters) {
    Str_Filter(result, args, true, false);
}
QF_BUILTIN(F_StringDigits) {
    Str_Filter(result, args, false, true);
}
QF_BUILTIN(F_StringLettersDigits) {
    Str_Filter(result, args, true, true);
}

// Trimming: with a list, the entries in order at the current end; without one, white space.
void Str_Trim(RValue& result, int argc, RValue* args, const char* name, const char* countError, bool start, bool end) {
    // On a wrong number of arguments the error is reported and result is left as it was; a list
    // that is no array or holds a non-string ends the call the same way.
    if (argc != 1 && argc != 2) {
        Error_Report("%s", countError);
        return;
    }
    const std::string s = Str_Arg(args, 0);
    std::vector<std::string> entries;
    if (argc == 2) {
        ArrayPayload* list = Arg_GetArray(args, 1, false);
        if (!list) return;
        for (int i = 0; i < list->length; ++i) {
            const RValue& e = list->items[i];
            if (e.Kind() != VALUE_STRING) {
                Error_Report("%s :: argument1 should be an array of strings", name);
                return;
            }
            const char* t = e.GetStringOrEmpty();
            // An empty entry matches without consuming anything: it cannot end a trim, so skip it.
            if (*t) entries.emplace_back(t);
        }
    }
    // Bytes a up to but not including b are kept. Both ends only move towards each other, so b - a
    // stays non-negative.
    std::size_t a = 0, b = s.size();
    if (start) {
        if (argc == 1) {
            while (a < b && Utf8_IsWhitespace(s.c_str() + a))
                a = static_cast<std::size_t>(Str_Next(s.c_str() + a) - s.c_str());
        } else {
            // After a match the list is tried again from its first entry. With "ab" and "a", the
            // text "aabx" loses "a", then "ab", and "x" is left.
            for (bool matched = true; matched;) {
                matched = false;
                for (const auto& e : entries)
                    if (b - a >= e.size() && s.compare(a, e.size(), e) == 0) {
                        a += e.size();
                        matched = true;
                        break;
                    }
            }
        }
    }
    if (end) {
        if (argc == 1) {
            // White space at the end is found by a forward walk that remembers where the last
            // other character ended: "a b  " sets keep to 1 and then 3. A text of white space only
            // leaves keep at a, an empty result.
            std::size_t keep = a;
            for (const char* p = s.c_str() + a; *p;) {
                const char* next = Str_Next(p);
                if (!Utf8_IsWhitespace(p)) keep = static_cast<std::size_t>(next - s.c_str());
                p = next;
            }
            b = keep;
        } else {
            // Entries must fit into what the start trim left, so bytes already removed there
            // cannot be matched a second time.
            for (bool matched = true; matched;) {
                matched = false;
                for (const auto& e : entries)
                    if (b - a >= e.size() && s.compare(b - e.size(), e.size(), e) == 0) {
                        b -= e.size();
                        matched = true;
                        break;
                    }
            }
        }
    }
    Str_Result(result, s.data() + a, b - a);
}
QF_BUILTIN(F_StringTrim) {
    Str_Trim(result, argc, args, "string_trim", "string_trim :: function expects either 1 or 2 arguments", true, true);
}
QF_BUILTIN(F_StringTrimStart) {
    Str_Trim(result, argc, args, "string_trim_start", "string_trim_start:: function expects either 1 or 2 arguments",
             true, false);
}
QF_BUILTIN(F_StringTrimEnd) {
    Str_Trim(result, argc, args, "string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments",
             false, true);
}

// Stores the pieces into a new array from the last index down, so it grows once.
void Str_PiecesResult(RValue& result, const std::vector<std::string>& pieces) {
    Array_NewValue(result);
    // The index is tested before it is lowered, so the loop handles index 0 last and does nothing
    // for an empty list.
    for (std::size_t i = pieces.size(); i-- > 0;) {
        RValue piece;
        piece.InitUndefined();
        piece.SetString(pieces[i].c_str());
        Array_StoreElement(result, piece, nullptr, static_cast<int>(i));
        piece.Release();
    }
}

// Cuts the text at the delimiters from left to right. Matches are only tried at character starts,
// and the text after the last cut forms the final piece.
void Str_Split(RValue& result, int argc, RValue* args, bool multi) {
    const std::string s = Str_Arg(args, 0);
    std::vector<std::string> delimiters;
    if (multi) {
        ArrayPayload* list = args[1].Kind() == VALUE_ARRAY ? args[1].pArray : nullptr;
        if (!list) {
            // The caller gets an empty array along with the error.
            Str_PiecesResult(result, {});
            Error_Report("string_split_ext :: argument 1 is not an array");
            return;
        }
        for (int i = 0; i < list->length; ++i) {
            std::string d;
            // Entries need not be strings; a number splits at its text form.
            Str_AppendValue(d, list->items[i]);
            delimiters.push_back(d);
        }
    } else {
        delimiters.emplace_back(Str_Arg(args, 1));
    }
    const bool removeEmpty = argc > 2 && Arg_GetBool(args, 2);
    const double maxSplits = argc > 3 ? Arg_GetReal(args, 3) : 2147483647.0;
    std::vector<std::string> pieces;
    // With no split allowed, or with a single empty delimiter, the array gets the original value
    // and not its text, so a number stays a number.
    if (maxSplits <= 0 || (!multi && delimiters[0].empty())) {
        // The first argument as it was given.
        Array_NewValue(result);
        Array_StoreElement(result, args[0], nullptr, 0);
        return;
    }
    const char* base = s.c_str();
    const std::size_t len = s.size();
    std::size_t pieceStart = 0;
    double splits = 0;
    const char* p = base;
    while (*p) {
        const std::size_t at = static_cast<std::size_t>(p - base);
        std::size_t matched = 0;
        bool anyFits = false;
        // The first fitting entry in the list wins, not the longest: "a" before "ab" splits "xaby"
        // into "x" and "by".
        for (const auto& d : delimiters) {
            if (d.empty() || d.size() > len - at) continue;
            anyFits = true;
            if (std::memcmp(p, d.data(), d.size()) == 0) {
                matched = d.size();
                break;
            }
        }
        // Once the rest is shorter than every usable delimiter no later place can match either. A
        // list with only empty entries stops here at once and gives the whole text as one piece.
        if (!anyFits) break;
        if (matched) {
            // A delimiter right at the start of a piece means the piece is empty: "a,,b" gives
            // "a", "", "b", or "a", "b" with empty pieces removed.
            if (!(removeEmpty && at == pieceStart)) pieces.emplace_back(base + pieceStart, at - pieceStart);
            p += matched;
            pieceStart = static_cast<std::size_t>(p - base);
            // A cut counts even if its empty piece was dropped. With a limit of 2 and empty pieces
            // removed, ",,a,b" uses both on the leading commas and gives the single piece "a,b".
            if (++splits >= maxSplits) break;
            continue;
        }
        p = Str_Next(p);
    }
    // Text ending in a delimiter leaves an empty last piece, which is kept unless empty pieces are
    // removed.
    if (!(removeEmpty && pieceStart == len)) pieces.emplace_back(base + pieceStart, len - pieceStart);
    Str_PiecesResult(result, pieces);
}
QF_BUILTIN(F_StringSplit) {
    if (argc < 2) return;
    Str_Split(result, argc, args, false);
}
QF_BUILTIN(F_StringSplitExt) {
    if (argc < 2) return;
    Str_Split(result, argc, args, true);
}

QF_BUILTIN(F_StringJoin) {
    // With the delimiter alone there is nothing to join, and the result is an empty string.
    if (argc < 2) {
        Str_Result(result, "", 0);
        return;
    }
    const std::string delimiter = Str_Arg(args, 0);
    std::string out;
    for (int i = 1; i < argc; ++i) {
        // Goes before each value but the first, so none trails at the end.
        if (i > 1) out += delimiter;
        Str_AppendValue(out, args[i]);
    }
    Str_Result(result, out);
}

// The joins over a stretch of an array; false after the bounds warning.
bool Str_JoinStretch(std::string& out, ArrayPayload* array, int argc, RValue* args, int offsetArg,
                     const std::string* delimiter, const char* name) {
    // Offset and length default to the whole array. A negative length joins backwards: offset -1
    // and length -2 over 1, 2, 3, 4 append 4 and then 3.
    const long long n = array->length;
    const double offset = argc > offsetArg ? Arg_GetReal(args, offsetArg) : 0.0;
    const double length = argc > offsetArg + 1 ? Arg_GetReal(args, offsetArg + 1) : static_cast<double>(n);
    Stretch st;
    if (!Str_Stretch(n, offset, length, st)) {
        Warning_Report("%s :: index is not within the array bounds.\n", name);
        return false;
    }
    for (long long k = 0; k < st.count; ++k) {
        const long long i = st.start + k * st.step;
        // The length is read again at each step, so the walk ends if the array has become shorter
        // than when it began.
        if (i < 0 || i >= array->length) break;
        if (k > 0 && delimiter) out += *delimiter;
        Str_AppendValue(out, array->items[i]);
    }
    return true;
}
QF_BUILTIN(F_StringJoinExt) {
    if (argc < 2) {
        Str_Result(result, "", 0);
        return;
    }
    if (args[1].Kind() != VALUE_ARRAY || !args[1].pArray) {
        Error_Report("string_join_ext :: argument 1 is not an array");
        return;
    }
    const std::string delimiter = Str_Arg(args, 0);
    std::string out;
    // After the bounds warning result is left untouched, not set to an empty string.
    if (Str_JoinStretch(out, args[1].pArray, argc, args, 2, &delimiter, "string_join_ext")) Str_Result(result, out);
}
QF_BUILTIN(F_StringConcat) {
    if (argc < 1) {
        Error_Report("string_concat :: needs at least 1 argument to operate on");
        return;
    }
    // A single string is passed on as it is, without making its text again.
    if (argc == 1 && args[0].Kind() == VALUE_STRING) {
        Result_Copy(result, args[0]);
        return;
    }
    std::string out;
    for (int i = 0; i < argc; ++i) Str_AppendValue(out, args[i]);
    Str_Result(result, out);
}
QF_BUILTIN(F_StringConcatExt) {
    if (argc < 1 || args[0].Kind() != VALUE_ARRAY || !args[0].pArray) {
        Error_Report("string_concat_ext :: argument 0 is not an array");
        return;
    }
    std::string out;
    // There is no delimiter argument here, so the offset is read from argument 1.
    if (Str_JoinStretch(out, args[0].pArray, argc, args, 1, nullptr, "string_concat_ext")) Str_Result(result, out);
}

QF_BUILTIN(F_StringForeach) {
    if (argc < 2) return;
    // The callback runs script code between the steps, so the walk uses its own copy of the text,
    // which the offsets in starts describe.
    const std::string s = Str_Arg(args, 0);
    RValue* function =
        Arg_GetCallable(args, 1, reinterpret_cast<ZDObjectBase*>(self), reinterpret_cast<ZDObjectBase*>(other));
    if (!function) return;
    RValue callee;
    callee.InitUndefined();
    // Holds the function in a value of its own during the calls; both returns below have to
    // release it.
    callee.CopyInit(*function);
    const std::vector<std::size_t> starts = Str_CharStarts(s.c_str());
    const long long n = static_cast<long long>(starts.size());
    const long long pos = argc > 2 ? Arg_GetInt32(args, 2) : 0;
    const long long index = pos > 0 ? pos - 1 : pos;
    const double count = argc > 3 ? Arg_GetInt32(args, 3) : static_cast<double>(n);
    Stretch st;
    // An empty text ends up here as well and gives the warning. Str_Stretch stands last because it
    // fills st, which the loop needs.
    if (n == 0 || index < -n || index >= n || !Str_Stretch(n, static_cast<double>(index), count, st)) {
        Warning_Report("string_foreach :: index is not within the string bounds.\n");
        callee.Release();
        return;
    }
    for (long long k = 0; k < st.count; ++k) {
        const long long i = st.start + k * st.step;
        const std::size_t a = starts[static_cast<std::size_t>(i)];
        // The last character has no following start, so it ends with the text.
        const std::size_t b = i + 1 < n ? starts[static_cast<std::size_t>(i + 1)] : s.size();
        RValue call[2];
        call[0].InitUndefined();
        call[0].SetString(s.substr(a, b - a).c_str());
        // The callback gets the character and its 1-based position in the text, also when walking
        // backwards: "abc" from -1 with count -3 passes "c" and 3, "b" and 2, "a" and 1.
        call[1].InitNumber(static_cast<double>(i + 1));
        RValue out;
        out.InitUndefined();
        Method_CallWithOther(self, other, &out, callee, 2, call);
        // What the callback returned is dropped, so it cannot stop the walk.
        out.Release();
        call[0].Release();
    }
    callee.Release();
}

QF_BUILTIN(F_StringFormat) {
    // A string is returned as given, without padding or rounding.
    if (args[0].Kind() == VALUE_STRING) {
        Result_Copy(result, args[0]);
        return;
    }
    const double value = Arg_GetReal(args, 0);
    const int total = std::max(Arg_GetInt32(args, 1), 0);
    const int decimals = std::max(Arg_GetInt32(args, 2), 0);
    // The total counts the places before the point, so decimals and the point are added. Total 5
    // and decimals 2 make the format "%8.2f", which turns 3.14159 into four spaces and "3.14".
    const int width = total + decimals + (decimals > 0 ? 1 : 0);
    char format[64];
    std::snprintf(format, sizeof format, "%%%d.%df", width, decimals);
    // Wide fields or huge values get a buffer of their own size.
    const int needed = std::snprintf(nullptr, 0, format, value);
    // The first snprintf only measured; a negative result would mean failure and becomes an empty
    // text.
    std::string out(static_cast<std::size_t>(needed > 0 ? needed : 0), '\0');
    // The extra byte is for the terminator, which lands in the place the string keeps for its own.
    std::snprintf(out.data(), out.size() + 1, format, value);
    Str_Result(result, out);
}
QF_BUILTIN(F_StringHashToNewline) {
    const char* s = Str_Arg(args, 0);
    std::string out;
    out.reserve(std::strlen(s));
    // Going byte by byte is enough, because neither sign searched for can be part of a longer
    // UTF-8 character.
    for (const char* p = s; *p; ++p) {
        // Reading p[1] is fine on the last byte, where it is the terminator. The sign after the
        // backslash is skipped so that it is not turned into a line break next.
        if (*p == '\\' && p[1] == '#') {
            out += '#';
            ++p;
        } else if (*p == '#') {
            out += "\r\n";
        } else {
            out += *p;
        }
    }
    Str_Result(result, out);
}
QF_BUILTIN(F_StringExt) {
    if (args[0].Kind() != VALUE_STRING) {
        Error_Report("string_ext :: argument 0 is not a string");
        return;
    }
    if (args[1].Kind() != VALUE_ARRAY || !args[1].pArray) {
        Error_Report("string_ext :: argument 1 is not an array");
        return;
    }
    std::vector<std::string> values;
    ArrayPayload* array = args[1].pArray;
    for (int i = 0; i < array->length; ++i) {
        values.emplace_back();
        // Element i becomes the text for placeholder i, whatever its kind.
        Str_AppendValue(values.back(), array->items[i]);
    }
    Str_Result(result, String_FormatPlaceholders(args[0].GetStringOrEmpty(), values, true));
}

void Str_String(RValue& result, int argc, RValue* args, bool escape) {
    if (argc < 1) {
        Str_Result(result, "", 0);
        return;
    }
    if (args[0].Kind() != VALUE_STRING) {
        // Takes the number straight into a buffer on the stack; other kinds go through
        // Str_AppendValue.
        if (args[0].Kind() == VALUE_REAL) {
            // The common case without the formatter's buffer.
            char text[kNumberValueTextMax + 1];
            const std::size_t n = Number_ToValueText(text, args[0].val);
            Str_Result(result, text, n);
            return;
        }
        std::string out;
        Str_AppendValue(out, args[0]);
        Str_Result(result, out);
        return;
    }
    // A string without values is not formatted at all, so doubled braces in it stay doubled.
    if (argc == 1) {
        Result_Copy(result, args[0]);
        return;
    }
    std::vector<std::string> values;
    // The format is argument 0, so argument 1 fills {0}, argument 2 fills {1} and so on.
    for (int i = 1; i < argc; ++i) {
        values.emplace_back();
        Str_AppendValue(values.back(), args[i]);
    }
    Str_Result(result, String_FormatPlaceholders(args[0].GetStringOrEmpty(), values, escape));
}
QF_BUILTIN(F_String) {
    Str_String(result, argc, args, true);
}
QF_BUILTIN(F_StringNoEscape) {
    Str_String(result, argc, args, false);
}
} // namespace

// One pass from left to right over the format. Inserted values are not searched for placeholders:
// "{0} {1}" with the values "{1}" and "x" gives "{1} x".
std::string String_FormatPlaceholders(const char* format, const std::vector<std::string>& values, bool escape) {
    // Without values the format comes back as it is, with doubled braces not reduced even when
    // escape is set.
    if (values.empty()) return format;
    // The placeholder texts, made once for the largest count asked for.
    static std::vector<std::string> s_placeholders;
    // The list only grows, and its size is the next number to make, so entry i holds the
    // placeholder for value i.
    while (s_placeholders.size() < values.size()) {
        char text[24];
        std::snprintf(text, sizeof text, "{%d}", static_cast<int>(s_placeholders.size()));
        s_placeholders.emplace_back(text);
    }
    std::string out;
    out.reserve(std::max<std::size_t>(128, std::strlen(format)));
    const char* p = format;
    while (*p) {
        // Text between braces is copied in one piece, and only the braces themselves are looked at
        // further.
        const char* brace = std::strpbrk(p, "{}");
        if (!brace) break;
        out.append(p, static_cast<std::size_t>(brace - p));
        p = brace;
        bool replaced = false;
        if (*p == '{')
            for (std::size_t i = 0; i < values.size(); ++i) {
                const std::string& ph = s_placeholders[i];
                if (std::strncmp(p, ph.c_str(), ph.size()) == 0) {
                    out += values[i];
                    p += ph.size();
                    replaced = true;
                    break;
                }
            }
        if (replaced) continue;
        // A doubled brace becomes a single one, so "{{0}}" gives "{0}". Without escape the same
        // format gives the value of {0} between single braces.
        if (escape && p[1] == p[0]) {
            out += *p;
            p += 2;
            continue;
        }
        // A single brace that starts no placeholder is ordinary text.
        out += *p++;
    }
    out += p;
    return out;
}

namespace {
QF_BUILTIN(F_Typeof) {
    // An unset argument is an error and leaves result alone; for other values the name of their
    // kind is the answer.
    if (args[0].Kind() == VALUE_UNSET) {
        Error_Report("typeof : argument is unset");
        return;
    }
    result.Release();
    result.InitConstString(args[0].KindName());
}
} // namespace

void Function_String_RegisterConversions() {
    // Both names share one conversion and differ only in whether doubled braces are reduced to
    // one.
    Function_Add("string", &F_String, -1, false);
    Function_Add("@@string@@", &F_StringNoEscape, -1, false);
}

void Function_String_RegisterTypeof() {
    Function_Add("typeof", &F_Typeof, 1, false);
}

// Functions listed with -1 look at argc before they read an argument. Those such as string_copy
// read their arguments unchecked, so the count given here has to match what the function uses.
void Function_String_Register() {
    Function_Add("string_length", &F_StringLength, 1, false);
    Function_Add("string_pos", &F_StringPos, 2, false);
    Function_Add("string_pos_ext", &F_StringPosExt, 3, false);
    Function_Add("string_last_pos", &F_StringLastPos, 2, false);
    Function_Add("string_last_pos_ext", &F_StringLastPosExt, 3, false);
    Function_Add("string_copy", &F_StringCopy, 3, false);
    Function_Add("string_char_at", &F_StringCharAt, 2, false);
    Function_Add("string_ord_at", &F_StringOrdAt, 2, false);
    Function_Add("string_byte_length", &F_StringByteLength, 1, false);
    Function_Add("string_byte_at", &F_StringByteAt, 2, false);
    Function_Add("string_set_byte_at", &F_StringSetByteAt, 3, false);
    Function_Add("string_delete", &F_StringDelete, 3, false);
    Function_Add("string_insert", &F_StringInsert, 3, false);
    Function_Add("string_lower", &F_StringLower, 1, false);
    Function_Add("string_upper", &F_StringUpper, 1, false);
    Function_Add("string_repeat", &F_StringRepeat, 2, false);
    Function_Add("string_letters", &F_StringLetters, 1, false);
    Function_Add("string_digits", &F_StringDigits, 1, false);
    Function_Add("string_lettersdigits", &F_StringLettersDigits, 1, false);
    Function_Add("string_replace", &F_StringReplace, 3, false);
    Function_Add("string_replace_all", &F_StringReplaceAll, 3, false);
    Function_Add("string_count", &F_StringCount, 2, false);
    Function_Add("string_hash_to_newline", &F_StringHashToNewline, 1, false);
    Function_Add("string_ext", &F_StringExt, 2, false);
    Function_Add("string_trim_start", &F_StringTrimStart, 1, false);
    Function_Add("string_trim_end", &F_StringTrimEnd, 1, false);
    Function_Add("string_trim", &F_StringTrim, 1, false);
    Function_Add("string_starts_with", &F_StringStartsWith, 2, false);
    Function_Add("string_ends_with", &F_StringEndsWith, 2, false);
    Function_Add("string_split", &F_StringSplit, -1, false);
    Function_Add("string_split_ext", &F_StringSplitExt, -1, false);
    Function_Add("string_join", &F_StringJoin, -1, false);
    Function_Add("string_join_ext", &F_StringJoinExt, -1, false);
    Function_Add("string_concat", &F_StringConcat, -1, false);
    Function_Add("string_concat_ext", &F_StringConcatExt, -1, false);
    Function_Add("string_foreach", &F_StringForeach, -1, false);
}

void Function_String_RegisterFormat() {
    Function_Add("string_format", &F_StringFormat, 3, false);
}
