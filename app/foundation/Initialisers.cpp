// The script files' initialisers: each binds global.<script> to an unbound method value of its
// script, and does nothing else. sc_error's installs the crash handler.
#include "app/Planner.h"

namespace app {
namespace {
#define APP_SCRIPT_NAME(n) qf::Var name_##n{#n};
APP_SCRIPTS(APP_SCRIPT_NAME)
#undef APP_SCRIPT_NAME
} // namespace
} // namespace app

#define APP_DEFINE_INITIALISER(n)                                                                                      \
    QF_GLOBAL(n) {                                                                                                     \
        qf::Script s(__func__, self, other, result, argc, argv);                                                       \
        qf::BindGlobalMethod(app::name_##n, &qfl_Script_##n);                                                          \
        return s.ret();                                                                                                \
    }
APP_SCRIPTS(APP_DEFINE_INITIALISER)
#undef APP_DEFINE_INITIALISER

// sc_error: exception_unhandled_handler(function(ex) { ... }).
QF_GLOBAL(sc_error) {
    qf::Script s(__func__, self, other, result, argc, argv);
    RValue method;
    RValue_InitMethod(&method, &qfl_Script_anon_sc_error, nullptr);
    app::bi::exception_unhandled_handler(s, qf::V::Adopt(method));
    return s.ret();
}
