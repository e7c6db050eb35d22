// The collected objects of the sequences subsystem, the tables of sequences and sequence
// instances, the loop modes, the keyframe look-ups of tracks and the evaluation stack.
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sequence/Sequence_SlotTable.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Particle/Particle.h"

#include <algorithm>
#include <cmath>

// Keeps the global tables of sequences and their running instances, moves and wraps play heads,
// and finds which key of a track a head lies on. Instances name their sequence by slot index, not
// by pointer, so each look-up goes through the sequence table and can come back null. Playing goes
// in two steps: the advance moves the head and may leave it outside the sequence, then the wrap
// brings it back by loop mode. Key look-ups first follow track links to the track that owns the
// keys and bring its key list up to date. Listed objects stay pinned against the collector, and
// what hangs from them is reached through the GCMark methods.
const char* const kSequenceEventMembers[kSequenceEventKindCount + 1] = {
    "event_create",     "event_destroy",  "event_clean_up",     "event_step",
    "event_step_begin", "event_step_end", "event_async_system", "event_broadcast_message"};

CSequence::CSequence() {
    m_objectKind = OBJECT_KIND_SEQUENCE;
    for (const char* member : kSequenceEventMembers) SetMemberReal(member, -1, 0);
    messageEventKeyframes = new CKeyFrameStore<CMessageEventKey>;
    // The store is reachable only through this field, so the collector is told of the new
    // reference right after it is written.
    GC_WriteBarrier(this, messageEventKeyframes);
    momentKeyframes = new CKeyFrameStore<CMomentEventKey>;
    GC_WriteBarrier(this, momentKeyframes);
    Sequence_SetupProperties(this);
}
// Queues the objects this sequence refers to directly. A new field that points to a collected
// object has to be queued here too, or the collector may free the object while the sequence still
// uses it.
bool CSequence::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    SequenceObject_QueueMark(messageEventKeyframes, this);
    SequenceObject_QueueMark(momentKeyframes, this);
    SequenceObject_QueueMark(firstTrack, this);
    return true;
}
// A null parent puts the track at the top level of the sequence. Type and name are set before
// Track_SetupProperties runs and before the track is linked in; a null name becomes an empty one.
CSequenceBaseTrack* CSequence::AddTrack(int type, CSequenceBaseTrack* parent, const char* trackName, bool atFront) {
    auto* t = new CSequenceBaseTrack;
    t->type = type;
    t->name = trackName ? trackName : "";
    Track_SetupProperties(t);
    if (parent)
        Track_AddSubTrack(parent, t, !atFront);
    else
        Sequence_AddTrack(this, t, !atFront);
    return t;
}

CSequenceInstance::CSequenceInstance() {
    m_objectKind = OBJECT_KIND_SEQUENCE_INSTANCE;
    SequenceInstance_SetupProperties(this);
}

// Also runs for instances that SequenceInstance_Destroy already passed to SequenceAudio_Free, so
// that call has to bear being made twice.
CSequenceInstance::~CSequenceInstance() {
    SequenceAudio_Free(this);
}

// Marks through the flat list m_nodes, not by walking the tree from evalRoot, so nodes not yet
// linked survive as well. Nodes put in the tree should therefore come from NewNode.
bool CSequenceInstance::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    for (TrackEvalNode* n : m_nodes) SequenceObject_QueueMark(n, this);
    return true;
}

TrackEvalNode::TrackEvalNode() {
    m_objectKind = OBJECT_KIND_TRACK_EVAL_NODE;
    TrackEvalNode_SetupProperties(this);
}
bool TrackEvalNode::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    // A node a script holds keeps its neighbours and its track.
    SequenceObject_QueueMark(firstChild, this);
    SequenceObject_QueueMark(next, this);
    SequenceObject_QueueMark(parent, this);
    SequenceObject_QueueMark(const_cast<CSequenceBaseTrack*>(track), this);
    return true;
}

TrackEvalNode* CSequenceInstance::NewNode() {
    m_nodes.push_back(new TrackEvalNode);
    GC_WriteBarrier(this, m_nodes.back());
    return m_nodes.back();
}

