// The builder program over project descriptions, its layouts (string table, lists, alignment,
// texture pages, code entries) and the kept fuzz inputs.
#include "support/DataFileFixture.h"

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/EmbeddedImage_Chunk.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Sprite_Services.h"
#include "builder/Project.h"
#include "support/ImageFiles.h"
#include "support/ShellTempFolder.h"

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// The result of one finished run. An exit code of -1 means that no pipe could be opened or that
// the process didn't exit normally, for instance because a signal ended it. The tests expect 0, 1
// or 2, so a crash can't pass for an expected failure.
struct RunResult {
    int exitCode;
    std::string output;
};

// Runs the builder as a separate process through the shell and waits for it to end. The arguments
// are pasted into the command unquoted, so the shell splits them at spaces, and a path that holds
// a space would arrive as two arguments. Standard error is merged into standard output, so a test
// finds a message whichever stream carries it.
RunResult RunBuilder(const std::string& arguments) {
    const std::string command = std::string(QFBUILD_PROGRAM) + " " + arguments + " 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {-1, ""};
    std::string text;
    // The output is read until fread returns 0, which happens once the writing ends of the pipe
    // are closed. Appending with the count keeps zero bytes and needs no terminator in the buffer.
    char buffer[512];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, got);
    // The pipe is drained before it is closed. A builder with more output than the pipe holds
    // would otherwise still be writing when the reading end goes away.
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code. The code has to be taken out with
    // WEXITSTATUS, which has a meaning only when WIFEXITED holds.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// A file that can't be opened gives an empty vector and no error, so a caller that reads at fixed
// offsets has to check the size first.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes in the machine's own byte order. Copying them makes any offset usable, aligned
// or not. There is no range check: the caller must know that at + 4 doesn't pass the end.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

// A "RAW " image: tag, width, height, kind, then RGBA8 pixels.
std::string RawImage(std::uint32_t w, std::uint32_t h) {
    std::string bytes = "RAW ";
    // The three header words go in as raw bytes in the machine's byte order. They contain zero
    // bytes, which the case of a shader stage holding NUL relies on when it names page.raw as a
    // stage.
    for (std::uint32_t v : {w, h, 0u}) bytes.append(reinterpret_cast<const char*>(&v), 4);
    // The cast comes first so that the product is worked out in size_t and not in 32 bits. A 2 by
    // 2 image gets 16 pixel bytes after 16 bytes of header, 32 in all.
    bytes.append(std::size_t(w) * h * 4, '\x7f');
    return bytes;
}

// One description that the builder must refuse. The name also becomes the test's name, so it has
// to stay distinct from the others once its punctuation and spaces are replaced.
struct BadInputCase {
    const char* name;
    const char* description;
    std::vector<std::string> expected; // the message must name these (file, entry, problem)
};

