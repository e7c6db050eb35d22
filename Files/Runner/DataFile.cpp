#include "Files/Runner/DataFile.h"

#include "Files/Debug/Debug_Symbols.h"
#include "Files/Runner/StartupTrace.h"

#include "Files/Base/IniFile.h"
#include "Files/Code/Console.h"
#include "Files/Language/Language.h"
#include "Files/Option/Options.h"
#include "Files/Option/OptionsIni.h"
#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Code/CodeTable.h"
#include "Files/Code/Error.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/EmbeddedImage_Chunk.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Code/Function.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sound/Audio_Services.h"
#include "Files/Variable/Variable.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Tags/Tags_Chunk.h"
#include "Win32/QuillfenM.h"
#include "uilayer/UILayer_Chunk.h"
#include "Files/Background/Background_Chunk.h"
#include "Host/Sys/FilePages.h"
#include "Platform/MemoryManager.h"
#include "Files/IO/Input_Services.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

DataFileState g_DataFileState;

char* g_WorkingDirectoryText = nullptr;

namespace {
// Bytes that a resize leaves as they are: a buffer about to be read into whole is not cleared first
// (for the data file, 9 MB written twice, and the clearing pass takes the page faults).
template <class T> struct UnclearedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UnclearedAllocator<U>; };
    UnclearedAllocator() = default;
    template <class U> UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
using ImageBytes = std::vector<std::uint8_t, UnclearedAllocator<std::uint8_t>>;

ImageBytes g_DataFileBytes; // owns the image g_DataFile points at, unless the file is mapped

// The data file mapped privately instead of read into the heap: its pages are the file's until
// a chunk reader patches one (that page alone becomes the process's own), so the texture pages'
// pixels (nearly all of the planner's file) are resident only while they are read, and can be
// given back to the file once their textures are made (DataFile_ReleaseTexturePixels).
//
// A mapped file must not change under the process: a page of a file truncated since would end it
// with SIGBUS when next read (a build writing the file again in place, a copy over it). So the file
// is mapped only under a read lease: whoever opens it to write waits until the lease is given up,
// and the signal that says so (on any thread) first puts a copy of the image in place of the
// mapping, at the same address. Without a lease (another owner's file, a file system without
// leases) the file is read into the heap as before.
struct MappedImage {
    std::uint8_t* base = nullptr;
    std::size_t size = 0;
};
MappedImage g_DataFileMapping;
#if defined(__linux__)
volatile sig_atomic_t g_DataFileLeaseFd = -1;

int DataFile_LeaseSignal() {
    return SIGRTMIN + 5;
}

void DataFile_LeaseBroken(int, siginfo_t*, void*) {
    const int fd = g_DataFileLeaseFd;
    if (fd < 0) return;
    const MappedImage m = g_DataFileMapping;
    if (m.base) {
        void* copy = mmap(nullptr, m.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (copy != MAP_FAILED) {
            std::memcpy(copy, m.base, m.size);
            if (mremap(copy, m.size, m.size, MREMAP_MAYMOVE | MREMAP_FIXED, m.base) == MAP_FAILED) munmap(copy, m.size);
        }
    }
    g_DataFileLeaseFd = -1;
    fcntl(fd, F_SETLEASE, F_UNLCK);
    close(fd);
}

void DataFile_DropLease() {
    const int fd = g_DataFileLeaseFd;
    g_DataFileLeaseFd = -1;
    if (fd >= 0) {
        fcntl(fd, F_SETLEASE, F_UNLCK);
        close(fd);
    }
}
#endif

void DataFile_Unmap() {
#if defined(__linux__)
    DataFile_DropLease();
    if (g_DataFileMapping.base) munmap(g_DataFileMapping.base, g_DataFileMapping.size);
#endif
    g_DataFileMapping = MappedImage();
}

void DataFile_SetImageBytes(ImageBytes image) {
    g_DataFileBytes = std::move(image);
    g_DataFile.base = g_DataFileBytes.empty() ? nullptr : g_DataFileBytes.data();
    g_DataFile.size = std::uint32_t(g_DataFileBytes.size());
    DataFile_Unmap();
}

} // namespace

