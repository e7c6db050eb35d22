// The room chunk reader (ROOM) and the room manager's part of the game header: the room order
// and the last used instance and tile ids.
#pragma once

#include <cstdint>
#include <vector>

// Reads the ROOM chunk: its data, its length and the image base (offsets inside are absolute).
bool Room_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);

// Reads the room order from the game header at the offset its format version selects. A count
// whose list would run past the header chunk loads no order and answers false.
bool Room_LoadOrder(const std::uint8_t* header, std::uint32_t length);
int Room_OrderCount();
int Room_OrderAt(int position); // -1 when out of range

void Room_SetLastInstanceId(std::int32_t id);
void Room_SetLastTileId(std::int32_t id);
std::int32_t Room_GetLastInstanceId();
std::int32_t Room_GetLastTileId();

class CRoom;
struct ChunkSpan;

// Fills one asset room (number index of the chunk) from its ROOM entry (the code words of its
// instance records are replaced in the image by code table slots). Lists and records outside the
// chunk's span are reported and skipped.
void Room_LoadEntry(CRoom* room, std::uint8_t* entry, const ChunkSpan& span, std::uint32_t index);
// The asset room of an index; null when out of range or empty.
CRoom* Room_GetAsset(int index);
int Room_CountExisting();
int Room_FindByName(const char* name);
void Room_ListIndices(std::vector<int>& out);
// Replaces the room order (tests and game headers without an order).
void Room_SetOrder(const std::vector<int>& order);

// Rooms made while the game runs (room_add, room_duplicate, room_assign) and their records
// (room_instance_add, room_instance_clear).
int Room_Add();
int Room_Duplicate(int index);
bool Room_Assign(int index, int source);
std::int32_t Room_AddInstanceRecord(CRoom* room, float x, float y, int object);
void Room_ClearInstanceRecords(CRoom* room);
