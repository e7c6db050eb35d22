// A rollback game state on arbitrary bytes: loaded into a room with two managed instances (as the
// sync core loads a saved frame), read as a detached instance list (as the sync test inspects one)
// and as a single value (player preferences). A damaged state is refused; one that loads saves
// again and loads back from that save.
#include "Files/Code/Error.h"
#include "Files/Object/Instance.h"
#include "Files/Sequence/Sequence_Curve.h"
#include "multiplayer/Rollback_State.h"
#include "support/FuzzRuntime.h"
#include "support/ObjectWorld.h"

#include <cstdint>
#include <vector>

namespace {

test_world::ObjectWorld& World() {
    static test_world::ObjectWorld world;
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    test_support::FuzzRuntime_Init();
    g_ErrorSuppress = true;
    test_world::ObjectWorld& world = World();
    world.Load({test_world::Obj("Thing"), test_world::Obj("Other")});
    std::vector<std::int32_t> ids{2};
    for (int k = 0; k < 2; ++k) {
        CInstance* i = world.Add(100001 + k, k);
        i->m_instanceFlags |= kInstanceManaged;
        i->SetMemberReal("hp", 3, 0);
        ids.push_back(i->id);
    }
    std::uint8_t input[2] = {};
    RollbackGameHeader header;
    if (RollbackState_LoadGame(data, size, ids.data(), ids.size(), &header, input, 2)) {
        std::vector<std::uint8_t> again;
        std::vector<std::int32_t> againIds;
        RollbackState_SaveGame(header, input, 2, again, againIds);
        if (!RollbackState_LoadGame(again.data(), again.size(), againIds.data(), againIds.size(), &header, input, 2))
            __builtin_trap();
    }
    std::vector<CInstance*> detached;
    std::size_t at = 12;
    if (size > 12) RollbackState_ReadInstanceList(data, size, &at, detached);
    RollbackState_FreeDetached(detached);
    RValue value;
    if (RollbackState_ReadValue(data, size, &value)) value.Release();
    AnimCurveList_Clear(); // curves that loads put in the runner's list go with the input
    world.End();
    // The instances and values of this input go now, as a running game's collections would take
    // them: left to pile up, every input kept a few kilobytes (and a few table slots) until the
    // collector's table could no longer grow.
    test_support::FuzzRuntime_EndInput();
    return 0;
}
