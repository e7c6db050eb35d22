// The hand-compiled application. Above each function, the script it stands for.
#include "CompiledApp.h"

namespace app {
#define APP_SCRIPT_RECORD(n) qf::Fn fn_##n{#n};
APP_MANIFEST(APP_SCRIPT_RECORD, APP_NONE, APP_NONE)
#undef APP_SCRIPT_RECORD

qf::Builtin<2> max{"max"};
qf::Builtin<1> must_be_even{"must_be_even"};
qf::Builtin<1> at_throw{"@@throw@@"};

qf::Var v_x{"x"}, v_y{"y"}, v_child{"child"}, v_n{"n"}, v_cleanups{"cleanups"}, v_message{"message"},
    v_add_two{"add_two"}, v_safe_divide{"safe_divide"};
} // namespace app

using namespace app;
using qf::V;

// function add_two(a, b) { return a + b; }
QF_SCRIPT(add_two) {
    qf::Script s(__func__, self, other, result, argc, argv);
    s.at(0);
    return s.ret(s.arg(0) + s.arg(1));
}

// function counter() {
//     static n = 0;
//     n += 1;
//     return n;
// }
QF_SCRIPT(counter) {
    qf::Script s(__func__, self, other, result, argc, argv);
    s.at(1);
    qf::Member n = qf::Static(fn_counter, v_n, 0);
    s.at(2);
    n = n.get() + V(1);
    s.at(3);
    return s.ret(n);
}

// function safe_divide(a, b) {
//     var out;
//     try {
//         if (b == 0) throw "division by zero";
//         out = a / b;
//     } catch (e) {
//         out = "caught: " + e.message;
//     } finally {
//         global.cleanups += 1;
//     }
//     return out;
// }
QF_SCRIPT(safe_divide) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V a = s.arg(0), b = s.arg(1), out;
    qf::TryFinally(
        [&] {
            try {
                s.at(3);
                if (b == V(0)) at_throw(s, "division by zero");
                s.at(4);
                out = a / b;
            } catch (const ZDQFLException& e) {
                s.at(6);
                V error = qf::Caught(e);
                out = V("caught: ") + qf::Member(error.object(), v_message);
            }
        },
        [&] {
            s.at(8);
            qf::Global cleanups{v_cleanups};
            cleanups = cleanups.get() + V(1);
        });
    s.at(10);
    return s.ret(out);
}

// function checked_half(n) {
//     try { return must_be_even(n) / 2; }
//     catch (e) { return e.message; }
// }
QF_SCRIPT(checked_half) {
    qf::Script s(__func__, self, other, result, argc, argv);
    try {
        s.at(1);
        return s.ret(must_be_even(s, s.arg(0)) / V(2));
    } catch (const ZDQFLException& e) {
        s.at(2);
        V error = qf::Caught(e);
        return s.ret(qf::Member(error.object(), v_message));
    }
}

// function Point(x, y) constructor {
//     self.x = x;
//     self.y = max(y, 0);
// }
QF_SCRIPT(Point) {
    qf::Script s(__func__, self, other, result, argc, argv);
    s.at(1);
    qf::Member(s.self, v_x) = s.arg(0);
    s.at(2);
    qf::Member(s.self, v_y) = max(s, s.arg(1), 0);
    return s.ret();
}

// function sum_x(target) {
//     var total = 0;
//     with (target) total += x;
//     return total;
// }
QF_SCRIPT(sum_x) {
    qf::Script s(__func__, self, other, result, argc, argv);
    s.at(1);
    V total = 0;
    s.at(2);
    for (qf::With w(s, s.arg(0)); w.next();) total += qf::Member(s.self, v_x);
    s.at(3);
    return s.ret(total);
}

// function nested_throw(depth) {
//     if (depth <= 0) throw "bottom";
//     with (all) nested_throw(depth - 1);
//     nested_throw(depth - 1);
// }
QF_SCRIPT(nested_throw) {
    qf::Script s(__func__, self, other, result, argc, argv);
    s.at(1);
    if (s.arg(0) <= V(0)) at_throw(s, "bottom");
    s.at(2);
    for (qf::With w(s, V(-3)); w.next();) qf::CallScript(s, &qfl_Script_nested_throw, s.arg(0) - V(1));
    s.at(3);
    qf::CallScript(s, &qfl_Script_nested_throw, s.arg(0) - V(1));
    return s.ret();
}

// sc_math (a script file): the file's functions become global method values.
//     global.cleanups = 0;
QF_GLOBAL(sc_math) {
    qf::Script s(__func__, self, other, result, argc, argv);
    qf::Global{v_cleanups} = 0;
    qf::BindGlobalMethod(v_add_two, &qfl_Script_add_two);
    qf::BindGlobalMethod(v_safe_divide, &qfl_Script_safe_divide);
    return s.ret();
}

// ob_box, Create event:
//     x = 10;
//     child = { y: 1 };
QF_EVENT(ob_box, Create, 0) {
    qf::Event e(__func__, self, other);
    e.at(0);
    qf::Member(e.self, v_x) = 10;
    e.at(1);
    V child = V::Struct();
    qf::Member(child.object(), v_y) = 1;
    qf::Member(e.self, v_child) = child;
}

namespace app {
#define APP_ROW_SCRIPT(n) QF_ROW_SCRIPT(n, fn_##n),
#define APP_ROW_GLOBAL(f) QF_ROW_GLOBAL(f),
#define APP_ROW_EVENT(o, e, k) QF_ROW_EVENT(o, e, k),
CompiledFunctionRow s_rows[] = {APP_MANIFEST(APP_ROW_SCRIPT, APP_ROW_GLOBAL, APP_ROW_EVENT)};
#undef APP_ROW_SCRIPT
#undef APP_ROW_GLOBAL
#undef APP_ROW_EVENT
static_assert(sizeof(s_rows) / sizeof(s_rows[0]) == code_count, "one row per code index");

CompiledCodeInfo* Descriptor() {
    static CompiledCodeInfo info{};
    info.globalVariableCount = 64;
    info.instanceVariableCount = 64;
    info.codeEntryCount = code_count;
    info.variableRecords = qf::VariableRecords().data();
    info.functionRecords = qf::FunctionRecords().data();
    info.functionTable = s_rows;
    return &info;
}
} // namespace app
