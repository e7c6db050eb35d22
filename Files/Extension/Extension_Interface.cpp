// The runner interface handed to native libraries, and the initialisation and finalisation
// passes.
#include "Files/Extension/Extension_Interface.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Extension/Extension_Chunk.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Function/Function_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Support/DS_Services.h"
#include "Files/Variable/Variable.h"
#include "Host/FS/FileSystem.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Win32/QuillfenM.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives native libraries a table of plain functions for calling back into the runner, and runs the
// start and end functions that extension files name. Wrappers turn the runner's values, maps,
// buffers, paths and structs into signatures a library can call, and Extension_FillRunnerInterface
// places them by position. The path lists and instance hooks are kept here between calls.
// Extension_RunPass looks for each named function as a script, then as a bound native function, so
// the binding tables and the hooks must be set before a pass.
constexpr std::uint32_t kMemberFlags = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;

// ---- Console, memory

void Ri_LongOutput(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list again;
    // The first vsnprintf uses up its va_list, so the second one needs a copy taken before it.
    va_copy(again, ap);
    // With a null buffer this only measures: "%d" with 1234 gives 4, and the block below gets 5
    // bytes for the terminator. A negative result is a format error and prints nothing.
    const int length = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (length >= 0) {
        if (char* text = static_cast<char*>(QF_ALLOC_RAW(std::uint64_t(length) + 1))) {
            std::vsnprintf(text, std::size_t(length) + 1, format, again);
            // The finished text goes in as an argument, because a percent sign inside it would
            // otherwise be read as a new format.
            g_OutputConsole->Output("%s", text);
            QF_FREE(text);
        }
    }
    va_end(again);
}
// The block comes from the runner's memory manager, so a library must resize or free it through
// slots 5 and 6 and not with its own C heap.
void* Ri_Alloc(std::size_t size) {
    return QF_ALLOC(size);
}
void* Ri_Realloc(void* block, std::size_t size) {
    return MemoryManager_Realloc(block, size, __FILE__, __LINE__, false);
}
void Ri_Free(void* block) {
    if (block) QF_FREE(block);
}
char* Ri_StrDup(const char* text) {
    return text ? MemoryManager_StrDup(text) : nullptr;
}

// ---- Values

bool Ri_ToBool(const RValue* v) {
    // A member function cannot be stored as a plain function pointer, so each conversion gets a
    // free function taking the value first. The pointer must lead to an initialised value.
    return v->ToBool();
}
double Ri_AsReal(const RValue* v) {
    return v->AsReal();
}
std::intptr_t Ri_ToPointer(const RValue* v) {
    return v->ToPointer();
}
std::int64_t Ri_ToInt64(const RValue* v) {
    return v->ToInt64();
}
std::int32_t Ri_ToInt32(const RValue* v) {
    return v->ToInt32();
}
std::uint32_t Ri_Hash32(const RValue* v) {
    return v->Hash32();
}
// The array slots take (array, index, value): plain element access without an owner or growth.
void Ri_ArrayWrite(RValue* array, int index, const RValue* value) {
    Array_WriteElement(*array, *value, nullptr, index);
}
void Ri_ArrayRead(RValue* array, int index, RValue* out) {
    Array_ReadElement(*out, *array, nullptr, index, false, false);
}
void Ri_Assign(RValue* destination, const RValue* source) {
    *destination = *source;
}
std::uint32_t Ri_Kind(const RValue* v) {
    return v->Kind();
}
int Ri_ReleaseToUndefined(RValue* v) {
    // Release comes first: InitUndefined writes over the value, and whatever it still referred to
    // would be lost.
    v->Release();
    v->InitUndefined();
    return 0;
}
void Ri_SetString(RValue* v, const char* text) {
    v->SetString(text);
}
void Ri_NumberArray(RValue* result, int count, const double* numbers) {
    // The old content is released before the fields are overwritten, so the result must already be
    // an initialised value. A count of 0 leaves an empty array; {1.5, 2} with count 2 fills
    // indexes 0 and 1.
    result->Release();
    result->v64 = 0;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    result->pArray = Array_Create();
    for (int i = 0; i < count; ++i) {
        RValue n;
        n.InitNumber(numbers[i]);
        Array_StoreElement(*result, n, nullptr, i);
    }
}
bool Ri_FunctionFindId(const char* name, int* id) {
    return Function_FindIdByName(name, id);
}
const char* Ri_KindName(const RValue* v) {
    return v->KindName();
}
int Ri_ArrayLength(const RValue* v) {
    // -1 marks a value that is no array, which keeps it apart from an empty array's 0.
    return v->Kind() == VALUE_ARRAY ? ArrayPayload::Length(v->pArray) : -1;
}

