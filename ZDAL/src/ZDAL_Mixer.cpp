/*
 * Turns the playing sources into one period of device output and then moves them on by the same
 * period. MixSources works out each source's gains and pitch from the listener, fetches
 * interpolated samples into a scratch buffer, adds them to the source's bus and converts the mixed
 * buses to the device format. AdvanceSources has to follow it, since it relies on the pitch
 * factor, start delay and applied gain that the mix left in each source. The clock values at the
 * top link the periods: they place sounds that start between two mixes and tell how many frames
 * are due after a device reset.
 */
#include "ZDAL/src/ZDAL_Mixer.h"

#include "ZDAL/src/ZDAL_BufferQueue.h"
#include "ZDAL/src/ZDAL_Tracker.h"

#include "Host/Time/Clock.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <atomic>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Clocks and the device-change state

namespace {
// Time in nanoseconds at which the last mix finished. Zero means none since the reset, and
// MixSources then works out no start delays.
std::atomic<std::int64_t> g_lastMix{0};
std::atomic<std::int64_t> g_mixEnd{0};
// Part of a frame left over by AudioClock_WaitFrames and added to its next count, so that rounding
// does not build up.
double g_carried = 0.0;
// Inverted flag: 0 while a change waits to be taken, 1 when there is none.
std::atomic<int> g_deviceChange{1};
// Unlike g_deviceChange, this is not put back when the change is taken; it stays 0 until
// AudioClock_Reset.
std::atomic<std::uint8_t> g_noChangeSeen{1};
std::atomic<bool> g_debugMode{false};
} // namespace

std::int64_t AudioClock_NowNs() {
    return Host::NowNanos();
}

void AudioClock_SetMixEnd(std::int64_t frames, std::int64_t rate) {
    // Whole seconds of the period: a period shorter than a second ends where it was mixed, so
    // the catch-up after a device change counts the frames due from the last mix.
    const std::int64_t seconds = rate > 0 ? frames / rate : 0;
    // At a rate of 48000, 512 frames give 0 seconds and 96000 frames give 2.
    g_mixEnd.store(g_lastMix.load() + seconds * 1000000000ll);
}

std::int64_t AudioClock_LastMix() {
    return g_lastMix.load();
}
std::int64_t AudioClock_MixEnd() {
    return g_mixEnd.load();
}

// Sleeps a millisecond at a time until `frames` frames are due since the mix end, and returns how
// many more are due. For 480 frames at 48000, waking after 10.51 ms finds 504.48 due: it returns
// 24 and carries 0.48. The rate must be above zero for the count to grow.
std::int64_t AudioClock_WaitFrames(std::int64_t frames, std::int64_t rate) {
    for (;;) {
        const double due = static_cast<double>(AudioClock_NowNs() - g_mixEnd.load()) / 1e9 * rate + g_carried;
        const double whole = std::trunc(due);
        if (whole >= frames) {
            g_carried = due - whole;
            return static_cast<std::int64_t>(whole) - frames;
        }
        Zdal_Sleep(1);
    }
}

// Forgets the clock but leaves g_deviceChange alone, so a change raised earlier can still be
// taken.
void AudioClock_Reset() {
    g_noChangeSeen.store(1);
    g_lastMix.store(0);
    g_mixEnd.store(0);
    g_carried = 0.0;
}

// Returns 1 for the first raise and 0 if one was already waiting. The seen flag is cleared first,
// so whoever takes the change also finds it noted there.
int DeviceChange_Raise() {
    g_noChangeSeen.store(0);
    return g_deviceChange.exchange(0);
}
bool DeviceChange_Take() {
    // Reading and resetting in one exchange hands a change to a single caller. Several raises
    // before a take count as one.
    return g_deviceChange.exchange(1) == 0;
}
bool DeviceChange_NoneSeen() {
    return g_noChangeSeen.load() != 0;
}

void Mixer_SetDebugMode(bool on) {
    g_debugMode.store(on);
}
bool Mixer_DebugMode() {
    return g_debugMode.load();
}

// ---------------------------------------------------------------------------------------------
// Spatialisation

namespace {

struct Vec3 {
    float x, y, z;
};
Vec3 V(const float* p) {
    return {p[0], p[1], p[2]};
}
Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vec3 a) {
    // Squared in double, because the square of a large float coordinate such as 1e30 would
    // overflow a float.
    return std::sqrt(static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y + static_cast<double>(a.z) * a.z);
}
Vec3 Normalize(Vec3 a) {
    const double l = Length(a);
    // A zero vector has no direction and comes back unchanged, which avoids a division by zero.
    if (l == 0) return a;
    return {static_cast<float>(a.x / l), static_cast<float>(a.y / l), static_cast<float>(a.z / l)};
}

} // namespace

