/*
 * Holds the current view, projection and world matrices together with two products derived from
 * them, and builds new matrices for callers. Matrix_Set and Matrix_SetAll flush pending vertices,
 * store the new values, refresh the products and then upload the whole set, so batched geometry is
 * drawn with the matrices it was written under. The builders touch no shared state and only fill
 * the caller's array.
 */
#include "Files/Graphics/Matrices.h"

#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Shader/Shader_Records.h"

#include <cmath>
#include <cstring>

namespace {
// view, projection, world, world x view, world x view x projection.
float s_matrices[5][16] = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
                           {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Hands over all five matrices at once, so the products in slots 3 and 4 must be up to date before
// this is called.
void Matrix_Changed() {
    Shader_UploadMatrices(&s_matrices[0][0]);
    g_DeviceStateBlock.dirty |= kDsMatrices;
}
} // namespace

void Matrix_Get(int kind, float out[16]) {
    if (kind >= 0 && kind <= 2) std::memcpy(out, s_matrices[kind], 64);
}

// An unknown kind gets the world matrix instead of null. The pointer is to live storage, so copy
// the values if they must outlast the next change.
const float* Matrix_Ptr(int kind) {
    return (kind >= 0 && kind <= 2) ? s_matrices[kind] : s_matrices[2];
}

const float* Matrix_WorldView() {
    return s_matrices[3];
}

const float* Matrix_WorldViewProj() {
    return s_matrices[4];
}

const float* Matrix_SetPtr() {
    return &s_matrices[0][0];
}

// Does nothing without a device or for an unknown kind; the products cannot be set directly.
void Matrix_Set(int kind, const float m[16]) {
    if (!GR_DeviceExists() || kind < 0 || kind > 2) return;
    VertexBuilder_Flush();
    std::memcpy(s_matrices[kind], m, 64);
    // Slot 3 has to be computed first, since slot 4 is made from it.
    Matrix_Multiply(s_matrices[3], s_matrices[2], s_matrices[0]);
    Matrix_Multiply(s_matrices[4], s_matrices[3], s_matrices[1]);
    Matrix_Changed();
    if (kind != kMatrixWorld) GR_MarkFrustumStale();
}

void Matrix_SetAll(const float* world, const float* view, const float* projection) {
    if (!GR_DeviceExists()) return;
    VertexBuilder_Flush();
    // Set to what they hold (a camera applied again, a target pushed and popped), the products
    // made from them stay as they are; the rest goes as for new values.
    const bool same = (!world || std::memcmp(s_matrices[2], world, 64) == 0) &&
                      (!view || std::memcmp(s_matrices[0], view, 64) == 0) &&
                      (!projection || std::memcmp(s_matrices[1], projection, 64) == 0);
    if (world) std::memcpy(s_matrices[2], world, 64);
    if (view) std::memcpy(s_matrices[0], view, 64);
    if (projection) std::memcpy(s_matrices[1], projection, 64);
    if (view || projection) GR_MarkFrustumStale();
    if (!same) {
        // World x view does not depend on the projection, so a new projection alone refreshes only
        // slot 4.
        if (world || view) Matrix_Multiply(s_matrices[3], s_matrices[2], s_matrices[0]);
        Matrix_Multiply(s_matrices[4], s_matrices[3], s_matrices[1]);
    }
    Matrix_Changed();
}

void Matrix_ResetAll() {
    // The products of identities are identities, so resetting all five slots keeps the set
    // consistent.
    for (auto& m : s_matrices) Matrix_Identity(m);
    g_DeviceStateBlock.dirty |= kDsMatrices;
}

// Maps x from -w/2..w/2 to -1..1 and z from zNear..zFar to 0..1: with w = 640, x = 320 gives 1.
// Zero sizes or equal planes leave the identity instead of dividing by zero.
void Matrix_BuildOrtho(float out[16], float w, float h, float zNear, float zFar) {
    Matrix_Identity(out);
    if (w == 0 || h == 0 || zNear == zFar) return;
    std::memset(out, 0, 64);
    out[0] = 2.0f / w;
    out[5] = 2.0f / h;
    out[10] = 1.0f / (zFar - zNear);
    out[14] = zNear / (zNear - zFar);
    out[15] = 1.0f;
}

void Matrix_BuildPerspective(float out[16], float w, float h, float zNear, float zFar) {
    Matrix_Identity(out);
    if (w == 0 || h == 0 || zNear == zFar) return;
    std::memset(out, 0, 64);
    out[0] = 2.0f * zNear / w;
    out[5] = 2.0f * zNear / h;
    out[10] = zFar / (zFar - zNear);
    // Copies z into w for the later divide. At z = zFar both z and w come out as zFar, giving
    // depth 1; at zNear z comes out as 0.
    out[11] = 1.0f;
    out[14] = -zNear * zFar / (zFar - zNear);
}

// Takes fov in radians, measured vertically. At 90 degrees t is 1, so out[5] is 1, and an aspect
// of 2 makes out[0] 0.5.
void Matrix_BuildPerspectiveFov(float out[16], float fov, float aspect, float zNear, float zFar) {
    Matrix_Identity(out);
    if (fov == 0 || aspect == 0 || zNear == zFar) return;
    std::memset(out, 0, 64);
    const float t = std::tan(fov / 2.0f);
    out[5] = 1.0f / t;
    out[0] = (1.0f / t) / aspect;
    out[10] = zFar / (zFar - zNear);
    out[11] = 1.0f;
    out[14] = -zNear * zFar / (zFar - zNear);
}

// At 90 degrees the point (1, 0) goes to (0, -1).
void Matrix_BuildRotationZ(float out[16], float degrees) {
    const float a = degrees * 0.017453292f;
    std::memset(out, 0, 64);
    out[0] = std::cos(a);
    out[1] = -std::sin(a);
    out[4] = std::sin(a);
    out[5] = std::cos(a);
    out[10] = 1.0f;
    out[15] = 1.0f;
}

void Matrix_TransformPoint(const float m[16], const float in[3], float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + m[12 + j];
}

// Works out to rotation about y, then x, then z, followed by the scales and the translation.
// Scales therefore act on the axes after rotation: with z at 90 degrees, an x scale of 2 and a y
// scale of 1, (0, 1, 0) becomes (2, 0, 0) while (1, 0, 0) becomes (0, -1, 0).
void Matrix_Build(float out[16], const float a[9]) {
    const float x = a[0], y = a[1], z = a[2];
    const float ra = -a[3] * 0.017453292f, rb = -a[4] * 0.017453292f, rc = -a[5] * 0.017453292f;
    const float xs = a[6], ys = a[7], zs = a[8];
    const float sa = std::sin(ra), ca = std::cos(ra), sb = std::sin(rb), cb = std::cos(rb);
    const float sc = std::sin(rc), cc = std::cos(rc);
    out[0] = (cc * cb - sa * sc * sb) * xs;
    out[1] = (sc * cb + sa * cc * sb) * ys;
    out[2] = -sb * ca * zs;
    out[3] = 0;
    out[4] = -sc * ca * xs;
    out[5] = cc * ca * ys;
    out[6] = sa * zs;
    out[7] = 0;
    out[8] = (sa * sc * cb + cc * sb) * xs;
    out[9] = (sc * sb - sa * cc * cb) * ys;
    out[10] = cb * ca * zs;
    out[11] = 0;
    out[12] = x;
    out[13] = y;
    out[14] = z;
    out[15] = 1;
}

void Matrix_SetFromArray(int kind, const float m[16]) {
    Matrix_Set(kind, m);
    if (kind == kMatrixProjection) {
        GR_UpdateClipFromMatrices(Matrix_Ptr(kMatrixView), Matrix_Ptr(kMatrixProjection), nullptr, nullptr);
    } else if (kind == kMatrixView) {
        // The culling rectangle is found in room space, where y grows downwards.
        float projection[16];
        std::memcpy(projection, Matrix_Ptr(kMatrixProjection), 64);
        // Negates the column that produces clip-space y, in the local copy only; the stored
        // projection stays as set.
        if (GR_YFlipMarker() != -1)
            for (int row = 0; row < 4; ++row) projection[4 * row + 1] = -projection[4 * row + 1];
        GR_UpdateClipFromMatrices(Matrix_Ptr(kMatrixView), projection, nullptr, nullptr);
    }
}
