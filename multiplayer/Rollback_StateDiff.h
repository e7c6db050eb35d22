// The sync test's comparison of two saved states that should have been equal: every instance
// field, variable, array element and struct member that differs, one line each on the debug
// console, the original run's value first.
#pragma once

#include <cstdint>

namespace StateDiff {
void Compare(const std::uint8_t* original, std::int32_t originalSize, const std::uint8_t* rollback,
             std::int32_t rollbackSize);
}
