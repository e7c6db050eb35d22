// The packets of a logged-in debugger: commands, read requests and their replies. Requests are
// read through a bounded reader; a request shorter than its own counts say gets no reply and one
// log line, and counts are checked against the bytes left before anything is written.
#include "Files/Code/Console.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/Array.h"
#include "Files/Code/Function.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Symbols.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Variable/Variable.h"

#include <algorithm>

namespace {

// Turns one received packet into changes of the link state and, for most commands, a reply.
// ProcessDebugPacket reads the command and either acts at once or passes it to HandleReadRequest,
// which has Debug_ReadCommand fill a reply and drops it when the request ran short. Command 19
// bundles several read commands into one reply along the same path. Debug_ReadCodeBlock serves
// watches, patching this program's variable slots and function ids into the byte code that was
// sent. The handlers leave pauses and steps as values in g_DebugLink, which the code around the
// server's poll acts on.
void Log(const char* format, int value) {
    if (g_DebugConsole) g_DebugConsole->Output(format, value);
}

// Whether n items of at least itemBytes each can still be read.
bool Fits(const DbgReader& r, std::uint64_t n, std::uint64_t itemBytes) {
    // Divides instead of multiplying, so that a huge count cannot overflow the test. With 100
    // bytes left and items of 8, a count of 12 passes and 13 is refused. For items of varying size
    // the caller gives the smallest, and the reads themselves find out the rest.
    return n <= r.Left() / std::max<std::uint64_t>(itemBytes, 1);
}

// The handle is a payload address the debugger got earlier. It is only compared with the payloads
// of arrays now in the object table and never followed, so one whose array has gone gives null.
// Each lookup walks the whole table.
ArrayPayload* FindArray(std::uint64_t handle) {
    if (handle == 0) return nullptr;
    const GCObjectTable& t = g_GCObjectTable;
    for (std::int32_t i = 0; i < t.capacity; ++i) {
        ZDObjectBase* o = t.slots[i];
        if (!o || o->ObjectKind() != OBJECT_KIND_ARRAY) continue;
        ArrayPayload* p = static_cast<GCArrayThing*>(o)->m_pPayload;
        if (p && reinterpret_cast<std::uintptr_t>(p) == handle) return p;
    }
    return nullptr;
}

void WriteStatus(DbgWriter& out, DbgReader& in) {
    const std::uint32_t echo = in.U32();
    const std::int32_t flags = in.S32();
    // Returns before any queue is drained, so a request cut short loses no samples, messages or
    // output.
    if (in.Failed()) return;
    DebugLinkState& d = g_DebugLink;
    out.U32(d.paused ? 1 : 0);
    out.U32(echo);
    out.U32(std::uint32_t(d.samples.size()));
    for (float s : d.samples) out.F32(s);
    d.samples.clear();
    out.S32(g_RunFps);
    std::int64_t used = 0, managed = 0, peak = 0;
    Debug_GetHeapUsage(&used, &managed, &peak);
    out.U32(std::uint32_t(used));
    out.U64(std::uint64_t(managed));
    // The count fits 16 bits because Debug_AddMessage stops at 4096.
    out.U16(std::uint16_t(d.messages.size()));
    for (const DebugMessage& m : d.messages) {
        out.U16(std::uint16_t(m.kind));
        out.String(m.text.c_str());
    }
    d.messages.clear();
    d.messagesOverflow = false;
    out.String(d.output.c_str());
    d.output.clear();
    // Bit 1 switches the profiler on and bit 2 lifts the frame limit: flags 3 means profiling
    // without pacing, 0 neither. Both are set anew by each status request, so a debugger has to
    // repeat the flags it wants to keep.
    Profiler_SetEnabled(flags & 1);
    d.frameRateLimit = !(flags & 2);
    g_RunFramePacing = d.frameRateLimit;
    Profiler_WriteToBuffer(out);
}

// The u32 at a code offset, when it lies inside the code.
std::uint8_t* CodeWord(DebugCodeBlock& block, std::uint64_t offset) {
    // The offset is 64 bits wide so that adding to a 32-bit value from the request cannot wrap. In
    // 12 bytes of code offset 8 is accepted and 9 is not. The offset need not be aligned, which is
    // why callers go through memcpy.
    return offset + 4 <= block.code.size() ? block.code.data() + offset : nullptr;
}
} // namespace

