// The game control built-ins (end, restart and change the game, move between rooms, the timer
// resolution and sleeping) and the game registrar, which adds them with the instance, motion,
// collision, path, motion-planning and saved-game built-ins in one fixed order. Room and game
// changes only set the pending room value; the runner acts on it after the frame.
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_GameSave.h"
#include "Files/Run/Run_Room.h"
#include "Host/Process/Process.h"
#include "Win32/QuillfenM.h"

#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace function_game {
namespace {

bool Runner_GameChange(const char* launchParameters, const char* workingDirectory) {
    // The new runner gets this program's path and the launch parameters, split at white space.
    std::vector<std::string> words{Host::Proc().ExePath()};
    std::istringstream in(launchParameters ? launchParameters : "");
    for (std::string w; in >> w;) words.push_back(w);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::absolute(workingDirectory && *workingDirectory ? workingDirectory : ".", ec);
    g_DebugConsole->Output("Setting workingdir to %s\n", dir.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // The game goes on.
        g_DebugConsole->Output("CreateProcess() failed with error code: 0x%x\n", unsigned(rc));
        return false;
    }
    // This runner shuts down in order and ends with code 0.
    g_ExitCode = 0;
    g_PendingRoom = kRoomQuit;
    return true;
}

int Room_Arg(RValue* args) {
    return Arg_GetRefIndex(args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false, false);
}
int Room_OrderPosition(int room) {
    for (int k = 0; k < Room_OrderCount(); ++k)
        if (Room_OrderAt(k) == room) return k;
    return -1;
}
void RoomRef(RValue& result, int index) {
    result.Release();
    result.InitRef(REFTYPE_ROOM, index);
}

QF_BUILTIN(F_GameEnd) {
    result.InitUndefined();
    if (argc >= 1) g_ExitCode = Arg_GetInt32(args, 0);
    if (g_GameEndUnderWay) return;
    Command_GameEnd();
    g_OutputConsole->Output("###game_end###%d\n", g_ExitCode);
}
QF_BUILTIN(F_GameRestart) {
    result.InitUndefined();
    Command_GameRestart();
}
QF_BUILTIN(F_GameChange) {
    result.InitUndefined();
    const char* dir = Arg_GetString(args, 0);
    const char* parameters = Arg_GetString(args, 1);
    if (g_CoreSettings.wallpaper) Error_Report("Error :: %s invalid in a Live Wallpaper\n", "game_change");
    Runner_GameChange(parameters, dir);
}
QF_BUILTIN(F_RoomGoto) {
    result.InitUndefined();
    Command_RoomGoto(Room_Arg(args));
}
QF_BUILTIN(F_RoomGotoNext) {
    result.InitUndefined();
    Command_RoomGotoNext();
}
QF_BUILTIN(F_RoomGotoPrevious) {
    result.InitUndefined();
    Command_RoomGotoPrevious();
}
QF_BUILTIN(F_RoomRestart) {
    result.InitUndefined();
    Command_RoomRestart();
}
template <int Step> void F_RoomNeighbour(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    RoomRef(result, -1);
    const int at = Room_OrderPosition(Room_Arg(args));
    if (at < 0) return;
    const int next = at + Step;
    if (next >= 0 && next < Room_OrderCount()) RoomRef(result, Room_OrderAt(next));
}
QF_BUILTIN(F_SchedulerResolutionGet) {
    Result_Number(result, Runner_GetSchedulerResolution());
}
QF_BUILTIN(F_SchedulerResolutionSet) {
    result.InitUndefined();
    Runner_SetSchedulerResolution(Arg_GetInt32(args, 0));
}
// Whether a sphere of the room lies inside the current view's frustum: not when it is wholly on
// the outer side of one of its six planes.
QF_BUILTIN(F_SphereIsVisible) {
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), z = Arg_GetFloat(args, 2);
    const float radius = Arg_GetFloat(args, 3);
    bool visible = true;
    if (const float* planes = GR_GetViewFrustum())
        for (int p = 0; p < 6 && visible; ++p) {
            const float* q = planes + 4 * p;
            if (q[0] * x + q[1] * y + q[2] * z + q[3] < -radius) visible = false;
        }
    result.InitBool(visible);
}
QF_BUILTIN(F_Sleep) {
    result.InitUndefined();
    const std::int32_t ms = Arg_GetInt32(args, 0);
    if (ms <= 0) return;
    Platform_SleepMicros(static_cast<std::int64_t>(std::min(ms, 3000)) * 1000, false);
}

