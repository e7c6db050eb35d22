// The package table: read once from the EXTN chunk and kept for the run.
#include "Files/Extension/Extension_Chunk.h"

#include "Files/Code/Array.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Runner/DataFileImage.h"
#include "Platform/MemoryManager.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Builds the package table from the data file and answers lookups on it by index, name or function
// id. Loading destroys the old table, then reads packages, their files and functions, and their
// options, each through the shared chunk span that checks offsets and limits list sizes. An entry
// that cannot be read keeps its default values, so positions in the table still match those in the
// file. The table owns the whole tree, and the texts handed out as plain pointers last only until
// it is freed. Option values stay encoded and are decoded at each lookup.
std::vector<CExtensionPackage*> g_ExtensionPackages;

namespace {

// The chunk being read: every entry lies inside it, and what its lists make is bounded by it.
ChunkSpan s_extensionSpan;

// The old copy is freed before the new one is made, so text must not point into the field itself.
// Passing null only frees, which is how the destructors use it.
void Extension_SetText(char*& field, const char* text) {
    if (field) QF_FREE(field);
    field = text ? MemoryManager_StrDup(text) : nullptr;
}

// The vectors hold owning raw pointers, so shrinking deletes from the end before popping. Objects
// below the new size keep their address and contents.
template <typename T> void Extension_Resize(std::vector<T*>& items, int n) {
    if (n < 0) n = 0;
    while (static_cast<int>(items.size()) > n) {
        delete items.back();
        items.pop_back();
    }
    while (static_cast<int>(items.size()) < n) items.push_back(new T());
}

bool Extension_TextEquals(const char* a, const char* b) {
    // A null equals nothing, not even another null, so an entry without a name cannot be found by
    // a lookup.
    return a && b && std::strcmp(a, b) == 0;
}

// A list in the data file: a count, then that many entry offsets. A list whose offsets do not
// all lie inside the chunk counts as absent (reported), as does one beyond the chunk's budget.
std::uint32_t Extension_ListCount(std::uint32_t listOffset, const std::uint8_t** entries) {
    *entries = nullptr;
    // Offset 0 marks a list that was left out, which is not reported as a problem.
    if (listOffset == 0) return 0;
    std::uint32_t count = 0;
    if (!s_extensionSpan.List(listOffset, count, *entries)) {
        DataFile_ChunkProblem("EXTN", "the list at offset %u runs past the chunk", unsigned(listOffset));
        return 0;
    }
    // The count is charged to the chunk's budget before the caller creates that many objects, so a
    // bad count cannot ask for them first.
    if (!s_extensionSpan.Take(count, "EXTN")) {
        *entries = nullptr;
        return 0;
    }
    return count;
}

void Extension_ReadFunction(CExtensionFunction& f, std::uint32_t offset) {
    // The fixed part is six 32-bit fields; the argument types follow it directly at byte 24.
    const std::uint8_t* e = s_extensionSpan.At(offset, 24);
    if (!e) {
        DataFile_ChunkProblem("EXTN", "a function at offset %u lies outside the chunk", unsigned(offset));
        // The function object already exists and keeps its defaults, among them id 0 and argument
        // count -1.
        return;
    }
    f.SetName(DataFile_String(DataFile_U32(e)));
    f.id = DataFile_I32(e + 4);
    f.kind = DataFile_I32(e + 8);
    f.returnType = DataFile_I32(e + 12);
    f.SetExternalName(DataFile_String(DataFile_U32(e + 16)));
    f.argumentCount = DataFile_I32(e + 20);
    // Types after the 16th are dropped.
    const std::uint32_t count = f.argumentCount < 0 ? 0 : std::uint32_t(f.argumentCount);
    // Only the types are cut to the array's size; argumentCount keeps the declared number. With 20
    // declared, 16 types (64 bytes) are read and argumentCount stays 20.
    const std::uint32_t kept = count < 16 ? count : 16;
    // The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap round to the
    // start of the chunk.
    const std::uint8_t* types = s_extensionSpan.At(std::uint64_t(offset) + 24, kept * 4);
    // Without readable types the constructor's default of 2 (number) stays in each slot.
    if (!types) return;
    for (std::uint32_t i = 0; i < kept; ++i) f.argumentTypes[i] = DataFile_I32(types + 4 * i);
}

void Extension_ReadFile(CExtensionFile& file, std::uint32_t offset) {
    const std::uint8_t* e = s_extensionSpan.At(offset, 20);
    if (!e) {
        DataFile_ChunkProblem("EXTN", "a file at offset %u lies outside the chunk", unsigned(offset));
        return;
    }
    file.SetFileName(DataFile_String(DataFile_U32(e)));
    // Finalisation is stored before initialisation in the file, the reverse of the order in the
    // class.
    file.SetFinalisation(DataFile_String(DataFile_U32(e + 4)));
    file.SetInitialisation(DataFile_String(DataFile_U32(e + 8)));
    file.kind = DataFile_I32(e + 12);
    std::uint32_t count = DataFile_U32(e + 16);
    // The function offsets lie directly behind the 20-byte header instead of behind a list offset,
    // so Extension_ListCount does not apply and the range is checked here. The product is 64-bit
    // for the same reason as the sum.
    if (!s_extensionSpan.Holds(std::uint64_t(offset) + 20, std::uint64_t(count) * 4)) {
        DataFile_ChunkProblem("EXTN", "the %u functions of the file at offset %u run past the chunk", unsigned(count),
                              unsigned(offset));
        count = 0;
    }
    if (!s_extensionSpan.Take(count, "EXTN")) count = 0;
    // Clearing the top bit keeps the count from turning negative in the conversion to int.
    file.SetFunctionCount(static_cast<int>(count & 0x7FFFFFFF));
    for (std::uint32_t i = 0; i < file.functions.size(); ++i) {
        const std::uint32_t at = DataFile_U32(e + 20 + 4 * i);
        // A zero offset leaves a default function in its slot, so the later ones keep their
        // positions.
        if (at) Extension_ReadFunction(*file.functions[i], at);
    }
}

void Extension_ReadPackage(CExtensionPackage& p, std::uint32_t offset) {
    const std::uint8_t* e = s_extensionSpan.At(offset, 24);
    if (!e) {
        DataFile_ChunkProblem("EXTN", "a package at offset %u lies outside the chunk", unsigned(offset));
        return;
    }
    p.SetLabel(DataFile_String(DataFile_U32(e)));
    p.SetName(DataFile_String(DataFile_U32(e + 4)));
    p.SetVersion(DataFile_String(DataFile_U32(e + 8)));
    p.SetExtra(DataFile_String(DataFile_U32(e + 12)));

    const std::uint8_t* entries = nullptr;
    // Unlike a file's functions, both lists of a package are reached through an offset in its
    // header, and entries is reused for the second one.
    std::uint32_t count = Extension_ListCount(DataFile_U32(e + 16), &entries);
    p.SetFileCount(static_cast<int>(count & 0x7FFFFFFF));
    for (std::uint32_t i = 0; i < p.files.size(); ++i) {
        const std::uint32_t at = DataFile_U32(entries + 4 * i);
        if (at) Extension_ReadFile(*p.files[i], at);
    }
    count = Extension_ListCount(DataFile_U32(e + 20), &entries);
    p.SetOptionCount(static_cast<int>(count & 0x7FFFFFFF));
    for (std::uint32_t i = 0; i < p.options.size(); ++i) {
        const std::uint32_t at = DataFile_U32(entries + 4 * i);
        const std::uint8_t* o = at ? s_extensionSpan.At(at, 12) : nullptr;
        // An option that is absent or outside the chunk keeps a null name; Extension_GetOptions
        // skips it, while the count and the name list still include it.
        if (!o) continue;
        CExtensionOption& option = *p.options[i];
        option.SetName(DataFile_String(DataFile_U32(o)));
        option.SetValue(DataFile_String(DataFile_U32(o + 4)));
        option.type = DataFile_I32(o + 8);
    }
}

// Null means either an index outside the table or an empty slot; callers treat both alike.
CExtensionPackage* Extension_Package(int index) {
    if (index < 0 || index >= static_cast<int>(g_ExtensionPackages.size())) return nullptr;
    return g_ExtensionPackages[index];
}

bool Extension_IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number at the start of the text (sign, digits, fraction, exponent); 0 when none.
double Extension_LeadingNumber(const char* text) {
    const char* p = text;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    while (Extension_IsDigit(*p)) ++p;
    bool any = p != digits;
    if (*p == '.') {
        ++p;
        const char* fraction = p;
        while (Extension_IsDigit(*p)) ++p;
        any = any || p != fraction;
    }
    // A sign or a point without digits, such as "-" or ".", is no number.
    if (!any) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        // The exponent belongs to the number only if a digit follows: "2e3x" gives 2000, "2ex"
        // gives 2.
        if (Extension_IsDigit(*e)) {
            while (Extension_IsDigit(*e)) ++e;
            p = e;
        }
    }
    // Only the scanned part goes to strtod, which would otherwise also accept leading blanks,
    // hexadecimal and "inf". So "0x10" gives 0, as the scan stops at the x.
    const std::string number(text, std::size_t(p - text));
    return std::strtod(number.c_str(), nullptr);
}

