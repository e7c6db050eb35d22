/*
 * Processes blocks of interleaved float samples in place, one effect object per sound treatment.
 * AudioEffect_Create picks the class for a kind, and the constructors pass the given values
 * through the shared range tables, whose row 0 is the bypass switch. Later changes arrive through
 * DoSetParam, clamped by the same tables; the smoothed ones set a target that DoProcess approaches
 * one Step per frame. Filter history, delay lines and LFO phases live in the object between blocks
 * and keep running during bypass, so that an effect switched back on continues from the current
 * signal. A format change goes through DoSetFormat, which refits whatever depends on the rate or
 * the channel count.
 */
#include "ZDAL/src/ZDAL_Effects.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// fetch_add hands out the old value, so the first effect gets id 0, and effects built on different
// threads get different ids.
std::atomic<int> g_nextEffectId{0};

// Stands for "no upper limit" while still giving the clamp a finite bound: an infinite input comes
// out as DBL_MAX.
constexpr double kBig = DBL_MAX;

// Q is limited to be positive (the filters divide by it); the script side keeps its own range.
constexpr double kMinQ = 0.1;

// Each row is minimum, maximum, default and whether the value is cut to a whole number. A row's
// position is the parameter index used by DoSetParam, and a table's position is the kind, so
// neither may be reordered alone.
const std::vector<EffectParamRange> kTables[12] = {
    /* 0 Bitcrusher */ {{0, 1, 0, true}, {0, kBig, 1, false}, {1, 100, 20, true}, {2, 16, 8, true}, {0, 1, 0.8, false}},
    /* 1 Delay */ {{0, 1, 0, true}, {0, 5, 0.2, false}, {0, 1, 0.5, false}, {0, 1, 0.35, false}},
    /* 2 Gain */ {{0, 1, 0, true}, {0, kBig, 0.5, false}},
    /* 3 HPF2 */ {{0, 1, 0, true}, {10, 21600, 1500, false}, {kMinQ, 100, 1.5, false}},
    /* 4 LPF2 */ {{0, 1, 0, true}, {10, 21600, 500, false}, {kMinQ, 100, 1.5, false}},
    /* 5 Reverb1 */ {{0, 1, 0, true}, {0, 1, 0.7, false}, {0, 1, 0.1, false}, {0, 1, 0.35, false}},
    /* 6 Tremolo */ {{0, 1, 0, true}, {0, 20, 5, false}, {0, 1, 1, false}, {0, 1, 0, false}, {0, 4, 0, true}},
    /* 7 PeakEQ */ {{0, 1, 0, true}, {10, 21600, 1500, false}, {kMinQ, 100, 1, false}, {0.000001, kBig, 0.01, false}},
    /* 8 HiShelf */ {{0, 1, 0, true}, {10, 21600, 5000, false}, {kMinQ, 100, 1, false}, {0.000001, kBig, 0.01, false}},
    /* 9 LoShelf */ {{0, 1, 0, true}, {10, 21600, 500, false}, {kMinQ, 100, 1, false}, {0.000001, kBig, 0.01, false}},
    /* 10 EQ */ {{0, 1, 0, true}},
    /* 11 Compressor */
    {{0, 1, 0, true},
     {0, kBig, 1, false},
     {0.001, 1, 0.125, false},
     {1, kBig, 4, false},
     {0.001, 0.1, 0.05, false},
     {0.01, 1, 0.25, false},
     {0, kBig, 1, false}},
};

// The value of parameter i from the given values, or its default; clamped.
double Param(int kind, const std::vector<double>& values, int i) {
    // Lets a caller give a short list: for a delay, {0, 9} yields a time of 5 (clamped), while
    // feedback and mix take 0.5 and 0.35. The index must be a row of the kind's table, as t[i] is
    // read unchecked when the values run out.
    const auto& t = AudioEffect_ParamTable(kind);
    const double v = i < static_cast<int>(values.size()) ? values[i] : t[i].defaultValue;
    return AudioEffect_ClampParam(kind, i, v);
}

// Brings a phase into 0 up to but excluding 1, negative ones too: -0.25 becomes 0.75. A tiny
// negative such as -1e-20 rounds to exactly 1.0 after the subtraction, which the last test turns
// into 0.
double WrapPhase(double p) {
    p -= std::floor(p);
    return p >= 1.0 ? 0.0 : p;
}

