// Animation curves, their channels and points: sampling by type, evaluation over the samples,
// the change checks that decide when to sample again, and the global curve table.
#include "Files/Sequence/Sequence_Curve.h"

#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Sequence/Sequence_SlotTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CCurvePoint::CCurvePoint() {
    // This tag is what ItemOf tests before it casts an object from a script array to a point, so
    // it must match the class.
    m_objectKind = OBJECT_KIND_CURVE_POINT;
    CurvePoint_SetupProperties(this);
}

CAnimCurveChannel::CAnimCurveChannel() {
    m_objectKind = OBJECT_KIND_ANIMCURVE_CHANNEL;
    AnimCurveChannel_SetupProperties(this);
}

// The channel keeps its points alive: each one is queued for marking with the channel as the
// referrer. When the base class answers false, nothing is queued here.
bool CAnimCurveChannel::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    for (CCurvePoint* p : points) SequenceObject_QueueMark(p, this);
    return true;
}

void CAnimCurveChannel::RefreshStamp() {
    // The stamp is copied first because BuildSamples raises changeStamp. One changed point is
    // enough to stop the loop, since the rebuild reads all the points again.
    const std::int32_t stamp = changeStamp;
    for (CCurvePoint* p : points)
        if (p && p->ChangedSince(stamp)) {
            AnimCurveChannel_BuildSamples(this);
            return;
        }
}

CAnimCurve::CAnimCurve() {
    // AnimCurve_FromValue compares this tag before its static_cast to CAnimCurve.
    m_objectKind = OBJECT_KIND_ANIMCURVE;
    AnimCurve_SetupProperties(this);
}

bool CAnimCurve::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    for (CAnimCurveChannel* c : channels) SequenceObject_QueueMark(c, this);
    return true;
}

void CAnimCurve::Free(bool keepSmallMap) {
    // The slot is emptied before the base class frees the object, so that the table is not left
    // with a pointer to a dead curve. ClearWeakRefs does the same on its own path.
    AnimCurveList_Remove(this);
    CSequenceBaseClass::Free(keepSmallMap);
}

void CAnimCurve::ClearWeakRefs() {
    AnimCurveList_Remove(this);
    ZDObjectBase::ClearWeakRefs();
}

void CAnimCurve::RefreshStamp() {
    // All channels are compared with the stamp the curve had on entry, even after RaiseStamp has
    // moved the curve's own stamp within the loop.
    const std::int32_t stamp = changeStamp;
    for (CAnimCurveChannel* c : channels)
        if (c && c->ChangedSince(stamp)) RaiseStamp(c->changeStamp);
}

// ---------------------------------------------------------------------------------------------
// Sampling

CurveSample& AnimCurveChannel_AddSample(CAnimCurveChannel* channel) {
    // The reference returned points into the vector, so it holds only until the next sample is
    // added. Callers fill it in at once.
    channel->samples.push_back({0, 0});
    return channel->samples.back();
}

namespace {
void AppendPoint(CAnimCurveChannel* channel, const CCurvePoint* p) {
    CurveSample& s = AnimCurveChannel_AddSample(channel);
    s.x = p->posx;
    s.y = p->value;
}

// The points that are there (a script may leave holes) in stored order.
int LivePoints(const CAnimCurveChannel* channel, std::vector<const CCurvePoint*>& out) {
    out.clear();
    for (const CCurvePoint* p : channel->points)
        if (p) out.push_back(p);
    return int(out.size());
}

// Samples per segment, so that a channel holds at most about a million samples: a damaged or
// careless iteration count must not make one evaluation allocate gigabytes.
constexpr int kMostSamples = 1 << 20;
// Iterations come straight from the data file or a script; below 1 a segment adds nothing (and a
// large negative count must not be doubled).
int SegmentSamples(int wanted, int points) {
    // The inner max avoids dividing by zero for a single point, and the outer one keeps the upper
    // bound of the clamp at 1 or more. With 5 points the limit is 1048576 / 4 = 262144 a segment,
    // so 16 stays 16 and -3 becomes 0.
    const int most = std::max(1, kMostSamples / std::max(1, points - 1));
    return std::clamp(wanted, 0, most);
}

void ReportTooFewPoints(const char* kind) {
    if (g_OutputConsole)
        g_OutputConsole->Output("Cannot evaluate %s animation curve, a minimum of 2 points is required\n", kind);
}

// Shared by every channel: sampling is not re-entrant.
std::vector<CurveSample> s_control;
// Scratch list refilled by LivePoints at the start of each spline build; its pointers mean nothing
// once that build is over.
std::vector<const CCurvePoint*> s_points;

// The weights are worked out in double and the sum is narrowed to float only at the end. The
// callers pass pairs of weights that add up to 1.
float Lerp(double wa, float a, double wb, float b) {
    return float(wa * a + wb * b);
}
CurveSample Mix(double wa, const CurveSample& a, double wb, const CurveSample& b) {
    return {Lerp(wa, a.x, wb, b.x), Lerp(wa, a.y, wb, b.y)};
}
// The result is the square root of the distance between the two points: a distance of 4 gives 16,
// then 4, then 2. Coinciding points would give 0, and the sampler divides by these intervals, so
// they count as 0.0001, which comes out as 0.1.
double KnotInterval(const CurveSample& a, const CurveSample& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    float d = dx * dx + dy * dy;
    if (d == 0) d = 0.0001f;
    return std::sqrt(std::sqrt(double(d)));
}
} // namespace

