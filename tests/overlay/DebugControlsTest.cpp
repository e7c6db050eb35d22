// The dbg_* built-ins and ref_create called by name: the default view and section, reference
// names, drop-down choices, deletion and the current view and section, button calls, bad input
// (references that name nothing or whose object is gone, ranges that are not numbers, ten
// thousand controls), and a slider moved by pushed mouse events.
#include "OverlayFixture.h"

#include "support/BuiltinFixture.h"

#include "Files/Debug/DebugControls.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sprite/Sprite_Chunk.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/Variable.h"
#include "support/SmallDataFiles.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace debug_controls_tests {

namespace {
using namespace overlay_test;

// The built-in calls of BuiltinFixture, run inside the overlay's window fixture.
struct Calls : BuiltinFixture {
    void TestBody() override {}
};

// Where a view at (0, 40), 400 wide, puts its first section's Copy and Paste buttons.
constexpr int kCopyX = 300, kPasteX = 362, kButtonsY = 72;

struct DebugControlsTest : OverlayTest {
    Calls calls;
    ZDObjectBase* obj = nullptr;
    void SetUp() override {
        OverlayTest::SetUp();
        calls.SetUp();
        Function_DebugOverlay_Register();
        obj = ZDObjectBase_New(8, VALUE_UNSET, OBJECT_KIND_STRUCT);
        RValue holder;
        holder.InitObject(obj);
        calls.Keep(holder);
    }
    void TearDown() override {
        DBG_DeleteAll();
        calls.TearDown();
        OverlayTest::TearDown();
    }
    RValue ObjValue() {
        RValue v;
        v.InitObject(obj);
        return v;
    }
    void SetMember(const char* name, double x) {
        RValue v;
        v.InitNumber(x);
        obj->SetVariable(Variable_FindOrAddSlot(obj, name), kDbgNoIndex, &v);
    }
    double Member(const char* name) {
        RValue v;
        v.InitUndefined();
        Variable_GetOnObject(obj, Variable_FindOrAddSlot(obj, name), kDbgNoIndex, &v, false, 0);
        const double d = v.ToReal();
        v.Release();
        return d;
    }
    RValue Ref(std::vector<RValue> args) { return calls.Call("ref_create", std::move(args)); }
    RValue Member(const char* name, int) { return Ref({ObjValue(), calls.Str(name)}); }
    static int Handle(const RValue& ref) { return std::int32_t(ref.v64 & 0xFFFFFFFF); }
    static void* Ptr(const RValue& v) { return v.Kind() == VALUE_PTR ? v.ptr : nullptr; }
    static RValue Num(double x) { return BuiltinFixture::Num(x); }
    static RValue Bool(bool b) {
        RValue v;
        v.InitBool(b);
        return v;
    }
};

TEST_F(DebugControlsTest, AControlAloneMakesTheDefaultViewAndSectionAndShowsTheOverlay) {
    g_DebugOverlay.openMask = 0;
    const RValue box = calls.Call("dbg_checkbox", {Member("on", 0)});
    ASSERT_NE(Ptr(box), nullptr);
    const DbgReadout r = DBG_Readout();
    EXPECT_EQ(r.currentView, "Default");
    EXPECT_EQ(r.viewWidth, 500);
    EXPECT_EQ(r.viewHeight, 400);
    EXPECT_EQ(r.currentSection, "Default");
    EXPECT_EQ(DBG_ControlLabel(Ptr(box)), "on");
    EXPECT_EQ(g_DebugOverlay.openMask & 0x40000100u, 0x40000100u);
    // A view then a text: the text goes into a new "Default" section of that view.
    calls.Call("dbg_view", {calls.Str("A"), Bool(true)});
    calls.Call("dbg_text", {calls.Str("x")});
    EXPECT_EQ(DBG_Readout().currentView, "A");
    EXPECT_EQ(DBG_Readout().currentSection, "Default");
    EXPECT_EQ(DBG_Readout().lastLabel, "x");
}

TEST_F(DebugControlsTest, ReferenceNamesJoinTheirPartsWithAt) {
    const RValue list = Member("list", 0);
    const RValue cursor = Member("cursor", 0);
    const RValue settings = Member("settings", 0);
    const struct {
        RValue ref;
        const char* name;
    } cases[] = {
        {list, "list"},
        {Ref({list, Num(2)}), "list@2"},
        {Ref({list, cursor}), "list@cursor"},
        {Ref({settings, calls.Str("volume")}), "settings"},
        {Ref({settings, calls.Str("volume"), Num(1)}), "settings@1"},
        {Ref({ObjValue(), calls.Str("list"), Num(3)}), "list@3"},
        {Ref({ObjValue(), calls.Str("list"), cursor}), "list@cursor"},
        {Ref({list}), "list"},
        {Ref({list, Num(0), Num(-4)}), "list"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.ref.Kind(), VALUE_REF) << c.name;
        EXPECT_STREQ(DbgRef_Name(Handle(c.ref)), c.name);
    }
}

TEST_F(DebugControlsTest, ReferencesReadAndWriteThroughArraysMembersAndIndexReferences) {
    RValue arr = calls.Arr({10, 20, 30});
    obj->SetVariable(Variable_FindOrAddSlot(obj, "list"), kDbgNoIndex, &arr);
    SetMember("cursor", 1);
    const RValue list = Member("list", 0);
    const RValue byCursor = Ref({list, Member("cursor", 0)});
    RValue v;
    v.InitUndefined();
    ASSERT_TRUE(DbgRef_Read(DbgRef_Get(Handle(byCursor)), &v));
    EXPECT_EQ(v.ToReal(), 20);
    SetMember("cursor", 2);
    ASSERT_TRUE(DbgRef_Read(DbgRef_Get(Handle(byCursor)), &v));
    EXPECT_EQ(v.ToReal(), 30) << "the index follows the other reference's current value";
    RValue seven;
    seven.InitNumber(7);
    EXPECT_TRUE(DbgRef_Write(DbgRef_Get(Handle(Ref({list, Num(0)}))), seven));
    ASSERT_TRUE(DbgRef_Read(DbgRef_Get(Handle(Ref({list, Num(0)}))), &v));
    EXPECT_EQ(v.ToReal(), 7);
    // A member reference on something that is not a struct reads nothing and writes nothing.
    const RValue notStruct = Ref({Member("cursor", 0), calls.Str("x")});
    EXPECT_FALSE(DbgRef_Read(DbgRef_Get(Handle(notStruct)), &v));
    EXPECT_FALSE(DbgRef_Write(DbgRef_Get(Handle(notStruct)), seven));
    v.Release();
}

TEST_F(DebugControlsTest, TheChoiceTextCountsUpFromTheLastValueGiven) {
    const RValue dd = calls.Call("dbg_drop_down", {Member("mode", 0), calls.Str("a,b:5,c, d :x")});
    const struct {
        const char* name;
        int value;
    } want[] = {{"a", 0}, {"b", 5}, {"c", 6}, {" d ", 0}};
    for (int i = 0; i < 4; ++i) {
        std::string name;
        EXPECT_EQ(DBG_DropDownChoice(Ptr(dd), i, &name), want[i].value) << i;
        EXPECT_EQ(name, want[i].name);
    }
    EXPECT_EQ(DBG_DropDownChoice(Ptr(dd), 4, nullptr), -1);
    // Names without values are refused with their message.
    calls.Call("dbg_drop_down", {Member("mode", 0), calls.Str("a,b"), calls.Arr({1, 2})});
    EXPECT_NE(calls.Output().find("dbg_drop_down :: when value array is not provided, label array is not supported."),
              std::string::npos);
}

TEST_F(DebugControlsTest, DeletingTheCurrentSectionOrViewMovesToTheNextElseThePrevious) {
    const void* s1 = Ptr(calls.Call("dbg_section", {calls.Str("one")}));
    const void* s2 = Ptr(calls.Call("dbg_section", {calls.Str("two")}));
    const void* s3 = Ptr(calls.Call("dbg_section", {calls.Str("three")}));
    EXPECT_EQ(DBG_Readout().currentSection, "three");
    EXPECT_TRUE(DBG_SetSection(s1));
    EXPECT_TRUE(DBG_DeleteSection(s1));
    EXPECT_EQ(DBG_Readout().currentSection, "two") << "the next one";
    EXPECT_TRUE(DBG_SetSection(s3));
    EXPECT_TRUE(DBG_DeleteSection(s3));
    EXPECT_EQ(DBG_Readout().currentSection, "two") << "the last one's previous";
    EXPECT_FALSE(DBG_DeleteSection(s3));
    EXPECT_FALSE(DBG_SectionExists(s1));
    EXPECT_TRUE(DBG_SectionExists(s2));
    const RValue c = calls.Call("dbg_text", {calls.Str("t")});
    EXPECT_TRUE(calls.Call("dbg_control_exists", {c}).ToBool());
    EXPECT_TRUE(calls.Call("dbg_control_delete", {c}).ToBool());
    EXPECT_FALSE(calls.Call("dbg_control_delete", {c}).ToBool());
    EXPECT_FALSE(calls.Call("dbg_control_exists", {c}).ToBool());
    // Views: the same rule; a handle of another kind answers false.
    const RValue v1 = calls.Call("dbg_view", {calls.Str("v1"), Bool(true)});
    const RValue v2 = calls.Call("dbg_view", {calls.Str("v2"), Bool(true)});
    EXPECT_TRUE(calls.Call("dbg_set_view", {v1}).ToBool());
    EXPECT_TRUE(calls.Call("dbg_view_delete", {v1}).ToBool());
    EXPECT_EQ(DBG_Readout().currentView, "v2");
    EXPECT_FALSE(calls.Call("dbg_view_exists", {v1}).ToBool());
    EXPECT_FALSE(calls.Call("dbg_view_exists", {Num(3)}).ToBool());
    EXPECT_FALSE(calls.Call("dbg_set_view", {v1}).ToBool());
    (void)v2;
}

TEST_F(DebugControlsTest, BadReferencesMakeNothingAndGoneTargetsShowDisabled) {
    // A handle outside the table: a message, no control.
    RValue bad;
    bad.InitRef(kDbgRefType, 999);
    const RValue none = calls.Call("dbg_checkbox", {bad});
    EXPECT_EQ(Ptr(none), nullptr);
    EXPECT_NE(calls.Output().find("invalid reference to (dbgref)"), std::string::npos);
    // Inside an array the position counts the element.
    RValue refs = calls.Undef();
    Array_NewValue(refs);
    Array_StoreElement(refs, Member("hp", 0), nullptr, 0);
    Array_StoreElement(refs, bad, nullptr, 1);
    calls.Keep(refs);
    EXPECT_NE(Ptr(calls.Call("dbg_checkbox", {refs})), nullptr) << "the first element's";
    EXPECT_NE(calls.Output().find("argument 2 invalid reference to (dbgref) - requested 999"), std::string::npos);
    // An undefined size or range takes its default, as a missing one does.
    calls.Call("dbg_add_font_glyphs", {calls.Str("no such font.ttf"), calls.Undef(), calls.Undef()});
    EXPECT_EQ(calls.Output(), "");
    // A reference whose struct has gone: the watch reads nothing and is drawn disabled.
    ShowFps();
    SetMember("hp", 5);
    const RValue watch = calls.Call("dbg_watch", {Member("hp", 0)});
    Frame();
    Frame();
    EXPECT_FALSE(DBG_ControlDisabled(Ptr(watch)));
    obj->ClearWeakRefs();
    Frame();
    EXPECT_TRUE(DBG_ControlDisabled(Ptr(watch)));
    // Slider ranges that are not numbers, and a step of 0, draw without changing the value.
    SetMember("x", 3);
    calls.Call("dbg_slider", {Ref({ObjValue(), calls.Str("x")}), Num(NAN), Num(NAN)});
    calls.Call("dbg_slider", {Ref({ObjValue(), calls.Str("x")}), Num(0), Num(10), calls.Str("s"), Num(0)});
    calls.Call("dbg_slider_int",
               {Ref({ObjValue(), calls.Str("x")}), Num(NAN), Num(INFINITY), calls.Str("i"), Num(NAN)});
    Frame();
    Frame();
    EXPECT_EQ(Member("x"), 3);
}

TEST_F(DebugControlsTest, RefCreateFindsTheFirstInstanceOfAnObjectOrAnId) {
    calls.m_world.Load({test_world::Obj("o"), test_world::Obj("p")});
    CInstance* first = calls.m_world.Add(100001, 0);
    calls.m_world.Add(100002, 0);
    RValue hp;
    hp.InitNumber(7);
    first->SetVariable(Variable_FindOrAddSlot(first, "hp"), kDbgNoIndex, &hp);
    RValue object;
    object.InitRef(REFTYPE_ASSET_BASE, 0);
    for (const RValue& target : {Num(0), Num(100001), object}) {
        const RValue ref = Ref({target, calls.Str("hp")});
        ASSERT_EQ(ref.Kind(), unsigned(VALUE_REF));
        RValue v;
        v.InitUndefined();
        ASSERT_TRUE(DbgRef_Read(DbgRef_Get(Handle(ref)), &v));
        EXPECT_EQ(v.ToReal(), 7);
        v.Release();
    }
    calls.Output();
    // An object without instances, and an id of none, make nothing.
    for (double target : {1.0, 100009.0}) {
        EXPECT_NE(Ref({Num(target), calls.Str("hp")}).Kind(), unsigned(VALUE_REF)) << target;
        EXPECT_NE(calls.Output().find("Unable to create a ref"), std::string::npos) << target;
    }
}

TEST_F(DebugControlsTest, TenThousandControlsDrawAndGo) {
    ShowFps();
    const RValue ref = Member("n", 0);
    SetMember("n", 1);
    std::vector<RValue> made;
    for (int i = 0; i < 10000; ++i) made.push_back(calls.Call("dbg_watch", {ref}));
    EXPECT_EQ(DBG_Readout().controlsInCurrentSection, 10000);
    Frame();
    Frame();
    for (const RValue& c : made) ASSERT_TRUE(DBG_DeleteControl(Ptr(c)));
    EXPECT_EQ(DBG_Readout().controlsInCurrentSection, 0);
}

TEST_F(DebugControlsTest, AButtonCallbackRunsOnceInTheNextAsynchronousPass) {
    // Callable values are wrapped in numbered globals; a text is ignored without a word.
    const RValue none = calls.Call("dbg_button", {calls.Str("b"), calls.Str("not a function")});
    EXPECT_EQ(Ptr(none), nullptr);
    calls.Call("dbg_button", {calls.Str("b"), Num(987654)});
    EXPECT_NE(calls.Output().find("argument 1 needs to be function"), std::string::npos);
    EXPECT_EQ(DBG_PendingCallCount(), 0);
    // A built-in function as the callback: its holder global is "@@DbgRef%d@@", and a queued call
    // runs once, at the next pass, with the one argument 0.
    Function_Debug_RegisterMessages();
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("show_debug_message", &id));
    const RValue button = calls.Call("dbg_button", {calls.Str("go"), Num(id)});
    ASSERT_NE(Ptr(button), nullptr);
    EXPECT_GE(Variable_FindSlot(g_GlobalObject, "@@DbgRef0@@"), 0);
    RValue method;
    method.InitNumber(id);
    DBG_QueueCall(method, nullptr);
    calls.Output();
    EXPECT_EQ(DBG_PendingCallCount(), 1);
    DBG_RunPendingCalls();
    DBG_RunPendingCalls();
    EXPECT_EQ(calls.Output(), "0\n");
    EXPECT_EQ(DBG_PendingCallCount(), 0);
}

