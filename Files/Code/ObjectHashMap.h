// Open-addressed Robin Hood maps keyed by a pointer or a 32-bit integer: the remembered sets of the
// collector, the pinned set of the object container and the runner's integer-keyed tables.
#pragma once

#include <cstdint>

#include "Files/Code/HashMap.h"

// A computed hash of 0 would read as an empty entry, so every runner hash maps 0 to 1.
constexpr std::uint32_t Hash_NonZero(std::uint32_t h) {
    return h != 0 ? h : 1u;
}

// (((p >> 6) * 7) + 1), 31 bits.
inline std::uint32_t Hash_Pointer(const void* p) {
    std::uint64_t v = reinterpret_cast<std::uintptr_t>(p);
    return Hash_NonZero(static_cast<std::uint32_t>(((v >> 6) * 7u) + 1u) & 0x7FFFFFFFu);
}
// 1 - key * 1640531535 in 32-bit wrap-around arithmetic, bit 31 cleared.
inline std::uint32_t Hash_Int32(std::int32_t key) {
    return Hash_NonZero((1u - static_cast<std::uint32_t>(key) * 1640531535u) & 0x7FFFFFFFu);
}
inline bool Hash_PointerEqual(const void* a, const void* b) {
    return a == b;
}
inline bool Hash_IntEqual(std::int32_t a, std::int32_t b) {
    return a == b;
}

template <typename Key> struct HashMapEntry {
    void* value;
    Key key;
    std::uint32_t hash; // 0: empty
};

// One implementation for both key types; the hash function is the only difference. A growth the
// system refuses waits for a later insertion while the table has room; a full table that cannot
// grow ends the process with a report (the collector cannot go on without the entry).
template <typename Key, std::uint32_t (*HashFn)(Key)> class GCHashMap {
public:
    using Entry = HashMapEntry<Key>;
    using ReplaceCallback = void (*)(Entry* old);

    explicit GCHashMap(std::uint32_t capacity = 8);
    ~GCHashMap();
    GCHashMap(const GCHashMap&) = delete;
    GCHashMap& operator=(const GCHashMap&) = delete;

    void Insert(Key key, void* value);
    void* Find(Key key) const;
    bool Contains(Key key) const { return FindIndex(key) >= 0; }
    bool Remove(Key key);
    // Clears the value of a present entry in place, moving nothing (Find then reads null); false
    // when the key is absent or its value null already.
    bool Strike(Key key);
    // Re-inserts every entry into `capacity` entries (a power of two, at least the used count);
    // false, and the map as it was, when the system refuses the new entries.
    bool Rebuild(std::uint32_t capacity);
    // Empties the map, keeping its storage.
    void Clear();

    std::uint32_t Capacity() const { return m_capacity; }
    std::uint32_t Used() const { return m_used; }
    const Entry* Entries() const { return m_entries; }
    // Calls fn(key, value) for every entry (hash != 0).
    template <typename Fn> void ForEach(Fn&& fn) const {
        for (std::uint32_t i = 0; i < m_capacity; ++i)
            if (m_entries[i].hash != 0) fn(m_entries[i].key, m_entries[i].value);
    }

    std::uint32_t m_capacity = 0;
    std::uint32_t m_used = 0;
    std::uint32_t m_mask = 0;
    std::uint32_t m_growThreshold = 0;
    Entry* m_entries = nullptr;
    ReplaceCallback m_replaceCallback = nullptr;
    std::uint32_t m_longestProbe = 0;
    std::uint32_t m_probeThreshold = 0;

private:
    int FindIndex(Key key) const;
    // Takes `capacity` new entries, all empty; false (and nothing changed) when refused.
    bool Allocate(std::uint32_t capacity);
    void InsertEntry(Entry e);
};

inline std::uint32_t HashMap_HashPointerKey(const void* p) {
    return Hash_Pointer(p);
}
inline std::uint32_t HashMap_HashIntKey(std::int32_t k) {
    return Hash_Int32(k);
}

using ObjectHashMap = GCHashMap<const void*, &HashMap_HashPointerKey>;
using IntObjectMap = GCHashMap<std::int32_t, &HashMap_HashIntKey>;

extern template class GCHashMap<const void*, &HashMap_HashPointerKey>;
extern template class GCHashMap<std::int32_t, &HashMap_HashIntKey>;

// Next power of two at or above max(16, used * 1.6666666): the shrink rule of the remembered sets
// and the pinned set.
std::uint32_t HashMap_ShrunkCapacity(std::uint32_t used, std::uint32_t minimum);