// The option's value decoded and typed.
void Extension_TypedOptionValue(const CExtensionOption& option, RValue& out) {
    out.Release();
    out.InitUndefined();
    const char* stored = option.value ? option.value : "";
    // Four characters decode to three bytes, and the extra 4 cover rounding and the terminator: 8
    // characters give 6 + 4 = 10 bytes.
    const std::size_t room = (std::strlen(stored) * 3) / 4 + 4;
    std::uint8_t* buffer = static_cast<std::uint8_t*>(QF_ALLOC(room));
    if (!buffer) return; // refused (reported): undefined
    // One byte less than the buffer is offered, so the terminator written at n always fits.
    const std::size_t n = Base64_Decode(stored, buffer, room - 1);
    buffer[n] = 0;
    const char* text = reinterpret_cast<const char*>(buffer);
    switch (option.type) {
        case 0:
            // The comparison is exact, so "true" or "1" give false.
            out.InitBool(std::strcmp(text, "True") == 0);
            break;
        case 1:
            out.InitNumber(Extension_LeadingNumber(text));
            break;
        case 2:
            out.SetString(text);
            break;
        default:
            break;
    }
    QF_FREE(buffer);
}

int Base64_Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::size_t Base64_Decode(const char* text, std::uint8_t* out, std::size_t room) {
    std::size_t n = 0;
    std::uint32_t bits = 0;
    int held = 0;
    // The text ends at its first character outside the alphabet ("=", a line break, a blank).
    for (const char* p = text; p && *p; ++p) {
        const int v = Base64_Value(*p);
        if (v < 0) break;
        // Old bits shifted out at the top were written already; at most 12 bits are pending after
        // an append.
        bits = (bits << 6) | std::uint32_t(v);
        held += 6;
        // For "QQ" the two values 16 and 16 make 1040 with 12 bits held; 1040 >> 4 writes 65, and
        // the 4 bits left over are dropped.
        if (held >= 8) {
            held -= 8;
            // When out is full further bytes are dropped, so n cannot exceed room. No terminator
            // is written here.
            if (n < room) out[n++] = std::uint8_t(bits >> held);
        }
    }
    return n;
}

