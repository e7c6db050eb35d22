// Type tests, conversions, method values, weak references, the struct and variable built-ins, the
// collector, game speed and debug built-ins.
#include "LibraryTestSupport.h"

#include "Files/Code/GCScheduler.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/WeakRef.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Graphics/VertexFormat.h"
#include "Files/Object/Instance.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Files/Support/DS_Services.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Variable/Variable.h"

#include <functional>

namespace {
// A built-in whose result shows which arguments arrived and in what order: 2 and 3 give 203, 3 and
// 2 give 302, and no arguments give -1. It reads val directly, so its arguments must be plain
// numbers.
void B_Echo(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.InitNumber(argc > 0 ? args[0].val * 100 + (argc > 1 ? args[1].val : 0) : -1);
}
} // namespace

// Adds struct making to the library fixture. The structs are made directly and not through a
// script, so the tests need no compiled game code.
class StructLibraryTest : public LibraryTest {
public:
    RValue NewStruct() {
        RValue v;
        v.InitUndefined();
        // A bare struct: the shared struct prototype outlives the collector that each test starts.
        v.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        return v;
    }
};

TEST_F(StructLibraryTest, TypeTests) {
    // The fixture helpers used here make plain numbers, so the 64-bit integer is set up by hand.
    // It separates is_real, which refuses it, from is_numeric, which takes it along with booleans.
    RValue i64;
    i64.InitInt64(5);
    // A method of built-in number 0 without a context. It is kept because the identity checks
    // after the table compare other results with this same object.
    RValue method = Call("method", {Undef(), Num(0)});
    // Here the values are made in place, since the rows are local to the test and the fixture is
    // already running.
    struct Row {
        const char* name;
        RValue value;
        const char* expected;
    } rows[] = {
        {"is_real", Num(5), "true"},
        {"is_real", i64, "false"},
        {"is_numeric", i64, "true"},
        {"is_numeric", Bool(true), "true"},
        {"is_numeric", Str("1"), "false"},
        {"is_bool", Bool(false), "true"},
        {"is_struct", method, "true"},
        {"is_struct", NewStruct(), "true"},
        {"is_method", method, "true"},
        {"is_callable", Num(0), "true"},
        {"is_callable", Num(99999), "false"},
        {"is_nan", Str("abc"), "true"},
        {"is_nan", Str(""), "true"},
        {"is_nan", Arr({}), "true"},
        {"is_nan", Str("12"), "false"},
        {"is_nan", Num(std::nan("")), "true"},
        {"is_infinity", Str("abc"), "false"},
        {"is_infinity", Num(-INFINITY), "true"},
        {"is_undefined", Undef(), "true"},
        {"is_array", Arr({}), "true"},
        {"real", Str("2.5"), "2.5"},
        {"bool", Num(0.6), "true"},
        {"int64", Num(7.9), "7L"},
        {"instanceof", Num(1), "undefined"},
        {"instanceof", method, "\"function\""},
        {"typeof", method, "\"method\""},
    };
    // One argument per call. The is_nan rows show that text is read as a number first: "12" passes
    // as one, while "abc", the empty string and an array do not. In the int64 row 7.9 loses its
    // fraction, and the L marks a 64-bit result.
    for (Row& r : rows) EXPECT_EQ(CallText(r.name, {r.value}), r.expected) << r.name;
    EXPECT_TRUE(Errors().empty());
    // The same function number without a context gives the same method each time; -16 too.
    EXPECT_EQ(Call("method", {Undef(), Num(0)}).pObject, method.pObject);
    EXPECT_EQ(Call("method", {Num(-16), Num(0)}).pObject, method.pObject);
    // A reference is written as "ref", the number of its type and then its index, so the last 0 is
    // the built-in the method was made from.
    EXPECT_EQ(CallText("method_get_index", {method}), "ref 16777221 0");
    EXPECT_EQ(CallText("method_get_self", {method}), "undefined");
    // A context that is a number names its target as the instance iterator does (-5 the global
    // object); a built-in's method comes back as it is whatever the context, -16 included; the
    // low 24 bits of a function number name the built-in.
    EXPECT_EQ(Call("method_get_self", {Call("method", {Num(-5), Num(0)})}).pObject, g_GlobalObject);
    // The new struct is not taken as the context: the result is the very method that went in, and
    // no second one is made.
    EXPECT_EQ(Call("method", {NewStruct(), method}).pObject, method.pObject);
    EXPECT_EQ(Call("method", {Num(-16), method}).pObject, method.pObject);
    // 0x1000000 has no bits among the low 24, so it names built-in 0, as a plain 0 does.
    EXPECT_EQ(CallText("method_get_index", {Call("method", {Undef(), Num(0x1000000)})}), "ref 16777221 0");
    // The low 24 bits leave 99999, which names no function. The answer is undefined, and the next
    // check shows that no error goes with it.
    EXPECT_EQ(CallText("method", {Undef(), Num(0x1000000 + 99999)}), "undefined");
    EXPECT_TRUE(Errors().empty());
    // A struct made by a script's constructor is an instance of that script, whose name (and so
    // the class name of its statics) may carry the compiled prefix; instanceof shows it without.
    const int point = Script_AddEntry("qfl_Script_sc_point", 7);
    ASSERT_GE(point, 0);
    RValue made = NewStruct();
    // A script's function number is 100000 plus its index. static_get fetches the statics of that
    // script and static_set hangs them on the struct, which is the link is_instanceof follows; the
    // plain struct below lacks it and gives false.
    Call("static_set", {made, Call("static_get", {Num(100000 + point)})});
    EXPECT_EQ(CallText("is_instanceof", {made, Num(100000 + point)}), "true");
    EXPECT_EQ(CallText("instanceof", {made}), "\"sc_point\"");
    EXPECT_EQ(CallText("is_instanceof", {NewStruct(), Num(100000 + point)}), "false");
    // The script table is shared by the whole process, so the entry made above is taken out before
    // the test goes on.
    Script_Free();
    Call("instanceof", {});
    EXPECT_EQ(Errors(), std::vector<std::string>{"too many arguments to instanceof"});
    // A positive number as context is looked up as an instance id. Unlike -5 or -16 it needs a
    // live instance, and there is none with this id.
    Call("method", {Num(123456), Num(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Unable to find instance for id 123456"});
}

TEST_F(StructLibraryTest, HandleParseAndMethodCall) {
    // The text must start with the word "ref"; without it, or with a type name nobody knows as in
    // the next line, there is no handle at all. That differs from a known type with a bad index,
    // which still gives a reference.
    EXPECT_EQ(CallText("handle_parse", {Str("ds_map 3")}), "undefined");
    EXPECT_EQ(CallText("handle_parse", {Str("ref nothing 3")}), "undefined");
    // A handle names what its table holds: instances up to the last id handed out, buffers below
    // the table's slots, assets of the type by index or name; else -4 (instances) or -1.
    const std::int32_t lastId = g_InstanceLastId;
    // Sets the upper bound for instance ids, so 100005 is accepted and 100006 becomes -4. The old
    // value was saved above and is put back after the checks.
    g_InstanceLastId = 100005;
    const int first = Buffer_Create(16, buffer_grow, 1);
    Buffer_Create(16, buffer_grow, 1);
    // Buffer ids are below the slot count, so the count itself is the smallest id that must be
    // refused.
    const int slots = Buffer_SlotCount();
    int isReal = -1;
    // The number of a built-in depends on the table it is registered in, so it is looked up and
    // not written out in the expected text.
    Function_FindIdByName("is_real", &isReal);
    const struct {
        std::string text;
        std::string parsed;
    } handles[] = {
        {"ref instance 100001", "ref 67108865 100001"},
        {"ref instance 100005", "ref 67108865 100005"},
        {"ref instance 100006", "ref 67108865 -4"},
        {"ref instance 99999", "ref 67108865 -4"},
        {"ref instance -4", "ref 67108865 -4"},
        {"ref buffer " + std::to_string(first), "ref 134217729 " + std::to_string(first)},
        {"ref buffer " + std::to_string(slots), "ref 134217729 -1"},
        {"ref buffer -1", "ref 134217729 -1"},
        {"ref script is_real", "ref 16777221 " + std::to_string(isReal)},
        {"ref script no_such_function", "ref 16777221 -1"},
    };
    for (const auto& h : handles) EXPECT_EQ(CallText("handle_parse", {Str(h.text.c_str())}), h.parsed) << h.text;
    // A vertex format's id carries its table's marking bit, so it is no slot number: a made format
    // is found whatever its id.
    ASSERT_TRUE(VertexFormat_Begin());
    VertexFormat_Add(2, 1);
    // Ending the format puts it in the table and yields its id. Begin, Add and End have to run in
    // this order, since Add works on the format that Begin opened.
    const std::string format = std::to_string(VertexFormat_End());
    EXPECT_EQ(CallText("handle_parse", {Str(("ref vertex_format " + format).c_str())}), "ref 134217731 " + format);
    VertexFormat_FreeAll();
    // The last instance id, the buffers and the vertex formats are state of the whole process, so
    // they are put back here for the tests that follow.
    g_InstanceLastId = lastId;
    Buffer_FreeAll();
    // Data-structure references ask the data structures.
    Function_DS_Register();
    // No map has been made yet, so even index 0 names nothing and becomes -1.
    EXPECT_EQ(CallText("handle_parse", {Str("ref ds_map 0")}), "ref 33554434 -1");
    RValue map = Call("ds_map_create");
    // Takes the index from either form a map's id may have, a reference or a plain number, so the
    // text below fits both.
    const int index = map.Kind() == VALUE_REF ? map.v32 : static_cast<int>(map.val);
    EXPECT_EQ(CallText("handle_parse", {Str(("ref ds_map " + std::to_string(index)).c_str())}),
              "ref 33554434 " + std::to_string(index));
    Call("ds_map_destroy", {map});
    Function_Add("t_echo", &B_Echo, -1, false);
    int id = -1;
    Function_FindIdByName("t_echo", &id);
    RValue m = Call("method", {Undef(), Num(id)});
    // Offset -2 starts at the second of the three elements and runs to the end, so the callback
    // gets 2 and 3.
    EXPECT_EQ(CallNum("method_call", {m, Arr({Num(1), Num(2), Num(3)}), Num(-2)}), 203);
    // Offset 2 with count -2 reads backwards, 3 and then 2. The echo keeps the order visible,
    // where a plain sum could not tell it from the call above.
    EXPECT_EQ(CallNum("method_call", {m, Arr({Num(1), Num(2), Num(3)}), Num(2), Num(-2)}), 302);
    // Without an array the method is still called, with no arguments, and gives -1.
    EXPECT_EQ(CallNum("method_call", {m}), -1);
    Call("method_call", {m, Num(1)});
    Call("method_call", {});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"method_call : argument 1 must be an array",
                                                  "method_call : wrong number of arguments"}));
}

