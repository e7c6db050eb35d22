// Loading the test extension from a builder-made data file, binding its functions and calling
// them in every form.
#include "ExtensionFixture.h"

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/String.h"
#include "Files/Function/Function_Extension.h"
#include "Files/Runner/GameHeader.h"
#include "Win32/QuillfenM.h"
#include "Files/Runner/CommandLine.h"

#include <cstring>

namespace {

enum : int {
    kAdd = 1,
    kConcat,
    kLength,
    kMixed4,
    kSum16,
    kSum5Text,
    kNullText,
    kNative,
    kInterfaceSize,
    kInterfaceSlots,
    kRunnerTime,
    kTooMany,
    kFiveWithText,
    kMissing,
    kNeverCalled,
    kRegistered,
    kInitCount,
    kFinalCount,
    kRegisteredCount,
};

std::vector<qfbuild::ExtensionFunctionDesc> TestFunctions() {
    return {
        ExtFunction("ext_add", kAdd, "nn"),
        ExtFunction("ext_concat", kConcat, "sn", 's'),
        ExtFunction("ext_length", kLength, "s"),
        ExtFunction("ext_mixed4", kMixed4, "snsn", 's'),
        ExtFunction("ext_sum16", kSum16, std::string(16, 'n')),
        ExtFunction("ext_sum5_text", kSum5Text, "nnnnn", 's'),
        ExtFunction("ext_null_text", kNullText, "", 's'),
        // Declared with text arguments; bound under the built-in signature, which ignores them.
        ExtFunction("ext_native", kNative, "ss"),
        ExtFunction("ext_interface_size", kInterfaceSize),
        ExtFunction("ext_interface_slots", kInterfaceSlots),
        ExtFunction("ext_runner_time", kRunnerTime),
        ExtFunction("ext_sum16", kTooMany, std::string(17, 'n')),
        ExtFunction("ext_sum5_text", kFiveWithText, "nnnns"),
        ExtFunction("ext_not_there", kMissing, "n"),
        ExtFunction("ext_RegisterCallbacks", kRegistered),
        ExtFunction("ext_init_count", kInitCount),
        ExtFunction("ext_final_count", kFinalCount),
        ExtFunction("ext_registered", kRegisteredCount),
    };
}

class ExtensionCall : public ExtensionTest {
protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        Install(QF_TESTEXT_LIBRARY, "qf_testext.so");
        qfbuild::ExtensionFileDesc file = ExtFile("qf_testext.dll", TestFunctions());
        file.initialisation = "ext_on_init";
        file.finalisation = "ext_on_final";
        file.functions.push_back(ExtFunction("ext_on_init", 30));
        file.functions.push_back(ExtFunction("ext_on_final", 31));
        ASSERT_TRUE(LoadPackages({ExtPackage("testext", {file})}));
    }
};

TEST_F(ExtensionCall, BindsEachFormFromTheDeclaredLibrary) {
    struct Case {
        int id;
        int callKind; // -1: not bound
    };
    const Case cases[] = {{kAdd, 0},      {kConcat, 0},   {kSum16, 0},         {kNative, 2},
                          {kTooMany, -1}, {kMissing, -1}, {kFiveWithText, -1}, {kRegistered, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const int index = g_ExtensionBoundIndex[c.id];
        if (c.callKind < 0) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 0);
        const DLL_RFunction* f = Extension_GetDllFunction(index);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->callKind, c.callKind);
        // The record keeps the resolved path of the declared name, mapped to a shared object.
        EXPECT_EQ(std::string(f->libraryName), program_ / "qf_testext.so");
    }
    EXPECT_NE(debug_.text.find("ERROR :: Extension function ext_sum16 has too many parameters (limit 16) - has 17"),
              std::string::npos)
        << AllText();
    EXPECT_NE(debug_.text.find("ERROR :: Extension function ext_sum5_text has more than 4 parameters and they are "
                               "not all numbers"),
              std::string::npos);
    EXPECT_NE(output_.text.find("Could not find function \"ext_not_there\" in \"" + (program_ / "qf_testext.so") +
                                "\" with argument types [0]."),
              std::string::npos);
}