// Appends m samples for each pair of neighbouring points and then the last point, so 3 points with
// 16 iterations give 33 samples. It does not empty the list itself; BuildSamples does that first.
void AnimCurveChannel_SampleCatmullRom(CAnimCurveChannel* channel) {
    const int n = LivePoints(channel, s_points);
    // Nothing is appended, so Evaluate answers 0, and the empty list makes NeedsRebuild ask for
    // another build at the next evaluation.
    if (n < 2) {
        ReportTooFewPoints("catmull-rom");
        return;
    }
    // Values are brought to a unit range so that the knot spacing does not depend on their scale.
    float lo = s_points[0]->value, hi = lo;
    for (const CCurvePoint* p : s_points) {
        lo = std::fmin(lo, p->value);
        hi = std::fmax(hi, p->value);
    }
    // Ranges of 1 or less are only shifted, which also keeps a flat curve from dividing by zero.
    // Values 10, 60 and 210 give lo 10 and scale 200, and become 0, 0.25 and 1.
    const float scale = hi - lo > 1 ? hi - lo : 1;
    const float inverse = 1 / scale;
    // The buffer only grows. A build uses entries 0 to n + 1; anything beyond is left from a
    // longer channel and is not read.
    if (s_control.size() < std::size_t(n) + 2) s_control.resize(std::size_t(n) + 2);
    for (int i = 0; i < n; ++i)
        s_control[std::size_t(i) + 1] = {s_points[i]->posx, (s_points[i]->value - lo) * inverse};
    // The spline needs a neighbour on both sides of a segment, so the first and last points are
    // doubled. KnotInterval gives such a pair 0.1 rather than 0.
    s_control[0] = s_control[1];
    s_control[std::size_t(n) + 1] = s_control[std::size_t(n)];
    const int m = SegmentSamples(channel->iterations, n);
    for (int s = 0; s + 1 < n; ++s) {
        // The segment being sampled runs from q[1] to q[2]; q[0] and q[3] only shape it.
        const CurveSample* q = &s_control[std::size_t(s)];
        // Knot positions are running sums that start from 0 at q[0], which is why t1 also serves
        // as the length of the first interval below.
        const double t1 = KnotInterval(q[0], q[1]);
        const double t2 = t1 + KnotInterval(q[1], q[2]);
        const double t3 = t2 + KnotInterval(q[2], q[3]);
        float runningX = q[1].x;
        for (int j = 0; j < m; ++j) {
            // t includes t1 but stops short of t2, which is where the next segment begins. With t1
            // = 1, t2 = 3 and m = 4 it takes 1, 1.5, 2 and 2.5.
            const double t = t1 + j * (t2 - t1) / m;
            // Repeated blending: three mixes of neighbouring points, two of those results, then
            // one. At t = t1 both a1 and a2 equal q[1], hence also b1 and p, so the curve passes
            // through the stored points.
            const CurveSample a1 = Mix((t1 - t) / t1, q[0], t / t1, q[1]);
            const CurveSample a2 = Mix((t2 - t) / (t2 - t1), q[1], (t - t1) / (t2 - t1), q[2]);
            const CurveSample a3 = Mix((t3 - t) / (t3 - t2), q[2], (t - t2) / (t3 - t2), q[3]);
            const CurveSample b1 = Mix((t2 - t) / t2, a1, t / t2, a2);
            const CurveSample b2 = Mix((t3 - t) / (t3 - t1), a2, (t - t1) / (t3 - t1), a3);
            const CurveSample p = Mix((t2 - t) / (t2 - t1), b1, (t - t1) / (t2 - t1), b2);
            // x stays monotonic inside the segment, so that the lookup's bisection holds.
            float x = p.x;
            if (x <= runningX) x = runningX;
            if (q[2].x <= x) x = q[2].x;
            runningX = x;
            CurveSample& out = AnimCurveChannel_AddSample(channel);
            out.x = x;
            // Undoes the scaling done before the loop; x was never scaled.
            out.y = p.y * scale + lo;
        }
    }
    // The segments leave out their end, so the last point is added here. With iterations at 0 or
    // below it is the only sample, and the channel then has that value everywhere.
    AppendPoint(channel, s_points[std::size_t(n) - 1]);
}

