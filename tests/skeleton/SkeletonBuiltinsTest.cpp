// The skeleton built-ins on an instance whose sprite is a skeleton sprite: tracks and positions,
// skins, attachments, bone and slot maps, the data's name lists, bounds and the blend switches.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Function/Function_Graphics.h"
#include "Files/Object/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Skeleton_Skin.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Tables.h"
#include "support/BuiltinFixture.h"
#include "support/SkeletonSprites.h"

namespace {

// Runs the skeleton built-ins by name and checks their return values, the text they print, the
// errors they raise and the state they leave on the instance. SetUp builds one arm skeleton sprite
// and two instances: self_ wears the sprite and plain_ gets none, so a test can compare a working
// call with a refused one. Lists and maps are passed to the built-ins by id and read back through
// the helpers. The frame rate, the y direction and the sprite and data-structure tables are shared
// by the whole program, so TearDown puts them back after each test.
class SkeletonBuiltins : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Graphics_Register();
        FrameTimer_SetFPS(&g_MainFrameTimer, 40); // swing's second is 40 frames
        Skeleton_SetYDown(true);
        Sprite_Init();
        sprite_ = test_support::NewArmSkeletonSprite();
        // A failed ASSERT leaves SetUp at once and gtest then skips the test body, so no test runs
        // with self_ still null.
        ASSERT_GE(sprite_, 0);
        m_world.Load({test_world::Obj("o")});
        // The ids given here matter: draw_skeleton_instance is called with 100001 as a plain
        // number, so changing them breaks that test.
        self_ = m_world.Add(100001, 0);
        self_->SetSpriteIndex(sprite_);
        plain_ = m_world.Add(100002, 0);
    }
    // The world ends before the sprites are freed, because self_ still refers to sprite_ by index.
    // The base TearDown comes last, mirroring SetUp, where the base goes first.
    void TearDown() override {
        m_world.End();
        Sprite_FreeAll();
        Ds_ResetTables();
        FrameTimer_SetFPS(&g_MainFrameTimer, 0);
        Skeleton_SetYDown(false);
        BuiltinFixture::TearDown();
    }
    RValue Sprite() { return Ref(REFTYPE_SPRITE, sprite_); }
    // The new map is handed straight to the table and only its id is kept; nothing in the tests
    // deletes it, and Ds_ResetTables clears up in TearDown. NewList works the same way.
    int NewMap() { return DsMap_Insert(new CDS_Map()); }
    int NewList() { return DsList_Insert(new CDS_List()); }
    std::vector<std::string> ListTexts(int id) {
        std::vector<std::string> out;
        const CDS_List* l = g_DsLists.Get(id);
        // The null test sits in the loop condition, so an id with no list gives an empty vector,
        // just as an empty list does.
        for (int i = 0; l && i < l->Size(); ++i) out.push_back(l->ElementAt(i)->GetStringOrEmpty());
        return out;
    }
    bool MapHas(int id, const char* key) {
        RValue k = Str(key);
        // The map is used without a null check, so the id must be that of a live map, such as one
        // from NewMap.
        return g_DsMaps.Get(id)->Find(k) != nullptr;
    }
    double MapNum(int id, const char* key) {
        RValue k = Str(key);
        const DsMapNode* n = g_DsMaps.Get(id)->Find(k);
        // A missing key gives NaN, which compares unequal to everything, so EXPECT_EQ and
        // EXPECT_NEAR both fail on it instead of mistaking it for a real 0.
        return n ? n->value.AsReal() : std::nan("");
    }

    int sprite_ = -1;
    CInstance* self_ = nullptr;
    CInstance* plain_ = nullptr;
};

TEST_F(SkeletonBuiltins, SwitchesStartWithModesOffAndOverrideOn) {
    EXPECT_EQ(Show(Call("draw_get_enable_skeleton_blendmodes")), "false");
    EXPECT_EQ(Show(Call("draw_get_enable_skeleton_blend_override")), "true");
    Call("draw_enable_skeleton_blendmodes", {Num(1)});
    EXPECT_EQ(Show(Call("draw_get_enable_skeleton_blendmodes")), "true");
    // The switch is not part of the sprite or the instances, and the TearDown above has no line
    // for it, so the test turns it off again itself.
    Call("draw_enable_skeleton_blendmodes", {Num(0)});
}