TEST_F(ExtensionCall, NumberAndTextArgumentsInEveryPosition) {
    EXPECT_EQ(Number(kAdd, {Num(2), Num(40)}), 42);
    EXPECT_EQ(Text(kConcat, {Str("box"), Num(7)}), "box:7");
    EXPECT_EQ(Text(kMixed4, {Str("a"), Num(1.5), Str("c d"), Num(-2)}), "a|1.5|c d|-2");
    // A text where a number is declared arrives as 0; a number where a text is declared as null.
    EXPECT_EQ(Text(kMixed4, {Num(3), Str("x"), Num(4), Str("y")}), "(null)|0|(null)|0");
    EXPECT_EQ(Number(kLength, {Num(5)}), -1);
    EXPECT_EQ(Number(kLength, {Str("four")}), 4);
    // A bool true arrives as 1.
    RValue yes;
    yes.InitBool(true);
    EXPECT_EQ(Number(kAdd, {yes, Num(1)}), 2);
}

TEST_F(ExtensionCall, SixteenNumbersArriveInOrderAndFiveGiveAText) {
    std::vector<RValue> args;
    double expected = 0;
    for (int i = 0; i < 16; ++i) {
        args.push_back(Num(i * 3 + 1));
        expected += (i + 1) * (i * 3 + 1);
    }
    EXPECT_EQ(Number(kSum16, args), expected);
    EXPECT_EQ(Text(kSum5Text, {Num(1), Num(2), Num(3), Num(4), Num(5)}), "54321");
}

TEST_F(ExtensionCall, WrongCountNullTextAndTheBuiltInSignature) {
    // One argument for a function of two: not called, the number 0.
    EXPECT_EQ(Number(kAdd, {Num(1)}), 0);
    // A null text result is a string value without text.
    RValue r = Call(kNullText, {});
    EXPECT_EQ(r.Kind(), VALUE_STRING);
    EXPECT_STREQ(r.GetStringOrEmpty(), "");
    r.Release();
    // The built-in signature receives the values themselves, whatever was declared.
    EXPECT_EQ(Number(kNative, {Num(7), Num(8), Num(9)}), 307);
}

TEST_F(ExtensionCall, ResultValueIsReleasedBeforeTheCall) {
    // A counted old result (a string) must not leak: the sanitizer build checks the release.
    RValue result = Str("old text");
    RValue args[2] = {Num(1), Num(2)};
    ASSERT_TRUE(Extension_CallFunction(nullptr, nullptr, kAdd, 2, args, &result));
    EXPECT_EQ(result.Kind(), VALUE_REAL);
    EXPECT_EQ(result.val, 3);
}

