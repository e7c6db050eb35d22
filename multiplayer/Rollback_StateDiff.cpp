// The state comparison of the sync test (see Rollback_StateDiff.h).
#include "multiplayer/Rollback_StateDiff.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Sequence/Sequence_Curve.h"
#include "Files/Variable/Variable.h"
#include "multiplayer/Rollback_State.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace rollback_diff {

// Walks two detached copies of the room side by side and prints a console line for each mismatch
// it meets. Instance is the entry point; it hands the variables to VarMap, and from there Value,
// Array and Object call one another down through nested data. The label grows on the way, so an
// element may read varMap.grid[1][2]. A mismatch seldom ends the walk: it stops a branch only
// where the two sides can no longer be paired.
class Differ {
public:
    // Keeps the object name as a bare pointer and the visited set by reference, so both must
    // outlive the Differ. A null name is replaced here because the name goes to a %s in nearly
    // every message.
    Differ(int position, const char* object, std::unordered_set<const void*>& visited)
        : pos_(position), obj_(object ? object : "<undefined>"), visited_(visited) {}

    // Null and empty text count as equal; the comparison is byte by byte and case matters.
    void Text(const std::string& label, const char* o, const char* r) {
        if (std::strcmp(o ? o : "", r ? r : "") != 0)
            Out("Instance %d (%s) diff in %s: %s %s\n", pos_, obj_, label.c_str(), o ? o : "", r ? r : "");
    }
    void Int(const std::string& label, std::int32_t o, std::int32_t r) {
        if (o != r) Out("Instance %d (%s) diff in %s: %d %d\n", pos_, obj_, label.c_str(), o, r);
    }
    void UInt(const std::string& label, std::uint32_t o, std::uint32_t r) {
        if (o != r) Out("Instance %d (%s) diff in %s: %u %u\n", pos_, obj_, label.c_str(), o, r);
    }
    // A NaN on either side prints a line, even when both sides hold the same NaN, while 0 and -0
    // compare as equal. The values are widened to double because that is what a variadic %f takes.
    void Float(const std::string& label, float o, float r) {
        if (o != r || std::isnan(o) || std::isnan(r))
            Out("Instance %d (%s) diff in %s: %f %f\n", pos_, obj_, label.c_str(), double(o), double(r));
    }
    void U64(const std::string& label, std::uint64_t o, std::uint64_t r) {
        if (o != r)
            Out("Instance %d (%s) diff in %s: %lu %lu\n", pos_, obj_, label.c_str(), static_cast<unsigned long>(o),
                static_cast<unsigned long>(r));
    }