TEST_F(DebugControlsTest, ASliderMovedByPushedMouseEventsChangesItsVariable) {
    SetMember("speed", 0);
    calls.Call("dbg_view", {calls.Str("V"), Bool(true), Num(0), Num(40), Num(400), Num(200)});
    calls.Call("dbg_slider", {Ref({ObjValue(), calls.Str("speed")}), Num(0), Num(100)});
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    SavePng(img, "overlay_debug_view_slider");
    // The slider's frame: a run of ImGui's bluish frame colour in the view's right column, below
    // the section header with its Copy and Paste buttons (which end at y = kButtonsY + 14).
    auto bluish = [&](int x, int y) {
        const Rgba p = img.At(x, y);
        return p.b > p.r + 20 && p.b > 60;
    };
    int sx0 = -1, sx1 = -1, sy = -1;
    for (int y = kButtonsY + 15; y < 240 && sy < 0; ++y)
        for (int x = 200; x < 400 && sy < 0;) {
            if (!bluish(x, y)) {
                ++x;
                continue;
            }
            int e = x;
            while (e + 1 < 400 && bluish(e + 1, y)) ++e;
            if (e - x > 60 && e - x < 180) sy = y, sx0 = x, sx1 = e;
            x = e + 1;
        }
    ASSERT_GE(sy, 0) << "no slider found";
    const int y = sy + 5;
    PushMotion(sx0 + 2, y);
    Frame();
    PushButton(true, sx0 + 2, y);
    Frame();
    Frame();
    PushMotion(sx1 - 1, y);
    Frame();
    Frame();
    PushButton(false, sx1 - 1, y);
    Frame();
    Frame();
    EXPECT_GT(Member("speed"), 90) << "dragged to the right end";
}

