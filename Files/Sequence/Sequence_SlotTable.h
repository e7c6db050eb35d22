// The global tables of sequence objects (sequences, animation curves): slots of object pointers,
// where an object's slot is its id and is written into its `index` field. A new object takes the
// lowest empty slot (the table doubles when its count reaches its capacity, from 1); objects are
// pinned while listed and unpinned when taken out, and the collector frees them.
#pragma once

#include "Files/Code/GarbageCollector.h"

#include <cstddef>
#include <vector>

template <class T> class SequenceSlotTable {
public:
    int Count() const { return m_count; }
    int Capacity() const { return int(m_slots.size()); }
    T* Get(int index) const { return index >= 0 && index < Capacity() ? m_slots[std::size_t(index)] : nullptr; }
    bool Contains(const T* object) const { return object && Find(object) >= 0; }

    int Add(T* object) {
        if (!object) return -1;
        if (m_count == Capacity()) m_slots.resize(m_slots.empty() ? 1 : m_slots.size() * 2, nullptr);
        std::size_t slot = 0;
        while (m_slots[slot]) ++slot; // the count is below the capacity, so a slot is free
        Put(slot, object);
        ++m_count;
        return int(slot);
    }
    // Empties the first slot holding the object and unpins it.
    void Remove(T* object) {
        const int slot = object ? Find(object) : -1;
        if (slot < 0) return;
        m_slots[std::size_t(slot)] = nullptr;
        --m_count;
        GC_UnpinObject(object);
    }
    // Puts an object in a slot (growing the table to hold it); the one that held the slot is
    // answered, out of the table and unpinned.
    T* PlaceAt(int slot, T* object) {
        if (slot < 0 || !object) return nullptr;
        Reserve(slot + 1);
        T* before = m_slots[std::size_t(slot)];
        if (before) {
            before->index = -1;
            GC_UnpinObject(before);
        } else {
            ++m_count;
        }
        Put(std::size_t(slot), object);
        return before;
    }
    void Reserve(int capacity) {
        if (capacity > Capacity()) m_slots.resize(std::size_t(capacity), nullptr);
    }
    void SetCount(int count) { m_count = count; }
    const std::vector<T*>& Slots() const { return m_slots; }
    // Empties the table; with unpin, every listed object is unpinned first.
    void Clear(bool unpin) {
        if (unpin)
            for (T* o : m_slots)
                if (o) GC_UnpinObject(o);
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_count = 0;
    }

private:
    int Find(const T* object) const {
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i] == object) return int(i);
        return -1;
    }
    void Put(std::size_t slot, T* object) {
        m_slots[slot] = object;
        object->index = int(slot);
        GC_PinObject(object);
    }

    std::vector<T*> m_slots;
    int m_count = 0;
};
