// The rollback session: the process-wide rollback state, the session with its back end, game
// creation and reset, the rollback frame step that replaces the run loop's stages, the frame
// advance, the managed-object guard around the stages where managed objects must not change, the
// start event, and the session listener through which the back end saves, loads, dumps and
// compares game states and runs frames again.
#pragma once

#include "multiplayer/Rollback_Backend.h"
#include "Files/Support/Support_Random.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CInstance;
class ZDObjectBase;

constexpr int kSessionSinglePlayer = 0, kSessionSyncTest = 1, kSessionNetwork = 2, kSessionNone = 3;
constexpr int kRollbackStartEvent = 77;
constexpr int kRollbackSessionEvent = 78;

struct PlayerInfo {
    std::string name;
    std::string avatarUrl;
    std::int32_t avatarSprite = -1; // -1 until an avatar exists
    std::string status = "JOINED";
    bool guest = false;
    std::string userId;
};

// A player's stored preferences: one value in the state's value encoding.
struct PlayerPrefsRecord {
    std::vector<std::uint8_t> data;
    bool set = false;
};

class QFSessionListener final : public IBackendListener {
public:
    void SaveGameState(std::uint8_t** state, std::int32_t* size, std::int32_t** ids, std::int32_t* idsSize) override;
    void LoadGameState(const std::uint8_t* state, std::int32_t size, const std::int32_t* ids,
                       std::int32_t idsSize) override;
    void Free(void* block) override;
    void OnEvent(const RollbackEvent& event) override;
    bool LogGameState(const char* name, const std::uint8_t* state, std::int32_t size) override;
    bool DiffGameStates(const std::uint8_t* original, std::int32_t originalSize, const std::uint8_t* rollback,
                        std::int32_t rollbackSize) override;
    bool AdvanceFrame() override;
    bool CompressBuffer(const std::uint8_t* bytes, std::int32_t size, std::uint8_t** out,
                        std::int32_t* outSize) override;
    bool DecompressBuffer(const std::uint8_t* bytes, std::int32_t size, std::uint8_t** out,
                          std::int32_t* outSize) override;
    bool ArePlayersReady() override;
};

struct RollbackGlobals {
    bool firstFramePending = true;
    bool startEventRaised = false;
    bool created = false;
    bool resetRequested = false;
    bool running = false;
    bool connected = false;
    bool lateJoin = false;
    std::int64_t startDelayUntil = 0; // microseconds on the stages' clock; 0: none
    int players = 0;
    std::int32_t localPlayer = -1;
    int sessionType = kSessionNone;
    bool useRandomInput = true;
    bool manualStart = false;
    bool usePlayerPrefs = false;
    std::int32_t inputFrameDelay = -1; // -1: not set
    std::int32_t extraLatency = 0;
    std::int64_t currentFrame = 0;
    std::int64_t eventId = 0;
    ZDObjectBase* eventParam = nullptr;
    RandomState random{};
    std::unique_ptr<Backend> backend;
    QFSessionListener listener;
    std::int32_t lastStateInstanceBytes = 0, lastStateInstanceCount = 0;
    std::map<std::int32_t, std::int32_t> playerObjects; // player id -> instance id (-1: none yet)
    std::map<std::int32_t, PlayerInfo> playerInfo;
    std::map<std::int32_t, PlayerPrefsRecord> prefs;
    PlayerPrefsRecord localDefaultPrefs;
    std::uint32_t startSeed = 0;
    std::int32_t playerObjectIndex = -1;
    std::string playerLayer;                // empty: "Instances"
    std::string apiHost = "localhost";      // replaced by the parameter api_env
    std::string frontendHost = "localhost"; // replaced by the parameter frontend_env
};
extern RollbackGlobals g_Rollback;

// The run loop's stages as the frame step runs them; tests replace the draw stage (no window).
struct RollbackStages {
    void (*garbageCollectStep)();
    void (*inputStep)();
    void (*updateStep)();
    void (*drawStep)();
    void (*garbageCollectEnd)();
    bool (*checkPendingRoom)();
    std::int64_t (*nowMicros)(); // the clock of the start delay
};
extern RollbackStages g_RollbackStages;
void RollbackStages_Defaults();

void Rollback_CreateGame(int players, bool syncTest, CInstance* caller);
// The join attempt: a game counts as created and rollback as active, but nothing is made.
void Rollback_JoinGame();
void Rollback_LeaveGame();
void Rollback_StartGame();
void Rollback_FrameStep(void* data);
bool Rollback_FrameAdvance();
void Rollback_Reset();

void Rollback_CreatePlayerObjects();
void Rollback_CreatePlayerObject(class CLayer* layer, std::int32_t playerId);
// The result of rollback_get_info: the player's name, avatar, type and user id.
ZDObjectBase* Rollback_GetPlayerInfo(std::int32_t playerId);
// The status text of a player who has information; nothing for any other.
void Rollback_SetPlayerStatus(std::int32_t playerId, const char* status);

// The reference check of persistent instances: one warning per variable that refers to an
// instance outside the room's managed instances.
void Rollback_CheckPersistentReferences();

// The state summary on the console: frame, room, size, each instance with its object and
// position, the input bytes and the random state. A damaged instance list shows as none.
std::string Rollback_StateSummary(const std::uint8_t* state, std::int32_t size);
void Rollback_PrintStateSummary(const std::uint8_t* state, std::int32_t size);

// The value of the first command-line parameter after the program's own that begins with the key
// and holds "=": the text after its first "="; empty when none does.
std::string Rollback_GetParameter(const char* key);
