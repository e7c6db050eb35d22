// The writers of the game's state into debugger replies: values, instances and their variables,
// structs, globals, data-structure windows and edits, the paused and the running state. Every
// handle the debugger sends back is looked up in a live table before it is used.
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/InstanceFlags.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/StackTrace.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Surface_Table.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"

#include "Platform/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>

// Turns the live game into a flat stream of words that a debugger reads in a fixed order, and
// carries edits and watch expressions the other way. Debug_WritePausedState and
// Debug_WriteRunningState put whole replies together from the section writers, with bits of a
// flags word choosing the costly sections. List sections reserve their count with Placeholder and
// fill it in with Patch after the walk, since the number of entries is known only then.
// Debug_WriteValue is the shared encoder for single values. Pending console text, the pending
// error and the watch placeholder live in g_DebugLink between calls.
int g_DebugNamedGlobalsBoundary = 0;

namespace {

// A built-in variable of an instance as its getter gives it (unset when there is no such variable).
void ReadBuiltin(CInstance* i, const char* name, RValue* out) {
    out->InitUnset();
    BuiltinVariable_Get(i, BuiltinVariable_Find(name), ARRAY_NO_INDEX, out);
}

// The body's figures in the record's order; true for the fields sent as u32.
struct PhysicsField {
    const char* name;
    bool word;
};
// The table's order is the order on the wire, so a row moved here moves its field in the instance
// record. The size of 18 has to match the rows: with fewer, the last entries would have a null
// name that still goes to the variable lookup.
constexpr PhysicsField kPhysicsFields[18] = {
    {"phy_active", true},
    {"phy_fixed_rotation", true},
    {"phy_angular_velocity", false},
    {"phy_linear_velocity_x", false},
    {"phy_linear_velocity_y", false},
    {"phy_speed_x", false},
    {"phy_speed_y", false},
    {"phy_position_x", false},
    {"phy_position_y", false},
    {"phy_rotation", false},
    {"phy_bullet", true},
    {"phy_com_x", false},
    {"phy_com_y", false},
    {"phy_dynamic", true},
    {"phy_kinematic", true},
    {"phy_inertia", false},
    {"phy_mass", false},
    {"phy_sleeping", true},
};

// Goes by the class name text, and an object without a class name does not count as a method.
// Debug_WriteStructVariables uses it to leave such objects out of a prototype chain.
bool IsMethodObject(const ZDObjectBase* o) {
    return o->m_pClassName && std::strcmp(o->m_pClassName, "[[Method]]") == 0;
}

// The prototype that every instance shares (the only object of its class).
bool IsInstancePrototype(const ZDObjectBase* o) {
    return o->m_pClassName && std::strcmp(o->m_pClassName, "[[Instance]]") == 0;
}

} // namespace

// The handle is compared as a plain number with the table's pointers and is never dereferenced, so
// an unknown one gives null. A lookup passes over the table up to its capacity, and empty slots
// are skipped.
ZDObjectBase* Debug_FindObject(std::uint64_t handle) {
    if (handle == 0) return nullptr;
    const GCObjectTable& t = g_GCObjectTable;
    for (std::int32_t i = 0; i < t.capacity; ++i)
        if (t.slots[i] && reinterpret_cast<std::uintptr_t>(t.slots[i]) == handle) return t.slots[i];
    return nullptr;
}

// Returns the id of the first hit in the active list's order; depth plays no part when instances
// overlap. Without a room or a hit the answer is -1.
int Debug_InstanceAtPoint(int x, int y) {
    if (!Run_Room) return -1;
    for (CInstance* i = Run_Room->active.first; i; i = i->m_pNext) {
        // Any one of bits 0, 1 and 20 is enough to pass an instance over.
        if (i->m_instanceFlags & 0x100003u) continue;
        if (i->CollidePoint(float(x), float(y), true)) return i->id;
    }
    return -1;
}

// Writes the kind word, then a payload whose layout depends on the kind, so a reader must know the
// kind to find the next field. A real 2.5 is the kind and one F64; an unset or undefined value is
// the kind alone. A new kind with a payload needs its own case here, or only its kind word goes
// out.
void Debug_WriteValue(DbgWriter& out, const RValue& v) {
    out.U32(v.kind);
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            out.F64(v.val);
            break;
        case VALUE_STRING: {
            const char* text = v.pString ? v.GetStringOrEmpty() : nullptr;
            out.String(text);
            break;
        }
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            out.U64(std::uint64_t(v.v64));
            break;
        case VALUE_OBJECT:
            // The address is the same number that Debug_FindObject later matches against the
            // object table. The object kind follows it, and a null object sends 0 for both.
            out.U64(reinterpret_cast<std::uintptr_t>(v.pObject));
            out.S32(v.pObject ? v.pObject->ObjectKind() : 0);
            break;
        case VALUE_INT32:
            out.S32(v.v32);
            break;
        default:
            break;
    }
}