TEST_F(SkeletonBuiltins, AnimationSetRestartsTheImageIndexOnlyWithAState) {
    // 7 is only a marker that differs from 0, so that a restart of the frame can be seen.
    self_->image_index = 7;
    EXPECT_EQ(CallNum("skeleton_animation_set", {Str("lift")}, self_), 1);
    EXPECT_EQ(self_->image_index, 0);
    EXPECT_EQ(Show(Call("skeleton_animation_get", {}, self_)), "\"lift\"");
    EXPECT_EQ(CallNum("skeleton_animation_set", {Str("lift")}, plain_), 0) << "no skeleton sprite";
    EXPECT_EQ(Show(Call("skeleton_animation_get", {}, plain_)), "\"\"");
    // This mix is for going from lift to swing, which is the change made next; the earlier set of
    // lift had no mix and restarted the frame.
    EXPECT_EQ(CallNum("skeleton_animation_mix", {Str("lift"), Str("swing"), Num(0.5)}, self_), 1);
    self_->image_index = 7;
    EXPECT_EQ(CallNum("skeleton_animation_set", {Str("swing")}, self_), 1);
    EXPECT_EQ(self_->image_index, 7) << "a configured mix keeps the frame";
    // Swing lasts one second, and at the 40 frames a second set in SetUp that makes 40 frames. The
    // land event at frame 20 below is therefore half way through.
    EXPECT_EQ(CallNum("skeleton_animation_get_frames", {Str("swing")}, self_), 40);
    EXPECT_EQ(CallNum("skeleton_animation_get_duration", {Str("lift")}, self_), 2);
    EXPECT_EQ(Show(Call("skeleton_animation_get_event_frames", {Str("swing"), Str("land")}, self_)), "[20]");
    // An unknown event gives an array holding a single -1, not an empty array.
    EXPECT_EQ(Show(Call("skeleton_animation_get_event_frames", {Str("swing"), Str("nothing")}, self_)), "[-1]");
}

TEST_F(SkeletonBuiltins, PositionsMapOntoWholeFrames) {
    struct Row {
        double position, frame, readBack;
    };
    // A position wraps into one turn of the 40-frame swing and is then cut down to a whole frame.
    // 1.25 wraps to 0.25, frame 10; -0.25 wraps to 0.75, frame 30; 0.999 gives 39.96, cut to frame
    // 39, which reads back as 39 / 40 = 0.975.
    const Row rows[] = {{1.25, 10, 0.25}, {-0.25, 30, 0.75}, {1.0, 0, 0}, {0.999, 39, 0.975}};
    for (const Row& r : rows) {
        Call("skeleton_animation_set_position", {Num(0), Num(r.position)}, self_);
        EXPECT_NEAR(self_->GetSkeletonAnimation()->GetTrackFrame(0), r.frame, 1e-3) << r.position;
        self_->image_index = float(r.frame); // the instance's own frame follows, as its animation would
        // No game step runs here, so the test moves both the instance's frame and the state's own
        // frame by hand before reading the position back.
        self_->GetSkeletonAnimation()->frame = float(r.frame);
        EXPECT_NEAR(CallNum("skeleton_animation_get_position", {Num(0)}, self_), r.readBack, 1e-6) << r.position;
    }
    EXPECT_EQ(CallNum("skeleton_animation_get_position", {Num(3)}, self_), -1) << "an empty track";
}

