/*
 * Converts archives between raw bytes and entry lists with libzip, and puts the script functions
 * for extracting and saving on top. The blocking and the asynchronous extraction share the reader,
 * its bounds and the folder check; the second hands one heap-allocated job from stage to stage and
 * ends in an event. A zip object only collects names and source paths until it is saved, then
 * stays pinned and closed to changes until its event is delivered. Reading and building both hold
 * the entries in memory in full.
 */
#include "Files/IO/Zip_Archive.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/IO/File_Functions.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Host/FS/Path.h"
#include "Host/FS/SafeWrite.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

#include <cctype>
#include <cstring>
#include <zip.h>

namespace {
// Discards the archive on every way out of the read. zip_discard writes nothing and releases the
// source that the archive took over; after a failed open there is no archive to discard.
struct ZipSourceGuard {
    zip_t* archive = nullptr;
    ~ZipSourceGuard() {
        if (archive) zip_discard(archive);
    }
};
} // namespace

bool Unzip_IsInsideFolder(const std::string& folder, const std::string& fullPath) {
    // The folder's text must be followed by a separator, or a sibling with the same prefix would
    // pass: for the folder "save/out", the path "save/outer/a" has 'e' at index 8 and is refused.
    // A path equal to the folder is refused too.
    const std::size_t n = folder.size();
    if (fullPath.size() <= n || !Host::Path::IsSeparator(fullPath[n])) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(fullPath[i])) !=
            std::tolower(static_cast<unsigned char>(folder[i])))
            return false;
    // No component of the rest is "..": it would climb out of the folder.
    for (std::size_t i = n + 1; i <= fullPath.size();) {
        // Takes the component from i to the next separator or the end. For the folder "out" and
        // the path "out/a/../b" the first is "a" (4 to 5) and the second ".." (6 to 8), which
        // answers false. A name such as "..." passes, as its length is not 2.
        std::size_t j = i;
        while (j < fullPath.size() && !Host::Path::IsSeparator(fullPath[j])) ++j;
        if (j - i == 2 && fullPath.compare(i, 2, "..") == 0) return false;
        i = j + 1;
    }
    return true;
}

bool Zip_ReadMemory(const void* bytes, std::size_t size, std::vector<ZipEntryData>& out, std::size_t maxEntryBytes,
                    std::size_t maxTotalBytes, std::size_t maxEntries, bool* overBounds) {
    if (overBounds) *overBounds = false;
    out.clear();
    if (!bytes || size == 0) return false;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, and it is not copied either: bytes must stay
    // valid until the guard discards the archive.
    zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return false;
    }
    ZipSourceGuard guard;
    // ZIP_CHECKCONS makes the open fail when the archive's headers disagree with each other. On
    // success the archive owns the source; on failure it still belongs to this function, hence the
    // free below.
    guard.archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!guard.archive) {
        zip_source_free(source);
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(guard.archive, 0);
    std::size_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        // Exactly maxEntries entries pass: with 10000 allowed, it is the 10001st that sets
        // overBounds. The entries already in out stay there for the caller.
        if (out.size() >= maxEntries) {
            if (overBounds) *overBounds = true;
            return false;
        }
        zip_stat_t st;
        if (zip_stat_index(guard.archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) return false;
        // The recorded size has to be known, since the inflated length is compared with it at the
        // end.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > maxEntryBytes) return false;
        ZipEntryData e;
        e.name = st.name ? st.name : "";
        zip_file_t* f = zip_fopen_index(guard.archive, static_cast<zip_uint64_t>(i), 0);
        if (!f) return false;
        // Read in steps, so that what is held is what actually inflated, never the size the header
        // claims.
        char chunk[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(f, chunk, sizeof chunk)) > 0) {
            e.bytes.insert(e.bytes.end(), chunk, chunk + n);
            total += static_cast<std::size_t>(n);
            // Stops at most one chunk (65536 bytes) past a bound. total runs over all entries, so
            // many small ones reach the limit just as one large one does.
            if (e.bytes.size() > maxEntryBytes || total > maxTotalBytes) break;
        }
        zip_fclose(f);
        // Tested again because the loop also ends at the end of the data or on an error, and the
        // file has to be closed in each case. The entry that crossed the bound is dropped; the
        // earlier ones remain in out.
        if (e.bytes.size() > maxEntryBytes || total > maxTotalBytes) {
            if (overBounds) *overBounds = true;
            return false;
        }
        // A negative n is a read error, which libzip also gives for a checksum mismatch. Neither
        // case sets overBounds, so the extraction then treats the whole archive as unreadable.
        if (n < 0 || e.bytes.size() != st.size) return false;
        out.push_back(std::move(e));
    }
    return true;
}