// Appends at the end of the parent's child chain, or of the top-level chain from evalRoot when the
// parent is null, so siblings keep the order they were added in. Walking the address of each link
// lets an empty chain need no case of its own.
TrackEvalNode* CSequenceInstance::AddNode(TrackEvalNode* parent) {
    TrackEvalNode* n = NewNode();
    n->parent = parent;
    TrackEvalNode** link = parent ? &parent->firstChild : &evalRoot;
    while (*link) link = &(*link)->next;
    *link = n;
    return n;
}

namespace {
SequenceSlotTable<CSequence> s_sequences;
// By id; freed ids stay empty. A listed instance is pinned; once out of the table the collector
// frees it.
std::vector<CSequenceInstance*> s_instances;
std::vector<SequenceEvalEntry> s_evalStack;
} // namespace

// ---------------------------------------------------------------------------------------------
// Tables

int Sequence_Add(CSequence* sequence) {
    return s_sequences.Add(sequence);
}
// A sequence already in the slot is dropped from the table with its index set to -1. A negative
// slot or a null sequence does nothing; slot 5 in an empty table grows it to 6 slots.
void Sequence_PlaceAt(int slot, CSequence* sequence) {
    s_sequences.PlaceAt(slot, sequence);
}
CSequence* Sequence_Create() {
    auto* sequence = new CSequence;
    s_sequences.Add(sequence);
    return sequence;
}
// Only unlists and unpins; the memory goes when the collector finds no other reference. The slot
// becomes free for the next sequence added, so an old index may later name a different one.
void Sequence_Destroy(CSequence* sequence) {
    s_sequences.Remove(sequence);
}
bool SequenceList_Contains(const CSequence* sequence) {
    return s_sequences.Contains(sequence);
}
// Counts slots, empty ones included, so a loop up to this number must expect null from
// Sequence_Get.
int Sequence_Capacity() {
    return s_sequences.Capacity();
}
CSequence* Sequence_Get(int index) {
    return s_sequences.Get(index);
}

// Sequences are deleted on the spot, while instances are only unpinned and left to the collector,
// which runs their destructor later.
void Sequences_FreeAll() {
    for (CSequence* s : s_sequences.Slots()) {
        if (!s) continue;
        GC_UnpinObject(s);
        delete s; // its destructor leaves the collector's table
    }
    // The slots still hold pointers to deleted sequences here, so the table is cleared without
    // unpinning; passing true would touch freed memory.
    s_sequences.Clear(false);
    for (CSequenceInstance* i : s_instances)
        if (i) GC_UnpinObject(i);
    s_instances.clear();
    s_evalStack.clear();
    AnimCurveList_Clear();
}

// With duplicate names the lowest slot wins. Unnamed sequences never match, so an empty name gives
// -1.
int Sequence_FindIndexByName(const char* name) {
    if (!name) return -1;
    for (const CSequence* s : s_sequences.Slots())
        if (s && !s->name.empty() && s->name == name) return s->index;
    return -1;
}
bool Sequence_Exists(int index) {
    return Sequence_Get(index) != nullptr;
}
// The text belongs to the sequence and is valid only until its name changes or it is freed.
const char* Sequence_GetName(int index) {
    const CSequence* s = Sequence_Get(index);
    return s && !s->name.empty() ? s->name.c_str() : nullptr;
}
// Appends in slot order without clearing what the caller already has in the list.
void Sequence_ListIds(std::vector<int>& ids) {
    for (const CSequence* s : s_sequences.Slots())
        if (s) ids.push_back(s->index);
}