// Unset members are left out and not counted. When the section is off or the object has no
// members, the reserved count is the whole section.
void Debug_WriteVariables(DbgWriter& out, ZDObjectBase* object, bool enabled) {
    const std::size_t count = out.Placeholder();
    if (!enabled || !object || !object->m_pMembers) return;
    std::uint32_t n = 0;
    object->m_pMembers->ForEach([&](std::int32_t slot, RValue* value) {
        if (!value || value->Kind() == VALUE_UNSET) return;
        // Slots below the boundary go out as a bare number, the others as -1 and a name. With a
        // boundary of 500, slot 499 is sent as 499, and slot 500 as -1 followed by its name. While
        // the boundary is still 0, slots from 0 up are all sent by name.
        if (slot < g_DebugNamedGlobalsBoundary) {
            out.S32(slot);
        } else {
            out.S32(-1);
            out.String(Variable_GetSlotName(object, slot));
        }
        Debug_WriteValue(out, *value);
        ++n;
    });
    out.Patch(count, n);
}

// Here members always go by name, without slot numbers. The object's own members come before those
// of its prototypes, so a name present in both is written twice, the nearer one first.
void Debug_WriteStructVariables(DbgWriter& out, ZDObjectBase* object, bool enabled) {
    const std::size_t count = out.Placeholder();
    if (!enabled) return;
    std::uint32_t n = 0;
    // The object, then its prototype chain (bounded: a chain never holds more objects than exist).
    int guard = 0;
    for (ZDObjectBase* o = object; o && guard < 1 << 20; o = o->m_pPrototype, ++guard) {
        // Skipping an object leaves out its members only; the walk still goes on to its prototype.
        if (!o->m_pMembers || IsInstancePrototype(o) || IsMethodObject(o)) continue;
        o->m_pMembers->ForEach([&](std::int32_t slot, RValue* value) {
            if (!value || value->Kind() == VALUE_UNSET) return;
            out.String(Variable_GetSlotName(o, slot));
            if (value->Kind() == VALUE_UNDEFINED) {
                Debug_WriteValue(out, *value);
            } else {
                // An accessor property shows what its getter gives for the listed object.
                RValue read;
                read.InitUndefined();
                // The getter is given the listed object and not the prototype that holds the
                // accessor, so an inherited property is computed from the listed object's own
                // data. The value read is a temporary, released once written.
                ValueHook_ReadThroughAccessor(read, *value, object, ARRAY_NO_INDEX);
                Debug_WriteValue(out, read);
                read.Release();
            }
            ++n;
        });
    }
    out.Patch(count, n);
}

// Works like Debug_WriteVariables, but with numbers counted from VARIABLE_SLOT_BASE, and with
// slots below that base left out.
void Debug_WriteGlobals(DbgWriter& out, bool enabled) {
    const std::size_t count = out.Placeholder();
    if (!enabled || !g_GlobalObject || !g_GlobalObject->m_pMembers) return;
    std::uint32_t n = 0;
    g_GlobalObject->m_pMembers->ForEach([&](std::int32_t slot, RValue* value) {
        if (!value || value->Kind() == VALUE_UNSET || slot < VARIABLE_SLOT_BASE) return;
        // Methods and containers held in globals are dropped from the listing and from the count.
        if (value->Kind() == VALUE_OBJECT && value->pObject &&
            (value->pObject->ObjectKind() == OBJECT_KIND_METHOD ||
             value->pObject->ObjectKind() == OBJECT_KIND_CONTAINER))
            return;
        const char* name = Variable_GetSlotName(g_GlobalObject, slot);
        // A slot at or past the boundary that has no name falls back to its number. Numbers are
        // relative: slot VARIABLE_SLOT_BASE + 7 is sent as 7, where Debug_WriteVariables would
        // send the full slot.
        if (slot >= g_DebugNamedGlobalsBoundary && name) {
            out.S32(-1);
            out.String(name);
        } else {
            out.S32(slot - VARIABLE_SLOT_BASE);
        }
        Debug_WriteValue(out, *value);
        ++n;
    });
    out.Patch(count, n);
}