// Gain for a distance under the chosen model; r is the rolloff. With ref 100, max 500, r 1 and
// dist 300, the inverse model gives 100 / 300 = 0.33 and the linear one 1 - 200 / 400 = 0.5.
// Settings that would divide by zero or make no sense give 1.0, meaning no attenuation.
double DistanceAttenuation(std::int32_t model, double dist, double ref, double max, double r) {
    // Held between ref and max, so the clamped models give full gain nearer than ref and stop
    // falling beyond max. When ref exceeds max the range is empty, and the models using dc return
    // 1.0 first.
    const double dc = std::min(max, std::max(ref, dist));
    auto inverse = [&](double d) {
        if (ref <= 0) return 1.0;
        const double q = ref + r * (d - ref);
        return q > 0 ? ref / q : 1.0;
    };
    auto linear = [&](double d) {
        if (max == ref) return 1.0;
        // Only the far side is held here. Nearer than ref the unclamped model rises above 1:
        // distance 0 with ref 100, max 500 and r 1 gives 1.25.
        return 1.0 - r * (std::min(max, d) - ref) / (max - ref);
    };
    auto exponent = [&](double d) {
        if (d <= 0 || ref <= 0) return 1.0;
        return std::pow(d / ref, -r);
    };
    switch (model) {
        case AL_INVERSE_DISTANCE:
            return inverse(dist);
        case AL_INVERSE_DISTANCE_CLAMPED:
            return ref > max ? 1.0 : inverse(dc);
        case AL_LINEAR_DISTANCE:
            return linear(dist);
        case AL_LINEAR_DISTANCE_CLAMPED:
            return ref > max ? 1.0 : linear(dc);
        case AL_EXPONENT_DISTANCE:
            return exponent(dist);
        case AL_EXPONENT_DISTANCE_CLAMPED:
            return ref > max ? 1.0 : exponent(dc);
        // The clamped inverse curve times a factor that is 1 at ref and reaches 0 at max, so the
        // sound ends in silence there. With ref 100, max 500, r 1 and dist 300 the factor is 0.5
        // to the power 0.6, or 0.66, and the gain 0.22.
        case AL_INVERSE_DISTANCE_FADE_ZD: {
            if (ref >= max || ref <= 0) return 1.0;
            const double q = ref + r * (dc - ref);
            if (q <= 0) return 1.0;
            return std::pow((max - dc) / (max - ref), dc / max) * (ref / q);
        }
        case AL_EXPONENT_DISTANCE_FADE_ZD:
            if (ref >= max || ref <= 0) return 1.0;
            return std::pow((max - dc) / (max - ref), dc / max) * std::pow(dc / ref, -r);
        default:
            return 1.0;
    }
}

// Maps a horizontal direction in listener space to one of 512 panning rows, clockwise from
// straight ahead. It uses the ratio of the two components instead of an angle function: ahead is
// 0, right 128, behind 256, left 384, and halfway between ahead and right is 64.
int PanDirectionIndex(float x, float z) {
    const float f = -z;
    const float h = x;
    const float sum = std::fabs(f) + std::fabs(h);
    // A direction that is not a finite, non-zero vector still names a row of the table (no NaN
    // reaches the conversion).
    const int e = !(sum > 0) || !std::isfinite(sum) ? 0 : static_cast<int>(std::fabs(h) * 128.0f / sum + 0.5f);
    int k = f >= 0 ? e : 256 - e;
    if (h < 0) k = 512 - k;
    // A slight lean to the left can round to e = 0, which makes k 512; the wrap brings it back to
    // row 0.
    return ((k % 512) + 512) % 512;
}

