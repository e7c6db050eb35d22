// The instances a sequence's instance tracks drive: made at the first update, placed, turned and
// scaled from the track's world matrix (a mirrored element included), shown only while their key
// is active, replaced by sequence_instance_override_object, and destroyed with the sequence
// instance when they are its own; and the particle systems of particle tracks, one per keyframe
// entered, stepped by the sequence and destroyed with it.
#include "Files/Code/InstanceFlags.h"
#include "Files/Object/Instance.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"
#include "support/BuiltinFixture.h"

namespace {

using test_world::Obj;

class ManagedInstanceTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Sequence_Register();
        m_world.Load({Obj("ob_a"), Obj("ob_b")});
        sequence = new CSequence;
        sequence->length = 10;
        sequence->playbackSpeedType = kSequenceSpeedPerGameFrame;
        sequence->playbackSpeed = 1;
        Sequence_Add(sequence);
    }
    void TearDown() override {
        m_world.End();
        Sequences_FreeAll();
        BuiltinFixture::TearDown();
    }
    // An instance track playing the object over [0, 5), with rotation and scale tracks of 0 and 1.
    CSequenceBaseTrack* Track(const char* name, int object) {
        CSequenceBaseTrack* t = sequence->AddTrack(kTrackInstance, nullptr, name);
        SequenceKeyframe key;
        key.start = 0;
        key.length = 5;
        key.channels.emplace_back();
        key.channels[0].asset = object;
        t->keys.push_back(key);
        for (auto [kind, value] : {std::pair{int(kParamRotation), 0.0f}, std::pair{int(kParamScale), 1.0f}}) {
            CSequenceBaseTrack* p = sequence->AddTrack(kTrackReal, t, "p");
            p->parameterKind = kind;
            SequenceKeyframe k;
            k.start = 0;
            k.length = 10;
            for (int c = 0; c < 2; ++c) {
                k.channels.emplace_back();
                k.channels.back().channel = c;
                k.channels.back().value = value;
            }
            p->keys.push_back(k);
        }
        return t;
    }
    CLayerSequenceElement* Place() {
        CLayer* layer = Layer_Create(&m_world.Room(), 0, "seq", kLayerKindOrdinary);
        auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
        e->sequence = sequence->index;
        Layer_AddElement(&m_world.Room(), layer, e, true);
        return e;
    }
    CInstance* Managed(CSequenceInstance* inst, const char* path) {
        auto it = inst->managedInstances.find(path);
        return it == inst->managedInstances.end() ? nullptr : Instance_FindById(it->second.instanceId);
    }
    CSequence* sequence = nullptr;
};

TEST_F(ManagedInstanceTest, TracksMakePlaceAndShowTheirInstancesWhileTheirKeyIsActive) {
    Track("a", 0);
    CLayerSequenceElement* e = Place();
    e->xscale = -1; // mirrored: the angle turns by -180 and the x scale goes negative
    SequenceInstance_Update(e, false);
    CSequenceInstance* inst = SequenceInstance_Get(e->sequenceInstance);
    CInstance* a = Managed(inst, "a/#0");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->m_objectIndex, 0);
    EXPECT_TRUE(a->m_instanceFlags & kInstanceBySequence);
    EXPECT_TRUE(a->m_instanceFlags & kInstanceVisible);
    EXPECT_FLOAT_EQ(a->image_xscale, -1);
    EXPECT_FLOAT_EQ(a->image_yscale, 1);
    EXPECT_NEAR(std::fmod(a->image_angle + 720, 360), 0, 1e-3);
    // Past its key it stays in the room, hidden.
    for (int k = 0; k < 5; ++k) SequenceInstance_Update(e, false);
    EXPECT_FALSE(a->m_instanceFlags & kInstanceVisible);
    EXPECT_FALSE(a->m_instanceFlags & kInstanceDestroyed);
    // Destroyed with the sequence instance, as its own.
    SequenceInstance_Destroy(e->sequenceInstance);
    EXPECT_TRUE(a->m_instanceFlags & (kInstanceDestroyed | kInstanceDeferredDestroy));
}

