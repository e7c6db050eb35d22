// Fonts read from the FONT chunk the builder writes: the glyph table as built, both entry layouts,
// the fallback character, the table's ids and names, and refusals of damaged chunks.
#include "TextFixture.h"

#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using FontTest = TextFixture;

// The description that the builder filled in serves as the reference, so the expected metrics are
// not written out by hand and follow the face that was rasterised.
TEST_F(FontTest, GlyphTableIsReadAsBuilt) {
    ASSERT_TRUE(LoadFonts(DejaVu("fnt_body", 12)));
    ASSERT_EQ(Font_Count(), 1);
    CFontQF* f = Font_Data(0);
    ASSERT_NE(f, nullptr);
    const qfbuild::FontDesc& built = project.fonts[0];
    EXPECT_STREQ(Font_GetName(0), "fnt_body");
    EXPECT_STREQ(f->GetFontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(f->GetSize(), 12.0f);
    EXPECT_EQ(f->lineHeight, built.lineHeight);
    EXPECT_EQ(f->ascender, built.ascender);
    ASSERT_EQ(f->glyphCount, int(built.glyphs.size()));
    for (const qfbuild::FontGlyphDesc& g : built.glyphs) {
        const FontGlyph* r = f->FindGlyph(g.ch, false);
        ASSERT_NE(r, nullptr) << g.ch;
        // A missing character can come back as the fallback box, so a non-null glyph alone does
        // not prove that the entry was read; the code has to match too.
        EXPECT_EQ(r->ch, g.ch);
        EXPECT_EQ(r->shift, g.shift) << g.ch;
        EXPECT_EQ(r->w, g.w) << g.ch;
        EXPECT_EQ(r->kerningCount, int(g.kerning.size())) << g.ch;
    }
    ASSERT_NE(f->pageEntry, nullptr);
    EXPECT_GE(f->TextureId(), 0);
    EXPECT_EQ(Font_Find("fnt_body"), 0);
    // The lookup by name is case-sensitive and gives -1 for no match. The name of -1 is in turn a
    // placeholder text and not null.
    EXPECT_EQ(Font_Find("FNT_BODY"), -1);
    EXPECT_STREQ(Font_GetName(-1), "<undefined>");
}

TEST_F(FontTest, OlderEntriesHaveNoAscenderAndTheTallestGlyphAsLineHeight) {
    // 16 selects the older entry layout. The project still asks for an SDF spread, which checks
    // that the font read back does not claim SDF from a field its entry lacks.
    ASSERT_TRUE(LoadFonts(DejaVu("fnt_old", 12, R"(, "sdf_spread": 4)"), 16));
    CFontQF* f = Font_Data(0);
    ASSERT_NE(f, nullptr);
    int tallest = 0;
    // The older entry has no line height to compare with, so the expected value is worked out from
    // the built glyph heights.
    for (const qfbuild::FontGlyphDesc& g : project.fonts[0].glyphs) tallest = std::max<int>(tallest, g.h);
    EXPECT_EQ(f->lineHeight, tallest);
    EXPECT_EQ(f->ascender, 0);
    EXPECT_FALSE(f->IsSDFEnabled());
}

TEST_F(FontTest, MissingCharactersFallBackToTheBoxWhenTheFontHasIt) {
    ASSERT_TRUE(LoadFonts(DejaVu("fnt", 12)));
    CFontQF* f = Font_Data(0);
    const FontGlyph* box = f->FindGlyph(9647, false);
    ASSERT_NE(box, nullptr) << "DejaVu Sans has U+25AF";
    // The same pointer is expected, not just an equal glyph: the fallback hands out the font's own
    // box entry.
    EXPECT_EQ(f->FindGlyph(0x4E2D, false), box);
    EXPECT_EQ(f->FindGlyph(0x1F600, false), box) << "code points above 0xFFFF have no glyph of their own";
    // The default font has no box: a missing character has no glyph.
    CFontQF* d = Font_Default();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FindGlyph(0x4E2D, false), nullptr);
    // These numbers pin the built-in font's metrics, so a change to its table shows up here.
    EXPECT_EQ(d->glyphCount, 96);
    EXPECT_EQ(d->GetLineHeight(), 21);
    EXPECT_EQ(d->GetAdvance('W'), 9);
}

