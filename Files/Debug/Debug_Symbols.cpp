// Source lines of compiled code, the game-data and debug-symbol packets, and the disassembler.
#include "Files/Debug/Debug_Symbols.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Console.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/Function.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/TimeLine.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "uilayer/UILayer_Chunk.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// One stretch of the source: it begins at code point position and runs up to the next entry's
// position. file is null until a directive has been met.
struct LineMapEntry {
    std::int32_t position;
    std::int32_t line;
    const std::string* file;
};
// The entries point into files of the same map, so a map is used in place by reference; the
// entries of a copy would still point at the original's strings.
struct LineMap {
    std::vector<LineMapEntry> entries; // the closing entry last
    std::vector<std::string> files;
};

// Keyed by the address of a source text, not by its characters: whatever stands at that address
// gets the same map until VMDebugInfo_FreeLineMaps runs. Adding a map leaves references to the
// others valid, since an unordered_map does not move its elements.
std::unordered_map<const char*, LineMap>& LineMaps() {
    static std::unordered_map<const char*, LineMap> maps;
    return maps;
}
// Freeing the maps does not reset this, so a text that is mapped again afterwards counts twice.
int s_lineMapsBuilt = 0;

// Bytes of the UTF-8 sequence that starts with lead (1 for a stray continuation byte).
int Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The byte offsets of every code point, the terminating zero's offset last.
std::vector<std::size_t> CodePoints(const char* text) {
    // For "aé" (three bytes) the result is {0, 1, 3}: code point n starts at byte at[n], and
    // size() - 1 is the number of code points. An empty text gives {0}, so that subtraction cannot
    // wrap.
    std::vector<std::size_t> at;
    std::size_t i = 0;
    while (text[i]) {
        at.push_back(i);
        const int n = Utf8Length(static_cast<unsigned char>(text[i]));
        // Stepping byte by byte stops at the terminating zero even inside a sequence, so a cut-off
        // last character cannot carry i past the end.
        for (int k = 0; k < n && text[i]; ++k) ++i;
    }
    at.push_back(i);
    return at;
}

// Line breaks count as blank, so a directive's file name ends with its line at the latest.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Builds the map on the first request by opening an entry at each newline. For "a\nb" the entries
// are {0, 1}, {1, 2} and the closing {3, 2}: a newline already belongs to the line it opens.
const LineMap& MapFor(const char* source) {
    auto found = LineMaps().find(source);
    if (found != LineMaps().end()) return found->second;
    ++s_lineMapsBuilt;
    LineMap& map = LineMaps()[source];
    const std::vector<std::size_t> at = CodePoints(source);
    const std::size_t points = at.size() - 1;
    std::size_t newlines = 0;
    for (std::size_t p = 0; p < points; ++p) newlines += source[at[p]] == '\n';
    map.files.reserve(newlines); // file names stay where they are: entries point at them
    // One entry per newline, plus the opening and the closing one.
    map.entries.reserve(newlines + 2);
    map.entries.push_back({0, 1, nullptr});
    int line = 1;
    const std::string* file = nullptr;
    for (std::size_t p = 0; p < points; ++p) {
        if (source[at[p]] != '\n') continue;
        // A directive stands one character after the newline.
        if (p + 2 < points && std::strncmp(source + at[p + 2], "#line ", 6) == 0) {
            // Behind the six characters of "#line " come the file name, up to the first blank, and
            // then the line number.
            const char* s = source + at[p + 2] + 6;
            while (*s == ' ' || *s == '\t') ++s;
            const char* nameStart = s;
            while (*s && !IsBlank(*s)) ++s;
            map.files.emplace_back(nameStart, std::size_t(s - nameStart));
            file = &map.files.back();
            while (*s == ' ' || *s == '\t') ++s;
            // One less than the number given, because the entry below adds one: with 10 in the
            // directive, this newline's entry says 10 and the next newline's says 11.
            line = std::atoi(s) - 1;
        }
        map.entries.push_back({std::int32_t(p), line + 1, file});
        ++line;
    }
    // Marks where the last stretch ends. The lookup reads only its position, not its line or file.
    map.entries.push_back({std::int32_t(points), line, nullptr});
    return map;
}

