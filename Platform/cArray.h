// The runner's growable pointer array: a count and an element block from the memory manager. Its
// two virtual operations, in order, are the destructor and the clearing of one element; the owning
// variant's clearing deletes the element as well.
#pragma once

#include "Platform/MemoryManager.h"

#include <cstdint>

template <typename T> class cArray {
public:
    cArray() = default;
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;
    virtual ~cArray() { ClearAll(); }

    // Sets the element to null; false when the index is outside the array (or it is empty).
    virtual bool ClearElement(int index) {
        if (!m_elements || index < 0 || index >= m_count) return false;
        m_elements[index] = nullptr;
        return true;
    }

    // Clears every element through the clearing operation, frees the block, count 0.
    void ClearAll() {
        for (int i = 0; i < m_count; ++i) ClearElement(i);
        if (m_elements) QF_FREE(m_elements);
        m_elements = nullptr;
        m_count = 0;
    }

    // Elements at n and beyond are cleared first; new elements are null; 0 frees the block. False
    // when a longer block is refused (reported by the memory manager): the array is left as it
    // was. A shorter one that is refused keeps the old block.
    bool SetLength(int n) {
        if (n < 0) n = 0;
        for (int i = n; i < m_count; ++i) ClearElement(i);
        if (n == 0) {
            if (m_elements) QF_FREE(m_elements);
            m_elements = nullptr;
            m_count = 0;
            return true;
        }
        auto* elements = static_cast<T*>(QF_REALLOC(m_elements, sizeof(T) * static_cast<std::uint64_t>(n)));
        if (!elements) {
            if (n > m_count) return false;
            m_count = n;
            return true;
        }
        m_elements = elements;
        for (int i = m_count; i < n; ++i) m_elements[i] = nullptr;
        m_count = n;
        return true;
    }

    int Length() const { return m_count; }
    T Get(int index) const { return (index >= 0 && index < m_count) ? m_elements[index] : nullptr; }
    void Set(int index, T value) {
        if (index >= 0 && index < m_count) m_elements[index] = value;
    }
    T* begin() { return m_elements; }
    T* end() { return m_elements + m_count; }

protected:
    int m_count = 0;
    T* m_elements = nullptr;
};

// Owns its elements: clearing one deletes it.
template <typename T> class cOwningArrayDelete : public cArray<T> {
public:
    ~cOwningArrayDelete() override { this->ClearAll(); }

    bool ClearElement(int index) override {
        if (!this->m_elements || index < 0 || index >= this->m_count) return false;
        delete this->m_elements[index];
        this->m_elements[index] = nullptr;
        return true;
    }
};
