// The rollback session, its frame step and its listener (see Rollback_Session.h).
//
// Sections: the stages and the guard; the persistent-reference check; creation, leaving and
// reset; the frame step and the frame advance; the state summary; the listener.
#include "multiplayer/Rollback_Session.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Motion/Motion_Commands.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/Support_Csv.h"
#include "Files/Variable/Variable.h"
#include "Platform/Clock.h"
#include "Platform/MemoryManager.h"
#include "multiplayer/Rollback_Input.h"
#include "multiplayer/Rollback_Services.h"
#include "multiplayer/Rollback_State.h"
#include "multiplayer/Rollback_StateDiff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

// Creates a rollback session, steps it each frame and answers the calls of its back end.
// Rollback_CreateGame picks a back end and registers Rollback_FrameStep, which polls for events,
// hands over the local input and runs Rollback_FrameAdvance; the back end can reach that same
// advance through the listener. Nearly all the state is in g_Rollback, so events, the frame step
// and the script calls see one another's changes at once. The running event must come before any
// frame is simulated. Leaving or a fatal event only requests a reset, which the next frame step
// carries out.
RollbackGlobals g_Rollback;
RollbackStages g_RollbackStages = {Run_GarbageCollectStep, Run_InputStep,        Run_UpdateStep,     Run_DrawStep,
                                   Run_GarbageCollectEnd,  Run_CheckPendingRoom, Platform_TimeMicros};

// Puts the stages back after entries have been replaced. The entries are matched by position, so
// this list and the initialiser of g_RollbackStages must be kept in the same order: the end of the
// collection stands fifth, after the draw stage.
void RollbackStages_Defaults() {
    g_RollbackStages = {Run_GarbageCollectStep, Run_InputStep,        Run_UpdateStep,     Run_DrawStep,
                        Run_GarbageCollectEnd,  Run_CheckPendingRoom, Platform_TimeMicros};
}

namespace rollback_session {

constexpr const char* kBeforeStart = "Managed object can't be changed before the game has started";
constexpr const char* kDuringDraw = "Managed object can't be changed during the draw event";

// Managed objects stay as they are while a stage runs under the guard.
template <typename Stage> void Guarded(const char* reason, Stage&& stage) {
    // The lock is a counter and the reason is saved, so guards may nest: an inner one takes the
    // count from 1 to 2, and on its way out brings back both the 1 and the outer reason.
    // Managed_WritesRefused reads the two together.
    ++Rollback_ManagedObjectLock;
    const char* before = Rollback_ManagedObjectLockReason;
    Rollback_ManagedObjectLockReason = reason;
    stage();
    Rollback_ManagedObjectLockReason = before;
    --Rollback_ManagedObjectLock;
}

// The game logic and the collection run on the rollback random state, drawing on the normal one.
struct RandomSwap {
    // Holds the runner's own random state while the rollback one is installed. Enter and Leave
    // must alternate: a second Enter in a row would save the rollback state here and lose the
    // normal one.
    RandomState normal;
    void Enter() {
        Random_SaveState(&normal);
        Random_RestoreState(&g_Rollback.random);
        g_RandomSeedReadOnly = true;
    }
    void Leave() {
        g_RandomSeedReadOnly = false;
        // The rollback state is saved back before the normal one replaces it, so the numbers drawn
        // by this frame's logic carry on from there in the next Enter. The seed is writable only
        // outside the pair.
        Random_SaveState(&g_Rollback.random);
        Random_RestoreState(&normal);
    }
};

// Rebuilds the command trees only when the value really changes, and after the flag has been set,
// so the rebuild already sees the new value. Repeated calls with the same value cost nothing.
void SetActive(bool on) {
    if (Rollback_Active == on) return;
    Rollback_Active = on;
    if (on)
        Command_RebuildTrees2();
    else
        Command_RebuildTrees();
}

ZDObjectBase* NewParameter();

// Called with true once per session from the frame step, and with false after each room change in
// the frame advance. The parameter and the id 0 are stored in g_Rollback before the event runs, so
// that its handlers can find them there.
void RaiseStartEvent(bool firstStart) {
    ZDObjectBase* param = NewParameter();
    param->SetMemberReal("num_players", g_Rollback.players, 0);
    param->SetMemberReal("player_id", g_Rollback.localPlayer, 0);
    param->SetMemberBool("first_start", firstStart, 0);
    param->SetMemberBool("late_join", g_Rollback.lateJoin, 0);
    g_Rollback.eventId = 0;
    g_Rollback.eventParam = param;
    Event_PerformAll(7, kRollbackStartEvent);
}

// A plain struct for an event's parameter.
ZDObjectBase* NewParameter() {
    ZDObjectBase* param = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue v;
    v.InitObject(param);
    Struct_InitPlain(&v, nullptr, nullptr, 0);
    return param;
}

// The members that the player information gives a player object or the info struct.
void SetPlayerMembers(ZDObjectBase* target, std::int32_t p) {
    // A missing record is normal in local play, where player 1 simply gets the name "local player
    // 1" and none of the other members. In a network session it is reported and the target stays
    // unchanged.
    const auto found = g_Rollback.playerInfo.find(p);
    if (found == g_Rollback.playerInfo.end()) {
        if (g_Rollback.players == 1 || g_Rollback.sessionType == kSessionSyncTest)
            target->SetMemberString("player_name", ("local player " + std::to_string(p)).c_str(), 0);
        else
            Error_Report("Failed to get user info for player_id %d.", p);
        return;
    }
    const PlayerInfo& info = found->second;
    target->SetMemberString("player_name", info.name.c_str(), 0);
    target->SetMemberString("player_avatar_url", info.avatarUrl.c_str(), 0);
    target->SetMemberReal("player_avatar_sprite", info.avatarSprite, 0);
    target->SetMemberString("player_type", info.guest ? "Guest" : "User", 0);
    target->SetMemberString("player_user_id", info.userId.c_str(), 0);
}

bool RoomChangePending() {
    return g_PendingRoom != kRoomNone;
}

// ---- The reference check of persistent instances

class PersistentRefCheck {
public:
    // Collects the ids that a reference may point to. One checker serves all the persistent
    // instances of a pass, so a struct or array that two of them share is walked, and warned
    // about, once.
    explicit PersistentRefCheck(const std::vector<CInstance*>& instances) {
        for (CInstance* i : instances) ids_.insert(i->id);
    }
    void CheckInstance(CInstance* instance) { CheckMembers(instance); }

private:
    void CheckMembers(ZDObjectBase* object) {
        if (!object->m_pMembers) return;
        object->m_pMembers->ForEach([&](std::int32_t slot, RValue* value) {
            if (value->Kind() != VALUE_UNSET) Check(slot, *value);
        });
    }
    void Check(std::int32_t slot, const RValue& v) {
        switch (v.Kind()) {
            case VALUE_ARRAY:
                // The array is marked as visited before its items are walked, which ends the
                // recursion when an array contains itself. Items keep the slot of the variable
                // that holds the array, so a warning about a nested item names that variable.
                if (v.pArray && visited_.insert(v.pArray).second)
                    for (int k = 0; k < v.pArray->length; ++k) Check(slot, v.pArray->items[k]);
                break;
            case VALUE_OBJECT:
                // Structs are followed into their own members, but instances are not: the caller
                // passes in the persistent ones itself, and following the others would spread the
                // check over instances it does not cover.
                if (v.pObject && v.pObject->ObjectKind() != OBJECT_KIND_INSTANCE && visited_.insert(v.pObject).second)
                    CheckMembers(v.pObject);
                break;
            case VALUE_REF: {
                // Only instance references lose their value in the state: others are kept whole.
                const auto type = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32);
                // The reference packs its type in the upper 32 bits and its index in the lower 32:
                // 0x00000004000186A1 splits into type 4 and index 100001. For an instance
                // reference the index is the id looked up in the set.
                const auto index = static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
                if (type == REFTYPE_INSTANCE && !ids_.count(index))
                    g_DebugConsole->Output(
                        "Warning! Object referenced in variable '%s' does not exist in the current room. Likely "
                        "caused by creating the object in a different room. This reference will be replaced with "
                        "'undefined' in Rollback state.\n",
                        Variable_GetSlotName(nullptr, slot));
                break;
            }
            default:
                break;
        }
    }

