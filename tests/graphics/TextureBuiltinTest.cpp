// The texture and texture-group built-ins on textures and groups of known pages: UVs of entries
// and sprite frames, size factors, the global scale, sprite descriptions, group lists, status,
// loading with its messages, readiness, flushing, the load mode and the debug log lines.
#include "ScriptGraphicsFixture.h"

#include "Files/Function/Function_Texture.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/IO/LoadSave.h"
#include "Platform/JobManager.h"
#include "support/ImageFiles.h"
#include "support/ShellTempFolder.h"
#include "support/WaitFor.h"

#include <fstream>

namespace {

// Fixture with one 256 x 128 page, two entries on it and one group that owns the page. SetUp
// builds them in that order, because the entries and the group need the page id, and TearDown puts
// the shared globals back so that one test's settings do not reach the next.
struct TextureBuiltinTest : ScriptGraphicsTest {
    static void SetUpTestSuite() {
        ScriptGraphicsTest::SetUpTestSuite();
        if (!g_JobManager) JobManager_CreateAndInit();
        TextureLoadManager_Create();
        // The derived fixture runs this function again for its own suite, so the flag keeps the
        // built-ins from being added twice. The managers above it stand outside the guard: the job
        // manager has its own null check, and the load manager is created on both runs.
        static bool registered = false;
        if (registered) return;
        registered = true;
        Function_TextureResource_Register();
        const struct {
            const char* name;
            BuiltinFunction f;
            int argc;
        } rows[] = {{"sprite_get_uvs", F_SpriteGetUVs, 2},
                    {"sprite_get_texture", F_SpriteGetTexture, 2},
                    {"sprite_get_info", F_SpriteGetInfo, 1},
                    {"texture_get_width", F_TextureGetWidth, 1},
                    {"texture_get_height", F_TextureGetHeight, 1},
                    {"texture_preload", F_TexturePreload, 1},
                    {"texture_set_priority", F_TextureSetPriority, 2},
                    {"texture_global_scale", F_TextureGlobalScale, 1},
                    {"texture_get_uvs", F_TextureGetUVs, 1}};
        for (const auto& r : rows) Function_Add(r.name, r.f, r.argc, false);
    }
    // Builds the page first, then entries that carry its id, then the group. The entries are
    // registered by address, which is what lets a script pointer to one be recognised later.
    void SetUp() override {
        ScriptGraphicsTest::SetUp();
        std::vector<std::uint32_t> pixels(256 * 128, 0xFF00FF00u);
        // The data size is given in bytes: 256 * 128 pixels at 4 bytes each make 131072.
        page = GR_Texture_CreateFromPixels(256, 128, pixels.data(), std::uint32_t(pixels.size() * 4), kSurfaceRGBA8, 0);
        for (TexturePageEntry& e : entries) {
            e = TexturePageEntry{64, 0, 32, 16, 2, 3, 30, 12, 32, 16, std::int16_t(page)};
            GR_Texture_RegisterEntry(&e);
        }
        // Only the x of the second entry differs, so its first UV is 0 where the first entry gives
        // 64 / 256 = 0.25. That difference lets the sprite test tell which entry a frame resolved
        // to.
        entries[1].x = 0;
        // The call writes the index of the new group into the member, which the page record and
        // several tests use afterwards.
        TextureGroup* g = TextureGroup_Add(&group);
        g->name = "mine";
        g->kind = 3;
        g->pages = {page};
        // Two numbers stand in as sprite ids; the group list test checks how many come back, not
        // whether such sprites exist.
        g->sprites = {4, 2};
        // The link is kept on both sides: the group lists the page, and the page record names the
        // group. The debug log case that expects "mine" for this page depends on the record's
        // side.
        GR_Texture_GetRecord(page)->group = group;
    }
    // The entries are members of the fixture and were registered by address, so they have to leave
    // the table before the fixture object goes. The globals are reset here rather than in the
    // tests because a failed assertion can leave a test early; the global scale test, for one,
    // ends with the scale at 8.
    void TearDown() override {
        for (TexturePageEntry& e : entries) GR_Texture_UnregisterEntry(&e);
        TextureGroup_FreeAll();
        GR_Texture_Free(page);
        g_TextureLoadManager->autoload = 1;
        g_TextureLoadManager->placeholderSprite = -1;
        g_TextureDebugLevel = 0;
        Image_SetGlobalScale(1);
        ScriptGraphicsTest::TearDown();
    }
    // Wraps an address as a script pointer value. The const is cast away because InitPtr takes a
    // plain void pointer; the tests use the result as a handle to look up.
    RValue Ptr(const void* p) {
        RValue v;
        v.InitPtr(const_cast<void*>(p));
        return v;
    }
    static RValue Num(double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    }
    // The page and group ids start at -1 and are filled in by SetUp.
    int page = -1, group = -1;
    TexturePageEntry entries[2];
};

// The answer when a handle gives no entry: the full 0 to 1 range, no offset, and size ratios of 1.
const std::vector<double> kDefaultUVs = {0, 0, 1, 1, 0, 0, 1, 1};

TEST_F(TextureBuiltinTest, UVsOfEntriesAndTheDefaultForIds) {
    // Worked from the entry and the 256 x 128 page: left 64 / 256 = 0.25, top 0, right (64 + 32) /
    // 256 = 0.375, bottom 16 / 128 = 0.125. Then come the offsets 2 and 3 as they are, and the
    // ratios 30 / 32 = 0.9375 and 12 / 16 = 0.75.
    EXPECT_EQ(CallNumbers("texture_get_uvs", {Ptr(&entries[0])}),
              (std::vector<double>{0.25, 0, 0.375, 0.125, 2, 3, 0.9375, 0.75}));
    // A plain page id covers the whole page, so it gives the default and not the UVs of an entry
    // that happens to lie on that page.
    EXPECT_EQ(CallNumbers("texture_get_uvs", {Num(page)}), kDefaultUVs);
    // A pointer that names no entry the table knows is no entry.
    int local = 0;
    EXPECT_EQ(CallNumbers("texture_get_uvs", {Ptr(&local)}), kDefaultUVs);
}

// The factor is 1 for no texture, a page id, an entry and an id whose texture is gone; pixel sizes
// such as 256 or 32 are not what these built-ins return.
TEST_F(TextureBuiltinTest, SizeFactorsOfIdsEntriesAndFreedIds) {
    const struct {
        RValue handle;
        double width;
    } cases[] = {{Num(-1), 1}, {Num(page), 1}, {Ptr(&entries[0]), 1}};
    for (const auto& c : cases) EXPECT_EQ(CallNum("texture_get_width", {c.handle}), c.width);
    std::vector<std::uint32_t> pixels(3 * 5, 0);
    // The 60 bytes are 3 * 5 pixels at 4 bytes. The id is kept after the free so that a stale
    // handle can be passed in.
    const int freed = GR_Texture_CreateFromPixels(3, 5, pixels.data(), 60, kSurfaceRGBA8, 0);
    GR_Texture_Free(freed);
    EXPECT_EQ(CallNum("texture_get_height", {Num(freed)}), 1);
    EXPECT_EQ(CallNum("texture_get_height", {Num(page)}), 1);
}

// A number past the texture ids is read as a page entry only when it is one the table knows: a
// script's number is never read through as an address.
TEST_F(TextureBuiltinTest, ANumberThatIsNoEntryIsNoTexture) {
    const RValue far = Num(1e9);
    Call("texture_preload", {far});
    Call("texture_set_priority", {far, Num(1)});
    EXPECT_EQ(CallNum("texture_is_ready", {far}), 0);
    // The -1 does not show failure by itself, since a prefetch that works returns -1 as well. What
    // this test adds is that the call comes back without touching the address and without an
    // error.
    EXPECT_EQ(CallNum("texture_prefetch", {far}), -1);
    EXPECT_EQ(CallNum("texture_flush", {Ptr(reinterpret_cast<const void*>(std::intptr_t(0x12345678)))}), -1);
    EXPECT_TRUE(Errors().empty());
}

// The cases run in order on one shared scale: 4 is taken, then 3, 0 and -2 must leave it at 4, and
// 1 and 8 are taken again.
TEST_F(TextureBuiltinTest, GlobalScaleTakesOnlyPositivePowersOfTwo) {
    const struct {
        int scale;
        bool taken;
    } cases[] = {{4, true}, {3, false}, {0, false}, {-2, false}, {1, true}, {8, true}};
    for (const auto& c : cases) {
        const int before = Image_GetGlobalScale();
        Call("texture_global_scale", {Num(c.scale)});
        EXPECT_EQ(Image_GetGlobalScale(), c.taken ? c.scale : before) << c.scale;
        // A refused scale raises an error and an accepted one does not. This relies on Errors()
        // emptying its list when read, because the accepted 1 comes straight after the refused -2.
        EXPECT_EQ(Errors().empty(), c.taken) << c.scale;
    }
}

TEST_F(TextureBuiltinTest, SpriteFramesGiveTheirEntriesUVsAndDescriptions) {
    const int sprite = Sprite_New("spr_two");
    CSprite* s = Sprite_Data(sprite);
    // The order is reversed on purpose: frame 0 is the second entry and frame 1 the first, so a
    // mix-up of frame number and entry number shows. The array lives on the stack and the sprite
    // merely points at it, so it is detached before the sprite is deleted.
    TexturePageEntry* frames[2] = {&entries[1], &entries[0]};
    s->pageEntries = frames;
    s->pageEntryCount = 2;
    s->frameCount = 2;
    RValue ref;
    ref.InitRef(REFTYPE_SPRITE, sprite);
    // Frame 5 reads frame 1.
    EXPECT_EQ(CallNumbers("sprite_get_uvs", {ref, Num(5)}),
              (std::vector<double>{0.25, 0, 0.375, 0.125, 2, 3, 0.9375, 0.75}));
    EXPECT_EQ(CallNumbers("sprite_get_uvs", {ref, Num(0)})[0], 0);
    // Frame numbers wrap by the frame count: 3 modulo 2 is 1, which is the first entry, just as 5
    // was above. The result is the address of the entry itself, so it can be handed to the
    // built-ins that take a texture.
    const RValue texture = Call("sprite_get_texture", {ref, Num(3)});
    EXPECT_EQ(texture.Kind(), unsigned(VALUE_PTR));
    EXPECT_EQ(texture.ptr, &entries[0]);
    // A negative frame outside an instance is refused.
    Call("sprite_get_uvs", {ref, Num(-1)});
    EXPECT_EQ(Errors().size(), 1u);

    const RValue info = Call("sprite_get_info", {ref});
    ASSERT_EQ(info.Kind(), unsigned(VALUE_OBJECT));
    EXPECT_EQ(info.pObject->FindMember("num_subimages")->val, 2);
    const RValue* framesMember = info.pObject->FindMember("frames");
    // Asserted rather than expected, because the length read on the following line needs an array.
    ASSERT_EQ(framesMember->Kind(), unsigned(VALUE_ARRAY));
    EXPECT_EQ(ScriptArray_Length(*framesMember), 2);
    EXPECT_EQ(info.pObject->FindMember("nineslice")->Kind(), unsigned(VALUE_UNDEFINED));
    EXPECT_STREQ(info.pObject->FindMember("name")->GetStringOrEmpty(), "spr_two");

    // No frames: the count 0 and "frames" the number 0.
    s->pageEntries = nullptr;
    s->pageEntryCount = 0;
    s->frameCount = 0;
    const RValue empty = Call("sprite_get_info", {ref});
    EXPECT_EQ(empty.pObject->FindMember("num_subimages")->val, 0);
    // The type changes with the count: a script gets an array when there are frames and a real
    // number when there are none, so it has to check before indexing.
    EXPECT_EQ(empty.pObject->FindMember("frames")->Kind(), unsigned(VALUE_REAL));
    Sprite_Delete(sprite);
}

TEST_F(TextureBuiltinTest, GroupListsNamesAndExistence) {
    // Group names are matched without regard to case, as the group is stored as "mine". The next
    // check passes the group's index, which is not accepted in place of a name.
    EXPECT_TRUE(CallNum("texturegroup_exists", {Str("MINE")}));
    EXPECT_FALSE(CallNum("texturegroup_exists", {Num(group)}));
    const RValue names = Call("texturegroup_get_names");
    ASSERT_EQ(ScriptArray_Length(names), 1);
    const RValue textures = Call("texturegroup_get_textures", {Str("mine")});
    ASSERT_EQ(ScriptArray_Length(textures), 1);
    const RValue sprites = Call("texturegroup_get_sprites", {Str("mine")});
    ASSERT_EQ(ScriptArray_Length(sprites), 2);
    // An unknown group gives an empty array here and raises no error, unlike a call without the
    // argument.
    EXPECT_EQ(ScriptArray_Length(Call("texturegroup_get_fonts", {Str("nothing")})), 0);
    EXPECT_TRUE(Errors().empty());
    // Without the name: the report and -1.
    EXPECT_EQ(CallNum("texturegroup_get_sprites"), -1);
    // Errors() is read once into a local because both the count and the text are needed and
    // reading it clears the list.
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("texturegroup_get_sprites() - needs the name of the texture group"), std::string::npos);
}

