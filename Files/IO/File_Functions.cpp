/*
 * Implements the built-in functions a running program calls to read and write text and binary
 * files, manage files and folders, search by wildcard and take file names apart. An open handler
 * stores its file in a slot of a static table and returns the slot number; later calls pass that
 * number back, and the close handler empties the slot. Names are looked up in two places, a
 * writable save area and a bundle. The tables and the single wildcard search are shared by the
 * handlers without a lock, so calls must not overlap. Files_RegisterFunctions clears that state
 * before it adds the handlers by name.
 */
#include "Files/Support/Support_Csv.h"
#include "Files/IO/File_Functions.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Json.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Run/Event_Passes.h"
#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"
#include "Host/FS/SafeWrite.h"
#include "Host/Process/Env.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <unordered_set>
#include <vector>

namespace {
// Slot 0 is never handed out: both free-slot searches start at 1 and the handle checks refuse
// anything below 1. That leaves 31 files of each kind open at once, and an open that fails answers
// -1.
constexpr int kFileSlots = 32; // slots 1..31

// One open text file. A slot counts as taken when mode is not 0, even if file is null, which
// happens when a file opened for writing could not be opened.
struct TextSlot {
    std::string path;
    LoadSaveFile* file = nullptr;
    int mode = 0; // 0 free, 1 reading, 2 writing
};
// One open binary file. Reading is mode 0 here, so mode cannot also mark a free slot as it does
// for text files; inUse does that instead.
struct BinSlot {
    std::string path;
    LoadSaveFile* file = nullptr;
    int mode = 0;
    bool inUse = false;
};
TextSlot s_textFiles[kFileSlots];
BinSlot s_binFiles[kFileSlots];
// State of the one wildcard search: file_find_first fills the list and answers entry 0, and
// file_find_next hands out the rest from s_findNext on. Starting a new search drops the old one.
std::vector<std::string> s_findNames;
std::size_t s_findNext = 0;
bool s_findActive = false;

// Releases what the result held before overwriting it, so a previous value is not leaked. The text
// goes through c_str(), so it ends at its first zero byte.
void SetText(RValue& result, const std::string& text) {
    result.Release();
    result.InitUndefined();
    result.SetString(text.c_str());
}

// Save area when the file is there, else the bundle when it is there; "" when neither has it (or
// its path is longer than the resolvers hand out). One resolution per place looked in.
std::string File_ResolveExisting(const char* name) {
    // 2047 characters and the terminating zero just fill the 2048-byte path buffers used by the
    // handlers here.
    constexpr std::size_t kLongest = 2047;
    std::string path;
    // The save area comes first, so a file saved there hides a bundle file of the same name. A
    // save path that is too long does not end the search; the bundle is still tried.
    if (LoadSave_FindSaveFile(name, path) && path.size() <= kLongest) return path;
    if (LoadSave_FindBundleFile(name, path) && path.size() <= kLongest) return path;
    return {};
}

// Only finds the slot and does not reserve it: it stays free until the caller stores a TextSlot
// with a nonzero mode. A caller that gives up in between therefore has nothing to undo.
int Text_FreeSlot() {
    for (int i = 1; i < kFileSlots; ++i)
        if (s_textFiles[i].mode == 0) return i;
    Error_Report("Cannot open another file (maximum exceeded).");
    return -1;
}

// Tests inUse rather than mode, since a binary file opened for reading has mode 0. As with text
// slots, the caller must fill the slot for it to count as taken.
int Bin_FreeSlot() {
    for (int i = 1; i < kFileSlots; ++i)
        if (!s_binFiles[i].inUse) return i;
    Error_Report("Cannot open another file (maximum exceeded).");
    return -1;
}

// ---- Text files

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // The failure answer is set first, so each early return below already leaves -1 in the result.
    result.InitNumber(-1);
    const char* name = Arg_GetString(args, 0);
    const int slot = Text_FreeSlot();
    if (slot < 0) return;
    std::string path;
    LoadSaveFile* f = LoadSaveFile_OpenExisting(name, true, path);
    // An empty path means the name was found nowhere, so only the name can be printed. A path with
    // no file means that it was found but could not be opened, and the path tells more.
    if (path.empty()) {
        g_OutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    if (!f) {
        g_OutputConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    s_textFiles[slot] = TextSlot{path, f, 1};
    result.InitNumber(slot);
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    const char* name = Arg_GetString(args, 0);
    const int slot = Text_FreeSlot();
    if (slot < 0) return;
    char path[2048];
    LoadSave_SavePath(path, sizeof path, name);
    LoadSave_CreateFoldersForFile(path);
    LoadSaveFile* f = LoadSaveFile_Open(path, "w");
    // The slot is taken even when f is null. The program then gets a valid handle, its writes are
    // dropped, and file_text_close answers 0.
    s_textFiles[slot] = TextSlot{path, f, 2};
    result.InitNumber(slot);
}

void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    const char* name = Arg_GetString(args, 0);
    const int slot = Text_FreeSlot();
    if (slot < 0) return;
    char path[2048];
    LoadSave_SavePath(path, sizeof path, name);
    // Appending to a file that exists only in the bundle first copies it to the save area, so the
    // new text follows the shipped contents. When a save file already exists, it is left as it is
    // and simply extended.
    if (!LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        std::size_t n = 0;
        if (void* bytes = LoadSave_ReadBundleFile(name, &n)) {
            LoadSave_WriteSaveFile(path, bytes, n);
            // The bytes belong to the caller of LoadSave_ReadBundleFile and must go back through
            // QF_FREE, not delete.
            QF_FREE(bytes);
        }
    }
    LoadSave_CreateFoldersForFile(path);
    LoadSaveFile* f = LoadSaveFile_Open(path, "a+");
    s_textFiles[slot] = TextSlot{path, f, 2};
    result.InitNumber(slot);
}

// Wraps a string as a file opened for reading, so the same read handlers work on it. The
// characters are copied into a buffer of their own, and the slot's path is only a label, as no
// file on disk stands behind it.
void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    if (args[0].Kind() != VALUE_STRING) {
        g_OutputConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const int slot = Text_FreeSlot();
    if (slot < 0) return;
    const char* text = args[0].GetStringOrEmpty();
    const int n = static_cast<int>(std::strlen(text));
    auto* f = new LoadSaveFile;
    f->textMode = true;
    f->buffer = new Buffer_Standard(n, buffer_grow, 1);
    if (n) std::memcpy(f->buffer->Data(), text, static_cast<std::size_t>(n));
    // The used size is what the read handlers treat as the end of the data, so it must be set
    // after the bytes are copied in directly. An empty string gives a used size of 0, and the
    // first read is at the end at once.
    f->buffer->SetUsedSize(n);
    s_textFiles[slot] = TextSlot{"FileFromString", f, 1};
    result.InitNumber(slot);
}

void F_FileTextClose(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(0);
    const int h = Arg_GetInt32(args, 0);
    if (h < 1 || h >= kFileSlots) {
        Error_Report("Trying to close text file that has not been opened.");
        return;
    }
    TextSlot& s = s_textFiles[h];
    if (s.mode == 0) return;
    // A null file skips the close and counts as not written. Otherwise the answer is whether
    // LoadSaveFile_Close succeeded, so the program can learn that its text was not stored.
    const bool written = s.file && LoadSaveFile_Close(s.file);
    s = TextSlot{};
    result.InitNumber(written ? 1 : 0);
}

// Turns the handle in args[0] into a file open for reading, or reports an error and returns null.
// Callers then return at once and leave the result untouched.
LoadSaveFile* Text_Reading(RValue* args) {
    const int h = Arg_GetInt32(args, 0);
    if (h < 1 || h >= kFileSlots || s_textFiles[h].mode != 1 || !s_textFiles[h].file) {
        Error_Report("File is not opened for reading.");
        return nullptr;
    }
    return s_textFiles[h].file;
}

// Null has two meanings: a bad handle, which has been reported, and a valid slot without a file,
// which is silent. The caller can do the same for both, namely write nothing.
LoadSaveFile* Text_Writing(RValue* args) {
    const int h = Arg_GetInt32(args, 0);
    if (h < 1 || h >= kFileSlots || s_textFiles[h].mode != 2) {
        Error_Report("File not opened for writing.");
        return nullptr;
    }
    return s_textFiles[h].file; // null for a refused path: the writes go nowhere
}

// Returns the rest of the line without its break and does not step over the break;
// file_text_readln does that. With "ab\r\ncd", this call returns "ab" and leaves the position at
// 2, readln returns "\r\n" and moves to 4, and the next call returns "cd".
void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    LoadSaveFile* f = Text_Reading(args);
    if (!f) return;
    // The line runs to the first line break or the end of the data; 0xFF bytes are dropped. It is
    // scanned in place (a line may be tens of megabytes) and the position left on the break.
    IBuffer* b = f->buffer;
    const int start = b->Position(), used = b->UsedSize();
    std::string text;
    if (start < 0 || start >= used) {
        // Nothing is left to read, so the text stays empty. The position is held at the used size:
        // with 5 bytes used and start at 5, min(6, 5) gives 5.
        b->SetPosition(std::min(start + 1, used));
    } else {
        const std::uint8_t* data = b->Data();
        int end = start;
        while (end < used && data[end] != '\r' && data[end] != '\n') ++end;
        text.reserve(static_cast<std::size_t>(end - start));
        // Copies whole runs between 0xFF bytes instead of single characters. For 'a', 0xFF, 'b',
        // the first pass appends "a" and steps over the 0xFF, and the second finds no more and
        // appends "b".
        for (const std::uint8_t *p = data + start, *stop = data + end; p < stop;) {
            const std::uint8_t* skip = static_cast<const std::uint8_t*>(std::memchr(p, 0xFF, stop - p));
            if (!skip) skip = stop;
            text.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(skip - p));
            p = skip < stop ? skip + 1 : stop;
        }
        b->SetPosition(end);
    }
    SetText(result, text);
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    LoadSaveFile* f = Text_Reading(args);
    if (!f) return;
    IBuffer* b = f->buffer;
    // Clamps the position to 0..used size, so the scan and the pointer arithmetic below stay
    // inside the data whatever position was left behind.
    const int start = std::min(std::max(b->Position(), 0), b->UsedSize());
    int p = start;
    while (p < b->UsedSize() && b->Data()[p] != '\n') ++p;
    // Steps over the '\n' so that the next read starts on the following line. On a last line
    // without a break, p is already at the end and must stay there.
    if (p < b->UsedSize()) ++p;
    b->SetPosition(p);
    // The returned text includes the line break that was passed. A '\r' alone does not end the
    // line here, although it does stop file_text_read_string.
    SetText(result, std::string(reinterpret_cast<const char*>(b->Data()) + start, static_cast<std::size_t>(p - start)));
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    LoadSaveFile* f = Text_Reading(args);
    if (!f) return;
    // Starts at 0 so that the result is defined even if no number is stored into it.
    double v = 0;
    LoadSaveFile_ReadReal(f, &v);
    result.InitNumber(v);
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (LoadSaveFile* f = Text_Reading(args)) result.InitNumber(LoadSaveFile_Eof(f) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (LoadSaveFile* f = Text_Reading(args)) result.InitNumber(LoadSaveFile_Eoln(f) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int h = Arg_GetInt32(args, 0);
    // The handle is checked before the text argument is fetched, so a bad handle is reported
    // first. A slot without a file passes this check and the write is dropped below.
    if (h < 1 || h >= kFileSlots || s_textFiles[h].mode != 2) {
        Error_Report("File not opened for writing.");
        return;
    }
    const char* text = Arg_GetString(args, 1);
    if (LoadSaveFile* f = s_textFiles[h].file) LoadSaveFile_WriteText(f, text);
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (LoadSaveFile* f = Text_Writing(args)) LoadSaveFile_WriteText(f, "\n");
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int h = Arg_GetInt32(args, 0);
    if (h < 1 || h >= kFileSlots || s_textFiles[h].mode != 2) {
        Error_Report("File not opened for writing.");
        return;
    }
    char text[1024];
    // "%g" keeps six significant digits, and the trailing space separates this number from the
    // next. 0.1 becomes "0.1 " and 1234567 becomes "1.23457e+06 ".
    std::snprintf(text, sizeof text, "%g ", Arg_GetReal(args, 1));
    if (LoadSaveFile* f = s_textFiles[h].file) LoadSaveFile_WriteText(f, text);
}

// ---- Binary files

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    const char* name = Arg_GetString(args, 0);
    const int mode = Arg_GetInt32(args, 1);
    const int slot = Bin_FreeSlot();
    if (slot < 0) return;
    // An existing file is opened where it is found, the save area before the bundle. Only when
    // neither has it does the name become a new path in the save area.
    std::string path = File_ResolveExisting(name);
    if (path.empty()) {
        char save[2048];
        LoadSave_SavePath(save, sizeof save, name);
        path = save;
    }
    LoadSaveFile* f = nullptr;
    // Mode 0 opens for reading and creates no folders. Mode 1 opens with "wb", and any other value
    // opens with "rw".
    if (mode == 0) {
        f = LoadSaveFile_Open(path.c_str(), "rb");
    } else {
        LoadSave_CreateFoldersForFile(path.c_str());
        f = LoadSaveFile_Open(path.c_str(), mode == 1 ? "wb" : "rw");
    }
    // Unlike the text handlers for writing, a failed open takes no slot and the answer stays -1.
    if (!f) {
        g_OutputConsole->Output("Error opening binary file %s\n", name);
        return;
    }
    s_binFiles[slot] = BinSlot{path, f, mode, true};
    result.InitNumber(slot);
}

