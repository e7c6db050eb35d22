// Loading the data file: finding and reading it, the header pass and the chunk pass, the binding
// of the compiled code and the preparation steps that follow loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the two passes remember of the image (pointers into it; one instance, main thread).
struct DataFileState {
    std::uint32_t stringCount = 0;
    const std::uint8_t* stringList = nullptr; // the offsets after the STRG count
    bool codePresent = false;
    std::uint32_t codeCount = 0; // bytecode entries; kept only without compiled code
    const std::uint8_t* codeOffsets = nullptr;
    const std::uint8_t* variChunk = nullptr;
    std::uint32_t variWords = 0;
    int variGlobalCount = 0; // the variable chunk's counts, used without compiled code
    int variInstanceCount = 0;
    int instanceNameCapacity = 0;      // entries of the instance-name table made by the chunk pass
    std::uint32_t globalInitCount = 0; // GLOB: code ids of the global initialisers
    const std::uint8_t* globalInitIds = nullptr;
    std::uint32_t gameEndCount = 0; // QFEN: code ids run at game end
    const std::uint8_t* gameEndIds = nullptr;
    std::uint8_t* texturePageEntries = nullptr; // TPAG chunk data
    std::uint32_t texturePageEntriesLength = 0;
    std::vector<const char*> features; // FEAT; null where the offset is 0
    std::vector<int> texturePageIds;   // TXTR: texture id per page
    std::string iniPath;
    bool iniLoaded = false;
    // The debug-information file beside the data file.
    std::vector<std::uint8_t> debugImage;
    std::uint32_t debugMapCount = 0;
    const std::uint8_t* debugMap = nullptr;
    std::uint32_t debugEntryCount = 0;
    const std::uint8_t* debugEntries = nullptr;
    std::uint32_t debugScriptCount = 0;
    const std::uint8_t* debugScripts = nullptr;
    std::uint32_t debugInstanceCount = 0;
    const std::uint8_t* debugInstances = nullptr;
};
extern DataFileState g_DataFileState;

// Finds the game file, reads it whole and reads the options ini file and the debug-information
// file beside it. Never returns without a file image: a missing file ends the process with
// exit code 1 (after the file dialog, or at once when headless).
bool RunnerLoadGame();
// The header pass over the loaded image (the header chunk calls InitQFLFunctions, the extension
// chunk loads native extensions). False when the container is wrong.
bool Runner_HeaderPass();
bool Runner_HeaderPass(std::uint8_t* image, std::uint32_t size);
// Logs "LoadGameData()" and runs the chunk pass over the loaded image.
bool LoadGameData();
// The chunk pass and the compiled-code binding; false when the image is missing, the container
// is wrong, a chunk runs past the end or an unknown chunk was met.
bool Runner_ChunkPass(std::uint8_t* image, std::uint32_t size);
// The game's start values: draw colour, frame timer target, lives, score, cursor sprite, room
// transition, window cursor and texture filtering.
void Game_Prepare();
// The preparation steps after loading; a failing step shows its message and answers false.
bool PrepareGame();
// Address of a code unit's entry in the debug-information image, or null.
const std::uint8_t* Code_GetEntry(int codeIndex);
// The bytes from a debug entry to the end of the debug-information image (0 for null): no line
// table read through the entry may pass them.
std::size_t Code_EntryBytes(const std::uint8_t* entry);
// A code unit's source text from the debug-information image (zero-terminated inside it), or null.
const char* Code_GetSource(int codeIndex);
// Teardown at shutdown: forgets the image, the debug image and the tables.
void Runner_FreeGameData();

// Hands an image to the loader (the loader then owns it), as RunnerLoadGame does after reading.
void DataFile_SetImage(std::vector<std::uint8_t> image);
// Maps a regular file of 1 byte to 4 GiB privately as the loader's image (a chunk reader's patch
// stays in the process; the file keeps its bytes), under a read lease: a process that opens the
// file to write waits until a copy of the image has taken the mapping's place. False, nothing
// changed, when it cannot (no lease to be had: the caller reads the file instead).
bool DataFile_MapFile(const std::string& path);
// Gives the texture pages' images back to the data file when the image is the file mapped (a
// texture made again reads them from the file): for a moment when the textures in use are made
// and nothing draws. Answers the bytes of the range given back (0 when none is).
std::uint64_t DataFile_ReleaseTexturePixels();
// Takes the bytes of the debug-information file and walks its chunks (DBGI, SCPT, INST); false,
// with no debug image kept, when its container length is wrong.
bool DataFile_SetDebugImage(std::vector<std::uint8_t> bytes);

// The chunk readers of this area.
bool FUNC_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool VARI_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool TXTR_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Inline chunks of the two passes.
bool DataFile_StringChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// The data file's string table: the text at an index (after its length word), or null.
const char* DataFile_StringAt(int index);
bool DataFile_CodeChunkHeader(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool DataFile_CodeChunkWalk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool DataFile_GlobalInitChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool DataFile_GameEndChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool DataFile_TexturePageEntryChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool DataFile_FeatureChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool DataFile_NineSliceChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool DataFile_EmbeddedImageChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);

// Ends the process for a fatal load error (exit code 1 and the like).
[[noreturn]] void DataFile_Exit(int code);
// Called by DataFile_Exit before it ends the process, when set: the fuzz target and the tests
// throw from it to go on with the next input (the exit follows when it returns).
extern void (*g_DataFileExitHook)(int code);