void ComputeSourceGains(const ALsource* s, const ALCcontext_struct* ctx, const ALCdevice_struct* device, float g,
                        bool spatial, SourceGains* out) {
    // Everything below works in listener space, where x points right, y up and negative z ahead. A
    // relative source is given in that space already, and the listener counts as standing still
    // for it.
    Vec3 P, Vel, Dir, LV;
    if (s->relative) {
        P = V(s->position), Vel = V(s->velocity), Dir = V(s->direction), LV = {0, 0, 0};
    } else {
        const Vec3 A = Normalize(V(ctx->listenerAt));
        const Vec3 U = Normalize(V(ctx->listenerUp));
        const Vec3 R = Normalize(Cross(A, U));
        // Projects onto the listener's axes. The minus sign puts what lies ahead at negative z, as
        // PanDirectionIndex expects.
        auto T = [&](Vec3 w) { return Vec3{Dot(w, R), Dot(w, U), -Dot(w, A)}; };
        P = T(Sub(V(s->position), V(ctx->listenerPosition)));
        Vel = T(V(s->velocity));
        Dir = T(V(s->direction));
        LV = T(V(ctx->listenerVelocity));
    }
    const double dist = Length(P);
    if (!std::isfinite(dist)) {
        // A position that is not finite (a script's NaN or infinity reached the source or the
        // listener) has no place to be heard from: the source is silent until it has one.
        for (float& v : out->gain) v = 0.0f;
        out->pitchFactor = 1.0f;
        return;
    }
    // Points from the source to the listener. The cone compares it with the source's direction,
    // and the Doppler shift takes both velocities along it.
    const Vec3 L = Normalize(Vec3{-P.x, -P.y, -P.z});
    const Vec3 Dn = Normalize(Dir);
    double a = DistanceAttenuation(s->distanceModel, dist, s->referenceDistance, s->maxDistance, s->rolloffFactor);
    a *= g;
    // Rounding can push the dot product just past 1, for which acos would return NaN, hence the
    // clamp.
    const double angle = std::acos(std::clamp(static_cast<double>(Dot(L, Dn)), -1.0, 1.0)) * 180.0 / 3.1415927;
    double c = 1.0;
    const double inner = s->coneInnerAngle, outer = s->coneOuterAngle, og = s->coneOuterGain;
    // Between the two angles the gain slides from 1 to the outer gain. With inner 60, outer 120,
    // outer gain 0.2 and an angle of 90, it is 1 - 0.8 * 30 / 60 = 0.6.
    if (inner <= angle && angle <= outer)
        c = outer > inner ? 1.0 + (og - 1.0) * (angle - inner) / (outer - inner) : 1.0;
    else if (angle > outer)
        c = og;
    // The minimum gain is a floor under distance and cone only. The listener's gain comes after it
    // and can still turn the source down to silence.
    const float G = static_cast<float>(std::max(static_cast<double>(s->minGain), a * c) * ctx->listenerGain);
    // At most 9 outputs, the width of the gain tables in MixRamped.
    const int N = static_cast<int>(std::min<std::uint32_t>(device->outputChannels, 9));
    for (float& v : out->gain) v = 0.0f;
    // A direct source skips panning and Doppler: the same gain on every output, at its own pitch.
    if (s->direct) {
        out->pitchFactor = 1.0f;
        for (int i = 0; i < N; ++i) out->gain[i] = G;
        return;
    }
    const float DF = s->dopplerFactor * ctx->dopplerFactor;
    if (DF == 0) {
        out->pitchFactor = 1.0f;
    } else {
        const float SS = ctx->speedOfSound * ctx->dopplerVelocity;
        const float lim = SS / DF;
        // With positive factors, a speed at or beyond the limit is pulled back below it, which
        // keeps the divisor in the pitch formula above zero. At a sound speed of 343 and factor 1,
        // a source approaching at 400 counts as 342, while one at 34.3 is raised in pitch by 343 /
        // 308.7 = 1.11.
        auto clampV = [&](float v) { return v >= lim ? lim - 1 : v <= -lim ? 1 - lim : v; };
        const float vss = clampV(Dot(L, Vel));
        const float vls = clampV(Dot(L, LV));
        out->pitchFactor = (SS - vls * DF) / (SS - vss * DF);
    }
    // Within the reference distance the vector comes out shorter than 1, so panning weakens as the
    // source nears the listener and does not jump from side to side as it passes through.
    const double sc = std::max(static_cast<double>(s->referenceDistance), dist);
    float x = P.x, z = P.z;
    if (sc > 0) {
        x = static_cast<float>(P.x / sc);
        z = static_cast<float>(P.z / sc);
    }
    const int index = PanDirectionIndex(x, z);
    const float W = std::sqrt(x * x + z * z);
    // What panning gives up is shared among all outputs. On stereo, a source at half the reference
    // distance to the right has W = 0.5 and a spread of 0.35; at the listener itself W is 0 and
    // each side gets 0.71.
    const float spread = (1.0f - W) / std::sqrt(static_cast<float>(N));
    for (int i = 0; i < N; ++i) {
        const std::uint32_t k = device->channelOrder[i];
        // The low-frequency output has no direction, so it takes the plain gain, as do all outputs
        // when spatialisation is off.
        if (k != kChLowFrequency && spatial && k < 9)
            out->gain[i] = (W * device->panning[index][k] + spread) * G;
        else
            out->gain[i] = G;
    }
}

// ---------------------------------------------------------------------------------------------
// Fetch, ramped mixing, the mix and advance passes

float StereoSpreadGain(int sourceChannels, int deviceChannels, int j, int c) {
    constexpr float kHalf = 0.70710677f;
    // A mono source goes to every output in full, as its placing is already in the per-output
    // gains.
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2) return 0.0f;
    const bool left = j == 0;
    switch (deviceChannels) {
        case 1:
            return kHalf;
        case 2:
            return (left && c == kChFrontLeft) || (!left && c == kChFrontRight) ? 1.0f : 0.0f;
        case 4:
        case 6:
        case 7:
        case 8: {
            if (left && (c == kChFrontLeft || c == kChBackLeft)) return 1.0f;
            if (!left && (c == kChFrontRight || c == kChBackRight)) return 1.0f;
            // A centre output takes both sides at 0.71 each, much as a mono device does above.
            if (deviceChannels >= 6 && c == kChFrontCenter) return kHalf;
            if (deviceChannels == 7 && c == kChBackCenter) return kHalf;
            if (deviceChannels == 8 && ((left && c == kChSideLeft) || (!left && c == kChSideRight))) return 0.5f;
            return 0.0f;
        }
        default:
            return 0.0f;
    }
}

