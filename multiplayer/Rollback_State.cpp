// The rollback game state's writer and reader (see Rollback_State.h for the format's rules).
//
// Sections: byte writer and bounded reader; writing values and instance records; reading values
// (one code path for the checking pass, which creates nothing, and the applying pass); reading
// instance records; saving and loading the instances and the whole game state.
#include "multiplayer/Rollback_State.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Type.h"
#include "Files/Function/Function_Variable.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sequence/Sequence_Curve.h"
#include "Files/Support/Support_Random.h"
#include "Files/Variable/Variable.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

// A named namespace: the unity build puts other files' anonymous helpers beside these.
namespace rollback_state {

// ---- Byte writer and bounded reader -------------------------------------------------------

struct Bytes {
    std::vector<std::uint8_t>& out;
    template <typename T> void Put(T v) {
        const std::size_t at = out.size();
        out.resize(at + sizeof(T));
        std::memcpy(out.data() + at, &v, sizeof(T));
    }
    void U8(std::uint8_t v) { out.push_back(v); }
    void S16(std::int16_t v) { Put(v); }
    void U32(std::uint32_t v) { Put(v); }
    void S32(std::int32_t v) { Put(v); }
    void F32(float v) { Put(v); }
    void F64(double v) { Put(v); }
    void U64(std::uint64_t v) { Put(v); }
    void Str(const char* s) {
        if (!s) s = "";
        out.insert(out.end(), s, s + std::strlen(s) + 1);
    }
    // Overwrites an s32 written earlier at byte offset at.
    void PatchS32(std::size_t at, std::int32_t v) { std::memcpy(out.data() + at, &v, 4); }
};

// Every read checks the bytes left; a short read marks the reader damaged and yields zero, and
// every later read fails too, so callers test Damaged() once after a group of reads.
struct Reader {
    const std::uint8_t* p;
    std::size_t n;
    std::size_t at = 0;
    bool bad = false;