// ---- HTTP: the runner's requests with its connect time-out; the callbacks are the library's.
int Ri_HttpGet(const char* url, void* complete, void* cleanup, void* userData) {
    // The callbacks arrive as untyped pointers, so the compiler cannot check them: they must
    // really have the HttpCompleteFn and HttpCleanupFn signatures.
    return Http_Get(url, reinterpret_cast<HttpCompleteFn>(complete), reinterpret_cast<HttpCleanupFn>(cleanup), userData,
                    Http_ConnectTimeout());
}
int Ri_HttpPost(const char* url, const char* body, void* complete, void* cleanup, void* userData) {
    return Http_Post(url, body, reinterpret_cast<HttpCompleteFn>(complete), reinterpret_cast<HttpCleanupFn>(cleanup),
                     userData, Http_ConnectTimeout());
}
int Ri_HttpRequest(const char* url, const char* method, const char* headers, const char* body, void* complete,
                   void* cleanup, void* userData, int bodyLength) {
    return Http_Request(url, method, headers, body, reinterpret_cast<HttpCompleteFn>(complete),
                        reinterpret_cast<HttpCleanupFn>(cleanup), userData, Http_ConnectTimeout(), bodyLength, false);
}
// ---- Sprites from requests: a library downloads an image into a new sprite slot with the
// runner's own completion and cleanup (the four integers in the order x origin, y origin, image
// count, flags: the record holds the third, first, second and fourth).
int Ri_SpriteCompletion(void* request, void* record, int* mapIndex) {
    return Sprite_DownloadComplete(static_cast<HTTP_REQ_CONTEXT*>(request), record, mapIndex);
}
void Ri_SpriteRelease(void* request) {
    Sprite_DownloadRelease(static_cast<HTTP_REQ_CONTEXT*>(request));
}
void* Ri_SpriteCreate(int* spriteIndex, int first, int second, int third, int fourth) {
    return Sprite_NewDownloadRecord(spriteIndex, first, second, third, fourth);
}

// ---- Clock and locks

std::int64_t Ri_TimeMicros() {
    return Platform_TimeMicros();
}
void Ri_Sleep(std::int64_t micros, bool precise) {
    Platform_SleepMicros(micros, precise);
}
Mutex* Ri_MutexCreate(const char* name) {
    // The nothrow form turns a failed allocation into a null result, so no exception passes
    // through the calling library.
    Mutex* slot = new (std::nothrow) Mutex();
    if (slot) Mutex_Create(slot, name);
    return slot;
}
void Ri_MutexDestroy(Mutex* slot) {
    if (!slot) return;
    // The lock itself is destroyed while its memory still exists; only then is the slot freed.
    Mutex_Destroy(slot);
    delete slot;
}
bool Ri_MutexLock(Mutex* slot) {
    // A null slot reports false, the same as a lock that was not taken, so the caller must test
    // the result before entering the guarded work.
    return slot && Mutex_Lock(slot);
}
void Ri_MutexUnlock(Mutex* slot) {
    if (slot) Mutex_Unlock(slot);
}