int SequenceInstance_Create(int sequenceIndex, float speedScale, float headPosition) {
    if (!Sequence_Get(sequenceIndex)) return -1;
    auto* inst = new CSequenceInstance;
    // The first empty slot; the table doubles (from 1) when none is left.
    std::size_t slot = 0;
    while (slot < s_instances.size() && s_instances[slot]) ++slot;
    // Must come before the store below, since the slot equals the size when the table is full:
    // with 2 slots taken, it grows to 4 and slot 2 is used.
    if (slot == s_instances.size()) s_instances.resize(s_instances.empty() ? 1 : s_instances.size() * 2, nullptr);
    inst->id = int(slot);
    inst->sequenceIndex = sequenceIndex;
    // Both heads start equal, so the stretch travelled before the first advance is empty.
    inst->head = inst->previousHead = headPosition;
    inst->speedScale = speedScale;
    s_instances[slot] = inst;
    GC_PinObject(inst);
    return inst->id;
}

CSequenceInstance* SequenceInstance_Get(int id) {
    return id >= 0 && std::size_t(id) < s_instances.size() ? s_instances[std::size_t(id)] : nullptr;
}

// Everything the instance holds is let go while it is still listed and pinned. The unpin comes
// last, because after it the collector may free the instance.
void SequenceInstance_Destroy(int id) {
    CSequenceInstance* inst = SequenceInstance_Get(id);
    if (!inst) return;
    SequenceInstance_Release(inst, true);
    SequenceAudio_Free(inst);
    // A systemId of -1 stands for no particle system, so there is nothing to destroy.
    for (auto& [path, run] : inst->particleSystems)
        if (run.systemId != -1) ParticleSystem_Destroy(run.systemId);
    inst->particleSystems.clear();
    s_instances[std::size_t(id)] = nullptr;
    GC_UnpinObject(inst);
}

// Changes head and direction in place and answers whether the head wrapped, turned or ended. Only
// the play-once mode ever sets finished.
bool Sequence_WrapHead(const CSequence* sequence, float* head, float* direction, bool* finished) {
    if (finished) *finished = false;
    if (!sequence || !head) return false;
    // Without a direction the head counts as travelling forward, and a ping-pong turn is not told
    // to the caller.
    float unused = 1;
    float& dir = direction ? *direction : unused;
    const float len = sequence->length;
    float& h = *head;
    if (std::isnan(h)) h = 0; // a head that is not a number starts again
    // The remainder in [0, len); a sequence without length keeps the head.
    auto wrap = [len](float x) { return len > 0 ? std::fmod(std::fmod(x, len) + len, len) : x; };
    // The second fmod in the wrap above is for negative heads. With length 10, -2 gives -2, then
    // 8, and stays 8; 12 gives 2, then 12, and the second fmod brings it back to 2.
    bool wrapped = false, ended = false;
    switch (sequence->loopMode) {
        case kSequenceLoop:
            if (h < 0 || h >= len) {
                wrapped = true;
                h = wrap(h);
            }
            break;
        case kSequencePingPong:
            if (h < 0 || h >= len) {
                // Folded by the number of whole lengths travelled: odd ones run backward. A
                // sequence without length keeps the head's size and runs forward (no whole count).
                const float a = std::fabs(h);
                // With length 10, head 13 leaves 3 after 1 lap, which is odd, so the head becomes
                // 7 running backward. Head 23 leaves 3 after 2 laps and runs forward; head -3
                // becomes 3 running forward.
                h = wrap(a);
                // A length of zero makes this infinite or NaN, which the finite test below sends
                // to the forward branch.
                const float laps = std::trunc(a / len);
                if (std::isfinite(laps) && std::fmod(laps, 2.0f) != 0) {
                    h = len - h;
                    dir = -1;
                } else {
                    dir = 1;
                }
                wrapped = true;
            }
            break;
        case kSequencePlayOnce: // it ends only at the end it travels toward
            if (h <= 0) {
                h = 0;
                // A head starting at 0 and moving forward is clamped here without ending; only one
                // travelling backward ends at 0.
                ended = dir < 0;
            } else if (h >= len) {
                h = len;
                ended = dir > 0;
            }
            wrapped = ended;
            break;
        default: // a loop mode of no kind moves the head nowhere
            break;
    }
    if (finished) *finished = ended;
    return wrapped;
}

