// Bus effects: the base class, the factory, and every kind (filters and EQ, gain, bitcrusher,
// compressor, delay, reverb, tremolo). Effects run in place on interleaved float frames.
#pragma once

#include "ZDAL/src/ZDAL_Host.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Reaches an effect through its constructor or through SetFormat, which hands it to DoSetFormat
// under the effect's lock.
struct AudioFormat {
    std::uint32_t sampleRate = 48000;
    int channels = 2;
};

// These numbers are the kind passed as int to AudioEffect_Create, AudioEffect_ParamTable and
// AudioEffect_ClampParam. HPF2, LPF2, PeakEQ, HiShelf and LoShelf share BiquadEffect, which keeps
// the kind to tell them apart.
enum AudioEffectKind {
    kEffectBitcrusher = 0,
    kEffectDelay = 1,
    kEffectGain = 2,
    kEffectHPF2 = 3,
    kEffectLPF2 = 4,
    kEffectReverb1 = 5,
    kEffectTremolo = 6,
    kEffectPeakEQ = 7,
    kEffectHiShelf = 8,
    kEffectLoShelf = 9,
    kEffectEQ = 10,
    kEffectCompressor = 11,
};

struct EffectParamRange {
    double minimum;
    double maximum;
    double defaultValue;
    bool whole;
};
// The parameters of a kind (index 0 is bypass); empty for an unknown kind.
const std::vector<EffectParamRange>& AudioEffect_ParamTable(int kind);

// Parameter changes come from the main thread while the mixing thread processes: every effect
// takes its own lock around both, so a change lands between two periods.
class AudioEffect {
public:
    // id_ has no initialiser below and is private, so this constructor has to set it.
    AudioEffect();
    // Virtual so that deleting through an AudioEffect pointer also runs a derived destructor such
    // as DelayEffect's.
    virtual ~AudioEffect() = default;
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;
    void SetFormat(const AudioFormat& format) {
        // std::mutex is not recursive: a Do method that calls SetFormat, Process, SetParam or
        // Bypassed on its own object would lock twice. Overrides read bypass_ directly instead.
        std::lock_guard<std::mutex> lock(lock_);
        DoSetFormat(format);
    }
    void Process(float* samples, int channels, int frames) {
        std::lock_guard<std::mutex> lock(lock_);
        // Runs even while bypassed. The base does not test bypass_ here, so what bypass does to
        // the samples is up to the override.
        DoProcess(samples, channels, frames);
    }
    // Index 0 is bypass for every kind; other indexes are clamped to their ranges.
    void SetParam(int index, double value) {
        std::lock_guard<std::mutex> lock(lock_);
        // Any value above 0 switches bypass on: 0.3 stays 0.3 and counts as on, while -1 becomes 0
        // and switches it off. The index never reaches DoSetParam as 0 from here.
        if (index == 0)
            bypass_ = Clamp01(value) != 0.0;
        else
            DoSetParam(index, value);
    }
    int Id() const { return id_; }
    bool Bypassed() {
        // bypass_ is a plain bool that SetParam writes from another thread, so even this read
        // needs the lock. lock_ is not mutable, which is why the method is not const.
        std::lock_guard<std::mutex> lock(lock_);
        return bypass_;
    }

protected:
    // NaN fails the first comparison and gives 0.
    static double Clamp01(double v) { return v > 0.0 ? (v < 1.0 ? v : 1.0) : 0.0; }
    // Empty by default, so an effect that does not react to the sample rate need not override it.
    virtual void DoSetFormat(const AudioFormat&) {}
    virtual void DoProcess(float* samples, int channels, int frames) = 0;
    virtual void DoSetParam(int index, double value) = 0;
    bool bypass_ = false;

private:
    std::mutex lock_;
    int id_;
};

// Clamps to [0, 1]; the effect is bypassed when the result is not 0. Returns the clamped value.
double AudioEffect_SetBypass(AudioEffect* effect, double value);
// An effect of the kind, its parameters from values (missing ones take their defaults).
std::shared_ptr<AudioEffect> AudioEffect_Create(int kind, const std::vector<double>& values, const AudioFormat& format);
// A value limited to the kind's range for the index (whole numbers truncated).
double AudioEffect_ClampParam(int kind, int index, double value);