// ---- Data structures.
int Ri_CreateDsMap(int count, ...) {
    va_list args;
    va_start(args, count);
    // Variable arguments cannot be passed on as they are, so the map is built by the variant that
    // takes a va_list. The id is kept until va_end has run.
    const int id = CreateDsMapV(count, args);
    va_end(args);
    return id;
}
bool Ri_MapAddInt64(int map, const char* key, std::int64_t value) {
    return DsMap_AddInt64(map, key, value);
}
int Ri_ListCreate() {
    return DsList_Create();
}
void Ri_MapAddList(int map, const char* key, int list) {
    DsMap_AddList(map, key, list);
}
void Ri_ListAddMap(int list, int map) {
    DsList_AddMap(list, map);
}
void Ri_MapClear(int map) {
    DsMap_Clear(map);
}
void Ri_ListClear(int list) {
    DsList_Clear(list);
}
void Ri_ListAddInt64(int list, std::int64_t value) {
    DsList_AddInt64(list, value);
}
// Nothing for a null key or a map that does not exist.
void Ri_MapAddValue(int map, const char* key, const RValue* value) {
    if (!key || !value) return;
    // One guard spans the existence test and the insertion, so Ri_MapDestroy, which takes the same
    // guard, cannot remove the map from another thread in between.
    DsMutex_Guard lock;
    if (DsMap_Exists(map)) DsMap_AddValue(map, key, *value);
}
void Ri_MapDestroy(int map) {
    DsMutex_Guard lock;
    DestroyDsMap(map, false);
}

// ---- Buffers: the buffer table, under the frame lock where another thread may call.
struct FrameLockScope {
    // The lock is tied to the scope, so the early returns in the buffer functions below leave it
    // as well.
    FrameLockScope() { Run_FrameLockEnter(); }
    ~FrameLockScope() { Run_FrameLockLeave(); }
    // A copy would leave the frame lock a second time when it was destroyed.
    FrameLockScope(const FrameLockScope&) = delete;
    FrameLockScope& operator=(const FrameLockScope&) = delete;
};
bool Ri_BufferCopyOut(int index, void** memory, int* size) {
    // The outputs are cleared before anything can fail, so the caller never reads stale values. A
    // missing buffer or a failed allocation returns false; an existing buffer with no used bytes
    // returns true with null and 0.
    if (memory) *memory = nullptr;
    if (size) *size = 0;
    FrameLockScope lock;
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer) return false;
    const int used = buffer->UsedSize();
    if (used > 0 && buffer->Data() && memory) {
        // The caller gets its own copy, made under the frame lock, and frees it through slot 6. A
        // buffer with 12 used bytes gives a 12-byte block and a size of 12.
        void* copy = MemoryManager_Alloc(std::uint64_t(used), __FILE__, __LINE__, false);
        if (!copy) return false;
        std::memcpy(copy, buffer->Data(), std::size_t(used));
        *memory = copy;
        if (size) *size = used;
    }
    return true;
}
int Ri_BufferWrite(int index, int offset, const void* source, int size, bool grow, bool wrap) {
    FrameLockScope lock;
    IBuffer* buffer = Buffer_Get(index);
    // A missing buffer, a null source or a negative size gives -1. Size 0 is let through to
    // Buffer_CopyMemory.
    if (!buffer || !source || size < 0) return -1;
    return Buffer_CopyMemory(buffer, source, size, 0, size, offset, grow, wrap, false);
}
int Ri_BufferCreate(int size, int kind, int alignment) {
    return Buffer_Create(size, kind, alignment);
}
void* Ri_BufferGet(int index) {
    // This is the buffer table's own object, not a copy. The library passes it back to slots 86
    // and 87 and must not free it or keep it beyond the buffer's life.
    return Buffer_Get(index);
}
int Ri_BufferPosition(void* buffer) {
    return buffer ? static_cast<IBuffer*>(buffer)->Position() : 0;
}
void* Ri_BufferData(void* buffer) {
    return buffer ? static_cast<IBuffer*>(buffer)->Data() : nullptr;
}

// ---- Data addresses
std::int32_t s_extensionVariable = 0;

// ---- Files

