// The audio engine's OpenAL-style source layer: one context with its listener, sources that play
// one buffer or a queue of buffers, buffers of PCM samples, and the error code every call may set.
#pragma once

#include "ZDAL/src/ZDAL_Host.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// ---- tokens ----
constexpr std::uint32_t AL_NO_ERROR = 0;
constexpr std::uint32_t AL_INVALID_NAME = 0xA001;
constexpr std::uint32_t AL_INVALID_ENUM = 0xA002;
constexpr std::uint32_t AL_INVALID_VALUE = 0xA003;
constexpr std::uint32_t AL_INVALID_OPERATION = 0xA004;
constexpr std::uint32_t AL_OUT_OF_MEMORY = 0xA005;

// AL_INITIAL to AL_STOPPED carry the standard OpenAL values, and the two _ZD states add values of
// their own. None of the six is zero, so the zero that ALsource::pendingState starts with can't be
// mistaken for a state.
constexpr std::uint32_t AL_INITIAL = 0x1011;
constexpr std::uint32_t AL_PLAYING = 0x1012;
constexpr std::uint32_t AL_PAUSED = 0x1013;
constexpr std::uint32_t AL_STOPPED = 0x1014;
constexpr std::uint32_t AL_PENDING_ZD = 0x101A;
constexpr std::uint32_t AL_STOPPING_ZD = 0x101B;

constexpr std::uint32_t AL_STATIC = 0x1028;
constexpr std::uint32_t AL_STREAMING = 0x1029;
constexpr std::uint32_t AL_UNDETERMINED = 0x1030;

// These tokens are signed to match the distanceModel fields of the context and of each source. The
// context starts at zero, which is AL_NONE, while a new source starts at
// AL_INVERSE_DISTANCE_CLAMPED.
constexpr std::int32_t AL_NONE = 0;
constexpr std::int32_t AL_INVERSE_DISTANCE = 0xD001;
constexpr std::int32_t AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr std::int32_t AL_LINEAR_DISTANCE = 0xD003;
constexpr std::int32_t AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr std::int32_t AL_EXPONENT_DISTANCE = 0xD005;
constexpr std::int32_t AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
constexpr std::int32_t AL_INVERSE_DISTANCE_FADE_ZD = 0xD007;
constexpr std::int32_t AL_EXPONENT_DISTANCE_FADE_ZD = 0xD008;

// The number of a token doesn't encode its sample layout, so channels and sample width have to be
// looked up for each token. A frame holds one sample per channel: 4 bytes for AL_FORMAT_STEREO16
// (2 x 2), 12 for AL_FORMAT_51CHN16 (6 x 2).
constexpr std::uint32_t AL_FORMAT_MONO8 = 0x1100;
constexpr std::uint32_t AL_FORMAT_MONO16 = 0x1101;
constexpr std::uint32_t AL_FORMAT_STEREO8 = 0x1102;
constexpr std::uint32_t AL_FORMAT_STEREO16 = 0x1103;
constexpr std::uint32_t AL_FORMAT_QUAD8 = 0x1204;
constexpr std::uint32_t AL_FORMAT_QUAD16 = 0x1205;
constexpr std::uint32_t AL_FORMAT_QUAD32 = 0x1206;
constexpr std::uint32_t AL_FORMAT_51CHN8 = 0x120A;
constexpr std::uint32_t AL_FORMAT_51CHN16 = 0x120B;
constexpr std::uint32_t AL_FORMAT_51CHN32 = 0x120C;
constexpr std::uint32_t AL_FORMAT_61CHN8 = 0x120D;
constexpr std::uint32_t AL_FORMAT_61CHN16 = 0x120E;
constexpr std::uint32_t AL_FORMAT_61CHN32 = 0x120F;
constexpr std::uint32_t AL_FORMAT_71CHN8 = 0x1210;
constexpr std::uint32_t AL_FORMAT_71CHN16 = 0x1211;
constexpr std::uint32_t AL_FORMAT_71CHN32 = 0x1212;
// Quad layouts have a second pair of tokens here, so code that picks out quad data by token has to
// test both sets.
constexpr std::uint32_t AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr std::uint32_t AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr std::uint32_t AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr std::uint32_t AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr std::uint32_t AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr std::uint32_t AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;