TEST_F(ExtensionCall, IdsOutsideTheTablesAreNotCalled) {
    struct Case {
        int id;
        bool called;
    };
    const Case cases[] = {{-1, false}, {0, false}, {999, false}, {kMissing, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        bool called = !c.called;
        RValue r = Call(c.id, {Num(1)}, &called);
        EXPECT_EQ(called, c.called);
        // Refused calls leave the result as the caller set it; unbound ones give 0.
        EXPECT_EQ(r.val, c.called ? 0 : -12345);
    }
}

TEST_F(ExtensionCall, CallsOffSwitchStopsPlainCallsOnly) {
    g_CommandLine.noExtensions = true;
    EXPECT_EQ(Number(kAdd, {Num(2), Num(3)}), 0);
    EXPECT_EQ(Number(kNative, {Num(5)}), 105);
    g_CommandLine.noExtensions = false;
}

TEST_F(ExtensionCall, InitialiseEntryReceivesTheRunnerInterface) {
    EXPECT_EQ(Number(kInterfaceSize, {}), 800);
    EXPECT_EQ(Number(kInterfaceSlots, {}), 100);
    EXPECT_GE(Number(kRunnerTime, {}), 0);
    EXPECT_NE(debug_.text.find("testext: interface of 800 bytes"), std::string::npos) << AllText();
    // The RegisterCallbacks function was handed four runner functions when it was bound.
    EXPECT_EQ(Number(kRegisteredCount, {}), 4);
}

TEST_F(ExtensionCall, InitialisersAndFinalisersRunOncePerPass) {
    EXPECT_EQ(Number(kInitCount, {}), 0);
    EXPECT_TRUE(Extension_RunInitialisers());
    EXPECT_EQ(Number(kInitCount, {}), 1);
    EXPECT_EQ(Number(kFinalCount, {}), 0);
    EXPECT_TRUE(Extension_RunFinalisers());
    EXPECT_EQ(Number(kFinalCount, {}), 1);
    EXPECT_EQ(Number(kInitCount, {}), 1);
}

TEST_F(ExtensionCall, SharedModuleAndExternalDefineAndFree) {
    const std::string path = program_ / "qf_testext.so";
    const std::int32_t numbers[2] = {0, 0};
    const int index = External_Define(path.c_str(), "ext_add", 1, 2, numbers, false);
    ASSERT_GE(index, 0);
    // The library was not loaded again: the declared file's module is shared.
    EXPECT_EQ(Extension_GetDllFunction(index)->module, Extension_GetDllFunction(g_ExtensionBoundIndex[kAdd])->module);
    // The same definition twice gives the same record.
    EXPECT_EQ(External_Define(path.c_str(), "ext_add", 1, 2, numbers, false), index);

    External_Free(path.c_str());
    // Every record of the freed module is cleared; calls give 0 without touching it.
    EXPECT_EQ(Extension_GetDllFunction(g_ExtensionBoundIndex[kConcat])->module, nullptr);
    EXPECT_EQ(Number(kAdd, {Num(2), Num(3)}), 0);
    // Defining it again reloads the library into the record.
    EXPECT_EQ(External_Define(path.c_str(), "ext_add", 1, 2, numbers, false), index);
    RValue args[2] = {Num(2), Num(3)};
    RValue result;
    result.InitUndefined();
    Extension_CallDll(nullptr, nullptr, index, 2, args, &result);
    EXPECT_EQ(result.val, 5);
}

// A library freed by another name for the same file: every record of that module is cleared, the
// one that external_define made under the bare name too, so that no call reaches the closed library.
TEST_F(ExtensionCall, FreeingALibraryClearsEveryRecordOfItsModule) {
    const std::int32_t numbers[2] = {0, 0};
    const int bare = External_Define("qf_testext.so", "ext_add", 1, 2, numbers, false);
    ASSERT_GE(bare, 0);
    ASSERT_STREQ(Extension_GetDllFunction(bare)->libraryName, "qf_testext.so");
    External_Free((program_ / "qf_testext.so").c_str());
    EXPECT_EQ(Extension_GetDllFunction(bare)->module, nullptr);
    RValue args[2] = {Num(2), Num(3)};
    RValue result;
    result.InitUndefined();
    Extension_CallDll(nullptr, nullptr, bare, 2, args, &result);
    EXPECT_EQ(result.val, 0);
}

// A declared function without an external name binds nothing.
TEST_F(ExtensionCall, AFunctionWithoutANameIsNotBound) {
    const DLL_RFunction* f = Extension_GetDllFunction(g_ExtensionBoundIndex[kAdd]);
    ASSERT_NE(f, nullptr);
    const std::int32_t numbers[2] = {0, 0};
    EXPECT_EQ(Extension_DefineFunction(f->module, f->libraryName, nullptr, 1, 2, numbers, false), -1);
}

// The built-ins over the packages and the run-time definitions, called as scripts call them.
class ExtensionBuiltins : public ExtensionCall {
protected:
    void SetUp() override {
        ExtensionCall::SetUp();
        Runner_MarkMainThread(); // the struct and array results are made on the main thread only
    }
    RValue Call(BuiltinFunction f, std::vector<RValue> args) {
        RValue r;
        r.InitUndefined();
        debug_.text.clear();
        output_.text.clear();
        f(r, nullptr, nullptr, static_cast<int>(args.size()), args.data());
        for (RValue& a : args) a.Release();
        return r;
    }
    // Whether the last call reported the text (any report at all for null).
    bool Reported(const char* text) const {
        const std::string all = debug_.text + output_.text;
        return text ? all.find(text) != std::string::npos : !all.empty();
    }
};

TEST_F(ExtensionBuiltins, PackageLookupsAndTheirCountChecks) {
    struct Case {
        const char* name;
        BuiltinFunction f;
        std::vector<const char*> args;
        std::uint32_t kind;
        double number; // for numbers
        const char* error;
    };
    const Case cases[] = {
        {"exists", &F_ExtensionExists, {"testext"}, VALUE_REAL, 1, nullptr},
        {"exists, unknown", &F_ExtensionExists, {"nope"}, VALUE_REAL, 0, nullptr},
        {"exists, no argument",
         &F_ExtensionExists,
         {},
         VALUE_UNDEFINED,
         0,
         "extension_exists() - requires one argument to be passed in"},
        {"version", &F_ExtensionGetVersion, {"testext"}, VALUE_STRING, 0, nullptr},
        {"version, unknown", &F_ExtensionGetVersion, {"nope"}, VALUE_UNDEFINED, 0, nullptr},
        {"version, two arguments",
         &F_ExtensionGetVersion,
         {"testext", "x"},
         VALUE_UNDEFINED,
         0,
         "extension_get_version() - requires one argument to be passed in"},
        {"option count", &F_ExtensionGetOptionCount, {"testext"}, VALUE_REAL, 0, nullptr},
        {"option names", &F_ExtensionGetOptionNames, {"testext"}, VALUE_ARRAY, 0, nullptr},
        {"options", &F_ExtensionGetOptions, {"testext"}, VALUE_OBJECT, 0, nullptr},
        {"options, unknown", &F_ExtensionGetOptions, {"nope"}, VALUE_UNDEFINED, 0, nullptr},
        {"option value, unknown package", &F_ExtensionGetOptionValue, {"nope", "flag"}, VALUE_UNDEFINED, 0, nullptr},
        {"option value, one argument",
         &F_ExtensionGetOptionValue,
         {"testext"},
         VALUE_UNDEFINED,
         0,
         "extension_get_option_value() - requires two arguments to be passed in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args;
        for (const char* a : c.args) args.push_back(Str(a));
        RValue r = Call(c.f, std::move(args));
        EXPECT_EQ(r.Kind(), c.kind);
        if (c.kind == VALUE_REAL) {
            EXPECT_EQ(r.val, c.number);
        }
        if (c.kind == VALUE_STRING) {
            EXPECT_STREQ(r.GetStringOrEmpty(), "1.2.3");
        }
        if (c.error) {
            EXPECT_TRUE(Reported(c.error));
        } else {
            EXPECT_FALSE(Reported(nullptr));
        }
        r.Release();
    }
}

TEST_F(ExtensionBuiltins, ExternalDefineChecksThenBindsAndCalls) {
    const std::string path = program_ / "qf_testext.so";
    struct Case {
        const char* name;
        const char* function;
        std::vector<double> tail; // call type, result type, count, argument types
        const char* error;        // null: bound
    };
    const char* kWrongCount = "Wrong number of arguments to external_define()";
    const Case cases[] = {
        {"four arguments in all", "ext_add", {1, 0}, kWrongCount},
        {"count and types differ", "ext_add", {1, 0, 2, 0}, kWrongCount},
        {"seventeen numbers",
         "ext_add",
         {1, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "DLL functions can have at most 16 arguments"},
        {"five with a text",
         "ext_add",
         {1, 0, 5, 0, 0, 0, 0, 1},
         "DLL functions with more than 4 arguments cannot have string arguments"},
        {"missing function", "ext_not_there", {1, 0, 0}, "Error defining an external function."},
        {"two numbers", "ext_add", {1, 0, 2, 0, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RValue> args = {Str(path.c_str()), Str(c.function)};
        for (double d : c.tail) args.push_back(Num(d));
        RValue id = Call(&F_ExternalDefine, std::move(args));
        if (c.error) {
            EXPECT_TRUE(Reported(c.error));
            EXPECT_EQ(id.val, -1);
            continue;
        }
        ASSERT_GE(id.val, 0);
        RValue sum = Call(&F_ExternalCall, {id, Num(2), Num(3)});
        EXPECT_EQ(sum.val, 5);
    }
    // A negative id is not called.
    EXPECT_EQ(Call(&F_ExternalCall, {Num(-1), Num(2), Num(3)}).val, -1);
}

TEST_F(ExtensionBuiltins, ExternalFunctionsAreRefusedOnTheStoreBuild) {
    struct Case {
        std::uint32_t headerFlags;
        bool steam;
        bool allowed;
    };
    const Case cases[] = {{0, false, true}, {kHeaderFlagSteam, false, false}, {0, true, false}};
    const std::uint32_t flags = g_GameHeader.optionFlags;
    const bool steam = g_CommandLine.steam;
    for (const Case& c : cases) {
        g_GameHeader.optionFlags = c.headerFlags;
        g_CommandLine.steam = c.steam;
        EXPECT_EQ(External_Allowed(), c.allowed);
    }
    g_GameHeader.optionFlags = flags;
    g_CommandLine.steam = steam;
}

class ExtensionDeclarations : public ExtensionTest {};

TEST_F(ExtensionDeclarations, PrefixedVariantKindFiveAndBadIds) {
    // Only the "lib" variant of the declared name exists.
    Install(QF_TESTEXT_LIBRARY, "libqfvariant.so");
    std::vector<qfbuild::ExtensionFunctionDesc> functions = {ExtFunction("ext_add", 1, "nn"),
                                                             ExtFunction("ext_length", -1, "s"),
                                                             ExtFunction("ext_concat", 70000, "sn", 's')};
    qfbuild::ExtensionFileDesc never = ExtFile("qfvariant.dll", {ExtFunction("ext_add", 2, "nn")}, 5);
    ASSERT_TRUE(LoadPackages({ExtPackage("variant", {ExtFile("qfvariant.dll", functions), never})}));
    EXPECT_EQ(g_ExtensionLargestId, 2);
    const DLL_RFunction* f = Extension_GetDllFunction(g_ExtensionBoundIndex[1]);
    ASSERT_NE(f, nullptr);
    // The record keeps the resolved plain name, which is missing and so stays as declared.
    EXPECT_STREQ(f->libraryName, "qfvariant.so");
    EXPECT_EQ(Number(1, {Num(1), Num(1)}), 2);
    // A function of a kind-5 file is bound but never called.
    bool called = true;
    RValue r = Call(2, {Num(1), Num(1)}, &called);
    EXPECT_FALSE(called);
    EXPECT_EQ(r.val, -12345);
    EXPECT_NE(debug_.text.find("ERROR :: Extension function ext_length has invalid id -1"), std::string::npos);
    EXPECT_NE(debug_.text.find("ERROR :: Extension function ext_concat has invalid id 70000"), std::string::npos);
}

// The variants are the whole cut name formatted into "lib%s", "%s_x64" and the rest: a declared
// name with a folder puts the prefix in front of the folder.
TEST_F(ExtensionDeclarations, VariantsFormatTheWholeCutName) {
    std::filesystem::create_directories(program_ / "libplugins");
    Install(QF_TESTEXT_LIBRARY, "libplugins/qfvariant.so");
    std::filesystem::create_directories(program_ / "tools");
    Install(QF_TESTEXT_LIBRARY, "tools/qfvariant_x64.so");
    ASSERT_TRUE(
        LoadPackages({ExtPackage("prefixed", {ExtFile("plugins/qfvariant.dll", {ExtFunction("ext_add", 1, "nn")})}),
                      ExtPackage("suffixed", {ExtFile("tools/qfvariant.dll", {ExtFunction("ext_add", 2, "nn")})})}));
    EXPECT_EQ(Number(1, {Num(1), Num(2)}), 3) << output_.text;
    EXPECT_EQ(Number(2, {Num(2), Num(2)}), 4) << output_.text;
}

TEST_F(ExtensionDeclarations, ScriptFilesAndTheBuiltInPackageAreNotLoaded) {
    qfbuild::ExtensionPackageDesc builtIn = ExtPackage("builtin", {ExtFile("native.dll", {ExtFunction("f", 900)})});
    builtIn.label = "ZandorGames";
    ASSERT_TRUE(LoadPackages({builtIn, ExtPackage("scripts", {ExtFile("helpers.qfl", {ExtFunction("g", 3)})})}));
    EXPECT_EQ(g_ExtensionLargestId, 3);
    EXPECT_EQ(output_.text.find("LoadLibraryW"), std::string::npos) << output_.text;
}

TEST_F(ExtensionDeclarations, WallpaperModeLoadsNothing) {
    g_CoreSettings.wallpaper = true;
    Install(QF_TESTEXT_LIBRARY, "qf_testext.so");
    ASSERT_TRUE(LoadPackages({ExtPackage("testext", {ExtFile("qf_testext.dll", {ExtFunction("ext_add", 1, "nn")})})}));
    EXPECT_NE(output_.text.find("Unable to load DLL qf_testext.dll in Live Wallpaper"), std::string::npos);
    EXPECT_EQ(g_ExtensionBoundIndex[1], -1);
    g_CoreSettings.wallpaper = false;
}

} // namespace
