// Real object definitions and instances for the tests: object definitions written by the builder
// and read by the OBJT reader, and instances made in a room of the test's own through the room's
// creation code, so that variable access, the with-statement and the built-ins walk the same
// lists, id table and changed and carried instances as in a running game. Programs that include
// this header link the builder (tests/CMakeLists.txt).
#pragma once

#include "Files/Function/Function_Instance.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/GameHeader.h"
#include "builder/DataFileWriter.h"
#include "builder/Objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test_world {

// The image the loaded objects were read from: the object table points into it.
inline std::vector<std::uint8_t> g_objectImage;

// Reads the OBJT chunk of a data file made by the builder with the OBJT reader (the image is kept
// as g_objectImage).
inline void LoadObjectsFromImage(std::vector<std::uint8_t> image, unsigned version) {
    g_objectImage = std::move(image);
    g_GameHeader.version = version;
    std::size_t at = 8;
    while (at + 8 <= g_objectImage.size() && std::memcmp(&g_objectImage[at], "OBJT", 4) != 0) {
        std::uint32_t len;
        std::memcpy(&len, &g_objectImage[at + 4], 4);
        at += 8 + len;
    }
    ASSERT_LT(at + 8, g_objectImage.size() + 1);
    std::uint32_t len;
    std::memcpy(&len, &g_objectImage[at + 4], 4);
    Object_InitTable();
    ASSERT_TRUE(Object_Load(g_objectImage.data() + at + 8, len, g_objectImage.data()));
}

// Writes the objects with the builder and reads them with the OBJT reader: object i is objects[i]
// (an entry with present = false leaves index i without an object).
inline void LoadObjects(const std::vector<qfbuild::ObjectDesc>& objects, unsigned version = 17) {
    qfbuild::DataFileWriter writer;
    qfbuild::WriteObjects(writer, objects, version);
    LoadObjectsFromImage(writer.Finish(), version);
}

inline qfbuild::ObjectDesc Obj(const std::string& name, int parent = -1,
                               std::vector<qfbuild::ObjectEventDesc> events = {}) {
    qfbuild::ObjectDesc o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}

// An index without an object.
inline qfbuild::ObjectDesc NoObject() {
    qfbuild::ObjectDesc o;
    o.present = false;
    return o;
}

// Loaded objects and a room of instances. The room is in play (Run_Room) from Load on, until
// SetRoomInPlay(false); End frees the instances and the objects.
class ObjectWorld {
public:
    void Load(const std::vector<qfbuild::ObjectDesc>& objects) {
        End();
        LoadObjects(objects);
        Run_Room = &room_;
    }

    // A new instance with that id (ids count up from the last one handed out), at the end of the
    // room's active list and on its object's lists. flags replaces the instance's state bits
    // (created, destroyed, deactivated, deferred destroy); a deactivated instance goes through the
    // pending pass into the room's deactivated list and off its object's lists.
    CInstance* Add(std::int32_t id, int objectIndex, std::uint32_t flags = kInstanceCreated) {
        g_InstanceLastId = id - 1;
        CInstance* i = Room_CreateInstanceDepth(&room_, 0, 0, 0, objectIndex);
        if (!i) return nullptr;
        constexpr std::uint32_t kState = kInstanceCreated | kInstanceDestroyed | kInstanceDeferredDestroy;
        i->m_instanceFlags = (i->m_instanceFlags & ~kState) | (flags & kState);
        if (flags & kInstanceDeactivated) {
            i->Deactivate();
            room_.RelinkDeactivated();
            g_RunActivationSet.clear();
            Instance_ActivatedClear();
        }
        return i;
    }

    // Changes the instance's object within the frame, without events: it stays on its old object's
    // lists and sits on the changed list until the pending pass.
    void ChangeObject(CInstance* instance, int objectIndex) { Command_InstanceChange(instance, objectIndex, false); }

    // Carries the instance over as a room end does: on the carried list, out of the room's list and
    // the id table.
    void Carry(CInstance* instance) {
        Run_AddPersistentInstance(instance);
        room_.DeleteInstance(instance, true);
    }

    void SetRoomInPlay(bool inPlay) { Run_Room = inPlay ? &room_ : nullptr; }
    CRoom& Room() { return room_; }

    void End() {
        room_.Reset();
        for (CInstance* c : g_RunCarried) GC_UnpinObject(c);
        Run_FreeCarriedLists();
        Run_ClearInstanceLists();
        Instance_ClearIdMap();
        Object_FreeAll();
        ObjectLists_Free();
        if (Run_Room == &room_) Run_Room = nullptr;
        g_InstanceLastId = kInstanceIdBase;
    }

private:
    CRoom room_;
};

} // namespace test_world
