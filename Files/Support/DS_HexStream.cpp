// Hexadecimal text form of the containers and the byte stream under it.
#include "Files/Support/DS_HexStream.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"
#include "Platform/MemoryManager.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Nested arrays deeper than this are written and read as empty: the text comes from outside and
// must not exhaust the stack.
constexpr int kMaxArrayDepth = 64;

// Both letter cases are accepted, although ToHex writes upper case only. The terminating zero
// gives -1 like other non-digits, and that is what stops the scans over text.
int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The first number of a record is kind * 100 + version. The writers emit version 3, so a list
// starts with 303 and a grid with 603. These values are part of the stored format, and changing
// one makes existing texts unreadable.
enum HeaderKind { HDR_STACK = 1, HDR_QUEUE = 2, HDR_LIST = 3, HDR_MAP = 4, HDR_PRIORITY = 5, HDR_GRID = 6 };

// Mode for a header of the kind, or -1 when it is not one of the kind's three codes.
int ModeFor(std::int32_t header, int kind, bool legacy) {
    // For HDR_MAP, 401 gives mode 2, 402 gives mode 3, 403 gives mode 0, and 404 or a list's 303
    // gives -1. The range test comes before the legacy flag, so a legacy text still needs a header
    // of the right kind.
    if (header < kind * 100 + 1 || header > kind * 100 + 3) return -1;
    if (legacy) return 1;
    switch (header % 100) {
        case 1:
            return 2;
        case 2:
            return 3;
        default:
            return 0;
    }
}

// Declared ahead because WriteArray and WriteValueAt call each other.
void WriteValueAt(CHexStream& s, const RValue& v, int depth);
void ReadValueAt(CHexStream& s, int mode, RValue& v, int depth);

// The registry holds just the arrays on the path from the outermost value down to this one. An
// array that appears twice side by side is therefore written in full both times; only an
// occurrence inside itself becomes empty.
void WriteArray(CHexStream& s, const RValue& v, int depth) {
    ArrayPayload* a = v.pArray;
    // An array that holds itself is written once: its inner occurrences are empty. So is one the
    // registry could not take (its growth refused).
    if (!a || depth >= kMaxArrayDepth || PointerRegistry_Contains(a) || !PointerRegistry_Add(a)) {
        // A count of 0 is still written because the kind is already in the stream and the reader
        // expects a count after it.
        s.WriteInt32(0);
        return;
    }
    s.WriteInt32(a->length);
    for (int i = 0; i < a->length; ++i) WriteValueAt(s, a->items[i], depth + 1);
    // This must run for each array that was added, or later occurrences of the same array would be
    // written as empty.
    PointerRegistry_Remove(a);
}

// A value is its 4-byte kind followed by a payload whose size depends on that kind. Mode 0 of
// ReadValueAt consumes exactly this layout, so a change to a payload here needs the same change
// there. The kind is masked first, so bits outside KIND_MASK never reach the record.
void WriteValueAt(CHexStream& s, const RValue& v, int depth) {
    const std::uint32_t kind = v.kind & KIND_MASK;
    s.WriteInt32(static_cast<std::int32_t>(kind));
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            s.WriteDouble(v.val);
            break;
        case VALUE_STRING:
            s.WriteString(v.pString ? v.pString->text : nullptr);
            break;
        case VALUE_ARRAY:
            WriteArray(s, v, depth);
            break;
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            s.WriteInt64(v.v64);
            break;
        case VALUE_UNDEFINED:
            break;
        case VALUE_INT32:
            s.WriteInt32(v.v32);
            break;
        // The kind has been written and no payload follows. The reader's default case takes no
        // payload either, so the values after this one still line up.
        default:
            g_DebugConsole->Output("Attempting to WriteValue for unsupported type %d\n", static_cast<int>(v.kind));
            break;
    }
}

