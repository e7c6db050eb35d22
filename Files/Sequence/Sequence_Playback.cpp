// Playing sequences: each frame every sequence element of the room advances its instance's head
// by the sequence's speed, applies the loop mode and evaluates the tracks; the message and moment
// keyframes the head crossed are collected on the way and, once every element moved, the
// messages are broadcast and then the moments called. Event functions ("event_step", ...) are
// members of the sequence, called with the sequence instance as self.
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sequence/Sequence_Services.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// One map for every event that carries data (the event_data variable reads it).
std::int32_t& g_SequenceEventDataMap = g_EventDataMap;

// Named, so that its helpers stay apart from the other files of a unity batch.
namespace sequence_play {

// What the head crossed this frame: message keyframes with the element that played them, moment
// keyframes with their instance (by id: one gone from the table by then is skipped). The
// keyframes belong to listed sequences, which the collector keeps.
struct MessageEntry {
    KeyframeBase* keyframe;
    std::int32_t elementId;
};
struct MomentEntry {
    KeyframeBase* keyframe;
    std::int32_t instanceId;
    const CSequenceInstance* instance; // the one that took the slot, not a later one in it
};
std::vector<MessageEntry> s_messages, s_spriteMessages;
std::vector<MomentEntry> s_moments;

const char* EventMember(int type, int subtype) {
    switch (type) {
        case 0:
            return kSequenceEventMembers[kSequenceEventCreate];
        case 1:
            return kSequenceEventMembers[kSequenceEventDestroy];
        case 12:
            return kSequenceEventMembers[kSequenceEventCleanUp];
        case EVENT_STEP:
            if (subtype == 0) return kSequenceEventMembers[kSequenceEventStep];
            if (subtype == 1) return kSequenceEventMembers[kSequenceEventStepBegin];
            if (subtype == 2) return kSequenceEventMembers[kSequenceEventStepEnd];
            return nullptr;
        case EVENT_OTHER:
            if (subtype == 75) return kSequenceEventMembers[kSequenceEventAsyncSystem];
            if (subtype == 76) return kSequenceEventMembers[kSequenceEventKindCount];
            return nullptr;
        default:
            return nullptr;
    }
}

// Calls a member method with the instance as self and no arguments; anything else is ignored.
void CallMethodMember(ZDObjectBase* holder, const char* member, CSequenceInstance* self) {
    if (!holder || !member || !self) return;
    RValue* m = holder->FindMember(member);
    if (!m || m->Kind() != VALUE_OBJECT || !m->pObject || m->pObject->m_objectKind != OBJECT_KIND_METHOD) return;
    const RValue method = *m; // the member may be replaced while it runs
    // Whatever the method was bound to, it runs on the sequence instance.
    ScriptRef_SetBoundSelf(static_cast<CScriptRef*>(method.pObject), nullptr);
    RValue result;
    result.InitUnset();
    Method_CallBound(reinterpret_cast<CInstance*>(self), &result, method, 0, nullptr);
    result.Release();
}

void FireEventAny(CSequenceInstance* instance, int type, int subtype) {
    if (!instance) return;
    CSequence* s = Sequence_Get(instance->sequenceIndex);
    if (s) CallMethodMember(s, EventMember(type, subtype), instance);
}

CSequenceInstance* ElementInstance(CRoom* room, int elementId, CLayerSequenceElement** out) {
    CLayerElement* e = Layer_FindElement(room, elementId, nullptr);
    if (!e || (e->kind & ~kLayerElementPendingDestroy) != kLayerElementSequence) return nullptr;
    auto* se = static_cast<CLayerSequenceElement*>(e);
    if (out) *out = se;
    return SequenceInstance_Get(se->sequenceInstance);
}

// The keys of a store the head crossed, walked in the order the head met them.
template <class F>
void WalkCrossed(KeyframeStoreBase* store, const CSequence* s, float speed, float direction, float from, float to,
                 bool wrapped, F&& add) {
    if (!store || store->GetKeyCount() == 0) return;
    int first[2], last[2];
    const float rate = speed != 0 ? 1.0f / std::fabs(speed) : INFINITY;
    if (!store->FindCrossedKeys(s->loopMode, rate, s->length, from, to, direction, first, last, true, wrapped)) return;
    for (int r = 0; r < 2; ++r) {
        if (first[r] < 0) continue;
        const int step = last[r] >= first[r] ? 1 : -1;
        for (int i = first[r];; i += step) {
            if (KeyframeBase* k = store->Key(i)) add(k);
            if (i == last[r]) break;
        }
    }
}

// The head's speed in frames per game frame, scaled unless the scale is 0.
float CrossingSpeed(const CSequence* s, double gameSpeed, float scale) {
    float speed = s->playbackSpeed;
    if (s->playbackSpeedType == kSequenceSpeedPerSecond) speed = float(speed / gameSpeed);
    if (scale != 0) speed *= scale;
    return speed;
}

void CollectKeys(CSequenceInstance* inst, const CSequence* s, int elementId, double gameSpeed) {
    const float speed = CrossingSpeed(s, gameSpeed, inst->speedScale);
    const float direction = speed < 0 ? -inst->direction : inst->direction;
    WalkCrossed(s->messageEventKeyframes, s, speed, direction, inst->previousHead, inst->head, inst->wrapped,
                [&](KeyframeBase* k) {
                    s_messages.push_back({k, elementId});
                });
    WalkCrossed(s->momentKeyframes, s, speed, direction, inst->previousHead, inst->head, inst->wrapped,
                [&](KeyframeBase* k) {
                    s_moments.push_back({k, inst->id, inst});
                });
}

CTrackKeyBase* FirstKey(const KeyframeBase* k) {
    return k && !k->channels.empty() ? k->channels.front().key : nullptr;
}

void Broadcast(std::vector<MessageEntry>& list, const char* typeText) {
    // The list is taken first: handlers may collect again.
    std::vector<MessageEntry> taken;
    taken.swap(list);
    for (const MessageEntry& e : taken) {
        auto* key = static_cast<CMessageEventKey*>(FirstKey(e.keyframe));
        if (!key) continue;
        const std::vector<std::string> texts = key->events; // a handler may change them
        for (const std::string& text : texts) {
            g_SequenceEventDataMap = CreateDsMap(3, "event_type", 0.0, typeText, "element_id", double(e.elementId),
                                                 nullptr, "message", 0.0, text.c_str());
            Sequences_FireRoomEvents(Room_InPlay(), EVENT_OTHER, 76);
            const std::int64_t v = g_EventPassCounter++;
            const ObjectListCell& cell = g_ObjectLists[EVENT_OTHER][76];
            for (int o = 0; o < cell.count; ++o) Event_PerformListed(cell.objects[o], EVENT_OTHER, 76, v);
            if (g_SequenceEventDataMap >= 0) DestroyDsMap(g_SequenceEventDataMap, true);
            g_SequenceEventDataMap = -1;
        }
    }
    taken.clear();
    if (list.empty()) taken.swap(list); // keep the storage
}

void CallMoments() {
    std::vector<MomentEntry> taken;
    taken.swap(s_moments);
    for (const MomentEntry& m : taken) {
        CSequenceInstance* inst = SequenceInstance_Get(m.instanceId);
        if (inst != m.instance) inst = nullptr;
        CTrackKeyBase* key = FirstKey(m.keyframe);
        if (inst && key) CallMethodMember(key, "event", inst);
    }
    taken.clear();
    if (s_moments.empty()) taken.swap(s_moments);
}

// ---- Managed instances.

// The walk that makes the instances of the instance tracks; with an override it records, for the
// channels using the filter's object (every channel for -3), the replacement, and gives the other
// channels their instances as a first update does (at depth 0, since no layer is given).
struct CreateRequest {
    CSequenceInstance* inst;
    int layerId; // -1: at depth 0
    bool overriding;
    int filter, replacement;
};
CInstance* MakeManaged(const CreateRequest& r, int object) {
    CInstance* made = r.layerId >= 0 ? Command_CreateInstanceLayer(object, 0, 0, r.layerId, r.inst, nullptr)
                                     : Command_CreateInstance(object, 0, 0, 0, r.inst, nullptr);
    if (made) made->m_instanceFlags |= kInstanceFromSource | kInstanceBySequence;
    return made;
}
void CreateChannel(const CreateRequest& r, int object) {
    auto& map = r.inst->managedInstances;
    const std::string path = SequenceEvalStack_TrackPath();
    auto it = map.find(path);
    if (r.overriding && (object == r.filter || r.filter == -3)) {
        if (it != map.end()) {
            if (it->second.owned)
                if (CInstance* old = Instance_FindById(it->second.instanceId)) Command_DestroyInstance(old);
            map.erase(it);
        }
        CSequenceInstance::ManagedInstance entry;
        if (r.replacement > 9999) {
            entry.instanceId = r.replacement; // an existing instance, not the sequence's
        } else {
            entry.overrideObject = r.replacement;
            entry.owned = true;
        }
        map[path] = entry;
        return;
    }
    int make = -1;
    if (it == map.end())
        make = object;
    else if (it->second.overrideObject != -1 && it->second.instanceId == -1)
        make = it->second.overrideObject;
    if (make == -1) return;
    CInstance* made = MakeManaged(r, make);
    CSequenceInstance::ManagedInstance& entry = map[path];
    entry.instanceId = made ? made->id : -1;
    entry.owned = true;
}

void CreateWalk(const CreateRequest& r, const CSequence* s, std::vector<const CSequence*>& within);
void CreateWalkTracks(const CreateRequest& r, const CSequenceBaseTrack* first, std::vector<const CSequence*>& within) {
    for (const CSequenceBaseTrack* t = first; t; t = t->next) {
        SequenceEvalStack_Push(SequenceEvalEntry::kTrack, t);
        // Audio channels get their emitters on the first update only, not on an override.
        const bool audio = t->type == kTrackAudio && !r.overriding;
        if (t->type == kTrackInstance || t->type == kTrackSequence || audio) {
            // Instances and emitters come from the track's own keys: a linked track makes none.
            const std::vector<SequenceKeyframe>& keys =
                t->type == kTrackSequence ? Track_GetRootKeyframeStore(t) : Track_OwnKeys(t);
            for (const SequenceKeyframe& key : keys) {
                SequenceEvalStack_Push(SequenceEvalEntry::kKey, &key);
                for (const SequenceKeyChannel& ch : key.channels) {
                    SequenceEvalStack_Push(SequenceEvalEntry::kChannel, &ch, ch.channel);
                    if (t->type == kTrackSequence)
                        CreateWalk(r, Sequence_Get(ch.asset), within);
                    else if (audio && ch.asset != -1)
                        SequenceAudio_CreateEmitter(r.inst);
                    else if (!audio && ch.asset != -1)
                        CreateChannel(r, ch.asset);
                    SequenceEvalStack_Pop();
                }
                SequenceEvalStack_Pop();
            }
        }
        CreateWalkTracks(r, t->firstSubTrack, within);
        SequenceEvalStack_Pop();
    }
}
void CreateWalk(const CreateRequest& r, const CSequence* s, std::vector<const CSequence*>& within) {
    // A sequence shown inside itself is not walked again.
    if (!s || std::find(within.begin(), within.end(), s) != within.end()) return;
    within.push_back(s);
    SequenceEvalStack_Push(SequenceEvalEntry::kSequence, s);
    CreateWalkTracks(r, s->firstTrack, within);
    SequenceEvalStack_Pop();
    within.pop_back();
}

void ElementMatrix(const CLayerSequenceElement* e, const CSequence* s, float m[16]) {
    Matrix_Identity(m);
    const float lx = e->layer ? e->layer->xoffset : 0, ly = e->layer ? e->layer->yoffset : 0;
    if (s->originX == 0 && s->originY == 0 && e->x == 0 && e->y == 0 && e->angle == 0 && e->xscale == 1 &&
        e->yscale == 1 && lx == 0 && ly == 0)
        return;
    float t[16], r[16], tmp[16];
    Matrix_Identity(t);
    t[0] = e->xscale;
    t[5] = e->yscale;
    t[12] = -s->originX * e->xscale;
    t[13] = -s->originY * e->yscale;
    Matrix_BuildRotationZ(r, e->angle);
    Matrix_Multiply(tmp, t, r);
    tmp[12] += lx + e->x;
    tmp[13] += ly + e->y;
    std::memcpy(m, tmp, sizeof tmp);
}

} // namespace sequence_play