// Smoothers shared by the effects.
struct OnePole {
    double target = 0.0;
    double current = 0.0;
    // The share of the old value kept at each step. It has no initialiser, so the constructor must
    // set it.
    double a;
    explicit OnePole(double v = 0.0);
    // Moves current by (1 - a) of the remaining distance. With a = 0.9, current 0 and target 1,
    // the steps give 0.1, 0.19, 0.271: the change is smooth and slows as it nears the target.
    double Step() { return current = (1.0 - a) * target + a * current; }
};

struct LinearRamp {
    // Length in steps, not in time: at one step per frame and 48000 Hz, 720 steps last 15 ms.
    static constexpr int kLength = 720;
    float target = 0.0f;
    float current = 0.0f;
    float step = 0.0f;
    int remaining = 0;
    explicit LinearRamp(float v = 0.0f) : target(v), current(v) {}
    void Set(float v) {
        target = v;
        remaining = kLength;
        // Starts from current, not from the old target, so a Set in the middle of a ramp bends the
        // line without a jump. From 0 to 1 each step adds about 0.00139.
        step = (target - current) / kLength;
    }
    float Step() {
        if (remaining <= 0) {
            // Lands exactly on the target once the counted steps are used up, which removes the
            // rounding error that the repeated additions leave.
            current = target;
            step = 0.0f;
        } else {
            --remaining;
            current += step;
        }
        return current;
    }
};

class GainEffect : public AudioEffect {
public:
    GainEffect(); // gain 1 (a bus's gain stage)
    explicit GainEffect(const std::vector<double>& values);
    // The gain being approached, not the smoothed value in use at the moment.
    double Target() const { return gain_.target; }

protected:
    void DoProcess(float* samples, int channels, int frames) override;
    void DoSetParam(int index, double value) override;

private:
    OnePole gain_;
};