TEST_F(StructLibraryTest, StructMembersByNameAndHash) {
    RValue s = NewStruct();
    Call("struct_set", {s, Str("alpha"), Num(1)});
    // A single @ in front is an ordinary name; it is the double @@ that is reserved, as the
    // refused call further down shows.
    Call("variable_struct_set", {s, Str("@beta"), Str("b")});
    EXPECT_EQ(CallNum("struct_get", {s, Str("alpha")}), 1);
    EXPECT_EQ(CallText("struct_exists", {s, Str("@beta")}), "true");
    EXPECT_EQ(CallText("struct_exists", {s, Str("never_seen_name")}), "false");
    EXPECT_EQ(CallText("struct_get", {s, Str("missing")}), "undefined");
    // The hash stands for the name and comes back as a number. The calls below use it to reach the
    // same member that "alpha" does, for reading and for writing.
    const double hash = CallNum("variable_get_hash", {Str("alpha")});
    EXPECT_EQ(CallNum("struct_get_from_hash", {s, Num(hash)}), 1);
    Call("struct_set_from_hash", {s, Num(hash), Num(5)});
    EXPECT_EQ(CallNum("struct_get", {s, Str("alpha")}), 5);
    EXPECT_EQ(CallText("struct_exists_from_hash", {s, Num(-1)}), "false");
    EXPECT_EQ(CallNum("variable_get_hash", {Str("@@Dispose@@")}), -1);
    // Two members, alpha and @beta: asking for names that do not exist has added none.
    EXPECT_EQ(CallNum("struct_names_count", {s}), 2);
    RValue names = Call("struct_get_names", {s});
    EXPECT_EQ(ArrayPayload::Length(names.pArray), 2);
    // The post form stores 6 but returns the value before it, 5. The pre form on the next line
    // returns the value just stored, 7.
    EXPECT_EQ(CallNum("variable_struct_set_post", {s, Str("alpha"), Num(6)}), 5);
    EXPECT_EQ(CallNum("variable_struct_set_pre", {s, Str("alpha"), Num(7)}), 7);
    Call("struct_remove", {s, Str("alpha")});
    EXPECT_EQ(CallText("struct_exists", {s, Str("alpha")}), "false");
    EXPECT_EQ(CallNum("struct_names_count", {s}), 1);
    // A hash that belongs to no name removes nothing and reports nothing: the error list below has
    // no entry for this call.
    Call("struct_remove_from_hash", {s, Num(-5)});
    Call("struct_set", {s, Str("@@x"), Num(1)});
    Call("struct_set", {s, Str(""), Num(1)});
    Call("variable_struct_set_pre", {s, Str(""), Num(1)});
    // The three refused writes in call order. The wording for an empty name differs between the
    // plain and the pre form, so the texts are not interchangeable.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"illegal to use internal names (names that start with @@)",
                                                  "variable_struct_set: illegal to use empty names",
                                                  "illegal to use empty names"}));
    // No such instance: reads give undefined, the count -1, the names an empty array.
    EXPECT_EQ(CallText("struct_get_names", {Num(123456)}), "[]");
    EXPECT_EQ(CallNum("struct_names_count", {Num(123456)}), -1);
    // struct_foreach does not treat the number as an instance id, as the two calls above do; it
    // insists on a struct and reports an error.
    Call("struct_foreach", {Num(1), Num(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"struct_foreach :: argument 0 should be of type struct"});
}

