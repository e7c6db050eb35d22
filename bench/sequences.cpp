// 200 sequence instances, each playing a looping sequence of 20 tracks whose position and scale
// parameter tracks hold three interpolated keys, advanced and evaluated once per frame
// (SequenceInstance_Update: parameters through the channel polylines, the merge, the local
// matrices), beside a plain C++ loop that interpolates the same keys with a binary search and
// builds the same matrices. Counter: the heap's and the pools' growth over the timed frames (after
// the first frame made the nodes).
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Two rows evaluate equal keys from equal starting playheads, once through the sequence runtime
// and once through flat arrays. The runtime row builds one sequence that all elements refer to by
// index, updates each element once untimed, and then reads the memory counters on both sides of
// the timed loop. The plain row copies the keys into its own tracks and writes one matrix per
// instance and track. Both take key values from KeyValue, but the scale formula is written out in
// each, so a change to it must be made twice.
constexpr int kInstances = 200, kTracks = 20;
constexpr float kLength = 120;
// The keys of every position channel: (frame, value) at 0, 60, 119.
constexpr float kKeyFrames[3] = {0, 60, 119};

// Track 2, channel 1, key 2 gives 6 + 7 + 22 = 35, which becomes a scale of 1.35.
float KeyValue(int track, int channel, int key) {
    return float(track * 3 + channel * 7 + key * 11);
}

struct Scene {
    CSequence* sequence = nullptr;
    std::vector<CLayerSequenceElement> elements;

    void Build() {
        // The benchmark library may call the row's function several times while it settles on an
        // iteration count. This guard keeps the first scene, so its instances carry on from where
        // the previous run left them.
        if (sequence) return;
        Runner_MarkMainThread();
        sequence = new CSequence;
        sequence->length = kLength;
        sequence->loopMode = kSequenceLoop;
        sequence->playbackSpeedType = kSequenceSpeedPerGameFrame;
        sequence->playbackSpeed = 1;
        Sequence_Add(sequence);
        for (int t = 0; t < kTracks; ++t) {
            // The group track gets no keys of its own and parents the two parameter tracks, so the
            // sequence holds 60 tracks while the evaluated_tracks counter counts the 20 groups.
            CSequenceBaseTrack* owner = sequence->AddTrack(kTrackGroup, nullptr, "t");
            for (int kind : {int(kParamPosition), int(kParamScale)}) {
                CSequenceBaseTrack* p = sequence->AddTrack(kTrackReal, owner, "p");
                p->parameterKind = kind;
                for (int k = 0; k < 3; ++k) {
                    SequenceKeyframe key;
                    key.start = kKeyFrames[k];
                    key.length = 1;
                    for (int c = 0; c < 2; ++c) {
                        SequenceKeyChannel ch;
                        ch.channel = c;
                        // The added 1 keeps scale off zero: track 0, channel 0, key 0 has value 0
                        // and so scale 1.
                        ch.value = kind == kParamScale ? 1 + KeyValue(t, c, k) / 100 : KeyValue(t, c, k);
                        key.channels.push_back(ch);
                    }
                    p->keys.push_back(key);
                }
            }
        }
        elements.resize(kInstances);
        for (int i = 0; i < kInstances; ++i) {
            elements[std::size_t(i)].sequence = sequence->index;
            elements[std::size_t(i)].sequenceInstance = SequenceInstance_Create(sequence->index, 1, float(i % 120));
        }
    }
};
Scene s_scene;

