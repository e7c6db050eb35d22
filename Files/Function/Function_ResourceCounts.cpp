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
    // A table's live count, highest index in use (-1 with none) and allocated size: three members
    // named from `prefix`, and the console line `label` when not quiet.
    void Table(const char* prefix, const char* label, int count, int highest, int size) const {
        const std::string p = prefix;
        out->SetMemberReal((p + "Count").c_str(), count, 0);
        out->SetMemberReal((p + "MaxIndex").c_str(), highest, 0);
        out->SetMemberReal((p + "ArrayAllocatedSize").c_str(), size, 0);
        if (!quiet) g_OutputConsole->Output("%s: %d (Max Index %d Allocated Size %d)\n", label, count, highest, size);
    }
    void One(const char* member, int count) const { out->SetMemberReal(member, count, 0); }
};
} // namespace

void Debug_ResourceCounts(ZDObjectBase* out, bool quiet) {
    if (!out) return;
    const Counter c{out, quiet};
    int highest = -1, size = 0, count = 0;
    count = DsList_CountLive(&highest, &size);
    c.Table("list", "DS Lists", count, highest, size);
    count = DsMap_CountLive(&highest, &size);
    c.Table("map", "DS Maps", count, highest, size);
    count = DsQueue_CountLive(&highest, &size);
    c.Table("queue", "DS Queues", count, highest, size);
    count = DsGrid_CountLive(&highest, &size);
    c.Table("grid", "DS Grids", count, highest, size);
    count = DsPriority_CountLive(&highest, &size);
    c.Table("priority", "DS Priority", count, highest, size);
    count = DsStack_CountLive(&highest, &size);
    c.Table("stack", "DS Stacks", count, highest, size);
    count = MotionGrid_Count(&highest, &size);
    c.Table("mpGrid", "MPGrids ", count, highest, size);
    count = Buffer_FindFirst(&highest, &size);
    c.Table("buffer", "Buffers ", count, highest, size);
    count = VertexBuffer_CountLive(&highest);
    c.Table("vertexBuffer", "VertexBuffers ", count, highest, VertexBuffer_SlotCount());
    int surfaces = 0;
    for (int id = 0; id < Surface_IdLimit(); ++id)
        if (Surface_Exists(id)) ++surfaces;
    c.One("surfaceCount", surfaces);
    // Without a running audio engine there are no emitters (and no warning for asking).
    highest = -1, size = 0;
    count = !Audio_IsOff() && Audio_State() == 1 ? Audio_EngineGetNumEmitters(&highest, &size) : 0;
    c.Table("audioEmitter", "Audio Emitters ", count, highest, size);
    count = ParticleSystem_Stats(&highest, &size);
    c.Table("partSystem", "Particle Systems ", count, highest, size);
    c.One("partEmitterCount", g_Particles.emitterCount);
    count = ParticleType_Stats(&highest, &size);
    c.Table("partType", "Particle Types ", count, highest, size);
    c.One("timeSourceCount", TimeSource_Count());
    c.One("spriteCount", Sprite_Count());
    c.One("pathCount", Path_Count());
    c.One("fontCount", Font_Count());
    c.One("roomCount", Room_Count());
    c.One("timelineCount", TimeLine_Count());
    int instances = 0;
    if (Run_Room)
        Room_ForEachInstance(
            [](CInstance*, void* context) {
                ++*static_cast<int*>(context);
                return true;
            },
            &instances);
    if (Run_Room) c.One("instanceCount", instances);
    if (quiet) return;
    g_OutputConsole->Output("Surfaces: %d\n", surfaces);
    g_OutputConsole->Output("Particle Emitters: %d\n", int(g_Particles.emitterCount));
    g_OutputConsole->Output("Time Sources: %d\n", TimeSource_Count());
    g_OutputConsole->Output("Sprites: %d\n", Sprite_Count());
    g_OutputConsole->Output("Paths: %d\n", Path_Count());
    g_OutputConsole->Output("Fonts: %d\n", Font_Count());
    g_OutputConsole->Output("Rooms: %d\n", Room_Count());
    g_OutputConsole->Output("Timelines: %d\n", TimeLine_Count());
    if (Run_Room) g_OutputConsole->Output("Instances: %d\n", instances);
}