TEST_F(StructLibraryTest, StaticChainsAndGlobals) {
    RValue a = NewStruct(), b = NewStruct();
    Call("static_set", {b, a});
    EXPECT_EQ(Call("static_get", {b}).pObject, a.pObject);
    // b already leads to a, so linking a to b would close a circle and a lookup along the chain
    // would never end. The call is refused, and the check after the error shows that the first
    // link is untouched.
    Call("static_set", {a, b});
    EXPECT_EQ(Errors(), std::vector<std::string>{"static_set :: infinite loop detected, unable to set"});
    EXPECT_EQ(Call("static_get", {b}).pObject, a.pObject);
    // A number that names no statics gives undefined and no error of its own.
    EXPECT_EQ(CallText("static_get", {Num(5)}), "undefined");
    Call("variable_global_set", {Str("lib_score"), Num(42)});
    EXPECT_EQ(CallText("variable_global_exists", {Str("lib_score")}), "true");
    EXPECT_EQ(CallNum("variable_global_get", {Str("lib_score")}), 42);
    EXPECT_EQ(CallText("variable_global_get", {Str("lib_nothing")}), "undefined");
}

TEST_F(StructLibraryTest, CloneCopiesDeepKeepsSharingAndCycles) {
    RValue inner = Arr({Num(1)});
    RValue s = NewStruct();
    Call("struct_set", {s, Str("a"), inner});
    Call("struct_set", {s, Str("b"), inner});
    // The struct now holds itself, so a clone that did not remember what it has already copied
    // would never finish.
    Call("struct_set", {s, Str("self"), s});
    RValue copy = Call("variable_clone", {s});
    ASSERT_EQ(copy.Kind(), VALUE_OBJECT);
    EXPECT_NE(copy.pObject, s.pObject);
    RValue ca = Call("struct_get", {copy, Str("a")});
    RValue cb = Call("struct_get", {copy, Str("b")});
    // The array is a new one, yet both members of the copy share it, just as the original members
    // share inner. It must be copied once and then reused.
    EXPECT_NE(ca.pArray, inner.pArray);
    EXPECT_EQ(ca.pArray, cb.pArray);
    // The cycle closes inside the copy and does not lead back to the original.
    EXPECT_EQ(Call("struct_get", {copy, Str("self")}).pObject, copy.pObject);
    // Depth 0 copies the top only.
    RValue outer = Arr({inner});
    RValue shallow = Call("variable_clone", {outer, Num(0)});
    EXPECT_NE(shallow.pArray, outer.pArray);
    // The outer array is new but its element is still the same inner array, so a change to that
    // would be seen through both.
    EXPECT_EQ(shallow.pArray->items[0].pArray, inner.pArray);
    // A method bound to the struct is bound to the copy.
    RValue m = Call("method", {s, Num(0)});
    // The struct now reaches itself by a second way, through the method's bound self.
    Call("struct_set", {s, Str("m"), m});
    RValue copy2 = Call("variable_clone", {s});
    RValue cm = Call("struct_get", {copy2, Str("m")});
    // Guards the cast below: without an object there is no method to read m_boundSelf from.
    ASSERT_EQ(cm.Kind(), VALUE_OBJECT);
    // If the binding still named s, calling the copy's method would change the original struct.
    EXPECT_EQ(static_cast<CScriptRef*>(cm.pObject)->m_boundSelf.pObject, copy2.pObject);
    RValue u;
    u.InitUnset();
    Call("variable_clone", {u});
    EXPECT_EQ(Errors(), std::vector<std::string>{"variable_clone :: argument is unset"});
}

