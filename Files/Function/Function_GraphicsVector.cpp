// The anti-aliasing switches and widths of the two vector sprite kinds, and the vector cache's
// budget, pruning and figures.
#include "Files/Code/Convert.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Sprite/Vector_Cache.h"
#include "Files/Sprite/Vector_Data.h"

#include <algorithm>

namespace {
// The level is held between 0 and 1 when it is stored: 1.7 is kept as 1 and -0.5 as 0, so the
// getter can return a different number from the one the script passed.
void SetLevel(int kind, RValue* args) {
    Vector_AntiAliasing(kind).level = std::clamp(Arg_GetFloat(args, 0), 0.0f, 1.0f);
}
} // namespace

// The switch, the level setter and the level getter of one kind.
#define QF_VECTOR_AA(Kind, kind)                                                                                       \
    QF_BUILTIN(F_DrawEnable##Kind##Aa) {                                                                               \
        Vector_AntiAliasing(kind).on = Arg_GetBool(args, 0);                                                           \
    }                                                                                                                  \
    QF_BUILTIN(F_DrawSet##Kind##AaLevel) {                                                                             \
        SetLevel(kind, args);                                                                                          \
    }                                                                                                                  \
    QF_BUILTIN(F_DrawGet##Kind##AaLevel) {                                                                             \
        result.InitNumber(Vector_AntiAliasing(kind).level);                                                            \
    }
// The number picks the settings record, 1 for Swf and 3 for Svg. Each expansion defines three
// built-ins, and the switch and the level are stored separately, so turning one kind off keeps its
// level.
QF_VECTOR_AA(Swf, 1)
QF_VECTOR_AA(Svg, 3)
#undef QF_VECTOR_AA

QF_BUILTIN(F_VectorSpriteCacheLimit) {
    // The limit goes through its own setter, while the two prune settings below are written
    // straight into the cache state.
    VectorCache_SetLimit(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_VectorSpriteCachePruneFraction) {
    // Held between 0 and 1, so 1.5 is stored as 1.
    VectorCache_State().pruneFraction = std::clamp(Arg_GetFloat(args, 0), 0.0f, 1.0f);
}
QF_BUILTIN(F_VectorSpriteCachePruneAge) {
    VectorCache_State().pruneAge = Arg_GetInt32(args, 0);
}
QF_BUILTIN(F_VectorSpriteCacheGetLimit) {
    result.InitInt32(std::int32_t(VectorCache_State().limit));
}
QF_BUILTIN(F_VectorSpriteCacheGetPruneFraction) {
    result.InitNumber(VectorCache_State().pruneFraction);
}
QF_BUILTIN(F_VectorSpriteCacheGetPruneAge) {
    result.InitInt32(std::int32_t(VectorCache_State().pruneAge));
}
QF_BUILTIN(F_VectorSpriteCacheGetUsed) {
    // The 64-bit figure is capped before it is narrowed: 3000000000 is returned as 2147483647
    // instead of wrapping to a negative number.
    result.InitInt32(std::int32_t(std::min<std::int64_t>(VectorCache_State().used, INT32_MAX)));
}
QF_BUILTIN(F_VectorSpriteCacheGetMaxUsed) {
    result.InitInt32(std::int32_t(std::min<std::int64_t>(VectorCache_State().maxUsed, INT32_MAX)));
}
QF_BUILTIN(F_VectorSpriteCacheGetOldestEntryAge) {
    // The age is returned as a 64-bit integer, so it needs no such cap.
    result.InitInt64(VectorCache_OldestEntryAge());
}
