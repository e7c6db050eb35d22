// The cameras of a saved game: the camera block (the table's capacity, then a presence word per
// slot and the record of each camera) written and read back. A load replaces every camera; the
// room-copy and keep flags and the proxy are not saved, and scripts come back as script ids.
#include "Files/Buffer/SavedFields.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Support.h"

#include <cstdint>

namespace {

constexpr int kMatrixFloats = 16;
// The smallest camera record: id, six matrices, eleven floats and words, three scripts, two flags.
constexpr int kCameraRecordBytes = 4 + 6 * kMatrixFloats * 4 + 9 * 4 + 4 + 3 * 4 + 2 * 4;

// A script as the save keeps it: its id, or -1 for a method value.
std::int32_t ScriptId(const RValue& script) {
    switch (script.Kind()) {
        case VALUE_OBJECT:
            return -1;
        case VALUE_REF:
            return script.v32;
        default:
            return script.ToInt32();
    }
}

bool Refuse() {
    Error_Report("Save game format has changed");
    return false;
}

} // namespace

void CCamera::SaveToBuffer(IBuffer* b) const {
    const SavedWriter w{b};
    w.I32(id);
    for (const float* m : {projection, view, viewProjection, inverseProjection, inverseView, inverseViewProjection})
        for (int k = 0; k < kMatrixFloats; ++k) w.F32(m[k]);
    for (const float v : {x, y, width, height, speedX, speedY, borderX, borderY, angle}) w.F32(v);
    w.I32(target);
    for (const RValue* script : {&beginScript, &endScript, &updateScript}) w.I32(ScriptId(*script));
    w.I32(plain2D ? 1 : 0);
    w.I32(viewDirty ? 1 : 0);
}

bool CCamera::LoadFromBuffer(IBuffer* b) {
    if (b->Remaining() < kCameraRecordBytes) return false;
    const SavedReader r{b};
    id = r.I32();
    for (float* m : {projection, view, viewProjection, inverseProjection, inverseView, inverseViewProjection})
        for (int k = 0; k < kMatrixFloats; ++k) m[k] = r.F32();
    for (float* v : {&x, &y, &width, &height, &speedX, &speedY, &borderX, &borderY, &angle}) *v = r.F32();
    target = r.I32();
    for (RValue* script : {&beginScript, &endScript, &updateScript}) {
        script->Release();
        script->InitNumber(r.I32());
    }
    plain2D = r.I32() != 0;
    viewDirty = r.I32() != 0;
    roomCopy = keep = false;
    // Products and inverses as saved, which need not be what these matrices make.
    m_derived = false;
    return !b->Overrun();
}

void CCameraManager::SaveState(IBuffer* b) const {
    const SavedWriter w{b};
    w.I32(Capacity());
    for (const CCamera* camera : m_table) {
        w.I32(camera ? 1 : 0);
        if (camera) camera->SaveToBuffer(b);
    }
}

bool CCameraManager::LoadState(IBuffer* b) {
    const SavedReader r{b};
    for (int k = 0; k < Capacity(); ++k)
        if (m_table[k]) DestroyCamera(m_table[k]->id);
    // Every slot takes at least its presence word: a larger count is not a saved table.
    const std::int32_t capacity = r.I32();
    if (b->Overrun() || capacity < 0 || capacity > b->Remaining() / 4) return Refuse();
    for (std::int32_t slot = 0; slot < capacity; ++slot) {
        const std::int32_t present = r.I32();
        if (b->Overrun()) return Refuse();
        if (!present) continue;
        auto* camera = new CCamera;
        if (!camera->LoadFromBuffer(b) || camera->id < 0 || camera->id >= capacity) {
            delete camera;
            return Refuse();
        }
        InsertAt(camera);
    }
    UpdateViewSlots();
    return true;
}

void CCameraManager::InsertAt(CCamera* camera) {
    const int id = camera->id;
    if (id >= Capacity()) {
        const int doubled = Capacity() * 2;
        m_table.resize(static_cast<std::size_t>(id < doubled ? doubled : id + 16), nullptr);
    }
    if (m_table[static_cast<std::size_t>(id)]) DestroyCamera(id);
    m_table[static_cast<std::size_t>(id)] = camera;
    m_cache = -1;
}
