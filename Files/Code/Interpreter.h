// Byte code: the instruction form of a data file's code entries, the check that a block is safe to
// run, and the stack interpreter that runs it.
//
// A block is verified once before its first run (every instruction decodes, every operand lies
// inside the block, every branch lands on an instruction, every break code is known); a block that
// fails is refused with its reason and never runs. What only the run can see (a stack that would
// run dry, a call of a missing function) stops the run with an interpreter error.
#pragma once

#include "Files/Code/RValue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

class CCode;
class CInstance;
class VMBuffer;
class ZDObjectBase;

// Data types of the instruction word (bits 16-19 and 20-23).
enum VMType : int {
    VM_DOUBLE = 0,
    VM_FLOAT = 1,
    VM_INT32 = 2,
    VM_INT64 = 3,
    VM_BOOL = 4,
    VM_VARIABLE = 5,
    VM_STRING = 6,
    VM_WATCH_STRING = 7,
    VM_DELETE = 8,
    VM_INT16 = 15,
};

// Opcode slots (bits 24-28).
enum VMSlot : int {
    VM_PUSH = 0,
    VM_PUSH_LOCAL = 1,
    VM_PUSH_GLOBAL = 2,
    VM_PUSH_BUILTIN = 3,
    VM_PUSH_I = 4,
    VM_POP = 5,
    VM_DUP = 6,
    VM_CONV = 7,
    VM_MUL = 8,
    VM_DIV = 9,
    VM_REM = 10,
    VM_MOD = 11,
    VM_ADD = 12,
    VM_SUB = 13,
    VM_AND = 14,
    VM_OR = 15,
    VM_XOR = 16,
    VM_NEG = 17,
    VM_NOT = 18,
    VM_SHL = 19,
    VM_SHR = 20,
    VM_SET = 21,
    VM_B = 22,
    VM_BT = 23,
    VM_BF = 24,
    VM_CALL = 25,
    VM_PUSHENV = 26,
    VM_POPENV = 27,
    VM_RET = 28,
    VM_EXIT = 29,
    VM_POPZ = 30,
    VM_BREAK = 31,
};

// Scopes of a variable access (the signed scope value).
enum VMScope : int {
    VM_SCOPE_SELF = -1,
    VM_SCOPE_OTHER = -2,
    VM_SCOPE_ALL = -3,
    VM_SCOPE_NOONE = -4,
    VM_SCOPE_GLOBAL = -5,
    VM_SCOPE_BUILTIN = -6,
    VM_SCOPE_LOCAL = -7,
    VM_SCOPE_LOCAL_OR_SELF = -8,
    VM_SCOPE_STACKTOP = -9,
    VM_SCOPE_KEYED = -10,
    VM_SCOPE_OUTER_ARGUMENT = -13, // an argument of an enclosing function, by levels up
    VM_SCOPE_NAMES_NOTHING = -14,  // reads as unset, takes no store
    VM_SCOPE_ARGUMENT = -15,
    VM_SCOPE_STATIC = -16,
};

// Operand bytes of a data type, and the bytes a value of it takes on the value stack.
int VMType_OperandSize(int type);
int VMType_StackSize(int type);

