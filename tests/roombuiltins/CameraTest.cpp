// Cameras and their built-ins: creation defaults, ids, matrices, following a target with borders,
// room edges and speeds, the view slots of the room in play, and every error text.
#include "support/BuiltinFixture.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Runner/DataFileImage.h"

#include <cmath>

namespace {

using test_world::Obj;

// A compiled script that records who ran it and which object the event said.
CInstance* g_scriptSelf = nullptr;
int g_scriptEventObject = -99;
RValue& RecordingScript(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    g_scriptSelf = self;
    g_scriptEventObject = Event_CurrentObject;
    return result;
}

class CameraTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        g_CameraManager.Reset();
        g_DefaultCameraId = -1;
        Camera_Register(&g_CameraManager);
    }
    void TearDown() override {
        g_CameraManager.Reset();
        BuiltinFixture::TearDown();
    }
    CCamera* Cam(double id) { return g_CameraManager.GetCamera(static_cast<int>(id)); }
};

TEST_F(CameraTest, CreationDefaults) {
    const double plain = CallNum("camera_create");
    const double view = CallNum("camera_create_view", {Num(10), Num(20), Num(200), Num(100)});
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(view, 1);
    EXPECT_EQ(CallText("camera_get_view_speed_x", {Num(plain)}), "0");
    EXPECT_EQ(CallText("camera_get_view_speed_x", {Num(view)}), "-1");
    EXPECT_EQ(CallText("camera_get_view_speed_y", {Num(view)}), "-1");
    EXPECT_EQ(CallText("camera_get_view_border_x", {Num(view)}), "0");
    EXPECT_EQ(CallText("camera_get_view_target", {Num(view)}), "-1");
    EXPECT_EQ(CallText("camera_get_begin_script", {Num(view)}), "-1");
    // A plain camera keeps identity matrices; the view camera looks at its centre.
    EXPECT_EQ(CallText("camera_get_view_mat", {Num(plain)}), "[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]");
    const float* v = Cam(view)->view;
    EXPECT_FLOAT_EQ(v[12], -110);
    EXPECT_FLOAT_EQ(v[13], -70);
    // The projection handed out is flipped in y.
    const RValue p = Call("camera_get_proj_mat", {Num(view)});
    EXPECT_FLOAT_EQ(static_cast<float>(p.pArray->items[0].val), 2.0f / 200);
    EXPECT_FLOAT_EQ(static_cast<float>(p.pArray->items[5].val), -2.0f / 100);
    EXPECT_FLOAT_EQ(Cam(view)->projection[5], 2.0f / 100);
    EXPECT_TRUE(Errors().empty());
}

// The perspective builder divides by the height as it is: a height of 0 gives an infinite scale.
TEST_F(CameraTest, APerspectiveViewOfNoHeight) {
    const double c = CallNum("camera_create_view", {Num(0), Num(0), Num(100), Num(50)});
    std::vector<double> m(16, 0);
    m[0] = m[5] = m[11] = 1; // element 11: a perspective projection
    Call("camera_set_proj_mat", {Num(c), Arr(m)});
    Call("camera_set_view_size", {Num(c), Num(100), Num(50)});
    RValue p = Call("camera_get_proj_mat", {Num(c)});
    EXPECT_FLOAT_EQ(static_cast<float>(p.pArray->items[5].val), 4); // -2 x 100 / 50, flipped in y
    EXPECT_FLOAT_EQ(static_cast<float>(p.pArray->items[0].val), 2);
    Call("camera_set_view_size", {Num(c), Num(100), Num(0)});
    p = Call("camera_get_proj_mat", {Num(c)});
    EXPECT_TRUE(std::isinf(p.pArray->items[5].val) && p.pArray->items[5].val > 0);
}

TEST_F(CameraTest, IdsAreReusedAndTheTableDoubles) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(CallNum("camera_create"), k);
    EXPECT_EQ(g_CameraManager.Capacity(), 8);
    Call("camera_destroy", {Num(3)});
    EXPECT_EQ(Cam(3), nullptr);
    EXPECT_EQ(CallNum("camera_create"), 3);
}