TEST_F(SkeletonBuiltins, SkinsByNameAndByObject) {
    EXPECT_EQ(CallNum("skeleton_skin_set", {Str("gloved")}, self_), 1);
    EXPECT_EQ(Show(Call("skeleton_skin_get", {}, self_)), "\"gloved\"");
    RValue names = Undef(); // filled before it is kept: Keep's references move as it grows
    Array_NewValue(names);
    Array_StoreElement(names, Str("default"), nullptr, 0);
    // The number is a deliberate wrong entry between two good ones: it must raise one error that
    // names element 1, and the skin must still be made.
    Array_StoreElement(names, Num(3), nullptr, 1);
    Array_StoreElement(names, Str("gloved"), nullptr, 2);
    Keep(names);
    const RValue skin = Call("skeleton_skin_create", {Str("mixed"), names}, self_);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("[array element 1] incorrect type"), std::string::npos) << errors[0];
    ASSERT_EQ(skin.Kind(), unsigned(VALUE_OBJECT));
    EXPECT_EQ(skin.pObject->ObjectKind(), OBJECT_KIND_SKELETON_SKIN);
    EXPECT_EQ(CallNum("skeleton_skin_set", {skin}, self_), -1) << "-1 for a skin object, though it changed";
    EXPECT_EQ(Show(Call("skeleton_skin_get", {}, self_)), "\"mixed\"");
    // The count covers the animation state's hold on the skin: setting it makes 1, and dropping
    // the state below brings it back to 0.
    EXPECT_EQ(static_cast<CSkeletonSkin*>(skin.pObject)->references, 1);
    EXPECT_EQ(Show(Call("skeleton_attachment_get", {Str("hand")}, self_)), "\"lower\"");
    self_->DropSkeletonAnimation();
    EXPECT_EQ(static_cast<CSkeletonSkin*>(skin.pObject)->references, 0) << "a dropped state lets it go";
}

TEST_F(SkeletonBuiltins, AttachmentSetTakesNamesMinusOneAndSprites) {
    // -1 in place of a name empties the slot, which then reads back as an empty string.
    EXPECT_EQ(CallNum("skeleton_attachment_set", {Str("hand"), Num(-1)}, self_), 1);
    EXPECT_EQ(Show(Call("skeleton_attachment_get", {Str("hand")}, self_)), "\"\"");
    EXPECT_EQ(CallNum("skeleton_attachment_set", {Str("hand"), Str("lower-alt")}, self_), 1);
    EXPECT_EQ(Show(Call("skeleton_attachment_get", {Str("hand")}, self_)), "\"lower-alt\"");
    EXPECT_EQ(CallNum("skeleton_attachment_set", {Str("hand"), Str("lower")}, plain_), -1);
    // The name is a real attachment, since the slot took it from the skin above, yet the answer is
    // false.
    EXPECT_EQ(Show(Call("skeleton_attachment_exists", {Str("lower")}, self_)), "false") << "skins are not searched";
    Call("skeleton_attachment_destroy", {Str("ghost")}, self_);
    // Destroying an unknown name is reported as printed text, so the check looks in Output() and
    // not in Errors().
    EXPECT_NE(Output().find("Attempted to destroy non-existant attachment 'ghost'"), std::string::npos);
}

