/*
 * Stores integer pairs in a power-of-two ring of slots, ordered by how far each entry sits from
 * its home slot. Insert keeps that order, IndexOf uses it to give up early, and Remove restores
 * it. Growth comes before the table fills, because searches need an empty slot to end at. A
 * pointer from Find refers into the table, so a later Insert or Remove may leave it pointing at
 * another entry or at freed memory.
 */
#include "Platform/IntIntHashMap.h"

#include <utility>

IntIntHashMap::IntIntHashMap(int capacity) {
    std::size_t size = 2;
    while (int(size) < capacity) size <<= 1;
    m_entries.assign(size, Entry{0, 0, 0});
}

std::uint32_t IntIntHashMap::Hash(std::int32_t key) {
    const std::uint32_t h = (1u - std::uint32_t(key) * 0x61C8864Fu) & 0x7FFFFFFFu;
    return h ? h : 1u; // 0 marks an empty entry
}

std::uint32_t IntIntHashMap::Distance(std::uint32_t slot) const {
    const std::uint32_t mask = std::uint32_t(Capacity()) - 1;
    // The mask makes the distance right across the end of the table: with 16 slots, home 14 and
    // slot 1 give 3.
    return (slot - (m_entries[slot].hash & mask)) & mask;
}

int IntIntHashMap::IndexOf(std::int32_t key) const {
    const std::uint32_t mask = std::uint32_t(Capacity()) - 1;
    const std::uint32_t h = Hash(key);
    std::uint32_t i = h & mask;
    for (std::uint32_t probes = 0;; ++probes, i = (i + 1) & mask) {
        const Entry& e = m_entries[i];
        if (e.hash == 0) return -1;
        if (e.hash == h && e.key == key) return int(i);
        // Insert would have placed the key here, ahead of an entry nearer its home, so it cannot
        // lie further on.
        if (probes > Distance(i)) return -1;
    }
}

std::int32_t* IntIntHashMap::Find(std::int32_t key) {
    const int i = IndexOf(key);
    return i < 0 ? nullptr : &m_entries[std::size_t(i)].value;
}

bool IntIntHashMap::Find(std::int32_t key, std::int32_t* value) const {
    const int i = IndexOf(key);
    if (i < 0) return false;
    if (value) *value = m_entries[std::size_t(i)].value;
    return true;
}

void IntIntHashMap::Grow() {
    std::vector<Entry> old;
    old.swap(m_entries);
    m_entries.assign(old.size() * 2, Entry{0, 0, 0});
    m_used = 0;
    // Home slots depend on the capacity, so entries are inserted afresh rather than copied.
    for (const Entry& e : old)
        if (e.hash) Insert(e.key, e.value);
}

void IntIntHashMap::Insert(std::int32_t key, std::int32_t value) {
    if (std::int32_t* existing = Find(key)) {
        *existing = value;
        return;
    }
    if (double(m_used + 1) > 0.6 * double(Capacity())) Grow();
    const std::uint32_t mask = std::uint32_t(Capacity()) - 1;
    Entry item{value, key, Hash(key)};
    std::uint32_t i = item.hash & mask;
    std::uint32_t distance = 0;
    for (;; i = (i + 1) & mask, ++distance) {
        Entry& e = m_entries[i];
        if (e.hash == 0) {
            e = item;
            ++m_used;
            return;
        }
        // An entry nearer its home than the one in hand gives up its place.
        const std::uint32_t theirs = Distance(i);
        if (theirs < distance) {
            std::swap(e, item);
            distance = theirs;
        }
    }
}

bool IntIntHashMap::Remove(std::int32_t key) {
    const int found = IndexOf(key);
    if (found < 0) return false;
    const std::uint32_t mask = std::uint32_t(Capacity()) - 1;
    std::uint32_t i = std::uint32_t(found);
    // An entry already in its home slot ends the shift, since moving it back would put it before
    // the place where searches for it start.
    for (std::uint32_t j = (i + 1) & mask; m_entries[j].hash != 0 && Distance(j) != 0; j = (j + 1) & mask) {
        m_entries[i] = m_entries[j];
        i = j;
    }
    m_entries[i] = Entry{0, 0, 0};
    --m_used;
    return true;
}