// The five LFO wave tables, filled once.
struct WaveTables {
    // The first index is the tremolo's shape: 0 falling ramp, 1 rising ramp, 2 raised sine, 3
    // square, 4 triangle. All values lie in 0..1, so they serve directly as a volume factor.
    double t[5][512];
    WaveTables() {
        for (int i = 0; i < 512; ++i) {
            const double x = i / 512.0;
            t[0][i] = 1.0 - x;
            t[1][i] = x;
            // The quarter-period shift makes the wave start at 0 and reach 1 at entry 256, in step
            // with the triangle.
            t[2][i] = (std::sin(2.0 * M_PI * x - M_PI / 2.0) + 1.0) / 2.0;
            t[3][i] = x < 0.5 ? 0.0 : 1.0;
            t[4][i] = x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x;
        }
    }
};
// The tables are built on the first call; the language guarantees that threads arriving together
// wait for one construction.
const WaveTables& Waves() {
    static const WaveTables tables;
    return tables;
}

} // namespace

// An unknown kind gets an empty table rather than an error, so AudioEffect_ClampParam finds no row
// and leaves the value alone.
const std::vector<EffectParamRange>& AudioEffect_ParamTable(int kind) {
    static const std::vector<EffectParamRange> kNone;
    return kind >= 0 && kind < 12 ? kTables[kind] : kNone;
}

double AudioEffect_ClampParam(int kind, int index, double v) {
    const auto& t = AudioEffect_ParamTable(kind);
    if (index < 0 || index >= static_cast<int>(t.size())) return v;
    const EffectParamRange& r = t[index];
    // Must come before the clamp: comparisons with NaN are false, so std::clamp would let it
    // through.
    if (std::isnan(v)) v = r.defaultValue;
    v = std::clamp(v, r.minimum, r.maximum);
    // Cutting after the clamp stays in range because the whole-number rows have whole limits: for
    // the crusher's factor 20.9 gives 20 and 250.7 gives 100.
    return r.whole ? std::trunc(v) : v;
}

AudioEffect::AudioEffect() : id_(g_nextEffectId.fetch_add(1)) {}

// Returns the clamped value even without an effect. A fraction is kept as it is: 0.5 is passed on
// and returned as 0.5.
double AudioEffect_SetBypass(AudioEffect* effect, double value) {
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    if (effect) effect->SetParam(0, v);
    return v;
}

// Target and current start equal, so a new effect does not glide in from another value. The
// coefficient is exp(-0.02618), about 0.974, and is fixed for 48 kHz whatever rate the effect runs
// at.
OnePole::OnePole(double v)
    : target(v), current(v),
      a(std::exp(-static_cast<double>(static_cast<float>(2.0 * 3.14159265358979 * 200.0 / 48000.0)))) {}

// ---- gain ----

GainEffect::GainEffect() : gain_(1.0) {}
GainEffect::GainEffect(const std::vector<double>& v) : gain_(Param(kEffectGain, v, 1)) {
    bypass_ = Param(kEffectGain, v, 0) != 0;
}

void GainEffect::DoProcess(float* x, int channels, int frames) {
    for (int f = 0; f < frames; ++f) {
        // One step per frame gives every channel the same gain. It comes before the bypass test,
        // so a gain changed during bypass moves on meanwhile.
        const double g = gain_.Step();
        if (bypass_) continue;
        for (int c = 0; c < channels; ++c) x[f * channels + c] = static_cast<float>(x[f * channels + c] * g);
    }
}

void GainEffect::DoSetParam(int index, double value) {
    // Only the target changes here; DoProcess moves the gain there frame by frame, which avoids a
    // click.
    if (index == 1) gain_.target = AudioEffect_ClampParam(kEffectGain, 1, value);
}

// ---- biquads ----

// A frequency from its range's minimum up to 0.45 x the sample rate (whatever the range's
// maximum, which is that limit at 48 kHz).
double BiquadEffect::LimitFrequency(double value) const {
    // At 44.1 kHz the upper limit is 19845 Hz, at 48 kHz 21600 Hz. The minimum is applied last and
    // so wins if the two ever cross. Reads kind_ and rate_, which the constructor must have set
    // before it calls this.
    const EffectParamRange& r = AudioEffect_ParamTable(kind_)[1];
    return std::max(r.minimum, std::min(std::isnan(value) ? r.defaultValue : value, 0.45 * rate_));
}