void BM_SequenceInstancesPerFrame(benchmark::State& state) {
    s_scene.Build();
    for (CLayerSequenceElement& e : s_scene.elements) SequenceInstance_Update(&e, false); // the first frame
    std::int64_t heapBefore = 0, freeBytes = 0, peak = 0;
    MemoryManager_HeapUsage(&heapBefore, &freeBytes, &peak);
    const std::uint64_t poolBefore = MemoryManager_PoolUsage();
    for (auto _ : state)
        for (CLayerSequenceElement& e : s_scene.elements) SequenceInstance_Update(&e, false);
    std::int64_t heapAfter = 0;
    MemoryManager_HeapUsage(&heapAfter, &freeBytes, &peak);
    state.counters["heap_growth_bytes"] = double(heapAfter - heapBefore);
    // The unsigned difference wraps when the pools shrink, and the signed cast turns it back into
    // a negative number: 1000 before and 900 after reports -100.
    state.counters["pool_growth_bytes"] = double(std::int64_t(MemoryManager_PoolUsage() - poolBefore));
    state.counters["evaluated_tracks"] = double(kInstances * kTracks);
}

// The same keys and matrices, with nothing in between.
struct PlainTrack {
    float frames[3];
    float values[2][2][3]; // parameter (position, scale), channel, key
};
// The frames must be strictly ascending. Heads outside the keys take the nearest end value, so the
// search below sees only heads strictly between the first and last key.
float Lerp(const float frames[3], const float values[3], float head) {
    if (head <= frames[0]) return values[0];
    if (head >= frames[2]) return values[2];
    // The search keeps frames[lo] <= head, with hi either 3 or a key beyond the head. It ends with
    // lo at 0 or 1, so lo + 1 is a valid key. Head 90 ends at lo = 1 and gives f = 30 / 59, about
    // 0.51.
    int lo = 0, hi = 3;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (frames[mid] <= head)
            lo = mid;
        else
            hi = mid;
    }
    const float f = (head - frames[lo]) / (frames[lo + 1] - frames[lo]);
    return (1 - f) * values[lo] + f * values[lo + 1];
}

void BM_PlainInterpolationLoop(benchmark::State& state) {
    std::vector<PlainTrack> tracks(kTracks);
    for (int t = 0; t < kTracks; ++t)
        for (int k = 0; k < 3; ++k) {
            tracks[std::size_t(t)].frames[k] = kKeyFrames[k];
            for (int c = 0; c < 2; ++c) {
                tracks[std::size_t(t)].values[0][c][k] = KeyValue(t, c, k);
                tracks[std::size_t(t)].values[1][c][k] = 1 + KeyValue(t, c, k) / 100;
            }
        }
    std::vector<float> heads(kInstances);
    for (int i = 0; i < kInstances; ++i) heads[std::size_t(i)] = float(i % 120);
    std::vector<float> matrices(std::size_t(kInstances) * kTracks * 16);
    for (auto _ : state) {
        for (int i = 0; i < kInstances; ++i) {
            float& head = heads[std::size_t(i)];
            // The head moves before it is evaluated and wraps at the length: 118 becomes 119,
            // which takes the last key's value, and 119 becomes 0, which takes the first.
            head = std::fmod(head + 1, kLength);
            float placement[16];
            Matrix_Identity(placement);
            for (int t = 0; t < kTracks; ++t) {
                const PlainTrack& p = tracks[std::size_t(t)];
                float local[16], r[16], out[16];
                Matrix_Identity(local);
                local[0] = Lerp(p.frames, p.values[1][0], head);
                local[5] = Lerp(p.frames, p.values[1][1], head);
                Matrix_BuildRotationZ(r, 0);
                Matrix_Multiply(out, local, r);
                // Position is added after the scale and rotation product, so the scale does not
                // multiply it.
                out[12] += Lerp(p.frames, p.values[0][0], head);
                out[13] += Lerp(p.frames, p.values[0][1], head);
                // Each matrix takes 16 floats, grouped by instance: instance 1, track 2 starts at
                // (20 + 2) * 16 = 352.
                Matrix_Multiply(&matrices[(std::size_t(i) * kTracks + std::size_t(t)) * 16], out, placement);
            }
        }
        benchmark::DoNotOptimize(matrices.data());
    }
}

} // namespace

BENCHMARK(BM_SequenceInstancesPerFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInterpolationLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
