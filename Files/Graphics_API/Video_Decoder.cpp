// The video decoder on libavformat, libavcodec, libswscale and libswresample: packets of the best
// picture stream are decoded and each frame scaled into RGBA at its own size; the best sound
// stream's packets, met on the way, are decoded to 16-bit PCM for the caller to take. Damaged or
// truncated files end the stream early or fail to open; nothing here trusts the file's sizes beyond
// what the libraries checked.
#include "Files/Graphics_API/Video_Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The decoding libraries are opened on the first video, not with the program: they and what
// they need are about ninety shared libraries, which a start that plays no video would load,
// relocate and keep mapped for nothing. Each is opened by the name of the major version the
// program was built against, so a table filled here has the layouts the headers describe.
#define QF_VIDEO_FUNCTIONS(F)                                                                                          \
    F(avutil, av_channel_layout_default)                                                                               \
    F(avutil, av_frame_alloc)                                                                                          \
    F(avutil, av_frame_free)                                                                                           \
    F(avutil, av_frame_unref)                                                                                          \
    F(avutil, av_log_set_level)                                                                                        \
    F(avutil, av_rescale)                                                                                              \
    F(avutil, av_rescale_q)                                                                                            \
    F(avutil, av_strdup)                                                                                               \
    F(avutil, av_strerror)                                                                                             \
    F(avcodec, av_packet_alloc)                                                                                        \
    F(avcodec, av_packet_free)                                                                                         \
    F(avcodec, av_packet_unref)                                                                                        \
    F(avcodec, avcodec_alloc_context3)                                                                                 \
    F(avcodec, avcodec_flush_buffers)                                                                                  \
    F(avcodec, avcodec_free_context)                                                                                   \
    F(avcodec, avcodec_open2)                                                                                          \
    F(avcodec, avcodec_parameters_to_context)                                                                          \
    F(avcodec, avcodec_receive_frame)                                                                                  \
    F(avcodec, avcodec_send_packet)                                                                                    \
    F(avformat, av_find_best_stream)                                                                                   \
    F(avformat, av_guess_frame_rate)                                                                                   \
    F(avformat, av_read_frame)                                                                                         \
    F(avformat, av_seek_frame)                                                                                         \
    F(avformat, avformat_alloc_context)                                                                                \
    F(avformat, avformat_close_input)                                                                                  \
    F(avformat, avformat_find_stream_info)                                                                             \
    F(avformat, avformat_open_input)                                                                                   \
    F(swresample, swr_alloc_set_opts2)                                                                                 \
    F(swresample, swr_convert)                                                                                         \
    F(swresample, swr_free)                                                                                            \
    F(swresample, swr_get_out_samples)                                                                                 \
    F(swresample, swr_init)                                                                                            \
    F(swscale, sws_freeContext)                                                                                        \
    F(swscale, sws_getCachedContext)                                                                                   \
    F(swscale, sws_scale)

struct AvLibraries {
#define QF_VIDEO_DECLARE(library, name) decltype(&::name) name = nullptr;
    QF_VIDEO_FUNCTIONS(QF_VIDEO_DECLARE)
#undef QF_VIDEO_DECLARE
    std::string error; // empty when every function was found
};