TEST_F(DebugControlsTest, TheViewsMenuListsEachViewAndItsItemHidesAndShowsIt) {
    DBGView* tuning = DBG_AddView("Tuning", true, 300, 200, 200, 100);
    ASSERT_NE(tuning, nullptr);
    g_DebugOverlay.openMask |= 0x40000000u;
    for (int f = 0; f < 3; ++f) Frame();
    ASSERT_TRUE(DBG_ViewVisible(tuning));
    // "Views" stands second in the menu bar; its one item just below it.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [x, y] : {std::pair{75, 9}, std::pair{90, 31}}) {
            PushMotion(x, y);
            Frame();
            PushButton(true, x, y);
            Frame();
            PushButton(false, x, y);
            Frame();
            Frame();
        }
        EXPECT_EQ(DBG_ViewVisible(tuning), pass == 1) << pass;
    }
}

TEST_F(DebugControlsTest, AFontFilesGlyphsJoinTheOverlaysFontBeforeItsNextFrame) {
    calls.Call("dbg_add_font_glyphs", {calls.Str("no-such-font.ttf")});
    EXPECT_EQ(DebugOverlay_PendingFontRequests(), 0) << "a file in neither place is not recorded";
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    ASSERT_TRUE(file) << "fonts-dejavu-core is one of the test packages";
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    void* block = MemoryManager_Alloc(bytes.size(), __FILE__, __LINE__, false);
    std::memcpy(block, bytes.data(), bytes.size());
    g_DebugOverlay.openMask |= 0x40000002u;
    Frame();
    const int merged = DebugOverlay_MergedFontCount();
    const bool had = DebugOverlay_FontHasGlyph(0x416); // Cyrillic capital zhe
    DBG_AddFontGlyphs(block, int(bytes.size()), 13, 5);
    EXPECT_EQ(DebugOverlay_PendingFontRequests(), 1);
    Frame();
    Frame();
    EXPECT_EQ(DebugOverlay_PendingFontRequests(), 0);
    EXPECT_EQ(DebugOverlay_MergedFontCount(), merged + 1);
    EXPECT_FALSE(had) << "the built-in font has no Cyrillic";
    EXPECT_TRUE(DebugOverlay_FontHasGlyph(0x416));
    EXPECT_GT(DebugOverlay_Readout().verticesDrawn, 0) << "the overlay draws with its rebuilt font texture";
}