// Two failures are kept apart. False means the request itself is broken. A name that is unknown
// here, or a patch outside the code, only clears evaluable, and reading goes on to the block's end
// so that the next watch in the request starts at the right byte.
bool Debug_ReadCodeBlock(DbgReader& in, bool condition, DebugCodeBlock& block) {
    block = DebugCodeBlock{};
    in.String(); // the expression's text: for the debugger's own display
    const std::uint32_t length = in.U32();
    const std::uint8_t* code = in.Bytes(length);
    // Tested before the copy, since the pointer is of use only when all the bytes were there.
    if (in.Failed()) return false;
    block.code.assign(code, code + length);
    // Variables: the slot of each name and kind goes into the low 27 bits of the reference word.
    const std::uint32_t variables = in.U32();
    if (!Fits(in, variables, 8)) return false;
    for (std::uint32_t g = 0; g < variables && !in.Failed(); ++g) {
        const std::string name = in.String();
        const std::uint32_t m = in.U32();
        if (!Fits(in, m, 8)) return false;
        for (std::uint32_t k = 0; k < m && !in.Failed(); ++k) {
            const std::uint32_t kind = in.U32(), offset = in.U32();
            const int slot = Variable_FindSlotOfKind(name.c_str(), int(kind));
            // The reference is the word after the one at the given offset.
            std::uint8_t* word = CodeWord(block, std::uint64_t(offset) + 4);
            if (slot < 0 || !word) {
                block.evaluable = false;
                continue;
            }
            std::uint32_t w;
            std::memcpy(&w, word, 4);
            // The top 5 bits of the word are kept and the rest becomes the slot: 0xA0000001 with
            // slot 0x123 turns into 0xA0000123.
            w = (w & 0xF8000000u) | (std::uint32_t(slot) & 0x07FFFFFFu);
            std::memcpy(word, &w, 4);
        }
    }
    const std::uint32_t functions = in.U32();
    if (!Fits(in, functions, 8)) return false;
    for (std::uint32_t g = 0; g < functions && !in.Failed(); ++g) {
        const std::string name = in.String();
        const std::uint32_t m = in.U32();
        if (!Fits(in, m, 4)) return false;
        int id = -1;
        // One lookup serves all the places that call this function. When it fails their offsets
        // are still read, to stay in step with the request.
        const bool found = Function_FindIdByName(name.c_str(), &id);
        for (std::uint32_t k = 0; k < m && !in.Failed(); ++k) {
            const std::uint32_t offset = in.U32();
            std::uint8_t* word = CodeWord(block, std::uint64_t(offset) + (condition ? 4 : 0));
            if (!found || !word) {
                block.evaluable = false;
                continue;
            }
            const std::uint32_t w = std::uint32_t(id);
            std::memcpy(word, &w, 4);
        }
    }
    const std::uint32_t strings = in.U32();
    if (!Fits(in, strings, 4)) return false;
    for (std::uint32_t k = 0; k < strings && !in.Failed(); ++k) block.strings.push_back(in.String());
    // Pushes of the expression's own strings: the word before the string's index.
    const std::uint32_t pushes = in.U32();
    if (!Fits(in, pushes, 4)) return false;
    for (std::uint32_t k = 0; k < pushes && !in.Failed(); ++k) {
        const std::uint32_t offset = in.U32();
        // The offset names the string's index, and the word before it is replaced. With 16 bytes
        // of code, offset 12 rewrites bytes 8 to 11 and leaves the index at 12. An offset under 4
        // has no word before it and is refused.
        std::uint8_t* word = offset >= 4 && CodeWord(block, offset) ? block.code.data() + offset - 4 : nullptr;
        if (!word) {
            block.evaluable = false;
            continue;
        }
        const std::uint32_t w = 0xC0070000u;
        std::memcpy(word, &w, 4);
    }
    return !in.Failed();
}

