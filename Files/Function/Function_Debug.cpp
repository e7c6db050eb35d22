/*
 * Backs the script built-ins for debug messages, the debug overlay, debug commands, collector
 * control and game speed, registered in three groups. Messages are turned into text first and then
 * go through Debug_Show to the debug console and, unless the game header turns it off, to the
 * debugger. The overlay functions change only the fields of g_DebugOverlay. debug_event and
 * gc_get_stats instead build a struct in the result and fill in members by name.
 */
#include "Files/Function/Function_Debug.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_String.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Variable/InstanceLinks.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

DebugOverlayState g_DebugOverlay;
VMDebugFlags g_VMDebugFlags;

namespace {

// Strings are returned as they are; other kinds are formatted into a TextBuffer. The text is
// copied out before Free, because the buffer's memory cannot be used after it.
std::string Debug_ValueText(const RValue& v) {
    if (v.Kind() == VALUE_STRING) return v.GetStringOrEmpty();
    TextBuffer text = {};
    text.AppendValue(v);
    std::string out = text.length ? std::string(text.data, text.length) : std::string();
    text.Free();
    return out;
}

// The debugger hears of the line too, unless the game is built with its messages off.
void Debug_Show(const std::string& text) {
    // Here and in the debugger call the text is passed as an argument to "%s" and never as the
    // format itself, since script text may contain percent signs.
    Debug_PrintValue(text.c_str());
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(1, "%s", text.c_str());
}

QF_BUILTIN(F_ShowDebugMessage) {
    if (argc < 1) return;
    // Only a string in first place acts as a template. With any other kind the first value is
    // shown alone and further arguments are ignored.
    if (args[0].Kind() == VALUE_STRING && argc > 1) {
        std::vector<std::string> values;
        // Starts at 1 because the template is argument 0, so values[0] holds the first argument
        // after it.
        for (int i = 1; i < argc; ++i) values.push_back(Debug_ValueText(args[i]));
        Debug_Show(String_FormatPlaceholders(args[0].GetStringOrEmpty(), values, true));
        return;
    }
    Debug_Show(Debug_ValueText(args[0]));
}

QF_BUILTIN(F_ShowDebugMessageExt) {
    if (args[0].Kind() != VALUE_STRING) {
        Error_Report("show_debug_message_ext :: argument 0 is not a string");
        return;
    }
    if (args[1].Kind() != VALUE_ARRAY) {
        Error_Report("show_debug_message_ext :: argument 1 is not an array");
        return;
    }
    // From here it works as show_debug_message does, with the array elements in place of the extra
    // arguments. An empty array still shows the template.
    std::vector<std::string> values;
    ArrayPayload* p = args[1].pArray;
    for (int i = 0; i < ArrayPayload::Length(p); ++i) values.push_back(Debug_ValueText(p->items[i]));
    Debug_Show(String_FormatPlaceholders(args[0].GetStringOrEmpty(), values, true));
}

// The first four settings keep their value when the argument is not given. Argument 0 must be
// handled before argument 1: opening also sets the minimised bits, and an explicit false in
// argument 1 then clears 0x2 again.
QF_BUILTIN(F_ShowDebugOverlay) {
    if (Arg_Given(argc, args, 0)) {
        if (Arg_GetBool(args, 0)) {
            g_DebugOverlay.openMask |= 0x40000002u;
            g_DebugOverlay.minimisedMask |= 0x40000002u;
        } else {
            // Clears only the bit that is_debug_overlay_open tests; 0x2 stays set in the mask.
            g_DebugOverlay.openMask &= ~0x40000000u;
        }
    }
    if (Arg_Given(argc, args, 1)) {
        if (Arg_GetBool(args, 1))
            g_DebugOverlay.minimisedMask |= 0x40000002u;
        else
            g_DebugOverlay.minimisedMask &= ~0x2u;
    }
    // Out-of-range numbers are pulled to the nearest limit: a scale of 10 becomes 4.
    if (Arg_Given(argc, args, 2)) g_DebugOverlay.scale = std::clamp(Arg_GetReal(args, 2), 0.5, 4.0);
    if (Arg_Given(argc, args, 3)) g_DebugOverlay.opacity = std::clamp(Arg_GetReal(args, 3), 0.0, 1.0);
    // Unlike the settings above, these two go back to their defaults, true and -1, on each call
    // that leaves them out.
    g_DebugOverlay.gamepadInput = Arg_Given(argc, args, 4) ? Arg_GetBool(args, 4) : true;
    g_DebugOverlay.gamepad = Arg_Given(argc, args, 5) ? Arg_GetInt32(args, 5) : -1;
}

// The 0x40000000 bit is shared with the overlay, so is_debug_overlay_open also reports true after
// the log is opened and false after it is closed.
QF_BUILTIN(F_ShowDebugLog) {
    if (Arg_GetBool(args, 0))
        g_DebugOverlay.openMask |= 0x40000004u;
    else
        g_DebugOverlay.openMask &= ~0x40000004u;
}

QF_BUILTIN(F_IsDebugOverlayOpen) {
    Result_Bool(result, (g_DebugOverlay.openMask & 0x40000000u) != 0);
}

QF_BUILTIN(F_WindowPostMessage) {}

// Callback for MemoryManager_GetStats that stores each figure as a member of the result struct.
// The target must be a ZDObjectBase pointer, as the cast does not check it.
int Debug_SetStat(void* target, const char* key, std::int64_t value) {
    static_cast<ZDObjectBase*>(target)->SetMemberInt64(key, value, 0);
    return 0;
}

// Private bytes of the process: resident pages not shared with others.
std::int64_t Debug_UsedMemory() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    // The first three numbers of statm are counted in pages, hence the page size below. With 5000
    // resident, 2000 shared and 4096-byte pages the result is 12288000. Any failure gives -1.
    long long size = 0, resident = 0, shared = 0;
    const int n = std::fscanf(f, "%lld %lld %lld", &size, &resident, &shared);
    std::fclose(f);
    if (n != 3) return -1;
    return (resident - shared) * static_cast<std::int64_t>(sysconf(_SC_PAGESIZE));
}

