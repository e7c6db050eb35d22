// Services of the sequences that the runner shell, the script runtime and the layer drawing call.
// What is built: the sequence objects with their change stamps (Sequence_Object.h), animation
// curves (Sequence_Curve.h), keyframe stores (Sequence_Keyframes.h), the keyed maps
// (Sequence_HashMap.h), the track and evaluation-tree records that drawing reads, the tables of
// sequences, curves and sequence instances, the loop modes and the head's step, the sprite-frames
// track queries, the data file's chunks (Sequence_Chunk.h) and the sequence and curve built-ins.
// The playback itself (evaluating instances, events and broadcasts) has least bodies
// (Sequence_Least.cpp, see Platform/Least.h).
#pragma once

#include "Files/Sequence/Sequence_Curve.h"
#include "Files/Sequence/Sequence_HashMap.h"
#include "Files/Sequence/Sequence_Keyframes.h"
#include "Files/Sequence/Sequence_Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CRoom;
struct RValue;
class CSequenceManager;
class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
struct CLayerSequenceElement;

void Sequences_DeliverBroadcasts();
// Empties both tables (sequences and their instances).
void Sequences_FreeAll();
// The begin-step (kind 1), step (0) and end-step (2) event functions of the room's sequence
// instances; count is the number of event kinds (3).
void Sequences_FireRoomEvents(CSequenceManager* manager, CRoom* room, int count, int kind);
// One event (an asynchronous one) to the room's sequence instances, before the objects get it.
void Sequences_FireRoomEvent(CRoom* room, int type, int subtype);
// The sprite-frames track of a sprite's frame sequence (null when it has none), and the evaluation
// of the sequence at a head position.
CSequenceBaseTrack* Sequence_SpriteFramesTrack(CSequence* sequence);
void Sequence_EvaluateAt(CSequence* sequence, float head);
// Advances and evaluates every sequence instance of the room.
void Sequences_Update(CSequenceManager* manager, CRoom* room);
// The object indices that the instance tracks of a sequence use, in the order of its tracks and
// their keys, with those of sub-tracks and of the sequences its sequence tracks show; a sequence
// that shows itself, or one it is inside of, adds nothing again.
void Sequence_GetObjects(const CSequence* sequence, std::vector<int>& objects);
// The sprite-frames track queries of the image animation.
int Track_GetKeyCount(CSequenceBaseTrack* track);
// The frame shown at the head position; -1 when the track has none.
int Track_FrameAtPosition(CSequenceBaseTrack* track, float head);

// ---- Tracks and keyframes.
enum SequenceTrackType : std::int32_t {
    kTrackGraphic = 1,
    kTrackAudio = 2,
    kTrackReal = 3,
    kTrackColour = 4,
    kTrackBool = 5,
    kTrackString = 6,
    kTrackSequence = 7,
    kTrackClipMask = 8,
    kTrackClipMaskMask = 9,
    kTrackClipMaskSubject = 10,
    kTrackGroup = 11,
    kTrackSpriteFrames = 13,
    kTrackInstance = 14,
    kTrackText = 17,
    kTrackParticle = 18,
    kTrackAudioEffect = 19,
};
// Parameter tracks carry values for their parent and are never drawn.
bool SequenceTrack_IsParameter(int type);
constexpr std::uint32_t kTrackTagDisabled = 0x1;
constexpr std::uint32_t kTrackTagInvisible = 0x2;

// One channel of a key: the asset it shows (a sprite, sequence, object or particle system index,
// or a frame for sprite-frames tracks) and, for text tracks, the text and its settings.
struct SequenceKeyChannel {
    std::int32_t channel = 0;
    std::int32_t asset = -1;
    std::string text;
    std::int32_t font = -1;
    std::uint32_t alignment = 0;
    bool wrap = false;
    std::int32_t wrapMode = 0;
};
struct SequenceKeyframe {
    float start = 0;
    float length = 1;
    bool stretch = false; // lasts until the next key starts (the last one: forever)
    std::vector<SequenceKeyChannel> channels;
};

