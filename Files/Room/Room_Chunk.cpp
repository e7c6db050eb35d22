// The room asset table and its name table, read from the ROOM chunk; the room order and the
// last-id globals of the game header; the room queries.
#include "Files/Room/Room_Chunk.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Object_Services.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// Room asset indices in play order. It is held apart from the asset table, so an index here may
// name an empty slot, and rooms added during the run are not in it.
std::vector<int> g_RoomChunkOrder;
std::int32_t g_RoomChunkLastInstanceId = 0;
std::int32_t g_RoomChunkLastTileId = 0;
// Indexed by room number and owning its rooms. A null slot is a room that could not be read or has
// no entry; it stays in place so that later rooms keep their numbers.
std::vector<CRoom*> g_RoomAssets;
// Runs parallel to g_RoomAssets, so both must grow and shrink together. The table owns these
// copies, apart from the name each CRoom holds.
std::vector<char*> g_RoomNames;

// Gives the byte offset of the order's count; the indices follow four bytes later. Versions 8 and
// 9 share 100, while version 12 gives 120, so its first index is at 124.
std::uint32_t RoomChunk_OrderCountOffset(unsigned version) {
    if (version < 8) return 44;
    if (version < 10) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}

// The fixed part of a room entry; every list and record it leads to lies inside the ROOM chunk.
constexpr std::uint32_t kRoomEntrySize = 100;
// Both sizes cover the last word read from the record: a view's at offset 52 and an instance's at
// 44, each four bytes long.
constexpr std::uint32_t kRoomViewSize = 56;
constexpr std::uint32_t kRoomInstanceSize = 48;

// A list field of the entry: its count and words when the list lies inside the chunk. A list
// that runs past the chunk is reported and read as empty.
bool EntryList(const ChunkSpan& span, const std::uint8_t* entry, int field, const char* what, std::uint32_t room,
               std::uint32_t& count, const std::uint8_t*& words) {
    // Cleared before any test, because callers reuse one pair of variables for several lists and
    // must not see the previous list's count after a failure.
    count = 0;
    words = nullptr;
    // A zero offset means the entry has no such list. It answers false without a report, unlike an
    // offset that leads outside the chunk.
    const std::uint32_t off = DataFile_U32(entry + field);
    if (!off) return false;
    if (span.List(off, count, words)) return true;
    DataFile_ChunkProblem("ROOM", "room %u's %s list at offset %u runs past the chunk", unsigned(room), what,
                          unsigned(off));
    return false;
}
} // namespace

// Replaces the whole asset table. A missing chunk, or one too short for its count, leaves no rooms
// and still answers true; only a room list that overruns the chunk answers false.
bool Room_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    Room_FreeAssets();
    if (!chunk || length < 4) return true;
    const ChunkSpan span(image, chunk, length);
    ChunkView view{chunk, length};
    const std::uint32_t n = view.U32(0);
    // The product is taken in 64 bits: a count of 0x40000000 times four would wrap to 0 in 32 bits
    // and pass the test.
    if (!view.Has(4, std::uint64_t(n) * 4)) {
        DataFile_ChunkProblem("ROOM", "the list of %u rooms runs past the chunk (%u bytes); no rooms", unsigned(n),
                              unsigned(length));
        return false;
    }
    // Both tables get their full size of nulls first, so the skips below leave a hole and do not
    // shift the rooms after it.
    g_RoomAssets.assign(n, nullptr);
    g_RoomNames.assign(n, nullptr);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t off = view.U32(4 + 4 * k);
        if (!off) continue;
        std::uint8_t* entry = span.At(off, kRoomEntrySize);
        if (!entry) {
            DataFile_ChunkProblem("ROOM", "room %u at offset %u lies outside the chunk", unsigned(k), unsigned(off));
            continue;
        }
        // Stopping here leaves this slot and the later ones null; rooms already read are kept and
        // the load still answers true.
        if (!span.Take(1, "ROOM")) break;
        auto* room = new CRoom;
        Room_LoadEntry(room, entry, span, k);
        g_RoomAssets[k] = room;
        const char* name = span.String(DataFile_U32(entry));
        // A missing name is stored as an empty string, so a loaded room has a non-null name entry
        // for Room_FindByName to compare.
        g_RoomNames[k] = MemoryManager_StrDup(name ? name : "");
    }
    return true;
}