TEST_F(StructLibraryTest, WeakReferences) {
    RValue target = NewStruct();
    RValue weak = Call("weak_ref_create", {target});
    EXPECT_EQ(CallText("weak_ref_alive", {weak}), "true");
    // Undefined means "not a weak reference", apart from false, which means the target is gone. An
    // ordinary struct counts as the former too.
    EXPECT_EQ(CallText("weak_ref_alive", {Num(1)}), "undefined");
    EXPECT_EQ(CallText("weak_ref_alive", {NewStruct()}), "undefined");
    EXPECT_EQ(CallText("weak_ref_any_alive", {Arr({weak})}), "true");
    // The live reference comes first, yet the number after it makes the whole answer undefined: a
    // live element does not hide a wrong one.
    EXPECT_EQ(CallText("weak_ref_any_alive", {Arr({weak, Num(1)})}), "undefined");
    EXPECT_EQ(CallText("weak_ref_any_alive", {Arr({weak}), Num(1)}), "undefined");
    // Cuts the reference from its target by hand, so the dead state can be tested without waiting
    // for a collection. The target itself still exists.
    static_cast<CWeakRef*>(weak.pObject)->Detach(nullptr);
    EXPECT_EQ(CallText("weak_ref_alive", {weak}), "false");
    // Offset -2 starts at the second of three elements, and a length of 5 reaches beyond the end.
    // That gives no error: what is there is looked at, and none of it is alive.
    EXPECT_EQ(CallText("weak_ref_any_alive", {Arr({weak, weak, weak}), Num(-2), Num(5)}), "false");
    Call("weak_ref_create", {});
    Call("weak_ref_create", {Num(123456)});
    Call("weak_ref_any_alive", {Num(1)});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"incorrect number of arguments to weak_ref_create",
                                                  "invalid argument passed to weak_ref_create",
                                                  "first argument to weak_ref_any_alive is not an array"}));
}