bool DataFile_MapFile(const std::string& path) {
#if defined(__linux__)
    static const bool handled = [] {
        struct sigaction broken {};
        broken.sa_sigaction = &DataFile_LeaseBroken;
        broken.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&broken.sa_mask);
        return sigaction(DataFile_LeaseSignal(), &broken, nullptr) == 0;
    }();
    if (!handled) return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    void* at = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= 0xFFFFFFF0 &&
        fcntl(fd, F_SETSIG, DataFile_LeaseSignal()) == 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        at = mmap(nullptr, std::size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
        if (at == MAP_FAILED) fcntl(fd, F_SETLEASE, F_UNLCK);
    }
    if (at == MAP_FAILED) {
        close(fd);
        return false;
    }
    DataFile_SetImageBytes(ImageBytes()); // the image before, and its lease, go
    g_DataFileMapping = {static_cast<std::uint8_t*>(at), std::size_t(st.st_size)};
    g_DataFile.base = g_DataFileMapping.base;
    g_DataFile.size = std::uint32_t(st.st_size);
    g_DataFileLeaseFd = fd;
    return true;
#else
    (void)path;
    return false;
#endif
}

namespace {

template <class Bytes> bool DataFile_ReadWhole(const std::string& path, Bytes& out) {
    out.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bool ok = true;
    // The image stays for the whole run: read at the file's size, it leaves neither spare capacity
    // nor the outgrown copies of a growing buffer behind in the heap (about twice the file).
    long expected = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) expected = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) expected = -1;
    if (expected > 0 && static_cast<unsigned long>(expected) <= 0xFFFFFFF0ul) {
        out.resize(static_cast<std::size_t>(expected));
        Host::PopulateForWriting(out.data(), out.size());
        out.resize(std::fread(out.data(), 1, out.size(), file));
    }
    // Whatever the size did not cover (a file that grew meanwhile, or one without a size).
    std::uint8_t buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (out.size() + got > 0xFFFFFFF0u) { // sizes and offsets are 32-bit
            ok = false;
            break;
        }
        out.insert(out.end(), buffer, buffer + got);
    }
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    if (!ok) out.clear();
    return ok;
}

// Text up to the last "/", else the last "\"; npos when neither.
std::size_t DataFile_LastSeparator(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash != std::string::npos ? slash : path.rfind('\\');
}

// The debug-information file: same container, chunks DBGI, SCPT and INST.
void DataFile_ReadDebugFile(const std::string& gamePath) {
    // Everything from the last "." is replaced. A dot of a folder's name (a game file without an
    // extension) names a file outside the game's folder, which the bundle never finds.
    const std::size_t dot = gamePath.rfind('.');
    if (dot == std::string::npos) return;
    const std::string path = gamePath.substr(0, dot) + ".zddebug";
    std::vector<std::uint8_t> image;
    if (!LoadSave_BundleFileExists(path.c_str()) || !DataFile_ReadWhole(path, image)) return;
    DataFile_SetDebugImage(std::move(image));
}

// Step 9 of the chunk pass: names of the compiled code's records become slots and ids.
void DataFile_BindCompiledCode(CompiledCodeInfo* info) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    int variableCount = 0, functionCount = 0;
    if (info->variableRecords) {
        for (CompiledRecord** r = info->variableRecords; *r; ++r, ++variableCount) {
            CompiledRecord* record = *r;
            if (record->id >= VARIABLE_SLOT_BASE) {
                // The instance-name table holds the counts the tables were made with; an id past it
                // would write outside the table.
                const int index = record->id - VARIABLE_SLOT_BASE;
                if (index >= g_DataFileState.instanceNameCapacity) {
                    char text[1024];
                    std::snprintf(text, sizeof text,
                                  "Error on load\nVariable %s has id %d, beyond the %d instance variable names\n",
                                  record->name ? record->name : "", record->id, g_DataFileState.instanceNameCapacity);
                    Error_ReportText(text);
                    DataFile_Exit(1);
                }
                Variable_AddName(record->name, record->id);
            } else {
                record->id = Variable_AddGlobalName(record->name);
            }
        }
    }
    const auto afterVariables = Clock::now();
    if (info->functionRecords)
        for (CompiledRecord** r = info->functionRecords; *r; ++r, ++functionCount) {
            int id = -1;
            Function_FindIdByName((*r)->name, &id);
            (*r)->id = id;
        }
    const auto afterFunctions = Clock::now();
    for (int i = 0; info->functionTable && i < info->codeEntryCount; ++i) {
        CompiledFunctionRow& row = info->functionTable[i];
        if (!row.record) continue;
        int id = -1;
        if (Function_FindIdByName(row.name, &id) && id > 0) row.record->id = id;
    }
    const auto end = Clock::now();
    auto ms = [](Clock::duration d) { return int(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()); };
    g_OutputConsole->Output("ZDC lookup took %d (%d) (%d) (%d) ms with %d userfuncs %d patched funcs %d vars\n",
                            ms(end - start), ms(afterVariables - start), ms(afterFunctions - afterVariables),
                            ms(end - afterFunctions), info->codeEntryCount, functionCount, variableCount);
}
} // namespace

