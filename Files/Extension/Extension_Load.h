// Loading the declared native libraries and binding their functions into the bound-function
// table; the calls through that table; the load-failure diagnosis.
#pragma once

#include "Platform/cArray.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CInstance;
struct RValue;

// One bound function; deleting it frees its two texts.
struct DLL_RFunction {
    DLL_RFunction() = default;
    DLL_RFunction(const DLL_RFunction&) = delete;
    DLL_RFunction& operator=(const DLL_RFunction&) = delete;
    ~DLL_RFunction();

    char* libraryName = nullptr; // resolved path for declared files, as given for external_define
    void* module = nullptr;      // null once the library was freed
    char* functionName = nullptr;
    void* address = nullptr;
    std::int32_t callKind = 0; // 0 plain name, 1 decorated name, 2 built-in signature
    std::int32_t argumentCount = 0;
    std::int32_t stringFlags[16] = {};
    std::int32_t returnsString = 0;
};

// The call tables, indexed by declared function id.
extern std::int32_t g_ExtensionLargestId;
extern std::vector<std::int32_t> g_ExtensionBoundIndex; // -1 not bound
extern std::vector<std::int32_t> g_ExtensionCallKind;   // 0 callable, 5 never called, -1 none
// The bound-function table; records are never removed (it grows five slots at a time).
extern cOwningArrayDelete<DLL_RFunction*> g_ExtensionFunctions;
extern int g_ExtensionFunctionsUsed;

constexpr std::size_t kExtensionPathSize = 1024;

// Loads a library by its declared name with the name variants; leaves the resolved path of the
// plain name in the buffer. Null (after the failure line) when nothing loads.
void* Extension_LoadLibrary(const char* name, char* pathBuffer, std::size_t size);
// The record index of the function, or -1. A null stringFlags means "no flags given": a missing
// function is then not reported.
int Extension_DefineFunction(void* module, const char* libraryName, const char* functionName, int hint, int count,
                             const std::int32_t* stringFlags, bool returnsString);
DLL_RFunction* Extension_GetDllFunction(int index);
int External_Define(const char* libraryName, const char* functionName, int hint, int count,
                    const std::int32_t* stringFlags, bool returnsString);
void External_Free(const char* libraryName);
void Extension_PreGraphicsInit(const char* fileList, const char* entryName, const char* argument);
// Resolves a library name against the save area, then the program's folder.
void Extension_ResolvePath(const char* name, char* buffer, std::size_t size);

// False when the id lies outside the tables or is not callable; the result is then untouched.
bool Extension_CallFunction(CInstance* self, CInstance* other, int id, int argc, RValue* args, RValue* result);
void Extension_CallDll(CInstance* self, CInstance* other, int index, int argc, RValue* args, RValue* result);

// The sentence naming the likely cause of a load failure ("" when the file looks loadable).
std::string Extension_DiagnoseLibrary(const char* path);

// The two passes run at game start and game end.
bool Extension_RunInitialisers();
bool Extension_RunFinalisers();
// The instance the passes use as self and other. Until instances exist the hooks make none.
using ExtensionInstanceCreate = CInstance* (*)();
using ExtensionInstanceDestroy = void (*)(CInstance*);
void Extension_SetInstanceHooks(ExtensionInstanceCreate create, ExtensionInstanceDestroy destroy);

// Empties the call tables and the bound-function table, closing the libraries (tests).
void Extension_ResetBindings();
