// The settings window shows one page at a time by deactivating every other instance of its room,
// and recolours itself and its widgets from the theme when the accent or dark mode changes.
#include "app/windows/Windows.h"

using namespace app;
using namespace app::win;

namespace {
// Tests with Made and not LiveId, since the instance is usually deactivated at this point and
// LiveId would refuse it.
void Activate(const qf::Ctx& c, const V& id) {
    if (Made(id)) wb::instance_activate_object(c, id);
}
// A value that is no array is passed over, so a page whose widgets were not created shows nothing
// for them.
void ActivateAll(const qf::Ctx& c, const V& ids) {
    for (int i = 0; ids.kind() == VALUE_ARRAY && i < qf::Length(ids); ++i) Activate(c, At(ids, i));
}
// Gives an empty array in place of a missing one, so callers can loop over its length without a
// test.
V GradeRows(const V& grades) {
    const V rows = FieldOf(grades, wv::array_of_ranges_ids);
    return rows.kind() == VALUE_ARRAY ? rows : qf::NewArray();
}

// Writes on a widget while it is active only, as a with-statement over it would.
template <class Body> void IfActive(const qf::Ctx& c, const V& id, Body body) {
    // A deactivated widget is skipped here, while Write reaches it as well. The body receives the
    // widget's context, so M(in, ...) writes on the widget; values of the window have to be read
    // before and captured.
    if (!LiveId(c, id)) return;
    qf::Ctx in = c;
    for (qf::With w(in, id); w.next();) body(in);
}
void Write(const V& id, const qf::Var& field, const V& value) {
    if (Made(id)) SetOf(id, field, value);
}
} // namespace

// Deactivates everything except the window's fixed parts, then activates the widgets of the
// selected page. The ids survive in the window's fields, which is how hidden widgets are found
// again. With no known page selected, only the fixed parts stay.
void app::win::ShowSelectedPage(const qf::Ctx& c) {
    // These ids are read before the loop, because inside it the context belongs to the instance
    // being visited.
    const V self = qf::BuiltinGet(c, v::id), list = M(c, wv::navigation_id);
    const V b0 = M(c, wv::button_0), b1 = M(c, wv::button_1);
    {
        qf::Ctx in = c;
        // -3 is the runner's "all": the loop visits each active instance, whatever its object.
        for (qf::With w(in, V(-3)); w.next();) {
            const V id = qf::BuiltinGet(in, v::id);
            // The navigation list has to stay active, or SelectedPage below would find it not live
            // and return no page. Persistent instances are kept because they do not belong to this
            // room alone.
            if (id == self || id == list || Is(qf::BuiltinGet(in, wv::persistent)) || id == b0 || id == b1) continue;
            wb::instance_deactivate_object(in, id);
        }
    }
    const std::string_view page = SelectedPage(c);
    if (page == kPageInterface) {
        for (const qf::Var* f : {&wv::accent_color_id, &wv::font_size_id, &wv::gamify_id, &wv::dark_mode_id,
                                 &wv::terminology_id, &wv::terminology_info_id})
            Activate(c, M(c, *f));
    } else if (page == kPageTime) {
        for (const qf::Var* f : {&wv::weekday_id, &wv::min_time_slot_id, &wv::min_time_slot_info_id})
            Activate(c, M(c, *f));
        // Three breaks, each with an entry in three parallel id arrays. Each array is checked by
        // itself, so a short one only leaves out its own widget.
        for (int i = 0; i < 3; ++i)
            for (const qf::Var* f : {&wv::break_enabled_id, &wv::break_duration_id, &wv::break_start_time_id}) {
                const V ids = M(c, *f);
                if (ids.kind() == VALUE_ARRAY && i < qf::Length(ids)) Activate(c, At(ids, i));
            }
        for (const qf::Var* f : {&wv::school_start_time_id, &wv::school_end_time_id, &wv::school_time_info_id})
            Activate(c, M(c, *f));
    } else if (page == kPageSkew) {
        for (const qf::Var* f :
             {&wv::skew_path_year_id, &wv::skew_path_course_id, &wv::skew_path_week_id, &wv::skew_path_info_id})
            Activate(c, M(c, *f));
    } else if (page == kPageGrading) {
        const V grades = M(c, wv::grades_id);
        Activate(c, grades);
        // Each row is itself an array of widget ids; ActivateAll passes over a row that is not.
        for (int i = 0; i < qf::Length(GradeRows(grades)); ++i) ActivateAll(c, At(GradeRows(grades), i));
        // Runs on the window itself, after the grade list and its rows are active again.
        wb::event_user(c, 3);
    } else if (page == kPageShare) {
        ActivateAll(c, M(c, wv::share_calendar_ids));
        Activate(c, M(c, wv::share_calendar_button_id));
    } else if (page == kPagePermissions) {
        ActivateAll(c, M(c, wv::permissions_id));
    }
}

