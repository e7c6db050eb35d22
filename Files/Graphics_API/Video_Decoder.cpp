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

#include <algorithm>
#include <cstring>

namespace {
constexpr std::int64_t kUnitsPerSecond = 10000000; // 100-ns units
// Frames larger than this are refused: a damaged header must not ask for gigabytes.
constexpr int kMaxSide = 8192;
// Sound not taken by the caller is kept up to this many bytes (some seconds), then dropped.
constexpr std::size_t kMaxPendingAudio = 1 << 20;
constexpr const char* kFormats = "matroska,webm,mov,mp4,m4a,3gp,3g2,mj2,avi,mpeg,mpegts,ogg,flv,asf,gif";

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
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
        return t == AV_NOPTS_VALUE ? 0 : av_rescale_q(t, timeBase, AVRational{1, int(kUnitsPerSecond)});
    }
    ~State() {
        swr_free(&resampler);
        av_frame_free(&audioFrame);
        avcodec_free_context(&audioCodec);
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

VideoDecoder::VideoDecoder() = default;
VideoDecoder::~VideoDecoder() = default;

void VideoDecoder::Close() {
    m_state.reset();
}

bool VideoDecoder::Open(const char* path, std::string* error) {
    Close();
    // The libraries' own lines would go to the standard error; failures are reported by the caller.
    av_log_set_level(AV_LOG_QUIET);
    auto s = std::make_unique<State>();
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // A file is read as one of the ordinary container formats from the local disk only: playlists
    // and other formats that name further files or addresses inside the data are not followed.
    s->format = avformat_alloc_context();
    if (!s->format) return fail("out of memory");
    s->format->format_whitelist = av_strdup(kFormats);
    s->format->protocol_whitelist = av_strdup("file");
    int rc = avformat_open_input(&s->format, path ? path : "", nullptr, nullptr);
    if (rc < 0) return fail("cannot open the file: " + AvError(rc));
    rc = avformat_find_stream_info(s->format, nullptr);
    if (rc < 0) return fail("cannot read the file's streams: " + AvError(rc));
    const AVCodec* decoder = nullptr;
    s->stream = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s->stream < 0 || !decoder) return fail("the file holds no picture stream");
    AVStream* stream = s->format->streams[s->stream];
    s->timeBase = stream->time_base;
    s->codec = avcodec_alloc_context3(decoder);
    if (!s->codec || avcodec_parameters_to_context(s->codec, stream->codecpar) < 0)
        return fail("cannot set up the decoder");
    rc = avcodec_open2(s->codec, decoder, nullptr);
    if (rc < 0) return fail("cannot open the decoder: " + AvError(rc));
    if (s->codec->width <= 0 || s->codec->height <= 0 || s->codec->width > kMaxSide || s->codec->height > kMaxSide)
        return fail("the picture size is not usable");
    const AVRational rate = av_guess_frame_rate(s->format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0) s->frameDuration = av_rescale(kUnitsPerSecond, rate.den, rate.num);
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->packet || !s->frame) return fail("out of memory");
    OpenAudio(*s);
    m_state = std::move(s);
    return true;
}

