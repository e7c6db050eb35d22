// What the native getters and setters of the subsystem's script properties share: the object
// behind `self`, the array index a read or write carries (kNoIndex: the whole property) and the
// refusal of an index by a property that is not an array, optional texts and the setup of a
// kind's shared prototype.
#pragma once

#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace sequence_property {
inline constexpr std::int64_t kNoIndex = std::int32_t(0x80000000u);

template <class T> T* Self(CInstance* self) {
    return static_cast<T*>(reinterpret_cast<ZDObjectBase*>(self));
}
inline std::int64_t GetIndex(int argc, RValue** argv) {
    return argc > 0 && argv[0] ? argv[0]->v64 : kNoIndex;
}
inline std::int64_t SetIndex(RValue** argv) {
    return argv[1] ? argv[1]->v64 : kNoIndex;
}
inline bool RefuseIndex(std::int64_t index) {
    if (index == kNoIndex) return false;
    Error_Report("trying to index a property which is not an array");
    return true;
}
inline RValue& Number(RValue& result, double x) {
    result.Release();
    result.InitNumber(x);
    return result;
}
// An object as a struct, none (-1) without one.
inline RValue& ObjectOrNone(RValue& result, ZDObjectBase* o) {
    result.Release();
    if (o)
        result.InitObject(o);
    else
        result.InitNumber(-1);
    return result;
}
// Optional texts: read as "" when absent, written from a string argument.
inline RValue& Text(RValue& result, const std::optional<std::string>& text) {
    result.Release();
    result.SetString(text ? text->c_str() : "");
    return result;
}
inline std::optional<std::string> TextOf(RValue* value) {
    const char* text = Arg_GetString(value, 0);
    return text ? std::optional<std::string>(text) : std::nullopt;
}
// Forgets a kept prototype that a collector shut down has taken along. Being pinned is not proof
// enough: another kind's prototype made since may sit at the freed one's address.
inline void ForgetStalePrototype(ZDObjectBase*& prototype, const char* prototypeName) {
    if (prototype && !(GC_IsPinned(prototype) && prototype->m_objectKind == OBJECT_KIND_PROTOTYPE &&
                       prototype->m_pClassName && std::strcmp(prototype->m_pClassName, prototypeName) == 0))
        prototype = nullptr;
}
// Gives the object its kind's shared prototype, made again when the kept one is gone.
template <std::size_t N>
void SetupShared(ZDObjectBase* o, ZDObjectBase*& prototype, const char* className, const char* prototypeName,
                 const ObjectMethodEntry (&rows)[N]) {
    ForgetStalePrototype(prototype, prototypeName);
    o->SetupPrototype(&prototype, className, prototypeName, rows, int(N));
}
} // namespace sequence_property

class KeyframeStoreBase;
namespace sequence_properties {
// The keyframe array property of a store (none when there is no store): the whole array as a new
// one or the keyframe at an index; a write puts a keyframe at an index up to the count or gives
// the store a new array, unsorted. Without a store a write reports the corrupted message.
RValue& GetKeyframes(KeyframeStoreBase* store, RValue& result, std::int64_t index);
void SetKeyframes(KeyframeStoreBase* store, const RValue& value, std::int64_t index, const char* property,
                  const char* corrupted);
} // namespace sequence_properties

namespace sequence_tracks {
// The "tracks" list property of a sequence or a track (the holder): the whole list as a new array
// or the track at an index; a write appends, replaces or gives the holder a new list.
RValue& TrackList_Get(ZDObjectBase* holder, RValue& result, std::int64_t index);
void TrackList_Set(ZDObjectBase* holder, const RValue& value, std::int64_t index);
} // namespace sequence_tracks
