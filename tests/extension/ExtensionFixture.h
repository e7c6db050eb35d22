// Data files that declare native extensions, built with the builder, loaded through the header
// pass with a program folder of the test's own (the libraries are copied into it).
#pragma once

#include "support/DataFileFixture.h"
#include "support/ShellTempFolder.h"

#include "Files/Code/RValue.h"
#include "Files/Extension/Extension_Chunk.h"
#include "Files/Extension/Extension_Load.h"
#include "Host/Process/Process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Lets a test choose the executable path it reports, so the folder searched for extension
// libraries is the test's own temporary one.
class FolderProcess : public Host::Process {
public:
    std::string exe;
    std::string ExePath() override { return exe; }
};

// A function declaration: name (also the external name), id, argument kinds ('s' or 'n'),
// result kind.
inline qfbuild::ExtensionFunctionDesc ExtFunction(const std::string& name, int id, const std::string& args = "",
                                                  char returns = 'n') {
    // The same letters serve for arguments and result: 's' gives type 1 and any other character
    // gives 2, so args "sn" becomes {1, 2}. The id is the number a test later passes to Call.
    qfbuild::ExtensionFunctionDesc f;
    f.name = name;
    f.externalName = name;
    f.id = id;
    f.returnType = returns == 's' ? 1 : 2;
    for (char c : args) f.argumentTypes.push_back(c == 's' ? 1 : 2);
    return f;
}

inline qfbuild::ExtensionPackageDesc ExtPackage(const std::string& name, std::vector<qfbuild::ExtensionFileDesc> files,
                                                std::vector<qfbuild::ExtensionOptionDesc> options = {}) {
    // The version is fixed here, and the runner interface test reads "1.2.3" back through slot 99.
    qfbuild::ExtensionPackageDesc p;
    p.name = name;
    p.version = "1.2.3";
    p.files = std::move(files);
    p.options = std::move(options);
    return p;
}

inline qfbuild::ExtensionFileDesc ExtFile(const std::string& fileName, std::vector<qfbuild::ExtensionFunctionDesc> f,
                                          int kind = 1) {
    // A file has no initialiser or finaliser unless the test sets those fields on the returned
    // description. The failing script initialiser test passes kind 2 for its files.
    qfbuild::ExtensionFileDesc file;
    file.fileName = fileName;
    file.kind = kind;
    file.functions = std::move(f);
    return file;
}

class ExtensionTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        // Nothing creates a file at this path; it only places the program in program_. It must be
        // set before a test loads packages, because libraries are looked for beside it.
        process_.exe = program_ / "Tidewell";
        Host::SetProcess(&process_);
        // Bindings and packages outlive a single fixture, so both are cleared here as well as in
        // TearDown, and each test starts with none.
        Extension_ResetBindings();
        Extension_FreePackages();
    }
    void TearDown() override {
        Extension_ResetBindings();
        Extension_FreePackages();
        // The host was given a pointer to a member of this fixture, so it is dropped before the
        // fixture is destroyed.
        Host::SetProcess(nullptr);
        DataFileTest::TearDown();
    }

    // Copies a library into the program folder under the name.
    void Install(const std::string& source, const std::string& name) const {
        std::filesystem::copy_file(source, program_ / name, std::filesystem::copy_options::overwrite_existing);
    }

    // True means the data file loaded, not that its libraries did: a broken library still gives
    // true and leaves its functions at bound index -1.
    bool LoadPackages(const std::vector<std::optional<qfbuild::ExtensionPackageDesc>>& packages) {
        qfbuild::DataFileWriter writer;
        qfbuild::HeaderDesc header;
        header.projectName = "ExtensionTest";
        qfbuild::WriteHeader(writer, header);
        qfbuild::WriteExtensions(writer, packages);
        return Load(writer.Finish());
    }

    // Calls declared function id with the arguments; the result value is returned (the caller
    // releases it).
    RValue Call(int id, std::vector<RValue> args, bool* called = nullptr) {
        RValue result;
        // A marker no test expects. A call that yields 0, as for an unbound function, is thereby
        // told apart from one that never wrote its result.
        result.InitNumber(-12345);
        const bool ok = Extension_CallFunction(nullptr, nullptr, id, int(args.size()), args.data(), &result);
        if (called) *called = ok;
        // Call owns the arguments it is given, so values made by Num and Str need no release by
        // the test.
        for (RValue& a : args) a.Release();
        return result;
    }

    // Checks the kind, then releases the result. A wrong kind is reported but does not stop the
    // test.
    double Number(int id, std::vector<RValue> args) {
        RValue r = Call(id, std::move(args));
        EXPECT_EQ(r.Kind(), VALUE_REAL);
        const double d = r.val;
        r.Release();
        return d;
    }
    std::string Text(int id, std::vector<RValue> args) {
        RValue r = Call(id, std::move(args));
        EXPECT_EQ(r.Kind(), VALUE_STRING);
        // The text is copied before the release, since the pointer refers to the value's own
        // string.
        std::string s = r.GetStringOrEmpty();
        r.Release();
        return s;
    }
    static RValue Num(double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    }
    static RValue Str(const char* text) {
        RValue v;
        v.InitUndefined();
        v.SetString(text);
        return v;
    }

    ShellTempFolder program_;
    FolderProcess process_;
};