// A sound stream that cannot be decoded leaves the video silent; it does not stop the picture.
void VideoDecoder::OpenAudio(State& s) {
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, s.stream, &decoder, 0);
    if (index < 0 || !decoder) return;
    AVStream* stream = s.format->streams[index];
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0 || codec->sample_rate <= 0 || codec->ch_layout.nb_channels <= 0) {
        avcodec_free_context(&codec);
        return;
    }
    // The play queue takes 8 to 48 kHz, mono or stereo.
    const int rate = std::clamp(codec->sample_rate, 8000, 48000);
    const int channels = codec->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout out;
    av_channel_layout_default(&out, channels);
    SwrContext* resampler = nullptr;
    if (swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout, codec->sample_fmt,
                            codec->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0) {
        swr_free(&resampler);
        avcodec_free_context(&codec);
        return;
    }
    s.audioFrame = av_frame_alloc();
    if (!s.audioFrame) {
        swr_free(&resampler);
        avcodec_free_context(&codec);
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
    if (avcodec_send_packet(s.audioCodec, packet) < 0) return;
    AVFrame* f = s.audioFrame;
    while (avcodec_receive_frame(s.audioCodec, f) == 0) {
        const std::int64_t at =
            f->best_effort_timestamp == AV_NOPTS_VALUE
                ? 0
                : av_rescale_q(f->best_effort_timestamp, s.audioTimeBase, AVRational{1, int(kUnitsPerSecond)});
        // After a seek the sound before the time sought is dropped with the pictures.
        const bool early = s.skipBefore >= 0 && at < s.skipBefore;
        const int room = swr_get_out_samples(s.resampler, f->nb_samples);
        const std::size_t bytesPerSample = std::size_t(2) * std::size_t(s.audioChannels);
        if (!early && room > 0 && s.audioPending.size() + std::size_t(room) * bytesPerSample <= kMaxPendingAudio) {
            const std::size_t was = s.audioPending.size();
            s.audioPending.resize(was + std::size_t(room) * bytesPerSample);
            std::uint8_t* out[1] = {s.audioPending.data() + was};
            const int made =
                swr_convert(s.resampler, out, room, const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
            s.audioPending.resize(was + std::size_t(std::max(made, 0)) * bytesPerSample);
        }
        av_frame_unref(f);
    }
}

VideoDecoder::Result VideoDecoder::Next(Frame& out) {
    State* s = m_state.get();
    if (!s) return kError;
    for (;;) {
        const int rc = avcodec_receive_frame(s->codec, s->frame);
        if (rc == 0) {
            // A seek lands on the key frame before its time: the frames up to the time are dropped.
            AVFrame* f = s->frame;
            const std::int64_t end = s->Units(f->best_effort_timestamp) +
                                     (f->pkt_duration > 0 ? s->Units(f->pkt_duration) : s->frameDuration);
            if (end > s->skipBefore) break;
            av_frame_unref(f);
            continue;
        }
        if (rc == AVERROR_EOF) return kEnd;
        if (rc != AVERROR(EAGAIN)) return kError;
        if (s->draining) return kEnd;
        const int read = av_read_frame(s->format, s->packet);
        if (read < 0) {
            // The end (or a damaged tail): what the decoder still holds comes out first.
            s->draining = true;
            avcodec_send_packet(s->codec, nullptr);
            continue;
        }
        if (s->packet->stream_index == s->audioStream) DecodeAudio(*s, s->packet);
        if (s->packet->stream_index == s->stream) {
            const int sent = avcodec_send_packet(s->codec, s->packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
                av_packet_unref(s->packet);
                return kError;
            }
        }
        av_packet_unref(s->packet);
    }
    AVFrame* f = s->frame;
    const int w = s->codec->width, h = s->codec->height;
    if (f->width != w || f->height != h) {
        av_frame_unref(f);
        return kError;
    }
    s->scaler = sws_getCachedContext(s->scaler, w, h, AVPixelFormat(f->format), w, h, AV_PIX_FMT_RGBA, SWS_POINT,
                                     nullptr, nullptr, nullptr);
    if (!s->scaler) {
        av_frame_unref(f);
        return kError;
    }
    // The scaler's vector code writes whole blocks past a narrow row's end: it draws into rows of
    // an aligned stride with a spare row, and the rows are then packed back to back.
    const std::size_t row = std::size_t(w) * 4, stride = (row + 63) & ~std::size_t(63);
    s->scratch.resize(stride * (std::size_t(h) + 1));
    std::uint8_t* planes[4] = {s->scratch.data(), nullptr, nullptr, nullptr};
    int strides[4] = {int(stride), 0, 0, 0};
    sws_scale(s->scaler, f->data, f->linesize, 0, h, planes, strides);
    out.pixels.resize(row * std::size_t(h));
    for (int y = 0; y < h; ++y) std::memcpy(out.pixels.data() + row * y, s->scratch.data() + stride * y, row);
    out.time = s->Units(f->best_effort_timestamp);
    out.duration = f->pkt_duration > 0 ? s->Units(f->pkt_duration) : s->frameDuration;
    s->skipBefore = -1;
    av_frame_unref(f);
    return kFrame;
}

bool VideoDecoder::Seek(std::int64_t time) {
    State* s = m_state.get();
    if (!s) return false;
    const std::int64_t target = av_rescale_q(time, AVRational{1, int(kUnitsPerSecond)}, s->timeBase);
    if (av_seek_frame(s->format, s->stream, target, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(s->codec);
    if (s->audioCodec) {
        avcodec_flush_buffers(s->audioCodec);
        swr_init(s->resampler); // forgets the samples it held back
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
    return av_rescale(m_state->format->duration, kUnitsPerSecond, AV_TIME_BASE);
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