// A request without bytes is not recorded (there is no font to read), and one of pixel size 0 or
// less merges its glyphs at the default size 8 (a font of no size cannot be built).
TEST_F(DebugControlsTest, AnEmptyFontRequestIsDroppedAndOneOfNoSizeMergesAtEight) {
    g_DebugOverlay.openMask |= 0x40000002u;
    Frame();
    void* empty = MemoryManager_Alloc(16, __FILE__, __LINE__, false);
    DBG_AddFontGlyphs(empty, 0, 13, 5);
    EXPECT_EQ(DebugOverlay_PendingFontRequests(), 0);
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    ASSERT_TRUE(file) << "fonts-dejavu-core is one of the test packages";
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    void* block = MemoryManager_Alloc(bytes.size(), __FILE__, __LINE__, false);
    std::memcpy(block, bytes.data(), bytes.size());
    const int merged = DebugOverlay_MergedFontCount();
    DBG_AddFontGlyphs(block, int(bytes.size()), 0, 0);
    Frame();
    Frame();
    EXPECT_EQ(DebugOverlay_MergedFontCount(), merged + 1);
    EXPECT_TRUE(DebugOverlay_FontHasGlyph(0x3A9)); // Greek capital omega
    EXPECT_GT(DebugOverlay_Readout().verticesDrawn, 0);
}