    std::size_t Left() const { return bad ? 0 : n - at; }
    template <typename T> T Get() {
        T v{};
        if (bad || n - at < sizeof(T)) {
            bad = true;
            return v;
        }
        std::memcpy(&v, p + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
    std::uint8_t U8() { return Get<std::uint8_t>(); }
    std::int16_t S16() { return Get<std::int16_t>(); }
    std::uint32_t U32() { return Get<std::uint32_t>(); }
    std::int32_t S32() { return Get<std::int32_t>(); }
    float F32() { return Get<float>(); }
    double F64() { return Get<double>(); }
    std::uint64_t U64() { return Get<std::uint64_t>(); }
    // A NUL-terminated text inside the bytes; null (and damaged) when no NUL is left.
    const char* Str() {
        if (bad) return nullptr;
        const void* end = std::memchr(p + at, 0, n - at);
        if (!end) {
            bad = true;
            return nullptr;
        }
        const char* s = reinterpret_cast<const char*>(p + at);
        at = static_cast<const std::uint8_t*>(end) - p + 1;
        return s;
    }
    // A count of items that take at least minBytes each: refused when the bytes cannot hold it.
    std::int32_t Count(std::size_t minBytes) {
        const std::int32_t c = S32();
        if (c < 0 || static_cast<std::size_t>(c) > Left() / minBytes) bad = true;
        return bad ? 0 : c;
    }
};

constexpr std::uint8_t kTagNew = 0, kTagBack = 1, kTagSelf = 2, kTagNoArray = 3;
// The least bytes of a curve channel's data (an empty name and three counts) and of a point.
constexpr std::size_t kChannelMinBytes = 13, kPointBytes = 24;
// Fixed bytes of an instance record without the path block and the variables.
constexpr std::size_t kInstanceFixedBytes = 4 * 33 + 4 * 12 + 4 + 2 + 4;
constexpr std::size_t kPathBlockBytes = 4 * 13;
constexpr std::size_t kVariableMinBytes = 1 + 4; // an empty name and a kind word
constexpr std::size_t kValueMinBytes = 4;
constexpr std::uint32_t kRecordClearedFlags = kInstanceHasElement | kInstanceInRTree;
// Flags that describe the instance's links to live tables: a loaded record never changes them.
constexpr std::uint32_t kLinkFlags = kInstanceHasElement | kInstanceInRTree | kInstanceObjectChanged |
                                     kInstanceInDeactivatedList | kInstanceDeactivated | kInstanceFromSource;

// ---- Writing ------------------------------------------------------------------------------

class Writer {
public:
    Writer(std::vector<std::uint8_t>& out, const std::vector<CInstance*>* saved) : b_{out} {
        refIds_.reserve(saved ? saved->size() * 4 : 8);
        if (saved)
            for (std::size_t k = 0; k < saved->size(); ++k) positions_[(*saved)[k]->id] = static_cast<std::int32_t>(k);
    }

    bool WriteInstance(CInstance* i) {
        self_ = i;
        if (i->m_instanceFlags & kInstanceBBoxDirty) i->ComputeBoundingBox(true);
        b_.U32(i->m_instanceFlags & ~kRecordClearedFlags);
        b_.S32(i->m_objectIndex);
        b_.S32(i->sprite_index);
        b_.F32(i->m_sequenceHead);
        b_.F32(i->m_sequencePreviousHead);
        b_.F32(i->m_sequenceDirection);
        for (const float v :
             {i->image_index, i->image_speed, i->image_xscale, i->image_yscale, i->image_angle, i->image_alpha})
            b_.F32(v);
        b_.U32(i->image_blend);
        b_.S32(i->mask_index);
        for (const float v : {i->depth, i->x, i->y, i->xstart, i->ystart, i->xprevious, i->yprevious, i->direction,
                              i->speed, i->friction, i->gravity_direction, i->gravity, i->hspeed, i->vspeed,
                              i->bbox_left, i->bbox_right, i->bbox_top, i->bbox_bottom})
            b_.F32(v);
        b_.S32((i->m_instanceFlags & kInstancePersistent) ? 1 : 0);
        for (const std::int32_t a : i->alarm) b_.S32(a);
        const PathAndTimeline* p = i->m_hasPathTimeline ? i->m_pPathTimeline : nullptr;
        b_.S32(p ? 1 : 0);
        if (p) {
            b_.S32(p->pathIndex);
            for (const float v :
                 {p->pathPosition, p->pathPositionPrevious, p->pathSpeed, p->pathScale, p->pathOrientation})
                b_.F32(v);
            b_.S32(p->pathEndAction);
            b_.F32(p->pathXStart);
            b_.F32(p->pathYStart);
            b_.S32(p->timelineIndex);
            for (const float v : {p->timelinePositionPrevious, p->timelinePosition, p->timelineSpeed}) b_.F32(v);
        }
        b_.S16(static_cast<std::int16_t>(i->m_mouseOver));
        b_.F32(i->m_frameCountCache);
        const bool ok = WriteVariables(i);
        self_ = nullptr;
        return ok;
    }

    // The variable count, then name and value of each set variable, by ascending slot.
    bool WriteVariables(ZDObjectBase* object) {
        const std::size_t countAt = b_.out.size();
        b_.S32(0);
        if (!object->m_pMembers) return true;
        std::vector<std::pair<std::int32_t, RValue*>> vars;
        vars.reserve(object->m_pMembers->used);
        object->m_pMembers->ForEach([&](std::int32_t slot, RValue* value) {
            if (value->Kind() != VALUE_UNSET) vars.emplace_back(slot, value);
        });
        std::sort(vars.begin(), vars.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::int32_t written = 0;
        for (const auto& [slot, value] : vars) {
            b_.Str(Variable_GetSlotName(nullptr, slot));
            const bool ok = WriteValue(*value);
            ++written;
            if (!ok) {
                b_.PatchS32(countAt, written);
                return false;
            }
        }
        b_.PatchS32(countAt, written);
        return true;
    }

    bool WriteValue(const RValue& v) {
        const std::uint32_t kind = v.Kind();
        if (kind == VALUE_REF) return WriteRef(v);
        b_.U32(v.kind);
        switch (kind) {
            case VALUE_REAL:
            case VALUE_BOOL:
                b_.F64(v.val);
                return true;
            case VALUE_STRING:
                b_.Str(v.GetStringOrEmpty());
                return true;
            case VALUE_PTR:
            case VALUE_INT64:
                b_.U64(static_cast<std::uint64_t>(v.v64));
                return true;
            case VALUE_UNDEFINED:
            case VALUE_NULL:
                return true;
            case VALUE_INT32:
                b_.S32(v.v32);
                return true;
            case VALUE_ARRAY:
                return WriteArray(v.pArray);
            case VALUE_OBJECT:
                return WriteObject(v.pObject);
            default:
                Error_Report("Can't serialize RValue with kind=%d (%s).", static_cast<int>(v.kind), v.KindName());
                return true;
        }
    }

private:
    // An instance reference names a saved instance by its position in the id block; one that
    // names an instance outside the state becomes undefined. Other references keep their payload.
    bool WriteRef(const RValue& v) {
        const auto type = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32);
        std::int32_t index = static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
        if (type == REFTYPE_INSTANCE && !positions_.empty()) {
            const auto found = positions_.find(index);
            if (found == positions_.end()) {
                b_.U32(VALUE_UNDEFINED);
                return true;
            }
            index = found->second;
        }
        b_.U32(v.kind);
        b_.S32(index);
        b_.U32(type);
        return true;
    }

    // The reference tag of a shared array or object; true when its contents follow.
    bool WriteTag(const void* identity) {
        if (identity == self_) {
            b_.U8(kTagSelf);
            return false;
        }
        const auto [it, added] = refIds_.emplace(identity, nextId_);
        if (!added) {
            b_.U8(kTagBack);
            b_.S32(it->second);
            return false;
        }
        b_.U8(kTagNew);
        b_.S32(nextId_++);
        return true;
    }

    bool WriteArray(ArrayPayload* a) {
        if (!a) {
            b_.U8(kTagNoArray);
            b_.S32(0);
            return true;
        }
        if (!WriteTag(a)) return true;
        b_.S32(a->length);
        for (int k = 0; k < a->length; ++k)
            if (!WriteValue(a->items[k])) return false;
        return true;
    }

    bool WriteObject(ZDObjectBase* o) {
        b_.S32(o ? 0 : 1);
        if (!o) return true;
        b_.S32(o->ObjectKind());
        if (o->ObjectKind() == OBJECT_KIND_INSTANCE) {
            auto* i = static_cast<CInstance*>(o);
            b_.S32(i == self_ ? -1 : i->id);
            b_.S32(i->m_objectIndex);
            return true;
        }
        if (!WriteTag(o)) return true;
        if (o->ObjectKind() == OBJECT_KIND_METHOD) {
            auto* m = static_cast<CScriptRef*>(o);
            RValue asValue;
            asValue.InitObject(o);
            b_.S32(Method_GetFunctionIndex(asValue));
            const bool bound = m->m_boundSelf.Kind() != VALUE_UNSET;
            b_.S32(bound ? 1 : 0);
            if (bound && !WriteValue(m->m_boundSelf)) return false;
        } else if (o->ObjectKind() == OBJECT_KIND_ANIMCURVE) {
            auto* curve = static_cast<CAnimCurve*>(o);
            b_.Str(curve->name ? curve->name->c_str() : "");
            b_.S32(static_cast<std::int32_t>(curve->channels.size()));
            b_.S32(curve->fromDataFile ? 1 : 0);
            for (const CAnimCurveChannel* channel : curve->channels) WriteChannel(channel);
        } else if (o->ObjectKind() == OBJECT_KIND_ANIMCURVE_CHANNEL) {
            WriteChannel(static_cast<CAnimCurveChannel*>(o));
        } else if (o->ObjectKind() == OBJECT_KIND_CURVE_POINT) {
            WritePoint(static_cast<CCurvePoint*>(o));
        }
        return WriteVariables(o);
    }

    // A channel's data; a missing channel is written as an empty one.
    void WriteChannel(const CAnimCurveChannel* channel) {
        b_.Str(channel && channel->name ? channel->name->c_str() : "");
        b_.S32(channel ? channel->type : kCurveLinear);
        b_.S32(channel ? channel->iterations : 16);
        b_.S32(channel ? static_cast<std::int32_t>(channel->points.size()) : 0);
        if (channel)
            for (const CCurvePoint* point : channel->points) WritePoint(point);
    }
    void WritePoint(const CCurvePoint* point) {
        const CCurvePoint zero;
        const CCurvePoint& p = point ? *point : zero;
        for (const float v : {p.posx, p.value, p.inDx, p.inDy, p.outDx, p.outDy}) b_.F32(v);
    }

    Bytes b_;
    CInstance* self_ = nullptr;
    std::unordered_map<const void*, std::int32_t> refIds_;
    std::int32_t nextId_ = 0;
    std::unordered_map<std::int32_t, std::int32_t> positions_; // instance id -> position
};

// ---- Reading values -----------------------------------------------------------------------

// Reads values in two passes over the same bytes: the checking pass (apply false) walks the whole
// structure, creates nothing and reports nothing, and fails on any length, nesting, kind or tag
// that cannot be read; only a state that passes it is read again with apply true.
class StateReader {
public:
    StateReader(const std::uint8_t* data, std::size_t size, bool apply) : r_{data, size}, apply_(apply) {}

    Reader r_;
    bool apply_;
    CInstance* self_ = nullptr;
    std::vector<std::int32_t> ids_;                // the id block's ids (mapping on when not empty)
    std::vector<std::int32_t>* touched_ = nullptr; // receives the slots set on self_
    bool listCurves_ = true;                       // curves read go into the runner's curve list

    bool Damaged() const { return r_.bad; }

    // Reads one value into raw storage held by holder (the object that receives the value).
    void ReadValue(RValue* out, ZDObjectBase* holder) {
        out->InitUndefined();
        if (++depth_ > kRollbackStateMaxDepth) r_.bad = true;
        ReadValueBody(out, holder);
        --depth_;
        if (r_.bad) {
            if (apply_) out->Release();
            out->InitUndefined();
        }
    }

    // The variable count and the variables, set on the object by name (object null: dropped).
    void ReadVariables(ZDObjectBase* object) {
        const std::int32_t count = r_.Count(kVariableMinBytes);
        for (std::int32_t k = 0; k < count && !r_.bad; ++k) {
            const char* name = r_.Str();
            if (r_.bad) return;
            const std::int32_t slot = apply_ && object ? SlotOf(k, name, object) : -1;
            RValue* cell = slot >= 0 ? object->FindOrAddSlot(slot) : nullptr;
            if (cell && touched_ && object == self_) touched_->push_back(slot);
            if (cell && KeepSameString(cell)) continue;
            if (cell) {
                cell->Release();
                ReadValue(cell, object);
            } else {
                RValue dropped;
                ReadValue(&dropped, nullptr);
                if (apply_) dropped.Release();
            }
        }
    }

    // The slot of a variable name. Instances of one object hold the same variables in the same
    // order, so the name at each position is remembered and compared before it is looked up.
    std::int32_t SlotOf(std::int32_t position, const char* name, ZDObjectBase* object) {
        if (static_cast<std::size_t>(position) < names_.size() && std::strcmp(names_[position].first, name) == 0)
            return names_[position].second;
        const std::int32_t slot = Variable_FindOrAddSlot(object, name);
        if (static_cast<std::size_t>(position) >= names_.size()) names_.resize(position + 1, {"", -1});
        names_[position] = {name, slot};
        return slot;
    }

    // A string over the same text: the cell keeps its string (no new copy per frame).
    bool KeepSameString(RValue* cell) {
        if (cell->Kind() != VALUE_STRING || r_.Left() < 5) return false;
        std::uint32_t word;
        std::memcpy(&word, r_.p + r_.at, 4);
        if (word != cell->kind) return false;
        const char* text = reinterpret_cast<const char*>(r_.p + r_.at + 4);
        const char* mine = cell->GetStringOrEmpty();
        const std::size_t n = std::strlen(mine) + 1;
        if (r_.Left() - 4 < n || std::memcmp(text, mine, n) != 0) return false;
        r_.at += 4 + n;
        return true;
    }

    // Fills the slots that named instances not yet loaded when they were read.
    void ResolveFixups() {
        for (const Fixup& f : fixups_) {
            if (CInstance* i = Instance_FindById(f.id)) {
                f.slot->InitObject(i);
                if (f.holder) GC_WriteBarrier(f.holder, i);
            } else {
                const char* name = Object_GetName(f.objectIndex);
                Error_Report("Couldn't find instance %d of object %d (%s) referenced in rollback data.", f.id,
                             f.objectIndex, name ? name : "<undefined>");
            }
        }
        fixups_.clear();
    }

private:
    struct Fixup {
        RValue* slot;
        ZDObjectBase* holder;
        std::int32_t id;
        std::int32_t objectIndex;
    };
    // What a reference id was defined as: the kind of value and (applying) the value's payload.
    struct Shared {
        std::uint32_t kind;
        void* payload;
    };

    void ReadValueBody(RValue* out, ZDObjectBase* holder) {
        const std::uint32_t word = r_.U32();
        if (r_.bad) return;
        const std::uint32_t kind = word & KIND_MASK;
        switch (kind) {
            case VALUE_REAL:
            case VALUE_BOOL:
                out->val = r_.F64();
                break;
            case VALUE_STRING: {
                const char* s = r_.Str();
                if (r_.bad) return;
                if (apply_) out->SetString(s);
                break;
            }
            case VALUE_PTR:
            case VALUE_INT64:
                out->v64 = static_cast<std::int64_t>(r_.U64());
                break;
            case VALUE_UNDEFINED:
            case VALUE_NULL:
                break;
            case VALUE_INT32:
                out->v32 = r_.S32();
                break;
            case VALUE_REF:
                ReadRef(out);
                break;
            case VALUE_ARRAY:
                ReadArray(out, holder);
                return;
            case VALUE_OBJECT:
                ReadObject(out, holder);
                return;
            default:
                // A kind whose payload is unknown: nothing after it can be read.
                r_.bad = true;
                if (apply_) Error_Report("Invalid RValue in deserialisation.");
                return;
        }
        if (!r_.bad) out->kind = word; // the whole word, flag bits included
    }

    void ReadRef(RValue* out) {
        std::int32_t index = r_.S32();
        const std::uint32_t type = r_.U32();
        if (r_.bad) return;
        if (type == REFTYPE_INSTANCE && !ids_.empty()) {
            if (index >= 0 && static_cast<std::size_t>(index) < ids_.size()) {
                index = ids_[index];
            } else if (apply_) {
                Error_Report("Instance mapping is enabled but we tried to deserialise an out of range index. %d is "
                             "not in [0, %d].",
                             index, static_cast<int>(ids_.size()));
            }
        }
        out->v64 =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(type) << 32) | static_cast<std::uint32_t>(index));
    }