// The record has no field tags, so the reader relies on position alone. Each branch therefore
// writes the same number and types of words as its alternative: seven for the path, four for the
// timeline. The variable-length parts, two built-in values and the instance's own variables, come
// near the end. Writing can also change the instance, as its bounding box may be recomputed.
void Debug_WriteInstance(DbgWriter& out, CInstance* i) {
    out.U32(std::uint32_t(i->id));
    out.U32(std::uint32_t(i->m_objectIndex));
    for (float f : {i->x, i->y, i->direction, i->friction, i->gravity, i->gravity_direction, i->hspeed, i->vspeed,
                    i->speed, i->xprevious, i->yprevious})
        out.F32(f);
    out.U32(std::uint32_t(i->sprite_index));
    out.F32(i->image_alpha);
    out.F32(i->image_angle);
    out.U32(i->image_blend);
    out.F32(i->GetImageIndex());
    out.U32(std::uint32_t(i->GetImageNumber()));
    out.F32(i->image_speed);
    out.F32(i->image_xscale);
    out.F32(i->image_yscale);
    for (int a = 0; a < kAlarmCount; ++a) out.U32(std::uint32_t(i->GetAlarm(a)));
    const PathAndTimeline* pt = i->m_hasPathTimeline ? i->m_pPathTimeline : nullptr;
    if (pt) {
        out.U32(std::uint32_t(pt->pathIndex));
        out.F32(pt->pathPosition);
        out.F32(pt->pathPositionPrevious);
        out.U32(std::uint32_t(pt->pathEndAction));
        out.F32(pt->pathScale);
        out.F32(pt->pathSpeed);
        out.F32(pt->pathOrientation);
    } else {
        // Without a path the index is all ones, which is -1 as a signed number, and the scale is 1
        // while the other figures are 0.
        out.U32(0xFFFFFFFFu);
        out.F32(0), out.F32(0);
        out.U32(0);
        out.F32(1), out.F32(0), out.F32(0);
    }
    out.F32(i->xstart);
    out.F32(i->ystart);
    out.U32((i->m_instanceFlags & kInstancePersistent) ? 1 : 0);
    out.F32(i->depth);
    out.U32((i->m_instanceFlags & kInstanceVisible) ? 1 : 0);
    out.S32(i->mask_index);
    out.U32((i->m_instanceFlags & kInstanceSolid) ? 1 : 0);
    // This has to come before the four edges are read, as it may change them.
    if (i->m_instanceFlags & 0x8u) i->ComputeBoundingBox();
    out.F32(i->bbox_top);
    out.F32(i->bbox_bottom);
    out.F32(i->bbox_left);
    out.F32(i->bbox_right);
    // The sizes and origins are scaled, so a sprite 32 wide with image_xscale 2 gives 64, and with
    // -1 gives -32. No sprite gives 0 for all four.
    const CSprite* s = i->sprite_index >= 0 ? Sprite_Data(i->sprite_index) : nullptr;
    out.F32(s ? float(s->width) * i->image_xscale : 0.0f);
    out.F32(s ? float(s->height) * i->image_yscale : 0.0f);
    out.F32(s ? float(s->originX) * i->image_xscale : 0.0f);
    out.F32(s ? float(s->originY) * i->image_yscale : 0.0f);
    // Physics through the phy_ getters; a figure that cannot be read, or no body at all, gives 0.
    for (const PhysicsField& f : kPhysicsFields) {
        double v = 0;
        if (i->m_pPhysicsObject) {
            RValue r;
            ReadBuiltin(i, f.name, &r);
            if (r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL) v = r.val;
            r.Release();
        }
        // Going through a 64-bit integer keeps the conversion defined for a negative figure, which
        // a direct cast from double to unsigned does not. A true flag, 1.0, becomes 1.
        if (f.word)
            out.U32(std::uint32_t(std::int64_t(v)));
        else
            out.F32(float(v));
    }
    if (pt) {
        out.U32(std::uint32_t(pt->timelineIndex));
        out.U32((i->m_instanceFlags & kInstanceTimelineRunning) ? 1 : 0);
        out.F32(pt->timelineSpeed);
        out.F32(pt->timelinePosition);
    } else {
        // The running flag lives in the instance's own flags, so it is still read when there is no
        // timeline block; only the index, speed and position are replaced.
        out.U32(0xFFFFFFFFu);
        out.U32((i->m_instanceFlags & kInstanceTimelineRunning) ? 1 : 0);
        out.F32(-1), out.F32(-1);
    }
    out.U32((i->m_instanceFlags & kInstanceTimelineLoops) ? 1 : 0);
    // Both values are written with their kind, so the word count of this part varies with what the
    // getters give.
    for (const char* name : {"layer", "sequence_instance"}) {
        RValue v;
        ReadBuiltin(i, name, &v);
        Debug_WriteValue(out, v);
        v.Release();
    }
    out.U32((i->m_instanceFlags & 0x2000000u) ? 1 : 0);
    // Three states in one word: the first flag gives 2 and wins when both are set, kInstanceExempt
    // alone gives 1, neither gives 0.
    out.U32((i->m_instanceFlags & 0x4000000u) ? 2 : ((i->m_instanceFlags & kInstanceExempt) ? 1 : 0));
    Debug_WriteVariables(out, i, true);
}