AvLibraries LoadAvLibraries() {
    AvLibraries av;
    struct Library {
        const char* key;
        const char* file;
        void* handle;
    } libraries[] = {
        {"avutil", "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), nullptr},
        {"swresample", "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR), nullptr},
        {"swscale", "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR), nullptr},
        {"avcodec", "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), nullptr},
        {"avformat", "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), nullptr},
    };
    for (Library& library : libraries) {
        library.handle = dlopen(library.file, RTLD_NOW | RTLD_LOCAL);
        if (!library.handle) {
            const char* why = dlerror();
            av.error = std::string("the video libraries cannot be loaded: ") + (why ? why : library.file);
            return av;
        }
    }
    auto find = [&](const char* key, const char* name) -> void* {
        for (const Library& library : libraries)
            if (std::strcmp(library.key, key) == 0) {
                void* address = dlsym(library.handle, name);
                if (!address && av.error.empty())
                    av.error = std::string("the video libraries lack ") + name + " (" + library.file + ")";
                return address;
            }
        return nullptr;
    };
#define QF_VIDEO_FIND(library, name) av.name = reinterpret_cast<decltype(av.name)>(find(#library, #name));
    QF_VIDEO_FUNCTIONS(QF_VIDEO_FIND)
#undef QF_VIDEO_FIND
    // Kept open for the rest of the run: decoders made by them may outlive any one video.
    return av;
}

// Opened once, by the first caller; safe from any thread.
const AvLibraries& Av() {
    static const AvLibraries libraries = LoadAvLibraries();
    return libraries;
}

constexpr std::int64_t kUnitsPerSecond = 10000000; // 100-ns units
// Frames larger than this are refused: a damaged header must not ask for gigabytes.
constexpr int kMaxSide = 8192;
// Sound not taken by the caller is kept up to this many bytes (some seconds), then dropped.
constexpr std::size_t kMaxPendingAudio = 1 << 20;
constexpr const char* kFormats = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,avi,mpeg,mpegts,ogg,flv,asf,gif";

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Av().av_strerror(code, text, sizeof text);
    return text;
}
} // namespace

struct VideoDecoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    bool draining = false;
    std::int64_t skipBefore = -1; // frames ending at or before this are dropped (after a seek)
    AVRational timeBase{1, 1};
    std::int64_t frameDuration = 0; // from the frame rate, for frames that carry none
    // The sound stream: decoder, converter to interleaved 16-bit samples, and what awaits taking.
    int audioStream = -1;
    AVCodecContext* audioCodec = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* audioFrame = nullptr;
    AVRational audioTimeBase{1, 1};
    int audioRate = 0, audioChannels = 0;
    std::vector<std::uint8_t> audioPending;
    std::vector<std::uint8_t> scratch; // the scaler's padded rows

    std::int64_t Units(std::int64_t t) const {
        return t == AV_NOPTS_VALUE ? 0 : Av().av_rescale_q(t, timeBase, AVRational{1, int(kUnitsPerSecond)});
    }
    ~State() {
        Av().swr_free(&resampler);
        Av().av_frame_free(&audioFrame);
        Av().avcodec_free_context(&audioCodec);
        Av().sws_freeContext(scaler);
        Av().av_frame_free(&frame);
        Av().av_packet_free(&packet);
        Av().avcodec_free_context(&codec);
        Av().avformat_close_input(&format);
    }
};

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::Close() {
    m_state.reset();
}

bool VideoDecoder::Open(const char* path, std::string* error) {
    Close();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (!Av().error.empty()) return fail(Av().error);
    // The libraries' own lines would go to the standard error; failures are reported by the caller.
    Av().av_log_set_level(AV_LOG_QUIET);
    auto s = std::make_unique<State>();
    // A file is read as one of the ordinary container formats from the local disk only: playlists
    // and other formats that name further files or addresses inside the data are not followed.
    s->format = Av().avformat_alloc_context();
    if (!s->format) return fail("out of memory");
    s->format->format_whitelist = Av().av_strdup(kFormats);
    s->format->protocol_whitelist = Av().av_strdup("file");
    int rc = Av().avformat_open_input(&s->format, path ? path : "", nullptr, nullptr);
    if (rc < 0) return fail("cannot open the file: " + AvError(rc));
    rc = Av().avformat_find_stream_info(s->format, nullptr);
    if (rc < 0) return fail("cannot read the file's streams: " + AvError(rc));
    const AVCodec* decoder = nullptr;
    s->stream = Av().av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s->stream < 0 || !decoder) return fail("the file holds no picture stream");
    AVStream* stream = s->format->streams[s->stream];
    s->timeBase = stream->time_base;
    s->codec = Av().avcodec_alloc_context3(decoder);
    if (!s->codec || Av().avcodec_parameters_to_context(s->codec, stream->codecpar) < 0)
        return fail("cannot set up the decoder");
    rc = Av().avcodec_open2(s->codec, decoder, nullptr);
    if (rc < 0) return fail("cannot open the decoder: " + AvError(rc));
    if (s->codec->width <= 0 || s->codec->height <= 0 || s->codec->width > kMaxSide || s->codec->height > kMaxSide)
        return fail("the picture size is not usable");
    const AVRational rate = Av().av_guess_frame_rate(s->format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0) s->frameDuration = Av().av_rescale(kUnitsPerSecond, rate.den, rate.num);
    s->packet = Av().av_packet_alloc();
    s->frame = Av().av_frame_alloc();
    if (!s->packet || !s->frame) return fail("out of memory");
    OpenAudio(*s);
    m_state = std::move(s);
    return true;
}

// A sound stream that cannot be decoded leaves the video silent; it does not stop the picture.
void VideoDecoder::OpenAudio(State& s) {
    const AVCodec* decoder = nullptr;
    const int index = Av().av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, s.stream, &decoder, 0);
    if (index < 0 || !decoder) return;
    AVStream* stream = s.format->streams[index];
    AVCodecContext* codec = Av().avcodec_alloc_context3(decoder);
    if (!codec || Av().avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
        Av().avcodec_open2(codec, decoder, nullptr) < 0 || codec->sample_rate <= 0 ||
        codec->ch_layout.nb_channels <= 0) {
        Av().avcodec_free_context(&codec);
        return;
    }
    // The play queue takes 8 to 48 kHz, mono or stereo.
    const int rate = std::clamp(codec->sample_rate, 8000, 48000);
    const int channels = codec->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout out;
    Av().av_channel_layout_default(&out, channels);
    SwrContext* resampler = nullptr;
    if (Av().swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout, codec->sample_fmt,
                                 codec->sample_rate, 0, nullptr) < 0 ||
        Av().swr_init(resampler) < 0) {
        Av().swr_free(&resampler);
        Av().avcodec_free_context(&codec);
        return;
    }
    s.audioFrame = Av().av_frame_alloc();
    if (!s.audioFrame) {
        Av().swr_free(&resampler);
        Av().avcodec_free_context(&codec);
        return;
    }
    s.audioStream = index;
    s.audioCodec = codec;
    s.resampler = resampler;
    s.audioTimeBase = stream->time_base;
    s.audioRate = rate;
    s.audioChannels = channels;
}

