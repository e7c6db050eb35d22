// The input state as a test starts it: every pointer slot free, the input module started, and the
// one input step after a start that takes the frame side as it is (so that messages sent from
// now on reach the next frame).
#pragma once

#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"

namespace test_support {

inline void Input_StartClean() {
    IOPointerSlot* slots = IO_PointerSlots();
    for (int k = 0; k < kIOPointerSlotCount; ++k) slots[k].state = 0, slots[k].pointerId = -1;
    IO_Init();
    IO_Step();
}

} // namespace test_support
