// The guards between the runner and the audio engine, the error table every engine result goes
// through, the reference counts of script buffers that sounds and queues read, and the set of
// streamed sounds whose file was found.
//
// Sections:
//   State and errors      the guards, the throw flag and the error table
//   Play requests         the play-parameter rules and the streamed-file check
//   Sounds and voices
//   Emitters, listeners and the engine's settings
//   Audio groups          (loading from files: Audio_Groups.cpp)
//   Sync groups
//   Buffer sounds, play queues and streams
//   Recording
#include "Files/Sound/Audio_Interface.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Sound/Audio_Bus.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Debug.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Option/Options.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Runner/CommandLine.h"
#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Groups.h"
#include "ZDAL/src/ZDAL_Voices.h"

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Zero until Audio_SetState stores something else. Audio_Refused lets calls through at exactly 1,
// so 0 and every other value block the engine.
int g_state = 0;
// The throw-on-error flag follows the game's options until a script sets it.
bool g_throwSet = false;
// Read only while g_throwSet is true. Until then Audio_ThrowOnError answers from g_Options, so the
// initial value here decides nothing.
bool g_throwOnError = true;
// Ids of sounds that need no further file lookup. Audio_SoundPlay adds an id after its first
// successful lookup, Audio_StreamCreate adds the streams it opens, and Audio_StreamFree takes them
// out again.
std::set<std::int32_t> g_verifiedStreams;

bool Refused(const char* name) {
    return Audio_Refused(name);
}

// An engine call with one output: the output is preset to the refusal value, so a refused or
// failed call answers it.
template <class T, class Call> T Query(const char* name, T refusal, Call call) {
    // The preset also covers a call that fails without writing its output. Audio_SoundGetPitch,
    // for example, answers 1.0 both when the guard refuses and when the engine reports an error
    // and leaves the output alone. The code is reported but not handed back, so a function that
    // must tell failure from a real value calls Audio_CheckError itself instead of using this
    // helper.
    T out = refusal;
    if (Refused(name)) return refusal;
    Audio_CheckError(call(&out));
    return out;
}
// The engine call comes in as a lambda so that it runs after the guard. Passing its result instead
// would evaluate the call before Refused had its say.
template <class Call> void Command(const char* name, Call call) {
    if (Refused(name)) return;
    Audio_CheckError(call());
}

// The text goes in as an argument to "%s", so a percent sign in a file name or an engine message
// is printed as it stands. With the throw flag off this comes back as a plain warning, which is
// why callers still have to return their refusal value after reporting.
void ReportText(const char* text) {
    if (Audio_ThrowOnError())
        Error_Report("%s", text);
    else
        Warning_Report("Error: %s", text);
}

// Buffer use counts: a sound or a queued block still reads the buffer's memory.
void AddUser(int buffer) {
    // One use is added per sound or queued block, not per buffer: queuing the same buffer twice
    // adds 2, and two matching DropUser calls are needed to bring it back.
    if (IBuffer* b = Buffer_Get(buffer)) ++b->m_userCount;
}
// The counterpart of AddUser, called from Audio_BufferSoundFree and once per event in
// Audio_GenerateQueueEvents. An id that finds no buffer is ignored.
void DropUser(int buffer) {
    IBuffer* b = Buffer_Get(buffer);
    if (!b) return;
    // The decrement comes before the test: a count of 1 falls to 0 silently, while a count of 0
    // falls to -1 and writes the console line, a sign that uses were dropped more often than they
    // were added.
    if (--b->m_userCount < 0) g_DebugConsole->Output("Decrementing buffer ref count to less than zero\n");
}

// The script buffer a buffer sound or a queued block reads: one that exists, is not a grow
// buffer (its memory moves) and holds data; otherwise the message and null.
IBuffer* SourceBuffer(const char* who, int buffer) {
    // The who argument is the script function's name, so the message names what the script called.
    // The null test has to come first because the two checks after it read through the pointer.
    IBuffer* b = Buffer_Get(buffer);
    if (!b) {
        Audio_ReportError("%s: invalid buffer id: %d\n", who, buffer);
        return nullptr;
    }
    if (b->Kind() == buffer_grow) {
        Audio_ReportError("%s: unsupported buffer type (buffer_grow)\n", who);
        return nullptr;
    }
    // UsedSize is the same figure the callers later compare offset plus length against.
    if (b->UsedSize() == 0) {
        Audio_ReportError("%s: buffer with index %d is empty\n", who, buffer);
        return nullptr;
    }
    return b;
}