// One packet of the sound stream decoded and converted onto the pending sound.
void VideoDecoder::DecodeAudio(State& s, const AVPacket* packet) {
    if (Av().avcodec_send_packet(s.audioCodec, packet) < 0) return;
    AVFrame* f = s.audioFrame;
    while (Av().avcodec_receive_frame(s.audioCodec, f) == 0) {
        const std::int64_t at =
            f->best_effort_timestamp == AV_NOPTS_VALUE
                ? 0
                : Av().av_rescale_q(f->best_effort_timestamp, s.audioTimeBase, AVRational{1, int(kUnitsPerSecond)});
        // After a seek the sound before the time sought is dropped with the pictures.
        const bool early = s.skipBefore >= 0 && at < s.skipBefore;
        const int room = Av().swr_get_out_samples(s.resampler, f->nb_samples);
        const std::size_t bytesPerSample = std::size_t(2) * std::size_t(s.audioChannels);
        if (!early && room > 0 && s.audioPending.size() + std::size_t(room) * bytesPerSample <= kMaxPendingAudio) {
            const std::size_t was = s.audioPending.size();
            s.audioPending.resize(was + std::size_t(room) * bytesPerSample);
            std::uint8_t* out[1] = {s.audioPending.data() + was};
            const int made = Av().swr_convert(s.resampler, out, room,
                                              const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
            s.audioPending.resize(was + std::size_t(std::max(made, 0)) * bytesPerSample);
        }
        Av().av_frame_unref(f);
    }
}

VideoDecoder::Result VideoDecoder::Next(Frame& out) {
    State* s = m_state.get();
    if (!s) return kError;
    for (;;) {
        const int rc = Av().avcodec_receive_frame(s->codec, s->frame);
        if (rc == 0) {
            // A seek lands on the key frame before its time: the frames up to the time are dropped.
            AVFrame* f = s->frame;
            const std::int64_t end = s->Units(f->best_effort_timestamp) +
                                     (f->pkt_duration > 0 ? s->Units(f->pkt_duration) : s->frameDuration);
            if (end > s->skipBefore) break;
            Av().av_frame_unref(f);
            continue;
        }
        if (rc == AVERROR_EOF) return kEnd;
        if (rc != AVERROR(EAGAIN)) return kError;
        if (s->draining) return kEnd;
        const int read = Av().av_read_frame(s->format, s->packet);
        if (read < 0) {
            // The end (or a damaged tail): what the decoder still holds comes out first.
            s->draining = true;
            Av().avcodec_send_packet(s->codec, nullptr);
            continue;
        }
        if (s->packet->stream_index == s->audioStream) DecodeAudio(*s, s->packet);
        if (s->packet->stream_index == s->stream) {
            const int sent = Av().avcodec_send_packet(s->codec, s->packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                Av().av_packet_unref(s->packet);
                return kError;
            }
        }
        Av().av_packet_unref(s->packet);
    }
    AVFrame* f = s->frame;
    const int w = s->codec->width, h = s->codec->height;
    if (f->width != w || f->height != h) {
        Av().av_frame_unref(f);
        return kError;
    }
    s->scaler = Av().sws_getCachedContext(s->scaler, w, h, AVPixelFormat(f->format), w, h, AV_PIX_FMT_RGBA, SWS_POINT,
                                          nullptr, nullptr, nullptr);
    if (!s->scaler) {
        Av().av_frame_unref(f);
        return kError;
    }
    // The scaler's vector code writes whole blocks past a narrow row's end: it draws into rows of
    // an aligned stride with a spare row, and the rows are then packed back to back.
    const std::size_t row = std::size_t(w) * 4, stride = (row + 63) & ~std::size_t(63);
    s->scratch.resize(stride * (std::size_t(h) + 1));
    std::uint8_t* planes[4] = {s->scratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {int(stride), 0, 0, 0};
    Av().sws_scale(s->scaler, f->data, f->linesize, 0, h, planes, strides);
    out.pixels.resize(row * std::size_t(h));
    for (int y = 0; y < h; ++y) std::memcpy(out.pixels.data() + row * y, s->scratch.data() + stride * y, row);
    out.time = s->Units(f->best_effort_timestamp);
    out.duration = f->pkt_duration > 0 ? s->Units(f->pkt_duration) : s->frameDuration;
    s->skipBefore = -1;
    Av().av_frame_unref(f);
    return kFrame;
}

bool VideoDecoder::Seek(std::int64_t time) {
    State* s = m_state.get();
    if (!s) return false;
    const std::int64_t target = Av().av_rescale_q(time, AVRational{1, int(kUnitsPerSecond)}, s->timeBase);
    if (Av().av_seek_frame(s->format, s->stream, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    Av().avcodec_flush_buffers(s->codec);
    if (s->audioCodec) {
        Av().avcodec_flush_buffers(s->audioCodec);
        Av().swr_init(s->resampler); // forgets the samples it held back
    }
    s->audioPending.clear();
    s->draining = false;
    s->skipBefore = time;
    return true;
}

int VideoDecoder::Width() const {
    return m_state ? m_state->codec->width : 0;
}
int VideoDecoder::Height() const {
    return m_state ? m_state->codec->height : 0;
}
std::int64_t VideoDecoder::Duration() const {
    if (!m_state || m_state->format->duration == AV_NOPTS_VALUE || m_state->format->duration < 0) return 0;
    return Av().av_rescale(m_state->format->duration, kUnitsPerSecond, AV_TIME_BASE);
}
bool VideoDecoder::CanSeek() const {
    return m_state && m_state->format->pb && (m_state->format->pb->seekable & AVIO_SEEKABLE_NORMAL);
}
bool VideoDecoder::HasAudio() const {
    return m_state && m_state->audioStream >= 0;
}
int VideoDecoder::AudioRate() const {
    return m_state ? m_state->audioRate : 0;
}
int VideoDecoder::AudioChannels() const {
    return m_state ? m_state->audioChannels : 0;
}
void VideoDecoder::TakeAudio(std::vector<std::uint8_t>& pcm) {
    pcm.clear();
    if (m_state) pcm.swap(m_state->audioPending);
}