TEST_F(CameraTest, DirtyViewIsRebuiltBeforeItIsRead) {
    const double c = CallNum("camera_create_view", {Num(0), Num(0), Num(100), Num(100)});
    Call("camera_set_view_pos", {Num(c), Num(50), Num(60)});
    EXPECT_TRUE(Cam(c)->viewDirty);
    const RValue m = Call("camera_get_view_mat", {Num(c)});
    EXPECT_FLOAT_EQ(static_cast<float>(m.pArray->items[12].val), -100);
    EXPECT_FLOAT_EQ(static_cast<float>(m.pArray->items[13].val), -110);
    EXPECT_FALSE(Cam(c)->viewDirty);
}

TEST_F(CameraTest, MatricesAndCopies) {
    const double a = CallNum("camera_create_view", {Num(5), Num(6), Num(64), Num(32), Num(0), Num(3)});
    const double b = CallNum("camera_create");
    std::vector<double> m(16, 0);
    m[0] = m[5] = m[10] = m[15] = 2;
    Call("camera_set_view_mat", {Num(b), Arr(m)});
    EXPECT_EQ(Cam(b)->view[0], 2);
    EXPECT_EQ(Cam(b)->inverseView[0], 0.5f);
    Cam(b)->CopyFrom(*Cam(a));
    EXPECT_EQ(Cam(b)->x, 5);
    EXPECT_EQ(Cam(b)->width, 64);
    EXPECT_EQ(Cam(b)->target, -1); // the target is not copied
    EXPECT_FLOAT_EQ(Cam(b)->view[12], Cam(a)->view[12]);
    EXPECT_EQ(CallText("camera_get_view_target", {Num(a)}), "ref 4000001 3");
    EXPECT_TRUE(Errors().empty());
}

// What follows from a camera's matrices (the inverses, the product, whether it is plain 2D)
// stays true when a matrix is set to what it holds, after a copy from another camera too.
TEST_F(CameraTest, MatricesSetAgainKeepWhatFollowsFromThem) {
    const double a = CallNum("camera_create"), b = CallNum("camera_create_view", {Num(0), Num(0), Num(64), Num(32)});
    float perspective[16];
    Matrix_BuildPerspective(perspective, 640, 480, 1, 100);
    Call("camera_set_proj_mat", {Num(a), Arr(std::vector<double>(perspective, perspective + 16))});
    Cam(b)->CopyFrom(*Cam(a));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Call("camera_set_view_mat", {Num(b), Arr(std::vector<double>(Cam(b)->view, Cam(b)->view + 16))});
        Call("camera_set_proj_mat", {Num(b), Arr(std::vector<double>(perspective, perspective + 16))});
        g_CameraManager.SetActive(int(b));
        EXPECT_FALSE(GR_ActiveCameraIsPlain2D());
        g_CameraManager.SetActive(-1);
        float inverse[16], product[16], inverseProduct[16];
        ASSERT_TRUE(Matrix_Invert(inverse, Cam(b)->projection));
        Matrix_Multiply(product, Cam(b)->view, Cam(b)->projection);
        ASSERT_TRUE(Matrix_Invert(inverseProduct, product));
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(Cam(b)->inverseProjection[k], inverse[k]) << k;
            EXPECT_EQ(Cam(b)->viewProjection[k], product[k]) << k;
            EXPECT_EQ(Cam(b)->inverseViewProjection[k], inverseProduct[k]) << k;
        }
    }
    // Another matrix is taken up at once.
    std::vector<double> doubled(16, 0);
    doubled[0] = doubled[5] = doubled[10] = doubled[15] = 2;
    Call("camera_set_view_mat", {Num(b), Arr(doubled)});
    EXPECT_EQ(Cam(b)->inverseView[0], 0.5f);
    EXPECT_TRUE(Errors().empty());
}

// Whether what follows from the camera's matrices is what they make, to the bit.
void ExpectMadeFromItsMatrices(const CCamera& c, const float* view, const float* projection) {
    float inverseView[16], inverseProjection[16], product[16], inverseProduct[16];
    Matrix_Invert(inverseView, view);
    Matrix_Invert(inverseProjection, projection);
    Matrix_Multiply(product, view, projection);
    Matrix_Invert(inverseProduct, product);
    for (int k = 0; k < 16; ++k) {
        ASSERT_EQ(c.view[k], view[k]) << k;
        ASSERT_EQ(c.projection[k], projection[k]) << k;
        EXPECT_EQ(c.inverseView[k], inverseView[k]) << k;
        EXPECT_EQ(c.inverseProjection[k], inverseProjection[k]) << k;
        EXPECT_EQ(c.viewProjection[k], product[k]) << k;
        EXPECT_EQ(c.inverseViewProjection[k], inverseProduct[k]) << k;
    }
    EXPECT_EQ(c.plain2D, projection[11] == 0.0f);
}

