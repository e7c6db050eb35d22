// Services of the sequences that the runner shell, the script runtime and the layer drawing call.
// What is built: the sequence objects with their change stamps (Sequence_Object.h), animation
// curves (Sequence_Curve.h), keyframe stores (Sequence_Keyframes.h), the keyed maps
// (Sequence_HashMap.h), the track and evaluation-tree records that drawing reads, the tables of
// sequences, curves and sequence instances, the loop modes and the head's step, the sprite-frames
// track queries, the data file's chunks (Sequence_Chunk.h), the sequence and curve built-ins, and
// playback: evaluation, events, messages and the tracks' instances, particles and sounds.
#pragma once

#include "Files/Font/Font_Class.h"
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
class AudioBusStruct;
class AudioEffectStruct;

void Sequences_DeliverBroadcasts();
// Empties both tables (sequences and their instances).
void Sequences_FreeAll();
// The sprite messages collected since the last delivery, broadcast as "sprite event".
// Calls the event function of (type, subtype) on every sequence instance of the room that is
// neither paused nor finished: the begin-step (3, 1), step (3, 0) and end-step (3, 2) functions,
// and the asynchronous ones (7, subtype) before the objects get them.
void Sequences_FireRoomEvents(CRoom* room, int type, int subtype);
// The map that `event_data` reads while a sequence message is broadcast; -1 at other times.
extern std::int32_t& g_SequenceEventDataMap;
// The sprite-frames track of a sprite's frame sequence (null when it has none).
CSequenceBaseTrack* Sequence_SpriteFramesTrack(CSequence* sequence);
// The message keys of a sprite's frame sequence that its frame position crossed moving from one
// position to the other, kept for the next sprite broadcast with the element id: the sequence's
// speed (over gameSpeed, frames a second, when it counts per second) times spriteSpeed unless that
// is 0 gives the rate, a negative one turning the direction around.
void SpriteMessages_Collect(const CSequence* sequence, int elementId, double gameSpeed, float spriteSpeed,
                            float direction, float from, float to);
// Who a sprite's frame-sequence move speaks for: the element id its messages carry, and the game
// speed and sprite speed that SpriteMessages_Collect takes.
struct SpriteMessageSource {
    int elementId;
    double gameSpeed;
    float spriteSpeed;
};
// A sprite's frame sequence moved from a head position to *head: the loop mode is applied to the
// head (ping-pong turns *direction), the message keys crossed are collected under the source when
// one is given, and *frame becomes the frame the sprite-frames track shows there (-1 when none).
// Answers whether the loop mode wrapped, clamped at a finishing end or reflected the head.
bool SpriteSequence_MoveHead(CSequence* sequence, float from, float* head, float* direction, int* frame,
                             const SpriteMessageSource* messages);
// Advances and evaluates every sequence instance of the room, then broadcasts the messages and
// calls the moments their heads crossed.
void Sequences_Update(CRoom* room);
// The object indices that the instance tracks of a sequence use, in the order of its tracks and
// their keys, with those of sub-tracks and of the sequences its sequence tracks show; a sequence
// that shows itself, or one it is inside of, adds nothing again.
void Sequence_GetObjects(const CSequence* sequence, std::vector<int>& objects);
// The sprite-frames track queries of the image animation.
int Track_GetKeyCount(CSequenceBaseTrack* track);
// The frame shown at the head position; -1 when the track has none. With the sequence's length the
// last key still shows at a head that stands on the end (play once's end, ping-pong's turn).
int Track_FrameAtPosition(CSequenceBaseTrack* track, float head, float sequenceLength = -1);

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
    std::int32_t origin = 0;       // text: 0 to 8, column origin % 3, row origin / 3
    std::int32_t playbackMode = 0; // audio: 1 loops the sound
    std::int32_t emitter = -1;     // audio: the emitter the data file names (playback makes its own)
    // Real, colour and audio-effect keys: the value (a colour word for colour tracks: alpha in the
    // top byte, then blue, green, red), or the curve that shapes it over the key (an index in the
    // curve table, or a curve of the key's own, marked by its sequence).
    float value = 0;
    std::uint32_t colour = 0xFFFFFFFF;
    std::int32_t curveIndex = -1;
    CAnimCurve* curve = nullptr;
};
struct SequenceKeyframe {
    float start = 0;
    float length = 1;
    bool stretch = false; // lasts until the next key starts (the last one: forever)
    std::vector<SequenceKeyChannel> channels;
};

