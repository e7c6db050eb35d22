// The planner's wording of days, clock times and durations, and the sync stamp.
#include "app/calendar/Calendar.h"
#include "app/calendar/IcalText.h"

#include <cmath>

using namespace app;

namespace app {
double CivilDay(int year, int month, int day) {
    IcalStamp stamp;
    stamp.year = year, stamp.month = month, stamp.day = day;
    return static_cast<double>(Ical_EpochSeconds(stamp) / 86400);
}

V WholeDay(const qf::Ctx& c, const V& year, const V& month, const V& day) {
    // East of UTC the local midnight of 1 January 1970 lies before the first moment the date
    // built-ins compose, west of it that of 31 December 1969 (a day that the first dates the views
    // keep fall on there), while that of the 2nd never does: the days of December 1969 and the 1st
    // are counted back from the 2nd by the calendar alone.
    const double y = Num(year), m = Num(month), d = Num(day);
    if ((y == 1969 && m >= 1 && m <= 12 && d >= 1 && d <= 31) || (y == 1970 && m == 1 && d == 1))
        return WholeDay(c, 1970, 1, 2) -
               V(CivilDay(1970, 1, 2) - CivilDay(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)));
    return bi::ceil(c, bi::date_create_datetime(c, year, month, day, 0, 0, 0) - V(1.0 / 86400));
}

V WholeDayOf(const qf::Ctx& c, const V& date) {
    const V year = bi::date_get_year(c, date);
    if (year != V(-1)) return WholeDay(c, year, bi::date_get_month(c, date), bi::date_get_day(c, date));
    // A date the built-ins cannot take apart (the days of December 1969 that the first week and
    // month grids of 1970 show): its day is counted from 2 January 1970 without composing a date,
    // as whole days lie as many days apart as their dates. A local midnight lies less than a day
    // before the whole day that names it.
    const double d = Num(date);
    if (!std::isfinite(d)) return date;
    const double second = Num(WholeDay(c, 1970, 1, 2));
    const double midnight = Num(bi::date_create_datetime(c, 1970, 1, 2, 0, 0, 0)) - 0.5 / 86400;
    return V(std::floor(d + (second - midnight) + 1e-9));
}

DateFields FieldsOf(const qf::Ctx& c, const V& date) {
    DateFields f{bi::date_get_year(c, date), bi::date_get_month(c, date), bi::date_get_day(c, date),
                 bi::date_get_weekday(c, date)};
    if (f.year != V(-1)) return f;
    // Days before 1 January 1970, a Thursday.
    const double before = Num(WholeDay(c, 1970, 1, 1)) - Num(WholeDayOf(c, date));
    if (!(before >= 1 && before <= 31)) return f;
    const double weekday = std::fmod(std::fmod(4 - before, 7) + 7, 7);
    return {V(1969), V(12), V(32 - before), V(weekday)};
}

V UtcStamp(const qf::Ctx& c, const V& date) {
    bi::date_set_timezone(c, 1);
    V year = bi::date_get_year(c, date);
    V second = bi::date_get_second_of_year(c, date);
    V stamp = bi::real(c, bi::string(c, year) + bi::string(c, second));
    bi::date_set_timezone(c, 0);
    return stamp;
}
} // namespace app

QF_SCRIPT(sc_time_now_utc) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(UtcStamp(s, bi::date_current_datetime(s)));
}

// "March 5": the month's name and the day without a leading zero, in local time. A number that is
// no date (the date built-ins answer month -1), which a student's file can carry, names no day: the
// text is empty rather than a read before the month names' start, which would end the planner.
QF_SCRIPT(sc_date_to_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V date = s.arg(0);
    V month = bi::date_get_month(s, date);
    if (!(month >= V(1) && month <= V(12))) return s.ret(V(""));
    V name = At(G(v::month), (month - V(1)).i32());
    return s.ret(name + V(" ") + bi::string(s, bi::date_get_day(s, date)));
}

// Minutes after midnight on the 12-hour clock: "9:05AM", "10AM". The scheduler plans at fractions
// of a minute, so the minute is floored first (else "9:5.75AM").
QF_SCRIPT(sc_time_to_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V m = bi::floor(s, s.arg(0));
    V hours = bi::floor(s, m / V(60));
    V text = "12";
    if (m >= V(60)) {
        text = bi::string(s, hours % V(12));
        if (text == V("0")) text = "12";
    }
    V r = m - hours * V(60);
    if (r != V(0)) {
        V digits = bi::string(s, r);
        text += bi::string_length(s, digits) == V(1) ? V(":0") : V(":");
        text += digits;
    }
    text += m < V(720) ? V("AM") : V("PM");
    return s.ret(text);
}

// "2 hours and 5 minutes"; the empty text for no time or a negative one.
QF_SCRIPT(sc_time_duration_to_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const double m = s.arg(0).real();
    V hours = "", minutes = "";
    V h = std::trunc(std::trunc(m) / 60);
    if (h > V(0)) hours = h == V(1) ? V("1 hour") : bi::string(s, h) + V(" hours");
    V r = std::fmod(m, 60.0);
    if (r > V(0)) minutes = r == V(1) ? V("1 minute") : bi::string(s, r) + V(" minutes");
    if (!Text(hours).empty() && !Text(minutes).empty()) minutes = V(" and ") + minutes;
    return s.ret(hours + minutes);
}
