// The loader and binder of native libraries: declared extensions, external_define and the
// pre-graphics initialisation library.
#include "Files/Extension/Extension_Load.h"

#include "Files/Code/Console.h"
#include "Files/Extension/Extension_Chunk.h"
#include "Files/Extension/Extension_Interface.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/CommandLine.h"
#include "Host/Library/Library.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

// Finds, opens and binds native libraries and keeps a record for each bound function.
// Extension_LoadLibraries sizes two tables by declared id, then takes each library through
// Extension_LoadLibrary, Extension_DefineFunction and its initialise entry; External_Define uses
// the first two steps for a single function. A declared id leads through g_ExtensionBoundIndex to
// a position in g_ExtensionFunctions, so records keep their places until Extension_ResetBindings
// drops them. The packages must be read before Extension_LoadLibraries runs.
std::int32_t g_ExtensionLargestId = 0;
std::vector<std::int32_t> g_ExtensionBoundIndex;
// Holds -1 for an id that nothing declares, otherwise 5 or 0 from the file's kind. It is not the
// callKind of a record, which tells how the symbol was found: 0 plain, 1 decorated, 2 built-in
// signature.
std::vector<std::int32_t> g_ExtensionCallKind;
cOwningArrayDelete<DLL_RFunction*> g_ExtensionFunctions;

// Frees the two names, which Extension_Dup allocated. The module is left open because several
// records can share it; closing is the work of External_Free and Extension_ResetBindings.
DLL_RFunction::~DLL_RFunction() {
    if (libraryName) QF_FREE(libraryName);
    if (functionName) QF_FREE(functionName);
}
// The number of positions in use, which can be lower than the array's length because the array
// grows in steps.
int g_ExtensionFunctionsUsed = 0;

