// Cameras and views: the least of the camera manager that rooms, their views and the outside-view
// pass use until the cameras are built in full (following targets, scripts, applying a camera to
// the back end and the camera built-ins belong with them). A camera turns a rectangle of the room
// (position, size, angle) into a view and a projection matrix; the manager owns every camera in
// one table indexed by id.
#pragma once

#include "Files/Code/RValue.h"

#include <vector>

struct CView;

// 4x4 matrices of floats, row-major for row vectors (a point is multiplied on the left).
void Matrix_Identity(float m[16]);
void Matrix_Multiply(float out[16], const float a[16], const float b[16]); // a x b
// False, leaving out as it is, for a singular matrix.
bool Matrix_Invert(float out[16], const float m[16]);
// The left-handed look-at from eye to target with the up vector.
void Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]);
// Width, height, near 0 and far 32000; the identity when width or height is 0.
void Matrix_BuildOrtho(float out[16], float width, float height);

class CCamera {
public:
    float projection[16];
    float view[16];
    float viewProjection[16];
    float inverseProjection[16];
    float inverseView[16];
    float inverseViewProjection[16];
    float x = 0, y = 0, width = 0, height = 0;
    float speedX = 0, speedY = 0, borderX = 0, borderY = 0;
    float angle = 0;
    std::int32_t target = -1;
    std::int32_t id = -1;
    bool plain2D = true;
    bool viewDirty = false;
    bool roomCopy = false;
    bool keep = false;

    CCamera();
    void SetViewMatrix(const float m[16]);
    void SetProjMatrix(const float m[16]);
    // The view at the centre (cx, cy), turned by the angle, with the orthographic projection.
    void BuildOrthoView(float cx, float cy);
    // Rebuilds the matrices when position, size or angle changed since they were built.
    void Update();

private:
    void Recompute();
};

class CCameraManager {
public:
    ~CCameraManager();
    CCamera* CreateCamera();
    // A camera from a room asset's view record (rectangle, speeds, borders, followed object).
    CCamera* CreateFromView(const CView& view);
    CCamera* GetCamera(int id) const;
    void DestroyCamera(int id);
    // The room start's part (camera scripts and the window's view slots come with the cameras).
    void RoomStart() {}
    // The room end's part: every room copy that is not kept is destroyed.
    void RoomEnd();
    // Destroys every camera (data reload, tests).
    void Reset();
    int Count() const { return static_cast<int>(m_cameras.size()); }

private:
    std::vector<CCamera*> m_cameras;
};

extern CCameraManager g_CameraManager;

// Checks a value meant as a camera or layer script: numbers, int32, int64 and booleans pass (a
// script id), a method object and a script ref pass; anything else reports "%s :: invalid script
// reference" with the built-in's name. The caller stores the value either way.
void ScriptRef_Assign(const RValue& value, const char* builtinName);
