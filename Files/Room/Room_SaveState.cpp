// A room in play in a saved game: its fields, its eight views, its layers with the elements a
// saved layer keeps, then its active and deactivated instances. The physics world, the creation
// order, the placed-instance records and the id maps are not saved.
#include "Files/Buffer/SavedFields.h"
#include "Files/Code/NumberParse.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/MemoryManager.h"

namespace {

// The smallest records: a layer (fields, a one-byte name and four empty groups), an instance.
constexpr int kLayerRecordBytes = 4 * 13 + 1 + 4 * 4;
constexpr int kInstanceRecordBytes = 4 * 47;

bool Damaged() {
    Error_Report("Save game format has changed");
    return false;
}

void ReplaceText(char*& text, char* replacement) {
    if (text) QF_FREE(text);
    text = replacement;
}

// Reads a list of instance records into the room. A record that fails still joins the list, so
// that the room frees it with the others; one with an id read before is not kept.
bool LoadInstances(CRoom* room, IBuffer* buffer, bool deactivated, bool isCurrent,
                   std::unordered_set<std::int32_t>& ids) {
    const std::int32_t count = SavedReader{buffer}.I32();
    if (buffer->Overrun() || count < 0 || count > buffer->Remaining() / kInstanceRecordBytes) return Damaged();
    for (std::int32_t k = 0; k < count; ++k) {
        auto* i = new CInstance(0, 0, 0, Object_InternalIndex());
        const bool read = i->LoadFromBuffer(buffer, isCurrent);
        if (read && !ids.insert(i->id).second) {
            delete i;
            return Damaged();
        }
        if (GC_ManagesInstances()) GC_PinObject(i);
        if (deactivated) {
            i->m_instanceFlags |= kInstanceInDeactivatedList;
            room->deactivated.Append(i);
        } else {
            room->active.Append(i);
        }
        if (!read) return false;
        if (isCurrent) {
            Instance_AddToIdMap(i);
            Layer_AddInstance(room, i);
        }
    }
    return true;
}

} // namespace

void CView::SaveState(IBuffer* buffer) const {
    const SavedWriter w{buffer};
    w.Flag(visible);
    for (const float v : {viewX, viewY, viewW, viewH}) w.I32(Double_TruncToInt32(v));
    for (const std::int32_t v : {portX, portY, portW, portH}) w.I32(v);
    w.F32(angle);
    for (const std::int32_t v : {borderH, borderV, speedH, speedV, followObject, surfaceId, cameraId}) w.I32(v);
}

void CView::LoadState(IBuffer* buffer) {
    const SavedReader r{buffer};
    visible = r.Flag();
    for (float* v : {&viewX, &viewY, &viewW, &viewH}) *v = static_cast<float>(r.I32());
    for (std::int32_t* v : {&portX, &portY, &portW, &portH}) *v = r.I32();
    angle = r.F32();
    for (std::int32_t* v : {&borderH, &borderV, &speedH, &speedV, &followObject, &surfaceId, &cameraId}) *v = r.I32();
}

void CRoom::SaveState(IBuffer* buffer) {
    // Reporting may return: the room is then saved without its physics world. A world a script
    // made in a room whose definition has no physics is not saved either, but does not refuse.
    if (usesPhysics) Error_Report("ERROR: game_save unavailable for rooms using physics");
    const SavedWriter w{buffer};
    w.Text(caption);
    w.I32(width);
    w.I32(height);
    w.I32(speed);
    w.Flag(persistent);
    w.Text(creationCodeText);
    w.Flag(viewsEnabled);
    for (CView* v : views) (v ? *v : CView{}).SaveState(buffer);
    w.I32(layers.count);
    for (CLayer* layer = layers.first; layer; layer = layer->next) Layer_Serialize(layer, buffer);
    w.I32(active.count);
    for (CInstance* i = active.first; i; i = i->m_pNext) i->SaveToBuffer(buffer);
    w.I32(deactivated.count);
    for (CInstance* i = deactivated.first; i; i = i->m_pNext) i->SaveToBuffer(buffer);
}

bool CRoom::LoadState(IBuffer* buffer, bool isCurrent, std::unordered_set<std::int32_t>* ids) {
    std::unordered_set<std::int32_t> own;
    if (!ids) ids = &own;
    const SavedReader r{buffer};
    ReplaceText(caption, r.Text());
    width = r.I32();
    height = r.I32();
    speed = r.I32();
    persistent = r.Flag();
    ReplaceText(creationCodeText, r.Text());
    viewsEnabled = r.Flag();
    for (CView*& v : views) {
        if (!v) v = new CView;
        v->LoadState(buffer);
    }
    const std::int32_t layerCount = r.I32();
    if (buffer->Overrun() || layerCount < 0 || layerCount > buffer->Remaining() / kLayerRecordBytes) return Damaged();
    for (std::int32_t k = 0; k < layerCount; ++k) {
        Layer_Deserialize(this, buffer);
        if (buffer->Overrun()) return Damaged();
    }
    return LoadInstances(this, buffer, false, isCurrent, *ids) && LoadInstances(this, buffer, true, isCurrent, *ids);
}
