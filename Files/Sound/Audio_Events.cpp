// Start-up, the frame tick and shutdown of the audio engine from the runner's side, the
// audio-group files read on request, and the asynchronous events made of what the engine reports:
// voices that ended, play-queue blocks used up, groups loaded, captured input and availability.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sound/Audio_Bus.h"
#include "Files/Sound/Audio_Chunk.h"
#include "Files/Sound/Audio_Interface.h"
#include "Host/FS/FileSystem.h"
#include "Host/Time/Clock.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "ZDAL/ZDAL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kEventSaveLoad = 72;
constexpr int kEventAudioRecording = 73;
constexpr int kEventPlaybackEnded = 80;
constexpr int kEventSystem = 75;

// A group file read and not yet handed to the engine; newest first.
struct AudioGroupFileLoad {
    AudioGroupFileLoad* next = nullptr;
    std::string fileName;
    int state = 0; // 2: file read
    std::uint8_t* image = nullptr;
    std::size_t size = 0;
    std::int32_t group = -1;
};
AudioGroupFileLoad* g_groupFiles = nullptr;

// ---- the runner's services, handed to the engine at start-up ----

// Sample memory from the runner's memory manager.
void* Alloc(std::size_t size) {
    return MemoryManager_Alloc(size, "Platform/MemoryManager.h", 94, true);
}
void* AllocAligned(std::size_t alignment, std::size_t size) {
    return MemoryManager_AllocAligned(size, alignment, "Platform/MemoryManager.h", 96);
}
void Free(void* block) {
    MemoryManager_Free(block, false);
}

// Streamed files are opened as the runner opens its own, read-only and binary.
int Open(const char* path, void* user, ZDAL_FileOpened onOpened, ZDAL_FileFailed onFailed) {
    std::FILE* f = path ? Host::FS().Open(path, "rb") : nullptr;
    return f ? onOpened(f, user) : onFailed(user);
}
int Close(void* file) {
    return std::fclose(static_cast<std::FILE*>(file));
}
std::size_t Read(void* buffer, std::size_t size, std::size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}
int Seek(void* file, std::int32_t offset, int origin) {
    return std::fseek(static_cast<std::FILE*>(file), offset, origin);
}
std::int32_t Tell(void* file) {
    return static_cast<std::int32_t>(std::ftell(static_cast<std::FILE*>(file)));
}

// The engine's log: errors and warnings as warning lines, the rest to the debug console. The text
// is an argument, never a format.
void Log(int level, const char* text) {
    if (level == kZdalLogError || level == kZdalLogWarning)
        Warning_Report("%s", text ? text : "");
    else
        g_DebugConsole->Output("%s", text ? text : "");
}

// The runner's re-entrant locks.
void* MutexCreate() {
    return Mutex_Create(new Mutex());
}
void MutexDestroy(void* handle) {
    auto* m = static_cast<Mutex*>(handle);
    Mutex_Destroy(m);
    delete m;
}
void MutexLock(void* handle) {
    Mutex_Lock(static_cast<Mutex*>(handle));
}
void MutexUnlock(void* handle) {
    Mutex_Unlock(static_cast<Mutex*>(handle));
}

// The runner's threads, at normal priority, each with its stop flag under a "TermMutex".
struct ThreadStart {
    void (*function)(void*);
    void* argument;
};
int RunThread(void* argument) {
    const ThreadStart start = *static_cast<ThreadStart*>(argument);
    delete static_cast<ThreadStart*>(argument);
    start.function(start.argument);
    return 0;
}
void ThreadCreate(void** handle, void (*function)(void*), void* argument) {
    auto* thread = new CThread();
    thread->m_termMutex = Mutex_Create(new Mutex(), "TermMutex");
    // The handle is stored before the thread runs, so that the thread can poll it at once.
    *handle = thread;
    auto* start = new ThreadStart{function, argument};
    if (!thread->Start(RunThread, start, nullptr, 1)) delete start;
}
void ThreadJoin(void* handle) {
    auto* thread = static_cast<CThread*>(handle);
    if (!thread) return;
    thread->Signal();
    Mutex_Lock(thread->m_termMutex);
    thread->m_stop = true;
    Mutex_Unlock(thread->m_termMutex);
    thread->Join();
    thread->Free();
    Mutex_Destroy(thread->m_termMutex);
    delete thread->m_termMutex;
    delete thread;
}
void ThreadSleep(int milliseconds) {
    Host::SleepMicros(std::int64_t(milliseconds) * 1000);
}
bool ThreadStopRequested(void* handle) {
    auto* thread = static_cast<CThread*>(handle);
    Mutex_Lock(thread->m_termMutex);
    const bool stop = thread->m_stop;
    Mutex_Unlock(thread->m_termMutex);
    return stop;
}