    // Both pointers must be non-null. The built-in fields come first, then the path and timeline
    // record, then the script variables, so the output has the same order for each pair.
    void Instance(CInstance* o, CInstance* r) {
        // The flags are compared as one word, so a difference in the persistent bit prints twice:
        // here, and again under its own name further down.
        UInt("m_Instflags", o->m_instanceFlags, r->m_instanceFlags);
        Int("i_objectindex", o->m_objectIndex, r->m_objectIndex);
        Int("i_spriteindex", o->sprite_index, r->sprite_index);
        Float("i_sequencePos", o->m_sequenceHead, r->m_sequenceHead);
        Float("i_lastSequencePos", o->m_sequencePreviousHead, r->m_sequencePreviousHead);
        Float("i_sequenceDir", o->m_sequenceDirection, r->m_sequenceDirection);
        // Names and values are matched by index alone. A field added here needs its name, its
        // entry in both value arrays and a higher loop bound, all at the same place in the order.
        static const char* const kFloats[] = {
            "i_imageindex", "i_imagespeed", "i_imagescalex", "i_imagescaley", "i_imageangle", "i_imagealpha",
        };
        const float of[] = {o->image_index,  o->image_speed, o->image_xscale,
                            o->image_yscale, o->image_angle, o->image_alpha};
        const float rf[] = {r->image_index,  r->image_speed, r->image_xscale,
                            r->image_yscale, r->image_angle, r->image_alpha};
        for (int k = 0; k < 6; ++k) Float(kFloats[k], of[k], rf[k]);
        UInt("i_imageblend", o->image_blend, r->image_blend);
        Int("i_maskindex", o->mask_index, r->mask_index);
        // Eighteen names for the eighteen entries of om and rm below. For example k = 14 pairs
        // i_bbox.left with bbox_left; swapping two entries in one list alone would print values
        // under the wrong name.
        static const char* const kMotion[] = {"i_depth",      "i_x",         "i_y",          "i_xstart", "i_ystart",
                                              "i_xprevious",  "i_yprevious", "i_direction",  "i_speed",  "i_friction",
                                              "i_gravitydir", "i_gravity",   "i_hspeed",     "i_vspeed", "i_bbox.left",
                                              "i_bbox.right", "i_bbox.top",  "i_bbox.bottom"};
        const float om[] = {o->depth,
                            o->x,
                            o->y,
                            o->xstart,
                            o->ystart,
                            o->xprevious,
                            o->yprevious,
                            o->direction,
                            o->speed,
                            o->friction,
                            o->gravity_direction,
                            o->gravity,
                            o->hspeed,
                            o->vspeed,
                            o->bbox_left,
                            o->bbox_right,
                            o->bbox_top,
                            o->bbox_bottom};
        const float rm[] = {r->depth,
                            r->x,
                            r->y,
                            r->xstart,
                            r->ystart,
                            r->xprevious,
                            r->yprevious,
                            r->direction,
                            r->speed,
                            r->friction,
                            r->gravity_direction,
                            r->gravity,
                            r->hspeed,
                            r->vspeed,
                            r->bbox_left,
                            r->bbox_right,
                            r->bbox_top,
                            r->bbox_bottom};
        for (int k = 0; k < 18; ++k) Float(kMotion[k], om[k], rm[k]);
        Int("persistent", (o->m_instanceFlags & kInstancePersistent) ? 1 : 0,
            (r->m_instanceFlags & kInstancePersistent) ? 1 : 0);
        // The alarm number is not part of the label, so two differing alarms give two timer[]
        // lines told apart only by their order.
        for (int k = 0; k < kAlarmCount; ++k) Int("timer[]", o->alarm[k], r->alarm[k]);
        // The flag decides whether the record counts, not the pointer: with the flag clear, the
        // side is treated as having no path data and the pointer is not followed.
        const PathAndTimeline* op = o->m_hasPathTimeline ? o->m_pPathTimeline : nullptr;
        const PathAndTimeline* rp = r->m_hasPathTimeline ? r->m_pPathTimeline : nullptr;
        if (op && rp) {
            Int("pPath->i_pathindex", op->pathIndex, rp->pathIndex);
            Float("pPath->i_pathposition", op->pathPosition, rp->pathPosition);
            Float("pPath->i_pathpositionprevious", op->pathPositionPrevious, rp->pathPositionPrevious);
            Float("pPath->i_pathspeed", op->pathSpeed, rp->pathSpeed);
            Float("pPath->i_pathscale", op->pathScale, rp->pathScale);
            Float("pPath->i_pathorientation", op->pathOrientation, rp->pathOrientation);
            Int("pPath->i_pathend", op->pathEndAction, rp->pathEndAction);
            Float("pPath->i_pathxstart", op->pathXStart, rp->pathXStart);
            Float("pPath->i_pathystart", op->pathYStart, rp->pathYStart);
            Int("pPath->i_timelineindex", op->timelineIndex, rp->timelineIndex);
            Float("pPath->i_timelineprevposition", op->timelinePositionPrevious, rp->timelinePositionPrevious);
            Float("pPath->i_timelineposition", op->timelinePosition, rp->timelinePosition);
            Float("pPath->i_timelinespeed", op->timelineSpeed, rp->timelineSpeed);
        } else if (op || rp) {
            Out("Diff in paths %d: orig path exists: %d rollback path exists: %d\n", pos_, op ? 1 : 0, rp ? 1 : 0);
        }
        // Only the low 16 bits take part, read as signed, so a stored 0xFFFF prints as -1.
        Int("m_nMouseOver", static_cast<std::int16_t>(o->m_mouseOver), static_cast<std::int16_t>(r->m_mouseOver));
        Float("i_lastImageNumber", o->m_frameCountCache, r->m_frameCountCache);
        // The maps are walked only when both sides have one. A map on one side gets a single line,
        // without listing its variables.
        if (o->m_pMembers && r->m_pMembers)
            VarMap("varMap", o, r);
        else if (o->m_pMembers || r->m_pMembers)
            Out("Diff in varMaps [%d]: orig varMap exists: %u rollback varMap exists: %u\n", pos_,
                o->m_pMembers ? 1u : 0u, r->m_pMembers ? 1u : 0u);
    }

private:
    // Being static, it has no hidden this argument, so the format string is argument 1 for the
    // compiler's printf check.
    static void Out(const char* format, ...) __attribute__((format(printf, 1, 2))) {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        // The finished line goes through "%s" because it may contain script text; a percent sign
        // in a string variable would otherwise be read as a format a second time.
        g_DebugConsole->Output("%s", line);
    }