TEST_F(FontTest, DeletedSlotsStayAndAreNeverReused) {
    // The two fonts take ids 0 and 1. After font 0 is deleted the count is still 2, so id 1 keeps
    // its meaning, and code that walks the table must skip the empty slot as Font_CollectIds does.
    ASSERT_TRUE(LoadFonts(DejaVu("a", 10) + "," + DejaVu("b", 11)));
    EXPECT_TRUE(Font_Delete(0));
    EXPECT_FALSE(Font_Delete(0));
    EXPECT_EQ(Font_Count(), 2);
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_EQ(Font_Find("a"), -1);
    std::vector<std::int32_t> ids;
    Font_CollectIds(&ids);
    EXPECT_EQ(ids, std::vector<std::int32_t>{1});
    // Restoring a deleted data-file font brings back nothing that was freed.
    Font_RestoreDataFileFont(0);
    EXPECT_FALSE(Font_Exists(0));
}

// A FONT chunk from the builder, damaged in one place, is refused whole with a line that says why.
struct DamageCase {
    const char* name;
    // GoogleTest prints a parameter through this function when a case fails; without it the struct
    // would appear as raw bytes.
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
    int version;
    // Changes the image in place. The second argument is where the chunk's data begins, after its
    // tag and length.
    std::function<void(std::vector<std::uint8_t>&, std::size_t chunk)> damage;
    // Text that must turn up exactly once on the console. Several cases give only the reason and
    // not the start of the line.
    const char* message;
};

// Walks the chunks from offset 8, past the header of the file as a whole. Each chunk is a 4-byte
// tag, a 4-byte length and the data; the result is the position of the data. 0 means not found and
// cannot be mistaken for a hit, since the first possible data position is 16.
std::size_t ChunkAt(const std::vector<std::uint8_t>& image, const char* tag) {
    for (std::size_t at = 8; at + 8 <= image.size();) {
        std::uint32_t length;
        std::memcpy(&length, image.data() + at + 4, 4);
        if (std::memcmp(image.data() + at, tag, 4) == 0) return at + 8;
        // The length does not count the tag and length fields, hence the extra 8: a chunk at 8
        // with 100 bytes of data is followed by one at 116.
        at += 8 + length;
    }
    return 0;
}
// memcpy is used because the position need not be aligned. Nothing is checked here: the caller
// must leave four bytes at that position.
void Put32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v) {
    std::memcpy(image.data() + at, &v, 4);
}
std::uint32_t Get32(const std::vector<std::uint8_t>& image, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, image.data() + at, 4);
    return v;
}

// The text fixture supplies the project and the console, the second base the damage case.
class FontDamageTest : public TextFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(FontDamageTest, IsRefusedWithItsReason) {
    const DamageCase& c = GetParam();
    // The range stops at 40 to keep the font small. The project is parsed and built here step by
    // step, because the damage has to happen between building the image and loading it.
    const std::string json =
        R"({ "header": { "project_name": "t" }, "fonts": [)" + DejaVu("fnt", 10, R"(, "last": 40)") + "] }";
    std::string error;
    ASSERT_TRUE(qfbuild::Project_Parse(json, "t.json", ".", project, error)) << error;
    // The version decides which entry layout the builder writes, so it is set before the build;
    // the offsets in each case hold for that layout only.
    project.header.version = std::uint8_t(c.version);
    std::vector<std::uint8_t> image = qfbuild::Project_Build(project);
    const std::size_t chunk = ChunkAt(image, "FONT");
    // Stops here when there is no chunk, since the damage would otherwise be written near the
    // start of the image.
    ASSERT_NE(chunk, 0u);
    c.damage(image, chunk);
    test_support::ChunkLoad_Run(image);
    EXPECT_EQ(Font_Count(), 0);
    EXPECT_EQ(console.Count(c.message), 1) << console.text;
}