std::vector<std::uint8_t> Zip_BuildMemory(const std::vector<ZipEntryData>& entries) {
    std::vector<std::uint8_t> result;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        zip_error_fini(&error);
        return result;
    }
    // Closing or discarding the archive releases its reference to the source. The extra one taken
    // here keeps the written bytes readable after the close.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    // The failed open took nothing over, so both references are released here, the one from the
    // creation and the one from the keep.
    if (!archive) {
        zip_source_free(target);
        zip_source_free(target);
        return result;
    }
    for (const ZipEntryData& e : entries) {
        // The bytes are not copied, and libzip reads them only in zip_close, so entries must stay
        // unchanged until then.
        zip_source_t* s = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        if (!s) continue;
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(s); // a name already present is skipped
            continue;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    // The compression happens in this call. A failed close leaves the archive open, so it still
    // has to be discarded before the kept reference is released.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        return result;
    }
    zip_stat_t st;
    // Reads the finished archive back from the source. If the stat or the open fails, the result
    // stays empty, which zip_save takes as a failure.
    if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        result.resize(static_cast<std::size_t>(st.size));
        const zip_int64_t n = zip_source_read(target, result.data(), st.size);
        if (n < 0) result.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    return result;
}

// The answer counts the entries read, among them folders, empty files, refused paths and failed
// writes, so it can be higher than the number of files written. An archive without entries gives
// 0, as one that cannot be opened does. destination must not be null, since a std::string is made
// from it.
int Command_Unzip(const char* archivePath, const char* destination) {
    std::size_t size = 0;
    void* bytes = LoadSave_ReadWholeFile(archivePath, &size);
    std::vector<ZipEntryData> entries;
    bool over = false;
    const bool ok =
        bytes && Zip_ReadMemory(bytes, size, entries, kUnzipMostBytes, kUnzipMostBytes, kUnzipMostEntries, &over);
    // The entries own copies of their data, so the archive's bytes can go before the writing
    // starts.
    if (bytes) QF_FREE(bytes);
    // An archive over the bounds (a zip bomb among them) writes only the entries that fit, and
    // answers -1.
    if (!ok && !over) {
        g_DebugConsole->Output("Unable to open %s for decompression\n", archivePath ? archivePath : "");
        return 0;
    }
    if (over) g_DebugConsole->Output("UNZIP: %s is over the bounds of an archive; the rest is skipped\n", archivePath);
    // The entries reach the disk together, after the last of them.
    Host::SyncBatch batch;
    for (const ZipEntryData& e : entries) {
        const std::string target = std::string(destination) + "/" + e.name;
        if (!Unzip_IsInsideFolder(destination, target)) {
            g_DebugConsole->Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", target.c_str());
            continue;
        }
        // An entry of size 0 writes nothing, a folder's among them: a file already at its path
        // stays as it is, as with the asynchronous extraction.
        if (e.bytes.empty()) continue;
        if (!LoadSave_WriteSaveFile(target.c_str(), e.bytes.data(), e.bytes.size()))
            g_DebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    }
    return over ? -1 : static_cast<int>(entries.size());
}

// ---------------------------------------------------------------------------------------------
// The asynchronous extraction: the archive is read and inflated on a job worker, the entries'
// paths are resolved in the save area on the main thread (the access lists live there), and the
// files are written on a worker again. The end is one save-load event {"id", "status"}: 0 when
// every file was written, -1 when anything failed. The frame only resolves names.