// A track (kind 10): collected, it lives while a sequence's or a track's list holds it or a
// script refers to it. Its id counts the tracks built in the run; the registry finds a live
// track by id until the collector frees it.
class CSequenceBaseTrack : public CSequenceBaseClass {
public:
    CSequenceBaseTrack();
    ~CSequenceBaseTrack() override;
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;

    std::int32_t id = 0;
    std::int32_t type = kTrackGroup;
    std::string name;
    std::uint32_t tags = 0;
    CSequenceBaseTrack* firstSubTrack = nullptr;
    CSequenceBaseTrack* next = nullptr;
    // The holder (a sequence or a track) whose list it sits in, its neighbour before it there and
    // the end of its own sub-track list.
    ZDObjectBase* parent = nullptr;
    CSequenceBaseTrack* previous = nullptr;
    CSequenceBaseTrack* lastSubTrack = nullptr;
    std::vector<SequenceKeyframe> keys; // sorted by start
    // The keyframe objects scripts see, once asked for (Track_KeyframeStore); the keys follow it.
    KeyframeStoreBase* store = nullptr;
    // A track whose keys are another's (a linked copy) reads that one's store.
    CSequenceBaseTrack* linkedStore = nullptr;
    // The track id a link tag names (-1: none), looked up on first use when nothing is linked yet.
    std::int32_t linkId = -1;
    // Parameter tracks: the value they drive (SequenceParameterKind), whether it is written only
    // once (a creation track) and whether the values between points are interpolated.
    std::int32_t parameterKind = 0;
    bool creation = false;
    std::int32_t interpolation = 1;
    // Bit 0: sub-tracks are not moved by this track's origin.
    std::uint32_t traits = 0;
    // Audio tracks: the bus their effect sub-tracks fill, made when playback first needs it.
    // Audio-effect tracks: their effect, made on their first evaluation.
    AudioBusStruct* bus = nullptr;
    AudioEffectStruct* effect = nullptr;
    // The polylines of the channels, built from the keys on the first look-up and again when
    // the keys or their curves change (MarkKeysChanged, or a curve's stamp).
    struct ChannelRow {
        bool built = false;
        std::vector<CurveSample> points;
    };
    std::vector<ChannelRow> rows;
    std::int32_t rowsStamp = 0, rowsChecked = 0;
    void MarkKeysChanged() { rows.clear(); }
};
// The live track with the id; null when none.
CSequenceBaseTrack* TrackRegistry_Find(int id);
// The track a track's link leads to, found by its id on first use and kept; null without one.
CSequenceBaseTrack* Track_GetLinkedTrack(const CSequenceBaseTrack* track);
// Whether a type number names a track kind.
bool SequenceTrack_IsKind(int type);
// A new track of a kind, with its script properties, linked nowhere; null for a number that names
// no kind.
CSequenceBaseTrack* SequenceTrack_Create(int type);
// The script properties of the track's kind ("SequenceTrack", or the class of a parameter or
// clip-mask track), on the kind's shared prototype.
void Track_SetupProperties(CSequenceBaseTrack* track);
// Links a track at the front or the end of a holder's list, out of the list of its old holder
// first; unlinking from a holder that does not hold the track does nothing.
void Sequence_AddTrack(CSequence* sequence, CSequenceBaseTrack* track, bool atEnd);
void Track_AddSubTrack(CSequenceBaseTrack* parent, CSequenceBaseTrack* track, bool atEnd);
void Sequence_RemoveTrack(CSequence* sequence, CSequenceBaseTrack* track);
void Track_RemoveSubTrack(CSequenceBaseTrack* parent, CSequenceBaseTrack* track);
// Takes a track out of whatever holds it; a holder that is neither a sequence nor a track is
// reported and left as it is.
void Track_Detach(CSequenceBaseTrack* track);

