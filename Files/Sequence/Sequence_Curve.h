// Animation curves: named sets of channels, each a list of points that gives a value as a
// function of a position from 0 to 1, and the global table of curves. A channel is never walked
// as a spline when it is read: it keeps a polyline of samples built from its points by its type
// and looks values up in it; the samples are built again only after something changed.
#pragma once

#include "Files/Sequence/Sequence_Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct RValue;

// A point: its position along the curve and its value, then the offsets of its Bezier handles
// (the incoming one shapes the segment the point ends, the outgoing one the segment it starts).
class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();
    float posx = 0, value = 0;
    float inDx = 0, inDy = 0;
    float outDx = 0, outDy = 0;
};

constexpr std::int32_t kCurveLinear = 0, kCurveSmooth = 1, kCurveBezier = 2;

struct CurveSample {
    float x, y;
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    CAnimCurveChannel();
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    // A point changed since the channel's stamp: the samples are built again.
    void RefreshStamp() override;

    std::optional<std::string> name;
    std::int32_t type = kCurveLinear; // any other value samples as linear
    std::int32_t iterations = 16;     // samples per segment (smooth), half of them (Bezier)
    std::vector<CCurvePoint*> points; // stored order; x is taken not to decrease
    std::vector<CurveSample> samples; // emptied by every change; keeps its storage
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void ClearWeakRefs() override;
    void RefreshStamp() override;

    std::int32_t index = -1; // slot in the curve table; -1 while in none
    std::optional<std::string> name;
    std::vector<CAnimCurveChannel*> channels;
    bool fromDataFile = false; // such curves cannot be destroyed by scripts
};

// The value of a channel at a position (clamped to 0..1), building its samples first when
// needed. Fewer than two samples: 0 without any, the one value with one.
float AnimCurveChannel_Evaluate(CAnimCurveChannel* channel, float position);
bool AnimCurveChannel_NeedsRebuild(CAnimCurveChannel* channel);
// Empties the samples and fills them by the channel's type; the stamp becomes the newest of the
// channel's and its points'.
void AnimCurveChannel_BuildSamples(CAnimCurveChannel* channel);
void AnimCurveChannel_SampleCatmullRom(CAnimCurveChannel* channel);
void AnimCurveChannel_SampleBezier(CAnimCurveChannel* channel);
CurveSample& AnimCurveChannel_AddSample(CAnimCurveChannel* channel);
// Replaces the points (each stored with the write barrier); the samples are emptied and the
// channel takes a new stamp.
void AnimCurveChannel_SetPoints(CAnimCurveChannel* channel, const std::vector<CCurvePoint*>& points);
// Replaces the channels; the curve takes a new stamp.
void AnimCurve_SetChannels(CAnimCurve* curve, const std::vector<CAnimCurveChannel*>& channels);

// ---- The curve table. A curve's index is its slot; the data file's curves come first, the others
// take the lowest empty slot. Curves in the table are pinned.
int AnimCurveList_Count();
int AnimCurveList_Capacity();
CAnimCurve* AnimCurveList_Get(int index); // null out of range or for an empty slot
bool AnimCurveList_Exists(int index);
const char* AnimCurveList_GetName(int index); // null also for a curve without a name
// The index field of the first curve in slot order named exactly so; -1 when none.
int AnimCurveList_FindByName(const char* name);
void AnimCurveList_CollectIndices(std::vector<int>& ids);
bool AnimCurveList_Contains(const CAnimCurve* curve);
// Puts a curve in the lowest empty slot (the table doubles when full, from 1) and pins it.
int AnimCurveList_Add(CAnimCurve* curve);
CAnimCurve* AnimCurveList_AddNew();
// Empties the first slot holding the curve and unpins it; the collector frees it.
void AnimCurveList_Remove(CAnimCurve* curve);
// Grows the table to at least capacity slots (new ones empty).
void AnimCurveList_Reserve(int capacity);
// Puts a curve in a slot (growing the table to hold it) and pins it; the curve that held the slot
// is answered, out of the table and unpinned (null when the slot was empty).
CAnimCurve* AnimCurveList_PlaceAt(int slot, CAnimCurve* curve);
// The live count as the data file's chunk gives it: its number of slots, empty ones included.
void AnimCurveList_SetCount(int count);
// Unpins every curve and frees the table's storage.
void AnimCurveList_Clear();

// A script value as a curve: a curve object, or an "animcurve" reference or number (an index
// outside the table is reported as an invalid reference); null for anything else.
CAnimCurve* AnimCurve_FromValue(RValue* value);

// The script properties of each kind, on one shared prototype per kind (its constructor calls it).
void AnimCurve_SetupProperties(CAnimCurve* curve);
void AnimCurveChannel_SetupProperties(CAnimCurveChannel* channel);
void CurvePoint_SetupProperties(CCurvePoint* point);

// The animcurve_* built-ins.
void Function_AnimCurve_Register();
