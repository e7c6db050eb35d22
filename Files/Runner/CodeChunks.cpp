// The inline chunks of the two passes and the bytecode fix-up readers (CODE, FUNC, VARI).
#include "Files/Debug/Debug_Symbols.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/EmbeddedImage_Chunk.h"
#include "Files/Particle/Particle_Chunk.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Code/Function.h"
#include "Files/Code/Interpreter.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Files/Runner/GameHeader.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// A count followed by count words, all inside the chunk; false (count 0) otherwise.
bool CodeChunks_CountedWords(std::uint8_t* chunk, std::uint32_t length, const char* what, std::uint32_t& count,
                             const std::uint8_t*& words) {
    const ChunkView view{chunk, length};
    // Both outputs are cleared before the check, so a refused chunk leaves the caller with an
    // empty list. DataFile_GlobalInitChunk and DataFile_GameEndChunk pass their state fields
    // straight in and depend on this.
    count = 0;
    words = nullptr;
    const std::uint64_t n = view.U32(0);
    if (!view.Has(0, 4) || !view.Has(4, n * 4)) {
        g_DebugConsole->Output("%s: the list of %u entries runs past its chunk (%u bytes)\n", what, unsigned(n),
                               length);
        return false;
    }
    count = std::uint32_t(n);
    // The words are not copied: the pointer leads into the image, which must stay in memory as
    // long as the list is used.
    words = chunk + 4;
    return true;
}

// Operand bytes that follow an instruction, from its top byte and type.
std::uint32_t CodeChunks_OperandSize(std::uint32_t instruction) {
    // Bit 0x40 of the top byte says that an operand follows; bits 16 to 19 hold the type that
    // decides its size. Without that bit the instruction is a single word.
    if (!((instruction >> 24) & 0x40)) return 0;
    return std::uint32_t(VMType_Size(int((instruction >> 16) & 0xF)));
}

// Indexed by the low five bits of an old instruction's top byte; the value is the operation number
// that replaces them. Indices 17 to 22 all give 21, so CodeChunks_Walk has to keep their
// difference elsewhere in the word.
const std::uint8_t kCodeChunksOldOperations[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                                   20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};

// Steps through [code, code + length); the old layout rewrites each instruction's operation.
void CodeChunks_Walk(std::uint8_t* code, std::uint32_t length, bool oldLayout) {
    for (std::uint32_t at = 0; at + 4 <= length;) {
        const std::uint32_t instruction = DataFile_U32(code + at);
        if (oldLayout) {
            const std::uint32_t top = instruction >> 24;
            const std::uint32_t operation = kCodeChunksOldOperations[top & 0x1F];
            // The top three bits of the top byte are flags and are carried over unchanged; only
            // the five operation bits are exchanged.
            std::uint32_t rewritten = (instruction & 0x00FFFFFF) | ((top & 0xE0) | operation) << 24;
            // The old operations that merge into 21 are told apart by a number put in bits 16 to
            // 23. For example 0x13000000 becomes 0x15030000: index 19 gives 21 (0x15), and 0x13 -
            // 0x10 gives 3.
            if (operation == 21) rewritten = (rewritten & 0xFF00FFFF) | ((top - 0x10) & 0xFF) << 16;
            DataFile_PutU32(code + at, rewritten);
        }
        // The step is taken from the word as it was read, not from the rewritten one, because the
        // rewrite may have replaced the type bits that give the operand's size.
        at += 4 + CodeChunks_OperandSize(instruction);
    }
}
// The data file's string at an index (its text after the length), or null.
const char* CodeChunks_String(int index) {
    const DataFileState& d = g_DataFileState;
    if (index < 0 || !d.stringList || std::uint32_t(index) >= d.stringCount || !g_DataFile.base) return nullptr;
    // The list holds offsets of length words, so the text starts 4 bytes later: an entry of 1000
    // has its length at 1000 and its text at 1004. The text is returned only if its terminator
    // also lies inside the file, so callers can read it as a plain C string.
    const std::uint32_t offset = DataFile_U32(d.stringList + 4 * std::size_t(index));
    if (offset < 4 || offset >= g_DataFile.size) return nullptr;
    const char* text = reinterpret_cast<const char*>(g_DataFile.base + offset + 4);
    return offset + 4 < g_DataFile.size && std::memchr(text, 0, g_DataFile.size - offset - 4) ? text : nullptr;
}