// The track's keyframe store (that of the track its links end at), made from its keys on the first
// call; null for a kind without keyframes. From then on the keys follow the store.
KeyframeStoreBase* Track_KeyframeStore(CSequenceBaseTrack* track);
// Brings the keys that playback reads in line with the store, once one was made.
void Track_SyncKeysFromStore(CSequenceBaseTrack* track);

// The keys a track draws from (following links); never null.
const std::vector<SequenceKeyframe>& Track_GetRootKeyframeStore(const CSequenceBaseTrack* track);
// The track's own keys, links not followed.
const std::vector<SequenceKeyframe>& Track_OwnKeys(const CSequenceBaseTrack* track);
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
    CSequenceBaseTrack* lastTrack = nullptr;

    // A new track of the type with its script properties, appended to the top level (parent
    // null) or to a parent's sub-tracks, or put first in that list.
    CSequenceBaseTrack* AddTrack(int type, CSequenceBaseTrack* parent = nullptr, const char* trackName = "",
                                 bool atFront = false);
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
// Those and the animcurve_* built-ins together, in the resource registrar's order.
void Function_SequenceAnimCurve_Register();
// Applies the loop mode to a head position. Play once clamps to 0..length and finishes at the end
// the direction travels toward (a direction of 0 never finishes); loop wraps into [0, length);
// ping-pong folds the head by the number of whole lengths travelled, odd ones running backward
// (direction -1), even ones forward (+1); any other mode changes nothing. A sequence without
// length keeps the head when it loops, and ping-pong makes it positive and runs forward; a head
// that is not a number becomes 0. Answers whether the head was wrapped,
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

// The values that the text-effect parameters write (colour words hold alpha in the top byte); the
// outline starts black here.
struct TextEffectValues : FontEffectParams {
    TextEffectValues() { outlineColour = 0xFF000000; }
};

// What a node holds besides its links: the values an evaluation writes and keeps between frames.
struct TrackEvalValues {
    // The local matrix (row vectors: a point p maps to p x M), the parent's origin included.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The evaluated colour multipliers (red, green, blue, alpha) are the sums of the two vectors.
    float colourA[4] = {1, 1, 1, 1};
    float colourB[4] = {0, 0, 0, 0};
    std::uint32_t overrides = 0;
    float frameValue = 0; // frame position or speed multiplier (kEvalFramePosition)
    float imageIndex = 0;
    float frameWidth = -1, frameHeight = -1;
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;

    // What the evaluation keeps between frames.
    const CSequenceBaseTrack* track = nullptr;
    float lastHead = -1;
    std::uint8_t valueFlags = 0;    // 1, 2: origin x, y written by a script; 4: image speed; 8: image index
    std::uint64_t creationMask = 0; // creation parameters already applied, one bit per kind
    std::uint64_t setMask = 0;      // parameters written by the last evaluation (and the parent's)
    float posx = 0, posy = 0, rotation = 0, scalex = 1, scaley = 1;
    float colourAdd[4] = {0, 0, 0, 0}; // colourA holds the colour multiply
    float xorigin = 0, yorigin = 0;
    float gain = 1, pitch = 1;
    float falloff[3] = {100, 10000, 1}; // reference, maximum distance, factor
    float imageSpeed = 1;
    float imageIndexFromSpeed = 0; // -1 when no key was found
    TextEffectValues textEffects;
    // The per-kind results: the sprite, instance or particle system shown, the nested sequence.
    std::int32_t spriteIndex = -1, instanceId = -4, particleSystemId = -1, sequenceId = -1;
    std::int32_t emitterIndex = -1, soundIndex = -1;
};
// A node (kind 18): collected, kept by the instance that made it; scripts reach it through
// "activeTracks" ("SequenceEvalNode").
struct TrackEvalNode : CSequenceBaseClass, TrackEvalValues {
    TrackEvalNode();
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    TrackEvalNode* firstChild = nullptr;
    TrackEvalNode* next = nullptr;
    TrackEvalNode* parent = nullptr;
};

