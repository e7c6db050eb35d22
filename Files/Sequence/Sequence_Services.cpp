// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place. IntIntHashMap is complete.
#include "Files/Sequence/Sequence_Services.h"

#include "Platform/MemoryManager.h"

__attribute__((weak)) void Sequences_DeliverBroadcasts() {}
__attribute__((weak)) void Sequences_FreeAll() {}
__attribute__((weak)) void Sequences_FireRoomEvents(CSequenceManager*, CRoom*, int, int) {}
__attribute__((weak)) void Sequences_Update(CSequenceManager*, CRoom*) {}
__attribute__((weak)) int Track_GetKeyCount(CSequenceTrack*) {
    return 0;
}
__attribute__((weak)) int Track_FrameAtPosition(CSequenceTrack*, float) {
    return -1;
}

CSequence::CSequence() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_SEQUENCE;
    RegisterWithCollector();
}
CAnimCurve::CAnimCurve() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_ANIMCURVE;
    RegisterWithCollector();
}
IKeyframeStore::IKeyframeStore() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_KEYFRAME_STORE;
    RegisterWithCollector();
}

IntIntHashMap::IntIntHashMap(int capacity) {
    m_capacity = 1;
    while (m_capacity < capacity) m_capacity <<= 1;
    m_entries = static_cast<Entry*>(QF_ALLOC(sizeof(Entry) * std::size_t(m_capacity)));
}

IntIntHashMap::~IntIntHashMap() {
    QF_FREE(m_entries);
}

std::uint32_t IntIntHashMap::Hash(std::int32_t key) {
    const std::uint32_t h = (1u - std::uint32_t(key) * 0x61C8864Fu) & 0x7FFFFFFFu;
    return h ? h : 1;
}

void IntIntHashMap::Insert(std::int32_t key, std::int32_t value) {
    if (double(m_count + 1) > 0.6 * m_capacity) Grow();
    const std::uint32_t hash = Hash(key);
    const std::uint32_t mask = std::uint32_t(m_capacity) - 1;
    for (std::uint32_t i = hash & mask;; i = (i + 1) & mask) {
        Entry& e = m_entries[i];
        if (e.hash == 0) {
            e = {value, key, hash};
            ++m_count;
            return;
        }
        if (e.hash == hash && e.key == key) {
            e.value = value;
            return;
        }
    }
}

bool IntIntHashMap::Find(std::int32_t key, std::int32_t* value) const {
    const std::uint32_t hash = Hash(key);
    const std::uint32_t mask = std::uint32_t(m_capacity) - 1;
    for (std::uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const Entry& e = m_entries[i];
        if (e.hash == 0) return false;
        if (e.hash == hash && e.key == key) {
            if (value) *value = e.value;
            return true;
        }
    }
}

void IntIntHashMap::Grow() {
    Entry* old = m_entries;
    const int oldCapacity = m_capacity;
    m_capacity *= 2;
    m_entries = static_cast<Entry*>(QF_ALLOC(sizeof(Entry) * std::size_t(m_capacity)));
    m_count = 0;
    for (int i = 0; i < oldCapacity; ++i)
        if (old[i].hash) Insert(old[i].key, old[i].value);
    QF_FREE(old);
}