    // The counted slots of a map in table order.
    static std::vector<MemberEntry> Slots(ZDObjectBase* object) {
        // The entries are copied but their value pointers still lead into the object's map, so the
        // result may be used only while the object lives. An object without a map gives an empty
        // list.
        std::vector<MemberEntry> out;
        const MemberMap* m = object->m_pMembers;
        // An entry counts as used when its hash is above zero as a signed number; zero and values
        // with the top bit set are skipped.
        for (std::uint32_t k = 0; m && k < m->capacity; ++k)
            if (static_cast<std::int32_t>(m->entries[k].hash) > 0) out.push_back(m->entries[k]);
        return out;
    }

    // Pairs the variables by position in the table, not by name. With slots 5, 7, 9 against 5, 8,
    // 9 it compares the first pair, prints an id line for 7 and 8, and still compares the values
    // of 9.
    void VarMap(const std::string& label, ZDObjectBase* o, ZDObjectBase* r) {
        const std::vector<MemberEntry> os = Slots(o), rs = Slots(r);
        std::size_t k = 0;
        for (; k < os.size(); ++k) {
            // The original has more entries than the rollback. Slots 5, 7 against 5 compare one
            // pair, then print states 1 and 0 and stop, since nothing is left to pair with.
            if (k >= rs.size()) {
                Out("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", pos_, 1u,
                    0u);
                return;
            }
            // The name comes from the original's slot, also when the ids differ; the line then
            // carries both numbers.
            const std::string name = label + "." + Variable_GetSlotName(nullptr, os[k].slot);
            if (os[k].slot != rs[k].slot) {
                Out("Instance %d (%s) diff in variable ids %s: %d %d\n", pos_, obj_, name.c_str(), os[k].slot,
                    rs[k].slot);
                continue;
            }
            Value(name, *os[k].value, *rs[k].value);
        }
        // The opposite case, reached when the original runs out first: slots 5 against 5, 7 leave
        // k at 1 and print states 0 and 1.
        if (k > 0 && k < rs.size())
            Out("Diff in number of hashmap elements [%d]: orig iter state: %u rollback iter state: %u\n", pos_, 0u, 1u);
    }

    // The address that stands for a shared value. Other kinds, and arrays or objects with a null
    // payload, give null and so stay out of the visited set.
    static const void* Identity(const RValue& v) {
        if (v.Kind() == VALUE_ARRAY) return v.pArray;
        if (v.Kind() == VALUE_OBJECT) return v.pObject;
        return nullptr;
    }

