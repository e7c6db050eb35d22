// The built-in variables of instances and of the game: the table that scripts reach by name and
// by slot. The per-instance ones come first, in their fixed order (their index is their slot);
// the global ones follow. Each getter writes its value into the preset out value; each setter
// reads its value as a number unless it says otherwise.
//
// Sections:
//   Per-instance variables  position, motion, flags, sprite and image, paths, layers
//   Global variables        room, game, folders, views, mouse and keyboard, captions, clock, errors
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Code/Array.h"
#include "Files/Debug/DebugOverlay.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Font/Font_Class.h"
#include "Files/Function/Function_Date.h"
#include "Files/Function/Zandor_Functions.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/IO/IO_Main.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Runner/ShellServices.h"
#include "Files/Sound/Audio_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Object/RTree.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/WallpaperLink.h"
#include "Files/Code/StackTrace.h"
#include "Files/Variable/Variable.h"
#include "multiplayer/Rollback_Services.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

// Builds the table of built-in variables by registering a name, a getter and an optional setter
// for each. Variable_BuiltIn_Init empties the table, adds the per-instance entries and then the
// global ones, and that order fixes the slots. Accessors share one signature of instance, array
// index and value, and many ignore the index or the instance. Getters write through small helpers
// such as Number, Ref and Text, which drop the old content of the out value first; a return of
// false signals a refused access. Nearly all values live in the instance, in Run_Room or in
// globals of other modules, so the accessors mainly convert, round and guard.
std::int32_t g_EventDataMap = -1;