class CSequenceBaseTrack {
public:
    std::int32_t type = kTrackGroup;
    std::string name;
    std::uint32_t tags = 0;
    CSequenceBaseTrack* firstSubTrack = nullptr;
    CSequenceBaseTrack* next = nullptr;
    std::vector<SequenceKeyframe> keys; // sorted by start
    // A track whose keys are another's (a linked copy) reads that one's store.
    CSequenceBaseTrack* linkedStore = nullptr;
};
// The keys a track draws from (following links); never null.
const std::vector<SequenceKeyframe>& Track_GetRootKeyframeStore(const CSequenceBaseTrack* track);
// The index of the key active at head (binary search by start), or -1: start <= head < start +
// effective length, or the last key when head is the sequence's length and that key ends there.
int Track_ActiveKey(const CSequenceBaseTrack* track, float head, float sequenceLength);
// The effective length of key i: its own, or for a stretched key the distance to the next start.
float Track_KeyLength(const std::vector<SequenceKeyframe>& keys, int i);

// ---- Sequences.
constexpr std::int32_t kSequenceSpeedPerSecond = 0;
constexpr std::int32_t kSequenceSpeedPerGameFrame = 1;
constexpr std::int32_t kSequencePlayOnce = 0, kSequenceLoop = 1, kSequencePingPong = 2;

// The sequence assets as the resource area looks them up: by name (the sequence's index, -1 when
// none; unnamed ones never match), by index, and every index (the curves' are in Sequence_Curve.h).
int Sequence_FindIndexByName(const char* name);
bool Sequence_Exists(int index);
const char* Sequence_GetName(int index); // null for none
void Sequence_ListIds(std::vector<int>& ids);

// The collected object of a sequence (kind 8). It is made with its two event stores and the eight
// event members ("event_create", ...) holding -1; the game's preparation binds the members.
class CSequence : public CSequenceBaseClass {
public:
    CSequence();
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;

    std::int32_t index = 0; // slot in the sequence table
    std::string name;
    float originX = 0, originY = 0;
    float length = 60;
    float playbackSpeed = 60;
    std::int32_t playbackSpeedType = kSequenceSpeedPerSecond;
    std::int32_t loopMode = kSequencePlayOnce;
    float volume = 1;
    float width = 0, height = 0;
    bool fromDataFile = false;
    CKeyFrameStore<CMessageEventKey>* messageEventKeyframes;
    CKeyFrameStore<CMomentEventKey>* momentKeyframes;
    // Event kind (SequenceEventKind) to the script function the data file binds to it.
    std::int32_t eventBindingCount = 0;
    SequenceIntMap<std::int32_t> eventBindings{8};
    CSequenceBaseTrack* firstTrack = nullptr;

    // A new track owned by the sequence, appended to the top level (parent null) or to a
    // parent's sub-tracks, or put first in that list.
    CSequenceBaseTrack* AddTrack(int type, CSequenceBaseTrack* parent = nullptr, const char* trackName = "",
                                 bool atFront = false);

private:
    std::vector<std::unique_ptr<CSequenceBaseTrack>> m_tracks;
};

// The kinds of event a sequence binds a function to, numbering the member names below.
enum SequenceEventKind : std::int32_t {
    kSequenceEventCreate,
    kSequenceEventDestroy,
    kSequenceEventCleanUp,
    kSequenceEventStep,
    kSequenceEventStepBegin,
    kSequenceEventStepEnd,
    kSequenceEventAsyncSystem,
    kSequenceEventKindCount
};
// The member of each event kind, then "event_broadcast_message" (no binding of its own).
extern const char* const kSequenceEventMembers[kSequenceEventKindCount + 1];