// Source frames to move per device frame, in fixed point where 16384 is one frame. A 44100 buffer
// on a 48000 device at pitch 1 gives 15052, about 0.919 of a frame. Fetch and AdvanceSources must
// both get their step here, or the stored position would drift from what was heard.
std::uint32_t FetchStep(float pitchFactor, float pitch, std::uint32_t bufferRate, std::uint32_t deviceRate) {
    const float step = pitchFactor * pitch * static_cast<float>(bufferRate) / static_cast<float>(deviceRate) * 16384.0f;
    // A NaN, negative or absurd step (a pitch the layer should never pass) stands still or
    // moves at most 255 frames a frame, so the fixed-point position cannot overflow.
    if (!(step > 0)) return 0;
    return step >= 255.0f * 16384.0f ? 255u * 16384u : static_cast<std::uint32_t>(step);
}

namespace {

// A read position in a chain of queued buffers. Fetch moves copies of it, so the source itself
// stays put until AdvanceSources.
struct Cursor {
    const ALbuffer* buffer;
    std::uint32_t pos;
};

// Moves a cursor by `frames`, wrapping at the loop end when looping and crossing it, else into
// the next queued buffer; false at the end of the data.
bool StepCursor(Cursor& c, std::uint32_t frames, bool looping) {
    // Kept to tell whether this step crosses the loop end. A cursor already beyond it, for
    // instance after the loop was shortened, plays on to the end of the data.
    const std::uint32_t before = c.pos;
    std::uint64_t p = static_cast<std::uint64_t>(c.pos) + frames;
    const ALbuffer* b = c.buffer;
    if (looping && b->loopEnd > b->loopStart && p >= b->loopEnd && before < b->loopEnd) {
        const std::uint64_t span = b->loopEnd - b->loopStart;
        // With a loop from 100 to 500, stepping 5 from 498 reaches 503 and lands on 103. The
        // remainder also covers steps longer than the loop.
        p = b->loopStart + (p - b->loopEnd) % span;
    }
    while (p >= b->length) {
        const ALbuffer* next = b->queueNext;
        // The cursor is still unchanged at this point, which lets callers go on using it after a
        // false.
        if (!next) return false;
        p -= b->length;
        b = next;
    }
    c.buffer = b;
    c.pos = static_cast<std::uint32_t>(p);
    return true;
}

template <int Channels, int Bytes> inline float Sample(const ALbuffer* b, std::uint32_t frame, int ch) {
    const std::size_t i = static_cast<std::size_t>(frame) * Channels + ch;
    // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about 0.99.
    if constexpr (Bytes == 1)
        return (static_cast<const std::uint8_t*>(b->data)[i] - 128) * (1.0f / 128.0f);
    else if constexpr (Bytes == 2)
        return static_cast<const std::int16_t*>(b->data)[i] * (1.0f / 32768.0f);
    else
        return static_cast<const float*>(b->data)[i];
}

#if defined(__SSE2__)
// Two frames of 16-bit stereo at a time, each frame and its partner in one 8-byte load; the
// same arithmetic, operation for operation, as the plain loop, so the samples are identical.
// Returns the frames done (an even count); *acc moves past them.
int FetchStereo16(float* scratch, int u, const ALbuffer* b, std::uint32_t pos, std::uint32_t step, std::uint64_t* acc) {
    // Each load also reads the frame after the one addressed. The caller must therefore make sure
    // that frame lies within the buffer, as Fetch does with its limit test.
    const std::int16_t* d = static_cast<const std::int16_t*>(b->data);
    const __m128 scale = _mm_set1_ps(1.0f / 32768.0f), one = _mm_set1_ps(1.0f);
    std::uint64_t a = *acc;
    int i = 0;
    for (; i + 2 <= u; i += 2) {
        const std::uint32_t at0 = pos + static_cast<std::uint32_t>(a >> 14);
        const float t0 = static_cast<float>(a & 0x3FFF) / 16384.0f;
        a += step;
        const std::uint32_t at1 = pos + static_cast<std::uint32_t>(a >> 14);
        const float t1 = static_cast<float>(a & 0x3FFF) / 16384.0f;
        a += step;
        const __m128i x = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 2 * static_cast<std::size_t>(at0))),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + 2 * static_cast<std::size_t>(at1))));
        // Doubling each 16-bit value and shifting right by 16 widens it to 32 bits with its sign
        // kept.
        const __m128 f0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16)), scale);
        const __m128 f1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16)), scale);
        // Regroups the two loads: `here` holds left and right of both addressed frames, `next`
        // those of the frames that follow them.
        const __m128 here = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m128 next = _mm_shuffle_ps(f0, f1, _MM_SHUFFLE(3, 2, 3, 2));
        const __m128 t = _mm_setr_ps(t0, t0, t1, t1);
        _mm_storeu_ps(scratch + 2 * i, _mm_add_ps(_mm_mul_ps(here, _mm_sub_ps(one, t)), _mm_mul_ps(next, t)));
    }
    *acc = a;
    return i;
}
#endif