// A per-second speed is divided by the game's rate: 30 per second at 60 steps a second moves the
// head 0.5 a step. Other speeds are already per step.
float Sequence_HeadStep(const CSequence* sequence, double gameSpeed) {
    if (!sequence) return 0;
    const double step = sequence->playbackSpeedType == kSequenceSpeedPerSecond
                            ? double(sequence->playbackSpeed) / gameSpeed
                            : double(sequence->playbackSpeed);
    return std::isfinite(step) ? float(step) : 0; // no speed, or a game without frames, stands still
}

// Does not wrap, so Sequence_WrapHead has to follow. Head 4 with scale 2, direction -1 and step
// 0.5 goes to 3, with previousHead left at 4. A null sequence leaves the head where it is.
void SequenceInstance_Advance(CSequenceInstance* instance, const CSequence* sequence, double gameSpeed) {
    if (!instance) return;
    instance->previousHead = instance->head;
    const float scale = std::isfinite(instance->speedScale) ? instance->speedScale : 0;
    instance->head += scale * instance->direction * Sequence_HeadStep(sequence, gameSpeed);
}

// ---------------------------------------------------------------------------------------------
// Tracks

bool SequenceTrack_IsParameter(int type) {
    // Relies on the order of the track type values: whatever lies between kTrackReal and
    // kTrackString counts as a parameter.
    return (type >= kTrackReal && type <= kTrackString) || type == kTrackAudioEffect;
}

// The track must not be null. The reference is to the root track's own list, which is synchronised
// on each call, hence the const_cast.
const std::vector<SequenceKeyframe>& Track_GetRootKeyframeStore(const CSequenceBaseTrack* track) {
    // A chain of links ends at the track that holds the keys; a cycle stops after a bounded walk.
    for (int hops = 0; hops < 64 && Track_GetLinkedTrack(track); ++hops) track = Track_GetLinkedTrack(track);
    auto* root = const_cast<CSequenceBaseTrack*>(track);
    Track_SyncKeysFromStore(root);
    return root->keys;
}

// Ignores links, unlike Track_GetRootKeyframeStore: a linked track answers the keys it holds
// itself.
const std::vector<SequenceKeyframe>& Track_OwnKeys(const CSequenceBaseTrack* track) {
    auto* own = const_cast<CSequenceBaseTrack*>(track);
    Track_SyncKeysFromStore(own);
    return own->keys;
}

// A stretched key reaches to the start of the next one, and the last one has no end. Keys starting
// at 0 and 5 give the first a length of 5, whatever its length field says. The index must be
// valid.
float Track_KeyLength(const std::vector<SequenceKeyframe>& keys, int i) {
    const SequenceKeyframe& k = keys[std::size_t(i)];
    if (!k.stretch) return k.length;
    if (std::size_t(i) + 1 < keys.size()) return keys[std::size_t(i) + 1].start - k.start;
    return INFINITY;
}

// Needs the keys sorted by start. Only the last key started is tested, so a longer, earlier key
// does not show through once a later one has begun.
int Track_ActiveKey(const CSequenceBaseTrack* track, float head, float sequenceLength) {
    if (!track) return -1;
    const std::vector<SequenceKeyframe>& keys = Track_GetRootKeyframeStore(track);
    if (keys.empty()) return -1;
    // The last key starting at or before the head.
    int lo = 0, hi = int(keys.size()) - 1, found = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (keys[std::size_t(mid)].start <= head) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    // The end is exclusive. With keys at 0 of length 4 and at 10 of length 5, head 12 finds the
    // second, while head 6 finds the first, already over at 4, and gives -1.
    if (found >= 0 && head < keys[std::size_t(found)].start + Track_KeyLength(keys, found)) return found;
    // At the very end of the sequence the key ending there still shows.
    const int last = int(keys.size()) - 1;
    // In the same example head 15 is past the second key's range, but still shows it when the
    // sequence is exactly 15 long.
    if (head == sequenceLength && keys.back().start + Track_KeyLength(keys, last) == sequenceLength) return last;
    return -1;
}

int Track_GetKeyCount(CSequenceBaseTrack* track) {
    return track ? int(Track_GetRootKeyframeStore(track).size()) : 0;
}