// One instruction as the loop runs it, decoded once when the block is verified: a handler kind
// and the fields it reads, so that the common forms need no decoding of the word. An entry may
// stand for a run of instructions that together do one thing (two operands, an operator and the
// store of its result; a comparison and its branch); the entries of the instructions inside the
// run stay as they are, so a branch into the run finds them, and an entry whose operands turn out
// to be of another kind at run time runs its first instruction the general way and goes on with
// the next entry.
struct VMOp {
    std::uint16_t kind = 0;          // the handler's number (past 255: a counted loop's step kinds)
    std::uint8_t op = 0;             // the operator's slot, or the relation of a comparison
    std::uint8_t srcA = 0, srcB = 0; // where the left and right operands come from
    std::uint8_t dest = 0;           // where the result goes
    std::uint8_t flag = 0;           // branch when the comparison is true (1) or false (0)
    std::uint8_t jump = 0;           // `next` is the target of a branch that followed the run
    std::uint8_t srcC = 0, op2 = 0;  // a chained second operator and its right operand
    // A comparison's branch as a mask over the three orders (bit 0 less, 1 equal, 2 greater):
    // the branch is taken when the bit of the operands' order is set.
    std::uint8_t mask = 0;
    // The entry stores a number into a local and goes on at a comparison of that local with an
    // operand that is not on the stack: it makes that comparison and its branch itself (the
    // comparison's right operand is then in srcC, c and kc, its mask, target and next entry in
    // mask, target and id).
    std::uint8_t loop = 0;
    // The chained operand's local or argument number; a member read's slot hash; a returning
    // kind's first argument as a byte offset from the window's end of the arguments (its second
    // one, when it reads one, is in d).
    std::int32_t c = 0;
    // A script call by id keeps its callee, once resolved to a verified block that is no
    // constructor, in the fields no call reads otherwise: the script table's change count at the
    // resolution (g_ScriptGeneration), the code unit and its block. The run writes them.
    // A member read keeps there its slot and hash as they lie side by side in a member map's entry
    // (memberKey), so that the home entry is tested by one comparison.
    union {
        double kc = 0;
        std::uint64_t calleeGeneration;
        std::uint64_t memberKey;
    };
    std::uint16_t argc = 0; // a call's argument count
    // The operands' and the destination's local or argument numbers. A member read of an argument
    // keeps in b the argument's item as a byte offset from the window's end of the arguments; a
    // built-in's call of constants (at its first push) the call's own byte offset.
    std::int32_t a = 0, b = 0, d = 0;
    std::int32_t id = 0;  // a call's function id, a member's slot
    std::uint32_t at = 0; // byte offset of the (first) instruction
    // The entry after the run, and a branch's target entry: entry numbers while the block is
    // decoded, then byte offsets into the block's entries (as is a counted loop's `id`).
    std::uint32_t next = 0;
    std::uint32_t target = 0;
    // Constant operands (a script call's callee: see calleeGeneration). A member read keeps in
    // the first the member's cell that it found last, which it reads from once the map's entry
    // proves it the same (see ReadMember).
    union {
        double ka = 0;
        CCode* calleeCode;
        const RValue* memberCell;
    };
    union {
        double kb = 0;
        VMBuffer* calleeBuffer;
    };
    // Where the loop's dispatch jumps for the kind (its handler's address), set when the block is
    // decoded: one load for the jump, not the kind's and then the table's.
    const void* handler = nullptr;
};

// A block of byte code with what its runs need: its own copy of the code, where it starts, its
// locals and argument counts, and, once verified, the instruction number at each word.
class VMBuffer {
public:
    VMBuffer(const std::uint8_t* code, std::uint32_t length, std::uint32_t start, int localsCount, int argumentCount);
    ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    std::vector<std::uint8_t> code;
    std::uint32_t start = 0;
    int localsCount = 0;
    // Every frame of the block has at least this many arguments (calls pad the missing ones), which
    // its decoded entries rely on: fixed before the block's first run.
    int argumentCount = 0;
    std::vector<std::int32_t> index; // per 4-byte word: instruction number, -1 inside an operand
    std::vector<VMOp> ops;           // per instruction, and one entry for the end of the code
    std::uint32_t startEntry = 0;    // the byte offset into `ops` of the entry at the start offset
    // The variable slots the block reads and writes as locals (their position is the local number
    // the decoded entries use), and whether a run needs a locals object at all.
    std::vector<std::int32_t> localSlots;
    // A cell for each local slot, all one unset value: the decoded entries read these when a run
    // has no locals object, and take the general way, as for any unset local.
    std::vector<RValue*> unsetCells;
    bool needsLocals = false;
    // What ties the code to its script's text, when the data file came with its debug
    // information: a line table (offsets into the code to positions in the text, never read past
    // lineBytes) and the text. Both stay owned by the loader.
    const std::uint8_t* lines = nullptr;
    std::size_t lineBytes = 0;
    const char* source = nullptr;
    bool checked = false;
    bool valid = false;
    std::string problem; // why the block was refused
};

// Checks the block once (later calls return the first answer). False, with buffer->problem set,
// when it cannot run safely.
bool VMBuffer_Verify(VMBuffer* buffer);