// Writes up to u interpolated frames at the device rate and returns how many count, fewer when the
// data runs out. Each output blends a frame with its partner, the next one, by the fraction
// between them.
template <int Channels, int Bytes> int Fetch(float* scratch, int u, const ALsource* s, const ALCdevice_struct* device) {
    const ALbuffer* b0 = s->current;
    const std::uint32_t step = FetchStep(s->pitchFactor, s->pitch, b0->frequency, device->sampleRate);
    Cursor cur{b0, s->pos};
    // A position at or past the buffer's end is carried into the queued buffers by a step of 0
    // frames. If none reaches that far, there is nothing to fetch.
    if (cur.pos >= b0->length && !StepCursor(cur, 0, s->looping != 0)) return 0;
    std::uint32_t fraction = s->fraction;
    // The common case: the whole period, partner frames included, lies before the buffer's end
    // (or before a loop end ahead of the cursor): plain indexing, the same arithmetic as below.
    {
        const ALbuffer* b = cur.buffer;
        const bool loops = s->looping && b->loopEnd > b->loopStart && cur.pos < b->loopEnd;
        const std::uint64_t limit = loops ? b->loopEnd : b->length;
        // Index of the partner frame one output beyond the period, so it errs on the careful side.
        // From position 0 with a step of one frame, 512 outputs give 513, and the buffer or loop
        // must be longer than that.
        const std::uint64_t last = cur.pos + ((static_cast<std::uint64_t>(u) * step + fraction) >> 14) + 1;
        if (last < limit) {
            std::uint64_t acc = fraction;
            int i = 0;
#if defined(__SSE2__)
            if constexpr (Channels == 2 && Bytes == 2) i = FetchStereo16(scratch, u, b, cur.pos, step, &acc);
#endif
            for (; i < u; ++i) {
                const std::uint32_t at = cur.pos + static_cast<std::uint32_t>(acc >> 14);
                const float t = static_cast<float>(acc & 0x3FFF) / 16384.0f;
                for (int ch = 0; ch < Channels; ++ch) {
                    const float a = Sample<Channels, Bytes>(b, at, ch);
                    const float p = Sample<Channels, Bytes>(b, at + 1, ch);
                    scratch[i * Channels + ch] = a * (1.0f - t) + p * t;
                }
                acc += step;
            }
            return u;
        }
    }
    Cursor partner = cur;
    // At the very end there is no next frame, so the last one is blended with itself and simply
    // held.
    if (!StepCursor(partner, 1, s->looping != 0)) partner = cur;
    for (int i = 0; i < u; ++i) {
        const float t = static_cast<float>(fraction) / 16384.0f;
        for (int ch = 0; ch < Channels; ++ch) {
            const float a = Sample<Channels, Bytes>(cur.buffer, cur.pos, ch);
            const float p = Sample<Channels, Bytes>(partner.buffer, partner.pos, ch);
            scratch[i * Channels + ch] = a * (1.0f - t) + p * t;
        }
        fraction += step;
        // Below one frame per output the cursor often stays where it is, and the same pair is
        // blended again with a larger fraction.
        const std::uint32_t move = fraction >> 14;
        fraction &= 0x3FFF;
        if (move != 0 && !StepCursor(cur, move, s->looping != 0)) return i;
        if (move != 0) {
            partner = cur;
            if (!StepCursor(partner, 1, s->looping != 0)) partner = cur;
        }
    }
    return u;
}

using FetchFn = int (*)(float*, int, const ALsource*, const ALCdevice_struct*);
// Each layout gets its own copy of Fetch with the sizes fixed at compile time. Other layouts give
// null, which MixSources logs before skipping the source.
FetchFn FetchFor(int channels, int bytes) {
    if (channels == 1 && bytes == 1) return Fetch<1, 1>;
    if (channels == 1 && bytes == 2) return Fetch<1, 2>;
    if (channels == 1 && bytes == 4) return Fetch<1, 4>;
    if (channels == 2 && bytes == 1) return Fetch<2, 1>;
    if (channels == 2 && bytes == 2) return Fetch<2, 2>;
    if (channels == 2 && bytes == 4) return Fetch<2, 4>;
    return nullptr;
}

// Constant gains in the two layouts nearly every source has: a mono source on any device, and a
// stereo source on a stereo device (left to left, right to right). The additions are the general
// loop's, in its order, so the result is the same to the bit.
void MixConstMono(const float* scratch, int D, float* target, const float* a, int frames) {
    for (int n = 0; n < frames; ++n)
        for (int k = 0; k < D; ++k) target[n * D + k] += scratch[n] * a[k];
}