TEST_F(StructLibraryTest, CollectorSpeedAndDebug) {
    Call("gc_enable", {Bool(false)});
    EXPECT_EQ(CallNum("gc_is_enabled"), 0);
    Call("gc_enable", {Bool(true)});
    Call("gc_target_frame_time", {Num(250)});
    EXPECT_EQ(CallText("gc_get_target_frame_time", {Num(0)}), "250L");
    // The collector's target time outlives the test, so it is set to 100 again; collecting was
    // likewise switched back on above.
    Call("gc_target_frame_time", {Num(100)});
    RValue stats = Call("gc_get_stats");
    EXPECT_EQ(CallNum("struct_get", {stats, Str("num_generations")}), 5);
    EXPECT_EQ(ArrayPayload::Length(Call("struct_get", {stats, Str("num_objects_in_generation")}).pArray), 5);
    // With type 0 the speed is in frames per second, with type 1 in microseconds per frame:
    // 1,000,000 / 30 = 33333.33. The other way round, 20,000 microseconds give 50 frames per
    // second.
    Call("game_set_speed", {Num(30), Num(0)});
    EXPECT_EQ(CallNum("game_get_speed", {Num(0)}), 30);
    EXPECT_NEAR(CallNum("game_get_speed", {Num(1)}), 33333.33, 0.01);
    Call("game_set_speed", {Num(20000), Num(1)});
    EXPECT_EQ(CallNum("game_get_speed", {Num(0)}), 50);
    Call("game_set_speed", {Num(-1), Num(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"game_set_speed() - game time can't run backwards"});
    // The refused negative speed has left the former one in force.
    EXPECT_EQ(CallNum("game_get_speed", {Num(0)}), 50);
    // show_debug_message: placeholders, and long texts in pieces of 1,023 bytes.
    m_debug.text.clear();
    Call("show_debug_message", {Str("{0} and {1}"), Num(1), Str("b")});
    EXPECT_EQ(m_debug.text, "1 and b\n");
    m_debug.text.clear();
    // At 1,023 bytes a piece this takes three: 1,023, 1,023 and 954. Joined again they must show
    // no gap and no line break but the one at the end.
    const std::string big(3000, 'x');
    Call("show_debug_message", {Str(big.c_str())});
    EXPECT_EQ(m_debug.text, big + "\n");
    m_debug.text.clear();
    Call("show_debug_message_ext", {Str("{1}{0}"), Arr({Num(1), Num(2)})});
    EXPECT_EQ(m_debug.text, "21\n");
    Call("show_debug_message_ext", {Num(1), Arr({})});
    EXPECT_EQ(Errors(), std::vector<std::string>{"show_debug_message_ext :: argument 0 is not a string"});
    // Overlay switches.
    Call("show_debug_overlay", {Bool(true)});
    EXPECT_EQ(CallText("is_debug_overlay_open"), "true");
    EXPECT_NE(g_DebugOverlay.minimisedMask & 0x2u, 0u);
    Call("show_debug_overlay", {Bool(true), Bool(false), Num(10)});
    EXPECT_EQ(g_DebugOverlay.minimisedMask & 0x2u, 0u);
    // A scale of 10 is held to 4. The same call clears the minimised bit that the plain call
    // before it had left set.
    EXPECT_EQ(g_DebugOverlay.scale, 4);
    Call("show_debug_overlay", {Bool(false)});
    EXPECT_EQ(CallText("is_debug_overlay_open"), "false");
    RValue used = Call("debug_event", {Str("GetUsedMem")});
    EXPECT_GT(CallNum("struct_get", {used, Str("usedMem")}), 0);
    RValue counts = Call("debug_event", {Str("ResourceCountsAndMore"), Bool(true)});
    EXPECT_EQ(counts.Kind(), VALUE_OBJECT);
    Call("debug_event", {Str("ErrorOnWarning")});
    EXPECT_TRUE(g_WarningsAsErrors);
    // This switch is global and has no place in the fixture's setup here; left on, it would turn
    // the warnings of later tests into errors.
    g_WarningsAsErrors = false;
}

// A debug line and a debug command reach the debugger too, unless the game is built with its
// debugger messages off (the header's first byte).
TEST_F(StructLibraryTest, TheDebuggerHearsOfDebugLinesUnlessTheGameIsQuiet) {
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        // The same calls run twice and just this flag differs, so a difference in the messages can
        // come from nothing else. The list is emptied on each pass to keep the first pass out of
        // the second.
        g_GameHeader.debuggerOff = quiet;
        g_DebugLink.messages.clear();
        Call("show_debug_message", {Str("hello")});
        Call("show_debug_message_ext", {Str("{0}!"), Arr({Num(2)})});
        Call("debug_event", {Str("VMTraceOff")});
        std::vector<std::string> texts;
        for (const DebugMessage& m : g_DebugLink.messages)
            if (m.kind == 1) texts.push_back(m.text);
        // The debugger gets the finished text, with {0} already replaced, and without the line
        // break that the debug output adds.
        const std::vector<std::string> expected = {"hello", "2!", "VMTraceOff"};
        EXPECT_EQ(texts, quiet ? std::vector<std::string>() : expected);
    }
    // The header and the message list are global, so both are left as a game that is not quiet
    // would have them.
    g_GameHeader.debuggerOff = false;
    g_DebugLink.messages.clear();
}