TEST_F(TextureBuiltinTest, UnknownGroupsArePrintedAndGiveTheFailureValue) {
    const struct {
        const char* builtin;
        double result;
        const char* line;
    } cases[] = {
        {"texturegroup_get_status", -1, "texturegroup_load(): Texture group nothing not found\n"},
        {"texturegroup_load", -1, "texturegroup_load(): Texture group \"nothing\" not found\n"},
        {"texturegroup_unload", -1, "texturegroup_load(): Texture group nothing not found\n"},
        {"texture_is_ready", 0, "texture_is_ready(): Texture group nothing not found\n"},
        {"texture_prefetch", -1, "texture_prefetch(): Texture group nothing not found\n"},
        {"texture_flush", -1, "texture_flush(): Texture group nothing not found\n"},
    };
    // Output() is emptied by each read, so every row is matched against the text of its own call
    // and the last check can demand an empty string.
    for (const auto& c : cases) {
        EXPECT_EQ(CallNum(c.builtin, {Str("nothing")}), c.result) << c.builtin;
        EXPECT_NE(Output().find(c.line), std::string::npos) << c.builtin;
    }
    // A value that is no name leaves -1 and prints nothing.
    EXPECT_EQ(CallNum("texturegroup_load", {Num(3)}), -1);
    EXPECT_EQ(Output(), "");
}