TEST_F(SkeletonBuiltins, BoneMapsOfTheRootAndAChild) {
    const int data = NewMap(), state = NewMap();
    EXPECT_EQ(CallNum("skeleton_bone_data_get", {Str("root"), Num(data)}, self_), 1);
    EXPECT_TRUE(MapHas(data, "parent"));
    EXPECT_EQ(CallNum("skeleton_bone_state_get", {Str("root"), Num(state)}, self_), 1);
    EXPECT_FALSE(MapHas(state, "parent")) << "the root's state names no parent";
    // The two failures differ: 0 for a bone the skeleton does not have, -1 for an instance with no
    // skeleton.
    EXPECT_EQ(CallNum("skeleton_bone_data_get", {Str("elbow"), Num(data)}, self_), 0);
    EXPECT_EQ(CallNum("skeleton_bone_data_get", {Str("root"), Num(data)}, plain_), -1);
    // Setting data takes the keys the map has and leaves the others.
    g_DsMaps.Get(data)->Clear();
    // Only length is in the map, so the set may change only that. The get that follows refills the
    // map, showing length at 7 and x still at the 10 it had.
    g_DsMaps.Get(data)->AddByName("length", 7, nullptr);
    EXPECT_EQ(CallNum("skeleton_bone_data_set", {Str("upper"), Num(data)}, self_), 1);
    EXPECT_EQ(CallNum("skeleton_bone_data_get", {Str("upper"), Num(data)}, self_), 1);
    EXPECT_EQ(MapNum(data, "length"), 7);
    EXPECT_EQ(MapNum(data, "x"), 10);
    self_->x = 100, self_->y = 50;
    // The state map reads the pose as last made: none yet, the bone at the origin.
    EXPECT_EQ(CallNum("skeleton_bone_state_get", {Str("lower"), Num(state)}, self_), 1);
    EXPECT_NEAR(MapNum(state, "worldX"), 100, 1e-3);
    Call("skeleton_animation_get_frame", {Num(0)}, self_); // poses it, as a draw or the box would
    EXPECT_EQ(CallNum("skeleton_bone_state_get", {Str("lower"), Num(state)}, self_), 1);
    // The instance stands at x 100, upper is 10 along from the root and lower 5 along from upper:
    // 100 + 10 + 5 = 115. The length of 7 set above plays no part in it.
    EXPECT_NEAR(MapNum(state, "worldX"), 115, 1e-3);
    EXPECT_NEAR(MapNum(state, "worldY"), 50, 1e-3);
    EXPECT_TRUE(MapHas(state, "parent"));
    // Moving the bone's world position puts it there in its parent's space.
    g_DsMaps.Get(state)->Clear();
    g_DsMaps.Get(state)->AddByName("worldX", 110, nullptr);
    g_DsMaps.Get(state)->AddByName("worldY", 60, nullptr);
    EXPECT_EQ(CallNum("skeleton_bone_state_set", {Str("lower"), Num(state)}, self_), 1);
    const SkeletonBone& lower = self_->GetSkeletonAnimation()->skeleton->bones[2];
    // World 110, 60 is 10 right of and 10 below the instance. Upper already stands 10 right of it,
    // which leaves 0 for x and the whole 10 for y.
    EXPECT_NEAR(lower.x, 0, 1e-3);
    EXPECT_NEAR(lower.y, -10, 1e-3) << "10 down on screen is -10 in the y-up data";
}

TEST_F(SkeletonBuiltins, DrawSkeletonInstanceNamesWhatItCannotDrawAndReadsOnlyTheArgumentsPassed) {
    Call("draw_skeleton_instance", {Num(100009), Str("swing"), Str("default"), Num(0)});
    // The printed name has its words in another order than the built-in that was called, so search
    // for the message by this text.
    EXPECT_NE(Output().find("skeleton_draw_instance: could not find specified instance 100009\n"), std::string::npos);
    // Its four registered arguments give nothing to draw with: none past them is read.
    Call("draw_skeleton_instance", {Num(100001), Str("swing"), Str("default"), Num(0)});
    // The first call's message is no longer in Output() by now, so the empty text speaks for the
    // second call alone.
    EXPECT_EQ(Output(), "");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SkeletonBuiltins, NameListsAppendInDataOrderAndRefuseOtherSprites) {
    const int list = NewList();
    // The result is -1 even though the list is filled, so success shows in the list and not in the
    // return value; skeleton_slot_data below returns 1.
    EXPECT_EQ(CallNum("skeleton_bone_list", {Sprite(), Num(list)}), -1);
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"root", "upper", "lower"}));
    Call("skeleton_animation_list", {Sprite(), Num(list)});
    // Three bone names and then three animation names: swing, lift and grow.
    EXPECT_EQ(ListTexts(list).size(), 6u) << "the list is not cleared";
    const int slots = NewList();
    EXPECT_EQ(CallNum("skeleton_slot_data", {Sprite(), Num(slots)}), 1);
    ASSERT_EQ(g_DsLists.Get(slots)->Size(), 3);
    // Each slot is added as the id of a map of its own, so the element is read as a number and
    // looked up in the map table.
    const int first = int(g_DsLists.Get(slots)->ElementAt(0)->AsReal());
    RValue key = Str("bone");
    EXPECT_STREQ(g_DsMaps.Get(first)->Find(key)->value.GetStringOrEmpty(), "upper");
    const int other = Sprite_New("plain");
    Call("skeleton_skin_list", {Ref(REFTYPE_SPRITE, other), Num(list)});
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("skeleton_skin_list: Sprite is not a Skeleton"), std::string::npos) << errors[0];
}