// A camera taken between two pairs of matrices by turns (a surface's target and its reset), by a
// copy from another camera too, holds at every turn what its pair makes; a pair read back from a
// save with products of its own is made again when it is set again, not taken from before.
TEST_F(CameraTest, PairsSetByTurnsHoldWhatTheyMake) {
    float roomView[16], roomProjection[16], surfaceView[16], surfaceProjection[16], perspective[16];
    const float up[3] = {0, 1, 0};
    const float roomEye[3] = {640, 360, -16000}, roomAt[3] = {640, 360, 0};
    const float surfaceEye[3] = {50, 20, -16000}, surfaceAt[3] = {50, 20, 0};
    Matrix_BuildLookAt(roomView, roomEye, roomAt, up);
    Matrix_BuildOrtho(roomProjection, 1280, 720, 1, 32000);
    Matrix_BuildLookAt(surfaceView, surfaceEye, surfaceAt, up);
    Matrix_BuildOrtho(surfaceProjection, 100, 40, 1, 32000);
    Matrix_BuildPerspective(perspective, 640, 480, 1, 100);
    CCamera camera, other;
    other.SetMatrices(surfaceView, perspective);
    struct Turn {
        const char* name;
        const float *view, *projection;
        bool copy; // copied from `other`, which holds this pair
    };
    const Turn turns[] = {
        {"room", roomView, roomProjection, false},
        {"surface", surfaceView, surfaceProjection, false},
        {"room again", roomView, roomProjection, false},
        {"surface again", surfaceView, surfaceProjection, false},
        {"room once more", roomView, roomProjection, false},
        {"copied", surfaceView, perspective, true},
        {"room after the copy", roomView, roomProjection, false},
        {"copied pair set", surfaceView, perspective, false},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.name);
        if (t.copy)
            camera.CopyFrom(other);
        else
            camera.SetMatrices(t.view, t.projection);
        ExpectMadeFromItsMatrices(camera, t.view, t.projection);
    }
    // Saved with a product that its matrices do not make, then read back.
    camera.SetMatrices(roomView, roomProjection);
    camera.inverseViewProjection[0] = 42;
    IBuffer saved(1024, buffer_grow, 1);
    camera.SaveToBuffer(&saved);
    saved.Seek(0);
    camera.SetMatrices(surfaceView, surfaceProjection);
    ASSERT_TRUE(camera.LoadFromBuffer(&saved));
    camera.SetMatrices(surfaceView, surfaceProjection);
    camera.SetMatrices(roomView, roomProjection);
    ExpectMadeFromItsMatrices(camera, roomView, roomProjection);
}

TEST_F(CameraTest, ErrorsLeaveTheCameraAsItWas) {
    const double c = CallNum("camera_create_view", {Num(0), Num(0), Num(10), Num(10)});
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error; // null: no error, the result is -1
    };
    const std::vector<Case> cases = {
        {"camera_create", {Num(1)}, "camera_create() - doesn't take any arguments"},
        {"camera_create_view", {Num(1), Num(2)}, "camera_create_view() - must have at least 4 arguments"},
        {"camera_apply", {}, "camera_apply() - wrong number of arguments"},
        {"camera_set_view_pos", {Num(c), Num(1)}, "camera_set_view_pos() - wrong number of arguments"},
        {"camera_set_view_mat",
         {Num(c), Arr(std::vector<double>(15, 1))},
         "camera_set_view_mat() - must be 16 entries in array"},
        {"camera_set_proj_mat",
         {Num(c), Num(4)},
         "camera_set_proj_mat() - array invalid (has it been created properly?)"},
        {"camera_copy_transforms",
         {Num(c), Num(c)},
         "camera_copy_transforms() - source and destination cameras are the same"},
        {"camera_copy_transforms", {Num(9), Num(8)}, "camera_copy_transforms() - camera to copy to doesn't exist"},
        {"camera_copy_transforms", {Num(c), Num(8)}, "camera_copy_transforms() - camera to copy from doesn't exist"},
        {"camera_set_begin_script", {Num(c), Str("nope")}, "camera_set_begin_script :: invalid script reference"},
        {"camera_get_view_x", {Num(77)}, nullptr},
        {"camera_destroy", {Num(-1)}, nullptr},
        {"camera_set_view_size", {Num(1234), Num(1), Num(1)}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RValue r = Call(k.name, k.args);
        EXPECT_EQ(Show(r), "-1");
        const std::vector<std::string> errors = Errors();
        if (k.error)
            EXPECT_EQ(errors, std::vector<std::string>{k.error});
        else
            EXPECT_TRUE(errors.empty());
    }
    EXPECT_FLOAT_EQ(Cam(c)->view[12], -5);
    // The unfit script value is stored all the same.
    EXPECT_EQ(CallText("camera_get_begin_script", {Num(c)}), "\"nope\"");
}