// The rows lean on two files the test body writes: rows.txt, with one script row and one global
// initialiser row, and page.raw, a 2 by 2 image. In the parent cycle, a names c, c names index 1,
// which is b, and b names a, hence a -> c -> b -> a. The box [0, 0, 2, 1] fails on a sprite 2 wide
// because right and bottom are inclusive, so 1 is the largest. The trailing garbage starts at byte
// 15 counted from 0: the first object fills bytes 0 to 13 and a space is byte 14.
const BadInputCase kBadInputCases[] = {
    {"page image of an unknown kind",
     R"({"header": {}, "texture_pages": [{"name": "p", "image": "rows.txt"}]})",
     {"project.json", "texture_pages[0] \"p\"", "is not an image the runner reads"}},
    {"unknown page store",
     R"({"header": {}, "texture_pages": [{"name": "p", "image": "page.raw", "store": "webp"}]})",
     {"project.json", "texture_pages[0] \"p\"", "cannot be stored as \"webp\""}},
    {"entry on a missing page",
     R"({"header": {}, "texture_pages": [], "texture_entries": [{"page": 2, "width": 1, "height": 1}]})",
     {"project.json", "texture_entries[0]", "page 2 is not in \"texture_pages\""}},
    {"group page out of range",
     R"({"header": {}, "texture_groups": [{"name": "g", "pages": [0]}]})",
     {"project.json", "texture_groups[0].pages[0]", "out of range"}},
    {"group of an unknown kind",
     R"({"header": {}, "texture_groups": [{"name": "g", "kind": "lazy"}]})",
     {"project.json", "texture_groups[0].kind", "expected \"default\" or \"dynamic\""}},
    {"embedded image naming no entry",
     R"({"header": {}, "embedded_images": [{"name": "fallbacktexture", "entry": 0}]})",
     {"project.json", "embedded_images[0].entry", "out of range"}},
    {"missing image",
     R"({"header": {"project_name": "P"}, "texture_pages": [{"name": "page0", "image": "nowhere.png"}]})",
     {"project.json", "texture_pages[0] \"page0\"", "image \"nowhere.png\" not found"}},
    {"unknown key",
     R"({"header": {"project_name": "P", "colour": 3}})",
     {"project.json", "header", "unknown key \"colour\""}},
    {"unknown top-level key", R"({"header": {}, "rooms2": []})", {"project.json", "description", "unknown key"}},
    {"duplicate script name",
     R"({"header": {}, "code_manifest": "rows.txt", "scripts": ["qfl_Script_a", "qfl_Script_a"]})",
     {"project.json", "scripts[1]", "duplicate name \"qfl_Script_a\""}},
    {"duplicate texture page",
     R"({"header": {}, "texture_pages": [{"name": "p", "image": "page.raw"}, {"name": "p", "image": "page.raw"}]})",
     {"project.json", "texture_pages[1]", "duplicate name \"p\""}},
    {"script without a manifest row",
     R"({"header": {}, "code_manifest": "rows.txt", "scripts": ["qfl_Script_missing"]})",
     {"project.json", "scripts[0]", "no row \"qfl_Script_missing\""}},
    {"global initialiser of the wrong kind",
     R"({"header": {}, "code_manifest": "rows.txt", "global_scripts": ["qfl_Script_a"]})",
     {"project.json", "global_scripts[0]", "is not a qfl_GlobalScript_ row"}},
    {"not JSON", R"({"header": )", {"project.json", "not valid JSON"}},
    {"unknown header flag", R"({"header": {"flags": ["sparkly"]}})", {"header.flags[0]", "unknown flag \"sparkly\""}},
    {"parent cycle",
     R"({"header": {}, "objects": [{"name": "a", "parent": "c"}, {"name": "b", "parent": "a"},
                                   {"name": "c", "parent": 1}]})",
     {"project.json", "objects[0] \"a\".parent", "parent cycle a -> c -> b -> a"}},
    {"parent index past the objects",
     R"({"header": {}, "objects": [{"name": "a", "parent": 5}]})",
     {"project.json", "objects[0] \"a\".parent", "value 5 is out of range"}},
    {"instance object past the objects",
     R"({"header": {}, "objects": [{"name": "a"}], "rooms": [{"name": "r", "instances": [{"object": 1}]}]})",
     {"project.json", "rooms[0] \"r\".instances[0].object", "value 1 is out of range"}},
    {"instance of an empty object slot",
     R"({"header": {}, "objects": [null], "rooms": [{"name": "r", "instances": [{"object": 0}]}]})",
     {"project.json", "rooms[0] \"r\".instances[0].object", "object 0 is an empty slot"}},
    {"room order past the rooms",
     R"({"header": {"room_order": [0, 2]}, "rooms": [{"name": "r"}]})",
     {"project.json", "header.room_order[1]", "room 2 is not in \"rooms\" (1 rooms)"}},
    {"instance ids past 32 bits",
     R"({"header": {"last_instance_id": 2147483647}, "objects": [{"name": "a"}],
         "rooms": [{"name": "r", "instances": [{"object": 0}]}]})",
     {"project.json", "rooms[0] \"r\".instances[0]", "the next instance id would pass 2147483647"}},
    {"game speed of zero",
     R"({"header": {"speed": 0}})",
     {"project.json", "header.speed", "expected a finite number greater than 0"}},
    {"negative game speed",
     R"({"header": {"speed": -30}})",
     {"project.json", "header.speed", "expected a finite number greater than 0"}},
    {"infinite game speed",
     R"({"header": {"speed": Infinity}})",
     {"project.json", "header.speed", "expected a finite number greater than 0"}},
    {"room speed of zero",
     R"({"header": {}, "rooms": [{"name": "r", "speed": 0}]})",
     {"project.json", "rooms[0] \"r\".speed", "value 0 is out of range"}},
    {"image that is a folder",
     R"({"header": {}, "texture_pages": [{"name": "p", "image": "."}]})",
     {"project.json", "texture_pages[0] \"p\"", "image \".\" is a folder"}},
    {"manifest that is a folder",
     R"({"header": {}, "code_manifest": "."})",
     {"project.json", "code_manifest", "file \".\" is a folder"}},
    {"text holding NUL",
     R"({"header": {"project_name": "a\u0000b"}})",
     {"project.json", "header.project_name", "the text holds a NUL character"}},
    {"text not UTF-8",
     "{\"header\": {\"project_name\": \"a\xC3\x28\"}}",
     {"project.json", "header.project_name", "the text is not valid UTF-8"}},
    {"overlong UTF-8",
     "{\"header\": {\"display_name\": \"\xC0\xAF\"}}",
     {"project.json", "header.display_name", "the text is not valid UTF-8"}},
    {"sprite frame past the entries",
     R"({"header": {}, "sprites": [{"name": "s", "width": 1, "height": 1, "frames": [0]}]})",
     {"project.json", "sprites[0] \"s\".frames[0]", "out of range"}},
    {"sprite box past the sprite",
     R"({"header": {}, "sprites": [{"name": "s", "width": 2, "height": 2, "frames": [], "bbox": [0, 0, 2, 1]}]})",
     {"project.json", "sprites[0] \"s\".bbox", "out of range"}},
    {"sprite box turned inside out",
     R"({"header": {}, "sprites": [{"name": "s", "width": 4, "height": 4, "frames": [], "bbox": [3, 0, 1, 3]}]})",
     {"project.json", "sprites[0] \"s\".bbox", "right or bottom before left or top"}},
    {"sprite mask of an unknown kind",
     R"({"header": {}, "sprites": [{"name": "s", "width": 1, "height": 1, "frames": [], "mask": "pixels"}]})",
     {"project.json", "sprites[0] \"s\".mask", "neither \"box\" nor \"none\""}},
    {"duplicate sprite",
     R"({"header": {}, "sprites": [{"name": "s", "width": 1, "height": 1, "frames": []},
                                   {"name": "s", "width": 1, "height": 1, "frames": []}]})",
     {"project.json", "sprites[1] \"s\"", "empty or duplicate name"}},
    {"shader stage missing",
     R"({"header": {}, "shaders": [{"name": "sh", "vertex": "none.vsh", "pixel": "rows.txt"}]})",
     {"project.json", "shaders[0] \"sh\"", "stage \"none.vsh\" not found"}},
    {"shader stage holding NUL",
     R"({"header": {}, "shaders": [{"name": "sh", "vertex": "rows.txt", "pixel": "page.raw"}]})",
     {"project.json", "shaders[0] \"sh\"", "stage \"page.raw\" holds a NUL byte"}},
    {"shader without a pixel stage",
     R"({"header": {}, "shaders": [{"name": "sh", "vertex": "rows.txt"}]})",
     {"project.json", "shaders[0] \"sh\"", "has no \"pixel\""}},
    {"solid font of two metrics",
     R"({"header": {}, "fonts": [{"name": "f", "solid": [10, 20]}]})",
     {"project.json", "fonts[0] \"f\".solid", "is not [advance, height, ink height]"}},
    {"font both solid and from a file",
     R"({"header": {}, "fonts": [{"name": "f", "solid": [10, 20, 20], "file": "x.ttf"}]})",
     {"project.json", "fonts[0] \"f\"", "has both a \"file\" and \"solid\" glyphs"}},
    {"font size past the largest",
     R"({"header": {}, "fonts": [{"name": "f", "file": "x.ttf", "size": 1e300}]})",
     {"project.json", "fonts[0] \"f\".size", "expected at most 3072 points"}},
    {"trailing garbage",
     R"({"header": {}} {"more": 1})",
     {"project.json", "description", "text after the end of the JSON near byte 15"}},
};

