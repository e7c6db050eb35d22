// Services of networking and HTTP that the runner shell and the script runtime call. Minimal bodies
// (Network_Services.cpp) until this subsystem is built: see the comment there.
#pragma once

void Network_Init();
void Network_ProcessSockets();
void Network_FreeAllSockets();
void Function_Network_Register();
void AsyncEvent_Post(int mapIndex, int eventNumber);
void AsyncEvent_PostBuffer(int mapIndex, int bufferIndex, int eventNumber);
