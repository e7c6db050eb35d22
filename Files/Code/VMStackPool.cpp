// The pool of the interpreter's value stacks: a run takes one 32 KiB block and gives it back at its
// end, so that runs allocate no stack of their own; blocks come from chunks carved 31 at a time.
#include "Files/Code/Interpreter.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024 + kVMStackBlockBytes + 16;
constexpr std::size_t kBlocksPerChunk = 31;

struct Pool {
    Mutex lock;
    std::vector<std::uint8_t*> chunks; // each chunk's first block (on a 32 KiB boundary)
    std::vector<void*> free;
    std::size_t used = 0;
};

// Never destroyed: a block may come back while the program ends.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

bool InChunk(const Pool& pool, const void* block) {
    const auto* at = static_cast<const std::uint8_t*>(block);
    for (const std::uint8_t* first : pool.chunks)
        if (at >= first && at < first + kBlocksPerChunk * kVMStackBlockBytes) return true;
    return false;
}

// A new chunk's blocks onto the free list (under the lock); false when there is no memory.
bool AddChunk(Pool& pool) {
    auto* chunk = static_cast<std::uint8_t*>(QF_ALLOC_RAW(kChunkBytes));
    if (!chunk) return false;
    std::memset(chunk, 0x78, kChunkBytes);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(chunk);
    const std::uintptr_t aligned = (address + kVMStackBlockBytes - 1) & ~std::uintptr_t(kVMStackBlockBytes - 1);
    auto* first = chunk + (aligned - address);
    pool.chunks.push_back(first);
    for (std::size_t k = kBlocksPerChunk; k-- > 0;) pool.free.push_back(first + k * kVMStackBlockBytes);
    return true;
}

struct Locked {
    explicit Locked(Pool& p) : pool(p) { Mutex_Lock(&pool.lock); }
    ~Locked() { Mutex_Unlock(&pool.lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    Pool& pool;
};

} // namespace

void* VMStackPool_Acquire(bool clear) {
    Pool& pool = ThePool();
    void* block = nullptr;
    {
        Locked held(pool);
        if (pool.free.empty() && !AddChunk(pool)) throw std::bad_alloc();
        block = pool.free.back();
        pool.free.pop_back();
        ++pool.used;
    }
    if (clear) std::memset(block, 0, kVMStackBlockBytes);
    return block;
}

void VMStackPool_Release(void* block) {
    if (!block) return;
    Pool& pool = ThePool();
    {
        Locked held(pool);
        if (InChunk(pool, block)) {
            pool.free.push_back(block);
            --pool.used;
            return;
        }
    }
    ::operator delete(block);
}

VMStackPoolCounts VMStackPool_Counts() {
    Pool& pool = ThePool();
    Locked held(pool);
    return {pool.chunks.size(), pool.free.size(), pool.used};
}