// The order is lists, stacks, maps, queues, priorities, grids. It differs from the kind numbers of
// Debug_WriteDataStructure, where 1 is a map and 2 a stack, so a position here must not be used as
// a kind there.
void Debug_WriteDsCounts(DbgWriter& out) {
    out.U32(std::uint32_t(g_DsLists.count));
    out.U32(std::uint32_t(g_DsStacks.count));
    out.U32(std::uint32_t(g_DsMaps.count));
    out.U32(std::uint32_t(g_DsQueues.count));
    out.U32(std::uint32_t(g_DsPriorities.count));
    out.U32(std::uint32_t(g_DsGrids.count));
}

// Sends an id and object index pair for the whole active list, including instances that
// Debug_InstanceAtPoint would pass over.
void Debug_WriteInstanceList(DbgWriter& out, bool enabled) {
    const std::size_t count = out.Placeholder();
    if (!enabled || !Run_Room) return;
    std::uint32_t n = 0;
    for (CInstance* i = Run_Room->active.first; i; i = i->m_pNext, ++n) {
        out.U32(std::uint32_t(i->id));
        out.U32(std::uint32_t(i->m_objectIndex));
    }
    out.Patch(count, n);
}

void Debug_WriteTextureList(DbgWriter& out, bool enabled) {
    // Both counts stand side by side ahead of the two lists, so a reader has them before the first
    // entry. Textures are single ids, surfaces are pairs of surface and texture.
    const std::size_t textures = out.Placeholder(), surfaces = out.Placeholder();
    if (!enabled) return;
    std::uint32_t t = 0, s = 0;
    for (int id = 0; id < GR_Texture_SlotCount(); ++id)
        if (GR_Texture_GetRecord(id)) out.S32(id), ++t;
    for (int id = 0; id < Surface_IdLimit(); ++id)
        if (Surface_Exists(id)) {
            out.S32(id);
            out.S32(Surface_GetTexture(id));
            ++s;
        }
    out.Patch(textures, t);
    out.Patch(surfaces, s);
}

// Sends the pixels of a texture, or of the texture behind a surface. An image that cannot be given
// is answered by a lone -1 in place of the texture id.
void Debug_WriteImage(DbgWriter& out, std::int32_t id, bool isTexture) {
    const int texture = isTexture ? id : (Surface_Exists(id) ? Surface_GetTexture(id) : -1);
    NativeTexture* native = g_GRDeviceObjectsReady && texture >= 0 ? GR_Texture_GetHandle(texture) : nullptr;
    // Only RGBA8 is accepted, because the byte count further down assumes four bytes for each
    // pixel.
    if (!native || native->format != kSurfaceRGBA8 || native->width <= 0 || native->height <= 0) {
        out.S32(-1);
        return;
    }
    // Geometry still waiting in the vertex builder is sent off first, so that the read-back can
    // include it.
    VertexBuilder_Flush();
    const int w = native->width, h = native->height;
    std::uint8_t* pixels = GR_D3D_ReadPixels(native, 0, 0, w, h);
    if (!pixels) {
        out.S32(-1);
        return;
    }
    out.S32(texture);
    // Tells the reader which kind of id was asked for: the surface's id, or -1 when the request
    // named a texture directly.
    out.S32(isTexture ? -1 : id);
    out.U32(std::uint32_t(w));
    out.U32(std::uint32_t(h));
    // The factors are widened before the product, so a large image does not overflow int. A 64 by
    // 32 image gives 8192 bytes.
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    out.U32(std::uint32_t(bytes));
    out.Raw(pixels, bytes);
    // The pixel block belongs to this function once it is returned, and it is freed only after Raw
    // has been given it.
    Mem_Free(pixels);
}

