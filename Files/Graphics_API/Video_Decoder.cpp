// The video decoder on libavformat, libavcodec and libswscale: packets of the best picture stream
// are decoded and each frame scaled into RGBA at its own size. Damaged or truncated files end the
// stream early or fail to open; nothing here trusts the file's sizes beyond what the libraries
// checked.
#include "Files/Graphics_API/Video_Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr std::int64_t kUnitsPerSecond = 10000000; // 100-ns units
// Frames larger than this are refused: a damaged header must not ask for gigabytes.
constexpr int kMaxSide = 8192;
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
    bool audio = false;
    bool draining = false;
    std::int64_t skipBefore = -1; // frames ending at or before this are dropped (after a seek)
    AVRational timeBase{1, 1};
    std::int64_t frameDuration = 0; // from the frame rate, for frames that carry none

    std::int64_t Units(std::int64_t t) const {
        return t == AV_NOPTS_VALUE ? 0 : av_rescale_q(t, timeBase, AVRational{1, int(kUnitsPerSecond)});
    }
    ~State() {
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
    s->audio = av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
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
    m_state = std::move(s);
    return true;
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
    out.pixels.resize(std::size_t(w) * std::size_t(h) * 4);
    std::uint8_t* planes[4] = {out.pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {w * 4, 0, 0, 0};
    sws_scale(s->scaler, f->data, f->linesize, 0, h, planes, strides);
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
    return m_state && m_state->audio;
}