namespace {

// The state of one asynchronous extraction. One stage holds the pointer at a time, so the fields
// need no lock; the stage that ends the work hands it to UnzipJob_Post, which deletes it.
struct UnzipJob {
    int id = -1;
    std::string archive;
    std::string destination;
    std::vector<ZipEntryData> entries;
    std::vector<std::pair<std::string, std::size_t>> writes; // full path, entry index
    // Starts at 0 and is only ever set to -1, so an early failure survives later successes.
    int status = 0;
};

// The last use of the job on every path: callers must not touch it afterwards.
void UnzipJob_Post(UnzipJob* job, int status) {
    AsyncEvent_Post(
        CreateDsMap(2, "id", double(job->id), (const char*)nullptr, "status", double(status), (const char*)nullptr),
        72);
    delete job;
}

void UnzipAsync_WriteJob(void* argument) {
    auto* job = static_cast<UnzipJob*>(argument);
    {
        // The inner block closes the batch before the event is posted, so the script hears of the
        // end only after that.
        Host::SyncBatch batch;
        for (const auto& [path, index] : job->writes) {
            const std::vector<std::uint8_t>& bytes = job->entries[index].bytes;
            // An archive may list a file without its folder, and folder entries were dropped in
            // the previous stage, so the folders are made here.
            LoadSave_CreateFoldersForFile(path.c_str());
            if (!Host::WriteFileReplacing(path, bytes.empty() ? nullptr : bytes.data(), bytes.size())) {
                g_DebugConsole->Output("Couldn't write file: %s\n", path.c_str());
                job->status = -1;
            }
        }
    }
    UnzipJob_Post(job, job->status);
}

// Turns entries into the list of writes. A refused path is left out without changing the status,
// while a path that cannot be resolved makes the event say -1; the remaining entries go on in both
// cases.
void UnzipAsync_StartWrites(void* argument) {
    auto* job = static_cast<UnzipJob*>(argument);
    for (std::size_t i = 0; i < job->entries.size(); ++i) {
        const ZipEntryData& e = job->entries[i];
        const std::string target = job->destination + "/" + e.name;
        if (!Unzip_IsInsideFolder(job->destination, target)) {
            g_DebugConsole->Output("UNZIP: Suspicious zip entry file will be ignored: %s\n", target.c_str());
            continue;
        }
        if (e.bytes.empty()) continue; // folder entries and empty files write nothing
        char path[4096];
        if (LoadSave_SavePath(path, sizeof path, target.c_str()) != 0) {
            g_DebugConsole->Output("Couldn't write file: %s\n", target.c_str());
            job->status = -1;
            continue;
        }
        // The index refers to the data in job->entries, so that vector must keep its order until
        // the writes are done.
        job->writes.emplace_back(path, i);
    }
    // Once AddJob succeeds, the worker may already have finished and deleted the job, so only the
    // failure branch may touch it.
    if (g_JobManager->AddJob(&UnzipAsync_WriteJob, job, -1, nullptr, 0, false) < 0) {
        g_DebugConsole->Output("Unable to start job to write files from zip %s\n", job->archive.c_str());
        UnzipJob_Post(job, -1);
    }
}

void UnzipAsync_ExtractJob(void* argument) {
    auto* job = static_cast<UnzipJob*>(argument);
    std::size_t size = 0;
    void* bytes = LoadSave_ReadWholeFile(job->archive.c_str(), &size);
    if (!bytes) {
        g_DebugConsole->Output("Couldn't load zip file: %s\n", job->archive.c_str());
        return UnzipJob_Post(job, -1);
    }
    bool over = false;
    const bool ok =
        Zip_ReadMemory(bytes, size, job->entries, kUnzipMostBytes, kUnzipMostBytes, kUnzipMostEntries, &over);
    QF_FREE(bytes);
    if (!ok && !over) {
        g_DebugConsole->Output("Unable to open %s for decompression\n", job->archive.c_str());
        return UnzipJob_Post(job, -1);
    }
    // Over the bounds: what fits is written and the event says -1.
    if (over) {
        g_DebugConsole->Output("UNZIP: %s is over the bounds of an archive; the rest is skipped\n",
                               job->archive.c_str());
        // Has to be set before the next stage is queued, since the job is out of this function's
        // hands after that.
        job->status = -1;
    }
    // Queued with a last argument of true, unlike the two worker stages: this one resolves paths,
    // which belongs on the main thread.
    if (g_JobManager->AddJob(&UnzipAsync_StartWrites, job, -1, nullptr, 0, true) < 0) {
        g_DebugConsole->Output("Unable to start job to write files from zip %s\n", job->archive.c_str());
        UnzipJob_Post(job, -1);
    }
}

} // namespace

int Command_UnzipAsync(const char* archivePath, const char* destination) {
    if (Buffer_AsyncGroupActive()) {
        Error_Report(
            "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
        return -1;
    }
    if (!g_JobManager) JobManager_CreateAndInit();
    auto* job = new UnzipJob;
    job->archive = archivePath ? archivePath : "";
    job->destination = destination ? destination : "";
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        // Extractions, saves and HTTP requests draw their ids from one sequence, guarded by the
        // mutex of the requests.
        job->id = Http_NextRequestId();
    }
    // Copied before the job is queued: the worker may delete the job before AddJob returns.
    const int id = job->id;
    // A job that cannot be queued still gives an id and an event with status -1, so the script
    // waits for both outcomes in the same way.
    if (g_JobManager->AddJob(&UnzipAsync_ExtractJob, job, -1, nullptr, 0, false) < 0) {
        g_DebugConsole->Output("Unable to start job to unzip %s\n", job->archive.c_str());
        UnzipJob_Post(job, -1);
    }
    return id;
}