TEST_F(SkeletonBuiltins, BoundsAndSlotSearchAreInRoomSpace) {
    self_->x = 100, self_->y = 50;
    EXPECT_EQ(CallNum("skeleton_get_num_bounds", {}, self_), 1);
    // Left, top, right, bottom. With the instance at 100, 50 the box runs from 15 to 23 to its
    // right and 2 above and below it.
    EXPECT_EQ(Show(Call("skeleton_get_minmax", {}, self_)), "[115,48,123,52]");
    // The corner count comes first, then the attachment's name, then an x and y for each corner.
    // An index past the last box gives a count of 0 and an empty name.
    EXPECT_EQ(Show(Call("skeleton_get_bounds", {Num(0)}, self_)), "[4,\"box\",115,52,123,52,123,48,115,48]");
    EXPECT_EQ(Show(Call("skeleton_get_bounds", {Num(1)}, self_)), "[0,\"\"]");
    EXPECT_EQ(Show(Call("skeleton_get_minmax", {}, plain_)), "[0,0,0,0]");
    const int list = NewList();
    Call("skeleton_find_slot", {Num(116), Num(50), Num(list)}, self_);
    // The point lies 16 right of the instance, inside the box, and all three slots are found
    // there. The comparison also fixes their order.
    EXPECT_EQ(ListTexts(list), (std::vector<std::string>{"hit", "hand", "arm"}));
}

// A struct member as text; "(absent)" when the struct has no such member.
std::string MemberText(const RValue& o, const char* key) {
    // The kind is tested before pObject is read, so a value that is no struct also gives
    // "(absent)". A member that exists but holds undefined shows as "undefined", and the tests
    // rely on that difference.
    const RValue* v = o.Kind() == VALUE_OBJECT && o.pObject ? o.pObject->FindMember(key) : nullptr;
    return v ? BuiltinFixture::Show(*v) : "(absent)";
}
const RValue& Element(const RValue& array, int i) {
    // Neither kind nor range is checked, so callers first assert that the array shows three
    // objects. The reference points into the array and is good only while the array lives.
    return array.pArray->items[i];
}

TEST_F(SkeletonBuiltins, SpriteInformationDescribesTheAtlasNamesBonesAndSlots) {
    // The hand's slot gets a dark colour; the others have none.
    std::string json = test_support::kSkeletonJson;
    const std::string blend = "\"blend\": \"additive\"";
    // If the fixture's JSON lost this text, find would return npos and replace would throw, so the
    // test cannot quietly go on without the dark colour. The first pair of digits, 80, is 128 in
    // decimal, hence dark_red at 128 / 255 below.
    json.replace(json.find(blend), blend.size(), blend + ", \"dark\": \"804000\"");
    CSprite* sprite = Sprite_Data(sprite_);
    // The new text is loaded into the skeleton the sprite already has, so sprite_ stays the id to
    // ask about.
    ASSERT_TRUE(sprite->skeleton->LoadFromTexts(test_support::kSkeletonAtlas, std::strlen(test_support::kSkeletonAtlas),
                                                json.c_str(), json.size(), nullptr));
    const RValue info = Call("sprite_get_info", {Sprite()});
    EXPECT_EQ(MemberText(info, "type"), "2");
    EXPECT_EQ(MemberText(info, "num_atlas"), "1");
    EXPECT_EQ(MemberText(info, "atlas_textures"), "[-1]") << "a page with no texture";
    EXPECT_EQ(MemberText(info, "premultiplied"), "false");
    EXPECT_EQ(MemberText(info, "animation_names"), "[\"swing\",\"lift\",\"grow\"]");
    EXPECT_EQ(MemberText(info, "skin_names"), "[\"default\",\"gloved\"]");
    EXPECT_EQ(MemberText(info, "frames"), "(absent)");
    EXPECT_EQ(MemberText(info, "messages"), "undefined");
    const RValue& bones = *info.pObject->FindMember("bones");
    ASSERT_EQ(MemberText(info, "bones"), "[object,object,object]");
    // The root has the member, holding undefined, unlike its bone state map, which leaves the key
    // out.
    EXPECT_EQ(MemberText(Element(bones, 0), "parent"), "undefined") << "the root";
    EXPECT_EQ(MemberText(Element(bones, 2), "parent"), "\"upper\"");
    EXPECT_EQ(MemberText(Element(bones, 2), "index"), "2");
    EXPECT_EQ(MemberText(Element(bones, 2), "x"), "5");
    EXPECT_EQ(MemberText(Element(bones, 2), "length"), "5");
    EXPECT_EQ(MemberText(Element(bones, 2), "scale_x"), "1");
    EXPECT_EQ(MemberText(Element(bones, 2), "transform_mode"), "0");
    const RValue& slots = *info.pObject->FindMember("slots");
    ASSERT_EQ(MemberText(info, "slots"), "[object,object,object]");
    const RValue& hand = Element(slots, 1);
    EXPECT_EQ(MemberText(hand, "name"), "\"hand\"");
    EXPECT_EQ(MemberText(hand, "bone"), "\"lower\"");
    EXPECT_EQ(MemberText(hand, "attachment"), "\"lower\"");
    EXPECT_NEAR(hand.pObject->FindMember("green")->val, 128 / 255.0, 1e-6);
    EXPECT_EQ(MemberText(hand, "blend_mode"), "1");
    EXPECT_NEAR(hand.pObject->FindMember("dark_red")->val, 128 / 255.0, 1e-6);
    EXPECT_EQ(MemberText(hand, "dark_alpha"), "1");
    EXPECT_EQ(MemberText(hand, "attachments"), "[\"lower\",\"lower-alt\"]") << "each name once, in byte order";
    EXPECT_EQ(MemberText(Element(slots, 0), "dark_red"), "(absent)");
    EXPECT_EQ(MemberText(Element(slots, 2), "attachments"), "[\"box\"]");
}