// ---------------------------------------------------------------------------------------------

double Sequences_GameSpeed() {
    const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    return fps > 0 ? fps : 60;
}

void SequenceInstance_CreateInstances(CSequenceInstance* instance, CLayerSequenceElement* element) {
    using namespace sequence_play;
    if (!instance) return;
    std::vector<const CSequence*> within;
    const CreateRequest r{instance, element && element->layer ? element->layer->id : -1, false, 0, 0};
    CreateWalk(r, Sequence_Get(instance->sequenceIndex), within);
}

void SequenceInstance_OverrideObject(CSequenceInstance* instance, int object, int replacement) {
    using namespace sequence_play;
    if (!instance) return;
    std::vector<const CSequence*> within;
    const CreateRequest r{instance, -1, true, object, replacement};
    CreateWalk(r, Sequence_Get(instance->sequenceIndex), within);
}

void SequenceInstance_Release(CSequenceInstance* instance, bool destroying) {
    using namespace sequence_play;
    if (!instance) return;
    for (auto& [path, entry] : instance->managedInstances) {
        CInstance* i = Instance_FindById(entry.instanceId);
        if (!i || (i->m_instanceFlags & kInstanceDestroyedOrPending)) {
            if (destroying) entry.instanceId = -1;
            continue;
        }
        i->m_instanceFlags &= ~(0x20000u | kInstanceBySequence);
        if (i->m_pSourceObject == instance) i->m_pSourceObject = nullptr;
        if (!destroying) continue;
        i->m_instanceFlags &= ~0x800000u;
        if (entry.owned) Command_DestroyInstance(i);
        entry.instanceId = -1;
    }
}

