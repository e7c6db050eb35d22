// The collision event pass of each step.
#pragma once

#include <cstdint>

class CInstance;

void Event_CollisionPass();
// The search callback that appends a pair (found, checked) when their objects want the event.
bool Event_CollisionCandidate(CInstance* found, CInstance* checked);
// Confirms one pair and raises its events.
void CollisionPair_Process(CInstance* first, CInstance* second);

// Raised once per pass; an instance checked as the first of pairs takes its value as its stamp.
extern std::int32_t g_CollisionPassCounter;
// Candidates visited and collisions confirmed (statistics).
extern std::int32_t g_CollisionVisited;
extern std::int32_t g_CollisionConfirmed;
