/*
 * Reads Ogg Vorbis and RIFF WAVE data from files or memory and turns it into interleaved PCM,
 * either piece by piece for streaming or as one whole image. A stream reads through the ByteSource
 * it owns, and OpenStream must come first, as it sets the rate, length and loop end that decoding,
 * seeking and loop points depend on. DecodeInto fills a PcmChunk until it is full or the data
 * ends, jumps back at the loop end, and pushes markers that tie chunk frames to stream frames. A
 * seek or loop change can make an ended stream ready again, while a failure shuts the decoder or
 * source and keeps the error text.
 */
#include "ZDAL/src/ZDAL_Stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Byte sources

namespace {

// Borrows the image, which must outlive the source. The offset stays between 0 and the size, so
// the subtraction in Read cannot wrap.
class MemorySource : public ByteSource {
public:
    MemorySource(const void* image, std::size_t size) : image_(static_cast<const std::uint8_t*>(image)), size_(size) {}
    std::size_t Read(void* destination, std::size_t bytes) override {
        // Reads are cut at the end of the image: with 10 bytes and the offset at 8, a request for
        // 4 returns 2, and the next returns 0.
        const std::size_t n = std::min(bytes, size_ - offset_);
        if (n > 0) std::memcpy(destination, image_ + offset_, n);
        offset_ += n;
        return n;
    }
    int Seek(std::int64_t offset, int origin) override {
        std::int64_t target = origin == SEEK_SET   ? offset
                              : origin == SEEK_CUR ? static_cast<std::int64_t>(offset_) + offset
                                                   : static_cast<std::int64_t>(size_) + offset;
        // The end itself is a valid target, from which the next read returns 0 bytes.
        if (target >= 0 && target <= static_cast<std::int64_t>(size_)) {
            offset_ = static_cast<std::size_t>(target);
            return 0;
        }
        // A target outside the image reports failure but still moves to the nearer end. From
        // offset 8 of 10, a relative seek of 5 aims at 13, stops at 10 and returns -1.
        offset_ = target < 0 ? 0 : size_;
        return -1;
    }
    std::int64_t Tell() override { return static_cast<std::int64_t>(offset_); }

private:
    const std::uint8_t* image_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Owns the open file handle and closes it on destruction.
class FileSource : public ByteSource {
public:
    explicit FileSource(void* file) : file_(file) {}
    ~FileSource() override { Zdal_Files().Close(file_); }
    std::size_t Read(void* destination, std::size_t bytes) override {
        // The element size is 1, so the count that comes back is in bytes, as ByteSource expects.
        return Zdal_Files().Read(destination, 1, bytes, file_);
    }
    int Seek(std::int64_t offset, int origin) override {
        // The file layer is given a 32-bit offset, so a larger one is refused here rather than cut
        // to a wrong position.
        if (offset > INT32_MAX || offset < INT32_MIN) return -1;
        return Zdal_Files().Seek(file_, static_cast<std::int32_t>(offset), origin) == 0 ? 0 : -1;
    }
    std::int64_t Tell() override { return Zdal_Files().Tell(file_); }

private:
    void* file_;
};

// Hands the opened file back through the user pointer, which ByteSource_File aims at its local
// variable.
int OnOpened(void* file, void* user) {
    *static_cast<void**>(user) = file;
    return 0;
}
int OnFailed(void*) {
    return -1;
}

} // namespace

std::unique_ptr<ByteSource> ByteSource_Memory(const void* image, std::size_t size) {
    // A null image gets size 0, so reads return nothing and the pointer is never followed.
    return std::make_unique<MemorySource>(image, image ? size : 0);
}

std::unique_ptr<ByteSource> ByteSource_File(const std::string& path) {
    void* file = nullptr;
    // The result is checked straight after the call, so this relies on Open running its callback
    // before it returns.
    Zdal_Files().Open(path.c_str(), &file, OnOpened, OnFailed);
    if (!file) return nullptr;
    return std::make_unique<FileSource>(file);
}

// ---------------------------------------------------------------------------------------------
// Stream state and loop points

void CompressedAudioStream::RefreshStreamState() {
    // Only an ended stream is revived, when frames remain before the end or looping can carry it
    // back. Closed and failed streams keep their state.
    if (state_ == kStreamAtEnd && (position_ < totalFrames_ || (looping_ && InLoop()))) state_ = kStreamReady;
}

void CompressedAudioStream::SetLooping(bool looping) {
    looping_ = looping;
    RefreshStreamState();
}

namespace {
// Converts seconds to whole frames, rounding towards zero: 0.5 seconds at 44100 is 22050. NaN
// gives 0, and huge or infinite values are clamped to 9.0e18, which still fits 64 bits, because
// converting an out-of-range double is undefined.
std::int64_t FramesOf(std::int32_t rate, double seconds) {
    const double f = std::trunc(rate * seconds);
    if (std::isnan(f)) return 0;
    return static_cast<std::int64_t>(std::clamp(f, -9.0e18, 9.0e18));
}
} // namespace

// Keeps the start at 0 or above, inside the stream and below the loop end. With 1000 frames and a
// loop end of 400, a start at frame 600 becomes 399.
void CompressedAudioStream::SetLoopStartSeconds(double seconds) {
    std::int64_t f = FramesOf(info_.sampleRate, seconds);
    if (f >= totalFrames_) f = std::max<std::int64_t>(totalFrames_ - 1, 0);
    if (f < 0) f = 0;
    if (f >= loopEnd_) f = std::max<std::int64_t>(loopEnd_ - 1, 0);
    loopStart_ = f;
    RefreshStreamState();
}

// Frame 0, or one past the stream, means the full length, and a negative one becomes 1. An end at
// or before the start moves to one frame after it. Each setter is limited by the other's current
// value, so order matters: to move a loop from 0-100 to 200-300, set the end first, as setting the
// start first would hold it at 99.
void CompressedAudioStream::SetLoopEndSeconds(double seconds) {
    std::int64_t f = FramesOf(info_.sampleRate, seconds);
    if (f == 0 || f > totalFrames_)
        f = totalFrames_;
    else if (f < 0)
        f = 1;
    if (f <= loopStart_) f = std::min(totalFrames_, loopStart_ + 1);
    loopEnd_ = f;
    RefreshStreamState();
}

// ---------------------------------------------------------------------------------------------
// Ogg Vorbis

const char* VorbisErrorText(int code) {
    // These numbers are libvorbis's OV_ error codes. The texts carry their own line end because
    // the log calls print them as they are.
    switch (code) {
        case -1:
            return "The call returned a 'false' status.\n";
        case -2:
            return "Reached end of file.\n";
        case -3:
            return "There was an interruption in the data (one of: garbage between pages, loss of sync followed by "
                   "recapture, or a corrupt page)\n";
        case -128:
            return "A read from media returned an error.\n";
        case -129:
            return "Internal logic fault; indicates a bug or heap/stack corruption.\n";
        case -130:
            return "The bitstream makes use of a feature not implemented in this library version.\n";
        case -131:
            return "Invalid argument value.\n";
        case -132:
            return "Bitstream/page/packet is not Vorbis data.\n";
        case -133:
            return "Invalid Vorbis bitstream header.\n";
        case -134:
            return "Vorbis version mismatch.\n";
        case -135:
            return "Packet data submitted to vorbis_synthesis is not audio data.\n";
        case -136:
            return "Invalid packet submitted to vorbis_synthesis.\n";
        case -137:
            return "Invalid stream section supplied to libvorbis/libvorbisfile, or the requested link is corrupt.\n";
        case -138:
            return "Bitstream is not seekable.\n";
        default:
            return "Unknown error code.\n";
    }
}

// The open flag records whether file holds a decoder that needs ov_clear. Until an open succeeds,
// file must not be used.
struct VorbisStream::Decoder {
    OggVorbis_File file;
    bool open = false;
};

namespace {

// Follows the fread convention vorbisfile expects, returning items rather than bytes; the check
// for size 0 avoids a division by zero.
std::size_t VorbisRead(void* ptr, std::size_t size, std::size_t count, void* source) {
    if (size == 0) return 0;
    return static_cast<ByteSource*>(source)->Read(ptr, size * count) / size;
}
int VorbisSeek(void* source, ogg_int64_t offset, int whence) {
    return static_cast<ByteSource*>(source)->Seek(offset, whence);
}
// Leaves the source alone when ov_clear calls it, because VorbisStream owns the source and
// destroys it itself.
int VorbisClose(void*) {
    return 0;
}
long VorbisTell(void* source) {
    return static_cast<long>(static_cast<ByteSource*>(source)->Tell());
}

const ov_callbacks kVorbisCallbacks = {VorbisRead, VorbisSeek, VorbisClose, VorbisTell};

} // namespace

// A null source is accepted, as when a file could not be opened, and OpenStream then reports the
// failure.
VorbisStream::VorbisStream(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), decoder_(std::make_unique<Decoder>()) {}

VorbisStream::~VorbisStream() {
    CloseStream();
}

void VorbisStream::OpenStream() {
    state_ = kStreamOpening;
    if (!source_) {
        FailStream("Failed to open file stream\n");
        return;
    }
    const int err = ov_open_callbacks(source_.get(), &decoder_->file, nullptr, 0, kVorbisCallbacks);
    if (err != 0) {
        // A failed open leaves nothing to clear.
        FailStream(VorbisErrorText(err));
        return;
    }
    // Set before the checks below, so that FailStream clears the decoder if one of them fails. The
    // ready state set next is likewise replaced by the failed one.
    decoder_->open = true;
    state_ = kStreamReady;
    vorbis_info* vi = ov_info(&decoder_->file, -1);
    if (!vi) return FailStream("Failed to retrieve vorbis info\n");
    if (vi->rate <= 0) return FailStream("Sample rate was invalid\n");
    if (vi->channels <= 0) return FailStream("Number of channels was invalid\n");
    // The total sizes need a seekable source; without one vorbisfile returns OV_EINVAL and the
    // open fails.
    const ogg_int64_t raw = ov_raw_total(&decoder_->file, -1);
    if (raw == OV_EINVAL) return FailStream("Failed to read the length of the encoded stream\n");
    if (raw <= 0) return FailStream("Encoded stream contained no data\n");
    const ogg_int64_t pcm = ov_pcm_total(&decoder_->file, -1);
    if (pcm == OV_EINVAL) return FailStream("Failed to read the length of the decoded stream\n");
    if (pcm <= 0) return FailStream("Decoded stream contained no data\n");
    info_.sampleRate = static_cast<std::int32_t>(std::min<long>(vi->rate, INT32_MAX));
    info_.channels = vi->channels;
    info_.duration = static_cast<double>(pcm) / vi->rate;
    rawSize_ = raw;
    // The loop end starts at the full length, so a loop without a chosen end runs to the end of
    // the stream.
    totalFrames_ = loopEnd_ = pcm;
}

// The flag keeps ov_clear to one call per open, so closing again, as the destructor may do, only
// sets the state.
void VorbisStream::CloseStream() {
    if (decoder_->open) ov_clear(&decoder_->file);
    decoder_->open = false;
    state_ = kStreamClosed;
}

// With the decoder shut, later DecodeInto and SeekSeconds calls return at once.
void VorbisStream::FailStream(const std::string& text) {
    if (decoder_->open) ov_clear(&decoder_->file);
    decoder_->open = false;
    state_ = kStreamFailed;
    error_ = text;
}

void VorbisStream::DecodeInto(PcmChunk& chunk) {
    if (!decoder_->open) return;
    chunk.SetChunkFormat(static_cast<std::uint32_t>(info_.sampleRate), info_.channels, 2);
    // Bytes per frame: samples are 16-bit here, so stereo takes 4.
    const std::int64_t F = static_cast<std::int64_t>(info_.channels) * 2;
    chunk.PushMarker(chunk.written / F, position_);
    for (;;) {
        std::int64_t r = chunk.Remaining();
        // Less than one frame of room means the chunk is full. The state stays ready, and the next
        // call carries on from position_.
        if (r < F) return;
        // Stops the read at the loop end so the jump falls on the exact frame. In stereo at frame
        // 990 with the loop end at 1000, 4096 bytes of room hold 1024 frames, but only 10 frames,
        // or 40 bytes, are asked for.
        if (looping_ && InLoop()) r = std::min(r / F, loopEnd_ - position_) * F;
        int section = 0;
        // Asks for little-endian signed 16-bit samples. ov_read may return far less than
        // requested, which is why it sits in a loop, and its length is an int, hence the cap.
        const long t = ov_read(&decoder_->file, reinterpret_cast<char*>(chunk.WritePointer()),
                               static_cast<int>(std::min<std::int64_t>(r, 1 << 30)), 0, 2, 1, &section);
        if (t == 0) {
            state_ = kStreamAtEnd;
            return;
        }
        // Any negative result ends the stream, including the code for an interruption in the data.
        if (t < 0) return FailStream(VorbisErrorText(static_cast<int>(t)));
        chunk.Advance(t);
        const std::int64_t old = position_;
        position_ = ov_pcm_tell(&decoder_->file);
        // The jump happens only when this read crossed the loop end. A stream already past it, say
        // after a seek, plays on to its real end.
        if (looping_ && old < loopEnd_ && loopEnd_ <= position_) {
            const int e = ov_pcm_seek(&decoder_->file, loopStart_);
            if (e != 0) return FailStream(VorbisErrorText(e));
            position_ = ov_pcm_tell(&decoder_->file);
            // The frames that follow come from the loop start, so a second marker notes where in
            // the chunk the stream position changed.
            chunk.PushMarker(chunk.written / F, position_);
        }
    }
}

void VorbisStream::SeekSeconds(double seconds) {
    if (!decoder_->open) return;
    // A frame outside the stream fails it, as the decoder refuses the seek.
    const std::int64_t frame = FramesOf(info_.sampleRate, seconds);
    // Seeking to the current frame costs nothing and leaves the state as it is.
    if (frame == position_) return;
    const int e = ov_pcm_seek(&decoder_->file, frame);
    if (e != 0) return FailStream(VorbisErrorText(e));
    position_ = ov_pcm_tell(&decoder_->file);
    // A seek back from the end leaves frames to play, so the stream becomes ready again.
    RefreshStreamState();
}

// The stream comes back unopened, and a missing file shows up only as a failed state after
// OpenStream.
std::unique_ptr<CompressedAudioStream> VorbisFileStream(const std::string& path) {
    return std::make_unique<VorbisStream>(ByteSource_File(path));
}

// The image is not copied and must stay valid for the life of the stream.
std::unique_ptr<CompressedAudioStream> VorbisMemoryStream(const void* image, std::size_t size) {
    return std::make_unique<VorbisStream>(ByteSource_Memory(image, size));
}

// Opens a temporary stream just for its header values; info is written only on success.
bool ReadVorbisImageInfo(const void* image, std::size_t size, StreamInfo* info) {
    VorbisStream s(ByteSource_Memory(image, size));
    s.OpenStream();
    if (s.State() != kStreamReady) {
        ZDAL_Log(kZdalLogError, "%s", s.ErrorText().c_str());
        return false;
    }
    *info = s.Info();
    return true;
}

bool ReadVorbisFileInfo(const std::string& path, StreamInfo* info) {
    std::unique_ptr<ByteSource> source = ByteSource_File(path);
    if (!source) {
        ZDAL_Log(kZdalLogError, "Error: Failed to open file stream\n");
        return false;
    }
    VorbisStream s(std::move(source));
    s.OpenStream();
    if (s.State() != kStreamReady) {
        ZDAL_Log(kZdalLogError, "Error: Failed to open file stream: %s", s.ErrorText().c_str());
        return false;
    }
    *info = s.Info();
    return true;
}

// Decodes a whole image into one block from Zdal_Alloc. On success the samples pass to the caller
// with the chunk, and Prepare frees them if buffering fails. Each failure returns null with the
// reason logged.
std::unique_ptr<DecodedImage> DecodeVorbisImage(const void* image, std::size_t size) {
    VorbisStream s(ByteSource_Memory(image, size));
    s.OpenStream();
    if (s.State() != kStreamReady) {
        ZDAL_Log(kZdalLogError, "%s", s.ErrorText().c_str());
        return nullptr;
    }
    // The decoded size comes from the stream's last granule, which a damaged file can make huge:
    // it is computed in 64 bits and held to what such an image can plausibly decode to.
    const std::int64_t bytes = static_cast<std::int64_t>(s.Info().channels) * s.TotalFrames() * 2;
    // Allows 4096 decoded bytes per encoded byte, but at least 16 MiB and at most 1 GiB. An image
    // of 1000 bytes would give 4096000 and so gets 16 MiB, while 1 MiB would give 4 GiB and is
    // held to 1 GiB.
    const std::int64_t limit = std::min<std::int64_t>(
        std::int64_t{1} << 30, std::max<std::int64_t>(16 << 20, static_cast<std::int64_t>(size) * 4096));
    if (bytes <= 0 || bytes > limit) {
        ZDAL_Log(kZdalLogError, "Error: Decoded stream is too large\n");
        return nullptr;
    }
    auto* data = static_cast<std::uint8_t*>(Zdal_Alloc(static_cast<std::size_t>(bytes)));
    if (!data) {
        ZDAL_Log(kZdalLogError, "Error: Out of memory decoding a stream\n");
        return nullptr;
    }
    auto out = std::make_unique<DecodedImage>();
    out->chunk = std::make_unique<PcmChunk>(data, bytes, -1);
    out->channels = s.Info().channels;
    s.DecodeInto(*out->chunk);
    // Tested before anything is returned, since a failure partway leaves only some of the samples
    // decoded.
    if (s.State() == kStreamFailed) {
        ZDAL_Log(kZdalLogError, "%s", s.ErrorText().c_str());
        Zdal_Free(data);
        return nullptr;
    }
    // When the block fills exactly, DecodeInto returns without reaching the end state, so
    // completion is judged by room and position. A short decode only warns, and chunk->written
    // tells how much is valid.
    if (out->chunk->Remaining() != 0 || s.Position() != s.TotalFrames())
        ZDAL_Log(kZdalLogWarning, "Warning: Memory stream did not finish where expected\n");
    s.CloseStream();
    return out;
}

// ---------------------------------------------------------------------------------------------
// RIFF WAVE

namespace {
std::uint32_t U32(const std::uint8_t* p) {
    // Assembles little-endian bytes one by one, so alignment does not matter: 44 AC 00 00 in hex
    // gives 44100. The top byte is made unsigned first, as its shift could otherwise reach the
    // sign bit of an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
// Only WavStream applies this list; CreateBufferFromWaveImage takes any rate except 0.
bool SupportedRate(std::uint32_t r) {
    return r == 5512 || r == 11025 || r == 22050 || r == 32000 || r == 44100 || r == 48000;
}
} // namespace

WavStream::WavStream(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

// Walks the chunks until both format and data have been seen. FailStream drops the source, so each
// error has to return immediately, which the comma expressions do while yielding false.
bool WavStream::ReadHeader() {
    std::uint8_t riff[12];
    if (source_->Read(riff, 12) < 12) return FailStream("Failed to read RIFF header\n"), false;
    if (std::memcmp(riff, "RIFF", 4) != 0) return FailStream("File is not of RIFF format\n"), false;
    if (U32(riff + 4) < 4) return FailStream("RIFF chunk size is invalid\n"), false;
    if (std::memcmp(riff + 8, "WAVE", 4) != 0) return FailStream("File is not of WAV format\n"), false;
    bool haveFormat = false, haveData = false;
    std::uint32_t rate = 0, channels = 0;
    while (!(haveFormat && haveData)) {
        std::uint8_t header[8];
        if (source_->Read(header, 8) < 8) break;
        const std::uint32_t size = U32(header + 4);
        if (std::memcmp(header, "fmt", 3) == 0) {
            std::uint8_t f[16];
            if (source_->Read(f, 16) < 16) return FailStream("Failed to read 'fmt' subchunk\n"), false;
            const std::uint16_t tag = U16(f), ch = U16(f + 2), align = U16(f + 12), bits = U16(f + 14);
            const std::uint32_t r = U32(f + 4), byteRate = U32(f + 8);
            if (tag != 1) return FailStream("Invalid 'fmt' subchunk: Format is not uncompressed PCM\n"), false;
            if (ch != 1 && ch != 2)
                return FailStream("Invalid 'fmt' subchunk: Number of channels is not supported\n"), false;
            if (!SupportedRate(r)) return FailStream("Invalid 'fmt' subchunk: Sample rate is not supported\n"), false;
            if (bits != 8 && bits != 16)
                return FailStream("Invalid 'fmt' subchunk: Bit depth is not supported\n"), false;
            // The derived fields must agree with the basic ones: 16-bit stereo at 44100 needs a
            // byte rate of 176400 and a block align of 4.
            if (byteRate != r * ch * bits / 8)
                return FailStream("Invalid 'fmt' subchunk: Byte rate is invalid\n"), false;
            if (align != ch * bits / 8) return FailStream("Invalid 'fmt' subchunk: Block align is invalid\n"), false;
            haveFormat = true;
            rate = r, channels = ch, blockAlign_ = align, bits_ = bits;
        } else if (std::memcmp(header, "data", 4) == 0) {
            haveData = true;
            dataSize_ = size;
            // Later seeks and positions are measured from this offset, the first byte of sound.
            dataOffset_ = source_->Tell();
        } else if (source_->Seek(size, SEEK_CUR) != 0) {
            // A chunk that cannot be skipped ends the search, and the checks after the loop report
            // what was not found.
            break;
        }
    }
    if (!haveFormat) return FailStream("Failed to find 'fmt' subchunk\n"), false;
    if (!haveData) return FailStream("Failed to find 'data' subchunk\n"), false;
    info_.sampleRate = static_cast<std::int32_t>(rate);
    info_.channels = static_cast<std::int32_t>(channels);
    info_.duration = static_cast<double>(dataSize_) / (static_cast<double>(blockAlign_) * rate);
    // The division drops a trailing partial frame, so 10 bytes at 4 per frame count as 2. The raw
    // size of a WAV stream is therefore in frames too.
    rawSize_ = totalFrames_ = loopEnd_ = dataSize_ / blockAlign_;
    return true;
}

void WavStream::OpenStream() {
    state_ = kStreamOpening;
    if (!source_) return FailStream("Failed to open file stream\n");
    if (ReadHeader())
        state_ = kStreamReady;
    else
        source_.reset();
}

// The source is released here, so a closed WAV stream cannot be opened again. VorbisStream keeps
// its source when closed.
void WavStream::CloseStream() {
    source_.reset();
    state_ = kStreamClosed;
}

void WavStream::FailStream(const std::string& text) {
    source_.reset();
    state_ = kStreamFailed;
    error_ = text;
}

void WavStream::DecodeInto(PcmChunk& chunk) {
    // A block align of 0 means no valid header has been read, and the divisions below would fail.
    if (!source_ || blockAlign_ == 0) return;
    chunk.SetChunkFormat(static_cast<std::uint32_t>(info_.sampleRate), info_.channels, static_cast<int>(bits_ / 8));
    const std::int64_t A = blockAlign_;
    chunk.PushMarker(chunk.written / A, position_);
    for (;;) {
        std::int64_t r = chunk.Remaining();
        if (looping_ && InLoop()) r = A * std::min(r / A, loopEnd_ - position_);
        // Never past the data chunk: what follows it is not sound.
        r = std::min(r, std::max<std::int64_t>(0, (totalFrames_ - position_) * A));
        // Reads whole frames only: 4098 bytes of room at 4 per frame become 4096.
        r -= r % A;
        if (r <= 0) {
            // No bytes to read means either a full chunk or no more data. Only when a frame would
            // still fit has the stream ended.
            if (chunk.Remaining() >= A) state_ = kStreamAtEnd;
            return;
        }
        const std::size_t got = source_->Read(chunk.WritePointer(), static_cast<std::size_t>(r));
        if (got == 0) {
            state_ = kStreamAtEnd;
            return;
        }
        chunk.Advance(static_cast<std::int64_t>(got));
        const std::int64_t old = position_;
        // The position is taken from the source instead of being counted, and a partial frame
        // rounds down.
        position_ = (source_->Tell() - dataOffset_) / A;
        if (looping_ && old < loopEnd_ && loopEnd_ <= position_) {
            if (source_->Seek(dataOffset_ + A * loopStart_, SEEK_SET) != 0)
                return FailStream("Failed to seek in WAV file\n");
            position_ = (source_->Tell() - dataOffset_) / A;
            chunk.PushMarker(chunk.written / A, position_);
        }
        // Fewer bytes than requested means the data stops before the length its header gives, so
        // this counts as the end and not as a failure.
        if (static_cast<std::int64_t>(got) < r) {
            state_ = kStreamAtEnd;
            return;
        }
    }
}

void WavStream::SeekSeconds(double seconds) {
    if (!source_) return;
    // Held inside the data, so that the file offset cannot overflow.
    const std::int64_t frame = std::clamp<std::int64_t>(FramesOf(info_.sampleRate, seconds), 0, totalFrames_);
    if (frame == position_) return;
    // A time past the end lands on the end, and the next DecodeInto reports it. The same request
    // makes a Vorbis stream fail.
    if (source_->Seek(dataOffset_ + frame * blockAlign_, SEEK_SET) != 0)
        return FailStream("Failed to seek in WAV file\n");
    position_ = (source_->Tell() - dataOffset_) / blockAlign_;
    RefreshStreamState();
}

std::unique_ptr<CompressedAudioStream> WavFileStream(const std::string& path) {
    return std::make_unique<WavStream>(ByteSource_File(path));
}

std::unique_ptr<CompressedAudioStream> WavMemoryStream(const void* image, std::size_t size) {
    return std::make_unique<WavStream>(ByteSource_Memory(image, size));
}

bool ReadWavFileInfo(const std::string& path, StreamInfo* info) {
    WavStream s(ByteSource_File(path));
    s.OpenStream();
    if (s.State() != kStreamReady) {
        ZDAL_Log(kZdalLogError, "Error: Failed to open file stream: %s", s.ErrorText().c_str());
        return false;
    }
    *info = s.Info();
    return true;
}

// Checks an in-memory WAVE image and makes an AL buffer from it. It returns 0 on failure;
// otherwise the caller owns the name and must delete it.
std::uint32_t CreateBufferFromWaveImage(const void* image, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(image);
    if (!p || size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return 0;
    std::size_t at = 12;
    bool haveFormat = false;
    std::uint32_t channels = 0, rate = 0, bits = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t dataSize = 0;
    while (at + 8 <= size) {
        const std::uint32_t chunkSize = U32(p + at + 4);
        const std::uint8_t* body = p + at + 8;
        // The loop condition ensures that at + 8 fits in the image, so this subtraction cannot
        // wrap, and a chunk that claims more than is left is refused.
        if (chunkSize > size - at - 8) return 0;
        if (std::memcmp(p + at, "fmt ", 4) == 0) {
            if (chunkSize < 16 || U16(body) != 1) return 0;
            channels = U16(body + 2), rate = U32(body + 4), bits = U16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0 && haveFormat) {
            data = body;
            dataSize = chunkSize;
            break;
        }
        // RIFF chunks are padded to an even length, so a chunk of 5 bytes moves on by 8 + 5 + 1 =
        // 14.
        at += 8 + static_cast<std::size_t>(chunkSize) + (chunkSize & 1);
    }
    // A rate of 0 would leave a voice standing still for ever.
    if (!data || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0) return 0;
    const std::uint32_t format = bits == 8 ? (channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8)
                                           : (channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
    std::uint32_t name = 0;
    zdalGenBuffers(1, &name);
    if (ZDAL_CHECK("Generating buffers") != 0 || name == 0) return 0;
    zdalBufferData(name, format, data, dataSize, rate);
    // The name must be deleted here, since returning 0 leaves the caller nothing to free.
    if (ZDAL_CHECK("Buffering data") != 0) {
        zdalDeleteBuffers(1, &name);
        return 0;
    }
    return name;
}