// A new array value read with n elements produced by `element`.
template <typename Fn> void ReadArray(RValue& v, std::int32_t n, CHexStream& s, Fn&& element) {
    // The target becomes an array before its elements are read, and the new array is pushed as a
    // local root because reading elements can create further arrays while nothing else may refer
    // to this one yet. The pop at the end must match that push.
    v.Release();
    v.v64 = 0;
    v.flags = 0;
    v.kind = VALUE_ARRAY;
    v.pArray = Array_Create();
    v.pArray->owner = Array_GetCurrentOwner();
    GC_PushLocalRoot(v.pArray->HolderObject());
    // Each value takes at least its 4-byte kind: a count beyond what remains is a truncated record.
    const std::int64_t fits = s.Remaining() / 4;
    if (n > fits) n = static_cast<std::int32_t>(fits);
    for (std::int32_t i = 0; i < n; ++i) {
        RValue e;
        // Each element starts as undefined because ReadValueAt releases what it is handed before
        // filling it.
        e.InitUndefined();
        element(e);
        Array_StoreElement(v, e, nullptr, i);
        e.Release();
    }
    GC_PopLocalRoots(1);
}

// Whatever v held is released, so callers must pass an initialised value. It is then undefined
// until a case fills it, which is also the result for unsupported kinds. The three layouts differ
// in what follows the kind, so the mode taken from the container's header has to be passed down
// unchanged to nested values.
void ReadValueAt(CHexStream& s, int mode, RValue& v, int depth) {
    v.Release();
    v.InitUndefined();
    const std::uint32_t kind = static_cast<std::uint32_t>(s.ReadInt32());
    if (mode == 1) {
        // Legacy values always carry a kind, a double and a text; the kind picks which is meant.
        const double d = s.ReadDouble();
        char* text = s.ReadString();
        if (kind == VALUE_STRING) {
            v.SetString(text);
        } else if (kind == VALUE_REAL || kind == VALUE_BOOL) {
            v.InitNumber(d);
            // Set after InitNumber so that a boolean keeps its own kind instead of becoming a
            // plain number.
            v.kind = kind;
        }
        QF_FREE(text);
        return;
    }
    if (mode == 2) {
        switch (kind) {
            case VALUE_REAL:
                v.InitNumber(s.ReadDouble());
                return;
            case VALUE_STRING: {
                char* text = s.ReadString();
                v.SetString(text);
                QF_FREE(text);
                return;
            }
            case VALUE_ARRAY: {
                if (depth >= kMaxArrayDepth) return;
                // Arrays in this layout have two dimensions: a row count, then for each row its
                // own length and elements. One stored array thus creates two levels of nesting,
                // which is why the elements go down by depth + 2.
                const std::int32_t rows = s.ReadInt32();
                ReadArray(v, rows, s, [&](RValue& row) {
                    const std::int32_t n = s.ReadInt32();
                    ReadArray(row, n, s, [&](RValue& e) { ReadValueAt(s, 2, e, depth + 2); });
                });
                return;
            }
            default:
                // Only plain kinds can stand without a payload; an object or other counted kind
                // would hold a null it never had.
                if (kind <= VALUE_REF && !Kind_InMask(kind, KIND_MASK_COUNTED | KIND_MASK_COLLECTED)) {
                    v.v64 = 0;
                    v.flags = 0;
                    v.kind = kind;
                }
                return;
        }
    }
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            v.InitNumber(s.ReadDouble());
            v.kind = kind;
            return;
        case VALUE_STRING: {
            char* text = s.ReadString();
            v.SetString(text);
            QF_FREE(text);
            return;
        }
        case VALUE_ARRAY: {
            if (depth >= kMaxArrayDepth) return;
            const std::int32_t n = s.ReadInt32();
            // The current layout is one count followed by the elements. An element that is itself
            // an array carries its own kind and count, so depth grows by one per level.
            if (mode == 0) {
                ReadArray(v, n, s, [&](RValue& e) { ReadValueAt(s, 0, e, depth + 1); });
            } else if (n == 1) {
                const std::int32_t m = s.ReadInt32();
                ReadArray(v, m, s, [&](RValue& e) { ReadValueAt(s, 3, e, depth + 1); });
            } else {
                ReadArray(v, n, s, [&](RValue& row) {
                    const std::int32_t m = s.ReadInt32();
                    ReadArray(row, m, s, [&](RValue& e) { ReadValueAt(s, 3, e, depth + 2); });
                });
            }
            return;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            // The raw 64 bits come back exactly as WriteValueAt stored them, under the same kind.
            v.v64 = s.ReadInt64();
            v.flags = 0;
            v.kind = kind;
            return;
        case VALUE_UNDEFINED:
            return;
        case VALUE_INT32:
            v.InitInt32(s.ReadInt32());
            return;
        default:
            g_DebugConsole->Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int>(kind));
            return;
    }
}

