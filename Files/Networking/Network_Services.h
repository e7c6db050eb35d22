// Services of networking and HTTP that the runner shell and the script runtime call.
#pragma once

void Network_Init();
void Network_ProcessSockets();
void Network_FreeAllSockets();
void Function_Network_Register();
void AsyncEvent_Post(int mapIndex, int eventNumber);
// Joins the finished HTTP worker threads.
void Http_ReapThreads();
void AsyncEvent_PostBuffer(int mapIndex, int bufferIndex, int eventNumber);
// 2 when a network interface other than loopback is up with an address, else 0.
int Network_ConnectionState();