// Borrowed from the caller of VMCode_SetExpressionStrings, who must keep the array alive until
// another one or null is set.
const std::string* s_expressionStrings = nullptr;
std::size_t s_expressionStringCount = 0;

// opcode is the top byte of the instruction word and immediate its signed low half, which matters
// for opcode 255 alone.
const char* OpcodeName(int opcode, int immediate) {
    switch (opcode) {
        case 5:
            return "popv";
        case 7:
            return "conv";
        case 8:
            return "mul";
        case 9:
            return "div";
        case 10:
            return "rem";
        case 11:
            return "mod";
        case 12:
            return "add";
        case 13:
            return "sub";
        case 14:
            return "and";
        case 15:
            return "or";
        case 16:
            return "xor";
        case 17:
            return "neg";
        case 18:
            return "not";
        case 19:
            return "shl";
        case 20:
            return "shr";
        case 21:
            return "set";
        case 69:
            return "pop";
        case 128:
            return "pushv";
        case 132:
            return "push.i";
        case 134:
            return "dup";
        // 153 (0x99) and 217 (0xD9) differ only in bit 0x40, the bit that makes the disassembler
        // look for an operand behind the word.
        case 153:
        case 217:
            return "call";
        case 156:
            return "ret";
        case 157:
            return "exit";
        case 158:
            return "popz";
        case 182:
            return "b";
        case 183:
            return "bt";
        case 184:
            return "bf";
        case 186:
            return "pushenv";
        case 187:
            return "popenv";
        case 192:
            return "push";
        case 193:
            return "push.l";
        case 194:
            return "push.g";
        case 195:
            return "push.b";
        case 255: {
            static const char* const k[] = {"pushref",   "isnullish",  "restorearef", "savearef",
                                            "setstatic", "isstaticok", "setowner",    "pushac",
                                            "popaf",     "pushaf",     "chkindex"};
            // The immediate picks the name from the end of the list: -11 gives k[0], "pushref",
            // and -1 gives k[10], "chkindex".
            if (immediate >= -11 && immediate <= -1) return k[immediate + 11];
            return "break";
        }
        default:
            return "unknown";
    }
}

const char* TypeSuffix(int t) {
    switch (t) {
        case 0:
            return ".d";
        case 1:
            return ".f";
        case 2:
            return ".i";
        case 3:
            return ".l";
        case 4:
            return ".b";
        case 5:
            return ".v";
        case 6:
            return ".s";
        case 7:
            return ".ds";
        case 8:
            return ".~";
        case 9:
            return ".u";
        case 15:
            return ".e";
        default:
            return "";
    }
}

// Adds nothing when the column is already reached or passed, so long names push the rest of the
// line to the right instead of being cut.
void Pad(std::string& line, int& column, int to) {
    while (column < to) line += ' ', ++column;
}

} // namespace

// The entries have to be in ascending order of codeOffset, as the scan stops at the first one
// beyond offset. With offsets 0, 8 and 20, offset 12 finds the entry at 8. The result points into
// table and lives no longer than it.
const VMDebugLineEntry* VMDebugInfo_FindEntry(const std::uint8_t* table, std::size_t bytes, std::int32_t offset) {
    if (!table || bytes < 4) return nullptr;
    std::uint32_t words;
    std::memcpy(&words, table, 4);
    // The smaller of the stated count and what fits in memory: a first word of 6 states 3 entries,
    // but a table of 20 bytes has room for (20 - 4) / 8 = 2.
    const std::size_t entries = std::min<std::size_t>(words / 2, (bytes - 4) / 8);
    const auto* list = reinterpret_cast<const VMDebugLineEntry*>(table + 4);
    const VMDebugLineEntry* found = nullptr;
    for (std::size_t i = 0; i < entries; ++i) {
        if (list[i].codeOffset > offset) break;
        found = &list[i];
    }
    return found;
}