    // The reference tag and its id (-1 when it has none); false for a tag that cannot be read.
    bool ReadTag(std::uint8_t* tag, std::int32_t* id, bool array) {
        *tag = r_.U8();
        *id = -1;
        if (*tag == kTagNew || *tag == kTagBack)
            *id = r_.S32();
        else if (*tag == kTagNoArray && array)
            r_.S32();
        else if (*tag > kTagNoArray && !r_.bad) {
            if (apply_) Error_Report("Invalid ReferenceKind %d (malformed input?).", *tag);
            r_.bad = true; // the bytes after an unknown tag cannot be read
        }
        return !r_.bad;
    }

    // A back reference: out shares the value defined under the id, when it is of the kind asked.
    void ShareBack(RValue* out, std::int32_t id, std::uint32_t kind) {
        const Shared* found = Defined(id);
        if (!found || found->kind != kind) {
            if (apply_) Error_Report("RefID %d has no object (malformed input?).", id);
            return;
        }
        if (!apply_) return;
        RValue v;
        v.InitUndefined();
        v.kind = kind;
        v.ptr = found->payload;
        out->CopyInit(v);
    }

    void ReadArray(RValue* out, ZDObjectBase* holder) {
        std::uint8_t tag;
        std::int32_t id;
        if (!ReadTag(&tag, &id, true)) return;
        if (tag == kTagBack) return ShareBack(out, id, VALUE_ARRAY);
        if (tag == kTagSelf) return; // an instance is no array: undefined
        const std::int32_t length = tag == kTagNew ? r_.Count(kValueMinBytes) : 0;
        if (r_.bad) return;
        ArrayPayload* a = nullptr;
        if (apply_) {
            a = length > 0 ? Array_CreateWithLength(length, holder) : Array_Create();
            out->kind = VALUE_ARRAY;
            out->pArray = a;
            if (!a->owner) a->owner = holder;
            if (holder) GC_WriteBarrier(holder, a->HolderObject());
            // Storage that was refused (reported) refuses the state.
            if (a->length != length) {
                r_.bad = true;
                return;
            }
        }
        if (tag == kTagNew) Define(id, {VALUE_ARRAY, a});
        for (std::int32_t k = 0; k < length && !r_.bad; ++k) {
            if (apply_) {
                ReadValue(&a->items[k], a->HolderObject());
            } else {
                RValue dropped;
                ReadValue(&dropped, nullptr);
            }
        }
    }

