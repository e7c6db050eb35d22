// Exchanging two value slots.
#pragma once

#include "Files/Code/RValue.h"

#include <cstring>

// Exchanges two slots as raw bits, so every reference count stays as it is. std::swap would go
// through the bit copy and the counted assignment, releasing a text held only by the slot
// before taking it back.
inline void RValue_Swap(RValue& a, RValue& b) {
    const RValue t = a;
    std::memcpy(static_cast<void*>(&a), &b, sizeof(RValue));
    std::memcpy(static_cast<void*>(&b), &t, sizeof(RValue));
}