// Reads the theme from the globals, so it has to run after they have changed. Most widgets are
// reached through Write, which also colours those on hidden pages, so they are right when their
// page is shown; those under IfActive change only while active.
void app::win::Recolour(const qf::Ctx& c) {
    // S is the window's own colour, not the accent: the buttons, the time pickers and some of the
    // checkboxes take it.
    const V P = G(wv::primary), PI = G(wv::primary_inverse), A = G(wv::accent), S = M(c, wv::color);
    const V WC = Of(V(ob_persistent), wv::window_color);
    Write(M(c, wv::button_0), wv::color, S);
    Write(M(c, wv::button_1), wv::color, S);
    IfActive(c, M(c, wv::navigation_id), [&](const qf::Ctx& in) {
        M(in, wv::color_accent) = A;
        M(in, wv::update) = true;
    });
    IfActive(c, M(c, wv::accent_color_id), [&](const qf::Ctx& in) {
        M(in, wv::color_background) = P;
        // The picker's hue is worked out from the accent colour, while saturation and value are
        // copied from their globals, the same split as in ThemeWindowColour.
        M(in, wv::hue) = wb::color_get_hue(in, A);
        M(in, wv::saturation) = G(wv::accent_saturation);
        M(in, wv::value) = G(wv::accent_value);
        M(in, wv::selection_color) = PI;
        M(in, wv::update) = true;
    });
    IfActive(c, M(c, wv::font_size_id), [&](const qf::Ctx& in) {
        M(in, wv::color) = P;
        M(in, wv::color_accent) = A;
        M(in, wv::update) = true;
    });
    // A checkbox's face is cleared to its background behind the label: it takes the theme's
    // background with the label's colour, or a dark-mode change left light labels on the old
    // white (or dark ones on the old dark grey).
    for (const qf::Var* f : {&wv::gamify_id, &wv::dark_mode_id})
        IfActive(c, M(c, *f), [&](const qf::Ctx& in) {
            M(in, wv::color) = PI;
            M(in, wv::background) = P;
            M(in, wv::color_accent) = WC;
            M(in, wv::update) = true;
        });
    IfActive(c, M(c, wv::terminology_id), [&](const qf::Ctx& in) {
        M(in, wv::color) = P;
        M(in, wv::color_accent) = A;
        M(in, wv::color_text) = PI;
        M(in, wv::update) = true;
    });
    IfActive(c, M(c, wv::terminology_info_id), [&](const qf::Ctx& in) { M(in, wv::color) = A; });

    // The school days are shown again as stored: an unconfirmed change of them is undone.
    const V days = M(c, wv::weekday_id), off = G(wv::weekday_off_default), letters = G(wv::weekday_letter);
    V boxes = FieldOf(days, wv::boxes);
    if (boxes.kind() == VALUE_ARRAY) {
        for (int i = 0; i < 7 && i < qf::Length(boxes); ++i) {
            V box = At(boxes, i);
            if (box.kind() != VALUE_ARRAY) continue;
            // The global lists days off and the box shows school days, so the value is inverted:
            // if only entries 0 and 6 are set, boxes 1 to 5 are ticked. A day missing from the
            // list counts as a school day.
            qf::SetIndex(box, 0, !(off.kind() == VALUE_ARRAY && i < qf::Length(off) && Is(At(off, i))));
            qf::SetIndex(box, 1, letters.kind() == VALUE_ARRAY && i < qf::Length(letters) ? At(letters, i) : V(""));
            qf::SetIndex(box, 2, WC);
            // The changed box goes back into boxes here, and boxes into the widget after the loop,
            // so the widget gets all the days in one write.
            qf::SetIndex(boxes, i, box);
        }
        Write(days, wv::boxes, boxes);
        Write(days, wv::update, true);
    }
    for (const qf::Var* f : {&wv::school_start_time_id, &wv::school_end_time_id}) {
        Write(M(c, *f), wv::color, P);
        Write(M(c, *f), wv::color_accent, S);
    }
    Write(M(c, wv::school_time_info_id), wv::color, A);
    Write(M(c, wv::min_time_slot_id), wv::color, P);
    Write(M(c, wv::min_time_slot_id), wv::color_accent, A);
    Write(M(c, wv::min_time_slot_id), wv::update, true);
    for (int i = 0; i < 3; ++i) {
        // Gives break i's widget from one of the id arrays, or -4 when there is none, which Write
        // ignores. The loop therefore needs no tests of its own.
        auto at = [&](const qf::Var& f) {
            const V ids = M(c, f);
            return ids.kind() == VALUE_ARRAY && i < qf::Length(ids) ? At(ids, i) : V(-4);
        };
        const V enabled = at(wv::break_enabled_id), duration = at(wv::break_duration_id);
        const V picker = at(wv::break_start_time_id);
        // A checkbox takes the inverse colour for its label and the primary colour for its face,
        // the reverse of the fields beside it, whose color is the primary one.
        Write(enabled, wv::color, PI);
        Write(enabled, wv::background, P);
        Write(enabled, wv::color_accent, S);
        Write(enabled, wv::update, true);
        Write(duration, wv::color, P);
        Write(duration, wv::color_accent, A);
        Write(duration, wv::update, true);
        Write(picker, wv::color, P);
        Write(picker, wv::color_accent, S);
    }
    for (const qf::Var* f : {&wv::skew_path_year_id, &wv::skew_path_course_id, &wv::skew_path_week_id})
        Write(M(c, *f), wv::color_accent, A);
    Write(M(c, wv::skew_path_info_id), wv::color, A);
    const V rows = GradeRows(M(c, wv::grades_id));
    for (int i = 0; i < qf::Length(rows); ++i) {
        const V row = At(rows, i);
        if (row.kind() != VALUE_ARRAY) continue;
        // At most the first three widgets of a grade row are coloured, and a shorter row is
        // accepted.
        for (int k = 0; k < 3 && k < qf::Length(row); ++k) {
            Write(At(row, k), wv::color, P);
            Write(At(row, k), wv::color_accent, A);
            // Only the third widget of the row is given a text colour.
            if (k == 2) Write(At(row, k), wv::color_text, PI);
            Write(At(row, k), wv::update, true);
        }
    }
    const V shares = M(c, wv::share_calendar_ids);
    for (int i = 0; i < qf::Length(shares); ++i) {
        // The share checkboxes get label and face colours only; the permission checkboxes below
        // also take the window's colour as their accent.
        Write(At(shares, i), wv::color, PI);
        Write(At(shares, i), wv::background, P);
        Write(At(shares, i), wv::update, true);
    }
    Write(M(c, wv::share_calendar_button_id), wv::color, A);
    const V permissions = M(c, wv::permissions_id);
    for (int i = 0; i < qf::Length(permissions); ++i) {
        Write(At(permissions, i), wv::color, PI);
        Write(At(permissions, i), wv::background, P);
        Write(At(permissions, i), wv::color_accent, S);
        Write(At(permissions, i), wv::update, true);
    }
}