// The values parameter tracks drive, one bit each in a node's masks.
enum SequenceParameterKind : std::int32_t {
    kParamGain = 5,
    kParamPitch = 6,
    kParamFalloff = 7,
    kParamRotation = 8,
    kParamColourAdd = 9,
    kParamColourMultiply = 10,
    kParamPosition = 14,
    kParamScale = 15,
    kParamOrigin = 16,
    kParamImageSpeed = 17,
    kParamImageIndex = 18,
    kParamFrameSize = 20,
    kParamCharSpacing = 21,
    kParamLineSpacing = 22,
    kParamParagraphSpacing = 23,
    kParamTextThickness = 24,
    kParamTextCoreColour = 25,
    kParamTextGlowStart = 26,
    kParamTextGlowEnd = 27,
    kParamTextGlowColour = 28,
    kParamTextOutlineDist = 29,
    kParamTextOutlineColour = 30,
    kParamTextShadowSoftness = 31,
    kParamTextShadowOffset = 32,
    kParamTextShadowColour = 33,
};
// The kind a parameter track's name gives (case not looked at); 0 for any other name.
int Track_ParameterKindFromName(const char* name);

// ---- Parameter channels: polylines of (position, value) built from a parameter track's keys.
// The value of a channel at a head (held or interpolated by the track's setting); false, with
// out untouched, when the channel has no point.
bool ParameterTrack_EvaluateChannel(CSequenceBaseTrack* track, int channel, float head, float length, float* out);
// The track's value: a real channel, or for colour tracks the four channels packed into a word
// (stored through out as its bits); false for a disabled track or one without keys.
bool ParameterTrack_Evaluate(CSequenceBaseTrack* track, int channel, float head, float length, float* out);
bool ParameterTrack_EvaluateColour(CSequenceBaseTrack* track, float head, float length, std::uint32_t* out);
// The channel of an audio-effect track: before its first point the parameter's default, channel 0
// (the bypass switch) never interpolated, whole-number parameters floored; false, out untouched,
// for a disabled track, one without keys, a channel without points, or two points that share a
// position with the earlier value 0.
bool AudioEffectTrack_EvaluateChannel(CSequenceBaseTrack* track, int channel, float head, float length,
                                      double defaultValue, bool whole, float* out);
// The integral of a channel's polyline over [from, to] (at least 0); the rows must be built.
bool ParameterTrack_IntegrateChannel(CSequenceBaseTrack* track, int channel, float from, float to, float* out);
// The same on the track the links end at.
const CSequenceBaseTrack* Track_LinkedOrigin(const CSequenceBaseTrack* track);

// ---- Evaluation: the walk over a list of tracks that builds and refreshes their nodes.
struct TrackEvalContext {
    CLayerSequenceElement* element;
    CSequence* sequence;
    CSequenceInstance* instance;
    float head, previousHead, direction;
};
// Evaluates the tracks from `first` into the node chain held by *slot (made as needed, owned by
// the context's instance), under parent (null at the top); world is the accumulated matrix.
void Track_Evaluate(const TrackEvalContext& context, TrackEvalNode** slot, TrackEvalNode* parent, const float world[16],
                    const CSequenceBaseTrack* parentTrack, const CSequenceBaseTrack* first, bool force);