// Expects an entry with at least kRoomEntrySize readable bytes, which Room_Load checks. It must
// run once per entry: the instance code words are overwritten with slots, and a second run would
// hand those slots to Code_Add as code numbers.
void Room_LoadEntry(CRoom* room, std::uint8_t* entry, const ChunkSpan& span, std::uint32_t index) {
    // 1. Room data: the entry is the room's data block.
    room->Reset();
    room->layers.ResetMaps();
    // Set after Reset, which nulls it. The room only points into the image here, so the image has
    // to outlive the room.
    room->roomData = entry;
    // 2. Name, caption, size, speed, persistence.
    const char* name = span.String(DataFile_U32(entry));
    const char* caption = span.String(DataFile_U32(entry + 4));
    room->name = MemoryManager_StrDup(name ? name : "");
    room->caption = caption ? MemoryManager_StrDup(caption) : nullptr;
    room->width = DataFile_I32(entry + 8);
    room->height = DataFile_I32(entry + 12);
    room->speed = DataFile_I32(entry + 16);
    room->persistent = DataFile_U32(entry + 20) != 0;
    // 3. Creation code: every build is compiled, so it is a unit of the code table.
    room->creationCodeText = MemoryManager_StrDup("");
    const std::int32_t code = DataFile_I32(entry + 32);
    // -1 marks a room without creation code; the slot then keeps the -1 that Reset gave it.
    if (code != -1) {
        room->creationCodeSlot = Code_Add(code, 0);
        room->creationCode = Code_Get(room->creationCodeSlot);
    }
    // 4. View and clear flags, and the layout version.
    const std::uint32_t word = DataFile_U32(entry + 36);
    // The low bits are flags and the high half is the layout version. The third flag is inverted:
    // 0x00020001 enables views, leaves view backgrounds uncleared, clears the display and gives
    // layout 2.
    room->viewsEnabled = (word & 1) != 0;
    room->clearViewBackgrounds = (word & 2) != 0;
    room->clearDisplay = (word & 4) == 0;
    const int layout = static_cast<std::int16_t>(word >> 16);
    // 5. Physics world.
    if (g_GameHeader.version >= 6) {
        room->usesPhysics = DataFile_U32(entry + 60) != 0;
        room->gravityX = DataFile_FloatToInt32(DataFile_F32(entry + 80));
        room->gravityY = DataFile_FloatToInt32(DataFile_F32(entry + 84));
        room->pixelsToMetres = DataFile_F32(entry + 88);
        if (room->usesPhysics) {
            // Reset leaves the physics world alone, so an earlier one is deleted here before the
            // pointer is overwritten.
            delete room->physicsWorld;
            room->physicsWorld = new CPhysicsWorld(room->pixelsToMetres, DataFile_FloatToInt32(g_GameHeader.gameSpeed));
            room->physicsWorld->SetGravity(static_cast<float>(room->gravityX), static_cast<float>(room->gravityY));
        }
    }
    std::uint32_t count = 0;
    const std::uint8_t* words = nullptr;
    // 6. Old-style backgrounds are not supported.
    if (EntryList(span, entry, 40, "background", index, count, words) && count != 0) Error_Report("Background found");
    // 7. Views: at most eight.
    if (EntryList(span, entry, 44, "view", index, count, words) && span.Take(count < 8 ? count : 8, "ROOM")) {
        // The bound is tested again because count still holds the list's own number, which may be
        // above the eight views a room has.
        for (std::uint32_t v = 0; v < count && v < 8; ++v) {
            const std::uint32_t at = DataFile_U32(words + 4 * v);
            const std::uint8_t* ve = span.At(at, kRoomViewSize);
            if (!ve) {
                // A zero offset is an absent view and is passed over silently. In both cases the
                // view keeps the values Reset gave it.
                if (at) DataFile_ChunkProblem("ROOM", "room %u's view %u lies outside the chunk", unsigned(index), v);
                continue;
            }
            CView* view = room->views[v];
            view->visible = DataFile_U32(ve) != 0;
            view->viewX = static_cast<float>(DataFile_I32(ve + 4));
            view->viewY = static_cast<float>(DataFile_I32(ve + 8));
            view->viewW = static_cast<float>(DataFile_I32(ve + 12));
            view->viewH = static_cast<float>(DataFile_I32(ve + 16));
            view->portX = DataFile_I32(ve + 20);
            view->portY = DataFile_I32(ve + 24);
            view->portW = DataFile_I32(ve + 28);
            view->portH = DataFile_I32(ve + 32);
            view->borderH = DataFile_I32(ve + 36);
            view->borderV = DataFile_I32(ve + 40);
            view->speedH = DataFile_I32(ve + 44);
            view->speedV = DataFile_I32(ve + 48);
            view->followObject = DataFile_I32(ve + 52);
            view->angle = 0;
            // Done last, because the camera is created from the view and needs the position, size
            // and follow fields filled in above.
            view->cameraId = g_CameraManager.CreateFromView(*view)->id;
        }
    }
    // 8. Instance records: their code words become code table slots, written back into the image.
    if (EntryList(span, entry, 48, "instance", index, count, words) && span.Take(count, "ROOM")) {
        if (count == 0) {
            // Writes a zero offset into the entry, so that an empty list later reads the same as
            // an absent one.
            DataFile_PutU32(entry + 48, 0);
        } else {
            // The count is bounded by the chunk; each record must lie inside it too.
            room->instanceRecords.reserve(std::min<std::uint64_t>(count, span.RoomFor(span.begin, kRoomInstanceSize)));
            for (std::uint32_t r = 0; r < count; ++r) {
                std::uint8_t* rec = span.At(DataFile_U32(words + 4 * r), kRoomInstanceSize);
                if (!rec) {
                    DataFile_ChunkProblem("ROOM", "room %u's instance %u lies outside the chunk", unsigned(index),
                                          unsigned(r));
                    // A skipped record leaves no gap, so positions in instanceRecords can differ
                    // from positions in the chunk's list.
                    continue;
                }
                // Offsets 16 and 44 hold the creation and pre-create code. BuildFromAsset passes
                // both words straight to Code_Get, so they must be table slots before any room is
                // built from this one.
                DataFile_PutU32(rec + 16, static_cast<std::uint32_t>(Code_Add(DataFile_I32(rec + 16), 0)));
                DataFile_PutU32(rec + 44, static_cast<std::uint32_t>(Code_Add(DataFile_I32(rec + 44), 0)));
                room->instanceRecords.push_back(rec);
            }
        }
    }
    // 9. Old-style tiles are not supported.
    if (EntryList(span, entry, 52, "tile", index, count, words) && count != 0) Error_Report("Room tiles found\n");
    // 10. Creation order.
    if (layout >= 4 && EntryList(span, entry, 56, "creation order", index, count, words) && span.Take(count, "ROOM"))
        for (std::uint32_t k = 0; k < count; ++k)
            room->AddCreationOrderId(DataFile_I32(words + 4 * k), static_cast<int>(count));
    // Layouts below 2 have no layer list to read; the creation order above needs at least 4.
    if (layout < 2) return;
    // 11. Layers, with their elements (sequence elements among them).
    if (const std::uint32_t layers = DataFile_U32(entry + 92)) Layer_LoadRoomChunk(room, layers, span);
}