QF_BUILTIN(F_DebugEvent) {
    // The struct is made before the arguments are looked at, so the script receives one even
    // without a command or with an unknown one, and it then has no figures in it.
    ZDObjectBase* out = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    result.Release();
    result.InitObject(out);
    Struct_InitPlain(&result, self, other, 0);
    if (argc < 1) return;
    const std::string command = Arg_GetString(args, 0);
    // Quiet is looked at only when exactly two arguments are given.
    const bool quiet = argc == 2 && Arg_GetBool(args, 1);
    // Matches the first n characters, case-sensitively, and ignores what follows: "DumpInstances"
    // matches "DumpInstan", but "Dump" does not. A new command must not begin with the prefix of
    // an earlier branch.
    auto is = [&](const char* text, std::size_t n) { return command.compare(0, n, text, n) == 0; };
    if (is("DumpMe", 6)) {
        MemoryManager_GetStats(&Debug_SetStat, out, quiet);
    } else if (is("CrashNow", 8)) {
        // This is a real signal: under its default action the process ends here and the lines
        // below do not run.
        std::raise(SIGSEGV);
    } else if (is("gg_callback", 11) || is("glDebug", 7)) {
    } else if (is("VMTraceOn", 9)) {
        g_VMDebugFlags.instructionTrace = true;
    } else if (is("VMTraceOff", 10)) {
        g_VMDebugFlags.instructionTrace = false;
    } else if (is("VMBadRefsIgnore", 15)) {
        // The flag and the interpreter's own setting are changed as a pair here and below, as are
        // the flag and the collector request for MultithreadGC.
        g_VMDebugFlags.ignoreBadReferences = true;
        VM_SetIgnoreBadReferences(true);
    } else if (is("VMBadRefsCrash", 14)) {
        g_VMDebugFlags.ignoreBadReferences = false;
        VM_SetIgnoreBadReferences(false);
    } else if (is("MultithreadGCOn", 15)) {
        g_VMDebugFlags.freeOnCollectorThread = true;
        GC_RequestThreadUse(true);
    } else if (is("MultithreadGCOf", 15)) {
        g_VMDebugFlags.freeOnCollectorThread = false;
        GC_RequestThreadUse(false);
    } else if (is("OutputDebugOn", 13)) {
        g_VMDebugFlags.outputDebug = true;
    } else if (is("OutputDebugOff", 14)) {
        g_VMDebugFlags.outputDebug = false;
    } else if (is("BreakOnError", 12)) {
        g_VMDebugFlags.breakOnError = true;
    } else if (is("ErrorOnWarni", 12)) {
        g_WarningsAsErrors = true;
    } else if (is("DebugActivation", 15)) {
        g_VMDebugFlags.debugActivation = true;
    } else if (is("ResourceCounts", 14)) {
        if (!quiet) g_OutputConsole->Output("Resource Counts\n");
        Debug_ResourceCounts(out, quiet);
    } else if (is("DumpInstan", 10)) {
        // The lambda captures nothing, so the counter reaches it through the context pointer. The
        // printed number is the position in this walk and not an instance id.
        int number = 0;
        Room_ForEachInstance(
            [](CInstance* instance, void* context) {
                int& n = *static_cast<int*>(context);
                const char* name = Object_GetName(Instance_GetObjectIndex(instance));
                if (name)
                    g_OutputConsole->Output("Instance %d of type %s\n", n, name);
                else
                    g_OutputConsole->Output("Instance %d of unknown type \n", n);
                ++n;
                return true;
            },
            &number);
    } else if (is("GetUsedMem", 10)) {
        out->SetMemberInt64("usedMem", Debug_UsedMemory(), 0);
    }
    // Unknown commands are passed to the debugger as well.
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(1, "%s", command.c_str());
}