TEST_F(ManagedInstanceTest, OverridesReplaceTheObjectOrLendAnInstanceThatIsNotDestroyed) {
    Track("a", 0);
    Track("b", 1);
    CLayerSequenceElement* e = Place();
    CSequenceInstance* inst = SequenceInstance_Get(e->sequenceInstance);
    RValue self;
    self.InitObject(inst);
    // Before the first update: ob_a's channel will be played by an ob_b.
    Call("sequence_instance_override_object", {self, Ref(REFTYPE_OBJECT, 0), Num(1)});
    EXPECT_TRUE(Errors().empty());
    SequenceInstance_Update(e, false);
    ASSERT_NE(Managed(inst, "a/#0"), nullptr);
    EXPECT_EQ(Managed(inst, "a/#0")->m_objectIndex, 1);
    CInstance* b = Managed(inst, "b/#0");
    ASSERT_NE(b, nullptr);
    // A lent instance replaces the one the sequence made, which goes; it is only released later.
    CInstance* lent = m_world.Add(100050, 0);
    Call("sequence_instance_override_object", {self, Ref(REFTYPE_OBJECT, 1), Num(100050)});
    EXPECT_TRUE(b->m_instanceFlags & (kInstanceDestroyed | kInstanceDeferredDestroy));
    EXPECT_EQ(Managed(inst, "b/#0"), lent);
    SequenceInstance_Update(e, false);
    EXPECT_TRUE(lent->m_instanceFlags & kInstanceBySequence);
    SequenceInstance_Destroy(e->sequenceInstance);
    EXPECT_FALSE(lent->m_instanceFlags & (kInstanceDestroyed | kInstanceDeferredDestroy | kInstanceBySequence));
    // Not a sequence instance: reported.
    Call("sequence_instance_override_object", {Num(3), Num(0), Num(1)});
    ASSERT_EQ(Errors().size(), 1u);
}

TEST_F(ManagedInstanceTest, AParticleTrackRunsOneSystemPerKeyframeEntered) {
    Particles_ResetTables();
    CSequenceBaseTrack* fx = sequence->AddTrack(kTrackParticle, nullptr, "fx");
    for (float start : {0.0f, 5.0f}) {
        SequenceKeyframe key;
        key.start = start;
        key.length = 5;
        key.channels.emplace_back();
        key.channels[0].asset = 7; // no such asset: an empty system
        fx->keys.push_back(key);
    }
    CLayerSequenceElement* e = Place();
    SequenceInstance_Update(e, false);
    CSequenceInstance* inst = SequenceInstance_Get(e->sequenceInstance);
    ASSERT_EQ(inst->particleSystems.count("fx/fx"), 1u);
    const int first = inst->particleSystems["fx/fx"].systemId;
    CParticleSystem* s = ParticleSystem_Find(first);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->autoDraw);
    EXPECT_FALSE(s->autoUpdate);
    EXPECT_EQ(inst->evalRoot->particleSystemId, first);
    auto live = [] {
        int n = 0;
        for (CParticleSystem* p : g_Particles.direct) n += p != nullptr;
        for (CParticleSystem* p : g_Particles.sorted) n += p != nullptr;
        return n;
    };
    EXPECT_EQ(live(), 1);
    for (int k = 0; k < 5; ++k) SequenceInstance_Update(e, false); // into the second keyframe
    EXPECT_EQ(inst->particleSystems["fx/fx"].data, &fx->keys[1].channels[0]);
    const int second = inst->particleSystems["fx/fx"].systemId;
    ASSERT_NE(ParticleSystem_Find(second), nullptr);
    EXPECT_EQ(live(), 1); // the first one went
    SequenceInstance_Destroy(e->sequenceInstance);
    EXPECT_EQ(ParticleSystem_Find(second), nullptr);
    Particles_FreeAll();
}

} // namespace