// Binary search for the stretch that holds the position. file is left untouched when no directive
// covers it, so the caller sets its default beforehand.
int VMDebugInfo_GetLineNumber(const VMDebugLineEntry* entry, const char* source, std::string* file) {
    if (!entry || !source) return -1;
    const LineMap& map = MapFor(source);
    const std::int32_t p = entry->sourcePosition;
    std::size_t lo = 0, hi = map.entries.size() - 1; // the closing entry is excluded
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (map.entries[mid + 1].position <= p)
            lo = mid + 1;
        else if (map.entries[mid].position > p)
            hi = mid;
        else {
            lo = mid;
            break;
        }
    }
    // Catches positions outside the text: a negative one leaves lo at the first entry, and one at
    // or past the end drives lo up to the closing entry.
    if (lo >= map.entries.size() - 1 || map.entries[lo].position > p || map.entries[lo + 1].position <= p) return -1;
    if (file && map.entries[lo].file) *file = *map.entries[lo].file;
    return map.entries[lo].line;
}

// Reads the text directly, without the line map. The result may lie in a static buffer that the
// next call overwrites, so a caller who wants to keep it copies it.
const char* VMDebugInfo_GetSourceLine(const VMDebugLineEntry* entry, const char* source) {
    static char line[256];
    if (!entry || !source) return "<unknown source line>";
    const std::vector<std::size_t> at = CodePoints(source);
    const std::size_t points = at.size() - 1;
    if (points == 0) return "";
    const std::int32_t position = entry->sourcePosition; // (a copy: no reference to a packed field)
    // Unlike the line lookup, this clamps: a negative position shows the first line, and one past
    // the end shows the line of the last code point.
    const std::size_t p = std::min<std::size_t>(std::size_t(std::max(position, 0)), points - 1);
    std::size_t start = 0;
    for (std::size_t k = 0; k < p; ++k)
        if (source[at[k]] == '\n') start = at[k + 1];
    // Stops at 255 bytes to leave room in the buffer for the terminating zero.
    std::size_t n = 0;
    while (source[start + n] && source[start + n] != '\n' && n < 255) ++n;
    std::memcpy(line, source + start, n);
    line[n] = 0;
    return line;
}

int VMDebugInfo_LineMapsBuilt() {
    return s_lineMapsBuilt;
}

// Invalidates every reference MapFor has returned; the next lookup builds its map anew.
void VMDebugInfo_FreeLineMaps() {
    LineMaps().clear();
}

// Only the name is kept; function and argc are there because Function_GetEntry fills them too. The
// name starts as null, which is what remains if the call sets none.
const char* Debug_BuiltinName(int index) {
    const char* name = nullptr;
    BuiltinFunction function = nullptr;
    int argc = 0;
    Function_GetEntry(index, &name, &function, &argc);
    return name;
}

// The disassembler advances by this size, so a wrong value here would make it read operand bytes
// as the next instruction.
int VMType_Size(int type) {
    switch (type) {
        case 0:
        case 3:
            return 8;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
            return 4;
        default:
            return 0;
    }
}

void VMCode_SetExpressionStrings(const std::string* strings, std::size_t count) {
    s_expressionStrings = strings;
    // A null array forces the count to 0, so the bounds check on the count alone is enough to keep
    // the null pointer from being indexed.
    s_expressionStringCount = strings ? count : 0;
}

