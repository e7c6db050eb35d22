// The video player: states 0 made, 1 set up, 2 playing, 5 paused, 8 ending, 9 closed. Frames are
// decoded only when the play clock has passed the current frame's end; frames already behind the
// clock are read on and skipped. A sound track plays through a play queue of the audio engine, fed
// as its packets are read, in pieces of at most 4,096 bytes with at most 16 queued at a time.
#include "Files/Graphics/Video_Player.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_Video.h"
#include "Files/Graphics_API/Video_Decoder.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Sprite/Surface_Table.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kSocialEvent = 70;
constexpr std::size_t kAudioPiece = 4096;
constexpr int kAudioPieces = 16;

// The 16 pieces the sound track plays from. The engine reads a queued piece in place until it has
// played it, and its mixer may still touch one just after the queue is freed: they live as long
// as the program (one video plays at a time). Pieces are taken in turn, so with fewer than 16
// queued the next one has played.
std::array<std::array<std::uint8_t, kAudioPiece>, kAudioPieces> s_pieces{};

// The sound track's way out: a play queue made when the first sound arrives, and its voice.
struct VideoAudioQueue {
    int queue = -1;
    int voice = -1;
    double volume = 1.0;
    int rate = 0, channels = 0;
    int next = 0;
    std::vector<std::uint8_t> pcm; // what the decoder hands over

    bool Playing() const { return voice != -1 && Audio_SoundIsPlaying(voice); }
    // The decoded sound onto the queue; what does not fit in 16 queued pieces is dropped.
    void Feed(VideoDecoder& reader) {
        reader.TakeAudio(pcm);
        if (pcm.empty() || Audio_State() != 1) return;
        for (std::size_t at = 0; at < pcm.size(); at += kAudioPiece) {
            if (queue == -1) queue = Audio_QueueCreate(buffer_s16, rate, channels == 1 ? 0 : 1, false);
            if (queue == -1 || Audio_QueueGetNumBuffers(queue) >= kAudioPieces) return;
            const std::size_t length = std::min(kAudioPiece, pcm.size() - at);
            std::memcpy(s_pieces[next].data(), pcm.data() + at, length);
            if (Audio_QueueMemory(queue, s_pieces[next].data(), std::int64_t(length)) != -1)
                next = (next + 1) % kAudioPieces;
            if (!Playing()) {
                AudioPlayParams play;
                AudioPlayParams_Init(&play);
                play.sound = queue;
                play.priority = 100;
                play.gain = volume;
                voice = Audio_SoundPlay(play);
            }
        }
    }
    void SetVolume(double v) {
        volume = v;
        if (Playing()) Audio_SoundSetGain(voice, float(v), 0);
    }
    ~VideoAudioQueue() {
        if (Playing()) Audio_SoundStop(voice);
        if (queue != -1) Audio_QueueFree(queue);
    }
};

struct VideoPlayer {
    std::atomic<int> state{0};
    std::int64_t duration = 0;
    bool loop = false;
    double appliedVolume = -1;
    double requestedVolume = 1;
    int frameWidth = 1280, frameHeight = 720;
    bool canSeek = false;
    std::unique_ptr<VideoAudioQueue> audio; // with a sound track, from the open to the close
    bool sampleSeen = false;
    std::int64_t frameEnd = 0;
    std::int64_t playClock = 0;
    std::unique_ptr<VideoDecoder> reader;
    bool haveFrame = false;
    VideoDecoder::Frame frame;
};
std::unique_ptr<VideoPlayer> s_player;

void PostEvent(const char* type) {
    AsyncEvent_Post(CreateDsMap(1, "type", 0.0, type), kSocialEvent);
}

} // namespace

int Video_State() {
    return s_player ? s_player->state.load() : -1;
}

std::int64_t Video_PlayClock() {
    return s_player ? s_player->playClock : 0;
}

void Video_Open(const char* path) {
    if (!s_player) {
        s_player = std::make_unique<VideoPlayer>();
    } else if (s_player->state != 9) {
        g_OutputConsole->Output("Please close video player before attempting to play a new one\n");
        return;
    }
    VideoPlayer& p = *s_player;
    p.requestedVolume = 1.0;
    p.appliedVolume = -1;
    auto reader = std::make_unique<VideoDecoder>();
    std::string why;
    if (!reader->Open(path, &why)) {
        g_OutputConsole->Output("Failed to get file video source. Error: %s.\n", why.c_str());
        return;
    }
    p.frameWidth = reader->Width();
    p.frameHeight = reader->Height();
    p.state = 1;
    p.duration = reader->Duration();
    p.canSeek = reader->CanSeek();
    p.audio.reset();
    if (reader->HasAudio()) {
        p.audio = std::make_unique<VideoAudioQueue>();
        p.audio->rate = reader->AudioRate();
        p.audio->channels = reader->AudioChannels();
    }
    p.reader = std::move(reader);
    p.haveFrame = false;
    PostEvent("video_start");
    p.playClock = p.frameEnd = 0;
    p.sampleSeen = false;
    p.state = 2;
}