// Shared check of the binary handlers: returns the slot for a handle in range that is in use and
// has a file, otherwise reports the caller's message and returns null. The slot pointer refers
// into the static table, so changes made through it persist.
BinSlot* Bin_Open(RValue* args, const char* message) {
    const int h = Arg_GetInt32(args, 0);
    if (h < 1 || h >= kFileSlots || !s_binFiles[h].inUse || !s_binFiles[h].file) {
        Error_Report("%s", message);
        return nullptr;
    }
    return &s_binFiles[h];
}

void F_FileBinClose(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(0);
    BinSlot* s = Bin_Open(args, "Trying to close unopened file.");
    if (!s) return;
    const bool written = LoadSaveFile_Close(s->file);
    *s = BinSlot{};
    result.InitNumber(written ? 1 : 0);
}

// Empties an open file and keeps its handle: the file is closed, reopened from the stored path,
// and given a fresh empty buffer. Mode becomes 1, so file_bin_read_byte refuses the handle from
// then on.
void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int, RValue* args) {
    BinSlot* s = Bin_Open(args, "Trying to rewrite unopened file.");
    if (!s) return;
    LoadSaveFile_Close(s->file);
    s->file = LoadSaveFile_Open(s->path.c_str(), "wb+");
    if (s->file) {
        // The file owns its buffer, so the old one is deleted before the pointer is replaced;
        // otherwise it would leak.
        delete s->file->buffer;
        s->file->buffer = new Buffer_Standard(0, buffer_grow, 1);
    }
    s->mode = 1;
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (BinSlot* s = Bin_Open(args, "File is not opened.")) result.InitNumber(LoadSaveFile_Tell(s->file));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (BinSlot* s = Bin_Open(args, "File is not opened.")) result.InitNumber(LoadSaveFile_Size(s->file));
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (BinSlot* s = Bin_Open(args, "File is not opened.")) LoadSaveFile_Seek(s->file, Arg_GetInt32(args, 1), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    BinSlot* s = Bin_Open(args, "File is not opened.");
    if (!s) return;
    result.InitNumber(0);
    // Bytes can be read only in modes 0 and 2. In other modes, and at a failed read, an error is
    // reported and the result stays 0.
    if (s->mode != 0 && s->mode != 2) {
        Error_Report("Error reading byte.");
        return;
    }
    const int c = LoadSaveFile_ReadByte(s->file);
    if (c < 0) {
        Error_Report("Error reading byte.");
        return;
    }
    result.InitNumber(c);
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int, RValue* args) {
    BinSlot* s = Bin_Open(args, "File is not opened.");
    if (!s || (s->mode != 1 && s->mode != 2)) return;
    // Keeps only the low eight bits: 300 is written as 44 and -1 as 255.
    const std::uint8_t byte = static_cast<std::uint8_t>(Arg_GetInt32(args, 1));
    LoadSaveFile_Write(s->file, &byte, 1, 1);
}

// ---- Files and folders

void F_FileExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    // True for a file in either place, whereas file_delete and file_rename act on the save area
    // only. A file can thus still exist after it was deleted, when the bundle has one of the same
    // name.
    result.InitNumber(LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(LoadSave_DeleteSaveFile(Arg_GetString(args, 0)));
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(false);
    const char* from = Arg_GetString(args, 0);
    const char* to = Arg_GetString(args, 1);
    if (!LoadSave_SaveFileExists(from)) return;
    char a[2048], b[2048];
    // A nonzero return means that no usable save path could be made, so nothing is renamed unless
    // both names resolve.
    if (LoadSave_SavePath(a, sizeof a, from) != 0 || LoadSave_SavePath(b, sizeof b, to) != 0) return;
    result.InitBool(Host::FS().RenameNoReplace(a, b));
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    const char* from = Arg_GetString(args, 0);
    const char* to = Arg_GetString(args, 1);
    std::string source = File_ResolveExisting(from);
    char dest[2048];
    LoadSave_SavePath(dest, sizeof dest, to);
    LoadSave_CreateFoldersForFile(dest);
    std::size_t n = 0;
    void* bytes = source.empty() ? nullptr : LoadSave_ReadWholeFile(source.c_str(), &n);
    // Second attempt by name, used when no path was resolved or when reading the resolved path
    // gave nothing.
    if (!bytes) bytes = LoadSave_ReadBundleFile(from, &n);
    if (!bytes) {
        g_OutputConsole->Output("Unable to open source file %s\n", from);
        return;
    }
    // An empty destination path counts as a failed write. The result is tested only after the
    // bytes are freed, so neither outcome leaks them. Success answers 0, failure -1.
    const bool ok = dest[0] && LoadSave_WriteSaveFile(dest, bytes, n);
    QF_FREE(bytes);
    if (!ok) {
        g_OutputConsole->Output("Unable to open destination file %s\n", to);
        return;
    }
    result.InitNumber(0);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    result.InitNumber(LoadSave_SaveFolderExists(name) || LoadSave_BundleFolderExists(name) ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    char path[2048];
    result.InitBool(false);
    if (LoadSave_SavePath(path, sizeof path, Arg_GetString(args, 0)) != 0) return;
    // LoadSave_CreateFoldersForFile takes the path of a file, so a dummy name is added to make the
    // wanted folder one of its parents: "a/b" becomes "a/b/x". No file x is created by this
    // handler.
    std::string withFile = std::string(path) + "/x";
    LoadSave_CreateFoldersForFile(withFile.c_str());
    // Asks the file system instead of relying on the creation call, so a folder that was already
    // there also gives true.
    result.InitBool(Host::FS().IsDirectory(path));
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    char path[2048];
    if (LoadSave_SavePath(path, sizeof path, Arg_GetString(args, 0)) != 0) return;
    // Trailing slashes are cut so that the tree walk joins child paths with one slash: "saves//"
    // becomes "saves". The size test keeps a lone "/" from becoming empty.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (Host::FS().IsDirectory(p)) File_DeleteTree(p);
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const std::uint32_t mask = static_cast<std::uint32_t>(Arg_GetInt32(args, 1));
    char path[2048];
    std::uint32_t a = Host::kNoAttributes;
    if (LoadSave_SavePath(path, sizeof path, name) == 0) a = Host::FS().Attributes(path);
    // The bundle is asked only when the save area gave no attributes, so a saved file's attributes
    // win.
    if (a == Host::kNoAttributes && LoadSave_BundlePath(path, sizeof path, name) == 0 && path[0])
        a = Host::FS().Attributes(path);
    // A missing file gives 0, which is also the answer when none of the requested bits are set.
    // With attributes 0x21 and mask 0x01, the result is 1.
    result.InitNumber(a == Host::kNoAttributes ? 0 : static_cast<double>(a & mask & 0x37));
}

// Windows wildcards, ignoring case; "*.*" is "*".
bool File_WildcardMatch(const char* pattern, const char* name) {
    // Without this, "*.*" would demand a dot and miss names that have none.
    if (!std::strcmp(pattern, "*.*")) pattern = "*";
    // These remember the last '*' and where in the name its match currently ends. On a mismatch,
    // the star takes one more character and matching restarts behind it. For "a*b" and "acab", the
    // star first takes nothing, then "c", then "ca", after which 'b' matches and the name ends.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '?' || (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                                std::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern, ++name;
        } else if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up, so the match holds only if nothing but stars was left in the pattern.
    return *pattern == 0;
}

// `seen` holds the names found so far (a name in both areas is listed once): a set, so that a
// folder of many files is not searched once per name.
void File_FindMatches(const std::string& mask, std::uint32_t attributes, std::unordered_set<std::string>& seen) {
    if (mask.empty()) return;
    const std::string folder = Host::Path::FolderOf(mask);
    const std::string pattern = Host::Path::FileNameOf(mask);
    for (const Host::DirEntry& e : Host::FS().List(folder.empty() ? "." : folder)) {
        if (!File_WildcardMatch(pattern.c_str(), e.name.c_str())) continue;
        const bool dir = (e.attributes & Host::kAttrDirectory) != 0;
        // Folders are listed only when bit 16 is requested. Files are listed when attributes is 0
        // or exactly 16, or when they share one of the 0x27 bits with it: 17 gives folders plus
        // only those files that have bit 1 set.
        const bool keep = dir ? (attributes & 16) != 0
                              : (attributes == 0 || attributes == 16 || (attributes & e.attributes & 0x27) != 0);
        if (!keep || e.name == "." || e.name == ".." || (!dir && Host::IsReplacingWriteTemp(e.name))) continue;
        // The cut comes before the duplicate check, so two names that agree in their first 8191
        // bytes are listed once.
        std::string name = e.name.substr(0, 8191);
        // insert copies the name into the set, so moving it into the list afterwards leaves the
        // set's copy intact.
        if (seen.insert(name).second) s_findNames.push_back(std::move(name));
    }
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* mask = Arg_GetString(args, 0);
    const std::uint32_t attributes = static_cast<std::uint32_t>(Arg_GetInt32(args, 1));
    s_findNames.clear();
    s_findNext = 0;
    s_findActive = false;
    char path[2048];
    std::unordered_set<std::string> seen;
    // Both areas share `seen`, and the save area goes first, so its names lead the list and the
    // bundle adds only new ones. An area for which no path can be made is skipped.
    if (LoadSave_SavePath(path, sizeof path, mask) == 0) File_FindMatches(path, attributes, seen);
    if (LoadSave_BundlePath(path, sizeof path, mask) == 0) File_FindMatches(path, attributes, seen);
    if (s_findNames.empty()) {
        SetText(result, "");
        return;
    }
    s_findActive = true;
    // Entry 0 is returned right here, so the next call must start at 1. With three names,
    // file_find_next answers entries 1 and 2 and then "" from there on.
    s_findNext = 1;
    SetText(result, s_findNames[0]);
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!s_findActive || s_findNext >= s_findNames.size()) {
        SetText(result, "");
        return;
    }
    SetText(result, s_findNames[s_findNext++]);
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int, RValue*) {
    s_findNames.clear();
    s_findNext = 0;
    s_findActive = false;
}