// Follows one page through its states, so the order of the calls matters: not ready, prefetched,
// ready with status 3, flushed, then status 2. The -1 from prefetch and flush is their normal
// result, which is why readiness is checked separately after both.
TEST_F(TextureBuiltinTest, ReadinessPrefetchAndFlushOfAGroupsPages) {
    EXPECT_EQ(CallNum("texture_is_ready", {Str("mine")}), 0) << "no device objects yet";
    EXPECT_EQ(CallNum("texture_prefetch", {Str("mine")}), -1);
    EXPECT_EQ(CallNum("texture_is_ready", {Str("mine")}), 1);
    EXPECT_EQ(CallNum("texture_is_ready", {Num(page)}), 1);
    EXPECT_EQ(CallNum("texturegroup_get_status", {Str("mine")}), 3);
    EXPECT_EQ(CallNum("texturegroup_load", {Str("mine")}), 0) << "already loaded";
    // The flush is given an entry and acts on the page that entry lies on, as the page's own id is
    // no longer ready afterwards.
    EXPECT_EQ(CallNum("texture_flush", {Ptr(&entries[0])}), -1);
    EXPECT_EQ(CallNum("texture_is_ready", {Num(page)}), 0);
    // Flushing drops the device objects but keeps the native texture, so this dereference is valid
    // and the page can be made ready again.
    EXPECT_EQ(GR_Texture_GetRecord(page)->native->device, nullptr);
    EXPECT_EQ(CallNum("texturegroup_get_status", {Str("mine")}), 2);
    // A group without pages is ready.
    TextureGroup_Get(group)->pages.clear();
    EXPECT_EQ(CallNum("texture_is_ready", {Str("mine")}), 1);
}

