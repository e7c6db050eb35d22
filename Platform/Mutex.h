// The runner's lock object: a slot holding a heap-allocated re-entrant lock (a Windows
// critical section in the original design). Every named lock of the runner is one; the name
// given at creation only labels the call site and is not kept.
#pragma once

namespace Host {
class RunnerLock;
}

struct Mutex {
    Host::RunnerLock* section = nullptr;
};

// Stores a new lock in the slot and returns the slot.
Mutex* Mutex_Create(Mutex* slot, const char* name = nullptr);
// The same without a result.
void Mutex_Construct(Mutex* slot, const char* name = nullptr);
// Enters the lock (re-entrant); true. A slot without a lock is created on first use.
bool Mutex_Lock(Mutex* slot);
void Mutex_Unlock(Mutex* slot);
// Deletes and frees the lock; the slot is empty afterwards.
void Mutex_Destroy(Mutex* slot);