// Clears the old order first, so each false answer leaves an empty order. Two bytes are the least
// it accepts, because the version is the second byte.
bool Room_LoadOrder(const std::uint8_t* header, std::uint32_t length) {
    g_RoomChunkOrder.clear();
    if (!header || length < 2) return false;
    const std::uint64_t at = RoomChunk_OrderCountOffset(header[1]);
    if (at + 4 > length) return false;
    // Held in 64 bits so that the end of the list cannot wrap. With version 8 and three rooms the
    // list ends at 100 + 4 + 12, so the header needs at least 116 bytes.
    const std::uint64_t count = DataFile_U32(header + at);
    if (at + 4 + count * 4 > length) return false;
    g_RoomChunkOrder.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) g_RoomChunkOrder.push_back(DataFile_I32(header + at + 4 + i * 4));
    return true;
}

int Room_OrderCount() {
    return int(g_RoomChunkOrder.size());
}
int Room_OrderAt(int position) {
    return position >= 0 && position < int(g_RoomChunkOrder.size()) ? g_RoomChunkOrder[position] : -1;
}
// Takes the indices as given; none is checked against the asset table.
void Room_SetOrder(const std::vector<int>& order) {
    g_RoomChunkOrder = order;
}

// Also moves the live counter, from which new instances take their ids by incrementing it first:
// after 100000 the next one is 100001.
void Room_SetLastInstanceId(std::int32_t id) {
    g_RoomChunkLastInstanceId = id;
    g_InstanceLastId = id;
}
void Room_SetLastTileId(std::int32_t id) {
    g_RoomChunkLastTileId = id;
}
// Reads the live counter, not the loaded value, so ids handed out since the load are counted.
std::int32_t Room_GetLastInstanceId() {
    return g_InstanceLastId;
}
std::int32_t Room_GetLastTileId() {
    return g_RoomChunkLastTileId;
}