void SequenceInstance_Pause(CSequenceInstance* instance) {
    using namespace sequence_play;
    if (!instance || instance->paused) return;
    instance->paused = true;
    SequenceAudio_Pause(instance, true);
    SequenceInstance_Release(instance, false);
}
void SequenceInstance_Play(CSequenceInstance* instance) {
    using namespace sequence_play;
    if (!instance || !instance->paused) return;
    instance->paused = false;
    SequenceAudio_Pause(instance, false);
}

void SequenceInstance_FireEvent(CSequenceInstance* instance, int type, int subtype) {
    using namespace sequence_play;
    if (type == EVENT_OTHER) return;
    FireEventAny(instance, type, subtype);
}

void SequenceInstance_Update(CLayerSequenceElement* element, bool forDrawing) {
    using namespace sequence_play;
    if (!element) return;
    CSequenceInstance* inst = SequenceInstance_Get(element->sequenceInstance);
    if (!inst) return;
    if (element->changeMask == 0 && (forDrawing || (inst->paused && inst->started) || inst->finished)) return;
    const double gameSpeed = Sequences_GameSpeed();
    inst->wrapped = false;
    CSequence* s = Sequence_Get(inst->sequenceIndex);
    if (!inst->started) {
        if (s) {
            SequenceEvalStack_Push(SequenceEvalEntry::kSequence, s);
            SequenceInstance_CreateInstances(inst, element);
            SequenceEvalStack_Pop();
        }
        inst->started = true;
    }
    s = Sequence_Get(inst->sequenceIndex);
    if (!s) return;
    SequenceEvalStack_Push(SequenceEvalEntry::kSequence, s);
    const bool moving = !forDrawing && !inst->paused && !inst->finished;
    if (moving)
        SequenceInstance_Advance(inst, s, gameSpeed);
    else
        inst->previousHead = inst->head;
    bool finished = false;
    inst->wrapped = Sequence_WrapHead(s, &inst->head, &inst->direction, &finished);
    float m[16];
    ElementMatrix(element, s, m);
    const TrackEvalContext c{element, s, inst, inst->head, inst->previousHead, inst->direction};
    Track_Evaluate(c, &inst->evalRoot, nullptr, m, nullptr, s->firstTrack, false);
    if (moving) CollectKeys(inst, s, element->id, gameSpeed);
    if (finished) {
        SequenceInstance_Release(inst, false);
        SequenceAudio_StopAll(inst);
    }
    inst->finished = finished;
    element->changeMask = 0;
    SequenceEvalStack_Pop();
}

