// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Networking/Network_Services.h"

__attribute__((weak)) void Network_Init() {}
__attribute__((weak)) void Network_ProcessSockets() {}
__attribute__((weak)) void Network_FreeAllSockets() {}
__attribute__((weak)) void Function_Network_Register() {}
__attribute__((weak)) void AsyncEvent_PostBuffer(int, int, int) {}