// GoogleTest finds this function by argument lookup, so it must stay in the namespace of
// BadInputCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const BadInputCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state of its own: each table row becomes a separate test with its own folder, so one
// failing description doesn't hide the others.
class BuilderBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BuilderBadInput, NamesTheFileAndTheEntryAndExitsWithOne) {
    const BadInputCase& c = GetParam();
    ShellTempFolder folder;
    folder.Write("project.json", c.description);
    // Row 0 is a script and row 1 a global initialiser. The cases use this file in several roles:
    // as the manifest, as an image of no known kind, and as a shader stage that can be read.
    // Changing its text can change which problem the builder meets first.
    folder.Write("rows.txt", "qfl_Script_a\nqfl_GlobalScript_init\n");
    folder.Write("page.raw", RawImage(2, 2));
    // The slash binds tighter than the plus, so this joins two complete paths with a space between
    // them.
    const RunResult result = RunBuilder(folder / "project.json" + " " + folder / "data.win");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // Each fragment is searched for on its own, so the order and the words between them are free
    // to change. What has to stay is the file, the place in the description and the problem.
    for (const std::string& e : c.expected)
        EXPECT_NE(result.output.find(e), std::string::npos) << e << ": " << result.output;
    // A refused description must leave no data file behind, not even a partial one that a later
    // step could take for a finished build.
    EXPECT_FALSE(folder.Exists("data.win"));
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique
// within the suite. The case "text not UTF-8" becomes text_not_UTF_8.
INSTANTIATE_TEST_SUITE_P(Builder, BuilderBadInput, ::testing::ValuesIn(kBadInputCases), [](const auto& info) {
    std::string name = info.param.name;
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // a plain char can hold.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// Wrong usage has its own exit code, 2, so a calling script can tell it from a description that
// was refused, which gives 1.
TEST(Builder, MissingArgumentsPrintTheUsage) {
    const RunResult result = RunBuilder("");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.output.find("usage: qfbuild"), std::string::npos);
}

using BuilderProgram = DataFileTest;

TEST_F(BuilderProgram, DescriptionBuildsAFileTheRunnerReadsWithItsDebugFile) {
    ShellTempFolder folder;
    // The scripts are listed in another order than the manifest rows, with an empty slot between
    // them. A builder that wrote the position in the list in place of the manifest row would be
    // caught by the index checks further down.
    folder.Write("project.json", R"({
      "header": {"project_name": "Built", "display_name": "Built Game", "width": 640, "height": 360,
                 "flags": ["show_cursor", "resizable"], "speed": 50},
      "options": {"bits": ["array_copy_on_write"], "constants": [["@@VersionMajor", "2"]]},
      "languages": {"entries": ["hi"], "languages": [{"name": "English", "region": "GB", "texts": ["Hi"]}]},
      "code_manifest": "rows.txt",
      "scripts": ["qfl_Script_sc_b", null, {"name": "qfl_Script_sc_a", "constructor": true}],
      "global_scripts": ["qfl_GlobalScript_init"],
      "features": ["feature one"],
      "texture_pages": [{"name": "page0", "image": "page.raw", "may_downscale": true}]
    })");
    folder.Write("rows.txt", "qfl_Script_sc_a\nqfl_GlobalScript_init\nqfl_Script_sc_b\n");
    // Width and height differ so that swapping them in the page record would show.
    folder.Write("page.raw", RawImage(3, 2));
    const RunResult result = RunBuilder(folder / "project.json" + " " + folder / "game.win" + " --zddebug");
    ASSERT_EQ(result.exitCode, 0) << result.output;

    std::vector<std::uint8_t> bytes = ReadBytes(folder / "game.win");
    // Sixteen bytes are the container's own 8-byte header and one chunk header. The size has to be
    // known before the reads at fixed offsets that follow.
    ASSERT_GE(bytes.size(), 16u);
    // The size field at offset 4 counts what comes after the tag and the field itself, so it is
    // the file's length less 8.
    EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
    // Every chunk starts 4-aligned.
    for (std::size_t at = 8; at + 8 <= bytes.size(); at += 8 + U32At(bytes, at + 4)) EXPECT_EQ(at % 4, 0u) << at;

    // Load fills the runner's global tables, which the remaining checks read. If it fails, the
    // test stops here, since those checks would then say nothing about this file.
    ASSERT_TRUE(Load(bytes)) << AllText();
    EXPECT_EQ(g_GameHeader.projectName, "Built");
    EXPECT_EQ(g_GameHeader.displayName, "Built Game");
    EXPECT_EQ(g_GameHeader.width, 640);
    EXPECT_EQ(g_GameHeader.optionFlags, 0x60u);
    EXPECT_FLOAT_EQ(g_GameHeader.gameSpeed, 50.0f);
    EXPECT_TRUE(g_Options.arrayCopyOnWrite);
    // The constant is given as the text "2" and arrives in the options as a number.
    EXPECT_EQ(g_Options.versionMajor, 2);
    ASSERT_EQ(g_Language.languages.size(), 1u);
    EXPECT_STREQ(g_Language.languages[0].texts[0], "Hi");
    ASSERT_EQ(g_DataFileState.features.size(), 1u);
    EXPECT_STREQ(g_DataFileState.features[0], "feature one");
    EXPECT_EQ(g_DataFileState.globalInitCount, 1u);
    EXPECT_EQ(DataFile_I32(g_DataFileState.globalInitIds), 1); // the row of qfl_GlobalScript_init
    EXPECT_TRUE(g_DataFileState.codePresent);

    // Scripts carry their manifest rows; the empty slot stays empty.
    ASSERT_EQ(Script_Count(), 3);
    // The first script is qfl_Script_sc_b, which is the third manifest row, hence index 2.
    EXPECT_EQ(Script_Get(0)->codeIndex, 2);
    EXPECT_EQ(Script_Get(1), nullptr);
    // A constructor is marked by the top bit of its code index. qfl_Script_sc_a is row 0, so the
    // value is 0 | 0x80000000, which as a signed 32-bit number is the smallest one. Code that
    // wants the row has to mask this bit off.
    EXPECT_EQ(Script_Get(2)->codeIndex, std::int32_t(0x80000000u));
    EXPECT_STREQ(Script_Get(2)->name, "qfl_Script_sc_a");

    // The string table: every text once, each list entry a length prefix before the characters
    // that the string fields point at.
    EXPECT_GT(g_DataFileState.stringCount, 0u);
    for (std::uint32_t i = 0; i < g_DataFileState.stringCount; ++i) {
        // The list holds one 4-byte file offset for each string, and the offset leads to the
        // length prefix. The characters start 4 bytes later. Comparing the prefix with strlen also
        // shows that the text is terminated exactly where the prefix says it ends.
        const std::uint32_t entry = DataFile_U32(g_DataFileState.stringList + 4 * i);
        const char* text = DataFile_String(entry + 4);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(DataFile_U32(g_DataFile.base + entry), std::strlen(text));
    }
    // A string field in the header holds the offset of the characters, not of the length prefix,
    // so it is passed on without adding 4.
    EXPECT_EQ(DataFile_String(DataFile_U32(g_GameHeader.header + 40)), std::string("Built"));

    // The code entries name the rows in row order; the texture page keeps its size and blob.
    const std::uint8_t* code = nullptr;
    const std::uint8_t* pages = nullptr;
    // Walks the chunks by hand: 8 bytes of container header, then for each chunk a tag, a size and
    // that many bytes of payload. The loop condition makes sure that a whole chunk header is left
    // to read. The saved pointers skip the chunk's 8-byte header, and they stay null if the chunk
    // is absent, which the assertions below catch.
    for (std::uint32_t at = 8; at + 8 <= g_DataFile.size; at += 8 + DataFile_U32(g_DataFile.base + at + 4)) {
        if (DataFile_U32(g_DataFile.base + at) == DataFile_Tag("CODE")) code = g_DataFile.base + at + 8;
        if (DataFile_U32(g_DataFile.base + at) == DataFile_Tag("TXTR")) pages = g_DataFile.base + at + 8;
    }
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(DataFile_U32(code), 3u);
    const char* rowNames[] = {"qfl_Script_sc_a", "qfl_GlobalScript_init", "qfl_Script_sc_b"};
    for (std::uint32_t row = 0; row < 3; ++row) {
        // The chunk starts with a count, followed by one file offset for each entry, so the offset
        // of row 2 is at code + 12. DataFile_At is given the number of bytes wanted, here the 20
        // of an entry, and its result is checked before use.
        const std::uint8_t* entry = DataFile_At(DataFile_U32(code + 4 + 4 * row), 20);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(DataFile_String(DataFile_U32(entry)), rowNames[row]);
        EXPECT_EQ(DataFile_U32(entry + 4), 0u); // no bytecode
    }
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(DataFile_U32(pages), 1u);
    const std::uint8_t* page = DataFile_At(DataFile_U32(pages + 4), 28);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(DataFile_U32(page), 1u); // may be downscaled
    // The page was described as 3 by 2, with the width stored before the height.
    EXPECT_EQ(DataFile_U32(page + 12), 3u);
    EXPECT_EQ(DataFile_U32(page + 16), 2u);
    // The record keeps the blob's file offset at 24 and its length at 8. Asking for the full
    // length checks that the whole blob lies in the file, not just its first byte.
    const std::uint8_t* blob = DataFile_At(DataFile_U32(page + 24), DataFile_U32(page + 8));
    ASSERT_NE(blob, nullptr);
    // The description names no store for this page, so the blob begins with the tag of the source
    // image itself.
    EXPECT_EQ(std::memcmp(blob, "RAW ", 4), 0);

    // The debug-information file: the same container, one map entry per row.
    const std::vector<std::uint8_t> debug = ReadBytes(folder / "game.zddebug");
    // The last word read below is at offset 16, so 20 bytes must be there.
    ASSERT_GE(debug.size(), 20u);
    EXPECT_EQ(U32At(debug, 4), debug.size() - 8);
    // The first chunk header follows the container's 8 bytes: its tag is at 8, its size at 12, and
    // its payload starts at 16 with the number of map entries.
    EXPECT_EQ(U32At(debug, 8), DataFile_Tag("DBGI"));
    EXPECT_EQ(U32At(debug, 16), 3u);
}

TEST_F(BuilderProgram, ManifestOptionReplacesTheDescriptionsOwn) {
    ShellTempFolder folder;
    folder.Write("project.json",
                 R"({"header": {"project_name": "M"}, "code_manifest": "old.txt", "scripts": ["qfl_Script_x"]})");
    folder.Write("old.txt", "qfl_Script_x\n");
    // The script is row 0 in old.txt and row 1 here. An index of 1 at the end can therefore only
    // come from the manifest given on the command line.
    folder.Write("generated.txt", "qfl_Script_y\nqfl_Script_x\n");
    const RunResult result =
        RunBuilder(folder / "project.json" + " " + folder / "m.win" + " --manifest " + folder / "generated.txt");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(Load(ReadBytes(folder / "m.win"))) << AllText();
    ASSERT_EQ(Script_Count(), 1);
    EXPECT_EQ(Script_Get(0)->codeIndex, 1);
}

// Calls the writer functions directly, without a separate process, to get lists with nothing in
// them. The reader must still receive a pointer to a count of 0, so that code looping over the
// entries needs no special case for a missing list.
TEST_F(BuilderProgram, EmptyListsPointAtAZeroCount) {
    qfbuild::DataFileWriter writer;
    qfbuild::WriteHeader(writer, qfbuild::HeaderDesc{});
    qfbuild::WriteTexturePageEntries(writer, {});
    qfbuild::WriteScripts(writer, {});
    const std::vector<std::uint8_t> bytes = writer.Finish();
    ASSERT_TRUE(Load(bytes)) << AllText();
    EXPECT_EQ(Script_Count(), 0);
    ASSERT_NE(g_DataFileState.texturePageEntries, nullptr);
    EXPECT_EQ(DataFile_U32(g_DataFileState.texturePageEntries), 0u);
}

TEST_F(BuilderProgram, DebugFileListsStayInsideTheirChunks) {
    // Three rows give map entries 0 to 2. The two lookups below try a row that is in the map and
    // the first one past its end, and both must give null.
    ASSERT_TRUE(DataFile_SetDebugImage(qfbuild::WriteDebugFile(3)));
    EXPECT_EQ(g_DataFileState.debugMapCount, 3u);
    EXPECT_EQ(Code_GetEntry(0), nullptr); // no line tables
    EXPECT_EQ(Code_GetEntry(3), nullptr);
    // A script list that claims more entries than its chunk holds is cut to the chunk.
    qfbuild::DataFileWriter writer;
    qfbuild::Chunk& scripts = writer.Add("SCPT");
    // The payload is 12 bytes: this count and two offsets. After the 4 bytes of the count there is
    // room for (12 - 4) / 4 = 2 entries, so 2 is kept and not 1000.
    scripts.U32(1000);
    scripts.U32(8);
    scripts.U32(8);
    ASSERT_TRUE(DataFile_SetDebugImage(writer.Finish()));
    EXPECT_EQ(g_DataFileState.debugScriptCount, 2u);
    std::vector<std::uint8_t> wrong = qfbuild::WriteDebugFile(1);
    // Flips the lowest bit of the container's size field, so it no longer equals the file's length
    // less 8 and the image has to be refused.
    wrong[4] ^= 1;
    EXPECT_FALSE(DataFile_SetDebugImage(wrong));
    // A refused image must leave nothing behind: neither its own counts nor the image that was
    // accepted before it.
    EXPECT_EQ(g_DataFileState.debugMapCount, 0u);
    EXPECT_TRUE(g_DataFileState.debugImage.empty());
}

} // namespace

