// Sound assets and buffer sounds of the audio engine: made from the sound chunk's descriptions
// and from script buffers, their OpenAL buffers prepared and freed by audio group, stream assets,
// and the existence and duration queries.
#include "ZDAL/src/ZDAL_Voices.h"
#include "ZDAL/src/ZDAL_VoicesShared.h"

#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Core.h"
#include "ZDAL/src/ZDAL_Device.h"
#include "ZDAL/src/ZDAL_Groups.h"
#include "ZDAL/src/ZDAL_Mixer.h"
#include "ZDAL/src/ZDAL_Stream.h"
#include "ZDAL/src/ZDAL_Tracker.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

using namespace zdal_voices;

// ---------------------------------------------------------------------------------------------
// Sound assets and buffer sounds

namespace {
// Gets a sound ready in one of three ways: decoded whole into an AL buffer, left compressed in
// memory, or loaded into a buffer as a wave image. The file image starts with a four-byte length,
// and the sound's bytes follow it. Sounds that are streamed or have no image yet are left
// untouched.
void Prepare(AudioSound& s) {
    if (!s.fileImage || s.streamed) return;
    std::uint32_t length;
    std::memcpy(&length, s.fileImage, 4);
    const std::uint8_t* data = s.fileImage + 4;
    if (s.decompressOnLoad) {
        // This points into the file image and is no copy, so the block given to
        // ZDAL_AudioSetGroupData has to outlive its use here.
        s.decodeData = data;
        s.decodeLength = static_cast<std::int32_t>(std::min<std::uint32_t>(length, INT32_MAX));
        ZDAL_Log(kZdalLogInfo, "Decoding %s...\n", s.name.c_str());
        std::unique_ptr<DecodedImage> image = DecodeVorbisImage(data, length);
        if (!image) {
            // A name of 0 still counts as unprepared, so a later Voices_PrepareSound tries again.
            s.bufferName = 0;
            return;
        }
        std::uint32_t name = 0;
        zdalGenBuffers(1, &name);
        ZDAL_CHECK("Generating buffer");
        zdalBufferData(name, static_cast<std::uint32_t>(image->chunk->format), image->chunk->data,
                       image->chunk->written, image->chunk->rate);
        // If buffering fails, the decoded samples are still this function's to release, along with
        // the new name. On success they are not freed here; the buffer is flagged instead.
        if (ZDAL_CHECK("Buffering data") != 0) {
            zdalDeleteBuffers(1, &name);
            Zdal_Free(image->chunk->data);
            s.bufferName = 0;
            return;
        }
        zdalBufferOwnData(name);
        ZDAL_CHECK("Flagging buffer");
        s.bufferName = static_cast<std::int32_t>(name);
    } else if (s.compressed) {
        // No AL buffer is made on this path. Only the place and size of the encoded bytes are
        // recorded, with the length held to what a signed 32-bit field can take.
        s.decodeData = data;
        s.decodeLength = static_cast<std::int32_t>(std::min<std::uint32_t>(length, INT32_MAX));
    } else {
        const std::uint32_t name = CreateBufferFromWaveImage(data, length);
        if (ZDAL_CHECK("Creating buffer from image") != 0 || name == 0)
            ZDAL_Log(kZdalLogError, "Error: Failed to create AL buffer from file image\n");
        else
            s.bufferName = static_cast<std::int32_t>(name);
    }
}

// Names of 0 and -1 both mean no buffer, so the sign is tested before the cast, which would turn
// -1 into 4294967295. Setting -1 after the delete makes a second call do nothing.
void FreeALBuffer(AudioSound& s) {
    if (s.bufferName > 0 && zdalIsBuffer(static_cast<std::uint32_t>(s.bufferName))) {
        const std::uint32_t name = static_cast<std::uint32_t>(s.bufferName);
        zdalDeleteBuffers(1, &name);
        ZDAL_CHECK("Deleting buffer");
        s.bufferName = -1;
    }
}
} // namespace