TEST_F(CameraTest, DefaultAndActiveCameras) {
    View_InitDefaultCamera();
    EXPECT_EQ(CallNum("camera_get_default"), 0);
    const double c = CallNum("camera_create");
    Call("camera_set_default", {Num(42)});
    EXPECT_EQ(CallNum("camera_get_default"), 0);
    Call("camera_set_default", {Num(c)});
    EXPECT_EQ(CallNum("camera_get_default"), c);
    EXPECT_EQ(CallNum("camera_get_active"), -1);
    Call("camera_apply", {Num(c)});
    EXPECT_EQ(CallNum("camera_get_active"), c);
    EXPECT_TRUE(Camera_IsActive(static_cast<int>(c)));
    Call("camera_destroy", {Num(c)});
    EXPECT_EQ(CallNum("camera_get_active"), -1);
}

TEST_F(CameraTest, FollowingATarget) {
    m_world.Load({Obj("o_player")});
    CInstance* player = m_world.Add(100001, 0);
    m_world.Room().width = 640;
    m_world.Room().height = 480;
    struct Case {
        const char* name;
        float x, y, w, h;    // camera rectangle
        float border, speed; // both axes
        float px, py;        // player
        int target;          // object index or instance id
        float expectX, expectY;
    };
    const Case cases[] = {
        {"inside the borders stays", 0, 0, 200, 200, 32, -1, 100, 100, 0, 0, 0},
        {"right border pushes", 0, 0, 200, 200, 32, -1, 190.7f, 100, 0, 22, 0},
        {"border wider than half centres", 100, 100, 64, 64, 32, -1, 300, 200, 100001, 268, 168},
        {"view wider than the room", 0, 0, 1000, 100, 32, -1, 500, 50, 0, -360, 0},
        {"left room edge", 50, 50, 100, 100, 32, -1, 10, 10, 0, 0, 0},
        {"speed limit", 0, 0, 100, 100, 10, 5, 300, 50, 0, 5, 0},
        {"no such instance", 7, 8, 100, 100, 10, -1, 300, 300, 100099, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->x = c.px;
        player->y = c.py;
        const double id = CallNum("camera_create_view", {Num(c.x), Num(c.y), Num(c.w), Num(c.h), Num(0), Num(c.target),
                                                         Num(c.speed), Num(c.speed), Num(c.border), Num(c.border)});
        CCamera* cam = Cam(id);
        cam->Update();
        EXPECT_FLOAT_EQ(cam->x, c.expectX);
        EXPECT_FLOAT_EQ(cam->y, c.expectY);
        EXPECT_FLOAT_EQ(cam->view[12], -(c.expectX + c.w / 2));
    }
}

TEST_F(CameraTest, ViewsOfTheRoomInPlay) {
    m_world.Load({Obj("o")});
    Call("view_set_xport", {Num(9), Num(100)}); // slot 9 addresses view 0
    EXPECT_EQ(m_world.Room().views[0]->portX, 100);
    Call("view_set_visible", {Num(3), Num(0.6)});
    EXPECT_EQ(CallNum("view_get_visible", {Num(3)}), 1);
    Call("view_set_camera", {Num(2), Num(7)});
    EXPECT_EQ(CallNum("view_get_camera", {Num(2)}), 7);
    EXPECT_EQ(CallText("view_get_surface_id", {Num(1)}), "ref 8000004 -1");
    Call("view_set_surface_id", {Num(1), Num(2.6)}); // an index, as view_surface_id takes it
    EXPECT_EQ(CallText("view_get_surface_id", {Num(1)}), "ref 8000004 2");
    Call("view_set_wport", {Num(1), Num(2.6)});
    EXPECT_EQ(CallNum("view_get_wport", {Num(1)}), 3);
    m_world.SetRoomInPlay(false);
    EXPECT_EQ(CallNum("view_get_xport", {Num(0)}), -1);
    EXPECT_EQ(CallNum("view_get_camera", {Num(0)}), 0);
}

// A destroyed camera leaves the view slots too, also when no room is in play to fill them anew.
TEST_F(CameraTest, ADestroyedCameraIsFoundNowhereWithoutARoom) {
    m_world.Load({Obj("o")});
    const double c = CallNum("camera_create");
    Call("view_set_camera", {Num(2), Num(c)});
    g_CameraManager.RoomStart();
    m_world.SetRoomInPlay(false);
    Call("camera_destroy", {Num(c)});
    EXPECT_EQ(Cam(c), nullptr);
    EXPECT_EQ(CallNum("camera_get_view_x", {Num(c)}), -1);
}

TEST_F(CameraTest, RoomCopiesEndWithTheirRoom) {
    CCamera* asset = g_CameraManager.CreateCamera();
    asset->width = 320;
    CCamera* copy = g_CameraManager.CloneCamera(asset->id);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->roomCopy);
    EXPECT_EQ(copy->width, 320);
    const int kept = g_CameraManager.CloneCamera(asset->id)->id;
    g_CameraManager.GetCamera(kept)->keep = true;
    const int copyId = copy->id;
    g_CameraManager.RoomEnd();
    EXPECT_EQ(g_CameraManager.GetCamera(copyId), nullptr);
    EXPECT_NE(g_CameraManager.GetCamera(kept), nullptr);
    EXPECT_NE(g_CameraManager.GetCamera(asset->id), nullptr);
    EXPECT_EQ(g_CameraManager.CloneCamera(55), nullptr);
}