bool Ri_BundleExists(const char* name) {
    return LoadSave_BundleFileExists(name);
}
bool Ri_BundlePath(char* buffer, int size, const char* name) {
    // The size is tested before the cast, since a negative int would turn into a huge std::size_t.
    // A negative result from the path function becomes false.
    return size > 0 && LoadSave_BundlePath(buffer, std::size_t(size), name) >= 0;
}
bool Ri_SaveExists(const char* name) {
    return LoadSave_SaveFileExists(name);
}
bool Ri_SavePath(char* buffer, int size, const char* name) {
    return size > 0 && LoadSave_SavePath(buffer, std::size_t(size), name) >= 0;
}
bool Ri_Base64Encode(const void* data, std::size_t size, char* out, std::size_t outSize) {
    // c is the number of 3-byte groups, rounded up. For 5 bytes c is 2, so the text takes 8
    // characters and the check asks for 12, which leaves a spare group for the terminator.
    const std::size_t c = (size + 2) / 3;
    if (outSize < 4 * (c + 1)) return false;
    Base64_Encode(static_cast<const std::uint8_t*>(data), size, out);
    return true;
}

// The read-allowed and write-allowed lists of paths outside the save area: entries are
// (path, prefix).
struct PathEntry {
    std::string path;
    bool prefix;
};
// Both lists only grow: entries are added by the Allow functions and none is taken out while the
// program runs.
std::vector<PathEntry> s_readAllowed, s_writeAllowed;

// The comparison is on plain bytes, without case folding or path clean-up: a prefix "/a/b/" covers
// "/a/b/c.txt" but not "/a/b".
bool Path_CoveredByPrefix(const std::vector<PathEntry>& list, const char* path) {
    for (const PathEntry& e : list)
        if (e.prefix && std::strncmp(path, e.path.c_str(), e.path.size()) == 0) return true;
    return false;
}
// A prefix entry matches as above, while a file entry must equal the whole path.
bool Path_Matches(const std::vector<PathEntry>& list, const char* path) {
    for (const PathEntry& e : list)
        if (e.prefix ? std::strncmp(path, e.path.c_str(), e.path.size()) == 0 : e.path == path) return true;
    return false;
}
bool Path_AllowPrefix(std::vector<PathEntry>& list, const char* path) {
    if (!path) return false;
    // A path that an earlier prefix covers is not stored again, yet the result is still true
    // because it is already allowed. Adding "/a/" and then "/a/b/" keeps one entry; the other way
    // round keeps two.
    if (!Path_CoveredByPrefix(list, path)) list.push_back({path, true});
    return true;
}
bool Path_AllowFile(std::vector<PathEntry>& list, const char* path) {
    if (!path) return false;
    // Skips a file that is already listed or that lies under an allowed prefix.
    if (!Path_Matches(list, path)) list.push_back({path, false});
    return true;
}
bool Ri_AllowReadFolder(const char* path) {
    return Path_AllowPrefix(s_readAllowed, path);
}
bool Ri_AllowReadFile(const char* path) {
    return Path_AllowFile(s_readAllowed, path);
}
bool Ri_AllowWriteFolder(const char* path) {
    return Path_AllowPrefix(s_writeAllowed, path);
}
bool Ri_AllowWriteFile(const char* path) {
    return Path_AllowFile(s_writeAllowed, path);
}
bool Ri_ReadPrefixCheck(const char* path) {
    // Only prefix entries count here, so a file added through Ri_AllowReadFile does not make this
    // true. Ri_WriteCheck below looks at both sorts of entry.
    return path && Path_CoveredByPrefix(s_readAllowed, path);
}
bool Ri_WriteCheck(const char* path) {
    return path && Path_Matches(s_writeAllowed, path);
}
bool Ri_AllowRead(const char* path, bool prefix) {
    if (!path) return false;
    // Stores the entry without looking for an earlier one, so repeated calls lengthen the list but
    // leave the answers the same.
    s_readAllowed.push_back({path, prefix});
    return true;
}
bool Ri_DirectoryExists(const char* path) {
    if (!path) return false;
    const std::uint32_t a = Host::FS().Attributes(path);
    // The no-attributes marker is ruled out first, because testing it for the directory bit would
    // say nothing about a real path.
    return a != Host::kNoAttributes && (a & Host::kAttrDirectory);
}
const char* Ri_SavePathText() {
    // The static string keeps the characters alive after the return. The next call replaces them,
    // so a caller that needs the path longer must copy it.
    static std::string s_savePath;
    s_savePath = Runner_GetSavePath();
    return s_savePath.c_str();
}

