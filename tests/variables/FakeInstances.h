// A small world of instances for the variable tests: instances are plain objects of kind 1 whose
// id, flags and object live in a side table; objects have names and parents; a room may be in play.
// The test program's definitions of the instance links take the place of the runner's weak ones.
#pragma once

#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/InstanceLinks.h"

#include <map>
#include <string>
#include <vector>

struct FakeInstance {
    ZDObjectBase* object;
    int id;
    std::uint32_t flags;
    int objectIndex;
};

struct FakeWorld {
    std::vector<FakeInstance> instances;    // room order
    std::map<int, std::string> objectNames; // object index -> name
    std::map<int, int> objectParents;       // object index -> parent index
    std::vector<int> changed;               // ids on the changed-object list
    std::vector<int> carried;               // ids on the carried-over list
    bool roomInPlay = false;
    bool managedRefused = false;
    std::vector<int> managedObjects;

    FakeInstance* Find(const ZDObjectBase* object);
    FakeInstance* FindId(int id);
    // A new instance of the object (kind 1), on the room's list.
    CInstance* Add(int id, int objectIndex, std::uint32_t flags = INSTANCE_FLAG_CREATED);
    void Clear();
};

extern FakeWorld g_FakeWorld;
