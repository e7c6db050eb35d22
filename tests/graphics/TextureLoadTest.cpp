// Texture groups, embedded images and the texture load manager on data files the builder writes:
// the TGIN and EMBI readers, group states and status values, loading and unloading as units, page
// file names (save area first), the fallback texture, and pages streamed in over frames.
#include "GraphicsFixture.h"

#include "Files/Graphics/EmbeddedImageTable.h"
#include "Files/Graphics/EmbeddedImage_Chunk.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureGroup_Chunk.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/JobManager.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"
#include "builder/Images.h"
#include "support/ImageFiles.h"
#include "support/ShellTempFolder.h"
#include "support/TestConsole.h"
#include "support/WaitFor.h"

#include <map>
#include <fstream>

namespace {

// Every texel has the same opaque colour, so a test can read any single pixel and tell which page
// it came from.
std::vector<std::uint8_t> SolidPng(int side, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < side * side; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return ImageFiles::PngRgba(side, side, rgba);
}

// Fixture that owns the bytes of the data file in use. The readers and the page records keep
// pointers into those bytes, so each path that replaces or drops them has to go through FreePages
// first.
struct TextureLoadTest : GraphicsFixture {
    std::vector<std::uint8_t> image;
    ShellTempFolder save, bundle;
    test_support::TestConsole console;
    tagIConsole* savedConsole = nullptr;
    // Offsets of the page entries, counted from the start of the TPAG data. Tests add them to the
    // pointer Chunk returns to get at an entry in memory.
    qfbuild::PageEntryPlaces entries;

    // The load manager is created once and shared by the tests of this suite, so whatever a test
    // queues or changes on it would reach the next one unless SetUp or TearDown undoes it.
    static void SetUpTestSuite() {
        GraphicsFixture::SetUpTestSuite();
        if (!g_JobManager) JobManager_CreateAndInit();
        TextureLoadManager_Create();
    }
    void SetUp() override {
        GraphicsFixture::SetUp();
        savedConsole = g_DebugConsole;
        g_DebugConsole = &console;
        // The folder names are passed with a trailing slash. Save and bundle are separate folders,
        // so a test can put a file of the same name in both.
        LoadSave_SetFolders((save.Path() + "/").c_str(), (bundle.Path() + "/").c_str());
        // Set again before each test because some tests switch async off and the manager outlives
        // them.
        g_TextureLoadManager->autoload = 1;
        g_TextureLoadManager->async = 1;
    }
    // Requests go first, so none is left to finish into a page being freed. The pages follow while
    // image still holds their data, and only then is g_DataFile reset. The console is a member of
    // the fixture, so the global pointer must be put back before the fixture dies.
    void TearDown() override {
        g_TextureLoadManager->Clear();
        GraphicsFixture::TearDown();
        FreePages();
        g_DataFile = DataFileImage{};
        LoadSave_SetFolders(nullptr, nullptr);
        g_DebugConsole = savedConsole;
    }
    // The pages of the file loaded last, freed while the file they point into still lives.
    void FreePages() {
        for (int id : g_DataFileState.texturePageIds) GR_Texture_Free(id);
        g_DataFileState.texturePageIds.clear();
        // The entry pointer and the entry range both refer to image, so they are cleared together
        // with the pages.
        g_DataFileState.texturePageEntries = nullptr;
        GR_Texture_SetEntryRange(nullptr, nullptr);
        EmbeddedImage_Clear();
        TextureGroup_FreeAll();
        // Run on the now empty embedded image table, this drops the fallback id of the old file. A
        // later file without embedded images therefore starts with -1.
        GR_Texture_FindFallback();
    }