std::uint64_t DataFile_ReleaseTexturePixels() {
#if defined(__linux__)
#ifndef MADV_PAGEOUT
    constexpr int MADV_PAGEOUT = 21; // kernels from 5.4 on; older ones refuse it
#endif
    const MappedImage& m = g_DataFileMapping;
    if (!m.base || m.base != g_DataFile.base || m.size < 16) return 0;
    // The texture page chunk holds the pages' images; the other chunks are read all the time.
    // Paging out reclaims only what is still the file's: a page the process wrote stays.
    for (std::size_t at = 8; at + 8 <= m.size;) {
        const std::uint32_t tag = DataFile_U32(m.base + at), length = DataFile_U32(m.base + at + 4);
        if (length > m.size - at - 8) break;
        if (tag == DataFile_Tag("TXTR")) {
            const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
            const auto first = (reinterpret_cast<std::uintptr_t>(m.base) + at + 8 + page - 1) / page * page;
            const auto end = (reinterpret_cast<std::uintptr_t>(m.base) + at + 8 + length) / page * page;
            if (end <= first || madvise(reinterpret_cast<void*>(first), end - first, MADV_PAGEOUT) != 0) return 0;
            return end - first;
        }
        at += 8 + length;
    }
#endif
    return 0;
}

void DataFile_SetImage(std::vector<std::uint8_t> image) {
    DataFile_SetImageBytes(ImageBytes(image.begin(), image.end()));
}

bool DataFile_SetDebugImage(std::vector<std::uint8_t> bytes) {
    DataFileState& state = g_DataFileState;
    state.debugImage = std::move(bytes);
    state.debugMapCount = state.debugEntryCount = state.debugScriptCount = state.debugInstanceCount = 0;
    state.debugMap = state.debugEntries = state.debugScripts = state.debugInstances = nullptr;
    std::vector<std::uint8_t>& image = state.debugImage;
    const std::uint32_t size = std::uint32_t(image.size());
    if (!DataFile_FormLengthMatches(image.data(), size)) {
        image.clear();
        return false;
    }
    for (std::uint32_t offset = 8; offset < size;) {
        if (size - offset < 8) break;
        const std::uint32_t tag = DataFile_U32(&image[offset]);
        const std::uint32_t length = DataFile_U32(&image[offset + 4]);
        if (length > size - offset - 8) break;
        char text[5];
        DataFile_TagText(tag, text);
        g_StartupLogConsole->Output("Process Chunk: %s   %d\n", text, int(length));
        const ChunkView view{&image[offset + 8], length};
        if (tag == DataFile_Tag("DBGI")) {
            const std::uint64_t n = view.U32(0);
            if (view.Has(4, n * 4 + 4)) {
                const std::uint64_t m = view.U32(4 + n * 4);
                if (view.Has(8 + n * 4, m * 4)) {
                    state.debugMapCount = std::uint32_t(n);
                    state.debugMap = view.data + 4;
                    state.debugEntryCount = std::uint32_t(m);
                    state.debugEntries = view.data + 8 + n * 4;
                }
            }
        } else if ((tag == DataFile_Tag("SCPT") || tag == DataFile_Tag("INST")) && view.Has(0, 4)) {
            // A count larger than its chunk holds is cut to the words the chunk holds, so that
            // the readers of the lists stay inside the file.
            const std::uint32_t count = std::min<std::uint32_t>(view.U32(0), (length - 4) / 4);
            if (tag == DataFile_Tag("SCPT")) {
                state.debugScriptCount = count;
                state.debugScripts = view.data + 4;
            } else {
                state.debugInstanceCount = count;
                state.debugInstances = view.data + 4;
            }
        }
        offset += 8 + length;
    }
    return true;
}