    std::unordered_set<std::int32_t> ids_;
    std::unordered_set<const void*> visited_;
};

} // namespace rollback_session

using namespace rollback_session;

// Only warns and changes no variable. The walk covers persistent managed instances, while the ids
// allowed are those of all managed instances. It runs on the session's first frame and again after
// every room change.
void Rollback_CheckPersistentReferences() {
    const std::vector<CInstance*> list = RollbackState_ManagedInstances();
    PersistentRefCheck check(list);
    for (CInstance* i : list)
        if (i->m_instanceFlags & kInstancePersistent) check.CheckInstance(i);
}

// ---- Player objects and player information

void Rollback_CreatePlayerObjects() {
    g_OutputConsole->Output("Creating %d player objects in room.\n", static_cast<int>(g_Rollback.playerObjects.size()));
    // An empty player layer name stands for "Instances", the same fallback that the joined event
    // uses. Without a current room there is no layer, which ends in the same report as a name that
    // is not found.
    const char* name = g_Rollback.playerLayer.empty() ? "Instances" : g_Rollback.playerLayer.c_str();
    CLayer* layer = Run_Room ? Layer_FindByName(Run_Room, name) : nullptr;
    if (!layer) {
        Error_Report("Could not get the layer to create players. You should pass layer name to the "
                     "rollback_define_player function or create Instances layer.");
        return;
    }
    // The ids are copied out first because creating a player object writes to playerObjects and
    // runs script events, and those must not disturb a walk over the map.
    std::vector<std::int32_t> ids;
    for (const auto& entry : g_Rollback.playerObjects) ids.push_back(entry.first);
    for (const std::int32_t p : ids) Rollback_CreatePlayerObject(layer, p);
}

void Rollback_CreatePlayerObject(CLayer* layer, std::int32_t p) {
    g_OutputConsole->Output("Creating player object for player %d.\n", p);
    // An index of -1 means that the game makes its player objects itself. The entry in
    // playerObjects then keeps its old value, and no members are set on any instance.
    if (g_Rollback.playerObjectIndex == -1) {
        g_OutputConsole->Output("If player objects are created manually, make sure they are managed or multiplayer "
                                "may not work correctly.\n");
        return;
    }
    if (!Object_Exists(g_Rollback.playerObjectIndex)) {
        g_OutputConsole->Output("Could not find the provided player object: %d.\n", g_Rollback.playerObjectIndex);
        return;
    }
    CInstance* i = Run_Room->CreateInstanceLayer(0, 0, layer, g_Rollback.playerObjectIndex);
    if (!i) return;
    if (!(i->m_instanceFlags & kInstanceManaged))
        Error_Report("Player objects must be managed when running multiplayer games.");
    // The id and all the player members are set before the two events below, so that their code
    // can already read player_id, player_local and player_prefs. Creating the instance alone does
    // not run them here.
    g_Rollback.playerObjects[p] = i->id;
    SetPlayerMembers(i, p);
    i->SetMemberReal("player_id", p, 0);
    i->SetMemberBool("player_local", p == g_Rollback.localPlayer, 0);
    // The member always exists: it is undefined when no preferences were set for this player,
    // otherwise the value decoded from the stored bytes. The local value is released after it has
    // been handed to the instance.
    RValue prefs;
    prefs.InitUndefined();
    const auto record = g_Rollback.prefs.find(p);
    if (record != g_Rollback.prefs.end() && record->second.set)
        RollbackState_ReadValue(record->second.data.data(), record->second.data.size(), &prefs);
    i->SetMemberValue("player_prefs", &prefs, 0);
    prefs.Release();
    Event_Perform(i, i, 14, 0);
    // The flag is set between the two events, so the second one already runs on an instance marked
    // as created.
    i->m_instanceFlags |= kInstanceCreated;
    Event_Perform(i, i, 0, 0);
}

