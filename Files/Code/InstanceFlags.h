// The flags word of a game instance (CInstance::m_instanceFlags): one bit per state, and the two
// masks by which instances are passed over. Every test of an instance's flags uses these names.
#pragma once

#include <cstdint>

constexpr std::uint32_t kInstanceDestroyed = 0x1;
constexpr std::uint32_t kInstanceDeactivated = 0x2;
constexpr std::uint32_t kInstanceCreated = 0x4; // Create dispatched: Clean Up may run
constexpr std::uint32_t kInstanceBBoxDirty = 0x8;
constexpr std::uint32_t kInstanceVisible = 0x10;
constexpr std::uint32_t kInstanceSolid = 0x20;
constexpr std::uint32_t kInstancePersistent = 0x40;
constexpr std::uint32_t kInstanceDestroying = 0x80;
// The room start runs no creation events for it (it replaced a carried-over instance).
constexpr std::uint32_t kInstanceSkipRoomCreation = 0x100;
constexpr std::uint32_t kInstancePreciseMask = 0x200;
constexpr std::uint32_t kInstanceHasElement = 0x400;
constexpr std::uint32_t kInstanceTimelineRunning = 0x800;
constexpr std::uint32_t kInstanceTimelineLoops = 0x1000;
constexpr std::uint32_t kInstanceWasOutside = 0x2000;    // Outside Room already raised
constexpr std::uint32_t kInstanceUntransformed = 0x4000; // scale 1, angle 0
// Its bounding box is in its collision space's spatial index (cleared: not in the index).
constexpr std::uint32_t kInstanceInRTree = 0x8000;
// Set together on an instance made on behalf of a source object (a sequence's instance track).
constexpr std::uint32_t kInstanceFromSource = 0x10000 | 0x20000 | 0x800000;
// Its object changed this frame: it waits on the changed list, off its new object's lists.
constexpr std::uint32_t kInstanceObjectChanged = 0x40000;
constexpr std::uint32_t kInstanceInDeactivatedList = 0x80000;
constexpr std::uint32_t kInstanceDeferredDestroy = 0x100000; // a deferred destroy is pending
constexpr std::uint32_t kInstanceManaged = 0x200000;         // managed by rollback play
constexpr std::uint32_t kInstanceDeferredRunsDestroy = 0x400000;
// Collision space 1; also exempt from the pending-room filter, and carried over at a room change.
constexpr std::uint32_t kInstanceExempt = 0x2000000;
constexpr std::uint32_t kInstanceSpace2 = 0x4000000; // collision space 2
// Managed by a sequence's instance track, which draws it (with 0x800000 the layer does not).
constexpr std::uint32_t kInstanceBySequence = 0x1000000;

// Not live (0x100003): destroyed, deactivated or waiting for a deferred destroy. Event passes,
// `with`, counts and searches pass such instances over.
constexpr std::uint32_t kInstanceNotLive = kInstanceDestroyed | kInstanceDeactivated | kInstanceDeferredDestroy;
// Destroyed or waiting for a deferred destroy (0x100001): an instance named by its id is refused
// only for these; a deactivated instance is still read and written.
constexpr std::uint32_t kInstanceDestroyedOrPending = kInstanceDestroyed | kInstanceDeferredDestroy;