namespace {
// Self or other of a frame: an instance by its id, any other object (or none) as a value.
void WriteFrameObject(DbgWriter& out, CInstance* instance) {
    ZDObjectBase* object = instance ? Instance_AsObject(instance) : nullptr;
    if (object && object->ObjectKind() == OBJECT_KIND_INSTANCE) {
        out.U32(std::uint32_t(instance->id));
        return;
    }
    // All ones in the id's place announces that a value follows; an instance sends its id and
    // nothing more. With no object, that value is an unset one.
    out.U32(0xFFFFFFFFu);
    RValue value;
    if (object)
        value.InitObject(object);
    else
        value.InitUnset();
    Debug_WriteValue(out, value);
}

// A frame's arguments (none when the window lies outside the run's stack).
void WriteArguments(DbgWriter& out, const VMArguments& args) {
    const std::size_t count = args.Inside() ? args.size() : 0;
    out.U32(std::uint32_t(count));
    for (std::size_t k = 0; k < count; ++k) Debug_WriteValue(out, args[k]);
}

// One frame of the call stack: its code, where it stands, self, other, arguments and locals.
void WriteFrameRecord(DbgWriter& out, const VMBuffer* buffer, std::uint32_t offset, CInstance* self, CInstance* other,
                      const VMArguments& args, ZDObjectBase* locals) {
    // The address of the byte code identifies the code, with the offset telling the place in it; a
    // frame without a buffer sends 0.
    out.U64(buffer ? reinterpret_cast<std::uintptr_t>(buffer->code.data()) : 0);
    out.U32(offset);
    WriteFrameObject(out, self);
    WriteFrameObject(out, other);
    WriteArguments(out, args);
    Debug_WriteLocals(out, locals, true);
}

// The script calls inside one run, the most recent caller first (at most 100).
std::uint32_t WriteInnerFrames(DbgWriter& out, const VMContext& c) {
    // The limit of 100 holds for one run, so a stack made of several runs can be longer. The
    // number written is returned for the caller to add to its total.
    std::uint32_t n = 0;
    for (auto f = c.frames.rbegin(); f != c.frames.rend() && n < 100; ++f, ++n)
        WriteFrameRecord(out, f->buffer, f->pc, f->self, f->other, f->ArgsOn(c.stack), f->Locals());
    return n;
}
} // namespace

// Unlike Debug_WriteVariables, this sends slot numbers without names and keeps unset entries,
// which are counted too. A null entry is written as an unset value.
void Debug_WriteLocals(DbgWriter& out, ZDObjectBase* locals, bool enabled) {
    const std::size_t count = out.Placeholder();
    if (!enabled || !locals || !locals->m_pMembers) return;
    std::uint32_t n = 0;
    locals->m_pMembers->ForEach([&](std::int32_t slot, RValue* value) {
        out.S32(slot);
        RValue unset;
        unset.InitUnset();
        Debug_WriteValue(out, value ? *value : unset);
        ++n;
    });
    out.Patch(count, n);
}

// Three answers are possible: all ones when the section is off, two zeros (no arguments, no
// frames) when no run is current, or the current run's arguments followed by a counted list of
// frames. The current position, self, other and locals are not repeated here, since
// Debug_WritePausedState writes them itself.
void Debug_WriteCallStack(DbgWriter& out, bool enabled) {
    if (!enabled) {
        out.U32(0xFFFFFFFFu);
        return;
    }
    VMContext* c = g_VMCurrentContext;
    if (!c) {
        // Compiled code keeps no interpreted frames to describe.
        out.U32(0);
        out.U32(0);
        return;
    }
    WriteArguments(out, c->Args());
    const std::size_t count = out.Placeholder();
    std::uint32_t n = WriteInnerFrames(out, *c);
    // The runs that this one was called from, each with its own script calls.
    for (const VMContext* outer = c->previous; outer; outer = outer->previous) {
        const VMContext& o = *outer;
        WriteFrameRecord(out, o.buffer, o.lastPc, o.self, o.other, o.Args(), o.Locals());
        // The one is for the outer run's own record, written just above. With two script calls in
        // the current run and one in a single outer run, the count is 2 + (1 + 1) = 4.
        n += 1 + WriteInnerFrames(out, o);
    }
    out.Patch(count, n);
}

