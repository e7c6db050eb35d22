// An instance in a saved game: its id, flags and object, image, position and motion fields,
// bounding box, alarms, path and timeline state, layer and its variables. A loaded instance is a
// new record: it gets no event; it is put on its layer afterwards, so the on-a-layer bit is its
// own, and so are the bits of an instance made for a source object (a sequence's instance track,
// which a saved game does not keep: with them the loaded instance would be drawn by nobody).
#include "Files/Buffer/SavedFields.h"
#include "Files/Code/Error.h"
#include "Files/Code/SavedValue.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"

#include <cstring>

namespace {

// The fixed part of a record: everything but the path and timeline fields and the members.
constexpr int kInstanceRecordBytes = 4 * 47;
// Path and timeline fields and the smallest member (slot id and kind word).
constexpr int kPathTimelineBytes = 4 * 13;
constexpr int kMemberBytes = 8;

constexpr std::uint32_t kLinkBits = kInstanceHasElement | kInstanceFromSource;

bool Damaged() {
    Error_Report("Save game format has changed");
    return false;
}

} // namespace

void CInstance::SetObjectIndex(std::int32_t objectIndex, bool link) {
    UnlinkFromObject();
    m_objectIndex = objectIndex;
    m_pObject = Object_Find(objectIndex);
    ++g_InstanceDrawGeneration;
    if (link) Object_AddInstance(m_pObject, this);
}

void CInstance::SaveToBuffer(IBuffer* buffer) {
    if (m_instanceFlags & kInstanceBBoxDirty) ComputeBoundingBox(true);
    const SavedWriter w{buffer};
    w.I32(id);
    w.U32(m_instanceFlags);
    w.I32(m_objectIndex);
    w.I32(sprite_index);
    w.F32(image_index);
    w.F32(image_speed);
    for (const float v : {image_xscale, image_yscale, image_angle, image_alpha}) w.F32(v);
    w.U32(image_blend);
    w.I32(mask_index);
    w.F32(depth);
    for (const float v : {x, y, xstart, ystart, xprevious, yprevious}) w.F32(v);
    for (const float v : {direction, speed, friction, gravity_direction, gravity, hspeed, vspeed}) w.F32(v);
    for (const float v : {bbox_left, bbox_right, bbox_top, bbox_bottom}) w.F32(v);
    w.Flag(m_instanceFlags & kInstancePersistent);
    w.Flag(m_instanceFlags & kInstanceVisible);
    for (const std::int32_t a : alarm) w.I32(a);
    const PathAndTimeline* p = m_hasPathTimeline ? m_pPathTimeline : nullptr;
    w.Flag(p != nullptr);
    if (p) {
        w.I32(p->pathIndex);
        for (const float v : {p->pathPosition, p->pathPositionPrevious, p->pathSpeed, p->pathScale, p->pathOrientation})
            w.F32(v);
        w.I32(p->pathEndAction);
        w.F32(p->pathXStart);
        w.F32(p->pathYStart);
        w.I32(p->timelineIndex);
        for (const float v : {p->timelinePositionPrevious, p->timelinePosition, p->timelineSpeed}) w.F32(v);
    }
    w.I32(m_layerId);
    w.I32(m_pMembers ? static_cast<std::int32_t>(m_pMembers->used) : 0);
    if (!m_pMembers) return;
    m_pMembers->ForEach([&](std::int32_t slot, RValue* value) {
        w.I32(slot);
        Value_WriteToBuffer(*value, buffer);
    });
}

bool CInstance::LoadFromBuffer(IBuffer* buffer, bool intoCurrentRoom) {
    if (buffer->Remaining() < kInstanceRecordBytes) return Damaged();
    const SavedReader r{buffer};
    // 1. Id and flags
    id = r.I32();
    const std::uint32_t saved = r.U32();
    m_instanceFlags = (saved & ~kLinkBits) | (m_instanceFlags & kLinkBits);
    // 2. Object: a deactivated instance or one of a room not in play stays off the object's lists
    SetObjectIndex(r.I32(), !(saved & kInstanceDeactivated) && intoCurrentRoom);
    m_frameCountCache = -1;
    // 3. Image, position, motion and box, stored as they were
    sprite_index = r.I32();
    // The flags and the sprite put back: the kept walks of the lists and the draw passes look again.
    ++g_InstanceListGeneration;
    ++g_InstanceDrawGeneration;
    image_index = r.F32();
    image_speed = r.F32();
    for (float* v : {&image_xscale, &image_yscale, &image_angle, &image_alpha}) *v = r.F32();
    image_blend = r.U32();
    mask_index = r.I32();
    depth = r.F32();
    for (float* v : {&x, &y, &xstart, &ystart, &xprevious, &yprevious}) *v = r.F32();
    for (float* v : {&direction, &speed, &friction, &gravity_direction, &gravity, &hspeed, &vspeed}) *v = r.F32();
    for (float* v : {&bbox_left, &bbox_right, &bbox_top, &bbox_bottom}) *v = r.F32();
    // 4. Persistence and visibility, alarms
    if (r.Flag())
        m_instanceFlags |= kInstancePersistent;
    else
        m_instanceFlags &= ~kInstancePersistent;
    if (r.Flag())
        m_instanceFlags |= kInstanceVisible;
    else
        m_instanceFlags &= ~kInstanceVisible;
    for (std::int32_t& a : alarm) a = r.I32();
    // 5. Path and timeline through their setters, which keep positions within 0..1
    if (r.Flag()) {
        if (buffer->Remaining() < kPathTimelineBytes) return Damaged();
        SetPathIndex(r.I32());
        SetPathPosition(r.F32());
        SetPathPositionPrevious(r.F32());
        SetPathSpeed(r.F32());
        SetPathScale(r.F32());
        SetPathOrientation(r.F32());
        SetPathEndAction(r.I32());
        SetPathXStart(r.F32());
        SetPathYStart(r.F32());
        SetTimelineIndex(r.I32());
        SetTimelinePositionPrevious(r.F32());
        SetTimelinePosition(r.F32());
        SetTimelineSpeed(r.F32());
    }
    // 6. Layer, 7. members
    m_layerId = r.I32();
    const std::int32_t members = r.I32();
    if (buffer->Overrun() || members < 0 || members > buffer->Remaining() / kMemberBytes) return Damaged();
    for (std::int32_t k = 0; k < members; ++k) {
        const std::int32_t slot = r.I32();
        if (slot < 0) return Damaged();
        RValue value;
        if (!Value_ReadFromBuffer(&value, buffer)) return false;
        // A saved object keeps no payload: the member comes back undefined rather than a null
        // reference that every later read would have to guard against.
        const std::uint32_t kind = value.Kind();
        if (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) value.InitUndefined();
        RValue* cell = FindOrAddSlot(slot);
        if (!cell) {
            value.Release();
            return Damaged();
        }
        // The read value's references move into the cell.
        cell->Release();
        std::memcpy(static_cast<void*>(cell), &value, sizeof value);
    }
    return !buffer->Overrun() || Damaged();
}