void Base64_Encode(const std::uint8_t* data, std::size_t size, char* out) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t o = 0;
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t b0 = data[i];
        // Missing bytes of the last group count as 0, and "=" replaces the characters they would
        // have filled. The single byte 65 gives the word 0x410000 and the text "QQ==".
        const std::uint32_t b1 = i + 1 < size ? data[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < size ? data[i + 2] : 0;
        const std::uint32_t word = b0 << 16 | b1 << 8 | b2;
        out[o++] = kAlphabet[(word >> 18) & 63];
        out[o++] = kAlphabet[(word >> 12) & 63];
        out[o++] = i + 1 < size ? kAlphabet[(word >> 6) & 63] : '=';
        out[o++] = i + 2 < size ? kAlphabet[word & 63] : '=';
    }
    out[o] = 0;
}

// ---- The declaration objects

CExtensionFunction::CExtensionFunction() {
    // An argument counts as a number until the chunk gives its type.
    for (std::int32_t& t : argumentTypes) t = 2;
}
CExtensionFunction::~CExtensionFunction() {
    Extension_SetText(name, nullptr);
    Extension_SetText(externalName, nullptr);
}
void CExtensionFunction::SetName(const char* text) {
    Extension_SetText(name, text);
}
void CExtensionFunction::SetExternalName(const char* text) {
    Extension_SetText(externalName, text);
}