// At the chunk's data lies the font count, and at +4 the file position of the first font's entry,
// so most cases read that pointer and add a field offset. The glyph count sits at +56 in the
// version 17 entry but at +40 in version 16. Positions such as 0xFFFFFFF0 also test the range
// check itself: adding 16 to it in 32 bits gives 0, which would look like a position inside the
// file.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontDamageTest,
    ::testing::Values(DamageCase{"CountBeyondChunk", 17, [](auto& im, std::size_t c) { Put32(im, c, 1000000); },
                                 "FONT: the list of 1000000 fonts runs past the chunk"},
                      DamageCase{"EntryOutsideFile", 17, [](auto& im, std::size_t c) { Put32(im, c + 4, 0xFFFFFF00u); },
                                 "FONT: font 0 cannot be read: it lies outside the data file"},
                      DamageCase{"GlyphCountBeyondFile", 17,
                                 [](auto& im, std::size_t c) { Put32(im, Get32(im, c + 4) + 56, 0x40000000u); },
                                 "its glyph list runs past the data file"},
                      DamageCase{"OldGlyphCountBeyondFile", 16,
                                 [](auto& im, std::size_t c) { Put32(im, Get32(im, c + 4) + 40, 0x40000000u); },
                                 "its glyph list runs past the data file"},
                      DamageCase{"GlyphOutsideFile", 17,
                                 [](auto& im, std::size_t c) { Put32(im, Get32(im, c + 4) + 60, 0xFFFFFFF0u); },
                                 "a glyph lies outside the data file"},
                      DamageCase{"KerningBeyondFile", 17,
                                 [](auto& im, std::size_t c) {
                                     // Two pointers are followed: from the chunk to the font
                                     // entry, then from +60 in that entry to its first glyph. The
                                     // glyph's kerning count is a 16-bit field at +16, so only two
                                     // bytes are written and 32767 is its largest positive value.
                                     const std::uint32_t glyph = Get32(im, Get32(im, c + 4) + 60);
                                     const std::int16_t many = 32767; // far more pairs than the rest of the file holds
                                     std::memcpy(im.data() + glyph + 16, &many, 2);
                                 },
                                 "a glyph's kerning pairs run past the data file"},
                      DamageCase{"InfiniteScale", 17,
                                 [](auto& im, std::size_t c) { Put32(im, Get32(im, c + 4) + 36, 0x7F800000u); },
                                 "its size or scale is not a usable number"},
                      DamageCase{"SizeNotANumber", 17,
                                 [](auto& im, std::size_t c) { Put32(im, Get32(im, c + 4) + 8, 0x7FC00000u); },
                                 "its size or scale is not a usable number"},
                      DamageCase{"PageEntryOutsideFile", 17,
                                 [](auto& im, std::size_t c) { Put32(im, Get32(im, c + 4) + 28, 0xFFFFFFF0u); },
                                 "its texture page entry lies outside the data file"}),
    [](const ::testing::TestParamInfo<DamageCase>& i) { return std::string(i.param.name); });

} // namespace

