// One frame of a builder-made room drawn by the runner's frame step: 10,000 instances on three
// layers, each drawing one 32 x 32 image of a 256 x 256 texture page in its Draw event, over a
// 256 x 256 tilemap of 16-pixel tiles seen through a 1280 x 720 view; the frame texture blitted
// into the window and swapped. Time per frame, draw calls per frame and tilemap cells visited.
// bench/love/layers draws the same scene in LOVE 11.4 (bench/run_layer_frame.sh runs both).
#include "Files/Script/Script.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Win32/QuillfenM.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"
#include "builder/Tilesets.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 1280, kH = 720;
constexpr int kInstances = 10000;
constexpr int kMapCells = 256, kTile = 16;

std::vector<TexturePageEntry> s_entries; // 64 images of 32 x 32 on one 256 x 256 page

// The sprite's Draw event: one image at the instance's place.
void DrawOneImage(CInstance* self, CInstance*) {
    GR_Texture_DrawItem(&s_entries[std::size_t(self->id & 63)], 0, 0, self->x, self->y, 1, 1, 0, 0xFFFFFF, 1);
}
CompiledFunctionRow s_rows[] = {{"qfl_Object_ob_image_Draw_0", reinterpret_cast<void (*)()>(&DrawOneImage), nullptr}};

void OpenGame() {
    Runner_MarkMainThread();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    *g_RunnerBlock = SharedRunnerBlock_Default();
    g_GameHeader.optionFlags = 0;
    Window_Create(kW, kH);
    GR_D3D_Init(Window_GetHandle(), kW, kH, 0);
    // 1. The data file: one raw 256 x 256 texture page whose entry is the tileset's image (its
    // 16 x 16 grid of 16-pixel tiles, 1 to 64 used); the image object; one room with the tilemap
    // layer at the back and the images on three layers, seen through one 1280 x 720 view.
    static CompiledCodeInfo info{};
    info.functionTable = s_rows;
    info.codeEntryCount = 1;
    Code_SetCompiledCode(&info);
    qfbuild::DataFileWriter w;
    qfbuild::HeaderDesc h;
    h.projectName = "layer_frame";
    h.width = kW;
    h.height = kH;
    h.roomOrder = {0};
    h.lastInstanceId = 100000 + kInstances + 10;
    qfbuild::WriteHeader(w, h);
    std::vector<std::uint32_t> px(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            px[y * 256 + x] = 0xFF000000u | std::uint32_t(x) | std::uint32_t(y) << 8 | std::uint32_t(x ^ y) << 16;
    qfbuild::TexturePageEntryDesc whole;
    const std::int16_t fields[11] = {0, 0, 256, 256, 0, 0, 256, 256, 256, 256, 0};
    std::memcpy(whole.fields, fields, sizeof fields);
    const qfbuild::PageEntryPlaces places = qfbuild::WriteTexturePageEntries(w, {whole});
    qfbuild::TexturePageDesc page;
    page.width = page.height = 256;
    page.blob = qfbuild::RawPageBlob(256, 256, px);
    qfbuild::WriteTexturePages(w, {page});
    qfbuild::TilesetDesc tileset;
    tileset.name = "ts_bench";
    tileset.entry = 0;
    tileset.tileWidth = tileset.tileHeight = kTile;
    tileset.columns = 16;
    tileset.tileCount = 65;
    for (int t = 0; t <= 64; ++t) tileset.tileIds.push_back(std::uint32_t(t));
    qfbuild::WriteTilesets(w, {tileset}, &places);
    qfbuild::ObjectDesc image;
    image.name = "ob_image";
    image.events = {{8, 0, 0}};
    qfbuild::WriteObjects(w, {image}, 17);
    qfbuild::RoomDesc r;
    r.name = "rm_bench";
    r.width = r.height = kMapCells * kTile;
    r.viewsEnabled = true;
    r.views.resize(8);
    r.views[0].visible = true;
    r.views[0].viewW = r.views[0].portW = kW;
    r.views[0].viewH = r.views[0].portH = kH;
    qfbuild::LayerDesc layers[4];
    for (int l = 0; l < 4; ++l) {
        layers[l].name = "layer" + std::to_string(l);
        layers[l].id = l + 1;
        layers[l].depth = 300 - 100 * l;
    }
    layers[0].type = LayerRecord::kTypeTilemap;
    layers[0].tileset = 0;
    layers[0].tilemapWidth = layers[0].tilemapHeight = kMapCells;
    for (int k = 0; k < kMapCells * kMapCells; ++k) layers[0].tileWords.push_back(std::uint32_t(1 + k % 64));
    for (int i = 0; i < kInstances; ++i) {
        qfbuild::RoomInstanceDesc d;
        d.object = 0;
        d.id = 100001 + i;
        d.x = (i * 37) % (kW - 32);
        d.y = (i * 91) % (kH - 32);
        r.instances.push_back(d);
        layers[1 + i % 3].instances.push_back(d.id);
    }
    r.layers.assign(layers, layers + 4);
    qfbuild::WriteRooms(w, {r});
    DataFile_SetImage(w.Finish(true));
    Runner_HeaderPass();
    Runner_ChunkPass(g_DataFile.base, g_DataFile.size);
    // 2. The images are the page's 8 x 8 grid of 32-pixel squares (the page's texture id once read).
    const int pageId = g_DataFileState.texturePageIds.empty() ? -1 : g_DataFileState.texturePageIds[0];
    for (int i = 0; i < 64; ++i) {
        const std::int16_t x = std::int16_t((i % 8) * 32), y = std::int16_t((i / 8) * 32);
        s_entries.push_back({x, y, 32, 32, 0, 0, 32, 32, 32, 32, std::int16_t(pageId)});
    }
    g_Running = true;
    Run_StartGame(false);
}

void Frame(bool finish) {
    GR_BeginFrame();
    Run_FrameStep();
    // The same picture each frame: made and presented all the same, as a frame that changes.
    GLRecorder_Invalidate();
    GR_EndFrame(true);
    if (finish) g_GL.Finish();
}

void LayerFrame(benchmark::State& state) {
    static bool open = false;
    if (!open) {
        OpenGame();
        open = true;
    }
    const bool finish = state.range(0) != 0;
    for (int i = 0; i < 5; ++i) Frame(true); // warm-up: the batch and the ring reach their size
    const std::int64_t draws = g_GLDrawStats.draws;
    std::int64_t frames = 0;
    for (auto _ : state) {
        Frame(finish);
        ++frames;
    }
    if (!Run_Room || Run_Room->active.count != kInstances) state.SkipWithError("the room did not start");
    if (g_TilemapTilesDrawn == 0) state.SkipWithError("the tilemap drew nothing");
    // The frame's draws include the blit of the frame texture into the window (one draw).
    state.counters["draws_per_frame"] = double(g_GLDrawStats.draws - draws) / double(frames);
    state.counters["cells_visited"] = double(g_TilemapCellsVisited);
    state.counters["tiles_drawn"] = double(g_TilemapTilesDrawn);
}
BENCHMARK(LayerFrame)->Arg(1)->Arg(0)->ArgName("finish")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
