// A video file's picture stream decoded frame by frame into RGBA pixels, with its times in
// 100-nanosecond units, and its sound decoded to 16-bit PCM as its packets are met. Only this
// decoder sees the decoding libraries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVPacket;

class VideoDecoder {
public:
    struct Frame {
        std::int64_t time = 0;            // presentation time
        std::int64_t duration = 0;        // 0 when the file does not say
        std::vector<std::uint8_t> pixels; // width x height RGBA, rows back to back
    };
    enum Result { kError = -1, kEnd = 0, kFrame = 1 };

    VideoDecoder();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // False with the reason for a file that cannot be read or holds no picture stream.
    bool Open(const char* path, std::string* error);
    // The next frame of the picture stream.
    Result Next(Frame& frame);
    bool Seek(std::int64_t time);
    void Close();

    int Width() const;
    int Height() const;
    std::int64_t Duration() const; // 0 when unknown
    bool CanSeek() const;
    // A sound stream that decodes: interleaved signed 16-bit samples, 1 or 2 channels.
    bool HasAudio() const;
    int AudioRate() const;
    int AudioChannels() const;
    // The sound decoded since the last call (empty when none).
    void TakeAudio(std::vector<std::uint8_t>& pcm);

private:
    struct State;
    static void OpenAudio(State& s);
    static void DecodeAudio(State& s, const AVPacket* packet);
    std::unique_ptr<State> m_state;
};