TEST_F(DebugControlsTest, ASectionsCopyAndPasteCarryItsValuesThroughTheClipboardAsJson) {
    SetMember("speed", 12);
    SetMember("lives", 3);
    calls.Call("dbg_view", {calls.Str("V"), Bool(true), Num(0), Num(40), Num(400), Num(200)});
    calls.Call("dbg_section", {calls.Str("Tuning")});
    calls.Call("dbg_slider", {Ref({ObjValue(), calls.Str("speed")}), Num(0), Num(100)});
    calls.Call("dbg_slider_int", {Ref({ObjValue(), calls.Str("lives")}), Num(0), Num(9)});
    g_DebugOverlay.openMask |= 0x40000000u;
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    SavePng(img, "overlay_section_copy_paste");
    auto click = [](int x, int y) {
        PushMotion(x, y);
        Frame();
        PushButton(true, x, y);
        Frame();
        PushButton(false, x, y);
        Frame();
        Frame();
    };
    SDL_SetClipboardText("");
    click(kCopyX, kButtonsY);
    char* text = SDL_GetClipboardText();
    const std::string copied = text ? text : "";
    SDL_free(text);
    EXPECT_NE(copied.find("\"speed\":12"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\"lives\":3"), std::string::npos) << copied;
    SetMember("speed", 80);
    SetMember("lives", 7);
    click(kPasteX, kButtonsY);
    EXPECT_EQ(Member("speed"), 12);
    EXPECT_EQ(Member("lives"), 3);
    // Text that is not a JSON object, and keys of no reference, change nothing.
    for (const char* other : {"[1, 2]", "not json", "{\"nobody\": 5}"}) {
        SDL_SetClipboardText(other);
        click(kPasteX, kButtonsY);
        EXPECT_EQ(Member("speed"), 12) << other;
    }
}