struct Biquad {
    // The defaults pass samples through unchanged, as the output is then 1 times the input with no
    // history terms.
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// The second-order filters: high-pass, low-pass, high shelf, low shelf and peak.
class BiquadEffect : public AudioEffect {
public:
    BiquadEffect(int kind, const std::vector<double>& values, const AudioFormat& format);
    Biquad Coefficients() const { return c_; }
    double Frequency() const { return frequency_; }

protected:
    void DoSetFormat(const AudioFormat& format) override;
    void DoProcess(float* samples, int channels, int frames) override;
    void DoSetParam(int index, double value) override;

private:
    // Takes no arguments, so what it needs from kind_, rate_, frequency_, q_ and gain_ must be
    // stored before the call.
    void Compute();
    double LimitFrequency(double value) const;
    int kind_;
    std::uint32_t rate_;
    double frequency_ = 0, q_ = 1, gain_ = 1;
    Biquad c_;
    // Filter history that has to survive from one Process call to the next; clearing it between
    // blocks would break the waveform at the seam. It starts at zero, as after silence.
    float state_[8][4] = {};
};

class EQEffect : public AudioEffect {
public:
    EQEffect() = default;
    void SetSubEffect(int slot, std::shared_ptr<AudioEffect> effect);
    // Returns a shared_ptr, so the caller's effect stays alive even if the slot is replaced
    // meanwhile.
    std::shared_ptr<AudioEffect> SubEffect(int slot);

protected:
    void DoProcess(float* samples, int channels, int frames) override;
    // Bypass, handled by SetParam in the base, is the sole parameter; other indexes are ignored.
    void DoSetParam(int, double) override {}

private:
    // The base's lock_ is private and out of reach here, so the slots need a mutex of their own.
    std::mutex slotsLock_;
    std::shared_ptr<AudioEffect> slots_[8];
    std::vector<float> dry_;
};

class BitcrusherEffect : public AudioEffect {
public:
    explicit BitcrusherEffect(const std::vector<double>& values);

protected:
    void DoProcess(float* samples, int channels, int frames) override;
    void DoSetParam(int index, double value) override;

private:
    OnePole gain_;
    int factor_ = 20;
    int resolution_ = 8;
    LinearRamp mix_;
    // Members, not locals, so held values and the counter carry over from one Process call to the
    // next.
    double held_[8] = {};
    int counter_ = 0;
};

class CompressorEffect : public AudioEffect {
public:
    CompressorEffect(const std::vector<double>& values, const AudioFormat& format);

protected:
    void DoProcess(float* samples, int channels, int frames) override;
    void DoSetParam(int index, double value) override;

private:
    OnePole ingain_, outgain_;
    double threshold_ = 0.125, ratio_ = 4, attack_ = 0.05, release_ = 0.25;
    double rate_;
    // The -1 start values match no default time (0.05 and 0.25), so the zero coefficients cannot
    // pass for ones computed from those times.
    double attackUsed_ = -1, releaseUsed_ = -1, attackCoef_ = 0, releaseCoef_ = 0;
    double env_ = 0;
};

class DelayEffect : public AudioEffect {
public:
    DelayEffect(const std::vector<double>& values, const AudioFormat& format);
    ~DelayEffect() override;
    int LineFrames() const { return lineFrames_; }

protected:
    void DoSetFormat(const AudioFormat& format) override;
    void DoProcess(float* samples, int channels, int frames) override;
    void DoSetParam(int index, double value) override;

private:
    LinearRamp time_, feedback_, mix_;
    // A raw pointer frees nothing by itself, hence the explicit destructor. The deleted copy in
    // the base keeps two effects from sharing one line.
    float* line_ = nullptr;
    int lineChannels_ = 0;
    int lineFrames_ = 0;
    std::vector<std::uint32_t> positions_;
    std::uint32_t rate_ = 0;
};

class Reverb1Effect : public AudioEffect {
public:
    Reverb1Effect(const std::vector<double>& values, const AudioFormat& format);
    // Indexes are not checked: channel and comb must be 0 to 7, and for AllPassSize the second
    // index 0 to 3. The size is 0 until the buffer has been allocated.
    int CombSize(int channel, int comb) const { return static_cast<int>(channels_[channel].combs[comb].buffer.size()); }
    int AllPassSize(int channel, int i) const {
        return static_cast<int>(channels_[channel].allpasses[i].buffer.size());
    }

protected:
    void DoSetFormat(const AudioFormat& format) override;
    void DoProcess(float* samples, int channels, int frames) override;
    void DoSetParam(int index, double value) override;

private:
    // The buffer is walked by index, which must stay below its size, so resizing the buffer means
    // index has to be brought back into range.
    struct Comb {
        std::vector<float> buffer;
        std::size_t index = 0;
        float store = 0, damp1 = 0, damp2 = 1, feedback = 0;
    };
    struct AllPass {
        std::vector<float> buffer;
        std::size_t index = 0;
        float feedback = 0.5f;
    };
    struct Channel {
        Comb combs[8];
        AllPass allpasses[4];
    };
    // Works from stored members, so size_ and damp_ must be updated before the call.
    void ApplyTone();
    Channel channels_[8];
    int count_ = 0;
    std::uint32_t rate_ = 0;
    float size_ = 0.7f, damp_ = 0.1f;
    LinearRamp mix_;
};

class TremoloEffect : public AudioEffect {
public:
    TremoloEffect(const std::vector<double>& values, const AudioFormat& format);

protected:
    void DoSetFormat(const AudioFormat& format) override;
    void DoProcess(float* samples, int channels, int frames) override;
    void DoSetParam(int index, double value) override;

private:
    struct Lfo {
        std::uint32_t rate = 48000;
        int shape = 0;
        double hz = 1;
        double phase = 0;
        // Phase advance per sample in cycles, hz / rate: 1 Hz at 48000 gives 1/48000, one cycle in
        // 48000 samples. A change to hz or rate calls for a new step.
        double step = 1.0 / 48000;
        double offset = 0;
        double Value();
    };
    void SetOffset(double offset);
    // Separate oscillators, each with its own phase and offset.
    Lfo lfos_[8];
    OnePole intensity_;
};