// A player without an information record is skipped; no record is made just to hold a status.
void Rollback_SetPlayerStatus(std::int32_t playerId, const char* status) {
    const auto found = g_Rollback.playerInfo.find(playerId);
    if (found != g_Rollback.playerInfo.end()) found->second.status = status;
}

ZDObjectBase* Rollback_GetPlayerInfo(std::int32_t p) {
    ZDObjectBase* out = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    // Valid ids run from 0 to players - 1. After a reset the count is 0, so every id is out of
    // range. The caller still gets a struct then, one without members.
    if (p < 0 || p >= g_Rollback.players) {
        Error_Report("Info player_id %d is out of range.", p);
        return out;
    }
    SetPlayerMembers(out, p);
    return out;
}

// ---- Creation, leaving and reset

std::string Rollback_GetParameter(const char* key) {
    // The value is all the text after the first equals sign, so "api_env=a=b" yields "a=b". A key
    // that is absent and a key with nothing after the sign both yield an empty string, which
    // callers take as not given.
    const std::size_t keyLength = std::strlen(key);
    for (int i = 1; i < Params_GetCount(); ++i) {
        char* text = Params_Get(i);
        if (!text) continue;
        const char* equals = std::strchr(text, '=');
        std::string value;
        const bool match = equals && std::strncmp(text, key, keyLength) == 0;
        if (match) value = equals + 1;
        // Each parameter text is owned here and freed on every pass. The value has been copied out
        // of it before that, so returning it afterwards is sound.
        MemoryManager_Free(text, false);
        if (match) return value;
    }
    return {};
}

// A player's avatar until a network back end gives one: a new sprite whose one 64 x 64 frame holds a
// disc of radius 32 in the current drawing colour and alpha, on a clear background.
static std::int32_t NewAvatarSprite() {
    constexpr int kSize = 64;
    const std::uint32_t colour = Draw_GetColour() & 0xFFFFFFu;
    const float alpha = std::clamp(Draw_GetAlpha(), 0.0f, 1.0f);
    // The alpha, rounded to a byte, goes in the top eight bits above the 24-bit colour. Alpha 0.5
    // gives 0.5 * 255 + 0.5 = 128, so colour 0x0000FF becomes 0x800000FF.
    const std::uint32_t inside = (static_cast<std::uint32_t>(alpha * 255.0f + 0.5f) << 24) | colour;
    std::vector<std::uint32_t> pixels(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Distances are measured from the pixel's centre to the centre of the image. Pixel (0,
            // 32) gives -31.5 and 0.5, a square sum of 992.5, which is within 1024; the corner (0,
            // 0) gives 1984.5 and stays clear.
            const float dx = static_cast<float>(x) + 0.5f - 32.0f, dy = static_cast<float>(y) + 0.5f - 32.0f;
            if (dx * dx + dy * dy <= 32.0f * 32.0f) pixels[y * kSize + x] = inside;
        }
    const int index = Sprite_New(nullptr);
    CSprite* sprite = index >= 0 ? Sprite_Data(index) : nullptr;
    if (!sprite) return -1;
    sprite->LoadFromBitmap(pixels.data(), kSize, kSize, 0, false, false, false, 0, 0);
    return index;
}

void Rollback_CreateGame(int players, bool syncTest, CInstance* caller) {
    SetActive(true);
    g_Rollback.created = true;
    g_RandomSeedReadOnly = true;
    if (caller && !(caller->m_instanceFlags & kInstanceManaged))
        g_OutputConsole->Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
    if (players < 1 || players > 4)
        Error_Report("rollback_create_game, number of players set to %d but must be in the range 1 to 4.", players);
    g_Rollback.players = players;
    // The sync test wins whatever the player count; without it, one player means single player and
    // any other count means network. So (2, true) is a sync test, (1, false) single player and (2,
    // false) a network session.
    g_Rollback.sessionType = syncTest ? kSessionSyncTest : (players == 1 ? kSessionSinglePlayer : kSessionNetwork);
    // Must come before the back end is made, because the sync test back end is given the record
    // size that Rollback_InputBytesPerPlayer works out from the definition.
    Rollback_DefaultInputDefinition();
    (void)Rollback_GetParameter("game"); // read, not used
    (void)Rollback_GetParameter("track");
    const std::string api = Rollback_GetParameter("api_env"), frontend = Rollback_GetParameter("frontend_env");
    if (!api.empty()) g_Rollback.apiHost = api;
    if (!frontend.empty()) g_Rollback.frontendHost = frontend;
    // Gives the rollback random state its first value, a copy of the current one. The first
    // RandomSwap::Enter installs it, so it has to be filled before a frame step runs.
    Random_SaveState(&g_Rollback.random);
    // Returns before a back end is made, a player is added or the frame step is registered, so
    // this call starts no simulation.
    if (g_Rollback.sessionType == kSessionNetwork) {
        Error_Report("rollback_create_game: multiplayer rollback sessions over a network are not supported by this "
                     "runner.");
        return;
    }
    Backend* b;
    if (g_Rollback.sessionType == kSessionSyncTest) {
        g_OutputConsole->Output("Starting in local synctest mode, all events will fire twice.\n");
        auto made = std::make_unique<SyncTestBackend>(&g_Rollback.listener, "QuillfenGame", players,
                                                      Rollback_InputBytesPerPlayer(), g_Rollback.manualStart,
                                                      g_Rollback.usePlayerPrefs);
        // The plain pointer stays valid after the move below, since moving a unique_ptr passes on
        // ownership and leaves the object where it is.
        b = made.get();
        g_Rollback.backend = std::move(made);
        b->UseRandomInput(g_Rollback.useRandomInput);
        Run_SetRollbackValue2(true);
    } else {
        g_OutputConsole->Output("Starting in single player mode.\n");
        g_Rollback.backend = std::make_unique<SinglePlayerBackend>(&g_Rollback.listener, g_Rollback.manualStart,
                                                                   g_Rollback.usePlayerPrefs);
        b = g_Rollback.backend.get();
    }
    // Hands the frame step to the run loop; Rollback_Reset takes it away again with null pointers.
    Run_SetRollbackValue3(Rollback_FrameStep, &g_Rollback);
    g_Rollback.localPlayer = 0;
    // A sync test plays every player on this machine, so each gets its information and its place
    // in the back end. Single player adds player 0 only.
    const int added = g_Rollback.sessionType == kSessionSyncTest ? players : 1;
    for (int i = 0; i < added; ++i) {
        PlayerInfo& info = g_Rollback.playerInfo[i];
        info = PlayerInfo{};
        info.name = "player " + std::to_string(i);
        info.guest = i != 0;
        info.avatarSprite = NewAvatarSprite();
        std::int32_t handle;
        // The second number counts from 1 while ids count from 0: three players are added as {0,
        // 1}, {1, 2} and {1, 3}. The handle is not kept, as the rest of the code addresses players
        // by their id.
        b->AddPlayer({i == 0 ? 0 : 1, i + 1}, &handle);
        const PlayerPrefsRecord& d = g_Rollback.localDefaultPrefs;
        if (!d.set) continue;
        const auto n = static_cast<std::uint32_t>(d.data.size());
        // Default preferences are given to each player by id in a sync test, but through the local
        // player's call in single player. Without a stored default this is skipped and
        // player_prefs later stays undefined. A result other than 0 is a failure.
        const int r = g_Rollback.sessionType == kSessionSyncTest ? b->SetPlayerPrefs(d.data.data(), n, i)
                                                                 : b->SetLocalPlayerPrefs(d.data.data(), n);
        if (r != 0) Error_Report("rollback_create_game failed to set the default player preferences.");
    }
}

