#include "Files/IO/LoadSave.h"

#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"

#include <cstring>
#include <string>

namespace {
int LoadSave_Copy(char* buffer, std::size_t size, const std::string& path) {
    if (!buffer || path.size() + 1 > size) return -1;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return 0;
}

void* LoadSave_ReadWhole(const std::string& path, std::size_t* outSize) {
    if (outSize) *outSize = 0;
    std::FILE* f = Host::FS().Open(path, "rb");
    if (!f) return nullptr;
    std::string bytes;
    char chunk[32768];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    void* block = QF_ALLOC_RAW(bytes.size() + 1);
    if (!block) return nullptr;
    std::memcpy(block, bytes.data(), bytes.size());
    static_cast<char*>(block)[bytes.size()] = 0;
    if (outSize) *outSize = bytes.size();
    return block;
}

std::string LoadSave_Bundle(const char* name) {
    if (Host::Path::IsAbsolute(name)) return name;
    return Host::Path::FolderOf(Host::Path::ToSystem(Runner_GetExePath())) + name;
}

std::string LoadSave_Save(const char* name) {
    if (Host::Path::IsAbsolute(name)) return name;
    return Host::Path::ToSystem(Runner_GetSavePath()) + name;
}
} // namespace

std::FILE* LoadSave_OpenFile(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    return Host::FS().Open(path, mode);
}

int LoadSave_BundlePath(char* buffer, std::size_t size, const char* name) {
    return name ? LoadSave_Copy(buffer, size, LoadSave_Bundle(name)) : -1;
}

int LoadSave_SavePath(char* buffer, std::size_t size, const char* name) {
    return name ? LoadSave_Copy(buffer, size, LoadSave_Save(name)) : -1;
}

bool LoadSave_BundleFileExists(const char* name) {
    if (!name) return false;
    const std::uint32_t a = Host::FS().Attributes(LoadSave_Bundle(name));
    return a != Host::kNoAttributes && !(a & Host::kAttrDirectory);
}

bool LoadSave_SaveFileExists(const char* name) {
    if (!name) return false;
    const std::uint32_t a = Host::FS().Attributes(LoadSave_Save(name));
    return a != Host::kNoAttributes && !(a & Host::kAttrDirectory);
}

void* LoadSave_ReadBundleFile(const char* name, std::size_t* outSize) {
    return name ? LoadSave_ReadWhole(LoadSave_Bundle(name), outSize) : nullptr;
}

void* LoadSave_ReadSaveFile(const char* name, std::size_t* outSize, int) {
    return name ? LoadSave_ReadWhole(LoadSave_Save(name), outSize) : nullptr;
}

bool LoadSave_WriteSaveFile(const char* path, const void* bytes, std::size_t size) {
    if (!path) return false;
    std::FILE* f = Host::FS().Open(path, "wb");
    if (!f) return false;
    const bool ok = size == 0 || std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
