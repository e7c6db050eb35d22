// Least bodies of networking and HTTP, which is not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Networking/Network_Services.h"

#include "Platform/Least.h"

QF_LEAST void Network_Init() {}
QF_LEAST void Network_ProcessSockets() {}
QF_LEAST void Network_FreeAllSockets() {}
QF_LEAST void Function_Network_Register() {}
QF_LEAST void AsyncEvent_PostBuffer(int, int, int) {}