// texture_preload makes a texture ready to draw and leaves its video memory to its first use, where
// texture_prefetch makes that too.
TEST_F(TextureBuiltinTest, PreloadLeavesTheDeviceObjectsToTheFirstUse) {
    EXPECT_EQ(CallNum("texture_is_ready", {Num(page)}), 0);
    Call("texture_preload", {Num(page)});
    // The native texture exists since SetUp; the device pointer is what readiness depends on, so
    // it stays null and the page stays unready until the prefetch.
    EXPECT_EQ(GR_Texture_GetRecord(page)->native->device, nullptr);
    EXPECT_EQ(CallNum("texture_is_ready", {Num(page)}), 0);
    EXPECT_EQ(CallNum("texture_prefetch", {Num(page)}), -1);
    EXPECT_NE(GR_Texture_GetRecord(page)->native->device, nullptr);
    EXPECT_EQ(CallNum("texture_is_ready", {Num(page)}), 1);
}

TEST_F(TextureBuiltinTest, ModeSetsAutoloadAndThePlaceholderSprite) {
    // The argument is the inverse of the stored flag: true turns autoload off and false turns it
    // on. The other two arguments may be left out.
    EXPECT_EQ(CallNum("texturegroup_set_mode", {Bool(true)}), -1);
    EXPECT_EQ(g_TextureLoadManager->autoload, 0);
    const int sprite = Sprite_New("spr_wait");
    CallNum("texturegroup_set_mode", {Bool(false), Bool(false), Num(sprite)});
    EXPECT_EQ(g_TextureLoadManager->autoload, 1);
    // A real sprite is set first so that the fall back to -1 in the next call is a visible change
    // and not the starting value.
    EXPECT_EQ(g_TextureLoadManager->placeholderSprite, sprite);
    // Drops what was printed so far, so the line found below comes from the call with 999.
    Output();
    CallNum("texturegroup_set_mode", {Bool(false), Bool(false), Num(999)});
    EXPECT_EQ(g_TextureLoadManager->placeholderSprite, -1);
    EXPECT_NE(Output().find("texturegroup_mode: Specified sprite 999 does not exist, switching back to default\n"),
              std::string::npos);
    // -1 names no sprite either: the line, and no placeholder.
    CallNum("texturegroup_set_mode", {Bool(false), Bool(false), Num(-1)});
    EXPECT_EQ(g_TextureLoadManager->placeholderSprite, -1);
    EXPECT_NE(Output().find("texturegroup_mode: Specified sprite -1 does not exist, switching back to default\n"),
              std::string::npos);
    Sprite_Delete(sprite);
}

// The lines go to the output console, not to the debug console.
TEST_F(TextureBuiltinTest, DebugMessagesLogTexturesOfGroupsAndWithTwoTheOthers) {
    // A second console takes the place of the debug console for the length of the test; any text
    // that reaches it would show up in the final check.
    test_support::TestConsole debug;
    test_support::ConsoleRedirect debugOnly;
    debugOnly.To(g_DebugConsole, &debug);
    std::vector<std::uint32_t> pixels(4, 0);
    const int loose = GR_Texture_CreateFromPixels(2, 2, pixels.data(), 16, kSurfaceRGBA8, 0);
    // Level 1 logs the grouped page but not the loose one, level 2 logs the loose one too, and
    // level 0 logs neither. The lines are format strings because the texture id is not known until
    // run time; a null line means that nothing may be printed.
    const struct {
        int level, id;
        const char* line;
    } cases[] = {
        {1, page, "Texture unpacked - Group: \"mine\", Texture ID: %d, Width: 256, Height 128\n"},
        {1, loose, nullptr},
        {2, loose, "Texture unpacked - Group: None, Texture ID: %d, Width: 2, Height 2\n"},
        {0, page, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CallNum("texture_debug_messages", {Num(c.level)}), -1);
        Output();
        // Preparing makes the device objects and logs the unpacked line, unbinding drops them and
        // logs the flushed line. Doing both in each pass leaves the texture unprepared, so the
        // next case that uses it starts from the same state.
        GR_D3D_PrepareTexture(GR_Texture_GetRecord(c.id)->native);
        GR_D3D_UnbindTexture(GR_Texture_GetRecord(c.id)->native);
        const std::string out = Output();
        if (c.line) {
            char expected[200];
            std::snprintf(expected, sizeof expected, c.line, c.id);
            EXPECT_NE(out.find(expected), std::string::npos) << out;
            EXPECT_NE(out.find("Texture flushed"), std::string::npos);
        } else {
            EXPECT_EQ(out, "");
        }
    }
    EXPECT_EQ(debug.text, "");
    // The redirect is undone while the console it points to still exists.
    debugOnly.Restore();
    GR_Texture_Free(loose);
}

} // namespace