YYRoom* Room_Get(int index) {
    return reinterpret_cast<YYRoom*>(Room_GetAsset(index));
}
CRoom* Room_GetAsset(int index) {
    return index >= 0 && index < static_cast<int>(g_RoomAssets.size()) ? g_RoomAssets[index] : nullptr;
}
int Room_Count() {
    return static_cast<int>(g_RoomAssets.size());
}
// Counts filled slots only, whereas Room_Count gives the table size with its holes and so bounds
// the valid indices.
int Room_CountExisting() {
    int n = 0;
    for (CRoom* r : g_RoomAssets) n += r != nullptr;
    return n;
}
bool Room_Exists(int index) {
    return Room_GetAsset(index) != nullptr;
}
// The pointer belongs to the name table and lasts until Room_FreeAssets; adding rooms moves the
// table's pointers but not the text.
const char* Room_GetName(int index) {
    if (!Room_Exists(index) || !g_RoomNames[index]) return "<undefined>";
    return g_RoomNames[index];
}
// Compares case-sensitively from index 0, so of two rooms with the same name the lower index is
// found.
int Room_FindByName(const char* name) {
    if (!name) return -1;
    for (std::size_t k = 0; k < g_RoomAssets.size(); ++k)
        if (g_RoomAssets[k] && g_RoomNames[k] && std::strcmp(g_RoomNames[k], name) == 0) return static_cast<int>(k);
    return -1;
}
// Appends to the list without clearing it; entries the caller already has stay in front.
void Room_ListIndices(std::vector<int>& out) {
    for (std::size_t k = 0; k < g_RoomAssets.size(); ++k)
        if (g_RoomAssets[k]) out.push_back(static_cast<int>(k));
}