// Decodes word by word, each followed by 0, 4 or 8 operand bytes. Fewer than four bytes left at
// the end are ignored.
std::string VMCode_DisassembleText(const std::uint8_t* code, std::size_t length, std::uint64_t address) {
    std::string text;
    char cell[4096];
    std::size_t offset = 0;
    while (offset + 4 <= length) {
        std::uint32_t w;
        std::memcpy(&w, code + offset, 4);
        // Top byte opcode, next byte two type nibbles, low half the immediate. 0x840F0005 splits
        // into opcode 132, type1 15, type2 0 and immediate 5, and prints as "push.i.e" with
        // operand 5.
        const int opcode = int(w >> 24), t = int((w >> 16) & 0xFF), type1 = t & 0xF, type2 = t >> 4;
        const int immediate = std::int16_t(w & 0xFFFF);
        const int operandBytes = (opcode & 0x40) ? VMType_Size(type1) : 0;
        // An operand cut off by the end of the code is not read.
        if (offset + 4 + std::size_t(operandBytes) > length) break;
        std::string line;
        std::snprintf(cell, sizeof cell, "[%08x] %08x : ", std::uint32_t(address + offset), std::uint32_t(offset));
        line += cell;
        // A running count, not the true text column: the prefix takes 22 characters but counts as
        // 11. The difference is the same on each line, so the columns still line up.
        int column = 11;
        for (int b = 0; b < 4 + operandBytes; ++b) {
            std::snprintf(cell, sizeof cell, "%02x", code[offset + std::size_t(b)]);
            line += cell;
            column += 2;
        }
        // The longest instruction, 4 + 8 bytes, reaches 11 + 24 = 35, which leaves one space
        // before the name.
        Pad(line, column, 36);
        const char* name = OpcodeName(opcode, immediate);
        line += name;
        column += int(std::strlen(name));
        // Bits 0x80 and 0x20 of the opcode choose the suffixes: 0x80 alone shows one type, neither
        // shows both nibbles, and opcodes with 0x20 set, such as the branches, show none.
        if ((opcode & 0xA0) == 0x80) {
            line += TypeSuffix(t);
            column += 2;
        } else if ((opcode & 0xA0) == 0) {
            line += TypeSuffix(type1);
            line += TypeSuffix(type2);
            column += 4;
        }
        Pad(line, column, 46);
        const std::uint8_t* operand = code + offset + 4;
        std::uint32_t v32 = 0;
        if (operandBytes == 4) std::memcpy(&v32, operand, 4);
        // Tested before the operand bit because 132 (0x84) lacks that bit: its value sits in the
        // instruction word itself.
        if (opcode == 132) {
            std::snprintf(cell, sizeof cell, "%d", immediate);
            line += cell;
        } else if (opcode & 0x40) {
            switch (type1) {
                case 0: {
                    double d;
                    std::memcpy(&d, operand, 8);
                    std::snprintf(cell, sizeof cell, "%f", d);
                    break;
                }
                case 1: {
                    float f;
                    std::memcpy(&f, operand, 4);
                    std::snprintf(cell, sizeof cell, "%f", double(f));
                    break;
                }
                case 2: {
                    // Only a 217 call with an operand below 100000 is looked up by name; without a
                    // name the number is printed.
                    const char* fn = opcode == 217 && v32 < 100000 ? Debug_BuiltinName(int(v32)) : nullptr;
                    if (fn)
                        std::snprintf(cell, sizeof cell, "%s", fn);
                    else
                        std::snprintf(cell, sizeof cell, "%d", std::int32_t(v32));
                    break;
                }
                case 3: {
                    std::int64_t l;
                    std::memcpy(&l, operand, 8);
                    std::snprintf(cell, sizeof cell, "%" PRId64, l);
                    break;
                }
                case 4:
                    std::snprintf(cell, sizeof cell, "%s", v32 == 1 ? "true" : "false");
                    break;
                case 5:
                    // 0x20000003 names slot 3, while 0x60000003, with bit 30 set as well, names
                    // slot VARIABLE_SLOT_BASE + 3.
                    if (v32 & (1u << 29)) {
                        // The slot's low 27 bits; bit 30 marks the slots of named variables.
                        const int slot = int(v32 & 0x07FFFFFFu) + ((v32 & (1u << 30)) ? VARIABLE_SLOT_BASE : 0);
                        const char* var = Variable_GetSlotName(nullptr, slot);
                        std::snprintf(cell, sizeof cell, "$%s$", var ? var : "<unknown variable>");
                    } else {
                        std::snprintf(cell, sizeof cell, "$unknown$");
                    }
                    break;
                case 6: {
                    // The string table's offsets lead to each text's length word: the text follows it.
                    const char* s = DataFile_StringAt(int(v32));
                    // The snprintf limit cuts a text longer than the cell, so long strings appear
                    // shortened and without their closing quote.
                    std::snprintf(cell, sizeof cell, "\"%s\"", s ? s : "");
                    break;
                }
                case 7: {
                    const char* s = v32 < s_expressionStringCount ? s_expressionStrings[v32].c_str() : "";
                    std::snprintf(cell, sizeof cell, "\"%s\"", s);
                    break;
                }
                case 15:
                    std::snprintf(cell, sizeof cell, "%d", immediate);
                    break;
                default:
                    cell[0] = 0;
                    break;
            }
            line += cell;
        } else if (opcode & 0x20) {
            // A signed 23-bit distance in words, counted from this instruction's own start.
            // 0x7FFFFE has bit 22 set and becomes -2, so at offset 0x10 the target printed is 0x10
            // - 8 = 0x08.
            std::int32_t delta = std::int32_t(w & 0x7FFFFF);
            if (delta & 0x400000) delta -= 0x800000;
            std::snprintf(cell, sizeof cell, "0x%08x", std::uint32_t(std::int64_t(offset) + std::int64_t(delta) * 4));
            line += cell;
        }
        line += '\n';
        text += line;
        offset += 4 + std::size_t(operandBytes);
    }
    return text;
}