// The table of sequences: the data file's and those made by scripts. Add puts a sequence in the
// lowest empty slot (the table doubles when full, from 1), writes its index and pins it while it
// is listed; Destroy empties its slot and unpins it, leaving it to the collector.
int Sequence_Add(CSequence* sequence);
CSequence* Sequence_Create();
void Sequence_Destroy(CSequence* sequence);
bool SequenceList_Contains(const CSequence* sequence);
int Sequence_Capacity();
CSequence* Sequence_Get(int index);
// Puts a sequence in a slot (growing the table to hold it), writes its index and pins it.
void Sequence_PlaceAt(int slot, CSequence* sequence);
// A script value as a sequence: a sequence object, a sequence's name, or a "sequence" reference or
// number (an index outside the table is reported as an invalid reference); null for anything else.
CSequence* Resource_GetSequence(RValue* value);
// The sequence_* built-ins that make, destroy, find and check sequences.
void Function_Sequence_Register();
// Applies the loop mode to a head position. Play once clamps to 0..length and finishes at the end
// the direction travels toward (a direction of 0 never finishes); loop wraps into [0, length);
// ping-pong folds the head by the number of whole lengths travelled, odd ones running backward
// (direction -1), even ones forward (+1). A sequence without length keeps the head when it loops
// or ping-pongs; a head that is not a number becomes 0. Answers whether the head was wrapped,
// clamped at a finishing end or reflected; finished (optional) whether play once ended.
bool Sequence_WrapHead(const CSequence* sequence, float* head, float* direction, bool* finished = nullptr);
// The frames the head moves in one game frame: the playback speed, over the game speed when the
// speed counts per second; 0 when that is not a finite number.
float Sequence_HeadStep(const CSequence* sequence, double gameSpeed);
// Moves an instance's head by its speed scale and direction times the step (the old head becomes
// the previous one); the loop mode is applied afterwards by Sequence_WrapHead.
void SequenceInstance_Advance(CSequenceInstance* instance, const CSequence* sequence, double gameSpeed);

// ---- Evaluation tree: one node per drawn track, in the order of the tracks it mirrors.
constexpr std::uint32_t kEvalFramePosition = 0x4; // frame position, or the speed multiplier
constexpr std::uint32_t kEvalImageIndex = 0x8;
constexpr std::uint32_t kEvalFrameSize = 0x100000;
constexpr std::uint32_t kEvalCharSpacing = 0x200000;
constexpr std::uint32_t kEvalLineSpacing = 0x400000;
constexpr std::uint32_t kEvalParagraphSpacing = 0x800000;

struct TrackEvalNode {
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The evaluated colour multipliers (red, green, blue, alpha) are the sums of the two vectors.
    float colourA[4] = {1, 1, 1, 1};
    float colourB[4] = {0, 0, 0, 0};
    std::uint32_t overrides = 0;
    float frameValue = 0; // frame position or speed multiplier (kEvalFramePosition)
    float imageIndex = 0;
    float frameWidth = -1, frameHeight = -1;
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
    const void* fontEffect = nullptr;
    TrackEvalNode* firstChild = nullptr;
    TrackEvalNode* next = nullptr;
};

// ---- Sequence instances.
class CSequenceInstance {
public:
    std::int32_t id = -1;
    std::int32_t sequenceIndex = -1;
    float head = 0, previousHead = 0;
    float direction = 1;
    float speedScale = 1;
    TrackEvalNode* evalRoot = nullptr;
    // The instances a sequence manages and the particle systems it runs, by track path.
    std::unordered_map<std::string, std::int32_t> managedInstances;
    std::unordered_map<std::string, std::int32_t> particleSystems;

    // A node owned by the instance, appended to the last end of a parent's children (null
    // parent: to the top-level chain that starts at the root).
    TrackEvalNode* AddNode(TrackEvalNode* parent = nullptr);

private:
    std::vector<std::unique_ptr<TrackEvalNode>> m_nodes;
};
// Makes an instance of a sequence (head at headPosition) and answers its id; -1 when the sequence
// does not exist.
int SequenceInstance_Create(int sequenceIndex, float speedScale, float headPosition);
CSequenceInstance* SequenceInstance_Get(int id);
void SequenceInstance_Destroy(int id);
// Brings a sequence element's instance up to date; with the draw flag the head is not advanced.
void SequenceInstance_Update(CLayerSequenceElement* element, bool forDrawing);

// ---- The evaluation stack: what a track walk is inside of, from which track paths are built.
struct SequenceEvalEntry {
    enum Kind : std::int32_t { kSequence, kTrack, kKey, kChannel } kind;
    const void* ref;
    std::int32_t channel;
};
void SequenceEvalStack_Push(SequenceEvalEntry::Kind kind, const void* ref, int channel = 0);
void SequenceEvalStack_Pop();
int SequenceEvalStack_Depth();
// The track path of the stack: the names of the tracks and the numbers of the channels on it,
// joined by "/" (keys and sequences add nothing), such as "hero/#0".
std::string SequenceEvalStack_TrackPath();
