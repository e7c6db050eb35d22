// The sync stamp: the UTC year's digits followed by the digits of the second of the year.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_time_now_utc) {
    qf::Script s(__func__, self, other, result, argc, argv);
    bi::date_set_timezone(s, 1);
    // One reading: two could join the old year to the new year's seconds at midnight of 31 December.
    V now = bi::date_current_datetime(s);
    V year = bi::date_get_year(s, now);
    V second = bi::date_get_second_of_year(s, now);
    V stamp = bi::real(s, bi::string(s, year) + bi::string(s, second));
    bi::date_set_timezone(s, 0);
    return s.ret(stamp);
}
