// The colour of a particle between its type's colours: a step sets it for every particle of a
// two- or three-colour type, so it is inlined into the walk.
#pragma once

#include "Files/Particle/Particle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Colour_Merge for an amount of 0 to 1, rounded as it rounds (to nearest, ties to even) with the
// processor's own conversion instead of a library call per channel: it runs for every particle of
// a two- or three-colour type at every step. The three channels go through one vector of four
// lanes, each lane the very operations of a single channel (no fused multiply-add), so the result
// is that of a channel at a time.
[[gnu::always_inline]] inline std::uint32_t Particle_Mix(std::uint32_t a, std::uint32_t b, float t) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ab =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(a)), _mm_cvtsi32_si128(int(b))), zero);
    const __m128 x = _mm_cvtepi32_ps(_mm_unpacklo_epi16(ab, zero)), y = _mm_cvtepi32_ps(_mm_unpackhi_epi16(ab, zero));
    const __m128 v = _mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(1.0f - t)), _mm_mul_ps(y, _mm_set1_ps(t)));
    const __m128i c = _mm_and_si128(_mm_cvtps_epi32(v), _mm_set1_epi32(255));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(c, zero), zero);
    return std::uint32_t(_mm_cvtsi128_si32(bytes)) & 0xFFFFFFu;
#else
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float x = float((a >> shift) & 255u), y = float((b >> shift) & 255u);
        out |= (std::uint32_t(std::lrintf(x * (1.0f - t) + y * t)) & 255u) << shift;
    }
    return out;
#endif
}

// The colour at a positive age, f being age / life.
[[gnu::always_inline]] inline void Particle_ColourOverLife(CParticle* p, float f) {
    const std::int32_t* c = p->colours;
    if (p->colourMode == 0) {
        p->colour = std::uint32_t(c[0]);
    } else if (p->colourMode == 1) {
        p->colour = Particle_Mix(std::uint32_t(c[0]), std::uint32_t(c[1]), std::min(1.0f, f));
    } else if (p->colourMode == 2) {
        const float t = std::min(2.0f, 2 * f);
        p->colour = t < 1 ? Particle_Mix(std::uint32_t(c[0]), std::uint32_t(c[1]), t)
                          : Particle_Mix(std::uint32_t(c[1]), std::uint32_t(c[2]), t - 1);
    }
}
