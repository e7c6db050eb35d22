// A mark's grade letter: the letter of the first row of the grade ranges whose bounds, both
// inclusive within the runtime's tolerance, hold the mark; "" between and outside the rows.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_grade_letter) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const double mark = Num(s.arg(0));
    // An undefined or NaN mark compares with nothing, so it is in no range.
    if (mark != mark) return s.ret(V(""));
    const V table = G(v::grade_ranges);
    const int rows = qf::Length(table);
    for (int i = 0; i < rows; ++i) {
        const V row = At(table, i);
        if (qf::Length(row) < 3) continue;
        const double low = Num(At(row, 0)), high = Num(At(row, 1));
        if (low != low || high != high) continue;
        if (V(mark) >= V(low) && V(mark) <= V(high)) return s.ret(At(row, 2));
    }
    return s.ret(V(""));
}
