/*
 * Keeps the table of audio groups and moves each through unloaded, loading, loaded and unloading.
 * ZDAL_GroupLoad starts a thread that prepares the sounds and ZDAL_GroupUnload stops them, but
 * both changes are completed later by AudioGroup_Tick. The host learns the outcome by polling two
 * queues, one of loaded group ids and one of data blocks that are no longer in use. The loader
 * thread signals through an atomic flag and leaves the group's state to the tick.
 */
#include "ZDAL/src/ZDAL_Groups.h"

#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Mixer.h"
#include "ZDAL/src/ZDAL_Voices.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// These numbers go out to the host through ZDAL_GroupGetState and also index kStateText, so the
// two lists must keep the same order.
constexpr int kUnloaded = 0, kLoading = 1, kLoaded = 2, kUnloading = 3;
const char* const kStateText[] = {"Unloaded", "Loading...", "Loaded", "Unloading..."};

// The loader thread holds a raw pointer to its group. The table therefore stores groups by
// unique_ptr, which keeps the address fixed, and the thread must be joined before a group is
// destroyed.
struct AudioGroup {
    int state = kUnloaded;
    std::int32_t id = 0;
    std::atomic<bool> loadDone{false};
    const void* block = nullptr;
    std::string name, fileName;
    ZdalThread loader;
    std::vector<std::int32_t> members;
    GainRamp gain;
};

struct GroupTable {
    std::map<std::int32_t, std::unique_ptr<AudioGroup>> groups;
    std::int32_t nextId = 0;
    std::deque<std::int32_t> loaded;
    // Blocks waiting for ZDAL_GroupPollReleasedData. The groups do not own this memory; they only
    // hand the pointer back.
    std::deque<const void*> released;
};

GroupTable& G() {
    static GroupTable t;
    return t;
}

AudioGroup* Find(std::int32_t id) {
    auto it = G().groups.find(id);
    return it == G().groups.end() ? nullptr : it->second.get();
}

// Entering the loaded state joins the loader, which has already set loadDone by then, and queues
// the id for ZDAL_GroupPollLoaded. Group 0 has no thread at start-up, so its join returns at once.
void SetState(AudioGroup& g, int state) {
    if (g.state == state) return;
    g.state = state;
    ZDAL_Log(kZdalLogTrace, "Audio group %d -> %s\n", g.id, kStateText[state]);
    if (state == kLoaded) {
        g.loader.Join();
        G().loaded.push_back(g.id);
    }
}

void Loader(void* argument) {
    auto* g = static_cast<AudioGroup*>(argument);
    ZDAL_GroupPrepareAssets(g->id);
    // Pairs with the acquire load in AudioGroup_Tick: once the tick sees true, it also sees all
    // that the preparation wrote.
    g->loadDone.store(true, std::memory_order_release);
}

// The group's buffers are freed before the block is queued, since the host may reclaim the memory
// as soon as it polls it. Clearing the pointer keeps a block from being queued twice.
void ReleaseBlock(AudioGroup& g) {
    if (!g.block) return;
    Voices_FreeGroupBuffers(g.id);
    G().released.push_back(g.block);
    g.block = nullptr;
}

int NoGroup() {
    return ZDAL_SetLastError(kZdalNoSuchHandle, "Index did not map to an existing audio group\n");
}
int NullArgument() {
    return ZDAL_SetLastError(kZdalMissingArgument, "A given parameter was nullptr\n");
}

} // namespace

bool AudioGroup_IsLoaded(std::int32_t id) {
    if (id == 0) return true;
    const AudioGroup* g = Find(id);
    return g && g->state == kLoaded;
}

float AudioGroup_GainOf(std::int32_t id) {
    const AudioGroup* g = Find(id);
    return g ? g->gain.current : 1.0f;
}

void AudioGroup_AddMember(std::int32_t groupId, std::int32_t soundId) {
    AudioGroup* g = Find(groupId);
    if (!g) return;
    if (g->state == kLoading || g->state == kLoaded) Voices_PrepareSound(soundId);
    g->members.push_back(soundId);
}

void AudioGroup_Tick() {
    const std::int64_t now = AudioClock_NowNs();
    for (auto& [id, g] : G().groups) {
        GainRamp_Update(&g->gain, now);
        // Group 0 takes part in gain ramps only; it is never loaded or unloaded by the tick.
        if (id == 0) continue;
        if (g->state == kUnloading && ZDAL_GroupIsSilent(id)) {
            ReleaseBlock(*g);
            SetState(*g, kUnloaded);
        } else if (g->state == kLoading && g->loadDone.load(std::memory_order_acquire)) {
            SetState(*g, kLoaded);
        }
    }
}

void AudioGroup_MarkDefaultLoaded() {
    if (AudioGroup* g = Find(0)) {
        Voices_PrepareGroup(0);
        SetState(*g, kLoaded);
    }
}

void AudioGroup_Clear() {
    GroupTable& t = G();
    for (auto& [id, g] : t.groups) {
        // The loader must be finished first, because it still uses the group and its sounds.
        g->loader.Join();
        ReleaseBlock(*g);
        GainRamp_Cancel(&g->gain);
    }
    t.groups.clear();
    // Numbering starts over, so the first group created afterwards is group 0, the default group,
    // again.
    t.nextId = 0;
    t.loaded.clear();
}

