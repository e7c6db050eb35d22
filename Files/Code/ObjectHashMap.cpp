/*
 * Robin Hood hashing over one flat array with linear probing, where a stored hash of 0 marks an
 * empty entry. An insertion first decides whether to double the table, then walks from the key's
 * home entry and swaps with a resident that sits nearer to its own home. Lookups rely on that
 * order to stop early, and removal shifts followers back to keep it. Indexes come from masking the
 * hash, so the capacity has to be a power of two, and one entry must stay empty for an insertion's
 * walk to end.
 */
#include "Files/Code/ObjectHashMap.h"

#include "Platform/MemoryManager.h"

template <typename Key, std::uint32_t (*HashFn)(Key)> GCHashMap<Key, HashFn>::GCHashMap(std::uint32_t capacity) {
    // Refused, the map starts without entries and asks again at its first insertion.
    Allocate(capacity < 2 ? 2 : capacity);
}

template <typename Key, std::uint32_t (*HashFn)(Key)> GCHashMap<Key, HashFn>::~GCHashMap() {
    QF_FREE(m_entries);
}

// The collector's sets come from the allocator that is not held to the test ceiling of a script's
// large requests (as its other tables do): the runtime cannot go on without them.
template <typename Key, std::uint32_t (*HashFn)(Key)> bool GCHashMap<Key, HashFn>::Allocate(std::uint32_t capacity) {
    auto* entries = static_cast<Entry*>(Mem_AllocNoThrow(std::uint64_t(sizeof(Entry)) * capacity));
    if (!entries) return false;
    m_entries = entries;
    m_capacity = capacity;
    m_mask = capacity - 1;
    // With 8 entries the thresholds are 4 and 3, so an insertion that finds 5 in use doubles the
    // table.
    m_growThreshold = static_cast<std::uint32_t>(capacity * 0.6);
    m_probeThreshold = static_cast<std::uint32_t>(capacity * 0.4);
    m_longestProbe = 0;
    m_used = 0;
    return true;
}

template <typename Key, std::uint32_t (*HashFn)(Key)> bool GCHashMap<Key, HashFn>::Rebuild(std::uint32_t capacity) {
    Entry* old = m_entries;
    std::uint32_t oldCapacity = m_capacity;
    if (!Allocate(capacity)) return false;
    // The stored hashes are reused; only the mask differs, so an entry may land elsewhere in the
    // new table.
    for (std::uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash != 0) InsertEntry(old[i]);
    QF_FREE(old);
    return true;
}

template <typename Key, std::uint32_t (*HashFn)(Key)> void GCHashMap<Key, HashFn>::Insert(Key key, void* value) {
    if (m_used > m_growThreshold || (m_longestProbe > 16 && m_used > m_probeThreshold) || m_capacity == 0) {
        // A refused growth is asked for again at the next insertion; until then the entries go
        // into the table as it is, whose probes only grow longer, while one entry stays empty.
        if (!Rebuild(m_capacity ? m_capacity * 2 : 2) && m_used + 1 >= m_capacity)
            MemoryManager_StopRefused("the collector cannot grow a set",
                                      std::uint64_t(sizeof(Entry)) * (m_capacity ? m_capacity * 2 : 2));
    }
    InsertEntry(Entry{value, key, HashFn(key)});
}

template <typename Key, std::uint32_t (*HashFn)(Key)> void GCHashMap<Key, HashFn>::InsertEntry(Entry item) {
    ++m_used;
    std::uint32_t index = item.hash & m_mask;
    std::uint32_t distance = 0;
    std::uint32_t steps = 0;
    for (;;) {
        Entry& resident = m_entries[index];
        if (resident.hash == 0) {
            resident = item;
            break;
        }
        // An equal key is replaced in place. The callback sees the old entry before it is
        // overwritten, and the count raised at the top is taken back.
        if (resident.hash == item.hash && resident.key == item.key) {
            if (m_replaceCallback) m_replaceCallback(&resident);
            resident = item;
            --m_used;
            break;
        }
        // How far the resident is from its home, also across the end of the table: with capacity
        // 8, home 6 and index 1 this is (8 + 1 - 6) & 7 = 3.
        std::uint32_t residentDistance = (m_capacity + index - (resident.hash & m_mask)) & m_mask;
        if (residentDistance < distance) {
            Entry displaced = resident;
            resident = item;
            item = displaced;
            distance = residentDistance;
        }
        index = (index + 1) & m_mask;
        ++distance;
        ++steps;
    }
    if (steps > m_longestProbe) m_longestProbe = steps;
}

template <typename Key, std::uint32_t (*HashFn)(Key)> int GCHashMap<Key, HashFn>::FindIndex(Key key) const {
    if (m_capacity == 0) return -1;
    std::uint32_t hash = HashFn(key);
    std::uint32_t index = hash & m_mask;
    for (std::uint32_t distance = 0;; ++distance) {
        const Entry& resident = m_entries[index];
        if (resident.hash == 0) return -1;
        if (resident.hash == hash && resident.key == key) return static_cast<int>(index);
        // A resident nearer to its home than this key would be here proves the key absent, since
        // InsertEntry would have given this entry to the key.
        if (distance > ((m_capacity + index - (resident.hash & m_mask)) & m_mask)) return -1;
        index = (index + 1) & m_mask;
    }
}

template <typename Key, std::uint32_t (*HashFn)(Key)> void* GCHashMap<Key, HashFn>::Find(Key key) const {
    int i = FindIndex(key);
    return i < 0 ? nullptr : m_entries[i].value;
}

template <typename Key, std::uint32_t (*HashFn)(Key)> bool GCHashMap<Key, HashFn>::Remove(Key key) {
    int found = FindIndex(key);
    if (found < 0) return false;
    if (m_replaceCallback) m_replaceCallback(&m_entries[found]);
    // Backward shift: pull every displaced follower one place back.
    std::uint32_t index = static_cast<std::uint32_t>(found);
    for (;;) {
        std::uint32_t next = (index + 1) & m_mask;
        Entry& follower = m_entries[next];
        // A follower already at its home must not move in front of it, where its lookup would
        // never start, so the shift ends there or at a gap.
        if (follower.hash == 0 || (follower.hash & m_mask) == next) break;
        m_entries[index] = follower;
        index = next;
    }
    m_entries[index] = Entry{};
    --m_used;
    return true;
}

// The key and hash stay, so probes still pass over the entry and m_used still counts it. The
// replace callback is not called.
template <typename Key, std::uint32_t (*HashFn)(Key)> bool GCHashMap<Key, HashFn>::Strike(Key key) {
    int found = FindIndex(key);
    if (found < 0 || !m_entries[found].value) return false;
    m_entries[found].value = nullptr;
    return true;
}

template <typename Key, std::uint32_t (*HashFn)(Key)> void GCHashMap<Key, HashFn>::Clear() {
    for (std::uint32_t i = 0; i < m_capacity; ++i) m_entries[i] = Entry{};
    m_used = 0;
    m_longestProbe = 0;
}

template class GCHashMap<const void*, &HashMap_HashPointerKey>;
template class GCHashMap<std::int32_t, &HashMap_HashIntKey>;

// The factor is about 1 / 0.6, so the result is not at once over its growth threshold. With a
// minimum of 16, 9 used entries give 16, whose threshold is 9; 10 want 16.67 and give 32.
std::uint32_t HashMap_ShrunkCapacity(std::uint32_t used, std::uint32_t minimum) {
    double want = used * 1.6666666;
    if (want < minimum) want = minimum;
    std::uint32_t capacity = 1;
    while (capacity < want) capacity <<= 1;
    return capacity;
}
