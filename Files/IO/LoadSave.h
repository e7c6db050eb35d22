// Services of files, buffers and storage that the runner shell calls. The program's own file
// area (the "bundle") is the folder of the program; the save area is the save-path prefix of
// Runner_GetSavePath. Paths are runner paths (Host/Host.h, D1).
#pragma once

#include <cstddef>
#include <cstdio>

// Opens a file by its UTF-8 path; null when it cannot be opened. Used by the consoles with "a+".
std::FILE* LoadSave_OpenFile(const char* path, const char* mode);

// Resolves a name against the program's folder (absolute names stay as they are); 0 on
// success, negative when it does not fit the buffer.
int LoadSave_BundlePath(char* buffer, std::size_t size, const char* name);
// Resolves a name into the save area; negative when it does not fit the buffer.
int LoadSave_SavePath(char* buffer, std::size_t size, const char* name);
bool LoadSave_BundleFileExists(const char* name);
bool LoadSave_SaveFileExists(const char* name);
// Whole-file reads into a memory-manager block (the caller frees it); null when unreadable.
void* LoadSave_ReadBundleFile(const char* name, std::size_t* outSize);
void* LoadSave_ReadSaveFile(const char* name, std::size_t* outSize, int flags = 0);
// Writes the bytes to the path ("wb"); true when written.
bool LoadSave_WriteSaveFile(const char* path, const void* bytes, std::size_t size);

// The saved high-score table and the open file handles (minimal until files are built).
void HighScore_Save();
void HighScore_ClearNames();
void Files_CloseAll();
void Buffer_FreeAll();

// The registrars of the file and buffer built-ins.
void Files_RegisterFunctions();
void Function_Buffer_Register();
// Shutdown: the temporary folder of this run; the extra folder prefix of the save-area resolution.
void TempFolder_Delete();
void LoadSave_ForgetPrefix();