// One active `try` of byte code: self and other at the hook, the stack size to resume at, and the
// catch and finally offsets (-1: none; a target is set to -1 once the search has used it).
struct VMTry {
    CInstance* self;
    CInstance* other;
    std::size_t stackSize;
    std::int32_t catchTarget;
    std::int32_t finallyTarget;
};

// The locals object of one frame, with the member cells of the block's local slots, so that the
// decoded entries reach a local by its number. A run keeps the objects of frames that have
// returned and gives them, emptied, to the next call of the same block.
struct VMLocalsSet {
    VMBuffer* buffer;
    ZDObjectBase* object;
    std::vector<RValue*> cells;
    bool owned; // the run made the object (else the caller gave it)
};

// One `with` body in progress: the saved self and other, and the instances still to run.
struct VMEnvironment {
    CInstance* self;
    CInstance* other;
    std::vector<CInstance*> pending;
    std::size_t frameDepth;
};

// One item of the value stack: the value and the data type it was pushed as. A raw item (the
// numeric types) keeps its bits in the payload; a string item owns a record (or none); a variable
// item owns its value. The tag lets every pop check that it takes what was pushed.
struct VMCell {
    RValue v;
    std::uint8_t type;
    // To 32 bytes: the stack's item count is then a shift of its byte size, not a division.
    std::uint8_t spare[15];

    VMCell() = default;
    VMCell(const VMCell&) = default;
    // Items move between the stack and their users bit for bit: ownership travels with them.
    VMCell& operator=(const VMCell& other) {
        std::memcpy(static_cast<void*>(this), &other, sizeof *this);
        return *this;
    }
};

// How a VMArray's room grows past the items inside it: doubled, from the heap.
struct VMDoublingRoom {
    static std::size_t Next(std::size_t capacity, std::size_t least) {
        return capacity * 2 > least ? capacity * 2 : least;
    }
    static void* Take(std::size_t bytes) { return ::operator new(bytes); }
    static void Give(void* block) { ::operator delete(block); }
};