CExtensionFile::~CExtensionFile() {
    // The vector would drop only the pointers, so the functions are destroyed through the resize
    // to 0.
    SetFunctionCount(0);
    Extension_SetText(fileName, nullptr);
    Extension_SetText(initialisation, nullptr);
    Extension_SetText(finalisation, nullptr);
}
void CExtensionFile::SetFileName(const char* text) {
    Extension_SetText(fileName, text);
}
void CExtensionFile::SetInitialisation(const char* text) {
    Extension_SetText(initialisation, text);
}
void CExtensionFile::SetFinalisation(const char* text) {
    Extension_SetText(finalisation, text);
}
void CExtensionFile::SetFunctionCount(int n) {
    Extension_Resize(functions, n);
}

CExtensionOption::~CExtensionOption() {
    Extension_SetText(name, nullptr);
    Extension_SetText(value, nullptr);
}
void CExtensionOption::SetName(const char* text) {
    Extension_SetText(name, text);
}
void CExtensionOption::SetValue(const char* text) {
    Extension_SetText(value, text);
}

CExtensionPackage::~CExtensionPackage() {
    // Destroying a file destroys its functions in turn, so this releases the whole subtree.
    SetFileCount(0);
    SetOptionCount(0);
    Extension_SetText(name, nullptr);
    Extension_SetText(version, nullptr);
    Extension_SetText(label, nullptr);
    Extension_SetText(extra, nullptr);
}
void CExtensionPackage::SetName(const char* text) {
    Extension_SetText(name, text);
}
void CExtensionPackage::SetVersion(const char* text) {
    Extension_SetText(version, text);
}
void CExtensionPackage::SetLabel(const char* text) {
    Extension_SetText(label, text);
}
void CExtensionPackage::SetExtra(const char* text) {
    Extension_SetText(extra, text);
}
void CExtensionPackage::SetFileCount(int n) {
    Extension_Resize(files, n);
}
void CExtensionPackage::SetOptionCount(int n) {
    Extension_Resize(options, n);
}
// Decided by the label, not by the name that lookups use; a package without a label is not built
// in.
bool CExtensionPackage::IsBuiltIn() const {
    return Extension_TextEquals(label, "ZandorGames");
}

// ---- The table

void Extension_FreePackages() {
    // Empty slots need no test, since deleting null does nothing.
    for (CExtensionPackage* p : g_ExtensionPackages) delete p;
    g_ExtensionPackages.clear();
}

bool Extension_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    Extension_FreePackages();
    // Must be set before the first package is read, as the readers below take their limits from
    // it.
    s_extensionSpan = ChunkSpan(image, chunk, length);
    const ChunkView view{chunk, length};
    std::uint32_t count = view.U32(0);
    if (!view.Has(4, std::uint64_t(count) * 4)) {
        DataFile_ChunkProblem("EXTN", "the list of %u packages runs past the chunk (%u bytes)", unsigned(count),
                              unsigned(length));
        // Keeps the offsets that fit completely: a length of 22 leaves (22 - 4) / 4 = 4 packages.
        count = length >= 4 ? (length - 4) / 4 : 0;
    }
    // Slots start as null, and one with offset 0 stays so; each loop over the table must allow for
    // that.
    g_ExtensionPackages.assign(count, nullptr);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = view.U32(4 + 4 * std::uint64_t(i));
        if (offset == 0) continue;
        CExtensionPackage* package = new CExtensionPackage();
        // The package enters the table before it is read, so the table owns it even if its entry
        // proves unreadable.
        g_ExtensionPackages[i] = package;
        Extension_ReadPackage(*package, offset);
    }
    return true;
}