namespace {
// The bytes belong to the writer, which dies with the calling handler, so send must have used or
// copied them by the time it returns.
void SendReply(DebugSend send, void* target, DbgWriter& reply) {
    reply.Finish();
    send(target, reply.bytes.data(), reply.bytes.size());
}

void HandleReadRequest(std::uint32_t command, DebugSend send, void* target, DbgReader& in) {
    DbgWriter reply;
    reply.bytes.reserve(4096);
    reply.Header(command);
    bool ok = true;
    // A batch: a count, then command numbers, each followed by its own parameters. The reply
    // repeats each number ahead of its answer. A 19 inside a batch is unknown to
    // Debug_ReadCommand, so batches do not nest.
    if (command == 19) {
        const std::int32_t n = in.S32();
        ok = !in.Failed() && n >= 0 && Fits(in, std::uint32_t(n), 4);
        if (ok) reply.U32(std::uint32_t(n));
        for (std::int32_t k = 0; ok && k < n; ++k) {
            const std::int32_t c = in.S32();
            if (in.Failed()) break;
            reply.U32(std::uint32_t(c));
            ok = Debug_ReadCommand(std::uint32_t(c), reply, in);
        }
    } else {
        ok = Debug_ReadCommand(command, reply, in);
    }
    // The reply is built completely before this test, so the debugger gets a whole answer or none.
    // It also catches the loop above leaving early on a failed read, where ok is still true.
    if (!ok || in.Failed()) {
        Log("Debugger request %d is shorter than its counts; no reply\n", int(command));
        return;
    }
    SendReply(send, target, reply);
}

void ProcessBreakpoints(DbgReader& in) {
    const std::uint32_t n = in.U32();
    // 16 is the smallest record: 8 bytes of address, 4 of the set flag and 4 of the condition's
    // length.
    if (!Fits(in, n, 16)) {
        Log("Debugger request %d is shorter than its counts; no reply\n", 9);
        return;
    }
    for (std::uint32_t k = 0; k < n && !in.Failed(); ++k) {
        const std::uint64_t address = in.U64();
        const std::uint32_t set = in.U32();
        const std::uint32_t length = in.U32();
        const std::uint8_t* condition = in.Bytes(length);
        // Stops at the first record cut short; the ones before it have already been applied. The
        // condition points into the request, and Debug_AddBreakpoint copies it.
        if (in.Failed()) break;
        if (set)
            Debug_AddBreakpoint(std::uintptr_t(address), condition, length);
        else
            Debug_RemoveBreakpoint(std::uintptr_t(address));
    }
}

} // namespace

