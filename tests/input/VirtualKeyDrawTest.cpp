// The visible virtual keys drawn over the frame: white rectangles at their GUI rectangles mapped
// onto the window, hidden keys not drawn; a key drawn is hit where it shows.
#include "support/InputStart.h"
#include "support/GraphicsFixture.h"

#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"
#include "Files/Function/Function_Services.h"
#include "Files/Room/Layer_Draw.h"

namespace {

struct VirtualKeyDrawTest : GraphicsFixture {
    void SetUp() override {
        GraphicsFixture::SetUp();
        // The registry is emptied before registering because adding a function name twice is
        // reported as an error; Call then finds the virtual_key built-ins by name.
        Function_ResetRegistry();
        Function_Zandor_Register();
        test_support::Input_StartClean();
    }
    void TearDown() override {
        // The cases write this global, and the other test relies on its default for a GUI the
        // window's size.
        g_GuiSettings = GuiSettings{};
        VirtualKey_DeleteAll();
        IO_Shutdown();
        Function_ResetRegistry();
        GraphicsFixture::TearDown();
    }
    static double Call(const char* name, std::vector<double> args) {
        std::vector<RValue> a;
        for (double d : args) a.push_back(Num(d));
        return test_support::CallBuiltinByName(name, a).val;
    }
};

TEST_F(VirtualKeyDrawTest, VisibleKeysAreWhiteRectanglesInGuiSpace) {
    struct Case {
        const char* what;
        float guiW, guiH; // -1: the window's size
        int x, y, w, h;
        bool shown;
        int insideX, insideY, outsideX, outsideY; // window pixels
    };
    // The second case doubles 10..40 by 20..36 to 20..80 by 40..72 in the window, so x 78 is
    // inside and x 82 outside. The hidden case puts its outside pixel within the key's own
    // rectangle, so any drawing there fails it; its inside pixel goes unchecked.
    const Case cases[] = {
        {"GUI the window's size", -1, -1, 10, 20, 30, 16, true, 11, 21, 41, 21},
        {"GUI half the window: twice as large", 80, 60, 10, 20, 30, 16, true, 78, 70, 82, 70},
        {"hidden keys act but are not drawn", -1, -1, 10, 20, 30, 16, false, 0, 0, 11, 21},
    };
    for (const Case& c : cases) {
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        g_GuiSettings.width = c.guiW, g_GuiSettings.height = c.guiH;
        const double handle = Call("virtual_key_add", {double(c.x), double(c.y), double(c.w), double(c.h), 65});
        if (c.shown) Call("virtual_key_show", {handle});
        VirtualKeys_Draw();
        VertexBuilder_Flush();
        const Image img = ReadFrame();
        if (c.shown) {
            EXPECT_TRUE(PixelIs(img, c.insideX, c.insideY, {255, 255, 255, 255})) << c.what;
        }
        EXPECT_TRUE(PixelIs(img, c.outsideX, c.outsideY, {0, 0, 0, 255})) << c.what;
        // The picture is chosen by the word "half" in the case's text, so rewording that text
        // stops it being saved.
        if (c.shown && std::string(c.what).find("half") != std::string::npos) SavePng(img, "virtual_keys_scaled");
        // A key left behind would be drawn again in later cases: the first one covers the pixel
        // the hidden case expects black.
        Call("virtual_key_delete", {handle});
    }
}

TEST_F(VirtualKeyDrawTest, ADrawnKeyIsHitWhereItShows) {
    const double handle = Call("virtual_key_add", {40, 40, 20, 20, 66});
    Call("virtual_key_show", {handle});
    VirtualKeys_Draw();
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // The key spans 40..60 both ways, so 50 is its centre and 70 lies past its right edge.
    ASSERT_TRUE(PixelIs(img, 50, 50, {255, 255, 255, 255}));
    // A touch at the drawn centre holds the key; one beside it does not.
    for (const auto& [x, held] : std::vector<std::pair<int, bool>>{{50, true}, {70, false}}) {
        // Both passes write the same slot, so the second also checks that the key held by the
        // first is released.
        IOPointerSlot* frame = IO_PointerSlotsFrame();
        frame[0] = {static_cast<std::int32_t>(0x80000003u), x, 50, 0, 7};
        IO_Step();
        EXPECT_EQ(IO_KeyDown(66), held) << x;
    }
}

} // namespace