namespace {

// Page images stored every way the description offers, entries on them, groups and embedded
// images: the runner's readers find each where the builder put it, and every page decodes to the
// pixels of its source image.
TEST_F(BuilderProgram, ImagesGroupsAndEmbeddedImagesReadBackAsWritten) {
    ShellTempFolder folder;
    std::vector<std::uint8_t> rgba;
    // Gives each of the 30 pixels its own red, green and alpha, so a shifted row, swapped channels
    // or a lost alpha changes the result. The largest red is 29 * 8 = 232, which still fits a
    // byte.
    for (int i = 0; i < 6 * 5; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(i * 8), std::uint8_t(200 - i), 77, std::uint8_t(255 - i)});
    const std::vector<std::uint8_t> png = ImageFiles::PngRgba(6, 5, rgba);
    // The stream is a temporary that is destroyed at the end of this statement. That flushes and
    // closes the file before the builder opens it.
    std::ofstream(folder / "page.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::vector<std::uint8_t> grey(8 * 8, 100);
    const std::vector<std::uint8_t> jpeg = ImageFiles::Jpeg(8, 8, 1, grey, 90);
    std::ofstream(folder / "photo.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    // The order of the pages matters to the checks below: pages 0 to 3 are stored in the file and
    // are matched by index with the expected magic, while page 4 is the external one. Entry 1 and
    // the second group both refer to page 4.
    folder.Write("project.json", R"({
      "header": {"project_name": "Images"},
      "texture_pages": [{"name": "as_is", "image": "page.png"},
                        {"name": "png", "image": "photo.jpg", "store": "png"},
                        {"name": "compact", "image": "page.png", "store": "compact"},
                        {"name": "packed", "image": "page.png", "store": "compact_packed"},
                        {"name": "outside", "image": "page.png", "external": true, "group_index": 3}],
      "texture_entries": [{"page": 0, "x": 1, "y": 2, "width": 3, "height": 2},
                          {"page": 4, "width": 6, "height": 5, "x_offset": 1}],
      "texture_groups": [{"name": "Default", "pages": [0, 1, 2, 3], "sprites": [4]},
                         {"name": "bg", "kind": "dynamic", "folder": "tex", "pages": [4]}],
      "embedded_images": [{"name": "fallbacktexture", "entry": 1}, {"name": "pt_shape_disk", "entry": 0}]
    })");
    const RunResult result = RunBuilder(folder / "project.json" + " " + folder / "game.win");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(Load(ReadBytes(folder / "game.win"))) << AllText();

    ASSERT_EQ(g_DataFileState.texturePageIds.size(), 5u);
    const char* const magic[] = {"\x89PNG", "\x89PNG", "fioq", "2zoq"};
    // Stops before the fifth page, which is external and has no stored blob to decode.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TextureRecord* r = GR_Texture_GetRecord(g_DataFileState.texturePageIds[i]);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->native, nullptr);
        ASSERT_NE(r->native->sourceBlob, nullptr);
        EXPECT_EQ(std::memcmp(r->native->sourceBlob, magic[i], 4), 0);
        const std::uint8_t* px = nullptr;
        int w = 0, h = 0;
        // The decoder hands back a pixel buffer that the caller has to give to GR_ImageFree. That
        // is why both this buffer and the one decoded from the JPEG are released below.
        ASSERT_TRUE(GR_ImageDecode(r->native->sourceBlob, r->native->sourceLength, false, &px, &w, &h));
        EXPECT_EQ(r->width, w);
        if (i == 1) {
            // The JPEG re-encoded as PNG keeps the JPEG decoder's pixels exactly.
            const std::uint8_t* want = nullptr;
            int jw = 0, jh = 0;
            ASSERT_TRUE(GR_ImageDecode(jpeg.data(), std::uint32_t(jpeg.size()), false, &want, &jw, &jh));
            EXPECT_EQ(std::memcmp(px, want, 8 * 8 * 4), 0);
            GR_ImageFree(want);
        } else {
            // The three PNG pages, whatever their store, must give the same 6 * 5 * 4 = 120 bytes
            // back, since none of their formats may lose anything.
            EXPECT_EQ(std::vector<std::uint8_t>(px, px + rgba.size()), rgba);
        }
        GR_ImageFree(px);
    }
    const TextureRecord* outside = GR_Texture_GetRecord(g_DataFileState.texturePageIds[4]);
    // An external page has no native texture after loading, but its width is already known from
    // the record, so entries on it can be used. Its place in the group's files comes from
    // group_index, and its group from the list that names page 4.
    EXPECT_EQ(outside->native, nullptr);
    EXPECT_EQ(outside->width, 6);
    EXPECT_EQ(outside->groupPage, 3);
    EXPECT_EQ(outside->group, 1);

