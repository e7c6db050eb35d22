// The audio_* built-ins: playing sounds (plain, at a position, on an emitter, from a struct), the
// sounds, voices, emitters, listeners, audio groups and sync groups, buffer sounds, play queues
// and streams, recording, the engine's settings and the deprecated music calls. Each reads its
// arguments, calls one guarded operation of Audio_Interface.h (or Audio_Bus.h) and stores the
// result.
//
// Sections:
//   Argument readers      sounds, fade times and the optional play values
//   Playing               the four play built-ins
//   Thin wrappers         sounds and voices, emitters, listeners, audio groups, sync groups, buffer
//                         sounds, queues, streams, recording, the engine's settings, music
//   Buses and effects     the bus and effect structs' built-ins
//   Registration          Function_Sound_Register, in registration order
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sound/Audio_Bus.h"
#include "Files/Sound/Audio_Interface.h"

namespace {

// The old value is released first, because the result may already hold something that needs it;
// the Init call then stores the new value.
void Result_Int32(RValue& result, std::int32_t n) {
    result.Release();
    result.InitInt32(n);
}
// The index is stored as given, so a caller whose operation can answer "none" has to test for that
// first, as audio_sound_get_asset does.
void Result_Ref(RValue& result, std::uint32_t type, std::int32_t index) {
    result.Release();
    result.InitRef(type, index);
}

// A sound argument read strictly: a number or a sound reference; anything else is a type error.
std::int32_t SoundArg(RValue* args, int index) {
    return Arg_GetRefIndexValidated(args, index, REFTYPE_SOUND, nullptr, true, false);
}
// The count is tested before the argument is read, so args is not touched past its end. An
// explicit undefined counts as not given.
bool Given(int argc, RValue* args, int index) {
    return argc > index && args[index].Kind() != VALUE_UNDEFINED;
}
// A fade time: read only when given and not undefined.
std::int32_t FadeArg(int argc, RValue* args, int index) {
    // A missing fade time becomes 0.
    return Given(argc, args, index) ? Arg_GetInt32(args, index) : 0;
}

// The optional gain, offset, pitch and listener mask from `first` on, read from the last given
// one down, and only when the call has between one and four of them.
void ReadOptional(AudioPlayParams& p, int argc, RValue* args, int first) {
    // With more than four optional arguments none of them is read, not even the first four. For
    // audio_play_sound, where first is 3, counts of 4 to 7 are accepted.
    if (argc <= first || argc > first + 4) return;
    for (int k = argc - 1; k >= first; --k) {
        // An undefined argument keeps the value already in p, so a script can pass undefined for
        // the gain and still set the pitch.
        if (args[k].Kind() == VALUE_UNDEFINED) continue;
        // The distance from first picks the field: with first 3 and 6 arguments, argument 5 is the
        // pitch, 4 the offset and 3 the gain.
        switch (k - first) {
            case 3:
                p.listenerMask = Arg_GetUInt32(args, k);
                break;
            case 2:
                p.pitch = AudioPlay_Pitch(Arg_GetReal(args, k));
                break;
            case 1:
                p.offset = AudioPlay_Offset(Arg_GetReal(args, k));
                break;
            // k does not go below first, so the default case is distance 0, the gain.
            default:
                p.gain = AudioPlay_Gain(Arg_GetReal(args, k));
                break;
        }
    }
}

QF_BUILTIN(F_AudioPlaySound) {
    if (argc < 3) {
        Error_Report("audio_play_sound requires at least 3 arguments");
        return;
    }
    // The mode is left at its default here; the positional call sets it to 1 and the emitter call
    // to 2.
    AudioPlayParams p;
    p.sound = SoundArg(args, 0);
    p.priority = Arg_GetReal(args, 1);
    p.loop = Arg_GetBool(args, 2);
    ReadOptional(p, argc, args, 3);
    Result_Number(result, Audio_SoundPlay(p));
}

QF_BUILTIN(F_AudioPlaySoundAt) {
    if (argc < 9) {
        Error_Report("audio_play_sound_at requires at least 9 arguments");
        return;
    }
    AudioPlayParams p;
    // Mode 1 goes together with the position and the three falloff values read below.
    p.mode = 1;
    p.sound = SoundArg(args, 0);
    p.x = static_cast<float>(Arg_GetReal(args, 1));
    p.y = static_cast<float>(Arg_GetReal(args, 2));
    p.z = static_cast<float>(Arg_GetReal(args, 3));
    p.falloffReference = static_cast<float>(Arg_GetReal(args, 4));
    p.falloffMax = static_cast<float>(Arg_GetReal(args, 5));
    p.falloffFactor = static_cast<float>(Arg_GetReal(args, 6));
    // Loop comes before priority here and in the emitter call, the reverse of audio_play_sound.
    p.loop = Arg_GetBool(args, 7);
    p.priority = Arg_GetReal(args, 8);
    ReadOptional(p, argc, args, 9);
    Result_Number(result, Audio_SoundPlay(p));
}

QF_BUILTIN(F_AudioPlaySoundOn) {
    if (argc < 4) {
        Error_Report("audio_play_sound_on requires at least 4 arguments");
        return;
    }
    AudioPlayParams p;
    p.mode = 2;
    // The emitter comes first, so the sound is argument 1 here instead of 0.
    p.emitter = Arg_GetInt32(args, 0);
    p.sound = SoundArg(args, 1);
    p.loop = Arg_GetBool(args, 2);
    p.priority = Arg_GetReal(args, 3);
    // The emitter's mask has to be set before ReadOptional runs, so that a mask given in the call
    // replaces it. An unknown emitter leaves the default mask, and its id is still passed on to
    // the play operation.
    if (Audio_EmitterExists(p.emitter))
        p.listenerMask = static_cast<std::uint32_t>(Audio_EmitterGetListenerMask(p.emitter));
    ReadOptional(p, argc, args, 4);
    Result_Number(result, Audio_SoundPlay(p));
}

// A member of a struct: false when absent.
bool Member(ZDObjectBase* object, const char* name, RValue& out) {
    // The lookup writes to out in either case, so callers must look at the returned flag before
    // they use the value. A member set to undefined counts as absent.
    Object_GetPropertyByName(object, &out, name);
    return out.Kind() != VALUE_UNSET && out.Kind() != VALUE_UNDEFINED;
}
double MemberReal(const RValue& v) {
    return v.AsReal();
}

// Reads the same settings as the other play calls, but by name, so their order does not matter and
// each absent member keeps its default. Nothing is played until all members have been read.
QF_BUILTIN(F_AudioPlaySoundExt) {
    if (argc < 1 || args[0].Kind() != VALUE_OBJECT || !args[0].pObject) {
        Error_Report("Error: audio_play_sound_ext -> argument must be a struct");
        return;
    }
    ZDObjectBase* s = args[0].pObject;
    AudioPlayParams p;
    RValue v;
    // The members go through the value's own conversions, not the argument readers that the other
    // play calls use.
    if (Member(s, "sound", v)) p.sound = v.AsInt32();
    if (Member(s, "priority", v)) p.priority = MemberReal(v);
    if (Member(s, "loop", v)) p.loop = v.AsBool();
    if (Member(s, "gain", v)) p.gain = AudioPlay_Gain(MemberReal(v));
    if (Member(s, "offset", v)) p.offset = AudioPlay_Offset(MemberReal(v));
    if (Member(s, "pitch", v)) p.pitch = AudioPlay_Pitch(MemberReal(v));
    // An emitter takes precedence: the position is looked up only when no emitter is given, so a
    // struct with both plays on the emitter.
    if (Member(s, "emitter", v)) {
        p.mode = 2;
        p.emitter = v.AsInt32();
        if (Audio_EmitterExists(p.emitter))
            p.listenerMask = static_cast<std::uint32_t>(Audio_EmitterGetListenerMask(p.emitter));
    } else if (Member(s, "position", v)) {
        p.mode = 1;
        // Only a struct is read for its members; any other value places the sound at the defaults.
        if (v.Kind() == VALUE_OBJECT && v.pObject) {
            ZDObjectBase* pos = v.pObject;
            // The members go into a value of their own, because v still holds the position struct
            // that pos points to.
            RValue m;
            if (Member(pos, "x", m)) p.x = static_cast<float>(MemberReal(m));
            if (Member(pos, "y", m)) p.y = static_cast<float>(MemberReal(m));
            if (Member(pos, "z", m)) p.z = static_cast<float>(MemberReal(m));
            if (Member(pos, "falloff_ref", m)) p.falloffReference = static_cast<float>(MemberReal(m));
            if (Member(pos, "falloff_max", m)) p.falloffMax = static_cast<float>(MemberReal(m));
            if (Member(pos, "falloff_fac", m)) p.falloffFactor = static_cast<float>(MemberReal(m));
        }
    }
    // Read last so that an explicit mask replaces the one taken from the emitter. The cast keeps
    // the bits: -1 becomes 0xFFFFFFFF.
    if (Member(s, "listener_mask", v)) p.listenerMask = static_cast<std::uint32_t>(v.AsInt32());
    Result_Number(result, Audio_SoundPlay(p));
}

// The emitter's position (or velocity) component.
double EmitterComponent(int emitter, bool velocity, int component) {
    // The zeros are the answer when the getter writes nothing. The component is used as an index
    // without a check and must be 0, 1 or 2, as the six callers pass it.
    float v[3] = {};
    if (velocity)
        Audio_EmitterGetVelocity(emitter, &v[0], &v[1], &v[2]);
    else
        Audio_EmitterGetPosition(emitter, &v[0], &v[1], &v[2]);
    return v[component];
}

// The ids as int32 elements, or as numbers.
void Result_IntArray(RValue& result, const std::vector<std::int32_t>& ids, bool numbers = false) {
    // The result is released and made undefined before the new array is put in it. An empty list
    // still gives an array, one with no elements.
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        RValue v;
        if (numbers)
            v.InitNumber(ids[i]);
        else
            v.InitInt32(ids[i]);
        // Elements are stored at the position they have in ids, so the order of the list is kept.
        Array_StoreElement(result, v, nullptr, static_cast<int>(i));
    }
}

