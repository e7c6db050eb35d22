// Asynchronous saves and loads of buffers, alone or collected in a named group. A request is a
// record of the asynchronous request list that is runnable at once: the delivery pass runs its
// file work once (on the main thread) and delivers it in that same pass.
#include "Files/Buffer/Buffer_Manager.h"

#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Run/Async_DsMap.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {
// A save fills data when it is queued and no longer needs the buffer afterwards. A load leaves
// data empty and uses buffer, size and offset once the file has been read.
struct AsyncFileEntry {
    int buffer = -1;
    std::string name;
    std::vector<std::uint8_t> data; // the bytes to save, copied when queued
    int size = -1;
    int offset = 0;
};

// The executor and the default finisher cast the base record back to this type, so they may only
// be set on records made by AsyncSaveLoad_Start. status starts at 1 and is only lowered, so one
// failed file marks the whole request as failed.
struct AsyncSaveLoadRequest final : HTTP_REQ_CONTEXT {
    std::vector<AsyncFileEntry> entries; // last queued first
    std::string group;
    bool save = false;
    int status = 1;
    bool noFolder = false;
    void* extraUserData = nullptr;
    bool ran = false;
};

// Collects entries between begin and end. The queue functions refuse a load while saves wait and
// the reverse, so at most one of the two vectors holds entries.
struct AsyncGroupState {
    bool open = false;
    std::string name;
    std::vector<AsyncFileEntry> loads, saves;
    int accountIndex = -1;
};
AsyncGroupState s_asyncGroup;

bool AsyncFile_ReadEither(const std::string& name, std::vector<std::uint8_t>& out) {
    std::size_t n = 0;
    void* bytes = nullptr;
    // The save area is asked first, so a saved file hides a bundle file of the same name. If the
    // saved file exists but its read gives null, the bundle is not tried.
    if (LoadSave_SaveFileExists(name.c_str()))
        bytes = LoadSave_ReadSaveFile(name.c_str(), &n);
    else if (LoadSave_BundleFileExists(name.c_str()))
        bytes = LoadSave_ReadBundleFile(name.c_str(), &n);
    if (!bytes) return false;
    out.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + n);
    QF_FREE(bytes);
    return true;
}

bool AsyncFile_LongPath(const std::string& name) {
    return name.rfind("\\\\?\\", 0) == 0;
}

// The executor: runs once, right before delivery, then the record is finished.
void AsyncSaveLoad_Execute(HTTP_REQ_CONTEXT* record) {
    auto* r = static_cast<AsyncSaveLoadRequest*>(record);
    if (r->ran) return;
    // Set before the file work, so a later pass that meets the same record does nothing.
    r->ran = true;
    if (r->save) {
        char folder[1024];
        LoadSave_SavePath(folder, sizeof folder, r->group.c_str());
        for (const AsyncFileEntry& e : r->entries) {
            // Reads as (long path or noFolder) ? name : folder\name. With group "default" and name
            // "a.bin" the target is the save path made for "default" plus "\a.bin"; with an empty
            // group it is "a.bin" alone.
            const std::string target =
                AsyncFile_LongPath(e.name) || r->noFolder ? e.name : std::string(folder) + "\\" + e.name;
            if (!LoadSave_WriteSaveFile(target.c_str(), e.data.data(), e.data.size())) r->status = 0;
        }
    } else {
        for (const AsyncFileEntry& e : r->entries) {
            std::vector<std::uint8_t> bytes;
            const std::string first = AsyncFile_LongPath(e.name) || r->noFolder ? e.name : r->group + "/" + e.name;
            // Group "default" and name "a.bin" try "default/a.bin" first and then plain "a.bin",
            // so a load also finds a file that lies outside the group's folder.
            bool ok = AsyncFile_ReadEither(first, bytes) || AsyncFile_ReadEither(e.name, bytes);
            // The buffer is looked up again by index, not kept as a pointer since queueing. If it
            // is gone by now, the request ends with status 0.
            IBuffer* b = Buffer_Get(e.buffer);
            // An empty file counts as read: nothing is copied and the status is left alone.
            if (ok && b && !bytes.empty())
                Buffer_CopyMemory(b, bytes.data(), static_cast<int>(bytes.size()), 0, e.size, e.offset,
                                  b->Kind() == buffer_grow, false, false);
            if (!ok || !b) r->status = 0;
        }
    }
    r->state = kHttpStateFinished;
}

// Gives back the user count that Buffer_QueueAsyncLoad raised, after which buffer_delete can
// accept the buffer again; saves raised none. A finisher passed by the caller replaces this
// function and with it this release. The map handed out through asyncLoadId holds the request id,
// the status as 1 or 0, and error 0.
int AsyncSaveLoad_DefaultFinish(HTTP_REQ_CONTEXT* record, void*, int* asyncLoadId) {
    auto* r = static_cast<AsyncSaveLoadRequest*>(record);
    if (!r->save)
        for (const AsyncFileEntry& e : r->entries) Buffer_ReleaseUser(e.buffer);
    *asyncLoadId = CreateDsMap(3, "id", double(r->id), (const char*)nullptr, "status", double(r->status ? 1 : 0),
                               (const char*)nullptr, "error", 0.0, (const char*)nullptr);
    return 72;
}