// ---- File names

void F_FilenameName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetText(result, Host::Path::FileNameOf(Arg_GetString(args, 0)));
}

// The folder part of a path; for a bare name, that of the file in the save area or the bundle.
std::string File_FolderPart(const char* path) {
    // A path that already names a folder is answered from its text alone, without looking at the
    // disk.
    std::string folder = Host::Path::FolderOf(path);
    if (!folder.empty()) return folder;
    const std::string resolved = File_ResolveExisting(path);
    if (resolved.empty()) return {};
    folder = Host::Path::ToRunner(Host::Path::FolderOf(resolved));
    // Makes sure that a folder found on disk ends in a separator, so a file name can be appended
    // directly.
    if (folder.empty() || !Host::Path::IsSeparator(folder.back())) folder += '\\';
    return folder;
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A missing or undefined argument is reported and the result left untouched, while an empty
    // string is valid and gives "".
    if (argc < 1 || args[0].Kind() == VALUE_UNDEFINED) {
        Error_Report("null string passed to filename_path");
        return;
    }
    const char* path = Arg_GetString(args, 0);
    SetText(result, *path ? File_FolderPart(path) : std::string());
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() == VALUE_UNDEFINED) {
        Error_Report("null string passed to filename_dir");
        return;
    }
    const char* path = Arg_GetString(args, 0);
    std::string folder = *path ? File_FolderPart(path) : std::string();
    // Same folder as filename_path but without the final separator. A folder of one character is
    // kept whole, so a root separator does not turn into an empty string.
    if (folder.size() > 1 && Host::Path::IsSeparator(folder.back())) folder.pop_back();
    SetText(result, folder);
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetText(result, ""); // no drive letters here
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string path = Arg_GetString(args, 0);
    // Searches from the end, and the answer includes the dot: "a.tar.gz" gives ".gz". Without a
    // dot, the answer is "".
    const std::size_t dot = path.rfind('.');
    SetText(result, dot == std::string::npos ? std::string() : path.substr(dot));
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const std::string path = Arg_GetString(args, 0);
    const std::string ext = Arg_GetString(args, 1);
    // With a dot present, everything from the last one on is replaced by ext as given: "a.txt"
    // with ".bak" gives "a.bak", and with "" gives "a". Without one, a dot is supplied if ext
    // lacks it, so "a" with "bak" also gives "a.bak".
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos)
        SetText(result, path.substr(0, dot) + ext);
    else if (!ext.empty() && ext[0] != '.')
        SetText(result, path + "." + ext);
    else
        SetText(result, path + ext);
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // An unset variable and one set to nothing both give "".
    const auto v = Host::GetEnv(Arg_GetString(args, 0));
    SetText(result, v ? *v : std::string());
}
} // namespace

