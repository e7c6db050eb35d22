// The current view, projection and world matrices with their products, and the matrix builders
// that the back end uses (16 floats, row-major, applied to row vectors).
#pragma once

#include "Files/Graphics/Graphics_Support.h"

enum MatrixKind : int { kMatrixView = 0, kMatrixProjection = 1, kMatrixWorld = 2 };

void Matrix_Get(int kind, float out[16]);
const float* Matrix_Ptr(int kind);
const float* Matrix_WorldView();
const float* Matrix_WorldViewProj();
// The five matrices in their upload order: view, projection, world, world x view, world x view x projection.
const float* Matrix_SetPtr();
void Matrix_Set(int kind, const float m[16]);
// Any of the three may be null (kept as it is).
void Matrix_SetAll(const float* world, const float* view, const float* projection);
// Resets all three to the identity without a device (graphics start-up, tests).
void Matrix_ResetAll();
// The body of matrix_set: sets the matrix; a new view or projection also recomputes the view's
// culling rectangle.
void Matrix_SetFromArray(int kind, const float m[16]);

void Matrix_BuildOrtho(float out[16], float w, float h, float zNear, float zFar);
void Matrix_BuildPerspective(float out[16], float w, float h, float zNear, float zFar);
void Matrix_BuildPerspectiveFov(float out[16], float fov, float aspect, float zNear, float zFar);
void Matrix_BuildRotationZ(float out[16], float degrees);
// Row vector (x, y, z, 1) times m.
void Matrix_TransformPoint(const float m[16], const float in[3], float out[4]);
// Translation (x, y, z), rotations about x, y and z in degrees, scales along x, y and z (the nine
// values of matrix_build, in that order).
void Matrix_Build(float out[16], const float values[9]);
