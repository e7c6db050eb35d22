// What ties compiled code back to its sources: line tables and source texts from the debug-symbol
// file, the offset-to-line mapping, the game-data and debug-symbol packets, and the text
// disassembler of the script machine's instruction words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class DbgWriter;
struct tagIConsole;

// Read in place from the debug-symbol file, whose tables may stand at any offset: packed, so that
// an entry at an odd address is read byte by byte instead of as a misaligned word.
struct __attribute__((packed)) VMDebugLineEntry {
    std::int32_t codeOffset;
    std::int32_t sourcePosition; // code points from the start of the source text
};

// A line table: u32 w, then w / 2 entries (bytes: the table's size in memory; it is never read
// past). The last entry whose code offset is at most offset, or null.
const VMDebugLineEntry* VMDebugInfo_FindEntry(const std::uint8_t* table, std::size_t bytes, std::int32_t offset);
// The line of an entry's source position (-1 without one); file receives the name of a line
// directive that covers it, when there is one.
int VMDebugInfo_GetLineNumber(const VMDebugLineEntry* entry, const char* source, std::string* file);
// The source line that holds the entry's position, at most 255 bytes; "<unknown source line>".
const char* VMDebugInfo_GetSourceLine(const VMDebugLineEntry* entry, const char* source);
// How many line maps were built (each source text gets one, on first use).
int VMDebugInfo_LineMapsBuilt();
void VMDebugInfo_FreeLineMaps();

// A built-in function's registered name, or null outside the registry.
const char* Debug_BuiltinName(int index);
// Operand bytes of an instruction type.
int VMType_Size(int type);
// One line per instruction; address is where the code lives (its low 32 bits are printed).
std::string VMCode_DisassembleText(const std::uint8_t* code, std::size_t length, std::uint64_t address);
void VMCode_Disassemble(const char* name, const std::uint8_t* code, std::size_t length, tagIConsole* console);
// The strings of the evaluated expression that instruction type 7 operands index (null: none).
void VMCode_SetExpressionStrings(const std::string* strings, std::size_t count);

// The two packets: game data (command 2) and debug symbols (command 21, no command word).
void Debug_WriteGameData(DbgWriter& out);
// The game data's table of the UI layers' instances with creation code: u32 count, then per
// instance its code index, code address, name and instance id, the names taken from the debug
// information's list from entry nameStart on. Returns the number of instances written.
std::uint32_t Debug_WriteCodeTable(DbgWriter& out, std::uint32_t nameStart);
void Debug_WriteSymbols(DbgWriter& out);