// How many times a node's parameters were evaluated since the start (for measuring).
extern std::uint64_t g_TrackEvaluateCount;

// ---- Sequence instances.
// A playing sequence (kind 9): collected, pinned while it is in the instance table; scripts see
// it as self in the sequence's event functions.
class CSequenceInstance : public CSequenceBaseClass {
public:
    CSequenceInstance();
    ~CSequenceInstance() override; // stops its sounds and frees its emitters
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    std::int32_t id = -1;
    std::int32_t sequenceIndex = -1;
    float head = 0, previousHead = 0;
    float direction = 1;
    float speedScale = 1;
    float volume = 1;
    bool paused = false, finished = false, started = false;
    bool wrapped = false; // the loop mode wrapped, clamped or reflected the head this frame
    std::int32_t elementIdCache = -1;
    TrackEvalNode* evalRoot = nullptr;
    // The instances a sequence manages (by track path): the instance, or the object that replaces
    // the track's; owned ones were made by the sequence and go with it.
    struct ManagedInstance {
        std::int32_t instanceId = -1;
        std::int32_t overrideObject = -1;
        bool owned = false;
    };
    std::unordered_map<std::string, ManagedInstance> managedInstances;
    // The particle systems it runs, by track path, with the key data each was made for.
    struct RunSystem {
        std::int32_t systemId = -1;
        const void* data = nullptr;
    };
    std::unordered_map<std::string, RunSystem> particleSystems;
    // The sounds its audio tracks play, by channel path: the voice (-1 none), the head direction
    // it started in and the emitter made for the path on the first update.
    struct AudioEntry {
        std::int32_t sound = -1;
        std::int32_t startDirection = 1;
        std::int32_t emitter = -1;
    };
    std::unordered_map<std::string, AudioEntry> audio;

    // A node owned by the instance, appended to the last end of a parent's children (null
    // parent: to the top-level chain that starts at the root).
    TrackEvalNode* AddNode(TrackEvalNode* parent = nullptr);
    // A node owned by the instance, linked nowhere.
    TrackEvalNode* NewNode();

private:
    std::vector<TrackEvalNode*> m_nodes; // the collector frees them with the instance
};
// Makes an instance of a sequence (head at headPosition) and answers its id; -1 when the sequence
// does not exist.
int SequenceInstance_Create(int sequenceIndex, float speedScale, float headPosition);
CSequenceInstance* SequenceInstance_Get(int id);
// Releases the managed instances (see SequenceInstance_Release) and empties the instance's slot.
void SequenceInstance_Destroy(int id);
// The instances an instance's tracks drive stop being driven; on destroy those the sequence made
// are destroyed too and every entry forgets its instance.
void SequenceInstance_Release(CSequenceInstance* instance, bool destroying);
// The game's frames a second as playback counts them (60 before the first measure).
double Sequences_GameSpeed();

// ---- Audio tracks: each channel of an audio keyframe plays its sound on an emitter of its own
// while the head is inside the keyframe.
struct AudioPlayParams;
// The audio engine's calls the tracks make, replaceable (tests record them).
struct SequenceAudioCalls {
    std::int32_t (*play)(const AudioPlayParams& params);
    void (*stop)(int sound);
    void (*pause)(int sound);
    void (*resume)(int sound);
    bool (*isPaused)(int sound);
    std::int32_t (*emitterCreate)();
    bool (*emitterExists)(int emitter);
    void (*emitterFree)(int emitter);
    void (*emitterSetGain)(int emitter, double gain, std::int32_t milliseconds);
    void (*emitterSetPitch)(int emitter, double pitch);
    void (*emitterSetFalloff)(int emitter, double reference, double maximum, double factor);
    void (*emitterSetPosition)(int emitter, double x, double y, double z);
    // Buses and effects: made (null when refused), filled, routed to and read.
    AudioBusStruct* (*busCreate)();
    AudioEffectStruct* (*effectCreate)(int type);
    void (*busSetEffect)(AudioBusStruct* bus, int slot, AudioEffectStruct* effect);
    void (*busSetParam)(AudioBusStruct* bus, int index, double value);
    void (*busClearEmitters)(const AudioBusStruct* bus);
    void (*emitterSetBus)(int emitter, const AudioBusStruct* bus);
    AudioBusStruct* (*emitterGetBus)(int emitter);
    AudioBusStruct* (*mainBus)();
};
SequenceAudioCalls& SequenceAudio_Calls();
// On the creation walk, with the track, keyframe and channel pushed: the path's emitter.
void SequenceAudio_CreateEmitter(CSequenceInstance* instance);
// After the track's node and world matrix: starts, stops and places the track's sounds.
void SequenceAudio_EvaluateTrack(const TrackEvalContext& context, const CSequenceBaseTrack* track, TrackEvalNode& node,
                                 const float world[16]);
