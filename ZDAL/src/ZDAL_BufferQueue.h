// Decoded pieces of sound (PcmChunk) and the double-buffered queue that feeds a streamed voice's
// source, with the pool the engine core hands queues out of.
#pragma once

#include "ZDAL/src/ZDAL_Host.h"
#include "ZDAL/src/ZDOpenAL/ZDOpenAL.h"

#include <cstdint>
#include <deque>
#include <vector>

struct PcmChunk {
    std::uint8_t* data = nullptr;
    std::int64_t capacity = 0;
    std::int64_t written = 0;
    std::vector<StreamMarker> markers;
    std::int64_t bufferName = -1;
    std::uint32_t rate = 0;
    std::int64_t format = -1;

    PcmChunk(std::uint8_t* d, std::int64_t cap, std::int64_t name) : data(d), capacity(cap), bufferName(name) {
        markers.reserve(16);
    }
    std::int64_t Remaining() const { return capacity - written; }
    std::uint8_t* WritePointer() { return data + written; }
    void Advance(std::int64_t bytes) { written += bytes; }
    void PushMarker(std::int64_t frame, std::int64_t position) { markers.push_back({frame, position}); }
    void Reset() {
        markers.clear();
        written = 0;
    }
    // Sets rate and format code for the channel count and sample size; logs when none fits.
    void SetChunkFormat(std::uint32_t sampleRate, int channels, int bytesPerSample);
};

constexpr std::uint32_t kQueueStreamEnded = 1;
constexpr std::uint32_t kQueueDecoderFinished = 2;
constexpr std::uint32_t kQueueSourceReleased = 4;

class BufferQueuePool;

class BufferQueue {
public:
    static constexpr int kBlockBytes = 32768;
    explicit BufferQueue(BufferQueuePool* pool);
    ~BufferQueue();
    BufferQueue(const BufferQueue&) = delete;
    BufferQueue& operator=(const BufferQueue&) = delete;

    PcmChunk* TakeFreeChunk();
    void PutFilledChunk(PcmChunk* chunk);
    PcmChunk* TakeFilledChunk();
    std::uint32_t QueueFlags();
    void RecycleFilledChunks();
    void ResetQueue();
    void ReturnChunkByBuffer(std::uint32_t bufferName);
    void ReturnChunk(PcmChunk* chunk);
    void SetQueueFlags(std::uint32_t bits);
    void ClearStreamEnd();
    // Names the two chunks' buffers after the sound the queue now plays.
    void DetachChunkBuffers(const char* soundName);

private:
    void ResetLocked();
    BufferQueuePool* pool_;
    std::uint8_t* block_;
    std::deque<PcmChunk*> free_;
    std::deque<PcmChunk*> filled_;
    PcmChunk* chunks_[2] = {};
    ZdalMutex mutex_;
    std::uint32_t flags_ = 0;
};

class BufferQueuePool {
public:
    explicit BufferQueuePool(int count = 64);
    ~BufferQueuePool();
    BufferQueuePool(const BufferQueuePool&) = delete;
    BufferQueuePool& operator=(const BufferQueuePool&) = delete;
    BufferQueue* AcquireQueue();
    void SetQueueCount(int n);
    int QueueCount();
    int AvailableCount();
    void MakeAvailable(BufferQueue* q);

private:
    std::deque<BufferQueue*> available_;
    std::vector<BufferQueue*> all_;
    ZdalMutex mutex_;
};
