// The table of runner functions handed to a native library's initialise entry, and the
// initialisation and finalisation passes over the declared files.
#pragma once

#include <cstddef>

// 100 slots of 8 bytes, indexed by position: libraries built against the table rely on the order.
// Slots 54 and 55 hold data addresses, every other one a runner function.
struct ZDRunnerInterface {
    void* slots[100];
};
static_assert(sizeof(ZDRunnerInterface) == 800, "the runner interface is 800 bytes");

void Extension_FillRunnerInterface(ZDRunnerInterface* table);
// The four runner functions handed to a bound "RegisterCallbacks" function, in call order:
// post an asynchronous event, create a map, add a number to a map, add a text to a map.
void Extension_RegisterCallbackFunctions(void* out[4]);
