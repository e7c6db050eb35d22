#include "Files/Graphics/Graphics_Support.h"

#include "Files/Code/Error.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Room/Room_Class.h"

#include <cmath>
#include <cstring>

CCameraManager g_CameraManager;

void Matrix_Identity(float m[16]) {
    for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix_Multiply(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

bool Matrix_Invert(float out[16], const float m[16]) {
    // Gauss-Jordan elimination with partial pivoting, in double precision.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            a[i][j] = m[i * 4 + j];
            a[i][j + 4] = i == j ? 1.0 : 0.0;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-12) return false;
        if (pivot != c)
            for (int j = 0; j < 8; ++j) std::swap(a[c][j], a[pivot][j]);
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0) continue;
            const double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out[i * 4 + j] = static_cast<float>(a[i][j + 4]);
    return true;
}

void Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]) {
    auto normalise = [](float v[3]) {
        const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l > 0)
            for (int k = 0; k < 3; ++k) v[k] /= l;
    };
    auto cross = [](float o[3], const float a[3], const float b[3]) {
        o[0] = a[1] * b[2] - a[2] * b[1];
        o[1] = a[2] * b[0] - a[0] * b[2];
        o[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    float z[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    normalise(z);
    float x[3];
    cross(x, up, z);
    normalise(x);
    float y[3];
    cross(y, z, x);
    const float m[16] = {x[0], y[0], z[0], 0, x[1],         y[1],         z[1],         0,
                         x[2], y[2], z[2], 0, -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
    std::memcpy(out, m, sizeof m);
}

void Matrix_BuildOrtho(float out[16], float width, float height) {
    Matrix_Identity(out);
    if (width == 0 || height == 0) return;
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    out[10] = 1.0f / 32000.0f;
    out[15] = 1.0f;
}

CCamera::CCamera() {
    for (float* m : {projection, view, viewProjection, inverseProjection, inverseView, inverseViewProjection})
        Matrix_Identity(m);
}

void CCamera::Recompute() {
    Matrix_Multiply(viewProjection, view, projection);
    Matrix_Invert(inverseViewProjection, viewProjection);
    auto zero = [](float f) { return f == 0.0f; }; // a NaN is not 0
    plain2D = zero(projection[1]) && zero(projection[2]) && zero(projection[4]) && zero(projection[6]) &&
              zero(projection[8]) && zero(projection[9]) && zero(projection[11]) && zero(view[2]) && zero(view[6]);
}

void CCamera::SetViewMatrix(const float m[16]) {
    std::memcpy(view, m, sizeof view);
    Matrix_Invert(inverseView, view);
    Recompute();
}

void CCamera::SetProjMatrix(const float m[16]) {
    std::memcpy(projection, m, sizeof projection);
    Matrix_Invert(inverseProjection, projection);
    Recompute();
}

void CCamera::BuildOrthoView(float cx, float cy) {
    const float a = -angle * 0.017453292f;
    const float up[3] = {std::sin(a), std::cos(a), 0};
    const float eye[3] = {cx, cy, -16000.0f};
    const float at[3] = {cx, cy, 0};
    float v[16], p[16];
    Matrix_BuildLookAt(v, eye, at, up);
    Matrix_BuildOrtho(p, width, height);
    SetViewMatrix(v);
    SetProjMatrix(p);
    viewDirty = false;
}

void CCamera::Update() {
    if (viewDirty) BuildOrthoView(x + width / 2, y + height / 2);
}

CCameraManager::~CCameraManager() {
    Reset();
}

CCamera* CCameraManager::CreateCamera() {
    auto* c = new CCamera;
    for (std::size_t k = 0; k < m_cameras.size(); ++k)
        if (!m_cameras[k]) {
            c->id = static_cast<int>(k);
            m_cameras[k] = c;
            return c;
        }
    c->id = static_cast<int>(m_cameras.size());
    m_cameras.push_back(c);
    return c;
}

CCamera* CCameraManager::CreateFromView(const CView& v) {
    CCamera* c = CreateCamera();
    c->x = v.viewX;
    c->y = v.viewY;
    c->width = v.viewW;
    c->height = v.viewH;
    c->speedX = static_cast<float>(v.speedH);
    c->speedY = static_cast<float>(v.speedV);
    c->borderX = static_cast<float>(v.borderH);
    c->borderY = static_cast<float>(v.borderV);
    c->target = v.followObject;
    c->angle = 0;
    c->BuildOrthoView(c->x + c->width / 2, c->y + c->height / 2);
    return c;
}

CCamera* CCameraManager::GetCamera(int id) const {
    if (id < 0 || id >= static_cast<int>(m_cameras.size())) return nullptr;
    return m_cameras[id];
}

void CCameraManager::DestroyCamera(int id) {
    CCamera* c = GetCamera(id);
    if (!c) return;
    m_cameras[id] = nullptr;
    delete c;
}

void CCameraManager::RoomEnd() {
    for (CCamera* c : m_cameras)
        if (c && c->roomCopy && !c->keep) DestroyCamera(c->id);
}

void CCameraManager::Reset() {
    for (CCamera* c : m_cameras) delete c;
    m_cameras.clear();
}

void ScriptRef_Assign(const RValue& value, const char* builtinName) {
    switch (value.Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            return;
        case VALUE_OBJECT:
            if (value.pObject && value.pObject->ObjectKind() == OBJECT_KIND_METHOD) return;
            break;
        case VALUE_REF:
            if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.v64) >> 32) == REFTYPE_SCRIPT) return;
            break;
        default:
            break;
    }
    Error_Report("%s :: invalid script reference", builtinName);
}
