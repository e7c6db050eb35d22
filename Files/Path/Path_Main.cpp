/*
 * Owns the table of path assets and offers it to game scripts as the path_* built-ins. A path's id
 * is its index in s_paths: Path_Load fills the table from the data file, paths made at run time
 * are appended behind, and deleting one empties its slot without moving the others. The built-ins
 * turn their first argument into an index, look the path up through Path_Get and hand the work to
 * CPath, so an id whose slot is empty ends in a null path that each of them handles. The two
 * register functions at the end tie script names to these handlers.
 */
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Object/Instance.h"
#include "Files/Path/Path_Chunk.h"
#include "Files/Path/Path_Class.h"
#include "Files/Runner/DataFileImage.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// A null path marks an empty slot: a deleted path, or an entry that did not load. The table owns
// the path, but the slot has no destructor, so whoever drops a slot must delete the path first.
// named stays false when a loaded path has no readable name.
struct PathSlot {
    CPath* path = nullptr;
    std::string name;
    bool named = false;
};
// Growing the table moves the slots but not the paths, so a CPath pointer outlives an append while
// a PathSlot reference may not.
std::vector<PathSlot> s_paths;

std::string Path_NewName(int index) {
    char text[32];
    std::snprintf(text, sizeof text, "__newpath%d", index);
    return text;
}

// Takes ownership of the path and always uses a new index; emptied slots are not reused, so an old
// id cannot come to mean a newly added path while the table lives.
int Path_AppendSlot(CPath* path) {
    if (s_paths.capacity() < s_paths.size() + 1) {
        // Grows by half: a full table of 10 slots gets room for 15. At capacity 0 or 1 half adds
        // nothing, so room for 10 more is reserved instead.
        const std::size_t grown = s_paths.capacity() + s_paths.capacity() / 2;
        s_paths.reserve(grown >= s_paths.size() + 1 ? grown : s_paths.size() + 10);
    }
    const int index = static_cast<int>(s_paths.size());
    s_paths.push_back({path, Path_NewName(index), true});
    return index;
}
} // namespace

// Replaces the whole table. The chunk holds a count and that many offsets; each offset leads to 20
// bytes (name offset, kind, closed, precision, number of points) followed by 12 bytes for each
// point. Damage is reported and the result is still true: a bad entry only leaves its own slot
// empty.
bool Path_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    Path_FreeAll();
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    if (length < 4) return true;
    const std::uint32_t n = view.U32(0);
    // The size is worked out in 64 bits, since a count of 0x40000000 times 4 would wrap to 0 in 32
    // bits and pass. The test comes before the resize, so a damaged count cannot ask for a huge
    // table.
    if (!view.Has(4, std::uint64_t(n) * 4)) {
        DataFile_ChunkProblem("PATH", "the list of %u paths runs past the chunk (%u bytes); no paths", unsigned(n),
                              unsigned(length));
        return true;
    }
    s_paths.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t offset = view.U32(4 + 4 * std::uint64_t(i));
        // The slot stays, empty, so that the paths after it keep their indices.
        if (!offset) continue;
        const std::uint8_t* e = span.At(offset, 20);
        if (!e) {
            DataFile_ChunkProblem("PATH", "path %u at offset %u lies outside the chunk", unsigned(i), unsigned(offset));
            continue;
        }
        const std::uint32_t points = DataFile_U32(e + 16);
        // The number of points is checked before the vector below is sized by it.
        if (points > span.RoomFor(std::uint64_t(offset) + 20, 12) || !span.Take(1 + points, "PATH")) {
            DataFile_ChunkProblem("PATH", "path %u's %u points run past the chunk", unsigned(i), unsigned(points));
            continue;
        }
        std::vector<PathPoint> p(points);
        for (std::uint32_t k = 0; k < points; ++k) {
            const std::uint8_t* q = e + 20 + 12 * std::uint64_t(k);
            p[k] = {DataFile_F32(q), DataFile_F32(q + 4), DataFile_F32(q + 8)};
        }
        auto* path = new CPath;
        path->Load(static_cast<int>(DataFile_U32(e + 4)), DataFile_U32(e + 8) != 0,
                   static_cast<int>(DataFile_U32(e + 12)), p.data(), static_cast<int>(points));
        // The path is stored before its name is looked at: without a readable name it still works
        // by index, but Path_FindByName passes over it.
        s_paths[i].path = path;
        if (const char* name = span.String(DataFile_U32(e))) {
            s_paths[i].name = name;
            s_paths[i].named = true;
        }
    }
    return true;
}