namespace {

// The type half of a reference. The getter and setter of one variable must name the same constant:
// sprite_index is built with kRefSprite and read back with kRefSprite.
constexpr std::uint32_t kRefObject = 0x1000000;
constexpr std::uint32_t kRefSprite = 0x1000001;
constexpr std::uint32_t kRefRoom = 0x1000003;
constexpr std::uint32_t kRefPath = 0x1000004;
constexpr std::uint32_t kRefTimeline = 0x1000007;
constexpr std::uint32_t kRefMap = 0x2000002;
constexpr std::uint32_t kRefInstance = 0x4000001;
constexpr std::uint32_t kRefLayer = 0x8000006;
// A single bit of m_instanceFlags (bit 17), so it must not overlap the other kInstance flags.
constexpr std::uint32_t kInstanceInSequence = 0x20000;
// Bit 24 of m_instanceFlags. The number equals kRefObject, but that one is a reference type and
// this one a flag; they are not interchangeable.
constexpr std::uint32_t kInstanceDrawnBySequence = 0x1000000;

// Rounded: to the nearest integer, ties to even.
double Rounded(const RValue* v) {
    return std::nearbyint(v->AsReal());
}
// On: the value taken to single precision and rounded is not 0.
bool On(const RValue* v) {
    return std::nearbyint(static_cast<float>(v->AsReal())) != 0.0f;
}
// The release comes first because the out value may still hold a reference to a string or array,
// which plain overwriting would leak. The constant true lets a getter end in a single return
// statement.
bool Number(RValue* out, double d) {
    out->Release();
    out->InitNumber(d);
    return true;
}
bool Ref(RValue* out, std::uint32_t type, std::int32_t index) {
    out->Release();
    out->InitRef(type, index);
    return true;
}
// Gives 1 or 0 rather than the masked bits, so scripts do not see the position of the flag.
bool Flag(CInstance* i, std::uint32_t flag, RValue* out) {
    return Number(out, (i->m_instanceFlags & flag) ? 1.0 : 0.0);
}
void SetFlag(CInstance* i, std::uint32_t flag, bool on) {
    if (on)
        i->m_instanceFlags |= flag;
    else
        i->m_instanceFlags &= ~flag;
}
// An index outside the array falls back to element 0 instead of failing: with a count of 8, both
// -1 and 8 give 0, while 7 stays 7. The count must be at least 1 for the result to be a valid
// index.
int Element(int arrayIndex, int count) {
    return (arrayIndex < 0 || arrayIndex >= count) ? 0 : arrayIndex;
}

// ---------------------------------------------------------------------------------------------
// Per-instance variables

// A plain single-precision member: read as it is, stored as assigned.
template <float CInstance::*Member> bool GetMember(CInstance* i, int, RValue* out) {
    return Number(out, i->*Member);
}
// The value narrows to single precision, so a script that assigns 0.1 reads back about
// 0.100000001, not the double it wrote.
template <float CInstance::*Member> bool SetMember(CInstance* i, int, RValue* v) {
    i->*Member = static_cast<float>(v->AsReal());
    return true;
}
// A member that shapes the bounding box: stored, and the box recomputed when next read.
template <float CInstance::*Member> bool SetShaping(CInstance* i, int, RValue* v) {
    i->*Member = static_cast<float>(v->AsReal());
    i->m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(i);
    return true;
}

// Passes the current y along so that only x changes. The move goes through SetPosition, whereas
// xprevious and xstart are stored directly; writing the field here would skip whatever SetPosition
// does besides storing.
bool SetX(CInstance* i, int, RValue* v) {
    i->SetPosition(static_cast<float>(v->AsReal()), i->y);
    return true;
}
bool SetY(CInstance* i, int, RValue* v) {
    i->SetPosition(i->x, static_cast<float>(v->AsReal()));
    return true;
}
// hspeed and vspeed describe the same motion as speed and direction, so all four setters go
// through the instance. With hspeed 3 and vspeed 4 the speed is 5; a plain store of one field
// could not keep the others in step.
bool SetHSpeed(CInstance* i, int, RValue* v) {
    i->SetHSpeed(static_cast<float>(v->AsReal()));
    return true;
}
bool SetVSpeed(CInstance* i, int, RValue* v) {
    i->SetVSpeed(static_cast<float>(v->AsReal()));
    return true;
}
bool SetDirection(CInstance* i, int, RValue* v) {
    i->SetDirection(static_cast<float>(v->AsReal()));
    return true;
}
bool SetSpeed(CInstance* i, int, RValue* v) {
    i->SetSpeed(static_cast<float>(v->AsReal()));
    return true;
}
bool GetInCollisionTree(CInstance* i, int, RValue* out) {
    return Flag(i, kInstanceInRTree, out);
}
bool GetObjectIndex(CInstance* i, int, RValue* out) {
    return Ref(out, kRefObject, i->m_objectIndex);
}
bool GetId(CInstance* i, int, RValue* out) {
    // A self that is a plain struct has no id.
    if (i->m_pClassName && std::strcmp(i->m_pClassName, "Object") == 0) return Number(out, -1);
    return Ref(out, kRefInstance, i->id);
}
bool GetAlarm(CInstance* i, int index, RValue* out) {
    // Indexes outside the alarm array read alarm 0, through Element; the setter maps them the same
    // way, so a read after a write meets the same alarm.
    return Number(out, i->GetAlarm(Element(index, kAlarmCount)));
}
bool SetAlarm(CInstance* i, int index, RValue* v) {
    // The count is cut towards zero rather than rounded: 2.9 becomes 2 and -0.5 becomes 0. The
    // index follows the same rule as in the getter.
    i->SetAlarm(Element(index, kAlarmCount), static_cast<std::int32_t>(std::trunc(v->AsReal())));
    return true;
}
bool GetSolid(CInstance* i, int, RValue* out) {
    return Flag(i, kInstanceSolid, out);
}
// The two branches are not mirror images. Turning the flag on marks the bounding box dirty, while
// turning it off may take the instance out of the spatial index.
bool SetSolid(CInstance* i, int, RValue* v) {
    if (On(v)) {
        i->m_instanceFlags |= kInstanceSolid | kInstanceBBoxDirty;
        Instance_MarkBBoxDirty(i);
    } else {
        i->m_instanceFlags &= ~kInstanceSolid;
        // No longer a participant: out of the spatial index.
        const bool takesPart =
            i->m_pObject && (i->m_pObject->flags & (kObjectCollisionEvents | kObjectCollisionTarget));
        // The instance stays indexed when all instances are tracked, or when its object has
        // collision events or is the target of some, because it is still needed there without
        // being solid. An instance with no object counts as taking no part.
        if (!Collision_AllTracked && !takesPart) RTree_RemoveInstance(i);
    }
    return true;
}
bool GetVisible(CInstance* i, int, RValue* out) {
    return Flag(i, kInstanceVisible, out);
}
bool SetVisible(CInstance* i, int, RValue* v) {
    // Uses the looser test of On, so a value of -1 makes the instance visible.
    SetFlag(i, kInstanceVisible, On(v));
    return true;
}
bool GetManaged(CInstance* i, int, RValue* out) {
    return Flag(i, kInstanceManaged, out);
}
bool GetCollisionSpace(CInstance* i, int, RValue* out) {
    return Number(out, Instance_GetCollisionSpace(i));
}
bool GetPersistent(CInstance* i, int, RValue* out) {
    return Flag(i, kInstancePersistent, out);
}
bool SetPersistent(CInstance* i, int, RValue* v) {
    SetFlag(i, kInstancePersistent, On(v));
    return true;
}
bool SetDepth(CInstance* i, int, RValue* v) {
    // 1. Instances on UI layers keep their layer's depth (reported, then stored all the same)
    if (i->m_instanceFlags & kInstanceExempt) Error_Report("Can't set depth on instance on ui layers");
    // 2. Nothing to do for the same depth
    const float depth = static_cast<float>(v->AsReal());
    // The comparison uses the narrowed value, the same form in which depth is stored; comparing
    // the double would make a repeated 0.1 look like a change and queue the instance for nothing.
    if (depth == i->depth) return true;
    // 3. Stored; the pending pass moves the instance to a layer of that depth
    i->depth = depth;
    // The search keeps the instance from being listed twice when its depth is set repeatedly
    // before the pass runs: after 100 and then 200 there is one entry, and i->depth holds 200. The
    // cost grows with the number of waiting instances.
    if (std::find(g_RunDepthChangeList.begin(), g_RunDepthChangeList.end(), i) == g_RunDepthChangeList.end())
        g_RunDepthChangeList.push_back(i);
    return true;
}
template <float CInstance::*Edge> bool GetBBox(CInstance* i, int, RValue* out) {
    // The box is brought up to date only when an edge is read, so many changes in a row cost one
    // computation. Each edge makes the test, because a script may ask for any one of them first.
    if (i->m_instanceFlags & kInstanceBBoxDirty) i->ComputeBoundingBox();
    return Number(out, i->*Edge);
}
bool GetSpriteIndex(CInstance* i, int, RValue* out) {
    return Ref(out, kRefSprite, i->sprite_index);
}
// A sprite index outside the sprite table is reported by the reading, and stored all the same.
bool SetSpriteIndex(CInstance* i, int, RValue* v) {
    i->SetSpriteIndex(Arg_GetRefIndex(v, 0, kRefSprite, Sprite_Count(), nullptr, false, false));
    return true;
}
bool GetMaskIndex(CInstance* i, int, RValue* out) {
    return Ref(out, kRefSprite, i->mask_index);
}
bool SetMaskIndex(CInstance* i, int, RValue* v) {
    i->SetMaskIndex(Arg_GetRefIndex(v, 0, kRefSprite, Sprite_Count(), nullptr, false, false));
    return true;
}
bool GetImageIndex(CInstance* i, int, RValue* out) {
    return Number(out, i->GetImageIndex());
}
bool SetImageIndex(CInstance* i, int, RValue* v) {
    // Clears the frame advance that is still waiting, so what built up before the assignment is
    // not carried over into the new index. SetImageSingle does the same when it picks a frame.
    i->m_pendingFrameDelta = 0;
    i->image_index = static_cast<float>(v->AsReal());
    return true;
}
// Adapts an instance method taking a float to the table's setter signature. It serves the
// variables whose assignment needs more than a store, such as the image scales and the path and
// timeline values.
template <void (CInstance::*Setter)(float)> bool SetThrough(CInstance* i, int, RValue* v) {
    (i->*Setter)(static_cast<float>(v->AsReal()));
    return true;
}
bool SetImageAlpha(CInstance* i, int, RValue* v) {
    i->image_alpha = static_cast<float>(v->AsReal());
    // Called after the store so that it works from the new alpha; the setter of image_blend keeps
    // the same order.
    i->UpdateScaleFlags();
    return true;
}
// Path and timeline state: the values without a state, else the state's fields.
template <float PathAndTimeline::*Field> bool GetPathField(CInstance* i, int, RValue* out) {
    return Number(out, i->m_pPathTimeline ? i->m_pPathTimeline->*Field : 0);
}
bool GetPathIndex(CInstance* i, int, RValue* out) {
    return Ref(out, kRefPath, i->m_pPathTimeline ? i->m_pPathTimeline->pathIndex : -1);
}
// Reads 1 without a state, unlike the other path numbers, since 1 is the scale that changes
// nothing.
bool GetPathScale(CInstance* i, int, RValue* out) {
    return Number(out, i->m_pPathTimeline ? i->m_pPathTimeline->pathScale : 1);
}
bool GetPathEndAction(CInstance* i, int, RValue* out) {
    return Number(out, i->m_pPathTimeline ? i->m_pPathTimeline->pathEndAction : 0);
}
bool SetPathEndAction(CInstance* i, int, RValue* v) {
    i->SetPathEndAction(Rounded(v));
    return true;
}
bool GetTimelineIndex(CInstance* i, int, RValue* out) {
    return Ref(out, kRefTimeline, i->m_pPathTimeline ? i->m_pPathTimeline->timelineIndex : -1);
}
bool SetTimelineIndex(CInstance* i, int, RValue* v) {
    i->SetTimelineIndex(Rounded(v));
    return true;
}
// Kept apart from GetPathField because of the fallback: position and speed of a timeline read -1
// without a state, where the path fields read 0.
template <float PathAndTimeline::*Field> bool GetTimelineField(CInstance* i, int, RValue* out) {
    return Number(out, i->m_pPathTimeline ? i->m_pPathTimeline->*Field : -1);
}
// Reads -1 while the animation speed is not 0, otherwise the current frame. The value is worked
// out from image_speed and the image index; nothing is stored for it.
bool GetImageSingle(CInstance* i, int, RValue* out) {
    return Number(out, i->image_speed != 0.0f ? -1.0 : i->GetImageIndex());
}
// A frame number freezes the animation and a negative value starts it. Assigning 2 sets the index
// to 2 and the speed to 0, so it reads back 2; assigning -1 sets the speed to 1, whatever it was
// before, and leaves the index alone.
bool SetImageSingle(CInstance* i, int, RValue* v) {
    const double d = v->AsReal();
    if (d < 0) {
        i->image_speed = 1;
    } else {
        i->m_pendingFrameDelta = 0;
        i->image_index = static_cast<float>(d);
        i->image_speed = 0;
    }
    return true;
}
bool GetImageNumber(CInstance* i, int, RValue* out) {
    return Number(out, i->GetImageNumber());
}
// Shared by the names that have a fixed reading of 0, such as event_action and argument_relative.
bool GetZero(CInstance*, int, RValue* out) {
    return Number(out, 0);
}
bool GetOne(CInstance*, int, RValue* out) {
    return Number(out, 1);
}
bool GetImageBlend(CInstance* i, int, RValue* out) {
    return Number(out, i->image_blend);
}
bool SetImageBlend(CInstance* i, int, RValue* v) {
    // Read as an unsigned integer instead of going through a float, which holds only 24 bits
    // exactly and could alter a larger colour value.
    i->image_blend = Arg_GetUInt32(v, 0);
    i->UpdateScaleFlags();
    return true;
}
// The multisample counts the display device supports for colour and depth, as a bit set.
bool GetDisplayAA(CInstance*, int, RValue* out) {
    int levels = 0;
    // Each count is a power of two and so serves as its own bit: support for 2, 4 and 8 samples
    // gives 14, and no support at all gives 0.
    for (const int samples : {2, 4, 8, 16})
        if (GLDevice_SupportsSamples(samples)) levels |= samples;
    return Number(out, levels);
}
// Accepts any value and drops it. Returning true lets the assignment pass as done, which differs
// from an entry with no setter.
bool SetIgnored(CInstance*, int, RValue*) {
    return true;
}
bool GetTimelineRunning(CInstance* i, int, RValue* out) {
    return Flag(i, kInstanceTimelineRunning, out);
}
bool SetTimelineRunning(CInstance* i, int, RValue* v) {
    // Rounding decides: 0.5 goes to 0 and stops the timeline, 0.6 goes to 1 and runs it, and
    // negative values stop it.
    SetFlag(i, kInstanceTimelineRunning, Rounded(v) >= 1);
    return true;
}
bool GetTimelineLoop(CInstance* i, int, RValue* out) {
    return Flag(i, kInstanceTimelineLoops, out);
}
bool SetTimelineLoop(CInstance* i, int, RValue* v) {
    SetFlag(i, kInstanceTimelineLoops, Rounded(v) >= 1);
    return true;
}
bool GetNoMap(CInstance*, int, RValue* out) {
    return Ref(out, kRefMap, -1);
}
// The map of the event being delivered (a gesture, a sequence's broadcast); -1 at other times.
bool GetEventData(CInstance*, int, RValue* out) {
    return Ref(out, kRefMap, g_EventDataMap);
}
// FolderText and GetArgumentN call this with a null instance, so it must not start using that
// parameter.
bool GetUndefined(CInstance*, int, RValue* out) {
    out->Release();
    out->InitUndefined();
    return true;
}
bool GetLayer(CInstance* i, int, RValue* out) {
    // The stored m_layerId is not returned as it stands, because SetLayer keeps an id even when no
    // such layer exists. A reading other than -1 needs the element flag, a layer found in the
    // room, and that layer not being dynamic.
    CLayer* layer = (i->m_instanceFlags & kInstanceHasElement) ? Layer_FindById(Run_Room, i->m_layerId) : nullptr;
    return Ref(out, kRefLayer, (layer && !layer->dynamic) ? layer->id : -1);
}
bool SetLayer(CInstance* i, int, RValue* v) {
    // The id is read before anything is changed, so the conversion of the value is finished by the
    // time the instance leaves its old layer.
    const std::int32_t id =
        Arg_GetRefIndex(v, 0, kRefLayer, std::numeric_limits<std::int32_t>::max(), nullptr, true, false);
    // The removal runs while m_layerId still names the old layer; the new id is stored only
    // afterwards. If the room has no layer with that id, the instance ends up with the id but
    // without a new element.
    Layer_RemoveInstance(Run_Room, i);
    i->m_layerId = id;
    if (CLayer* layer = Layer_FindById(Run_Room, id)) Layer_AddInstanceElement(Run_Room, layer, i, 0);
    return true;
}
bool GetOnUiLayer(CInstance* i, int, RValue* out) {
    CLayer* layer = (i->m_instanceFlags & kInstanceHasElement) ? Layer_FindById(Run_Room, i->m_layerId) : nullptr;
    // Looks the layer up as GetLayer does, but tests its kind and not whether it is dynamic. No
    // layer at all reads as 0.
    return Number(out, (layer && (layer->kind == 2 || layer->kind == 4)) ? 1 : 0);
}
bool GetInSequence(CInstance* i, int, RValue* out) {
    return Flag(i, kInstanceInSequence, out);
}
// The sequence instance that made the instance for its instance track, while it drives it.
bool GetSequenceInstance(CInstance* i, int, RValue* out) {
    ZDObjectBase* owner = i->m_pSourceObject;
    if ((i->m_instanceFlags & kInstanceInSequence) && owner && owner->ObjectKind() == OBJECT_KIND_SEQUENCE_INSTANCE)
        out->InitObject(owner);
    else
        out->InitUndefined();
    return true;
}
bool GetDrawnBySequence(CInstance* i, int, RValue* out) {
    return Flag(i, kInstanceDrawnBySequence, out);
}
bool SetDrawnBySequence(CInstance* i, int, RValue* v) {
    // Uses the value's own truth test instead of the rounding that SetVisible and SetPersistent
    // apply.
    SetFlag(i, kInstanceDrawnBySequence, v->ToBool());
    return true;
}

// One row of the registration tables. A null setter leaves the variable without a way to be
// assigned, and in the global table a row with a null name marks the place where the argument
// variables go in.
struct Entry {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};

// The physics variables hold their places in the order; without a physics object they read
// undefined and assignments change nothing.
constexpr const char* kPhysicsNames[] = {"phy_rotation",
                                         "phy_position_x",
                                         "phy_position_y",
                                         "phy_angular_velocity",
                                         "phy_linear_velocity_x",
                                         "phy_linear_velocity_y",
                                         "phy_speed_x",
                                         "phy_speed_y",
                                         "phy_angular_damping",
                                         "phy_linear_damping",
                                         "phy_bullet",
                                         "phy_fixed_rotation",
                                         "phy_active",
                                         "phy_mass",
                                         "phy_inertia",
                                         "phy_com_x",
                                         "phy_com_y",
                                         "phy_speed",
                                         "phy_dynamic",
                                         "phy_kinematic",
                                         "phy_sleeping",
                                         "phy_position_xprevious",
                                         "phy_position_yprevious",
                                         "phy_collision_points",
                                         "phy_collision_x",
                                         "phy_collision_y",
                                         "phy_col_normal_x",
                                         "phy_col_normal_y"};
// Which of them may be assigned (the first thirteen).
constexpr int kPhysicsSettable = 13;
// The body's state, up to the previous position; the contact variables follow.
constexpr int kPhysicsBodyValues = 23;

// K is both the position in kPhysicsNames and, by the cast, the PhysicsBodyValue that is asked
// for. The name list and that enumeration must therefore keep the same order: K = 0 serves
// phy_rotation and K = 17 serves phy_speed.
template <int K> bool GetPhysics(CInstance* i, int, RValue* out) {
    double v = 0;
    if (!PhysicsObject_Get(i, static_cast<PhysicsBodyValue>(K), &v)) return GetUndefined(i, 0, out);
    return Number(out, v);
}
// Uses the same numbering as GetPhysics. Success or refusal is whatever PhysicsObject_Set reports,
// with no fallback of its own.
template <int K> bool SetPhysics(CInstance* i, int, RValue* v) {
    return PhysicsObject_Set(i, static_cast<PhysicsBodyValue>(K), v->ToReal());
}
// A contact variable: undefined without a physics object, a room or a world; a negative element
// refused (reported, the read yields nothing); no such contact point leaves the read unset.
template <int K> bool GetPhysicsContact(CInstance* i, int index, RValue* out) {
    // Renumbers the contact variables from 0: phy_collision_points has K = 23 and gives 0,
    // phy_collision_x has K = 24 and gives 1.
    constexpr int kWhich = K - kPhysicsBodyValues;
    if (!i->m_pPhysicsObject || !Run_Room) return GetUndefined(i, 0, out);
    double v = 0;
    // Only the variables after the count take an element, hence the test for kWhich above 0. It
    // stands before the test for a world, so a negative index is handed on for its report even in
    // a room without one.
    if (kWhich > 0 && index < 0) return Physics_ReadContactVariable(i, kWhich, index, &v);
    if (!Run_Room->physicsWorld) return GetUndefined(i, 0, out);
    // Returns true while leaving the out value exactly as the caller preset it; a missing contact
    // point is not treated as a refused access.
    if (!Physics_ReadContactVariable(i, kWhich, index, &v)) return true;
    return Number(out, v);
}
template <int K> bool GetPhysicsVariable(CInstance* i, int index, RValue* out) {
    // The choice is made at compile time: K = 22 is the last body value and K = 23 the first
    // contact one. The branch not taken is never instantiated, so GetPhysicsContact is not built
    // with a negative kWhich.
    if constexpr (K < kPhysicsBodyValues)
        return GetPhysics<K>(i, index, out);
    else
        return GetPhysicsContact<K>(i, index, out);
}
// A table with one function per K, filled by expanding the pack. As a variable template it has
// static storage, so a pointer to it stays valid after the function that hands it out returns.
template <int... K> constexpr BuiltinVariableGetter kPhysicsGetters[] = {GetPhysicsVariable<K>...};
template <int... K> constexpr BuiltinVariableSetter kPhysicsSetters[] = {SetPhysics<K>...};
// The sequence argument exists only so that K can be deduced. The array decays to a pointer on
// return and loses its length, so the caller must keep its index below the count it asked for.
template <int... K> constexpr auto PhysicsGetters(std::integer_sequence<int, K...>) {
    return kPhysicsGetters<K...>;
}
template <int... K> constexpr auto PhysicsSetters(std::integer_sequence<int, K...>) {
    return kPhysicsSetters<K...>;
}

// The sprite's width, height, x and y origin, times the instance's scale; 0 without a sprite.
template <int Part> bool GetSpriteSize(CInstance* i, int, RValue* out) {
    const CSprite* sprite = Sprite_Data(i->sprite_index);
    if (!sprite) return Number(out, 0);
    // Parts 0 and 2 are horizontal and take the x scale, 1 and 3 are vertical and take the y
    // scale. The sign is kept: a sprite 32 wide at an x scale of -2 reads -64.
    const float scale = Part == 0 || Part == 2 ? i->image_xscale : i->image_yscale;
    const int size = Part == 0   ? sprite->width
                     : Part == 1 ? sprite->height
                     : Part == 2 ? sprite->originX
                                 : sprite->originY;
    return Number(out, static_cast<float>(size) * scale);
}

// Registers 57 entries, then the 28 physics names, then 8 more. As a variable's slot is its
// position, inserting, removing or moving a row shifts each one behind it; only an addition after
// the last row leaves the existing instance slots alone.
void Variable_BuiltIn_AddInstanceVars() {
    const Entry before[] = {
        {"x", GetMember<&CInstance::x>, SetX},
        {"y", GetMember<&CInstance::y>, SetY},
        {"xprevious", GetMember<&CInstance::xprevious>, SetMember<&CInstance::xprevious>},
        {"yprevious", GetMember<&CInstance::yprevious>, SetMember<&CInstance::yprevious>},
        {"xstart", GetMember<&CInstance::xstart>, SetMember<&CInstance::xstart>},
        {"ystart", GetMember<&CInstance::ystart>, SetMember<&CInstance::ystart>},
        {"hspeed", GetMember<&CInstance::hspeed>, SetHSpeed},
        {"vspeed", GetMember<&CInstance::vspeed>, SetVSpeed},
        {"direction", GetMember<&CInstance::direction>, SetDirection},
        {"speed", GetMember<&CInstance::speed>, SetSpeed},
        {"friction", GetMember<&CInstance::friction>, SetMember<&CInstance::friction>},
        {"gravity", GetMember<&CInstance::gravity>, SetMember<&CInstance::gravity>},
        {"gravity_direction", GetMember<&CInstance::gravity_direction>, SetMember<&CInstance::gravity_direction>},
        {"in_collision_tree", GetInCollisionTree, nullptr},
        {"object_index", GetObjectIndex, nullptr},
        {"id", GetId, nullptr},
        {"alarm", GetAlarm, SetAlarm},
        {"solid", GetSolid, SetSolid},
        {"visible", GetVisible, SetVisible},
        {"managed", GetManaged, nullptr},
        {"collision_space", GetCollisionSpace, nullptr},
        {"persistent", GetPersistent, SetPersistent},
        {"depth", GetMember<&CInstance::depth>, SetDepth},
        {"bbox_left", GetBBox<&CInstance::bbox_left>, nullptr},
        {"bbox_right", GetBBox<&CInstance::bbox_right>, nullptr},
        {"bbox_top", GetBBox<&CInstance::bbox_top>, nullptr},
        {"bbox_bottom", GetBBox<&CInstance::bbox_bottom>, nullptr},
        {"sprite_index", GetSpriteIndex, SetSpriteIndex},
        {"image_index", GetImageIndex, SetImageIndex},
        {"image_single", GetImageSingle, SetImageSingle},
        {"image_number", GetImageNumber, nullptr},
        {"sprite_width", GetSpriteSize<0>, nullptr},
        {"sprite_height", GetSpriteSize<1>, nullptr},
        {"sprite_xoffset", GetSpriteSize<2>, nullptr},
        {"sprite_yoffset", GetSpriteSize<3>, nullptr},
        {"image_xscale", GetMember<&CInstance::image_xscale>, SetThrough<&CInstance::SetImageXScale>},
        {"image_yscale", GetMember<&CInstance::image_yscale>, SetThrough<&CInstance::SetImageYScale>},
        {"image_angle", GetMember<&CInstance::image_angle>, SetThrough<&CInstance::SetImageAngle>},
        {"image_alpha", GetMember<&CInstance::image_alpha>, SetImageAlpha},
        {"image_blend", GetImageBlend, SetImageBlend},
        {"image_speed", GetMember<&CInstance::image_speed>, SetMember<&CInstance::image_speed>},
        {"mask_index", GetMaskIndex, SetMaskIndex},
        {"path_index", GetPathIndex, nullptr},
        {"path_position", GetPathField<&PathAndTimeline::pathPosition>, SetThrough<&CInstance::SetPathPosition>},
        {"path_positionprevious", GetPathField<&PathAndTimeline::pathPositionPrevious>,
         SetThrough<&CInstance::SetPathPositionPrevious>},
        {"path_speed", GetPathField<&PathAndTimeline::pathSpeed>, SetThrough<&CInstance::SetPathSpeed>},
        {"path_scale", GetPathScale, SetThrough<&CInstance::SetPathScale>},
        {"path_orientation", GetPathField<&PathAndTimeline::pathOrientation>,
         SetThrough<&CInstance::SetPathOrientation>},
        {"path_endaction", GetPathEndAction, SetPathEndAction},
        {"timeline_index", GetTimelineIndex, SetTimelineIndex},
        {"timeline_position", GetTimelineField<&PathAndTimeline::timelinePosition>,
         SetThrough<&CInstance::SetTimelinePosition>},
        {"timeline_speed", GetTimelineField<&PathAndTimeline::timelineSpeed>, SetThrough<&CInstance::SetTimelineSpeed>},
        {"timeline_running", GetTimelineRunning, SetTimelineRunning},
        {"timeline_loop", GetTimelineLoop, SetTimelineLoop},
        {"async_load", Variable_GetAsyncLoad, nullptr},
        {"event_data", GetEventData, nullptr},
        {"iap_data", GetNoMap, nullptr},
    };
    for (const Entry& e : before) BuiltinVariable_Add(e.name, e.getter, e.setter);
    constexpr int kPhysicsCount = static_cast<int>(sizeof kPhysicsNames / sizeof kPhysicsNames[0]);
    const BuiltinVariableGetter* physicsGet = PhysicsGetters(std::make_integer_sequence<int, kPhysicsCount>());
    // This table holds 13 functions, against 28 in the getter table, so the two cannot be indexed
    // with the same bounds.
    const BuiltinVariableSetter* physicsSet = PhysicsSetters(std::make_integer_sequence<int, kPhysicsSettable>());
    int k = 0;
    for (const char* name : kPhysicsNames) {
        // The test on k comes before the setter table is touched, which keeps the index inside it.
        // phy_active at k = 12 is the last to get a setter; phy_mass at 13 gets null.
        BuiltinVariable_Add(name, physicsGet[k], k < kPhysicsSettable ? physicsSet[k] : nullptr);
        ++k;
    }
    const Entry after[] = {
        {"display_aa", GetDisplayAA, nullptr},
        {"delta_time",
         [](CInstance*, int, RValue* out) { return Number(out, static_cast<double>(g_RunFrameTimeDelta)); }, nullptr},
        {"webgl_enabled", GetOne, nullptr},
        {"layer", GetLayer, SetLayer},
        {"on_ui_layer", GetOnUiLayer, nullptr},
        {"in_sequence", GetInSequence, nullptr},
        {"sequence_instance", GetSequenceInstance, nullptr},
        {"drawn_by_sequence", GetDrawnBySequence, SetDrawnBySequence},
    };
    for (const Entry& e : after) BuiltinVariable_Add(e.name, e.getter, e.setter);
}

// ---------------------------------------------------------------------------------------------
// Global variables

// What only these variables keep.
std::int32_t s_transitionKind = 0;
// Holds 0 or 1. It is independent of the error text: assigning one variable does not touch the
// other.
std::int32_t s_errorOccurred = 0;
// Owns one reference to its record, taken and given up in SetRecord. Null stands for no text and
// reads as an empty string.
StringPayload* s_errorLast = nullptr;

bool Text(RValue* out, const char* text) {
    out->Release();
    // Leaves the value empty after the release, so SetString starts from something that owns
    // nothing instead of a stale pointer. A null text becomes an empty string.
    out->InitUndefined();
    out->SetString(text ? text : "");
    return true;
}
// A folder as scripts see it: always ending in a separator.
bool DirectoryText(RValue* out, const std::string& path) {
    std::string text = path;
    // Either kind of slash counts as an ending, so "data/" is left alone while "C:\save" becomes
    // "C:\save\". An empty path becomes a single backslash.
    if (text.empty() || (text.back() != '/' && text.back() != '\\')) text += '\\';
    return Text(out, text.c_str());
}
// A folder that may not exist: its text, or undefined.
bool FolderText(RValue* out, const char* folder) {
    if (!folder) return GetUndefined(nullptr, 0, out);
    return Text(out, folder);
}
// A caption or error text: a shared string record, read as a copy.
bool GetRecord(StringPayload* record, RValue* out) {
    return Text(out, record ? record->TextOrEmpty() : "");
}
// Takes the pointer by reference because the record is replaced, not edited: others may share the
// old one, and their text must stay as it was.
void SetRecord(StringPayload*& record, RValue* v) {
    StringPayload* fresh = nullptr;
    if (v->Kind() == VALUE_STRING && v->pString) {
        fresh = v->pString;
        // Shares the script's string instead of copying it; this extra reference belongs to the
        // variable until its next assignment.
        fresh->Retain();
    } else {
        // Any other value is kept as its text.
        const std::string text = v->Kind() == VALUE_UNDEFINED ? std::string() : std::to_string(v->AsReal());
        fresh = StringPayload::CreateCopy(text.c_str(), text.size());
    }
    // The old record is released only after the new one is held. In caption_score = caption_score
    // both may be the same record, and releasing it first could free the text that is about to be
    // kept.
    if (record) StringPayload::Release(record);
    record = fresh;
}
// The clock variables ask again on each read and keep nothing in between, so a year, an hour and a
// minute read one after another can belong to slightly different moments.
std::tm* Now() {
    return Date_GetCurrentTm();
}

bool GetRoom(CInstance*, int, RValue* out) {
    return Ref(out, kRefRoom, g_RunRoomIndex);
}
bool SetRoom(CInstance*, int, RValue* v) {
    // Only requests the change. g_RunRoomIndex is not written here, and it is what the getter of
    // room answers with.
    Command_RoomGoto(v->ToInt32());
    return true;
}
bool GetRoomWidth(CInstance*, int, RValue* out) {
    return Number(out, Run_Room ? Run_Room->width : -1);
}
// Rounds to whole units with ties to even. Without a room the value is dropped, yet the assignment
// still counts as done; the height, persistence and view setters behave alike.
bool SetRoomWidth(CInstance*, int, RValue* v) {
    if (Run_Room) Run_Room->width = static_cast<std::int32_t>(Rounded(v));
    return true;
}
bool GetRoomHeight(CInstance*, int, RValue* out) {
    return Number(out, Run_Room ? Run_Room->height : -1);
}
bool SetRoomHeight(CInstance*, int, RValue* v) {
    if (Run_Room) Run_Room->height = static_cast<std::int32_t>(Rounded(v));
    return true;
}
bool GetInstanceCount(CInstance*, int, RValue* out) {
    CInstanceList* list = Room_ActiveList(Run_Room);
    // Tells a missing list (-1) apart from a room with no active instances (0).
    return Number(out, list ? list->count : -1);
}
bool GetInstanceId(CInstance*, int index, RValue* out) {
    CInstanceList* list = Room_ActiveList(Run_Room);
    // The index is checked against the count before the walk, so an index out of range gives -4
    // without following any links.
    CInstance* i = (list && index >= 0 && index < list->count) ? list->first : nullptr;
    // Follows the links from the first instance, so index 3 takes three steps. A script that loops
    // over all indexes pays for the walk again at each one.
    for (int k = 0; i && k < index; ++k) i = i->m_pNext;
    return Ref(out, kRefInstance, i ? i->id : -4);
}
bool SetLives(CInstance*, int, RValue* v) {
    // The old value is kept so that the event runs only on the way down: from 1 to 0 it runs, from
    // 0 to -1 it does not. The new value is stored first, so event code that reads lives sees it.
    const double old = g_Lives;
    g_Lives = Rounded(v);
    if (old > 0 && g_Lives < 1) Event_PerformAll(EVENT_OTHER, 6);
    return true;
}
bool SetHealth(CInstance*, int, RValue* v) {
    // Works like SetLives but without rounding: health can stand at 0.4 without the event running,
    // and a change from 0.4 to 0 runs it.
    const double old = g_Health;
    g_Health = v->AsReal();
    if (old > 0 && g_Health <= 0) Event_PerformAll(EVENT_OTHER, 9);
    return true;
}
bool GetRoomCaption(CInstance*, int, RValue* out) {
    return Text(out, Run_Room && Run_Room->caption ? Run_Room->caption : "");
}
bool SetRoomCaption(CInstance*, int, RValue* v) {
    if (!Run_Room) return true;
    // The room owns its caption, so the old text is freed before the pointer is replaced, through
    // the same memory manager that makes the copy below. Any value that is not a string clears the
    // caption to null.
    if (Run_Room->caption) MemoryManager_Free(Run_Room->caption);
    Run_Room->caption = v->Kind() == VALUE_STRING ? MemoryManager_StrDup(v->GetStringOrEmpty()) : nullptr;
    return true;
}
bool SetRoomSpeed(CInstance*, int, RValue* v) {
    // The check uses the rounded value but the timer gets the original: 0.5 rounds to 0 and is
    // refused, while 0.6 passes and is set as 0.6. Refusing returns false and leaves the old speed
    // in place.
    if (Rounded(v) <= 0) {
        Error_Report("Trying to set the room speed to a value <= 0.");
        return false;
    }
    FrameTimer_SetFPS(&g_MainFrameTimer, v->AsReal());
    return true;
}
bool SetTransitionKind(CInstance*, int, RValue* v) {
    s_transitionKind = static_cast<std::int32_t>(Rounded(v));
    g_OutputConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    s_transitionKind = 0;
    return true;
}
bool SetKeyboardLastChar(CInstance*, int, RValue* v) {
    // Takes the first byte of the string; an empty string passes 0, its terminator. The cast keeps
    // bytes of 0x80 and above positive. Other kinds of value are ignored.
    if (v->Kind() == VALUE_STRING) IO_SetLastChar(static_cast<unsigned char>(v->GetStringOrEmpty()[0]));
    return true;
}
bool GetKeyboardLastChar(CInstance*, int, RValue* out) {
    // The last character typed, encoded in UTF-8.
    const int raw = IO_GetLastChar();
    // A character kept as a signed byte reads back as that byte.
    const std::uint32_t c = raw < 0 ? static_cast<std::uint32_t>(raw) & 0xFF : static_cast<std::uint32_t>(raw);
    // Room for the longest form, four bytes, and a terminator. The zero fill ends the text
    // whichever branch writes it.
    char text[5] = {};
    if (c < 0x80) {
        text[0] = char(c);
    } else if (c < 0x800) {
        // Two bytes carry 11 bits, five in the first and six in the second: 0xE9 becomes 0xC3
        // 0xA9. A raw value of -23 arrives here as 0xE9 too.
        text[0] = char(0xC0 | (c >> 6)), text[1] = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 16 bits, split four, six and six: 0x20AC becomes 0xE2 0x82 0xAC.
        text[0] = char(0xE0 | (c >> 12)), text[1] = char(0x80 | ((c >> 6) & 0x3F)), text[2] = char(0x80 | (c & 0x3F));
    } else {
        text[0] = char(0xF0 | (c >> 18)), text[1] = char(0x80 | ((c >> 12) & 0x3F));
        text[2] = char(0x80 | ((c >> 6) & 0x3F)), text[3] = char(0x80 | (c & 0x3F));
    }
    return Text(out, text);
}
bool SetKeyboardString(CInstance*, int, RValue* v) {
    if (v->Kind() != VALUE_STRING) {
        IO_SetKeyboardString("");
        return true;
    }
    // The first 1024 characters (UTF-8 sequences are kept whole).
    const char* t = v->GetStringOrEmpty();
    std::size_t bytes = 0;
    // Counts characters while moving through bytes: it takes one byte, then the continuation bytes
    // (10xxxxxx) behind it, so the cut cannot fall inside a sequence. 1024 two-byte characters
    // keep 2048 bytes. The terminator ends both loops, as it is not a continuation byte.
    for (int chars = 0; t[bytes] && chars < 1024; ++chars) {
        ++bytes;
        while ((static_cast<unsigned char>(t[bytes]) & 0xC0) == 0x80) ++bytes;
    }
    IO_SetKeyboardString(std::string(t, bytes).c_str());
    return true;
}
bool SetShow(bool& flag, RValue* v) {
    flag = Rounded(v) >= 1;
    return true;
}

// Has three readings: 1 or 0 for the flag and -1 when there is no room. A script that uses it as a
// plain truth value should allow for the last.
bool GetRoomPersistent(CInstance*, int, RValue* out) {
    return Number(out, Run_Room ? (Run_Room->persistent ? 1 : 0) : -1);
}
bool SetRoomPersistent(CInstance*, int, RValue* v) {
    if (Run_Room) Run_Room->persistent = Rounded(v) >= 1;
    return true;
}
bool GetViewEnabled(CInstance*, int, RValue* out) {
    return Number(out, Run_Room ? (Run_Room->viewsEnabled ? 1 : 0) : -1);
}
bool SetViewEnabled(CInstance*, int, RValue* v) {
    if (Run_Room) Run_Room->viewsEnabled = Rounded(v) >= 1;
    return true;
}

// The view rows: one field of view slot i of the room in play; -1 with no room.
CView* ViewSlot(int index) {
    if (!Run_Room) return nullptr;
    return Run_Room->views[Element(index, 8)];
}
// The field is a template argument, so one function body serves the positions, sizes and angle
// that are kept as floats; the fields kept as integers use GetViewInt.
template <float CView::*Field> bool GetViewFloat(CInstance*, int index, RValue* out) {
    CView* v = ViewSlot(index);
    return Number(out, v ? v->*Field : -1);
}
template <float CView::*Field> bool SetViewFloat(CInstance*, int index, RValue* value) {
    if (CView* v = ViewSlot(index)) v->*Field = static_cast<float>(value->AsReal());
    return true;
}
template <std::int32_t CView::*Field> bool GetViewInt(CInstance*, int index, RValue* out) {
    CView* v = ViewSlot(index);
    return Number(out, v ? v->*Field : -1);
}
// Rounds to whole numbers with ties to even, so 640.5 is stored as 640 where the float fields
// would keep the half.
template <std::int32_t CView::*Field> bool SetViewInt(CInstance*, int index, RValue* value) {
    if (CView* v = ViewSlot(index)) v->*Field = static_cast<std::int32_t>(Rounded(value));
    return true;
}
bool GetViewVisible(CInstance*, int index, RValue* out) {
    CView* v = ViewSlot(index);
    return Number(out, v ? (v->visible ? 1 : 0) : -1);
}
bool SetViewVisible(CInstance*, int index, RValue* value) {
    if (CView* v = ViewSlot(index)) v->visible = Rounded(value) >= 1;
    return true;
}
bool GetViewSurface(CInstance*, int index, RValue* out) {
    CView* v = ViewSlot(index);
    if (!v) return Number(out, -1);
    return Ref(out, REFTYPE_SURFACE, v->surfaceId);
}
bool SetViewSurface(CInstance*, int index, RValue* value) {
    // The value is checked before the view is looked up, so an invalid surface is dealt with even
    // when there is no room to store it in.
    const std::int32_t surface = Arg_GetRefIndexValidated(value, 0, REFTYPE_SURFACE, nullptr, true, false);
    if (CView* v = ViewSlot(index)) v->surfaceId = surface;
    return true;
}
bool GetViewCamera(CInstance*, int index, RValue* out) {
    CView* v = ViewSlot(index);
    // Falls back to 0 without a room, where the other view variables fall back to -1; the shared
    // GetViewInt would not give this, so the getter is separate.
    return Number(out, v ? v->cameraId : 0);
}

// The mouse of device 0 in room coordinates through the room's views; an instance in collision
// space 2 reads the window position mapped into the GUI layer's space (its window-to-GUI matrix).
bool InGuiSpace(CInstance* self) {
    // The order of the tests matters. The self may be null, or an object that is no instance, and
    // only after both are ruled out may it be asked for its collision space.
    return self && static_cast<ZDObjectBase*>(self)->ObjectKind() == OBJECT_KIND_INSTANCE &&
           Instance_GetCollisionSpace(self) == 2;
}
bool GetMouseX(CInstance* self, int, RValue* out) {
    if (InGuiSpace(self)) {
        const float x = static_cast<float>(Window_GetMouseX()), y = static_cast<float>(Window_GetMouseY());
        // Applies the first row of a matrix stored by columns: elements 0 and 4 scale and mix x
        // and y, and 12 shifts. With 0.5, 0 and -10 a window x of 200 gives 90. GetMouseY uses
        // elements 1, 5 and 13 in the same way.
        return Number(out, x * g_GuiInverse[0] + y * g_GuiInverse[4] + g_GuiInverse[12]);
    }
    return Number(out, Window_GetDeviceMouseX(0));
}
bool GetMouseY(CInstance* self, int, RValue* out) {
    if (InGuiSpace(self)) {
        const float x = static_cast<float>(Window_GetMouseX()), y = static_cast<float>(Window_GetMouseY());
        return Number(out, x * g_GuiInverse[1] + y * g_GuiInverse[5] + g_GuiInverse[13]);
    }
    return Number(out, Window_GetDeviceMouseY(0));
}

// The running script call's arguments (the nearest script record of the stack trace). `argument[i]` refuses an element
// the call was not given; `argumentN` reads undefined then. A write needs the slot to exist: a call holds exactly the
// arguments it was given, so a slot past the count is refused with the same message instead of writing beyond the
// caller's values.
constexpr const char* kArgumentMissing = "illegal access of argument, argument is not provided to script";
constexpr int kArgumentSlots = 16;

// Returns the call's own value, not a copy, so an assignment through it changes the argument for
// the rest of the call. With three arguments, 2 is the last valid index and 3 gives null; outside
// a script call the count should stay 0.
RValue* ArgumentSlot(int n) {
    int count = 0;
    RValue** values = StackTrace_CurrentArguments(&count);
    return n >= 0 && n < count ? values[n] : nullptr;
}
bool RefuseArgument() {
    Error_Report("%s", kArgumentMissing);
    return false;
}
bool GetArgument(CInstance*, int index, RValue* out) {
    const RValue* slot = ArgumentSlot(index);
    if (!slot) return RefuseArgument();
    out->Release();
    // Makes a copy for the reader, who can then release it without affecting the argument itself.
    out->CopyInit(*slot);
    return true;
}
bool SetArgument(CInstance*, int index, RValue* v) {
    // An index outside 0 to 15 is taken as 0, while one inside that range but past the given count
    // is refused.
    RValue* slot = ArgumentSlot(index >= 0 && index < kArgumentSlots ? index : 0);
    if (!slot) return RefuseArgument();
    *slot = *v;
    return true;
}
template <int N> bool GetArgumentN(CInstance*, int index, RValue* out) {
    RValue* slot = ArgumentSlot(N);
    if (!slot) return GetUndefined(nullptr, index, out);
    RValue read;
    // Gives the read a defined starting state, as Array_ReadElement fills it in place. It works on
    // a local value so that a failed read leaves the out value untouched.
    read.InitUnset();
    if (!Array_ReadElement(read, *slot, nullptr, index, false, false)) return false;
    // Only now, with the read done, is the old content let go; the three fields are then taken
    // over as they are, with no new reference counted.
    out->Release();
    out->v64 = read.v64, out->flags = read.flags, out->kind = read.kind; // the read's reference moves over
    return true;
}
template <int N> bool SetArgumentN(CInstance*, int index, RValue* v) {
    RValue* slot = ArgumentSlot(N);
    if (!slot) return RefuseArgument();
    Array_WriteElement(*slot, *v, Array_GetCurrentOwner(), index);
    return true;
}
// The comma fold runs from left to right, so argument0 to argument15 are added in that order. Each
// name is a temporary string that is gone once the statement ends, so the table must copy it
// rather than keep the pointer.
template <int... N> void AddArgumentN(std::integer_sequence<int, N...>) {
    (BuiltinVariable_Add(("argument" + std::to_string(N)).c_str(), GetArgumentN<N>, SetArgumentN<N>), ...);
}
// Adds 18 names in a row: argument, the 16 numbered ones and argument_count. They are registered
// apart from the table because the numbered ones are generated from templates.
void AddArguments() {
    BuiltinVariable_Add("argument", GetArgument, SetArgument);
    AddArgumentN(std::make_integer_sequence<int, kArgumentSlots>{});
    BuiltinVariable_Add(
        "argument_count",
        [](CInstance*, int, RValue* out) {
            int count = 0;
            StackTrace_CurrentArguments(&count);
            return Number(out, count);
        },
        nullptr);
}

void Variable_BuiltIn_AddGlobalVars() {
    // Has to run after the last instance variable and before the first global one, because it
    // takes the number of entries so far as the boundary between the two groups.
    BuiltinVariable_MarkInstanceCount();
    const Entry globals[] = {
        {"argument_relative", GetZero, nullptr},
        {nullptr, nullptr, nullptr}, // argument, argument0..15, argument_count
        {"debug_mode", [](CInstance*, int, RValue* out) { return Number(out, g_GameHeader.debuggerOff ? 0 : 1); },
         nullptr},
        {"pointer_invalid",
         [](CInstance*, int, RValue* out) {
             // Built by hand because none of the helpers stores a pointer. The value is the
             // pointer with all bits set, which keeps it distinct from pointer_null.
             out->Release();
             out->InitPtr(reinterpret_cast<void*>(std::intptr_t(-1)));
             return true;
         },
         nullptr},
        {"pointer_null",
         [](CInstance*, int, RValue* out) {
             out->Release();
             out->InitPtr(nullptr);
             return true;
         },
         nullptr},
        {"undefined", GetUndefined, nullptr},
        {"NaN", [](CInstance*, int, RValue* out) { return Number(out, std::numeric_limits<double>::quiet_NaN()); },
         nullptr},
        {"infinity", [](CInstance*, int, RValue* out) { return Number(out, std::numeric_limits<double>::infinity()); },
         nullptr},
        {"room", GetRoom, SetRoom},
        {"room_first", [](CInstance*, int, RValue* out) { return Ref(out, kRefRoom, Room_GetFirst()); }, nullptr},
        {"room_last", [](CInstance*, int, RValue* out) { return Ref(out, kRefRoom, Room_GetLast()); }, nullptr},
        {"transition_kind", [](CInstance*, int, RValue* out) { return Number(out, s_transitionKind); },
         SetTransitionKind},
        {"transition_steps", GetZero, SetIgnored},
        {"score", [](CInstance*, int, RValue* out) { return Number(out, g_Score); },
         [](CInstance*, int, RValue* v) {
             // The score is kept rounded: 10.5 is stored as 10 and 11.5 as 12. No event follows
             // from it, unlike lives and health.
             g_Score = Rounded(v);
             return true;
         }},
        {"lives", [](CInstance*, int, RValue* out) { return Number(out, g_Lives); }, SetLives},
        {"health", [](CInstance*, int, RValue* out) { return Number(out, g_Health); }, SetHealth},
        {"game_id", [](CInstance*, int, RValue* out) { return Number(out, g_GameHeader.gameId); }, nullptr},
        {"game_display_name",
         [](CInstance*, int, RValue* out) {
             return Text(out, g_GameHeader.hasDisplayName ? g_GameHeader.displayName.c_str() : "Made with Quillfen");
         },
         nullptr},
        {"game_project_name", [](CInstance*, int, RValue* out) { return Text(out, g_GameHeader.projectName.c_str()); },
         nullptr},
        {"game_save_id", [](CInstance*, int, RValue* out) { return DirectoryText(out, Runner_GetSavePath()); },
         nullptr},
        {"working_directory",
         [](CInstance*, int, RValue* out) {
             return DirectoryText(out, g_WorkingDirectoryText ? g_WorkingDirectoryText : "");
         },
         nullptr},
        {"temp_directory", [](CInstance*, int, RValue* out) { return FolderText(out, Runner_GetTempDirectory()); },
         nullptr},
        {"cache_directory", [](CInstance*, int, RValue* out) { return FolderText(out, Runner_GetCacheDirectory()); },
         nullptr},
        {"program_directory",
         [](CInstance*, int, RValue* out) {
             // Cuts the executable's path after its last slash of either kind, keeping the slash:
             // "C:\games\demo.exe" gives "C:\games\". A path without any slash is passed on as
             // empty text.
             const std::string exe = Runner_GetExePath();
             const std::size_t slash = exe.find_last_of("/\\");
             return DirectoryText(out, slash == std::string::npos ? std::string() : exe.substr(0, slash + 1));
         },
         nullptr},
        {"instance_count", GetInstanceCount, nullptr},
        {"instance_id", GetInstanceId, nullptr},
        {"room_width", GetRoomWidth, SetRoomWidth},
        {"room_height", GetRoomHeight, SetRoomHeight},
        {"room_caption", GetRoomCaption, SetRoomCaption},
        {"room_speed", [](CInstance*, int, RValue* out) { return Number(out, FrameTimer_GetFPS(&g_MainFrameTimer)); },
         SetRoomSpeed},
        {"room_persistent", GetRoomPersistent, SetRoomPersistent},
        {"view_enabled", GetViewEnabled, SetViewEnabled},
        {"view_current", [](CInstance*, int, RValue* out) { return Number(out, Run_Room ? g_ViewCurrent : -1); },
         nullptr},
        {"view_visible", GetViewVisible, SetViewVisible},
        {"view_xview", GetViewFloat<&CView::viewX>, SetViewFloat<&CView::viewX>},
        {"view_yview", GetViewFloat<&CView::viewY>, SetViewFloat<&CView::viewY>},
        {"view_wview", GetViewFloat<&CView::viewW>, SetViewFloat<&CView::viewW>},
        {"view_hview", GetViewFloat<&CView::viewH>, SetViewFloat<&CView::viewH>},
        {"view_xport", GetViewInt<&CView::portX>, SetViewInt<&CView::portX>},
        {"view_yport", GetViewInt<&CView::portY>, SetViewInt<&CView::portY>},
        {"view_wport", GetViewInt<&CView::portW>, SetViewInt<&CView::portW>},
        {"view_hport", GetViewInt<&CView::portH>, SetViewInt<&CView::portH>},
        {"view_angle", GetViewFloat<&CView::angle>, SetViewFloat<&CView::angle>},
        {"view_hborder", GetViewInt<&CView::borderH>, SetViewInt<&CView::borderH>},
        {"view_vborder", GetViewInt<&CView::borderV>, SetViewInt<&CView::borderV>},
        {"view_hspeed", GetViewInt<&CView::speedH>, SetViewInt<&CView::speedH>},
        {"view_vspeed", GetViewInt<&CView::speedV>, SetViewInt<&CView::speedV>},
        {"view_object", GetViewInt<&CView::followObject>, SetViewInt<&CView::followObject>},
        {"view_surface_id", GetViewSurface, SetViewSurface},
        {"view_camera", GetViewCamera, SetViewInt<&CView::cameraId>},
        {"mouse_x", GetMouseX, nullptr},
        {"mouse_y", GetMouseY, nullptr},
        {"mouse_button", [](CInstance*, int, RValue* out) { return Number(out, IO_GetMouseButton(0)); },
         [](CInstance*, int, RValue* v) {
             IO_SetMouseButton(static_cast<int>(Rounded(v)), 0);
             return true;
         }},
        {"mouse_lastbutton", [](CInstance*, int, RValue* out) { return Number(out, IO_GetLastMouseButton(0)); },
         [](CInstance*, int, RValue* v) {
             IO_SetLastMouseButton(static_cast<int>(Rounded(v)), 0);
             return true;
         }},
        {"keyboard_key", [](CInstance*, int, RValue* out) { return Number(out, IO_GetKeyboardKey()); },
         [](CInstance*, int, RValue* v) {
             IO_SetKeyboardKey(static_cast<int>(Rounded(v)));
             return true;
         }},
        {"keyboard_lastkey", [](CInstance*, int, RValue* out) { return Number(out, IO_GetLastKey()); },
         [](CInstance*, int, RValue* v) {
             IO_SetLastKey(static_cast<int>(Rounded(v)));
             return true;
         }},
        {"keyboard_lastchar", GetKeyboardLastChar, SetKeyboardLastChar},
        {"keyboard_string", [](CInstance*, int, RValue* out) { return Text(out, IO_GetKeyboardString()); },
         SetKeyboardString},
        {"cursor_sprite", [](CInstance*, int, RValue* out) { return Number(out, g_CursorSprite); },
         [](CInstance*, int, RValue* v) {
             g_CursorSprite = static_cast<int>(Rounded(v));
             return true;
         }},
        {"show_score", [](CInstance*, int, RValue* out) { return Number(out, g_ShowScore ? 1 : 0); },
         [](CInstance*, int, RValue* v) {
             // Records that a script has assigned show_score, whatever the value. The lives and
             // health switches have no such record.
             g_ShowScoreAssigned = true;
             return SetShow(g_ShowScore, v);
         }},
        {"show_lives", [](CInstance*, int, RValue* out) { return Number(out, g_ShowLives ? 1 : 0); },
         [](CInstance*, int, RValue* v) { return SetShow(g_ShowLives, v); }},
        {"show_health", [](CInstance*, int, RValue* out) { return Number(out, g_ShowHealth ? 1 : 0); },
         [](CInstance*, int, RValue* v) { return SetShow(g_ShowHealth, v); }},
        {"caption_score", [](CInstance*, int, RValue* out) { return GetRecord(g_CaptionScore, out); },
         [](CInstance*, int, RValue* v) {
             SetRecord(g_CaptionScore, v);
             return true;
         }},
        {"caption_lives", [](CInstance*, int, RValue* out) { return GetRecord(g_CaptionLives, out); },
         [](CInstance*, int, RValue* v) {
             SetRecord(g_CaptionLives, v);
             return true;
         }},
        {"caption_health", [](CInstance*, int, RValue* out) { return GetRecord(g_CaptionHealth, out); },
         [](CInstance*, int, RValue* v) {
             SetRecord(g_CaptionHealth, v);
             return true;
         }},
        {"fps", [](CInstance*, int, RValue* out) { return Number(out, g_RunFps); }, nullptr},
        {"fps_real",
         [](CInstance*, int, RValue* out) {
             // The overlay's figure: a second over the last frame's "Total" timing bar, the rate
             // the game could run at, not the paced one.
             return Number(out, double(DebugOverlay_GetFrameStats().framesPerSecond));
         },
         nullptr},
        {"current_time",
         [](CInstance*, int, RValue* out) { return Number(out, static_cast<double>(Platform_ScriptMicros() / 1000)); },
         nullptr},
        {"current_year", [](CInstance*, int, RValue* out) { return Number(out, Now()->tm_year + 1900); }, nullptr},
        {"current_month", [](CInstance*, int, RValue* out) { return Number(out, Now()->tm_mon + 1); }, nullptr},
        {"current_day", [](CInstance*, int, RValue* out) { return Number(out, Now()->tm_mday); }, nullptr},
        {"current_weekday", [](CInstance*, int, RValue* out) { return Number(out, Now()->tm_wday); }, nullptr},
        {"current_hour", [](CInstance*, int, RValue* out) { return Number(out, Now()->tm_hour); }, nullptr},
        {"current_minute", [](CInstance*, int, RValue* out) { return Number(out, Now()->tm_min); }, nullptr},
        {"current_second", [](CInstance*, int, RValue* out) { return Number(out, Now()->tm_sec); }, nullptr},
        {"event_type", [](CInstance*, int, RValue* out) { return Number(out, Event_CurrentType); }, nullptr},
        {"event_number", [](CInstance*, int, RValue* out) { return Number(out, Event_CurrentSubtype); }, nullptr},
        {"event_object", [](CInstance*, int, RValue* out) { return Ref(out, kRefObject, Event_CurrentObject); },
         nullptr},
        {"event_action", GetZero, nullptr},
        {"error_occurred", [](CInstance*, int, RValue* out) { return Number(out, s_errorOccurred); },
         [](CInstance*, int, RValue* v) {
             // The threshold is 0.5 inclusive, so 0.5 counts as an error here, while under the
             // Rounded(v) >= 1 test of other switches it would be off.
             s_errorOccurred = v->AsReal() >= 0.5 ? 1 : 0;
             return true;
         }},
        {"error_last", [](CInstance*, int, RValue* out) { return GetRecord(s_errorLast, out); },
         [](CInstance*, int, RValue* v) {
             SetRecord(s_errorLast, v);
             return true;
         }},
        {"application_surface",
         [](CInstance*, int, RValue* out) { return Ref(out, REFTYPE_SURFACE, AppSurface_GetId()); }, nullptr},
        {"font_texture_page_size",
         [](CInstance*, int, RValue* out) {
             // Stores a 64-bit integer, which Number would turn into a double, so the release is
             // done here by hand.
             out->Release();
             out->InitInt64(g_FontTexturePageSize);
             return true;
         },
         [](CInstance*, int, RValue* v) {
             // The size belongs to the fonts, which read it when an outline font is made.
             g_FontTexturePageSize = Arg_GetInt32(v, 0);
             return true;
         }},
        {"audio_bus_main",
         [](CInstance*, int, RValue* out) {
             Audio_MainBus(out);
             return true;
         },
         nullptr},
    };
    for (const Entry& e : globals) {
        // The row without a name expands into the argument variables on the spot. This keeps them
        // between argument_relative and debug_mode in the order; adding them before or after the
        // loop would move the entries around them.
        if (e.name)
            BuiltinVariable_Add(e.name, e.getter, e.setter);
        else
            AddArguments();
    }
    // These groups come after the table, so their variables take the last places; rows added to
    // the table above push them back.
    Os_RegisterVariables();
    Rollback_RegisterVariables();
    Wallpaper_RegisterVariables();
}

} // namespace

// Clears the old entries and prepares the map before anything is added, so a repeated call
// rebuilds the table instead of doubling it. The instance variables must go in first: their slots
// count from the start, and the global step marks the boundary behind them.
void Variable_BuiltIn_Init() {
    BuiltinVariable_FreeAll();
    BuiltinVariable_InitMap();
    Variable_BuiltIn_AddInstanceVars();
    Variable_BuiltIn_AddGlobalVars();
}