TEST_F(StructLibraryTest, ResourceCountsReadEachTable) {
    // Two lists of which the first is destroyed: the count falls to 1 while the highest index is
    // still that of the second. This tells the two figures apart, which a single list could not.
    const int first = DsList_Create(), second = DsList_Create();
    Ds_DestroyList(first);
    // Throws away what was printed so far, so that the report is the first thing in the output
    // read later.
    Output();
    RValue counts = Call("debug_event", {Str("ResourceCounts")});
    ASSERT_EQ(counts.Kind(), VALUE_OBJECT);
    auto member = [&](const char* name) { return CallNum("struct_get", {counts, Str(name)}); };
    EXPECT_EQ(member("listCount"), 1);
    EXPECT_EQ(member("listMaxIndex"), second);
    EXPECT_GE(member("listArrayAllocatedSize"), 2);
    EXPECT_EQ(member("partSystemCount"), 0);
    // A table with nothing in it has no highest index, which is written as -1; 0 would name the
    // first slot.
    EXPECT_EQ(member("partSystemMaxIndex"), -1);
    EXPECT_EQ(member("partEmitterCount"), 0);
    for (const char* name : {"mapCount", "gridMaxIndex", "bufferArrayAllocatedSize", "vertexBufferCount",
                             "surfaceCount", "audioEmitterCount", "partTypeCount", "timeSourceCount", "spriteCount",
                             "pathCount", "fontCount", "roomCount", "timelineCount"})
        EXPECT_EQ(CallText("struct_exists", {counts, Str(name)}), "true") << name;
    // No room runs here, so no instance count.
    EXPECT_EQ(CallText("struct_exists", {counts, Str("instanceCount")}), "false");
    const std::string printed = Output();
    // Searching backwards from position 0 can match at the very start alone, so this asks whether
    // the output begins with the heading.
    EXPECT_EQ(printed.rfind("Resource Counts\nDS Lists: 1 (Max Index ", 0), 0u) << printed;
    EXPECT_NE(printed.find("\nParticle Systems : 0 (Max Index -1 Allocated Size "), std::string::npos) << printed;
    EXPECT_NE(printed.find("\nSurfaces: "), std::string::npos) << printed;
    EXPECT_NE(printed.find("\nTimelines: "), std::string::npos) << printed;
    // Quiet: the same members, nothing printed.
    Call("debug_event", {Str("ResourceCounts"), Bool(true)});
    // The printed report was already taken above, so any text found here would come from the quiet
    // call.
    EXPECT_EQ(Output(), "");
    // The tables outlive the test, so the remaining list is destroyed too.
    Ds_DestroyList(second);
}
