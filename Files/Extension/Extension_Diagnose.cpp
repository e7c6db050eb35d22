// The sentence added to a library load failure: the file is inspected for the likely cause.
// Libraries here are ELF shared objects; Windows (PE) files are still recognised and named.
#include "Files/Extension/Extension_Load.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>

namespace {

// This program's own ELF class and machine.
constexpr unsigned kOwnElfClass = 2; // 64-bit
// Compared with the machine field of an ELF header; the name below is printed beside it, so the
// two must change together.
constexpr unsigned kOwnElfMachine = 62;
constexpr const char* kOwnElfMachineName = "x86-64";
constexpr unsigned kOwnPeMachine = 0x8664;

struct MachineName {
    unsigned number;
    const char* name;
};

// Machine numbers of PE headers, used only to name the processor in a message.
const MachineName kPeMachines[] = {
    {0x0001, "TARGET_HOST"}, {0x014C, "x86/I386"},  {0x0162, "R3000"},     {0x0166, "R4000"},   {0x0168, "R10000"},
    {0x0169, "WCEMIPSV2"},   {0x0184, "ALPHA"},     {0x01A2, "SH3"},       {0x01A3, "SH3DSP"},  {0x01A4, "SH3E"},
    {0x01A6, "SH4"},         {0x01A8, "SH5"},       {0x01C0, "ARM"},       {0x01C2, "THUMB"},   {0x01C4, "ARMNT"},
    {0x01D3, "AM33"},        {0x01F0, "POWERPC"},   {0x01F1, "POWERPCFP"}, {0x0200, "IA64"},    {0x0266, "MIPS16"},
    {0x0284, "ALPHA64"},     {0x0366, "MIPSFPU"},   {0x0466, "MIPSFPU16"}, {0x0520, "TRICORE"}, {0x0CEF, "CEF"},
    {0x0EBC, "EBC"},         {0x8664, "x64/AMD64"}, {0x9041, "M32R"},      {0xAA64, "ARM64"},   {0xC0EE, "CEE"},
};

// ELF has its own numbering, so the tables cannot stand in for each other: ARM64 is 183 here and
// 0xAA64 above.
const MachineName kElfMachines[] = {
    {3, "x86/I386"}, {8, "MIPS"},  {20, "POWERPC"}, {21, "POWERPC64"}, {22, "S390"},
    {40, "ARM"},     {50, "IA64"}, {62, "x86-64"},  {183, "ARM64"},    {243, "RISC-V"},
};

template <std::size_t N> const char* Diagnose_Name(const MachineName (&table)[N], unsigned number) {
    for (const MachineName& m : table)
        if (m.number == number) return m.name;
    return "Unknown";
}

// Borrows the open file; Diagnose_Inspect opens and closes it.
struct DiagnoseFile {
    std::FILE* f;
    bool Read(long offset, void* out, std::size_t n) {
        // Each read seeks from the start, so reads may come in any order, and a short read counts
        // as failure.
        return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
    }
    // ELF files state their own byte order: the bytes 00 3E are 62 when big-endian, 3E 00 when
    // little-endian.
    bool U16(long offset, unsigned* v, bool bigEndian = false) {
        unsigned char b[2];
        if (!Read(offset, b, 2)) return false;
        *v = bigEndian ? (unsigned(b[0]) << 8 | b[1]) : (unsigned(b[1]) << 8 | b[0]);
        return true;
    }
    // Little-endian only, which suffices because only the PE branch uses it.
    bool U32(long offset, unsigned long* v) {
        unsigned char b[4];
        if (!Read(offset, b, 4)) return false;
        *v = (unsigned long)b[3] << 24 | (unsigned long)b[2] << 16 | (unsigned long)b[1] << 8 | b[0];
        return true;
    }
};

std::string Diagnose_Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Diagnose_Format(const char* format, ...) {
    char buffer[512];
    va_list ap;
    va_start(ap, format);
    // A message longer than the buffer is cut at 511 characters and still terminated.
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return buffer;
}

std::string Diagnose_Elf(DiagnoseFile& file) {
    // Four signature bytes, then the class and the byte order, which must be known before a wider
    // field is read.
    unsigned char ident[6];
    if (!file.Read(0, ident, sizeof ident)) return "Couldn't check the ELF header of the file.";
    const unsigned elfClass = ident[4];
    const bool bigEndian = ident[5] == 2;
    if (elfClass != kOwnElfClass)
        return Diagnose_Format("Class mismatch - library is %s ELF (class %u), game is 64-bit ELF (class %u).",
                               elfClass == 1 ? "32-bit" : "unknown", elfClass, kOwnElfClass);
    unsigned type = 0, machine = 0;
    // Type and machine lie at bytes 16 and 18 in the file's own byte order.
    if (!file.U16(16, &type, bigEndian) || !file.U16(18, &machine, bigEndian))
        return "Couldn't check the ELF header of the file.";
    if (machine != kOwnElfMachine) {
        const char* name = Diagnose_Name(kElfMachines, machine);
        // Only these common processors get the firm wording; another number is reported as a
        // possible mismatch, even if the table names it.
        const bool known = machine == 3 || machine == 40 || machine == 62 || machine == 183;
        return Diagnose_Format("%s mismatch - library is type %u (%s), game is type %u (%s).",
                               known ? "Machine type" : "Possible machine type", machine, name, kOwnElfMachine,
                               kOwnElfMachineName);
    }
    // ELF type 3 is a shared object. It is checked last, so a foreign processor is reported first.
    if (type != 3) return Diagnose_Format("The file is an ELF file but not a shared library (ELF type %u).", type);
    return "";
}

std::string Diagnose_Pe(DiagnoseFile& file, long size) {
    unsigned long offset = 0;
    // The old DOS header holds the position of the PE header at byte 60. The caller has ruled out
    // files of 64 bytes or less, so the field lies inside the file.
    if (!file.U32(60, &offset)) return "Couldn't read the PE offset from the file.";
    unsigned long signature = 0;
    // The offset comes from the file, so it is checked against the size before being used: in a
    // 200-byte file an offset of 181 passes and 182 does not.
    if (!(offset + 18 < static_cast<unsigned long>(size)) || !file.U32(long(offset), &signature))
        return Diagnose_Format("The file is not a valid DLL (file size of %ldB is too small to fit a PE header at "
                               "reported offset %lu).",
                               size, offset);
    // These are the bytes "PE" and two zeros read as a little-endian number.
    if (signature != 0x4550)
        return Diagnose_Format("The file is not a valid DLL (expected PE header at offset %lu to start with "
                               "0x00004550, got 0x%08lx).",
                               offset, signature);
    unsigned machine = 0;
    if (!file.U16(long(offset) + 4, &machine)) return "Couldn't check the PE signature for the file.";
    // A Windows library of the right processor still cannot be loaded here.
    if (machine == kOwnPeMachine)
        return "The file is a Windows DLL (PE, x64/AMD64); this system loads ELF shared libraries (.so).";
    const bool known = machine == 0x14C || machine == 0x200 || machine == 0x8664 || machine == 0xAA64;
    return Diagnose_Format("%s mismatch - DLL is type %u (%s), game is type %u (%s).",
                           known ? "Machine type" : "Possible machine type", machine,
                           Diagnose_Name(kPeMachines, machine), kOwnPeMachine, "x64/AMD64");
}

std::string Diagnose_Inspect(const char* path) {
    struct stat st;
    // Any failure of stat ends here, so a path that may not be searched is also reported as
    // missing.
    if (!path || ::stat(path, &st) != 0) return "File doesn't exist.";
    if (S_ISDIR(st.st_mode)) return "Path points to a directory, not a file.";
    DiagnoseFile file{std::fopen(path, "rb")};
    if (!file.f) return "Couldn't open the file for inspection.";
    std::string text;
    const long size = static_cast<long>(st.st_size);
    unsigned v = 0, w = 0;
    if (size == 0) {
        text = "The file is empty.";
    } else if (size <= 64) {
        text = "The file is too small to be a valid DLL.";
    } else if (!file.U16(0, &v)) {
        text = "Couldn't check the PE signature for the file.";
    } else if (v == 0x457F && file.U16(2, &w) && w == 0x464C) {
        // The bytes 7F 45 4C 46 read as two little-endian halves give 0x457F and 0x464C. If only
        // the first half matches, the later branches decide.
        text = Diagnose_Elf(file);
    } else if (v == 0x5A4D) {
        // 0x5A4D is the "MZ" mark that opens a DOS or Windows program.
        text = Diagnose_Pe(file, size);
    } else {
        text = Diagnose_Format("The file is not a valid library (expected an ELF or 0x5a4d signature, got 0x%04x).", v);
        // Mach-O marks read the same way: the bytes CE FA ED FE give 0xFACE and 0xFEED, and a
        // universal file's CA FE BA BE gives 0xFECA and 0xBEBA.
        if (file.U16(2, &w) && (((v == 0xFACE || v == 0xFACF) && w == 0xFEED) || (v == 0xFECA && w == 0xBEBA)))
            text += " Looks like a Mac binary (DyLib).";
    }
    // Each branch above only sets the text, so the file is closed here on every path after
    // opening.
    std::fclose(file.f);
    return text;
}

// Guards the three values below, which hold the latest answer.
std::mutex s_diagnoseLock;
std::string s_lastPath;
std::string s_lastText;
// Tells a stored answer from the initial state, in which s_lastPath might already equal the key.
bool s_haveLast = false;

} // namespace

std::string Extension_DiagnoseLibrary(const char* path) {
    const std::string key = path ? path : "";
    std::lock_guard<std::mutex> hold(s_diagnoseLock);
    // The answer is kept by path alone, so asking again for the same path gives the old text even
    // if the file has changed; another path replaces it.
    if (s_haveLast && key == s_lastPath) return s_lastText;
    // The original pointer is passed on, so a null path is reported as a missing file. The lock
    // stays held during the inspection, and other callers wait.
    s_lastText = Diagnose_Inspect(path);
    s_lastPath = key;
    s_haveLast = true;
    return s_lastText;
}
