// The rollback built-ins that scripts call to configure, create, drive and leave a rollback game,
// and its read-only built-in variables.
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Constructor.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Common.h"
#include "Files/Object/Instance.h"
#include "Files/Variable/Variable.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Services.h"
#include "multiplayer/Rollback_Session.h"
#include "multiplayer/Rollback_State.h"

#include <string>

namespace rollback_builtins {

// The script settings that creation reads; kept here until player objects and preferences exist.
struct Settings {
    bool lateJoinAllowed = false;
    bool displayEvents = true;
};
Settings g_settings;

// True means the caller must return without changing anything; the error has then been reported
// under the given built-in's name. The test is on created, so the refusal begins at creation and
// not only once the game runs.
bool RefusedWhenCreated(const char* name) {
    if (!g_Rollback.created) return false;
    Error_Report("%s must be called before rollback_create_game and rollback_join_game.", name);
    return true;
}

// May give null when the argument resolves to no instance; the callers below test for that and
// then define nothing.
ZDObjectBase* ObjectArgument(RValue* args, int index) {
    return RValue_ResolveInstance(args[index]);
}

// Gives the script a value of object kind with no object behind it, for reads made before the game
// runs. The old content is released first because InitObject sets the value up afresh.
void EmptyStruct(RValue& result) {
    result.Release();
    result.InitObject(nullptr);
}

// The player id of rollback_get_input and rollback_get_info: the argument, else the calling
// instance's "player_id", else player 0 with the message.
std::int32_t PlayerId(CInstance* self, int argc, RValue* args, const char* name) {
    // An explicit argument wins and is passed on as it stands, with no check here that such a
    // player exists.
    if (argc > 0) return Arg_GetInt32(args, 0);
    // Without a calling instance the lookup is skipped and ends in the same message as an instance
    // that lacks the variable.
    const RValue* id = self ? Instance_AsObject(self)->FindMember("player_id") : nullptr;
    if (!id) {
        Error_Report("Could not find player_id on this instance, you need to pass it in to %s().", name);
        return 0;
    }
    // A real is cast directly and any other kind is converted to a real first; both drop the
    // fraction, so 2.9 gives player 2.
    return id->Kind() == VALUE_REAL ? static_cast<std::int32_t>(id->val) : static_cast<std::int32_t>(id->ToReal());
}

// QF_BUILTIN supplies the names the bodies use: result, self, argc and args. This built-in only
// switches the flag on, so repeating it before creation changes nothing.
QF_BUILTIN(F_RollbackUseManualStart) {
    if (!RefusedWhenCreated("rollback_use_manual_start")) g_Rollback.manualStart = true;
}
QF_BUILTIN(F_RollbackUseLateJoin) {
    if (!RefusedWhenCreated("rollback_use_late_join")) g_settings.lateJoinAllowed = true;
}
QF_BUILTIN(F_RollbackChat) {
    // Only a network session has to be connected first; a call in any other session type passes
    // this check.
    if (g_Rollback.sessionType == kSessionNetwork && !g_Rollback.connected) {
        Error_Report("Could not call rollback_chat before fully connected to the game. Try waiting for the "
                     "rollback_game_info event.");
        return;
    }
    if (argc > 0) Arg_GetString(args, 0);
    if (argc > 1) Arg_GetInt32(args, 1);
}
QF_BUILTIN(F_RollbackDefinePlayer) {
    const std::int32_t object = Arg_GetInt32(args, 0);
    // After creation, naming the same object again is still accepted: with object 5 defined, a
    // second call with 5 passes and may change the layer, while 6 is refused.
    if (g_Rollback.created && object != g_Rollback.playerObjectIndex) {
        Error_Report("rollback_define_player must be called before rollback_create_game and rollback_join_game.");
        return;
    }
    // A second argument that is not a string is ignored, and the layer set by an earlier call
    // stays.
    if (argc > 1 && args[1].Kind() == VALUE_STRING) g_Rollback.playerLayer = args[1].GetStringOrEmpty();
    g_Rollback.playerObjectIndex = object;
}

// A preferences value as a record; false when its bytes exceed what a record holds.
bool PrefsRecord(const RValue& value, PlayerPrefsRecord* record) {
    std::vector<std::uint8_t> bytes;
    // The bytes are in the form RollbackState_ReadValue takes back in F_RollbackGetPlayerPrefs, so
    // writer and reader must change together.
    RollbackState_WriteValue(bytes, value);
    // A value of exactly kPlayerPrefsMaxBytes still fits. On failure the record is left untouched,
    // so callers must look at the return value before using it.
    if (bytes.size() > kPlayerPrefsMaxBytes) return false;
    record->data = std::move(bytes);
    record->set = true;
    return true;
}
QF_BUILTIN(F_RollbackUsePlayerPrefs) {
    if (RefusedWhenCreated("rollback_use_player_prefs")) return;
    // The flag is set before the argument is looked at, so preferences are on even when no default
    // is passed or the default is too large to store.
    g_Rollback.usePlayerPrefs = true;
    if (argc > 0) {
        PlayerPrefsRecord record;
        if (PrefsRecord(args[0], &record)) g_Rollback.localDefaultPrefs = record;
    }
}
QF_BUILTIN(F_RollbackSetPlayerPrefs) {
    if (!g_Rollback.usePlayerPrefs)
        Error_Report("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
    // Preferences may still change between creation and start; once the game runs, the call ends
    // here.
    if (g_Rollback.running) {
        Error_Report("rollback_set_player_prefs has to be called before rollback_start_game.");
        return;
    }
    PlayerPrefsRecord record;
    if (!PrefsRecord(args[0], &record)) {
        Error_Report("rollback_set_player_prefs failed to set the preferences.");
        return;
    }
    // With a backend the bytes go to it, and any nonzero return counts as failure. Before there is
    // one, they become the local default that F_RollbackGetPlayerPrefs can read back.
    if (g_Rollback.backend) {
        if (g_Rollback.backend->SetLocalPlayerPrefs(record.data.data(), static_cast<std::uint32_t>(record.data.size())))
            Error_Report("rollback_set_player_prefs failed to set the preferences.");
    } else {
        g_Rollback.localDefaultPrefs = record;
    }
}
QF_BUILTIN(F_RollbackGetPlayerPrefs) {
    if (!g_Rollback.usePlayerPrefs)
        Error_Report("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
    const std::int32_t player = argc > 0 ? Arg_GetInt32(args, 0) : g_Rollback.localPlayer;
    // Set before the lookup so that a player without a stored record yields undefined.
    Result_Undefined(result);
    // The local player of a network game not yet connected has only the local defaults.
    const PlayerPrefsRecord* record = nullptr;
    if (player == g_Rollback.localPlayer && g_Rollback.sessionType == kSessionNetwork && !g_Rollback.connected &&
        g_Rollback.localDefaultPrefs.set) {
        record = &g_Rollback.localDefaultPrefs;
    } else {
        // find is used rather than the index operator, which would add an empty record for each
        // unknown player asked about.
        const auto found = g_Rollback.prefs.find(player);
        if (found != g_Rollback.prefs.end()) record = &found->second;
    }
    if (!record || !record->set) return;
    result.Release();
    // The result was released just above, so a failed read must set it up again, or the script
    // would receive a value with no valid content.
    if (!RollbackState_ReadValue(record->data.data(), record->data.size(), &result)) result.InitUndefined();
}
QF_BUILTIN(F_RollbackGetInfo) {
    if (!g_Rollback.running) {
        Error_Report("Do not read player info before the game has started. Call to rollback_get_info().");
        EmptyStruct(result);
        return;
    }
    // The player id is worked out from the arguments and the calling instance before the result is
    // released and overwritten.
    ZDObjectBase* info = Rollback_GetPlayerInfo(PlayerId(self, argc, args, "rollback_get_info"));
    result.Release();
    result.InitObject(info);
}
QF_BUILTIN(F_RollbackDefineInput) {
    if (RefusedWhenCreated("rollback_define_input")) return;
    if (ZDObjectBase* o = ObjectArgument(args, 0)) Rollback_DefineInput(o);
}
QF_BUILTIN(F_RollbackDefineMockInput) {
    if (RefusedWhenCreated("rollback_define_mock_input")) return;
    const std::int32_t player = static_cast<std::int32_t>(args[0].ToReal());
    // With the player alone nothing is defined; the input object has to come as the second
    // argument.
    if (argc > 1)
        if (ZDObjectBase* o = ObjectArgument(args, 1)) Rollback_DefineMockInput(player, o);
}
QF_BUILTIN(F_RollbackDefineInputFrameDelay) {
    // The value is stored in any case and also handed to a backend that already exists, so the
    // call works both before and after creation. The latency and random input built-ins follow the
    // same pattern.
    g_Rollback.inputFrameDelay = Arg_GetInt32(args, 0);
    if (g_Rollback.backend) g_Rollback.backend->SetFrameDelay(g_Rollback.inputFrameDelay);
}
QF_BUILTIN(F_RollbackDefineExtraNetworkLatency) {
    g_Rollback.extraLatency = Arg_GetInt32(args, 0);
    if (g_Rollback.backend) g_Rollback.backend->SetExtraNetworkLatency(g_Rollback.extraLatency);
}
QF_BUILTIN(F_RollbackCreateGame) {
    const std::int32_t players = Arg_GetInt32(args, 0);
    // Leaving out the second argument means a sync test; a script has to pass false to get the
    // other kind of session.
    const bool syncTest = argc < 2 || Arg_GetBool(args, 1);
    if (argc > 2) Arg_GetString(args, 2);
    Rollback_CreateGame(players, syncTest, self);
}
QF_BUILTIN(F_RollbackJoinGame) {
    Rollback_JoinGame();
    Result_Bool(result, false);
}
QF_BUILTIN(F_RollbackStartGame) {
    Rollback_StartGame();
}
QF_BUILTIN(F_RollbackLeaveGame) {
    Rollback_LeaveGame();
}
QF_BUILTIN(F_RollbackGetInput) {
    // The test is on running, not created: between creation and start the script still gets the
    // error and an empty object.
    if (!g_Rollback.running) {
        Error_Report("Do not read player input before the game has started. Call to rollback_get_input().");
        EmptyStruct(result);
        return;
    }
    const std::int32_t player = PlayerId(self, argc, args, "rollback_get_input");
    // The second argument is true only in a sync test session, so the same call can be answered
    // differently there.
    ZDObjectBase* input = Rollback_GetInput(player, g_Rollback.sessionType == kSessionSyncTest);
    result.Release();
    result.InitObject(input);
}
QF_BUILTIN(F_RollbackUseRandomInput) {
    g_Rollback.useRandomInput = Arg_GetBool(args, 0);
    if (g_Rollback.backend) g_Rollback.backend->UseRandomInput(g_Rollback.useRandomInput);
}
QF_BUILTIN(F_RollbackDisplayEvents) {
    // Called without an argument it switches the display on, which is also the initial setting.
    g_settings.displayEvents = argc < 1 || Arg_GetBool(args, 0);
}
QF_BUILTIN(F_RollbackSyncOnFrame) {
    // A return of 0 from the backend means success and becomes true. Without a backend the call is
    // skipped and the script gets false.
    Result_Bool(result, g_Rollback.backend && g_Rollback.backend->SyncOnFrame(0) == 0);
}

// The getters share one shape: they ignore the instance and the index, fill out and return true.
bool V_CurrentFrame(CInstance*, int, RValue* out) {
    out->InitInt64(g_Rollback.currentFrame);
    return true;
}
bool V_ConfirmedFrame(CInstance*, int, RValue* out) {
    // Without a backend the variable reads -1, which keeps it apart from frame 0.
    out->InitInt64(g_Rollback.backend ? g_Rollback.backend->GetConfirmedFrame() : -1);
    return true;
}
bool V_EventId(CInstance*, int, RValue* out) {
    out->InitInt64(g_Rollback.eventId);
    return true;
}
bool V_EventParam(CInstance*, int, RValue* out) {
    // With no event parameter the script sees a null value, not the object kind with a null
    // pointer that EmptyStruct makes.
    if (g_Rollback.eventParam)
        out->InitObject(g_Rollback.eventParam);
    else
        out->InitNull();
    return true;
}
bool V_GameRunning(CInstance*, int, RValue* out) {
    out->InitBool(g_Rollback.running);
    return true;
}
// The parameter api_env, looked up at every read, wins over the stored host.
bool V_ApiServer(CInstance*, int, RValue* out) {
    // An empty string counts as no parameter, so the stored host is used then. The scheme is put
    // in front of either, so both must be given without one.
    const std::string api = Rollback_GetParameter("api_env");
    RValue_InitString(out, ("https://" + (api.empty() ? g_Rollback.apiHost : api)).c_str());
    return true;
}

} // namespace rollback_builtins

using namespace rollback_builtins;

// Ties the names scripts call to the handlers above. Many handlers repeat their name in error
// messages, so renaming one means changing it in both places.
void Function_Rollback_Register() {
    Function_Add("rollback_use_manual_start", &F_RollbackUseManualStart, 0, false);
    Function_Add("rollback_use_late_join", &F_RollbackUseLateJoin, 0, false);
    Function_Add("rollback_chat", &F_RollbackChat, 2, false);
    Function_Add("rollback_use_player_prefs", &F_RollbackUsePlayerPrefs, 1, false);
    Function_Add("rollback_set_player_prefs", &F_RollbackSetPlayerPrefs, 1, false);
    Function_Add("rollback_get_player_prefs", &F_RollbackGetPlayerPrefs, 1, false);
    Function_Add("rollback_define_player", &F_RollbackDefinePlayer, 1, false);
    Function_Add("rollback_define_input", &F_RollbackDefineInput, 1, false);
    Function_Add("rollback_define_mock_input", &F_RollbackDefineMockInput, 1, false);
    Function_Add("rollback_define_input_frame_delay", &F_RollbackDefineInputFrameDelay, 1, false);
    Function_Add("rollback_define_extra_network_latency", &F_RollbackDefineExtraNetworkLatency, 1, false);
    Function_Add("rollback_create_game", &F_RollbackCreateGame, 1, false);
    Function_Add("rollback_join_game", &F_RollbackJoinGame, 1, false);
    Function_Add("rollback_start_game", &F_RollbackStartGame, 1, false);
    Function_Add("rollback_leave_game", &F_RollbackLeaveGame, 1, false);
    Function_Add("rollback_get_input", &F_RollbackGetInput, 1, false);
    Function_Add("rollback_get_info", &F_RollbackGetInfo, 1, false);
    Function_Add("rollback_use_random_input", &F_RollbackUseRandomInput, 1, false);
    Function_Add("rollback_display_events", &F_RollbackDisplayEvents, 1, false);
    Function_Add("rollback_sync_on_frame", &F_RollbackSyncOnFrame, 1, false);
}

// Separate from the function registration, so both have to be called for scripts to see the whole
// set. Each variable gets a getter and a null last argument, in keeping with their being
// read-only.
void Rollback_RegisterVariables() {
    BuiltinVariable_Add("rollback_current_frame", &V_CurrentFrame, nullptr);
    BuiltinVariable_Add("rollback_confirmed_frame", &V_ConfirmedFrame, nullptr);
    BuiltinVariable_Add("rollback_event_id", &V_EventId, nullptr);
    BuiltinVariable_Add("rollback_event_param", &V_EventParam, nullptr);
    BuiltinVariable_Add("rollback_game_running", &V_GameRunning, nullptr);
    BuiltinVariable_Add("rollback_api_server", &V_ApiServer, nullptr);
}