// A reference's parent may hold an instance, read through its id, or an array, read by element
// whatever the reference's own member.
TEST_F(DebugControlsTest, AParentHoldingAnInstanceOrAnArrayIsReadThroughIt) {
    calls.m_world.Load({test_world::Obj("ob_target")});
    CInstance* target = calls.m_world.Add(100005, 0);
    ASSERT_NE(target, nullptr);
    target->SetMemberReal("hp", 5, 0);
    RValue held;
    held.InitRef(REFTYPE_INSTANCE, 100005);
    obj->SetVariable(Variable_FindOrAddSlot(obj, "target"), kDbgNoIndex, &held);
    const RValue hp = Ref({Member("target", 0), calls.Str("hp")});
    RValue v;
    v.InitUndefined();
    ASSERT_TRUE(DbgRef_Read(DbgRef_Get(Handle(hp)), &v));
    EXPECT_EQ(v.ToReal(), 5);
    RValue nine;
    nine.InitNumber(9);
    EXPECT_TRUE(DbgRef_Write(DbgRef_Get(Handle(hp)), nine));
    EXPECT_EQ(target->FindMember("hp")->ToReal(), 9);
    RValue arr = calls.Arr({10, 20, 30});
    obj->SetVariable(Variable_FindOrAddSlot(obj, "list"), kDbgNoIndex, &arr);
    const RValue second = Ref({Member("list", 0), calls.Str("volume"), Num(1)});
    ASSERT_TRUE(DbgRef_Read(DbgRef_Get(Handle(second)), &v));
    EXPECT_EQ(v.ToReal(), 20);
    v.Release();
}

// The functions of buttons and sprite buttons are kept in hidden globals numbered by one count:
// a sprite button's function never takes the place of a button's.
TEST_F(DebugControlsTest, ButtonsAndSpriteButtonsKeepTheirFunctionsInGlobalsOfTheirOwn) {
    int a = -1, b = -1;
    ASSERT_TRUE(Function_FindIdByName("dbg_view", &a));
    ASSERT_TRUE(Function_FindIdByName("dbg_text", &b));
    ASSERT_NE(Ptr(calls.Call("dbg_button", {calls.Str("one"), Num(a)})), nullptr);
    ASSERT_NE(Ptr(calls.Call("dbg_sprite_button", {Num(b), Member("spr", 0), Member("frame", 0)})), nullptr);
    std::vector<double> held;
    for (int k = 0; k < 1000; ++k) {
        const std::string name = "@@DbgRef" + std::to_string(k) + "@@";
        const int slot = Variable_FindSlot(g_GlobalObject, name.c_str());
        if (slot < 0) continue;
        RValue v;
        v.InitUndefined();
        if (Variable_GetOnObject(g_GlobalObject, slot, kDbgNoIndex, &v, false, 0)) held.push_back(v.ToReal());
        v.Release();
    }
    EXPECT_NE(std::find(held.begin(), held.end(), double(a)), held.end());
    EXPECT_NE(std::find(held.begin(), held.end(), double(b)), held.end());
}