    void SetObject(RValue* out, ZDObjectBase* object, ZDObjectBase* holder) {
        out->InitObject(object);
        if (holder && object) GC_WriteBarrier(holder, object);
    }

    void ReadObject(RValue* out, ZDObjectBase* holder) {
        const std::int32_t isNull = r_.S32();
        if (r_.bad) return;
        if (isNull == 1) return out->InitObject(nullptr);
        const std::int32_t kind = r_.S32();
        if (r_.bad) return;
        if (kind == OBJECT_KIND_INSTANCE) {
            const std::int32_t id = r_.S32();
            const std::int32_t objectIndex = r_.S32();
            if (r_.bad || !apply_) return;
            if (CInstance* target = id == -1 ? self_ : Instance_FindById(id)) return SetObject(out, target, holder);
            out->InitObject(nullptr);
            fixups_.push_back({out, holder, id, objectIndex});
            return;
        }
        std::uint8_t tag;
        std::int32_t id;
        if (!ReadTag(&tag, &id, false)) return;
        if (tag == kTagBack) return ShareBack(out, id, VALUE_OBJECT);
        if (tag == kTagSelf) {
            if (apply_ && self_) SetObject(out, self_, holder);
            return;
        }
        ZDObjectBase* created = nullptr;
        if (kind == OBJECT_KIND_METHOD) {
            created = ReadMethod(holder);
            if (r_.bad) return;
        } else if (kind == OBJECT_KIND_STRUCT) {
            if (apply_) {
                RValue s;
                RValue_InitNewStruct(&s);
                Struct_InitPlain(&s, nullptr, nullptr, 0);
                created = s.pObject;
            }
        } else if (kind == OBJECT_KIND_ANIMCURVE) {
            created = ReadCurve(tag == kTagNew || tag == kTagNoArray);
            if (r_.bad) return;
        } else if (kind == OBJECT_KIND_ANIMCURVE_CHANNEL) {
            created = ReadChannel(tag == kTagNew || tag == kTagNoArray);
            if (r_.bad) return;
        } else if (kind == OBJECT_KIND_CURVE_POINT) {
            created = ReadPoint(tag == kTagNew || tag == kTagNoArray);
            if (r_.bad) return;
        } else if (apply_) {
            Error_Report("No idea how to create OBJECT_KIND=%d.", kind);
        }
        if (tag == kTagNew && (created || !apply_)) Define(id, {VALUE_OBJECT, created});
        if (created) SetObject(out, created, holder);
        ReadVariables(created);
    }