// Removes the contents depth first and the folder itself last, since a folder has to be empty
// before it can go. What was removed before a failure is not restored, and the failure is passed
// up through each level.
bool File_DeleteTree(const std::string& path) {
    for (const Host::DirEntry& e : Host::FS().List(path)) {
        const std::string child = path + "/" + e.name;
        // A file or folder that cannot go stops the walk: the tree stays as far as it went.
        const bool gone = (e.attributes & Host::kAttrDirectory) ? File_DeleteTree(child) : Host::FS().Remove(child);
        if (!gone) return false;
    }
    return Host::FS().Remove(path);
}

// Returns both tables and the search to their initial state. Files still open are discarded rather
// than closed, and handles held from before no longer refer to anything.
void Files_ResetHandles() {
    for (TextSlot& s : s_textFiles) {
        if (s.file) LoadSaveFile_Discard(s.file);
        s = TextSlot{};
    }
    for (BinSlot& s : s_binFiles) {
        if (s.file) LoadSaveFile_Discard(s.file);
        s = BinSlot{};
    }
    s_findNames.clear();
    s_findNext = 0;
    s_findActive = false;
}

void Files_CloseAll() {
    for (BinSlot& s : s_binFiles) {
        if (s.file) LoadSaveFile_Discard(s.file);
        s = BinSlot{};
    }
    // The program is ending: requests that finish within a short while (a refused connection, a
    // loopback reply) are freed with the queued ones; a record whose worker still runs is let go.
    Http_FinishAtExit(2000);
}

