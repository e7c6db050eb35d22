// The EXTN declarations as the builder writes them and as the lookups answer them.
#include "ExtensionFixture.h"

#include "Files/Code/Array.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstring>

namespace {

// Sample packages go through the builder and the loader, and the tests then query the resulting
// tables by package index, function name or id, and option name. Most tests start with LoadSample,
// whose declaration order fixes the indices, ids and winners among duplicates that they expect.
// Results come back in an RValue that is initialised before the call and released by the test when
// it may hold counted data. The last test is separate and checks the Base64 routines against the
// builder's encoder.
class ExtensionChunk : public ExtensionTest {
protected:
    // Two packages that both declare "shared"; options of every type; nothing is loadable.
    void LoadSample() {
        qfbuild::ExtensionFunctionDesc wide = ExtFunction("wide", 4, std::string(20, 's'));
        qfbuild::ExtensionFunctionDesc renamed = ExtFunction("shown_name", 5);
        renamed.externalName = "exported_name";
        // The third field is the type: 0 reads as a bool, 1 as a number, 2 as text, and 7 stands
        // for an unknown one. "flag" appears twice with opposite values to show which one a lookup
        // takes.
        std::vector<qfbuild::ExtensionOptionDesc> options = {
            {"flag", "True", 0},          {"lower", "true", 0}, {"count", "12.5e1xyz", 1}, {"word", "abc", 1},
            {"title", "Hello, world", 2}, {"odd", "x", 7},      {"flag", "False", 0},
        };
        // The nullopt leaves an empty slot, so "second" sits at index 2 and not 1.
        ASSERT_TRUE(
            LoadPackages({ExtPackage("first", {ExtFile("one.qfl", {ExtFunction("shared", 1), wide, renamed})}, options),
                          std::nullopt, ExtPackage("second", {ExtFile("two.qfl", {ExtFunction("shared", 2)})})}));
    }
    RValue Value(int package, const char* option) {
        RValue v;
        v.InitUndefined();
        Extension_LookupOptionValue(package, option, v);
        return v;
    }
};

TEST_F(ExtensionChunk, EmptyChunkAnswersNotFound) {
    ASSERT_TRUE(LoadPackages({}));
    EXPECT_TRUE(g_ExtensionPackages.empty());
    EXPECT_EQ(Extension_FindPackage("first"), -1);
    EXPECT_EQ(Extension_FindFunction("shared"), -1);
    EXPECT_EQ(Extension_GetFunctionName(1), nullptr);
    RValue v;
    // Starting from a number proves that the failed lookup itself writes undefined.
    v.InitNumber(3);
    Extension_LookupVersion(0, v);
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);
}

TEST_F(ExtensionChunk, DeclarationsAreReadAsWritten) {
    LoadSample();
    ASSERT_EQ(g_ExtensionPackages.size(), 3u);
    EXPECT_EQ(g_ExtensionPackages[1], nullptr);
    const CExtensionPackage& p = *g_ExtensionPackages[0];
    EXPECT_STREQ(p.name, "first");
    EXPECT_STREQ(p.version, "1.2.3");
    ASSERT_EQ(p.files.size(), 1u);
    const CExtensionFunction& wide = *p.files[0]->functions[1];
    EXPECT_EQ(wide.argumentCount, 20); // only 16 type slots are kept
    // Index 15 is the last slot kept, and a declared 's' is stored as 1.
    EXPECT_EQ(wide.argumentTypes[15], 1);
    EXPECT_EQ(wide.id, 4);
    EXPECT_EQ(Extension_FindPackage("second"), 2);
    // Package names are matched with case.
    EXPECT_EQ(Extension_FindPackage("Second"), -1);
}

TEST_F(ExtensionChunk, FunctionLookups) {
    LoadSample();
    struct Case {
        const char* name;
        int id;
    };
    // "shared" is declared in both packages and the earlier one answers with id 1. The renamed
    // function is found under either of its names.
    const Case cases[] = {{"shared", 1}, {"exported_name", 5}, {"shown_name", 5}, {"wide", 4}, {"nothing", -1}};
    for (const Case& c : cases) EXPECT_EQ(Extension_FindFunction(c.name), c.id) << c.name;
    EXPECT_STREQ(Extension_GetFunctionName(2), "shared");
    // Going from id to name gives the declared name, not the external one.
    EXPECT_STREQ(Extension_GetFunctionName(5), "shown_name");
}