    // A curve: a new one in the runner's curve list (outside it for detached instances, which a
    // comparison reads and frees), its name, its flag and its channels (null when checking). A new
    // object made without an id has no data to read.
    ZDObjectBase* ReadCurve(bool withData) {
        CAnimCurve* curve = !apply_ ? nullptr : listCurves_ ? AnimCurveList_AddNew() : new CAnimCurve;
        if (!withData) return curve;
        const char* name = r_.Str();
        const std::int32_t count = r_.Count(kChannelMinBytes);
        const std::int32_t fromDataFile = r_.S32();
        std::vector<CAnimCurveChannel*> channels;
        for (std::int32_t k = 0; k < count && !r_.bad; ++k)
            if (auto* channel = static_cast<CAnimCurveChannel*>(ReadChannel(true))) channels.push_back(channel);
        if (curve && !r_.bad) {
            if (name && *name) curve->name = name;
            curve->fromDataFile = fromDataFile != 0;
            AnimCurve_SetChannels(curve, channels);
        }
        return curve;
    }
    ZDObjectBase* ReadChannel(bool withData) {
        auto* channel = apply_ ? new CAnimCurveChannel : nullptr;
        if (!withData) return channel;
        const char* name = r_.Str();
        const std::int32_t type = r_.S32();
        const std::int32_t iterations = r_.S32();
        const std::int32_t count = r_.Count(kPointBytes);
        std::vector<CCurvePoint*> points;
        for (std::int32_t k = 0; k < count && !r_.bad; ++k)
            if (auto* point = static_cast<CCurvePoint*>(ReadPoint(true))) points.push_back(point);
        if (channel && !r_.bad) {
            if (name && *name) channel->name = name;
            channel->type = type;
            channel->iterations = iterations;
            AnimCurveChannel_SetPoints(channel, points);
        }
        return channel;
    }
    ZDObjectBase* ReadPoint(bool withData) {
        auto* point = apply_ ? new CCurvePoint : nullptr;
        if (!withData) return point;
        float v[6];
        for (float& f : v) f = r_.F32();
        if (point && !r_.bad) {
            point->posx = v[0], point->value = v[1];
            point->inDx = v[2], point->inDy = v[3], point->outDx = v[4], point->outDy = v[5];
        }
        return point;
    }

    // The function index and the bound self of a method; the method made (null when checking or
    // when the index names no function).
    ZDObjectBase* ReadMethod(ZDObjectBase* holder) {
        const std::int32_t function = r_.S32();
        const std::int32_t bound = r_.S32();
        if (r_.bad) return nullptr;
        CScriptRef* method = nullptr;
        if (apply_) {
            RValue made;
            made.InitUndefined();
            if (Method_FromFunctionId(function, &made) && made.Kind() == VALUE_OBJECT && made.pObject &&
                made.pObject->ObjectKind() == OBJECT_KIND_METHOD)
                method = static_cast<CScriptRef*>(made.pObject);
            else
                made.Release();
            if (method) ScriptRef_SetBoundSelf(method, holder);
        }
        if (bound == 1) {
            RValue self;
            ReadValue(&self, method);
            if (method) {
                if (self.Kind() == VALUE_OBJECT) {
                    ScriptRef_SetBoundSelf(method, self.pObject);
                } else {
                    ScriptRef_SetBoundSelf(method, nullptr);
                    method->m_boundSelf = self;
                }
            }
            if (apply_) self.Release();
        } else if (method) {
            ScriptRef_SetBoundSelf(method, nullptr);
            method->m_boundSelf.Release();
            method->m_boundSelf.InitUnset();
        }
        return method;
    }

