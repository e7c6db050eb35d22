// The walks of the input event passes: every instance of every object listed for an event,
// under the pass skip rule, and the point an instance is tested with under a window position.
#pragma once

#include "Files/IO/IO_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"

#include <cstdint>

inline bool IO_PassSkips(const CInstance* i, std::int64_t p) {
    return (i->m_instanceFlags & kInstanceNotLive) || i->m_creationStamp > p;
}

// Calls fn(instance) for every instance of every object listed for (type, subtype) that the pass
// counter value p does not skip. The next node is read before the handler runs.
template <typename Fn> void IO_ForListed(int type, int subtype, std::int64_t p, Fn&& fn) {
    if (subtype < 0 || subtype >= kObjectListSubtypes) return;
    const ObjectListCell& cell = g_ObjectLists[type][subtype];
    for (int k = 0; k < cell.count; ++k) {
        CObject* object = Object_Find(cell.objects[k]);
        if (!object) continue;
        CObjectInstanceNode* next = nullptr;
        for (CObjectInstanceNode* n = object->ownInstances.first; n; n = next) {
            next = n->next;
            CInstance* i = n->instance;
            if (i && !IO_PassSkips(i, p)) fn(i);
        }
    }
}

// The point an instance is tested with under the window position (wx, wy): GUI space for instances
// drawn there (the window position through the window-to-GUI matrix); for instances on a layer
// drawn in view space, the room point (rx, ry) relative to the camera of the view under the window
// position when the room has views; the room point otherwise.
void IO_InstancePoint(const CInstance* i, int wx, int wy, float rx, float ry, float* px, float* py);