int Video_Draw(void* pixels, int width, int height) {
    if (!s_player || !s_player->reader) return 0;
    VideoPlayer& p = *s_player;
    if (p.state == 5 || p.playClock < p.frameEnd) return 2;
    // Reads on until a frame ends after the play clock; one restart at most per call, so that a
    // file without frames cannot keep it turning.
    bool restarted = false;
    for (;;) {
        const VideoDecoder::Result r = p.reader->Next(p.frame);
        if (p.audio) p.audio->Feed(*p.reader);
        if (r == VideoDecoder::kError) break;
        if (r == VideoDecoder::kEnd) {
            if (!p.loop) {
                p.state = 8;
                break;
            }
            if (restarted) break;
            restarted = true;
            if (!p.reader->Seek(0)) {
                g_OutputConsole->Output("Failed to reset source reader position. Error: 01.\n");
                break;
            }
            p.playClock = p.frameEnd = 0;
            continue;
        }
        p.sampleSeen = true;
        p.haveFrame = true;
        p.frameEnd = p.frame.time + p.frame.duration;
        if (p.playClock < p.frameEnd) break;
    }
    if (!p.haveFrame) return 2;
    if (!pixels || width != p.reader->Width() || height != p.reader->Height() ||
        p.frame.pixels.size() < std::size_t(width) * std::size_t(height) * 4)
        return 0;
    std::memcpy(pixels, p.frame.pixels.data(), std::size_t(width) * std::size_t(height) * 4);
    return 1;
}

void Video_Step() {
    if (!s_player) return;
    VideoPlayer& p = *s_player;
    // The applied volume stays -1, so the requested one is passed on every frame.
    if (p.requestedVolume != p.appliedVolume && p.audio) p.audio->SetVolume(p.requestedVolume);
    if (p.state == 2 && p.sampleSeen) p.playClock += g_RunFrameTimeDelta * 10;
    if (p.state == 8) {
        p.state = 9;
        p.audio.reset();
        p.reader.reset();
        p.haveFrame = false;
        PostEvent("video_end");
    }
}

void Video_EnableLoop(double loop) {
    if (s_player) s_player->loop = loop > 0.5;
}
bool Video_IsLooping() {
    return s_player && s_player->loop;
}
double Video_GetDuration() {
    return s_player ? double(s_player->duration / 10000) : 0;
}
double Video_GetPosition() {
    return s_player ? double(s_player->frameEnd / 10000) : 0;
}
int Video_GetStatus() {
    const int state = Video_State();
    return state == 1 ? 1 : state == 2 ? 2 : state == 5 ? 3 : 0;
}
int Video_GetStatusFlag() {
    const int state = Video_State();
    return state >= 0 && state != 9 ? 0 : -1;
}
int Video_GetFrameWidth() {
    return s_player ? s_player->frameWidth : 0;
}
int Video_GetFrameHeight() {
    return s_player ? s_player->frameHeight : 0;
}
// 1 without a sound track; with one, its volume while its voice plays, else 0.
double Video_GetVolume() {
    if (!s_player || !s_player->audio) return 1;
    return s_player->audio->Playing() ? s_player->audio->volume : 0;
}
void Video_SetVolume(double volume) {
    if (!s_player || volume == s_player->appliedVolume) return;
    s_player->requestedVolume = volume;
    if (s_player->audio) s_player->audio->SetVolume(volume);
}
void Video_SeekTo(double milliseconds) {
    if (!s_player) return;
    VideoPlayer& p = *s_player;
    if (!p.canSeek || !p.reader) {
        g_OutputConsole->Output("Error seeking video (No capability)\n");
        return;
    }
    if (!p.reader->Seek(static_cast<std::int64_t>(milliseconds * 10000)))
        g_OutputConsole->Output("Error seeking video Error: 01.\n");
}

void Video_InstallHooks() {
    VideoPlayerHooks& h = g_VideoPlayer;
    h.state = &Video_State;
    h.requestState = [](int state) {
        if (s_player) s_player->state = state;
    };
    h.frameWidth = &Video_GetFrameWidth;
    h.frameHeight = &Video_GetFrameHeight;
    h.drawInto = &Video_Draw;
    h.surfaceCreate = [](int width, int height) { return Surface_Create(width, height, -1, 6); };
    // The frame goes in as a buffer's pixels would (the surface is made at the frame's size).
    h.surfaceUpload = [](int surface, const void* pixels, int, int) {
        if (g_BufferSurfaceHooks.upload) g_BufferSurfaceHooks.upload(surface, false, pixels);
    };
    h.surfaceFree = [](int surface) { Surface_Free(surface, false); };
    h.open = &Video_Open;
    h.seekTo = &Video_SeekTo;
    h.setVolume = &Video_SetVolume;
    h.getVolume = [](double* volume) {
        *volume = Video_GetVolume();
        return true;
    };
    h.enableLoop = [](bool loop) { Video_EnableLoop(loop ? 1 : 0); };
    h.isLooping = &Video_IsLooping;
    h.duration = &Video_GetDuration;
    h.position = &Video_GetPosition;
}

namespace {
// The table is constant-initialised, so filling it at start-up is safe in any order.
const bool s_hooksInstalled = (Video_InstallHooks(), true);
} // namespace
