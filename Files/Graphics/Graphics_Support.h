// Cameras and views. A camera turns a rectangle of the room (position, size, angle) into a view
// and a projection matrix; it may follow an instance and run begin, end and update scripts. The
// manager owns every camera in one table whose slot is the camera's id, knows the camera being
// applied (the active one), a fallback camera for rooms without views, and the one instance that
// is self and other of camera scripts. This header is what the frame drawing, the room switch and
// the view built-ins use of cameras.
#pragma once

#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstdint>
#include <vector>

struct CView;
class CCamera;
class IBuffer;
class CInstance;
class CRoom;

// 4x4 matrices of floats, row-major for row vectors (a point is multiplied on the left).
void Matrix_Identity(float m[16]);
void Matrix_Multiply(float out[16], const float a[16], const float b[16]); // a x b
// False, leaving out as it is, for a singular matrix.
bool Matrix_Invert(float out[16], const float m[16]);
// The left-handed look-at from eye to target with the up vector.
void Matrix_BuildLookAt(float out[16], const float eye[3], const float target[3], const float up[3]);
// Width, height, near 0 and far 32000; the identity when width or height is 0.
void Matrix_BuildOrtho(float out[16], float width, float height);

// The collector object of one camera: it keeps the method values stored as its scripts alive.
class Camera_GCProxy final : public ZDObjectBase {
public:
    explicit Camera_GCProxy(CCamera* camera);
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    CCamera* m_pCamera = nullptr;
};

class CCamera {
public:
    Camera_GCProxy* proxy = nullptr;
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
    RValue beginScript, endScript, updateScript;
    bool plain2D = true;
    bool viewDirty = false;
    bool roomCopy = false;
    bool keep = false;

    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    void SetViewMatrix(const float m[16]);
    void SetProjMatrix(const float m[16]);
    // Both matrices at once, their products and inverses made once. A surface's target change
    // and its reset swap the camera between two pairs: the pair it had before is kept, with what
    // was made from it, and setting that pair again takes it back instead of making it anew.
    void SetMatrices(const float viewMatrix[16], const float projectionMatrix[16]);
    // The view at the centre (cx, cy), turned by the angle: orthographic, or the perspective form.
    void BuildOrthoView(float cx, float cy);
    void BuildPerspectiveView(float cx, float cy);
    // The builder the projection asks for (orthographic when element 11 is 0) at the centre.
    void RebuildView();
    void RebuildIfDirty() {
        if (viewDirty) RebuildView();
    }
    // Hands the camera's matrices to the back end (the projection with y flipped).
    void Apply();
    // The projection as Apply hands it over.
    void GetAppliedProjection(float out[16]) const;
    bool RunBeginScript() { return RunScript(beginScript); }
    bool RunEndScript() { return RunScript(endScript); }
    // One frame: the update script, or else following the target; then a rebuild when dirty.
    void Update();
    // Matrices, position, size and angle of another camera.
    void CopyFrom(const CCamera& other);
    // Stores one of the three scripts as the script built-ins do (checked, proxy made for a method).
    void StoreScript(RValue* slot, const RValue& value, const char* builtinName);
    bool IsViewDirty() const { return viewDirty; }
    // The camera record of a saved game: id, the six matrices, the rectangle, speeds, borders,
    // angle, target, the three scripts as ids (-1 for a method, which is not saved) and the
    // plain-2D and view-dirty flags. Loading gives the scripts back as numbers; false when the
    // buffer ends inside the record.
    void SaveToBuffer(IBuffer* buffer) const;
    bool LoadFromBuffer(IBuffer* buffer);

private:
    bool RunScript(const RValue& script);
    void Recompute();
    // The matrices and what was made from them, as one swappable block.
    struct Matrices {
        float projection[16], view[16], viewProjection[16], inverseProjection[16], inverseView[16],
            inverseViewProjection[16];
        bool plain2D;
    };
    void SaveMatrices(Matrices& to) const;
    void LoadMatrices(const Matrices& from);
    // Keeps the current pair before it is replaced, when what it holds was made from it here.
    void KeepCurrent();
    Matrices m_kept{};
    bool m_keptValid = false;
    // The products and inverses were made from the matrices here (not loaded from a save).
    bool m_derived = true;
};

class CCameraManager {
public:
    ~CCameraManager();
    CCamera* CreateCamera();
    // A camera from a room asset's view record (rectangle, speeds, borders, followed object).
    CCamera* CreateFromView(const CView& view);
    // A room copy of camera id (null when there is none).
    CCamera* CloneCamera(int id);
    // The camera with the id: cache, view slots, then the table. Null for -1 or an unknown id.
    CCamera* GetCamera(int id);
    void DestroyCamera(int id);
    CCamera* GetActive() const { return m_active; }
    void SetActive(int id);
    // The fallback camera, made on first use.
    CCamera* GetDefault();
    void UpdateViewSlots();
    // The room start's part: the script host made, the view slots filled.
    void RoomStart();
    // The room end's part: the script host dropped, room copies not kept destroyed.
    void RoomEnd();
    // Destroys every camera (data reload, tests).
    void Reset();
    // The camera block of a saved game: the table's capacity and, per slot, whether it holds a
    // camera and the camera's record. Loading destroys every camera first, then puts each saved
    // camera at the slot of its saved id; a block that does not hold what it announces is refused
    // with "Save game format has changed" (the cameras read so far stay) and false.
    void SaveState(IBuffer* buffer) const;
    bool LoadState(IBuffer* buffer);
    // Puts the camera at the slot of its id, growing the table (to twice its capacity, or to the
    // id + 16 when that is not enough) and destroying a camera already there.
    void InsertAt(CCamera* camera);
    int Capacity() const { return static_cast<int>(m_table.size()); }
    CInstance* ScriptHost() const { return m_scriptHost; }

private:
    void DropScriptHost();
    CCamera* m_active = nullptr;
    CInstance* m_scriptHost = nullptr;
    std::vector<CCamera*> m_table;
    int m_firstFree = 0;
    int m_cache = -1;
    CCamera* m_viewSlots[9] = {};
    CCamera* m_fallback = nullptr;
};

extern CCameraManager g_CameraManager;
// The id of the camera used when views are disabled (camera_set_default).
extern std::int32_t g_DefaultCameraId;

// Checks a value meant as a camera or layer script: numbers, int32, int64 and booleans pass (a
// script id), a method object and a script ref pass; anything else reports "%s :: invalid script
// reference" with the built-in's name. The caller stores the value either way.
void ScriptRef_Assign(const RValue& value, const char* builtinName);

// The bounding box {left, top, right, bottom} of the rectangle (0, 0)-(right, bottom) turned by
// the angle (degrees) about the pivot.
void Camera_RotateRect(float out[4], const float rect[4], float px, float py, float angle);
// A float colour part 0..1 as a byte.
int Colour_FloatToByte(float f);
// Each colour byte mixed as c1 x (1 - t) + c2 x t; the top byte 0.
std::uint32_t Colour_Merge2(std::uint32_t c1, std::uint32_t c2, float t);
std::uint32_t Colour_WithAlpha(std::uint32_t colour, std::uint32_t alpha);
std::uint32_t Colour_WithAlpha2(std::uint32_t colour, std::uint32_t alpha);