// Keeps the entry's byte code (when it has any) for the code units of its index.
void CodeChunks_KeepByteCode(std::uint32_t i, const std::uint8_t* entry, const std::uint8_t* code, std::uint32_t length,
                             bool newLayout) {
    if (length == 0) return;
    // Only the new layout's entry carries these fields: the start offset at byte 16, the locals at
    // 8 and the arguments at 10. The argument count is the low 13 bits, so a stored 0x8003 means 3
    // arguments. For the old layout all three are 0.
    const std::uint32_t start = newLayout ? DataFile_U32(entry + 16) : 0;
    const int locals = newLayout ? entry[8] | entry[9] << 8 : 0;
    const int arguments = newLayout ? (entry[10] | entry[11] << 8) & 0x1FFF : 0;
    const char* name = DataFile_String(DataFile_U32(entry));
    auto* buffer = new VMBuffer(code, length, start, locals, arguments);
    // The debug information beside the data file gives the unit its lines and its text, for the
    // debugger's line steps.
    buffer->lines = Code_GetEntry(int(i));
    // Needs the lines pointer set just above.
    buffer->lineBytes = Code_EntryBytes(buffer->lines);
    buffer->source = Code_GetSource(int(i));
    Script_SetByteCode(std::int32_t(i), buffer, name);
}
} // namespace

const char* DataFile_StringAt(int index) {
    return CodeChunks_String(index);
}

bool DataFile_StringChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    g_StartupLogConsole->Output("ID_STRG\n");
    std::uint32_t count;
    const std::uint8_t* list;
    if (!CodeChunks_CountedWords(chunk, length, "STRG", count, list)) return false;
    // The state changes only after the list has passed its check. CodeChunks_String reads these
    // two fields at each call, so the interpreter's string source follows whatever list is stored
    // here.
    g_DataFileState.stringCount = count;
    g_DataFileState.stringList = list;
    VM_SetStringSource(CodeChunks_String);
    return true;
}

// The walk hands over no empty chunks, so being called at all means that the file has a CODE chunk
// with data. Its entries are left to DataFile_CodeChunkWalk in the chunk pass.
bool DataFile_CodeChunkHeader(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    g_StartupLogConsole->Output("Code_Load()\n");
    // Scripts are natively compiled: the bytecode entries are not kept.
    g_DataFileState.codePresent = true;
    return true;
}