// A text separator is ImGui's separator text: the caption on its row, a line either side of it at
// the row's middle, none above or below it across the view.
TEST_F(DebugControlsTest, ATextSeparatorDrawsItsCaptionBetweenTwoLinesOnItsRow) {
    calls.Call("dbg_view", {calls.Str("V"), Bool(true), Num(0), Num(40), Num(400), Num(200)});
    calls.Call("dbg_text_separator", {calls.Str("Middle"), Num(1)});
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    SavePng(img, "overlay_text_separator");
    const Rgba bg = img.At(200, 180); // the view's background below its controls
    auto lit = [&](int x, int y) {
        const Rgba p = img.At(x, y);
        return p.r != bg.r || p.g != bg.g || p.b != bg.b;
    };
    int split = 0, across = 0;
    for (int y = kButtonsY + 15; y < 150; ++y) {
        std::vector<int> runs;
        for (int x = 10; x < 390;) {
            if (!lit(x, y)) {
                ++x;
                continue;
            }
            int e = x;
            while (e + 1 < 390 && lit(e + 1, y)) ++e;
            runs.push_back(e - x + 1);
            x = e + 1;
        }
        if (runs.size() >= 2 && runs.front() > 100 && runs.back() > 100) ++split;
        for (int r : runs)
            if (r > 300) ++across;
    }
    EXPECT_GT(split, 0) << "a line each side of the caption";
    EXPECT_EQ(across, 0) << "no line across the whole view";
}

// A slider whose range is shorter than its step has one position: a drag leaves its variable.
TEST_F(DebugControlsTest, ASliderWithAStepLongerThanItsRangeHasOnePosition) {
    SetMember("speed", 0);
    calls.Call("dbg_view", {calls.Str("V"), Bool(true), Num(0), Num(40), Num(400), Num(200)});
    calls.Call("dbg_slider", {Ref({ObjValue(), calls.Str("speed")}), Num(0), Num(100), calls.Str("s"), Num(250)});
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    auto bluish = [&](int x, int y) {
        const Rgba p = img.At(x, y);
        return p.b > p.r + 20 && p.b > 60;
    };
    int sx0 = -1, sx1 = -1, sy = -1;
    for (int y = kButtonsY + 15; y < 240 && sy < 0; ++y)
        for (int x = 200; x < 400 && sy < 0;) {
            if (!bluish(x, y)) {
                ++x;
                continue;
            }
            int e = x;
            while (e + 1 < 400 && bluish(e + 1, y)) ++e;
            if (e - x > 60 && e - x < 180) sy = y, sx0 = x, sx1 = e;
            x = e + 1;
        }
    ASSERT_GE(sy, 0) << "no slider found";
    const int y = sy + 5;
    PushMotion(sx0 + 2, y);
    Frame();
    PushButton(true, sx0 + 2, y);
    Frame();
    Frame();
    PushMotion(sx1 - 1, y);
    Frame();
    Frame();
    PushButton(false, sx1 - 1, y);
    Frame();
    Frame();
    EXPECT_EQ(Member("speed"), 0);
}

} // namespace