namespace {

// Declared ids index the call tables: anything outside this range is refused.
constexpr std::int32_t kExtensionMaxId = 65535;

void Extension_CopyText(char* buffer, std::size_t size, const std::string& text) {
    if (!buffer || size == 0) return;
    // Cuts the text to leave room for the terminator: with size 4, "hello" is stored as "hel".
    const std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
}

// Libraries on this system are shared objects: a declared ".dll" is looked for as ".so".
std::string Extension_SystemSuffix(const char* dot) {
    if (!dot || strcasecmp(dot, ".dll") == 0) return ".so";
    return dot;
}

// A module already loaded under that library name, or null.
void* Extension_LoadedModule(const char* libraryName) {
    for (int i = 0; i < g_ExtensionFunctionsUsed; ++i) {
        const DLL_RFunction* r = g_ExtensionFunctions.Get(i);
        // Records whose module was cleared by External_Free are passed over, so a closed library
        // is opened afresh.
        if (r && r->module && r->libraryName && std::strcmp(r->libraryName, libraryName) == 0) return r->module;
    }
    return nullptr;
}

// Resolves the name, reuses a loaded module or loads it.
void* Extension_TryLoad(const std::string& name, char* resolved, std::size_t size) {
    Extension_ResolvePath(name.c_str(), resolved, size);
    if (void* module = Extension_LoadedModule(resolved)) return module;
    return Host::LibraryOpen(resolved);
}

void* Extension_Bind(void* module, const char* name, const std::int32_t* stringFlags, int count, int* callKind) {
    // The plain name is tried first, and callKind is written only when a name is found. The caller
    // must therefore check the address before relying on the kind.
    if (void* address = Host::LibrarySymbol(module, name)) {
        *callKind = 0;
        return address;
    }
    // The decorated form ends in the size of the arguments, 4 bytes for a text and 8 for a number.
    // One text and two numbers make 20, so "f" is looked up as "_f@20".
    int bytes = 0;
    for (int i = 0; i < (count > 0 ? count : 0); ++i) bytes += (i < 16 && stringFlags && stringFlags[i]) ? 4 : 8;
    char decorated[kExtensionPathSize];
    std::snprintf(decorated, sizeof decorated, "_%s@%d", name, bytes);
    if (void* address = Host::LibrarySymbol(module, decorated)) {
        *callKind = 1;
        return address;
    }
    // The built-in signature: the Windows compiler's name first, then this system's name of the
    // same declaration, void N(RValue&, CInstance*, CInstance*, int, RValue*).
    std::snprintf(decorated, sizeof decorated, "?%s@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z", name);
    void* address = Host::LibrarySymbol(module, decorated);
    if (!address) {
        // The name is preceded by its length, so "foo" is looked up as
        // "_Z3fooR6RValueP9CInstanceS2_iPS_".
        std::snprintf(decorated, sizeof decorated, "_Z%zu%sR6RValueP9CInstanceS2_iPS_", std::strlen(name), name);
        address = Host::LibrarySymbol(module, decorated);
    }
    if (address) *callKind = 2;
    return address;
}

char* Extension_Dup(const char* text) {
    return MemoryManager_StrDup(text ? text : "");
}

// The initialise entry under its Windows names, this system's name of the same declaration and
// the plain C name.
const char* const kInitialiseNames[] = {
    "?ZDExtensionInitialise@@YAXPEBUZDRunnerInterface@@_K@Z",
    "?ZDExtensionInitialise@@YA_NPEBUZDRunnerInterface@@_K@Z",
    "?ZDExtensionInitialise@@YANPEBUZDRunnerInterface@@_K@Z",
    "_Z21ZDExtensionInitialisePK17ZDRunnerInterfacem",
    "ZDExtensionInitialise",
};

void Extension_CallInitialiseEntry(void* module, const char* path) {
    for (const char* name : kInitialiseNames) {
        // Null string flags make a failed lookup silent, so trying one name after another prints
        // no messages. The first name that binds ends the search.
        const int index = Extension_DefineFunction(module, path, name, 0, 0, nullptr, false);
        if (index < 0) continue;
        ZDRunnerInterface table;
        Extension_FillRunnerInterface(&table);
        using Entry = void (*)(const ZDRunnerInterface*, std::size_t);
        // The table lives on the stack and is gone after this call, so the library has to copy
        // what it wants to keep. Some of the names declare a result; it is ignored.
        reinterpret_cast<Entry>(g_ExtensionFunctions.Get(index)->address)(&table, sizeof table);
        return;
    }
}

// At most 16 arguments, and at most 4 when any is a text.
bool Extension_WithinLimits(const char* functionName, int count, const std::int32_t* stringFlags) {
    bool anyString = false;
    // Flags exist for 16 arguments only, so the loop stops there even when the count is larger;
    // such a count is refused just below. Five numbers pass, while four numbers and a text do not.
    for (int i = 0; i < count && i < 16; ++i) anyString = anyString || (stringFlags && stringFlags[i]);
    if (count > 16) {
        g_DebugConsole->Output("ERROR :: Extension function %s has too many parameters (limit 16) - has %d\n",
                               functionName, count);
        return false;
    }
    if (count > 4 && anyString) {
        g_DebugConsole->Output(
            "ERROR :: Extension function %s has more than 4 parameters and they are not all numbers\n", functionName);
        return false;
    }
    return true;
}

bool Extension_IsScriptFile(const char* fileName) {
    const char* dot = fileName ? std::strrchr(fileName, '.') : nullptr;
    // A name without a dot, or no name at all, counts as a script file and is not opened as a
    // library. Only the first three letters of the extension are compared.
    return !dot || std::strncmp(dot + 1, "qfl", 3) == 0;
}

} // namespace

void Extension_ResolvePath(const char* name, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return;
    // The buffer starts empty, so a null name or a path that cannot be formed leaves an empty text
    // and not old content.
    buffer[0] = 0;
    if (!name) return;
    char path[kExtensionPathSize];
    // A file in the save area wins over one of the same name in the bundle. When neither exists
    // the name is handed on unchanged, without a folder.
    if (LoadSave_SaveFileExists(name) && LoadSave_SavePath(path, sizeof path, name) >= 0) {
        Extension_CopyText(buffer, size, path);
    } else if (LoadSave_BundleFileExists(name) && LoadSave_BundlePath(path, sizeof path, name) >= 0) {
        Extension_CopyText(buffer, size, path);
    } else if (LoadSave_SavePath(path, sizeof path, name) >= 0) {
        Extension_CopyText(buffer, size, name);
    }
}

