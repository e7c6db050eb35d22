// What the layer built-in tests start from: empty pools, ids counted from the room data's last
// (100000), the room in play as the target and the layer built-ins registered.
#pragma once

#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Layers.h"

inline void LayerState_Fresh() {
    Layer_InitPools();
    Layer_ResetIds();
    Layer_NoteRoomDataId(100000);
    g_LayerTargetRoom = -1;
    Function_Layer_Register();
}