// Reads one value into a container slot (the proxy rule applies).
template <typename C> void ReadInto(CHexStream& s, int mode, RValue& slot, C& container, std::int32_t kind) {
    // The value is read into a local first and then handed to Ds_StoreInto together with the
    // container and its proxy. The slot is zeroed without a release, so it must not own anything
    // when this is called.
    RValue v;
    v.InitUndefined();
    Ds_ReadValue(s, mode, v);
    std::memset(static_cast<void*>(&slot), 0, sizeof(RValue));
    Ds_StoreInto(slot, v, container.proxy, kind, &container);
    v.Release();
}

// A count read from the record that every value after it must fit: each value takes 4 bytes or
// more, so anything beyond the remaining bytes / 4 cannot be a real record.
bool CountFits(const CHexStream& s, std::int64_t n, int valuesPerItem = 1) {
    // With 100 bytes left, 25 single values pass, or 12 pairs when valuesPerItem is 2. Negative
    // counts fail. The count is 64 bits wide so that doubling it cannot overflow.
    return n >= 0 && n * valuesPerItem <= s.Remaining() / 4 + 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Stream

CHexStream::CHexStream(std::int64_t initialSize) {
    // If the allocation is refused the stream simply starts empty, and the first write asks for
    // room again through Reserve.
    if (initialSize > 0) {
        m_buffer = static_cast<std::uint8_t*>(QF_ALLOC(static_cast<std::uint64_t>(initialSize)));
        m_size = m_buffer ? initialSize : 0;
    }
}

CHexStream::~CHexStream() {
    Free();
}

// Borrowed bytes are only forgotten, never freed. The refused mark is left alone, so a stream that
// once lost a write keeps returning empty text from ToHex.
void CHexStream::Free() {
    if (!m_borrowed) QF_FREE(m_buffer);
    m_buffer = nullptr;
    m_size = 0;
    m_position = 0;
    m_borrowed = false;
}

// The bytes must outlive the stream's use of them, as no copy is made here. Any buffer the stream
// owned before is freed first.
void CHexStream::Borrow(const std::uint8_t* bytes, std::int64_t n) {
    Free();
    m_borrowed = true;
    m_buffer = const_cast<std::uint8_t*>(bytes);
    m_size = n;
}

// Makes sure n bytes fit at the position, at least doubling the buffer so that many small writes
// don't each reallocate. With size 16, position 14 and n = 4, only 2 bytes are free, so the size
// becomes max(32, 18) = 32.
bool CHexStream::Reserve(std::int64_t n) {
    if (m_size - m_position >= n) return true;
    const std::int64_t grown = std::max(2 * m_size, m_position + n);
    // A borrowed buffer does not belong to this stream, so null is passed to get a fresh block and
    // the old bytes are copied over below. Afterwards the stream owns its buffer.
    auto* bigger = static_cast<std::uint8_t*>(MemoryManager_Realloc(
        m_borrowed ? nullptr : m_buffer, static_cast<std::uint64_t>(grown), __FILE__, __LINE__, false));
    if (!bigger) {
        m_refused = true;
        return false;
    }
    if (m_borrowed) std::memcpy(bigger, m_buffer, static_cast<std::size_t>(m_size));
    // The new tail is zeroed, which also covers a gap left when the position was moved past the
    // old end.
    std::memset(bigger + m_size, 0, static_cast<std::size_t>(grown - m_size));
    m_buffer = bigger;
    m_size = grown;
    m_borrowed = false;
    return true;
}

void CHexStream::ReadHex(const char* text) {
    if (!text || !*text) return;
    // Counts the leading run of complete digit pairs. The second character is looked at only when
    // the first is a digit, so the scan cannot pass the terminator. "4F2G" yields one byte, 4F,
    // and an odd last digit is dropped.
    std::size_t pairs = 0;
    while (HexDigit(text[2 * pairs]) >= 0 && HexDigit(text[2 * pairs + 1]) >= 0) ++pairs;
    Free();
    // At least one byte is requested, so a null result here means refusal and not an empty text.
    m_buffer = static_cast<std::uint8_t*>(QF_ALLOC(pairs ? pairs : 1));
    if (!m_buffer) { // refused (reported): nothing to read
        m_refused = true;
        return;
    }
    m_size = static_cast<std::int64_t>(pairs);
    for (std::size_t i = 0; i < pairs; ++i)
        m_buffer[i] = static_cast<std::uint8_t>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
}

// Covers the bytes before the position, not the whole buffer, whose size may be larger after
// doubling. The 32-bit header 303 is 0x12F and comes out as "2F010000"; an empty list is
// "2F01000000000000".
std::string CHexStream::ToHex() const {
    static const char kDigits[] = "0123456789ABCDEF";
    if (m_refused) return std::string();
    std::string out(static_cast<std::size_t>(m_position) * 2, '0');
    for (std::int64_t i = 0; i < m_position; ++i) {
        out[2 * i] = kDigits[m_buffer[i] >> 4];
        out[2 * i + 1] = kDigits[m_buffer[i] & 15];
    }
    return out;
}

// The fixed-size writers copy the value's bytes in memory order, which gives the little-endian
// record on a little-endian machine.
void CHexStream::WriteInt32(std::int32_t v) {
    WriteBytes(&v, 4);
}
void CHexStream::WriteInt64(std::int64_t v) {
    WriteBytes(&v, 8);
}
void CHexStream::WriteDouble(double v) {
    WriteBytes(&v, 8);
}

// All or nothing: when room is refused no byte is written and the position stays, with Reserve
// having marked the stream.
int CHexStream::WriteBytes(const void* bytes, int n) {
    if (n <= 0 || !bytes || !Reserve(n)) return 0;
    std::memcpy(m_buffer + m_position, bytes, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

// The length comes first and no terminator is stored. Null and empty text both become length 0, so
// they can't be told apart on reading.
void CHexStream::WriteString(const char* text) {
    const std::size_t n = text ? std::strlen(text) : 0;
    WriteInt32(static_cast<std::int32_t>(n));
    WriteBytes(text, static_cast<int>(n));
}

// A read that does not fit returns 0 and leaves the position where it is. An empty or null text
// therefore yields header 0, which ModeFor rejects.
std::int32_t CHexStream::ReadInt32() {
    std::int32_t v = 0;
    if (Remaining() < 4) return 0;
    std::memcpy(&v, m_buffer + m_position, 4);
    m_position += 4;
    return v;
}

std::int64_t CHexStream::ReadInt64() {
    std::int64_t v = 0;
    if (Remaining() < 8) return 0;
    std::memcpy(&v, m_buffer + m_position, 8);
    m_position += 8;
    return v;
}

double CHexStream::ReadDouble() {
    double v = 0;
    if (Remaining() < 8) return 0;
    std::memcpy(&v, m_buffer + m_position, 8);
    m_position += 8;
    return v;
}

char* CHexStream::ReadString() {
    const std::int32_t n = ReadInt32();
    if (n <= 0) return nullptr;
    // A length beyond the end is cut to the bytes that remain: 100 with 10 bytes left copies 10.
    const std::int64_t copied = std::min<std::int64_t>(n, Remaining());
    auto* text = static_cast<char*>(QF_ALLOC(static_cast<std::uint64_t>(copied) + 1));
    if (!text) { // refused (reported): the text is skipped
        // Moving past the text keeps the next read aligned with the record.
        m_position += copied;
        return nullptr;
    }
    if (copied > 0) std::memcpy(text, m_buffer + m_position, static_cast<std::size_t>(copied));
    m_position += copied;
    return text;
}

int CHexStream::ReadBytes(void* buffer, int n) {
    if (!buffer || n <= 0) return 0;
    const int copied = static_cast<int>(std::min<std::int64_t>(n, Remaining()));
    if (copied > 0) std::memcpy(buffer, m_buffer + m_position, static_cast<std::size_t>(copied));
    m_position += copied;
    return copied;
}

std::int64_t CHexStream::Seek(std::int64_t offset, int origin) {
    switch (origin) {
        case 0:
            m_position = offset;
            break;
        case 1:
            m_position += offset;
            break;
        case 2:
            m_position = m_size + offset;
            break;
        default:
            break;
    }
    return m_position;
}

namespace {
// zlib's own state comes from the C heap, so this function and ZFree have to stay a matching pair.
voidpf ZAlloc(voidpf, uInt count, uInt size) {
    return std::calloc(count, size);
}
void ZFree(voidpf, voidpf block) {
    std::free(block);
}
} // namespace

CHexStream* CHexStream::Decompress() {
    std::int64_t n = 0;
    // The length is taken as unsigned, so values with the top bit set do not turn negative, and it
    // is then cut to what remains. When it is 0, or the position is already at the end, the whole
    // buffer from byte 0 is the input.
    if (m_position < m_size) n = static_cast<std::uint32_t>(ReadInt32());
    const std::uint8_t* input;
    std::int64_t inputSize;
    if (n != 0) {
        n = std::min(n, Remaining());
        input = m_buffer + m_position;
        inputSize = n;
        m_position += n;
    } else {
        input = m_buffer;
        inputSize = m_size;
        m_position = m_size;
    }
    g_DebugConsole->Output("ZDecompressStream %d\n", static_cast<int>(n));
    z_stream z{};
    z.zalloc = &ZAlloc;
    z.zfree = &ZFree;
    if (inflateInit(&z) != Z_OK) return nullptr;
    auto* out = new CHexStream(0);
    constexpr int kChunk = 16384;
    unsigned char chunk[kChunk];
    bool ok = false, ended = false;
    std::int64_t offset = 0;
    // Input goes to zlib in pieces of up to 16384 bytes until the end marker is seen or the input
    // runs out.
    while (!ended && offset < inputSize) {
        const int take = static_cast<int>(std::min<std::int64_t>(kChunk, inputSize - offset));
        z.next_in = const_cast<Bytef*>(input + offset);
        z.avail_in = static_cast<uInt>(take);
        offset += take;
        bool failed = false;
        do {
            z.next_out = chunk;
            z.avail_out = kChunk;
            const int r = inflate(&z, Z_NO_FLUSH);
            if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_STREAM_ERROR) {
                failed = true;
                break;
            }
            out->WriteBytes(chunk, kChunk - static_cast<int>(z.avail_out));
            if (r == Z_STREAM_END) {
                ended = true;
                break;
            }
        } while (z.avail_out == 0);
        if (failed) break;
    }
    // Input that stops before zlib's end marker counts as a failure, so the caller gets null and
    // not a partial result.
    ok = ended && !out->m_refused; // a stream refused room (reported) holds part of the bytes only
    inflateEnd(&z);
    if (!ok) {
        delete out;
        return nullptr;
    }
    g_DebugConsole->Output("Done ZDecompressStream\n");
    // Writing left the position at the end; it goes back to 0 so the caller can read at once. The
    // caller owns the returned stream and must delete it.
    out->m_position = 0;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Values and containers

void Ds_WriteValue(CHexStream& s, const RValue& v) {
    WriteValueAt(s, v, 0);
}

void Ds_ReadValue(CHexStream& s, int mode, RValue& v) {
    ReadValueAt(s, mode, v, 0);
}

// Header, count, then the values in index order, which is the order DsList_ReadText takes them
// back.
std::string DsList_WriteText(const CDS_List& list) {
    CHexStream s;
    s.WriteInt32(303);
    s.WriteInt32(list.count);
    for (int i = 0; i < list.count; ++i) Ds_WriteValue(s, list.items[i]);
    return s.ToHex();
}

std::string DsStack_WriteText(const CDS_Stack& stack) {
    CHexStream s;
    s.WriteInt32(103);
    s.WriteInt32(stack.count);
    for (int i = 0; i < stack.count; ++i) Ds_WriteValue(s, stack.items[i]);
    return s.ToHex();
}

std::string DsQueue_WriteText(const CDS_Queue& queue) {
    CHexStream s;
    s.WriteInt32(203);
    // The order is tail, head, capacity, and the reader relies on it. Every slot up to capacity is
    // written, not just those between head and tail, because the indices refer to slot numbers.
    s.WriteInt32(queue.tail);
    s.WriteInt32(queue.head);
    s.WriteInt32(queue.capacity);
    for (int i = 0; i < queue.capacity; ++i) Ds_WriteValue(s, queue.items[i]);
    return s.ToHex();
}

std::string DsMap_WriteText(const CDS_Map& map) {
    CHexStream s;
    s.WriteInt32(403);
    s.WriteInt32(map.count);
    for (DsMapNode* n = map.First(); n; n = map.Next(n)) {
        Ds_WriteValue(s, n->key);
        Ds_WriteValue(s, n->value);
    }
    return s.ToHex();
}

std::string DsPriority_WriteText(const CDS_Priority& pq) {
    CHexStream s;
    s.WriteInt32(503);
    s.WriteInt32(pq.count);
    // All priorities come first and then all values, so the reader needs two loops as well; they
    // are not interleaved pairs.
    for (int i = 0; i < pq.count; ++i) Ds_WriteValue(s, pq.priorities[i]);
    for (int i = 0; i < pq.count; ++i) Ds_WriteValue(s, pq.values[i]);
    return s.ToHex();
}

std::string DsGrid_WriteText(const CDS_Grid& grid) {
    CHexStream s;
    s.WriteInt32(603);
    s.WriteInt32(grid.width);
    s.WriteInt32(grid.height);
    // A grid with a side of 0 or less has no cells, whatever the other side says.
    if (grid.cells)
        for (int x = 0; x < grid.width; ++x)
            for (int y = 0; y < grid.height; ++y) Ds_WriteValue(s, *grid.Cell(x, y));
    return s.ToHex();
}

// The header and count are checked before the list is resized, so a rejected text returns false
// with the list untouched. ReadInto then fills each new slot. The other readers with a legacy flag
// follow the same steps.
bool DsList_ReadText(CDS_List& list, const char* text, bool legacy) {
    CHexStream s;
    s.ReadHex(text);
    const int mode = ModeFor(s.ReadInt32(), HDR_LIST, legacy);
    if (mode < 0) return false;
    const std::int32_t n = s.ReadInt32();
    if (!CountFits(s, n) || !list.SetCountExact(n)) return false;
    for (int i = 0; i < n; ++i) ReadInto(s, mode, list.items[i], list, DS_KIND_LIST);
    return true;
}

bool DsStack_ReadText(CDS_Stack& stack, const char* text, bool legacy) {
    CHexStream s;
    s.ReadHex(text);
    const int mode = ModeFor(s.ReadInt32(), HDR_STACK, legacy);
    if (mode < 0) return false;
    const std::int32_t n = s.ReadInt32();
    if (!CountFits(s, n) || !stack.SetCountExact(n)) return false;
    for (int i = 0; i < n; ++i) ReadInto(s, mode, stack.items[i], stack, DS_KIND_STACK);
    return true;
}

bool DsQueue_ReadText(CDS_Queue& queue, const char* text, bool legacy) {
    CHexStream s;
    s.ReadHex(text);
    const int mode = ModeFor(s.ReadInt32(), HDR_QUEUE, legacy);
    if (mode < 0) return false;
    const std::int32_t tail = s.ReadInt32();
    const std::int32_t head = s.ReadInt32();
    const std::int32_t slots = s.ReadInt32();
    // head <= tail <= slots, or the queue's operations would reach outside its slots.
    if (!CountFits(s, slots) || head < 0 || head > tail || tail > slots || !queue.SetSlotsExact(slots)) return false;
    queue.tail = tail;
    queue.head = head;
    // Only the live slots keep what the record holds. The queue treats the others as free: the
    // collector does not mark them, and an enqueue or the compaction after dequeues writes over
    // them without a release, so a text or an array kept there would leak or be freed under it.
    for (int i = 0; i < slots; ++i) {
        if (i >= head && i < tail) {
            ReadInto(s, mode, queue.items[i], queue, DS_KIND_QUEUE);
            continue;
        }
        RValue dead;
        dead.InitUndefined();
        // A free slot's value is read and thrown away, since its bytes must be consumed to reach
        // the next slot. With 8 slots, head 2 and tail 5, slots 2, 3 and 4 are kept and the other
        // five are discarded.
        Ds_ReadValue(s, mode, dead);
        dead.Release();
    }
    return true;
}

bool DsPriority_ReadText(CDS_Priority& pq, const char* text, bool legacy) {
    CHexStream s;
    s.ReadHex(text);
    const int mode = ModeFor(s.ReadInt32(), HDR_PRIORITY, legacy);
    if (mode < 0) return false;
    const std::int32_t n = s.ReadInt32();
    // Each entry needs two values, a priority and a value, hence the 2: a count of 3 requires at
    // least 24 bytes.
    if (!CountFits(s, n, 2) || !pq.SetCountExact(n)) return false;
    for (int i = 0; i < n; ++i) ReadInto(s, mode, pq.priorities[i], pq, DS_KIND_PRIORITY);
    for (int i = 0; i < n; ++i) ReadInto(s, mode, pq.values[i], pq, DS_KIND_PRIORITY);
    return true;
}

bool DsGrid_ReadText(CDS_Grid& grid, const char* text, bool legacy) {
    CHexStream s;
    s.ReadHex(text);
    const int mode = ModeFor(s.ReadInt32(), HDR_GRID, legacy);
    if (mode < 0) return false;
    const std::int32_t w = s.ReadInt32();
    const std::int32_t h = s.ReadInt32();
    // The product is formed in 64 bits, as 70000 by 70000 would not fit in 32. A side of 0 or less
    // gives no cells, and the loop condition then skips the walk over x altogether.
    const std::int64_t cells = (w > 0 && h > 0) ? static_cast<std::int64_t>(w) * h : 0;
    if (!CountFits(s, cells) || !grid.SetSize(w, h)) return false;
    for (int x = 0; x < w && cells > 0; ++x)
        for (int y = 0; y < h; ++y) ReadInto(s, mode, *grid.Cell(x, y), grid, DS_KIND_GRID);
    return true;
}

namespace {
// Hex digit run [p, end) decoded as bytes; a lone last digit is dropped.
std::string HexBytes(const char* p, const char* end) {
    // Decoding stops at the first pair that is not hexadecimal and keeps the bytes before it.
    std::string out;
    for (; end - p >= 2; p += 2) {
        const int hi = HexDigit(p[0]), lo = HexDigit(p[1]);
        if (hi < 0 || lo < 0) break;
        out.push_back(static_cast<char>(hi << 4 | lo));
    }
    return out;
}

// 16 digits, most significant byte first; fewer digits are the high bytes, the rest zero.
double HexNumber(const char* p, const char* end) {
    // The digits spell the bits of a double. "3FF" collects 0x3FF from 3 digits, is shifted left
    // by 4 * 13 = 52 bits to 0x3FF0000000000000, and so reads as 1.0.
    std::uint64_t bits = 0;
    int digits = 0;
    for (; p < end && digits < 16; ++p) {
        const int d = HexDigit(*p);
        if (d < 0) break;
        bits = bits << 4 | static_cast<std::uint64_t>(d);
        ++digits;
    }
    // No digits is handled apart because shifting a 64-bit value by 64 is undefined.
    if (digits == 0)
        bits = 0;
    else if (digits < 16)
        bits <<= 4 * (16 - digits);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

// Entries have the form type:key:value and are separated by commas. Bit 0 of the type marks a text
// key and bit 1 a text value; "1:6162:3FF" maps "ab" to 1.0. The first malformed entry ends the
// loop, and the entries before it stay in the map.
void ReadOlderMapText(CDS_Map& map, const char* text) {
    // The proxy stays rooted while entries are added. The pop at the end tests the same condition,
    // so pushes and pops balance.
    if (map.proxy) GC_PushLocalRoot(map.proxy);
    const char* p = text;
    while (*p) {
        const int type = *p - '0';
        if (type < 0 || type > 3 || p[1] != ':') break;
        const char* keyStart = p + 2;
        const char* keyEnd = std::strchr(keyStart, ':');
        if (!keyEnd) break;
        const char* valueStart = keyEnd + 1;
        const char* valueEnd = valueStart + std::strcspn(valueStart, ",");
        RValue key, value;
        key.InitUndefined();
        value.InitUndefined();
        if (type & 1)
            key.SetString(HexBytes(keyStart, keyEnd).c_str());
        else
            key.InitNumber(HexNumber(keyStart, keyEnd));
        if (type & 2)
            value.SetString(HexBytes(valueStart, valueEnd).c_str());
        else
            value.InitNumber(HexNumber(valueStart, valueEnd));
        map.Append(key, value, DsMap_KeyHash(key));
        key.Release();
        value.Release();
        // The last entry has no comma after it. A trailing comma is also fine, as the loop then
        // finds the terminator and stops.
        if (!*valueEnd) break;
        p = valueEnd + 1;
    }
    if (map.proxy) GC_PopLocalRoots(1);
}
} // namespace

bool DsMap_ReadText(CDS_Map& map, const char* text) {
    // The map is emptied before anything is checked, so a false return leaves it empty.
    map.Clear();
    if (!text || !text[0] || !text[1]) return false;
    // In a hexadecimal record the second character is a digit, so a colon there identifies the
    // older text.
    if (text[1] == ':') {
        ReadOlderMapText(map, text);
        return true;
    }
    CHexStream s;
    s.ReadHex(text);
    const int mode = ModeFor(s.ReadInt32(), HDR_MAP, false);
    if (mode < 0) return false;
    const std::int32_t n = s.ReadInt32();
    if (!CountFits(s, n, 2)) return false;
    for (int i = 0; i < n; ++i) {
        RValue key, value;
        key.InitUndefined();
        value.InitUndefined();
        // The key must be read before its value, as DsMap_WriteText wrote them. Both locals are
        // released on each pass once Add has been given them.
        Ds_ReadValue(s, mode, key);
        Ds_ReadValue(s, mode, value);
        map.Add(key, value);
        key.Release();
        value.Release();
    }
    return true;
}