void* Extension_LoadLibrary(const char* name, char* pathBuffer, std::size_t size) {
    if (!name) name = "";
    if (g_CoreSettings.wallpaper) {
        g_OutputConsole->Output("Unable to load DLL %s in Live Wallpaper\n", name);
        return nullptr;
    }
    // The name is cut at its last dot: "foo.dll" gives the base "foo" and is first looked for as
    // "foo.so". A name without a dot is tried as it stands, with no variants.
    const char* dot = std::strrchr(name, '.');
    const std::string suffix = Extension_SystemSuffix(dot);
    const std::string base = dot ? std::string(name, std::size_t(dot - name)) : std::string(name);

    char resolved[kExtensionPathSize];
    const std::string plain = dot ? base + suffix : base;
    Extension_ResolvePath(plain.c_str(), resolved, sizeof resolved);
    // The caller receives the plain path even when a variant is the one that loads. Records made
    // with that path let the next request for the same name find the open module.
    Extension_CopyText(pathBuffer, size, resolved);
    // Reusing the open module fits the single close that External_Free and Extension_ResetBindings
    // make for it.
    void* module = Extension_LoadedModule(resolved);
    if (!module) module = Host::LibraryOpen(resolved);
    if (module) return module;
    // The plain name's failure is the one reported: the line names its path.
    const std::string error = Host::LibraryLastError();
    const int code = Host::LibraryLastErrorCode();

    if (dot) {
        // "lib%s.dll", "%s_x64.dll" and the rest, formatted with the cut name: libraries of this
        // system, so ".dll" is ".so" here.
        const std::string library = Extension_SystemSuffix(".dll");
        const char* const variants[][2] = {{"lib", ""},     {"", "_x64"},   {"lib", "_x64"},  {"", "_arm"},
                                           {"lib", "_arm"}, {"", "_arm64"}, {"lib", "_arm64"}};
        // For "foo.dll" this tries "libfoo.so", "foo_x64.so", "libfoo_x64.so" and so on, and stops
        // at the first that loads.
        for (const auto& v : variants) {
            char variantPath[kExtensionPathSize];
            module = Extension_TryLoad(v[0] + base + v[1] + library, variantPath, sizeof variantPath);
            if (module) return module;
        }
    }

    std::string text = error;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    const std::string diagnosis = Extension_DiagnoseLibrary(pathBuffer);
    g_OutputConsole->Output("LoadLibraryW(\"%s\") failed with error code %d (\"%s\")%s%s\n", pathBuffer, code,
                            text.empty() ? "?" : text.c_str(), diagnosis.empty() ? "" : ". ", diagnosis.c_str());
    return nullptr;
}