namespace {
// The small sprites file's sprites, read in place, with their 32 x 32 page (red, green / blue,
// white quadrants) made as a texture: spr_quad's frame 0 is the red quadrant, frame 1 the green.
struct SpriteControlsTest : DebugControlsTest {
    int page = -1;
    void SetUp() override {
        DebugControlsTest::SetUp();
        DataFile_SetImage(test_support::SmallSpritesFile());
        std::uint8_t* p = g_DataFile.base + 8;
        while (p + 8 <= g_DataFile.end() && std::memcmp(p, "SPRT", 4) != 0) p += 8 + DataFile_U32(p + 4);
        ASSERT_TRUE(p + 8 <= g_DataFile.end());
        ASSERT_TRUE(Sprite_Load(p + 8, DataFile_U32(p + 4), g_DataFile.base));
        const std::vector<std::uint32_t> px = test_support::SmallSpritesPagePixels();
        page = GR_Texture_CreateFromPixels(32, 32, px.data(), 32 * 32 * 4, kSurfaceRGBA8, 0);
        for (int id = 0; id < Sprite_Count(); ++id)
            if (CSprite* s = Sprite_Data(id))
                for (int f = 0; f < s->pageEntryCount; ++f) s->pageEntries[f]->texture = std::int16_t(page);
    }
    void TearDown() override {
        DBG_DeleteAll();
        Sprite_FreeAll();
        GR_Texture_Free(page);
        DebugControlsTest::TearDown();
    }
    // The box holding every pixel of one colour in the view's area, and how many there are.
    struct Box {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, count = 0;
    };
    static Box Find(const Image& img, Rgba want) {
        Box b;
        for (int y = 40; y < 240; ++y)
            for (int x = 0; x < 400; ++x) {
                const Rgba p = img.At(x, y);
                if (p.r != want.r || p.g != want.g || p.b != want.b) continue;
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                ++b.count;
            }
        return b;
    }
};

TEST_F(SpriteControlsTest, ASpriteControlDrawsItsFrameAtItsSizeAndFollowsTheFrameVariable) {
    SetMember("spr", 0);
    SetMember("frame", 0);
    calls.Call("dbg_view", {calls.Str("V"), Bool(true), Num(0), Num(40), Num(400), Num(200)});
    calls.Call("dbg_sprite", {Member("spr", 0), Member("frame", 0), calls.Str("pic"), Num(32), Num(32)});
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    SavePng(img, "overlay_sprite_control");
    // Frame 0, the red quadrant, stretched to the control's 32 x 32 (its edge pixels filtered
    // with the page's neighbouring quadrants).
    const Box red = Find(img, {255, 0, 0, 255});
    EXPECT_NEAR(red.x1 - red.x0 + 1, 32, 2);
    EXPECT_NEAR(red.y1 - red.y0 + 1, 32, 2);
    EXPECT_GE(red.count, 28 * 28);
    EXPECT_EQ(Find(img, {0, 255, 0, 255}).count, 0);
    // The variable moves to frame 1: the green quadrant in the same place; frame 3 wraps to 1.
    for (double frame : {1.0, 3.0}) {
        SetMember("frame", frame);
        for (int f = 0; f < 2; ++f) img = Frame();
        const Box green = Find(img, {0, 255, 0, 255});
        EXPECT_NEAR(green.x0, red.x0, 1) << frame;
        EXPECT_NEAR(green.y0, red.y0, 1) << frame;
        EXPECT_GE(green.count, 28 * 28) << frame;
        EXPECT_EQ(Find(img, {255, 0, 0, 255}).count, 0) << frame;
    }
}

TEST_F(SpriteControlsTest, ASpriteButtonShowsOnlyItsRegionAndASpriteThatIsGoneShowsNothing) {
    SetMember("spr", 2); // spr_old: the page's lower half, 32 x 16, blue then white
    SetMember("frame", 0);
    calls.Call("dbg_view", {calls.Str("V"), Bool(true), Num(0), Num(40), Num(400), Num(200)});
    Function_Debug_RegisterMessages();
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("show_debug_message", &id));
    // The region of its left half (0, 0, 16 x 16), shown 32 x 32: blue filling the square (the
    // whole frame at that size would give a blue band 16 wide).
    calls.Call("dbg_sprite_button",
               {Num(id), Member("spr", 0), Member("frame", 0), Num(32), Num(32), Num(0), Num(0), Num(16), Num(16)});
    Image img;
    for (int f = 0; f < 4; ++f) img = Frame();
    SavePng(img, "overlay_sprite_button");
    const Box blue = Find(img, {0, 0, 255, 255});
    EXPECT_NEAR(blue.x1 - blue.x0 + 1, 32, 2);
    EXPECT_NEAR(blue.y1 - blue.y0 + 1, 32, 2);
    EXPECT_GE(blue.count, 28 * 28);
    // A sprite id that names no sprite: the button draws no picture.
    SetMember("spr", 40);
    for (int f = 0; f < 2; ++f) img = Frame();
    EXPECT_EQ(Find(img, {0, 0, 255, 255}).count, 0);
}
} // namespace

} // namespace debug_controls_tests
