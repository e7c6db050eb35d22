// Load failures: the failure line with the file's diagnosis, and the functions left unbound.
#include "ExtensionFixture.h"

#include <fstream>

namespace {

std::string Bytes(std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> at, std::size_t size) {
    std::string bytes(size, '\0');
    for (const auto& [offset, values] : at)
        for (std::size_t i = 0; i < values.size(); ++i) bytes[offset + i] = char(values[i]);
    return bytes;
}

// An ELF header: class (1 = 32-bit, 2 = 64-bit), type and machine.
std::string Elf(std::uint8_t elfClass, std::uint16_t type, std::uint16_t machine) {
    return Bytes(
        {{0, {0x7F, 'E', 'L', 'F', elfClass, 1, 1}},
         {16, {std::uint8_t(type), std::uint8_t(type >> 8), std::uint8_t(machine), std::uint8_t(machine >> 8)}}},
        256);
}

// A PE file: "MZ", the header offset at 60, "PE\0\0" and the machine there.
std::string Pe(std::uint16_t machine) {
    return Bytes({{0, {'M', 'Z'}},
                  {60, {128, 0, 0, 0}},
                  {128, {'P', 'E', 0, 0, std::uint8_t(machine), std::uint8_t(machine >> 8)}}},
                 512);
}

struct DiagnoseCase {
    const char* name;
    std::string contents; // "<dir>": a folder; "<none>": no file
    const char* diagnosis;
};
// The case's name in test listings (not the raw bytes of its pointers).
void PrintTo(const DiagnoseCase& c, std::ostream* os) {
    *os << c.name;
}

class ExtensionDiagnose : public ExtensionTest, public testing::WithParamInterface<DiagnoseCase> {};

TEST_P(ExtensionDiagnose, FailureLineNamesTheCause) {
    const DiagnoseCase& c = GetParam();
    const std::string file = std::string("broken_") + c.name + ".so";
    if (c.contents == "<dir>")
        std::filesystem::create_directory(program_ / file);
    else if (c.contents != "<none>")
        std::ofstream(program_ / file, std::ios::binary) << c.contents;

    // A folder is not a file of the program's folder: it is declared by its full path.
    const std::string declared = std::string(c.contents == "<dir>" ? program_.Path() + "/" : "") + "broken_" + c.name;
    ASSERT_TRUE(LoadPackages({ExtPackage("broken", {ExtFile(declared + ".dll", {ExtFunction("f", 1, "n")})})}));
    // A missing file is not found beside the program, so its name stays as declared (mapped).
    const std::string path = c.contents == "<none>" ? file : program_ / file;
    const std::string prefix = "LoadLibraryW(\"" + path + "\") failed with error code ";
    const std::size_t at = output_.text.find(prefix);
    ASSERT_NE(at, std::string::npos) << output_.text;
    const std::string line = output_.text.substr(at, output_.text.find('\n', at) - at);
    const std::string tail = std::string("\")") + (*c.diagnosis ? ". " : "") + c.diagnosis;
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    // The function stays unbound; a call gives the number 0.
    EXPECT_EQ(g_ExtensionBoundIndex[1], -1);
    RValue r = Call(1, {Num(1)});
    EXPECT_EQ(r.Kind(), VALUE_REAL);
    EXPECT_EQ(r.val, 0);
}

const DiagnoseCase kDiagnoseCases[] = {
    {"missing", "<none>", "File doesn't exist."},
    {"folder", "<dir>", "Path points to a directory, not a file."},
    {"empty", "", "The file is empty."},
    {"small", std::string(64, 'x'), "The file is too small to be a valid DLL."},
    {"text", std::string(100, 'x'),
     "The file is not a valid library (expected an ELF or 0x5a4d signature, got 0x7878)."},
    {"class32", Elf(1, 3, 3), "Class mismatch - library is 32-bit ELF (class 1), game is 64-bit ELF (class 2)."},
    {"arm64", Elf(2, 3, 183), "Machine type mismatch - library is type 183 (ARM64), game is type 62 (x86-64)."},
    {"odd", Elf(2, 3, 999),
     "Possible machine type mismatch - library is type 999 (Unknown), game is type 62 (x86-64)."},
    {"object", Elf(2, 1, 62), "The file is an ELF file but not a shared library (ELF type 1)."},
    {"pe32", Pe(0x14C), "Machine type mismatch - DLL is type 332 (x86/I386), game is type 34404 (x64/AMD64)."},
    {"pe64", Pe(0x8664), "The file is a Windows DLL (PE, x64/AMD64); this system loads ELF shared libraries (.so)."},
    {"pe_short", Bytes({{0, {'M', 'Z'}}, {60, {0, 1, 0, 0}}}, 65),
     "The file is not a valid DLL (file size of 65B is too small to fit a PE header at reported offset 256)."},
    {"dylib", Bytes({{0, {0xCF, 0xFA, 0xED, 0xFE}}}, 100),
     "The file is not a valid library (expected an ELF or 0x5a4d signature, got 0xfacf). Looks like a Mac binary "
     "(DyLib)."},
};

INSTANTIATE_TEST_SUITE_P(Files, ExtensionDiagnose, testing::ValuesIn(kDiagnoseCases),
                         [](const testing::TestParamInfo<DiagnoseCase>& info) { return std::string(info.param.name); });

TEST_F(ExtensionTest, MatchingLibraryGivesNoDiagnosis) {
    Install(QF_TESTEXT_LIBRARY, "ok.so");
    EXPECT_EQ(Extension_DiagnoseLibrary((program_ / "ok.so").c_str()), "");
}

} // namespace