void (*g_DataFileExitHook)(int code) = nullptr;

void DataFile_Exit(int code) {
    if (g_DataFileExitHook) g_DataFileExitHook(code);
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

bool RunnerLoadGame() {
    g_StartupLogConsole->Output("RunnerLoadGame: %s\n", g_GameFileName.c_str());
    CompiledCodeInfo* info = Code_GetCompiledCode();
    if (info) Code_InitGlobals(info);

    std::string path;
    const bool embedded = info && info->embeddedData && info->embeddedSize > 0;
    if (embedded) {
        path = Runner_GetExePath();
    } else {
        if (g_GameFileName.empty()) {
            // Headless runs cannot ask; the dialog's cancel ends the run the same way.
            const char* chosen = g_CommandLine.headless ? nullptr : Platform_ChooseGameFile();
            if (!chosen || !*chosen) DataFile_Exit(1);
            g_GameFileName = chosen;
        }
        Runner_LogWorkingDirectory(g_GameFileName.c_str());
        std::vector<char> resolved(g_GameFileName.size() + 4096);
        if (LoadSave_BundleFileExists(g_GameFileName.c_str()) &&
            LoadSave_BundlePath(resolved.data(), resolved.size(), g_GameFileName.c_str()) == 0) {
            path = resolved.data();
        } else {
            // A file that is not there keeps the name given: the save area's copy of its name would
            // make the messages below name a file the user never gave.
            const bool found = LoadSave_SavePath(resolved.data(), resolved.size(), g_GameFileName.c_str()) == 0 &&
                               LoadSave_FileExists(resolved.data());
            path = found ? std::string(resolved.data()) : g_GameFileName;
            g_StartupLogConsole->Output("not in bundle\n");
        }
        g_StartupLogConsole->Output("RunnerLoadGame() - %s\n", path.c_str());
    }
    g_GameFileName = path;
    Runner_LogWorkingDirectory(path.c_str());

    // The options ini file beside the data file.
    const std::size_t separator = DataFile_LastSeparator(path);
    g_StartupLogConsole->Output("ZDG Game launching. Game file: %s\n", path.c_str());
    std::unique_ptr<IniFile> ini;
    g_DataFileState.iniLoaded = false;
    if (separator != std::string::npos) {
        g_DataFileState.iniPath = path.substr(0, separator) + "/options.ini";
        g_StartupLogConsole->Output("Checking if INIFile exists at %s\n", g_DataFileState.iniPath.c_str());
        if (LoadSave_BundleFileExists(g_DataFileState.iniPath.c_str())) {
            g_StartupLogConsole->Output("INIFile %s Exists, loading....\n", g_DataFileState.iniPath.c_str());
            ini = std::make_unique<IniFile>(g_DataFileState.iniPath.c_str(), true);
            g_DataFileState.iniLoaded = true;
        }
    }
    Runner_ReadOptionsIni(ini.get());

    if (!embedded) DataFile_ReadDebugFile(path);

    if (embedded) {
        const auto* bytes = static_cast<const std::uint8_t*>(info->embeddedData);
        DataFile_SetImageBytes(ImageBytes(bytes, bytes + info->embeddedSize));
    } else if (!g_DataFile.base) {
        const auto start = std::chrono::steady_clock::now();
        ImageBytes bytes;
        if (DataFile_MapFile(path)) {
            g_StartupLogConsole->Output("Loaded File %s(%d)\n", path.c_str(), int(g_DataFile.size));
        } else if (DataFile_ReadWhole(path, bytes) && !bytes.empty()) {
            g_StartupLogConsole->Output("Loaded File %s(%d)\n", path.c_str(), int(bytes.size()));
            DataFile_SetImageBytes(std::move(bytes));
        } else {
            g_OutputConsole->Output("FAILED to load File %s\n", path.c_str());
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        g_OutputConsole->Output("Reading File %s took %d ms\n", path.c_str(), int(ms.count()));
    }
    if (!g_DataFile.base) {
        char text[1024];
        std::snprintf(text, sizeof text, "Unable to find game!!: %s", g_GameFileName.c_str());
        Platform_MessageBox(text);
        DataFile_Exit(1);
    }
    return true;
}

bool Runner_HeaderPass() {
    return Runner_HeaderPass(g_DataFile.base, g_DataFile.size);
}

bool Runner_HeaderPass(std::uint8_t* image, std::uint32_t size) {
    if (image != g_DataFile.base || size != g_DataFile.size) {
        g_DataFile.base = image;
        g_DataFile.size = size;
    }
    return Runner_WalkHeaderChunks(image, size, g_HeaderPassChunks);
}

bool LoadGameData() {
    g_StartupLogConsole->Output("LoadGameData()\n");
    return Runner_ChunkPass(g_DataFile.base, g_DataFile.size);
}

namespace {
bool s_chunkPassBacked = false; // the start's pass only: a restart's finds the heap it freed
} // namespace

bool Runner_ChunkPass(std::uint8_t* image, std::uint32_t size) {
    g_StartupLogConsole->Output("initialise everything! %p, %u\n", static_cast<void*>(image), size);
    g_DataFile.base = image;
    g_DataFile.size = size;
    // The resource tables that the chunks fill start empty.
    Sprite_FreeAll();
    Background_FreeAll();
    Path_FreeAll();
    Script_Init();
    Font_Init();
    TimeLine_InitTable();
    Object_InitTable();
    Room_FreeAssets();
    // The UI layer chunk a restart builds from is this image's (its reader remembers it), never
    // one of an image read before and since freed.
    UILayer_ForgetChunk();
    Options_SetDefaults();
    View_InitDefaultCamera();
    Language_Reset();

    CompiledCodeInfo* info = Code_GetCompiledCode();
    int globalCount = g_DataFileState.variGlobalCount, instanceCount = g_DataFileState.variInstanceCount;
    if (info) {
        if (info->globalVariableCount >= 1) globalCount = info->globalVariableCount;
        if (info->instanceVariableCount >= 1) instanceCount = info->instanceVariableCount;
        // Units made while loading (rooms, UI layers) size the code table from the compiled
        // table's rows: a compiled data file has no bytecode entries to count.
        g_CodeEntryCount = info->codeEntryCount;
    }
    Variable_InitTables(globalCount, instanceCount);
    g_DataFileState.instanceNameCapacity = instanceCount;
    if (info && info->variableRecords) {
        int i = 0;
        for (CompiledRecord** r = info->variableRecords; *r && i < globalCount; ++r, ++i) {
            (*r)->id = Variable_RegisterGlobal((*r)->name);
            Variable_AppendGlobalName((*r)->name);
        }
    }
    // Objects made while loading go to the oldest generation, so that the collector leaves them
    // alone; the global object's own maker may set the generation back, so it is set again after.
    GC_SetAllocationGeneration(4);
    Runner_CreateGlobalObject(globalCount > instanceCount ? globalCount : instanceCount);
    GC_SetAllocationGeneration(4);
    // From here on the members of unreachable objects are released on the collector thread;
    // shutdown stops it again, and so does the process exit on every other way out.
    if (GC_ManagesInstances()) GC_StartThread();

    bool result = false;
    if (image) {
        // The chunks and then the first room take new heap of about one and a half times the
        // file's size (13 MB for the planner's 9 MB file): a thread of the memory manager backs it
        // meanwhile, instead of this thread faulting it in page by page. Asked after the threads
        // above are made: making a thread's stack waits while the backing holds the map lock.
        if (!s_chunkPassBacked) MemoryManager_BackHeapTop(std::size_t(size) * 3 / 2);
        s_chunkPassBacked = true;
        result = Runner_WalkChunks(image, size, g_ChunkPassChunks);
        GR_Texture_FindFallback();
        Runner_StartupMark("data file");
        Font_InitSDFShaders();
        Runner_StartupMark("shaders");
        if (info) DataFile_BindCompiledCode(info);
        Runner_StartupMark("registry");
    }
    GC_SetAllocationGeneration(0);
    return result;
}

void Game_Prepare() {
    Draw_SetColour(Draw_GetDefaultColour());
    FrameTimer_SetFPS(&g_MainFrameTimer, g_GameHeader.gameSpeed);
    g_Lives = -1;
    g_CursorSprite = -1;
    g_Score = 0;
    g_TransitionKind = 0;
    Window_SetCursor(g_Options.showCursor ? 0 : -1);
    GR_SetTextureInterpolation((g_GameHeader.optionFlags & kHeaderFlagLinearFiltering) != 0);
}

bool PrepareGame() {
    const char* failure = nullptr;
    g_OutputConsole->Output("Audio_Init()\n");
    Audio_Init();
    Gamepad_Init();
    g_OutputConsole->Output("Game_Prepare()\n");
    Game_Prepare();
    g_OutputConsole->Output("Script_Prepare() \n");
    if (!Script_Prepare()) failure = "Failed to compile the scripts.";
    if (!failure) {
        g_OutputConsole->Output("TimeLine_Prepare() \n");
        if (!TimeLine_Prepare()) failure = "Failed to compile the actions in the time lines.";
    }
    if (!failure) {
        g_OutputConsole->Output("Object_Prepare() \n");
        g_OutputConsole->Output("Room_Prepare() \n");
        if (!Sequences_Prepare()) failure = "Failed to prepare Sequences";
    }
    if (failure) {
        Platform_MessageBox(failure);
        return false;
    }
    RenderState_PushState();
    g_OutputConsole->Output("Finished PrepareGame() \n");
    return true;
}

const std::uint8_t* Code_GetEntry(int codeIndex) {
    if (codeIndex < 0 || std::uint32_t(codeIndex) >= g_DataFileState.debugMapCount) return nullptr;
    const std::uint32_t mapped = DataFile_U32(g_DataFileState.debugMap + 4 * std::uint32_t(codeIndex));
    if (mapped >= g_DataFileState.debugEntryCount) return nullptr;
    const std::uint32_t offset = DataFile_U32(g_DataFileState.debugEntries + 4 * mapped);
    if (offset == 0 || offset >= g_DataFileState.debugImage.size()) return nullptr;
    return g_DataFileState.debugImage.data() + offset;
}

std::size_t Code_EntryBytes(const std::uint8_t* entry) {
    const std::vector<std::uint8_t>& image = g_DataFileState.debugImage;
    if (!entry || entry < image.data() || entry >= image.data() + image.size()) return 0;
    return std::size_t(image.data() + image.size() - entry);
}

const char* Code_GetSource(int codeIndex) {
    const DataFileState& d = g_DataFileState;
    if (codeIndex < 0 || std::uint32_t(codeIndex) >= d.debugScriptCount) return nullptr;
    const std::uint32_t size = std::uint32_t(d.debugImage.size());
    // The list holds where the text's offset is kept, not the text's offset itself.
    const std::uint32_t holder = DataFile_U32(d.debugScripts + 4 * std::uint32_t(codeIndex));
    if (size < 4 || holder == 0 || holder > size - 4) return nullptr;
    const std::uint32_t at = DataFile_U32(d.debugImage.data() + holder);
    if (at == 0 || at >= size) return nullptr;
    const char* text = reinterpret_cast<const char*>(d.debugImage.data() + at);
    return std::memchr(text, 0, size - at) ? text : nullptr;
}

void Runner_FreeGameData() {
    // The loaded game's paths, timelines and tilesets point into the image: they go first.
    Path_FreeAll2();
    TimeLine_FreeAll2();
    // The chunk's tag names are texts of the image.
    TagManager_FreeAll();
    Background_FreeAll();
    EmbeddedImage_Clear();
    TextureGroup_FreeAll();
    // Requests name the pages of this game; jobs still running find none of them.
    if (g_TextureLoadManager) g_TextureLoadManager->Clear();
    DataFile_SetImage({});
    // The line maps are keyed by the addresses of the debug image's texts, which go with it.
    VMDebugInfo_FreeLineMaps();
    g_DataFileState = DataFileState();
    Language_Reset();
}