// Registers a sound from its description without touching its data. The id handed back is the
// index in the asset table, and the file image arrives later through ZDAL_AudioSetGroupData.
int ZDAL_AudioCreate(const AudioSoundDescription* d, std::int32_t* id) {
    if (!d || !id) return NullArgument();
    auto s = std::make_unique<AudioSound>();
    s->name = d->name ? d->name : "";
    if (d->fileName) s->fileName = d->fileName;
    GainRamp_Init(&s->gain, d->gain);
    s->groupId = d->groupId;
    s->groupIndex = d->groupIndex;
    s->duration = d->duration;
    // Kinds 1 to 99 and kind 100 are streamed and compressed, 102 is compressed in memory, 103 is
    // decoded on load and 104 is a placeholder. Other values, such as 0, leave these flags as they
    // were, which leads Prepare to the wave image path.
    const int k = d->kind;
    if (k < 100) {
        s->streamed = s->compressed = k > 0;
    } else if (k == 100) {
        s->streamed = s->compressed = true;
    } else if (k == 102) {
        s->compressed = true;
    } else if (k == 103) {
        s->compressed = s->decompressOnLoad = true;
    } else if (k == 104) {
        s->placeholder = true;
    }
    Tables& t = T();
    int index = -1;
    for (std::size_t i = 0; i < t.assets.size(); ++i)
        if (!t.assets[i]) {
            index = static_cast<int>(i);
            break;
        }
    // The names table runs parallel to the assets, and a slot is taken only if both are empty. A
    // name left in the first empty slot makes the call fail.
    if (index >= 0 && !t.names[index].empty())
        return ZDAL_SetLastError(kZdalFailed, "Audio index already contains asset data\n");
    if (index < 0) {
        if (t.assets.size() >= 100000)
            return ZDAL_SetLastError(kZdalFailed, "Audio index already contains asset data\n");
        index = static_cast<int>(t.assets.size());
        t.assets.emplace_back();
        t.names.emplace_back();
    }
    t.names[index] = s->name;
    t.nameMap.emplace(s->name, index);
    // The group is copied out first because s is null once it has been moved into the table.
    const std::int32_t group = s->groupId;
    t.assets[index] = std::move(s);
    AudioGroup_AddMember(group, index);
    *id = index;
    return kZdalOk;
}

int ZDAL_AudioSetGroupData(std::int32_t groupId, std::int32_t groupIndex, const void* block) {
    for (auto& a : T().assets)
        if (a && a->groupId == groupId && a->groupIndex == groupIndex) {
            // The old buffer was made from the previous image, so it goes before the pointer is
            // replaced. With a null block, Prepare returns early and no new buffer is made.
            FreeALBuffer(*a);
            a->fileImage = static_cast<const std::uint8_t*>(block);
            // Before start-up there is no context to make buffers in: ZDAL_Init prepares group 0.
            if (ZDAL_IsInitialised() && AudioGroup_IsLoaded(groupId)) Prepare(*a);
            return kZdalOk;
        }
    return ZDAL_SetLastError(kZdalNoSuchHandle,
                             "An audio asset from the given audio group with the given index could not be found\n");
}

// Collects the ids into a list of its own, in ascending order, so callers can work on the assets
// without holding on to the table.
std::vector<std::int32_t> Voices_GroupAssets(std::int32_t groupId) {
    std::vector<std::int32_t> ids;
    const auto& assets = T().assets;
    for (std::size_t i = 0; i < assets.size(); ++i)
        if (assets[i] && assets[i]->groupId == groupId) ids.push_back(static_cast<std::int32_t>(i));
    return ids;
}

// Ids outside the table and empty slots are ignored. A sound that already has a buffer is skipped,
// since preparing it again would overwrite the name and lose the first buffer.
void Voices_PrepareSound(std::int32_t soundId) {
    auto& assets = T().assets;
    if (soundId >= 0 && soundId < static_cast<std::int32_t>(assets.size()) && assets[soundId] &&
        assets[soundId]->bufferName <= 0)
        Prepare(*assets[soundId]);
}

void Voices_PrepareGroup(std::int32_t groupId) {
    for (std::int32_t id : Voices_GroupAssets(groupId)) Voices_PrepareSound(id);
}

// Only the buffers go. The file images stay attached, so Voices_PrepareGroup can build the buffers
// again.
void Voices_FreeGroupBuffers(std::int32_t groupId) {
    for (std::int32_t id : Voices_GroupAssets(groupId)) FreeALBuffer(*T().assets[id]);
}

void Voices_StopGroup(std::int32_t groupId) {
    for (auto& v : T().voices)
        if (v->active && !v->stopping)
            if (AudioSound* s = ZDAL_FindSound(v->soundId); s && s->groupId == groupId) StopNoise(*v, false);
}

// A voice that is still stopping counts as sound here, although Voices_StopGroup skips it. The
// group is silent only when no active voice belongs to it.
bool ZDAL_GroupIsSilent(std::int32_t groupId) {
    for (auto& v : T().voices)
        if (v->active)
            if (AudioSound* s = ZDAL_FindSound(v->soundId); s && s->groupId == groupId) return false;
    return true;
}

