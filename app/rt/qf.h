// Sections:
//   Records      function and variable records, resolved at load
//   Values       qf::V, its operators, its words in registers
//   Frames       qf::Ctx, qf::Frame, qf::Script
//   Calls        built-ins, methods, scripts, new
//   Variables    members, statics, globals, instance fields
//   Arrays       element reads and writes
//   Built-ins    built-in variables
//   Walks        the live instances of the room, without a list
//   Control      with, try/finally, throw
//
// The way the planner's compiled code is written by hand. Every function here is a thin, inlined
// wrapper over the runtime's compiled-code entry points (Builtin_Call, Method_Call, the
// with-statement, the variable service, StackTrace_Push/Pop, the array owner), so a compiled
// script reads close to the script it stands for and still reaches the runtime only through them.
//
//     QF_SCRIPT(add_two) {
//         qf::Script s(__func__, self, other, result, argc, argv); // first local: trace + owner
//         s.at(1);
//         return s.ret(s.arg(0) + s.arg(1));
//     }
//
// Rules:
// - qf::Script / qf::Event is the first local of every compiled function; it restores the trace
//   head and the array owner on every exit, a script exception included.
// - A built-in is named once (qf::Builtin<argc> name{"name"}); the runtime resolves every record at
//   load and qf::CheckResolved() refuses to start when one stayed unresolved, because Builtin_Call
//   trusts the id it is given.
// - A call's result is always a fresh temporary, never one of its own arguments (x = f(x) would hand
//   the built-in a released payload otherwise).
// - Right-hand sides are evaluated into a local qf::V before an element write, which may move the
//   array's items.
#pragma once

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ShellHooks.h"
#include "Files/Code/String.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_DataStructures.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Object/Instance.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Script/Script.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"
#include "Host/Time/ZoneInfo.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The runner's frame counter (advanced once at the start of every frame).
extern std::int64_t g_RunTotalFrames;

namespace qf {

// ---------------------------------------------------------------------------------------------
// Records: each one the compiled code uses enters itself in a list at start-up; the descriptor
// hands the null-ended lists to the runtime, which fills in the ids at load.

inline std::vector<CompiledRecord*>& FunctionRecords() {
    static std::vector<CompiledRecord*> list{nullptr};
    return list;
}
inline std::vector<CompiledRecord*>& VariableRecords() {
    static std::vector<CompiledRecord*> list{nullptr};
    return list;
}
// Closed when the lists are handed to the runtime: a record made after that would stay unresolved
// (its calls quietly failing) and could move the list the runtime holds, so it stops the program.
inline bool& RecordsClosed() {
    static bool closed = false;
    return closed;
}
inline void Enter(std::vector<CompiledRecord*>& list, CompiledRecord* record) {
    if (RecordsClosed()) {
        std::fprintf(
            stderr,
            "compiled code: the record for %s was made after the load; records are named once at namespace scope\n",
            record->name);
        std::abort();
    }
    list.back() = record;
    list.push_back(nullptr);
}
inline void Leave(std::vector<CompiledRecord*>& list, CompiledRecord* record) {
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i] == record) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// A function record: a built-in, script or extension function named once, resolved at load.
struct Fn : CompiledRecord {
    explicit Fn(const char* functionName) : CompiledRecord{functionName, -1} { Enter(FunctionRecords(), this); }
    ~Fn() { Leave(FunctionRecords(), this); }
    Fn(const Fn&) = delete;
    Fn& operator=(const Fn&) = delete;
};

// A variable record: a global, instance or struct variable by name; its id is the variable slot.
struct Var : CompiledRecord {
    explicit Var(const char* variableName) : CompiledRecord{variableName, -1} { Enter(VariableRecords(), this); }
    ~Var() { Leave(VariableRecords(), this); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
};

// The names of the records that stayed unresolved (-1) after load: empty when the program may start.
inline std::vector<std::string> Unresolved() {
    std::vector<std::string> missing;
    for (auto* list : {&FunctionRecords(), &VariableRecords()})
        for (CompiledRecord* r : *list)
            if (r && r->id < 0) missing.emplace_back(r->name);
    return missing;
}
// Start-up check: reports every unresolved record and returns false when there is one.
inline bool CheckResolved() {
    std::vector<std::string> missing = Unresolved();
    for (const std::string& name : missing)
        Error_Report("compiled code refers to %s, which the runner does not have", name.c_str());
    return missing.empty();
}
// The id of a function (built-in or script) looked up by name after load, or -1: for calls to
// functions that a data file may or may not have, where no record may stay unresolved.
inline int FunctionIdByName(const char* name) {
    int id = -1;
    return Function_FindIdByName(name, &id) ? id : -1;
}
// The offset east of UTC, in seconds, of a time zone of the system's database at a UTC moment;
// false when the database does not know the zone.
inline bool ZoneOffsetAt(const std::string& zone, std::int64_t utcSeconds, int& secondsEast) {
    return Host::ZoneOffsetAt(zone, utcSeconds, secondsEast);
}

// ---------------------------------------------------------------------------------------------
// Values

inline ZDObjectBase* Obj(CInstance* instance) {
    return reinterpret_cast<ZDObjectBase*>(instance);
}
inline CInstance* Inst(ZDObjectBase* object) {
    return reinterpret_cast<CInstance*>(object);
}

// A value's three words as a plain aggregate: an out-of-line function returns it in two
// registers, where a value of the runtime's type (which has its own assignment) goes through memory.
struct ValueWords {
    std::int64_t v64;
    std::uint32_t flags;
    std::uint32_t kind;
};

// An owned value: copies take a reference, the destructor releases it. Operators are those of the
// compiled code (RValue's), comparisons use the runtime's epsilon.
class V {
public:
    V() { m_v.InitUndefined(); }
    V(double d) { m_v.InitNumber(d); }
    V(int n) { m_v.InitNumberFromInt(n); }
    V(bool b) { m_v.InitBool(b); }
    V(std::int64_t n) { m_v.InitInt64(n); }
    V(const char* text) {
        m_v.InitUndefined();
        m_v.SetString(text);
    }
    V(ZDObjectBase* object) {
        if (object)
            m_v.InitObject(object);
        else
            m_v.InitUndefined();
    }
    explicit V(const RValue& r) { CopyFrom(r); }
    V(const V& o) { CopyFrom(o.m_v); }
    V(V&& o) noexcept {
        Take(o.m_v);
        o.m_v.InitUndefined();
    }
    V& operator=(const V& o) {
        m_v = o.m_v;
        return *this;
    }
    V& operator=(V&& o) noexcept {
        if (this != &o) {
            ReleaseDropped(m_v);
            const RValue bits = o.m_v;
            o.m_v.InitUndefined();
            Take(bits);
        }
        return *this;
    }
    ~V() { ReleaseDropped(m_v); }

    // Takes over the bits of a value that the caller owned (a call's result).
    static V Adopt(RValue& r) {
        V v(r, Owned{});
        r.InitUndefined();
        return v;
    }
    static V Struct() {
        V v;
        RValue_InitNewStruct(&v.m_v);
        Struct_InitPlain(&v.m_v, nullptr, nullptr, 0);
        return v;
    }