void Rollback_JoinGame() {
    SetActive(true);
    g_Rollback.created = true;
    g_RandomSeedReadOnly = true;
    g_OutputConsole->Output("Warning: rollback games can only be joined through a network session, which this runner "
                            "does not offer.\n");
}

// Only asks for the reset. The call may come from inside a frame step, where a pointer to the back
// end is still in use, so destroying the back end here would leave that step with a dangling
// pointer.
void Rollback_LeaveGame() {
    SetActive(false);
    g_Rollback.resetRequested = true;
    g_Rollback.running = false;
}

void Rollback_StartGame() {
    // Does nothing before a game is created or once it runs, so repeated calls are harmless while
    // the game is running.
    if (g_Rollback.backend && !g_Rollback.running) g_Rollback.backend->StartGame();
}

void Rollback_Reset() {
    g_OutputConsole->Output("Resetting the game state\n");
    // Clears what belongs to one session. The settings made for a game, such as the player object
    // index, its layer and the input definition, are not touched and serve the next one.
    // Rollback_Active is not changed either: Rollback_LeaveGame and the game-ended event clear it
    // themselves.
    g_Rollback.backend.reset();
    g_Rollback.firstFramePending = true;
    g_Rollback.startEventRaised = g_Rollback.created = g_Rollback.resetRequested = false;
    g_Rollback.running = g_Rollback.connected = g_Rollback.lateJoin = false;
    g_Rollback.startDelayUntil = 0;
    g_Rollback.players = 0;
    // -1 means no local player. The frame step then advances without handing over any local input.
    g_Rollback.localPlayer = -1;
    g_Rollback.sessionType = kSessionNone;
    g_Rollback.currentFrame = 0;
    g_Rollback.eventId = 0;
    g_Rollback.eventParam = nullptr;
    g_Rollback.usePlayerPrefs = false;
    g_Rollback.playerObjects.clear();
    g_Rollback.playerInfo.clear();
    g_Rollback.prefs.clear();
    g_Rollback.localDefaultPrefs = PlayerPrefsRecord{};
    g_Rollback.startSeed = 0;
    Run_SetRollbackValue3(nullptr, nullptr);
    Run_SetRollbackValue2(false);
    Rollback_FreeInputBuffers();
    g_RandomSeedReadOnly = false;
}

// ---- The frame step and the frame advance

void Rollback_FrameStep(void*) {
    // The reset runs before the back end's pointer is fetched, at a point where nothing in the
    // step uses it yet. It takes up the whole frame: no stage runs, and nothing is drawn by this
    // step.
    if (g_Rollback.resetRequested) {
        Rollback_Reset();
        return;
    }
    Backend* b = g_Rollback.backend.get();
    if (!b) return;
    RandomSwap random;
    random.Enter();
    g_RollbackStages.garbageCollectStep();
    // Polling can deliver events to OnEvent, which may set the start delay, the running flag or a
    // reset request. That is why these are read after it, and why it runs with the rollback random
    // state installed.
    b->Poll();
    if (g_Rollback.startDelayUntil != 0) {
        // While the start delay lasts, input, update and draw are all left out. This early way out
        // still has to close the collection and swap the random state back, as the normal end of
        // the step does.
        if (g_RollbackStages.nowMicros() < g_Rollback.startDelayUntil) {
            g_RollbackStages.garbageCollectEnd();
            random.Leave();
            return;
        }
        g_Rollback.startDelayUntil = 0;
    }
    g_RollbackStages.inputStep();
    // Before the game runs, the room still updates, but managed objects are locked, no input goes
    // to the back end and the frame count stands still.
    if (!g_Rollback.running) {
        Guarded(kBeforeStart, [] { g_RollbackStages.updateStep(); });
    } else {
        bool go = true;
        if (!g_Rollback.startEventRaised) {
            g_Rollback.startEventRaised = true;
            RaiseStartEvent(true);
            // If the start event asks for another room, the rest of this frame's logic is left
            // out. firstFramePending stays set, so the reference check and the player objects wait
            // for a later step.
            go = !RoomChangePending();
        }
        if (go && g_Rollback.firstFramePending) {
            g_Rollback.firstFramePending = false;
            Rollback_CheckPersistentReferences();
            // Nobody's object is made here for a late joiner. For the others, playerObjects was
            // filled with -1 entries by earlier events, and each key gets its instance now.
            if (!g_Rollback.lateJoin) Rollback_CreatePlayerObjects();
        }
        if (go) {
            if (g_Rollback.localPlayer == -1) {
                Rollback_FrameAdvance();
            } else {
                const std::vector<std::uint8_t>& local = Rollback_CaptureLocalInput();
                // A result other than 0 means that the back end did not take the input. The frame
                // is then not simulated and its number stays the same, but drawing below goes on.
                if (b->AddLocalInput(g_Rollback.localPlayer, local.data(), static_cast<int>(local.size())) == 0)
                    Rollback_FrameAdvance();
            }
        }
    }
    // Drawing uses the normal random state, so however often a machine draws, the rollback numbers
    // do not shift. The swap is made again afterwards for the end of the collection.
    random.Leave();
    Guarded(kDuringDraw, [] { g_RollbackStages.drawStep(); });
    random.Enter();
    g_RollbackStages.garbageCollectEnd();
    random.Leave();
}