// A growable array of items that move bit for bit (the run's value stack and a run's frames): the
// first N inside its owner, more from Room; a push is one comparison and a copy, growth is out of
// line. It never runs the items' destructors: their owners release them.
template <class T, std::size_t N, class Room = VMDoublingRoom> class VMArray {
public:
    VMArray() : first_(inline_), top_(inline_), end_(inline_ + N) {}
    ~VMArray() {
        if (first_ != inline_) Room::Give(first_);
    }
    VMArray(const VMArray&) = delete;
    VMArray& operator=(const VMArray&) = delete;

    std::size_t size() const { return std::size_t(top_ - first_); }
    // The items' bytes: a size to compare without the division by the item's size.
    std::size_t bytes() const {
        return std::size_t(reinterpret_cast<const char*>(top_) - reinterpret_cast<const char*>(first_));
    }
    bool empty() const { return top_ == first_; }
    bool full() const { return top_ == end_; }
    T* data() { return first_; }
    const T* data() const { return first_; }
    T* begin() { return first_; }
    T* end() { return top_; }
    std::reverse_iterator<const T*> rbegin() const { return std::reverse_iterator<const T*>(top_); }
    std::reverse_iterator<const T*> rend() const { return std::reverse_iterator<const T*>(first_); }
    T& back() { return top_[-1]; }
    T& operator[](std::size_t i) { return first_[i]; }
    void pop_back() { --top_; }
    void clear() { top_ = first_; }
    // The end of the room the array has (a push at it needs growth).
    T* limit() const { return end_; }
    // The top set where a caller that tracks it itself has put it (inside the room).
    void SetTop(T* at) { top_ = at; }
    // Drops the items from `at` (inside this array) on, without touching them.
    void ShrinkTo(T* at) { top_ = at; }
    // A push into room the caller made sure of (not full()).
    void PushUnchecked(const T& item) { std::memcpy(static_cast<void*>(top_++), &item, sizeof(T)); }
    // The room of one more item, which the caller made sure of (not full()) and fills.
    T* RoomUnchecked() { return top_++; }
    void push_back(const T& item) {
        if (top_ == end_) {
            const T copy = item; // the item may live in this array
            Grow(size() + 1);
            PushUnchecked(copy);
            return;
        }
        PushUnchecked(item);
    }
    // Growth makes zeroed items.
    void resize(std::size_t n) {
        if (n <= size()) {
            top_ = first_ + n;
            return;
        }
        if (n > std::size_t(end_ - first_)) Grow(n);
        for (T* end = first_ + n; top_ != end; ++top_) std::memset(static_cast<void*>(top_), 0, sizeof(T));
    }
    void reserve(std::size_t n) {
        if (n > std::size_t(end_ - first_)) Grow(n);
    }
    // Room for exactly n items (more than the array has room for), not the doubling of growth.
    void GrowTo(std::size_t n) { Grow(n, n); }
    // Makes room for n more items and answers the first of them (their contents undefined).
    T* Extend(std::size_t n) {
        if (n > std::size_t(end_ - top_)) Grow(size() + n);
        T* first = top_;
        top_ += n;
        return first;
    }
    // Inserts the item before the given position (inside this array, or its end).
    void insert(T* at, const T& item) {
        const std::size_t k = std::size_t(at - first_);
        const T copy = item;
        push_back(copy);
        std::memmove(static_cast<void*>(first_ + k + 1), first_ + k, (size() - 1 - k) * sizeof(T));
        std::memcpy(static_cast<void*>(first_ + k), &copy, sizeof(T));
    }

private:
    void Grow(std::size_t least, std::size_t most = ~std::size_t{0}) {
        std::size_t capacity = Room::Next(std::size_t(end_ - first_), least);
        if (capacity > most) capacity = most;
        if (capacity < least) capacity = least;
        const std::size_t n = size();
        T* items = static_cast<T*>(Room::Take(capacity * sizeof(T)));
        std::memcpy(static_cast<void*>(items), first_, n * sizeof(T));
        if (first_ != inline_) Room::Give(first_);
        first_ = items;
        top_ = items + n;
        end_ = items + capacity;
    }
    T* first_;
    T* top_;
    T* end_;
    T inline_[N];
};

// The pool of value stacks: 32 KiB blocks carved 31 at a time from chunks of 1 MiB + 32 KiB + 16
// bytes (filled with 0x78 when made), under one lock, since other threads may release. Acquire
// hands out a block (zero-filled when asked); Release takes back a block of a chunk and frees any
// other block through the memory manager.
constexpr std::size_t kVMStackBlockBytes = 32 * 1024;
void* VMStackPool_Acquire(bool clear);
void VMStackPool_Release(void* block);
struct VMStackPoolCounts {
    std::size_t chunks = 0, free = 0, used = 0;
};
VMStackPoolCounts VMStackPool_Counts();

// A value stack's room: its first from the pool, then 16 KiB more at each growth.
struct VMStackRoom {
    static constexpr std::size_t kBlockItems = kVMStackBlockBytes / sizeof(VMCell);
    static constexpr std::size_t kStepItems = 16 * 1024 / sizeof(VMCell);
    static std::size_t Next(std::size_t capacity, std::size_t least) {
        std::size_t next = capacity < kBlockItems ? kBlockItems : capacity + kStepItems;
        while (next < least) next += kStepItems;
        return next;
    }
    static void* Take(std::size_t bytes) {
        return bytes == kVMStackBlockBytes ? VMStackPool_Acquire(false) : ::operator new(bytes);
    }
    static void Give(void* block) { VMStackPool_Release(block); }
};

// The run's value stack (one item inside the context: a run's first push takes a pool block).
using VMStack = VMArray<VMCell, 1, VMStackRoom>;

// A frame's arguments: the items its caller pushed, left where they are on the value stack, just
// below the frame's own items (the first argument on top, as pushed). Argument i is the item
// `count - 1 - i` above `base`.
struct VMArguments {
    VMStack* stack;
    std::size_t base, count;
    std::size_t size() const { return count; }
    RValue& operator[](std::size_t i) { return (*stack)[base + count - 1 - i].v; }
    const RValue& operator[](std::size_t i) const {
        return static_cast<const VMStack*>(stack)->data()[base + count - 1 - i].v;
    }
    // Whether the window lies inside the stack (a reader outside the run checks before it reads).
    bool Inside() const { return stack && base + count <= stack->size(); }
};

