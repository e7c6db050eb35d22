// The two skeleton events of an instance drawing its own skeleton sprite: Animation Update each
// pose, and the animation's events once each with their map in event_data.
#include "support/EventsTestSupport.h"
#include "support/SkeletonSprites.h"

#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Tables.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace events_test;

namespace {

class SkeletonEventsOfInstances : public EventsTest {
protected:
    // 0 A: other 59 (animation event) row 0, other 58 (animation update) row 1.
    void SetUp() override {
        EventsTest::SetUp();
        FrameTimer_SetFPS(&g_MainFrameTimer, 30);
        LoadObjects({Obj("A", -1, {{EVENT_OTHER, 59, 0}, {EVENT_OTHER, 58, 1}})});
        Sprite_Init();
        const int id = test_support::NewArmSkeletonSprite();
        ASSERT_GE(id, 0);
        self_ = Make(0);
        self_->SetSpriteIndex(id);
        g_rowBody[0] = [this](int, CInstance*, CInstance*) {
            const CDS_Map* map = g_DsMaps.Get(g_EventDataMap);
            ASSERT_TRUE(map);
            std::map<std::string, std::string> sorted; // the map's own order is its hashing's
            for (const DsMapNode* n = map->First(); n; n = map->Next(n))
                sorted[n->key.GetStringOrEmpty()] = n->value.Kind() == VALUE_STRING
                                                        ? n->value.GetStringOrEmpty()
                                                        : std::to_string(int(n->value.AsReal() * 10));
            std::string keys;
            for (const auto& [key, value] : sorted) keys += key + "=" + value + " ";
            events_.push_back(keys);
        };
        g_rowBody[1] = [this](int, CInstance*, CInstance*) { ++updates_; };
    }
    void TearDown() override {
        Sprite_FreeAll();
        Ds_ResetTables();
        FrameTimer_SetFPS(&g_MainFrameTimer, 0);
        Skeleton_SetYDown(false);
        EventsTest::TearDown();
    }
    enum How { kRoomDraw, kDrawSelf, kDrawSprite };
    // The room's draw of the instance, or its draw event calling a built-in.
    void DrawAt(float frame, How how) {
        self_->image_index = frame;
        if (how == kRoomDraw) return Sprite_Data(self_->sprite_index)->DrawForInstance(self_);
        RValue args[4], result;
        for (RValue& v : args) v.InitNumber(0);
        args[0].InitNumber(self_->sprite_index);
        args[1].InitNumber(frame);
        result.InitUndefined();
        if (how == kDrawSelf)
            F_DrawSelf(result, self_, self_, 0, args);
        else
            F_DrawSprite(result, self_, self_, 4, args);
    }

    CInstance* self_ = nullptr;
    std::vector<std::string> events_;
    int updates_ = 0;
};

TEST_F(SkeletonEventsOfInstances, EachEventOnceWithItsMapThenEventDataIsCleared) {
    const std::string step = "float=5 integer=30 name=step string=left track=0 ";
    const std::string land = "float=0 integer=70 name=land string= track=0 ";
    struct Row {
        float frame;
        How how;
        std::vector<std::string> events;
        int updates;
    };
    const Row rows[] = {
        {0, kRoomDraw, {step}, 1},              // the first pose fires the event at time 0
        {0, kDrawSelf, {step}, 2},              // the same frame again: an update, no event
        {15, kDrawSprite, {step, land}, 3},     // half a second on
        {40, kRoomDraw, {step, land, step}, 4}, // on past the start of the next loop
    };
    for (const Row& r : rows) {
        DrawAt(r.frame, r.how);
        EXPECT_EQ(events_, r.events) << "frame " << r.frame;
        EXPECT_EQ(updates_, r.updates) << "frame " << r.frame;
        EXPECT_EQ(g_EventDataMap, -1);
    }
    int highest = 0, slots = 0;
    EXPECT_EQ(DsMap_CountLive(&highest, &slots), 0) << "every event's map is destroyed";
}

} // namespace
