/*
 * Checks the path and text helpers, which work on strings: tables of inputs go through the
 * separator conversions, splitting and normalising, then come joining and the UTF-8 and UTF-16
 * conversions. Both separators are accepted on input, whichever form comes out. The two halves
 * meet in Join, whose length limit is counted in UTF-16 units although the paths are held as
 * UTF-8.
 */
#include "Host/Base/Text.h"
#include "Host/FS/Path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Host;

TEST(HostPath, RunnerAndSystemForms) {
    struct Case {
        const char* in;
        const char* system;
        const char* runner;
        const char* folder;
        const char* file;
        bool absolute;
    };
    // Folder and file together give back the input unchanged: the folder keeps its last separator
    // and its mixed slashes, so "/home/ann\mixed/x.json" splits into "/home/ann\mixed/" and
    // "x.json". A bare name has an empty folder.
    const Case cases[] = {
        {"\\home\\ann\\notes.txt", "/home/ann/notes.txt", "\\home\\ann\\notes.txt", "\\home\\ann\\", "notes.txt", true},
        {"/home/ann\\mixed/x.json", "/home/ann/mixed/x.json", "\\home\\ann\\mixed\\x.json", "/home/ann\\mixed/",
         "x.json", true},
        {"temp\\a.zip", "temp/a.zip", "temp\\a.zip", "temp\\", "a.zip", false},
        {"name", "name", "name", "", "name", false},
        {"", "", "", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Path::ToSystem(c.in), c.system) << c.in;
        EXPECT_EQ(Path::ToRunner(c.in), c.runner) << c.in;
        EXPECT_EQ(Path::FolderOf(c.in), c.folder) << c.in;
        EXPECT_EQ(Path::FileNameOf(c.in), c.file) << c.in;
        EXPECT_EQ(Path::IsAbsolute(c.in), c.absolute) << c.in;
    }
}

TEST(HostPath, NormaliseIsLexical) {
    // A separator at the end is kept, and doubled ones become one. A relative path that cancels
    // out becomes "./" and not "/", which would turn it into the root. In "a/b/../../.." two steps
    // up cancel a and b, and the third stays as "..".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c", "/a/c"},
        {"\\a\\.\\b\\\\c\\", "/a/b/c/"},
        {"/../x", "/x"},       // never above the root
        {"a/../../x", "../x"}, // a relative path keeps what it cannot resolve
        {"/a/b/..", "/a"},
        {"./", "./"},
        {".", "."},
        {"/", "/"},
        {"missing/dir/../file", "missing/file"}, // targets need not exist
        {"a/b/../../..", ".."},
        {"../../a/../b", "../../b"},
        {"a/../", "./"},
        {"/a/../../b/", "/b/"},
        {"//a//..//b", "/b"},
    };
    // Longer than any result in the table, so text left over from an earlier use of the buffer
    // would show up in the comparison.
    std::string reused = "/some/longer/text/left/from/an/earlier/call/in/the/buffer";
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(Path::Normalise(in), out) << in;
        Path::NormaliseInto(reused, in);
        EXPECT_EQ(reused, out) << in << " into a used buffer";
    }
    EXPECT_EQ(Path::FullPath("/x/../y"), "/y");
    EXPECT_TRUE(Path::IsAbsolute(Path::FullPath("rel\\file.txt")));
}

TEST(HostPath, JoinKeepsTheWindowsLengthLimitInUtf16Units) {
    std::string out;
    // The joined path is normalised too: "/save/../data/f.txt" comes out as "/data/f.txt". A
    // folder that already ends in a separator gets no second one.
    ASSERT_TRUE(Path::Join(out, "\\save\\", "..\\data\\f.txt"));
    EXPECT_EQ(out, "/data/f.txt");
    ASSERT_TRUE(Path::Join(out, "/save", "f"));
    EXPECT_EQ(out, "/save/f");
    // 251 units here, one more for the separator and 7 for the name make 259, the longest path
    // accepted. One more character is refused, and the output string then keeps its old text.
    const std::string folder = "/" + std::string(250, 'a');
    EXPECT_TRUE(Path::Join(out, folder, "1234567")); // 259 units
    out = "kept";
    EXPECT_FALSE(Path::Join(out, folder, "12345678")); // 260 units
    EXPECT_EQ(out, "kept");
    // Three bytes of UTF-8 but one UTF-16 unit each: the limit counts units, not bytes.
    std::string euros;
    // 200 signs are 600 bytes but 200 units, so with the leading slash the path has 201 and fits.
    for (int i = 0; i < 200; ++i) euros += "\xe2\x82\xac";
    EXPECT_TRUE(Path::Join(out, "/", euros));
}

TEST(HostText, ConvertsBothWaysWithSurrogatePairs) {
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a, e-acute, euro, emoji
    const std::u16string wide = Utf8ToUtf16(text);
    // The emoji is U+1F600: less 0x10000 it is 0xF600, whose upper ten bits (0x3D) give D83D and
    // lower ten (0x200) DE00. The ten bytes of text thus make five units.
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(Utf16ToUtf8(wide), text);
    EXPECT_EQ(Utf16Length(text), 5u);
}

TEST(HostText, TruncationNeverSplitsACharacter) {
    const std::string text = "ab\xf0\x9f\x98\x80"
                             "c";
    // A third unit would be D83D alone, half a character, so the result stops at two units.
    EXPECT_EQ(Utf8ToUtf16(text, 3), u"ab"); // the pair does not fit in one unit
    EXPECT_EQ(Utf8ToUtf16(text, 4).size(), 4u);
    EXPECT_EQ(Utf8TruncateUnits(text, 3), "ab");
    EXPECT_EQ(Utf8TruncateUnits(text, 4), "ab\xf0\x9f\x98\x80");
    EXPECT_EQ(Utf8TruncateUnits(text, 100), text);
}

TEST(HostText, MalformedInputBecomesReplacementCharacters) {
    // The literal is split so that the "a" is not read as a further digit of the hex escape.
    EXPECT_EQ(Utf8ToUtf16("\xff"
                          "a"),
              (std::u16string{0xFFFD, u'a'}));
    EXPECT_EQ(Utf8ToUtf16("\xe2\x82"), (std::u16string{0xFFFD, 0xFFFD}));  // cut short at the end
    EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), (std::u16string{0xFFFD}));          // overlong
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xef\xbf\xbdx"); // lone surrogate
}

} // namespace