// The first match wins. The -1 for no match can be passed on to the lookups by index, which answer
// it like any other bad index.
int Extension_FindPackage(const char* name) {
    if (!name) return -1;
    for (std::size_t i = 0; i < g_ExtensionPackages.size(); ++i)
        if (g_ExtensionPackages[i] && Extension_TextEquals(g_ExtensionPackages[i]->name, name)) return int(i);
    return -1;
}

int Extension_FindFunction(const char* name) {
    if (!name) return -1;
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p) continue;
        // Files and functions are created for each slot, so unlike packages they need no null
        // test.
        for (CExtensionFile* file : p->files)
            for (CExtensionFunction* f : file->functions)
                if (Extension_TextEquals(f->name, name) || Extension_TextEquals(f->externalName, name)) return f->id;
    }
    return -1;
}

const char* Extension_GetFunctionName(int id) {
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p) continue;
        // Only the first function with this id in a package counts; if it has no name, a later one
        // in the same package is not tried.
        const CExtensionFunction* first = nullptr;
        for (CExtensionFile* file : p->files)
            for (CExtensionFunction* f : file->functions)
                if (!first && f->id == id) first = f;
        // An empty name sends the search on to the later packages.
        if (first && first->name && *first->name) return first->name;
    }
    return nullptr;
}

void Extension_LookupVersion(int packageIndex, RValue& out) {
    out.Release();
    out.InitUndefined();
    if (CExtensionPackage* p = Extension_Package(packageIndex)) out.SetString(p->version);
}

void Extension_GetOptionCount(int packageIndex, RValue& out) {
    out.Release();
    out.InitUndefined();
    if (CExtensionPackage* p = Extension_Package(packageIndex)) out.InitNumber(double(p->options.size()));
}

void Extension_GetOptionNames(int packageIndex, RValue& out) {
    out.Release();
    out.InitUndefined();
    CExtensionPackage* p = Extension_Package(packageIndex);
    if (!p) return;
    out.kind = VALUE_ARRAY;
    out.flags = 0;
    out.pArray = Array_Create();
    // Array positions follow the option table, so an option without a name still takes its place.
    for (std::size_t i = 0; i < p->options.size(); ++i) {
        RValue name;
        name.InitUndefined();
        name.SetString(p->options[i]->name);
        Array_StoreElement(out, name, nullptr, int(i));
        name.Release();
    }
}

void Extension_GetOptions(int packageIndex, RValue& out) {
    out.Release();
    out.InitUndefined();
    CExtensionPackage* p = Extension_Package(packageIndex);
    if (!p) return;
    ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    out.InitObject(object);
    for (CExtensionOption* option : p->options) {
        if (!option->name) continue;
        // Two options of one name: both writes take the first one's value.
        CExtensionOption* first = option;
        // With two options "a" of values 1 and 2, both passes write 1, which agrees with
        // Extension_LookupOptionValue.
        for (CExtensionOption* o : p->options)
            if (Extension_TextEquals(o->name, option->name)) {
                first = o;
                break;
            }
        RValue value;
        value.InitUndefined();
        Extension_TypedOptionValue(*first, value);
        object->SetMemberValue(option->name, &value,
                               VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
        value.Release();
    }
}

void Extension_LookupOptionValue(int packageIndex, const char* optionName, RValue& out) {
    out.Release();
    out.InitUndefined();
    CExtensionPackage* p = Extension_Package(packageIndex);
    if (!p || !optionName) return;
    for (CExtensionOption* o : p->options)
        if (Extension_TextEquals(o->name, optionName)) {
            // An option of an unknown type gives undefined, which the caller cannot tell from a
            // missing option.
            Extension_TypedOptionValue(*o, out);
            return;
        }
}

void Extension_GetOptionValue(RValue& out, const char* packageName, const char* optionName) {
    Extension_LookupOptionValue(Extension_FindPackage(packageName), optionName, out);
}

const char* Extension_GetVersion(const char* packageName) {
    CExtensionPackage* p = Extension_Package(Extension_FindPackage(packageName));
    // The pointer belongs to the package and ends with the table; null can also mean a package
    // without a version.
    return p ? p->version : nullptr;
}
