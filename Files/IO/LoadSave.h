// The save area and the bundle area. Scripts name files by relative or absolute paths; the runner
// reads only from the save area (a per-user folder under $XDG_DATA_HOME) and the bundle (the folder
// of the data file), and writes only to the save area. Every file operation first resolves its name
// with one of the two resolvers here; with the sandbox on, the resolvers refuse paths that leave the
// areas (by "..", absolute names or symbolic links) unless a dialog or an extension allowed them.
// Resolved paths are in system form ("/"); the texts handed to scripts use "\\" (Host/Host.h, D1).
// Also the whole-file read, write and delete functions, and the file object that holds a file whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class IBuffer;

// ---- Access lists (newest first, never shrunk during the run).
struct PathListEntry {
    PathListEntry* next;
    char* path;
    bool prefix;
};
const char* PathList_Add(PathListEntry** list, const char* path, bool prefix);
bool PathList_MatchPrefix(const PathListEntry* list, const char* path);
bool PathList_Match(const PathListEntry* list, const char* path);
extern PathListEntry* g_ReadAccessList;
extern PathListEntry* g_WriteAccessList;
void LoadSave_AllowWritePrefix(const char* path);
void LoadSave_AllowWriteExact(const char* path);
void LoadSave_AllowReadExact(const char* path);
void LoadSave_AllowReadPrefix(const char* path);

// ---- The folders and the switch. Tests (and start-up) may set them; otherwise the save folder is
// Runner_GetSavePath and the bundle the folder of the data file (the program's folder before one
// is known). Sandbox: -1 follows the game (on once a data file is known, always in wallpaper mode).
void LoadSave_SetFolders(const char* saveFolder, const char* bundleFolder);
void LoadSave_SetSandbox(int mode);
bool LoadSave_SandboxOn();
std::string LoadSave_SaveFolder();   // system form, ending with "/"
std::string LoadSave_BundleFolder(); // system form, ending with "/"

// ---- Resolvers: 0 and the full path, or -1 and an empty text.
int LoadSave_SavePath(char* out, std::size_t capacity, const char* name);
int LoadSave_BundlePath(char* out, std::size_t capacity, const char* name);
bool LoadSave_FileExists(const char* fullPath);
bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The same checks handing back the resolved path of the file found (emptied when none is): one
// resolution where a check and then the resolver made two.
bool LoadSave_FindSaveFile(const char* name, std::string& path);
bool LoadSave_FindBundleFile(const char* name, std::string& path);
bool LoadSave_SaveFolderExists(const char* name);
bool LoadSave_BundleFolderExists(const char* name);
// New memory (memory manager) with the bytes and one NUL after them, or null.
void* LoadSave_ReadWholeFile(const char* fullPath, std::size_t* outSize);
void* LoadSave_ReadSaveFile(const char* name, std::size_t* outSize, int flags = 0);
void* LoadSave_ReadBundleFile(const char* name, std::size_t* outSize);
using LoadSaveReadCallback = void (*)(void* data, std::size_t size, void* userData);
bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* userData);
// Resolves in the save area, creates the folders, writes all bytes through a temporary file that is
// flushed and renamed over the target; false (and the old file kept) when it cannot be written.
bool LoadSave_WriteSaveFile(const char* name, const void* bytes, std::size_t size);
bool LoadSave_DeleteSaveFile(const char* name);
std::FILE* LoadSave_OpenFile(const char* fullPath, const char* mode);
void LoadSave_CreateFoldersForFile(const char* path);

// ---- A file held whole in a grow buffer.
struct LoadSaveFile {
    IBuffer* buffer = nullptr;
    bool textMode = false;
    char* fileName = nullptr;
    int writable = 0;
};
LoadSaveFile* LoadSaveFile_Open(const char* path, const char* mode);
// For reading only, a file whose full path a resolver (LoadSave_FindSaveFile or
// LoadSave_FindBundleFile) has just handed out: it is read as found, without a second resolution.
LoadSaveFile* LoadSaveFile_OpenFound(const char* fullPath, bool text);
// For reading only, the file of that name in the save area, else in the bundle (paths of at most
// 2,047 bytes), read in one open where it is found; path receives the file's full path, empty when
// neither place has it (a file found that cannot be read gives null with its path).
LoadSaveFile* LoadSaveFile_OpenExisting(const char* name, bool text, std::string& path);
bool LoadSaveFile_Close(LoadSaveFile* file);
// Frees the object without writing it back (shutdown).
void LoadSaveFile_Discard(LoadSaveFile* file);
int LoadSaveFile_ReadByte(LoadSaveFile* file);
int LoadSaveFile_Read(LoadSaveFile* file, void* memory, int elementSize, int count);
int LoadSaveFile_Write(LoadSaveFile* file, const void* memory, int elementSize, int count);
int LoadSaveFile_WriteText(LoadSaveFile* file, const char* text);
int LoadSaveFile_ReadReal(LoadSaveFile* file, double* out);
int LoadSaveFile_Seek(LoadSaveFile* file, int offset, int mode);
int LoadSaveFile_Tell(LoadSaveFile* file);
int LoadSaveFile_Size(LoadSaveFile* file);
bool LoadSaveFile_Eof(LoadSaveFile* file);
bool LoadSaveFile_Eoln(LoadSaveFile* file);

// The open file handles.
void Files_CloseAll();
void Buffer_FreeAll();

// The registrars of the file and buffer built-ins.
void Files_RegisterFunctions();
void Function_Buffer_Register();
// The relaunch to the -exit game: the save folder given to LoadSave_SetFolders is forgotten, so
// that the next game's save area is its own (the bundle folder is left as it is).
void LoadSave_ForgetPrefix();
// Deletes a folder with everything in it; false, with the rest left, at the first entry that
// could not be removed.
bool File_DeleteTree(const std::string& path);