void MixConstStereo(const float* scratch, float* target, float a0, float a1, int frames) {
    for (int n = 0; n < frames; ++n) {
        target[2 * n] += scratch[2 * n] * a0;
        target[2 * n + 1] += scratch[2 * n + 1] * a1;
    }
}

// Adds the source to target while each gain moves in a straight line from start to end over ramp
// frames, since a sudden jump would click. From 0 to 1 over 480 frames, frame 240 gets 0.5. With a
// ramp of 0, or a change too small to count, the start gain holds throughout.
void MixRamped(int S, const float* scratch, int D, float* target, const float* start, const float* end, int ramp,
               int frames, const ALCdevice_struct* device) {
    float a[2][9], b[2][9], m[2][9];
    bool ramped = false;
    for (int j = 0; j < S; ++j)
        for (int k = 0; k < D; ++k) {
            m[j][k] = StereoSpreadGain(S, D, j, static_cast<int>(device->channelOrder[k]));
            a[j][k] = m[j][k] * start[k];
            b[j][k] = m[j][k] * end[k];
            ramped |= m[j][k] != 0.0f && ramp >= 1 && std::fabs(b[j][k] - a[j][k]) / ramp > 1.1920929e-7f;
        }
    if (!ramped && S == 1) {
        MixConstMono(scratch, D, target, a[0], frames);
        return;
    }
    // The two zero tests confirm that the outputs are ordered left, right. A device with them
    // swapped goes through the general loop.
    if (!ramped && S == 2 && D == 2 && m[0][1] == 0.0f && m[1][0] == 0.0f) {
        MixConstStereo(scratch, target, a[0][0], a[1][1], frames);
        return;
    }
    for (int j = 0; j < S; ++j) {
        for (int k = 0; k < D; ++k) {
            if (m[j][k] == 0.0f) continue;
            const float aj = a[j][k];
            const float bj = b[j][k];
            int n = 0;
            if (ramp >= 1 && std::fabs(bj - aj) / ramp > 1.1920929e-7f) {
                const float d = (bj - aj) / ramp;
                const int r = std::min(ramp, frames);
                for (; n < r; ++n) target[n * D + k] += scratch[n * S + j] * (aj + n * d);
            }
            for (; n < frames; ++n) target[n * D + k] += scratch[n * S + j] * aj;
        }
    }
}

// A source and a device belong together if their masks share at least one bit.
bool SharesMask(const ALsource* s, const ALCdevice_struct* d) {
    return (s->listenerMask & d->listenerMask) != 0;
}

OutputSnapshot g_snapshot;

} // namespace

