/*
 * Gives each Mutex slot a heap-allocated recursive lock, held through the slot's section pointer
 * and made either up front by Mutex_Create or by the first Mutex_Lock.
 */
#include "Platform/Mutex.h"

#include "Host/Thread/Thread.h"

#include <atomic>

namespace Host {
class RunnerLock {
public:
    RecursiveMutex lock;
};
} // namespace Host

namespace {
// Creates the slot's lock once even when two threads race to first use.
Host::RunnerLock* Mutex_EnsureSection(Mutex* slot) {
    std::atomic_ref<Host::RunnerLock*> ref(slot->section);
    Host::RunnerLock* current = ref.load(std::memory_order_acquire);
    if (current) return current;
    auto* fresh = new Host::RunnerLock;
    // When another thread stored its lock first, the failed exchange loads that pointer into
    // current, so the loser deletes its own and both return the same lock.
    if (ref.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return current;
}
} // namespace

Mutex* Mutex_Create(Mutex* slot, const char*) {
    if (!slot) return nullptr;
    slot->section = new Host::RunnerLock;
    return slot;
}

void Mutex_Construct(Mutex* slot, const char* name) {
    Mutex_Create(slot, name);
}

bool Mutex_Lock(Mutex* slot) {
    if (!slot) return false;
    Mutex_EnsureSection(slot)->lock.lock();
    return true;
}

void Mutex_Unlock(Mutex* slot) {
    if (slot && slot->section) slot->section->lock.unlock();
}

void Mutex_Destroy(Mutex* slot) {
    if (!slot) return;
    delete slot->section;
    // With null here, a later Mutex_Lock makes a new lock and a repeated destroy deletes null,
    // which does nothing.
    slot->section = nullptr;
}