int Path_Add() {
    return Path_AppendSlot(new CPath);
}

// The copy gets a generated name from its new index, not the name of the source. Returns -1 when
// there is no source.
int Path_Duplicate(int index) {
    CPath* source = Path_Get(index);
    if (!source) return -1;
    // Room is made first, so the table does not have to grow while the new copy has no owner yet.
    s_paths.reserve(s_paths.size() + 1);
    auto* copy = new CPath;
    copy->Assign(*source);
    return Path_AppendSlot(copy);
}

// The source must exist, but the destination may be an empty slot inside the table, which then
// gets a new path. The slot's name is left alone, so a deleted and refilled slot remains unnamed.
bool Path_Assign(int destination, int source) {
    CPath* from = Path_Get(source);
    if (!from || destination < 0 || destination >= Path_Count()) return false;
    if (destination == source) {
        Error_Report("ERROR: Can not assign a path to itself!");
        return false;
    }
    PathSlot& slot = s_paths[destination];
    if (!slot.path) slot.path = new CPath;
    slot.path->Assign(*from);
    return true;
}

// Resets the slot instead of erasing it: after deleting 2 from 0..4, the paths 3 and 4 keep their
// ids. CPath pointers to the deleted path become invalid, so callers should look a path up again
// by index.
bool Path_Delete(int index) {
    if (!Path_Get(index)) return false;
    delete s_paths[index].path;
    s_paths[index] = {};
    return true;
}

// The one bounds check of the table: negative, too large and emptied indices all give null.
CPath* Path_Get(int index) {
    return (index >= 0 && index < Path_Count()) ? s_paths[index].path : nullptr;
}

bool Path_Exists(int index) {
    return Path_Get(index) != nullptr;
}

// The text belongs to the slot. It can go stale when the path is deleted or the table grows, so
// copy it if it has to last.
const char* Path_GetName(int index) {
    if (!Path_Get(index) || !s_paths[index].named) return "<undefined>";
    return s_paths[index].name.c_str();
}

// Counts the empty slots too: this is the upper bound for ids, not the number of existing paths.
int Path_Count() {
    return static_cast<int>(s_paths.size());
}

// Exact, case-sensitive match; if two paths share a name the lowest index wins.
int Path_FindByName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < Path_Count(); ++i)
        if (s_paths[i].path && s_paths[i].named && s_paths[i].name == name) return i;
    return -1;
}

// Adds to out without clearing it first.
void Path_ListIds(std::vector<int>& out) {
    for (int i = 0; i < Path_Count(); ++i)
        if (s_paths[i].path) out.push_back(i);
}

void Path_FreeAll() {
    for (PathSlot& slot : s_paths) delete slot.path;
    s_paths.clear();
    s_paths.shrink_to_fit();
}

void Path_FreeAll2() {
    Path_FreeAll();
}

// Unlike Path_FreeAll this does not delete the paths, so CPath pointers taken earlier still point
// at live objects.
void Path_ForgetTable() {
    s_paths.clear();
}

// ---------------------------------------------------------------------------------------------
// Built-ins

