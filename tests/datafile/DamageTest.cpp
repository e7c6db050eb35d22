// Damaged copies of small builder-made files (support/SmallDataFiles.h), read by every chunk
// reader through both passes: each kind of damage ends in a report line and nothing else, with no
// read outside the image (the sanitizer configuration checks) and no allocation beyond the file.
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/DataFileImage.h"
#include "support/ChunkLoad.h"
#include "support/SmallDataFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copying with memcpy lets a word be read at any offset, aligned or not, in the host's byte order.
// Nothing checks the offset, so at + 4 must not exceed the size.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}
// Overwrites four bytes in place, so the size and every other offset stay as they were. That is
// what lets a test damage one field alone.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    std::memcpy(&b[at], &v, 4);
}
// The offset of a chunk's data (after its tag and length), or 0.
std::size_t ChunkData(const Bytes& b, const char* tag) {
    // Steps over tag, length and data, starting after the 8 bytes of FORM and its length. The walk
    // trusts the lengths it reads, so a test must look up its offsets before it damages any chunk
    // length.
    for (std::size_t at = 8; at + 8 <= b.size(); at += 8 + Get32(b, at + 4))
        if (std::memcmp(&b[at], tag, 4) == 0) return at + 8;
    // 0 cannot be mistaken for a hit: the first chunk's data can begin no earlier than offset 16.
    return 0;
}
void FixFormLength(Bytes& b) {
    // The length at offset 4 counts what follows the first 8 bytes, so a 100-byte file stores 92.
    // A copy that was cut or extended needs it rewritten to agree with its new size.
    Put32(b, 4, std::uint32_t(b.size() - 8));
}

// Answers a copy, so damage done by one test never reaches the next. An unknown name is recorded
// as a failure but does not stop the caller, which goes on with empty bytes.
Bytes Small(const std::string& name) {
    for (const test_support::SmallFile& f : test_support::SmallDataFiles())
        if (f.name == name) return f.bytes;
    ADD_FAILURE() << "no small file " << name;
    return {};
}

// Fixture that sends the loader's output to consoles of its own, so a test can judge a load by the
// report lines Load answers.
class DamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        redirect.To(g_DebugConsole, &debug);
        redirect.To(g_OutputConsole, &quiet);
        redirect.To(g_StartupLogConsole, &quiet);
        // The previous setting is kept so that TearDown can put it back for tests outside this
        // fixture.
        suppress = g_ErrorSuppress;
        g_ErrorSuppress = true;
    }
    void TearDown() override {
        // The loaded data is freed while the consoles are still redirected, so whatever is printed
        // on the way stays in the test's consoles.
        test_support::ChunkLoad_Free();
        g_ErrorSuppress = suppress;
        redirect.Restore();
    }
    // Loads the bytes; answers the "Chunk ..." report lines printed on the way.
    std::string Load(const Bytes& bytes) {
        // Each load starts with an empty log; otherwise reports from an earlier load in the same
        // test would count again.
        debug.text.clear();
        test_support::ChunkLoad_Run(bytes);
        std::string lines;
        std::size_t at = 0;
        // A match may start in the middle of a line: "unknown Chunk ABCD" is kept from "Chunk" on,
        // while "Process Chunk: GEN8" has a colon where the space must be and is passed over.
        while ((at = debug.text.find("Chunk ", at)) != std::string::npos) {
            const std::size_t end = debug.text.find('\n', at);
            lines += debug.text.substr(at, end - at + 1);
            // The search goes on from the newline, so a line that says "Chunk " twice is still
            // taken once.
            at = end;
        }
        return lines;
    }
    test_support::TestConsole debug;
    DummyConsole quiet;
    // Declared after the two consoles it points at, and therefore destroyed before them.
    test_support::ConsoleRedirect redirect;
    bool suppress = false;
};

