// The runner's open-addressing hash map: power-of-two capacity, Robin Hood probing, a stored 31-bit
// hash (0 marks an empty entry), growth by doubling, backward-shift deletion.
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>
#include <cstring>

// 1 - key * 1640531535 in 32-bit wrap-around arithmetic.
inline std::uint32_t Hash_Int32_2(std::int32_t key) {
    return 1u - static_cast<std::uint32_t>(key) * 1640531535u;
}
// MurmurHash3 (x86, 32-bit) of length bytes with a seed.
std::uint32_t Hash_Murmur3(const void* bytes, std::uint32_t length, std::uint32_t seed);
// MurmurHash3 with seed 0 of a zero-terminated string.
std::uint32_t String_Hash(const char* text);
inline bool String_Equal(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// Keys and hashes are given by the Traits type: static std::uint32_t Hash(const K&) and
// static bool Equal(const K&, const K&). Entries are plain bits: keys and values must be trivially
// copyable (names are owned by the caller). A growth the system refuses (reported by the memory
// manager) is asked for again at the next insertion, the entries going into the table as it is
// while it has room; a full table that cannot grow refuses the insertion, changing nothing.
template <class K, class V, class Traits> class RobinHoodMap {
public:
    struct Entry {
        V value;
        K key;
        std::uint32_t hash; // 0: empty
    };
    using ReleaseFn = void (*)(K* key, V* value);

    explicit RobinHoodMap(int initialCapacity = 8, ReleaseFn release = nullptr) : m_release(release) {
        int capacity = 8;
        while (capacity < initialCapacity) capacity <<= 1;
        // Refused, the map starts without entries and asks again at its first insertion.
        if (Entry* entries = Allocate(capacity)) {
            m_entries = entries;
            m_capacity = capacity;
        }
    }
    // Entries still held are released first, as Clear does.
    ~RobinHoodMap() {
        if (m_release) Clear();
        QF_FREE(m_entries);
    }
    RobinHoodMap(const RobinHoodMap&) = delete;
    RobinHoodMap& operator=(const RobinHoodMap&) = delete;

    // Bit 31 cleared; a key whose hash would be 0 is stored as 1 so that it never reads as empty.
    static std::uint32_t StoredHash(const K& key) {
        std::uint32_t hash = Traits::Hash(key) & 0x7FFFFFFFu;
        return hash ? hash : 1u;
    }

    // False when the map is full and cannot grow: the entry is not stored (nor is the key or value
    // released).
    bool Insert(const K& key, const V& value) {
        if (m_count > m_capacity * 6 / 10 || (m_maxProbe > 16 && m_count > m_capacity * 4 / 10) || m_capacity == 0)
            if (!Grow() && m_count + 1 >= m_capacity && FindSlot(key) < 0) return false;
        InsertHashed(StoredHash(key), key, value);
        return true;
    }

    V* Find(const K& key) const {
        int slot = FindSlot(key);
        return slot < 0 ? nullptr : &m_entries[slot].value;
    }

    bool Delete(const K& key) {
        int slot = FindSlot(key);
        if (slot < 0) return false;
        if (m_release) m_release(&m_entries[slot].key, &m_entries[slot].value);
        // Backward shift: pull each following displaced entry one place back.
        int mask = m_capacity - 1;
        int next = (slot + 1) & mask;
        while (m_entries[next].hash != 0 && Distance(next) != 0) {
            m_entries[slot] = m_entries[next];
            slot = next;
            next = (next + 1) & mask;
        }
        m_entries[slot].hash = 0;
        --m_count;
        return true;
    }

    void Clear() {
        for (int i = 0; i < m_capacity; ++i)
            if (m_entries[i].hash && m_release) m_release(&m_entries[i].key, &m_entries[i].value);
        if (m_entries) std::memset(static_cast<void*>(m_entries), 0, sizeof(Entry) * m_capacity);
        m_count = 0;
        m_maxProbe = 0;
    }

    int Count() const { return m_count; }
    int Capacity() const { return m_capacity; }
    int MaxProbe() const { return m_maxProbe; }
    // Entry access for walks (unused entries have hash 0).
    const Entry& At(int i) const { return m_entries[i]; }
    // Probe distance of the entry at slot i from its home slot.
    int Distance(int i) const {
        return (m_capacity + i - static_cast<int>(m_entries[i].hash & (m_capacity - 1))) & (m_capacity - 1);
    }

private:
    // `capacity` empty entries, or null when refused.
    static Entry* Allocate(int capacity) { return static_cast<Entry*>(QF_ALLOC(sizeof(Entry) * std::size_t(capacity))); }

    // False, and the map as it was, when the larger table is refused.
    bool Grow() {
        const int capacity = m_capacity ? m_capacity * 2 : 8;
        Entry* grown = Allocate(capacity);
        if (!grown) return false;
        Entry* old = m_entries;
        const int oldCapacity = m_capacity;
        m_entries = grown;
        m_capacity = capacity;
        m_count = 0;
        m_maxProbe = 0;
        for (int i = 0; i < oldCapacity; ++i)
            if (old[i].hash) InsertHashed(old[i].hash, old[i].key, old[i].value);
        QF_FREE(old);
        return true;
    }

    void InsertHashed(std::uint32_t hash, K key, V value) {
        int mask = m_capacity - 1;
        int slot = static_cast<int>(hash & mask);
        int probe = 0;
        for (;;) {
            Entry& e = m_entries[slot];
            if (e.hash == 0) {
                e.value = value;
                e.key = key;
                e.hash = hash;
                ++m_count;
                if (probe > m_maxProbe) m_maxProbe = probe;
                return;
            }
            if (e.hash == hash && Traits::Equal(e.key, key)) {
                if (m_release) m_release(&e.key, &e.value);
                e.value = value;
                e.key = key;
                return;
            }
            int resident = Distance(slot);
            if (resident < probe) {
                Entry carried = e;
                e.value = value;
                e.key = key;
                e.hash = hash;
                if (probe > m_maxProbe) m_maxProbe = probe;
                value = carried.value;
                key = carried.key;
                hash = carried.hash;
                probe = resident;
            }
            slot = (slot + 1) & mask;
            ++probe;
        }
    }

    int FindSlot(const K& key) const {
        if (m_capacity == 0) return -1;
        std::uint32_t hash = StoredHash(key);
        int mask = m_capacity - 1;
        int slot = static_cast<int>(hash & mask);
        for (int probe = 0;; ++probe) {
            const Entry& e = m_entries[slot];
            if (e.hash == 0 || probe > Distance(slot)) return -1;
            if (e.hash == hash && Traits::Equal(e.key, key)) return slot;
            slot = (slot + 1) & mask;
        }
    }

    Entry* m_entries = nullptr;
    int m_capacity = 0;
    int m_count = 0;
    int m_maxProbe = 0;
    ReleaseFn m_release;
};

struct IntKeyTraits {
    static std::uint32_t Hash(std::int32_t key) { return Hash_Int32_2(key); }
    static bool Equal(std::int32_t a, std::int32_t b) { return a == b; }
};
struct StringKeyTraits {
    static std::uint32_t Hash(const char* key) { return String_Hash(key); }
    static bool Equal(const char* a, const char* b) { return String_Equal(a, b); }
};
struct PointerKeyTraits {
    static std::uint32_t Hash(const void* key) {
        return static_cast<std::uint32_t>((reinterpret_cast<std::uintptr_t>(key) >> 8) + 1);
    }
    static bool Equal(const void* a, const void* b) { return a == b; }
};