int Extension_DefineFunction(void* module, const char* libraryName, const char* functionName, int /*hint*/, int count,
                             const std::int32_t* stringFlags, bool returnsString) {
    // A library that failed to load arrives here as a null module, so callers can pass on the
    // result of Extension_LoadLibrary untested.
    if (!module || !functionName) return -1;
    if (!libraryName) libraryName = "";
    int index = -1;
    for (int i = 0; i < g_ExtensionFunctionsUsed; ++i) {
        const DLL_RFunction* r = g_ExtensionFunctions.Get(i);
        // A record is identified by library name and function name together, so defining the same
        // pair again updates one record and returns the same index.
        if (std::strcmp(r->libraryName, libraryName) == 0 && std::strcmp(r->functionName, functionName) == 0) {
            index = i;
            break;
        }
    }
    // A second definition may not take a plain or decorated record past the limits either: the
    // call forms exist only within them.
    if (index >= 0 && g_ExtensionFunctions.Get(index)->callKind != 2 &&
        !Extension_WithinLimits(functionName, count, stringFlags))
        return -1;
    if (index >= 0 && !g_ExtensionFunctions.Get(index)->module) {
        // Defined again after its library was freed: the record takes the reloaded library.
        int callKind = 0;
        if (void* address = Extension_Bind(module, functionName, stringFlags, count, &callKind)) {
            DLL_RFunction* r = g_ExtensionFunctions.Get(index);
            r->module = module;
            r->address = address;
            r->callKind = callKind;
        }
    }
    if (index < 0) {
        int callKind = 0;
        void* address = Extension_Bind(module, functionName, stringFlags, count, &callKind);
        // The limits do not apply to the built-in signature, which takes its arguments as one
        // array. They are checked before the missing symbol is reported, so a function over the
        // limit gets that message instead.
        if ((callKind != 2 || !address) && !Extension_WithinLimits(functionName, count, stringFlags)) return -1;
        if (!address) {
            // Without flags the caller is only probing for a name, so nothing is printed.
            if (!stringFlags) return -1;
            std::string types;
            for (int i = 0; i < count && i < 16; ++i) {
                if (i) types += ", ";
                types += stringFlags[i] ? "1" : "0";
            }
            g_OutputConsole->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n",
                                    functionName, libraryName, types.c_str());
            return -1;
        }
        DLL_RFunction* r = new DLL_RFunction();
        r->libraryName = Extension_Dup(libraryName);
        r->functionName = Extension_Dup(functionName);
        r->module = module;
        r->address = address;
        r->callKind = callKind;
        // Grows by five places at a time: when 5 of 5 are in use the length becomes 10.
        if (g_ExtensionFunctionsUsed >= g_ExtensionFunctions.Length())
            g_ExtensionFunctions.SetLength(g_ExtensionFunctionsUsed + 5);
        index = g_ExtensionFunctionsUsed++;
        g_ExtensionFunctions.Set(index, r);
    }
    DLL_RFunction* r = g_ExtensionFunctions.Get(index);
    r->argumentCount = count;
    // All 16 flags are rewritten, so a redefinition with fewer arguments leaves no old flag
    // behind.
    for (int i = 0; i < 16; ++i) r->stringFlags[i] = (i < count && stringFlags && stringFlags[i]) ? 1 : 0;
    r->returnsString = returnsString ? 1 : 0;
    // A function with this text in its name is called as soon as it is defined, and again on each
    // redefinition, to receive the runner's callbacks.
    if (std::strstr(functionName, "RegisterCallbacks") && r->module) {
        void* callbacks[4];
        Extension_RegisterCallbackFunctions(callbacks);
        using Register = void (*)(void*, void*, void*, void*);
        reinterpret_cast<Register>(r->address)(callbacks[0], callbacks[1], callbacks[2], callbacks[3]);
    }
    return index;
}

DLL_RFunction* Extension_GetDllFunction(int index) {
    return g_ExtensionFunctions.Get(index);
}

int External_Define(const char* libraryName, const char* functionName, int hint, int count,
                    const std::int32_t* stringFlags, bool returnsString) {
    char path[kExtensionPathSize];
    void* module = Extension_LoadLibrary(libraryName, path, sizeof path);
    // When the library did not load, the module is null and the result is -1.
    return Extension_DefineFunction(module, libraryName, functionName, hint, count, stringFlags, returnsString);
}

void External_Free(const char* libraryName) {
    char resolved[kExtensionPathSize];
    Extension_ResolvePath(libraryName, resolved, sizeof resolved);
    void* freed = nullptr;
    for (int i = 0; i < g_ExtensionFunctionsUsed; ++i) {
        DLL_RFunction* r = g_ExtensionFunctions.Get(i);
        if (r->module && std::strcmp(r->libraryName, resolved) == 0) {
            freed = r->module;
            break;
        }
    }
    // No record holds that library, so there is nothing to close.
    if (!freed) return;
    Host::LibraryClose(freed);
    // Every record of that module is cleared, whatever name it was bound under: a record left
    // holding the closed module would call into unmapped code.
    for (int i = 0; i < g_ExtensionFunctionsUsed; ++i)
        if (g_ExtensionFunctions.Get(i)->module == freed) g_ExtensionFunctions.Get(i)->module = nullptr;
}

