// The fixture definition record and the building of its library shapes (physics area only).
#pragma once

#include "Files/Physics/Physics_Library.h"

#include <memory>
#include <vector>

// Our own shape kind beside the library's: a box is a polygon to the library and to scripts, but
// it is kept by its half sizes so that no point list is needed.
constexpr int kPhysicsBox = 100;

struct CPhysicsFixture {
    float linearDamping = 0, angularDamping = 0;
    bool awake = true;
    std::vector<b2Vec2> points; // metres: polygon, chain or edge
    int pointCapacity = 0;
    bool kinematic = false, chainClosed = false;
    int id = 0;
    int shape = -1; // a PhysicsShapeKind or kPhysicsBox, -1 before the first shape call
    float radius = 0, halfWidth = 0, halfHeight = 0;
    float density = 0, friction = 0.2f, restitution = 0;
    bool sensor = false;
    std::int16_t group = 0;
};

// The library shapes of a definition moved by shift: none when its geometry is degenerate or not
// finite (the degenerate polygons and chains are reported with the object's name). defined says
// whether the definition has a shape at all.
struct PhysicsShapes {
    bool defined = false;
    std::vector<std::unique_ptr<b2Shape>> shapes;
};
PhysicsShapes PhysicsFixture_BuildShapes(const CPhysicsFixture* f, b2Vec2 shift, const char* objectName);
