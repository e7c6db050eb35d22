// Keyframe stores: adding keyframes in frame order and the searches over them.
#include "Files/Sequence/Sequence_Keyframes.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Sequence/Sequence_Services.h"

#include <algorithm>
#include <cmath>

// Gives every key the base set of properties as soon as its base part is built.
CTrackKeyBase::CTrackKeyBase() {
    m_objectKind = OBJECT_KIND_TRACK_KEY;
    TrackKey_SetupProperties(this, kKeyDataBase);
}

CMomentEventKey::CMomentEventKey() {
    SetMemberReal("event", -1, 0);
}

KeyframeBase::KeyframeBase() {
    m_objectKind = OBJECT_KIND_KEYFRAME;
    Keyframe_SetupProperties(this);
}
bool KeyframeBase::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    // The keys are reachable through the channels, so they must be queued here. When the base call
    // returns false nothing is queued and false is passed on.
    for (const KeyframeChannel& c : channels) SequenceObject_QueueMark(c.key, this);
    return true;
}
void KeyframeBase::RefreshStamp() {
    // The stamp is taken once before the loop, so that raising it for one key does not change the
    // test for the keys after it.
    const std::int32_t stamp = changeStamp;
    for (const KeyframeChannel& c : channels)
        if (c.key && c.key->ChangedSince(stamp)) RaiseStamp(c.key->changeStamp);
}

void KeyframeBase::RefreshFromCurves() {
    const std::int32_t stamp = changeStamp;
    for (const KeyframeChannel& c : channels) {
        // The cast is not checked, so this may be called only on keyframes whose channels hold
        // keys derived from CCurveKeyBase. Channels without a key are skipped.
        const auto* key = static_cast<const CCurveKeyBase*>(c.key);
        CAnimCurve* curve = key ? AnimCurveList_Get(key->curveIndex) : nullptr;
        if (curve && curve->ChangedSince(stamp)) RaiseStamp(curve->changeStamp);
    }
}

bool CCurveKeyBase::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    // A curve can be named by index or held by the key, so both ways are followed to keep it
    // alive.
    SequenceObject_QueueMark(AnimCurveList_Get(curveIndex), this);
    SequenceObject_QueueMark(embeddedCurve, this);
    return true;
}

IKeyframeStore::IKeyframeStore() {
    m_objectKind = OBJECT_KIND_KEYFRAME_STORE;
}

bool KeyframeStoreBase::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    for (KeyframeBase* k : m_keys) SequenceObject_QueueMark(k, this);
    return true;
}
void KeyframeStoreBase::RefreshStamp() {
    const std::int32_t stamp = changeStamp;
    for (KeyframeBase* k : m_keys)
        if (k->ChangedSince(stamp)) RaiseStamp(k->changeStamp);
}

bool KeyframeStoreBase::HasFrame(float frame) const {
    // Compares frames exactly and looks at every key, so it does not depend on their order.
    for (const KeyframeBase* k : m_keys)
        if (k->frame == frame) return true;
    return false;
}

bool KeyframeStoreBase::Insert(KeyframeBase* keyframe) {
    // A frame can hold one keyframe; a second one is refused, with store and keyframe unchanged.
    if (HasFrame(keyframe->frame)) return false;
    if (int(m_keys.size()) + 1 > m_capacity) {
        // Capacity grows 1, 2, 4, 8: a fifth key in a store of capacity 4 raises it to 8.
        m_capacity = m_capacity ? m_capacity * 2 : 1;
        m_keys.reserve(std::size_t(m_capacity));
    }
    // Inserts before the first later frame, which keeps the order the binary search relies on.
    // With frames 0, 10 and 30, a key at 20 lands before 30.
    const auto at =
        std::find_if(m_keys.begin(), m_keys.end(), [&](const KeyframeBase* k) { return k->frame > keyframe->frame; });
    m_keys.insert(at, keyframe);
    // The collector is told about both levels of links, keyframe to keys and store to keyframe.
    for (const KeyframeChannel& c : keyframe->channels)
        if (c.key) GC_WriteBarrier(keyframe, c.key);
    GC_WriteBarrier(this, keyframe);
    keyframe->MarkChanged();
    MarkChanged();
    return true;
}

namespace {
int NextPowerOfTwo(int n) {
    // Returns 1 for n up to 1, and 8 for 5. The limit stops the shift before it would overflow an
    // int.
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}
} // namespace

// Writes a position directly: an index equal to the size appends, and one beyond it is ignored.
// Frames are neither compared nor sorted, so the caller must supply them in ascending order.
void KeyframeStoreBase::SetKey(int i, KeyframeBase* keyframe) {
    if (i < 0 || i > int(m_keys.size())) return;
    if (i >= m_capacity) {
        m_capacity = NextPowerOfTwo(i + 1);
        m_keys.reserve(std::size_t(m_capacity));
    }
    if (i == int(m_keys.size()))
        m_keys.push_back(keyframe);
    else
        m_keys[std::size_t(i)] = keyframe;
    GC_WriteBarrier(this, keyframe);
}

// Replaces the whole list in the order given, which must already be ascending by frame for the
// searches below.
void KeyframeStoreBase::SetKeys(const std::vector<KeyframeBase*>& keyframes) {
    const int n = int(keyframes.size());
    if (m_capacity < n) {
        m_capacity = NextPowerOfTwo(n);
        m_keys.reserve(std::size_t(m_capacity));
    }
    m_keys = keyframes;
    for (KeyframeBase* k : m_keys) GC_WriteBarrier(this, k);
}

