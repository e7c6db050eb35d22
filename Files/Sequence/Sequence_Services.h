// Services of the sequences that the runner shell and the script runtime call. Minimal bodies
// (Sequence_Services.cpp) until this subsystem is built: see the comment there. The integer map
// of the job manager's tokens is complete.
#pragma once

#include "Files/Code/ZDObjectBase.h"

#include <cstdint>

class CRoom;
class CSequenceManager;
class CSequenceTrack;

void Sequences_DeliverBroadcasts();
void Sequences_FreeAll();
// The begin-step (kind 1), step (0) and end-step (2) event functions of the room's sequence
// instances; count is the number of event kinds (3).
void Sequences_FireRoomEvents(CSequenceManager* manager, CRoom* room, int count, int kind);
// Advances and evaluates every sequence instance of the room.
void Sequences_Update(CSequenceManager* manager, CRoom* room);
// The sprite-frames track queries of the image animation.
int Track_GetKeyCount(CSequenceTrack* track);
// The frame shown at the head position; -1 when the track has none.
int Track_FrameAtPosition(CSequenceTrack* track, float head);

// The collector objects of a sequence (kind 8), an animation curve (kind 11) and a track's
// keyframe store (kind 14). Their contents come with the sequences themselves.
class CSequence : public ZDObjectBase {
public:
    CSequence();
};
class CAnimCurve : public ZDObjectBase {
public:
    CAnimCurve();
};
class IKeyframeStore : public ZDObjectBase {
public:
    IKeyframeStore();
};

// An integer-keyed open-addressing map: entries (value, key, stored hash), hash 1 - key x
// 0x61C8864F with the top bit cleared (0 marks an empty entry, so a hash of 0 is stored as 1),
// linear probing, doubling when more than 0.6 full.
class IntIntHashMap {
public:
    explicit IntIntHashMap(int capacity = 16);
    ~IntIntHashMap();
    IntIntHashMap(const IntIntHashMap&) = delete;
    IntIntHashMap& operator=(const IntIntHashMap&) = delete;

    // Adds the key or replaces its value.
    void Insert(std::int32_t key, std::int32_t value);
    // The value of the key; false when it is not in the map.
    bool Find(std::int32_t key, std::int32_t* value) const;
    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }

    static std::uint32_t Hash(std::int32_t key);

private:
    struct Entry {
        std::int32_t value;
        std::int32_t key;
        std::uint32_t hash; // 0: empty
    };
    void Grow();
    Entry* m_entries = nullptr;
    int m_capacity = 0; // a power of two
    int m_count = 0;
};