// What a script call saves of the running frame and its return puts back, in one record of a
// cache line (the interpreter copies it field by field: a new field goes into that copy too); the
// frame's locals object and its arguments' window follow from it. No initialisers: the frames a run keeps inside itself
// are made with it and written only when pushed (the context value-initialises its own record).
struct VMFrameState {
    VMBuffer* buffer;
    CCode* code;
    VMLocalsSet* localsSet; // the frame's, or null
    CInstance* self;
    CInstance* other;
    std::size_t base; // the frame's first stack item: nothing below it may be popped
    // The frame's first entry in the run's try list; kNoTries while the frame has hooked no try
    // and opened no profiler marker, so that a return tests one word for both.
    std::size_t triesBase;
    std::uint32_t argCount; // the frame's arguments: the items just below base
    std::uint32_t pc;

    static constexpr std::size_t kNoTries = ~std::size_t{0};

    ZDObjectBase* Locals() const { return localsSet ? localsSet->object : nullptr; }
    // The arguments' window on the run's value stack.
    VMArguments ArgsOn(const VMStack& stack) const {
        return VMArguments{const_cast<VMStack*>(&stack), base - argCount, argCount};
    }
};
static_assert(sizeof(VMFrameState) == 64, "a frame's saved state is one cache line");

// One call of a byte-code script inside a run: the caller's state to come back to.
struct VMFrame : VMFrameState {
    // The caller's call entry (its byte offset), after which a return inside the decoded loop goes
    // on (kNoEntry: the caller's entry is found again from pc).
    std::uint32_t resume;
    bool profiled; // the call opened a profiler marker, which its return closes
    // With a resume entry: the caller's decoded entries and its locals' cells, which stay where
    // they are while the callee runs, so that the return takes the caller's window from here
    // rather than from the context it has just restored.
    const VMOp* callerOps;
    RValue* const* callerCells;
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
};

// The state of one run: the running frame's (the base record) and what every frame shares. Script
// calls inside it push a frame and switch its code.
struct VMContext : VMFrameState {
    VMContext() : VMFrameState() {}
    VMContext(const VMContext&) = delete;
    VMContext& operator=(const VMContext&) = delete;
    // The running frame's arguments.
    VMArguments Args() const { return ArgsOn(stack); }
    VMContext* previous = nullptr;
    std::vector<std::unique_ptr<VMLocalsSet>> localsSets; // every set the run made
    std::vector<VMLocalsSet*> spareLocals;                // emptied sets of returned frames
    // Every frame's items, each frame's arguments just below its own (see VMArguments).
    VMStack stack;
    std::uint32_t lastPc = 0;
    // Never room for more than the most frames a run may have: a call that finds it full takes the
    // general way, which grows it or stops the run.
    VMArray<VMFrame, 8> frames;
    std::vector<VMEnvironment> environments;
    std::vector<VMTry> tries;                    // every frame's, the running frame's last, newest last
    std::vector<std::vector<RValue>> spareLists; // emptied argument lists kept for the next calls
    std::uint64_t steps = 0;                     // counted against the instruction limit
    // The array-reference register: the holder of the array that the last pushac indexed (an
    // element reference here is the nested array's value itself, so the register only follows
    // the instructions), and the value savearef keeps for restorearef.
    ZDObjectBase* arrayRef = nullptr;
    ZDObjectBase* savedArrayRef = nullptr;
    bool stopped = false;
    std::string fatal; // the interpreter error that stopped the run, if any
};

// The innermost running context (null outside byte code).
extern VMContext* g_VMCurrentContext;

// Runs a byte-code block with self and other, the given arguments (copied) and locals (null:
// the block's own, when it has any). The result receives the value left on top of the stack
// (undefined when none). False when the block was refused or an interpreter error stopped it.
bool VM_Run(VMBuffer* buffer, CCode* code, CInstance* self, CInstance* other, RValue* result, ZDObjectBase* locals,
            int argc, const RValue* args);