// Sends the full size and then the number of entries the caller is to write, which is also
// returned. A negative start asks for everything and is set to 0, so that callers can index from
// it directly.
int Debug_WriteWindow(DbgWriter& out, int size, int* start) {
    out.U32(std::uint32_t(size));
    int count;
    if (*start < 0) {
        *start = 0;
        // Everything is sent only if it fits: size 30 gives 30 entries, while size 120 gives none,
        // and the reader learns from the size that it has to ask in windows.
        count = size <= 50 ? size : 0;
    } else {
        // With size 120, a start of 0 gives 50 entries and a start of 100 gives the last 20.
        count = std::min(size - *start, 50);
    }
    out.U32(std::uint32_t(count));
    return count;
}

// Sends one window of a structure: size, count, then the entries. A case that finds no structure
// breaks out to the shared ending, which writes all ones where the size or width would stand.
void Debug_WriteDataStructure(DbgWriter& out, std::uint32_t kind, std::uint32_t id, int start) {
    const int index = id > 0x7FFFFFFFu ? -1 : int(id);
    // Held until the function returns, so the size and the entries are read under one lock.
    DsMutex_Guard lock;
    switch (kind) {
        case 0: {
            CDS_List* l = g_DsLists.Get(index);
            if (!l) break;
            const int n = Debug_WriteWindow(out, l->Size(), &start);
            for (int k = 0; k < n; ++k) Debug_WriteValue(out, l->items[start + k]);
            return;
        }
        case 1: {
            CDS_Map* m = g_DsMaps.Get(index);
            if (!m) break;
            const int n = Debug_WriteWindow(out, m->Size(), &start);
            DsMapNode* node = m->First();
            // A map has no positions of its own, so the start is reached by stepping from the
            // first node. Debug_EditDataStructure counts in the same way.
            for (int k = 0; k < start && node; ++k) node = m->Next(node);
            for (int k = 0; k < n; ++k) {
                if (!node) {
                    if (g_DebugConsole)
                        g_DebugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", m->Size(), start,
                                               n);
                    continue;
                }
                Debug_WriteValue(out, node->key);
                Debug_WriteValue(out, node->value);
                node = m->Next(node);
            }
            return;
        }
        case 2: {
            CDS_Stack* s = g_DsStacks.Get(index);
            if (!s) break;
            const int n = Debug_WriteWindow(out, s->Size(), &start);
            // Entries run from the top down: with five items and start 0, the first one sent is
            // items[4].
            for (int k = 0; k < n; ++k) Debug_WriteValue(out, s->items[s->count - 1 - (start + k)]);
            return;
        }
        case 3: {
            CDS_Queue* q = g_DsQueues.Get(index);
            if (!q) break;
            const int n = Debug_WriteWindow(out, q->Size(), &start);
            // The front of the queue is at head, so positions count from there and not from the
            // start of the array.
            for (int k = 0; k < n; ++k) Debug_WriteValue(out, q->items[q->head + start + k]);
            return;
        }
        case 4: {
            CDS_Priority* p = g_DsPriorities.Get(index);
            if (!p) break;
            const int n = Debug_WriteWindow(out, p->Size(), &start);
            for (int k = 0; k < n; ++k) {
                Debug_WriteValue(out, p->values[start + k]);
                // Each value is followed by its priority as a bare F64, without a kind word.
                out.F64(p->priorities[start + k].ToReal());
            }
            return;
        }
        case 5: {
            CDS_Grid* g = g_DsGrids.Get(index);
            if (!g) break;
            out.U32(std::uint32_t(g->width));
            out.U32(std::uint32_t(g->height));
            int first = 0, columns = 0;
            // For a grid the start is a column. A negative one asks for the whole grid, given up
            // to 400 cells: 20 by 20 sends 20 columns, 21 by 20 sends none. Otherwise that one
            // column is sent in full, or none when it lies past the width. The product is taken in
            // 64 bits so that it cannot overflow.
            if (start < 0)
                columns = std::int64_t(g->width) * g->height <= 400 ? g->width : 0;
            else if (start < g->width)
                first = start, columns = 1;
            out.U32(std::uint32_t(columns));
            for (int c = first; c < first + columns; ++c)
                for (int r = 0; r < g->height; ++r) Debug_WriteValue(out, *g->Cell(c, r));
            return;
        }
        default:
            break;
    }
    out.U32(0xFFFFFFFFu);
}