int AsyncSaveLoad_Start(std::vector<AsyncFileEntry> entries, bool save, const std::string& group,
                        BufferAsyncFinisher finisher, void* userData, void* extra) {
    // The fields are filled in before Http_AddRequest, because from then on the delivery pass can
    // meet the record and call perPass and complete.
    auto* r = new AsyncSaveLoadRequest;
    r->entries = std::move(entries);
    r->save = save;
    r->group = group;
    r->noFolder = group.empty();
    r->extraUserData = extra;
    r->userData = userData;
    r->complete = finisher ? finisher : &AsyncSaveLoad_DefaultFinish;
    r->perPass = &AsyncSaveLoad_Execute;
    r->state = kHttpStateNew;
    {
        // One lock covers both taking the id and adding the record, so no other holder of this
        // mutex comes between the two steps.
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        r->id = Http_NextRequestId();
        Http_AddRequest(r);
    }
    return r->id;
}

// Entries dropped without a request lose the user count they raised.
void AsyncEntries_Drop(std::vector<AsyncFileEntry>& entries, bool loads) {
    if (loads)
        for (const AsyncFileEntry& e : entries) Buffer_ReleaseUser(e.buffer);
    entries.clear();
}

void F_BufferSaveAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int index =
        static_cast<int>(args[0].Kind() == VALUE_REF ? static_cast<std::int32_t>(args[0].v64) : Arg_GetInt32(args, 0));
    result.InitNumber(Buffer_QueueAsyncSave(index, Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                                            nullptr, nullptr, nullptr, true, nullptr));
}

void F_BufferLoadAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int index =
        static_cast<int>(args[0].Kind() == VALUE_REF ? static_cast<std::int32_t>(args[0].v64) : Arg_GetInt32(args, 0));
    result.InitNumber(Buffer_QueueAsyncLoad(index, Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                                            nullptr, nullptr, nullptr, true, nullptr));
}

void F_BufferAsyncGroupBegin(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    if (s_asyncGroup.open) {
        Error_Report("only one buffer group at a time");
        return;
    }
    // The name becomes a folder in the file paths, so a slash would change where files go. An
    // empty name passes and gives a request without a folder.
    if (std::strpbrk(name, " \t\r\n\\/")) {
        Error_Report("Group name should not contain whitespace or slash characters.");
        return;
    }
    s_asyncGroup.open = true;
    s_asyncGroup.name = name;
}

void F_BufferAsyncGroupEnd(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitNumber(-1);
    if (!s_asyncGroup.open) {
        Error_Report("no matching buffer_group_begin");
        return;
    }
    if (!s_asyncGroup.loads.empty()) {
        // The entries move to a local and the member is cleared explicitly, since a moved-from
        // vector has unspecified content and a leftover load would make later saves be refused as
        // mixed.
        std::vector<AsyncFileEntry> loads = std::move(s_asyncGroup.loads);
        s_asyncGroup.loads.clear();
        // A group of several loads may not mix the bundle and the save area; one load is not checked.
        int bundle = 0;
        if (loads.size() > 1) {
            for (const AsyncFileEntry& e : loads) {
                g_OutputConsole->Output("LOAD: checking file %s\n", e.name.c_str());
                if (LoadSave_BundleFileExists(e.name.c_str())) {
                    bundle = 1;
                    break;
                }
            }
            g_OutputConsole->Output("LOAD: numFiles %d, numBundleFiles %d\n", static_cast<int>(loads.size()), bundle);
        }
        if (bundle) {
            Error_Report("Do not mix buffer loads from bundle and savedata in one group.");
            AsyncEntries_Drop(loads, true);
        } else {
            result.InitNumber(
                AsyncSaveLoad_Start(std::move(loads), false, s_asyncGroup.name, nullptr, nullptr, nullptr));
        }
    } else if (!s_asyncGroup.saves.empty()) {
        std::vector<AsyncFileEntry> saves = std::move(s_asyncGroup.saves);
        s_asyncGroup.saves.clear();
        result.InitNumber(AsyncSaveLoad_Start(std::move(saves), true, s_asyncGroup.name, nullptr, nullptr, nullptr));
    } else {
        Error_Report("no content in group to save");
        return;
    }
    s_asyncGroup.accountIndex = -1;
    s_asyncGroup.open = false;
    s_asyncGroup.name.clear();
}