namespace {

// Groups added by scripts: pages from files in the program folder, sprites from the style.
struct TextureGroupAddTest : TextureBuiltinTest {
    ShellTempFolder save, bundle;
    static void SetUpTestSuite() {
        TextureBuiltinTest::SetUpTestSuite();
        // This flag is separate from the one in the base function, which guards its own list of
        // built-ins.
        static bool registered = false;
        if (registered) return;
        registered = true;
        Function_Add("texturegroup_add", F_TextureGroupAdd, 3, false);
        Function_Add("texturegroup_delete", F_TextureGroupDelete, 1, false);
    }
    void SetUp() override {
        TextureBuiltinTest::SetUp();
        // The folder paths are passed with a closing slash. The image is written to the bundle
        // folder below, and the tests name it without a path.
        LoadSave_SetFolders((save.Path() + "/").c_str(), (bundle.Path() + "/").c_str());
        // An 8 x 8 page: red on the left half, green on the right.
        std::vector<std::uint8_t> rgba;
        // The remainder i % 8 is the column, so columns 0 to 3 are red and 4 to 7 are green in all
        // 8 rows. A frame that starts at x 4 is therefore green throughout, and one that ignored
        // its x would show red.
        for (int i = 0; i < 64; ++i)
            rgba.insert(rgba.end(), {std::uint8_t(i % 8 < 4 ? 255 : 0), std::uint8_t(i % 8 < 4 ? 0 : 255), 0, 255});
        const std::vector<std::uint8_t> png = ImageFiles::PngRgba(8, 8, rgba);
        std::ofstream(bundle / "halves.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    // Clears the load manager, removes the sprites added past those of the data file, and resets
    // the folders. The base TearDown comes last, since it frees the groups and the fixture's page.
    void TearDown() override {
        g_TextureLoadManager->Clear();
        for (int i = Sprite_DataFileCount(); i < Sprite_Count(); ++i) Sprite_Delete(i);
        LoadSave_SetFolders(nullptr, nullptr);
        TextureBuiltinTest::TearDown();
    }
    // Passes a single file name as the pages and the style as JSON text. It checks nothing itself;
    // the caller reads Errors() or Output().
    void Add(const char* name, const char* style) {
        Call("texturegroup_add", {Str(name), Str("halves.png"), Str(style)});
    }
    CSprite* SpriteNamed(const char* name) { return Sprite_Data(Sprite_Find(name)); }
    // Copies the mask bytes into integers so they compare with a plain list and print as numbers
    // when a test fails. Masks hold one bit a pixel, so an 8 pixel row is one byte.
    static std::vector<int> Mask(const CSprite* s, int m) {
        const SpriteMask& mask = s->generatedMasks[m];
        return std::vector<int>(mask.bits, mask.bits + mask.byteSize);
    }
};

TEST_F(TextureGroupAddTest, SpritesOfTheStyleDrawFromTheGroupsPageLoadedOnDemand) {
    Add("grp", R"({"sprites": {"spr_right": {"width": 4, "height": 8, "xoffset": 2,
                    "frames": [{"x": 4, "y": 0, "w": 4, "h": 8}]}}})");
    ASSERT_TRUE(Errors().empty());
    int index = -1;
    // The group was added as "grp"; the lookup ignores case.
    const TextureGroup* g = TextureGroup_FindByName("GRP", &index);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, 3);
    ASSERT_EQ(g->pages.size(), 1u);
    const TextureRecord* page = GR_Texture_GetRecord(g->pages[0]);
    EXPECT_EQ(page->pageIndex, -2);
    EXPECT_EQ(page->native, nullptr) << "not read until drawn";
    // Making the sprite does not need the image: origin, box and entry come from the style. With
    // no box given it covers the sprite, so right is 4 - 1 = 3 and bottom is 8 - 1 = 7.
    CSprite* s = SpriteNamed("spr_right");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(g->sprites, std::vector<std::int32_t>{Sprite_Find("spr_right")});
    EXPECT_EQ(s->originX, 2);
    ASSERT_EQ(s->pageEntryCount, 1);
    EXPECT_EQ(s->pageEntries[0]->texture, g->pages[0]);
    EXPECT_EQ(s->bboxRight, 3);
    EXPECT_EQ(s->bboxBottom, 7);
    // The first draw queues the page; once it is in, the frame shows the green half.
    GR_SetTextureInterpolation(false);
    GR_Texture_DrawItem(s->pageEntries[0], 0, 0, 10, 10, 4, 4, 0, 0xFFFFFF, 1);
    // Loading is asynchronous and goes forward through the update call, so the wait has to pump
    // it. A native texture alone is not enough, because the record may hold a borrowed one until
    // its own is in.
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            TextureLoadManager_Update();
            return page->native && !page->borrowed;
        },
        "the group's page to be loaded"));
    EXPECT_TRUE(GR_Texture_DrawItem(s->pageEntries[0], 0, 0, 10, 10, 4, 4, 0, 0xFFFFFF, 1));
    // The draw is still in the vertex builder and has to be flushed before the frame is read back.
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 13, 13, {0, 255, 0, 255}));
    // Deleting it removes its sprites; a second delete and a data-file or unknown name answer false.
    const int sprite = Sprite_Find("spr_right");
    EXPECT_EQ(CallNum("texturegroup_delete", {Str("grp")}), 1);
    EXPECT_FALSE(Sprite_Exists(sprite));
    EXPECT_EQ(CallNum("texturegroup_delete", {Str("grp")}), 0);
    EXPECT_EQ(CallNum("texturegroup_delete", {Str("nothing")}), 0);
}