TEST_F(CameraTest, ScriptsRunOnTheScriptHostAsTheirCamera) {
    static CompiledFunctionRow rows[] = {
        {"qfl_Script_follow", reinterpret_cast<void (*)()>(&RecordingScript), nullptr}};
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = 1;
    Code_SetCompiledCode(&info);
    // Script slot 5 runs row 0; a script given as the number 5 is script id 100005.
    std::vector<std::uint8_t> image = test_support::ScriptChunkImage(
        {nullptr, nullptr, nullptr, nullptr, nullptr, "qfl_Script_follow"}, {0, 0, 0, 0, 0, 0});
    g_DataFile.base = image.data();
    g_DataFile.size = static_cast<std::uint32_t>(image.size());
    ASSERT_TRUE(Script_LoadChunk(image.data(), static_cast<std::uint32_t>(image.size()), image.data()));
    ASSERT_TRUE(Script_Get(5) && Script_Get(5)->LoadCode());
    m_world.Load({Obj("o")});
    g_CameraManager.RoomStart();
    ASSERT_NE(g_CameraManager.ScriptHost(), nullptr);
    const double c = CallNum("camera_create_view", {Num(0), Num(0), Num(100), Num(100), Num(0), Num(0)});
    m_world.Add(100001, 0)->x = 500; // a target it would follow without the script
    Call("camera_set_update_script", {Num(c), Num(5)});
    Cam(c)->Update();
    EXPECT_EQ(g_scriptSelf, g_CameraManager.ScriptHost());
    EXPECT_EQ(g_scriptEventObject, c);
    EXPECT_EQ(Cam(c)->x, 0); // the script replaced following
    g_scriptSelf = nullptr;
    Call("camera_set_update_script", {Num(c), Num(-1)});
    Cam(c)->Update();
    EXPECT_EQ(g_scriptSelf, nullptr);
    EXPECT_GT(Cam(c)->x, 0);
    g_CameraManager.RoomEnd();
    EXPECT_EQ(g_CameraManager.ScriptHost(), nullptr);
    g_DataFile = DataFileImage{};
}