void Sequences_Update(CRoom* room) {
    using namespace sequence_play;
    if (!room) return;
    s_messages.clear();
    s_moments.clear();
    // The list may change while instances are updated (an element made or removed).
    const std::vector<std::int32_t> ids = room->sequenceElementIds;
    for (std::int32_t id : ids) {
        CLayerSequenceElement* e = nullptr;
        if (ElementInstance(room, id, &e)) SequenceInstance_Update(e, false);
    }
    Broadcast(s_messages, "sequence event");
    CallMoments();
}

void Sequences_FireRoomEvents(CRoom* room, int type, int subtype) {
    using namespace sequence_play;
    if (!room || !EventMember(type, subtype) || type == 0 || type == 1 || type == 12) return;
    const std::vector<std::int32_t> ids = room->sequenceElementIds;
    for (std::int32_t id : ids) {
        CSequenceInstance* inst = ElementInstance(room, id, nullptr);
        if (inst && !inst->paused && !inst->finished) FireEventAny(inst, type, subtype);
    }
}

void SpriteMessages_Collect(const CSequence* sequence, int elementId, double gameSpeed, float spriteSpeed,
                            float direction, float from, float to) {
    using namespace sequence_play;
    if (!sequence) return;
    const float speed = CrossingSpeed(sequence, gameSpeed, spriteSpeed);
    if (speed < 0) direction = -direction;
    WalkCrossed(sequence->messageEventKeyframes, sequence, speed, direction, from, to, false, [&](KeyframeBase* k) {
        s_spriteMessages.push_back({k, elementId});
    });
}

bool SpriteSequence_MoveHead(CSequence* sequence, float from, float* head, float* direction, int* frame,
                             const SpriteMessageSource* messages) {
    if (frame) *frame = -1;
    if (!sequence) return false;
    const float travelled = *direction;
    const bool wrapped = Sequence_WrapHead(sequence, head, direction);
    if (messages)
        SpriteMessages_Collect(sequence, messages->elementId, messages->gameSpeed, messages->spriteSpeed, travelled,
                               from, *head);
    CSequenceBaseTrack* framesTrack = Sequence_SpriteFramesTrack(sequence);
    if (frame && framesTrack) *frame = Track_FrameAtPosition(framesTrack, *head, sequence->length);
    return wrapped;
}

void Sequences_DeliverBroadcasts() {
    using namespace sequence_play;
    Broadcast(s_spriteMessages, "sprite event");
}
