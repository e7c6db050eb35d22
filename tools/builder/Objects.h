// OBJT: the object definitions with their event handler lists, laid out as the runner's reader
// reads them.
#pragma once

#include "builder/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qfbuild {

struct ObjectEventDesc {
    std::int32_t type = 0;
    std::int32_t subtype = 0;
    std::int32_t codeRow = -1; // row of the compiled function table; -1: a handler without code
    bool noAction = false;     // an event entry whose action list is empty
};

struct ObjectDesc {
    bool present = true; // false: an empty slot (offset 0)
    std::string name;
    std::int32_t sprite = -1;
    bool visible = true, managed = false, solid = false, persistent = false;
    std::int32_t depth = 0;
    std::int32_t parent = -1;
    std::int32_t mask = -1;
    bool usesPhysics = false, sensor = false;
    std::int32_t shape = 0;
    float density = 0, restitution = 0;
    std::int32_t group = 0;
    float linearDamping = 0, angularDamping = 0;
    float friction = 0.2f;
    bool awake = true, kinematic = false;
    std::vector<std::pair<float, float>> points;
    std::vector<ObjectEventDesc> events;
};

// The physics block is written for header versions 6 and later, its version-9 fields from 9 on.
void WriteObjects(DataFileWriter& writer, const std::vector<ObjectDesc>& objects, unsigned headerVersion);

} // namespace qfbuild
