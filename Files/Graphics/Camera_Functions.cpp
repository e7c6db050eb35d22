// The camera and view built-ins, the default camera made when a data file is read, and the two
// camera services the window mapping uses. Cameras are addressed by id; an unknown id is not an
// error: the built-in does nothing and its result stays -1.
#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"

#include <cmath>

namespace camera_builtins {
namespace {

// The preset of every camera built-in, and its argument count check.
bool Camera_Begin(RValue& result, int argc, int wanted, const char* name) {
    Result_Number(result, -1);
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}
CCamera* Camera_Arg(RValue* args, int index) {
    return g_CameraManager.GetCamera(Arg_GetInt32(args, index));
}
void Camera_MatrixResult(RValue& result, const float m[16]) {
    result.Release();
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    result.pArray = Array_Create();
    for (int k = 0; k < 16; ++k) {
        RValue v;
        v.InitNumber(m[k]);
        Array_StoreElement(result, v, nullptr, k);
    }
}
// The 16 floats of a matrix argument; false (reported) when it is not an array of 16.
bool Camera_MatrixArg(RValue* args, int index, const char* name, float out[16]) {
    const RValue& a = args[index];
    if (a.Kind() != VALUE_ARRAY || !a.pArray) {
        Error_Report("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    if (a.pArray->length != 16) {
        Error_Report("%s() - must be 16 entries in array", name);
        return false;
    }
    for (int k = 0; k < 16; ++k) out[k] = static_cast<float>(ArrayPayload::Item(a.pArray, k)->AsReal());
    return true;
}

QF_BUILTIN(F_CameraCreate) {
    Result_Number(result, -1);
    if (argc != 0) {
        Error_Report("camera_create() - doesn't take any arguments");
        return;
    }
    Result_Number(result, g_CameraManager.CreateCamera()->id);
}

QF_BUILTIN(F_CameraCreateView) {
    Result_Number(result, -1);
    if (argc < 4) {
        Error_Report("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CCamera* c = g_CameraManager.CreateCamera();
    c->x = Arg_GetFloat(args, 0);
    c->y = Arg_GetFloat(args, 1);
    c->width = Arg_GetFloat(args, 2);
    c->height = Arg_GetFloat(args, 3);
    c->angle = argc > 4 ? Arg_GetFloat(args, 4) : 0;
    c->target = argc > 5 ? Arg_GetInt32(args, 5) : -1;
    c->speedX = argc > 6 ? Arg_GetFloat(args, 6) : -1;
    c->speedY = argc > 7 ? Arg_GetFloat(args, 7) : -1;
    c->borderX = argc > 8 ? Arg_GetFloat(args, 8) : 0;
    c->borderY = argc > 9 ? Arg_GetFloat(args, 9) : 0;
    c->BuildOrthoView(c->x + c->width / 2, c->y + c->height / 2);
    Result_Number(result, c->id);
}

QF_BUILTIN(F_CameraDestroy) {
    if (!Camera_Begin(result, argc, 1, "camera_destroy")) return;
    CCamera* c = Camera_Arg(args, 0);
    if (!c) return;
    if (g_CameraManager.GetActive() == c) g_CameraManager.SetActive(-1);
    g_CameraManager.DestroyCamera(c->id);
}

QF_BUILTIN(F_CameraApply) {
    if (!Camera_Begin(result, argc, 1, "camera_apply")) return;
    CCamera* c = Camera_Arg(args, 0);
    if (!c) return;
    c->Apply();
    g_CameraManager.SetActive(c->id);
}

QF_BUILTIN(F_CameraCopyTransforms) {
    if (!Camera_Begin(result, argc, 2, "camera_copy_transforms")) return;
    CCamera* to = Camera_Arg(args, 0);
    if (!to) {
        Error_Report("camera_copy_transforms() - camera to copy to doesn't exist");
        return;
    }
    CCamera* from = Camera_Arg(args, 1);
    if (!from) {
        Error_Report("camera_copy_transforms() - camera to copy from doesn't exist");
        return;
    }
    if (from == to) {
        Error_Report("camera_copy_transforms() - source and destination cameras are the same");
        return;
    }
    to->x = from->x, to->y = from->y, to->width = from->width, to->height = from->height;
    to->speedX = from->speedX, to->speedY = from->speedY, to->borderX = from->borderX, to->borderY = from->borderY;
    to->angle = from->angle;
    to->SetViewMatrix(from->view);
    to->SetProjMatrix(from->projection);
}

QF_BUILTIN(F_CameraGetActive) {
    CCamera* c = g_CameraManager.GetActive();
    Result_Number(result, c ? c->id : -1);
}
QF_BUILTIN(F_CameraGetDefault) {
    CCamera* c = g_CameraManager.GetCamera(g_DefaultCameraId);
    Result_Number(result, c ? c->id : -1);
}
QF_BUILTIN(F_CameraSetDefault) {
    if (CCamera* c = argc > 0 ? Camera_Arg(args, 0) : nullptr) {
        g_DefaultCameraId = c->id;
        g_CameraManager.UpdateViewSlots();
    }
}

template <bool View> void F_CameraSetMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = View ? "camera_set_view_mat" : "camera_set_proj_mat";
    if (!Camera_Begin(result, argc, 2, name)) return;
    CCamera* c = Camera_Arg(args, 0);
    if (!c) return;
    float m[16];
    if (!Camera_MatrixArg(args, 1, name, m)) return;
    c->RebuildIfDirty();
    if (View)
        c->SetViewMatrix(m);
    else
        c->SetProjMatrix(m);
}

template <bool View> void F_CameraGetMat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Camera_Begin(result, argc, 1, View ? "camera_get_view_mat" : "camera_get_proj_mat")) return;
    CCamera* c = Camera_Arg(args, 0);
    if (!c) return;
    c->RebuildIfDirty();
    if (View) {
        Camera_MatrixResult(result, c->view);
    } else {
        float p[16];
        c->GetAppliedProjection(p);
        Camera_MatrixResult(result, p);
    }
}

enum class Script { Update, Begin, End };
RValue* Camera_ScriptSlot(CCamera* c, Script s) {
    return s == Script::Update ? &c->updateScript : s == Script::Begin ? &c->beginScript : &c->endScript;
}
const char* Camera_ScriptSetter(Script s) {
    return s == Script::Update  ? "camera_set_update_script"
           : s == Script::Begin ? "camera_set_begin_script"
                                : "camera_set_end_script";
}
template <Script S> void F_CameraSetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Camera_Begin(result, argc, 2, Camera_ScriptSetter(S))) return;
    if (CCamera* c = Camera_Arg(args, 0)) c->StoreScript(Camera_ScriptSlot(c, S), args[1], Camera_ScriptSetter(S));
}
template <Script S> void F_CameraGetScript(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = S == Script::Update  ? "camera_get_update_script"
                       : S == Script::Begin ? "camera_get_begin_script"
                                            : "camera_get_end_script";
    if (!Camera_Begin(result, argc, 1, name)) return;
    if (CCamera* c = Camera_Arg(args, 0)) Result_Copy(result, *Camera_ScriptSlot(c, S));
}