// One style defines a sprite for each rule, and the checks below take them by name. Nothing reads
// Output() until the end, so the lines of all refused definitions are still there to search.
TEST_F(TextureGroupAddTest, BoxesAndMasksFollowTheDefinition) {
    Add("shapes", R"({"sprites": {
        "spr_ellipse": {"bbox_left": 0, "bbox_top": 0, "bbox_right": 3, "bbox_bottom": 3, "bbox_kind": 2},
        "spr_diamond": {"bbox_left": 0, "bbox_top": 0, "bbox_right": 3, "bbox_bottom": 3, "bbox_kind": 3},
        "spr_swapped": {"width": 8, "height": 8, "bbox_left": 5, "bbox_right": 2},
        "spr_bare": {},
        "spr_masks": {"width": 8, "height": 2, "bbox_kind": 0, "frames": [{}, {}],
                      "collision_masks": [[1, 2], [3, 4], [5, 6]]},
        "spr_long": {"width": 8, "height": 1, "bbox_kind": 0, "collision_mask": [7, 8, 9]},
        "spr_nine": {"width": 8, "height": 8, "nineslice": {"left": 2, "tilemode_centre": 1}},
        "spr_nine_empty": {"width": 8, "height": 8, "nineslice": {}},
        "spr_vast": {"bbox_right": 1e12, "bbox_bottom": 4, "bbox_kind": 2},
        "spr_huge": {"bbox_right": 100000, "bbox_bottom": 100000, "bbox_kind": 3},
        "spr_frameless": {"width": 8, "height": 1, "bbox_kind": 0, "collision_masks": [[1], [2]]},
        "spr_converted": {"width": 3e9, "height": "6", "rotated_bounds": "true"}}})");
    // The highest bit is the leftmost pixel. For the 4 x 4 box, 0x60 sets columns 1 and 2 and 0xF0
    // sets columns 0 to 3, which rounds off the corners. The diamond on the same box keeps just
    // the 2 x 2 middle.
    EXPECT_EQ(Mask(SpriteNamed("spr_ellipse"), 0), (std::vector<int>{0x60, 0xF0, 0xF0, 0x60}));
    EXPECT_EQ(Mask(SpriteNamed("spr_diamond"), 0), (std::vector<int>{0x00, 0x60, 0x60, 0x00}));
    const CSprite* swapped = SpriteNamed("spr_swapped");
    // Edges given the wrong way round are put in order: left 5 and right 2 become left 2 and right
    // 5.
    EXPECT_EQ(swapped->bboxLeft, 2);
    EXPECT_EQ(swapped->bboxRight, 5);
    const CSprite* bare = SpriteNamed("spr_bare");
    // Without a width the value is -1, so the default right edge is -1 - 1 = -2. That is less than
    // the left edge 0, and putting the two in order gives left -2 and right 0.
    EXPECT_EQ(bare->width, -1);
    EXPECT_EQ(bare->bboxLeft, -2);
    EXPECT_EQ(bare->bboxRight, 0);
    EXPECT_EQ(bare->generatedMaskCount, 0);
    const CSprite* masks = SpriteNamed("spr_masks");
    // Two frames keep two of the three masks given; the surplus one is dropped with a line. Each
    // mask is 2 bytes, one for each row of 8 pixels.
    ASSERT_EQ(masks->generatedMaskCount, 2);
    EXPECT_TRUE(masks->oneMaskPerFrame);
    EXPECT_EQ(Mask(masks, 1), (std::vector<int>{3, 4}));
    const CSprite* longer = SpriteNamed("spr_long");
    // An 8 x 1 sprite needs one byte, so 7 is kept and the other two values are dropped, again
    // with a line.
    EXPECT_EQ(Mask(longer, 0), std::vector<int>{7});
    // Nine-slice is on once its struct has a member; the other borders stay -1.
    const CSprite* nine = SpriteNamed("spr_nine");
    ASSERT_NE(nine->nineSlice, nullptr);
    EXPECT_TRUE(nine->nineSlice->enabled);
    EXPECT_EQ(nine->nineSlice->left, 2);
    EXPECT_EQ(nine->nineSlice->top, -1);
    // Index 4 of the tile modes is the centre.
    EXPECT_EQ(nine->nineSlice->tileModes[4], 1);
    EXPECT_EQ(SpriteNamed("spr_nine_empty")->nineSlice, nullptr);
    // Several masks make one a frame: none for a sprite without frames.
    const CSprite* frameless = SpriteNamed("spr_frameless");
    EXPECT_EQ(frameless->generatedMaskCount, 0);
    EXPECT_FALSE(frameless->oneMaskPerFrame);
    // The masks count as generated even though there are none, so zero masks is a finished result
    // here.
    EXPECT_TRUE(frameless->masksGenerated);
    // Each key's value goes through the script conversion of its type: an integer out of range is
    // the smallest integer, a text the number or truth it spells.
    const CSprite* converted = SpriteNamed("spr_converted");
    // 3e9 is above 2147483647, the largest 32-bit integer.
    EXPECT_EQ(converted->width, INT32_MIN);
    EXPECT_EQ(converted->height, 6);
    EXPECT_EQ(converted->collisionKind, kCollisionRotatedRect);
    // Boxes no mask can cover are refused with a line and get no masks.
    EXPECT_EQ(SpriteNamed("spr_vast")->generatedMaskCount, 0);
    // The box is 100001 pixels each way, which at one bit a pixel comes to about 1.25 billion
    // bytes. The size is refused instead of allocated.
    EXPECT_EQ(SpriteNamed("spr_huge")->generatedMaskCount, 0);
    RValue ref;
    ref.InitRef(REFTYPE_SPRITE, Sprite_Find("spr_nine"));
    const RValue info = Call("sprite_get_info", {ref});
    // Compares addresses, not contents: the description shares the object with the sprite, so a
    // change made through one is seen through the other.
    EXPECT_EQ(info.pObject->FindMember("nineslice")->pObject, nine->nineSlice) << "the sprite's own object";
    const std::string out = Output();
    EXPECT_NE(out.find("error unexpected number of masks for sprite \"spr_masks\" expected 2 got 3"),
              std::string::npos);
    EXPECT_NE(out.find("error unexpected size of mask 0 for sprite \"spr_long\" expected 1 got 3"), std::string::npos);
    EXPECT_NE(out.find("error unexpected number of masks for sprite \"spr_frameless\" expected 0 got 2"),
              std::string::npos);
    EXPECT_NE(out.find("error masks cannot cover the box of sprite \"spr_vast\""), std::string::npos);
    EXPECT_NE(out.find("bytes are too large for sprite \"spr_huge\""), std::string::npos);
    // The refusals above go to the output as lines and raise no script error.
    EXPECT_TRUE(Errors().empty());
}