TEST_F(DamageTest, TheSmallFilesLoadWithoutReports) {
    for (const test_support::SmallFile& f : test_support::SmallDataFiles()) EXPECT_EQ(Load(f.bytes), "") << f.name;
    // The loop above leaves its last file loaded, so the rooms file is loaded again before its
    // contents are checked.
    Load(Small("rooms"));
    ASSERT_EQ(Room_Count(), 2);
    EXPECT_TRUE(Room_Exists(0));
    EXPECT_EQ(Room_GetAsset(0)->instanceRecords.size(), 3u);
    EXPECT_EQ(Room_GetAsset(0)->layers.count, 5);
    CLayer* assets = Layer_FindByName(Room_GetAsset(0), "la_assets");
    ASSERT_NE(assets, nullptr);
    EXPECT_EQ(assets->count, 7); // two tiles, two sprites, a sequence, a particle system, a text
    int texts = 0;
    // The elements form a linked list of the base type; kind has to be checked before the cast, as
    // only text elements have text and wrap.
    for (CLayerElement* e = assets->first; e; e = e->next)
        if (e->kind == kLayerElementText) {
            ++texts;
            EXPECT_STREQ(static_cast<CLayerTextElement*>(e)->text, "Small text");
            EXPECT_TRUE(static_cast<CLayerTextElement*>(e)->wrap);
        }
    EXPECT_EQ(texts, 1);
}

// One targeted damage per reader: the field, its bad value, the report it gives.
struct TargetedCase {
    // file is a name for Small, and what appears only in failure messages. report is matched as a
    // substring, so a row can leave out an offset that depends on how the file was built.
    const char* file;
    const char* what;
    std::function<void(Bytes&)> damage;
    const char* report;
};

// The first room entry, the first object entry (version 17: lists after 84 bytes and the points).
std::size_t RoomEntry(const Bytes& b) {
    // The chunk's data is a count followed by offsets measured from the start of the file; the
    // word at + 4 is therefore the first entry's offset.
    return Get32(b, ChunkData(b, "ROOM") + 4);
}
std::size_t ObjectEntry(const Bytes& b) {
    return Get32(b, ChunkData(b, "OBJT") + 4);
}
std::size_t ObjectLists(const Bytes& b) {
    const std::size_t e = ObjectEntry(b);
    // The lists follow the shape points, 8 bytes each, counted by the word at 68. With 3 points
    // they begin at e + 84 + 24. Damaging that count moves the answer, so call this first.
    return e + 84 + 8 * Get32(b, e + 68);
}
// The first event entry of the object's step list (event type 3).
std::size_t StepEvent(const Bytes& b) {
    // A count comes first, then one list offset per event type, so type 3 sits at 4 + 12 = 16
    // bytes in.
    const std::size_t list = Get32(b, ObjectLists(b) + 4 + 4 * 3);
    return Get32(b, list + 4);
}

