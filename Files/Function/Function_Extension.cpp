#include "Files/Function/Function_Extension.h"

#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Extension/Extension_Chunk.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/GameHeader.h"

#include <cstdint>

namespace {

// The package named by the first argument, or -1 after the count report.
int Extension_PackageArgument(const char* builtin, int argc, RValue* args) {
    if (argc != 1) {
        Error_Report("%s() - requires one argument to be passed in", builtin);
        return -1;
    }
    return Extension_FindPackage(Arg_GetString(args, 0));
}

void External_WallpaperCheck(const char* builtin) {
    if (g_RunWallpaperMode) Error_Report("Error :: %s invalid in a Live Wallpaper\n", builtin);
}

} // namespace

void F_ExtensionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    if (argc != 1) {
        Error_Report("extension_exists() - requires one argument to be passed in");
        return;
    }
    result = Extension_FindPackage(Arg_GetString(args, 0)) >= 0 ? 1.0 : 0.0;
}

void F_ExtensionGetVersion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    const int package = Extension_PackageArgument("extension_get_version", argc, args);
    if (package >= 0) Extension_LookupVersion(package, result);
}

void F_ExtensionGetOptions(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    const int package = Extension_PackageArgument("extension_get_options", argc, args);
    if (package >= 0) Extension_GetOptions(package, result);
}

void F_ExtensionGetOptionCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    const int package = Extension_PackageArgument("extension_get_option_count", argc, args);
    if (package >= 0) Extension_GetOptionCount(package, result);
}

void F_ExtensionGetOptionNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    const int package = Extension_PackageArgument("extension_get_option_names", argc, args);
    if (package >= 0) Extension_GetOptionNames(package, result);
}

void F_ExtensionGetOptionValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    if (argc != 2) {
        Error_Report("extension_get_option_value() - requires two arguments to be passed in");
        return;
    }
    const int package = Extension_FindPackage(Arg_GetString(args, 0));
    if (package >= 0) Extension_LookupOptionValue(package, Arg_GetString(args, 1), result);
}

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // 1.-2. Result -1; refused in wallpaper mode
    result = -1.0;
    External_WallpaperCheck("external_define");
    // 4. The argument count, checked before reading, so that a short call reads no missing argument
    if (argc <= 4 || argc != Arg_GetInt32(args, 4) + 5) {
        Error_Report("Wrong number of arguments to external_define()");
        return;
    }
    // 3. Library, name, call type, result type, argument count
    const char* library = Arg_GetString(args, 0);
    const char* name = Arg_GetString(args, 1);
    const int callType = Arg_GetInt32(args, 2);
    const int resultType = Arg_GetInt32(args, 3);
    const int count = Arg_GetInt32(args, 4);
    // 5.-6. Argument types: at most 16, strings only up to 4 arguments
    if (count > 16) {
        Error_Report("DLL functions can have at most 16 arguments");
        return;
    }
    std::int32_t stringFlags[16] = {};
    bool anyString = false;
    for (int i = 0; i < count; ++i) {
        const int type = Arg_GetInt32(args, 5 + i);
        if (type != 0) anyString = true;
        stringFlags[i] = type == 1 ? 1 : 0;
    }
    if (count > 4 && anyString) {
        Error_Report("DLL functions with more than 4 arguments cannot have string arguments");
        return;
    }
    // 7.-8. The function defined; its id is the result
    const int id = External_Define(library, name, callType, count, stringFlags, resultType == 1);
    result = static_cast<double>(id);
    if (id == -1) Error_Report("Error defining an external function.");
}

void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    result = -1.0;
    External_WallpaperCheck("external_call");
    if (argc < 1) return;
    const int id = Arg_GetInt32(args, 0);
    if (id < 0) return;
    Extension_CallDll(self, other, id, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitUndefined();
    External_WallpaperCheck("external_free");
    if (argc >= 1) External_Free(Arg_GetString(args, 0));
}

bool External_Allowed() {
    return !(g_GameHeader.optionFlags & kHeaderFlagSteam) && !g_CommandLine.steam;
}

void Function_External_Register() {
    if (!External_Allowed()) return;
    Function_Add("external_define", &F_ExternalDefine, -1, true);
    Function_Add("external_call", &F_ExternalCall, -1, true);
    Function_Add("external_free", &F_ExternalFree, 1, true);
}

void Function_Extension_Register() {
    Function_Add("extension_exists", &F_ExtensionExists, 1, false);
    Function_Add("extension_get_version", &F_ExtensionGetVersion, 1, false);
    Function_Add("extension_get_options", &F_ExtensionGetOptions, 1, false);
    Function_Add("extension_get_option_count", &F_ExtensionGetOptionCount, 1, false);
    Function_Add("extension_get_option_names", &F_ExtensionGetOptionNames, 1, false);
    Function_Add("extension_get_option_value", &F_ExtensionGetOptionValue, 2, false);
}