namespace {
// The FONT reader's fuzz seeds: a layout byte, the FONT chunk's position, then a data file the
// builder wrote. QF_WRITE_FUZZ_SEEDS=<folder> writes them again.
TEST_F(FontTest, WriteFuzzSeeds) {
    // Without the variable the test is skipped, so an ordinary run writes no files.
    const char* folder = std::getenv("QF_WRITE_FUZZ_SEEDS");
    if (!folder) GTEST_SKIP() << "QF_WRITE_FUZZ_SEEDS not set";
    // One seed for each entry layout, so that fuzzing starts from valid input on both reading
    // paths.
    for (int version : {16, 17}) {
        const std::string json = R"({ "header": { "project_name": "t" }, "fonts": [)" +
                                 DejaVu("a", 10, R"(, "first": 60, "last": 90)") + "," +
                                 DejaVu("b", 8, R"(, "first": 86, "last": 90, "sdf_spread": 3)") + "] }";
        std::string error;
        ASSERT_TRUE(qfbuild::Project_Parse(json, "t.json", ".", project, error)) << error;
        project.header.version = std::uint8_t(version);
        const std::vector<std::uint8_t> image = qfbuild::Project_Build(project);
        const std::uint32_t chunk = std::uint32_t(ChunkAt(image, "FONT"));
        // The layout byte is 1 for version 17 and 0 for version 16.
        std::vector<std::uint8_t> seed = {std::uint8_t(version == 17 ? 1 : 0)};
        // The position counts from the start of the image and not of the seed. With one layout
        // byte and four position bytes in front, the chunk's data lies at chunk + 5 in the seed
        // file.
        seed.insert(seed.end(), reinterpret_cast<const std::uint8_t*>(&chunk),
                    reinterpret_cast<const std::uint8_t*>(&chunk) + 4);
        seed.insert(seed.end(), image.begin(), image.end());
        std::ofstream(std::string(folder) + "/seed-v" + std::to_string(version), std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
    }
}
} // namespace

namespace {
// A file that cannot be opened gives an empty vector and no error, so a caller has to check the
// size before it relies on the bytes.
std::vector<std::uint8_t> ReadSeed(const char* name) {
    std::ifstream in(std::string(QF_FONT_SEEDS) + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A tiny face (space, A, V and one kerning pair) read from memory: the glyph table holds the
// synthetic space beside the face's own, and the pair A-V from the raw 'kern' table.
TEST_F(FontTest, OutlineFaceGivesGlyphsAndKerningPairs) {
    const std::vector<std::uint8_t> bytes = ReadSeed("seed-tiny.ttf");
    ASSERT_FALSE(bytes.empty());
    // The font is returned to the test and not looked up in the table, so each test that makes one
    // this way deletes it at the end.
    CFontQF* f = Font_CreateFromBytes("tiny.ttf", bytes.data(), bytes.size(), 30, 32, 127);
    ASSERT_TRUE(f->valid) << console.text;
    EXPECT_TRUE(f->HasGlyphCache());
    EXPECT_EQ(f->glyphCount, 4) << "the synthetic space, the face's space, A and V";
    // 86 is 'V', the highest code this face maps, although the range asked for ran to 127.
    EXPECT_EQ(f->GetLast(), 86);
    const FontGlyph* v = f->FindGlyph('V', false);
    ASSERT_NE(v, nullptr);
    // A pair is kept with its right-hand glyph: V holds the entry, and its other field names the A
    // that comes before it.
    ASSERT_EQ(v->kerningCount, 1);
    EXPECT_EQ(v->Pairs()[0].other, 'A');
    EXPECT_LT(v->Pairs()[0].amount, 0);
    // Text is passed as 32-bit code points closed by a zero.
    const std::uint32_t av[] = {'A', 'V', 0};
    // The pair's amount is negative, so the line is narrower than the two advances together.
    // Leaving kerning out of the width would fail here.
    EXPECT_EQ(f->GetLineWidth(av, 0), f->GetAdvance('A') + f->GetAdvance('V') + v->Pairs()[0].amount);
    // The space is looked up as the synthetic glyph in slot 0, and the face's own space in slot 1
    // has to advance by the same amount, so it makes no difference to the layout which of them is
    // used.
    EXPECT_EQ(f->GetAdvance(32), f->glyphs[0]->shift);
    EXPECT_EQ(f->glyphs[0]->shift, f->glyphs[1]->shift);
    delete f;
}

// The face's file with a subtable header of length 0 after the 'kern' table's pairs: the tables
// after it move along, the directory names the new offsets and length.
std::vector<std::uint8_t> WithEmptyKernSubtable(const std::vector<std::uint8_t>& font) {
    // Font files store numbers with the high byte first, so values are put together byte by byte
    // and do not depend on the host's byte order.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(font[at]) << 24 | font[at + 1] << 16 | font[at + 2] << 8 | font[at + 3];
    };
    auto put32 = [](std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
    };
    // The table count is a 16-bit number at byte 4. The header takes 12 bytes and each directory
    // entry 16, so with 10 tables the first table's data would start at 172.
    const std::size_t tables = std::size_t(font[4] << 8 | font[5]), body = 12 + 16 * tables;
    // The header and directory are copied first, to reserve their room; offsets and lengths are
    // then overwritten in place as each table is appended.
    std::vector<std::uint8_t> out(font.begin(), font.begin() + std::ptrdiff_t(body));
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + 16 * i;
        const std::uint32_t offset = u32(entry + 8), length = u32(entry + 12);
        std::vector<std::uint8_t> data(font.begin() + offset, font.begin() + offset + length);
        // The six bytes are a subtable header of three 16-bit fields: version 0, length 0 and
        // coverage 1. They go after the existing data, so the real pairs are met first.
        if (std::memcmp(&font[entry], "kern", 4) == 0) data.insert(data.end(), {0, 0, 0, 0, 0, 1});
        // The output's current size is where this table is about to be placed, so it must be read
        // before the insert below.
        put32(out, entry + 8, std::uint32_t(out.size()));
        // The length is recorded before padding, so the directory gives the table's real size.
        put32(out, entry + 12, std::uint32_t(data.size()));
        // Pads with zeros to a multiple of four, as font tables are aligned: 30 bytes become 32.
        // The directory's end is a multiple of four as well, so each table starts aligned.
        data.resize((data.size() + 3) / 4 * 4);
        out.insert(out.end(), data.begin(), data.end());
    }
    return out;
}

// A walk that moves on by the subtable's length would stay in place forever on a length of 0. The
// test has to finish, and the pair read before that point has to survive exactly once.
TEST_F(FontTest, AKerningSubtableOfLengthZeroEndsTheWalk) {
    const std::vector<std::uint8_t> bytes = WithEmptyKernSubtable(ReadSeed("seed-tiny.ttf"));
    ASSERT_GT(bytes.size(), 100u);
    CFontQF* f = Font_CreateFromBytes("tiny.ttf", bytes.data(), bytes.size(), 30, 32, 127);
    ASSERT_TRUE(f->valid) << console.text;
    const FontGlyph* v = f->FindGlyph('V', false);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->kerningCount, 1);
    EXPECT_EQ(v->Pairs()[0].other, 'A');
    delete f;
}
} // namespace