void VMCode_Disassemble(const char*, const std::uint8_t* code, std::size_t length, tagIConsole* console) {
    if (!console) return;
    const std::string text = VMCode_DisassembleText(code, length, reinterpret_cast<std::uintptr_t>(code));
    std::size_t at = 0;
    // Sends the text to the console one line per call. Each line of the text ends in a newline, so
    // find succeeds on every pass and at ends up exactly at the size.
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        console->Output("%s\n", text.substr(at, end - at).c_str());
        at = end + 1;
    }
}

// Sends the debug image unchanged, or a single zero word when none is loaded.
void Debug_WriteSymbols(DbgWriter& out) {
    out.Header(-1);
    const std::vector<std::uint8_t>& image = g_DataFileState.debugImage;
    if (image.empty())
        out.U32(0);
    else
        out.Raw(image.data(), image.size());
    out.Finish();
}

namespace {
// Where a unit's code bytes lie, as the debugger sends breakpoints back: a unit of byte code's
// own copy of its code; 0 and 0 for compiled code, which has no code bytes to break in.
struct CodeSpan {
    // end is one past the last code byte.
    std::uint64_t start = 0, end = 0;
};
// The addresses are those of the unit's buffer in this process and hold only as long as that
// buffer is neither moved nor freed.
CodeSpan SpanOf(CCode* code) {
    const VMBuffer* b = code ? CCode_ByteCode(code) : nullptr;
    if (!b || b->code.empty()) return {};
    const auto start = reinterpret_cast<std::uintptr_t>(b->code.data());
    return {start, start + b->code.size()};
}

// The name of the n-th instance creation code from the debug information, or null.
const char* InstanceCodeName(std::uint32_t n) {
    // Two steps lead to the name: word n of the instance list gives an offset into the debug
    // image, and the word at that offset gives the offset of the text. A zero at either step means
    // no name.
    const DataFileState& d = g_DataFileState;
    if (n >= d.debugInstanceCount) return nullptr;
    const std::uint32_t size = std::uint32_t(d.debugImage.size());
    const std::uint32_t holder = DataFile_U32(d.debugInstances + 4 * std::size_t(n));
    // The size test has to come first, since size - 4 is unsigned and would wrap for a smaller
    // image. In an image of 100 bytes the last offset accepted is 96, where four bytes still fit.
    if (size < 4 || holder == 0 || holder > size - 4) return nullptr;
    const std::uint32_t at = DataFile_U32(d.debugImage.data() + holder);
    if (at == 0 || at >= size) return nullptr;
    const char* text = reinterpret_cast<const char*>(d.debugImage.data() + at);
    // The text counts only if its terminating zero lies within the image, so that callers can read
    // it as a C string.
    return std::memchr(text, 0, size - at) ? text : nullptr;
}
} // namespace