// Each segment is a cubic whose two inner control points are the handles, stored as offsets from
// their own points. With 16 iterations a segment gets 32 samples, so 2 points give 33 in all.
void AnimCurveChannel_SampleBezier(CAnimCurveChannel* channel) {
    const int n = LivePoints(channel, s_points);
    if (n < 2) {
        ReportTooFewPoints("bezier");
        return;
    }
    // Passing 2n - 1 counts every segment twice in the limit, because the loop below takes 2m
    // steps. For 2 points m can reach 524288, which is again 1048576 samples.
    const int m = SegmentSamples(channel->iterations, 2 * n - 1); // 2m samples a segment
    const float step = m > 0 ? 1.0f / float(2 * m) : 0;
    for (int s = 0; s + 1 < n; ++s) {
        const CCurvePoint& a = *s_points[std::size_t(s)];
        const CCurvePoint& b = *s_points[std::size_t(s) + 1];
        // With zero offsets the control points fall on the end points and the segment becomes a
        // straight line.
        const float c1x = a.posx + a.outDx, c1y = a.value + a.outDy;
        const float c2x = b.posx + b.inDx, c2y = b.value + b.inDy;
        for (int j = 0; j < 2 * m; ++j) {
            const float t = float(j) * step, u = 1 - t;
            // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
            const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
            CurveSample& out = AnimCurveChannel_AddSample(channel);
            out.x = w0 * a.posx + w1 * c1x + w2 * c2x + w3 * b.posx;
            out.y = w0 * a.value + w1 * c1y + w2 * c2y + w3 * b.value;
        }
    }
    AppendPoint(channel, s_points[std::size_t(n) - 1]);
}

void AnimCurveChannel_BuildSamples(CAnimCurveChannel* channel) {
    // The samplers only append, so old samples must go first.
    channel->samples.clear();
    switch (channel->type) {
        case kCurveSmooth:
            AnimCurveChannel_SampleCatmullRom(channel);
            break;
        case kCurveBezier:
            AnimCurveChannel_SampleBezier(channel);
            break;
        default:
            for (const CCurvePoint* p : channel->points)
                if (p) AppendPoint(channel, p);
            break;
    }
    // Lifts the channel to its newest point. Otherwise the points just sampled would still count
    // as changed at the next check.
    for (const CCurvePoint* p : channel->points)
        if (p) channel->RaiseStamp(p->changeStamp);
}

// A true answer must be followed by a build. The generation is recorded either way, so a second
// call in the same generation answers false while old samples are still present.
bool AnimCurveChannel_NeedsRebuild(CAnimCurveChannel* channel) {
    // Tested before the generation, so a setter that empties the samples gets its rebuild even if
    // the points were already checked in this generation.
    if (channel->samples.empty()) return true;
    const std::int32_t now = SequenceChangeGeneration_Current();
    // Limits the walk over the points to one for each generation, however often the channel is
    // evaluated.
    if (channel->checkedGeneration >= now) return false;
    bool rebuild = false;
    for (CCurvePoint* p : channel->points)
        if (p && p->ChangedSince(channel->changeStamp)) {
            rebuild = true;
            break;
        }
    channel->checkedGeneration = now;
    return rebuild;
}

float AnimCurveChannel_Evaluate(CAnimCurveChannel* channel, float position) {
    if (!channel) return 0;
    // The stamp stays the newest of the points' that the build leaves: the current generation is
    // the one the next change takes, so stamping the channel with it would hide that change.
    if (AnimCurveChannel_NeedsRebuild(channel)) AnimCurveChannel_BuildSamples(channel);
    const std::vector<CurveSample>& s = channel->samples;
    if (s.empty()) return 0;
    if (s.size() == 1) return s[0].y;
    // A NaN position reads as the start.
    const float p = position > 0 ? (position < 1 ? position : 1) : 0;
    // Bisection that ends with hi = lo + 1, so mid + 1 is a valid index. For samples at 0, 0.25,
    // 0.5, 0.75 and 1 and p = 0.6, mid goes 2, 3, 2 and the answer lies between samples 2 and 3.
    std::size_t lo = 0, hi = s.size() - 1, mid = hi / 2;
    while (mid != lo) {
        if (s[mid].x <= p)
            lo = mid;
        else
            hi = mid;
        mid = (lo + hi) / 2;
    }
    const CurveSample& a = s[mid];
    const CurveSample& b = s[mid + 1];
    // Two samples at one x form a step; the division below would be by zero.
    if (a.x == b.x) return a.y;
    // A position before the first sample or past the last follows the line of the nearest segment.
    // Samples (0.2, 1) and (0.6, 3) give 0 at p = 0.
    return a.y + (p - a.x) / (b.x - a.x) * (b.y - a.y);
}