// The run of a code unit that carries byte code.
bool CCode_Run(CCode* code, CInstance* self, CInstance* other, RValue* result, ZDObjectBase* locals, int argc,
               const RValue* args);

// The byte-code half of exceptions. The hook and unhook act on the running frame; the search
// looks for a handler from the running context outward, popping frames without one, and on
// success leaves the handler's context ready to resume (PendingException says where).
void VM_TryHook(std::int32_t catchTarget, std::int32_t finallyTarget);
void VM_TryUnhook();
bool VM_FindHandler();
bool VM_AnyHandler();

// The code unit's statics object, made on first use (named after the unit and recorded in its
// script entry). Null for no unit.
ZDObjectBase* VM_Statics(CCode* code);

// Whether the reports of undefined targets (a variable of an undefined instance or struct, a call
// of a value that is no function) are left out, the access going on with undefined. Switched by
// the debug events "VMBadRefsIgnore" and "VMBadRefsCrash"; watches run with it on.
void VM_SetIgnoreBadReferences(bool ignore);
bool VM_IgnoresBadReferences();

// The last interpreter error's text (empty when none), kept for the error display and for tools.
const std::string& VM_LastFatalText();

// Texts of the data file's string table, found by the loader (null: no string of that index).
using VMStringSource = const char* (*)(int index);
void VM_SetStringSource(VMStringSource source);
// Called every 4,096th branch so that a long loop keeps the window answering; the count of
// branches starts afresh.
void VM_SetMessagePump(void (*pump)());
// The most instructions one run may take before it is stopped with an interpreter error (0, the
// default: no limit). Tools that run untrusted code set one.
void VM_SetInstructionLimit(std::uint64_t limit);

// What the remote debugger gives the interpreter. While `linked` answers true, runs go through the
// debugger loop: every instruction through its own handler (so that the break words the debugger
// writes into the code are seen), `poll` every 20,000 instructions (the debugger decides whether
// enough time has passed), and a break instruction of code 0 calls `onBreak` with the address of
// its word, which serves the debugger and answers the word that the break replaced.
struct VMDebugHooks {
    bool (*linked)();
    void (*poll)();
    std::uint32_t (*onBreak)(std::uintptr_t address);
    // Called when a block's code goes away, so that breakpoints inside it go too.
    void (*codeReleased)(const void* start, std::size_t bytes);
    // Whether the debugger asked for a pause that no break has served yet: the loop then runs a
    // break before the next instruction, so that a long run stops inside its code.
    bool (*pauseRequested)();
    // Whether a step the debugger asked ends at the instruction about to run (context.lastPc):
    // the loop then runs a break there, and the instruction after it.
    bool (*stepEnds)(const VMContext& context);
};
void VM_SetDebugHooks(const VMDebugHooks* hooks);

// The profiler's markers around each run of a code unit and each byte-code script call (kind 1,
// the unit's code index) and around each built-in that byte code calls (kind 0, its index).
// `active` is read before a marker would open: only a profiled frame opens them, and a marker
// that opened is closed however its run or call ends.
struct VMProfileHooks {
    const bool* active;
    std::int64_t (*push)(int kind, int id);
    void (*pop)();
};
void VM_SetProfileHooks(const VMProfileHooks* hooks);
// Whether the address is the first word of an instruction of a live block of byte code.
bool VM_IsCodeWord(std::uintptr_t address);

// Runs one context through the debugger loop; the top value (when the stack holds one) is copied
// to the result; with releaseLocals the context's own locals go at the end.
bool VM_MainLoopDebug(VMContext* context, RValue* result, bool releaseLocals);

// A debugger's watch expression or breakpoint condition: the code (checked as any block is) runs
// in the debugger loop with errors suppressed and a bounded number of instructions, with the
// self, other, locals and arguments of the running context, or the placeholder instance when none
// runs; pushes of type 7 read the strings. False, with the result the text "Unable to evaluate",
// when the code was refused or an error was raised.
bool VM_EvaluateWatch(const std::uint8_t* code, std::uint32_t length, const std::vector<std::string>& strings,
                      CInstance* placeholder, RValue* result);