// The group file images the engine no longer needs.
void FreeReleasedBlocks() {
    const void* block = nullptr;
    while (Audio_CheckError(ZDAL_GroupPollReleasedData(&block)) == kZdalOk)
        MemoryManager_Free(const_cast<void*>(block));
}

void GenerateEndOfPlaybackEvents() {
    std::int32_t voice = -1, sound = -1;
    bool stopped = false;
    while (Audio_CheckError(ZDAL_PollEndOfPlayback(&voice, &sound, &stopped)) == kZdalOk) {
        const int map = CreateDsMap(3, "sound_id", double(voice), nullptr, "asset_id", double(sound), nullptr,
                                    "was_stopped", stopped ? 1.0 : 0.0, nullptr);
        AsyncEvent_Post(map, kEventPlaybackEnded);
    }
}

void TickGroups() {
    Audio_ProcessGroupFiles();
    std::int32_t group = -1;
    while (Audio_CheckError(ZDAL_GroupPollLoaded(&group)) == kZdalOk) {
        const int map = CreateDsMap(2, "type", 0.0, "audiogroup_load", "group_id", double(group),
                                    static_cast<const char*>(nullptr));
        AsyncEvent_Post(map, kEventSaveLoad);
    }
    FreeReleasedBlocks();
}

void TickInputs() {
    int active = 0;
    if (Audio_CheckError(ZDAL_InputGetNumActive(&active)) != kZdalOk) return;
    for (int i = 0; i < active; ++i) {
        int bytes = 0;
        if (ZDAL_InputGetAvailableBytes(i, &bytes) != kZdalOk || bytes <= 0) continue;
        const int buffer = Buffer_Create(bytes, buffer_fast, 0);
        IBuffer* b = Buffer_Get(buffer);
        int read = 0;
        if (!b || Audio_CheckError(ZDAL_InputRead(i, b->Data(), bytes, &read)) != kZdalOk) {
            g_DebugConsole->Output("Error: Failed to fetch data for audio input handle %d\n", i);
            if (b) Buffer_Free(buffer);
            break;
        }
        b->SetUsedSize(bytes);
        const int map = CreateDsMap(3, "buffer_id", double(buffer), nullptr, "channel_index", double(i), nullptr,
                                    "data_len", double(bytes), nullptr);
        AsyncEvent_PostBuffer(map, buffer, kEventAudioRecording);
    }
}

// A process that ends without Audio_Quit (a fatal start-up error, an exit from a script) closes
// the output device first, so that the device's thread stops mixing before the engine's globals
// are destroyed.
void StopAtExit() {
    if (ZDAL_IsInitialised()) ZDAL_Quit();
}

void FreeRecord(AudioGroupFileLoad* r) {
    if (r->image) MemoryManager_Free(r->image);
    delete r;
}

} // namespace

void Audio_Init() {
    if (Audio_IsOff()) return;
    const ZDAL_AllocatorFunctions memory{Alloc, AllocAligned, Free};
    const ZDAL_FilesystemFunctions files{Open, Close, Read, Seek, Tell};
    const ZDAL_LoggingFunctions log{Log};
    const ZDAL_MutexFunctions locks{MutexCreate, MutexDestroy, MutexLock, MutexUnlock};
    const ZDAL_ThreadFunctions threads{ThreadCreate, ThreadJoin, ThreadSleep, ThreadStopRequested};
    Audio_CheckError(ZDAL_SetAllocatorFunctions(&memory));
    Audio_CheckError(ZDAL_SetFilesystemFunctions(&files));
    Audio_CheckError(ZDAL_SetLoggingFunction(&log));
    Audio_CheckError(ZDAL_SetMutexFunctions(&locks));
    Audio_CheckError(ZDAL_SetThreadFunctions(&threads));
    Audio_CheckError(ZDAL_Init());
    // Registered once the engine's globals exist, so that it runs before they are destroyed.
    static const bool s_atExit = std::atexit(StopAtExit) == 0;
    (void)s_atExit;
    Audio_SetState(1);
    AudioBusStruct_CreateMain();
}

