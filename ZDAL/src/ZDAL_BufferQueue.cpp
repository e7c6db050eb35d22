/*
 * Keeps streamed sound moving through pairs of PCM chunks, and keeps the queues that own those
 * pairs for reuse. A chunk leaves the free list to be filled, waits in the filled list, is taken
 * out in the same order, and comes back reset once its buffer name or pointer is returned. Two
 * flags, decoder finished and source released, close a queue; when both are set it resets itself
 * and rejoins its pool. That step takes the pool's lock while holding the queue's, so pool code
 * must not take a queue's lock under its own.
 */
#include "ZDAL/src/ZDAL_BufferQueue.h"

#include <algorithm>

// The table is indexed by channel count and sample width: 2 channels at 2 bytes pick column 1 of
// the stereo row, 0x1103. An unlisted pair, such as 4 channels at 8 bytes, logs an error and keeps
// the previous format, though the rate has already changed.
void PcmChunk::SetChunkFormat(std::uint32_t sampleRate, int channels, int bytes) {
    rate = sampleRate;
    static constexpr struct {
        int channels;
        std::int64_t codes[4]; // 1, 2, 4, 8 bytes; -1 none
    } kTable[] = {
        {1, {0x1100, 0x1101, 0x10010, 0x10012}}, {2, {0x1102, 0x1103, 0x10011, 0x10013}},
        {4, {0x1204, 0x1205, 0x1206, -1}},       {6, {0x120A, 0x120B, 0x120C, -1}},
        {7, {0x120D, 0x120E, 0x120F, -1}},       {8, {0x1210, 0x1211, 0x1212, -1}},
    };
    const int column = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : bytes == 8 ? 3 : -1;
    std::int64_t code = -1;
    for (const auto& row : kTable)
        if (row.channels == channels && column >= 0) code = row.codes[column];
    if (code < 0) {
        ZDAL_Log(kZdalLogError, "Error: Failed to set buffer format\n");
        return;
    }
    format = code;
}

BufferQueue::BufferQueue(BufferQueuePool* pool)
    : pool_(pool), block_(static_cast<std::uint8_t*>(Zdal_Alloc(kBlockBytes))) {
    std::uint32_t names[2] = {0, 0};
    zdalGenBuffers(2, names);
    ZDAL_CHECK("Generating buffers");
    for (int i = 0; i < 2; ++i) {
        // Both chunks share one allocation, the second starting at its midpoint, so the block has
        // to outlive them and is freed last in the destructor.
        chunks_[i] = new PcmChunk(block_ + i * (kBlockBytes / 2), kBlockBytes / 2, names[i]);
        free_.push_back(chunks_[i]);
    }
}

BufferQueue::~BufferQueue() {
    std::uint32_t names[2] = {static_cast<std::uint32_t>(chunks_[0]->bufferName),
                              static_cast<std::uint32_t>(chunks_[1]->bufferName)};
    zdalDeleteBuffers(2, names);
    ZDAL_CHECK("Deleting buffers");
    delete chunks_[0];
    delete chunks_[1];
    Zdal_Free(block_);
}

PcmChunk* BufferQueue::TakeFreeChunk() {
    ZdalLock lock(mutex_);
    // Either closing flag stops the supply even while chunks are free; the stream-ended flag alone
    // does not.
    if ((flags_ & (kQueueDecoderFinished | kQueueSourceReleased)) || free_.empty()) return nullptr;
    PcmChunk* c = free_.front();
    free_.pop_front();
    return c;
}

void BufferQueue::PutFilledChunk(PcmChunk* chunk) {
    ZdalLock lock(mutex_);
    // A chunk filled while the queue was closing goes straight back to the free list, so its
    // samples are not queued for playing.
    if (flags_ & (kQueueDecoderFinished | kQueueSourceReleased)) {
        chunk->Reset();
        free_.push_back(chunk);
    } else {
        filled_.push_back(chunk);
    }
}

PcmChunk* BufferQueue::TakeFilledChunk() {
    ZdalLock lock(mutex_);
    if (filled_.empty()) return nullptr;
    PcmChunk* c = filled_.front();
    filled_.pop_front();
    return c;
}

std::uint32_t BufferQueue::QueueFlags() {
    ZdalLock lock(mutex_);
    return flags_;
}

void BufferQueue::RecycleFilledChunks() {
    ZdalLock lock(mutex_);
    while (!filled_.empty()) {
        filled_.front()->Reset();
        free_.push_back(filled_.front());
        filled_.pop_front();
    }
}