    ASSERT_EQ(TextureGroup_Count(), 2);
    EXPECT_EQ(TextureGroup_Get(0)->pages.size(), 4u);
    // The description lists page indices, while a loaded group holds the runner's texture ids. The
    // two must be translated through texturePageIds and aren't interchangeable.
    EXPECT_EQ(TextureGroup_Get(0)->pages[1], g_DataFileState.texturePageIds[1]);
    EXPECT_EQ(TextureGroup_Get(0)->sprites, std::vector<std::int32_t>{4});
    EXPECT_EQ(TextureGroup_Get(1)->kind, 1);
    EXPECT_EQ(TextureGroup_Get(1)->folder, "tex");
    // The description gives this group a folder but no extension, so this value is filled in
    // without it.
    EXPECT_EQ(TextureGroup_Get(1)->extension, ".png");

    const TexturePageEntry* fallback = EmbeddedImage_Find("fallbacktexture", false);
    ASSERT_NE(fallback, nullptr);
    // This is entry 1, which lies on the external page 4. Its drawn width isn't given in the
    // description and takes the entry's width, 6.
    EXPECT_EQ(fallback->xOffset, 1);
    EXPECT_EQ(fallback->drawnWidth, 6);
    EXPECT_EQ(fallback->texture, std::int16_t(g_DataFileState.texturePageIds[4]));
    EXPECT_EQ(EmbeddedImage_FallbackTexture(), g_DataFileState.texturePageIds[4]);
    // With true as the second argument the short name is enough: "disk" finds the image called
    // pt_shape_disk. The lookup above passes false with the full name.
    const TexturePageEntry* disk = EmbeddedImage_Find("disk", true);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->x, 1);
    EXPECT_EQ(disk->pageHeight, 2);
}