void AnimCurveChannel_SetPoints(CAnimCurveChannel* channel, const std::vector<CCurvePoint*>& points) {
    channel->points = points;
    // Null entries stay in the list as holes, which the samplers skip; there is nothing to report
    // to the collector for them.
    for (CCurvePoint* p : points)
        if (p) GC_WriteBarrier(channel, p);
    channel->samples.clear();
    // The emptied samples already force the rebuild; the new stamp lets a curve that holds this
    // channel see the change.
    channel->changeStamp = SequenceChangeGeneration_Take();
}

void AnimCurve_SetChannels(CAnimCurve* curve, const std::vector<CAnimCurveChannel*>& channels) {
    curve->channels = channels;
    for (CAnimCurveChannel* c : channels)
        if (c) GC_WriteBarrier(curve, c);
    // The result is not used. The call has to come before the next line, while the curve still
    // carries its old stamp.
    curve->ChangedSince(curve->changeStamp);
    curve->changeStamp = SequenceChangeGeneration_Take();
}

// ---------------------------------------------------------------------------------------------
// The curve table

namespace {
SequenceSlotTable<CAnimCurve> s_curves;
} // namespace

int AnimCurveList_Count() {
    return s_curves.Count();
}
int AnimCurveList_Capacity() {
    return s_curves.Capacity();
}
CAnimCurve* AnimCurveList_Get(int index) {
    return s_curves.Get(index);
}
bool AnimCurveList_Exists(int index) {
    return s_curves.Get(index) != nullptr;
}
const char* AnimCurveList_GetName(int index) {
    const CAnimCurve* c = s_curves.Get(index);
    // The text belongs to the curve, so the pointer must not be kept past a rename or the curve's
    // end.
    return c && c->name ? c->name->c_str() : nullptr;
}
int AnimCurveList_FindByName(const char* name) {
    if (!name) return -1;
    for (const CAnimCurve* c : s_curves.Slots())
        if (c && c->name && *c->name == name) return c->index;
    return -1;
}
// Appends to ids without emptying it first.
void AnimCurveList_CollectIndices(std::vector<int>& ids) {
    for (const CAnimCurve* c : s_curves.Slots())
        if (c) ids.push_back(c->index);
}
bool AnimCurveList_Contains(const CAnimCurve* curve) {
    return s_curves.Contains(curve);
}
int AnimCurveList_Add(CAnimCurve* curve) {
    return s_curves.Add(curve);
}
CAnimCurve* AnimCurveList_AddNew() {
    auto* curve = new CAnimCurve;
    s_curves.Add(curve);
    return curve;
}
void AnimCurveList_Remove(CAnimCurve* curve) {
    s_curves.Remove(curve);
}
void AnimCurveList_Reserve(int capacity) {
    s_curves.Reserve(capacity);
}
CAnimCurve* AnimCurveList_PlaceAt(int slot, CAnimCurve* curve) {
    return s_curves.PlaceAt(slot, curve);
}
void AnimCurveList_SetCount(int count) {
    s_curves.SetCount(count);
}
void AnimCurveList_Clear() {
    s_curves.Clear(true);
}

CAnimCurve* AnimCurve_FromValue(RValue* value) {
    if (!value) return nullptr;
    // An object of another kind ends here with null; it is not tried as an index.
    if (value->Kind() == VALUE_OBJECT) {
        ZDObjectBase* o = value->pObject;
        return o && o->m_objectKind == OBJECT_KIND_ANIMCURVE ? static_cast<CAnimCurve*>(o) : nullptr;
    }
    // The bound is the capacity and not the count, since occupied slots may lie anywhere in the
    // table. An index of an empty slot passes and gives null from the lookup.
    const int index = Arg_GetRefIndex(value, 0, REFTYPE_ANIMCURVE, AnimCurveList_Capacity(), nullptr, false, false);
    return AnimCurveList_Get(index);
}