// An empty order has no first or last room: -1, which the room start takes as "no room".
int Room_GetFirst() {
    return g_RoomChunkOrder.empty() ? -1 : g_RoomChunkOrder.front();
}
int Room_GetLast() {
    return g_RoomChunkOrder.empty() ? -1 : g_RoomChunkOrder.back();
}
int Room_GetNext(int index) {
    const int n = static_cast<int>(g_RoomChunkOrder.size());
    if (n < 2) return -1;
    // Starts at the last but one, since the last room has no next. Searching backwards matters
    // only for a repeated index: in the order 0, 1, 0, 2 the room after 0 is 2.
    for (int k = n - 2; k >= 0; --k)
        if (g_RoomChunkOrder[k] == index) return g_RoomChunkOrder[k + 1];
    return -1;
}
int Room_GetPrevious(int index) {
    const int n = static_cast<int>(g_RoomChunkOrder.size());
    if (n < 2) return -1;
    // Starts at the second place, since the first room has none before it. In the order 0, 1, 0, 2
    // the room before 0 is 1.
    for (int k = 1; k < n; ++k)
        if (g_RoomChunkOrder[k] == index) return g_RoomChunkOrder[k - 1];
    return -1;
}

// Leaves the room order alone, so Room_Load, which calls this first, does not wipe an order that
// was read before it.
void Room_FreeAssets() {
    for (CRoom* r : g_RoomAssets) delete r;
    g_RoomAssets.clear();
    for (char* n : g_RoomNames) QF_FREE(n);
    g_RoomNames.clear();
}

void Room_FreeAll() {
    // The room in play is forgotten before the rooms are deleted, so that their destructors do not
    // run with Run_Room pointing at a freed room.
    Run_Room = nullptr;
    g_RunRooms.ClearAll();
    Room_FreeAssets();
    g_RoomChunkOrder.clear();
}

// ---------------------------------------------------------------------------------------------
// Rooms made while the game runs.

namespace {
// A room data block with no lists: speed 30, the instance list field pointing at an empty block.
// Null when the block is refused (reported).
std::uint8_t* Room_NewEmptyData() {
    auto* data = static_cast<std::uint8_t*>(QF_ALLOC(108));
    if (!data) return nullptr;
    std::memset(data, 0, 108);
    // The offset is that of the speed field Room_LoadEntry reads, so this block has the same
    // layout as an entry of the chunk.
    DataFile_PutU32(data + 16, 30);
    DataFile_PutU32(data + 48, 92);
    return data;
}

// Takes ownership of the room. The new index is the old table size: with five slots it is 5 and
// the name is __newroom5. The order is not touched, so Room_GetNext answers -1 for it.
int Room_AppendSlot(CRoom* room) {
    const int index = static_cast<int>(g_RoomNames.size());
    char name[64];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    g_RoomNames.push_back(MemoryManager_StrDup(name));
    g_RoomAssets.push_back(room);
    return index;
}
} // namespace

int Room_Add() {
    std::uint8_t* data = Room_NewEmptyData();
    if (!data) return -1; // refused (reported): no room is added
    auto* room = new CRoom;
    room->ownedData = data;
    room->roomData = room->ownedData;
    room->ownsData = true;
    return Room_AppendSlot(room);
}

int Room_Duplicate(int index) {
    CRoom* source = Room_GetAsset(index);
    if (!source) return -1;
    // The copy owns its data header and deep copies of the records: all of them are made first, so
    // that a refused block (reported) adds no room.
    std::uint8_t* data = Room_NewEmptyData();
    std::vector<std::uint8_t*> copies;
    for (const std::uint8_t* rec : source->instanceRecords) {
        // When the data block was refused, no copy is tried and the first record already leads to
        // the clean-up; the test after the loop covers a source without records.
        auto* copy = data ? static_cast<std::uint8_t*>(QF_ALLOC(48)) : nullptr;
        if (!copy) {
            for (std::uint8_t* made : copies) QF_FREE(made);
            QF_FREE(data);
            return -1;
        }
        std::memcpy(copy, rec, 48);
        copies.push_back(copy);
    }
    if (!data) return -1;
    auto* room = new CRoom;
    room->ownsData = true;
    room->ownedData = data;
    DataFile_PutU32(room->ownedData + 16, static_cast<std::uint32_t>(source->speed));
    const int slot = Room_AppendSlot(room);
    // Points the new room at the source's data and records, so the lines that put in its own data
    // and copies must come after it.
    room->BuildFromAsset(source, false, false);
    room->roomData = room->ownedData;
    std::vector<const std::uint8_t*> records(copies.begin(), copies.end());
    // The same blocks go into both lists: ownedRecords decides what is freed, instanceRecords what
    // is read when the room is built.
    room->ownedRecords.insert(room->ownedRecords.end(), copies.begin(), copies.end());
    room->instanceRecords = std::move(records);
    return slot;
}

