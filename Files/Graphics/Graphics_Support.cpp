/*
 * Holds the cameras: their matrix maths, their scripts, target following and the manager that owns
 * them. Position, size and angle go through Camera_BuildView into a view and a projection;
 * SetMatrices makes the inverses, the product and plain2D from these, and Apply hands them on.
 * Matrices are 16 floats in row order for row vectors, so the translation is in elements 12 to 14
 * and the view comes before the projection in a product. The manager's table owns the cameras; its
 * active, fallback and view-slot pointers only refer to them and must be cleared when a camera
 * goes.
 */
#include "Files/Graphics/Graphics_Support.h"

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Surface_Table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CCameraManager g_CameraManager;
std::int32_t g_DefaultCameraId = -1;

void Matrix_Identity(float m[16]) {
    for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

void Matrix_Multiply(float out[16], const float a[16], const float b[16]) {
    // The product is built in a local, so out may be the same array as a or b. For row vectors a
    // acts first, which is why Recompute passes the view before the projection.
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
    // The adjugate (the transposed cofactors) times 1 / determinant, in double precision; only a
    // determinant of exactly 0 has no inverse, and then out is left as it was.
    double a[16];
    for (int k = 0; k < 16; ++k) a[k] = m[k];
    double c[16];
    c[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    c[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    c[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    c[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    c[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    c[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    c[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    c[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    c[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
    c[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    c[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    c[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    c[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
    c[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
    c[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
    c[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
    // c is already transposed, so row 0 of a pairs with elements 0, 4, 8 and 12. For a diagonal of
    // 2, 4, 1, 1, c[0] is 4, the determinant is 8 and out[0] becomes 0.5.
    const double determinant = a[0] * c[0] + a[1] * c[4] + a[2] * c[8] + a[3] * c[12];
    if (determinant == 0.0) return false;
    const double scale = 1.0 / determinant;
    for (int k = 0; k < 16; ++k) out[k] = static_cast<float>(c[k] * scale);
    return true;
}

// Takes z from eye to target, x from up and z, then y from z and x, so up need not be at right
// angles to the line of sight. The axes become the columns, and the last row moves the eye to the
// origin.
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
    float u[3] = {up[0], up[1], up[2]};
    normalise(u);
    float x[3];
    cross(x, u, z);
    normalise(x);
    float y[3];
    cross(y, z, x);
    normalise(y);
    const float m[16] = {x[0], y[0], z[0], 0, x[1],         y[1],         z[1],         0,
                         x[2], y[2], z[2], 0, -dot(x, eye), -dot(y, eye), -dot(z, eye), 1};
    std::memcpy(out, m, sizeof m);
}

void Matrix_BuildOrtho(float out[16], float width, float height) {
    Matrix_Identity(out);
    if (width == 0 || height == 0) return;
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    // With the eye at z -16000, as Camera_BuildView places it, depths -16000 to 16000 become 0 to
    // 1; a depth of 0 gives 16000 / 32000 = 0.5.
    out[10] = 1.0f / 32000.0f;
    out[15] = 1.0f;
}

// ---------------------------------------------------------------------------------------------
// The collector proxy

Camera_GCProxy::Camera_GCProxy(CCamera* camera) : ZDObjectBase(0, VALUE_UNSET), m_pCamera(camera) {
    m_objectKind = OBJECT_KIND_CONTAINER;
    RegisterWithCollector();
    // The camera reaches its proxy through a plain pointer, so the pin is what keeps the proxy
    // alive until ~CCamera takes it off.
    GC_PinObject(this);
}

// Marks the three script values on the camera's behalf. m_pCamera is null once the camera is gone,
// and then there is nothing more to mark.
bool Camera_GCProxy::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    if (CCamera* c = m_pCamera) {
        GC_MarkValue(&c->beginScript, this);
        GC_MarkValue(&c->endScript, this);
        GC_MarkValue(&c->updateScript, this);
    }
    return true;
}

void Camera_GCProxy::Free(bool keepSmallMap) {
    FreeDeferredBody(keepSmallMap, nullptr);
    delete this;
}

void Camera_GCProxy::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

// ---------------------------------------------------------------------------------------------
// One camera

CCamera::CCamera() {
    for (float* m : {projection, view, viewProjection, inverseProjection, inverseView, inverseViewProjection})
        Matrix_Identity(m);
    // The number -1 means no script: RunScript answers false for it.
    beginScript.InitNumber(-1);
    endScript.InitNumber(-1);
    updateScript.InitNumber(-1);
}

CCamera::~CCamera() {
    if (proxy) {
        // The proxy may outlive the camera, so its back pointer is cleared before the pin comes
        // off; a later GCMark then skips the dead camera. The proxy is deleted by its own Free,
        // not here.
        proxy->m_pCamera = nullptr;
        GC_UnpinObject(proxy);
        proxy = nullptr;
    }
    beginScript.Release();
    endScript.Release();
    updateScript.Release();
}

// A change of view or projection must end here or in LoadMatrices, or the product, its inverse and
// plain2D go stale. A product with determinant 0 leaves inverseViewProjection at its former value.
void CCamera::Recompute() {
    Matrix_Multiply(viewProjection, view, projection);
    Matrix_Invert(inverseViewProjection, viewProjection);
    auto zero = [](float f) { return f == 0.0f; }; // a NaN is not 0
    // These elements would mix x and y in the projection, carry either into depth, or carry depth
    // into x, y or w. The 1 that a perspective projection has in element 11 fails the test; a view
    // turned by angle passes.
    plain2D = zero(projection[1]) && zero(projection[2]) && zero(projection[4]) && zero(projection[6]) &&
              zero(projection[8]) && zero(projection[9]) && zero(projection[11]) && zero(view[2]) && zero(view[6]);
}

// A matrix set to the bytes it holds keeps its inverse and products: they were made from these
// bytes, and making them again is most of a surface's target change (every frame, per surface).
void CCamera::SetViewMatrix(const float m[16]) {
    if (std::memcmp(view, m, sizeof view) == 0) return;
    KeepCurrent();
    std::memcpy(view, m, sizeof view);
    Matrix_Invert(inverseView, view);
    Recompute();
}

void CCamera::SetProjMatrix(const float m[16]) {
    if (std::memcmp(projection, m, sizeof projection) == 0) return;
    KeepCurrent();
    std::memcpy(projection, m, sizeof projection);
    Matrix_Invert(inverseProjection, projection);
    Recompute();
}

// One former set is kept with its inverses and products, so a camera switched back and forth pays
// only for copies. Holding a derived A, a call with B keeps A and computes B; the next call with A
// swaps the two, as does each switch after it.
void CCamera::SetMatrices(const float viewMatrix[16], const float projectionMatrix[16]) {
    const bool sameView = std::memcmp(view, viewMatrix, sizeof view) == 0;
    const bool sameProjection = std::memcmp(projection, projectionMatrix, sizeof projection) == 0;
    if (sameView && sameProjection) return;
    if (m_keptValid && std::memcmp(m_kept.view, viewMatrix, sizeof view) == 0 &&
        std::memcmp(m_kept.projection, projectionMatrix, sizeof projection) == 0) {
        Matrices current;
        SaveMatrices(current);
        LoadMatrices(m_kept);
        // The kept set has just moved into use, so the slot takes the replaced set if that was
        // derived and is marked empty if not.
        if (m_derived) {
            m_kept = current;
        } else {
            m_keptValid = false;
        }
        m_derived = true;
        return;
    }
    KeepCurrent();
    if (!sameView) {
        std::memcpy(view, viewMatrix, sizeof view);
        Matrix_Invert(inverseView, view);
    }
    if (!sameProjection) {
        std::memcpy(projection, projectionMatrix, sizeof projection);
        Matrix_Invert(inverseProjection, projection);
    }
    Recompute();
}

// SaveMatrices and LoadMatrices must cover the same fields: one missing from either would go stale
// after a swap in SetMatrices.
void CCamera::SaveMatrices(Matrices& to) const {
    std::memcpy(to.projection, projection, sizeof projection);
    std::memcpy(to.view, view, sizeof view);
    std::memcpy(to.viewProjection, viewProjection, sizeof viewProjection);
    std::memcpy(to.inverseProjection, inverseProjection, sizeof inverseProjection);
    std::memcpy(to.inverseView, inverseView, sizeof inverseView);
    std::memcpy(to.inverseViewProjection, inverseViewProjection, sizeof inverseViewProjection);
    to.plain2D = plain2D;
}

void CCamera::LoadMatrices(const Matrices& from) {
    std::memcpy(projection, from.projection, sizeof projection);
    std::memcpy(view, from.view, sizeof view);
    std::memcpy(viewProjection, from.viewProjection, sizeof viewProjection);
    std::memcpy(inverseProjection, from.inverseProjection, sizeof inverseProjection);
    std::memcpy(inverseView, from.inverseView, sizeof inverseView);
    std::memcpy(inverseViewProjection, from.inverseViewProjection, sizeof inverseViewProjection);
    plain2D = from.plain2D;
}

// Must be called before the matrices are overwritten. It sets m_derived ahead of time, because its
// callers go on to recompute or load a whole set.
void CCamera::KeepCurrent() {
    m_keptValid = m_derived;
    if (m_derived) SaveMatrices(m_kept);
    m_derived = true;
}

namespace {
void Camera_BuildView(CCamera* c, float cx, float cy, bool perspective) {
    // Degrees to radians with the sign turned: at angle 0 up is (0, 1, 0), at 90 it is about (-1,
    // 0, 0).
    const float a = -c->angle * 0.017453292f;
    const float up[3] = {std::sin(a), std::cos(a), 0};
    // The perspective eye stands back by the width, so that the view fits exactly at depth 0: for
    // width 640, an x of 320 from the centre gives 2 * 320 = 640, and divided by w = 640 that is
    // 1, the edge.
    const float eye[3] = {cx, cy, perspective ? -c->width : -16000.0f};
    const float at[3] = {cx, cy, 0};
    float v[16], p[16];
    Matrix_BuildLookAt(v, eye, at, up);
    if (perspective) {
        // Width 1 and height -height / width, near 1, far 32000.
        std::memset(p, 0, sizeof p);
        p[0] = 2.0f;
        p[5] = -2.0f * c->width / c->height;
        p[10] = 32000.0f / 31999.0f;
        p[11] = 1.0f;
        p[14] = -32000.0f / 31999.0f;
    } else {
        Matrix_BuildOrtho(p, c->width, c->height);
    }
    c->SetMatrices(v, p);
    c->viewDirty = false;
}
} // namespace

void CCamera::BuildOrthoView(float cx, float cy) {
    Camera_BuildView(this, cx, cy, false);
}

void CCamera::BuildPerspectiveView(float cx, float cy) {
    Camera_BuildView(this, cx, cy, true);
}

void CCamera::RebuildView() {
    // The builder wants the centre, not the corner: x 100 and width 320 give 260. Element 11 is 1
    // in the perspective projection and 0 in the orthographic one, so a rebuild keeps the kind.
    Camera_BuildView(this, x + width / 2, y + height / 2, projection[11] != 0.0f);
}

void CCamera::GetAppliedProjection(float out[16]) const {
    // The back end's y axis points up: the projection is multiplied by diag(1, -1, 1, 1).
    std::memcpy(out, projection, sizeof projection);
    // Negates the column that yields y. Only the copy changes, so the stored projection still
    // matches its inverse.
    for (int r = 0; r < 4; ++r) out[r * 4 + 1] = -out[r * 4 + 1];
}

void CCamera::Apply() {
    // Comes first, so that the clip and the matrices handed on both follow the camera's present
    // position.
    RebuildIfDirty();
    GR_UpdateClipFromMatrices(view, projection, inverseView, inverseViewProjection);
    float p[16];
    GetAppliedProjection(p);
    Matrix_SetAll(nullptr, view, p);
}

// Event_CurrentObject holds the camera's id during the call and is put back on both ways out.
// False is answered only for the id -1; with no script host, any other id answers true without a
// call.
bool CCamera::RunScript(const RValue& script) {
    const std::int32_t saved = Event_CurrentObject;
    Event_CurrentObject = id;
    CInstance* host = g_CameraManager.ScriptHost();
    if (script.Kind() == VALUE_OBJECT) {
        RValue result;
        result.InitUndefined();
        Method_CallBound(host, &result, script, 0, nullptr);
        result.Release();
    } else {
        std::int32_t scriptId = static_cast<std::int32_t>(script.AsReal());
        if (script.Kind() == VALUE_REF) scriptId = static_cast<std::int32_t>(script.v64 & 0xFFFFFFFF);
        if (scriptId == -1) {
            Event_CurrentObject = saved;
            return false;
        }
        if (host) {
            // Both numberings are accepted: 5 becomes FUNCTION_ID_SCRIPT_BASE + 5, while an id at
            // or above the base stays as it is.
            if (scriptId < FUNCTION_ID_SCRIPT_BASE) scriptId += FUNCTION_ID_SCRIPT_BASE;
            RValue result;
            result.InitUndefined();
            Script_Call(scriptId, host, host, 0, &result, nullptr);
            result.Release();
        }
    }
    Event_CurrentObject = saved;
    return true;
}

namespace {
// The instance a camera follows: by id, or the first live instance of the object.
CInstance* Camera_FindTarget(std::int32_t target) {
    constexpr std::uint32_t kPassedOver = kInstanceDestroyed | kInstanceDeactivated | kInstanceDeferredDestroy;
    if (target >= 100000) {
        CInstance* i = Instance_FindById(target);
        return (i && !(i->m_instanceFlags & kPassedOver)) ? i : nullptr;
    }
    CObject* o = Object_Find(target);
    if (!o) return nullptr;
    for (CObjectInstanceNode* n = o->ownInstances.first; n; n = n->next)
        if (n->instance && !(n->instance->m_instanceFlags & kPassedOver)) return n->instance;
    return nullptr;
}

// One axis of following: the border margin kept, the room edges, the speed limit.
float Camera_FollowAxis(float pos, float size, float border, float speed, float target, float roomSize, bool haveRoom) {
    // A border of half the size or more leaves no free zone, so the target is centred. Otherwise,
    // with pos 0, size 320, border 100 and target 250, the far margin is broken (350 > 320) and n
    // becomes 30; a speed of 5 then cuts the move to 5.
    float n;
    if (size <= 2 * border)
        n = target - size / 2;
    else if (pos > target - border)
        n = target - border;
    else if (target + border > pos + size)
        n = target + border - size;
    else
        n = pos;
    // The far edge is applied after the near one and wins when the room is smaller than the view:
    // room 200 and size 320 give -120.
    n = std::max(0.0f, n);
    if (haveRoom && n + size > roomSize) n = roomSize - size;
    // The limit comes last, so even a move back inside the room is spread over several updates. A
    // negative speed means no limit.
    if (speed >= 0 && std::fabs(n - pos) > speed) n = n > pos ? pos + speed : pos - speed;
    return n;
}
} // namespace

// A target below 0, or one with no live instance, leaves the camera where it is.
void CCamera::Update() {
    // 1. The update script replaces following
    if (!RunScript(updateScript) && target >= 0) {
        // 2. The instance to follow
        if (CInstance* i = Camera_FindTarget(target)) {
            // 3. Its box current
            if (i->m_instanceFlags & kInstanceBBoxDirty) Instance_RefreshBBox(i);
            // 4.-7. Border, room edges and speed per axis
            const float ix = std::floor(i->x), iy = std::floor(i->y);
            CRoom* room = Run_Room;
            // The target's position was rounded down, so 10.7 counts as 10. Without a room the far
            // edge is not applied, but the limit at 0 still is.
            const float nx = Camera_FollowAxis(x, width, borderX, speedX, ix, room ? float(room->width) : 0, room);
            const float ny = Camera_FollowAxis(y, height, borderY, speedY, iy, room ? float(room->height) : 0, room);
            // 8. Moved and rebuilt
            x = nx;
            y = ny;
            Camera_BuildView(this, nx + width / 2, ny + height / 2, projection[11] != 0.0f);
        }
    }
    // 9. Any change made by a script
    RebuildIfDirty();
}

void CCamera::CopyFrom(const CCamera& o) {
    KeepCurrent();
    // KeepCurrent has set the flag for a fresh set, but the products loaded here are the other
    // camera's, so that camera's flag must replace it.
    m_derived = o.m_derived;
    // The products and inverses come along: they were made from these matrices, as plain2D was.
    Matrices theirs;
    o.SaveMatrices(theirs);
    LoadMatrices(theirs);
    x = o.x, y = o.y, width = o.width, height = o.height, angle = o.angle;
}

void CCamera::StoreScript(RValue* slot, const RValue& value, const char* builtinName) {
    ScriptRef_Assign(value, builtinName);
    // Only object values get a proxy to mark them; plain script ids need none.
    if (value.Kind() == VALUE_OBJECT && !proxy) proxy = new Camera_GCProxy(this);
    // Keeps the proxy rooted while the slot changes hands. The pop below must match this push, so
    // no return may come in between.
    if (proxy) GC_PushLocalRoot(proxy);
    // Retain the new value before the old one goes: the two may be the same.
    RValue old = *slot;
    Layer_CopyScriptValue(slot, &value);
    old.Release();
    if (proxy) GC_PopLocalRoots(1);
}

// ---------------------------------------------------------------------------------------------
// The manager

CCameraManager::~CCameraManager() {
    // At exit the collector and the memory manager may be gone: proxies are only detached and
    // script values forgotten, not released.
    for (CCamera* c : m_table)
        if (c) {
            // ~CCamera unpins a proxy and releases the scripts; with the proxy null and the
            // scripts plain numbers, it finds nothing to unpin and no script object to let go.
            if (c->proxy) c->proxy->m_pCamera = nullptr;
            c->proxy = nullptr;
            c->beginScript.InitNumber(-1);
            c->endScript.InitNumber(-1);
            c->updateScript.InitNumber(-1);
            delete c;
        }
}

CCamera* CCameraManager::CreateCamera() {
    // Doubling an empty table would leave it empty, so it starts with one slot.
    if (m_table.empty()) m_table.assign(1, nullptr);
    int slot = -1;
    for (int k = m_firstFree; k < Capacity(); ++k)
        if (!m_table[k]) {
            slot = k;
            break;
        }
    if (slot < 0) {
        // Full: the table doubles and the camera takes the first new slot.
        slot = Capacity();
        // A full table of 4 puts the new camera in slot 4 and grows to 8.
        m_table.resize(static_cast<std::size_t>(Capacity()) * 2, nullptr);
    }
    auto* c = new CCamera;
    c->id = slot;
    m_table[slot] = c;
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

CCamera* CCameraManager::CloneCamera(int id) {
    CCamera* s = GetCamera(id);
    if (!s) return nullptr;
    CCamera* c = CreateCamera();
    c->x = s->x, c->y = s->y, c->width = s->width, c->height = s->height;
    c->speedX = s->speedX, c->speedY = s->speedY, c->borderX = s->borderX, c->borderY = s->borderY;
    c->angle = s->angle;
    c->target = s->target;
    // StoreScript gives the clone a proxy of its own when a script is an object, so the value is
    // marked for the clone too.
    c->StoreScript(&c->beginScript, s->beginScript, "camera_set_begin_script");
    c->StoreScript(&c->endScript, s->endScript, "camera_set_end_script");
    c->StoreScript(&c->updateScript, s->updateScript, "camera_set_update_script");
    // The matrices are copied rather than rebuilt from position and size, so ones set directly
    // carry over.
    c->SetViewMatrix(s->view);
    c->SetProjMatrix(s->projection);
    c->roomCopy = true;
    c->keep = s->keep;
    return c;
}

CCamera* CCameraManager::GetCamera(int id) {
    // m_cache is a table index, not a pointer, so the entry's presence and id are checked before
    // it is used.
    if (m_cache >= 0 && m_cache < Capacity() && m_table[m_cache] && m_table[m_cache]->id == id) return m_table[m_cache];
    for (CCamera* c : m_viewSlots)
        if (c && c->id == id) return c;
    if (id < 0) return nullptr;
    for (int k = 0; k < Capacity(); ++k)
        if (m_table[k] && m_table[k]->id == id) {
            m_cache = k;
            return m_table[k];
        }
    return nullptr;
}

// The table entry and the other pointers to the camera are cleared before the delete, and the view
// slots are then looked up again without it.
void CCameraManager::DestroyCamera(int id) {
    CCamera* c = id == -1 ? nullptr : GetCamera(id);
    if (!c) return;
    Surface_ForgetCamera(id);
    if (m_active == c) m_active = nullptr;
    if (m_fallback == c) m_fallback = nullptr;
    for (CCamera*& slot : m_viewSlots)
        if (slot == c) slot = nullptr;
    for (int k = 0; k < Capacity(); ++k)
        if (m_table[k] == c) {
            m_table[k] = nullptr;
            if (m_cache == k) m_cache = -1;
        }
    delete c;
    UpdateViewSlots();
}

void CCameraManager::SetActive(int id) {
    m_active = id == -1 ? nullptr : GetCamera(id);
}

CCamera* CCameraManager::GetDefault() {
    if (!m_fallback) m_fallback = CreateCamera();
    return m_fallback;
}

void CCameraManager::UpdateViewSlots() {
    CRoom* room = Run_Room;
    if (!room) return;
    // Looked up in the table alone: the slots being rebuilt must not answer for themselves.
    auto find = [this](int cid) -> CCamera* {
        if (cid < 0) return nullptr;
        for (int k = 0; k < Capacity(); ++k)
            if (m_table[k] && m_table[k]->id == cid) return m_table[k];
        return nullptr;
    };
    m_viewSlots[0] = find(g_DefaultCameraId);
    // Slot 0 is the default camera's, so view 0 goes to slot 1 and view 7 to slot 8.
    for (int v = 0; v < 8; ++v) m_viewSlots[1 + v] = room->views[v] ? find(room->views[v]->cameraId) : nullptr;
}

void CCameraManager::RoomStart() {
    if (!m_scriptHost) {
        m_scriptHost = new CInstance(0, 0, 0, Object_InternalIndex());
        // DropScriptHost makes the same test, to unpin a managed host or delete an unmanaged one.
        if (GC_ManagesInstances()) GC_PinObject(m_scriptHost);
    }
    UpdateViewSlots();
}

void CCameraManager::DropScriptHost() {
    CInstance* host = m_scriptHost;
    m_scriptHost = nullptr;
    if (!host) return;
    if (GC_ManagesInstances())
        GC_UnpinObject(host);
    else
        delete host;
}

void CCameraManager::RoomEnd() {
    DropScriptHost();
    for (int k = m_firstFree; k < Capacity(); ++k)
        if (m_table[k] && m_table[k]->roomCopy && !m_table[k]->keep) DestroyCamera(m_table[k]->id);
    // Comes after the loop, because each DestroyCamera refills the slots while Run_Room is set.
    for (CCamera*& slot : m_viewSlots) slot = nullptr;
}

void CCameraManager::Reset() {
    for (int k = 0; k < Capacity(); ++k) {
        delete m_table[k];
        m_table[k] = nullptr;
    }
    m_active = nullptr;
    m_fallback = nullptr;
    m_cache = -1;
    for (CCamera*& slot : m_viewSlots) slot = nullptr;
    DropScriptHost();
}

// ---------------------------------------------------------------------------------------------
// Rectangles and colours

void Camera_RotateRect(float out[4], const float rect[4], float px, float py, float angle) {
    const float right = rect[2], bottom = rect[3];
    if (std::fabs(angle) <= 0.00001f) {
        std::memcpy(out, rect, sizeof(float) * 4);
        return;
    }
    // Turning 0, 0, 4, 2 by 90 degrees about 0, 0 sends the corners to about (0, 0), (0, 4), (-2,
    // 4) and (-2, 0), so the box that encloses them is -2, 0, 0, 4.
    const float t = angle * 3.1415927f / 180.0f;
    const float c = std::cos(t), s = std::sin(t);
    const float cx[4] = {0, right, right, 0}, cy[4] = {0, 0, bottom, bottom};
    float l = 0, tp = 0, r = 0, b = 0;
    for (int k = 0; k < 4; ++k) {
        const float X = px + (cx[k] - px) * c - (cy[k] - py) * s;
        const float Y = py + (cx[k] - px) * s + (cy[k] - py) * c;
        if (k == 0 || X < l) l = X;
        if (k == 0 || X > r) r = X;
        if (k == 0 || Y < tp) tp = Y;
        if (k == 0 || Y > b) b = Y;
    }
    out[0] = l, out[1] = tp, out[2] = r, out[3] = b;
}

int Colour_FloatToByte(float f) {
    f = std::clamp(f, 0.0f, 1.0f);
    return static_cast<int>(f * 255.0f);
}

std::uint32_t Colour_Merge2(std::uint32_t c1, std::uint32_t c2, float t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float b1 = static_cast<float>((c1 >> shift) & 0xFF), b2 = static_cast<float>((c2 >> shift) & 0xFF);
        // Rounds, with halves going to even in the default mode: 0 and 255 at t 0.5 give 127.5 and
        // so 128. The loop stops before bit 24, so the top byte of the result is 0.
        const auto b = static_cast<std::uint32_t>(std::nearbyint(b1 * (1 - t) + b2 * t)) & 0xFF;
        out |= b << shift;
    }
    return out;
}

std::uint32_t Colour_WithAlpha(std::uint32_t colour, std::uint32_t alpha) {
    return (alpha << 24) | (colour & 0xFFFFFF);
}
std::uint32_t Colour_WithAlpha2(std::uint32_t colour, std::uint32_t alpha) {
    return Colour_WithAlpha(colour, alpha);
}

// Only checks the value and stores nothing. Numbers pass without a lookup of the script they name;
// an object must be a method, and a reference must have the script type in its upper 32 bits.
// Anything else is reported under the built-in's name.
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

// The OpenGL device keeps drawing behind a system dialog: nothing to release or redraw first.
void GR_PrepareForDialog() {}

// Tiled drawing cuts its tiles to the clip only under a plain 2D view; no active camera is one.
bool GR_ActiveCameraIsPlain2D() {
    const CCamera* camera = g_CameraManager.GetActive();
    return !camera || camera->plain2D;
}
