// Streams that decode sound piecewise into PcmChunks: Ogg Vorbis (libvorbisfile) from a file or
// a memory image, and RIFF WAVE from a file or a memory image; plus the whole-image decoders and
// the information queries.
#pragma once

#include "ZDAL/src/ZDAL_BufferQueue.h"

#include <cstdint>
#include <memory>
#include <string>

// Where a stream's bytes come from: a file through the host's file functions, or memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(void* destination, std::size_t bytes) = 0;
    // Seeks like fseek (origin 0 start, 1 current, 2 end); -1 when refused.
    virtual int Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t Tell() = 0;
};

// A source over a memory image (not copied; it must outlive the source).
std::unique_ptr<ByteSource> ByteSource_Memory(const void* image, std::size_t size);
// A source over a file opened through the host's file functions; null when it cannot be opened.
std::unique_ptr<ByteSource> ByteSource_File(const std::string& path);

struct StreamInfo {
    double duration = -1.0;
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
};

constexpr int kStreamClosed = 0;
constexpr int kStreamOpening = 1;
constexpr int kStreamReady = 2;
constexpr int kStreamAtEnd = 3;
constexpr int kStreamFailed = 4;

class CompressedAudioStream {
public:
    virtual ~CompressedAudioStream() = default;
    virtual void OpenStream() = 0;
    virtual void CloseStream() = 0;
    virtual void FailStream(const std::string& text) = 0;
    virtual void DecodeInto(PcmChunk& chunk) = 0;
    virtual void SeekSeconds(double seconds) = 0;

    void RefreshStreamState();
    int State() const { return state_; }
    bool IsOpen() const { return state_ == kStreamReady || state_ == kStreamAtEnd; }
    bool InLoop() const { return loopStart_ <= position_ && position_ < loopEnd_; }
    void SetLooping(bool looping);
    void SetLoopStartSeconds(double seconds);
    void SetLoopEndSeconds(double seconds);
    const StreamInfo& Info() const { return info_; }
    const std::string& ErrorText() const { return error_; }
    std::int64_t TotalFrames() const { return totalFrames_; }
    std::int64_t Position() const { return position_; }
    std::int64_t LoopStart() const { return loopStart_; }
    std::int64_t LoopEnd() const { return loopEnd_; }

protected:
    std::int64_t rawSize_ = 0;
    std::int64_t totalFrames_ = 0;
    std::int64_t position_ = 0;
    std::int64_t loopStart_ = 0;
    std::int64_t loopEnd_ = 0;
    bool looping_ = false;
    StreamInfo info_;
    int state_ = kStreamClosed;
    std::string error_;
};

// Ogg Vorbis over a byte source (a file stream or a memory stream).
class VorbisStream : public CompressedAudioStream {
public:
    explicit VorbisStream(std::unique_ptr<ByteSource> source);
    ~VorbisStream() override;
    void OpenStream() override;
    void CloseStream() override;
    void FailStream(const std::string& text) override;
    void DecodeInto(PcmChunk& chunk) override;
    void SeekSeconds(double seconds) override;

private:
    struct Decoder;
    std::unique_ptr<ByteSource> source_;
    std::unique_ptr<Decoder> decoder_;
};

std::unique_ptr<CompressedAudioStream> VorbisFileStream(const std::string& path);
std::unique_ptr<CompressedAudioStream> VorbisMemoryStream(const void* image, std::size_t size);

// RIFF WAVE (uncompressed PCM, 8 or 16 bits, mono or stereo) over a byte source.
class WavStream : public CompressedAudioStream {
public:
    explicit WavStream(std::unique_ptr<ByteSource> source);
    void OpenStream() override;
    void CloseStream() override;
    void FailStream(const std::string& text) override;
    void DecodeInto(PcmChunk& chunk) override;
    void SeekSeconds(double seconds) override;
    int BitsPerSample() const { return bits_; }

private:
    bool ReadHeader();
    std::unique_ptr<ByteSource> source_;
    std::uint32_t blockAlign_ = 0;
    std::uint32_t bits_ = 0;
    std::int64_t dataSize_ = 0;
    std::int64_t dataOffset_ = 0;
};

std::unique_ptr<CompressedAudioStream> WavFileStream(const std::string& path);
std::unique_ptr<CompressedAudioStream> WavMemoryStream(const void* image, std::size_t size);

const char* VorbisErrorText(int code);
bool ReadVorbisImageInfo(const void* image, std::size_t size, StreamInfo* info);
bool ReadVorbisFileInfo(const std::string& path, StreamInfo* info);
bool ReadWavFileInfo(const std::string& path, StreamInfo* info);

// A decoded whole image: the samples (from the host allocator, freed by the owner with
// Zdal_Free) and the chunk that describes them.
struct DecodedImage {
    std::unique_ptr<PcmChunk> chunk;
    std::int32_t channels = 0;
};
// Null (and a logged text) when the image does not decode.
std::unique_ptr<DecodedImage> DecodeVorbisImage(const void* image, std::size_t size);
// A source-layer buffer holding a WAVE image's samples (not copied), or 0.
std::uint32_t CreateBufferFromWaveImage(const void* image, std::size_t size);