// Sprites over texture entries (with an empty slot between), a shader from two GLSL files and a
// font of solid boxes: the runner finds each under its name with the metrics the description gave.
TEST_F(BuilderProgram, SpritesShadersAndSolidFontsReadBackAsWritten) {
    ShellTempFolder folder;
    folder.Write("page.raw", RawImage(4, 4));
    folder.Write("tint.vsh",
                 "#version 330\nin vec3 in_Position;\nvoid main() { gl_Position = vec4(in_Position, 1.0); }\n");
    folder.Write("tint.fsh", "#version 330\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n");
    folder.Write("project.json", R"({
      "header": {"project_name": "Parts"},
      "texture_pages": [{"name": "page0", "image": "page.raw"}],
      "texture_entries": [{"page": 0, "width": 4, "height": 4}, {"page": 0, "x": 2, "width": 2, "height": 2}],
      "sprites": [{"name": "spr_whole", "width": 4, "height": 4, "frames": [0]},
                  null,
                  {"name": "spr_part", "width": 4, "height": 4, "origin_x": 2, "origin_y": 1,
                   "frames": [1, 0, 1], "bbox": [1, 0, 2, 3], "mask": "box"}],
      "shaders": [null, {"name": "sh_tint", "vertex": "tint.vsh", "pixel": "tint.fsh", "attributes": ["in_Position"],
                         "globals": true}],
      "fonts": [{"name": "fnt_box", "solid": [10, 20, 15]}]
    })");
    const RunResult result = RunBuilder(folder / "project.json" + " " + folder / "game.win");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    ASSERT_TRUE(Load(ReadBytes(folder / "game.win"))) << AllText();

    // The empty slot counts as one of the three, so spr_part keeps number 2 and references by
    // number stay valid.
    EXPECT_EQ(Sprite_DataFileCount(), 3);
    EXPECT_FALSE(Sprite_Exists(1));
    struct SpriteRow {
        const char* name;
        int frames;
        SpriteCollisionBounds bounds;
    };
    // The bounds are left, top, right, bottom, then the origin. spr_whole gives no box and gets
    // its full area, whose inclusive right and bottom are 4 - 1 = 3. spr_part uses entry 1 twice,
    // and each use counts as a frame, which makes 3.
    for (const SpriteRow& row :
         {SpriteRow{"spr_whole", 1, {0, 0, 3, 3, 0, 0}}, SpriteRow{"spr_part", 3, {1, 0, 2, 3, 2, 1}}}) {
        SCOPED_TRACE(row.name);
        const int id = Sprite_Find(row.name);
        ASSERT_GE(id, 0);
        EXPECT_EQ(Sprite_GetFrameCount(id), row.frames);
        SpriteCollisionBounds b;
        ASSERT_TRUE(Sprite_GetCollisionBounds(id, &b));
        // Comparing the six values as one vector prints all of them when any differs.
        EXPECT_EQ(std::vector<float>({b.left, b.top, b.right, b.bottom, b.originX, b.originY}),
                  std::vector<float>({row.bounds.left, row.bounds.top, row.bounds.right, row.bounds.bottom,
                                      row.bounds.originX, row.bounds.originY}));
    }

    // An empty slot keeps the shader after it at its number.
    const int shader = Shader_FindByName("sh_tint");
    ASSERT_EQ(shader, 1);
    EXPECT_EQ(Shader_Get(0), nullptr);
    const CShader* record = Shader_Get(shader);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->attributes.size(), 1u);
    EXPECT_STREQ(record->attributes[0], "in_Position");

    const int font = Font_Find("fnt_box");
    ASSERT_GE(font, 0);
    // The three numbers of a solid font are advance, height and ink height. The first becomes the
    // advance of a glyph such as 'A', and the second, not the ink height of 15, becomes the line
    // height.
    EXPECT_EQ(Font_Data(font)->GetAdvance('A'), 10);
    EXPECT_EQ(Font_Data(font)->GetLineHeight(), 20);
    // The fixture's teardown frees the game data, not the font and shader tables.
    Font_ReleaseAll();
    Shader_FreeAll();
}

} // namespace