    // Reference ids count from 0 in a state written here: those below the state's byte count sit in
    // a vector, any other in the map.
    void Define(std::int32_t id, Shared value) {
        if (id >= 0 && static_cast<std::size_t>(id) < r_.n) {
            if (static_cast<std::size_t>(id) >= dense_.size())
                dense_.resize(std::max<std::size_t>(id + 1, dense_.size() * 2), {0, nullptr});
            dense_[id] = value;
        } else {
            sparse_[id] = value;
        }
    }
    const Shared* Defined(std::int32_t id) const {
        if (id >= 0 && static_cast<std::size_t>(id) < dense_.size()) return dense_[id].kind ? &dense_[id] : nullptr;
        const auto found = sparse_.find(id);
        return found == sparse_.end() ? nullptr : &found->second;
    }

    std::vector<Shared> dense_; // kind 0: not defined (arrays and objects have kinds 2 and 6)
    std::unordered_map<std::int32_t, Shared> sparse_;
    std::vector<Fixup> fixups_;
    std::vector<std::pair<const char*, std::int32_t>> names_;
    int depth_ = 0;
};

// ---- Reading instance records -------------------------------------------------------------

struct InstanceFields {
    std::uint32_t flags;
    std::int32_t objectIndex, sprite, mask, persistent, hasPath;
    float sequence[3]; // the head in the sprite's frame sequence, where it last moved from, its direction
    float image[6];
    std::uint32_t blend;
    float motion[18]; // depth, x, y, xstart ... bbox_bottom in record order
    std::int32_t alarms[kAlarmCount];
    PathAndTimeline path;
    std::int16_t mouse;
    float frameCache;
};

// Reads the record's fixed fields and path block (up to the variable count).
bool ReadFields(Reader& r, InstanceFields& f) {
    if (r.Left() < kInstanceFixedBytes) {
        r.bad = true;
        return false;
    }
    f.flags = r.U32();
    f.objectIndex = r.S32();
    f.sprite = r.S32();
    f.sequence[0] = r.F32(), f.sequence[1] = r.F32(), f.sequence[2] = r.F32();
    for (float& v : f.image) v = r.F32();
    f.blend = r.U32();
    f.mask = r.S32();
    for (float& v : f.motion) v = r.F32();
    f.persistent = r.S32();
    for (std::int32_t& a : f.alarms) a = r.S32();
    f.hasPath = r.S32();
    if (f.hasPath == 1) {
        if (r.Left() < kPathBlockBytes) r.bad = true;
        PathAndTimeline& p = f.path;
        p.pathIndex = r.S32();
        p.pathPosition = std::clamp(r.F32(), 0.0f, 1.0f);
        p.pathPositionPrevious = std::clamp(r.F32(), 0.0f, 1.0f);
        p.pathSpeed = r.F32();
        p.pathScale = r.F32();
        p.pathOrientation = r.F32();
        p.pathEndAction = r.S32();
        p.pathXStart = r.F32();
        p.pathYStart = r.F32();
        p.timelineIndex = r.S32();
        p.timelinePositionPrevious = r.F32();
        p.timelinePosition = r.F32();
        p.timelineSpeed = r.F32();
    }
    f.mouse = r.S16();
    f.frameCache = r.F32();
    return !r.bad;
}

// How a record reaches its instance: an instance of the room (kept for reuse or made for the
// load) keeps the flags that link it to the room's tables and its box until the dirty box is
// recomputed, so that its spatial-index entry moves correctly; a detached one takes everything.
enum class Target { kKept, kMade, kDetached };

void ApplyFields(CInstance* i, const InstanceFields& f, Target how) {
    const bool inRoom = how != Target::kDetached;
    const std::uint32_t keep = inRoom ? kLinkFlags : kInstanceHasElement;
    const bool wasDeactivated = (i->m_instanceFlags & kInstanceDeactivated) != 0;
    i->m_instanceFlags = (f.flags & ~keep) | (i->m_instanceFlags & keep);
    if (how == Target::kMade) {
        i->SetObjectIndex(f.objectIndex, !wasDeactivated);
    } else if (how == Target::kDetached) {
        i->m_objectIndex = f.objectIndex;
        i->m_pObject = Object_Find(f.objectIndex);
    }
    i->sprite_index = f.sprite;
    i->m_sequenceHead = f.sequence[0], i->m_sequencePreviousHead = f.sequence[1];
    i->m_sequenceDirection = f.sequence[2];
    ++g_InstanceDrawGeneration;
    i->image_index = f.image[0], i->image_speed = f.image[1], i->image_xscale = f.image[2];
    i->image_yscale = f.image[3], i->image_angle = f.image[4], i->image_alpha = f.image[5];
    i->image_blend = f.blend;
    i->mask_index = f.mask;
    const float* m = f.motion;
    i->depth = m[0], i->x = m[1], i->y = m[2], i->xstart = m[3], i->ystart = m[4], i->xprevious = m[5];
    i->yprevious = m[6], i->direction = m[7], i->speed = m[8], i->friction = m[9], i->gravity_direction = m[10];
    i->gravity = m[11], i->hspeed = m[12], i->vspeed = m[13];
    // Managed instances stay out of the collision trees while a rollback game runs, so their stored
    // box is taken as it is; one still in a tree keeps its box until the dirty box moves its entry.
    const bool inTree = inRoom && (i->m_instanceFlags & kInstanceInRTree);
    if (!inTree) i->bbox_left = m[14], i->bbox_right = m[15], i->bbox_top = m[16], i->bbox_bottom = m[17];
    if (f.persistent)
        i->m_instanceFlags |= kInstancePersistent;
    else
        i->m_instanceFlags &= ~kInstancePersistent;
    std::memcpy(i->alarm, f.alarms, sizeof i->alarm);
    if (f.hasPath == 1) *i->PathState() = f.path;
    i->m_mouseOver = static_cast<std::uint16_t>(f.mouse);
    i->m_frameCountCache = f.frameCache;
    if (!inRoom) return;
    // A change of activation goes through the pending pass like any other.
    if ((f.flags & kInstanceDeactivated) && !wasDeactivated)
        i->Deactivate();
    else if (!(f.flags & kInstanceDeactivated) && wasDeactivated)
        i->ActivateNow();
    if (!inTree) return;
    i->m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(i);
}

// One record; with target null (the checking pass, or no instance to fill) the record is read and
// dropped.
bool ReadRecord(StateReader& s, CInstance* target, Target how) {
    if (!s.apply_) {
        // The checking pass needs only the lengths: the fixed fields and the path block's presence.
        constexpr std::size_t kPathFlagAt = 4 * 33 + 4 * 12;
        if (s.r_.Left() < kInstanceFixedBytes) {
            s.r_.bad = true;
            return false;
        }
        std::int32_t hasPath;
        std::memcpy(&hasPath, s.r_.p + s.r_.at + kPathFlagAt, 4);
        const std::size_t fixed = kInstanceFixedBytes + (hasPath == 1 ? kPathBlockBytes : 0);
        if (s.r_.Left() < fixed) {
            s.r_.bad = true;
            return false;
        }
        s.r_.at += fixed;
        s.ReadVariables(nullptr);
        return !s.Damaged();
    }
    InstanceFields f;
    if (!ReadFields(s.r_, f)) return false;
    if (target && s.apply_) ApplyFields(target, f, how);
    s.listCurves_ = how != Target::kDetached;
    std::vector<std::int32_t> touched;
    s.self_ = target;
    s.touched_ = &touched;
    s.ReadVariables(s.apply_ ? target : nullptr);
    s.self_ = nullptr;
    s.touched_ = nullptr;
    // A variable the instance gained after the state was saved goes: the state has all of them.
    if (target && target->m_pMembers) {
        std::sort(touched.begin(), touched.end());
        std::vector<std::int32_t> extra;
        target->m_pMembers->ForEach([&](std::int32_t slot, RValue*) {
            if (!std::binary_search(touched.begin(), touched.end(), slot)) extra.push_back(slot);
        });
        for (const std::int32_t slot : extra) Var_RemoveSlot(target, slot);
    }
    return !s.Damaged();
}

// The checking pass over the instance count and records at *at.
bool CheckInstances(const std::uint8_t* data, std::size_t size, std::size_t at, const std::vector<std::int32_t>& ids) {
    StateReader check(data, size, false);
    check.r_.at = at;
    check.ids_ = ids;
    const std::int32_t count = check.r_.Count(kInstanceFixedBytes + 4);
    for (std::int32_t k = 0; k < count && !check.Damaged(); ++k) ReadRecord(check, nullptr, Target::kKept);
    if (!check.Damaged()) return true;
    Error_Report("Rollback state is damaged at byte %d; it was not loaded.", static_cast<int>(check.r_.at));
    return false;
}

// The applying pass over a checked state: fill maps each record number to the instance that
// receives it (null: dropped) and how.
template <typename Fill>
void ApplyInstances(const std::uint8_t* data, std::size_t size, std::size_t* at, const std::vector<std::int32_t>& ids,
                    Fill&& fill) {
    StateReader apply(data, size, true);
    apply.r_.at = *at;
    apply.ids_ = ids;
    const std::int32_t count = apply.r_.S32();
    for (std::int32_t k = 0; k < count; ++k) {
        Target how = Target::kKept;
        CInstance* target = fill(k, count, &how);
        ReadRecord(apply, target, how);
    }
    apply.ResolveFixups();
    *at = apply.r_.at;
}

std::vector<std::int32_t> BlockIds(const std::int32_t* block, std::size_t words) {
    std::vector<std::int32_t> ids;
    if (!block || words == 0) return ids;
    const std::int32_t n = block[0];
    if (n <= 0 || static_cast<std::size_t>(n) > words - 1) return ids;
    ids.assign(block + 1, block + 1 + n);
    return ids;
}

bool RoomVisit(CInstance* i, void* context) {
    auto* list = static_cast<std::vector<CInstance*>*>(context);
    if ((i->m_instanceFlags & kInstanceManaged) && !(i->m_instanceFlags & kRollbackManagedLiveMask)) list->push_back(i);
    return true;
}

bool AllVisit(CInstance* i, void* context) {
    if (i->m_instanceFlags & kInstanceManaged) static_cast<std::vector<CInstance*>*>(context)->push_back(i);
    return true;
}

} // namespace rollback_state