// The setters of two fields; Dirty marks the view for a rebuild.
template <float CCamera::*A, float CCamera::*B, bool Dirty>
void F_CameraSetPair(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const char* name = Dirty ? (A == &CCamera::x ? "camera_set_view_pos" : "camera_set_view_size")
                             : (A == &CCamera::speedX ? "camera_set_view_speed" : "camera_set_view_border");
    if (!Camera_Begin(result, argc, 3, name)) return;
    CCamera* c = Camera_Arg(args, 0);
    if (!c) return;
    c->*A = Arg_GetFloat(args, 1);
    c->*B = Arg_GetFloat(args, 2);
    if (Dirty) c->viewDirty = true;
}
QF_BUILTIN(F_CameraSetViewAngle) {
    if (!Camera_Begin(result, argc, 2, "camera_set_view_angle")) return;
    if (CCamera* c = Camera_Arg(args, 0)) {
        c->angle = Arg_GetFloat(args, 1);
        c->viewDirty = true;
    }
}
QF_BUILTIN(F_CameraSetViewTarget) {
    if (!Camera_Begin(result, argc, 2, "camera_set_view_target")) return;
    if (CCamera* c = Camera_Arg(args, 0)) c->target = Arg_GetInt32(args, 1);
}

struct FieldGetter {
    const char* name;
    float CCamera::*field;
};
constexpr FieldGetter kFieldGetters[] = {
    {"camera_get_view_x", &CCamera::x},
    {"camera_get_view_y", &CCamera::y},
    {"camera_get_view_width", &CCamera::width},
    {"camera_get_view_height", &CCamera::height},
    {"camera_get_view_speed_x", &CCamera::speedX},
    {"camera_get_view_speed_y", &CCamera::speedY},
    {"camera_get_view_border_x", &CCamera::borderX},
    {"camera_get_view_border_y", &CCamera::borderY},
    {"camera_get_view_angle", &CCamera::angle},
};
template <int N> void F_CameraGetField(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Camera_Begin(result, argc, 1, kFieldGetters[N].name)) return;
    if (CCamera* c = Camera_Arg(args, 0)) Result_Number(result, c->*kFieldGetters[N].field);
}
QF_BUILTIN(F_CameraGetViewTarget) {
    if (!Camera_Begin(result, argc, 1, "camera_get_view_target")) return;
    CCamera* c = Camera_Arg(args, 0);
    if (!c) return;
    if (c->target < 0) {
        Result_Number(result, c->target);
    } else {
        result.Release();
        result.InitRef(REFTYPE_INSTANCE, c->target);
    }
}