namespace {
using Path_Builtin = void (*)(RValue&, CInstance*, CInstance*, int, RValue*);

// The index may still belong to an emptied slot, so it has to go through Path_Get or a function
// that does.
int Path_Arg(RValue* a, int n) {
    return Arg_GetRefIndex(a, n, REFTYPE_PATH, Path_Count(), nullptr, false, false);
}

CPath* Path_At(RValue* a, int n) {
    return Path_Get(Path_Arg(a, n));
}

// path_start and path_end change the state of the calling instance, so self must be there and be a
// real instance, not another kind of object.
bool Path_SelfIsInstance(CInstance* self) {
    return self && self->ObjectKind() == OBJECT_KIND_INSTANCE;
}

// Gives a typed path reference, where path_duplicate gives the index as a plain number.
void F_PathAdd(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitRef(REFTYPE_PATH, Path_Add());
}
// The result is set before the lookup, so a missing path gives undefined and no report. The other
// point edits and the setters below work the same way.
void F_PathAddPoint(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) p->AddPoint(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3));
}
void F_PathInsertPoint(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0))
        p->InsertPoint(Arg_GetInt32(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4));
}
void F_PathChangePoint(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0))
        p->ChangePoint(Arg_GetInt32(a, 1), Arg_GetFloat(a, 2), Arg_GetFloat(a, 3), Arg_GetFloat(a, 4));
}
void F_PathDeletePoint(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) p->DeletePoint(Arg_GetInt32(a, 1));
}
// Op is a template argument, so each CPath method without parameters becomes a plain function of
// its own that fits the Path_Builtin pointer in the table.
template <void (CPath::*Op)()> void F_PathUnary(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) (p->*Op)();
}
void F_PathAppend(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    CPath* p = Path_At(a, 0);
    CPath* other = Path_At(a, 1);
    // The target is checked first, so only one report comes out when both paths are missing.
    // Appending a path to itself is allowed.
    if (!p)
        Error_Report("Appending to non-existing path.");
    else if (!other)
        Error_Report("Appending a non-existing path.");
    else
        p->Append(*other);
}
void F_PathAssign(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    // Assigning an existing path to itself gives two reports, the one from Path_Assign and then
    // this one.
    if (!Path_Assign(Path_Arg(a, 0), Path_Arg(a, 1))) Error_Report("Error assigning a path.");
}
void F_PathDuplicate(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    const int index = Path_Arg(a, 0);
    // Checking here makes the result for a missing path 0 rather than the -1 of Path_Duplicate.
    if (!Path_Exists(index)) {
        Error_Report("Trying to duplicate non-existing path.");
        r.InitNumber(0);
        return;
    }
    r.InitNumber(Path_Duplicate(index));
}
void F_PathDelete(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    if (!Path_Delete(Path_Arg(a, 0))) {
        Error_Report("Trying to delete non-existing path.");
        r.InitNumber(0);
        return;
    }
    r.InitNumber(1);
}
void F_PathExists(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    // Calls Arg_GetRefIndex directly because both of its last flags are true here, where Path_Arg
    // passes false; path_get_name does the same.
    r.InitNumber(Path_Exists(Arg_GetRefIndex(a, 0, REFTYPE_PATH, Path_Count(), nullptr, true, true)) ? 1 : 0);
}
void F_PathGetName(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    RValue_InitString(&r, Path_GetName(Arg_GetRefIndex(a, 0, REFTYPE_PATH, Path_Count(), nullptr, true, true)));
}
// Shared by the numeric getters: a missing path gives -1. get runs only when the path exists, so
// arguments it reads are not looked at otherwise.
template <typename Get> void Path_Number(RValue& r, RValue* a, Get get) {
    CPath* p = Path_At(a, 0);
    r.InitNumber(p ? get(*p) : -1.0);
}
void F_PathGetLength(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Path_Number(r, a, [](CPath& p) { return double(p.GetLength()); });
}
void F_PathGetKind(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Path_Number(r, a, [](CPath& p) { return double(p.GetKind()); });
}
// Does not use Path_Number, because a missing path counts as not closed (0) instead of giving -1.
void F_PathGetClosed(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    CPath* p = Path_At(a, 0);
    r.InitNumber(p && p->GetClosed() ? 1 : 0);
}
void F_PathGetPrecision(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Path_Number(r, a, [](CPath& p) { return double(p.GetPrecision()); });
}
void F_PathGetNumber(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Path_Number(r, a, [](CPath& p) { return double(p.GetNumber()); });
}
// Field picks x, y or speed, so one body serves three built-ins. A point out of range is not the
// same as a missing path: it gives 0, 0 and speed 1 instead of -1.
template <float PathPoint::*Field> void F_PathGetPoint(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Path_Number(r, a, [&](CPath& p) { return double(p.GetPoint(Arg_GetInt32(a, 1)).*Field); });
}
// The argument is a fraction of the length, not a point number: 0.5 is halfway along. A path
// without points gives 0, 0 and speed 100.
template <float PathPoint::*Field> void F_PathGetAt(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    Path_Number(r, a, [&](CPath& p) { return double(p.GetPosition(Arg_GetFloat(a, 1)).*Field); });
}
void F_PathSetKind(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) p->SetKind(Arg_GetInt32(a, 1));
}
void F_PathSetClosed(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) p->SetClosed(Arg_GetBool(a, 1));
}
void F_PathSetPrecision(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) p->SetPrecision(Arg_GetInt32(a, 1));
}
void F_PathShift(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) p->Shift(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2));
}
void F_PathRescale(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) p->Scale(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2));
}
void F_PathRotate(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CPath* p = Path_At(a, 0)) p->Rotate(Arg_GetFloat(a, 1));
}
void F_PathStart(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (!Path_SelfIsInstance(self)) {
        Error_Report("path_start :: function cannot be called from outside the scope of an instance");
        return;
    }
    // Scripts pass path, speed, end action and an absolute flag. The flag is negated because
    // StartPath asks for relative, and the end action moves to the last place; scale 1 and
    // orientation 0 are the starting values.
    self->StartPath(Path_Arg(a, 0), Arg_GetFloat(a, 1), 1, 0, !Arg_GetBool(a, 3), Arg_GetInt32(a, 2));
}
void F_PathEnd(RValue& r, CInstance* self, CInstance*, int, RValue*) {
    r.InitUndefined();
    if (!Path_SelfIsInstance(self)) {
        Error_Report("path_end :: function cannot be called from outside the scope of an instance");
        return;
    }
    // A negative index makes StartPath store it and return at once, so the remaining arguments
    // have no effect.
    self->StartPath(-1, 0, 1, 0, false, 0);
}
} // namespace