// A sample rate between 8,000 and 48,000 Hz.
bool RateSupported(int rate) {
    // One comparison tests both ends, because a negative difference turns into a huge unsigned
    // number. 7999 gives -1, which becomes 4294967295 and fails; 8000 gives 0 and 48000 gives
    // 40000, which both pass; 48001 gives 40001 and fails.
    return static_cast<unsigned>(rate - 8000) <= 40000u;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// State and errors

bool Audio_IsOff() {
    return g_CommandLine.noAudio;
}
int Audio_State() {
    return g_state;
}
bool Audio_ThrowOnError() {
    return g_throwSet ? g_throwOnError : g_Options.audioThrowOnError;
}
void Audio_SetThrowOnError(bool flag) {
    // From here on the game's option is ignored, even if it changes, until Audio_ResetForTests
    // clears this flag.
    g_throwSet = true;
    g_throwOnError = flag;
}

// Sorts an engine result into silent, warning, or a report that follows the throw flag, and hands
// the code back unchanged so that a caller can report and test it in one expression.
int Audio_CheckError(int code) {
    switch (code) {
        case kZdalOk:
        // Silent, yet not equal to kZdalOk: callers that compare the returned code with kZdalOk
        // still take their failure path for it, with no message shown.
        case kZdalNothingToReport:
            break;
        case kZdalFailed:
        case kZdalNotInitialised:
        case kZdalMissingArgument:
        case kZdalNoSuchVoice:
            // These four codes stay warnings even when throwing on errors is switched on, since
            // they go past ReportText.
            Warning_Report("Error: %s", ZDAL_GetLastError());
            break;
        case kZdalNotAllowed:
        case kZdalNoSuchHandle:
        case kZdalOutOfRange:
            // The engine's text is shown as it is, never read as a format.
            ReportText(ZDAL_GetLastError());
            break;
        default:
            ReportText("Unknown zdal error - please report this as a bug!\n");
            break;
    }
    return code;
}

void Audio_ReportError(const char* format, ...) {
    // Holds 1023 characters and the terminator. vsnprintf cuts longer messages, for instance one
    // with a very long file name, and still ends them properly.
    char text[1024] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ReportText(text);
}

// The guard for calls into the engine: true means the caller must return its refusal value without
// calling it. Query and Command run it for the simple wrappers; functions with more steps run it
// themselves first.
bool Audio_Refused(const char* name) {
    // Tested before the state so that a run started without audio drops its calls quietly, instead
    // of warning about an uninitialised engine on each one.
    if (Audio_IsOff()) return true;
    if (g_state != 1) {
        Warning_Report("Warning: Prevented call into an uninitialised zdal from %s\n", name);
        return true;
    }
    return false;
}

// Puts the statics of this file back to their starting values. The state ends at 0, so calls are
// refused again until Audio_SetState(1), and the throw flag follows the game's options once more.
void Audio_ResetForTests() {
    if (ZDAL_IsInitialised()) {
        ZDAL_Quit();
    } else {
        // Sounds and groups read from a data file before any start-up.
        Voices_Stop();
        AudioGroup_Clear();
    }
    Audio_FreeGroupFiles();
    AudioBusStruct_ResetForTests();
    g_state = 0;
    g_throwSet = false;
    g_throwOnError = true;
    g_verifiedStreams.clear();
}

// Only records the value. It neither starts nor checks the engine, so the caller must set 1 when
// the engine is really ready for calls.
void Audio_SetState(int state) {
    g_state = state;
}

// ---------------------------------------------------------------------------------------------
// Play requests

void AudioPlayParams_Init(AudioPlayParams* params) {
    *params = AudioPlayParams{};
}
// Written as a test for greater than zero, not less than, so that a NaN also ends up as 0.0: every
// comparison with NaN is false.
double AudioPlay_Gain(double gain) {
    return gain > 0 ? gain : 0.0;
}
double AudioPlay_Offset(double offset) {
    // Exactly -1.0 is a value of its own and must be let through before the clamp, which would
    // turn it into 0. Other negatives are clamped: -0.5 gives 0.0, while 2.5 stays 2.5.
    if (offset == -1.0) return -1.0;
    return offset > 0 ? offset : 0.0;
}
double AudioPlay_Pitch(double pitch) {
    // Zero, negative and NaN pitches all become DBL_MIN, the smallest positive normal double, so
    // the result is greater than zero.
    return pitch > DBL_MIN ? pitch : DBL_MIN;
}

// Returns the new voice, or -1 when the guard refuses, the streamed file is not found or the
// engine fails. Gain, offset and pitch are used as they arrive; the AudioPlay_ rules above are not
// applied here.
std::int32_t Audio_SoundPlay(const AudioPlayParams& p) {
    if (Refused("Audio_SoundPlay")) return -1;
    const char* fileName = nullptr;
    // The result of this lookup is compared directly and not sent through Audio_CheckError, so a
    // sound that has no file name goes on to play without a message. Ids already in
    // g_verifiedStreams skip the file check below.
    if (ZDAL_AudioGetFileName(p.sound, &fileName) == kZdalOk && fileName && *fileName &&
        !g_verifiedStreams.count(p.sound)) {
        // A miss is not remembered: the next play of the same sound looks again and reports again,
        // and it succeeds once the file is there.
        if (!LoadSave_BundleFileExists(fileName)) {
            Audio_ReportError("Failed to find streamed sound with path '%s'\n", fileName);
            return -1;
        }
        g_verifiedStreams.insert(p.sound);
    }
    NoisePlayParams n;
    n.mode = p.mode;
    n.position[0] = p.x;
    n.position[1] = p.y;
    n.position[2] = p.z;
    n.falloffReference = p.falloffReference;
    n.falloffMax = p.falloffMax;
    n.falloffFactor = p.falloffFactor;
    n.soundId = p.sound;
    n.emitter = p.emitter;
    n.priority = static_cast<float>(p.priority);
    n.loop = p.loop;
    n.gain = static_cast<float>(p.gain);
    n.offset = static_cast<float>(p.offset);
    n.pitch = static_cast<float>(p.pitch);
    n.listenerMask = p.listenerMask;
    // Stays -1 if ZDAL_AudioPlay fails without writing it, so the error code does not need a test
    // of its own.
    std::int32_t voice = -1;
    Audio_CheckError(ZDAL_AudioPlay(&n, &voice));
    return voice;
}

// ---------------------------------------------------------------------------------------------
// Sounds and voices

bool Audio_SoundExists(int id) {
    return Query<bool>("Audio_SoundExists", false, [&](bool* o) { return ZDAL_AudioExists(id, o); });
}
bool Audio_SoundIsPlaying(int id) {
    return Query<bool>("Audio_SoundIsPlaying", false, [&](bool* o) { return ZDAL_AudioIsPlaying(id, o); });
}
bool Audio_SoundIsPaused(int id) {
    return Query<bool>("Audio_SoundIsPaused", false, [&](bool* o) { return ZDAL_AudioIsPaused(id, o); });
}
float Audio_SoundGetGain(int id) {
    return Query<float>("Audio_SoundGetGain", 0.0f, [&](float* o) { return ZDAL_AudioGetGain(id, o); });
}
float Audio_SoundGetPitch(int id) {
    return Query<float>("Audio_SoundGetPitch", 1.0f, [&](float* o) { return ZDAL_AudioGetPitch(id, o); });
}
float Audio_SoundGetPlaybackPosition(int id) {
    return Query<float>("Audio_SoundGetPlaybackPosition", 0.0f,
                        [&](float* o) { return ZDAL_AudioGetPlaybackPosition(id, o); });
}
float Audio_SoundGetDuration(int id) {
    // The refusal value is -1, which a script can tell apart from a sound of length 0.
    return Query<float>("Audio_SoundGetDuration", -1.0f, [&](float* o) { return ZDAL_AudioGetDuration(id, o); });
}
std::int32_t Audio_SoundGetGroupId(int id) {
    return Query<std::int32_t>("Audio_SoundGetGroupId", -1,
                               [&](std::int32_t* o) { return ZDAL_AudioGetGroupId(id, o); });
}
std::int32_t Audio_SoundGetIdFromVoice(int id) {
    return Query<std::int32_t>("Audio_SoundGetIdFromVoice", -1,
                               [&](std::int32_t* o) { return ZDAL_AudioGetIdFromVoice(id, o); });
}
std::int32_t Audio_SoundGetType(int id) {
    // Written out instead of using Query because the engine's yes or no becomes three answers: 1
    // for streamed, 0 for not streamed and -1 for refused or failed.
    if (Refused("Audio_SoundGetType")) return -1;
    bool streamed = false;
    if (Audio_CheckError(ZDAL_AudioGetType(id, &streamed)) != kZdalOk) return -1;
    return streamed ? 1 : 0;
}
std::int32_t Audio_SoundGetListenerMask(int id) {
    // The engine works with unsigned masks and scripts with signed ones. The cast keeps the bits,
    // so a mask with all 32 set reads as -1, and Audio_SoundSetListenerMask turns -1 back into the
    // same mask.
    return static_cast<std::int32_t>(Query<std::uint32_t>(
        "Audio_SoundGetListenerMask", 0u, [&](std::uint32_t* o) { return ZDAL_AudioGetListenerMask(id, o); }));
}
const char* Audio_SoundGetName(int id) {
    const char* name =
        Query<const char*>("Audio_SoundGetName", nullptr, [&](const char** o) { return ZDAL_AudioGetName(id, o); });
    // The name is null when the call was refused or failed, so callers get a printable text either
    // way.
    return name ? name : "<undefined>";
}
void Audio_SoundPause(int id) {
    Command("Audio_SoundPause", [&] { return ZDAL_AudioPause(id); });
}
void Audio_SoundResume(int id) {
    Command("Audio_SoundResume", [&] { return ZDAL_AudioResume(id); });
}
void Audio_SoundStop(int id) {
    Command("Audio_SoundStop", [&] { return ZDAL_AudioStop(id); });
}
void Audio_SoundPauseAll() {
    Command("Audio_SoundPauseAll", [] { return ZDAL_AudioPauseAll(); });
}
void Audio_SoundResumeAll() {
    Command("Audio_SoundResumeAll", [] { return ZDAL_AudioResumeAll(); });
}
void Audio_SoundStopAll(int flag) {
    Command("Audio_SoundStopAll", [&] { return ZDAL_AudioStopAll(flag != 0); });
}
void Audio_SoundSetGain(int id, float gain, std::int32_t milliseconds) {
    Command("Audio_SoundSetGain", [&] { return ZDAL_AudioSetGain(id, gain, milliseconds); });
}
void Audio_SoundSetPitch(int id, float pitch) {
    Command("Audio_SoundSetPitch", [&] { return ZDAL_AudioSetPitch(id, pitch); });
}
void Audio_SoundSetPlaybackPosition(int id, float seconds) {
    Command("Audio_SoundSetPlaybackPosition", [&] { return ZDAL_AudioSetPlaybackPosition(id, seconds); });
}
void Audio_SoundSetListenerMask(int id, std::int32_t mask) {
    Command("Audio_SoundSetListenerMask",
            [&] { return ZDAL_AudioSetListenerMask(id, static_cast<std::uint32_t>(mask)); });
}
double Audio_LoopGetStart(int id) {
    return Query<double>("Audio_LoopGetStart", 0.0, [&](double* o) { return ZDAL_LoopGetStart(id, o); });
}
double Audio_LoopGetEnd(int id) {
    return Query<double>("Audio_LoopGetEnd", 0.0, [&](double* o) { return ZDAL_LoopGetEnd(id, o); });
}
bool Audio_LoopGetState(int id) {
    return Query<bool>("Audio_LoopGetState", false, [&](bool* o) { return ZDAL_LoopGetState(id, o); });
}
void Audio_LoopSetStart(int id, double seconds) {
    Command("Audio_LoopSetStart", [&] { return ZDAL_LoopSetStart(id, seconds); });
}
void Audio_LoopSetEnd(int id, double seconds) {
    Command("Audio_LoopSetEnd", [&] { return ZDAL_LoopSetEnd(id, seconds); });
}
void Audio_LoopSetState(int id, bool looping) {
    Command("Audio_LoopSetState", [&] { return ZDAL_LoopSetState(id, looping); });
}

int Audio_Find(const char* name) {
    if (Refused("Audio_Find")) return -1;
    std::int32_t id = -1;
    ZDAL_AudioFind(name, &id); // an unknown name is -1 without a message
    return id;
}

// Fills the caller's vector from the front. On a refusal or a failed count it is left exactly as
// it was.
void Audio_SoundList(std::vector<int>& ids) {
    if (Refused("Audio_SoundList")) return;
    int count = 0;
    // A negative count must stop here, since the casts to size_t below would make it an enormous
    // size.
    if (Audio_CheckError(ZDAL_AudioGetCount(&count)) != kZdalOk || count < 0) return;
    // The vector grows but does not shrink. With 5 entries and a count of 3, entries 3 and 4 keep
    // their old contents, so its size is not the number of sounds.
    if (static_cast<int>(ids.size()) < count) ids.resize(static_cast<std::size_t>(count), 0);
    // The engine writes into a separate list, so if fetching it fails the caller's entries keep
    // their old values, and entries just added by the resize stay 0.
    std::vector<std::int32_t> list(static_cast<std::size_t>(count));
    if (count > 0 && Audio_CheckError(ZDAL_AudioGetList(list.data())) == kZdalOk)
        for (int i = 0; i < count; ++i) ids[static_cast<std::size_t>(i)] = list[static_cast<std::size_t>(i)];
}

// ---------------------------------------------------------------------------------------------
// Emitters, listeners and the engine's settings

std::int32_t Audio_EmitterCreate() {
    return Query<std::int32_t>("Audio_EmitterCreate", -1, [](std::int32_t* o) { return ZDAL_EmitterCreate(o); });
}
bool Audio_EmitterExists(int e) {
    return Query<bool>("Audio_EmitterExists", false, [&](bool* o) { return ZDAL_EmitterExists(e, o); });
}
void Audio_EmitterFree(int e) {
    Command("Audio_EmitterFree", [&] { return ZDAL_EmitterFree(e); });
}
float Audio_EmitterGetGain(int e) {
    return Query<float>("Audio_EmitterGetGain", 0.0f, [&](float* o) { return ZDAL_EmitterGetGain(e, o); });
}
float Audio_EmitterGetPitch(int e) {
    return Query<float>("Audio_EmitterGetPitch", 1.0f, [&](float* o) { return ZDAL_EmitterGetPitch(e, o); });
}
std::int32_t Audio_EmitterGetListenerMask(int e) {
    // The refusal value is 1 here, unlike the 0 that Audio_SoundGetListenerMask and
    // Audio_ListenerGetGlobalMask answer.
    return static_cast<std::int32_t>(Query<std::uint32_t>(
        "Audio_EmitterGetListenerMask", 1u, [&](std::uint32_t* o) { return ZDAL_EmitterGetListenerMask(e, o); }));
}
// The three outputs are cleared before the guard runs, so a refused call still yields 0, 0, 0 and
// not stale values. None of the pointers may be null.
void Audio_EmitterGetPosition(int e, float* x, float* y, float* z) {
    *x = *y = *z = 0;
    if (Refused("Audio_EmitterGetPosition")) return;
    Audio_CheckError(ZDAL_EmitterGetPosition(e, x, y, z));
}
void Audio_EmitterGetVelocity(int e, float* x, float* y, float* z) {
    *x = *y = *z = 0;
    if (Refused("Audio_EmitterGetVelocity")) return;
    Audio_CheckError(ZDAL_EmitterGetVelocity(e, x, y, z));
}
void Audio_EmitterSetPosition(int e, double x, double y, double z) {
    Command("Audio_EmitterSetPosition", [&] { return ZDAL_EmitterSetPosition(e, x, y, z); });
}
void Audio_EmitterSetVelocity(int e, double x, double y, double z) {
    Command("Audio_EmitterSetVelocity", [&] { return ZDAL_EmitterSetVelocity(e, x, y, z); });
}
void Audio_EmitterSetFalloff(int e, double reference, double maximum, double factor) {
    Command("Audio_EmitterSetFalloff", [&] { return ZDAL_EmitterSetFalloff(e, reference, maximum, factor); });
}
void Audio_EmitterSetGain(int e, double gain, std::int32_t milliseconds) {
    Command("Audio_EmitterSetGain", [&] { return ZDAL_EmitterSetGain(e, gain, milliseconds); });
}
void Audio_EmitterSetPitch(int e, double pitch) {
    Command("Audio_EmitterSetPitch", [&] { return ZDAL_EmitterSetPitch(e, pitch); });
}
void Audio_EmitterSetListenerMask(int e, std::int32_t mask) {
    Command("Audio_EmitterSetListenerMask",
            [&] { return ZDAL_EmitterSetListenerMask(e, static_cast<std::uint32_t>(mask)); });
}
std::int32_t Audio_ListenerGetCount() {
    return Query<int>("Audio_ListenerGetCount", 0, [](int* o) { return ZDAL_ListenerGetCount(o); });
}
std::int32_t Audio_ListenerGetGlobalMask() {
    return static_cast<std::int32_t>(Query<std::uint32_t>(
        "Audio_ListenerGetGlobalMask", 0u, [](std::uint32_t* o) { return ZDAL_ListenerGetGlobalMask(o); }));
}
float Audio_ListenerGetGain(int l) {
    return Query<float>("Audio_ListenerGetGain", 0.0f, [&](float* o) { return ZDAL_ListenerGetGain(l, o); });
}
void Audio_ListenerSetGain(int l, float gain) {
    Command("Audio_ListenerSetGain", [&] { return ZDAL_ListenerSetGain(l, gain); });
}
void Audio_ListenerSetGlobalMask(std::int32_t mask) {
    Command("Audio_ListenerSetGlobalMask",
            [&] { return ZDAL_ListenerSetGlobalMask(static_cast<std::uint32_t>(mask)); });
}
void Audio_ListenerSetPosition(int l, double x, double y, double z) {
    Command("Audio_ListenerSetPosition", [&] { return ZDAL_ListenerSetPosition(l, x, y, z); });
}
void Audio_ListenerSetVelocity(int l, double x, double y, double z) {
    Command("Audio_ListenerSetVelocity", [&] { return ZDAL_ListenerSetVelocity(l, x, y, z); });
}
void Audio_ListenerSetOrientation(int l, double ax, double ay, double az, double ux, double uy, double uz) {
    Command("Audio_ListenerSetOrientation", [&] { return ZDAL_ListenerSetOrientation(l, ax, ay, az, ux, uy, uz); });
}
int Audio_ListenerGetData(int l) {
    if (Refused("Audio_ListenerGetData")) return -1;
    // Twelve floats in groups of three: position, velocity, look-at and up. The order of the keys
    // below depends on this layout.
    float v[12] = {};
    if (Audio_CheckError(ZDAL_ListenerGetData(l, v)) != kZdalOk) return -1;
    // Each map entry takes three arguments: the key, a number, and a string or null. The leading
    // 12 is the number of entries and has to change together with the list.
    return CreateDsMap(12, "x", double(v[0]), nullptr, "y", double(v[1]), nullptr, "z", double(v[2]), nullptr, "vx",
                       double(v[3]), nullptr, "vy", double(v[4]), nullptr, "vz", double(v[5]), nullptr, "lookat_x",
                       double(v[6]), nullptr, "lookat_y", double(v[7]), nullptr, "lookat_z", double(v[8]), nullptr,
                       "up_x", double(v[9]), nullptr, "up_y", double(v[10]), nullptr, "up_z", double(v[11]), nullptr);
}
int Audio_ListenerGetInfo(int l) {
    if (Refused("Audio_ListenerGetInfo")) return -1;
    ZdalListenerInfo info;
    if (Audio_CheckError(ZDAL_ListenerGetInfo(l, &info)) != kZdalOk) return -1;
    // The name is a text entry, so its number is a mere 0.0 and its string is filled in. A missing
    // name becomes an empty string because null in that place is what the number entries pass.
    return CreateDsMap(3, "name", 0.0, info.name ? info.name : "", "mask", double(info.mask), nullptr, "index",
                       double(info.index), nullptr);
}
void Audio_EngineSetFalloffModel(std::int32_t model) {
    Command("Audio_EngineSetFalloffModel", [&] { return ZDAL_EngineSetFalloffModel(model); });
}
void Audio_EngineSetNumVoices(std::int32_t count) {
    Command("Audio_EngineSetNumVoices", [&] { return ZDAL_EngineSetNumVoices(count); });
}
void Audio_EngineSetDebugMode(bool on) {
    // Not a Command, because the overlay mask must stay as it is when the call is refused. Past
    // the guard the mask is set before the engine is asked, so it changes even if the engine then
    // reports an error.
    if (Refused("Audio_EngineSetDebugMode")) return;
    // On, the overlay shows with its audio window alone; off, the overlay and every window close.
    g_DebugOverlay.openMask = on ? 0x40000010u : 0u;
    Audio_CheckError(ZDAL_EngineSetDebugMode(on));
}
int Audio_EngineGetNumEmitters(int* last, int* size) {
    // The active count is the return value while the other two figures go out through the
    // pointers, which are cleared before the guard and must not be null.
    int active = 0;
    *last = *size = 0;
    if (Refused("Audio_EngineGetNumEmitters")) return 0;
    if (Audio_CheckError(ZDAL_EngineGetNumEmitters(last, size, &active)) != kZdalOk) return 0;
    return active;
}
ZdalDebugSignal Audio_EngineAcquireDebugSignal() {
    ZdalDebugSignal signal;
    if (Refused("Audio_EngineAcquireDebugSignal")) return signal;
    // A failed call answers a fresh, default signal, so anything the engine had already put into
    // the local one is discarded.
    if (Audio_CheckError(ZDAL_EngineAcquireDebugSignal(&signal)) != kZdalOk) return ZdalDebugSignal{};
    return signal;
}
void Audio_EngineReleaseDebugSignal() {
    Command("Audio_EngineReleaseDebugSignal", [] { return ZDAL_EngineReleaseDebugSignal(); });
}
// Asks for the count, sizes the vector, then lets the engine fill it. An empty result can mean no
// sources, a refusal or a failure.
std::vector<ZdalSourceDebugInfo> Audio_EngineGetDebugInfo() {
    std::vector<ZdalSourceDebugInfo> records;
    if (Refused("Audio_EngineGetDebugInfo")) return records;
    int count = 0;
    if (Audio_CheckError(ZDAL_EngineGetNumSources(&count)) != kZdalOk || count <= 0) return records;
    // ZDAL_EngineGetDebugInfo gets no size, just a pointer, so the vector must already have room
    // for the count reported a moment ago. Nothing that could change the number of sources belongs
    // between the two calls.
    records.resize(static_cast<std::size_t>(count));
    if (Audio_CheckError(ZDAL_EngineGetDebugInfo(records.data())) != kZdalOk) records.clear();
    return records;
}
double Audio_DbToLin(double db) {
    return Query<double>("Audio_DbToLin", 0.0, [&](double* o) { return ZDAL_DbToLin(db, o); });
}
double Audio_LinToDb(double linear) {
    // Minus infinity is the decibel value of a linear gain of 0, so a refusal here matches the 0.0
    // that Audio_DbToLin answers.
    return Query<double>("Audio_LinToDb", -INFINITY, [&](double* o) { return ZDAL_LinToDb(linear, o); });
}
bool Audio_EngineIsAvailable() {
    return Query<int>("Audio_EngineIsAvailable", 0, [](int* o) { return ZDAL_EngineIsAvailable(o); }) != 0;
}

// ---------------------------------------------------------------------------------------------
// Audio groups (loading from files: Audio_Groups.cpp)

bool Audio_GroupUnload(int g) {
    if (Refused("Audio_GroupUnload")) return false;
    // True means exactly kZdalOk. The silent code kZdalNothingToReport gives false as well.
    return Audio_CheckError(ZDAL_GroupUnload(g)) == kZdalOk;
}
bool Audio_GroupIsLoaded(int g) {
    // State 2 alone counts as loaded. The preset 0 makes a refused or failed query answer false.
    return Query<int>("Audio_GroupIsLoaded", 0, [&](int* o) { return ZDAL_GroupGetState(g, o); }) == 2;
}
double Audio_GroupGetLoadProgress(int g) {
    return Query<double>("Audio_GroupGetLoadProgress", 0.0, [&](double* o) { return ZDAL_GroupGetLoadProgress(g, o); });
}
const char* Audio_GroupGetName(int g) {
    const char* name =
        Query<const char*>("Audio_GroupGetName", nullptr, [&](const char** o) { return ZDAL_GroupGetName(g, o); });
    return name ? name : "<undefined>";
}
float Audio_GroupGetGain(int g) {
    return Query<float>("Audio_GroupGetGain", 0.0f, [&](float* o) { return ZDAL_GroupGetGain(g, o); });
}
void Audio_GroupSetGain(int g, float gain, std::int32_t milliseconds) {
    Command("Audio_GroupSetGain", [&] { return ZDAL_GroupSetGain(g, gain, milliseconds); });
}
void Audio_GroupStopAll(int g) {
    Command("Audio_GroupStopAll", [&] { return ZDAL_GroupStopAll(g); });
}
// The same count, resize and fill steps as Audio_EngineGetDebugInfo, with the same need for the
// vector to be sized before the engine writes to it. A failed fill clears the ids so that no
// half-written list gets out.
std::vector<std::int32_t> Audio_GroupGetAssetIds(int g) {
    std::vector<std::int32_t> ids;
    if (Refused("Audio_GroupGetAssetIds")) return ids;
    int count = 0;
    if (Audio_CheckError(ZDAL_GroupGetNumAssets(g, &count)) != kZdalOk || count <= 0) return ids;
    ids.resize(static_cast<std::size_t>(count));
    if (Audio_CheckError(ZDAL_GroupGetAssetIds(g, ids.data())) != kZdalOk) ids.clear();
    return ids;
}

// ---------------------------------------------------------------------------------------------
// Sync groups

std::int32_t Audio_SyncGroupCreate(bool looping) {
    // The sync group functions check no ids themselves. A wrong group or sound comes back as an
    // engine code, and Audio_CheckError decides how loudly it is reported.
    return Query<std::int32_t>("Audio_SyncGroupCreate", -1,
                               [&](std::int32_t* o) { return ZDAL_SyncGroupCreate(looping, o); });
}
std::int32_t Audio_SyncGroupAddSound(int g, int sound) {
    return Query<int>("Audio_SyncGroupAddSound", -1, [&](int* o) { return ZDAL_SyncGroupAddSound(g, sound, o); });
}
void Audio_SyncGroupFree(int g) {
    Command("Audio_SyncGroupFree", [&] { return ZDAL_SyncGroupFree(g); });
}
void Audio_SyncGroupPlay(int g) {
    Command("Audio_SyncGroupPlay", [&] { return ZDAL_SyncGroupPlay(g); });
}
void Audio_SyncGroupPause(int g) {
    Command("Audio_SyncGroupPause", [&] { return ZDAL_SyncGroupPause(g); });
}
void Audio_SyncGroupResume(int g) {
    Command("Audio_SyncGroupResume", [&] { return ZDAL_SyncGroupResume(g); });
}
void Audio_SyncGroupStop(int g) {
    Command("Audio_SyncGroupStop", [&] { return ZDAL_SyncGroupStop(g); });
}
bool Audio_SyncGroupIsPlaying(int g) {
    return Query<bool>("Audio_SyncGroupIsPlaying", false, [&](bool* o) { return ZDAL_SyncGroupIsPlaying(g, o); });
}
bool Audio_SyncGroupIsPaused(int g) {
    return Query<bool>("Audio_SyncGroupIsPaused", false, [&](bool* o) { return ZDAL_SyncGroupIsPaused(g, o); });
}
float Audio_SyncGroupGetPlaybackPosition(int g) {
    return Query<float>("Audio_SyncGroupGetPlaybackPosition", 0.0f,
                        [&](float* o) { return ZDAL_SyncGroupGetPlaybackPosition(g, o); });
}

// ---------------------------------------------------------------------------------------------
// Buffer sounds, play queues and streams

std::int32_t Audio_BufferSoundCreate(int buffer, int format, int rate, std::int64_t offset, std::int64_t length,
                                     int channels) {
    if (Refused("Audio_BufferSoundCreate")) return -1;
    IBuffer* b = SourceBuffer("audio_create_buffer_sound", buffer);
    if (!b) return -1;
    // With everything but these two formats turned away, the engine call below can pass 1 for
    // buffer_u8 and take anything else to be buffer_s16, passed as 2.
    if (format != buffer_u8 && format != buffer_s16) {
        Audio_ReportError("audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n");
        return -1;
    }
    if (!RateSupported(rate)) {
        Audio_ReportError("audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
        return -1;
    }
    // Has to come before the sum is tested: an offset of -10 with a length of 20 adds up to 10 and
    // would pass for a buffer of 10 bytes.
    if (offset < 0) {
        Audio_ReportError("audio_create_buffer_sound: offset cannot be a negative value\n");
        return -1;
    }
    // In 64 bits: a large offset and length must not wrap past the check.
    if (offset + length > b->UsedSize()) {
        Audio_ReportError(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %lld length %lld\n",
            static_cast<long long>(offset), static_cast<long long>(length));
        return -1;
    }
    // The cast makes negative numbers huge, so one comparison accepts 0, 1 and 2 and rejects both
    // -1 and 3.
    if (static_cast<unsigned>(channels) > 2u) {
        Audio_ReportError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d\n");
        return -1;
    }
    // A negative length gets through the size check above, since it makes the sum smaller, so it
    // has to be caught here.
    if (length <= 0) {
        Audio_ReportError("audio_create_buffer_sound: length must be greater than zero\n");
        return -1;
    }
    std::int32_t id = -1;
    // The engine gets a pointer into the buffer and also the buffer's id, which
    // ZDAL_BufferSoundFree later hands back so that the right count can be lowered.
    Audio_CheckError(
        ZDAL_BufferSoundCreate(b->Data(), buffer, format == buffer_u8 ? 1 : 2, rate, offset, length, channels, &id));
    // The use is added only once a sound exists; a failed creation leaves no sound whose freeing
    // would take the use away again.
    if (id != -1) AddUser(buffer);
    return id;
}

bool Audio_BufferSoundFree(int sound) {
    if (Refused("Audio_BufferSoundFree")) return false;
    // The answer depends on the buffer id the engine hands back, not on its result code. If it
    // stays -1 there is no count to drop, and the function returns false.
    std::int32_t buffer = -1;
    Audio_CheckError(ZDAL_BufferSoundFree(sound, &buffer));
    if (buffer == -1) return false;
    DropUser(buffer);
    return true;
}

// Applies the same limits as Audio_BufferSoundCreate but tests channels first, then rate, then
// format. When several arguments are wrong, this order decides which message the script sees.
std::int32_t Audio_QueueCreate(int format, int rate, int channels, bool events) {
    if (Refused("Audio_QueueCreate")) return -1;
    if (static_cast<unsigned>(channels) >= 3u) {
        Audio_ReportError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d\n");
        return -1;
    }
    if (!RateSupported(rate)) {
        Audio_ReportError("audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
        return -1;
    }
    if (format != buffer_u8 && format != buffer_s16) {
        Audio_ReportError("audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)\n");
        return -1;
    }
    std::int32_t id = -1;
    Audio_CheckError(ZDAL_QueueCreate(format == buffer_u8 ? 1 : 2, rate, channels, events, &id));
    return id;
}

std::int32_t Audio_QueueBuffer(int queue, int buffer, std::int64_t offset, std::int64_t length) {
    if (Refused("Audio_QueueBuffer")) return -1;
    IBuffer* b = SourceBuffer("audio_queue_sound", buffer);
    if (!b) return -1;
    if (offset < 0) {
        Audio_ReportError("audio_queue_sound: offset cannot be a negative value\n");
        return -1;
    }
    // The range may end exactly at the end of the data: with 100 bytes used, offset 60 and length
    // 40 pass, while length 41 is refused.
    if (offset + length > b->UsedSize()) {
        Audio_ReportError(
            "audio_queue_sound: not enough data in buffer to queue sound with offset %lld and length %lld\n",
            static_cast<long long>(offset), static_cast<long long>(length));
        return -1;
    }
    if (length <= 0) {
        Audio_ReportError("audio_queue_sound: length must be greater than zero\n");
        return -1;
    }
    std::int32_t out = -1;
    Audio_CheckError(ZDAL_QueueBuffer(queue, b->Data(), buffer, offset, length, &out));
    // Each queued block holds its own use of the buffer. It is dropped when
    // Audio_GenerateQueueEvents handles an event that carries this buffer's id.
    if (out != -1) AddUser(buffer);
    return out;
}

std::int32_t Audio_QueueMemory(int queue, const void* data, std::int64_t length) {
    // Null data and lengths of zero or less answer -1 without a message, unlike the script-facing
    // checks in Audio_QueueBuffer.
    if (Refused("Audio_QueueMemory") || !data || length <= 0) return -1;
    std::int32_t out = -1;
    // The -1 stands where a script buffer id would go, as this memory belongs to no script buffer.
    // No use is counted for it.
    Audio_CheckError(ZDAL_QueueBuffer(queue, data, -1, 0, length, &out));
    return out;
}

bool Audio_QueueFree(int queue) {
    if (Refused("Audio_QueueFree")) return false;
    // Returns before any events are generated if the engine did not free the queue.
    if (Audio_CheckError(ZDAL_QueueFree(queue)) != kZdalOk) return false;
    Audio_GenerateQueueEvents(); // the queue's last events go out now, not next frame
    return true;
}

std::int32_t Audio_QueueGetNumBuffers(int queue) {
    return Query<int>("Audio_QueueGetNumBuffers", 0, [&](int* o) { return ZDAL_QueueGetNumBuffers(queue, o); });
}

// Fetches the waiting queue events, drops one buffer use for each and posts a map to the script's
// async event. Besides regular calls, Audio_QueueFree runs it directly.
void Audio_GenerateQueueEvents() {
    if (Refused("Audio_GenerateQueueEvents")) return;
    int count = 0;
    if (Audio_CheckError(ZDAL_QueueGetNumEvents(&count)) != kZdalOk || count <= 0) return;
    std::vector<ZdalQueueEvent> events(static_cast<std::size_t>(count));
    // If the fetch fails, nothing is dropped or posted; the vector then holds default entries, not
    // events.
    if (Audio_CheckError(ZDAL_QueueGetEvents(events.data())) != kZdalOk) return;
    for (const ZdalQueueEvent& e : events) {
        // Dropped before the event is posted, so the buffer is already released by one use when
        // the script hears that the block is done.
        DropUser(e.scriptBuffer);
        // A new map is made for every event. The queue_shutdown entry is 1 when the event's
        // queueFreed flag is set and 0 otherwise.
        const int map = CreateDsMap(3, "queue_id", double(e.queueId), nullptr, "buffer_id", double(e.scriptBuffer),
                                    nullptr, "queue_shutdown", e.queueFreed ? 1.0 : 0.0, nullptr);
        AsyncEvent_Post(map, 74);
    }
}

std::int32_t Audio_StreamCreate(const char* fileName) {
    if (Refused("Audio_StreamCreate")) return -1;
    char path[1024] = {};
    // The save area is searched first, so a saved file takes the place of a bundled one with the
    // same name. The branch taken writes the full path that the engine opens.
    if (LoadSave_SaveFileExists(fileName))
        LoadSave_SavePath(path, sizeof path, fileName);
    else if (LoadSave_BundleFileExists(fileName))
        LoadSave_BundlePath(path, sizeof path, fileName);
    else {
        Audio_ReportError("audio_create_stream: could not find file '%s'\n", fileName);
        return -1;
    }
    std::int32_t id = -1;
    // Marked as verified at once because the file was just found. Audio_SoundPlay asks for bundle
    // files alone, and this one may have come from the save area.
    if (Audio_CheckError(ZDAL_StreamCreate(path, true, &id)) == kZdalOk) g_verifiedStreams.insert(id);
    return id;
}

int Audio_StreamFree(int sound) {
    if (Refused("Audio_StreamFree")) return -1;
    if (Audio_CheckError(ZDAL_StreamFree(sound)) != kZdalOk) return -1;
    // If the engine gives this id to another sound later, a leftover entry would make
    // Audio_SoundPlay skip that sound's file check.
    g_verifiedStreams.erase(sound);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Recording

std::int32_t Audio_InputGetCount() {
    return Query<int>("Audio_InputGetCount", 0, [](int* o) { return ZDAL_InputGetCount(o); });
}
int Audio_InputGetInfo(int device) {
    if (Refused("Audio_InputGetInfo")) return -1;
    std::string name;
    if (Audio_CheckError(ZDAL_InputGetInfo(device, &name)) != kZdalOk) return -1;
    // The name is the one thing read from the engine here. The data format, sample rate and
    // channels are fixed values, the same for every device.
    return CreateDsMap(5, "name", 0.0, name.c_str(), "index", double(device), nullptr, "data_format", 4.0, nullptr,
                       "sample_rate", 16000.0, nullptr, "channels", 0.0, nullptr);
}
std::int32_t Audio_InputStart(int device) {
    return Query<int>("Audio_InputStart", -1, [&](int* o) { return ZDAL_InputStart(device, o); });
}
int Audio_InputStop(int handle) {
    if (Refused("Audio_InputStop")) return -1;
    // Success is 0 here, whereas Audio_StreamFree answers 1; both use -1 for a refused or failed
    // call.
    return Audio_CheckError(ZDAL_InputStop(handle)) == kZdalOk ? 0 : -1;
}
