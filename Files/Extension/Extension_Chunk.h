// The extension declaration chunk (EXTN), read in the header pass: the package table with its
// files, functions and options, and the lookups scripts and extensions make on it.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;

class CExtensionPackage;

// The declarations hold copies of their texts, made with the memory manager; null stays null.
class CExtensionFunction {
public:
    CExtensionFunction();
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;

    void SetName(const char* text);
    void SetExternalName(const char* text);

    char* name = nullptr;
    char* externalName = nullptr;
    std::int32_t kind = 0;
    std::int32_t id = 0;
    std::int32_t argumentCount = -1;
    std::int32_t argumentTypes[16]; // 1 string, 2 number
    std::int32_t returnType = 2;    // 1 string, anything else a number
    CExtensionPackage* package = nullptr;
};

class CExtensionFile {
public:
    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;

    void SetFileName(const char* text);
    void SetInitialisation(const char* text);
    void SetFinalisation(const char* text);
    // A negative count is 0; objects beyond it are destroyed, new slots get default objects.
    void SetFunctionCount(int n);

    char* fileName = nullptr;
    std::int32_t kind = 0; // 5: a file whose functions are never called
    char* initialisation = nullptr;
    char* finalisation = nullptr;
    std::vector<CExtensionFunction*> functions;
};

class CExtensionOption {
public:
    CExtensionOption() = default;
    virtual ~CExtensionOption();
    CExtensionOption(const CExtensionOption&) = delete;
    CExtensionOption& operator=(const CExtensionOption&) = delete;

    void SetName(const char* text);
    void SetValue(const char* text);

    char* name = nullptr;
    char* value = nullptr; // base64 text of the value's text
    std::int32_t type = 0; // 0 bool, 1 number, 2 string, else undefined
};

class CExtensionPackage {
public:
    CExtensionPackage() = default;
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;

    void SetName(const char* text);
    void SetVersion(const char* text);
    void SetLabel(const char* text);
    void SetExtra(const char* text);
    void SetFileCount(int n);
    void SetOptionCount(int n);
    // The built-in package: its files are never loaded and its ids do not size the call tables.
    bool IsBuiltIn() const;

    char* name = nullptr;
    char* version = nullptr;
    char* label = nullptr;
    char* extra = nullptr;
    std::vector<CExtensionFile*> files;
    std::vector<CExtensionOption*> options;
};

// The package table: slots may be null.
extern std::vector<CExtensionPackage*> g_ExtensionPackages;

// Reads the chunk into the package table, replacing the previous one.
bool Extension_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// Destroys the package table (restart and tests).
void Extension_FreePackages();

int Extension_FindPackage(const char* name);
// The id of the first function whose name or external name matches, or -1.
int Extension_FindFunction(const char* name);
const char* Extension_GetFunctionName(int id);
// Out values: undefined for a package index outside the table.
void Extension_LookupVersion(int packageIndex, RValue& out);
void Extension_GetOptionCount(int packageIndex, RValue& out);
void Extension_GetOptionNames(int packageIndex, RValue& out);
void Extension_GetOptions(int packageIndex, RValue& out);
void Extension_LookupOptionValue(int packageIndex, const char* optionName, RValue& out);
// By package name, for the built-ins and the runner interface.
void Extension_GetOptionValue(RValue& out, const char* packageName, const char* optionName);
const char* Extension_GetVersion(const char* packageName);

// Standard-alphabet base64 decoding into out (room for (length * 3) / 4 + 4 bytes); answers the
// number of bytes written. The first character outside the alphabet ("=" among them) ends the
// text, as for Base64_Decode of Support_Text.h.
std::size_t Base64_Decode(const char* text, std::uint8_t* out, std::size_t room);
// Encoding: 4 * ceil(size / 3) characters and a terminating zero.
void Base64_Encode(const std::uint8_t* data, std::size_t size, char* out);

// Loads the declared libraries and binds their functions; run right after the declarations.
void Extension_LoadLibraries();
// Calls "PreGraphicsInitialisation" of the first existing library of a "|"-separated list.
void Extension_PreGraphicsInit(const char* libraryFile, const char* argument);