int Track_FrameAtPosition(CSequenceBaseTrack* track, float head, float sequenceLength) {
    const int k = Track_ActiveKey(track, head, sequenceLength);
    if (k < 0) return -1;
    // The index fits this list because Track_ActiveKey took it from the same root store.
    const SequenceKeyframe& key = Track_GetRootKeyframeStore(track)[std::size_t(k)];
    return key.channels.empty() ? -1 : key.channels.front().asset;
}

namespace {
// The walk of Sequence_GetObjects; `within` holds the sequences it is inside of, so that a key
// naming its own or an enclosing sequence adds nothing instead of recursing without end.
void CollectObjects(const CSequenceBaseTrack* track, std::vector<int>& out, std::vector<const CSequence*>& within);
void CollectObjects(const CSequence* sequence, std::vector<int>& out, std::vector<const CSequence*>& within) {
    if (!sequence || std::find(within.begin(), within.end(), sequence) != within.end()) return;
    within.push_back(sequence);
    for (const CSequenceBaseTrack* t = sequence->firstTrack; t; t = t->next) CollectObjects(t, out, within);
    // Popping makes the list a path and not a record of all visits: a sequence nested in two
    // places is walked twice, and only one inside itself is skipped.
    within.pop_back();
}
void CollectObjects(const CSequenceBaseTrack* track, std::vector<int>& out, std::vector<const CSequence*>& within) {
    const bool instances = track->type == kTrackInstance, nested = track->type == kTrackSequence;
    if (instances || nested)
        for (const SequenceKeyframe& key : Track_GetRootKeyframeStore(track))
            for (const SequenceKeyChannel& c : key.channels) {
                if (instances) {
                    // Each id is added once, in the order first met; ids the caller passed in
                    // count as present. An asset of -1 is left out.
                    if (c.asset != -1 && std::find(out.begin(), out.end(), c.asset) == out.end())
                        out.push_back(c.asset);
                } else
                    CollectObjects(Sequence_Get(c.asset), out, within);
            }
    // Sub-tracks are walked whatever the type of this track, so instances below other kinds of
    // track are found too.
    for (const CSequenceBaseTrack* sub = track->firstSubTrack; sub; sub = sub->next) CollectObjects(sub, out, within);
}
} // namespace

void Sequence_GetObjects(const CSequence* sequence, std::vector<int>& objects) {
    std::vector<const CSequence*> within;
    CollectObjects(sequence, objects, within);
}

// Looks at the first top-level track only; a sprite frames track further along gives null.
CSequenceBaseTrack* Sequence_SpriteFramesTrack(CSequence* sequence) {
    return sequence && sequence->firstTrack && sequence->firstTrack->type == kTrackSpriteFrames ? sequence->firstTrack
                                                                                                : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The evaluation stack

void SequenceEvalStack_Push(SequenceEvalEntry::Kind kind, const void* ref, int channel) {
    s_evalStack.push_back({kind, ref, channel});
}
void SequenceEvalStack_Pop() {
    if (!s_evalStack.empty()) s_evalStack.pop_back();
}
// Compares kind and address but not the channel, so entries for two channels of one object count
// as the same.
bool SequenceEvalStack_Contains(SequenceEvalEntry::Kind kind, const void* ref) {
    for (const SequenceEvalEntry& e : s_evalStack)
        if (e.kind == kind && e.ref == ref) return true;
    return false;
}
int SequenceEvalStack_Depth() {
    return int(s_evalStack.size());
}
// Joins tracks and channels from the outermost inward and skips other kinds: tracks body and arm,
// then channel 2, give body/arm/#2.
std::string SequenceEvalStack_TrackPath() {
    std::string path;
    for (const SequenceEvalEntry& e : s_evalStack) {
        if (e.kind == SequenceEvalEntry::kTrack) {
            if (!path.empty()) path += '/';
            path += static_cast<const CSequenceBaseTrack*>(e.ref)->name;
        } else if (e.kind == SequenceEvalEntry::kChannel) {
            if (!path.empty()) path += '/';
            path += '#' + std::to_string(e.channel);
        }
    }
    return path;
}