TEST_F(SkeletonBuiltins, PathsShowInSlotsAndPlaceTheirBonesInRoomSpace) {
    // A straight path 20 above the root from x 0 to 300; the constraint puts "b" half way along.
    const char* json =
        "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"b\", \"parent\": \"root\", \"length\": 10}], "
        "\"slots\": [{\"name\": \"s\", \"bone\": \"root\", \"attachment\": \"p\"}], \"skins\": {\"default\": "
        "{\"s\": {\"p\": {\"type\": \"path\", \"vertexCount\": 6, \"lengths\": [300], \"vertices\": [-100, 20, 0, "
        "20, 100, 20, 200, 20, 300, 20, 400, 20]}}}}, \"path\": [{\"name\": \"c\", \"bones\": [\"b\"], \"target\": "
        "\"s\", \"position\": 0.5, \"rotation\": 30}], \"animations\": {\"idle\": {}}}";
    const int id = Sprite_New("path_sprite");
    CSprite* sprite = Sprite_Data(id);
    sprite->kind = kSpriteSkeleton;
    sprite->playbackSpeedType = 1;
    // The sprite is put together by hand here, so it needs its kind and a skeleton object before
    // anything is loaded or an instance wears it.
    sprite->skeleton = new CSkeletonSprite();
    ASSERT_TRUE(sprite->skeleton->LoadFromTexts(test_support::kSkeletonAtlas, std::strlen(test_support::kSkeletonAtlas),
                                                json, std::strlen(json), nullptr))
        << sprite->skeleton->LastError();
    // This replaces the arm sprite from SetUp on self_; TearDown frees both sprites.
    self_->SetSpriteIndex(id);
    self_->x = 100, self_->y = 50;
    EXPECT_EQ(Show(Call("skeleton_attachment_get", {Str("s")}, self_)), "\"p\"");
    const int state = NewMap();
    Call("skeleton_animation_get_frame", {Num(0)}, self_); // the pose the map reads
    EXPECT_EQ(CallNum("skeleton_bone_state_get", {Str("b"), Num(state)}, self_), 1);
    // Half of the 300 long path is 150, and the instance's x of 100 makes 250. For y, 50 - 20 =
    // 30.
    EXPECT_NEAR(MapNum(state, "worldX"), 250, 1e-3);
    EXPECT_NEAR(MapNum(state, "worldY"), 30, 1e-3) << "20 up the y-up data is 20 up the room";
    EXPECT_NEAR(MapNum(state, "worldAngleX"), -30, 1e-3) << "the offset turns as the mirrored root turns";
    // The constraint moves only the world pose, so the local x is still 0 although the bone shows
    // 150 along.
    EXPECT_NEAR(MapNum(state, "x"), 0, 1e-3) << "the local pose is the setup's";
}

} // namespace