namespace {
// argc is the number of script arguments and must cover the highest index the handler reads:
// path_insert_point reads a[0] to a[4], so its row says 5.
struct PathRow {
    const char* name;
    Path_Builtin fn;
    int argc;
};
} // namespace

void Path_RegisterFunctions() {
    static const PathRow rows[] = {
        {"path_exists", &F_PathExists, 1},
        {"path_get_name", &F_PathGetName, 1},
        {"path_get_length", &F_PathGetLength, 1},
        {"path_get_kind", &F_PathGetKind, 1},
        {"path_get_closed", &F_PathGetClosed, 1},
        {"path_get_precision", &F_PathGetPrecision, 1},
        {"path_get_number", &F_PathGetNumber, 1},
        {"path_get_point_x", &F_PathGetPoint<&PathPoint::x>, 2},
        {"path_get_point_y", &F_PathGetPoint<&PathPoint::y>, 2},
        {"path_get_point_speed", &F_PathGetPoint<&PathPoint::speed>, 2},
        {"path_get_x", &F_PathGetAt<&PathPoint::x>, 2},
        {"path_get_y", &F_PathGetAt<&PathPoint::y>, 2},
        {"path_get_speed", &F_PathGetAt<&PathPoint::speed>, 2},
        {"path_set_kind", &F_PathSetKind, 2},
        {"path_set_closed", &F_PathSetClosed, 2},
        {"path_set_precision", &F_PathSetPrecision, 2},
        {"path_add", &F_PathAdd, 0},
        {"path_duplicate", &F_PathDuplicate, 1},
        {"path_assign", &F_PathAssign, 2},
        {"path_append", &F_PathAppend, 2},
        {"path_delete", &F_PathDelete, 1},
        {"path_add_point", &F_PathAddPoint, 4},
        {"path_insert_point", &F_PathInsertPoint, 5},
        {"path_change_point", &F_PathChangePoint, 5},
        {"path_delete_point", &F_PathDeletePoint, 2},
        {"path_clear_points", &F_PathUnary<&CPath::Clear>, 1},
        {"path_reverse", &F_PathUnary<&CPath::Reverse>, 1},
        {"path_mirror", &F_PathUnary<&CPath::Mirror>, 1},
        {"path_flip", &F_PathUnary<&CPath::Flip>, 1},
        {"path_rotate", &F_PathRotate, 2},
        {"path_rescale", &F_PathRescale, 3},
        {"path_shift", &F_PathShift, 3},
    };
    for (const PathRow& row : rows) Function_Add(row.name, row.fn, row.argc, false);
}

// These two go to the sink the caller hands in, not through Function_Add, so they must not be
// added to the rows above as well.
void Path_RegisterStartEnd(BuiltinRowSink add) {
    add("path_start", &F_PathStart, 4);
    add("path_end", &F_PathEnd, 0);
}