namespace {
TEST_F(FontTest, InfoAndTextureBuiltinsDescribeTheFont) {
    ASSERT_TRUE(LoadFonts(DejaVu("fnt", 12, R"(, "first": 65, "last": 66)")));
    const RValue info = CallText("font_get_info", {Num(0)});
    // The kind is asserted and not just expected, because the object pointer is read right after
    // it.
    ASSERT_EQ(info.Kind(), unsigned(VALUE_OBJECT));
    ZDObjectBase* o = info.pObject;
    EXPECT_EQ(o->FindMember("size")->AsReal(), 12);
    EXPECT_FALSE(o->FindMember("freetype")->ToBool());
    EXPECT_EQ(o->FindMember("effectParams")->pObject->FindMember("glowEnd")->AsReal(), 32);
    ZDObjectBase* glyphs = o->FindMember("glyphs")->pObject;
    const FontGlyph* a = Font_Data(0)->FindGlyph('A', false);
    // Glyphs are members named by the character itself, so 'A' is found under "A" and not under
    // 65.
    ASSERT_NE(glyphs->FindMember("A"), nullptr);
    EXPECT_EQ(glyphs->FindMember("A")->pObject->FindMember("shift")->AsReal(), a->shift);
    // The info gives x as a position on the texture page: the glyph's own x plus the x of the
    // font's page entry.
    EXPECT_EQ(glyphs->FindMember("A")->pObject->FindMember("x")->AsReal(), a->x + Font_Data(0)->pageEntry->x);
    // The page entry covers the whole page: its coordinates are the unit square.
    const RValue uvs = CallText("font_get_uvs", {Num(0), Num(0)});
    ASSERT_EQ(uvs.Kind(), unsigned(VALUE_ARRAY));
    const RValue glyph = CallText("font_cache_glyph", {Num(0), Num('B')});
    ASSERT_EQ(glyph.Kind(), unsigned(VALUE_OBJECT));
    // font_cache_glyph is compared with the glyph's own y, with no page offset added, unlike the x
    // in the info above.
    EXPECT_EQ(glyph.pObject->FindMember("y")->AsReal(), Font_Data(0)->FindGlyph('B', false)->y);
    // A dead font: the error, and the result stays as it was.
    const RValue none = CallText("font_get_texture", {Num(5)});
    EXPECT_EQ(none.Kind(), unsigned(VALUE_UNDEFINED));
    EXPECT_EQ(console.Count("trying to get texture from non-existing font"), 1) << console.text;
    EXPECT_EQ(CallText("font_get_info", {Num(5)}).Kind(), unsigned(VALUE_UNDEFINED));
}
} // namespace
