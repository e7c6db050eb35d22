// The room order and the last-id globals are complete; the ROOM reader is a minimal body that
// accepts the chunk until the room subsystem fills it in.
#include "Files/Room/Room_Chunk.h"

#include "Files/Runner/DataFileImage.h"

#include <vector>

namespace {
std::vector<int> g_RoomChunkOrder;
std::int32_t g_RoomChunkLastInstanceId = 0;
std::int32_t g_RoomChunkLastTileId = 0;

std::uint32_t RoomChunk_OrderCountOffset(unsigned version) {
    if (version < 8) return 44;
    if (version < 10) return 100;
    if (version == 10) return 104;
    if (version == 11) return 112;
    if (version == 12) return 120;
    if (version == 13) return 124;
    return 128;
}
} // namespace

bool Room_Load(std::uint8_t*, std::uint32_t, std::uint8_t*) {
    return true;
}

bool Room_LoadOrder(const std::uint8_t* header, std::uint32_t length) {
    g_RoomChunkOrder.clear();
    if (!header || length < 2) return false;
    const std::uint64_t at = RoomChunk_OrderCountOffset(header[1]);
    if (at + 4 > length) return false;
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

void Room_SetLastInstanceId(std::int32_t id) {
    g_RoomChunkLastInstanceId = id;
}
void Room_SetLastTileId(std::int32_t id) {
    g_RoomChunkLastTileId = id;
}
std::int32_t Room_GetLastInstanceId() {
    return g_RoomChunkLastInstanceId;
}
std::int32_t Room_GetLastTileId() {
    return g_RoomChunkLastTileId;
}
