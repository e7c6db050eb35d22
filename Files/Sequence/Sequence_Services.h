// Services of the sequences that the runner shell and the script runtime call. Least bodies
// (Sequence_Least.cpp) until this subsystem is built: see Platform/Least.h. The integer map
// of the job manager's tokens is complete.
#pragma once

#include "Files/Code/ZDObjectBase.h"

#include <cstdint>
#include <vector>

class CRoom;
class CSequenceManager;
class CSequenceTrack;
class CSequence;

void Sequences_DeliverBroadcasts();
void Sequences_FreeAll();
// The begin-step (kind 1), step (0) and end-step (2) event functions of the room's sequence
// instances; count is the number of event kinds (3).
void Sequences_FireRoomEvents(CSequenceManager* manager, CRoom* room, int count, int kind);
// One event (an asynchronous one) to the room's sequence instances, before the objects get it.
void Sequences_FireRoomEvent(CRoom* room, int type, int subtype);
// The sprite-frames track of a sprite's frame sequence (null when it has none), and the evaluation
// of the sequence at a head position.
CSequenceTrack* Sequence_SpriteFramesTrack(CSequence* sequence);
void Sequence_EvaluateAt(CSequence* sequence, float head);
// Advances and evaluates every sequence instance of the room.
void Sequences_Update(CSequenceManager* manager, CRoom* room);
// The sprite-frames track queries of the image animation.
int Track_GetKeyCount(CSequenceTrack* track);
// The frame shown at the head position; -1 when the track has none.
int Track_FrameAtPosition(CSequenceTrack* track, float head);

// The sequence and animation curve assets as the resource area looks them up: by name (-1 when
// none), by index, and every index.
int Sequence_FindIndexByName(const char* name);
bool Sequence_Exists(int index);
const char* Sequence_GetName(int index); // null for none
void Sequence_ListIds(std::vector<int>& ids);
int AnimCurve_FindByName(const char* name);
bool AnimCurve_Exists(int index);
const char* AnimCurve_GetName(int index); // null for none
void AnimCurve_ListIds(std::vector<int>& ids);

// The collector objects of a sequence (kind 8), an animation curve (kind 11) and a track's
// keyframe store (kind 14). Their contents come with the sequences themselves.
class CSequence : public ZDObjectBase {
public:
    CSequence();
};
class CAnimCurve : public ZDObjectBase {
public:
    CAnimCurve();
};
class IKeyframeStore : public ZDObjectBase {
public:
    IKeyframeStore();
};