bool Debug_ReadCommand(std::uint32_t command, DbgWriter& out, DbgReader& in) {
    switch (command) {
        case 1:
            WriteStatus(out, in);
            break;
        case 7: {
            const std::uint32_t n = in.U32();
            if (!Fits(in, n, 4)) return false;
            out.U32(n);
            // No failure test is needed in the loop: the items have a fixed size of 4 bytes and
            // the count was checked against exactly that.
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::int32_t id = in.S32();
                out.U32(std::uint32_t(id));
                CInstance* i = id >= 0 ? Instance_FindById(id) : nullptr;
                out.U32(i ? 1 : 0);
                if (i) Debug_WriteInstance(out, i);
            }
            break;
        }
        case 8:
        case 22: {
            const std::uint32_t n = in.U32();
            if (!Fits(in, n, 8)) return false;
            out.U32(n);
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint64_t handle = in.U64();
                out.U64(handle);
                if (command == 22) {
                    // The node's struct (made for this reply, its index in the low 32 bits).
                    RValue node;
                    node.InitUnset();
                    // Only the low half of the handle counts, taken as signed, so 0xFFFFFFFF asks
                    // for index -1.
                    FlexNode_GetStructForDebugger(static_cast<std::int32_t>(handle & 0xFFFFFFFFu), node);
                    ZDObjectBase* o = node.Kind() == VALUE_OBJECT ? node.pObject : nullptr;
                    out.U32(o ? 1 : 0);
                    if (o) Debug_WriteStructVariables(out, o, true);
                    // The object is reached through this value, so it is released only after its
                    // variables are written.
                    node.Release();
                    continue;
                }
                ZDObjectBase* o = Debug_FindObject(handle);
                out.U32(o ? 1 : 0);
                if (o) Debug_WriteStructVariables(out, o, true);
            }
            break;
        }
        case 10: {
            const std::uint32_t n = in.U32();
            if (!Fits(in, n, 4)) return false;
            out.U32(n);
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t watch = in.U32();
                DebugCodeBlock block;
                // The count was checked against the watch id alone, so a block can still turn out
                // short here; the half-written reply is then thrown away by the caller.
                if (!Debug_ReadCodeBlock(in, false, block)) return false;
                RValue result;
                result.InitUndefined();
                // The result of the call can be ignored: a block that cannot be evaluated leaves a
                // text saying so in the value, and each watch gets an answer.
                Debug_EvaluateCode(block, &result);
                out.U32(watch);
                Debug_WriteValue(out, result);
                result.Release();
            }
            break;
        }
        case 11: {
            const std::int32_t flags = in.S32();
            if (in.Failed()) return false;
            out.U32(g_DebugLink.paused ? 1 : 0);
            // The flag just written tells the debugger which of the two layouts follows; the heap
            // figures belong to the paused one only.
            if (g_DebugLink.paused) {
                std::int64_t used = 0, managed = 0, peak = 0;
                Debug_GetHeapUsage(&used, &managed, &peak);
                out.U32(std::uint32_t(used));
                out.U64(std::uint64_t(managed));
                Debug_WritePausedState(out, flags);
            } else {
                Debug_WriteRunningState(out, flags);
            }
            break;
        }
        case 12: {
            const std::uint32_t n = in.U32();
            if (!Fits(in, n, 12)) return false;
            out.U32(n);
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint64_t handle = in.U64();
                // Read to stay in step with the request and otherwise unused: the array goes out
                // whole.
                in.S32();
                ArrayPayload* a = FindArray(handle);
                // An unknown handle, an array without items and a negative length all give 0, so
                // the loop below never touches a null pointer.
                const std::uint32_t length = a && a->items ? std::uint32_t(std::max(a->length, 0)) : 0;
                out.U64(handle);
                out.U32(length);
                out.U32(0);
                out.U32(length);
                for (std::uint32_t e = 0; e < length; ++e) Debug_WriteValue(out, a->items[e]);
            }
            break;
        }
        case 13: {
            const std::uint32_t n = in.U32();
            if (!Fits(in, n, 12)) return false;
            out.U32(n);
            for (std::uint32_t k = 0; k < n; ++k) {
                const std::uint32_t kind = in.U32(), id = in.U32();
                const std::int32_t start = in.S32();
                out.U32(kind);
                out.U32(id);
                // The reply shows a negative start as 0, while the call gets it unchanged, because
                // there a negative start has a meaning of its own.
                out.U32(std::uint32_t(std::max(start, 0)));
                Debug_WriteDataStructure(out, kind, id, start);
            }
            break;
        }
        case 15:
            out.U32(std::uint32_t(g_DebugLink.selectedInstance));
            break;
        case 16: {
            const std::int32_t n = in.S32();
            if (in.Failed() || n < 0 || !Fits(in, std::uint32_t(n), 8)) return false;
            out.U32(std::uint32_t(n));
            for (std::int32_t k = 0; k < n; ++k) {
                const std::int32_t id = in.S32();
                const std::uint32_t page = in.U32();
                out.U32(std::uint32_t(id));
                IBuffer* b = Buffer_Get(id);
                if (!b) {
                    // This one word stands where the size would be, and no other field follows for
                    // this buffer.
                    out.U32(0xFFFFFFFFu);
                    continue;
                }
                const std::int64_t size = b->Size();
                std::int64_t offset = std::int64_t(page) * 1024;
                // A page past the end falls back to the last one. With 2500 bytes, page 5 asks for
                // offset 5120 and gets 2499 / 1024 * 1024 = 2048, with 452 bytes left to send. An
                // empty buffer gives offset and length 0 and no data.
                if (offset >= size) offset = size > 0 ? (size - 1) / 1024 * 1024 : 0;
                const std::int64_t length = std::min<std::int64_t>(1024, size - offset);
                out.U32(std::uint32_t(size));
                out.U32(std::uint32_t(b->Kind()));
                out.U32(std::uint32_t(b->Alignment()));
                out.U32(std::uint32_t(b->Position()));
                out.U32(std::uint32_t(offset));
                out.U32(std::uint32_t(length));
                if (length > 0) out.Raw(b->Data() + offset, std::size_t(length));
            }
            break;
        }
        case 17: {
            const std::uint32_t kind = in.U32(), id = in.U32(), index = in.U32(), row = in.U32(), type = in.U32();
            RValue value;
            // Type 1 carries a text; any other type is read as a 64-bit float.
            if (type == 1) {
                const std::string text = in.String();
                value.InitUnset();
                value.SetString(text.c_str());
            } else {
                value.InitNumber(in.F64());
            }
            // Checked before the edit, so that a request cut short stores nothing. The value is
            // released on this path too, as it may hold a string.
            if (in.Failed()) {
                value.Release();
                return false;
            }
            const bool stored = Debug_EditDataStructure(kind, id, index, row, value);
            // Noted only for a store that succeeded; Debug_FlushLookupCache clears it again.
            if (stored) g_DebugLink.variablesChanged = true;
            out.U32(stored ? 1 : 0);
            value.Release();
            break;
        }
        case 18: {
            const std::int32_t n = in.S32();
            if (in.Failed() || n < 0 || !Fits(in, std::uint32_t(n), 8)) return false;
            out.U32(std::uint32_t(n));
            for (std::int32_t k = 0; k < n; ++k) {
                const std::int32_t id = std::int32_t(in.U32());
                const bool isTexture = in.U32() != 0;
                Debug_WriteImage(out, id, isTexture);
            }
            break;
        }
        default:
            // Logged but not a failure: in a batch the number stands in the reply with nothing
            // after it, and the remaining commands are still answered.
            Log("Debug_ReadCommand: unknown command %d\n", int(command));
            break;
    }
    return !in.Failed();
}