// Sample type 1 means 8-bit and anything else 16-bit; layout 1 means stereo and anything else
// mono. The id is the slot index plus kZdalBufferSoundBase, and freed slots are reused, so an old
// id can come to name a newer sound.
int ZDAL_BufferSoundCreate(const void* data, std::int32_t scriptBuffer, int sampleType, int rate, std::int64_t offset,
                           std::int64_t length, int layout, std::int32_t* id) {
    if (!id) return NullArgument();
    Tables& t = T();
    int index = -1;
    for (std::size_t i = 0; i < t.bufferSounds.size(); ++i)
        if (!t.bufferSounds[i]) {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0) {
        index = static_cast<int>(t.bufferSounds.size());
        t.bufferSounds.emplace_back();
    }
    auto s = std::make_unique<AudioSound>();
    std::uint32_t name = 0;
    zdalGenBuffers(1, &name);
    if (ZDAL_CHECK("Generating buffer") != 0 || name == 0)
        return ZDAL_SetLastError(kZdalFailed, "Failed to generate an audio buffer for a buffer sound\n");
    const bool eight = sampleType == 1, stereo = layout == 1;
    const std::uint32_t format =
        eight ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8) : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    const int channels = stereo ? 2 : 1, bytes = eight ? 1 : 2;
    // The source layer keeps whole frames only: a trailing partial frame is not sound.
    const std::int64_t usable = length > 0 ? length - length % (channels * bytes) : length;
    // Null data is passed on as null, without the offset added, and is refused below. A negative
    // rate becomes 0, as the cast would otherwise make it huge.
    zdalBufferData(name, format, data ? static_cast<const std::uint8_t*>(data) + offset : nullptr, usable,
                   static_cast<std::uint32_t>(std::max(rate, 0)));
    if (ZDAL_CHECK("Buffering data") != 0 || !data || rate <= 0) {
        zdalDeleteBuffers(1, &name);
        return ZDAL_SetLastError(kZdalFailed, "Failed to buffer the given data\n");
    }
    s->bufferName = static_cast<std::int32_t>(name);
    s->channels = channels;
    s->sampleRate = rate;
    // The integer division drops a partial frame before the conversion: 176402 bytes of 16-bit
    // stereo at 44100 give 44100 frames, exactly one second.
    s->duration = static_cast<double>(length / (channels * bytes)) / rate;
    s->scriptBuffer = scriptBuffer;
    s->name = "buffer sound: " + std::to_string(kZdalBufferSoundBase + index);
    t.bufferSounds[index] = std::move(s);
    *id = kZdalBufferSoundBase + index;
    return kZdalOk;
}

int ZDAL_BufferSoundFree(std::int32_t id, std::int32_t* scriptBuffer) {
    if (!scriptBuffer) return NullArgument();
    Tables& t = T();
    const int index = id - kZdalBufferSoundBase;
    if (index < 0 || index >= static_cast<int>(t.bufferSounds.size()) || !t.bufferSounds[index])
        return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing buffer sound\n");
    // Voices stop before the buffer is deleted and the slot emptied, so that none is left playing
    // from either.
    for (auto& v : t.voices)
        if (v->soundId == id) StopNoise(*v, true);
    *scriptBuffer = t.bufferSounds[index]->scriptBuffer;
    FreeALBuffer(*t.bufferSounds[index]);
    t.bufferSounds[index].reset();
    return kZdalOk;
}

int ZDAL_AudioExists(std::int32_t id, bool* exists) {
    if (!exists) return NullArgument();
    // Voice ids lie at or above kZdalFirstVoiceId. A voice exists only while it plays, but an
    // asset exists as long as it can be found.
    if (id >= kZdalFirstVoiceId) {
        AudioNoise* v = FindVoice(id);
        *exists = v && NoiseIsPlaying(*v);
    } else {
        *exists = ZDAL_FindSound(id) != nullptr;
    }
    return kZdalOk;
}

// A voice id is first resolved to its sound, so the answer is the length of the whole sound and
// not the time the voice has left.
int ZDAL_AudioGetDuration(std::int32_t id, float* seconds) {
    if (!seconds) return NullArgument();
    std::int32_t sound = id;
    if (id >= kZdalFirstVoiceId) {
        AudioNoise* v = FindVoice(id);
        if (!v) return NoVoice();
        sound = v->soundId;
    }
    AudioSound* s = ZDAL_FindSound(sound);
    if (!s) return NoAsset();
    *seconds = static_cast<float>(s->duration);
    return kZdalOk;
}

int ZDAL_StreamCreate(const char* path, bool compressed, std::int32_t* id) {
    if (!id || !path) return NullArgument();
    Tables& t = T();
    auto s = std::make_unique<AudioSound>();
    s->streamed = true;
    s->compressed = compressed;
    s->name = s->fileName = path;
    s->channels = 1;
    StreamInfo info;
    // The file is read here only for its format and length. If that fails the stream is still
    // created, with one channel and the default duration and rate.
    const bool known = compressed ? ReadVorbisFileInfo(s->fileName, &info) : ReadWavFileInfo(s->fileName, &info);
    if (known) {
        s->duration = info.duration;
        s->sampleRate = info.sampleRate;
        s->channels = info.channels;
    }
    std::size_t index = 0;
    while (index < t.streams.size() && t.streams[index]) ++index;
    if (index == t.streams.size()) t.streams.emplace_back();
    t.streams[index] = std::move(s);
    *id = kZdalStreamBase + static_cast<std::int32_t>(index);
    return kZdalOk;
}

int ZDAL_StreamFree(std::int32_t id) {
    Tables& t = T();
    const std::int32_t index = id - kZdalStreamBase;
    if (index < 0 || index >= static_cast<std::int32_t>(t.streams.size()) || !t.streams[index])
        return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio stream\n");
    // Active voices are stopped first because the sound they refer to is destroyed just below.
    for (auto& v : t.voices)
        if (v->active && v->soundId == id) StopNoise(*v, true);
    t.streams[index].reset();
    return kZdalOk;
}