void BufferQueue::ResetLocked() {
    free_.clear();
    filled_.clear();
    for (PcmChunk* c : chunks_) {
        c->Reset();
        free_.push_back(c);
    }
    flags_ = 0;
}

void BufferQueue::ResetQueue() {
    ZdalLock lock(mutex_);
    ResetLocked();
}

void BufferQueue::ReturnChunkByBuffer(std::uint32_t bufferName) {
    ZdalLock lock(mutex_);
    for (PcmChunk* c : chunks_)
        if (c->bufferName == static_cast<std::int64_t>(bufferName)) {
            c->Reset();
            // The search keeps a chunk from being listed twice, which would let it be handed out
            // for filling twice. An unknown buffer name changes nothing.
            if (std::find(free_.begin(), free_.end(), c) == free_.end()) free_.push_back(c);
            return;
        }
}

// Unlike the return by buffer name, this does not look for duplicates: the caller must hold a
// chunk that is in neither list.
void BufferQueue::ReturnChunk(PcmChunk* chunk) {
    chunk->Reset();
    ZdalLock lock(mutex_);
    free_.push_back(chunk);
}

void BufferQueue::SetQueueFlags(std::uint32_t bits) {
    ZdalLock lock(mutex_);
    flags_ |= bits;
    // The two flags may arrive in either order, and the later one triggers the recycling. The
    // reset comes first so that the next owner finds both chunks free and no flags set.
    if ((flags_ & kQueueDecoderFinished) && (flags_ & kQueueSourceReleased)) {
        ResetLocked();
        pool_->MakeAvailable(this);
    }
}

void BufferQueue::ClearStreamEnd() {
    ZdalLock lock(mutex_);
    flags_ &= ~kQueueStreamEnded;
}

void BufferQueue::DetachChunkBuffers(const char* soundName) {
    // The buffer names never change, so the queue's lock is not needed (the source layer's lock
    // ranks before it).
    for (PcmChunk* c : chunks_) zdalBufferName(static_cast<std::uint32_t>(c->bufferName), soundName);
}

BufferQueuePool::BufferQueuePool(int count) {
    for (int i = 0; i < count; ++i) {
        auto* q = new BufferQueue(this);
        all_.push_back(q);
        available_.push_back(q);
    }
}

BufferQueuePool::~BufferQueuePool() {
    for (BufferQueue* q : all_) delete q;
}

BufferQueue* BufferQueuePool::AcquireQueue() {
    {
        ZdalLock lock(mutex_);
        if (!available_.empty()) {
            BufferQueue* q = available_.front();
            available_.pop_front();
            return q;
        }
    }
    // With no queue available the pool grows by one. The new queue goes straight to the caller and
    // joins the available list only when it is recycled or the count is set again.
    auto* q = new BufferQueue(this);
    ZdalLock lock(mutex_);
    all_.push_back(q);
    return q;
}

void BufferQueuePool::SetQueueCount(int n) {
    // Queues are made and destroyed outside the pool's lock: they take the context's lock, which
    // the mixer holds while it hands a queue back to the pool.
    n = std::max(n, 0);
    std::vector<BufferQueue*> made;
    std::vector<BufferQueue*> doomed;
    {
        ZdalLock lock(mutex_);
        // Null entries only count how many queues to build once the lock is released: with 3 in
        // the pool and n = 5, two are made; with n = 1, none are, and the last two are removed
        // below.
        for (int i = static_cast<int>(all_.size()); i < n; ++i) made.push_back(nullptr);
    }
    for (BufferQueue*& q : made) q = new BufferQueue(this);
    {
        ZdalLock lock(mutex_);
        available_.clear();
        for (BufferQueue* q : made) all_.push_back(q);
        while (static_cast<int>(all_.size()) > n) {
            doomed.push_back(all_.back());
            all_.pop_back();
        }
        for (BufferQueue* q : all_) available_.push_back(q);
    }
    for (BufferQueue* q : doomed) delete q;
}

int BufferQueuePool::QueueCount() {
    ZdalLock lock(mutex_);
    return static_cast<int>(all_.size());
}

int BufferQueuePool::AvailableCount() {
    ZdalLock lock(mutex_);
    return static_cast<int>(available_.size());
}

void BufferQueuePool::MakeAvailable(BufferQueue* q) {
    ZdalLock lock(mutex_);
    // A queue listed twice could be given to two sounds at once, so a repeated return is ignored.
    if (std::find(available_.begin(), available_.end(), q) == available_.end()) available_.push_back(q);
}
