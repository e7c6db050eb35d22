// The few instance fields the room and layer code reads and writes, in one place.
#pragma once

#include "Files/Object/Instance.h"

#include <cstdint>

inline std::int32_t RoomInst_Id(CInstance* i) {
    return i->id;
}
inline std::uint32_t RoomInst_Flags(CInstance* i) {
    return i->m_instanceFlags;
}
// The result is (old | set) & ~clear, so a bit named in both masks ends up clear: old flags 1 with
// set 6 and clear 2 give 5. Bits in neither mask keep their value, which lets layer code change
// its own flags alone.
inline void RoomInst_SetFlags(CInstance* i, std::uint32_t set, std::uint32_t clear) {
    i->m_instanceFlags = (i->m_instanceFlags | set) & ~clear;
}
inline std::int32_t RoomInst_LayerId(CInstance* i) {
    return i->m_layerId;
}
inline void RoomInst_SetLayerId(CInstance* i, std::int32_t id) {
    i->m_layerId = id;
}
inline float RoomInst_Depth(CInstance* i) {
    return i->depth;
}
inline void RoomInst_SetDepth(CInstance* i, float depth) {
    i->depth = depth;
}
inline CInstance* RoomInst_Find(std::int32_t id) {
    return Instance_FindById(id);
}
inline CInstance* RoomInst_Next(CInstance* i) {
    return i->m_pNext;
}