QF_BUILTIN(F_GcCollect) {
    GC_RequestCollect();
}
QF_BUILTIN(F_GcEnable) {
    g_GCSettings.collectionActive = Arg_GetBool(args, 0);
}
QF_BUILTIN(F_GcIsEnabled) {
    Result_Number(result, g_GCSettings.collectionActive ? 1.0 : 0.0);
}
QF_BUILTIN(F_GcTargetFrameTime) {
    GC_SetTargetFrameTime(Arg_GetInt64(args, 0));
}
QF_BUILTIN(F_GcGetTargetFrameTime) {
    Result_Int64(result, GC_GetTargetFrameTime());
}
QF_BUILTIN(F_GcGetStats) {
    ZDObjectBase* out = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    result.Release();
    result.InitObject(out);
    Struct_InitPlain(&result, self, other, 0);
    const int last = g_GCSettings.lastCollectedGeneration;
    // The figures count only if the last collected generation was collected in the current
    // collector frame. If it was collected in frame 40 and the frame is now 41, the touched,
    // collected and traversal figures are 0, while generation_collected still names it. The range
    // test comes first because it guards the array index.
    const bool known = last >= 0 && last < GC_GENERATION_COUNT &&
                       g_GCGenerations[last].lastCollectionFrame == g_GCSettings.collectorFrame;
    out->SetMemberReal("objects_touched", known ? g_GCGenerations[last].objectsTouched : 0, 0);
    out->SetMemberReal("objects_collected", known ? g_GCGenerations[last].objectsCollected : 0, 0);
    out->SetMemberReal("traversal_time",
                       known ? static_cast<double>(std::max<std::int64_t>(g_GCGenerations[last].traversalTime, 0)) : 0,
                       0);
    out->SetMemberReal("collection_time", static_cast<double>(g_GCSettings.collectionTime.load()), 0);
    out->SetMemberReal("gc_frame", g_GCSettings.collectorFrame, 0);
    out->SetMemberReal("generation_collected", last, 0);
    // This 5 and the 4 that starts the loop below are literals and have to follow
    // GC_GENERATION_COUNT if it changes.
    out->SetMemberReal("num_generations", 5, 0);
    std::int64_t counts[GC_GENERATION_COUNT];
    GC_CountLiveByGeneration(counts);
    RValue array;
    array.InitUndefined();
    Array_NewValue(array);
    // The array index is the generation number; the highest is stored first.
    for (int g = 4; g >= 0; --g) {
        RValue n;
        n.InitNumber(double(counts[g]));
        Array_StoreElement(array, n, nullptr, g);
    }
    out->SetMemberValue("num_objects_in_generation", &array, 0);
    array.Release();
}