// Replaces the room object in the slot, so CRoom pointers taken earlier for this index are no
// longer valid. The name table is untouched: the index keeps its name and takes on the source's
// contents.
bool Room_Assign(int index, int source) {
    CRoom* from = Room_GetAsset(source);
    if (!Room_GetAsset(index) || !from) return false;
    auto* room = new CRoom;
    // An asset room holds no live instances: made here they would take the source records' ids,
    // which the source's own instances use when it is played.
    room->BuildFromAsset(from, false, false);
    delete g_RoomAssets[index];
    g_RoomAssets[index] = room;
    return true;
}

std::int32_t Room_AddInstanceRecord(CRoom* room, float x, float y, int object) {
    if (!room) return -1;
    auto* rec = static_cast<std::uint8_t*>(QF_ALLOC(48));
    std::uint8_t* data = room->roomData ? nullptr : Room_NewEmptyData();
    if (!rec || (!room->roomData && !data)) { // refused (reported): no instance is added
        QF_FREE(rec);
        return -1;
    }
    std::memset(rec, 0, 48);
    // Taken only after both allocations succeeded, so a refused instance uses up no id.
    const std::int32_t id = ++g_InstanceLastId;
    // Positions are stored as whole numbers, cut towards zero: 12.7 becomes 12 and -3.5 becomes
    // -3.
    DataFile_PutU32(rec, static_cast<std::uint32_t>(static_cast<std::int32_t>(x)));
    DataFile_PutU32(rec + 4, static_cast<std::uint32_t>(static_cast<std::int32_t>(y)));
    DataFile_PutU32(rec + 8, static_cast<std::uint32_t>(object));
    DataFile_PutU32(rec + 12, static_cast<std::uint32_t>(id));
    DataFile_PutU32(rec + 16, static_cast<std::uint32_t>(Code_Add(-1, 0)));
    const float one = 1;
    // The words at 20, 24 and 28 are read back as floats for the two scales and the image speed,
    // so the bits of 1.0 are copied, not the integer 1.
    std::memcpy(rec + 20, &one, 4);
    std::memcpy(rec + 24, &one, 4);
    std::memcpy(rec + 28, &one, 4);
    // Blend colour and alpha in one word: the low 24 bits give white, and the top byte 255 gives
    // an alpha of 1.
    DataFile_PutU32(rec + 36, 0xFFFFFFFFu);
    DataFile_PutU32(rec + 44, static_cast<std::uint32_t>(Code_Add(-1, 0)));
    room->ownedRecords.push_back(rec);
    room->instanceRecords.push_back(rec);
    if (!room->roomData) {
        room->ownedData = data;
        room->roomData = room->ownedData;
    }
    // Until a room has been built, the first room's stored order is used in place of one collected
    // from its records, so the new id has to be added to it here.
    if (!g_RoomBuiltSinceStart && Room_GetAsset(Room_GetFirst()) == room) room->AddCreationOrderId(id, 0);
    return id;
}

// Frees only the blocks the room owns. Records that lie in the image are just dropped from the
// list.
void Room_ClearInstanceRecords(CRoom* room) {
    if (!room) return;
    for (std::uint8_t* r : room->ownedRecords) QF_FREE(r);
    room->ownedRecords.clear();
    room->instanceRecords.clear();
}