    // A difference in kind is printed but does not end the comparison. The original's kind then
    // picks the branch, and most branches put 0, empty text or null in place of the other side. A
    // real 3 against a string gives the kind line and then 3.000000 against 0.000000.
    void Value(const std::string& label, const RValue& o, const RValue& r) {
        if (o.kind != r.kind)
            Out("Instance %d (%s) diff in kind of rvalues of %s: %d %d\n", pos_, obj_, label.c_str(),
                static_cast<int>(o.kind), static_cast<int>(r.kind));
        // Shared arrays and objects are compared once; sharing in one state only is reported.
        const void* oi = Identity(o);
        const void* ri = Identity(r);
        if (oi || ri) {
            // Both inserts run before either result is tested, so each side is marked even when
            // the other was already seen. One set can serve both sides because the two states are
            // read into separate objects with different addresses.
            const bool oSeen = oi && !visited_.insert(oi).second;
            const bool rSeen = ri && !visited_.insert(ri).second;
            // This return also ends cycles: a struct that holds itself is marked on the first
            // visit and found on both sides on the second.
            if (oSeen && rSeen) return;
            // If the original's a and b share one array while the rollback has two equal ones, a
            // compares normally and b prints 1 and 0. The contents are not compared again at b.
            if (oSeen != rSeen) {
                Out("Instance %d (%s) diff in graph structure: orig instance seen: %u rollback instance seens: %u\n",
                    pos_, obj_, oSeen ? 1u : 0u, rSeen ? 1u : 0u);
                return;
            }
        }
        const bool same = o.Kind() == r.Kind();
        switch (o.Kind()) {
            case VALUE_REAL:
                // Reals are narrowed to float first, so 16777217 and 16777216 count as equal here.
                Float(label, static_cast<float>(o.val), static_cast<float>(same ? r.val : 0));
                break;
            case VALUE_STRING:
                Text(label, o.GetStringOrEmpty(), r.Kind() == VALUE_STRING ? r.GetStringOrEmpty() : "");
                break;
            case VALUE_ARRAY:
                Array(label, o.pArray, r.Kind() == VALUE_ARRAY ? r.pArray : nullptr);
                break;
            // These kinds are compared by their whole 64-bit payload; for a reference that covers
            // the index as well as the type.
            case VALUE_PTR:
            case VALUE_INT64:
            case VALUE_REF:
                U64(label, static_cast<std::uint64_t>(o.v64), static_cast<std::uint64_t>(r.v64));
                break;
            // Neither kind has a payload to compare, and a difference in kind has been printed
            // above.
            case VALUE_UNDEFINED:
            case VALUE_NULL:
                break;
            case VALUE_OBJECT:
                Object(label, o.pObject, r.Kind() == VALUE_OBJECT ? r.pObject : nullptr);
                break;
            case VALUE_INT32:
                Int(label, o.v32, same ? r.v32 : 0);
                break;
            case VALUE_BOOL:
                Int(label, static_cast<std::int32_t>(o.val), static_cast<std::int32_t>(same ? r.val : 0));
                break;
            default:
                // A kind without a case is reported as an error, not as a difference between the
                // states.
                Error_Report("Type unknown\n");
                break;
        }
    }

    void Array(const std::string& label, ArrayPayload* o, ArrayPayload* r) {
        if (!o && !r) return;
        if (!o || !r) {
            Out("Instance %d (%s) diff in %s arrays: %d %d\n", pos_, obj_, label.c_str(), o ? 1 : 0, r ? 1 : 0);
            return;
        }
        // Unequal lengths end this branch. The loop below indexes both sides with the original's
        // length and depends on this check.
        if (o->length != r->length) {
            Out("Instance %d (%s) diff in %s array lengths: %d %d\n", pos_, obj_, label.c_str(), o->length, r->length);
            return;
        }
        for (int k = 0; k < o->length; ++k) Value(label + "[" + std::to_string(k) + "]", o->items[k], r->items[k]);
    }

