// The rollback game state as bytes: the record of every managed instance of the room, script
// values with shared arrays and structs written once, the combined input and the random state.
// The back ends keep these states per frame, load earlier ones to simulate again and compare them.
//
// Every number is little-endian, nothing is padded. A reference value keeps its whole 64-bit
// payload (s32 index, u32 reference type) so that sprite, data-structure and other asset
// references load unchanged; only instance references are mapped to positions in the id block.
// The reader checks every length against the bytes it has and refuses a damaged state whole,
// before anything in the room changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct RValue;
class CInstance;

// Nesting of arrays and structs that a state may hold; deeper is refused as damaged.
constexpr int kRollbackStateMaxDepth = 256;
constexpr std::uint32_t kRollbackManagedLiveMask = 0x1 | 0x100000; // destroyed or pending destroy

// The managed live instances of the room in play, in the order of the room's instance walk.
std::vector<CInstance*> RollbackState_ManagedInstances();

// Writes the instance count and the instance records; ids receives the id block (count, then the
// id of each saved instance). False when a record could not be written.
bool RollbackState_SaveInstances(std::vector<std::uint8_t>& out, std::vector<std::int32_t>& ids, int* count);
// Reads the instance count and records from the bytes at *at and makes the room's managed
// instances match them; ids is the block given at saving (null or empty: none). False, with the
// room unchanged, when the bytes are damaged; *at moves past the records on success.
bool RollbackState_LoadInstances(const std::uint8_t* data, std::size_t size, std::size_t* at, const std::int32_t* ids,
                                 std::size_t idCount);
// Reads the records into detached instances that belong to no room, for inspection (the state
// summary and the sync-test comparison). The caller frees them with RollbackState_FreeDetached.
bool RollbackState_ReadInstanceList(const std::uint8_t* data, std::size_t size, std::size_t* at,
                                    std::vector<CInstance*>& out);
void RollbackState_FreeDetached(std::vector<CInstance*>& instances);

// One value with an empty context and no self instance (player preferences).
void RollbackState_WriteValue(std::vector<std::uint8_t>& out, const RValue& value);
// Reads into raw storage; false (value undefined) when the bytes are damaged.
bool RollbackState_ReadValue(const std::uint8_t* data, std::size_t size, RValue* value);

// The whole saved game state: frame (u64), room (s32), instances, the previous combined input
// (inputBytes bytes) and the random generator's 72-byte state.
struct RollbackGameHeader {
    std::uint64_t frame = 0;
    std::int32_t room = -1;
};
bool RollbackState_SaveGame(const RollbackGameHeader& header, const std::uint8_t* input, std::size_t inputBytes,
                            std::vector<std::uint8_t>& out, std::vector<std::int32_t>& ids);
// Loads a state saved with the same input size: instances, input (copied to input) and random
// state; header receives frame and room. False, with nothing changed, for a damaged state.
bool RollbackState_LoadGame(const std::uint8_t* data, std::size_t size, const std::int32_t* ids, std::size_t idCount,
                            RollbackGameHeader* header, std::uint8_t* input, std::size_t inputBytes);