// ---- Views of the room in play: slot 0 to 7, any other slot addresses view 0.

CView* View_Slot(RValue* args) {
    std::int32_t slot = Arg_GetInt32(args, 0);
    if (slot < 0 || slot > 7) slot = 0;
    return Run_Room ? Run_Room->views[slot] : nullptr;
}
template <std::int32_t CView::*Field> void F_ViewGet(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    CView* v = View_Slot(args);
    // With no room the camera reads 0 and the other fields -1, as their variables do.
    Result_Number(result, v ? v->*Field : (Field == &CView::cameraId ? 0 : -1));
}
template <std::int32_t CView::*Field> void F_ViewSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CView* v = View_Slot(args);
    RValue value;
    value.InitNumber(Arg_GetReal(args, 1));
    if (!v) return;
    // As the view variables assign: the surface id read as a surface reference, the rest rounded.
    if (Field == &CView::surfaceId)
        v->surfaceId = Arg_GetRefIndexValidated(&value, 0, REFTYPE_SURFACE, nullptr, true, false);
    else
        v->*Field = static_cast<std::int32_t>(std::nearbyint(value.val));
    if (Field == &CView::cameraId) g_CameraManager.UpdateViewSlots();
}
QF_BUILTIN(F_ViewGetVisible) {
    CView* v = View_Slot(args);
    Result_Number(result, v ? (v->visible ? 1 : 0) : -1);
}
QF_BUILTIN(F_ViewSetVisible) {
    CView* v = View_Slot(args);
    const double value = Arg_GetReal(args, 1);
    if (v) v->visible = std::nearbyint(value) >= 1;
}
QF_BUILTIN(F_ViewGetSurfaceId) {
    CView* v = View_Slot(args);
    result.Release();
    if (v)
        result.InitRef(REFTYPE_SURFACE, v->surfaceId);
    else
        result.InitNumber(-1);
}

} // namespace
} // namespace camera_builtins

void View_InitDefaultCamera() {
    g_DefaultCameraId = g_CameraManager.CreateCamera()->id;
}

bool Camera_IsActive(int camera) {
    CCamera* c = g_CameraManager.GetActive();
    return c && c->id == camera;
}

void Camera_RebuildView(int camera) {
    if (CCamera* c = g_CameraManager.GetCamera(camera)) c->RebuildIfDirty();
}

