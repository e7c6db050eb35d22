// The initialisation pass's failures and the pre-graphics initialisation library.
#include "ExtensionFixture.h"

#include "Files/Code/Error.h"
#include "Files/Script/Script.h"

namespace {

class ExtensionPasses : public ExtensionTest {};

TEST_F(ExtensionPasses, UnknownInitialiserStopsThePass) {
    Install(QF_TESTEXT_LIBRARY, "qf_testext.so");
    qfbuild::ExtensionFileDesc first = ExtFile("qf_testext.dll", {ExtFunction("ext_on_init", 1)});
    first.initialisation = "not_declared";
    first.finalisation = "also_not_declared";
    qfbuild::ExtensionFileDesc second = ExtFile("qf_testext.dll", {ExtFunction("ext_init_count", 2)});
    second.initialisation = "ext_on_init";
    // The initialiser of another package is not found from this one.
    ASSERT_TRUE(LoadPackages({ExtPackage("a", {first, second})}));
    EXPECT_FALSE(Extension_RunInitialisers());
    EXPECT_NE(output_.text.find("Could not locate initialization function not_declared"), std::string::npos)
        << output_.text;
    // The rest of the pass was skipped: the second file's initialiser did not run.
    EXPECT_EQ(Number(2, {}), 0);
    EXPECT_FALSE(Extension_RunFinalisers());
    EXPECT_NE(output_.text.find("Could not locate finalization function also_not_declared"), std::string::npos);
}

// A script initialiser whose byte code is refused stops the pass with the script's error: the
// interpreter's text under the script's name, not a bare "failed".
TEST_F(ExtensionPasses, AFailingScriptInitialiserReportsItsError) {
    qfbuild::DataFileWriter writer;
    qfbuild::HeaderDesc header;
    header.projectName = "ExtensionTest";
    qfbuild::WriteHeader(writer, header);
    qfbuild::ByteCodeUnitDesc unit;
    unit.name = "broken_init";
    unit.lines = {"word 0xFF000000"};
    qfbuild::WriteCodeEntries(writer, {}, {unit});
    qfbuild::WriteScripts(writer, {{"qfl_Script_broken_init", 0, false}});
    qfbuild::ExtensionFileDesc file = ExtFile("broken.qfl", {}, 2);
    file.initialisation = "broken_init";
    qfbuild::ExtensionFileDesc later = ExtFile("later.qfl", {}, 2);
    later.initialisation = "never_reached";
    qfbuild::WriteExtensions(writer, {ExtPackage("scripted", {file, later})});
    ASSERT_TRUE(Load(writer.Finish())) << AllText();
    ASSERT_TRUE(Script_Prepare()) << AllText();
    // The reports are shown, as before the game runs, not raised as script exceptions.
    Error_SetGameLoaded(false);
    EXPECT_FALSE(Extension_RunInitialisers());
    const std::string text = AllText();
    EXPECT_NE(text.find("In script qfl_Script_broken_init:\nbyte code of"), std::string::npos) << text;
    EXPECT_NE(text.find("broken_init refused: "), std::string::npos) << text;
    EXPECT_EQ(text.find("(extension initialisation) failed"), std::string::npos) << text;
    // The pass ended at the failure.
    EXPECT_EQ(text.find("never_reached"), std::string::npos) << text;
}

int s_created = 0, s_destroyed = 0;
CInstance* FakeCreate() {
    ++s_created;
    return reinterpret_cast<CInstance*>(std::uintptr_t(0x1000 * s_created));
}
void FakeDestroy(CInstance*) {
    ++s_destroyed;
}

TEST_F(ExtensionPasses, PassInstancesAreDestroyedAfterUse) {
    Install(QF_TESTEXT_LIBRARY, "qf_testext.so");
    std::vector<qfbuild::ExtensionFileDesc> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(ExtFile("qf_testext.dll", {ExtFunction("ext_on_init", 1), ExtFunction("ext_on_final", 2)}));
        files.back().initialisation = "ext_on_init";
        files.back().finalisation = "ext_on_final";
    }
    ASSERT_TRUE(LoadPackages({ExtPackage("three", files)}));
    Extension_SetInstanceHooks(FakeCreate, FakeDestroy);
    s_created = s_destroyed = 0;
    // The initialisers share one instance, destroyed after the pass.
    EXPECT_TRUE(Extension_RunInitialisers());
    EXPECT_EQ(s_created, 1);
    EXPECT_EQ(s_destroyed, 1);
    // The finalisers get one per file.
    EXPECT_TRUE(Extension_RunFinalisers());
    EXPECT_EQ(s_created, 4);
    EXPECT_EQ(s_destroyed, 4);
    Extension_SetInstanceHooks(nullptr, nullptr);
}

TEST_F(ExtensionPasses, EmptyNamesAndPackagesWithoutFilesDoNothing) {
    ASSERT_TRUE(LoadPackages({ExtPackage("empty", {}), ExtPackage("script", {ExtFile("a.qfl", {})})}));
    EXPECT_TRUE(Extension_RunInitialisers());
    EXPECT_TRUE(Extension_RunFinalisers());
    EXPECT_EQ(output_.text.find("Could not locate"), std::string::npos);
}

TEST_F(ExtensionPasses, PreGraphicsEntryGetsTheArgumentFromTheFirstExistingFile) {
    Install(QF_TESTEXT_LIBRARY, "qf_pre.so");
    Extension_PreGraphicsInit("absent.so||qf_pre.so|later.so", "--window 3; echo");
    const std::string path = program_ / "qf_pre.so";
    const int index = External_Define(path.c_str(), "ext_pre_argument", 1, 0, nullptr, true);
    ASSERT_GE(index, 0);
    RValue result;
    result.InitUndefined();
    Extension_CallDll(nullptr, nullptr, index, 0, nullptr, &result);
    EXPECT_STREQ(result.GetStringOrEmpty(), "--window 3; echo");
    result.Release();

    Extension_PreGraphicsInit("absent.so|gone.so", "x");
    EXPECT_NE(debug_.text.find("Failed to initialized extension, tried files: absent.so|gone.so."), std::string::npos);
}

// The entry is called with the argument text alone: one found only under the built-in signature
// is not bound (called so, it would take the text for its result value).
TEST_F(ExtensionPasses, PreGraphicsEntryOfTheBuiltInSignatureIsNotCalled) {
    Install(QF_TESTEXT_LIBRARY, "qf_pre.so");
    std::string argument = "--window 3";
    Extension_PreGraphicsInit("qf_pre.so", "ext_native", argument.c_str());
    EXPECT_EQ(argument, "--window 3");
    EXPECT_NE(output_.text.find("Could not find function \"ext_native\" in \""), std::string::npos) << output_.text;
    EXPECT_NE(output_.text.find("with argument types [1]."), std::string::npos) << output_.text;
}

} // namespace