// Mixes N frames of every playing source into out, which must hold N frames of the device's
// format. With no context, no main bus or no frames it returns and leaves out untouched. The bus
// mutex is taken before the context lock; code that needs both must keep that order or risk a
// deadlock.
void MixSources(ALCdevice_struct* device, void* out, int N, bool spatial) {
    ALCcontext_struct* ctx = zdalGetCurrentContext();
    AudioBusMixer* buses = AudioBusMixer_Get();
    if (!ctx || !buses || !buses->MainBus() || N <= 0) return;
    ZdalLock busLock(buses->Mutex());
    const int D = static_cast<int>(std::clamp<std::uint32_t>(device->outputChannels, 1, 9));
    {
        ZdalLock ctxLock(ctx->lock);
        // Done before the widest format is measured below, so that whatever this changes in a
        // source's buffers counts for this period.
        for (std::size_t i = 0; i < ctx->sources.size(); ++i) {
            ALsource* s = ctx->sources[i];
            if (s->state != AL_INITIAL && s->state != AL_STOPPED) BufferNewData(ctx, s);
        }
        // The scratch buffer is shared by all sources and sized for the one with the most
        // channels. Its pointer is fetched only after the resize, which may move the storage.
        int C = 1;
        for (ALsource* s : ctx->playing)
            if (SharesMask(s, device) && s->current) C = std::max(C, zdalFormatChannels(s->current->format));
        buses->ResizeBuffers(C, D, N);
        float* scratch = buses->Scratch().Data();
        const std::int64_t lastMix = AudioClock_LastMix();
        for (ALsource* s : ctx->playing) {
            if (!SharesMask(s, device)) continue;
            if (!s->bus) s->bus = buses->MainBus();
            float* target = s->bus->buffer.Data();
            if (!s->current) continue;
            const int S = zdalFormatChannels(s->current->format);
            const int B = zdalFormatBytes(s->current->format);
            int u = N;
            s->startDelay = 0;
            if (s->pos == 0 && lastMix > 0) {
                // The delay since the last mix counted at the sound's own rate.
                const double off =
                    std::trunc(static_cast<double>(s->startTime - lastMix) / 1e9 * s->current->frequency);
                // A sound due partway through the period starts partway into the bus buffer. At
                // 48000, a start 5 ms after the last mix is 240 frames: with N = 480, target moves
                // on by 240 frames and 240 are mixed.
                if (off >= 1 && off < N) {
                    target += static_cast<int>(off) * D;
                    u = N - static_cast<int>(off);
                    // Holds the frames really mixed, not the delay; AdvanceSources moves the
                    // source by this count in place of the whole period.
                    s->startDelay = u;
                }
            }
            bool first = false;
            // A new source has no earlier gains to ramp from. Its previous gains are computed on
            // the spot and the ramp is 0, so it begins at its proper level without a fade-in.
            if (s->firstBlock) {
                s->appliedGain = s->targetGain;
                ComputeSourceGains(s, ctx, device, s->targetGain, spatial, &s->previous);
                s->firstBlock = 0;
                first = true;
            }
            SourceGains G;
            ComputeSourceGains(s, ctx, device, s->targetGain, spatial, &G);
            const FetchFn fetch = S <= 2 && B <= 4 ? FetchFor(S, B) : nullptr;
            if (!fetch) {
                ZDAL_Log(kZdalLogError, "no mixing function for %d source channels %d source bytes\n", S, B);
                continue;
            }
            // Must be set before the fetch, which reads it from the source. AdvanceSources uses
            // the same value later.
            s->pitchFactor = G.pitchFactor;
            const int F = fetch(scratch, u, s, device);
            // The ramp is laid over the planned u frames even if the data ends sooner, so the
            // slope does not steepen. Without spatialisation start and end are equal and no ramp
            // happens.
            MixRamped(S, scratch, D, target, spatial ? s->previous.gain : G.gain, G.gain, first ? 0 : u, std::min(u, F),
                      device);
            s->previous = G;
            // Tells AdvanceSources which gain has actually been played, so a fading source is
            // stopped only once it has been mixed down to zero.
            s->appliedGain = s->targetGain;
        }
    }
    // The sources are done with the scratch buffer, so it now serves as the target for the final
    // mix of the buses.
    AudioBuffer& mixed = buses->Scratch();
    mixed.Resize(D, N);
    buses->MixBuses(mixed.Data(), D, N);
    if (Mixer_DebugMode()) g_snapshot.Publish(mixed);
    const int bytes = zdalFormatBytes(device->format);
    const float* m = mixed.Data();
    const std::size_t count = static_cast<std::size_t>(D) * N;
    if (bytes == 2) {
        auto* o = static_cast<std::int16_t*>(out);
        for (std::size_t i = 0; i < count; ++i) {
            // Full scale 1.0 would become 32768, one more than 16 bits can hold, and is cut to
            // 32767. NaN passes through the clamp, so the next line turns it into silence.
            const float v = std::clamp(m[i] * 32768.0f, -32768.0f, 32767.0f);
            o[i] = static_cast<std::int16_t>(v == v ? v : 0.0f);
        }
    } else if (bytes == 4) {
        std::memcpy(out, m, count * sizeof(float));
    }
    // Stored first, because AudioClock_SetMixEnd counts from it.
    g_lastMix.store(AudioClock_NowNs());
    AudioClock_SetMixEnd(N, device->sampleRate);
}

// Returns a source to its unplayed settings and takes it out of the playing list and its sync
// group. The caller must hold the context's lock, as AdvanceSources does.
void ResetStoppedSource(ALCcontext_struct* ctx, ALsource* s) {
    if (s->type == AL_STREAMING) {
        // Counting every queued buffer as processed lets the unqueue below release them all,
        // played or not.
        s->buffersProcessed = s->buffersQueued;
        ALsource_UnqueueProcessed(ctx, s);
        ALsource_DetachFeeder(s);
    } else if (s->current) {
        --s->current->useCount;
        s->current = nullptr;
    }
    s->state = AL_STOPPED;
    s->pendingState = 0;
    s->pos = 0;
    s->fraction = 0;
    s->type = AL_UNDETERMINED;
    s->bus = nullptr;
    if (s->syncMaster) {
        ALsource_Unlink(s->syncMaster, s);
        s->syncMaster = nullptr;
    }
    // The slaves must forget this master before the list is cleared, or they would keep pointing
    // at a source that has dropped them.
    for (ALsource* slave : s->syncSlaves) slave->syncMaster = nullptr;
    s->syncSlaves.clear();
    ALsource_LeavePlaying(ctx, s);
    // Only noted here; AdvanceSources reports the names once it has let go of the lock.
    ctx->stopped.push_back(s->name);
}