using namespace rollback_state;

// ---- Saving and loading the instances and the game state ----------------------------------

std::vector<CInstance*> RollbackState_ManagedInstances() {
    std::vector<CInstance*> list;
    Room_ForEachInstance(RoomVisit, &list);
    return list;
}

bool RollbackState_SaveInstances(std::vector<std::uint8_t>& out, std::vector<std::int32_t>& ids, int* count) {
    const std::vector<CInstance*> list = RollbackState_ManagedInstances();
    ids.clear();
    ids.push_back(static_cast<std::int32_t>(list.size()));
    for (CInstance* i : list) ids.push_back(i->id);
    if (count) *count = static_cast<int>(list.size());
    Writer w(out, &list);
    Bytes{out}.S32(static_cast<std::int32_t>(list.size()));
    for (CInstance* i : list)
        if (!w.WriteInstance(i)) return false;
    return true;
}

bool RollbackState_LoadInstances(const std::uint8_t* data, std::size_t size, std::size_t* at, const std::int32_t* block,
                                 std::size_t words) {
    const std::vector<std::int32_t> ids = BlockIds(block, words);
    if (!CheckInstances(data, size, *at, ids)) return false;
    // Managed instances that the state does not hold go, with their Clean Up event only.
    const std::unordered_set<std::int32_t> keep(ids.begin(), ids.end());
    std::vector<CInstance*> managed;
    Room_ForEachInstance(AllVisit, &managed);
    const std::int64_t frame = Run_GetRollbackFrame();
    for (CInstance* i : managed) {
        if (keep.count(i->id) || (i->m_instanceFlags & kInstanceDestroyed)) continue;
        if ((i->m_instanceFlags & kInstanceDeferredDestroy) && i->m_rollbackFrame <= frame) continue;
        Instance_DestroyTarget(i, i, i->id, false, true);
    }
    CRoom* room = Room_InPlay();
    const int internal = Object_InternalIndex();
    ApplyInstances(data, size, at, ids, [&](std::int32_t k, std::int32_t count, Target* how) -> CInstance* {
        if ((!ids.empty() || count == 0) && static_cast<std::size_t>(k) < ids.size())
            if (CInstance* existing = Instance_FindById(ids[k])) return existing;
        *how = Target::kMade;
        return room ? room->CreateInstance(0, 0, internal) : nullptr;
    });
    return true;
}

