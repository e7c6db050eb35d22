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

void Matrix_Changed() {
    Shader_UploadMatrices(&s_matrices[0][0]);
    g_DeviceStateBlock.dirty |= kDsMatrices;
}
} // namespace

void Matrix_Get(int kind, float out[16]) {
    if (kind >= 0 && kind <= 2) std::memcpy(out, s_matrices[kind], 64);
}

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

void Matrix_Set(int kind, const float m[16]) {
    if (!GR_DeviceExists() || kind < 0 || kind > 2) return;
    VertexBuilder_Flush();
    std::memcpy(s_matrices[kind], m, 64);
    Matrix_Multiply(s_matrices[3], s_matrices[2], s_matrices[0]);
    Matrix_Multiply(s_matrices[4], s_matrices[3], s_matrices[1]);
    Matrix_Changed();
    if (kind != kMatrixWorld) GR_MarkFrustumStale();
}

void Matrix_SetAll(const float* world, const float* view, const float* projection) {
    if (!GR_DeviceExists()) return;
    VertexBuilder_Flush();
    if (world) std::memcpy(s_matrices[2], world, 64);
    if (view) std::memcpy(s_matrices[0], view, 64);
    if (projection) std::memcpy(s_matrices[1], projection, 64);
    if (view || projection) GR_MarkFrustumStale();
    if (world || view) Matrix_Multiply(s_matrices[3], s_matrices[2], s_matrices[0]);
    Matrix_Multiply(s_matrices[4], s_matrices[3], s_matrices[1]);
    Matrix_Changed();
}

void Matrix_ResetAll() {
    for (auto& m : s_matrices) Matrix_Identity(m);
    g_DeviceStateBlock.dirty |= kDsMatrices;
}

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
    out[11] = 1.0f;
    out[14] = -zNear * zFar / (zFar - zNear);
}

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