constexpr std::uint32_t AL_SOURCE_RELATIVE = 0x202;
constexpr std::uint32_t AL_CONE_INNER_ANGLE = 0x1001;
constexpr std::uint32_t AL_CONE_OUTER_ANGLE = 0x1002;
constexpr std::uint32_t AL_PITCH = 0x1003;
constexpr std::uint32_t AL_POSITION = 0x1004;
constexpr std::uint32_t AL_DIRECTION = 0x1005;
constexpr std::uint32_t AL_VELOCITY = 0x1006;
constexpr std::uint32_t AL_LOOPING = 0x1007;
constexpr std::uint32_t AL_BUFFER = 0x1009;
constexpr std::uint32_t AL_GAIN = 0x100A;
constexpr std::uint32_t AL_MIN_GAIN = 0x100D;
constexpr std::uint32_t AL_MAX_GAIN = 0x100E;
constexpr std::uint32_t AL_ORIENTATION = 0x100F;
constexpr std::uint32_t AL_SOURCE_STATE = 0x1010;
constexpr std::uint32_t AL_BUFFERS_QUEUED = 0x1015;
constexpr std::uint32_t AL_BUFFERS_PROCESSED = 0x1016;
constexpr std::uint32_t AL_LOOP_START_ZD = 0x1018;
constexpr std::uint32_t AL_LOOP_END_ZD = 0x1019;
constexpr std::uint32_t AL_PENDING_STATE_ZD = 0x101C;
constexpr std::uint32_t AL_REFERENCE_DISTANCE = 0x1020;
constexpr std::uint32_t AL_ROLLOFF_FACTOR = 0x1021;
constexpr std::uint32_t AL_CONE_OUTER_GAIN = 0x1022;
constexpr std::uint32_t AL_MAX_DISTANCE = 0x1023;
constexpr std::uint32_t AL_SEC_OFFSET = 0x1024;
constexpr std::uint32_t AL_SAMPLE_OFFSET = 0x1025;
constexpr std::uint32_t AL_BYTE_OFFSET = 0x1026;
constexpr std::uint32_t AL_SOURCE_TYPE = 0x1027;
constexpr std::uint32_t AL_BUS_ZD = 0x102A;
constexpr std::uint32_t AL_FEEDER_ZD = 0x102B;
constexpr std::uint32_t AL_SYNC_MASTER_ZD = 0x102C;
constexpr std::uint32_t AL_BUFFER_NOTIFY_ZD = 0x102D;
constexpr std::uint32_t AL_DOPPLER_FACTOR = 0xC000;
constexpr std::uint32_t AL_DISTANCE_MODEL = 0xD000;
constexpr std::uint32_t AL_DIRECT_ZD = 0xE000;

struct AudioBus;
class BufferQueue;
struct ALCdevice_struct;

// Maps a frame of a buffer to a frame of the stream it came from, so one buffer can span a jump
// such as a loop. With markers {0, 48000} and {1000, 0}, buffer frame 1200 lies in the second run
// and is stream frame 0 + (1200 - 1000) = 200.
struct StreamMarker {
    std::int64_t frameOffset;    // frame in this buffer where a run of stream frames begins
    std::int64_t streamPosition; // the stream frame of that run
};

struct ALbuffer {
    // The links sit in the buffer itself, so it can have a place in just one chain at a time, even
    // though useCount may count several sources.
    ALbuffer* queueNext = nullptr;
    ALbuffer* queuePrev = nullptr;
    const void* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t format = 0;
    std::uint32_t frequency = 0;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    std::uint32_t length = 0;
    // Zero means that the memory behind data belongs to someone else and must outlive its use
    // here.
    std::uint8_t ownsData = 0;
    std::uint32_t name = 0;
    std::string assetName;
    // Null when the buffer has no markers. This is a plain pointer to a list held elsewhere, so
    // that list must stay alive while the buffer can still be read.
    const std::vector<StreamMarker>* markers = nullptr;
    int useCount = 0; // sources holding it queued or current
};

// The gains of one block: one per output slot, then the doppler pitch factor.
struct SourceGains {
    float gain[9] = {};
    float pitchFactor = 0.0f;
};

