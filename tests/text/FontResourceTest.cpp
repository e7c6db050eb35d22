// The font resource built-ins: outline fonts from font files found in the save area or the system
// fonts folder, fonts from sprites and their replacement, deletion, the getters of live, empty and
// out-of-range slots, the anti-aliasing switch, and files that are missing or not fonts.
#include "TextFixture.h"

#include "Files/IO/LoadSave.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"
#include "support/ShellTempFolder.h"

#include <fstream>

namespace {

// The value is made undefined before SetString, so the setter starts from a defined kind.
RValue Str(const char* s) {
    RValue v;
    v.InitUndefined();
    v.SetString(s);
    return v;
}

// The flag is static, so the built-ins are registered by the first call in the process and stay
// registered for the tests that follow; no TearDown undoes it.
RValue FontCall(const char* name, std::vector<RValue> args) {
    static bool registered = false;
    if (!registered) {
        Function_FontResource_Register();
        registered = true;
    }
    return CallText(name, std::move(args));
}
// The text is copied into a std::string before the value is released. The argument is the caller's
// result passed on, so use this only on a fresh result that nobody reads afterwards.
std::string TextOf(RValue v) {
    std::string text = v.GetStringOrEmpty();
    v.Release();
    return text;
}
// The low 32 bits of a reference are read as a signed slot: 0xFFFFFFFF becomes -1, the none font.
// A value that is no reference gives -99, so a test for -1 cannot pass by accident on undefined or
// a plain number.
int IndexOf(const RValue& ref) {
    return ref.Kind() == VALUE_REF ? std::int32_t(ref.v64 & 0xFFFFFFFF) : -99;
}

struct FontResourceTest : TextFixture {
    ShellTempFolder folder;
    void SetUp() override {
        TextFixture::SetUp();
        // Both folders are the same temporary one, so a file a test writes there is found
        // whichever of the two is searched. The path is joined to names directly and needs its
        // closing slash.
        LoadSave_SetFolders((folder.Path() + "/").c_str(), (folder.Path() + "/").c_str());
        g_ErrorSuppress = true;
        // Cleared here so that a report left by earlier code is not counted against this test.
        g_ErrorRaised = false;
    }
    // These globals outlive the fixture, so they go back to their starting values: one test turns
    // anti-aliasing off, while others expect it on. Fonts and sprites are released before the base
    // class takes down what it set up.
    void TearDown() override {
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
        g_FontAddAntialias = true;
        Font_ReleaseAll();
        Sprite_FreeAll();
        TextFixture::TearDown();
    }
    // Reading the flag also clears it, so each check covers the calls made since the previous
    // check. Leaving one out would charge its report to the next check.
    bool Reported() {
        const bool r = g_ErrorRaised;
        g_ErrorRaised = false;
        return r;
    }
    static double Val(const RValue& v) { return v.AsReal(); }
};

TEST_F(FontResourceTest, AnOutlineFontFromTheSystemFolderIsDescribedAndDeleted) {
    // A name without its extension is found among the system fonts.
    const RValue ref = FontCall("font_add", {Str("DejaVuSans"), Num(14), Num(1), Num(0), Num(32), Num(127)});
    const int font = IndexOf(ref);
    ASSERT_GE(font, 0) << console.text;
    EXPECT_EQ(Val(FontCall("font_exists", {ref})), 1);
    EXPECT_EQ(TextOf(FontCall("font_get_fontname", {ref})), "DejaVuSans");
    EXPECT_EQ(Val(FontCall("font_get_size", {ref})), 14);
    EXPECT_EQ(Val(FontCall("font_get_bold", {ref})), 1);
    EXPECT_EQ(Val(FontCall("font_get_italic", {ref})), 0);
    EXPECT_EQ(Val(FontCall("font_get_first", {ref})), 32);
    // The requested range was 32 to 127. The first code comes back as asked, but the last one
    // follows the face and not the request.
    EXPECT_GT(Val(FontCall("font_get_last", {ref})), 255) << "the highest code the face maps";
    EXPECT_TRUE(Font_Data(font)->HasGlyphCache());
    // 3 is the value with the switch on; with it off the same field is 0.
    EXPECT_EQ(Font_Data(font)->antialias, 3);
    EXPECT_FALSE(Reported());
    // Deleted: the slot stays empty; its getters give their neutral values without a report.
    EXPECT_EQ(Val(FontCall("font_delete", {ref})), 1);
    EXPECT_EQ(Val(FontCall("font_exists", {ref})), 0);
    EXPECT_EQ(Val(FontCall("font_get_first", {ref})), -1);
    EXPECT_EQ(Val(FontCall("font_get_size", {ref})), 0);
    EXPECT_EQ(TextOf(FontCall("font_get_fontname", {ref})), "");
    EXPECT_EQ(TextOf(FontCall("font_get_name", {ref})), "<undefined>");
    EXPECT_FALSE(Reported());
    // Unlike the getters, a second deletion does report, and it returns 0 where the first returned
    // 1.
    EXPECT_EQ(Val(FontCall("font_delete", {ref})), 0);
    EXPECT_TRUE(Reported()) << "Trying to delete non-existing font.";
    // Past the table: -1 with the invalid-reference report; font_exists stays quiet.
    EXPECT_EQ(Val(FontCall("font_get_first", {Num(font + 10)})), -1);
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Val(FontCall("font_exists", {Num(font + 10)})), 0);
    EXPECT_FALSE(Reported());
    // font_get_name skips the range report but not the kind's: a sprite reference is no font.
    EXPECT_EQ(TextOf(FontCall("font_get_name", {Num(font + 10)})), "<undefined>");
    EXPECT_FALSE(Reported());
    // Index 0 could be a real font slot, so the refusal has to come from the kind stored in the
    // reference and not from its number.
    RValue sprite;
    sprite.InitRef(REFTYPE_SPRITE, 0);
    EXPECT_EQ(TextOf(FontCall("font_get_name", {sprite})), "<undefined>");
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Val(FontCall("font_exists", {sprite})), 0);
    EXPECT_FALSE(Reported());
}

