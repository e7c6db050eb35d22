// The calling tests' world of instances, shared with this program.
#include "calls/CallsWorld.cpp"