    // Walks the chunks behind the 8-byte file header. Each has a 4-byte tag, a 4-byte length and
    // then its data: a first chunk of length 20 has its data at 16, and the next header is at 8 +
    // 8 + 20 = 36. When the tag is missing the result is null and length holds that of the last
    // chunk passed, so callers must test the pointer.
    std::uint8_t* Chunk(const char* tag, std::uint32_t* length) {
        for (std::uint32_t at = 8; at + 8 <= image.size();) {
            std::memcpy(length, image.data() + at + 4, 4);
            if (std::memcmp(image.data() + at, tag, 4) == 0) return image.data() + at + 8;
            at += 8 + *length;
        }
        return nullptr;
    }
    // Makes the parent folders as well, since names such as "tex/bg_0.png" contain one. The stream
    // is a temporary that closes at the end of its statement, so the file is complete before
    // anything loads it.
    void WriteBundle(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(bundle / name).parent_path());
        std::ofstream(bundle / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Builds and reads a file of these pages, groups and embedded images (in the runner's order:
    // entries, groups, pages, embedded images).
    void Load(const std::vector<qfbuild::TexturePageDesc>& pages, const std::vector<qfbuild::TextureGroupDesc>& groups,
              const std::vector<qfbuild::TexturePageEntryDesc>& pageEntries = {},
              const std::vector<qfbuild::EmbeddedImageDesc>& embedded = {}) {
        // Has to come before image is assigned below: the pages of the previous file still point
        // into the old bytes.
        FreePages();
        qfbuild::DataFileWriter writer;
        // Written first because the embedded images refer to these entries by position.
        entries = qfbuild::WriteTexturePageEntries(writer, pageEntries);
        if (!groups.empty()) qfbuild::WriteTextureGroups(writer, groups);
        qfbuild::WriteTexturePages(writer, pages);
        if (!embedded.empty()) qfbuild::WriteEmbeddedImages(writer, embedded, entries);
        image = writer.Finish(true);
        // The pointer is taken only after image has its final contents; assigning to the vector
        // again would leave it dangling.
        g_DataFile.base = image.data();
        g_DataFile.size = std::uint32_t(image.size());
        std::uint32_t length = 0;
        std::uint8_t* tpag = Chunk("TPAG", &length);
        // A failed ASSERT in this helper ends Load only, not the test that called it.
        ASSERT_TRUE(DataFile_TexturePageEntryChunk(tpag, length, image.data()));
        // TGIN and EMBI are written only when the test passes groups or embedded images, so a
        // missing chunk is normal here and simply skipped.
        if (std::uint8_t* tgin = Chunk("TGIN", &length)) {
            ASSERT_TRUE(TextureGroup_LoadChunk(tgin, length, image.data()));
        }
        std::uint8_t* txtr = Chunk("TXTR", &length);
        ASSERT_TRUE(TXTR_Load(txtr, length, image.data()));
        if (std::uint8_t* embi = Chunk("EMBI", &length)) {
            ASSERT_TRUE(EmbeddedImage_LoadChunk(embi, length, image.data()));
            // The search in FreePages ran on an empty table, so it is repeated now that the new
            // names are known.
            GR_Texture_FindFallback();
        }
    }
    // The described size is 4 x 4 whatever the blob holds. Tests use images of 8, 16 or 512 texels
    // a side to see that the loaded image's size replaces it.
    static qfbuild::TexturePageDesc Page(std::vector<std::uint8_t> blob, std::uint32_t groupPage = 0) {
        qfbuild::TexturePageDesc p;
        p.width = p.height = 4;
        p.groupIndex = groupPage;
        p.blob = std::move(blob);
        return p;
    }
    // An empty blob makes the page one that is read from a file of its own. In a group the number
    // becomes part of the name: External(3) in group "bg" with folder "tex" and extension ".png"
    // reads tex/bg_3.png. Without a group the name uses the page's index in the file, as in
    // texture_1.zdtex.
    static qfbuild::TexturePageDesc External(std::uint32_t groupPage) { return Page({}, groupPage); }
    int Id(std::size_t page) const { return g_DataFileState.texturePageIds[page]; }
    // Read-only view of the record; tests that force a state cast the const away.
    const TextureRecord* Record(std::size_t page) const { return GR_Texture_GetRecord(Id(page)); }
    // Frames of the load manager until done() holds; the frames counted (-1 when it never did).
    template <typename Done> int RunFrames(Done done) {
        // Each pass updates first and tests afterwards, so a result of 1 means that one update was
        // enough. Callers compare the result with 0, which turns the -1 of a timeout into a failed
        // assertion.
        int frames = 0;
        const ::testing::AssertionResult held = test_support::WaitFor(
            [&] {
                TextureLoadManager_Update();
                ++frames;
                return done();
            },
            "the texture loads the test waits for");
        EXPECT_TRUE(held);
        return held ? frames : -1;
    }
};

TEST_F(TextureLoadTest, GroupChunkVersionsAndRemappedPages) {
    Load({Page(SolidPng(4, 255, 0, 0)), External(3)},
         {{"Default", "", ".png", 0, {0}, {1, 2}, {}, {7}}, {"__ZD__internal", "", ".png", 1, {1}, {}, {}, {}}});
    ASSERT_EQ(TextureGroup_Count(), 2);
    const TextureGroup* def = TextureGroup_Get(0);
    ASSERT_NE(def, nullptr);
    // The file lists page 0, but once the pages are read the group holds that page's texture id.
    // Sprite and tileset numbers stay as written.
    EXPECT_EQ(def->pages, std::vector<std::int32_t>{Id(0)});
    EXPECT_EQ(def->sprites, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(def->tilesets, std::vector<std::int32_t>{7});
    EXPECT_TRUE(def->loaded);
    EXPECT_EQ(Record(1)->group, 1);
    EXPECT_EQ(Record(1)->internal, 1);
    EXPECT_EQ(Record(0)->internal, 0);
    int index = -1;
    // The name is found in spite of its different case, and the index comes back through the
    // second argument.
    EXPECT_EQ(TextureGroup_FindByName("__zd__INTERNAL", &index), TextureGroup_Get(1));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(TextureGroup_FindByTexture(Id(1)), TextureGroup_Get(1));

    // Version 0 reads the same layout; version 2 is refused. (A file of its own: the pages above
    // keep pointing into the first one.)
    qfbuild::DataFileWriter writer;
    // Two TGIN chunks go into one file, the first with version 0 and the second with version 2.
    qfbuild::WriteTextureGroups(writer, {{"a", "", ".png", 1, {}, {}, {}, {}}}, 0);
    qfbuild::WriteTextureGroups(writer, {{"b", "", ".png", 1, {}, {}, {}, {}}}, 2);
    std::vector<std::uint8_t> versions = writer.Finish(true);
    // Kept so the globals can point at the first file again before the test ends. The vector with
    // the two versions is local and dies with the test, while TearDown still has to free pages of
    // the first file.
    const DataFileImage first = g_DataFile;
    g_DataFile.base = versions.data();
    g_DataFile.size = std::uint32_t(versions.size());
    std::uint32_t length = 0;
    // The chunks are found by hand because Chunk searches image and stops at the first match. The
    // first tag is at 8, its length at 12 and its data at 16.
    std::memcpy(&length, versions.data() + 12, 4);
    std::uint8_t* v0 = versions.data() + 16;
    EXPECT_TRUE(TextureGroup_LoadChunk(v0, length, versions.data()));
    EXPECT_STREQ(TextureGroup_Get(0)->name.c_str(), "a");
    EXPECT_TRUE(TextureGroup_Get(0)->pages.empty());
    // The second chunk's header begins where the first one's data ends: its length is 4 bytes in
    // and its data 8 bytes in.
    std::uint8_t* second = v0 + length;
    std::memcpy(&length, second + 4, 4);
    EXPECT_FALSE(TextureGroup_LoadChunk(second + 8, length, versions.data()));
    g_DataFile = first;
}

TEST_F(TextureLoadTest, ADynamicGroupLoadsAsAUnitThroughItsStatusValues) {
    WriteBundle("tex/bg_0.png", SolidPng(4, 255, 0, 0));
    // This image is 8 x 8 while the page is described as 4 x 4, so a record width of 8 can only
    // come from the loaded file.
    WriteBundle("tex/bg_3.png", SolidPng(8, 0, 255, 0));
    Load({External(0), External(3), Page(SolidPng(4, 0, 0, 255))},
         {{"bg", "tex", ".png", 1, {0, 1}, {}, {}, {}}, {"Default", "", ".png", 0, {2}, {}, {}, {}}});
    EXPECT_EQ(TextureGroup_GetStatus(0), 0);
    // An index with no group gives -1, which keeps it apart from 0, a group that is not loaded.
    EXPECT_EQ(TextureGroup_GetStatus(5), -1);
    ASSERT_TRUE(g_TextureLoadManager->LoadGroup(0, true, true));
    EXPECT_EQ(TextureGroup_GetStatus(0), 1);
    // Asked again while pending: refused, no second request.
    EXPECT_FALSE(g_TextureLoadManager->LoadGroup(0, true, true));
    EXPECT_EQ(g_TextureLoadManager->GroupRequestCount(), 1);
    int sawLoaded = 0;
    // The wait is for 3, where the pages have their device objects too; 2 can be seen on the way
    // and does not end it.
    ASSERT_GT(RunFrames([&] {
                  const int status = TextureGroup_GetStatus(0);
                  if (status == 2) ++sawLoaded;
                  return status == 3;
              }),
              0);
    EXPECT_EQ(Record(1)->width, 8) << "the page takes its image's size";
    EXPECT_FALSE(TextureGroup_Get(0)->failed);
    // The status can reach 3 before the request itself has left the queue, so the queue is emptied
    // before the group is unloaded.
    RunFrames([&] { return g_TextureLoadManager->GroupRequestCount() == 0; });

    // Unloading drops the pages' native textures; the records and their ids stay.
    ASSERT_TRUE(g_TextureLoadManager->UnloadGroup(0));
    EXPECT_EQ(Record(0)->native, nullptr);
    EXPECT_EQ(TextureGroup_GetStatus(0), 0);

    // Default groups: loading is a no-op, unloading refused; each says why.
    EXPECT_TRUE(g_TextureLoadManager->LoadGroup(1, true, true));
    EXPECT_NE(console.text.find("\"Default\" is of type Default"), std::string::npos);
    EXPECT_FALSE(g_TextureLoadManager->UnloadGroup(1));
    EXPECT_NE(console.text.find("Texture group Default is in WAD and can't be unloaded"), std::string::npos);
    EXPECT_FALSE(g_TextureLoadManager->LoadGroup(9, true, true));
    EXPECT_NE(console.text.find("Texture group with index 9 not found"), std::string::npos);

    // With async off the load returns only once every page is in, device objects too.
    ASSERT_TRUE(g_TextureLoadManager->LoadGroup(0, true, false));
    // No update has run since the call, so status 3 and the empty queue are the work of LoadGroup
    // alone.
    EXPECT_EQ(TextureGroup_GetStatus(0), 3);
    EXPECT_EQ(g_TextureLoadManager->GroupRequestCount(), 0);
}

// The grey value tells which file was read: 10 for the name made from the page index, 20 for the
// group's file in the bundle, 30 for the file of the same name in the save area.
TEST_F(TextureLoadTest, PageFilesAreFoundByGroupOrIndexAndTheSaveAreaComesFirst) {
    WriteBundle("texture_1.zdtex", SolidPng(4, 10, 10, 10));
    WriteBundle("bg_2.png", SolidPng(4, 20, 20, 20));
    // An output stream does not create folders, so the save folder must exist before the file is
    // written.
    std::filesystem::create_directories(save.Path());
    {
        const std::vector<std::uint8_t> own = SolidPng(4, 30, 30, 30);
        std::ofstream(save / "bg_2.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(own.data()), std::streamsize(own.size()));
    }
    Load({Page(SolidPng(4, 1, 1, 1)), External(0), External(2)}, {{"bg", "", ".png", 1, {2}, {}, {}, {}}});
    // With async off, Prepare loads the page within the call, so the native texture can be checked
    // straight after it.
    g_TextureLoadManager->async = 0;
    for (std::size_t page : {1u, 2u}) {
        ASSERT_TRUE(GR_Texture_Prepare(Id(page), false, false, true, false)) << page;
        ASSERT_NE(Record(page)->native, nullptr);
    }
    const auto firstRed = [](const TextureRecord* r) {
        // Reading texels back needs device objects, and a page that has just been loaded may not
        // have them yet.
        GR_D3D_PrepareTexture(r->native);
        return ReadTexture(r->native).At(0, 0).r;
    };
    EXPECT_EQ(firstRed(Record(1)), 10);
    EXPECT_EQ(firstRed(Record(2)), 30);
    // A page whose file is nowhere fails, and is asked for again at its next draw.
    Load({External(5)}, {});
    EXPECT_FALSE(GR_Texture_Prepare(Id(0), false, false, true, false));
    EXPECT_EQ(Record(0)->loadFailed, -1);
    g_TextureLoadManager->async = 1;
    GR_Texture_Prepare(Id(0), false, false, false, true);
    // The failure recorded above does not block a new try: the same page gets a request again,
    // which then ends without a texture.
    EXPECT_EQ(g_TextureLoadManager->PageRequestCount(), 1);
    RunFrames([&] { return g_TextureLoadManager->PageRequestCount() == 0; });
    EXPECT_EQ(Record(0)->native, nullptr);
}

TEST_F(TextureLoadTest, GroupStatesFollowTheirPages) {
    // Page 0 is in both groups. Group g also needs page 1, which is external and not loaded, while
    // both pages of h are embedded in the file.
    Load({Page(SolidPng(4, 1, 1, 1)), External(1), Page(SolidPng(4, 2, 2, 2))},
         {{"g", "", ".png", 1, {0, 1}, {}, {}, {}}, {"h", "", ".png", 1, {0, 2}, {}, {}, {}}});
    TextureGroup_UpdateState(0);
    EXPECT_FALSE(TextureGroup_Get(0)->loaded);
    EXPECT_FALSE(TextureGroup_Get(0)->fetched);
    // The failure is forced on the record. It shows that failed and loaded are separate flags: h
    // has both of its images and still reports the failed page.
    const_cast<TextureRecord*>(Record(0))->loadFailed = -1;
    TextureGroup_UpdateState(1);
    EXPECT_TRUE(TextureGroup_Get(1)->loaded);
    EXPECT_FALSE(TextureGroup_Get(1)->fetched) << "no device objects yet";
    EXPECT_TRUE(TextureGroup_Get(1)->failed);
    // Device objects made on a page refresh its group.
    const_cast<TextureRecord*>(Record(0))->loadFailed = 0;
    // Both pages of h need device objects before it counts as fetched. UpdateState is not called
    // again by the test, so the change seen below comes from the prepare calls.
    GR_D3D_PrepareTexture(Record(0)->native);
    GR_D3D_PrepareTexture(Record(2)->native);
    EXPECT_TRUE(TextureGroup_Get(1)->fetched);
    EXPECT_EQ(TextureGroup_GetStatus(1), 3);
}

TEST_F(TextureLoadTest, AddedGroupsGrowTheTableByFiveAndReuseFreedIndices) {
    // The file gives two groups of kinds 0 and 1, filling indices 0 and 1. The first Add finds no
    // free place and grows the table to 2 + 5 = 7, taking index 2.
    Load({Page(SolidPng(4, 1, 1, 1))}, {{"a", "", ".png", 0, {}, {}, {}, {}}, {"b", "", ".png", 1, {}, {}, {}, {}}});
    int index = -1;
    TextureGroup* g = TextureGroup_Add(&index);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(TextureGroup_Count(), 7);
    // Delete accepts the added group, which is given kind 3, and refuses the two that came from
    // the file.
    g->kind = 3;
    g->name = "mine";
    EXPECT_FALSE(TextureGroup_Delete(0));
    EXPECT_FALSE(TextureGroup_Delete(1));
    EXPECT_TRUE(TextureGroup_Delete(2));
    EXPECT_EQ(TextureGroup_Get(2), nullptr);
    // Index 3 has not been used yet, but the place just freed is taken first.
    TextureGroup_Add(&index);
    EXPECT_EQ(index, 2);
}

TEST_F(TextureLoadTest, EmbeddedImagesByNameAndTheFallbackWhileAPageLoads) {
    WriteBundle("texture_1.zdtex", SolidPng(4, 0, 255, 0));
    qfbuild::TexturePageEntryDesc whole;
    // The entry covers the whole 4 x 4 page. The last field, index 10, is the page number, and
    // changing it alone moves the entry to another page.
    const std::int16_t fields[11] = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
    std::memcpy(whole.fields, fields, sizeof fields);
    qfbuild::TexturePageEntryDesc onExternal = whole;
    onExternal.fields[10] = 1;
    Load({Page(SolidPng(4, 255, 0, 255)), External(0)}, {}, {whole, onExternal},
         {{"pt_shape_disk", 0}, {"my_fallbacktexture", 0}, {"nothing", -1}});
    EXPECT_EQ(EmbeddedImage_Count(), 3);
    // With true, part of a name is enough, so "shape_disk" finds "pt_shape_disk"; with false the
    // full name is needed. "nothing" is in the table with entry -1, so even its exact name gives
    // null.
    EXPECT_NE(EmbeddedImage_Find("shape_disk", true), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("shape_disk", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find("nothing", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
    // "my_fallbacktexture" is picked although its name is longer than the plain one. It uses entry
    // 0, which lies on page 0.
    EXPECT_EQ(EmbeddedImage_FallbackTexture(), Id(0));

    // An entry on the external page draws the fallback (magenta) until the page is in, then its
    // own green.
    GR_SetTextureInterpolation(false);
    std::uint32_t length = 0;
    auto* entry = reinterpret_cast<TexturePageEntry*>(Chunk("TPAG", &length) + entries.positions[1]);
    EXPECT_TRUE(GR_Texture_DrawItem(entry, 0, 0, 10, 10, 4, 4, 0, 0xFFFFFF, 1));
    // Drawing only collects vertices; without the flush the frame read next would not show them
    // yet. At scale 4 the item covers 10 to 26 on both axes, so pixel 15, 15 is inside it.
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 15, 15, {255, 0, 255, 255}));
    // While a page loads, its record may hold another page's texture and be marked borrowed, so a
    // native pointer alone does not prove that the page is in.
    ASSERT_GT(RunFrames([&] { return Record(1)->native && !Record(1)->borrowed; }), 0);
    EXPECT_TRUE(GR_Texture_DrawItem(entry, 0, 0, 40, 10, 4, 4, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 45, 15, {0, 255, 0, 255}));

    // Version 2 is refused and leaves no table.
    std::uint8_t* embi = Chunk("EMBI", &length);
    // Changes the version in place, in the loaded image itself, so the same chunk that was
    // accepted before is now refused.
    embi[0] = 2;
    EXPECT_FALSE(EmbeddedImage_LoadChunk(embi, length, image.data()));
    EXPECT_EQ(EmbeddedImage_Count(), 0);
}

TEST_F(TextureLoadTest, ABuiltInShapeFoundByNameDecodesOnTheDevice) {
    // No data file is needed here: the table is set directly, and FreePages clears it again at the
    // end.
    EmbeddedImage_SetTable(EmbeddedImage_BuiltInTable());
    const int disk = EmbeddedImage_FindBuiltIn("pt_shape_disk");
    NativeTexture* t = EmbeddedImage_Load(disk);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->device, nullptr) << "decoded on request only";
    GR_D3D_PrepareTexture(t);
    ASSERT_NE(t->device, nullptr);
    const Image pixels = ReadTexture(t);
    // One point inside the disk must be opaque white and the corner fully transparent, which shows
    // that both colour and alpha were decoded.
    EXPECT_EQ(pixels.At(32, 32).a, 255);
    EXPECT_EQ(pixels.At(32, 32).r, 255);
    EXPECT_EQ(pixels.At(0, 0).a, 0);
    // This texture is not among the file's page ids, so FreePages would not reach it and the test
    // frees it itself.
    EXPECT_TRUE(GR_D3D_FreeTexture(t));
}

TEST_F(TextureLoadTest, ThePlaceholderSpriteComesBeforeTheFallbackWhileAPageLoads) {
    WriteBundle("texture_2.zdtex", SolidPng(4, 0, 0, 255));
    qfbuild::TexturePageEntryDesc whole;
    const std::int16_t fields[11] = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
    std::memcpy(whole.fields, fields, sizeof fields);
    std::vector<qfbuild::TexturePageEntryDesc> descs(3, whole);
    descs[1].fields[10] = 1;
    descs[2].fields[10] = 2;
    // Each possible source has its own colour: magenta for the embedded fallback, green for the
    // placeholder sprite, blue for the page still loading.
    Load({Page(SolidPng(4, 255, 0, 255)), Page(SolidPng(4, 0, 255, 0)), External(0)}, {}, descs,
         {{"fallbacktexture", 0}});
    std::uint32_t length = 0;
    std::uint8_t* tpag = Chunk("TPAG", &length);
    auto entryOf = [&](int i) { return reinterpret_cast<TexturePageEntry*>(tpag + entries.positions[i]); };
    // A sprite whose first frame lies on the green page stands in.
    const int sprite = Sprite_New("spr_loading");
    CSprite* s = Sprite_Data(sprite);
    // The sprite only points at this local array. It has to be detached before Sprite_Delete and
    // before the array goes out of scope.
    TexturePageEntry* frames[1] = {entryOf(1)};
    s->pageEntries = frames;
    s->pageEntryCount = 1;
    s->frameCount = 1;
    g_TextureLoadManager->placeholderSprite = sprite;
    GR_SetTextureInterpolation(false);
    EXPECT_TRUE(GR_Texture_DrawItem(entryOf(2), 0, 0, 10, 10, 4, 4, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 15, 15, {0, 255, 0, 255}));
    EXPECT_TRUE(Record(2)->borrowed);
    // A placeholder that names no sprite falls back to the embedded image.
    g_TextureLoadManager->placeholderSprite = 999;
    GR_Texture_Free(Id(2));
    const_cast<TextureRecord*>(Record(2))->native = nullptr;
    const_cast<TextureRecord*>(Record(2))->borrowed = 0;
    g_TextureLoadManager->Clear();
    EXPECT_TRUE(GR_Texture_DrawItem(entryOf(2), 0, 0, 40, 10, 4, 4, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 45, 15, {255, 0, 255, 255}));
    // SetUp does not reset this field and the manager is shared, so a value left here would carry
    // over into other tests.
    g_TextureLoadManager->placeholderSprite = -1;
    s->pageEntries = nullptr;
    s->pageEntryCount = 0;
    Sprite_Delete(sprite);
}

// A page still loading keeps the placeholder it borrowed only while there is one to draw: with the
// placeholder sprite gone and no "fallbacktexture", it draws nothing.
TEST_F(TextureLoadTest, ALoadingPageDrawsNothingOnceItsPlaceholderIsGone) {
    WriteBundle("texture_1.zdtex", SolidPng(4, 0, 0, 255));
    qfbuild::TexturePageEntryDesc whole;
    const std::int16_t fields[11] = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0};
    std::memcpy(whole.fields, fields, sizeof fields);
    qfbuild::TexturePageEntryDesc onExternal = whole;
    onExternal.fields[10] = 1;
    Load({Page(SolidPng(4, 0, 255, 0)), External(0)}, {}, {whole, onExternal});
    // The rest of the test depends on this: with a fallback present, the page would still have
    // something to draw after the sprite is gone.
    ASSERT_EQ(EmbeddedImage_FallbackTexture(), -1);
    std::uint32_t length = 0;
    std::uint8_t* tpag = Chunk("TPAG", &length);
    auto* green = reinterpret_cast<TexturePageEntry*>(tpag + entries.positions[0]);
    auto* loading = reinterpret_cast<TexturePageEntry*>(tpag + entries.positions[1]);
    const int sprite = Sprite_New("spr_loading");
    CSprite* s = Sprite_Data(sprite);
    TexturePageEntry* frames[1] = {green};
    s->pageEntries = frames;
    s->pageEntryCount = 1;
    s->frameCount = 1;
    g_TextureLoadManager->placeholderSprite = sprite;
    GR_SetTextureInterpolation(false);
    // The draw reports success although the page is not in, because the placeholder was drawn in
    // its place.
    EXPECT_TRUE(GR_Texture_DrawItem(loading, 0, 0, 10, 10, 4, 4, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 15, 15, {0, 255, 0, 255}));
    ASSERT_TRUE(Record(1)->borrowed);
    // The page's read is still under way (no frame has stepped it).
    g_TextureLoadManager->placeholderSprite = -1;
    // The record was marked borrowed a moment ago, yet the old texture is not handed out again:
    // the placeholder is looked up anew for each draw.
    EXPECT_EQ(GR_Texture_GetForDraw(Id(1), false, false, false, true), nullptr);
    EXPECT_FALSE(GR_Texture_DrawItem(loading, 0, 0, 40, 10, 4, 4, 0, 0xFFFFFF, 1));
    VertexBuilder_Flush();
    // Opaque black is the untouched background. The second draw is placed at x = 40 so that the
    // green square from before cannot be mistaken for it.
    EXPECT_TRUE(PixelIs(ReadFrame(), 45, 15, {0, 0, 0, 255}));
    s->pageEntries = nullptr;
    s->pageEntryCount = 0;
    Sprite_Delete(sprite);
}

TEST_F(TextureLoadTest, DrawsOfAnUnloadedPageMakeOneRequestAndAFlushCancelsIt) {
    WriteBundle("texture_0.zdtex", SolidPng(4, 9, 9, 9));
    Load({External(0)}, {});
    GR_Texture_Prepare(Id(0), false, false, false, true);
    GR_Texture_Prepare(Id(0), false, false, false, true);
    EXPECT_EQ(g_TextureLoadManager->PageRequestCount(), 1);
    // Cancelled while its file is read: it ends without making a texture.
    g_TextureLoadManager->RemovePageRequests(Id(0), true);
    ASSERT_GT(RunFrames([&] { return g_TextureLoadManager->PageRequestCount() == 0; }), 0);
    EXPECT_EQ(Record(0)->native, nullptr);
    // Cancelling is not a failure: loadFailed stays 0, whereas a missing file sets it to -1.
    EXPECT_EQ(Record(0)->loadFailed, 0);
}

TEST_F(TextureLoadTest, FiftyPagesStreamInOverFramesWithOneStepEach) {
    constexpr int kPages = 50;
    std::vector<qfbuild::TexturePageDesc> pages;
    for (int i = 0; i < kPages; ++i) {
        // Each page has its own red value, at most 49 * 5 = 245, so it fits a byte and a mix-up
        // between pages would show.
        WriteBundle("texture_" + std::to_string(i) + ".zdtex", SolidPng(16, std::uint8_t(i * 5), 0, 0));
        pages.push_back(External(0));
    }
    Load(pages, {});
    for (int i = 0; i < kPages; ++i) GR_Texture_Prepare(Id(std::size_t(i)), false, false, false, true);
    EXPECT_EQ(g_TextureLoadManager->PageRequestCount(), kPages);
    const int frames = RunFrames([&] { return g_TextureLoadManager->PageRequestCount() == 0; });
    // Each request takes a step a frame: no page is made in the frame that asked for it.
    ASSERT_GE(frames, 4);
    for (int i = 0; i < kPages; ++i) {
        SCOPED_TRACE(i);
        const TextureRecord* r = Record(std::size_t(i));
        ASSERT_NE(r->native, nullptr);
        EXPECT_EQ(r->width, 16);
        ASSERT_NE(r->native->device, nullptr) << "prefetched pages have device objects";
        EXPECT_EQ(ReadTexture(r->native).At(3, 3).r, i * 5);
    }
}

TEST_F(TextureLoadTest, ALargePageGoesUpInBandsAndIsDrawnOnlyWhenWhole) {
    // 512 x 512: four bands of 128 rows; the bottom row is blue, the rest red.
    constexpr int kSide = 512;
    std::vector<std::uint8_t> rgba;
    // The blue row is the last of the fourth band (rows 384 to 511), so finding it in place shows
    // that the final band arrived and at the right height.
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            rgba.insert(rgba.end(),
                        {std::uint8_t(y == kSide - 1 ? 0 : 255), 0, std::uint8_t(y == kSide - 1 ? 255 : 0), 255});
    WriteBundle("texture_0.zdtex", ImageFiles::PngRgba(kSide, kSide, rgba));
    Load({External(0)}, {});
    GR_Texture_Prepare(Id(0), false, false, false, true);
    // The upload counter is global and keeps running, so only its growth from here on counts.
    const std::int64_t before = g_TextureUploads;
    int partial = 0;
    ASSERT_GT(RunFrames([&] {
                  // Counts the frames in which uploads have begun but the record does not yet hold
                  // a texture of its own. With four bands, that is true at least after the first
                  // three.
                  if (g_TextureUploads > before && !(Record(0)->native && !Record(0)->borrowed)) ++partial;
                  return g_TextureLoadManager->PageRequestCount() == 0;
              }),
              0);
    EXPECT_GE(g_TextureUploads - before, 4);
    EXPECT_GE(partial, 3) << "frames with bands up while the page was not yet the record's";
    const TextureRecord* r = Record(0);
    ASSERT_NE(r->native, nullptr);
    ASSERT_NE(r->native->device, nullptr);
    EXPECT_EQ(r->width, kSide);
    const Image texture = ReadTexture(r->native);
    EXPECT_EQ(texture.At(7, 0).r, 255);
    EXPECT_EQ(texture.At(7, kSide - 1).b, 255);
    EXPECT_EQ(texture.At(7, kSide - 1).r, 0);
}

TEST_F(TextureLoadTest, ABcSevenPageStreamsInThroughADecodeJob) {
    // One opaque mode-6 block: endpoints red 127 -> 0, green 0 -> 127, blue 0, every index 0.
    ImageFiles::Bc7Block block;
    // Endpoint values go in as pairs of 7 bits, in the order red, green, blue, alpha.
    block.Mode(6).Put(127, 7).Put(0, 7).Put(0, 7).Put(127, 7).Put(0, 7).Put(0, 7).Put(127, 7).Put(127, 7);
    // These are the low bits shared by the channels of each endpoint, which widen 7 bits to 8. Red
    // becomes 127 * 2 + 1 = 255 and green 0 * 2 + 1 = 1, hence the 1 expected for green below.
    block.Put(1, 1).Put(1, 1);
    WriteBundle("texture_0.zdtex", ImageFiles::DdsBc7(4, 4, block.Bytes()));
    Load({External(0)}, {});
    GR_Texture_Prepare(Id(0), false, false, false, true);
    ASSERT_GT(RunFrames([&] { return g_TextureLoadManager->PageRequestCount() == 0; }), 0);
    const TextureRecord* r = Record(0);
    ASSERT_NE(r->native, nullptr);
    ASSERT_NE(r->native->device, nullptr);
    EXPECT_EQ(r->width, 4);
    const auto px = ReadTexture(r->native).At(2, 2);
    EXPECT_EQ(px.r, 255);
    EXPECT_EQ(px.g, 1);
}

TEST_F(TextureLoadTest, SpriteRequestsEndWithTheImageLoadedEventAndItsStatus) {
    // The hooks are global and stand in for the sprite code: sprite 9 does not exist, and only
    // sprite 1 accepts its loaded image. They are reset further down.
    g_SpriteLoadHooks.spriteExists = [](int sprite) { return sprite != 9; };
    g_SpriteLoadHooks.onAsyncLoaded = [](int sprite, SpriteLoadRequest*) { return sprite == 1; };
    // The expected status depends on how a request ends. In state 6 it is 0 when the hook accepts,
    // -6 when it refuses and -3 when the sprite does not exist. In state 2 it is -2 for an
    // orphaned request and -3 otherwise.
    struct Case {
        int sprite, state;
        bool orphan;
        int status;
    } cases[] = {{1, 6, false, 0}, {2, 6, false, -6}, {9, 6, false, -3}, {3, 2, true, -2}, {4, 2, false, -3}};
    for (const Case& c : cases) {
        // The manager holds the request from ProcessSpriteRequest on. The test does not delete it
        // and must not use the pointer once the queue has been run empty.
        auto* r = new SpriteLoadRequest("pics/a.png", c.sprite, -4, 1, 2, true);
        EXPECT_EQ(r->imageCount, 0);
        EXPECT_EQ(r->httpStatus, 200);
        g_TextureLoadManager->ProcessSpriteRequest(r, true);
        EXPECT_EQ(g_TextureLoadManager->FindSpriteRequestById(r->id), r);
        if (c.orphan) g_TextureLoadManager->OrphanSpriteRequests(c.sprite);
        r->state = c.state; // where the drawing area's callbacks leave it
    }
    ASSERT_GT(RunFrames([&] { return g_TextureLoadManager->SpriteRequestCount() == 0; }), 0);
    std::map<int, int> statusOfSprite;
    std::vector<std::string> keys;
    // Each finished sprite request has left an HTTP request whose complete callback builds the
    // event's map. The map's "id" is the sprite, which is how results are matched to cases
    // whatever order they come in.
    for (HTTP_REQ_CONTEXT* p = Http_FirstRequest(); p; p = p->next) {
        int map = -1;
        EXPECT_EQ(p->complete(p, nullptr, &map), 60);
        DsMapValue id, status;
        ASSERT_TRUE(DsMap_FindValue(map, "id", &id));
        ASSERT_TRUE(DsMap_FindValue(map, "status", &status));
        statusOfSprite[int(id.number)] = int(status.number);
        if (keys.empty()) DsMap_ForEach(map, [&](const char* key, const DsMapValue&) { keys.push_back(key); });
        // The map is left to the caller of complete, so the test destroys it after reading.
        DestroyDsMap(map, true);
    }
    // The request list is global too, so it is emptied before another test can walk it.
    Http_FreeAllRequests();
    g_SpriteLoadHooks = SpriteLoadHooks{};
    for (const Case& c : cases) EXPECT_EQ(statusOfSprite[c.sprite], c.status) << c.sprite;
    EXPECT_EQ(keys.size(), 4u);
}

} // namespace