// ---- Structs

ZDObjectBase* Ri_Struct(const RValue* v) {
    // The struct functions below go through this test, so a null value or one of another kind
    // makes a setter do nothing and a lookup return null.
    return v && v->Kind() == VALUE_OBJECT ? v->pObject : nullptr;
}
void Ri_StructCreate(RValue* out) {
    // The old content is released first, so the caller must pass an initialised value and not raw
    // memory.
    out->Release();
    out->InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
}
void Ri_SetBool(RValue* s, const char* name, bool b) {
    // Like the other setters, this passes kMemberFlags, so members set by a library are
    // enumerable, configurable and writable.
    if (ZDObjectBase* o = Ri_Struct(s)) o->SetMemberBool(name, b, kMemberFlags);
}
void Ri_SetReal(RValue* s, const char* name, double d) {
    if (ZDObjectBase* o = Ri_Struct(s)) o->SetMemberReal(name, d, kMemberFlags);
}
void Ri_SetInt(RValue* s, const char* name, std::int32_t n) {
    if (ZDObjectBase* o = Ri_Struct(s)) o->SetMemberInt(name, n, kMemberFlags);
}
void Ri_SetValue(RValue* s, const char* name, const RValue* value) {
    if (ZDObjectBase* o = Ri_Struct(s)) o->SetMemberValue(name, value, kMemberFlags);
}
void Ri_SetMemberString(RValue* s, const char* name, const char* text) {
    if (ZDObjectBase* o = Ri_Struct(s)) o->SetMemberString(name, text, kMemberFlags);
}
void Ri_SetInt64(RValue* s, const char* name, std::int64_t n) {
    if (ZDObjectBase* o = Ri_Struct(s)) o->SetMemberInt64(name, n, kMemberFlags);
}
RValue* Ri_FindMember(RValue* s, const char* name) {
    ZDObjectBase* o = Ri_Struct(s);
    return o ? o->FindMember(name) : nullptr;
}
int Ri_MemberNames(RValue* s, const char** names, int* count) {
    ZDObjectBase* o = Ri_Struct(s);
    // On entry count holds the room in names, on return the number written, while the result is
    // the full number of members. With 5 members and room for 3, three names are written, count
    // becomes 3 and the result is 5. Null names write nothing, which lets a caller ask for the
    // size first.
    const int room = count ? *count : 0;
    int written = 0, total = 0;
    if (o && o->m_pMembers) {
        o->m_pMembers->ForEach([&](std::int32_t slot, RValue*) {
            if (written < room && names) names[written++] = Variable_GetSlotName(o, slot);
            ++total;
        });
    }
    if (count) *count = written;
    return total;
}
RValue* Ri_StructArgument(RValue* args, int i) {
    if (args[i].Kind() == VALUE_OBJECT) return &args[i];
    // The message counts arguments from 1, so index 0 is reported as argument 1. The null result
    // tells the caller to stop.
    Error_Report("%s argument %d incorrect type (%s) expecting a struct (object)", Function_CurrentName(), i + 1,
                 args[i].KindName());
    return nullptr;
}

// ---- Extension options

void Ri_OptionValue(RValue* result, const char* extension, const char* option) {
    Extension_GetOptionValue(*result, extension, option);
}
const char* Ri_OptionText(const char* extension, const char* option) {
    // The text lives until the next call.
    static RValue s_value = [] {
        RValue v;
        v.InitUndefined();
        return v;
    }();
    Extension_GetOptionValue(s_value, extension, option);
    // Arg_GetString takes an argument list and an index; the single value serves as a list of one.
    return Arg_GetString(&s_value, 0);
}
// The payload read as a double, whatever the option's type.
double Ri_OptionNumber(const char* extension, const char* option) {
    RValue v;
    v.InitUndefined();
    Extension_GetOptionValue(v, extension, option);
    double d = 0;
    // The eight payload bytes are copied without conversion, and before Release, while the value
    // still holds them.
    std::memcpy(&d, &v.v64, sizeof d);
    v.Release();
    return d;
}
int Ri_ExtensionFlag() {
    return g_GameHeader.extensionFlag ? 1 : 0;
}
const char* Ri_ExtensionVersion(const char* extension) {
    return Extension_GetVersion(extension);
}