// The bad values sit at different limits. Offset 8 is inside the file but before any chunk's data.
// A count of 0x40000001 times 4 bytes wraps to 4 in 32 bits and would look small. Others reappear
// in decimal in the report: 0x10000000 is 268435456.
const TargetedCase kTargeted[] = {
    {"rooms", "instance count past the chunk", [](Bytes& b) { Put32(b, Get32(b, RoomEntry(b) + 48), 0x40000000); },
     "Chunk ROOM: room 0's instance list at offset"},
    {"rooms", "instance record outside the chunk",
     [](Bytes& b) { Put32(b, Get32(b, RoomEntry(b) + 48) + 4, 0xFFFFFF00); },
     "Chunk ROOM: room 0's instance 0 lies outside the chunk"},
    {"rooms", "creation order count wrapping its byte count",
     [](Bytes& b) { Put32(b, Get32(b, RoomEntry(b) + 56), 0x40000001); },
     "Chunk ROOM: room 0's creation order list at offset"},
    {"rooms", "layer count past the chunk", [](Bytes& b) { Put32(b, Get32(b, RoomEntry(b) + 92), 0x7FFFFFFF); },
     "Chunk ROOM: room \"rm_small\"'s layer list at offset"},
    {"rooms", "room entry outside the chunk", [](Bytes& b) { Put32(b, ChunkData(b, "ROOM") + 4, 8); },
     "Chunk ROOM: room 0 at offset 8 lies outside the chunk"},
    {"rooms", "room list past the chunk", [](Bytes& b) { Put32(b, ChunkData(b, "ROOM"), 0x10000000); },
     "Chunk ROOM: the list of 268435456 rooms runs past the chunk"},
    {"objects", "event entry offset flipped", [](Bytes& b) { Put32(b, Get32(b, ObjectLists(b) + 16) + 4, 0xFFFF0000); },
     "Chunk OBJT: object 0's event entry at offset 4294901760 lies outside the chunk"},
    {"objects", "action offset flipped", [](Bytes& b) { Put32(b, StepEvent(b) + 8, 0x00FFFFFF); },
     "Chunk OBJT: an action record at offset 16777215 lies outside the chunk"},
    {"objects", "shape points past the chunk", [](Bytes& b) { Put32(b, ObjectEntry(b) + 68, 0x10000000); },
     "Chunk OBJT: object 0's 268435456 shape points run past the chunk"},
    {"objects", "parent cycle", [](Bytes& b) { Put32(b, ObjectEntry(b) + 28, 2); },
     "makes a cycle; the link is dropped"},
    {"texture-pages", "entry outside its chunk", [](Bytes& b) { Put32(b, ChunkData(b, "TPAG") + 4, 8); },
     "Chunk TPAG: entry 0 at offset 8 lies outside the chunk"},
    {"texture-pages", "page outside its chunk", [](Bytes& b) { Put32(b, ChunkData(b, "TXTR") + 4, 8); },
     "Chunk TXTR: page 0 at offset 8 lies outside the chunk"},
    {"texture-pages", "page list past the chunk", [](Bytes& b) { Put32(b, ChunkData(b, "TXTR"), 0x3FFFFFFF); },
     "Chunk TXTR: the list of 1073741823 pages runs past the chunk"},
    {"extensions", "package outside its chunk", [](Bytes& b) { Put32(b, ChunkData(b, "EXTN") + 4, 8); },
     "Chunk EXTN: a package at offset 8 lies outside the chunk"},
    {"extensions", "package list past the chunk", [](Bytes& b) { Put32(b, ChunkData(b, "EXTN"), 0x20000000); },
     "Chunk EXTN: the list of 536870912 packages runs past the chunk"},
    {"rooms", "window size overflowing", [](Bytes& b) { Put32(b, ChunkData(b, "GEN8") + 60, 0x7FFFFFFF); },
     "Chunk GEN8: the window size 2147483647 x 480 is out of range"},
};

TEST_F(DamageTest, EachDamagedFieldIsReportedAndSkipped) {
    for (const TargetedCase& c : kTargeted) {
        // Every row damages a fresh copy, because the damage functions follow offsets that must
        // still be intact.
        Bytes b = Small(c.file);
        c.damage(b);
        EXPECT_NE(Load(b).find(c.report), std::string::npos) << c.what << "\n" << debug.text;
    }
}

TEST_F(DamageTest, AParentCycleLeavesEveryParentWalkFinite) {
    Bytes b = Small("objects");
    Put32(b, ObjectEntry(b) + 28, 2); // ob_base's parent: ob_grandchild, whose chain leads back to it
    Load(b);
    for (int i = 0; i < 3; ++i) {
        int steps = 0;
        // The cap of 10 turns a cycle left in the parent links into a failed check instead of an
        // endless loop.
        for (CObject* o = Object_Find(i); o && steps < 10; o = o->parent) ++steps;
        EXPECT_LT(steps, 10) << "object " << i;
    }
}