void Files_RegisterFunctions() {
    // Comes first so that a new registration starts with no open slots or running search.
    Files_ResetHandles();
    struct Row {
        const char* name;
        BuiltinFunction fn;
        int argc;
    };
    // Apart from filename_path and filename_dir, the handlers index args without looking at argc.
    // The count in a row must therefore cover the highest argument its handler reads:
    // file_text_write_string reads args[1], so its row says 2.
    static const Row rows[] = {
        {"file_text_open_read", F_FileTextOpenRead, 1},
        {"file_text_open_write", F_FileTextOpenWrite, 1},
        {"file_text_open_append", F_FileTextOpenAppend, 1},
        {"file_text_open_from_string", F_FileTextOpenFromString, 1},
        {"file_text_close", F_FileTextClose, 1},
        {"file_text_read_string", F_FileTextReadString, 1},
        {"file_text_readln", F_FileTextReadln, 1},
        {"file_text_read_real", F_FileTextReadReal, 1},
        {"file_text_eof", F_FileTextEof, 1},
        {"file_text_eoln", F_FileTextEoln, 1},
        {"file_text_write_string", F_FileTextWriteString, 2},
        {"file_text_writeln", F_FileTextWriteln, 1},
        {"file_text_write_real", F_FileTextWriteReal, 2},
        {"file_bin_open", F_FileBinOpen, 2},
        {"file_bin_close", F_FileBinClose, 1},
        {"file_bin_rewrite", F_FileBinRewrite, 1},
        {"file_bin_position", F_FileBinPosition, 1},
        {"file_bin_size", F_FileBinSize, 1},
        {"file_bin_seek", F_FileBinSeek, 2},
        {"file_bin_read_byte", F_FileBinReadByte, 1},
        {"file_bin_write_byte", F_FileBinWriteByte, 2},
        {"file_exists", F_FileExists, 1},
        {"file_delete", F_FileDelete, 1},
        {"file_rename", F_FileRename, 2},
        {"file_copy", F_FileCopy, 2},
        {"directory_exists", F_DirectoryExists, 1},
        {"directory_create", F_DirectoryCreate, 1},
        {"directory_destroy", F_DirectoryDestroy, 1},
        {"file_attributes", F_FileAttributes, 2},
        {"file_find_first", F_FileFindFirst, 2},
        {"file_find_next", F_FileFindNext, 0},
        {"file_find_close", F_FileFindClose, 0},
        {"filename_name", F_FilenameName, 1},
        {"filename_path", F_FilenamePath, 1},
        {"filename_dir", F_FilenameDir, 1},
        {"filename_drive", F_FilenameDrive, 1},
        {"filename_ext", F_FilenameExt, 1},
        {"filename_change_ext", F_FilenameChangeExt, 2},
        {"environment_get_variable", F_EnvironmentGetVariable, 1},
    };
    for (const Row& r : rows) Function_Add(r.name, r.fn, r.argc, true);
    Function_Csv_Register();
    Ini_RegisterFunctions();
    Zip_RegisterFunctions();
    Http_RegisterFunctions();
    Json_RegisterFunctions();
}