bool RollbackState_ReadInstanceList(const std::uint8_t* data, std::size_t size, std::size_t* at,
                                    std::vector<CInstance*>& out) {
    if (!CheckInstances(data, size, *at, {})) return false;
    const int internal = Object_InternalIndex();
    ApplyInstances(data, size, at, {}, [&](std::int32_t, std::int32_t, Target* how) -> CInstance* {
        auto* i = new CInstance(0, 0, 0, internal);
        GC_PinObject(i);
        out.push_back(i);
        *how = Target::kDetached;
        return i;
    });
    return true;
}

void RollbackState_FreeDetached(std::vector<CInstance*>& instances) {
    for (CInstance* i : instances) GC_UnpinObject(i);
    instances.clear();
}

void RollbackState_WriteValue(std::vector<std::uint8_t>& out, const RValue& value) {
    Writer w(out, nullptr);
    w.WriteValue(value);
}

bool RollbackState_ReadValue(const std::uint8_t* data, std::size_t size, RValue* value) {
    StateReader check(data, size, false);
    RValue dropped;
    check.ReadValue(&dropped, nullptr);
    if (check.Damaged()) {
        value->InitUndefined();
        return false;
    }
    StateReader apply(data, size, true);
    apply.ReadValue(value, nullptr);
    apply.ResolveFixups();
    return true;
}

bool RollbackState_SaveGame(const RollbackGameHeader& header, const std::uint8_t* input, std::size_t inputBytes,
                            std::vector<std::uint8_t>& out, std::vector<std::int32_t>& ids) {
    out.clear();
    Bytes b{out};
    b.U64(header.frame);
    b.S32(header.room);
    int count = 0;
    const bool ok = RollbackState_SaveInstances(out, ids, &count);
    if (inputBytes) out.insert(out.end(), input, input + inputBytes);
    RandomState random;
    Random_SaveState(&random);
    for (const std::uint32_t w : random.words) b.U32(w);
    b.U32(random.index);
    b.U32(random.seed);
    return ok;
}

bool RollbackState_LoadGame(const std::uint8_t* data, std::size_t size, const std::int32_t* ids, std::size_t idCount,
                            RollbackGameHeader* header, std::uint8_t* input, std::size_t inputBytes) {
    constexpr std::size_t kRandomBytes = 72;
    if (size < 12 + 4 + inputBytes + kRandomBytes) {
        Error_Report("Rollback state is damaged at byte %d; it was not loaded.", static_cast<int>(size));
        return false;
    }
    // The tail (input and random state) has a fixed size: the instances end where it begins.
    const std::size_t tail = inputBytes + kRandomBytes;
    std::size_t at = 12;
    RollbackGameHeader h;
    std::memcpy(&h.frame, data, 8);
    std::memcpy(&h.room, data + 8, 4);
    // The instances are read at the loaded frame: a destroy still pending is measured against it.
    // A refused state leaves the frame as it was.
    const std::int64_t before = Run_GetRollbackFrame();
    Run_SetRollbackFrame(static_cast<std::int64_t>(h.frame));
    if (!RollbackState_LoadInstances(data, size - tail, &at, ids, idCount)) {
        Run_SetRollbackFrame(before);
        return false;
    }
    if (header) *header = h;
    if (inputBytes && input) std::memcpy(input, data + size - tail, inputBytes);
    RandomState random;
    std::memcpy(&random, data + size - kRandomBytes, kRandomBytes);
    random.index &= 15;
    Random_RestoreState(&random);
    return true;
}
