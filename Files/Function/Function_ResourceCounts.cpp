// debug_event("ResourceCounts"): how many of each resource a game holds, read from the owning
// tables into the command's result struct (in a fixed member order) and, unless quiet, printed on
// the runner console as each table is counted.
#include "Files/Function/Function_Debug.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Console.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Font/Font_Main.h"
#include "Files/Motion/MotionPlanning.h"
#include "Files/Object/Object_Services.h"
#include "Files/Object/TimeSource.h"
#include "Files/Particle/Particle.h"
#include "Files/Path/Path_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/TimeLine.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Surface_Table.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Variable/InstanceLinks.h"

#include <string>

namespace {
struct Counter {
    ZDObjectBase* out;
    bool quiet;
    std::string totals; // the single counts' console lines, printed after the tables'
    // A table's live count, highest index in use (-1 with none) and allocated size: three members
    // named from `prefix`, and the console line `label` when not quiet.
    void Table(const char* prefix, const char* label, int count, int highest, int size) const {
        const std::string p = prefix;
        out->SetMemberReal((p + "Count").c_str(), count, 0);
        out->SetMemberReal((p + "MaxIndex").c_str(), highest, 0);
        out->SetMemberReal((p + "ArrayAllocatedSize").c_str(), size, 0);
        if (!quiet) g_OutputConsole->Output("%s: %d (Max Index %d Allocated Size %d)\n", label, count, highest, size);
    }
    // A table whose owner answers all three figures in one call.
    void Table(const char* prefix, const char* label, int (*counts)(int* highest, int* size)) const {
        int highest = -1, size = 0;
        const int count = counts(&highest, &size);
        Table(prefix, label, count, highest, size);
    }
    // One count: its member now, its console line "label: count" with the totals.
    void One(const char* member, const char* label, int count) {
        out->SetMemberReal(member, count, 0);
        if (!quiet) totals += std::string(label) + ": " + std::to_string(count) + "\n";
    }
};

int AudioEmitters(int* highest, int* size) {
    // Without a running audio engine there are no emitters (and no warning for asking).
    return !Audio_IsOff() && Audio_State() == 1 ? Audio_EngineGetNumEmitters(highest, size) : 0;
}
} // namespace

void Debug_ResourceCounts(ZDObjectBase* out, bool quiet) {
    if (!out) return;
    Counter c{out, quiet, {}};
    c.Table("list", "DS Lists", DsList_CountLive);
    c.Table("map", "DS Maps", DsMap_CountLive);
    c.Table("queue", "DS Queues", DsQueue_CountLive);
    c.Table("grid", "DS Grids", DsGrid_CountLive);
    c.Table("priority", "DS Priority", DsPriority_CountLive);
    c.Table("stack", "DS Stacks", DsStack_CountLive);
    c.Table("mpGrid", "MPGrids ", MotionGrid_Count);
    c.Table("buffer", "Buffers ", Buffer_FindFirst);
    int highest = -1;
    const int vertexBuffers = VertexBuffer_CountLive(&highest);
    c.Table("vertexBuffer", "VertexBuffers ", vertexBuffers, highest, VertexBuffer_SlotCount());
    int surfaces = 0;
    for (int id = 0; id < Surface_IdLimit(); ++id)
        if (Surface_Exists(id)) ++surfaces;
    c.One("surfaceCount", "Surfaces", surfaces);
    c.Table("audioEmitter", "Audio Emitters ", AudioEmitters);
    c.Table("partSystem", "Particle Systems ", ParticleSystem_Stats);
    c.One("partEmitterCount", "Particle Emitters", g_Particles.emitterCount);
    c.Table("partType", "Particle Types ", ParticleType_Stats);
    c.One("timeSourceCount", "Time Sources", TimeSource_Count());
    c.One("spriteCount", "Sprites", Sprite_Count());
    c.One("pathCount", "Paths", Path_Count());
    c.One("fontCount", "Fonts", Font_Count());
    c.One("roomCount", "Rooms", Room_Count());
    c.One("timelineCount", "Timelines", TimeLine_Count());
    if (Run_Room) {
        int instances = 0;
        Room_ForEachInstance(
            [](CInstance*, void* context) {
                ++*static_cast<int*>(context);
                return true;
            },
            &instances);
        c.One("instanceCount", "Instances", instances);
    }
    if (!quiet) g_OutputConsole->Output("%s", c.totals.c_str());
}
