// One fuzz input: the bytes as a data file image, walked by both passes over the container with
// the readers of the header, the options, the language table, the string list, the feature list
// and the code walk; then the same bytes as a debug-information file, its units' lines read as the
// debugger's steps and the error display read them. Its kept inputs are the crash inputs found so
// far (tests/fuzz/datafile/), which replay_datafile feeds to it in every configuration. The
// readers of the other chunks are fuzzed by fuzz_chunks.
//
// The extension chunk is left out on purpose: its reader loads native libraries named by the
// file. The registrars are left out too (they run once per process, not once per input).
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Interpreter.h"
#include "Files/Debug/Debug_Symbols.h"
#include "Files/Language/Language.h"
#include "Files/Option/Options.h"
#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"

#include <cstddef>
#include <climits>
#include <cstdint>
#include <vector>

namespace {
const ChunkHandler kFuzzHeaderPass[] = {
    {DataFile_Tag("STRG"), DataFile_StringChunk},     {DataFile_Tag("GEN7"), Runner_ReadHeaderFields},
    {DataFile_Tag("GEN8"), Runner_ReadHeaderFields},  {DataFile_Tag("GENL"), Runner_ReadHeaderFields},
    {DataFile_Tag("CODE"), DataFile_CodeChunkHeader},
};
const ChunkHandler kFuzzChunkPass[] = {
    {DataFile_Tag("GEN8"), Runner_ReadHeader},       {DataFile_Tag("OPTN"), Options_LoadChunk},
    {DataFile_Tag("LANG"), Language_LoadChunk},      {DataFile_Tag("FEAT"), DataFile_FeatureChunk},
    {DataFile_Tag("NINE"), DataFile_NineSliceChunk}, {DataFile_Tag("STRG"), nullptr},
    {DataFile_Tag("CODE"), DataFile_CodeChunkWalk},
};
const ChunkTable kFuzzHeaderTable{kFuzzHeaderPass, sizeof kFuzzHeaderPass / sizeof kFuzzHeaderPass[0]};
const ChunkTable kFuzzChunkTable{kFuzzChunkPass, sizeof kFuzzChunkPass / sizeof kFuzzChunkPass[0]};

DummyConsole s_fuzzConsole;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 24) return 0;
    tagIConsole* saved[3] = {g_DebugConsole, g_OutputConsole, g_StartupLogConsole};
    g_DebugConsole = g_OutputConsole = g_StartupLogConsole = &s_fuzzConsole;
    const bool suppress = g_ErrorSuppress;
    g_ErrorSuppress = true;

    GameHeader_Reset();
    Options_SetDefaults();
    Language_Reset();
    DataFile_SetImage(std::vector<std::uint8_t>(data, data + size));
    Runner_WalkHeaderChunks(g_DataFile.base, g_DataFile.size, kFuzzHeaderTable);
    Runner_WalkChunks(g_DataFile.base, g_DataFile.size, kFuzzChunkTable);
    // Read back what the readers kept: every kept text must be readable to its end.
    std::size_t sum = g_GameHeader.configName.size() + g_GameHeader.projectName.size();
    for (const char* name : g_Language.entryNames)
        if (name) sum += std::char_traits<char>::length(name);
    for (const LanguageTable::Language& language : g_Language.languages)
        for (const char* text : language.texts)
            if (text) sum += std::char_traits<char>::length(text);
    for (const char* feature : g_DataFileState.features)
        if (feature) sum += std::char_traits<char>::length(feature);
    for (const auto& constant : g_Options.constants) sum += constant.first.size() + constant.second.size();
    // The same bytes as a debug-information file: its lists must lie inside it.
    DataFile_SetDebugImage(std::vector<std::uint8_t>(data, data + size));
    for (int unit = 0; unit < 64; ++unit) {
        const std::uint8_t* entry = Code_GetEntry(unit);
        if (entry) sum += *entry;
        // A unit's lines as the debugger's steps read them: its table within the file, its text.
        const char* source = Code_GetSource(unit);
        if (source) sum += std::char_traits<char>::length(source);
        if (const VMDebugLineEntry* line = VMDebugInfo_FindEntry(entry, Code_EntryBytes(entry), INT32_MAX))
            sum += std::size_t(VMDebugInfo_GetLineNumber(line, source ? source : "", nullptr) + 1);
        // And as the error display reads them for running code: the line, the script that a
        // line directive names and the line's text, at the first and the last offset.
        static VMBuffer* const unitCode = new VMBuffer(nullptr, 0, 0, 0, 0);
        unitCode->lines = entry, unitCode->lineBytes = Code_EntryBytes(entry), unitCode->source = source;
        for (const std::uint32_t at : {0u, 0x7FFFFFFFu}) {
            ErrorCodePlace place;
            if (ErrorDisplay_CodePlace(unitCode, at, &place))
                sum += std::size_t(place.line + 1) + place.script.size() + place.sourceLine.size();
        }
    }
    // Line maps are kept by the text's address, which the next input reuses.
    VMDebugInfo_FreeLineMaps();
    for (std::uint32_t i = 0; i < g_DataFileState.debugScriptCount; ++i)
        sum += DataFile_U32(g_DataFileState.debugScripts + 4 * i);
    for (std::uint32_t i = 0; i < g_DataFileState.debugInstanceCount; ++i)
        sum += DataFile_U32(g_DataFileState.debugInstances + 4 * i);
    Runner_FreeGameData();

    g_ErrorSuppress = suppress;
    g_DebugConsole = saved[0];
    g_OutputConsole = saved[1];
    g_StartupLogConsole = saved[2];
    return sum == std::size_t(-1) ? 1 : 0;
}