// Recording in a live wallpaper is an error, reported before the call goes on.
void WallpaperRefusal(const char* name) {
    if (g_RunWallpaperMode) Error_Report("Error :: %s invalid in a Live Wallpaper\n", name);
}

// Leaves the result untouched unless falseResult is set, which is meant for a call whose answer a
// script may test.
void Deprecated(RValue& result, const char* line, bool falseResult) {
    g_DebugConsole->Output("%s", line);
    if (falseResult) Result_Bool(result, false);
}

QF_BUILTIN(F_AudioExists) {
    // Does not go through SoundArg: the last flag of this lookup is true where SoundArg passes
    // false, so the two cannot simply be merged.
    Result_Number(result,
                  Audio_SoundExists(Arg_GetRefIndexValidated(args, 0, REFTYPE_SOUND, nullptr, true, true)) ? 1 : 0);
}
QF_BUILTIN(F_AudioSoundIsPlayable) {
    // Asks the same question as audio_exists and differs only in how the argument is read.
    Result_Number(result, Audio_SoundExists(Arg_GetInt32(args, 0)) ? 1 : 0);
}
QF_BUILTIN(F_AudioIsPlaying) {
    // The answer is the number 1 or 0, as in the neighbouring queries, while audio_sound_get_loop
    // returns a real bool. Changing one to the other changes the type that scripts see.
    Result_Number(result, Audio_SoundIsPlaying(Arg_GetInt32(args, 0)) ? 1 : 0);
}
QF_BUILTIN(F_AudioIsPaused) {
    Result_Number(result, Audio_SoundIsPaused(Arg_GetInt32(args, 0)) ? 1 : 0);
}
QF_BUILTIN(F_AudioGetName) {
    Result_String(result, Audio_SoundGetName(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGetType) {
    Result_Number(result, Audio_SoundGetType(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundLength) {
    Result_Number(result, Audio_SoundGetDuration(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundGetGain) {
    Result_Number(result, Audio_SoundGetGain(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundGetPitch) {
    Result_Number(result, Audio_SoundGetPitch(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundGetTrackPosition) {
    Result_Number(result, Audio_SoundGetPlaybackPosition(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundSetTrackPosition) {
    // The position is read as a float, whereas the loop points further down are read as reals.
    Audio_SoundSetPlaybackPosition(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}
QF_BUILTIN(F_AudioSoundGain) {
    // The third argument is the optional fade time; without it the fade is 0.
    Audio_SoundSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), FadeArg(argc, args, 2));
}
QF_BUILTIN(F_AudioSoundPitch) {
    Audio_SoundSetPitch(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1));
}
QF_BUILTIN(F_AudioSoundGetListenerMask) {
    // The mask comes back as a signed number: with the top bit alone set, a script sees
    // -2147483648.
    Result_Int32(result, Audio_SoundGetListenerMask(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundSetListenerMask) {
    // Reading the mask as unsigned accepts values up to 0xFFFFFFFF; the cast then keeps the bits,
    // so that value is passed on as -1.
    Audio_SoundSetListenerMask(Arg_GetInt32(args, 0), static_cast<std::int32_t>(Arg_GetUInt32(args, 1)));
}
QF_BUILTIN(F_AudioSoundGetAsset) {
    const std::int32_t asset = Audio_SoundGetIdFromVoice(Arg_GetInt32(args, 0));
    // When no sound belongs to the voice, the result is left as it was, and no reference to index
    // -1 is made.
    if (asset != -1) Result_Ref(result, REFTYPE_SOUND, asset);
}
QF_BUILTIN(F_AudioSoundGetAudioGroup) {
    Result_Int32(result, Audio_SoundGetGroupId(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundLoop) {
    // The sound is read as a plain integer here and in the other wrappers around it; the strict
    // SoundArg is kept for calls that start a sound.
    Audio_LoopSetState(Arg_GetInt32(args, 0), Arg_GetBool(args, 1));
}
QF_BUILTIN(F_AudioSoundGetLoop) {
    Result_Bool(result, Audio_LoopGetState(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundLoopStart) {
    Audio_LoopSetStart(Arg_GetInt32(args, 0), Arg_GetReal(args, 1));
}
QF_BUILTIN(F_AudioSoundLoopEnd) {
    Audio_LoopSetEnd(Arg_GetInt32(args, 0), Arg_GetReal(args, 1));
}
QF_BUILTIN(F_AudioSoundGetLoopStart) {
    Result_Number(result, Audio_LoopGetStart(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSoundGetLoopEnd) {
    Result_Number(result, Audio_LoopGetEnd(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioPauseSound) {
    Audio_SoundPause(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioResumeSound) {
    Audio_SoundResume(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioStopSound) {
    Audio_SoundStop(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioPauseAll) {
    Audio_SoundPauseAll();
}
QF_BUILTIN(F_AudioResumeAll) {
    Audio_SoundResumeAll();
}
QF_BUILTIN(F_AudioStopAll) {
    Audio_SoundStopAll(0);
}
QF_BUILTIN(F_AudioEmitterCreate) {
    // The emitter's id is a plain int32, not a typed reference, and the other emitter calls read
    // it back as an integer.
    Result_Int32(result, Audio_EmitterCreate());
}
QF_BUILTIN(F_AudioEmitterFree) {
    // Nothing is written back to the arguments, so the script's variable keeps the old id;
    // audio_emitter_exists can test it.
    Audio_EmitterFree(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioEmitterExists) {
    Result_Bool(result, Audio_EmitterExists(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioEmitterPosition) {
    Audio_EmitterSetPosition(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}
QF_BUILTIN(F_AudioEmitterVelocity) {
    Audio_EmitterSetVelocity(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}
QF_BUILTIN(F_AudioEmitterGetX) {
    // Each of the six component calls fetches the whole vector and keeps one part, so reading x, y
    // and z takes three fetches.
    Result_Number(result, EmitterComponent(Arg_GetInt32(args, 0), false, 0));
}
QF_BUILTIN(F_AudioEmitterGetY) {
    Result_Number(result, EmitterComponent(Arg_GetInt32(args, 0), false, 1));
}
QF_BUILTIN(F_AudioEmitterGetZ) {
    Result_Number(result, EmitterComponent(Arg_GetInt32(args, 0), false, 2));
}
QF_BUILTIN(F_AudioEmitterGetVx) {
    Result_Number(result, EmitterComponent(Arg_GetInt32(args, 0), true, 0));
}
QF_BUILTIN(F_AudioEmitterGetVy) {
    Result_Number(result, EmitterComponent(Arg_GetInt32(args, 0), true, 1));
}
QF_BUILTIN(F_AudioEmitterGetVz) {
    Result_Number(result, EmitterComponent(Arg_GetInt32(args, 0), true, 2));
}
QF_BUILTIN(F_AudioEmitterFalloff) {
    Audio_EmitterSetFalloff(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}
QF_BUILTIN(F_AudioEmitterGain) {
    // The fade time works as for sounds and groups: left out or undefined, it is 0.
    Audio_EmitterSetGain(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), FadeArg(argc, args, 2));
}
QF_BUILTIN(F_AudioEmitterGetGain) {
    Result_Number(result, Audio_EmitterGetGain(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioEmitterGetPitch) {
    Result_Number(result, Audio_EmitterGetPitch(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioEmitterPitch) {
    Audio_EmitterSetPitch(Arg_GetInt32(args, 0), Arg_GetReal(args, 1));
}
QF_BUILTIN(F_AudioEmitterGetListenerMask) {
    // Signed like a sound's mask; this is also the value that the play calls copy when a sound
    // starts on an emitter.
    Result_Int32(result, Audio_EmitterGetListenerMask(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioEmitterSetListenerMask) {
    Audio_EmitterSetListenerMask(Arg_GetInt32(args, 0), static_cast<std::int32_t>(Arg_GetUInt32(args, 1)));
}
QF_BUILTIN(F_AudioFalloffSetModel) {
    Audio_EngineSetFalloffModel(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioListenerPosition) {
    // The calls without a listener argument work on listener 0.
    Audio_ListenerSetPosition(0, Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2));
}
QF_BUILTIN(F_AudioListenerVelocity) {
    Audio_ListenerSetVelocity(0, Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2));
}
QF_BUILTIN(F_AudioListenerOrientation) {
    // Six numbers in script order, two groups of three; the variant with a listener index takes
    // the same six, moved up by one.
    Audio_ListenerSetOrientation(0, Arg_GetReal(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                                 Arg_GetReal(args, 3), Arg_GetReal(args, 4), Arg_GetReal(args, 5));
}
QF_BUILTIN(F_AudioListenerSetPosition) {
    // The listener index comes first, so every coordinate sits one place later than in
    // audio_listener_position.
    Audio_ListenerSetPosition(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}
QF_BUILTIN(F_AudioListenerSetVelocity) {
    Audio_ListenerSetVelocity(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}
QF_BUILTIN(F_AudioListenerSetOrientation) {
    Audio_ListenerSetOrientation(Arg_GetInt32(args, 0), Arg_GetReal(args, 1), Arg_GetReal(args, 2),
                                 Arg_GetReal(args, 3), Arg_GetReal(args, 4), Arg_GetReal(args, 5),
                                 Arg_GetReal(args, 6));
}
QF_BUILTIN(F_AudioListenerGetData) {
    // Returned as an int32, whereas audio_get_listener_info returns a number; keep the two apart
    // when changing either.
    Result_Int32(result, Audio_ListenerGetData(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGetListenerCount) {
    Result_Number(result, Audio_ListenerGetCount());
}
QF_BUILTIN(F_AudioGetListenerInfo) {
    Result_Number(result, Audio_ListenerGetInfo(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGetListenerMask) {
    Result_Int32(result, Audio_ListenerGetGlobalMask());
}
QF_BUILTIN(F_AudioSetListenerMask) {
    // Sets the global mask, which is separate from the masks of single sounds and emitters; the
    // bits are kept as in those setters.
    Audio_ListenerSetGlobalMask(static_cast<std::int32_t>(Arg_GetUInt32(args, 0)));
}
QF_BUILTIN(F_AudioMasterGain) {
    // Changes the gain of listener 0 alone; audio_set_master_gain takes the listener as its first
    // argument.
    Audio_ListenerSetGain(0, static_cast<float>(Arg_GetReal(args, 0)));
}
QF_BUILTIN(F_AudioSetMasterGain) {
    Audio_ListenerSetGain(Arg_GetInt32(args, 0), static_cast<float>(Arg_GetReal(args, 1)));
}
QF_BUILTIN(F_AudioGetMasterGain) {
    Result_Number(result, Audio_ListenerGetGain(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGroupLoad) {
    // The bool is the operation's own answer to the request; audio_group_is_loaded and
    // audio_group_load_progress are the calls that follow the loading.
    Result_Bool(result, Audio_GroupLoad(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGroupUnload) {
    Result_Bool(result, Audio_GroupUnload(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGroupIsLoaded) {
    Result_Bool(result, Audio_GroupIsLoaded(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGroupLoadProgress) {
    Result_Number(result, Audio_GroupGetLoadProgress(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGroupName) {
    Result_String(result, Audio_GroupGetName(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGroupGetGain) {
    Result_Number(result, Audio_GroupGetGain(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGroupSetGain) {
    Audio_GroupSetGain(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), FadeArg(argc, args, 2));
}
QF_BUILTIN(F_AudioGroupStopAll) {
    Audio_GroupStopAll(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioGroupGetAssets) {
    // The asset ids are returned as int32 elements, not as sound references.
    Result_IntArray(result, Audio_GroupGetAssetIds(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioCreateSyncGroup) {
    // The flag is read as an integer and only values above 0 count as true, so -1 means false
    // here.
    Result_Int32(result, Audio_SyncGroupCreate(Arg_GetInt32(args, 0) > 0));
}
QF_BUILTIN(F_AudioDestroySyncGroup) {
    Audio_SyncGroupFree(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioPlayInSyncGroup) {
    // The sound is read strictly, as in the play calls, so a value that is neither a number nor a
    // sound reference is a type error.
    Result_Int32(result, Audio_SyncGroupAddSound(Arg_GetInt32(args, 0), SoundArg(args, 1)));
}
QF_BUILTIN(F_AudioStartSyncGroup) {
    Audio_SyncGroupPlay(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioStopSyncGroup) {
    Audio_SyncGroupStop(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioPauseSyncGroup) {
    Audio_SyncGroupPause(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioResumeSyncGroup) {
    Audio_SyncGroupResume(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioSyncGroupIsPlaying) {
    Result_Bool(result, Audio_SyncGroupIsPlaying(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSyncGroupIsPaused) {
    Result_Bool(result, Audio_SyncGroupIsPaused(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSyncGroupGetTrackPos) {
    Result_Number(result, Audio_SyncGroupGetPlaybackPosition(Arg_GetInt32(args, 0)));
}
// Does nothing and leaves the result untouched; the entry keeps the name callable from scripts.
QF_BUILTIN(F_AudioSyncGroupDebug) {}
QF_BUILTIN(F_AudioCreateBufferSound) {
    // The result is typed as a sound reference, so it passes the strict check of SoundArg and can
    // be handed to the play calls. Arguments 3 and 4 are read as 64-bit values and are not cut to
    // 32 bits.
    Result_Ref(result, REFTYPE_SOUND,
               Audio_BufferSoundCreate(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                                       Arg_GetInt64(args, 3), Arg_GetInt64(args, 4), Arg_GetInt32(args, 5)));
}
QF_BUILTIN(F_AudioFreeBufferSound) {
    Result_Bool(result, Audio_BufferSoundFree(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioCreatePlayQueue) {
    // The queue comes back as a plain int32, unlike buffer sounds and streams, which come back as
    // sound references.
    Result_Int32(result, Audio_QueueCreate(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), true));
}
QF_BUILTIN(F_AudioQueueSound) {
    // The last two arguments are read in 64 bits, like their counterparts in
    // audio_create_buffer_sound.
    Result_Int32(result, Audio_QueueBuffer(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt64(args, 2),
                                           Arg_GetInt64(args, 3)));
}
QF_BUILTIN(F_AudioFreePlayQueue) {
    Result_Bool(result, Audio_QueueFree(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioCreateStream) {
    // A stream is handed out as a sound reference too, so the play calls accept it.
    Result_Ref(result, REFTYPE_SOUND, Audio_StreamCreate(Arg_GetString(args, 0)));
}
QF_BUILTIN(F_AudioDestroyStream) {
    Result_Number(result, Audio_StreamFree(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioGetRecorderCount) {
    // The live wallpaper has no recording: no device is asked.
    Result_Int32(result, g_RunWallpaperMode ? 0 : Audio_InputGetCount());
}
QF_BUILTIN(F_AudioGetRecorderInfo) {
    // The refusal comes before the device is asked, so an error that leaves as an exception keeps
    // the operation from running.
    WallpaperRefusal("audio_get_recorder_info");
    // The information is returned as a reference to a DS map.
    Result_Ref(result, REFTYPE_DS_MAP, Audio_InputGetInfo(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioStartRecording) {
    WallpaperRefusal("audio_start_recording");
    Result_Int32(result, Audio_InputStart(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioStopRecording) {
    WallpaperRefusal("audio_stop_recording");
    Result_Int32(result, Audio_InputStop(Arg_GetInt32(args, 0)));
}
QF_BUILTIN(F_AudioSystem) {
    // A constant that does not ask the engine; audio_system_is_available is the call that does.
    Result_Int32(result, 1);
}
QF_BUILTIN(F_AudioSystemIsAvailable) {
    Result_Bool(result, Audio_EngineIsAvailable());
}
QF_BUILTIN(F_AudioSystemIsInitialised) {
    // Also a constant, so it tells a script nothing about the engine's actual state.
    Result_Bool(result, true);
}
QF_BUILTIN(F_AudioChannelNum) {
    Audio_EngineSetNumVoices(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_AudioDebug) {
    Audio_EngineSetDebugMode(Arg_GetBool(args, 0));
}
QF_BUILTIN(F_AudioThrowOnError) {
    Audio_SetThrowOnError(Arg_GetBool(args, 0));
}
QF_BUILTIN(F_DbToLin) {
    Result_Number(result, Audio_DbToLin(Arg_GetReal(args, 0)));
}
QF_BUILTIN(F_LinToDb) {
    Result_Number(result, Audio_LinToDb(Arg_GetReal(args, 0)));
}
QF_BUILTIN(F_AudioPlayMusic) {
    // The arguments are not read, so values of any type are accepted and the call just prints its
    // line.
    Deprecated(result, "audio_play_music :: deprecated function\n", false);
}
QF_BUILTIN(F_AudioStopMusic) {
    Deprecated(result, "audio_stop_music :: deprecated function\n", false);
}
QF_BUILTIN(F_AudioPauseMusic) {
    Deprecated(result, "audio_pause_music :: deprecated function\n", false);
}
QF_BUILTIN(F_AudioResumeMusic) {
    Deprecated(result, "audio_resume_music :: deprecated function\n", false);
}
QF_BUILTIN(F_AudioMusicGain) {
    Deprecated(result, "audio_music_gain :: deprecated function\n", false);
}
QF_BUILTIN(F_AudioMusicIsPlaying) {
    // The one music call that asks a question, so it answers false; the others leave the result
    // alone.
    Deprecated(result, "audio_music_is_playing :: deprecated function\n", true);
}

// ---- buses and effects ----

// A bus struct argument; any other value is no bus, which the operations refuse.
AudioBusStruct* BusArg(int argc, RValue* args, int index) {
    if (argc <= index) return nullptr;
    const RValue& v = args[index];
    // All three tests must pass before the cast: the value is an object, its pointer is set and
    // its kind is an audio bus. Casting an ordinary struct would read its memory as a bus.
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_AUDIO_BUS
               ? static_cast<AudioBusStruct*>(v.pObject)
               : nullptr;
}
void Result_Object(RValue& result, ZDObjectBase* object) {
    if (!object) return; // left undefined
    result.Release();
    result.InitObject(object);
}

QF_BUILTIN(F_AudioBusCreate) {
    // If no bus is created, the null object leaves the result undefined.
    Result_Object(result, Audio_BusCreate());
}

QF_BUILTIN(F_AudioEffectCreate) {
    if (argc < 1) {
        Error_Report("audio_effect_create requires at least 1 argument");
        return;
    }
    // The type is required and read first; an object of another kind passed as options, such as a
    // bus, is treated as no options.
    const std::int32_t type = Arg_GetInt32(args, 0);
    // Options that are not a struct are no options.
    ZDObjectBase* options = argc > 1 && args[1].Kind() == VALUE_OBJECT && args[1].pObject &&
                                    args[1].pObject->ObjectKind() == OBJECT_KIND_STRUCT
                                ? args[1].pObject
                                : nullptr;
    Result_Object(result, Audio_EffectStructCreate(type, options));
}

QF_BUILTIN(F_AudioBusGetEmitters) {
    // The ids are stored as numbers here, while audio_group_get_assets stores int32 elements.
    Result_IntArray(result, Audio_BusGetEmitterIds(BusArg(argc, args, 0)), true);
}

QF_BUILTIN(F_AudioBusClearEmitters) {
    Audio_BusClearEmitters(BusArg(argc, args, 0));
}

QF_BUILTIN(F_AudioEmitterBus) {
    // Any second argument that is not a bus struct reaches the operation as a null bus.
    Audio_EmitterSetBus(Arg_GetInt32(args, 0), BusArg(argc, args, 1));
}

QF_BUILTIN(F_AudioEmitterGetBus) {
    // The script gets the bus struct itself, or undefined when the operation returns null.
    Result_Object(result, Audio_EmitterGetBus(Arg_GetInt32(args, 0)));
}

} // namespace

// Registers every built-in from one table, so a new one needs a function above and a row here.
void Function_Sound_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        // The argument count, or -1 for the play calls and audio_effect_create, which check argc
        // themselves and report a call that is too short.
        int argc;
    };
    // In registration order.
    static const Row kRows[] = {
        {"audio_play_sound", F_AudioPlaySound, -1},
        {"audio_play_sound_on", F_AudioPlaySoundOn, -1},
        {"audio_play_sound_at", F_AudioPlaySoundAt, -1},
        {"audio_play_sound_ext", F_AudioPlaySoundExt, 1},
        {"audio_exists", F_AudioExists, 1},
        {"audio_sound_is_playable", F_AudioSoundIsPlayable, 1},
        {"audio_is_playing", F_AudioIsPlaying, 1},
        {"audio_is_paused", F_AudioIsPaused, 1},
        {"audio_get_name", F_AudioGetName, 1},
        {"audio_get_type", F_AudioGetType, 1},
        {"audio_sound_length", F_AudioSoundLength, 1},
        {"audio_sound_get_gain", F_AudioSoundGetGain, 1},
        {"audio_sound_get_pitch", F_AudioSoundGetPitch, 1},
        {"audio_sound_get_track_position", F_AudioSoundGetTrackPosition, 1},
        {"audio_sound_set_track_position", F_AudioSoundSetTrackPosition, 2},
        {"audio_sound_gain", F_AudioSoundGain, 2},
        {"audio_sound_pitch", F_AudioSoundPitch, 2},
        {"audio_sound_get_listener_mask", F_AudioSoundGetListenerMask, 1},
        {"audio_sound_set_listener_mask", F_AudioSoundSetListenerMask, 2},
        {"audio_sound_get_asset", F_AudioSoundGetAsset, 1},
        {"audio_sound_get_audio_group", F_AudioSoundGetAudioGroup, 1},
        {"audio_sound_loop", F_AudioSoundLoop, 2},
        {"audio_sound_get_loop", F_AudioSoundGetLoop, 1},
        {"audio_sound_loop_start", F_AudioSoundLoopStart, 2},
        {"audio_sound_loop_end", F_AudioSoundLoopEnd, 2},
        {"audio_sound_get_loop_start", F_AudioSoundGetLoopStart, 1},
        {"audio_sound_get_loop_end", F_AudioSoundGetLoopEnd, 1},
        {"audio_pause_sound", F_AudioPauseSound, 1},
        {"audio_resume_sound", F_AudioResumeSound, 1},
        {"audio_stop_sound", F_AudioStopSound, 1},
        {"audio_pause_all", F_AudioPauseAll, 0},
        {"audio_resume_all", F_AudioResumeAll, 0},
        {"audio_stop_all", F_AudioStopAll, 0},
        {"audio_emitter_create", F_AudioEmitterCreate, 0},
        {"audio_emitter_free", F_AudioEmitterFree, 1},
        {"audio_emitter_exists", F_AudioEmitterExists, 1},
        {"audio_emitter_position", F_AudioEmitterPosition, 4},
        {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
        {"audio_emitter_get_x", F_AudioEmitterGetX, 1},
        {"audio_emitter_get_y", F_AudioEmitterGetY, 1},
        {"audio_emitter_get_z", F_AudioEmitterGetZ, 1},
        {"audio_emitter_get_vx", F_AudioEmitterGetVx, 1},
        {"audio_emitter_get_vy", F_AudioEmitterGetVy, 1},
        {"audio_emitter_get_vz", F_AudioEmitterGetVz, 1},
        {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
        {"audio_emitter_gain", F_AudioEmitterGain, 2},
        {"audio_emitter_get_gain", F_AudioEmitterGetGain, 1},
        {"audio_emitter_get_pitch", F_AudioEmitterGetPitch, 1},
        {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
        {"audio_emitter_get_listener_mask", F_AudioEmitterGetListenerMask, 1},
        {"audio_emitter_set_listener_mask", F_AudioEmitterSetListenerMask, 2},
        {"audio_bus_create", F_AudioBusCreate, 0},
        {"audio_effect_create", F_AudioEffectCreate, -1},
        {"audio_bus_get_emitters", F_AudioBusGetEmitters, 1},
        {"audio_bus_clear_emitters", F_AudioBusClearEmitters, 1},
        {"audio_emitter_bus", F_AudioEmitterBus, 2},
        {"audio_emitter_get_bus", F_AudioEmitterGetBus, 1},
        {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
        {"audio_listener_position", F_AudioListenerPosition, 3},
        {"audio_listener_velocity", F_AudioListenerVelocity, 3},
        {"audio_listener_orientation", F_AudioListenerOrientation, 6},
        {"audio_listener_set_position", F_AudioListenerSetPosition, 4},
        {"audio_listener_set_velocity", F_AudioListenerSetVelocity, 4},
        {"audio_listener_set_orientation", F_AudioListenerSetOrientation, 7},
        {"audio_listener_get_data", F_AudioListenerGetData, 1},
        {"audio_get_listener_count", F_AudioGetListenerCount, 0},
        {"audio_get_listener_info", F_AudioGetListenerInfo, 1},
        {"audio_get_listener_mask", F_AudioGetListenerMask, 0},
        {"audio_set_listener_mask", F_AudioSetListenerMask, 1},
        {"audio_master_gain", F_AudioMasterGain, 1},
        {"audio_set_master_gain", F_AudioSetMasterGain, 2},
        {"audio_get_master_gain", F_AudioGetMasterGain, 1},
        {"audio_group_load", F_AudioGroupLoad, 1},
        {"audio_group_unload", F_AudioGroupUnload, 1},
        {"audio_group_is_loaded", F_AudioGroupIsLoaded, 1},
        {"audio_group_load_progress", F_AudioGroupLoadProgress, 1},
        {"audio_group_name", F_AudioGroupName, 1},
        {"audio_group_get_gain", F_AudioGroupGetGain, 1},
        {"audio_group_set_gain", F_AudioGroupSetGain, 2},
        {"audio_group_stop_all", F_AudioGroupStopAll, 1},
        {"audio_group_get_assets", F_AudioGroupGetAssets, 1},
        {"audio_create_sync_group", F_AudioCreateSyncGroup, 1},
        {"audio_destroy_sync_group", F_AudioDestroySyncGroup, 1},
        {"audio_play_in_sync_group", F_AudioPlayInSyncGroup, 4},
        {"audio_start_sync_group", F_AudioStartSyncGroup, 1},
        {"audio_stop_sync_group", F_AudioStopSyncGroup, 1},
        {"audio_pause_sync_group", F_AudioPauseSyncGroup, 1},
        {"audio_resume_sync_group", F_AudioResumeSyncGroup, 1},
        {"audio_sync_group_is_playing", F_AudioSyncGroupIsPlaying, 1},
        {"audio_sync_group_is_paused", F_AudioSyncGroupIsPaused, 1},
        {"audio_sync_group_get_track_pos", F_AudioSyncGroupGetTrackPos, 1},
        {"audio_sync_group_debug", F_AudioSyncGroupDebug, 1},
        {"audio_create_buffer_sound", F_AudioCreateBufferSound, 6},
        {"audio_free_buffer_sound", F_AudioFreeBufferSound, 1},
        {"audio_create_play_queue", F_AudioCreatePlayQueue, 3},
        {"audio_queue_sound", F_AudioQueueSound, 4},
        {"audio_free_play_queue", F_AudioFreePlayQueue, 1},
        {"audio_create_stream", F_AudioCreateStream, 1},
        {"audio_destroy_stream", F_AudioDestroyStream, 1},
        {"audio_get_recorder_count", F_AudioGetRecorderCount, 0},
        {"audio_get_recorder_info", F_AudioGetRecorderInfo, 1},
        {"audio_start_recording", F_AudioStartRecording, 1},
        {"audio_stop_recording", F_AudioStopRecording, 1},
        {"audio_system", F_AudioSystem, 0},
        {"audio_system_is_available", F_AudioSystemIsAvailable, 0},
        {"audio_system_is_initialised", F_AudioSystemIsInitialised, 0},
        {"audio_channel_num", F_AudioChannelNum, 1},
        {"audio_debug", F_AudioDebug, 1},
        {"audio_throw_on_error", F_AudioThrowOnError, 1},
        {"db_to_lin", F_DbToLin, 1},
        {"lin_to_db", F_LinToDb, 1},
        {"audio_play_music", F_AudioPlayMusic, 2},
        {"audio_stop_music", F_AudioStopMusic, 0},
        {"audio_pause_music", F_AudioPauseMusic, 0},
        {"audio_resume_music", F_AudioResumeMusic, 0},
        {"audio_music_gain", F_AudioMusicGain, 2},
        {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
    };
    // The last flag is false here, whereas the shader built-ins are registered with true; rows
    // copied between the two need care.
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
}
