// A data file of one room for the tests that run a small game frame by frame: the header, the
// objects, and the room with its instances on one instance layer. Programs that include this
// link the builder.
#pragma once

#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

inline qfbuild::RoomInstanceDesc PlacedInstance(int object, int id, int x, int y) {
    qfbuild::RoomInstanceDesc i;
    i.object = object;
    i.id = id;
    i.x = x;
    i.y = y;
    return i;
}

// The room is room 0 and the first of the room order; instance ids stay below 100010.
inline std::vector<std::uint8_t> OneRoomGame(const std::string& name, const std::vector<qfbuild::ObjectDesc>& objects,
                                             const std::vector<qfbuild::RoomInstanceDesc>& instances,
                                             int roomWidth = 1024, int roomHeight = 768) {
    qfbuild::DataFileWriter w;
    qfbuild::HeaderDesc h;
    h.projectName = name;
    h.roomOrder = {0};
    h.lastInstanceId = 100010;
    qfbuild::WriteHeader(w, h);
    qfbuild::WriteObjects(w, objects, 17);
    qfbuild::RoomDesc room;
    room.name = "rm_" + name;
    room.width = roomWidth;
    room.height = roomHeight;
    room.instances = instances;
    qfbuild::LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    for (const qfbuild::RoomInstanceDesc& i : instances) layer.instances.push_back(i.id);
    room.layers = {layer};
    qfbuild::WriteRooms(w, {room});
    return w.Finish(true);
}

} // namespace test_support