bool DataFile_CodeChunkWalk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    std::uint32_t count;
    const std::uint8_t* list;
    if (!CodeChunks_CountedWords(chunk, length, "CODE", count, list)) return false;
    // Byte code kept from an earlier load is dropped only once the new list is known to fit; a
    // refused chunk leaves it in place.
    Script_FreeByteCode();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = DataFile_U32(list + 4 * i);
        // Skipped entries still use up their index, because i is the number under which
        // Script_SetByteCode and the debug information know the code unit.
        if (offset == 0) continue;
        if (g_GameHeader.newLayout) {
            std::uint8_t* entry = DataFile_At(offset, 20);
            if (!entry) continue;
            const std::uint32_t codeLength = DataFile_U32(entry + 4);
            // The word at byte 12 is a signed distance counted from its own position. An entry at
            // 5000 holding -1012 has its code at 5000 + 12 - 1012 = 4000. The sum is signed and 64
            // bits wide, so a start before the file shows as negative before it is cast for the
            // range check.
            const std::int64_t start = std::int64_t(offset) + 12 + DataFile_I32(entry + 12);
            if (start < 0 || !DataFile_InImage(std::uint64_t(start), codeLength)) {
                g_DebugConsole->Output("CODE: entry %u's code lies outside the data file\n", i);
                continue;
            }
            if (DataFile_U32(entry + 16) == 0) CodeChunks_Walk(g_DataFile.base + start, codeLength, false);
            CodeChunks_KeepByteCode(i, entry, g_DataFile.base + start, codeLength, true);
        } else {
            // In the old layout the entry is only a name and a length, and the code follows
            // directly at byte 8.
            std::uint8_t* entry = DataFile_At(offset, 8);
            if (!entry) continue;
            const std::uint32_t codeLength = DataFile_U32(entry + 4);
            if (!DataFile_InImage(std::uint64_t(offset) + 8, codeLength)) {
                g_DebugConsole->Output("CODE: entry %u's code lies outside the data file\n", i);
                continue;
            }
            // The rewrite happens in the image and must come before the buffer is made from these
            // bytes. It must run once per loaded image: a second run would take new operation
            // numbers for old ones, turning 1 into 5 and then 5 into 9.
            CodeChunks_Walk(entry + 8, codeLength, true);
            CodeChunks_KeepByteCode(i, entry, entry + 8, codeLength, false);
        }
    }
    return true;
}

bool DataFile_GlobalInitChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    const bool ok =
        CodeChunks_CountedWords(chunk, length, "GLOB", g_DataFileState.globalInitCount, g_DataFileState.globalInitIds);
    // A refused list has count 0, so an empty set of initialisers is still handed over and
    // replaces nothing with stale ids; the result is then false through ok.
    std::vector<std::int32_t> ids(g_DataFileState.globalInitCount);
    for (std::uint32_t i = 0; i < g_DataFileState.globalInitCount; ++i)
        ids[i] = DataFile_I32(g_DataFileState.globalInitIds + 4 * i);
    return Script_SetGlobalInitialisers(ids.data(), int(ids.size())) && ok;
}

bool DataFile_GameEndChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    // Only the count and the place of the ids in the image are stored; nothing is run here.
    return CodeChunks_CountedWords(chunk, length, "QFEN", g_DataFileState.gameEndCount, g_DataFileState.gameEndIds);
}

bool DataFile_TexturePageEntryChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    // Cleared first, so each refusal below leaves no entries instead of those of an earlier file.
    g_DataFileState.texturePageEntries = nullptr;
    g_DataFileState.texturePageEntriesLength = 0;
    // The entries stay in the image (the page reader patches their page field); the list and
    // every entry must lie inside this chunk, or none is kept.
    const ChunkView view{chunk, length};
    const ChunkSpan span(image, chunk, length);
    const std::uint64_t count = view.U32(0);
    if (!view.Has(4, count * 4)) {
        DataFile_ChunkProblem("TPAG", "the list of %u entries runs past the chunk (%u bytes); no entries",
                              unsigned(count), unsigned(length));
        return false;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t offset = view.U32(4 + 4 * i);
        // Zero offsets are allowed as empty slots. The others count from the image base, which is
        // why the span is built with the image as well as the chunk.
        if (offset && !span.Holds(offset, kTexturePageEntrySize)) {
            DataFile_ChunkProblem("TPAG", "entry %u at offset %u lies outside the chunk; no entries", unsigned(i),
                                  unsigned(offset));
            return false;
        }
    }
    g_DataFileState.texturePageEntries = chunk;
    g_DataFileState.texturePageEntriesLength = length;
    return true;
}

bool DataFile_FeatureChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    // The names are cleared before the check, so a refused chunk leaves no features from an
    // earlier load.
    g_DataFileState.features.clear();
    std::uint32_t count;
    const std::uint8_t* list;
    if (!CodeChunks_CountedWords(chunk, length, "FEAT", count, list)) return false;
    for (std::uint32_t i = 0; i < count; ++i)
        g_DataFileState.features.push_back(DataFile_String(DataFile_U32(list + 4 * i)));
    return true;
}

