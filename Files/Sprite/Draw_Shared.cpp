/*
 * Turns native data into script values and wraps floats. The array creators share NewArray, which
 * replaces the result with a fresh array under the current owner, then store elements by index
 * from 0. Surface_PixelToValue picks the shape of its result by format: integer formats pack into
 * one number, float formats go through Array_CreateNumbers.
 */
#include "Files/Sprite/Draw_Shared.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Array.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/NativeTexture.h"

#include <cmath>
#include <cstring>

void Array_PushValue(RValue& array, const RValue& value) {
    if (array.Kind() != VALUE_ARRAY || !array.pArray) return;
    // Storing at index length puts the value just past the last element.
    Array_StoreElement(array, value, array.pArray->owner, array.pArray->length);
}

int Array_Length(const RValue& value) {
    if (value.Kind() != VALUE_ARRAY || !value.pArray) return -1;
    return value.pArray->length;
}

namespace {
void NewArray(RValue& result) {
    // The old value is released before its kind and pointer are overwritten, or its hold would be
    // lost.
    result.Release();
    result.InitUndefined();
    result.kind = VALUE_ARRAY;
    result.pArray = Array_Create();
    result.pArray->owner = Array_GetCurrentOwner();
}
} // namespace

void Array_CreateNumbers(RValue& result, int count, const double* numbers) {
    NewArray(result);
    for (int i = 0; i < count; ++i) {
        RValue v;
        v.InitNumber(numbers[i]);
        Array_StoreElement(result, v, nullptr, i);
    }
}

void Array_CreateValues(RValue& result, int count, const double* numbers, const char* const* texts) {
    NewArray(result);
    for (int i = 0; i < count; ++i) {
        RValue v;
        v.InitNumber(numbers[i]);
        if (texts && texts[i]) {
            v.InitUndefined();
            v.SetString(texts[i]);
        }
        Array_StoreElement(result, v, nullptr, i);
        // Unlike in Array_CreateNumbers, v may hold a string here, so it is released on each pass.
        v.Release();
    }
}

int Surface_PixelToValue(RValue& result, const std::uint8_t* p, int format) {
    result.Release();
    // Set before the checks so that a null pixel or an unknown format still leaves a number.
    result.InitNumber(0.0);
    if (!p) return 0;
    auto half = [&](int i) {
        std::uint16_t bits;
        // The bytes are copied because p need not be aligned for a 16-bit read.
        std::memcpy(&bits, p + 2 * i, 2);
        return static_cast<double>(Half_ToFloat(bits));
    };
    auto single = [&](int i) {
        float f;
        std::memcpy(&f, p + 4 * i, 4);
        return static_cast<double>(f);
    };
    switch (format) {
        case kSurfaceRGBA8: {
            std::uint32_t word;
            std::memcpy(&word, p, 4);
            result.InitNumber(static_cast<double>(word));
            return 1;
        }
        case kSurfaceR8:
            result.InitNumber(p[0]);
            return 1;
        case kSurfaceRG8:
            result.InitNumber(static_cast<double>(p[0] | p[1] << 8));
            return 1;
        case kSurfaceRGBA4: {
            // Each 4-bit channel is multiplied by 17, so 15 gives 255. Bits 0x1234 give the word
            // 0x11443322.
            const std::uint32_t bits = static_cast<std::uint32_t>(p[0] | p[1] << 8);
            auto scale = [&](int shift) {
                const std::uint32_t v = ((bits >> shift) & 0xFu) * 255u / 15u;
                return v > 255u ? 255u : v;
            };
            // bits 12-15 -> 24-31, 0-3 -> 16-23, 4-7 -> 8-15, 8-11 -> 0-7
            const std::uint32_t word = scale(12) << 24 | scale(0) << 16 | scale(4) << 8 | scale(8);
            result.InitNumber(static_cast<double>(word));
            return 1;
        }
        case kSurfaceR16F: {
            const double v[4] = {half(0), 0, 0, 0};
            Array_CreateNumbers(result, 4, v);
            return 1;
        }
        case kSurfaceR32F: {
            const double v[4] = {single(0), 0, 0, 0};
            Array_CreateNumbers(result, 4, v);
            return 1;
        }
        case kSurfaceRGBA16F: {
            const double v[4] = {half(0), half(1), half(2), half(3)};
            Array_CreateNumbers(result, 4, v);
            return 1;
        }
        case kSurfaceRGBA32F: {
            const double v[4] = {single(0), single(1), single(2), single(3)};
            Array_CreateNumbers(result, 4, v);
            return 1;
        }
        default:
            return -1;
    }
}

float Math_WrapFloat(float a, float b) {
    if (b <= 0.0f || (a >= 0.0f && a < b)) return a;
    // The inner fmod keeps the sign of a, so adding b lifts negatives and the outer fmod trims the
    // rest: with b = 360, -30 gives 330 and 750 gives 30.
    return std::fmod(std::fmod(a, b) + b, b);
}