// ---------------------------------------------------------------------------------------------
// The zip object and its built-ins

namespace {
struct ZipObjectEntry {
    // name is the path inside the archive, source the file to read. The file is opened only by the
    // save, so a missing one goes unnoticed when it is added.
    std::string name, source;
    int extra = 0;
};

// The script's zip object, registered with the collector. Zip_Arg trusts the kind set in the
// constructor for its cast, so no other class may carry that kind.
class ZDZipFile final : public ZDObjectBase {
public:
    ZDZipFile() : ZDObjectBase(0, VALUE_UNSET) {
        m_objectKind = OBJECT_KIND_ZIP;
        RegisterWithCollector();
        SetPrototype(ObjectServices_RootPrototype());
        m_pClassName = "ZipFile";
    }
    void Free(bool keepSmallMap) override {
        ZDObjectBase::Free(keepSmallMap);
        delete this;
    }
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override {
        FreeDeferredBody(keepSmallMap, context);
        delete this;
    }
    int saveId = -1;
    int level = 0;
    // Set by zip_save and cleared by ZipSaveEvent_Complete; while it is true, both adding a file
    // and saving again are refused.
    bool saving = false;
    std::vector<ZipObjectEntry> entries;
};

// The event of a save: the object stays saving (and pinned) until its event is delivered, so
// that entries and saves asked for meanwhile are refused.
struct ZipSaveEvent final : HTTP_REQ_CONTEXT {
    int map = -1;
    // Not owned: the pin taken in F_ZipSave keeps the object alive until the completion has used
    // this pointer.
    ZDZipFile* zip = nullptr;
};
int ZipSaveEvent_Complete(HTTP_REQ_CONTEXT* request, void*, int* asyncLoadId) {
    auto* e = static_cast<ZipSaveEvent*>(request);
    // The flag is cleared before the unpin, since the object may be collected once it is unpinned.
    e->zip->saving = false;
    GC_UnpinObject(e->zip);
    *asyncLoadId = e->map;
    return 72;
}

ZDZipFile* Zip_Arg(RValue* args, int i) {
    if (args[i].Kind() != VALUE_OBJECT || !args[i].pObject || args[i].pObject->m_objectKind != OBJECT_KIND_ZIP)
        return nullptr;
    return static_cast<ZDZipFile*>(args[i].pObject);
}

void F_ZipCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitNumber(-1);
    int level = 0;
    if (argc > 0) {
        level = Arg_GetInt32(args, 0);
        // 0 and 9 are both accepted. A level of 10 or -1 is logged and replaced with 0, and the
        // object is still created.
        if (level < 0 || level > 9) {
            g_OutputConsole->Output("zip_create() - compression level must be between 0 and 9 but specified value "
                                    "was %d - reverting to default\n",
                                    level);
            level = 0;
        }
    }
    auto* zip = new ZDZipFile;
    zip->level = level;
    result.Release();
    result.InitObject(zip);
}

void F_ZipAddFile(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitNumber(-1);
    if (argc < 3) return (void)Error_Report("zip_add_file() - wrong number of arguments passed to function");
    ZDZipFile* zip = Zip_Arg(args, 0);
    if (!zip) return (void)Error_Report("zip_add_file() - first argument should be zip file object");
    if (args[1].Kind() != VALUE_STRING)
        return (void)Error_Report(
            "zip_add_file() - second argument should be path to destination location in zip file");
    if (args[2].Kind() != VALUE_STRING)
        return (void)Error_Report("zip_add_file() - third argument should be path to source file");
    const int extra = argc > 3 ? Arg_GetInt32(args, 3) : 0;
    if (zip->saving)
        return (void)Error_Report("zip_add_file() - can't add new file as specified zip file is currently being saved");
    // Names are not compared here: of two entries with the same name, Zip_BuildMemory keeps the
    // first, and the save can still end with status 0.
    zip->entries.push_back({args[1].GetStringOrEmpty(), args[2].GetStringOrEmpty(), extra});
    result.InitNumber(0);
}