// An audio-effect sub-track's keys drive the parameters of its effect, which it makes and puts
// into its audio track's bus on its first evaluation, or ("audioEffect_bus") those of the bus.
void SequenceAudio_EvaluateEffectTrack(CSequenceBaseTrack* track, CSequenceBaseTrack* owner, float head, float length);
// Finishing stops every sound and takes the emitters off their buses; pausing pauses the playing
// ones and playing resumes them; freeing (destroy) stops the sounds and frees the emitters.
void SequenceAudio_StopAll(CSequenceInstance* instance);
void SequenceAudio_Pause(CSequenceInstance* instance, bool pause);
void SequenceAudio_Free(CSequenceInstance* instance);
// The instances of the instance tracks (following nested sequences), made on the element's layer
// at the instance's first update.
void SequenceInstance_CreateInstances(CSequenceInstance* instance, CLayerSequenceElement* element);
// The channels of the instance tracks that use the object (every channel for -3) are played by
// the replacement: an existing instance (an id above 9999, not the sequence's to destroy) or an
// object whose instance the next first update makes; an instance made for the channel before is
// destroyed. The other channels get their instances as at a first update, at depth 0.
void SequenceInstance_OverrideObject(CSequenceInstance* instance, int object, int replacement);
void SequenceInstance_Pause(CSequenceInstance* instance);
// The id of the element of the room in play that plays the instance (cached); -1 when none.
int SequenceInstance_ElementId(CSequenceInstance* instance);
// The script properties ("headPosition", "sequence", ...), on the kind's shared prototype.
void SequenceInstance_SetupProperties(CSequenceInstance* instance);
void TrackEvalNode_SetupProperties(TrackEvalNode* node);
// The nodes from first along their siblings, as a new array or the one at an index.
RValue& TrackEvalNode_GetSiblings(TrackEvalNode* first, RValue& result, std::int64_t index);
// A node's local matrix from its position, scale, rotation and origin.
void TrackEvalNode_BuildLocalMatrix(const TrackEvalValues& values, float out[16]);
// The shared prototypes of the script properties of sequences and keyframes.
void Sequence_SetupProperties(CSequence* sequence);
void Keyframe_SetupProperties(KeyframeBase* keyframe);
void SequenceInstance_Play(CSequenceInstance* instance);
// Calls the sequence's event function of (type, subtype) with the instance as self: create (0),
// destroy (1), step (3; 0 step, 1 begin, 2 end), clean up (12), other (7; 75 asynchronous
// system, 76 broadcast message); any other pair calls nothing.
void SequenceInstance_FireEvent(CSequenceInstance* instance, int type, int subtype);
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
bool SequenceEvalStack_Contains(SequenceEvalEntry::Kind kind, const void* ref);
// The track path of the stack: the names of the tracks and the numbers of the channels on it,
// joined by "/" (keys and sequences add nothing), such as "hero/#0".
std::string SequenceEvalStack_TrackPath();