// Uses the kind numbers and entry order of Debug_WriteDataStructure, so a position shown there can
// be sent back as the index. The row matters only for grids, where the index is the column. False
// means that nothing was changed.
bool Debug_EditDataStructure(std::uint32_t kind, std::uint32_t id, std::uint32_t index, std::uint32_t row,
                             const RValue& value) {
    const int at = id > 0x7FFFFFFFu ? -1 : int(id);
    // Widening keeps a huge unsigned index huge: 0xFFFFFFFF stays 4294967295 and fails the size
    // test, where an int could turn it into -1 and pass.
    const std::int64_t k = index, r = row;
    // The old value is released before the copy, as CopyInit sets up the slot afresh. Lists and
    // grids go through their own Replace and Store instead.
    auto store = [&](RValue& slot) {
        slot.Release();
        slot.CopyInit(value);
    };
    DsMutex_Guard lock;
    switch (kind) {
        case 0: {
            CDS_List* l = g_DsLists.Get(at);
            if (!l || k >= l->Size()) return false;
            l->Replace(int(k), value);
            return true;
        }
        case 1: {
            CDS_Map* m = g_DsMaps.Get(at);
            if (!m || k >= m->Size()) return false;
            DsMapNode* node = m->First();
            for (std::int64_t n = 0; n < k && node; ++n) node = m->Next(node);
            if (!node) return false;
            // Only the value is replaced; the key stays as it is.
            store(node->value);
            return true;
        }
        case 2: {
            CDS_Stack* s = g_DsStacks.Get(at);
            if (!s || k >= s->Size()) return false;
            // Counts from the top like the listing, so index 0 of five items is items[4].
            store(s->items[s->count - 1 - int(k)]);
            return true;
        }
        case 3: {
            CDS_Queue* q = g_DsQueues.Get(at);
            if (!q || k >= q->Size()) return false;
            store(q->items[q->head + int(k)]);
            return true;
        }
        case 4: {
            CDS_Priority* p = g_DsPriorities.Get(at);
            if (!p || k >= p->Size()) return false;
            // The priority belonging to this value is left alone.
            store(p->values[int(k)]);
            return true;
        }
        case 5: {
            CDS_Grid* g = g_DsGrids.Get(at);
            if (!g || k >= g->width || r >= g->height) return false;
            g->Store(int(k), int(r), value);
            return true;
        }
        default:
            return false;
    }
}

// The flag bits are 1 instances, 2 render states, 4 textures, 8 globals, 16 locals, 32 the full
// self instance and 64 the call stack. The sections keep their order whichever bits are set.
// Console text and the pending error are handed over by this reply and then cleared, so the next
// one carries only what is new.
void Debug_WritePausedState(DbgWriter& out, std::int32_t flags) {
    // As inside a script's try: a runtime error met while the state is read only marks the error.
    const bool suppress = g_ErrorSuppress.exchange(true);
    // The destructor puts the earlier setting back on leaving the function. Because exchange gave
    // the old value, a script that was already inside a try stays suppressed afterwards.
    struct Restore {
        bool suppress;
        ~Restore() { g_ErrorSuppress = suppress; }
    } restore{suppress};
    // Byte code held by the debugger has a current frame; compiled code has none, which the
    // address word says.
    if (VMContext* c = g_VMCurrentContext; c && c->buffer) {
        out.U64(reinterpret_cast<std::uintptr_t>(c->buffer->code.data()));
        out.U32(c->lastPc);
        WriteFrameObject(out, c->self);
        WriteFrameObject(out, c->other);
        Debug_WriteLocals(out, c->Locals(), flags & 16);
        ZDObjectBase* self = c->self ? Instance_AsObject(c->self) : nullptr;
        // The full record is written only for a real instance; a struct or no self gives 0, and
        // WriteFrameObject has already described it above.
        if ((flags & 32) && self && self->ObjectKind() == OBJECT_KIND_INSTANCE) {
            out.U32(1);
            Debug_WriteInstance(out, c->self);
        } else {
            out.U32(0);
        }
        Debug_WriteCallStack(out, flags & 64);
    } else {
        out.U64(0xFFFFFFFFFFFFFFFFull);
    }
    Debug_WriteGlobals(out, flags & 8);
    out.String(g_DebugLink.output.c_str());
    // Cleared only after the text has been written, or it would be lost.
    g_DebugLink.output.clear();
    Debug_WriteDsCounts(out);
    Debug_WriteInstanceList(out, flags & 1);
    if (flags & 2) {
        std::uint32_t states[37];
        g_RenderStateManager.WriteStates(states);
        // The word count is the 37 states plus the three words after them. A change to either part
        // has to be matched here.
        out.U32(40);
        for (std::uint32_t v : states) out.U32(v);
        out.U32(Draw_GetColour());
        // The top byte of the draw colour on its own: 0xFF102030 gives 0xFF.
        out.U32(Draw_GetColour() >> 24);
        out.U32(0);
    } else {
        out.U32(0);
    }
    Debug_WriteTextureList(out, flags & 4);
    out.String(g_DebugLink.pendingError.c_str());
    g_DebugLink.pendingError.clear();
}

