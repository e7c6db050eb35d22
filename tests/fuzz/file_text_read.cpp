// Fuzz target of the text-file readers: the bytes are a file of the save area, read to its end by
// file_text_read_string, file_text_read_real and file_text_readln in turn (chosen by the first
// byte), with file_text_eof between; each read moves on or ends the file.
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/File_Functions.h"
#include "Files/IO/LoadSave.h"
#include "support/FuzzRuntime.h"
#include "support/ShellTempFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
RValue Call(const char* name, std::vector<RValue> args) {
    int id = -1;
    if (!Function_FindIdByName(name, &id)) std::abort();
    const char* n = nullptr;
    BuiltinFunction fn = nullptr;
    int argc = 0;
    Function_GetEntry(id, &n, &fn, &argc);
    RValue result;
    result.InitUndefined();
    fn(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    for (RValue& a : args) a.Release();
    return result;
}
RValue Text(const char* text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text);
    return v;
}
RValue Number(double n) {
    RValue v;
    v.InitNumber(n);
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        test_support::FuzzRuntime_Init();
        Files_RegisterFunctions();
        static const ShellTempFolder folder; // this process's own, removed at exit
        const std::filesystem::path root = folder.Path();
        std::filesystem::create_directories(root / "save");
        std::filesystem::create_directories(root / "bundle");
        LoadSave_SetFolders((root / "save").c_str(), (root / "bundle").c_str());
        LoadSave_SetSandbox(1);
        return true;
    }();
    (void)ready;
    if (!LoadSave_WriteSaveFile("fuzz.txt", size ? static_cast<const void*>(data) : "", size)) return 0;
    RValue file = Call("file_text_open_read", {Text("fuzz.txt")});
    const double handle = file.AsReal();
    file.Release();
    if (handle < 0) return 0;
    static const char* const kReaders[] = {"file_text_read_string", "file_text_read_real", "file_text_readln"};
    const unsigned order = size ? data[0] : 0;
    // Every read consumes at least a byte or ends the file; a few more steps than bytes end a loop.
    for (std::size_t step = 0; step < size + 4; ++step) {
        RValue eof = Call("file_text_eof", {Number(handle)});
        const bool atEnd = eof.AsReal() != 0;
        eof.Release();
        if (atEnd) break;
        RValue got = Call(kReaders[(order + step) % 3], {Number(handle)});
        got.Release();
    }
    RValue closed = Call("file_text_close", {Number(handle)});
    closed.Release();
    return 0;
}