TEST_F(CameraTest, SavedCamerasReplaceEveryCameraAtTheirIds) {
    // Saved: cameras 0 and 5 of a table of 8 (1 to 4 destroyed again).
    for (int k = 0; k < 6; ++k) CallNum("camera_create_view", {Num(k * 10), Num(0), Num(100), Num(50)});
    for (int k = 1; k < 5; ++k) Call("camera_destroy", {Num(k)});
    Call("camera_set_view_target", {Num(5), Num(100003)});
    Call("camera_set_begin_script", {Num(5), Num(7)});
    RValue method;
    RValue_InitMethod(&method, &RecordingScript, nullptr);
    Call("camera_set_end_script", {Num(5), Keep(method)});
    Cam(5)->roomCopy = Cam(5)->keep = true;
    float view[16];
    std::memcpy(view, Cam(5)->view, sizeof view);
    Buffer_Standard saved;
    g_CameraManager.SaveState(&saved);
    // The cameras in place: 0, 1 and 2.
    g_CameraManager.Reset();
    for (int k = 0; k < 3; ++k) CallNum("camera_create");
    saved.Seek(0);
    ASSERT_TRUE(g_CameraManager.LoadState(&saved));
    EXPECT_EQ(saved.Remaining(), 0);
    EXPECT_EQ(g_CameraManager.Capacity(), 8);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(Cam(k) != nullptr, k == 0 || k == 5) << k;
    CCamera* c = Cam(5);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->x, 50);
    EXPECT_EQ(c->width, 100);
    EXPECT_EQ(c->target, 100003);
    EXPECT_EQ(Show(c->beginScript), "7");
    EXPECT_EQ(Show(c->endScript), "-1"); // a method is not saved
    EXPECT_FALSE(c->roomCopy || c->keep);
    EXPECT_EQ(std::memcmp(c->view, view, sizeof view), 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CameraTest, ACameraBlockThatDoesNotHoldWhatItAnnouncesIsRefused) {
    CallNum("camera_create");
    Buffer_Standard whole;
    g_CameraManager.SaveState(&whole);
    struct Case {
        const char* what;
        std::vector<std::int32_t> words; // replaces the block's head: capacity, presence, id
        int keep;                        // bytes of the saved block kept after the head
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"a capacity larger than the block", {1000000, 1, 0}, -1},
        {"a negative capacity", {-1}, 0},
        {"a camera cut short", {1, 1, 0}, 40},
        {"an id outside the table", {1, 1, 3}, -1},
        {"a negative id", {1, 1, -2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Buffer_Standard b;
        RValue v;
        for (const std::int32_t w : c.words) {
            v.InitNumber(w);
            b.Write(BUFFER_S32, v);
        }
        const int rest = whole.UsedSize() - 12;
        if (c.keep != 0) b.WriteBytes(whole.Data() + 12, 1, c.keep < 0 ? rest : c.keep);
        b.Seek(0);
        EXPECT_FALSE(g_CameraManager.LoadState(&b));
        EXPECT_EQ(Errors(), std::vector<std::string>{"Save game format has changed"});
    }
    EXPECT_EQ(Cam(0), nullptr) << "a load replaces every camera, also when it fails";
}

TEST(CameraHelpers, RotateRectAndColours) {
    float out[4];
    const float rect[4] = {0, 0, 10, 20};
    Camera_RotateRect(out, rect, 0, 0, 0);
    EXPECT_EQ(out[2], 10);
    Camera_RotateRect(out, rect, 0, 0, 90);
    EXPECT_NEAR(out[0], -20, 1e-4);
    EXPECT_NEAR(out[2], 0, 1e-4);
    EXPECT_NEAR(out[3], 10, 1e-4);
    EXPECT_EQ(Colour_FloatToByte(2.0f), 255);
    EXPECT_EQ(Colour_FloatToByte(0.5f), 127);
    EXPECT_EQ(Colour_Merge2(0xFF0000FF, 0x000000, 0.5f), 0x80u); // 127.5 rounds to even
    EXPECT_EQ(Colour_WithAlpha(0x12345678, 0xAB), 0xAB345678u);
}

} // namespace

// Tiled drawing asks whether the active camera is the plain 2D kind.
TEST_F(CameraTest, TheActiveCameraSaysWhetherItIsPlain2D) {
    g_CameraManager.SetActive(-1);
    EXPECT_TRUE(GR_ActiveCameraIsPlain2D());
    const double id = CallNum("camera_create");
    g_CameraManager.SetActive(int(id));
    EXPECT_TRUE(GR_ActiveCameraIsPlain2D());
    float m[16];
    Matrix_BuildPerspective(m, 640, 480, 1, 100);
    Call("camera_set_proj_mat", {Num(id), Arr(std::vector<double>(m, m + 16))});
    EXPECT_FALSE(GR_ActiveCameraIsPlain2D());
    Matrix_BuildOrtho(m, 640, 480, 1, 100);
    Call("camera_set_proj_mat", {Num(id), Arr(std::vector<double>(m, m + 16))});
    EXPECT_TRUE(GR_ActiveCameraIsPlain2D());
    g_CameraManager.SetActive(-1);
}