namespace {
// The number of keyframes whose frame is at or before x (inclusive) or before x (exclusive).
int CountUpTo(const std::vector<KeyframeBase*>& keys, float x, bool inclusive) {
    // Keys before lo satisfy the test and keys from hi on fail it, until both meet at the count.
    // For frames 0, 10 and 20 and x = 10 the result is 2 inclusive and 1 exclusive.
    int lo = 0, hi = int(keys.size());
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const float f = keys[std::size_t(mid)]->frame;
        if (inclusive ? f <= x : f < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
} // namespace

bool KeyframeStoreBase::FindKeyRange(float from, float to, int* outFirst, int* outLast, float direction,
                                     bool includeEnd, float endFrame) const {
    if (m_keys.empty()) return false;
    const float lo = std::min(from, to), hi = std::max(from, to);
    const bool reversed = from > to;
    // Forward steps include their low end and exclude their high end, and backward steps do the
    // reverse, so a key on the border of two steps is met once. Going forward, a key at 10 belongs
    // to 10..15, not to 5..10. includeEnd adds the outer ends, 0 and endFrame.
    const bool lowInclusive = direction > 0 || (includeEnd && lo == 0);
    const bool highInclusive = direction <= 0 || (includeEnd && hi == endFrame);
    const float firstFrame = m_keys.front()->frame;
    if (highInclusive ? firstFrame > hi : firstFrame >= hi) return false;
    // Starts at the last key at or before the low end, since its length may still reach into the
    // range; 0 is used when there is none.
    int first = std::max(CountUpTo(m_keys, lo, true) - 1, 0);
    const KeyframeBase* k = m_keys[std::size_t(first)];
    const float end = k->frame + k->length;
    if (end < lo || (end == lo && !lowInclusive)) ++first;
    const int last = CountUpTo(m_keys, hi, highInclusive) - 1;
    // Happens when the range falls between two keys. The outputs are then left unwritten, which is
    // why FindCrossedKeys presets them to -1.
    if (last < first) return false;
    *outFirst = reversed ? last : first;
    *outLast = reversed ? first : last;
    return true;
}

bool KeyframeStoreBase::FindCrossedKeys(int loopMode, float rate, float length, float from, float to, float direction,
                                        int outFirst[2], int outLast[2], bool includeEnds, bool wrapped) {
    outFirst[0] = outFirst[1] = outLast[0] = outLast[1] = -1;
    // A head that is not a number crossed nothing.
    if (std::isnan(from) || std::isnan(to)) return false;
    auto range = [&](float a, float b, int i, float dir, bool inc, float end) {
        return FindKeyRange(a, b, &outFirst[i], &outLast[i], dir, inc, end);
    };
    const bool forward = direction > 0;
    bool any = false;
    switch (loopMode) {
        case kSequencePlayOnce:
            return range(from, to, 0, direction, includeEnds, length);
        case kSequenceLoop:
            // Movement in the playing direction without a wrap is one range. Otherwise the step
            // has two parts: with length 60, going forward from 55 to 3 searches 55..60 into slot
            // 0 and 0..3 into slot 1.
            if (!wrapped && (forward ? from <= to : from >= to))
                return range(from, to, 0, direction, includeEnds, length);
            // A head already resting on the end skips the first part, because the step that
            // arrived there with includeEnds has counted the key at that frame.
            if (!(includeEnds && from == (forward ? length : 0)))
                any = range(from, forward ? length : 0, 0, direction, includeEnds, length);
            // The search stands before the flag on purpose: with the operands swapped, a hit in
            // the first part would skip the second search.
            return range(forward ? 0 : length, to, 1, direction, includeEnds, length) || any;
        case kSequencePingPong: {
            // Just under one frame's share of a second: at rate 60 it is 0.0165. A shorter move is
            // treated as a bounce.
            const float minStep = rate > 0 ? (1 / rate) * 0.99f : 0;
            const bool single = forward ? from <= to && to - from >= minStep : from >= to && from - to >= minStep;
            if (!wrapped && single) return range(from, to, 0, direction, false, -1);
            // A short or backward move that now goes forward bounced at 0 (at the end, mirrored).
            if (!(includeEnds && (forward ? from <= 0 : from >= length)))
                any = range(from, forward ? 0 : length, 0, -direction, false, -1);
            // The part after the bounce: a wrapped forward move from 2 to 3 searches 2..0 backward
            // first, then 0..3 here.
            return range(forward ? 0 : length, to, 1, direction, includeEnds, length) || any;
        }
        default:
            return false;
    }
}

int KeyframeStoreBase::KeyAt(float t, float sequenceLength) const {
    if (m_keys.empty()) return -1;
    const int i = CountUpTo(m_keys, t, true) - 1;
    // A stretched key lasts until the next key's frame, and the last one without end; other keys
    // last for their own length.
    auto spanEnd = [&](int k) {
        const KeyframeBase* key = m_keys[std::size_t(k)];
        if (!key->stretch) return key->frame + key->length;
        return std::size_t(k) + 1 < m_keys.size() ? m_keys[std::size_t(k) + 1]->frame : INFINITY;
    };
    if (i >= 0 && t < spanEnd(i)) return i;
    const int last = int(m_keys.size()) - 1;
    // Spans exclude their end, so a head on the final frame would match nothing. A last key at 50
    // with length 10 still counts at t = 60 in a sequence of length 60.
    if (t == sequenceLength && spanEnd(last) == sequenceLength) return last;
    return -1;
}