struct ALsource {
    // The queue runs from queueHead to queueTail through the links inside the buffers, so
    // relinking a buffer has to keep both ends and its neighbours in step.
    ALbuffer* queueHead = nullptr;
    ALbuffer* queueTail = nullptr;
    BufferQueue* feeder = nullptr;
    std::int32_t buffersQueued = 0;
    std::int32_t buffersProcessed = 0;
    std::uint8_t notify = 0;
    std::uint32_t listenerMask = 1;
    std::uint32_t name = 0;
    std::uint32_t state = AL_INITIAL;
    std::uint32_t pendingState = 0;
    std::uint8_t firstBlock = 0;
    std::uint8_t direct = 0;
    SourceGains previous;
    std::int64_t startTime = 0;
    std::int32_t startDelay = 0;
    float pitch = 1.0f;
    // Applied and target gain start equal, so a new source has no gain change to work off.
    float appliedGain = 1.0f;
    float targetGain = 1.0f;
    float coneOuterGain = 0.0f;
    float minGain = 0.0f;
    float maxGain = 1.0f;
    // Cone angles are full angles in OpenAL: 90 reaches 45 degrees to either side of direction. At
    // 360 the inner cone covers every direction, so coneOuterGain has no effect until the angles
    // are narrowed.
    float coneInnerAngle = 360.0f;
    float coneOuterAngle = 360.0f;
    // In OpenAL's clamped inverse model the gain is reference / (reference + rolloff x (distance -
    // reference)). With these defaults a distance of 4 gives 1 / (1 + 3) = 0.25, and 0.5 is first
    // raised to 1 and gives full gain. The default maxDistance is the largest finite float, so it
    // sets no practical far limit.
    float referenceDistance = 1.0f;
    float maxDistance = 3.4028235e38f;
    float rolloffFactor = 1.0f;
    float position[3] = {};
    float velocity[3] = {};
    float direction[3] = {};
    std::uint8_t relative = 0;
    std::uint8_t looping = 0;
    std::int32_t distanceModel = AL_INVERSE_DISTANCE_CLAMPED;
    std::uint32_t pos = 0;      // frames into the current buffer
    // One whole frame is 16384, so the value stays within 0 to 16383 and any carry goes into pos.
    // From pos 100 and fraction 8192 (frame 100.5), a step of 1.5 frames adds 24576: the sum 32768
    // carries 2 frames, leaving pos 102 and fraction 0.
    std::uint32_t fraction = 0; // 14-bit fraction of a frame
    float dopplerFactor = 1.0f;
    ALbuffer* current = nullptr;
    std::uint32_t type = AL_UNDETERMINED;
    float pitchFactor = 0.0f;
    AudioBus* bus = nullptr;
    // syncMaster and the master's syncSlaves are two ends of one link and must change together. If
    // only one end is cleared, the other keeps a pointer to a source that may since have been
    // deleted.
    ALsource* syncMaster = nullptr;
    std::vector<ALsource*> syncSlaves;
    // Mirrors membership of the context's playing list, which saves a search and keeps a source
    // from being entered twice. It has to change in the same step as that list.
    bool inPlayingSet = false;
};

struct ALCcontext_struct {
    std::uint32_t error = 0;
    std::int32_t distanceModel = 0;
    float listenerPosition[3] = {};
    float listenerVelocity[3] = {};
    // With this up vector and the at vector below, the listener faces down the negative z axis
    // with y up, which puts positive x on its right.
    float listenerUp[3] = {0.0f, 1.0f, 0.0f};
    float listenerAt[3] = {0.0f, 0.0f, -1.0f};
    float listenerGain = 1.0f;
    float dopplerFactor = 1.0f;
    float dopplerVelocity = 1.0f;
    // Must use the same length unit per second as the velocities. By OpenAL's doppler formula, a
    // source approaching a still listener at 34.33 is heard at 343.3 / (343.3 - 34.33), about 1.11
    // times its pitch.
    float speedOfSound = 343.3f;
    std::uint32_t startListenerMask = 1;
    ZdalMutex lock;
    std::vector<ALsource*> sources; // creation order
    // Source and buffer names come from separate counters, so source 1 and buffer 1 can exist
    // together. Both start at 1, which leaves 0 free to mean no object.
    std::uint32_t nextSourceName = 1;
    std::vector<ALsource*> freeSources;
    std::vector<ALsource*> playing; // the playing set, in the order sources joined it
    // Holds numbers, not pointers, so an entry doesn't dangle when a source is deleted.
    std::vector<std::uint32_t> stopped;
    std::map<std::uint32_t, std::deque<std::uint32_t>> notifications;
    std::unordered_map<std::uint32_t, ALbuffer*> buffers;
    std::uint32_t nextBufferName = 1;
    ALCdevice_struct* device = nullptr;

    ALCcontext_struct();
    ~ALCcontext_struct();
    // A copy would share the raw source and buffer pointers with the first context, so copying is
    // ruled out.
    ALCcontext_struct(const ALCcontext_struct&) = delete;
    ALCcontext_struct& operator=(const ALCcontext_struct&) = delete;
};

// The current context (one per process, null until the engine starts).
ALCcontext_struct* zdalGetCurrentContext();
void zdalSetCurrentContext(ALCcontext_struct* context);
// The audio tick time that starting sources take (nanoseconds of the audio clock).
void zdalSetTickTime(std::int64_t ns);
// Needs 64 bits: a signed 32-bit count of nanoseconds would overflow after about 2.1 seconds.
std::int64_t zdalTickTime();