void Camera_Register(CCameraManager*) {
    using namespace camera_builtins;
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    const Row rows[] = {
        {"camera_create", &F_CameraCreate, 0},
        {"camera_create_view", &F_CameraCreateView, 4},
        {"camera_destroy", &F_CameraDestroy, 1},
        {"camera_apply", &F_CameraApply, 1},
        {"camera_copy_transforms", &F_CameraCopyTransforms, 2},
        {"camera_get_active", &F_CameraGetActive, 0},
        {"camera_get_default", &F_CameraGetDefault, 0},
        {"camera_set_default", &F_CameraSetDefault, 1},
        {"camera_set_view_mat", &F_CameraSetMat<true>, 2},
        {"camera_set_proj_mat", &F_CameraSetMat<false>, 2},
        {"camera_set_update_script", &F_CameraSetScript<Script::Update>, 2},
        {"camera_set_begin_script", &F_CameraSetScript<Script::Begin>, 2},
        {"camera_set_end_script", &F_CameraSetScript<Script::End>, 2},
        {"camera_set_view_pos", &F_CameraSetPair<&CCamera::x, &CCamera::y, true>, 3},
        {"camera_set_view_size", &F_CameraSetPair<&CCamera::width, &CCamera::height, true>, 3},
        {"camera_set_view_speed", &F_CameraSetPair<&CCamera::speedX, &CCamera::speedY, false>, 3},
        {"camera_set_view_border", &F_CameraSetPair<&CCamera::borderX, &CCamera::borderY, false>, 3},
        {"camera_set_view_angle", &F_CameraSetViewAngle, 2},
        {"camera_set_view_target", &F_CameraSetViewTarget, 2},
        {"camera_get_view_mat", &F_CameraGetMat<true>, 1},
        {"camera_get_proj_mat", &F_CameraGetMat<false>, 1},
        {"camera_get_update_script", &F_CameraGetScript<Script::Update>, 1},
        {"camera_get_begin_script", &F_CameraGetScript<Script::Begin>, 1},
        {"camera_get_end_script", &F_CameraGetScript<Script::End>, 1},
        {"camera_get_view_x", &F_CameraGetField<0>, 1},
        {"camera_get_view_y", &F_CameraGetField<1>, 1},
        {"camera_get_view_width", &F_CameraGetField<2>, 1},
        {"camera_get_view_height", &F_CameraGetField<3>, 1},
        {"camera_get_view_speed_x", &F_CameraGetField<4>, 1},
        {"camera_get_view_speed_y", &F_CameraGetField<5>, 1},
        {"camera_get_view_border_x", &F_CameraGetField<6>, 1},
        {"camera_get_view_border_y", &F_CameraGetField<7>, 1},
        {"camera_get_view_angle", &F_CameraGetField<8>, 1},
        {"camera_get_view_target", &F_CameraGetViewTarget, 1},
        {"view_get_camera", &F_ViewGet<&CView::cameraId>, 1},
        {"view_get_visible", &F_ViewGetVisible, 1},
        {"view_get_xport", &F_ViewGet<&CView::portX>, 1},
        {"view_get_yport", &F_ViewGet<&CView::portY>, 1},
        {"view_get_wport", &F_ViewGet<&CView::portW>, 1},
        {"view_get_hport", &F_ViewGet<&CView::portH>, 1},
        {"view_get_surface_id", &F_ViewGetSurfaceId, 1},
        {"view_set_camera", &F_ViewSet<&CView::cameraId>, 2},
        {"view_set_visible", &F_ViewSetVisible, 2},
        {"view_set_xport", &F_ViewSet<&CView::portX>, 2},
        {"view_set_yport", &F_ViewSet<&CView::portY>, 2},
        {"view_set_wport", &F_ViewSet<&CView::portW>, 2},
        {"view_set_hport", &F_ViewSet<&CView::portH>, 2},
        {"view_set_surface_id", &F_ViewSet<&CView::surfaceId>, 2},
    };
    for (const Row& r : rows) Function_Add(r.name, r.function, r.argc, true);
}