BiquadEffect::BiquadEffect(int kind, const std::vector<double>& v, const AudioFormat& format)
    : kind_(kind), rate_(format.sampleRate) {
    bypass_ = Param(kind, v, 0) != 0;
    frequency_ = LimitFrequency(v.size() > 1 ? v[1] : AudioEffect_ParamTable(kind)[1].defaultValue);
    q_ = Param(kind, v, 2);
    // The two pass filters have only three rows in their tables, so asking for parameter 3 would
    // read past the end.
    if (kind != kEffectHPF2 && kind != kEffectLPF2) gain_ = Param(kind, v, 3);
    Compute();
}

// Turns frequency, Q and gain into filter coefficients with the widely used audio-EQ cookbook
// formulas. It must run after any change to those values or to the rate, since DoProcess reads
// only the result.
void BiquadEffect::Compute() {
    const double w0 = 6.2831854820251465 * frequency_ / rate_;
    const double alpha = std::sin(w0) / (2.0 * q_);
    const double cs = std::cos(w0);
    // The gain is a linear factor and the formulas reach A squared at the peak or on the shelf: a
    // gain of 4 gives A = 2 and a boost of 4, about 12 dB.
    const double A = std::sqrt(gain_);
    const double s = 2.0 * std::sqrt(A) * alpha;
    double b0, b1, b2, a0, a1, a2;
    switch (kind_) {
        case kEffectHPF2:
            b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = (1 + cs) / 2, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
            break;
        case kEffectLPF2:
            b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = (1 - cs) / 2, a0 = 1 + alpha, a1 = -2 * cs, a2 = 1 - alpha;
            break;
        case kEffectPeakEQ:
            b0 = 1 + alpha * A, b1 = -2 * cs, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * cs, a2 = 1 - alpha / A;
            break;
        case kEffectHiShelf:
            b0 = A * ((A + 1) + (A - 1) * cs + s);
            b1 = -2 * A * ((A - 1) + (A + 1) * cs);
            b2 = A * ((A + 1) + (A - 1) * cs - s);
            a0 = (A + 1) - (A - 1) * cs + s;
            a1 = 2 * ((A - 1) - (A + 1) * cs);
            a2 = (A + 1) - (A - 1) * cs - s;
            break;
        default: // low shelf
            b0 = A * ((A + 1) - (A - 1) * cs + s);
            b1 = 2 * A * ((A - 1) - (A + 1) * cs);
            b2 = A * ((A + 1) - (A - 1) * cs - s);
            a0 = (A + 1) + (A - 1) * cs + s;
            a1 = -2 * ((A - 1) + (A + 1) * cs);
            a2 = (A + 1) + (A - 1) * cs - s;
            break;
    }
    // Dividing by a0 here, once per change, spares the sample loop a division.
    c_ = {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

void BiquadEffect::DoSetFormat(const AudioFormat& format) {
    rate_ = format.sampleRate;
    Compute();
}

void BiquadEffect::DoSetParam(int index, double value) {
    if (index == 1)
        frequency_ = LimitFrequency(value);
    else if (index == 2)
        q_ = AudioEffect_ClampParam(kind_, 2, value);
    else if (index == 3 && kind_ != kEffectHPF2 && kind_ != kEffectLPF2)
        gain_ = AudioEffect_ClampParam(kind_, 3, value);
    else
        return;
    // Reached only when a value was taken; an unknown index, or a gain for a pass filter, has
    // returned above.
    Compute();
}

void BiquadEffect::DoProcess(float* x, int channels, int frames) {
    // History exists for eight channels; further ones pass through unchanged.
    const int n = std::min(channels, 8);
    for (int f = 0; f < frames; ++f) {
        float* frame = x + f * channels;
        for (int c = 0; c < n; ++c) {
            float* st = state_[c]; // x1, x2, y1, y2
            const double in = frame[c];
            const double y = c_.b0 * in + c_.b1 * st[0] + c_.b2 * st[1] - c_.a1 * st[2] - c_.a2 * st[3];
            // The older entry is overwritten first, or the previous sample would be lost. The
            // history is kept during bypass too, so the filter does not restart from stale
            // samples.
            st[1] = st[0];
            st[0] = static_cast<float>(in);
            st[3] = st[2];
            st[2] = static_cast<float>(y);
            if (!bypass_) frame[c] = static_cast<float>(y);
        }
    }
}

// ---- EQ ----

void EQEffect::SetSubEffect(int slot, std::shared_ptr<AudioEffect> effect) {
    if (slot < 0 || slot > 7) return;
    // Declared outside the locked block so that the replaced effect, if this was its last owner,
    // is destroyed after the lock is released. Passing a null effect empties the slot.
    std::shared_ptr<AudioEffect> old;
    {
        std::lock_guard<std::mutex> lock(slotsLock_);
        old = std::move(slots_[slot]);
        slots_[slot] = std::move(effect);
    }
}

std::shared_ptr<AudioEffect> EQEffect::SubEffect(int slot) {
    if (slot < 0 || slot > 7) return nullptr;
    std::lock_guard<std::mutex> lock(slotsLock_);
    // The returned copy shares ownership, so DoProcess can finish with a sub-effect that another
    // thread replaces meanwhile, without holding the lock while it runs.
    return slots_[slot];
}

void EQEffect::DoProcess(float* x, int channels, int frames) {
    const std::size_t count = static_cast<std::size_t>(channels) * frames;
    // Grows only when a block is larger than any before, so steady block sizes cause no further
    // allocation.
    if (dry_.size() < count) dry_.resize(count);
    std::memcpy(dry_.data(), x, count * sizeof(float));
    for (int i = 0; i < 8; ++i) {
        std::shared_ptr<AudioEffect> sub = SubEffect(i);
        // The slots work in series, each on the output of the one before, so their order can
        // matter.
        if (sub) sub->Process(x, channels, frames);
    }
    // The sub-effects have run even when bypassed, which keeps their own state current; their
    // output is then replaced by the saved input.
    if (bypass_) std::memcpy(x, dry_.data(), count * sizeof(float));
}

// ---- bitcrusher ----

BitcrusherEffect::BitcrusherEffect(const std::vector<double>& v)
    : gain_(Param(kEffectBitcrusher, v, 1)), factor_(static_cast<int>(Param(kEffectBitcrusher, v, 2))),
      resolution_(static_cast<int>(Param(kEffectBitcrusher, v, 3))),
      mix_(static_cast<float>(Param(kEffectBitcrusher, v, 4))) {
    bypass_ = Param(kEffectBitcrusher, v, 0) != 0;
}

void BitcrusherEffect::DoSetParam(int index, double value) {
    const double v = AudioEffect_ClampParam(kEffectBitcrusher, index, value);
    if (index == 1)
        gain_.target = v;
    else if (index == 2)
        factor_ = static_cast<int>(v);
    else if (index == 3)
        resolution_ = static_cast<int>(v);
    else if (index == 4)
        mix_.Set(static_cast<float>(v));
}

void BitcrusherEffect::DoProcess(float* x, int channels, int frames) {
    const int n = std::min(channels, 8);
    // Half the number of levels: 8 bits give 128, and the minimum of 2 bits gives 2, so q - 1
    // below is at least 1 and never divides by zero.
    const double q = std::ldexp(1.0, resolution_ - 1);
    for (int f = 0; f < frames; ++f) {
        const double g = gain_.Step();
        const double m = mix_.Step();
        float* frame = x + f * channels;
        for (int c = 0; c < n; ++c) {
            // A new sample is taken only when the counter is 0 and then repeated for factor_
            // frames: a factor of 20 at 48 kHz leaves 2400 samples a second.
            if (counter_ == 0) held_[c] = std::clamp(frame[c] * g, -1.0, 1.0);
            if (bypass_) continue;
            const double h = held_[c];
            // Like signed integers, the positive side has one level fewer. At 8 bits 0.5 becomes
            // round(63.5) / 127 = 64 / 127, about 0.504. Rounding the held value again in later
            // frames gives the same level.
            const double s = h > 0 ? q - 1 : q;
            held_[c] = std::round(h * s) / s;
            frame[c] = static_cast<float>((1.0 - m) * frame[c] + m * held_[c]);
        }
        // Advances once per frame, so all channels take their samples together. The modulo also
        // catches a factor that has shrunk: a count of 15 with a factor of 4 goes to 0.
        counter_ = (counter_ + 1) % std::max(factor_, 1);
    }
}

// ---- compressor ----

CompressorEffect::CompressorEffect(const std::vector<double>& v, const AudioFormat& format)
    : ingain_(Param(kEffectCompressor, v, 1)), outgain_(Param(kEffectCompressor, v, 6)),
      threshold_(Param(kEffectCompressor, v, 2)), ratio_(Param(kEffectCompressor, v, 3)),
      attack_(Param(kEffectCompressor, v, 4)), release_(Param(kEffectCompressor, v, 5)), rate_(format.sampleRate) {
    bypass_ = Param(kEffectCompressor, v, 0) != 0;
}

void CompressorEffect::DoSetParam(int index, double value) {
    const double v = AudioEffect_ClampParam(kEffectCompressor, index, value);
    switch (index) {
        case 1:
            ingain_.target = v;
            break;
        case 2:
            threshold_ = v;
            break;
        case 3:
            ratio_ = v;
            break;
        case 4:
            attack_ = v;
            break;
        case 5:
            release_ = v;
            break;
        case 6:
            outgain_.target = v;
            break;
        default:
            break;
    }
}

void CompressorEffect::DoProcess(float* x, int channels, int frames) {
    const int n = std::min(channels, 8);
    // The exponentials are recalculated only when the time has changed. An attack of 0.05 s at 48
    // kHz gives exp(-1/2400), about 0.9996 per frame.
    if (attack_ != attackUsed_) {
        attackUsed_ = attack_;
        attackCoef_ = std::exp(-1.0 / (rate_ * attack_));
    }
    if (release_ != releaseUsed_) {
        releaseUsed_ = release_;
        releaseCoef_ = std::exp(-1.0 / (rate_ * release_));
    }
    // The threshold is a linear level: 0.125 is about -18 dB. Its minimum of 0.001 keeps the
    // logarithm finite.
    const double thresholdDb = 20.0 * std::log10(threshold_);
    for (int f = 0; f < frames; ++f) {
        const double gi = ingain_.Step();
        float* frame = x + f * channels;
        double v[8];
        double peak = 0;
        for (int c = 0; c < n; ++c) {
            v[c] = frame[c] * gi;
            // The loudest channel drives one common reduction, so the balance between the channels
            // does not shift.
            peak = std::max(peak, std::fabs(v[c]));
        }
        double over = 20.0 * std::log10(peak) - thresholdDb;
        // Silence gives log10(0), minus infinity; the negated test turns that, and a NaN, into 0
        // before it reaches env_.
        if (!(over > 0)) over = 0;
        // Moves toward the new overshoot with the attack time when it rises and the release time
        // when it falls. This runs during bypass as well.
        env_ = over + (env_ - over) * (over > env_ ? attackCoef_ : releaseCoef_);
        if (bypass_) continue;
        // With 12 dB over the threshold and a ratio of 4 the exponent is 3 - 12 = -9 dB, a factor
        // of about 0.35. A ratio of 1 changes nothing.
        const double reduction = std::pow(10.0, (env_ / ratio_ - env_) / 20.0);
        const double go = outgain_.Step();
        for (int c = 0; c < n; ++c) frame[c] = static_cast<float>(v[c] * reduction * go);
    }
}

// ---- delay ----

DelayEffect::DelayEffect(const std::vector<double>& v, const AudioFormat& format)
    : time_(static_cast<float>(Param(kEffectDelay, v, 1))), feedback_(static_cast<float>(Param(kEffectDelay, v, 2))),
      mix_(static_cast<float>(Param(kEffectDelay, v, 3))) {
    bypass_ = Param(kEffectDelay, v, 0) != 0;
    // Allocates the line, so it must follow the initial values and precede the first DoProcess.
    DoSetFormat(format);
}

DelayEffect::~DelayEffect() {
    Zdal_Free(line_);
}

void DelayEffect::DoSetFormat(const AudioFormat& format) {
    const int channels = std::max(format.channels, 1);
    // Five seconds is the longest time the table allows, and the extra frame leaves room for the
    // second sample of the interpolation: 240001 frames at 48 kHz.
    const int frames = 1 + 5 * static_cast<int>(format.sampleRate);
    if (channels != lineChannels_ || frames != lineFrames_) {
        Zdal_Free(line_);
        line_ = static_cast<float*>(Zdal_Alloc(sizeof(float) * channels * frames));
        lineChannels_ = channels;
        lineFrames_ = frames;
    }
    // Every new format starts the line silent.
    std::memset(line_, 0, sizeof(float) * channels * frames);
    if (positions_.size() < static_cast<std::size_t>(channels)) positions_.assign(channels, 0);
    // A position kept from a higher rate may lie beyond a shorter line, so it is wrapped to the
    // new length.
    for (auto& p : positions_) p %= static_cast<std::uint32_t>(lineFrames_);
    rate_ = format.sampleRate;
}

void DelayEffect::DoSetParam(int index, double value) {
    const float v = static_cast<float>(AudioEffect_ClampParam(kEffectDelay, index, value));
    if (index == 1)
        time_.Set(v);
    else if (index == 2)
        feedback_.Set(v);
    else if (index == 3)
        mix_.Set(v);
}

void DelayEffect::DoProcess(float* x, int channels, int frames) {
    const int n = std::min(channels, lineChannels_);
    const std::int64_t N = lineFrames_;
    for (int f = 0; f < frames; ++f) {
        const float t = time_.Step();
        const float fb = feedback_.Step();
        const float m = mix_.Step();
        // Bypass only mutes the wet part; the line is still fed, so the echoes are there when the
        // effect returns.
        const float w = bypass_ ? 0.0f : m;
        float* frame = x + f * channels;
        for (int j = 0; j < n; ++j) {
            const double D = static_cast<double>(rate_) * t;
            const std::int64_t whole = static_cast<std::int64_t>(std::floor(D));
            // positions_ holds the frame written last, and reading comes before the advance, so a
            // time of 0 yields the previous frame. The echo thus never depends on the sample being
            // written now.
            std::int64_t r0 = static_cast<std::int64_t>(positions_[j]) - whole;
            while (r0 < 0) r0 += N;
            std::int64_t r1 = r0 - 1;
            if (r1 < 0) r1 += N;
            const float s0 = line_[r0 * lineChannels_ + j];
            const float s1 = line_[r1 * lineChannels_ + j];
            positions_[j] = static_cast<std::uint32_t>((positions_[j] + 1) % N);
            // r1 is one frame older than r0: a delay of 100.25 frames takes three quarters of r0
            // and one quarter of r1.
            const float d = static_cast<float>(s0 + (s1 - s0) * (D - whole));
            line_[static_cast<std::int64_t>(positions_[j]) * lineChannels_ + j] = d * fb + frame[j];
            frame[j] = frame[j] * (1.0f - w) + d * w;
        }
    }
}

// ---- reverb ----

namespace {
// Lengths in samples at 44.1 kHz, which DoSetFormat scales to the real rate: 1116 becomes 1215 at
// 48 kHz. Odd channels add kStereoSpread, so that their tails differ from those of the even ones.
constexpr int kCombTunings[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassTunings[4] = {556, 441, 341, 225};
constexpr int kStereoSpread = 23;
} // namespace

Reverb1Effect::Reverb1Effect(const std::vector<double>& v, const AudioFormat& format)
    : size_(static_cast<float>(Param(kEffectReverb1, v, 1))), damp_(static_cast<float>(Param(kEffectReverb1, v, 2))),
      mix_(static_cast<float>(Param(kEffectReverb1, v, 3))) {
    bypass_ = Param(kEffectReverb1, v, 0) != 0;
    DoSetFormat(format);
}

void Reverb1Effect::ApplyTone() {
    // Maps a size of 0..1 to a feedback of 0.7..0.98. Staying below 1 is what makes the tail die
    // away.
    const float feedback = std::clamp(size_ * 0.28f + 0.7f, 0.0f, 1.0f);
    const float damp1 = std::clamp(damp_ * 0.4f, 0.0f, 1.0f);
    for (Channel& ch : channels_) {
        for (Comb& c : ch.combs) {
            c.feedback = feedback;
            c.damp1 = damp1;
            c.damp2 = 1.0f - damp1;
        }
        for (AllPass& a : ch.allpasses) a.feedback = 0.5f;
    }
}

void Reverb1Effect::DoSetFormat(const AudioFormat& format) {
    const int c = std::clamp(format.channels, 1, 8);
    auto size = [&](int tuning) {
        return static_cast<std::size_t>(
            std::max(1.0, std::round(tuning * static_cast<double>(format.sampleRate) / 44100.0)));
    };
    auto build = [&](int j) {
        const int spread = (j % 2) ? kStereoSpread : 0;
        for (int i = 0; i < 8; ++i) {
            Comb& comb = channels_[j].combs[i];
            comb.buffer.assign(size(kCombTunings[i] + spread), 0.0f);
            comb.index = 0;
            comb.store = 0;
        }
        for (int i = 0; i < 4; ++i) {
            AllPass& a = channels_[j].allpasses[i];
            a.buffer.assign(size(kAllPassTunings[i] + spread), 0.0f);
            a.index = 0;
        }
    };
    // A new rate changes every buffer length, so the old tails are dropped. At the same rate the
    // channels that remain keep theirs. rate_ and count_ must be stored only after these
    // comparisons.
    if (format.sampleRate != rate_)
        for (int j = 0; j < count_; ++j) build(j);
    // A channel beyond the stored count starts empty, also one that was dropped and comes back:
    // its old tail belongs to a signal that is gone.
    for (int j = count_; j < c; ++j) build(j);
    ApplyTone();
    rate_ = format.sampleRate;
    count_ = c;
}

void Reverb1Effect::DoSetParam(int index, double value) {
    const float v = static_cast<float>(AudioEffect_ClampParam(kEffectReverb1, index, value));
    if (index == 1)
        size_ = v;
    else if (index == 2)
        damp_ = v;
    else if (index == 3)
        mix_.Set(v);
    if (index == 1 || index == 2) ApplyTone();
}

void Reverb1Effect::DoProcess(float* x, int channels, int frames) {
    const int n = std::min(channels, count_);
    for (int f = 0; f < frames; ++f) {
        const float stepped = mix_.Step();
        const float m = bypass_ ? 0.0f : stepped;
        float* frame = x + f * channels;
        for (int j = 0; j < n; ++j) {
            Channel& ch = channels_[j];
            // A comb can build up a steady input by 1 / (1 - feedback), 50 times at 0.98, and
            // eight of them are summed, hence the small factor.
            const float input = frame[j] * 0.015f;
            float s = 0;
            for (Comb& c : ch.combs) {
                const float out = c.buffer[c.index];
                // A low-pass inside the loop: each pass loses more treble than bass, the more so
                // the larger damp1 is.
                c.store = out * c.damp2 + c.store * c.damp1;
                std::uint32_t bits;
                std::memcpy(&bits, &c.store, sizeof bits);
                // A zero exponent means zero or a denormal number. Decaying tails end in
                // denormals, which many processors handle slowly, so they are flushed to 0.
                if ((bits & 0x7F800000u) == 0) c.store = 0;
                c.buffer[c.index] = input + c.store * c.feedback;
                c.index = (c.index + 1) % c.buffer.size();
                s += out;
            }
            // The all-passes follow one another, each smearing the summed echoes further in time.
            for (AllPass& a : ch.allpasses) {
                const float b = a.buffer[a.index];
                a.buffer[a.index] = s + b * a.feedback;
                s = b - s;
                a.index = (a.index + 1) % a.buffer.size();
            }
            frame[j] = (1.0f - m) * frame[j] + m * s;
        }
    }
}

// ---- tremolo ----

double TremoloEffect::Lfo::Value() {
    // Returns the wave at the current phase and then advances it, so it must be called exactly
    // once per channel and frame. A shape outside 0..4 gives 1.0, which leaves the volume
    // unchanged.
    double v = 1.0;
    if (shape >= 0 && shape < 5) {
        const double* t = Waves().t[shape];
        const double p = phase * 512.0;
        const int i = static_cast<int>(p) % 512;
        const double fr = p - std::floor(p);
        // Interpolates between table entries: a phase of 0.3 is position 153.6, so entry 153 plus
        // 0.6 of the step to 154. Entry 511 leads back to entry 0.
        v = t[i] + (t[(i + 1) % 512] - t[i]) * fr;
    }
    phase = WrapPhase(phase + step);
    return v;
}

TremoloEffect::TremoloEffect(const std::vector<double>& v, const AudioFormat& format)
    : intensity_(Param(kEffectTremolo, v, 2)) {
    bypass_ = Param(kEffectTremolo, v, 0) != 0;
    for (Lfo& l : lfos_) {
        l.rate = format.sampleRate;
        l.phase = WrapPhase(lfos_[0].phase + l.offset);
    }
    const double hz = Param(kEffectTremolo, v, 1);
    for (Lfo& l : lfos_) {
        l.hz = hz;
        l.step = hz / l.rate;
    }
    SetOffset(Param(kEffectTremolo, v, 3));
    for (Lfo& l : lfos_) l.shape = static_cast<int>(Param(kEffectTremolo, v, 4));
}

void TremoloEffect::SetOffset(double offset) {
    for (int i = 1; i < 8; i += 2) {
        // Only odd channels are shifted, and by the difference from the old offset, so the wave
        // moves without restarting: going from 0 to 0.5 at phase 0.8 gives 0.3.
        lfos_[i].phase = WrapPhase(lfos_[i].phase + (offset - lfos_[i].offset));
        lfos_[i].offset = offset;
    }
}

void TremoloEffect::DoSetFormat(const AudioFormat& format) {
    for (Lfo& l : lfos_) {
        l.rate = format.sampleRate;
        l.step = l.hz / l.rate;
    }
    // Copied first because the loop also writes lfos_[0]. Every channel is realigned to this one
    // phase plus its own offset, while the new step keeps the speed in hertz.
    const double first = lfos_[0].phase;
    for (Lfo& l : lfos_) l.phase = WrapPhase(first + l.offset);
}

void TremoloEffect::DoSetParam(int index, double value) {
    const double v = AudioEffect_ClampParam(kEffectTremolo, index, value);
    if (index == 1) {
        for (Lfo& l : lfos_) {
            l.hz = v;
            l.step = v / l.rate;
        }
    } else if (index == 2) {
        intensity_.target = v;
    } else if (index == 3) {
        SetOffset(v);
    } else if (index == 4) {
        for (Lfo& l : lfos_) l.shape = static_cast<int>(v);
    }
}

void TremoloEffect::DoProcess(float* x, int channels, int frames) {
    const int n = std::min(channels, 8);
    for (int f = 0; f < frames; ++f) {
        const double k = intensity_.Step();
        float* frame = x + f * channels;
        for (int c = 0; c < n; ++c) {
            // Called during bypass too, so the wave keeps its place in time.
            const double v = lfos_[c].Value();
            // The intensity blends between the plain and the modulated sample: at k = 0.5 the
            // wave's lowest point halves the volume, and at k = 1 it silences it.
            if (!bypass_) frame[c] = static_cast<float>((1.0 - k) * frame[c] + frame[c] * v * k);
        }
    }
}

std::shared_ptr<AudioEffect> AudioEffect_Create(int kind, const std::vector<double>& values,
                                                const AudioFormat& format) {
    // Returns null for an unknown kind, which the caller must expect.
    switch (kind) {
        case kEffectBitcrusher:
            return std::make_shared<BitcrusherEffect>(values);
        case kEffectDelay:
            return std::make_shared<DelayEffect>(values, format);
        case kEffectGain:
            return std::make_shared<GainEffect>(values);
        case kEffectHPF2:
        case kEffectLPF2:
        case kEffectPeakEQ:
        case kEffectHiShelf:
        case kEffectLoShelf:
            return std::make_shared<BiquadEffect>(kind, values, format);
        case kEffectReverb1:
            return std::make_shared<Reverb1Effect>(values, format);
        case kEffectTremolo:
            return std::make_shared<TremoloEffect>(values, format);
        case kEffectEQ: {
            auto eq = std::make_shared<EQEffect>();
            // An EQ starts with the bypass value alone; further values are ignored, and its
            // filters are added through SetSubEffect.
            if (!values.empty()) eq->SetParam(0, values[0]);
            return eq;
        }
        case kEffectCompressor:
            return std::make_shared<CompressorEffect>(values, format);
        default:
            return nullptr;
    }
}