bool DataFile_NineSliceChunk(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    g_DebugConsole->Output("Nine-slice resource type not handled yet\n");
    return true;
}

bool DataFile_EmbeddedImageChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    // The shapes are registered after the embedded images have been read, whatever the reader
    // answered; its answer is what the caller gets.
    const bool result = EmbeddedImage_LoadChunk(chunk, length, image);
    ParticleShapes_Register();
    return result;
}

namespace {
// Does not return: DataFile_Exit ends the load. FUNC_Load and VARI_Load rely on that, since they
// go on to write the id or slot without testing it again. The message is built here first and cut
// at 1023 characters, and a missing name gets a placeholder.
[[noreturn]] void CodeChunks_LoadError(const char* format, const char* name, bool wholeText) {
    char text[1024];
    std::snprintf(text, sizeof text, format, name ? name : "<no name>");
    if (wholeText)
        Error_ReportText(text);
    else
        Error_Report("%s", text);
    DataFile_Exit(1);
}
} // namespace

bool FUNC_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    const ChunkView view{chunk, length};
    const bool newLayout = g_GameHeader.newLayout;
    // The new layout starts with a count word; the old one has none, and its records simply fill
    // the chunk. In both, a record is 12 bytes: the name, the number of references and the offset
    // of the first one.
    std::uint64_t count = newLayout ? view.U32(0) : length / 12;
    const std::uint64_t first = newLayout ? 4 : 0;
    if (!view.Has(first, count * 12)) {
        g_DebugConsole->Output("FUNC: %u records run past the chunk (%u bytes)\n", unsigned(count), length);
        return false;
    }
    for (std::uint64_t r = 0; r < count; ++r) {
        const std::uint64_t at = first + r * 12;
        const char* name = view.String(at);
        int id = -1;
        Function_FindIdByName(name, &id);
        if (id < 0) CodeChunks_LoadError("Error on load\nUnable to find function %s\n", name, true);
        std::uint64_t offset = view.U32(at + 8);
        const std::uint32_t references = view.U32(at + 4);
        for (std::uint32_t k = 0; k < references; ++k) {
            // A new offset points at the operand word itself, an old one at the instruction 4
            // bytes before it. In both cases the instruction ends up at cellAt - 4, so the check
            // covers 8 bytes from there.
            const std::uint64_t cellAt = newLayout ? offset : offset + 4;
            if (cellAt < 4 || !DataFile_InImage(cellAt - 4, 8)) {
                g_DebugConsole->Output("FUNC: a reference of %s lies outside the data file\n", name ? name : "");
                // Without this cell the distance to the next one is unknown, so the rest of this
                // function's chain is given up; the next record still gets its turn.
                break;
            }
            std::uint8_t* cell = g_DataFile.base + cellAt;
            // Until it is patched, each cell holds the distance to the next reference, so it must
            // be read before the id overwrites it. With offset 2000 and a cell holding 64, the
            // next reference is at 2064. The distance is unsigned, so the chain never leads back.
            const std::uint32_t next = DataFile_U32(cell);
            std::uint32_t value = std::uint32_t(id);
            // Depends on the instruction before the cell: when its low half is 0xFFF5, id 18 is
            // stored as 0x05000012 instead of 0x00000012.
            if (newLayout && (DataFile_U32(cell - 4) & 0xFFFF) == 0xFFF5) value |= 0x5000000;
            DataFile_PutU32(cell, value);
            offset += next;
        }
    }
    return true;
}