void ProcessDebugPacket(DebugSend send, void* target, const std::uint8_t* data, std::size_t length) {
    DbgReader in(data, length);
    in.U32();
    in.U32();
    in.U32();
    const std::uint32_t command = in.U32();
    // One test covers all four words, so a packet under 16 bytes ends here. The first three are
    // skipped without a look at their values.
    if (in.Failed()) {
        Log("Debugger packet of %d bytes is too short\n", int(length));
        return;
    }
    DebugLinkState& d = g_DebugLink;
    switch (command) {
        case 1:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 13:
        case 16:
        case 17:
        case 18:
        case 19:
            // Command 17 goes this way as well, though it stores a value, because it answers with
            // a result.
            HandleReadRequest(command, send, target, in);
            break;
        case 2: {
            DbgWriter reply;
            Debug_WriteGameData(reply);
            SendReply(send, target, reply);
            break;
        }
        case 3:
            Profiler_SetPaused(true);
            // The same state as Debug_SetPaused(true) leaves. Script code already running is
            // stopped when the interpreter next asks InterpreterPauseRequested.
            d.paused = true;
            g_RunDebuggerHoldsGame = true;
            d.stepLine = -1, d.stepCode = nullptr, d.stepSelf = nullptr, d.stepDepth = 0;
            break;
        case 4:
            Debug_SetPaused(false);
            break;
        case 6: {
            const std::uint32_t kind = in.U32();
            // From the line where byte code is held; a game held between frames (or in code
            // without lines) runs one frame before it stops again.
            Debug_BeginStep(kind <= 2 ? int(kind) : 0);
            // Inside the paused loop its caller decides this from the step line once the loop
            // returns.
            if (!d.inPausedLoop) d.frameStep = true;
            // Debug_SetPaused(false) would not do here, since it clears the step location that
            // Debug_BeginStep has just recorded.
            d.paused = false;
            g_RunDebuggerHoldsGame = false;
            break;
        }
        case 9:
            ProcessBreakpoints(in);
            break;
        case 14: {
            // Set first, so that the install following this poll leaves the words out. The table
            // keeps its entries, and Debug_AfterRestart patches them in again.
            d.restart = true;
            Debug_RemoveBreakpoints();
            Command_GameRestart();
            // Ends the hold, as a restart cannot get going while the paused loop still waits.
            if (d.paused) Debug_SetPaused(false);
            break;
        }
        case 15: {
            DbgWriter reply;
            // Four words, 16 bytes in all, put together by hand and sent without SendReply.
            reply.U32(kDebugMagic);
            reply.U32(16);
            reply.U32(15);
            reply.U32(std::uint32_t(d.selectedInstance));
            send(target, reply.bytes.data(), reply.bytes.size());
            break;
        }
        case 20:
            // Only noted here, because this runs within the server's poll; Debug_Update stops the
            // server once no debugger is connected.
            d.quitRequested = true;
            if (g_OutputConsole) g_OutputConsole->Output("Got Debugger quit command\n");
            break;
        case 21: {
            DbgWriter reply;
            Debug_WriteSymbols(reply);
            if (g_DebugConsole) g_DebugConsole->Output("Debug_SendZDDebug: packet size %d\n", int(reply.Size()));
            send(target, reply.bytes.data(), reply.bytes.size());
            break;
        }
        default:
            if (g_OutputConsole)
                g_OutputConsole->Output("ProcessDebugPacket called with unknown command %d\n", int(command));
            break;
    }
}