// Moves each playing source by the period just mixed, handling loops, queued buffers and the end
// of the data. It also finishes off sources that were fading out.
void AdvanceSources(ALCdevice_struct* device, int frames) {
    ALCcontext_struct* ctx = zdalGetCurrentContext();
    if (!ctx || frames <= 0) return;
    std::vector<std::uint32_t> stopped;
    {
        ZdalLock lock(ctx->lock);
        for (std::size_t i = 0; i < ctx->sources.size(); ++i) {
            ALsource* s = ctx->sources[i];
            // Waits until a period has been mixed down to gain 0, so the fade-out is heard in full
            // before the source is reset.
            if (s->state == AL_STOPPING_ZD && s->appliedGain == 0.0f) {
                ResetStoppedSource(ctx, s);
                continue;
            }
            if (s->state != AL_PLAYING || !s->current) continue;
            const ALbuffer* b = s->current;
            const std::uint64_t n =
                s->startDelay > 0 ? static_cast<std::uint64_t>(s->startDelay) : static_cast<std::uint64_t>(frames);
            s->startDelay = 0;
            // The same fixed-point sum as in Fetch. 480 frames at a step of 15052 make 7224960:
            // 440 whole frames, with 16000 kept as the fraction.
            const std::uint64_t e =
                n * FetchStep(s->pitchFactor, s->pitch, b->frequency, device->sampleRate) + s->fraction;
            const std::uint64_t moved = e >> 14;
            std::uint64_t pos = s->pos + moved;
            s->fraction = static_cast<std::uint32_t>(e & 0x3FFF);
            for (;;) {
                b = s->current;
                // pos - moved is where the period began; only a source that began before the loop
                // end wraps. With a loop from 1000 to 5000, reaching 5200 continues at 1200.
                if (s->looping && b->loopEnd > b->loopStart && pos >= b->loopEnd && pos - moved < b->loopEnd) {
                    pos = (pos - b->loopEnd) % (b->loopEnd - b->loopStart) + b->loopStart;
                    continue;
                }
                if (pos < b->length) {
                    s->pos = static_cast<std::uint32_t>(pos);
                    break;
                }
                if (s->type != AL_STREAMING) {
                    ResetStoppedSource(ctx, s);
                    break;
                }
                if (b->queueNext) {
                    // The rest carries over: position 1030 in a buffer of 1024 frames becomes
                    // frame 6 of the next. The outer loop repeats this for buffers shorter than
                    // the period.
                    pos -= b->length;
                    ALbuffer* next = b->queueNext;
                    --s->current->useCount;
                    s->current = next;
                    ++next->useCount;
                    ++s->buffersProcessed;
                    ALsource_UnqueueProcessed(ctx, s);
                    continue;
                }
                // The queue has run dry. If the feeder can still deliver, the source is suspended
                // at position 0 to wait for data; otherwise it has ended and is stopped.
                if (!s->feeder || (s->feeder->QueueFlags() & (kQueueStreamEnded | kQueueDecoderFinished))) {
                    ResetStoppedSource(ctx, s);
                } else {
                    ++s->buffersProcessed;
                    ALsource_UnqueueProcessed(ctx, s);
                    ALsource_Suspend(ctx, s);
                    s->pos = 0;
                }
                break;
            }
        }
        // Swapped out under the lock but reported after its release, so the tracker is not called
        // with the context locked.
        if (!ctx->stopped.empty()) stopped.swap(ctx->stopped);
    }
    if (!stopped.empty()) {
        PlaybackEndTracker_SourcesStopped(stopped);
        ZdalLock lock(ctx->lock);
        // Keep the reserved storage for the next period.
        if (ctx->stopped.empty()) {
            stopped.clear();
            ctx->stopped.swap(stopped);
        }
    }
}

// After a device reset, waits until the period is due and skips the sources over any extra time
// that passed, so that their positions keep up with the clock. Clearing the flag makes this happen
// once per reset.
void CatchUpAfterReset(ALCdevice_struct* device, int frames) {
    if (!device->catchUp) return;
    const std::int64_t extra = AudioClock_WaitFrames(frames, device->sampleRate);
    // The cap of 16777216 frames also keeps the count within an int.
    if (extra > 0) AdvanceSources(device, static_cast<int>(std::min<std::int64_t>(extra, 1 << 24)));
    device->catchUp = 0;
}

// Copies outside the lock, which guards only the switch of buffers. While a reader holds one,
// write_ stays put and later periods overwrite the other, so the held samples do not change.
void OutputSnapshot::Publish(const AudioBuffer& buffer) {
    AudioBuffer& w = buffers_[write_];
    w.Resize(buffer.Channels(), buffer.Frames());
    std::memcpy(w.Data(), buffer.Data(), sizeof(float) * buffer.Channels() * buffer.Frames());
    ZdalLock lock(mutex_);
    if (held_ < 0) write_ = 1 - write_;
}

// Hands out the buffer not being written. It stays valid until Release, and as held_ remembers
// just one buffer, each Acquire should be paired with a Release.
const AudioBuffer* OutputSnapshot::Acquire() {
    ZdalLock lock(mutex_);
    held_ = 1 - write_;
    return &buffers_[held_];
}

void OutputSnapshot::Release() {
    ZdalLock lock(mutex_);
    held_ = -1;
}

OutputSnapshot& Mixer_Snapshot() {
    return g_snapshot;
}