void F_BufferAsyncGroupOption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string name = Arg_GetString(args, 0);
    // This answer stays for temprloc, accountindex, the number options and unknown names; only the
    // text options change it to 1.
    result.InitNumber(0);
    static const char* const kTextOptions[] = {"subtitle",        "ps4_titleid", "ps4_fingerprint", "ps5_titleid",
                                               "ps5_fingerprint", "slottitle",   "showdialog"};
    for (const char* o : kTextOptions)
        if (name == o) {
            result.InitNumber(1);
            return;
        }
    if (name == "temprloc") {
        LoadSave_AllowWritePrefix(Arg_GetString(args, 1));
        return;
    }
    if (name == "accountindex") {
        s_asyncGroup.accountIndex = Arg_GetInt32(args, 1);
        return;
    }
    static const char* const kNumberOptions[] = {"savepadindex",     "saveslotsize",       "vita_outofspace_msg",
                                                 "ps_create_backup", "ps5_nospace_dialog", "ps5_retrysavewhennospace"};
    for (const char* o : kNumberOptions)
        if (name == o) return;
    g_OutputConsole->Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n", name.c_str());
}
} // namespace

int Buffer_QueueAsyncSave(int buffer, const char* name, int offset, int size, BufferAsyncFinisher finisher,
                          void* userData, void* extra, bool groupAllowed, const char* groupName) {
    // 1. No saves among pending loads.
    if (!s_asyncGroup.loads.empty()) {
        Error_Report("mixing async save and loads in the same group");
        return -1;
    }
    // 2. The buffer must exist.
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        Error_Report("Illegal Buffer Index %d", buffer);
        return -1;
    }
    // 3. The bytes are taken now.
    offset = std::max(offset, 0);
    // With 100 used bytes, offset 90 and size 50 save the last 10 bytes, size -1 does the same,
    // and offset 200 becomes 100 and saves none. The limit is the used size, not the capacity.
    offset = std::min(offset, b->UsedSize());
    if (size < 0 || offset + size > b->UsedSize()) size = b->UsedSize() - offset;
    AsyncFileEntry e;
    e.buffer = buffer;
    e.name = name ? name : "";
    // Because the bytes are copied here, changing or deleting the buffer later does not alter the
    // save, and no user count has to be raised.
    e.data.assign(b->Data() + offset, b->Data() + offset + size);
    e.offset = offset;
    e.size = size;
    // 4. Into the open group, or a request of its own.
    if (groupAllowed && s_asyncGroup.open) {
        // Inserting at the front reverses the order: files queued as A, B, C are worked as C, B,
        // A.
        s_asyncGroup.saves.insert(s_asyncGroup.saves.begin(), std::move(e));
        return -1;
    }
    s_asyncGroup.saves.clear();
    std::vector<AsyncFileEntry> one;
    one.push_back(std::move(e));
    // A null groupName means the folder "default", while an empty string means no folder at all.
    return AsyncSaveLoad_Start(std::move(one), true, groupName ? groupName : "default", finisher, userData, extra);
}

int Buffer_QueueAsyncLoad(int buffer, const char* name, int offset, int size, BufferAsyncFinisher finisher,
                          void* userData, void* extra, bool groupAllowed, const char* groupName) {
    if (!s_asyncGroup.saves.empty()) {
        Error_Report("mixing async save and loads in the same group");
        return -1;
    }
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        Error_Report("Illegal Buffer Index %d", buffer);
        return -1;
    }
    // Raised for grouped and single loads alike, but only after both refusals, which must leave it
    // untouched. While it is above 0, buffer_delete refuses the buffer.
    ++b->m_userCount;
    AsyncFileEntry e;
    e.buffer = buffer;
    e.name = name ? name : "";
    // Offset and size stay as given, unlike in a save, because they are applied only when the
    // file's bytes are there.
    e.offset = offset;
    e.size = size;
    if (groupAllowed && s_asyncGroup.open) {
        s_asyncGroup.loads.insert(s_asyncGroup.loads.begin(), std::move(e));
        return -1;
    }
    std::vector<AsyncFileEntry> one;
    one.push_back(std::move(e));
    return AsyncSaveLoad_Start(std::move(one), false, groupName ? groupName : "default", finisher, userData, extra);
}

bool Buffer_AsyncGroupActive() {
    return s_asyncGroup.open;
}

int Buffer_AsyncStatus(HTTP_REQ_CONTEXT* request) {
    return static_cast<AsyncSaveLoadRequest*>(request)->status;
}

void Buffer_AsyncReset() {
    // Drops queued entries without lowering user counts. Buffer_FreeAll calls this after deleting
    // the buffers, when there are no counts left to lower.
    s_asyncGroup = AsyncGroupState{};
}

void Buffer_AsyncRegister() {
    Function_Add("buffer_save_async", F_BufferSaveAsync, 4, true);
    Function_Add("buffer_load_async", F_BufferLoadAsync, 4, true);
    Function_Add("buffer_async_group_begin", F_BufferAsyncGroupBegin, 1, true);
    Function_Add("buffer_async_group_end", F_BufferAsyncGroupEnd, 0, true);
    Function_Add("buffer_async_group_option", F_BufferAsyncGroupOption, 2, true);
}