TEST_F(DamageTest, ATilemapLargerThanItsDataMakesNoElement) {
    Bytes b = Small("rooms");
    // The undamaged load shows that the layer normally has one element, so the zero at the end can
    // only come from the new size.
    Load(b);
    CRoom* room = Room_GetAsset(0);
    ASSERT_NE(room, nullptr);
    CLayer* tilemap = Layer_FindByName(room, "la_tilemap");
    ASSERT_NE(tilemap, nullptr);
    ASSERT_EQ(tilemap->count, 1);
    // Width and height are the second and third words of the type data, 48 bytes into the record.
    const std::size_t record = Get32(b, Get32(b, RoomEntry(b) + 92) + 4 + 4 * 3);
    // 65536 x 65536 is 2 to the power 32, which wraps to 0 in 32-bit arithmetic; a size check done
    // that way would let the tilemap through.
    Put32(b, record + 48 + 4, 0x10000);
    Put32(b, record + 48 + 8, 0x10000);
    EXPECT_NE(Load(b).find("Chunk ROOM: tilemap layer \"la_tilemap\" of 65536 x 65536 cells does not fit its data"),
              std::string::npos);
    // Looked up again because the earlier pointer belongs to the previous load. The layer itself
    // must survive; only its element is dropped.
    tilemap = Layer_FindByName(Room_GetAsset(0), "la_tilemap");
    ASSERT_NE(tilemap, nullptr);
    EXPECT_EQ(tilemap->count, 0);
}

TEST_F(DamageTest, SharedListsCannotMultiplyWhatTheChunkMakes) {
    // Twenty rooms; the first has a layer of 200 instances. Each other room's layer list is made
    // the first room's: every room would make those 200 elements again.
    qfbuild::Project p;
    p.header.projectName = "shared";
    p.hasRooms = true;
    p.rooms.resize(20);
    for (int r = 0; r < 20; ++r) p.rooms[r].name = "rm_" + std::to_string(r);
    qfbuild::LayerDesc layer;
    layer.name = "la_many";
    for (int k = 0; k < 200; ++k) layer.instances.push_back(100001 + k);
    p.rooms[0].layers = {layer};
    Bytes b = qfbuild::Project_Build(p);
    // The file as built gives no report, so the one expected below comes from the sharing alone.
    EXPECT_EQ(Load(b), "");
    const std::size_t data = ChunkData(b, "ROOM");
    const std::uint32_t shared = Get32(b, Get32(b, data + 4) + 92);
    // The word at 92 in a room entry is its layer list offset. With all twenty pointing at one
    // list, an unlimited reader would make 20 x 200 = 4000 elements.
    for (int r = 1; r < 20; ++r) Put32(b, Get32(b, data + 4 + 4 * std::size_t(r)) + 92, shared);
    EXPECT_NE(Load(b).find("Chunk ROOM: its lists hold more entries than its"), std::string::npos);
    int elements = 0;
    for (int r = 0; r < Room_Count(); ++r)
        if (CRoom* room = Room_GetAsset(r))
            for (CLayer* l = room->layers.first; l; l = l->next) elements += l->count;
    // An entry in a list takes at least one 4-byte word, so an honest file cannot describe more
    // elements than its size divided by 4.
    EXPECT_LT(elements, int(b.size() / 4));
}

TEST_F(DamageTest, AnEffectParameterOfAnotherKindStartsItsOwnRun) {
    // The text parameter takes the name of the number parameters before it: its text must not be
    // appended to their floats (nor freed as one of them).
    Bytes b = Small("rooms");
    const std::size_t record = Get32(b, Get32(b, RoomEntry(b) + 92) + 4 + 4 * 4);
    const std::size_t params = record + 48;
    // Parameter records are 12 bytes with the name in the second word; record 3, the text, is
    // given the name of record 1.
    Put32(b, params + 12 * 3 + 4, Get32(b, params + 12 * 1 + 4));
    EXPECT_EQ(Load(b), "");
    CLayer* layer = Layer_FindByName(Room_GetAsset(0), "la_effect");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->effectInfo, nullptr);
    // Four records become three parameters: records 1 and 2 share name and kind and merge into one
    // with two values, while the text stays apart because its kind differs.
    ASSERT_EQ(layer->effectInfo->paramCount, 3);
    EXPECT_STREQ(layer->effectInfo->params[1].name, "g_Amount");
    EXPECT_EQ(layer->effectInfo->params[1].count, 2);
    EXPECT_EQ(layer->effectInfo->params[1].valueKind, 1u);
    EXPECT_STREQ(layer->effectInfo->params[2].name, "g_Amount");
    EXPECT_EQ(layer->effectInfo->params[2].valueKind, 4u);
    EXPECT_STREQ(static_cast<char**>(layer->effectInfo->params[2].values)[0], "text");
}