// The smaller reply for a game that is not held. It leaves the console text and pending error
// where they are, for a paused reply to send.
void Debug_WriteRunningState(DbgWriter& out, std::int32_t flags) {
    Debug_WriteGlobals(out, flags & 8);
    Debug_WriteDsCounts(out);
    Debug_WriteInstanceList(out, flags & 1);
}

// The result may be null, but if given it must already be initialised, since the failure path
// releases it before storing the message.
bool Debug_EvaluateCode(const DebugCodeBlock& block, RValue* result) {
    if (!block.evaluable) {
        if (result) result->Release(), result->InitUndefined(), result->SetString("Unable to evaluate");
        return false;
    }
    // With no script running, the expression's self and other are an instance of its own, the same
    // one for every such watch, so that one watch sees what an earlier one stored.
    CInstance*& placeholder = g_DebugLink.watchPlaceholder;
    if (!g_VMCurrentContext && !placeholder) {
        placeholder = new CInstance(0, 0, 0, Object_InternalIndex());
        // Pinned because the instance is kept from one watch to the next, and a collection in
        // between must not take it.
        if (GC_ManagesInstances()) GC_PinObject(placeholder);
    }
    return VM_EvaluateWatch(block.code.data(), std::uint32_t(block.code.size()), block.strings, placeholder, result);
}

// Decodes the bytes into a block and runs it. Bytes that do not decode give the same message and
// false as a block that cannot be evaluated.
bool Debug_EvaluateCondition(const std::uint8_t* code, std::size_t length, RValue* result) {
    DbgReader in(code, length);
    DebugCodeBlock block;
    if (!Debug_ReadCodeBlock(in, true, block)) {
        if (result) result->Release(), result->InitUndefined(), result->SetString("Unable to evaluate");
        return false;
    }
    return Debug_EvaluateCode(block, result);
}

// Takes a result that need not be initialised, unlike the two functions above, so nothing is
// released here first.
void Debug_EvaluateExpression(RValue* result, IBuffer* buffer) {
    if (!buffer || !buffer->Data()) {
        if (result) result->InitUndefined(), result->SetString("Unable to evaluate");
        return;
    }
    // Has to precede the evaluation, which may release the result before storing in it.
    if (result) result->InitUndefined();
    Debug_EvaluateCondition(buffer->Data(), std::size_t(buffer->Size()), result);
}

void Debug_GetHeapUsage(std::int64_t* totalUsed, std::int64_t* freeBytes, std::int64_t* peak) {
    // The peak is the largest figure in use that this function has given, kept from call to call.
    static std::atomic<std::int64_t> s_peak{0};
    std::int64_t used = 0, free = 0, ignored = 0;
    MemoryManager_HeapUsage(&used, &free, &ignored);
    std::int64_t top = s_peak.load(std::memory_order_relaxed);
    // When another thread changes the peak first, the failed exchange reloads top and the test is
    // made again, so a smaller figure never replaces a larger one.
    while (used > top && !s_peak.compare_exchange_weak(top, used, std::memory_order_relaxed)) {
    }
    if (totalUsed) *totalUsed = used;
    if (freeBytes) *freeBytes = free;
    // After a successful exchange top still holds the old peak, so the maximum is needed: with an
    // old peak of 100 and 120 in use, top is 100 and the answer is 120.
    if (peak) *peak = std::max(top, used);
}