    void Object(const std::string& label, ZDObjectBase* o, ZDObjectBase* r) {
        if (!o && !r) return;
        if (!o || !r) {
            Out("Instance %d (%s) diff in %s ojbs: %d %d\n", pos_, obj_, label.c_str(), o ? 1 : 0, r ? 1 : 0);
            return;
        }
        // The casts below rely on both objects being of the same kind, so a mismatch has to return
        // here.
        if (o->ObjectKind() != r->ObjectKind()) {
            Out("Instance %d (%s) diff in %s kind: %u %u\n", pos_, obj_, label.c_str(),
                static_cast<unsigned>(o->ObjectKind()), static_cast<unsigned>(r->ObjectKind()));
            return;
        }
        if (o->ObjectKind() == OBJECT_KIND_METHOD) {
            // A method is compared by the self it is bound to. Going through Value puts that
            // object in the visited set, which matters when a struct holds a method bound to the
            // same struct.
            const RValue os = static_cast<CScriptRef*>(o)->m_boundSelf;
            const RValue rs = static_cast<CScriptRef*>(r)->m_boundSelf;
            Value(label, os, rs);
        } else if (o->ObjectKind() == OBJECT_KIND_ANIMCURVE) {
            Curve(label, static_cast<CAnimCurve*>(o), static_cast<CAnimCurve*>(r));
        } else if (o->ObjectKind() == OBJECT_KIND_ANIMCURVE_CHANNEL) {
            Channel(label, static_cast<CAnimCurveChannel*>(o), static_cast<CAnimCurveChannel*>(r));
        } else if (o->ObjectKind() == OBJECT_KIND_CURVE_POINT) {
            Point(label, static_cast<CCurvePoint*>(o), static_cast<CCurvePoint*>(r));
        }
        // Done for each object kind, after the kind's own fields, so variables stored on a method
        // or curve are compared too.
        if (o->m_pMembers && r->m_pMembers)
            VarMap(label + ".varMap", o, r);
        else if (o->m_pMembers || r->m_pMembers)
            Out("Instance %d (%s) diff in %s obj varmaps: 0x%x 0x%x\n", pos_, obj_, label.c_str(),
                o->m_pMembers ? 1u : 0u, r->m_pMembers ? 1u : 0u);
    }

    // A curve or channel without a name compares as the empty text; a missing channel or point as
    // an empty one.
    static const char* NameOf(const std::optional<std::string>& name) { return name ? name->c_str() : ""; }

    // Name, channel count and origin flag share one label, so only the order of the lines tells
    // them apart.
    void Curve(const std::string& label, const CAnimCurve* o, const CAnimCurve* r) {
        Text(label, NameOf(o->name), NameOf(r->name));
        const auto on = static_cast<std::int32_t>(o->channels.size()),
                   rn = static_cast<std::int32_t>(r->channels.size());
        Int(label, on, rn);
        Int(label, o->fromDataFile ? 1 : 0, r->fromDataFile ? 1 : 0);
        // The channels are paired by index, so unequal counts stop here, after the count line
        // above. Channels and points reached this way do not pass through Value and are not
        // entered in the visited set.
        if (on != rn) return;
        for (std::int32_t k = 0; k < on; ++k)
            Channel(label + ".channels[" + std::to_string(k) + "]", o->channels[k], r->channels[k]);
    }
    void Channel(const std::string& label, const CAnimCurveChannel* o, const CAnimCurveChannel* r) {
        const CAnimCurveChannel empty;
        if (!o) o = &empty;
        if (!r) r = &empty;
        Text(label, NameOf(o->name), NameOf(r->name));
        Int(label, o->type, r->type);
        Int(label, o->iterations, r->iterations);
        const auto on = static_cast<std::int32_t>(o->points.size()), rn = static_cast<std::int32_t>(r->points.size());
        Int(label, on, rn);
        if (on != rn) return;
        for (std::int32_t k = 0; k < on; ++k)
            Point(label + ".points[" + std::to_string(k) + "]", o->points[k], r->points[k]);
    }
    void Point(const std::string& label, const CCurvePoint* o, const CCurvePoint* r) {
        const CCurvePoint zero;
        if (!o) o = &zero;
        if (!r) r = &zero;
        // All six numbers are printed under the point's label, so one point can give up to six
        // lines with the same label.
        const float ov[] = {o->posx, o->value, o->inDx, o->inDy, o->outDx, o->outDy};
        const float rv[] = {r->posx, r->value, r->inDx, r->inDy, r->outDx, r->outDy};
        for (int k = 0; k < 6; ++k) Float(label, ov[k], rv[k]);
    }