TEST(DecodeTilesTest, RunsCutShortByTheirDataEndIt) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> packed;
        int expected, produced;
    };
    const std::uint8_t w[4] = {7, 0, 0, 0};
    // Builds packed input from the given head bytes followed by copies of one tile word.
    auto bytes = [&](std::initializer_list<std::uint8_t> head, int words) {
        std::vector<std::uint8_t> out(head);
        for (int k = 0; k < words; ++k) out.insert(out.end(), w, w + 4);
        return out;
    };
    // A literal head gives its count directly, so 0x02 is followed by two words. A repeat head
    // gives one less than its count: 0x81 yields 2 tiles from one word. In the mixed case those 2
    // count, and the literal run of 5 without data adds none.
    const Case cases[] = {
        {"whole literal run", bytes({0x02}, 2), 2, 2},
        {"literal run missing its last word", bytes({0x03}, 2), 3, 0},
        {"repeat run without its word", {0x83}, 4, 0},
        {"repeat run, then a literal run cut short",
         [&] {
             auto v = bytes({0x81}, 1);
             v.push_back(0x05);
             return v;
         }(),
         7, 2},
        {"no data at all", {}, 4, 0},
    };
    for (const Case& c : cases) {
        // One slot more than the decoder may fill holds a marker value; if it changes, the decoder
        // wrote past the expected count.
        std::vector<std::uint32_t> out(std::size_t(c.expected) + 1, 0xAAAAAAAAu);
        EXPECT_EQ(Layer_DecodeTiles(c.packed.data(), c.packed.size(), out.data(), c.expected), c.produced) << c.what;
        EXPECT_EQ(out[std::size_t(c.expected)], 0xAAAAAAAAu) << c.what;
    }
}

TEST_F(DamageTest, GravityOutOfTheIntegerRangeIsClampedNotOverflowed) {
    struct Case {
        float x, y;
        std::int32_t gx, gy;
    };
    // Values beyond the 32-bit range stop at its ends, NaN becomes 0, and ordinary fractions are
    // cut toward zero, so -12.75 gives -12. The minimum is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    for (const Case& c : {Case{3e9f, -3e9f, 2147483647, -2147483647 - 1}, Case{NAN, INFINITY, 0, 2147483647},
                          Case{-12.75f, 9.5f, -12, 9}}) {
        Bytes b = Small("rooms");
        std::memcpy(&b[RoomEntry(b) + 80], &c.x, 4);
        std::memcpy(&b[RoomEntry(b) + 84], &c.y, 4);
        Load(b);
        ASSERT_NE(Room_GetAsset(0), nullptr);
        EXPECT_EQ(Room_GetAsset(0)->gravityX, c.gx) << c.x;
        EXPECT_EQ(Room_GetAsset(0)->gravityY, c.gy) << c.y;
    }
}

// Whole-file damage, each kind applied at every place: the load ends, whatever it reports.
TEST_F(DamageTest, EveryByteFlippedTruncatedOrMadeHugeLoadsToAnEnd) {
    for (const test_support::SmallFile& f : test_support::SmallDataFiles()) {
        // Starting at 8 leaves FORM and its length intact, so the damage falls on the chunks
        // themselves.
        for (std::size_t at = 8; at < f.bytes.size(); ++at) {
            Bytes b = f.bytes;
            b[at] ^= 0xFF;
            Load(b);
        }
        for (std::size_t at = 8; at + 4 <= f.bytes.size(); at += 4)
            for (std::uint32_t huge : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 0x40000001u}) {
                Bytes b = f.bytes;
                Put32(b, at, huge);
                Load(b);
            }
        // A step of 3 shifts the cut against 4-byte words: 8, 11, 14, 17 cover all four positions
        // within a word.
        for (std::size_t cut = 8; cut < f.bytes.size(); cut += 3) {
            Bytes b(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(cut));
            FixFormLength(b);
            Load(b);
        }
    }
}