bool VARI_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t*) {
    g_StartupLogConsole->Output("VARI_Load()\n");
    g_DataFileState.variChunk = chunk;
    g_DataFileState.variWords = length / 4;
    // 32 bytes are the new layout's 12-byte head plus one 20-byte record. A shorter chunk still
    // sets up empty tables before it is refused.
    if (length < 32) {
        Variable_InitTables(0, 0);
        return false;
    }
    const ChunkView view{chunk, length};
    const bool newLayout = g_GameHeader.newLayout;
    std::uint64_t at = 0;
    std::uint64_t recordSize = 12;
    if (newLayout) {
        std::int32_t globals = view.I32(0);
        std::int32_t instances = view.I32(4);
        if (instances == 0) instances = 2;
        // Both counts size tables (and the global object): neither can exceed the records.
        const std::int64_t records = (std::int64_t(length) - 12) / 20;
        if (globals < 0 || globals > records || instances < 0 || instances > records + 2) {
            DataFile_ChunkProblem("VARI", "the counts of %d globals and %d instance variables exceed its %d records",
                                  int(globals), int(instances), int(records));
            if (globals < 0 || globals > records) globals = std::int32_t(records);
            if (instances < 0 || instances > records + 2) instances = std::int32_t(records + 2);
        }
        g_DataFileState.variGlobalCount = globals;
        g_DataFileState.variInstanceCount = instances;
        // The record count is rounded up here, unlike the limit above: 215 bytes give 10 whole
        // records but a table size of 11.
        Variable_InitTables(globals, int((std::uint64_t(length) - 12 + 19) / 20));
        at = 12;
        recordSize = 20;
    }
    // The loop stops when no whole record is left. In the new layout a zero name offset ends the
    // list earlier.
    for (; view.Has(at, recordSize); at += recordSize) {
        const std::uint32_t nameOffset = view.U32(at);
        if (newLayout && nameOffset == 0) break;
        const char* name = DataFile_String(nameOffset);
        if (!name) {
            DataFile_ChunkProblem("VARI", "the variable at %u has no name inside the file; skipped", unsigned(at));
            continue;
        }
        const int slot = newLayout ? Variable_RegisterGlobal(name) : Variable_AddGlobalName(name);
        if (slot < 0) CodeChunks_LoadError("Error on load\nUnable to find variable %s\n", name, !newLayout);
        // The two layouts keep the reference count and the first offset at different places in the
        // record. The offset leads to the instruction in both, so the operand is 4 bytes further
        // on.
        const std::uint32_t references = view.U32(at + (newLayout ? 12 : 4));
        std::uint64_t offset = view.U32(at + (newLayout ? 16 : 8));
        for (std::uint32_t k = 0; k < references; ++k) {
            if (!DataFile_InImage(offset + 4, 4)) {
                g_DebugConsole->Output("VARI: a reference of %s lies outside the data file\n", name ? name : "");
                break;
            }
            std::uint8_t* cell = g_DataFile.base + (offset + 4);
            const std::uint32_t old = DataFile_U32(cell);
            const int bits = newLayout ? 28 : 29;
            // The low 28 or 29 bits are a signed distance; shifting them up and back down copies
            // their sign bit. With 28 bits, 0x0FFFFFF0 becomes -16, so unlike a function's chain
            // this one can lead backwards.
            std::int32_t distance = std::int32_t(old << (32 - bits)) >> (32 - bits);
            // The top five bits of the operand stay as they were and the low 27 take the slot:
            // 0xA0000010 with slot 5 becomes 0xA0000005. This destroys the stored distance, so it
            // must follow the read above.
            DataFile_PutU32(cell, (old & 0xF8000000u) | (std::uint32_t(slot) & 0x07FFFFFFu));
            // A distance that leads before the file's start ends the chain like one past its end.
            const std::int64_t next = std::int64_t(offset) + distance;
            if (next < 0) {
                g_DebugConsole->Output("VARI: a reference of %s lies outside the data file\n", name ? name : "");
                break;
            }
            offset = std::uint64_t(next);
        }
    }
    return true;
}