TEST_F(FontResourceTest, AFileThatIsNotAFontGivesTheNoneFontWithoutAScriptError) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before font_add opens the file.
    std::ofstream(folder.Path() + "/notes.ttf", std::ios::binary) << "these are not the outlines of a font";
    const RValue ref = FontCall("font_add", {Str("notes.ttf"), Num(12), Num(0), Num(0), Num(32), Num(127)});
    EXPECT_EQ(ref.Kind(), unsigned(VALUE_REF));
    // A failed load still returns a font reference, with index -1, which can be handed to
    // font_exists without a report.
    EXPECT_EQ(IndexOf(ref), -1);
    EXPECT_EQ(console.Count("Unable to open font file notes.ttf"), 1) << console.text;
    EXPECT_FALSE(Reported()) << "a failed load is a console line";
    EXPECT_EQ(Val(FontCall("font_exists", {ref})), 0);
}

TEST_F(FontResourceTest, TheAntialiasSwitchReachesFontsMadeAfterIt) {
    EXPECT_EQ(Val(FontCall("font_add_get_enable_aa", {})), 1) << "on at start";
    FontCall("font_add_enable_aa", {Num(0)});
    EXPECT_EQ(Val(FontCall("font_add_get_enable_aa", {})), 0);
    // The font is made after the switch was turned off, because the value is taken when a font is
    // created.
    const int font = IndexOf(FontCall("font_add", {Str("DejaVuSans"), Num(10), Num(0), Num(0), Num(32), Num(127)}));
    ASSERT_GE(font, 0);
    EXPECT_EQ(Font_Data(font)->antialias, 0);
}

TEST_F(FontResourceTest, SpriteFontsAreMadeAndReplacedFromLiveSpritesOnly) {
    // A sprite of three 8 by 8 frames is put together by hand, without a data file.
    const int sprite = Sprite_New("spr_letters");
    CSprite* s = Sprite_Data(sprite);
    s->width = s->height = 8;
    s->frameCount = s->pageEntryCount = s->ownedPageEntryCount = 3;
    // The entries are marked as the sprite's own, so they come from the engine's allocator and not
    // from new, and the test does not free them itself.
    s->ownsPageEntries = true;
    s->pageEntries = static_cast<TexturePageEntry**>(QF_ALLOC_RAW(sizeof(TexturePageEntry*) * 3));
    for (int f = 0; f < 3; ++f) {
        // The frames lie side by side on the page: frame f starts at x = f * 8, giving 0, 8 and
        // 16.
        auto* e = static_cast<TexturePageEntry*>(QF_ALLOC_RAW(sizeof(TexturePageEntry)));
        *e = {std::int16_t(f * 8), 0, 8, 8, 0, 0, 8, 8, 8, 8, -1};
        s->pageEntries[f] = e;
    }
    // The string maps frames in order, 0 to 'a', 1 to 'b' and 2 to 'c', so finding 'b' shows that
    // the map goes beyond its first character.
    RValue ref = FontCall("font_add_sprite_ext", {Num(sprite), Str("abc"), Num(0), Num(1)});
    const int font = IndexOf(ref);
    ASSERT_GE(font, 0);
    EXPECT_EQ(Font_Data(font)->spriteIndex, sprite);
    EXPECT_NE(Font_Data(font)->FindGlyph('b', false), nullptr);
    // A missing sprite: reported, no font, nothing changed.
    const int before = Font_Count();
    EXPECT_EQ(FontCall("font_add_sprite", {Num(sprite + 5), Num(65), Num(0), Num(0)}).Kind(),
              unsigned(VALUE_UNDEFINED));
    EXPECT_TRUE(Reported());
    EXPECT_EQ(Font_Count(), before);
    EXPECT_EQ(Val(FontCall("font_replace_sprite", {ref, Num(sprite + 5), Num(65), Num(0), Num(0)})), 0);
    EXPECT_TRUE(Reported());
    // Replacing with a sequential map from 'A'.
    EXPECT_EQ(Val(FontCall("font_replace_sprite", {ref, Num(sprite), Num(65), Num(0), Num(0)})), 1);
    EXPECT_FALSE(Reported());
    EXPECT_NE(Font_Data(font)->FindGlyph('C', false), nullptr);
    EXPECT_EQ(Font_Data(font)->FindGlyph('b', false), nullptr);
    // An empty slot inside the table is reported and filled all the same.
    Font_Delete(font);
    // The call returns 1 and reports as well. The old reference works again afterwards, because
    // the font goes into the slot it names.
    EXPECT_EQ(Val(FontCall("font_replace_sprite_ext", {ref, Num(sprite), Str("xy"), Num(1), Num(0)})), 1);
    EXPECT_TRUE(Reported()) << "Trying to replace non-existing font.";
    EXPECT_TRUE(Font_Exists(font));
}

} // namespace