void Audio_Quit() {
    if (Audio_IsOff() || Audio_State() == 2) return;
    if (Audio_Refused("Audio_Quit")) return;
    Audio_CheckError(ZDAL_Quit());
    Audio_FreeGroupFiles();
    Audio_SetState(2);
}

void Audio_Tick() {
    if (Audio_Refused("Audio_Tick")) return;
    Audio_CheckError(ZDAL_Tick());
    GenerateEndOfPlaybackEvents();
    Audio_GenerateQueueEvents();
    TickGroups();
    TickInputs();
}

void Audio_SubTick() {
    if (Audio_Refused("Audio_SubTick")) return;
    Audio_CheckError(ZDAL_SubTick());
}

void Audio_PostAvailabilityEvent() {
    const bool available = Audio_EngineIsAvailable();
    const int map = CreateDsMap(2, "event_type", 0.0, "audio_system_status", "status", 0.0,
                                available ? "available" : "unavailable");
    AsyncEvent_Post(map, kEventSystem);
}

bool Audio_GroupLoad(int group) {
    if (Audio_Refused("Audio_GroupLoad")) return false;
    int count = 0;
    if (Audio_CheckError(ZDAL_GroupGetCount(&count)) != kZdalOk || group == 0 || group >= count) return false;
    int state = -1;
    if (Audio_CheckError(ZDAL_GroupGetState(group, &state)) != kZdalOk) return false;
    if (state != 0) {
        const char* name = nullptr;
        if (ZDAL_GroupGetName(group, &name) != kZdalOk || !name) name = "";
        const char* what = state == 1   ? "currently loading"
                           : state == 2 ? "already loaded"
                           : state == 3 ? "currently unloading"
                                        : "in an unknown state";
        g_DebugConsole->Output("audio_group_load() -> Group '%s' is %s\n", name, what);
        return false;
    }
    const char* fileName = nullptr;
    if (ZDAL_GroupGetFileName(group, &fileName) != kZdalOk || !fileName) fileName = "";
    std::size_t size = 0;
    void* image = LoadSave_ReadBundleFile(fileName, &size);
    if (!image) {
        g_OutputConsole->Output("Failed to load %s\n", fileName);
        return false;
    }
    auto* r = new AudioGroupFileLoad;
    r->fileName = fileName;
    r->image = static_cast<std::uint8_t*>(image);
    r->size = size;
    r->group = group;
    r->state = 2;
    r->next = g_groupFiles;
    g_groupFiles = r;
    Audio_ProcessGroupFiles();
    return true;
}

void Audio_ProcessGroupFiles() {
    AudioGroupFileLoad** link = &g_groupFiles;
    while (AudioGroupFileLoad* r = *link) {
        if (r->state != 2) {
            link = &r->next;
            continue;
        }
        const std::uint32_t tag = r->size >= 12 ? DataFile_U32(r->image + 8) : 0;
        const std::uint32_t chunkSize = r->size >= 16 ? DataFile_U32(r->image + 12) : 0;
        if (tag == DataFile_Tag("AUDO") && chunkSize != 0) {
            // The images must lie inside the chunk as far as the file holds it.
            const std::uint64_t end = std::min<std::uint64_t>(16 + std::uint64_t(chunkSize), r->size);
            AudioData_Register(r->group, r->image, 16, end, 16, r->fileName.c_str());
            // From here the engine owns the image and hands it back through its released-data poll
            // (after a refusal the sounds may still point into it, so it is kept).
            Audio_CheckError(ZDAL_GroupLoad(r->group, r->image));
            r->image = nullptr;
        } else {
            g_OutputConsole->Output("Format error loading %s, id=%08x, size=%08x\n", r->fileName.c_str(), unsigned(tag),
                                    unsigned(chunkSize));
        }
        *link = r->next;
        FreeRecord(r);
    }
}

void Audio_FreeGroupFiles() {
    FreeReleasedBlocks(); // what the engine gave back when it stopped
    while (AudioGroupFileLoad* r = g_groupFiles) {
        g_groupFiles = r->next;
        FreeRecord(r);
    }
}