TEST_F(ExtensionChunk, TypedOptionValues) {
    LoadSample();
    struct Case {
        const char* option;
        std::uint32_t kind;
        double number;
        const char* text;
    };
    // Only the exact text "True" gives a true bool, so "true" reads as 0. A number is taken from
    // the leading part of the text: "12.5e1xyz" is 12.5 times 10, or 125, with "xyz" ignored, and
    // "abc" gives 0.
    const Case cases[] = {
        {"flag", VALUE_BOOL, 1, nullptr},           {"lower", VALUE_BOOL, 0, nullptr},
        {"count", VALUE_REAL, 125, nullptr},        {"word", VALUE_REAL, 0, nullptr},
        {"title", VALUE_STRING, 0, "Hello, world"}, {"odd", VALUE_UNDEFINED, 0, nullptr},
        {"missing", VALUE_UNDEFINED, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        RValue v = Value(0, c.option);
        EXPECT_EQ(v.Kind(), c.kind);
        if (c.kind == VALUE_STRING) {
            EXPECT_STREQ(v.GetStringOrEmpty(), c.text);
        } else if (c.kind != VALUE_UNDEFINED) {
            EXPECT_EQ(v.val, c.number);
        }
        v.Release();
    }
    RValue missing;
    missing.InitUndefined();
    Extension_GetOptionValue(missing, "no_such_package", "flag");
    EXPECT_EQ(missing.Kind(), VALUE_UNDEFINED);
}

TEST_F(ExtensionChunk, OptionCountNamesAndStruct) {
    LoadSample();
    RValue v;
    v.InitUndefined();
    Extension_GetOptionCount(0, v);
    // The count covers every declared entry, including the second "flag" and the option of unknown
    // type.
    EXPECT_EQ(v.val, 7);
    Extension_GetOptionNames(0, v);
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    ASSERT_EQ(ArrayPayload::Length(v.pArray), 7);
    // Names keep their declared order, so index 4 is the fifth option.
    EXPECT_STREQ(ArrayPayload::Item(v.pArray, 4)->GetStringOrEmpty(), "title");
    // The array must be released before the value is initialised again, which would otherwise drop
    // the reference and leak it.
    v.Release();
    v.InitUndefined();
    Extension_GetOptions(0, v);
    ASSERT_EQ(v.Kind(), VALUE_OBJECT);
    // Two options of one name: the first one's value wins.
    RValue* flag = v.pObject->FindMember("flag");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->Kind(), VALUE_BOOL);
    EXPECT_EQ(flag->val, 1);
    v.Release();
}

// An option left without a name (an empty entry of its list) gives no member: the others do.
TEST_F(ExtensionChunk, AnOptionWithoutANameGivesNoMember) {
    LoadSample();
    // This changes the loaded record, not the chunk, so the nameless entry stays in the list for
    // the struct builder to meet.
    g_ExtensionPackages[0]->options[0]->SetName(nullptr);
    RValue v;
    v.InitUndefined();
    Extension_GetOptions(0, v);
    ASSERT_EQ(v.Kind(), VALUE_OBJECT);
    const RValue* title = v.pObject->FindMember("title");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->GetStringOrEmpty(), "Hello, world");
    // The second "flag" is now the first of its name.
    const RValue* flag = v.pObject->FindMember("flag");
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->val, 0);
    v.Release();
}

TEST(Base64Test, RoundTrip) {
    // Lengths 0 to 3 cover an empty input and each amount of padding; the last text adds bytes
    // above 127, which a signed char would spoil.
    const char* texts[] = {"", "a", "ab", "abc", "Hello, world", "\xE2\x82\xAC 100"};
    for (const char* t : texts) {
        // The longest text has 12 bytes and encodes to 16 characters plus the terminator, well
        // within 64.
        char encoded[64];
        Base64_Encode(reinterpret_cast<const std::uint8_t*>(t), std::strlen(t), encoded);
        EXPECT_EQ(std::string(encoded), qfbuild::Base64Text(t));
        std::uint8_t decoded[64];
        const std::size_t n = Base64_Decode(encoded, decoded, sizeof decoded);
        // The returned length bounds the decoded bytes, so the comparison needs no terminator
        // after them.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), n), t);
    }
}

} // namespace