QF_BUILTIN(F_GameGetSpeed) {
    const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    // Type 0 gives frames per second, any other type microseconds per frame: 60 becomes about
    // 16666.67.
    Result_Number(result, Arg_GetInt32(args, 0) == 0 ? fps : 1000000.0 / fps);
}
QF_BUILTIN(F_GameSetSpeed) {
    const double value = Arg_GetReal(args, 0);
    const int type = Arg_GetInt32(args, 1);
    if (value < 0) {
        Error_Report("game_set_speed() - game time can't run backwards");
        return;
    }
    // Zero is handled before the type, which keeps it out of the division below. For type 1, 20000
    // microseconds give 50 frames per second. A non-zero value with another type changes nothing.
    if (value == 0)
        FrameTimer_SetFPS(&g_MainFrameTimer, 0.0);
    else if (type == 0)
        FrameTimer_SetFPS(&g_MainFrameTimer, value);
    else if (type == 1)
        FrameTimer_SetFPS(&g_MainFrameTimer, 1000000.0 / value);
}
} // namespace

void Debug_PrintValue(const char* text) {
    const std::size_t length = std::strlen(text);
    if (length <= 1024) {
        g_DebugConsole->Output("%s\n", text);
        return;
    }
    // Subtracting 1 keeps the last piece from being empty: 2046 characters give one piece of 1023
    // and a tail of 1023, and 2047 give two pieces and a tail of 1. Only the tail ends the line,
    // so the pieces read as one message.
    const std::size_t pieces = (length - 1) / 1023;
    for (std::size_t i = 0; i < pieces; ++i) g_DebugConsole->Output("%.1023s", text + i * 1023);
    g_DebugConsole->Output("%s\n", text + pieces * 1023);
}

// The entries with -1 are those whose bodies check argc or use Arg_Given. The others read args
// directly and rely on the fixed count.
void Function_Debug_RegisterMessages() {
    Function_Add("window_post_message", &F_WindowPostMessage, 1, false);
    Function_Add("show_debug_message", &F_ShowDebugMessage, -1, false);
    Function_Add("show_debug_message_ext", &F_ShowDebugMessageExt, 2, false);
    Function_Add("show_debug_overlay", &F_ShowDebugOverlay, -1, false);
    Function_Add("is_debug_overlay_open", &F_IsDebugOverlayOpen, 0, false);
    Function_Add("show_debug_log", &F_ShowDebugLog, 1, false);
    Function_Add("debug_event", &F_DebugEvent, -1, false);
}

void Function_Debug_RegisterCollector() {
    Function_Add("gc_collect", &F_GcCollect, 0, false);
    Function_Add("gc_enable", &F_GcEnable, 1, false);
    Function_Add("gc_is_enabled", &F_GcIsEnabled, 0, false);
    Function_Add("gc_get_stats", &F_GcGetStats, 0, false);
    Function_Add("gc_target_frame_time", &F_GcTargetFrameTime, 1, false);
    Function_Add("gc_get_target_frame_time", &F_GcGetTargetFrameTime, 1, false);
}

void Function_Debug_RegisterSpeed() {
    Function_Add("game_set_speed", &F_GameSetSpeed, 2, true);
    Function_Add("game_get_speed", &F_GameGetSpeed, 2, true);
}