    // The index of the pair in both instance lists, used in the messages in place of an instance
    // id.
    int pos_;
    const char* obj_;
    std::unordered_set<const void*>& visited_;
};

} // namespace rollback_diff

// Goes from coarse to fine: first differing byte, frame, length, then instance by instance. The
// room number, the input and the random state get no line of their own, so a difference there
// shows only in the byte position.
void StateDiff::Compare(const std::uint8_t* original, std::int32_t originalSize, const std::uint8_t* rollback,
                        std::int32_t rollbackSize) {
    g_DebugConsole->Output("============= Diff =============\n");
    const std::int32_t shorter = std::min(originalSize, rollbackSize);
    // When one state is a prefix of the other, this ends at the shorter length. Positions 0 to 7
    // lie in the frame number, 8 to 11 in the room, and 12 is where the instances begin.
    std::int32_t same = 0;
    while (same < shorter && original[same] == rollback[same]) ++same;
    g_DebugConsole->Output("Diff at byte position %d\n", same);
    std::uint64_t of = 0, rf = 0;
    // Twelve bytes are the whole header, 8 for the frame and 4 for the room; a shorter state keeps
    // frame 0. The copy avoids reading a 64-bit number through a byte pointer that may not be
    // aligned.
    if (originalSize >= 12) std::memcpy(&of, original, 8);
    if (rollbackSize >= 12) std::memcpy(&rf, rollback, 8);
    if (of != rf)
        g_DebugConsole->Output("Diff in current frame: base: %llu rollback: %llu\n",
                               static_cast<unsigned long long>(of), static_cast<unsigned long long>(rf));
    if (originalSize != rollbackSize)
        g_DebugConsole->Output("Diff in state len: base: %d rollback: %d\n", originalSize, rollbackSize);
    std::vector<CInstance*> os, rs;
    std::size_t oat = 12, rat = 12;
    if (originalSize > 12) RollbackState_ReadInstanceList(original, std::size_t(originalSize), &oat, os);
    if (rollbackSize > 12) RollbackState_ReadInstanceList(rollback, std::size_t(rollbackSize), &rat, rs);
    // Instances are paired by position, so with unequal counts one missing instance would shift
    // all later pairs and flood the console; only the counts are printed.
    if (os.size() != rs.size()) {
        g_DebugConsole->Output("Diff in number of instances: %d != %d\n", static_cast<int>(os.size()),
                               static_cast<int>(rs.size()));
    } else {
        // One visited set spans all instances of the comparison.
        std::unordered_set<const void*> visited;
        for (std::size_t k = 0; k < os.size(); ++k) {
            // The name is looked up from the original's object index and heads the lines of both
            // sides, even when the object indices differ.
            rollback_diff::Differ d(static_cast<int>(k), Object_GetName(os[k]->m_objectIndex), visited);
            d.Instance(os[k], rs[k]);
        }
    }
    // Freed only after the last comparison: the visited set holds bare addresses, and a new
    // allocation at a freed one would look already seen.
    RollbackState_FreeDetached(os);
    RollbackState_FreeDetached(rs);
    g_DebugConsole->Output("=========== End Diff ===========\n");
}
