// The integer-keyed open-addressing map of the runner's small id tables (the job manager's token
// table, the sequences' id maps): entries (value, key, stored hash), hash 1 - key x 0x61C8864F with
// the top bit cleared (0 marks an empty entry, so a hash of 0 is stored as 1), linear probing
// ordered by distance from the home slot, doubling when more than 0.6 full, removal by shifting
// the following entries back.
#pragma once

#include <cstdint>
#include <vector>

class IntIntHashMap {
public:
    // The capacity is rounded up to a power of two.
    explicit IntIntHashMap(int capacity = 16);

    // Adds the key or replaces its value.
    void Insert(std::int32_t key, std::int32_t value);
    // The value of the key; null when it is not in the map.
    std::int32_t* Find(std::int32_t key);
    // The same lookup, copying the value out; false when the key is not in the map.
    bool Find(std::int32_t key, std::int32_t* value) const;
    bool Remove(std::int32_t key);
    int Count() const { return m_used; }
    int Capacity() const { return int(m_entries.size()); }

    static std::uint32_t Hash(std::int32_t key);

private:
    struct Entry {
        std::int32_t value;
        std::int32_t key;
        std::uint32_t hash; // 0: empty
    };
    std::uint32_t Distance(std::uint32_t slot) const;
    int IndexOf(std::int32_t key) const;
    void Grow();
    std::vector<Entry> m_entries;
    int m_used = 0;
};