// Ids are given out in order of creation, starting at 0. Sounds already assigned to the new id
// become members here; later ones arrive through AudioGroup_AddMember.
int ZDAL_GroupCreate(const char* name, const char* fileName, std::int32_t* id) {
    if (!id) return NullArgument();
    GroupTable& t = G();
    const std::int32_t gid = t.nextId++;
    if (t.groups.count(gid)) return ZDAL_SetLastError(kZdalFailed, "Failed to create audio group\n");
    auto g = std::make_unique<AudioGroup>();
    g->id = gid;
    g->name = name ? name : "";
    g->fileName = fileName ? fileName : "";
    GainRamp_Init(&g->gain, 1.0f);
    g->members = Voices_GroupAssets(gid);
    t.groups.emplace(gid, std::move(g));
    *id = gid;
    return kZdalOk;
}

int ZDAL_GroupGetCount(int* count) {
    if (!count) return NullArgument();
    *count = static_cast<int>(G().groups.size());
    return kZdalOk;
}

// The text belongs to the group and is gone after AudioGroup_Clear. An unknown id gives an empty
// name and still succeeds.
int ZDAL_GroupGetName(std::int32_t id, const char** name) {
    if (!name) return NullArgument();
    const AudioGroup* g = Find(id);
    *name = g ? g->name.c_str() : "";
    return kZdalOk;
}

int ZDAL_GroupGetFileName(std::int32_t id, const char** fileName) {
    if (!fileName) return NullArgument();
    const AudioGroup* g = Find(id);
    *fileName = g ? g->fileName.c_str() : "";
    return kZdalOk;
}

int ZDAL_GroupGetState(std::int32_t id, int* state) {
    if (!state) return NullArgument();
    const AudioGroup* g = Find(id);
    if (!g) return NoGroup();
    *state = g->state;
    return kZdalOk;
}

// There are no steps in between: a group reports 0 until it is loaded, then 100.
int ZDAL_GroupGetLoadProgress(std::int32_t id, double* percent) {
    if (!percent) return NullArgument();
    *percent = AudioGroup_IsLoaded(id) ? 100.0 : 0.0;
    return kZdalOk;
}

int ZDAL_GroupGetNumAssets(std::int32_t id, int* count) {
    if (!count) return NullArgument();
    const AudioGroup* g = Find(id);
    if (!g) return NoGroup();
    *count = static_cast<int>(g->members.size());
    return kZdalOk;
}

// The caller's array must have room for all ids of the group, as no size is passed in.
int ZDAL_GroupGetAssetIds(std::int32_t id, std::int32_t* ids) {
    if (!ids) return NullArgument();
    const std::vector<std::int32_t> found = Voices_GroupAssets(id);
    std::copy(found.begin(), found.end(), ids);
    return kZdalOk;
}

int ZDAL_GroupGetGain(std::int32_t id, float* gain) {
    if (!gain) return NullArgument();
    const AudioGroup* g = Find(id);
    if (!g) return NoGroup();
    *gain = g->gain.current;
    return kZdalOk;
}

int ZDAL_GroupSetGain(std::int32_t id, float gain, int milliseconds) {
    AudioGroup* g = Find(id);
    if (!g) return NoGroup();
    if (!(gain > 0.0f)) gain = 0.0f; // NaN too
    GainRamp_Set(&g->gain, gain, std::max(milliseconds, 0), AudioClock_NowNs());
    return kZdalOk;
}

// Accepts only an unloaded group that has members, so a second call during loading fails.
int ZDAL_GroupLoad(std::int32_t id, const void* block) {
    AudioGroup* g = Find(id);
    if (!g || g->members.empty() || g->state != kUnloaded)
        return ZDAL_SetLastError(kZdalNotAllowed, "Failed to load audio group\n");
    SetState(*g, kLoading);
    g->block = block;
    // Cleared before the thread starts, or the tick could take the flag of an earlier load for the
    // end of this one.
    g->loadDone.store(false, std::memory_order_relaxed);
    g->loader.Join();
    g->loader.Start(Loader, g);
    // Even then the group stays in the loading state until the next AudioGroup_Tick sees loadDone.
    if (!g->loader.Running()) Loader(g); // no thread to be had: the load happens here
    return kZdalOk;
}

// Only asks the sounds to stop. The block is kept until the tick finds the group silent, since a
// sound may still be reading it. Group 0 cannot be unloaded.
int ZDAL_GroupUnload(std::int32_t id) {
    AudioGroup* g = Find(id);
    if (id == 0 || !g || g->state != kLoaded)
        return ZDAL_SetLastError(kZdalNotAllowed, "Failed to unload audio group\n");
    SetState(*g, kUnloading);
    Voices_StopGroup(id);
    return kZdalOk;
}

int ZDAL_GroupStopAll(std::int32_t id) {
    Voices_StopGroup(id);
    return kZdalOk;
}

int ZDAL_GroupPollLoaded(std::int32_t* id) {
    if (!id) return NullArgument();
    auto& q = G().loaded;
    if (q.empty()) return kZdalNothingToReport;
    *id = q.front();
    q.pop_front();
    return kZdalOk;
}

int ZDAL_GroupPollReleasedData(const void** block) {
    if (!block) return NullArgument();
    auto& q = G().released;
    if (q.empty()) return kZdalNothingToReport;
    *block = q.front();
    q.pop_front();
    return kZdalOk;
}

// During a load this runs on the loader thread, or on the caller's when no thread could be
// started.
void ZDAL_GroupPrepareAssets(std::int32_t id) {
    if (Find(id)) Voices_PrepareGroup(id);
}
