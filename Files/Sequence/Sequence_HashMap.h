// The keyed tables of sequence objects: keyframe channels, track tags, the track registry, a
// sequence's function ids (integer keys) and what an instance made for each evaluation path (path
// keys). One open-addressing map with robin-hood insertion and backward-shift deletion serves
// them all. Equal stored hashes are confirmed by comparing keys, so paths that collide stay apart.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// An evaluation path: the objects on the evaluation stack, from the sequence down to the key.
using SequencePath = std::vector<const void*>;

struct SequenceIntKey {
    static std::uint32_t Hash(std::int32_t key) { return 1u - std::uint32_t(key) * 0x61C8864Fu; }
};
struct SequencePathKey {
    static std::uint32_t Hash(const SequencePath& path) {
        std::uint32_t h = 0;
        for (std::size_t i = 0; i < path.size(); ++i) {
            const auto x = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(path[i]));
            const unsigned r = unsigned(i + 7) % 32;
            h ^= (x << (31 - r)) | (x >> r);
        }
        return h;
    }
};

template <class Key, class Value, class Traits> class SequenceHashMap {
public:
    explicit SequenceHashMap(int capacity = 8) { Init(capacity); }

    // Adds the key or replaces the value of an equal key.
    void Insert(const Key& key, Value value) {
        if (m_count > m_growAt || (m_longestProbe > 16 && m_count > m_probeAt)) Grow();
        ++m_count;
        Entry item{std::move(value), key, StoredHash(key)};
        std::uint32_t index = item.hash & m_mask, distance = 0;
        int steps = 0;
        for (;; index = (index + 1) & m_mask, ++distance, ++steps) {
            Entry& e = m_entries[index];
            if (e.hash == 0) {
                e = std::move(item);
                break;
            }
            if (e.hash == item.hash && e.key == item.key) {
                e.value = std::move(item.value);
                --m_count;
                break;
            }
            // An entry nearer its home than the one in hand gives up its place.
            const std::uint32_t theirs = Distance(index);
            if (theirs < distance) {
                std::swap(e, item);
                distance = theirs;
            }
        }
        if (steps > m_longestProbe) m_longestProbe = steps;
    }
    // The index of the key's entry, or -1.
    int Find(const Key& key) const {
        const std::uint32_t h = StoredHash(key);
        std::uint32_t index = h & m_mask, probe = 0;
        for (; m_entries[index].hash != 0; index = (index + 1) & m_mask, ++probe) {
            const Entry& e = m_entries[index];
            if (e.hash == h && e.key == key) return int(index);
            if (probe > Distance(index)) break;
        }
        return -1;
    }
    Value* FindValue(const Key& key) {
        const int i = Find(key);
        return i < 0 ? nullptr : &m_entries[std::size_t(i)].value;
    }
    bool Delete(const Key& key) {
        const int i = Find(key);
        if (i < 0) return false;
        DeleteAt(i);
        return true;
    }
    // Removes the entry at an index; the entries after it in its probe run move back one.
    void DeleteAt(int at) {
        std::uint32_t index = std::uint32_t(at);
        for (std::uint32_t next = (index + 1) & m_mask; m_entries[next].hash != 0 && Distance(next) != 0;
             next = (next + 1) & m_mask) {
            m_entries[index] = std::move(m_entries[next]);
            index = next;
        }
        m_entries[index] = Entry{};
        --m_count;
    }
    // Every occupied entry in storage order.
    template <class Each> void ForEach(Each each) const {
        for (const Entry& e : m_entries)
            if (e.hash) each(e.key, e.value);
    }
    int Count() const { return m_count; }
    int Capacity() const { return int(m_entries.size()); }

private:
    struct Entry {
        Value value{};
        Key key{};
        std::uint32_t hash = 0; // 0: empty
    };
    static std::uint32_t StoredHash(const Key& key) {
        const std::uint32_t h = Traits::Hash(key) & 0x7FFFFFFFu;
        return h ? h : 1u; // 0 marks an empty entry
    }
    std::uint32_t Distance(std::uint32_t index) const { return (index - (m_entries[index].hash & m_mask)) & m_mask; }
    void Init(int capacity) {
        std::uint32_t size = 1;
        while (int(size) < capacity) size <<= 1;
        m_entries.assign(size, Entry{});
        m_mask = size - 1;
        m_growAt = int(size * 6 / 10);
        m_probeAt = int(size * 4 / 10);
        m_count = 0;
        m_longestProbe = 0;
    }
    void Grow() {
        std::vector<Entry> old;
        old.swap(m_entries);
        Init(int(old.size() * 2));
        for (Entry& e : old)
            if (e.hash) Insert(e.key, std::move(e.value));
    }

    std::vector<Entry> m_entries;
    std::uint32_t m_mask = 0;
    int m_count = 0, m_growAt = 0, m_probeAt = 0, m_longestProbe = 0;
};

template <class Value> using SequenceIntMap = SequenceHashMap<std::int32_t, Value, SequenceIntKey>;
template <class Value> using SequencePathMap = SequenceHashMap<SequencePath, Value, SequencePathKey>;