template <typename F> void* Ri_Slot(F function) {
    // The cast drops the signature, so the compiler cannot notice when a function no longer
    // matches what built libraries expect. A changed parameter list needs a new slot, not an
    // edited one.
    return reinterpret_cast<void*>(function);
}

} // namespace

void Extension_FillRunnerInterface(ZDRunnerInterface* t) {
    // Each of the 100 positions is written, which matters because Extension_CallInitialiseEntry
    // passes a table it has not cleared. Runner functions whose signature already suits go in
    // directly, the rest through wrappers.
    void** s = t->slots;
    s[0] = Ri_Slot(&Console_DebugPrintf);
    s[1] = Ri_Slot(&Ri_LongOutput);
    s[2] = Ri_Slot(&Platform_MessageBox);
    s[3] = Ri_Slot(&Error_Report);
    s[4] = Ri_Slot(&Ri_Alloc);
    s[5] = Ri_Slot(&Ri_Realloc);
    s[6] = Ri_Slot(&Ri_Free);
    s[7] = Ri_Slot(&Ri_StrDup);
    s[8] = Ri_Slot(&Arg_GetBool);
    s[9] = Ri_Slot(&Arg_GetFloat);
    s[10] = Ri_Slot(&Arg_GetReal);
    s[11] = Ri_Slot(&Arg_GetInt32);
    s[12] = Ri_Slot(&Arg_GetUInt32);
    s[13] = Ri_Slot(&Arg_GetInt64);
    s[14] = Ri_Slot(&Arg_GetPointer);
    s[15] = Ri_Slot(&Arg_GetNumberOrPointer);
    s[16] = Ri_Slot(&Arg_GetString);
    s[17] = Ri_Slot(&Ri_ToBool);
    s[18] = Ri_Slot(&Ri_AsReal);
    s[19] = Ri_Slot(&Ri_ToPointer);
    s[20] = Ri_Slot(&Ri_ToInt64);
    s[21] = Ri_Slot(&Ri_ToInt32);
    s[22] = Ri_Slot(&Ri_Hash32);
    s[23] = Ri_Slot(&Ri_ArrayWrite);
    s[24] = Ri_Slot(&Ri_ArrayRead);
    s[25] = Ri_Slot(&Ri_Assign);
    s[26] = Ri_Slot(&Ri_Kind);
    s[27] = Ri_Slot(&Ri_ReleaseToUndefined);
    s[28] = Ri_Slot(&Ri_SetString);
    s[29] = Ri_Slot(&Ri_NumberArray);
    s[30] = Ri_Slot(&Script_FindIndexByName);
    s[31] = Ri_Slot(&Script_Call);
    s[32] = Ri_Slot(&Ri_FunctionFindId);
    s[33] = Ri_Slot(&Ri_HttpGet);
    s[34] = Ri_Slot(&Ri_HttpPost);
    s[35] = Ri_Slot(&Ri_HttpRequest);
    s[36] = Ri_Slot(&Ri_SpriteCompletion);
    s[37] = Ri_Slot(&Ri_SpriteRelease);
    s[38] = Ri_Slot(&Ri_SpriteCreate);
    s[39] = Ri_Slot(&Ri_TimeMicros);
    s[40] = Ri_Slot(&Ri_Sleep);
    s[41] = Ri_Slot(&Ri_MutexCreate);
    s[42] = Ri_Slot(&Ri_MutexDestroy);
    s[43] = Ri_Slot(&Ri_MutexLock);
    s[44] = Ri_Slot(&Ri_MutexUnlock);
    s[45] = Ri_Slot(&AsyncEvent_Post);
    s[46] = Ri_Slot(&AsyncEvent_PostBuffer);
    s[47] = Ri_Slot(&Ri_CreateDsMap);
    s[48] = Ri_Slot(&DsMap_AddReal);
    s[49] = Ri_Slot(&DsMap_AddString);
    s[50] = Ri_Slot(&Ri_MapAddInt64);
    s[51] = Ri_Slot(&Ri_BufferCopyOut);
    s[52] = Ri_Slot(&Ri_BufferWrite);
    s[53] = Ri_Slot(&Ri_BufferCreate);
    s[54] = &s_extensionVariable;
    // The function is called here and the address it returns is stored, so the library sees the
    // counter itself and not a function.
    s[55] = Http_RequestCounter();
    s[56] = Ri_Slot(&Ri_ListCreate);
    s[57] = Ri_Slot(&Ri_MapAddList);
    s[58] = Ri_Slot(&Ri_ListAddMap);
    s[59] = Ri_Slot(&Ri_MapClear);
    s[60] = Ri_Slot(&Ri_ListClear);
    s[61] = Ri_Slot(&Ri_BundleExists);
    s[62] = Ri_Slot(&Ri_BundlePath);
    s[63] = Ri_Slot(&Ri_SaveExists);
    s[64] = Ri_Slot(&Ri_SavePath);
    s[65] = Ri_Slot(&Ri_Base64Encode);
    s[66] = Ri_Slot(&Ri_ListAddInt64);
    s[67] = Ri_Slot(&Ri_AllowReadFolder);
    s[68] = Ri_Slot(&Ri_AllowReadFile);
    s[69] = Ri_Slot(&Ri_AllowWriteFolder);
    s[70] = Ri_Slot(&Ri_AllowWriteFile);
    s[71] = Ri_Slot(&Ri_KindName);
    s[72] = Ri_Slot(&DsMap_TryAddString);
    s[73] = Ri_Slot(&Ri_MapAddValue);
    s[74] = Ri_Slot(&Ri_MapDestroy);
    s[75] = Ri_Slot(&Ri_StructCreate);
    s[76] = Ri_Slot(&Ri_SetBool);
    s[77] = Ri_Slot(&Ri_SetReal);
    s[78] = Ri_Slot(&Ri_SetInt);
    s[79] = Ri_Slot(&Ri_SetValue);
    s[80] = Ri_Slot(&Ri_SetMemberString);
    s[81] = Ri_Slot(&Ri_ReadPrefixCheck);
    s[82] = Ri_Slot(&Ri_WriteCheck);
    s[83] = Ri_Slot(&Ri_AllowRead);
    s[84] = Ri_Slot(&Ri_DirectoryExists);
    s[85] = Ri_Slot(&Ri_BufferGet);
    s[86] = Ri_Slot(&Ri_BufferPosition);
    s[87] = Ri_Slot(&Ri_BufferData);
    s[88] = Ri_Slot(&Ri_SavePathText);
    // The same function as slot 78; both positions have to stay filled.
    s[89] = Ri_Slot(&Ri_SetInt);
    s[90] = Ri_Slot(&Ri_SetInt64);
    s[91] = Ri_Slot(&Ri_FindMember);
    s[92] = Ri_Slot(&Ri_MemberNames);
    s[93] = Ri_Slot(&Ri_StructArgument);
    s[94] = Ri_Slot(&Ri_OptionValue);
    s[95] = Ri_Slot(&Ri_OptionText);
    s[96] = Ri_Slot(&Ri_OptionNumber);
    s[97] = Ri_Slot(&Ri_ExtensionFlag);
    s[98] = Ri_Slot(&Ri_ArrayLength);
    s[99] = Ri_Slot(&Ri_ExtensionVersion);
}