// Serves both the live frame and the back end's own calls through the listener's AdvanceFrame, so
// a repeated frame takes the same path as the first time. It returns true only when the back end
// has been told that the frame is complete.
bool Rollback_FrameAdvance() {
    Backend* b = g_Rollback.backend.get();
    if (!b) return false;
    std::vector<std::uint8_t>& in = Rollback_NewCombinedInput();
    std::int32_t flags = 0;
    if (b->SyncInput(in.data(), static_cast<int>(in.size()), &flags) != 0) return false;
    // Input is synced first, then rotated, then the update runs. A failed sync returns before the
    // buffers rotate or the frame is counted.
    Rollback_RotateInputBuffers();
    g_RollbackStages.updateStep();
    // The update may have asked to leave the game. The frame is then given up uncounted, and the
    // back end is not told of it.
    if (g_Rollback.resetRequested) return false;
    if (RoomChangePending()) {
        // The room may change only if the back end agrees to sync on this frame. When it refuses,
        // the pending room is dropped and the frame number does not move, so the script has to ask
        // again when the frame is run once more.
        if (b->SyncOnFrame(1) != 0) {
            g_OutputConsole->Output("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                                    static_cast<long>(g_Rollback.currentFrame), g_PendingRoom);
            g_PendingRoom = kRoomNone;
            return false;
        }
        g_OutputConsole->Output("Success sync_on_frame: %ld, change room to %d.\n",
                                static_cast<long>(g_Rollback.currentFrame), g_PendingRoom);
    }
    ++g_Rollback.currentFrame;
    Run_SetRollbackFrame(g_Rollback.currentFrame);
    Run_SetRollbackValue(b->GetConfirmedFrame());
    if (RoomChangePending()) {
        // By now the frame is already counted. After a real change of room, the references are
        // checked against the new room, the player objects are made there, and only then does the
        // start event run, so its code finds the players.
        if (!g_RollbackStages.checkPendingRoom()) return false;
        Rollback_CheckPersistentReferences();
        Rollback_CreatePlayerObjects();
        RaiseStartEvent(false);
    }
    // Comes last, so any state taken from here on includes the new room's player objects and what
    // the start event did.
    b->AdvanceFrame();
    return true;
}

// ---- The state summary

std::string Rollback_StateSummary(const std::uint8_t* state, std::int32_t size) {
    constexpr std::size_t kRandomBytes = sizeof(RandomState);
    std::string out;
    char text[256];
    // snprintf returns the length it wanted to write, or a negative number on failure. Clamping it
    // to 0 through 255 keeps the append within the buffer's text: a wanted length of 300 appends
    // the 255 characters that are there.
    const auto add = [&out, &text](int n) { out.append(text, static_cast<std::size_t>(std::clamp(n, 0, 255))); };
    const std::size_t bytes = state && size > 0 ? static_cast<std::size_t>(size) : 0;
    const std::vector<std::uint8_t> copy(state, state + bytes);
    std::uint64_t frame = 0;
    std::int32_t room = -1;
    // A state starts with the frame in 8 bytes and the room in 4; the instance list follows from
    // byte 12. A shorter state shows frame 0 and room -1.
    if (bytes >= 12) {
        std::memcpy(&frame, copy.data(), 8);
        std::memcpy(&room, copy.data() + 8, 4);
    }
    out += "** state summary **\n";
    add(std::snprintf(text, sizeof text, "current frame: %d, current room: %d\n", static_cast<int>(frame), room));
    add(std::snprintf(text, sizeof text, "size: %d bytes\n\n", static_cast<int>(bytes)));
    // The state ends with the combined input and the random state, and the size of the input is
    // not stored in it. It is taken from the current buffer, so the summary fits only states of
    // the same player count and input definition.
    const std::size_t inputBytes = Rollback_OldCombinedInput().size();
    const std::size_t tail = inputBytes + kRandomBytes;
    std::vector<CInstance*> instances;
    std::size_t at = 12;
    // The list is read only when there is something between the header and the tail, and the tail
    // is cut off so that the reader cannot run into it. A list that fails to read is shown as no
    // instances.
    if (bytes >= 16 + tail && !RollbackState_ReadInstanceList(copy.data(), bytes - tail, &at, instances))
        instances.clear();
    add(std::snprintf(text, sizeof text, "number of instances: %d\n", static_cast<int>(instances.size())));
    for (CInstance* i : instances)
        add(std::snprintf(text, sizeof text, "- %.200s, x: %4f, y: %4f\n", Object_GetName(i->m_objectIndex),
                          static_cast<double>(i->x), static_cast<double>(i->y)));
    out += "\n";
    RollbackState_FreeDetached(instances);
    if (bytes < 12 + tail) return out;
    out += "\ninput data:\n";
    // The input begins at the state's size less the tail. With two players of 3 bytes each, the
    // six bytes shown lie directly before the random state.
    for (std::size_t k = 0; k < inputBytes; ++k) add(std::snprintf(text, sizeof text, "%02x ", copy[bytes - tail + k]));
    RandomState random;
    // Copied out rather than read in place, since the random state may lie at an unaligned
    // position among the bytes.
    std::memcpy(&random, copy.data() + bytes - kRandomBytes, kRandomBytes);
    out += "\nrandom state:\n";
    add(std::snprintf(text, sizeof text, "seed: %d\nindex: %d\nstate: ", static_cast<int>(random.seed),
                      static_cast<int>(random.index)));
    for (std::uint32_t w : random.words) add(std::snprintf(text, sizeof text, "%04x ", w));
    out += "\n";
    return out;
}

void Rollback_PrintStateSummary(const std::uint8_t* state, std::int32_t size) {
    const std::string summary = Rollback_StateSummary(state, size);
    // Prints in pieces of up to 2000 characters: 4500 characters come out as 2000, 2000 and 500.
    // The text goes through "%s", so a percent sign in an object's name is not taken as a format.
    for (std::size_t at = 0; at < summary.size(); at += 2000)
        g_OutputConsole->Output("%s", summary.substr(at, 2000).c_str());
}

// ---- The listener

namespace rollback_session {

// A reset request: the next frame step resets the session.
void RequestReset() {
    // The running flag falls at once, so when this happens during polling, the rest of that frame
    // step takes the guarded path for a game that has not started.
    g_Rollback.resetRequested = true;
    g_Rollback.running = false;
}

// The text of an event record from byte `from` of the record (its fields, then its payload), to
// the first zero byte or the record's end.
std::string RecordText(const RollbackEvent& event, std::size_t from) {
    // RecordText walks the record as plain bytes, so its offsets hold only without padding: bytes
    // 0 to 11 are the fields and the payload starts at 12. The walk may cross from the fields into
    // the payload.
    static_assert(sizeof(RollbackEvent) == 12 + sizeof event.payload, "the record has no padding");
    const auto* record = reinterpret_cast<const std::uint8_t*>(&event);
    std::string out;
    for (std::size_t k = from; k < sizeof(RollbackEvent) && record[k]; ++k) out += static_cast<char>(record[k]);
    return out;
}

} // namespace rollback_session

// Both blocks come from the memory manager and belong to the back end, which returns them through
// Free. The combined input saved is the old one, the same buffer that LoadGameState fills.
void QFSessionListener::SaveGameState(std::uint8_t** state, std::int32_t* size, std::int32_t** ids,
                                      std::int32_t* idsSize) {
    std::vector<std::uint8_t> bytes;
    std::vector<std::int32_t> block;
    RollbackGameHeader h;
    h.frame = static_cast<std::uint64_t>(g_Rollback.currentFrame);
    h.room = g_RunRoomIndex;
    const std::vector<std::uint8_t>& old = Rollback_OldCombinedInput();
    RollbackState_SaveGame(h, old.data(), old.size(), bytes, block);
    g_Rollback.lastStateInstanceCount = block.empty() ? 0 : block[0];
    // A copy that is refused (reported) is handed over empty.
    *state =
        static_cast<std::uint8_t*>(MemoryManager_Alloc(bytes.size() ? bytes.size() : 1, __FILE__, __LINE__, false));
    *size = *state ? static_cast<std::int32_t>(bytes.size()) : 0;
    if (*size) std::memcpy(*state, bytes.data(), bytes.size());
    *ids = static_cast<std::int32_t*>(MemoryManager_Alloc(block.size() * 4, __FILE__, __LINE__, false));
    *idsSize = *ids ? static_cast<std::int32_t>(block.size() * 4) : 0;
    // The size of the id block is handed over in bytes, and LoadGameState divides it by 4: five
    // entries travel as 20.
    if (*idsSize) std::memcpy(*ids, block.data(), block.size() * 4);
}

void QFSessionListener::LoadGameState(const std::uint8_t* state, std::int32_t size, const std::int32_t* ids,
                                      std::int32_t idsSize) {
    std::vector<std::uint8_t>& old = Rollback_OldCombinedInput();
    RollbackGameHeader h;
    // The saved input is written straight into the old buffer, which must therefore have the size
    // it had when the state was saved. If loading fails, the frame number stays as it was.
    if (!RollbackState_LoadGame(state, static_cast<std::size_t>(size), ids, static_cast<std::size_t>(idsSize / 4), &h,
                                old.data(), old.size()))
        return;
    // Takes the count back to the saved frame. Loading frame 113 while at 120 sets it to 113, and
    // seven successful advances bring it to 120 again.
    g_Rollback.currentFrame = static_cast<std::int64_t>(h.frame);
    Run_SetRollbackFrame(g_Rollback.currentFrame);
}

void QFSessionListener::Free(void* block) {
    MemoryManager_Free(block, false);
}

namespace {
// The bytes in a buffer of their own, packed or unpacked by it, then copied into a block of the
// memory manager for the back end.
bool PackedCopy(const std::uint8_t* bytes, std::int32_t size, bool compress, std::uint8_t** out,
                std::int32_t* outSize) {
    *out = nullptr;
    *outSize = 0;
    // The outputs are cleared before this test, so every failure leaves a null block and size 0
    // with the result false. Null or empty input counts as a failure too.
    if (!bytes || size <= 0) return false;
    Buffer_Standard buffer(size, buffer_fixed, 1);
    if (!buffer.Data()) return false; // refused (reported)
    std::memcpy(buffer.Data(), bytes, static_cast<std::size_t>(size));
    buffer.SetUsedSize(size);
    int made = 0;
    void* result = compress ? buffer.Compress(0, size, &made) : buffer.Decompress(&made);
    // A result of no bytes is a failure, yet its block may exist and has to be freed. From here
    // on, each way out frees the intermediate block, and only the copy goes to the caller.
    if (!result || made <= 0) {
        if (result) MemoryManager_Free(result, false);
        return false;
    }
    *out = static_cast<std::uint8_t*>(MemoryManager_Alloc(static_cast<std::size_t>(made), __FILE__, __LINE__, false));
    if (!*out) { // refused (reported)
        MemoryManager_Free(result, false);
        return false;
    }
    std::memcpy(*out, result, static_cast<std::size_t>(made));
    *outSize = made;
    MemoryManager_Free(result, false);
    return true;
}
} // namespace

bool QFSessionListener::CompressBuffer(const std::uint8_t* bytes, std::int32_t size, std::uint8_t** out,
                                       std::int32_t* outSize) {
    return PackedCopy(bytes, size, true, out, outSize);
}

bool QFSessionListener::DecompressBuffer(const std::uint8_t* bytes, std::int32_t size, std::uint8_t** out,
                                         std::int32_t* outSize) {
    return PackedCopy(bytes, size, false, out, outSize);
}

bool QFSessionListener::ArePlayersReady() {
    if (g_Rollback.running) return true;
    // Only players with an entry in playerObjects hold up the start; with no entries the answer is
    // yes. A player whose information has not arrived yet makes it no.
    for (const auto& [id, object] : g_Rollback.playerObjects) {
        const auto found = g_Rollback.playerInfo.find(id);
        if (found == g_Rollback.playerInfo.end()) return false;
        const CSprite* avatar =
            Sprite_Exists(found->second.avatarSprite) ? Sprite_Data(found->second.avatarSprite) : nullptr;
        // A 1 x 1 sprite counts as an avatar still loading. The ones NewAvatarSprite makes are 64
        // x 64 and pass at once.
        if (!avatar || (avatar->width == 1 && avatar->height == 1)) return false; // not loaded yet
    }
    return true;
}

void QFSessionListener::OnEvent(const RollbackEvent& event) {
    ZDObjectBase* param = NewParameter();
    // Cleared by the running and start delay events, which only change the session. The others go
    // on to the script event at the end, including those that request a reset.
    bool perform = true;
    std::int32_t c = 0; // the third field: the payload's first four bytes
    std::memcpy(&c, event.payload, 4);
    switch (event.type) {
        case kRollbackEventRunning: {
            g_OutputConsole->Output("Game is running! You are player %u.\n",
                                    static_cast<unsigned>(g_Rollback.localPlayer));
            // An entry of -1 marks a player who has no instance yet. The first frame walks these
            // keys to create the objects, so they must be in place before it. A sync test enters
            // every player, not just the local one.
            if (!g_Rollback.lateJoin) g_Rollback.playerObjects[g_Rollback.localPlayer] = -1;
            if (g_Rollback.sessionType == kSessionSyncTest)
                for (int i = 0; i < g_Rollback.players; ++i) g_Rollback.playerObjects[i] = -1;
            // Local sessions get their input buffers here. A network session gets them with the
            // player number event, which brings the player count.
            if (g_Rollback.sessionType == kSessionSyncTest || g_Rollback.sessionType == kSessionSinglePlayer)
                Rollback_AllocateInputBuffers(g_Rollback.players);
            g_Rollback.running = true;
            Run_SetRollbackFrame(g_Rollback.currentFrame);
            if (!g_Rollback.lateJoin) {
                // Seeds from the session's start seed and rewinds the animations of managed
                // instances, so the first frame does not depend on how many steps ran before the
                // start. A late joiner skips both, since it enters a game already under way.
                Random_SetSeedLegacy(g_Rollback.startSeed);
                for (CInstance* i : RollbackState_ManagedInstances()) i->image_index = 0;
            }
            perform = false;
            break;
        }
        case kRollbackEventConnected:
            g_OutputConsole->Output("Connected to player %d.\n", event.a);
            g_Rollback.playerObjects[event.a] = -1;
            param->SetMemberReal("player_id", event.a, 0);
            break;
        case kRollbackEventSynchronizing:
            // Progress is printed for the first count only, as a share of the total: a total of 5
            // prints 20%. A total of 0 prints 0 instead of dividing by it.
            if (event.b == 1)
                g_OutputConsole->Output("Synchronizing with player %d, progress: %d%%\n", event.a,
                                        c != 0 ? 100 / c : 0);
            param->SetMemberReal("player_id", event.a, 0);
            param->SetMemberReal("count", event.b, 0);
            param->SetMemberReal("total", c, 0);
            break;
        case kRollbackEventSynchronized:
            g_OutputConsole->Output("Synchronized with player %d.\n", event.a);
            param->SetMemberReal("player_id", event.a, 0);
            break;
        case kRollbackEventDisconnected: {
            g_OutputConsole->Output("Disconnected from player %u.\n", static_cast<unsigned>(event.a));
            const auto found = g_Rollback.playerObjects.find(event.a);
            if (found != g_Rollback.playerObjects.end()) {
                // The recorded id may be -1 or belong to an instance already gone, so it is looked
                // up before it is destroyed. Erasing the entry then keeps a later room change from
                // creating the player again.
                if (found->second != -1 && Instance_FindById(found->second))
                    Instance_DestroyTarget(nullptr, nullptr, found->second, true, false);
                g_Rollback.playerObjects.erase(found);
                Rollback_SetPlayerStatus(event.a, "DISCONNECTED");
            }
            param->SetMemberReal("player_id", event.a, 0);
            break;
        }
        case kRollbackEventStartDelay: {
            const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
            // Turns the delay from frames into microseconds: 30 frames at 60 per second give
            // 500000. A frame rate of 0 gives no delay, and the next check of the clock lets the
            // game go on.
            const double micros = fps > 0 ? static_cast<double>(event.a) * 1000000.0 / fps : 0.0;
            g_Rollback.startDelayUntil = g_RollbackStages.nowMicros() + static_cast<std::int64_t>(micros);
            perform = false;
            break;
        }
        case kRollbackEventInterrupted:
            g_OutputConsole->Output("Connection to player %u interrupted, timeout: %d\n",
                                    static_cast<unsigned>(event.a), event.b);
            Rollback_SetPlayerStatus(event.a, "INTERRUPTED");
            param->SetMemberReal("player_id", event.a, 0);
            param->SetMemberReal("timeout", event.b, 0);
            break;
        case kRollbackEventResumed:
            g_OutputConsole->Output("Connection to player %u resumed.\n", static_cast<unsigned>(event.a));
            Rollback_SetPlayerStatus(event.a, "RESUMED");
            param->SetMemberReal("player_id", event.a, 0);
            break;
        case kRollbackEventGameFull:
            g_OutputConsole->Output("Game is full!\n");
            RequestReset();
            break;
        case kRollbackEventPlayerNumber:
            g_OutputConsole->Output("Server says you are player %d of total %d players.\n", event.a, event.b);
            Random_SetSeedLegacy(g_Rollback.startSeed);
            g_Rollback.currentFrame = 0;
            // A third field of 0 or more is the frame of a game already running: 240 makes this a
            // late join at frame 240, while -1 leaves a fresh start at frame 0.
            if (c >= 0) {
                g_Rollback.lateJoin = true;
                g_Rollback.currentFrame = c;
            }
            g_Rollback.localPlayer = event.a;
            g_Rollback.players = event.b;
            g_Rollback.connected = true;
            // The settings chosen before the connection are passed on now. Default preferences go
            // along only if the session uses preferences and a default was set.
            if (g_Rollback.backend) {
                g_Rollback.backend->SetFrameDelay(g_Rollback.inputFrameDelay);
                g_Rollback.backend->SetExtraNetworkLatency(g_Rollback.extraLatency);
                const PlayerPrefsRecord& d = g_Rollback.localDefaultPrefs;
                if (g_Rollback.usePlayerPrefs && d.set)
                    g_Rollback.backend->SetLocalPlayerPrefs(d.data.data(), static_cast<std::uint32_t>(d.data.size()));
            }
            Rollback_AllocateInputBuffers(event.b);
            param->SetMemberReal("player_id", event.a, 0);
            param->SetMemberReal("num_players", event.b, 0);
            break;
        case kRollbackEventClientVersion:
            g_OutputConsole->Output("Client version unsupported\n");
            RequestReset();
            break;
        case kRollbackEventProtocolVersion:
            g_OutputConsole->Output("Unsupported protocol version. Error: %s\n", RecordText(event, 5).c_str());
            RequestReset();
            break;
        case kRollbackEventGameEnded:
            g_OutputConsole->Output("The game has ended. Error: %s\n", RecordText(event, 4).c_str());
            // Turns rollback play off as well, which the other events that request a reset do not
            // do.
            SetActive(false);
            RequestReset();
            break;
        case kRollbackEventLatency:
            g_OutputConsole->Output("Latency too high, not allowed to join game.\n");
            RequestReset();
            break;
        case kRollbackEventJoined: {
            g_OutputConsole->Output("Player %d joined the game.\n", event.a);
            const char* name = g_Rollback.playerLayer.empty() ? "Instances" : g_Rollback.playerLayer.c_str();
            CLayer* layer = Run_Room ? Layer_FindByName(Run_Room, name) : nullptr;
            // A player who joins gets an object at once in the current room, without waiting for
            // the next room change. The script event still follows, with a parameter that has no
            // members.
            if (layer)
                Rollback_CreatePlayerObject(layer, event.a);
            else
                Error_Report("Could not get the layer to create players. You should pass layer name to the "
                             "rollback_define_player function or create Instances layer.");
            break;
        }
        case kRollbackEventChat: {
            // One byte more than the payload, so a message that fills it completely still ends in
            // a zero.
            char text[sizeof event.payload + 1];
            std::memcpy(text, event.payload, sizeof event.payload);
            text[sizeof event.payload] = 0;
            if (event.b == -1)
                g_OutputConsole->Output("Received chat message from player %d to everyone: \"%s\".\n", event.a, text);
            else
                g_OutputConsole->Output("Received chat message from player %d to %d: \"%s\".\n", event.a, event.b,
                                        text);
            param->SetMemberString("message", text, 0);
            param->SetMemberReal("from", event.a, 0);
            param->SetMemberReal("to", event.b, 0);
            break;
        }
        case kRollbackEventPrefs: {
            g_OutputConsole->Output("Preferences set for player %d.\n", event.a);
            // The length comes with the event and is clamped before it is used: -1 copies nothing
            // and 1000 copies 800 bytes.
            const std::size_t n = static_cast<std::size_t>(std::clamp(event.b, 0, 800));
            // The bytes are kept for Rollback_CreatePlayerObject, which decodes them again for
            // each new object of this player. If they cannot be decoded now, the event goes out
            // without the preferences member.
            PlayerPrefsRecord& record = g_Rollback.prefs[event.a];
            record.data.assign(event.payload, event.payload + n);
            record.set = true;
            RValue value;
            if (RollbackState_ReadValue(record.data.data(), record.data.size(), &value)) {
                param->SetMemberValue("preferences", &value, 0);
                value.Release();
            }
            param->SetMemberReal("player_id", event.a, 0);
            break;
        }
        default:
            break;
    }
    if (!perform) return;
    // The id and the parameter are stored before the event runs, because its handlers read them
    // from g_Rollback. They stay there until the next event or a reset.
    g_Rollback.eventId = event.type;
    g_Rollback.eventParam = param;
    Event_PerformAll(7, kRollbackSessionEvent);
}

// The dump goes to the file the back end names (in the working directory): the state's summary,
// then its bytes, 32 to a line.
bool QFSessionListener::LogGameState(const char* name, const std::uint8_t* state, std::int32_t size) {
    std::FILE* out = name ? std::fopen(name, "w") : nullptr;
    // The result is false whether or not a file was written. Without a name, or when the file
    // cannot be opened, nothing is written.
    if (!out) return false;
    std::fprintf(out, "--------------------------\n%s\n", Rollback_StateSummary(state, size).c_str());
    for (std::int32_t k = 0; k < size; ++k) std::fprintf(out, k % 32 == 31 ? "%02x \n" : "%02x ", state[k]);
    std::fprintf(out, "\n--------------------------\n");
    std::fclose(out);
    return false;
}

bool QFSessionListener::DiffGameStates(const std::uint8_t* original, std::int32_t originalSize,
                                       const std::uint8_t* rollback, std::int32_t rollbackSize) {
    // The result does not depend on what the comparison finds; true comes back for equal and for
    // different states.
    StateDiff::Compare(original, originalSize, rollback, rollbackSize);
    return true;
}

bool QFSessionListener::AdvanceFrame() {
    return Rollback_FrameAdvance();
}
