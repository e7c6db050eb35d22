// The compiled function table and the descriptor the runner reads, handed over before the runner
// starts (a static initialiser, so that the manifest tool sees the same table).
#include "app/Planner.h"

#include <algorithm>

namespace app {
namespace {
#define APP_SCRIPT_RECORD(n) qf::Fn fn_##n{"qfl_Script_" #n};
APP_SCRIPTS(APP_SCRIPT_RECORD)
#undef APP_SCRIPT_RECORD
qf::Fn fn_anon_sc_error{"qfl_Script_anon@31@sc_error"};

#define APP_ROW_SCRIPT(n) QF_ROW_SCRIPT(n, fn_##n),
#define APP_ROW_GLOBAL(f) QF_ROW_GLOBAL(f),
#define APP_ROW_EVENT(o, e, k) QF_ROW_EVENT(o, e, k),
CompiledFunctionRow s_rows[] = {APP_MANIFEST(APP_ROW_SCRIPT, APP_ROW_GLOBAL, APP_ROW_EVENT){
    "qfl_Script_anon@31@sc_error", reinterpret_cast<void (*)()>(&qfl_Script_anon_sc_error), &fn_anon_sc_error}};
#undef APP_ROW_SCRIPT
#undef APP_ROW_GLOBAL
#undef APP_ROW_EVENT
static_assert(sizeof(s_rows) / sizeof(s_rows[0]) == code_count, "one row per code index");

CompiledCodeInfo* Descriptor() {
    static CompiledCodeInfo info{};
    // Room for every variable record of the compiled code (a name may have several records, one
    // per area that names it); a record past the tables would get no slot, so the tables are never
    // smaller than the record list, which has its final length when Install runs.
    const int tables = std::max<int>(2048, static_cast<int>(qf::VariableRecords().size()));
    info.globalVariableCount = tables;
    info.instanceVariableCount = tables;
    info.codeEntryCount = code_count;
    info.variableRecords = qf::VariableRecords().data();
    info.functionRecords = qf::FunctionRecords().data();
    info.functionTable = s_rows;
    return &info;
}

const bool s_installed = [] {
    Code_SetCompiledCode(Descriptor());
    return true;
}();
} // namespace

// The record lists grow while the static records of every file enter themselves, so their final
// addresses are taken once all of them exist.
void Install() {
    Code_SetCompiledCode(Descriptor());
    qf::RecordsClosed() = true;
}
} // namespace app