// Frame timing and messages give the sprite its own frame sequence: the timing entries become the
// keys of its sprite-frames track (one key per frame when only messages are given), neighbouring
// messages at one frame one message key (a frame met again later keeps its first run), and the
// sequence takes the sprite's speed, origin, size and frame count.
TEST_F(TextureGroupAddTest, FrameTimingAndMessagesMakeTheSpritesSequence) {
    Add("timed", R"({"sprites": {
        "spr_timed": {"width": 4, "height": 8, "xoffset": 1, "yoffset": 2, "frame_speed": 12, "frame_type": 1,
                      "frames": [{}, {"x": 4}],
                      "frame_info": [{"frame": 3, "duration": 1, "image_index": 0},
                                     {"frame": 0, "duration": 3, "image_index": 1},
                                     {"frame": 3, "duration": 5, "image_index": 1}],
                      "messages": [{"frame": 1.5, "message": "hit"}, {"frame": 1.5, "message": "again"},
                                   {"frame": 2, "message": 7}, {"frame": 1.5, "message": "late"},
                                   {"frame": 4000000000, "message": "far"}]},
        "spr_told": {"width": 4, "height": 8, "frames": [{}, {}, {}], "messages": [{"message": "start"}]},
        "spr_plain": {"width": 4, "height": 8, "frames": [{}]}}})");
    ASSERT_TRUE(Errors().empty());
    const CSprite* timed = SpriteNamed("spr_timed");
    ASSERT_NE(timed, nullptr);
    const CSequence* q = timed->sequence;
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->loopMode, kSequenceLoop);
    EXPECT_EQ(q->playbackSpeed, 12);
    EXPECT_EQ(q->playbackSpeedType, 1);
    // The length is the number of frames, 2, and not the end of the timing, which is 3 + 1 = 4.
    EXPECT_EQ(q->length, 2);
    EXPECT_EQ(q->originX, 1);
    EXPECT_EQ(q->originY, 2);
    EXPECT_EQ(q->width, 4);
    EXPECT_EQ(q->height, 8);
    EXPECT_EQ(q->volume, 1);
    // The sprite-frames track's keys as "start+length:image".
    auto keysOf = [](CSequence* sequence) {
        // Gives an empty list when the sequence has no sprite-frames track, so a missing track
        // fails the comparison instead of being dereferenced.
        std::vector<std::string> keys;
        CSequenceBaseTrack* track = Sequence_SpriteFramesTrack(sequence);
        if (!track) return keys;
        for (const SequenceKeyframe& k : Track_GetRootKeyframeStore(track))
            keys.push_back(std::to_string(int(k.start)) + "+" + std::to_string(int(k.length)) + ":" +
                           std::to_string(k.channels.at(0).asset));
        return keys;
    };
    // The keys in frame order; the second entry at frame 3 is refused.
    EXPECT_EQ(keysOf(timed->sequence), (std::vector<std::string>{"0+3:1", "3+1:0"}));
    CSequenceBaseTrack* track = Sequence_SpriteFramesTrack(timed->sequence);
    // Position 2.5 lies in the key that starts at 0 and lasts 3, which shows image 1.
    EXPECT_EQ(Track_FrameAtPosition(track, 2.5f), 1);
    std::vector<std::string> messages;
    for (int i = 0; i < q->messageEventKeyframes->GetKeyCount(); ++i) {
        const KeyframeBase* k = q->messageEventKeyframes->Key(i);
        // Stops the test unless there is exactly one channel, as the next line reads the first
        // one.
        ASSERT_EQ(k->channels.size(), 1u);
        // The cast is valid because this store holds message event keys; the channel itself gives
        // just the base type.
        const auto* key = static_cast<const CMessageEventKey*>(k->channels[0].key);
        std::string row = std::to_string(k->frame) + "@" + std::to_string(key->channel);
        for (const std::string& text : key->events) row += " " + text;
        messages.push_back(row);
    }
    // A frame past the integers keeps its key time; its channel is the smallest integer.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"1.500000@1 hit again", "2.000000@2 7", "4000000000.000000@-2147483648 far"}));
    // Messages alone: one key a frame.
    const CSprite* told = SpriteNamed("spr_told");
    ASSERT_NE(told->sequence, nullptr);
    EXPECT_EQ(keysOf(told->sequence), (std::vector<std::string>{"0+1:0", "1+1:1", "2+1:2"}));
    // The message was given without a frame and still makes a key.
    EXPECT_EQ(told->sequence->messageEventKeyframes->GetKeyCount(), 1);
    EXPECT_EQ(SpriteNamed("spr_plain")->sequence, nullptr);
    // The description reads the sequence: its timing, a struct a message in key order, and a
    // struct a keyframe of its frame track.
    auto info = [&](const char* name) {
        RValue ref;
        ref.InitRef(REFTYPE_SPRITE, Sprite_Find(name));
        return Call("sprite_get_info", {ref});
    };
    // Turns an array of structs into one text row a struct, with the named members in the order
    // asked for. A value that is not an array gives no rows, so an undefined member fails the
    // comparison rather than crashing.
    auto rows = [](const RValue& array, std::initializer_list<const char*> keys) {
        std::vector<std::string> out;
        for (int i = 0; array.Kind() == VALUE_ARRAY && i < ArrayPayload::Length(array.pArray); ++i) {
            std::string row;
            for (const char* key : keys) {
                const RValue* v = ArrayPayload::Item(array.pArray, i)->pObject->FindMember(key);
                row += (row.empty() ? "" : " ") +
                       (v->Kind() == VALUE_STRING ? std::string(v->GetStringOrEmpty()) : std::to_string(v->val));
            }
            out.push_back(row);
        }
        return out;
    };
    // The sprite was defined with 12, so reading 24 below can only come from the sequence.
    timed->sequence->playbackSpeed = 24; // the sequence's timing, not the sprite's own
    const RValue about = info("spr_timed");
    EXPECT_EQ(about.pObject->FindMember("frame_speed")->val, 24);
    EXPECT_EQ(about.pObject->FindMember("frame_type")->val, 1);
    // The key at 1.5 holds two messages and is spread into two rows, so there are more rows than
    // keys.
    EXPECT_EQ(rows(*about.pObject->FindMember("messages"), {"frame", "message"}),
              (std::vector<std::string>{"1.500000 hit", "1.500000 again", "2.000000 7", "4000000000.000000 far"}));
    EXPECT_EQ(rows(*about.pObject->FindMember("frame_info"), {"frame", "duration", "image_index"}),
              (std::vector<std::string>{"0.000000 3.000000 1.000000", "3.000000 1.000000 0.000000"}));
    EXPECT_EQ(info("spr_plain").pObject->FindMember("messages")->Kind(), unsigned(VALUE_UNDEFINED));
    EXPECT_EQ(info("spr_plain").pObject->FindMember("frame_info")->Kind(), unsigned(VALUE_UNDEFINED));
}