TEST_F(DamageTest, ChunksZeroedOrGivenTwiceLoadToAnEnd) {
    for (const test_support::SmallFile& f : test_support::SmallDataFiles()) {
        // The walk reads lengths from the undamaged file, so neither altered copy can lead it
        // astray.
        for (std::size_t at = 8; at + 8 <= f.bytes.size(); at += 8 + Get32(f.bytes, at + 4)) {
            const std::uint32_t length = Get32(f.bytes, at + 4);
            Bytes zeroed = f.bytes;
            // Tag and length are kept and only the data is cleared, so the chunk is still found at
            // its place.
            std::memset(&zeroed[at + 8], 0, length);
            Load(zeroed);
            Bytes twice = f.bytes;
            // The second copy goes at the end, which leaves all earlier offsets valid; offsets
            // inside it still point into the first copy. The bytes come from f.bytes because a
            // vector may not insert a range of itself.
            twice.insert(twice.end(), f.bytes.begin() + std::ptrdiff_t(at),
                         f.bytes.begin() + std::ptrdiff_t(at + 8 + length));
            FixFormLength(twice);
            Load(twice);
        }
    }
}

TEST(ChunkSpanTest, BoundsAndBudget) {
    std::vector<std::uint8_t> image(64, 0);
    const ChunkSpan span(image.data(), image.data() + 16, 32); // absolute offsets 16..48
    struct Case {
        std::uint64_t offset, bytes;
        bool holds;
    };
    // The range ends at 48, so an empty read there holds and one byte does not. 20 +
    // 0xFFFFFFFFFFFFFFF0 wraps to 4 in 64 bits, which a plain comparison of the sum would accept.
    for (const Case& c : {Case{16, 32, true}, Case{15, 1, false}, Case{48, 0, true}, Case{48, 1, false},
                          Case{20, 0xFFFFFFFFFFFFFFF0ull, false}, Case{0xFFFFFFFFull, 4, false}})
        EXPECT_EQ(span.Holds(c.offset, c.bytes), c.holds) << c.offset << " " << c.bytes;
    std::uint32_t count = 0;
    const std::uint8_t* words = nullptr;
    image[16] = 7; // 7 words after the count: 32 bytes hold the count and 7 words
    EXPECT_TRUE(span.List(16, count, words));
    EXPECT_EQ(count, 7u);
    image[16] = 8;
    // Eight words and the count need 36 bytes, 4 more than the span has.
    EXPECT_FALSE(span.List(16, count, words));
    // The count is cleared on failure, so a caller looping over it does nothing.
    EXPECT_EQ(count, 0u);
    // Nine entries (32 / 4 + 1) may be made from the chunk, not one more.
    EXPECT_TRUE(span.Take(9, "TEST"));
    // The budget is used up across calls: the nine taken before leave nothing for even one more.
    EXPECT_FALSE(span.Take(1, "TEST"));
}

// The fuzz target's seeds are these files; QF_WRITE_FUZZ_SEEDS=<folder> writes them again.
TEST(FuzzSeeds, WrittenWhenAsked) {
    const char* folder = std::getenv("QF_WRITE_FUZZ_SEEDS");
    if (!folder) GTEST_SKIP() << "QF_WRITE_FUZZ_SEEDS not set";
    for (const test_support::SmallFile& f : test_support::SmallDataFiles()) {
        // Opening truncates a seed of the same name but creates no folder, so a missing folder
        // shows up in the check below.
        std::ofstream out(std::filesystem::path(folder) / ("seed-" + f.name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
        ASSERT_TRUE(out.good()) << f.name;
    }
}

} // namespace
