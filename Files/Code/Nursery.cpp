#include "Files/Code/Nursery.h"

#include <mutex>

#include "Platform/MemoryManager.h"

namespace {

// Requests are rounded up to 16 bytes so that values and pointers handed out after odd-length
// texts stay aligned.
constexpr std::size_t kNurseryAlign = 16;
// The link word in front of each overflow chunk, padded to keep the chunk's data aligned.
constexpr std::size_t kNurseryLinkBytes = 16;

struct NurseryState {
    char* mainBlock = nullptr;
    std::size_t mainSize = 0;
    std::size_t desiredSize = 0;
    char* position = nullptr;
    std::size_t bytesLeft = 0;
    void* lastAllocation = nullptr;
    char* chunks = nullptr; // chain of overflow chunks, linked through their first word
};
NurseryState s_nursery;
std::mutex s_nurseryMutex; // "NurseryMutex"

} // namespace

void* Nursery_Alloc(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(s_nurseryMutex);
    std::size_t n = (bytes + kNurseryAlign - 1) & ~(kNurseryAlign - 1);
    if (n == 0) n = kNurseryAlign;
    if (s_nursery.bytesLeft < n) {
        std::size_t grown = s_nursery.desiredSize + s_nursery.desiredSize / 2;
        std::size_t forRequest = n + n / 2;
        s_nursery.desiredSize = grown > forRequest ? grown : forRequest;
        s_nursery.desiredSize = (s_nursery.desiredSize + kNurseryAlign - 1) & ~(kNurseryAlign - 1);
        char* chunk = static_cast<char*>(QF_ALLOC_RAW(s_nursery.desiredSize + kNurseryLinkBytes));
        if (!chunk) return nullptr; // reported; the next request asks again
        *reinterpret_cast<char**>(chunk) = s_nursery.chunks;
        s_nursery.chunks = chunk;
        s_nursery.position = chunk + kNurseryLinkBytes;
        s_nursery.bytesLeft = s_nursery.desiredSize;
    }
    void* result = s_nursery.position;
    s_nursery.position += n;
    s_nursery.bytesLeft -= n;
    s_nursery.lastAllocation = result;
    return result;
}

void Nursery_Release(void* pointer) {
    std::lock_guard<std::mutex> lock(s_nurseryMutex);
    if (!pointer || pointer != s_nursery.lastAllocation) return;
    char* p = static_cast<char*>(pointer);
    s_nursery.bytesLeft += static_cast<std::size_t>(s_nursery.position - p);
    s_nursery.position = p;
    s_nursery.lastAllocation = nullptr;
}

void Nursery_FreeAll() {
    std::lock_guard<std::mutex> lock(s_nurseryMutex);
    while (char* chunk = s_nursery.chunks) {
        s_nursery.chunks = *reinterpret_cast<char**>(chunk);
        QF_FREE(chunk);
    }
    if (s_nursery.mainSize != s_nursery.desiredSize) {
        QF_FREE(s_nursery.mainBlock);
        s_nursery.mainBlock = s_nursery.desiredSize ? static_cast<char*>(QF_ALLOC_RAW(s_nursery.desiredSize)) : nullptr;
        // Refused (reported), the frame's temporaries take overflow chunks, and the next frame's
        // end asks for the block again.
        s_nursery.mainSize = s_nursery.mainBlock ? s_nursery.desiredSize : 0;
    }
    s_nursery.position = s_nursery.mainBlock;
    s_nursery.bytesLeft = s_nursery.mainSize;
    s_nursery.lastAllocation = nullptr;
}

void Nursery_Shutdown() {
    Nursery_FreeAll();
    std::lock_guard<std::mutex> lock(s_nurseryMutex);
    QF_FREE(s_nursery.mainBlock);
    s_nursery = NurseryState{};
}

std::size_t Nursery_MainBlockSize() {
    std::lock_guard<std::mutex> lock(s_nurseryMutex);
    return s_nursery.mainSize;
}