int zdalFormatChannels(std::uint32_t format);
int zdalFormatBytes(std::uint32_t format);

void zdalGenSources(int count, std::uint32_t* names);
void zdalDeleteSources(int count, const std::uint32_t* names);
void zdalSourcePlay(std::uint32_t name);
void zdalSourcePlayv(int count, const std::uint32_t* names);
void zdalSourcePause(std::uint32_t name);
void zdalSourcePausev(int count, const std::uint32_t* names);
void zdalSourceStop(std::uint32_t name, std::uint8_t* stoppedAtOnce);
void zdalSourceStopv(int count, const std::uint32_t* names, std::uint8_t* stoppedAtOnce);
void zdalSourceHalt(std::uint32_t name);
void zdalSourceHaltv(int count, const std::uint32_t* names);
void zdalSourceRewind(std::uint32_t name);
void zdalSourceQueueBuffers(std::uint32_t name, int count, const std::uint32_t* buffers);
void zdalSourcef(std::uint32_t name, std::uint32_t param, float value);
void zdalSourcei(std::uint32_t name, std::uint32_t param, std::uint32_t value);
void zdalSource3f(std::uint32_t name, std::uint32_t param, float x, float y, float z);
// Takes a double because a float loses frames at long offsets: past 512 seconds its steps are
// about 61 microseconds, nearly 3 frames at 48 kHz.
void zdalSourced(std::uint32_t name, std::uint32_t param, double seconds);
// The void pointer drops the type, so the compiler can't check that the object matches param.
void zdalSourcePointer(std::uint32_t name, std::uint32_t param, void* pointer);
void zdalSourceSetListenerMask(std::uint32_t name, std::uint32_t mask);
void zdalGetSourcef(std::uint32_t name, std::uint32_t param, float* value);
void zdalGetSourcei(std::uint32_t name, std::uint32_t param, std::int32_t* value);
void zdalDistanceModel(std::int32_t model);
std::uint32_t zdalGetError();
const char* zdalGetErrorName(int code);

void zdalGenBuffers(int count, std::uint32_t* names);
// Detaches each named buffer from every source that holds it, then deletes it.
void zdalDeleteBuffers(int count, const std::uint32_t* names);
bool zdalIsBuffer(std::uint32_t name);
// True while a source holds the buffer queued or current.
bool zdalBufferInUse(std::uint32_t name);
void zdalBufferData(std::uint32_t name, std::uint32_t format, const void* data, std::int64_t size,
                    std::uint32_t frequency);
// Frequency comes before format here, but after it in zdalBufferData. Both have the same integer
// type, so swapped arguments compile without complaint.
std::uint32_t zdalBufferSetData(ALbuffer* buffer, const void* data, std::int64_t size, std::uint32_t frequency,
                                std::uint32_t format);
void zdalBufferName(std::uint32_t name, const char* assetName);
void zdalBufferOwnData(std::uint32_t name);
ALbuffer* zdalFindBuffer(std::uint32_t name);

// The engine side's one listener. Position, velocity and orientation reach the current context
// at each tick (Update); the gain at once.
class AudioListener {
public:
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    // The array parameter is really a pointer, so the caller must supply at least six floats: at
    // in 0 to 2, up in 3 to 5.
    void SetOrientation(const float atThenUp[6]);
    void SetGain(float gain);
    float GetGain() const { return gain_; }
    // Position, velocity, at, up.
    void GetData(float twelve[12]) const;
    void Update();

private:
    float position_[3] = {};
    float velocity_[3] = {};
    float orientation_[6] = {0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f}; // at, then up
    float gain_ = 1.0f;
};
// Null before the engine makes it and after it is deleted.
AudioListener* AudioListener_Get();
void AudioListener_Create(); // keeps one that exists
void AudioListener_Delete();

// ---- used by the mixer (context lock held) ----
ALsource* ALsource_Find(ALCcontext_struct* ctx, std::uint32_t name);
void ALsource_UnqueueProcessed(ALCcontext_struct* ctx, ALsource* s);
void ALsource_Suspend(ALCcontext_struct* ctx, ALsource* s);
void ALsource_Resume(ALCcontext_struct* ctx, ALsource* s);
void ALsource_Unlink(ALsource* master, ALsource* s);
void ALsource_DetachFeeder(ALsource* s);
// The playing list keeps joining order, so taking a source out moves later ones down: with index 2
// removed, the old index 3 becomes 2. A loop over the list has to allow for that or it skips a
// source.
void ALsource_LeavePlaying(ALCcontext_struct* ctx, ALsource* s);
void BufferNewData(ALCcontext_struct* ctx, ALsource* s);
void zdalRaiseError(ALCcontext_struct* ctx, std::uint32_t code);