// The rows run in order and build on each other: "DUP" clashes because "dup" was added just before
// it, again without regard to case. Each failing row must give exactly one error.
TEST_F(TextureGroupAddTest, BadNamesFilesAndStylesAreReported) {
    const struct {
        const char* name;
        RValue pages;
        const char* style;
        const char* error;
    } cases[] = {
        {"dup", Str("halves.png"), R"({"sprites": {}})", nullptr},
        {"DUP", Str("halves.png"), "{}", "texture group with name \"DUP\" already exists"},
        {"nofile", Str("missing.png"), "{}", "unable to find texture missing.png"},
        {"badjson", Str("halves.png"), "{\"sprites\": ", "json parsing error - "},
        {"extra", Str("halves.png"), R"({"foo": 1, "sprites": {"spr_kept": {"width": 2, "frames": [{"tp": 7}]}}})",
         "unknown texture group style key foo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Discards output left over from the previous row.
        Output();
        Call("texturegroup_add", {Str(c.name), c.pages, Str(c.style)});
        const std::vector<std::string> errors = Errors();
        if (!c.error) {
            EXPECT_TRUE(errors.empty());
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
    // A name already in use is reported, and where the report returns the group is added again.
    int named = 0;
    for (int i = 0; i < TextureGroup_Count(); ++i)
        if (const TextureGroup* g = TextureGroup_Get(i); g && g->kind == 3 && g->name == "DUP") ++named;
    // The comparison here is exact, so the group "dup" is not counted and the 1 stands for the
    // second group added under the clashing name.
    EXPECT_EQ(named, 1);
    // The failing style still made its sprite; a page index beyond the pages takes the first page.
    const CSprite* kept = SpriteNamed("spr_kept");
    ASSERT_NE(kept, nullptr);
    // The frame asks for page 7 of a group with one page, so it gets index 0. The unknown key
    // "foo" was reported, yet the sprites after it were still read.
    EXPECT_EQ(kept->pageEntries[0]->texture, TextureGroup_FindByName("extra", nullptr)->pages[0]);
    // A group whose style did not parse keeps its page and has no sprites.
    const TextureGroup* bad = TextureGroup_FindByName("badjson", nullptr);
    // The group exists although its style text breaks off, so its pages were set up independently
    // of the style.
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->pages.size(), 1u);
    EXPECT_TRUE(bad->sprites.empty());
}

} // namespace