// The 100 names in the order they are registered: the motion built-ins interleaved with the
// place and distance queries, the view test, paths, motion planning, the collision queries, the
// instance built-ins with the position ones among them, rooms and the game with the saved games
// among them, and last the point and rectangle tests.
const char* const kOrder[] = {
    "move_random",
    "place_free",
    "place_empty",
    "place_meeting",
    "place_snapped",
    "move_snap",
    "move_towards_point",
    "move_contact_solid",
    "move_contact_all",
    "move_outside_solid",
    "move_outside_all",
    "move_and_collide",
    "move_bounce_solid",
    "move_bounce_all",
    "move_wrap",
    "motion_set",
    "motion_add",
    "distance_to_point",
    "distance_to_object",
    "sphere_is_visible",
    "path_start",
    "path_end",
    "mp_linear_step",
    "mp_linear_path",
    "mp_linear_step_object",
    "mp_linear_path_object",
    "mp_potential_settings",
    "mp_potential_step",
    "mp_potential_path",
    "mp_potential_step_object",
    "mp_potential_path_object",
    "mp_grid_create",
    "mp_grid_destroy",
    "mp_grid_clear_all",
    "mp_grid_clear_cell",
    "mp_grid_clear_rectangle",
    "mp_grid_add_cell",
    "mp_grid_get_cell",
    "mp_grid_add_rectangle",
    "mp_grid_add_instances",
    "mp_grid_path",
    "mp_grid_draw",
    "mp_grid_to_ds_grid",
    "collision_point",
    "collision_point_list",
    "collision_rectangle",
    "collision_rectangle_list",
    "collision_circle",
    "collision_circle_list",
    "collision_ellipse",
    "collision_ellipse_list",
    "collision_line",
    "collision_line_list",
    "instance_find",
    "instance_exists",
    "instance_number",
    "instance_position",
    "instance_position_list",
    "instance_nearest",
    "instance_furthest",
    "instance_place",
    "instance_place_list",
    "instance_create_depth",
    "instance_create_layer",
    "instance_copy",
    "instance_change",
    "instance_destroy",
    "position_empty",
    "position_meeting",
    "position_destroy",
    "position_change",
    "instance_id_get",
    "instance_deactivate_all",
    "instance_deactivate_object",
    "instance_deactivate_region",
    "instance_activate_all",
    "instance_activate_object",
    "instance_activate_region",
    "room_goto",
    "room_goto_previous",
    "room_goto_next",
    "room_previous",
    "room_next",
    "room_restart",
    "game_end",
    "game_restart",
    "game_load",
    "game_save",
    "game_save_buffer",
    "game_load_buffer",
    "game_change",
    "sleep",
    "scheduler_resolution_set",
    "scheduler_resolution_get",
    "point_in_rectangle",
    "point_in_triangle",
    "point_in_circle",
    "rectangle_in_rectangle",
    "rectangle_in_triangle",
    "rectangle_in_circle",
};

} // namespace
} // namespace function_game

void Function_Game_Register() {
    using namespace function_game;
    Function_AddInOrder(kOrder, sizeof kOrder / sizeof kOrder[0], [](BuiltinRowSink hand) {
        Function_Instance_Register(hand);
        hand("sphere_is_visible", &F_SphereIsVisible, 4);
        hand("room_goto", &F_RoomGoto, 1);
        hand("room_goto_previous", &F_RoomGotoPrevious, 0);
        hand("room_goto_next", &F_RoomGotoNext, 0);
        hand("room_previous", &F_RoomNeighbour<-1>, 1);
        hand("room_next", &F_RoomNeighbour<1>, 1);
        hand("room_restart", &F_RoomRestart, 0);
        hand("game_end", &F_GameEnd, -1);
        hand("game_restart", &F_GameRestart, 0);
        hand("game_change", &F_GameChange, 2);
        hand("sleep", &F_Sleep, 1);
        hand("scheduler_resolution_set", &F_SchedulerResolutionSet, 1);
        hand("scheduler_resolution_get", &F_SchedulerResolutionGet, 0);
        Function_GameSave_Register(hand);
    });
}