void Extension_LoadLibraries() {
    // 1. The call tables.
    std::int32_t largest = 0;
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p || p->IsBuiltIn()) continue;
        for (CExtensionFile* file : p->files)
            for (CExtensionFunction* f : file->functions)
                if (f->id <= kExtensionMaxId && f->id > largest) largest = f->id;
    }
    g_ExtensionLargestId = largest;
    g_ExtensionBoundIndex.assign(std::size_t(largest) + 1, -1);
    g_ExtensionCallKind.assign(std::size_t(largest) + 1, -1);

    // 2. Every declared library.
    for (CExtensionPackage* p : g_ExtensionPackages) {
        if (!p || p->IsBuiltIn()) continue;
        for (CExtensionFile* file : p->files) {
            if (Extension_IsScriptFile(file->fileName)) continue;
            char path[kExtensionPathSize];
            void* module = Extension_LoadLibrary(file->fileName, path, sizeof path);
            for (CExtensionFunction* f : file->functions) {
                f->package = p;
                // Checked before the id is used as an index: the tables reach only to the largest
                // valid id.
                if (f->id < 0 || f->id > kExtensionMaxId) {
                    g_DebugConsole->Output("ERROR :: Extension function %s has invalid id %d\n", f->name ? f->name : "",
                                           f->id);
                    continue;
                }
                std::int32_t flags[16];
                for (int i = 0; i < 16; ++i) flags[i] = f->argumentTypes[i] == 1 ? 1 : 0;
                // If the library did not load, this stores -1 for each of its functions.
                g_ExtensionBoundIndex[f->id] = Extension_DefineFunction(
                    module, path, f->externalName, f->kind == 12 ? 0 : 1, f->argumentCount, flags, f->returnType == 1);
                g_ExtensionCallKind[f->id] = file->kind == 5 ? 5 : 0;
            }
            // The initialise entry is called after the file's own functions are bound. Libraries
            // of later files are not loaded yet at that point.
            if (module) Extension_CallInitialiseEntry(module, path);
        }
    }
}

void Extension_PreGraphicsInit(const char* fileList, const char* entryName, const char* argument) {
    const std::string list = fileList ? fileList : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        // The list is split at each bar and empty pieces are skipped, so "a.so||b.so" gives two
        // names. The last piece ends at the end of the text, which moves start past it and ends
        // the loop.
        std::size_t end = list.find('|', start);
        if (end == std::string::npos) end = list.size();
        const std::string piece = list.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        // Files that exist in neither the save area nor the bundle are passed over, so the list
        // can name alternatives.
        if (!LoadSave_SaveFileExists(piece.c_str()) && !LoadSave_BundleFileExists(piece.c_str())) continue;
        char path[kExtensionPathSize];
        void* module = Extension_LoadLibrary(piece.c_str(), path, sizeof path);
        // The entry takes the argument text alone: the built-in signature form cannot be called
        // that way, so only the plain and the decorated names are looked for.
        void* address = module ? Host::LibrarySymbol(module, entryName) : nullptr;
        if (module && !address) {
            char decorated[kExtensionPathSize];
            // The entry's one text argument counts as 4 bytes in the decorated name.
            std::snprintf(decorated, sizeof decorated, "_%s@4", entryName);
            address = Host::LibrarySymbol(module, decorated);
        }
        if (!address) {
            g_OutputConsole->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", entryName,
                                    path, "1");
        } else {
            using Entry = double (*)(const char*);
            reinterpret_cast<Entry>(address)(argument ? argument : "");
        }
        // The first existing file ends the search, even when it does not load or lacks the entry.
        // The message below is therefore printed only when no listed file exists.
        return;
    }
    g_DebugConsole->Output("Failed to initialized extension, tried files: %s.\n", list.c_str());
}

void Extension_PreGraphicsInit(const char* libraryFile, const char* argument) {
    Extension_PreGraphicsInit(libraryFile, "PreGraphicsInitialisation", argument);
}

void Extension_ResetBindings() {
    std::vector<void*> closed;
    for (int i = 0; i < g_ExtensionFunctionsUsed; ++i) {
        DLL_RFunction* r = g_ExtensionFunctions.Get(i);
        // Many records can share a module, so those already closed are remembered and each is
        // closed once.
        if (r->module && std::find(closed.begin(), closed.end(), r->module) == closed.end()) {
            closed.push_back(r->module);
            Host::LibraryClose(r->module);
        }
    }
    // The records go after the loop, which still reads their modules. Clearing the tables as well
    // keeps old ids from leading to records that are gone.
    g_ExtensionFunctions.ClearAll();
    g_ExtensionFunctionsUsed = 0;
    g_ExtensionLargestId = 0;
    g_ExtensionBoundIndex.clear();
    g_ExtensionCallKind.clear();
}