    RValue& raw() { return m_v; }
    const RValue& raw() const { return m_v; }
    std::uint32_t kind() const { return m_v.Kind(); }
    bool undefined() const { return m_v.Kind() == VALUE_UNDEFINED || m_v.Kind() == VALUE_UNSET; }
    double real() const { return m_v.ToReal(); }
    std::int32_t i32() const { return m_v.ToInt32(); }
    bool truthy() const { return m_v.ToBool(); }
    const char* text() const { return m_v.GetStringOrEmpty(); }
    ZDObjectBase* object() const { return m_v.Kind() == VALUE_OBJECT ? m_v.pObject : nullptr; }

    V& operator+=(const V& r) {
        if (m_v.Kind() == VALUE_STRING && r.m_v.Kind() == VALUE_STRING)
            RValue_AppendString(&m_v, r.m_v);
        else
            m_v += r.m_v;
        return *this;
    }
    V& operator-=(const V& r) {
        m_v -= r.m_v;
        return *this;
    }
    V& operator*=(const V& r) {
        m_v *= r.m_v;
        return *this;
    }
    V& operator/=(const V& r) {
        m_v /= r.m_v;
        return *this;
    }
    V& operator%=(const V& r) {
        m_v %= r.m_v;
        return *this;
    }
    V& operator++() {
        ++m_v;
        return *this;
    }
    V& operator--() {
        --m_v;
        return *this;
    }
    // The runtime's binary forms, whose result the new value owns: the operands are left as they
    // were. Two plain numbers are added here, as RValue's inline path does it (the left operand's
    // flags, kind number), with the left payload taken from where it is (see LeftNumber); every
    // other pair goes to RValue's forms, with bit copies of the operands (Apart), so that the
    // operands' own addresses never reach an out-of-line call and the compiler may keep them in
    // registers. An operand that is a temporary (a member just read, the sum so far) is emptied
    // by the operator instead: a number needs nothing released, anything else is released there
    // rather than at the end of the statement, and the temporary's destructor is then known to
    // have nothing to do on every path, so a chain like a + b + c + d tests no kind for it.
    friend V operator+(const V& l, const V& r) { return Arith<'+'>(l, r, false, false); }
    friend V operator+(V&& l, const V& r) { return Arith<'+'>(l, r, true, false); }
    friend V operator+(const V& l, V&& r) { return Arith<'+'>(l, r, false, true); }
    friend V operator+(V&& l, V&& r) { return Arith<'+'>(l, r, true, true); }
    friend V operator-(const V& l, const V& r) { return Arith<'-'>(l, r, false, false); }
    friend V operator-(V&& l, const V& r) { return Arith<'-'>(l, r, true, false); }
    friend V operator-(const V& l, V&& r) { return Arith<'-'>(l, r, false, true); }
    friend V operator-(V&& l, V&& r) { return Arith<'-'>(l, r, true, true); }
    friend V operator*(const V& l, const V& r) { return Arith<'*'>(l, r, false, false); }
    friend V operator*(V&& l, const V& r) { return Arith<'*'>(l, r, true, false); }
    friend V operator*(const V& l, V&& r) { return Arith<'*'>(l, r, false, true); }
    friend V operator*(V&& l, V&& r) { return Arith<'*'>(l, r, true, true); }
    friend V operator/(const V& l, const V& r) { return Arith<'/'>(l, r, false, false); }
    friend V operator/(V&& l, const V& r) { return Arith<'/'>(l, r, true, false); }
    friend V operator/(const V& l, V&& r) { return Arith<'/'>(l, r, false, true); }
    friend V operator/(V&& l, V&& r) { return Arith<'/'>(l, r, true, true); }
    friend V operator%(const V& l, const V& r) { return V(l.m_v % r.m_v, Owned{}); }
    friend bool operator==(const V& l, const V& r) { return l.m_v == r.m_v; }
    friend bool operator!=(const V& l, const V& r) { return l.m_v != r.m_v; }
    friend bool operator<(const V& l, const V& r) { return l.m_v < r.m_v; }
    friend bool operator<=(const V& l, const V& r) { return l.m_v <= r.m_v; }
    friend bool operator>(const V& l, const V& r) { return l.m_v > r.m_v; }
    friend bool operator>=(const V& l, const V& r) { return l.m_v >= r.m_v; }

private:
    friend class Member;
    friend struct Global;
    struct Owned {};
    // A bit copy (no reference taken) in a value of its own, for a read-only operand of a call.
    static RValue Apart(const V& v) {
        RValue bits;
        bits.v64 = v.m_v.v64;
        bits.flags = v.m_v.flags;
        bits.kind = v.m_v.kind;
        return bits;
    }
    // One binary operator; dropLeft / dropRight: that operand is a temporary, emptied here (its
    // storage is written through a const reference only in that case, where it binds a V&&).
    template <char op> [[gnu::always_inline]] static V Arith(const V& l, const V& r, bool dropLeft, bool dropRight) {
        if (BothNumbers(l, r)) {
            const double a = l.LeftNumber(), b = r.m_v.val;
            V out(Apply<op>(a, b), l.m_v.flags, Owned{});
            if (dropLeft) const_cast<V&>(l).m_v.InitUndefined();
            if (dropRight) const_cast<V&>(r).m_v.InitUndefined();
            return out;
        }
        const RValue a = Apart(l), b = Apart(r);
        V out(Apply<op>(a, b), Owned{});
        if (dropLeft) const_cast<V&>(l).Empty();
        if (dropRight && &r != &l) const_cast<V&>(r).Empty();
        return out;
    }
    template <char op, class T> static T Apply(const T& a, const T& b) {
        if constexpr (op == '+')
            return a + b;
        else if constexpr (op == '-')
            return a - b;
        else if constexpr (op == '*')
            return a * b;
        else
            return a / b;
    }
    // A copy that takes its reference (CopyInit) out of line, on a value of that function's own:
    // this value's address reaches no call, so the compiler may keep it in registers (a script's
    // s.arg(i) + s.arg(j), a copy of a number).
    [[gnu::always_inline]] void CopyFrom(const RValue& r) {
        if (!Kind_InMask(r.kind, KIND_MASK_COUNTED)) [[likely]] {
            RValue bits;
            bits.v64 = r.v64;
            bits.flags = r.flags;
            bits.kind = r.kind;
            Take(bits);
            return;
        }
        const ValueWords words = CountedCopy(r);
        RValue bits;
        bits.v64 = words.v64;
        bits.flags = words.flags;
        bits.kind = words.kind;
        Take(bits);
    }
    [[gnu::noinline]] static ValueWords CountedCopy(const RValue& r) {
        RValue copy;
        copy.CopyInit(r);
        return ValueWords{copy.v64, copy.flags, copy.kind};
    }
    // Releases what the value holds and leaves it undefined.
    void Empty() {
        ReleaseDropped(m_v);
        m_v.InitUndefined();
    }
    static bool BothNumbers(const V& l, const V& r) { return ((l.m_v.kind | r.m_v.kind) & KIND_MASK) == VALUE_REAL; }
    // The left operand's payload as a number. While the compiler still follows this value from
    // its last assignment, the payload is wherever the compiler keeps it (after arithmetic, an SSE
    // register) and is used from there. Otherwise it is read from memory, where it was stored from
    // an integer register (Take, RValue's assignments): it is loaded through an integer register
    // too, because processors that forward a store only to a load of the same kind of register
    // (AMD Zen among them) make a floating-point load of it wait longer (about 1.5 ns here).
    double LeftNumber() const {
        if (__builtin_constant_p(m_followed)) return m_v.val;
        std::int64_t bits = m_v.v64;
        asm("" : "+r"(bits));
        return std::bit_cast<double>(bits);
    }
    // The release of a value that goes for good (the destructor, the old value of an assignment):
    // the words are copied one by one, each with the width it was stored with, into a value of
    // its own, so that this value's address does not escape and the compiler may keep it in
    // registers between statements.
    static void ReleaseDropped(const RValue& v) {
        if (!Kind_InMask(v.kind, KIND_MASK_COUNTED)) return;
        RValue dropped;
        dropped.v64 = v.v64;
        dropped.flags = v.flags;
        dropped.kind = v.kind;
        dropped.ReleaseCounted();
    }
    // A value whose reference the caller hands over.
    V(const RValue& bits, Owned) : m_v(bits) {}
    // The same from the words returned in registers by an out-of-line read (see Member::get).
    V(const ValueWords& words, Owned) {
        RValue bits;
        bits.v64 = words.v64;
        bits.flags = words.flags;
        bits.kind = words.kind;
        Take(bits);
    }
    // A number result with the left operand's flags.
    V(double d, std::uint32_t flags, Owned) {
        m_v.val = d;
        m_v.flags = flags;
        m_v.kind = VALUE_REAL;
    }
    // Copies the bits without a reference: the payload from an integer register and the flags and
    // kind words as two stores, as RValue's assignments store them (a 16-byte copy, or flags and
    // kind merged into one 8-byte store, would make the next statement's load of the kind or the
    // payload wait for the store to retire). The payload's register is a hint only (the asm
    // uses it, the store is the compiler's), so that the compiler still knows the stored value
    // and keeps using it where it has it, an SSE register after arithmetic; the flags go through
    // an opaque register value, which keeps the two stores apart without hiding the value's
    // memory from the compiler (a barrier on the memory would, and the next statement would read
    // the value back).
    void Take(const RValue& bits) {
        asm volatile("" : : "r"(bits.v64));
        m_v.v64 = bits.v64;
        std::uint32_t f = bits.flags;
        asm("" : "+r"(f));
        m_v.flags = f;
        m_v.kind = bits.kind;
        m_followed = true;
    }
    RValue m_v;
    // Always true and never read at run time: __builtin_constant_p(m_followed) holds only while
    // the compiler follows this value from its last assignment (no call or asm that may write it
    // since), that is while it knows the payload too (see LeftNumber).
    bool m_followed = true;
};

// Argument pointers for the script convention.
template <std::size_t N> struct ArgPointers { RValue* p[N ? N : 1]; };
template <class... A> ArgPointers<sizeof...(A)> Pointers(A&... values) {
    return ArgPointers<sizeof...(A)>{{&values.raw()...}};
}

// ---------------------------------------------------------------------------------------------
// Frames

// The running function's self and other; a with-statement changes them for its body.
struct Ctx {
    CInstance* self;
    CInstance* other;
};

// The stack-trace record and the array owner of one compiled function, restored on every exit.
class Frame : public Ctx {
public:
    Frame(const char* name, CInstance* self, CInstance* other, int line = 0) : Ctx{self, other} {
        StackTrace_Push(&m_record, name, line);
        m_owner = Array_GetCurrentOwner();
        Array_SetCurrentOwner(Obj(self));
    }
    ~Frame() {
        StackTrace_Pop(&m_record);
        Array_SetCurrentOwner(m_owner);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    // The line about to run, counted from 0.
    void at(int line) { m_record.line = line; }

protected:
    // A script's own arguments, for the argument variables (its trace record holds them).
    void SetArguments(int argc, RValue** argv) {
        m_record.argumentCount = argc;
        m_record.arguments = argv;
    }

private:
    StackTraceRecord m_record;
    ZDObjectBase* m_owner;
};

// A compiled script or file initialiser: the frame, the arguments and the result.
class Script : public Frame {
public:
    Script(const char* name, CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
        : Frame(name, self, other), m_result(result), m_argc(argc), m_argv(argv) {
        SetArguments(argc, argv);
        m_result.InitUndefined();
    }
    int argc() const { return m_argc; }
    // argument[i], undefined past the count.
    V arg(int i) const { return i < m_argc ? V(*m_argv[i]) : V(); }
    RValue& ret(const V& value) {
        m_result = value.raw();
        return m_result;
    }
    RValue& ret() { return m_result; }

private:
    RValue& m_result;
    int m_argc;
    RValue** m_argv;
};

// An object event: the frame only.
using Event = Frame;

// ---------------------------------------------------------------------------------------------
// Calls

// Writes that a reader keeping numbers from one frame to the next must hear of. The runtime's arrays
// and lists keep no count of their changes, so compiled code counts them where it makes them: every
// element write into an array that carries the watched flag (SetIndex, or an array built-in that is
// handed it), every list built-in that writes into a watched list (WatchList) or frees one, the
// creation of a list under a watched id, and every call through a method value (which may be any
// built-in) add one. While the count is unchanged, a watched array and a watched list read as they
// did. Lists and maps that no reader watched are written, made and destroyed without a count, so
// that code building and dropping lists of its own (a save, a parse) leaves what readers keep.
constexpr std::uint32_t kArrayWatched = 0x80000000u;
inline std::uint64_t g_WatchedWrites = 0;
inline std::uint64_t WatchedWrites() {
    return g_WatchedWrites;
}
// From now on, writes into the array count (the flag stays with the array).
inline void Watch(const RValue& array) {
    if (array.Kind() == VALUE_ARRAY && array.pArray) array.pArray->flags |= kArrayWatched;
}
inline bool Watched(const RValue& array) {
    return array.Kind() == VALUE_ARRAY && array.pArray && (array.pArray->flags & kArrayWatched);
}
// A second flag, the courses' save's alone, set on the arrays whose addresses it keeps: every array
// starts without it (its record is zero-filled), so an array found carrying it was already alive
// when the save last set it, and is no other array made since at the same address.
constexpr std::uint32_t kArrayMarked = 0x40000000u;
inline void Mark(const RValue& array) {
    if (array.Kind() == VALUE_ARRAY && array.pArray) array.pArray->flags |= kArrayMarked;
}
inline bool Marked(const ArrayPayload* array) {
    return array && (array->flags & kArrayMarked);
}
// The arrays of the last counted element writes made through SetIndex, so that a reader keeping
// numbers of many arrays may read again only those written: the k-th such write (counting from 0)
// is at g_NamedArrayWriteLog[k % kNamedArrayWriteLog]. The log holds addresses only, never read
// through (an array written may have gone since). Every other counted write names nothing.
constexpr std::size_t kNamedArrayWriteLog = 4096;
inline const ArrayPayload* g_NamedArrayWriteLog[kNamedArrayWriteLog] = {};
inline std::uint64_t g_NamedArrayWrites = 0;
inline std::uint64_t NamedArrayWrites() {
    return g_NamedArrayWrites;
}
// The arrays written since WatchedWrites() read `writes` and NamedArrayWrites() read `named`,
// sorted, without repeats: false (nothing known) unless every counted write since was a named one
// that the log still holds.
inline bool WrittenArraysSince(std::uint64_t writes, std::uint64_t named, std::vector<const ArrayPayload*>& out) {
    out.clear();
    const std::uint64_t count = g_NamedArrayWrites - named;
    if (g_WatchedWrites - writes != count || count > kNamedArrayWriteLog) return false;
    for (std::uint64_t k = named; k < g_NamedArrayWrites; ++k)
        out.push_back(g_NamedArrayWriteLog[k % kNamedArrayWriteLog]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}
// Members whose writes such a reader must hear of too. A reader names its slots under a group of
// its own (0-7); from then on every write of one of them (of any instance or struct, through a
// member, an object's or an instance's name, a global or a built-in variable) adds one to its
// group's count, kept apart from the array count so that the readers of that one do not start
// again on every member write. Slots share 1,024 marks, so a write of another slot may count as
// well, which only costs the reader a fresh look.
inline std::uint8_t g_WatchedSlotGroups[1024] = {};
inline std::uint64_t g_WatchedSlotWrites[8] = {};
// Writes of slots not known at the write, which every group hears of: one count for all groups, so
// that a call that may write anything (a method value, a built-in setting variables by name) pays
// one increment, not eight.
inline std::uint64_t g_AnySlotWrites = 0;
inline void WatchSlot(int slot, int group) {
    g_WatchedSlotGroups[slot & 1023] |= static_cast<std::uint8_t>(1u << (group & 7));
}
inline void NoteSlotWrite(int slot) {
    if (const unsigned groups = g_WatchedSlotGroups[slot & 1023]) [[unlikely]]
        for (int g = 0; g < 8; ++g)
            if (groups & (1u << g)) ++g_WatchedSlotWrites[g];
}
inline std::uint64_t WatchedSlotWrites(int group) {
    return g_WatchedSlotWrites[group & 7] + g_AnySlotWrites;
}
// A write whose slot is not known here (a built-in that sets variables by name, or code it runs):
// every group hears of it.
inline void NoteAnySlotWrite() {
    ++g_AnySlotWrites;
}
// The count of changes to the room's instance lists and to their instances' destroyed and
// deactivated flags: while it stays, the same instances are live.
inline std::uint64_t InstanceListChanges() {
    return g_InstanceListGeneration;
}
// The count of edits to the sprites: while it stays, every sprite draws as it did.
inline std::uint64_t SpriteEdits() {
    return Sprite_Edits();
}
// The frame a draw of the sprite (a number) with the subimage shows; -1 for no such sprite.
inline int SpriteFrameShown(double sprite, double subimage) {
    const bool id = sprite >= 0 && sprite < 2147483647.0;
    return id ? Sprite_FrameShown(static_cast<int>(sprite), subimage) : -1;
}

// Watched lists, by id. A list's id stays its own from its creation to its destruction (the runtime
// hands a freed id to the next list made), so a mark on the id is a mark on the list while it lives:
// it goes when the list is destroyed, which counts. The runtime destroys lists only inside a
// destroy, a clear or a read of a list or map (a list or map marked as held by another goes with
// it), so around those calls the count of freed ids tells whether any list went, and only then are
// the watched ones looked at.
struct WatchedLists {
    std::vector<std::int32_t> ids; // in no order
    std::vector<std::uint32_t> at; // per id: its place in `ids` + 1, 0 while unwatched
};
// Never freed, so that no static destructor meets the memory manager after its end.
inline WatchedLists& WatchedListState() {
    static auto* lists = new WatchedLists();
    return *lists;
}
// The id of the list that a value names beyond doubt: a list reference, or a whole number in the
// id range; -1 for anything else.
inline std::int64_t ExactListId(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_REF:
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32) == REFTYPE_DS_LIST
                       ? static_cast<std::int64_t>(static_cast<std::uint32_t>(v.v64))
                       : -1;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: {
            const double x = v.ToReal();
            return x >= 0 && x < 2147483647.0 && x == static_cast<double>(static_cast<std::int64_t>(x))
                       ? static_cast<std::int64_t>(x)
                       : -1;
        }
        default:
            return -1;
    }
}
inline bool WatchedListId(std::int64_t id) {
    const WatchedLists& w = WatchedListState();
    return id >= 0 && static_cast<std::uint64_t>(id) < w.at.size() && w.at[static_cast<std::size_t>(id)] != 0;
}
// From now on, writes into the live list that `list` names count, and so does its destruction.
// False (nothing watched) for a value that names no live list beyond doubt.
inline bool WatchList(const RValue& list) {
    const std::int64_t id = ExactListId(list);
    if (id < 0) return false;
    {
        DsMutex_Guard lock;
        if (!g_DsLists.Get(static_cast<int>(id))) return false;
    }
    WatchedLists& w = WatchedListState();
    const auto k = static_cast<std::size_t>(id);
    if (k >= w.at.size()) w.at.resize(k + 1, 0);
    if (w.at[k] == 0) {
        w.ids.push_back(static_cast<std::int32_t>(id));
        w.at[k] = static_cast<std::uint32_t>(w.ids.size());
    }
    return true;
}
inline bool WatchedList(const RValue& list) {
    return WatchedListId(ExactListId(list));
}
// The ids freed so far and not yet taken again.
inline std::size_t FreedListIds() {
    DsMutex_Guard lock;
    return g_DsLists.freed.size();
}
// Every watched list that is gone loses its mark; one write counted if any went.
[[gnu::noinline]] inline void ForgetDestroyedLists() {
    WatchedLists& w = WatchedListState();
    bool gone = false;
    DsMutex_Guard lock;
    CDS_List* const* const slots = g_DsLists.slots;
    const std::int32_t live = g_DsLists.count;
    std::size_t n = w.ids.size();
    for (std::size_t i = 0; i < n;) {
        const std::int32_t id = w.ids[i];
        if (id < live && slots[id]) {
            ++i;
            continue;
        }
        gone = true;
        w.at[static_cast<std::size_t>(id)] = 0;
        w.ids[i] = w.ids[--n];
        if (i < n) w.at[static_cast<std::size_t>(w.ids[i])] = static_cast<std::uint32_t>(i + 1);
    }
    w.ids.resize(n);
    if (gone) ++g_WatchedWrites;
}
// Whether a write into the list that the first of `argc` arguments names may reach a watched one: a
// first argument that names no list beyond doubt may still be read as one.
inline bool IntoWatchedList(int argc, RValue* const* args) {
    const std::int64_t list = argc > 0 ? ExactListId(*args[0]) : -1;
    return list < 0 || WatchedListId(list);
}

// What a built-in may write, told by its name: 0 nothing that a watcher reads, 1 an array it is
// handed, 2 anything (a call it makes may write anything), or one of the list writes below.
enum : int {
    kWritesIntoList = 3,    // the list its first argument names, nothing else
    kWritesListFreeing = 4, // that list, and may destroy the lists and maps it holds (clear, copy, read)
    kWritesListDestroy = 5, // destroys that list and what it holds
    kWritesMapFreeing = 6,  // a map, and may destroy the lists and maps it holds
    kWritesNewList = 7,     // makes a list
};
inline int WritesOf(const char* name) {
    const auto is = [name](const char* other) { return std::strcmp(name, other) == 0; };
    if (std::strncmp(name, "ds_list_", 8) == 0) {
        if (is("ds_list_find_value") || is("ds_list_find_index") || is("ds_list_size") || is("ds_list_empty") ||
            is("ds_list_write") || is("ds_list_is_map") || is("ds_list_is_list"))
            return 0;
        if (is("ds_list_create")) return kWritesNewList;
        if (is("ds_list_destroy")) return kWritesListDestroy;
        if (is("ds_list_clear") || is("ds_list_copy") || is("ds_list_read")) return kWritesListFreeing;
        return kWritesIntoList;
    }
    if (std::strncmp(name, "ds_map_", 7) == 0)
        return is("ds_map_destroy") || is("ds_map_clear") || is("ds_map_delete") || is("ds_map_read") ||
                       is("ds_map_copy") || std::strncmp(name, "ds_map_replace", 14) == 0
                   ? kWritesMapFreeing
                   : 0;
    if (std::strncmp(name, "array_", 6) == 0)
        return is("array_length") || is("array_equals") || is("array_first") || is("array_last") || is("array_get") ||
                       is("array_intersection") || is("array_union") || is("array_concat") || is("array_create") ||
                       is("array_create_ext") || is("array_get_index") || is("array_contains")
                   ? 0
                   : 1;
    return std::strncmp(name, "script_execute", 14) == 0 || is("method_call") || is("game_restart") ||
                   is("game_load") || is("ds_destroy")
               ? 2
               : 0;
}

// A watched instance variable: one named variable of the instances of a few objects, whose writes
// are counted, so that a reader who would otherwise look at that variable of every such instance
// in every frame looks only when the count moved. Counted, from compiled code: every write of the
// variable into an instance of a watched object (a member write, a with-statement's body, obj.x and
// id.x), except one of a plain number or truth value that reads false (such a write can only make
// an instance stop asking for what the reader does); every write through an object target that
// reaches such an instance, or through all instances; every call of a built-in that sets a
// variable by name, activates instances or may run anything (`script_execute`, `method_call`, a
// call through a method value, `game_load`, ...). Instances made since the reader looked are the
// reader's to notice (their creation moves the runtime's last instance id). A write into one
// instance also keeps that instance's id, the first few since the reader last forgot them, so that
// the reader may look at those alone; every other counted write is counted in `anyWrites` too.
struct WatchedVariable {
    // The variable's slot, -1 while nothing is watched.
    int slot = -1;
    // The watched objects: instances of exactly these.
    int objects[4] = {-1, -1, -1, -1};
    std::uint64_t writes = 0, anyWrites = 0;
    static constexpr int kKept = 32;
    // The ids of the instances written into; more than kKept writes leave `kept` at kKept + 1.
    int kept = 0;
    std::int32_t written[kKept] = {};
};
inline WatchedVariable g_WatchedVariable;
// Watches `var` on the instances of up to four objects, in place of whatever was watched before;
// the count goes on from where it was.
inline void WatchVariable(const Var& var, std::initializer_list<int> objects) {
    WatchedVariable& w = g_WatchedVariable;
    w.slot = var.id;
    int k = 0;
    for (int object : objects)
        if (k < 4) w.objects[k++] = object;
    while (k < 4) w.objects[k++] = -1;
}
inline std::uint64_t WatchedVariableWrites() {
    return g_WatchedVariable.writes;
}
inline std::uint64_t WatchedVariableAnyWrites() {
    return g_WatchedVariable.anyWrites;
}
// The instances written into since the last ForgetWrittenInstances, in the order of the writes
// (an id may come more than once); false when more were written than are kept.
inline bool WrittenInstances(const std::int32_t*& ids, int& count) {
    const WatchedVariable& w = g_WatchedVariable;
    ids = w.written;
    count = w.kept;
    return w.kept <= WatchedVariable::kKept;
}
inline void ForgetWrittenInstances() {
    g_WatchedVariable.kept = 0;
}
inline bool WatchedObject(int object) {
    const WatchedVariable& w = g_WatchedVariable;
    return object >= 0 &&
           (object == w.objects[0] || object == w.objects[1] || object == w.objects[2] || object == w.objects[3]);
}
// Whether a written value may make the instance ask: anything but a plain number or truth value
// that reads false (the runtime reads a number as true above 0.5).
inline bool MayReadTrue(const RValue& value) {
    return !((value.Kind() == VALUE_REAL || value.Kind() == VALUE_BOOL) && !(value.val > 0.5));
}
// A write of variable `slot` into `object` (an instance, a struct or the statics of a script).
[[gnu::noinline]] inline void NoteVariableWrite(ZDObjectBase* object, const RValue& value) {
    if (!object || object->ObjectKind() != OBJECT_KIND_INSTANCE || !MayReadTrue(value)) return;
    if (!WatchedObject(Instance_GetObjectIndex(Inst(object)))) return;
    WatchedVariable& w = g_WatchedVariable;
    ++w.writes;
    if (w.kept < WatchedVariable::kKept)
        w.written[w.kept++] = Instance_GetId(Inst(object));
    else
        w.kept = WatchedVariable::kKept + 1;
}
inline void NoteAnyVariableWrite() {
    ++g_WatchedVariable.writes;
    ++g_WatchedVariable.anyWrites;
}
// A call after which any variable may hold anything: both kinds of watcher hear of it.
inline void NoteWritesByName() {
    NoteAnySlotWrite();
    NoteAnyVariableWrite();
}
// The built-ins after whose call the watched variable may hold anything: those that set variables
// by name, bring instances back into play, or may run any code.
inline bool MaySetVariables(const char* name) {
    const auto is = [name](const char* other) { return std::strcmp(name, other) == 0; };
    return is("variable_instance_set") || std::strncmp(name, "variable_struct_set", 19) == 0 ||
           std::strncmp(name, "struct_set", 10) == 0 || std::strncmp(name, "instance_activate", 17) == 0 ||
           std::strncmp(name, "script_execute", 14) == 0 || is("method_call") || is("game_load") || is("game_restart");
}

// The count around one list or map built-in (writes >= kWritesIntoList): a write into a watched list
// counts before the call; a call that may destroy lists has the watched ones looked at after it when
// it destroyed more than the unwatched list it was asked to destroy; a list made under a watched id
// counts.
struct ListCall {
    std::size_t freed = 0;
    bool watched = false;
    // For a call that writes more than the one list (writes > kWritesIntoList).
    [[gnu::noinline]] void Before(int writes, int argc, RValue* const* args) {
        if (writes == kWritesNewList) return;
        if (writes != kWritesMapFreeing) {
            watched = IntoWatchedList(argc, args);
            if (watched) ++g_WatchedWrites;
        }
        if (!WatchedListState().ids.empty()) freed = FreedListIds();
    }
    [[gnu::noinline]] void After(int writes, const RValue& result) {
        if (writes == kWritesNewList) {
            if (WatchedList(result)) ++g_WatchedWrites;
            return;
        }
        if (WatchedListState().ids.empty()) return;
        const std::size_t now = FreedListIds();
        const std::size_t own = writes == kWritesListDestroy && !watched ? 1 : 0;
        if (now > freed + own) ForgetDestroyedLists();
    }
};

// A built-in named once and called by its resolved id. Argc >= 0 checks the count at compile time.
template <int Argc = -1> struct Builtin : Fn {
    explicit Builtin(const char* functionName)
        : Fn(functionName), writes(WritesOf(functionName)), setsVariables(MaySetVariables(functionName)) {}
    const int writes;
    const bool setsVariables;
    template <class... A> V operator()(const Ctx& c, A&&... a) const {
        static_assert(Argc < 0 || Argc == static_cast<int>(sizeof...(A)), "wrong number of arguments");
        V args[sizeof...(A) ? sizeof...(A) : 1] = {V(std::forward<A>(a))...};
        RValue* pointers[sizeof...(A) ? sizeof...(A) : 1];
        for (std::size_t i = 0; i < sizeof...(A); ++i) pointers[i] = &args[i].raw();
        if (writes == 2) ++g_WatchedWrites;
        if (setsVariables) NoteWritesByName();
        if (writes == 1)
            for (std::size_t i = 0; i < sizeof...(A); ++i)
                if (Watched(args[i].raw())) ++g_WatchedWrites;
        ListCall list;
        if (writes >= kWritesIntoList) [[unlikely]] {
            if constexpr (sizeof...(A) > 0) {
                if (writes == kWritesIntoList) {
                    if (IntoWatchedList(static_cast<int>(sizeof...(A)), pointers)) ++g_WatchedWrites;
                } else {
                    list.Before(writes, static_cast<int>(sizeof...(A)), pointers);
                }
            } else {
                list.Before(writes, 0, nullptr);
            }
        }
        RValue result;
        result.InitUndefined();
        Builtin_Call(c.self, c.other, result, static_cast<int>(sizeof...(A)), id, pointers);
        if (writes > kWritesIntoList) [[unlikely]]
            list.After(writes, result);
        return V::Adopt(result);
    }
};

// Calls a method value or function id (f(...) where f is a variable). Always inline: out of line
// the argument values went through memory at each of its few call sites.
template <class... A> [[gnu::always_inline]] inline V CallMethod(const Ctx& c, const V& callee, A&&... a) {
    ++g_WatchedWrites;
    NoteWritesByName();
    V args[sizeof...(A) ? sizeof...(A) : 1] = {V(std::forward<A>(a))...};
    RValue* pointers[sizeof...(A) ? sizeof...(A) : 1];
    for (std::size_t i = 0; i < sizeof...(A); ++i) pointers[i] = &args[i].raw();
    RValue result;
    result.InitUndefined();
    Method_Call(c.self, c.other, result, static_cast<int>(sizeof...(A)), callee.raw(), pointers);
    return V::Adopt(result);
}

// App-to-app script call: the compiled function directly, with the script convention.
template <class... A> V CallScript(const Ctx& c, CompiledScript script, A&&... a) {
    V args[sizeof...(A) ? sizeof...(A) : 1] = {V(std::forward<A>(a))...};
    RValue* pointers[sizeof...(A) ? sizeof...(A) : 1];
    for (std::size_t i = 0; i < sizeof...(A); ++i) pointers[i] = &args[i].raw();
    RValue result;
    result.InitUndefined();
    script(c.self, c.other, result, static_cast<int>(sizeof...(A)), pointers);
    return V::Adopt(result);
}

// new script(...): a fresh struct as self, the constructor run on it, the struct as the value.
template <class... A> V New(const Ctx& c, CompiledScript constructor, A&&... a) {
    V object = V::Struct();
    CallScript(Ctx{Inst(object.object()), c.self}, constructor, std::forward<A>(a)...);
    return object;
}

// ---------------------------------------------------------------------------------------------
// Variables

// A member of one object by slot: self.x, a struct's member, a statics member.
class Member {
public:
    Member(ZDObjectBase* object, const Var& var) : m_object(object), m_slot(var.id) {}
    Member(CInstance* instance, const Var& var) : m_object(Obj(instance)), m_slot(var.id) {}
    Member(const Member&) = default;
    // A plain own member that holds no reference is copied straight into the new value, inline at
    // the read, after one test of its kind (the unset kind's low bits are the mask's top bit, and a
    // kind the test refuses needlessly only takes the slower way). The rest (a string member,
    // which takes a reference, and the variable service's general read) goes out of line, so
    // that the compiler does not judge the whole read too large to inline; the read itself is
    // always inlined. The out-of-line read hands back the value's words in registers and never
    // sees the new value's address: the value then stays in registers through the arithmetic that
    // follows, where a value whose address a call took lives in memory, each use a store and a load.
    [[gnu::always_inline]] V get() const {
        constexpr std::uint32_t kNotPlain = KIND_MASK_COUNTED | KIND_MASK_COLLECTED | (1u << (VALUE_UNSET & 31));
        if (m_object && m_slot >= g_BuiltinVariableInstanceCount) [[likely]]
            if (const RValue* member = m_object->FindSlot(m_slot)) [[likely]]
                if (!Kind_InMask(member->kind, kNotPlain)) [[likely]]
                    return V(ValueWords{member->v64, member->flags, member->kind}, V::Owned{});
        return V(GetOther(m_object, m_slot), V::Owned{});
    }
    operator V() const { return get(); }
    // The store runs with the object on the write-barrier parent stack, so a younger child stored
    // into an older object stays remembered.
    const Member& operator=(const V& value) const {
        NoteSlotWrite(m_slot);
        if (m_slot < VARIABLE_SLOT_BASE) {
            RValue copy = value.raw();
            m_object->SetVariable(m_slot, ARRAY_INDEX_NONE, &copy);
            return *this;
        }
        if (m_slot == g_WatchedVariable.slot) [[unlikely]]
            NoteVariableWrite(m_object, value.raw());
        RValue* cell = m_object->LookupOwnVariable(m_slot);
        const RValue& v = value.raw();
        // A plain value over a plain member takes or drops no reference and has no child for the
        // barrier: the parent stack is not needed. (Undefined may report a dropped reference.)
        constexpr std::uint32_t kHeld = KIND_MASK_COUNTED | KIND_MASK_COLLECTED;
        if (!Kind_InMask(cell->kind, kHeld) && !Kind_InMask(v.kind, kHeld | (1u << VALUE_UNDEFINED))) [[likely]] {
            cell->v64 = v.v64;
            cell->StoreFlagsKind(v.flags, v.kind);
            return *this;
        }
        GC_PushLocalRoot(m_object);
        *cell = v;
        GC_PopLocalRoots(1);
        return *this;
    }
    const Member& operator=(const Member& other) const { return *this = other.get(); }
    bool exists() const {
        RValue* cell = m_object->FindSlot(m_slot);
        return cell && cell->Kind() != VALUE_UNSET;
    }

private:
    [[gnu::noinline]] static ValueWords GetOther(ZDObjectBase* object, int slot) {
        RValue out;
        // A built-in variable of an instance (x, y, id: what widgets read most) is its getter's
        // value: the general read would look for an own member first (a built-in has none) and
        // then come to the same getter by two more calls.
        if (object && slot >= 0 && slot < g_BuiltinVariableInstanceCount &&
            object->ObjectKind() == OBJECT_KIND_INSTANCE) {
            out.InitUnset();
            if (const BuiltinVariableGetter getter = g_BuiltinVariables[slot].getter)
                getter(Object_AsInstance(object), ARRAY_INDEX_NONE, &out);
            return ValueWords{out.v64, out.flags, out.kind};
        }
        if (const RValue* member = Variable_PlainOwnMember(object, slot)) {
            out.CopyInit(*member);
        } else {
            out.InitUndefined();
            Variable_GetOnObjectSlow(object, slot, ARRAY_INDEX_NONE, &out, false, 0);
        }
        return ValueWords{out.v64, out.flags, out.kind};
    }
    ZDObjectBase* m_object;
    int m_slot;
};

// global.x
struct Global {
    const Var& var;
    // A plain global (a number, a colour, a font: most of what a Draw reads, some hundred times a
    // frame) is copied straight from its member, as a member's read is; the rest goes through the
    // variable service's read, which also makes the slot and answers a method's name.
    [[gnu::always_inline]] V get() const {
        constexpr std::uint32_t kNotPlain = KIND_MASK_COUNTED | KIND_MASK_COLLECTED | (1u << (VALUE_UNSET & 31));
        if (const ZDObjectBase* global = g_GlobalObject; global && global->m_slotCountHint != 0) [[likely]]
            if (const RValue* member = global->FindSlot(var.id)) [[likely]]
                if (!Kind_InMask(member->kind, kNotPlain)) [[likely]]
                    return V(ValueWords{member->v64, member->flags, member->kind}, V::Owned{});
        return GetOther(var.id);
    }
    operator V() const { return get(); }
    [[gnu::noinline]] static V GetOther(int id) {
        V out;
        GlobalObject_GetVariable(id, ARRAY_INDEX_NONE, &out.raw(), false, 0);
        return out;
    }
    const Global& operator=(const V& value) const {
        NoteSlotWrite(var.id);
        RValue copy = value.raw();
        GlobalObject_SetVariable(var.id, ARRAY_INDEX_NONE, &copy);
        return *this;
    }
};

namespace detail {
// The first stage of the runtime's own lookups of an object's instances, as a walk of the object's
// family list that stops at the first instance it takes: a null node ends the walk unanswered.
struct FirstOf {
    std::int32_t object;
    CInstance* found;
};
// obj.x reads the first live instance of the list that is the object or its heir.
inline bool TakeFirstLive(CInstance* instance, void* context) {
    auto* first = static_cast<FirstOf*>(context);
    if (!instance) return false;
    if ((Instance_GetFlags(instance) & kInstanceNotLive) != 0 ||
        !Object_IsOrDescendsFrom(Instance_GetObjectIndex(instance), first->object))
        return true;
    first->found = instance;
    return false;
}
// instance_exists(obj) passes over the list's instances whose object changed in this frame (it
// meets those under their new object) and those that are not live.
inline bool TakeFirstExisting(CInstance* instance, void* context) {
    auto* first = static_cast<FirstOf*>(context);
    if (!instance) return false;
    if ((Instance_GetFlags(instance) & (kInstanceNotLive | kInstanceObjectChanged)) != 0) return true;
    first->found = instance;
    return false;
}
inline CInstance* FirstInFamily(std::int32_t object, InstanceVisitor take) {
    FirstOf first{object, nullptr};
    Object_ForEachInstance(object, take, &first);
    return first.found;
}
} // namespace detail

// obj.x / id.x for an object index or instance id. An object's first live instance is mostly the
// first of its family list, and a plain member of it is read straight from there; the views read
// their panels' fields this way from hundreds of blocks in every frame. Any other case (no such
// instance in the list, a member that is not plain) takes the runtime's general read, which
// searches the same list first and so gives the same value.
inline V TargetGet(int target, const Var& var) {
    V out;
    if (target >= 0 && target < VARIABLE_SLOT_BASE)
        if (CInstance* first = detail::FirstInFamily(target, &detail::TakeFirstLive))
            if (const RValue* member = Variable_PlainOwnMember(Instance_AsObject(first), var.id)) {
                RValue copy;
                copy.CopyInit(*member);
                return V::Adopt(copy);
            }
    Variable_GetOnInstanceIdChecked(target, var.id, ARRAY_INDEX_NONE, &out.raw(), false, 0);
    return out;
}

namespace detail {
inline bool AnyLive(CInstance* instance, void* found) {
    if ((Instance_GetFlags(instance) & kInstanceNotLive) != 0) return true;
    *static_cast<bool*>(found) = true;
    return false;
}
inline bool AnyWatched(CInstance* instance, void* found) {
    if (!WatchedObject(Instance_GetObjectIndex(instance))) return true;
    *static_cast<bool*>(found) = true;
    return false;
}
// A write of the watched variable through a target: an object's family, all instances, self or other.
[[gnu::noinline]] inline void NoteTargetWrite(int target, const RValue& value) {
    if (!MayReadTrue(value)) return;
    if (target >= VARIABLE_SLOT_BASE) {
        if (CInstance* instance = Instance_FindById(target)) NoteVariableWrite(Instance_AsObject(instance), value);
        return;
    }
    bool reaches = target < 0;
    if (target >= 0) Object_ForEachInstance(target, &AnyWatched, &reaches);
    if (reaches) NoteAnyVariableWrite();
}
} // namespace detail

// obj.x = v writes every live instance of the object; the planner relies on nothing happening (no
// report) when the object has no live instance, so that case is checked here first.
inline void TargetSet(int target, const Var& var, const V& value) {
    NoteSlotWrite(var.id);
    if (var.id == g_WatchedVariable.slot) [[unlikely]]
        detail::NoteTargetWrite(target, value.raw());
    bool any = true;
    if (target >= 0 && target < VARIABLE_SLOT_BASE) {
        any = false;
        Object_ForEachInstance(target, &detail::AnyLive, &any);
    } else if (target >= VARIABLE_SLOT_BASE) {
        // One instance: written here, as the runner writes it, without the list of targets the
        // runner gathers for every write (a new list each time).
        CInstance* instance = Instance_FindById(target);
        if (!instance || (Instance_GetFlags(instance) & kInstanceDestroyedOrPending) != 0) return;
        RValue copy = value.raw();
        Instance_AsObject(instance)->SetVariable(var.id, ARRAY_INDEX_NONE, &copy);
        return;
    }
    if (!any) return;
    RValue copy = value.raw();
    Variable_SetOnInstanceId(target, var.id, ARRAY_INDEX_NONE, &copy);
}

// static x = init: a member of the script's statics object, set to init on the first run only.
inline Member Static(const Fn& script, const Var& var, const V& init) {
    ZDObjectBase* statics = Function_GetStaticObject(script.id);
    Member m(statics, var);
    if (!m.exists()) m = init;
    return m;
}

// A file initialiser's whole work: global.<name> becomes an unbound method value of the script, so
// the script keeps its caller as self.
inline void BindGlobalMethod(const Var& var, CompiledScript script) {
    RValue method;
    RValue_InitMethod(&method, script, nullptr);
    GlobalObject_SetVariable(var.id, ARRAY_INDEX_NONE, &method);
}

// ---------------------------------------------------------------------------------------------
// Arrays: element reads, and element writes into the shared payload (the planner's arrays are
// records addressed by slot, written in place wherever they are held).

inline V Index(const V& array, int index) {
    V out;
    RValue source = array.raw();
    Array_ReadElement(out.raw(), source, nullptr, index, false, false);
    return out;
}
// A new empty array, held by this value only (stores into objects run their own write barrier).
inline V NewArray() {
    V out;
    RValue& r = out.raw();
    r.v64 = 0;
    r.flags = 0;
    r.kind = VALUE_ARRAY;
    r.pArray = Array_Create();
    return out;
}
// array[index] = value; a value that is not an array becomes a new one first (as a variable does
// on its first element write), so the caller stores `array` back where it came from.
inline void SetIndex(V& array, int index, const V& value) {
    if (array.kind() != VALUE_ARRAY) {
        array = NewArray();
    }
    if (Watched(array.raw())) {
        ++g_WatchedWrites;
        g_NamedArrayWriteLog[g_NamedArrayWrites++ % kNamedArrayWriteLog] = array.raw().pArray;
    }
    Array_StoreElement(array.raw(), value.raw(), Array_GetCurrentOwner(), index);
}
inline int Length(const V& array) {
    return array.kind() == VALUE_ARRAY ? ArrayPayload::Length(array.raw().pArray) : 0;
}

// ---------------------------------------------------------------------------------------------
// Built-in variables (room, async_load, alarm[n], ...), read and written through the variable
// service for the instance in context.

inline V BuiltinGet(const Ctx& c, const Var& var, int index = ARRAY_INDEX_NONE) {
    V out;
    BuiltinVariable_Get(c.self, var.id, index, &out.raw());
    return out;
}
inline void BuiltinSet(const Ctx& c, const Var& var, const V& value, int index = ARRAY_INDEX_NONE) {
    NoteSlotWrite(var.id);
    RValue copy = value.raw();
    BuiltinVariable_Set(c.self, var.id, index, &copy);
}

// ---------------------------------------------------------------------------------------------
// Walks

// Whether an instance is live: neither destroyed, deactivated nor waiting for destruction.
inline bool IsLive(CInstance* instance) {
    return (Instance_GetFlags(instance) & kInstanceNotLive) == 0;
}
// Whether an instance is destroyed or waiting for destruction (a deactivated one still counts as
// made: it comes back when it is activated).
inline bool IsGone(CInstance* instance) {
    return (Instance_GetFlags(instance) & kInstanceDestroyedOrPending) != 0;
}
inline bool IsDeactivated(CInstance* instance) {
    return (Instance_GetFlags(instance) & kInstanceDeactivated) != 0;
}
// The instance an id names, or null when none has it.
inline CInstance* FindInstance(std::int32_t id) {
    return Instance_FindById(id);
}
// The instance an id names while it is not destroyed or waiting for destruction, else null.
inline CInstance* FindMade(std::int32_t id) {
    CInstance* instance = Instance_FindById(id);
    return instance && !IsGone(instance) ? instance : nullptr;
}
inline std::int32_t IdOf(CInstance* instance) {
    return Instance_GetId(instance);
}
inline int ObjectOf(CInstance* instance) {
    return Instance_GetObjectIndex(instance);
}
// How many instances hold an id; it changes whenever one is made or freed.
inline std::int32_t InstanceCount() {
    return Instance_IdMapCount();
}

// instance_exists(target) for an object index or an instance id: the runtime's own test, without
// the built-in's call around it (views ask it of hundreds of instances in every frame).
// A live instance that the id names, or an object's instance that its family list holds, answers
// at once; the runtime's test looks at the same instance, or walks the same list, first.
inline bool InstanceExists(const Ctx& c, int target) {
    if (target >= VARIABLE_SLOT_BASE) {
        if (CInstance* instance = Instance_FindById(target); instance && IsLive(instance)) return true;
    } else if (target >= 0 && detail::FirstInFamily(target, &detail::TakeFirstExisting)) {
        return true;
    }
    return Instance_ExistsInTarget(Instance_AsObject(c.self), Instance_AsObject(c.other), target);
}

// Every live instance of the room in play, in room order, handed to visit(instance, object index).
// Unlike a with-statement it gathers no list and allocates nothing, so a pass over hundreds of
// instances every frame pays only its visits. The visit must make and destroy nothing: one that
// may do either gathers what it needs and acts after the walk.
template <class Fn> void ForEachLive(Fn&& visit) {
    using Visit = std::remove_reference_t<Fn>;
    Room_ForEachInstance(
        [](CInstance* instance, void* fn) {
            if (IsLive(instance)) (*static_cast<Visit*>(fn))(instance, Instance_GetObjectIndex(instance));
            return true;
        },
        &visit);
}

// ---------------------------------------------------------------------------------------------
// with, try/finally, throw

//     for (qf::With w(s, target); w.next();) { ... s.self is the visited instance ... }
class With {
public:
    With(Ctx& c, const V& target) : m_ctx(c) { m_count = WithLoop_Begin(&m_state, &c.self, &c.other, target.raw()); }
    bool next() {
        if (m_first) {
            m_first = false;
            return m_count > 0;
        }
        return WithLoop_Next(&m_state, &m_ctx.self, &m_ctx.other);
    }
    // Also on a break and on unwinding: the list is freed and self and other come back.
    ~With() { WithLoop_End(&m_state, &m_ctx.self, &m_ctx.other); }
    With(const With&) = delete;
    With& operator=(const With&) = delete;

private:
    WithLoop m_state;
    Ctx& m_ctx;
    int m_count;
    bool m_first = true;
};

// try { body } finally { tail }: the tail runs on both paths, and an exception goes on after it.
template <class Body, class Tail> void TryFinally(Body&& body, Tail&& tail) {
    try {
        body();
    } catch (...) {
        tail();
        throw;
    }
    tail();
}

// The value a catch receives.
inline V Caught(const ZDQFLException& e) {
    return V(e.Value());
}

// Direct grid entries: a cell read or written without the built-in call (checked while the
// runner's verbosity flag is on), and a new grid.
inline V GridCreate(std::int32_t width, std::int32_t height) {
    V out;
    DsGrid_Create(out.raw(), width, height);
    return out;
}
inline V GridGet(const V& grid, std::int32_t x, std::int32_t y) {
    V out;
    DsGrid_GetValue(out.raw(), grid.i32(), x, y);
    return out;
}
inline void GridSet(const V& grid, std::int32_t x, std::int32_t y, const V& value) {
    DsGrid_SetValue(grid.i32(), x, y, value.raw());
}

// The number of the frame being run, counted from the start: what "at most once per step" keys on.
inline std::int64_t StepNumber() {
    return g_RunTotalFrames;
}

// Whether the run is ending: the message loop has stopped (the window was closed, or the game's end
// was asked for), so a room that ends now is the run's last and Game End follows.
inline bool RunEnding() {
    return !ShellHook_Running();
}

} // namespace qf

// Declarations with the exported names.
#define QF_SCRIPT(n) RValue& qfl_Script_##n(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
#define QF_GLOBAL(file)                                                                                                \
    RValue& qfl_GlobalScript_##file(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
#define QF_EVENT(object, event, number) void qfl_Object_##object##_##event##_##number(CInstance* self, CInstance* other)
// Rows of the compiled function table, in the manifest's order; each script row names its record.
#define QF_ROW_SCRIPT(n, record)                                                                                       \
    { "qfl_Script_" #n, reinterpret_cast<void (*)()>(&qfl_Script_##n), &(record) }
#define QF_ROW_GLOBAL(file)                                                                                            \
    { "qfl_GlobalScript_" #file, reinterpret_cast<void (*)()>(&qfl_GlobalScript_##file), nullptr }
#define QF_ROW_EVENT(object, event, number)                                                                            \
    {                                                                                                                  \
        "qfl_Object_" #object "_" #event "_" #number,                                                                  \
            reinterpret_cast<void (*)()>(&qfl_Object_##object##_##event##_##number), nullptr                           \
    }