void Extension_RegisterCallbackFunctions(void* out[4]) {
    // The order must match the call in Extension_DefineFunction, which passes the four as untyped
    // pointers. They are the same functions as slots 45, 47, 48 and 49.
    out[0] = Ri_Slot(&AsyncEvent_Post);
    out[1] = Ri_Slot(&Ri_CreateDsMap);
    out[2] = Ri_Slot(&DsMap_AddReal);
    out[3] = Ri_Slot(&DsMap_AddString);
}

// ---- The initialisation and finalisation passes

namespace {

// While these are null, the passes run their functions with a null instance.
ExtensionInstanceCreate s_createInstance = nullptr;
ExtensionInstanceDestroy s_destroyInstance = nullptr;

// The declared function of that name (or external name) within the one package, or null.
const CExtensionFunction* Extension_FindInPackage(const CExtensionPackage& p, const char* name) {
    // Files and functions are searched in declared order, so the first match wins when a name
    // occurs twice. Null names are skipped.
    for (const CExtensionFile* file : p.files)
        for (const CExtensionFunction* f : file->functions)
            if ((f->name && std::strcmp(f->name, name) == 0) ||
                (f->externalName && std::strcmp(f->externalName, name) == 0))
                return f;
    return nullptr;
}

bool Extension_RunPass(bool initialise) {
    // The initialisers share one instance; the finalisers get a fresh one per file. Both are
    // destroyed when done with, so that no internal instance outlives its pass.
    CInstance* shared = nullptr;
    bool ok = true;
    for (CExtensionPackage* p : g_ExtensionPackages) {
        // After a failure the remaining packages are passed over, so one bad function ends the
        // whole pass.
        if (!p || !ok) continue;
        for (CExtensionFile* file : p->files) {
            const char* name = initialise ? file->initialisation : file->finalisation;
            if (!name || !*name) continue;
            CInstance* instance = shared;
            // An instance is made only once a file really names a function. While initialising it
            // is then stored as the shared one, so later files find it here.
            if (!instance && s_createInstance) instance = s_createInstance();
            if (initialise) shared = instance;
            RValue args[16];
            // Both kinds of call state 0 arguments, but the array is still filled with undefined
            // values so that nothing reads raw memory.
            for (RValue& a : args) a.InitUndefined();
            RValue result;
            result.InitUndefined();

            // Scripts are stored under a prefix: "start" is looked up as "qfl_Script_start". A
            // script found this way wins over an extension function of the same name.
            const std::string scriptName = std::string("qfl_Script_") + name;
            int script = Script_FindByName(scriptName.c_str());
            if (script >= 0) {
                // Script_Call is given indexes from 100000 upwards: 42 becomes 100042, and an
                // index already in that range stays as it is.
                if (script < 100000) script += 100000;
                // An error left from earlier work is cleared, so the text reported below belongs
                // to this call.
                Script_ClearPendingError();
                if (!Script_Call(script, instance, instance, 0, &result, args)) {
                    // The error that stopped the script.
                    Error_Report("%s", Script_PendingErrorText().c_str());
                    ok = false;
                }
            } else if (const CExtensionFunction* f = Extension_FindInPackage(*p, name)) {
                // The id is checked against both tables before it is used as an index. Built-in
                // packages are not counted when the tables are sized, and the tables are empty
                // after Extension_ResetBindings. A function of another call kind is passed over
                // without an error.
                if (f->id >= 0 && f->id <= g_ExtensionLargestId && f->id < int(g_ExtensionCallKind.size()) &&
                    g_ExtensionCallKind[f->id] == 0)
                    Extension_CallDll(instance, instance, g_ExtensionBoundIndex[f->id], 0, args, &result);
            } else {
                char message[1024];
                std::snprintf(message, sizeof message,
                              initialise ? "Could not locate initialization function %s"
                                         : "Could not locate finalization function %s",
                              name);
                Error_Report("%s", message);
                ok = false;
            }
            // The result and the finaliser's instance are given up before the failure test, so
            // stopping early leaks neither.
            result.Release();
            if (!initialise && instance && s_destroyInstance) s_destroyInstance(instance);
            if (!ok) break;
        }
    }
    // Runs after an early stop too. In the finalising pass shared stays null, so no instance is
    // destroyed twice.
    if (shared && s_destroyInstance) s_destroyInstance(shared);
    return ok;
}

} // namespace

// To be called before the passes, which read the hooks each time they need an instance. The two
// belong together: one creates what the other destroys.
void Extension_SetInstanceHooks(ExtensionInstanceCreate create, ExtensionInstanceDestroy destroy) {
    s_createInstance = create;
    s_destroyInstance = destroy;
}

bool Extension_RunInitialisers() {
    return Extension_RunPass(true);
}

bool Extension_RunFinalisers() {
    return Extension_RunPass(false);
}