// The save: every source file is read now (save area first, else the bundle), the archive is
// built in memory and written to the save area through a replacing write; the event follows in
// the next delivery pass, and until then the object is saving.
void F_ZipSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitNumber(-1);
    if (Buffer_AsyncGroupActive())
        return (void)Error_Report(
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    if (argc != 2) return (void)Error_Report("zip_save() - wrong number of arguments passed to function");
    ZDZipFile* zip = Zip_Arg(args, 0);
    if (!zip) return (void)Error_Report("zip_save() - first argument should be zip file object");
    if (args[1].Kind() != VALUE_STRING) return (void)Error_Report("zip_save() - second argument should be output path");
    if (zip->saving)
        return (void)Error_Report(
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    // An object without entries answers -1 and gets no event.
    if (zip->entries.empty()) return;
    // The pin and the flag come after the last early return. From here every path has to reach the
    // append at the end, as only the event's completion undoes them.
    GC_PinObject(zip);
    zip->saving = true;
    const std::string output = args[1].GetStringOrEmpty();
    int id;
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        id = Http_NextRequestId();
    }
    zip->saveId = id;
    int status = 0;
    std::vector<ZipEntryData> data;
    for (const ZipObjectEntry& e : zip->entries) {
        std::size_t n = 0;
        void* bytes = LoadSave_SaveFileExists(e.source.c_str()) ? LoadSave_ReadSaveFile(e.source.c_str(), &n)
                                                                : LoadSave_ReadBundleFile(e.source.c_str(), &n);
        if (!bytes) {
            g_OutputConsole->Output("Couldn't load file: %s to add to zip: %s\n", e.source.c_str(), output.c_str());
            // The first source that cannot be read abandons the archive, but the event is still
            // sent, with -1, and the call itself returns the id.
            status = -1;
            break;
        }
        ZipEntryData d;
        d.name = e.name;
        d.bytes.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + n);
        QF_FREE(bytes);
        data.push_back(std::move(d));
    }
    if (status == 0) {
        const std::vector<std::uint8_t> archive = Zip_BuildMemory(data);
        if (archive.empty()) {
            g_OutputConsole->Output("Couldn't finish creation of zip: %s\n", output.c_str());
            status = -1;
        } else if (!LoadSave_WriteSaveFile(output.c_str(), archive.data(), archive.size())) {
            g_OutputConsole->Output("Couldn't write file: %s\n", output.c_str());
            status = -1;
        }
    }
    auto* event = new ZipSaveEvent;
    event->map = CreateDsMap(2, "id", double(id), (const char*)nullptr, "status", double(status), (const char*)nullptr);
    event->zip = zip;
    event->complete = &ZipSaveEvent_Complete;
    // No transfer is left to do, so the request starts out finished and only waits for its
    // delivery.
    event->state = kHttpStateFinished;
    Http_AppendRequest(event);
    result.InitNumber(id);
}

void Zip_ResolvePaths(RValue* args, std::string& archive, std::string& dest) {
    const char* name = Arg_GetString(args, 0);
    const char* folder = Arg_GetString(args, 1);
    char path[1024];
    path[0] = 0;
    // A name found in neither place falls through to its save path, so the failure shows up later,
    // as an archive that cannot be opened.
    if (LoadSave_SaveFileExists(name))
        LoadSave_SavePath(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_BundlePath(path, sizeof path, name);
    else
        LoadSave_SavePath(path, sizeof path, name);
    archive = path;
    LoadSave_SavePath(path, sizeof path, folder);
    dest = path;
}

void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(0);
    std::string archive, dest;
    Zip_ResolvePaths(args, archive, dest);
    // An unresolved path answers 0, the same as an archive that cannot be opened.
    if (archive.empty() || dest.empty()) return;
    result.InitNumber(Command_Unzip(archive.c_str(), dest.c_str()));
}

void F_ZipUnzipAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(0);
    std::string archive, dest;
    Zip_ResolvePaths(args, archive, dest);
    result.InitNumber(Command_UnzipAsync(archive.c_str(), dest.c_str()));
}
} // namespace

void Zip_RegisterFunctions() {
    Function_Add("zip_unzip", F_ZipUnzip, 2, true);
    Function_Add("zip_unzip_async", F_ZipUnzipAsync, 2, true);
    // The level is optional, so the count is -1 and F_ZipCreate looks at argc itself.
    Function_Add("zip_create", F_ZipCreate, -1, true);
    Function_Add("zip_add_file", F_ZipAddFile, 3, true);
    Function_Add("zip_save", F_ZipSave, 2, true);
}