// The callback has no captures, so its state travels through the context pointer as a Table. The
// count is not known until the walk is over and is patched in afterwards.
std::uint32_t Debug_WriteCodeTable(DbgWriter& out, std::uint32_t nameStart) {
    struct Table {
        DbgWriter* out;
        std::uint32_t nameStart, written;
    } table{&out, nameStart, 0};
    const std::size_t count = out.Placeholder();
    UILayer_ForEachChunkInstance(
        [](std::int32_t id, std::int32_t slot, void* context) {
            Table& t = *static_cast<Table*>(context);
            CCode* code = Code_Get(slot);
            // Skipped instances use up no name, because written, which also selects the name,
            // moves on only after a record has gone out.
            if (!code || code->index == -1 || id < 0) return;
            t.out->U32(std::uint32_t(code->index));
            t.out->U64(SpanOf(code).start);
            t.out->String(InstanceCodeName(t.nameStart + t.written));
            t.out->U32(std::uint32_t(id));
            ++t.written;
        },
        &table);
    out.Patch(count, table.written);
    return table.written;
}

void Debug_WriteGameData(DbgWriter& out) {
    out.Header(2);
    // Each section tag is a big-endian four-character code written as a little-endian word.
    auto tag = [&](const char(&t)[5]) {
        // "CODE" becomes the word 0x434F4445, so its bytes go out as E, D, O, C. The array
        // parameter of length 5 admits only four-character literals.
        out.U32(std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
                std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3])));
    };
    tag("VER_");
    out.U32(22);
    out.U32(0);
    tag("CODE");
    // The units as the list holds them (a unit joins it at its front).
    const std::size_t units = out.Placeholder();
    std::uint32_t unitCount = 0;
    for (const CCode* c = g_CodeList; c; c = c->next, ++unitCount) {
        out.U32(std::uint32_t(c->index));
        out.String(c->name);
    }
    out.Patch(units, unitCount);
    if (g_DebugConsole) g_DebugConsole->Output("%d code buffers added (%d)\n", int(unitCount), int(out.Size()));
    tag("OBJ_");
    // Gaps in the object numbering are skipped, so the count is patched in after the loop and each
    // record carries its own index.
    const std::size_t objects = out.Placeholder();
    std::uint32_t objectCount = 0;
    for (int i = 0; i < Object_Count(); ++i) {
        const CObject* o = Object_Find(i);
        if (!o) continue;
        out.U32(std::uint32_t(o->index));
        out.U32(o->flags);
        out.U32(std::uint32_t(o->spriteIndex));
        out.U32(std::uint32_t(o->maskIndex));
        out.U32(std::uint32_t(o->depth));
        out.U32(std::uint32_t(o->parentIndex));
        out.String(o->name);
        // Each object has a count for all 15 types, zero included: the type is not written, so the
        // order of the lists alone tells it.
        for (int type = 0; type <= 14; ++type) {
            std::vector<std::pair<int, CEvent*>> events;
            for (int k = 0; k < o->events.Capacity(); ++k) {
                const auto& entry = o->events.At(k);
                // The key holds the type in its upper 32 bits and the subtype in its lower:
                // 0x0000000300000001 is type 3, subtype 1. A hash of 0 marks an empty place in the
                // table.
                if (entry.hash == 0 || int(entry.key >> 32) != type || !entry.value || !entry.value->code) continue;
                events.emplace_back(int(std::uint32_t(entry.key)), entry.value);
            }
            // The table yields its entries in hash order; sorting gives the packet a fixed order
            // by subtype.
            std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            out.U32(std::uint32_t(events.size()));
            for (const auto& [subtype, event] : events) {
                out.U32(std::uint32_t(subtype));
                out.U32(std::uint32_t(event->code->index));
                out.U64(SpanOf(event->code).start);
                out.String(event->code->name);
            }
        }
        ++objectCount;
    }
    out.Patch(objects, objectCount);
    tag("SCRT");
    out.U32(std::uint32_t(Script_Count()));
    for (int i = 0; i < Script_Count(); ++i) {
        const CScript* s = Script_Get(i);
        if (!s) {
            // Unused scripts keep their place, so a record's position remains the script's index.
            out.U32(0xFFFFFFFFu);
            out.String("<unused>");
            continue;
        }
        // A compiled script has its code index and no code bytes (its addresses are 0).
        if (s->codeIndex != -1) {
            const CodeSpan span = SpanOf(s->code);
            // Clearing the top bit keeps an index from ever equalling the 0xFFFFFFFF marker. The
            // marker also tells the reader that no start and end address follow, only the name.
            out.U32(std::uint32_t(s->codeIndex) & 0x7FFFFFFFu);
            out.U64(span.start);
            out.U64(span.end);
        } else {
            out.U32(0xFFFFFFFFu);
        }
        out.String(s->name);
    }
    tag("FUNC");
    out.U32(std::uint32_t(Function_Count()));
    for (int i = 0; i < Function_Count(); ++i) {
        out.String(Debug_BuiltinName(i));
    }
    // The named globals follow the function names directly, under the same tag and with a count of
    // their own.
    const std::size_t globals = out.Placeholder();
    std::uint32_t named = 0;
    for (int k = 0; k < g_GlobalVariableCount; ++k) {
        const char* name = Variable_GetSlotName(g_GlobalObject, VARIABLE_SLOT_BASE + k);
        if (!name) continue;
        // Numbered by slot, not by order of writing: slot 2 is sent as 100002 even if slots 0 and
        // 1 have no name.
        out.S32(k + 100000);
        out.String(name);
        ++named;
    }
    out.Patch(globals, named);
    // One past the highest number a global can have here. It counts unnamed slots too: 40 globals
    // give 100040, however many were written.
    g_DebugNamedGlobalsBoundary = 100000 + g_GlobalVariableCount;
    tag("CCOD");
    out.U32(std::uint32_t(std::max(Room_Count(), 0)));
    std::uint32_t instanceCodes = 0; // counts the creation codes named by the debug information
    for (int r = 0; r < Room_Count(); ++r) {
        const CRoom* room = Room_Exists(r) ? Room_GetAsset(r) : nullptr;
        // A missing room still gets a full record, with an empty name, no code and no instances,
        // so that positions match room numbers.
        if (!room) {
            out.String("");
            out.U32(0xFFFFFFFFu);
            out.U32(0);
            continue;
        }
        out.String(Room_GetName(r));
        if (room->creationCode) {
            out.U32(std::uint32_t(room->creationCode->index));
            out.U64(SpanOf(room->creationCode).start);
        } else {
            // Without creation code the marker stands alone and no address follows it.
            out.U32(0xFFFFFFFFu);
        }
        const std::size_t count = out.Placeholder();
        std::uint32_t written = 0;
        for (const std::uint8_t* rec : room->instanceRecords) {
            if (!rec) continue;
            const std::int32_t slot = DataFile_I32(rec + 16), id = DataFile_I32(rec + 12);
            CCode* code = slot == -1 ? nullptr : Code_Get(slot);
            if (!code || id < 0) continue;
            out.U32(std::uint32_t(code->index));
            out.U64(SpanOf(code).start);
            // The counter runs on across all rooms, because the names form one list. It advances
            // only for records that are written, under the same tests as above, to stay in step
            // with that list.
            out.String(InstanceCodeName(instanceCodes++));
            out.U32(std::uint32_t(id));
            ++written;
        }
        out.Patch(count, written);
    }
    tag("UICC");
    // The UI instances continue the name list where the rooms stopped: after rooms with 3 and 2
    // records, the first name taken is entry 5. The room section therefore has to be written
    // first.
    Debug_WriteCodeTable(out, instanceCodes);
    tag("TMLN");
    out.U32(std::uint32_t(std::max(TimeLine_Count(), 0)));
    for (int t = 0; t < TimeLine_Count(); ++t) {
        const CTimeLine* line = TimeLine_Get(t);
        if (!line) {
            out.String("Unused");
            out.U32(0);
            continue;
        }
        out.String(TimeLine_GetName(t));
        out.U32(std::uint32_t(line->GetMomentCount()));
        for (int m = 0; m < line->GetMomentCount(); ++m) {
            const CEvent* e = line->GetMomentEvent(m);
            out.U32(std::uint32_t(line->GetMomentTime(m)));
            out.U32(e && e->code ? std::uint32_t(e->code->index) : 0xFFFFFFFFu);
            // The address is written even for a moment without code, as 0, so all moment records
            // have the same length, unlike those of scripts and rooms.
            out.U64(SpanOf(e ? e->code : nullptr).start);
        }
    }
    out.Finish();
}
