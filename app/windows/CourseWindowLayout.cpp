// The course window's layout: the tab strip at the top right under the title band, then the widgets
// of the page it shows ("Edit", "Generate", "Import", "Share with Students"), which belong to the
// strip. Each rule reads what the rules before it have just written. The label widths are measured
// in the main font, the font the labels are drawn in, whatever font the caller left current.
#include "app/windows/Windows.h"

#include "app/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>

using namespace app;
using namespace app::win;

namespace {
V F(const V& id, const qf::Var& field) {
    return FieldOf(id, field);
}
// Rounds down to a whole pixel.
V Fl(const V& value) {
    return V(std::floor(Num(value)));
}
V Width(const qf::Ctx& c, const char* text) {
    return MainFontWidth(c, Literal(text));
}
// The course word followed by a fixed text, measured.
V WordWidth(const qf::Ctx& c, const V& word, const char* text) {
    return MainFontWidth(c, MemoJoin(word, Literal(text)));
}
// Without an active instance the answer is -4, which Made rejects, so a SetField on it does
// nothing.
V First(const qf::Ctx& c, int object) {
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) return qf::BuiltinGet(in, v::id);
    return V(-4);
}
// Puts the list's scrollbar against its right edge at the same top and height. It reads the list's
// fields back, so call it after they are written.
void Bar(const V& list) {
    const V bar = F(list, wv::scrollbar_id);
    SetField(bar, v::x, F(list, v::x) + F(list, wv::w));
    SetField(bar, v::y, F(list, v::y));
    SetField(bar, wv::h, F(list, wv::h));
}

// X, Y, W and H are the window's rectangle, M is the global height_mid and E is event_height_max.
// LayOutCourseWindow fills them by position, so the order of the members matters.
struct Frame {
    V X, Y, W, H, M, E;
};

// The context is the tab strip's, so the widget ids are read from its fields, and P is the strip's
// own id. The editor takes the left half and the course's fields the right, each placed from the
// one before it; moving a block up would make it read old positions.
void EditPage(const qf::Ctx& c, const Frame& f, const V& P) {
    // The editor's rectangle; the widgets beside and below it are placed from it even when the
    // room has lost its editor (a status reply can raise this pass at any time).
    const V ce = M(c, wv::course_editor_id);
    // The top leaves a row for the expand and collapse buttons, the bottom one for the add button.
    // With Y = 0, H = 600 and M = 30, eY is 70, eH is 600 - 70 - 30 - 15 = 485 and the add button
    // lands at 565, M + 5 above the frame's bottom.
    const V eX = f.X + V(5), eY = f.Y + V(2) * f.M + V(10);
    const V eH = f.H - (eY - f.Y) - f.M - V(15), eW = Fl(f.W / V(2));
    if (Made(ce)) {
        SetField(ce, v::x, eX);
        SetField(ce, v::y, eY);
        SetField(ce, wv::h, eH);
        SetField(ce, wv::w, eW);
        SetField(ce, wv::item_width, eW);
        SetField(ce, wv::update, true);
        Bar(ce);
    }
    {
        qf::Ctx in = c;
        // Runs after the rectangle is written, so the event finds the new size. It goes by object
        // and not by ce, so it does not depend on the strip's id for the editor.
        for (qf::With w(in, V(ob_course_editor)); w.next();) wb::event_user(in, 5);
    }
    const V expand = M(c, wv::expand_all_button_id), collapse = M(c, wv::collapse_all_button_id);
    SetField(expand, v::x, Fl(f.X + V(5)));
    SetField(expand, v::y, Fl(f.Y + f.M + V(5)));
    SetField(collapse, v::x, f.X + V(15) + F(expand, wv::w));
    SetField(collapse, v::y, F(expand, v::y));
    const V add = M(c, wv::add_item_button_id);
    SetField(add, v::x, eX);
    SetField(add, v::y, Fl(eY + eH + V(10)));
    // D is the left edge of the right-hand column, 25 pixels past the editor's right edge, where
    // Bar has put the scrollbar.
    const V D = eX + eW + V(20) + V(5), T = G(wv::terminology_course);
    const V right = f.X + f.W;
    const V name = M(c, wv::course_name_id), description = M(c, wv::course_description_id);
    // The field starts where its label ends: the label begins at D and is measured with its
    // trailing space. A changed label text has to be changed here too.
    SetField(name, v::x, D + WordWidth(c, T, " name: "));
    SetField(name, v::y, F(P, v::y) + f.M + V(5));
    // Uses the x just written, so whatever the label's width, the field ends 5 pixels inside the
    // frame.
    SetField(name, wv::w, right - F(name, v::x) - V(5));
    SetField(description, v::x, Fl(D));
    SetField(description, v::y, Fl(F(name, v::y) + F(name, wv::h) + f.E + V(5)));
    SetField(description, wv::w, right - F(description, v::x) - V(5));
    const V days = M(c, wv::course_weekdays_id), back = M(c, wv::back_on_track_id);
    SetField(days, v::x, F(description, v::x) + Width(c, "School days: "));
    SetField(days, v::y, F(description, v::y) + F(description, wv::h) + V(5));
    SetField(back, v::x, Fl(D + Width(c, "Days to get back on track: ")));
    SetField(back, v::y, Fl(F(days, v::y) + V(2) * f.E + V(5)));
    const V manual = M(c, wv::toggle_schedule_manual_id), automatic = M(c, wv::toggle_schedule_automatic_id);
    SetField(manual, v::x, Fl(D + Width(c, "Scheduling method: ")));
    SetField(manual, v::y, F(back, v::y) + f.M + V(5));
    SetField(automatic, v::x, Fl(F(manual, v::x) + F(manual, wv::w)));
    SetField(automatic, v::y, Fl(F(manual, v::y)));
    const V start = M(c, wv::course_start_id), end = M(c, wv::course_end_id);
    // An automatic schedule has the longer label " dates: ", which moves the start picker, and
    // with it the end picker and the shift button, to the right.
    const bool dates = F(ce, wv::schedule_type) == Literal("automatic");
    SetField(start, v::x, D + WordWidth(c, T, dates ? " dates: " : " start: "));
    SetField(start, v::y, Fl(F(automatic, v::y) + f.M + V(5)));
    SetField(end, v::x, F(start, v::x) + F(start, wv::w_min) + Width(c, " - "));
    SetField(end, v::y, F(start, v::y));
    const V shift = M(c, wv::course_shift_button_id), perDay = M(c, wv::course_assignments_per_day_id);
    SetField(shift, v::x, F(end, v::x) + F(end, wv::w_min) + V(5));
    // Centres a row of height M on the date row of height E: with M = 30 and E = 20 the button
    // sits 5 pixels higher than the date.
    SetField(shift, v::y, Fl(F(end, v::y) - (f.M - f.E) / V(2)));
    SetField(perDay, v::x, D + Width(c, "Assignments per day: "));
    SetField(perDay, v::y, F(start, v::y) + f.E + V(5));
    const V publish = M(c, wv::publish_button_id), past = M(c, wv::course_change_past_id);
    const V remove = M(c, wv::course_delete_button_id);
    SetField(publish, v::x, right - F(publish, wv::w) - V(5));
    // These three are placed from the frame's bottom, not from the fields above. With Y = 0, H =
    // 600, M = 30 and E = 20 they stand at 460, 495 and 530.
    SetField(publish, v::y, f.Y + f.H - V(6) * f.E - V(20));
    // The checkbox's label starts 5 pixels after its box and its width holds a second box's
    // room after the label, so this x ends the label 5 pixels inside the frame, as the buttons
    // above and below it end (one box to the right of that, it ended on the frame's edge).
    SetField(past, v::x, right - F(past, wv::w) - V(10) + F(past, wv::h));
    SetField(past, v::y, F(publish, v::y) + f.M + V(5));
    SetField(remove, v::x, right - F(remove, wv::w) - V(5));
    SetField(remove, v::y, F(past, v::y) + f.M + V(5));
}

// The generator takes 60 percent of the width and the preview the rest. With X = 0 and W = 1000
// the generator spans 5 to 605 and the preview 630 to 975, which leaves 25 pixels at the right for
// its scrollbar.
void GeneratePage(const qf::Ctx& c, const Frame& f) {
    const V gen = M(c, wv::assignment_generator_id), preview = M(c, wv::assignment_preview_id);
    SetField(gen, v::x, f.X + V(5));
    SetField(gen, v::y, f.Y + f.M + f.E + V(10));
    SetField(gen, wv::w, f.W * V(0.6));
    SetField(gen, wv::h, f.H - (F(gen, v::y) - f.Y) - V(5));
    SetField(gen, wv::update, true);
    Bar(gen);
    SetField(preview, v::x, F(gen, v::x) + F(gen, wv::w) + V(20) + V(5));
    SetField(preview, v::y, f.Y + V(3) * f.M + V(15));
    SetField(preview, wv::w, f.W - (F(preview, v::x) - f.X) - V(25));
    // Keeps room below the preview for the count field and the generate button. With Y = 0, H =
    // 600, M = 30 and E = 20 the preview runs from 105 to 500 and the count field starts at 505.
    SetField(preview, wv::h, f.H - (F(preview, v::y) - f.Y) - V(20) - f.E - V(2) * f.M);
    Bar(preview);
    const V count = M(c, wv::assignment_count_id);
    const V lower = wb::string_lower(c, G(wv::terminology_course));
    SetField(count, v::x,
             Fl(F(preview, v::x) +
                MainFontWidth(c, MemoJoin(MemoJoin(Literal("# of assignments in "), lower), Literal(": ")))));
    SetField(count, v::y, Fl(F(preview, v::y) + F(preview, wv::h) + V(5)));
    const V expand = M(c, wv::expand_all_button_id), collapse = M(c, wv::collapse_all_button_id);
    SetField(expand, v::x, Fl(F(preview, v::x)));
    // Fits the two buttons into the row left free above the preview, which is why the preview is
    // placed first.
    SetField(expand, v::y, Fl(F(preview, v::y) - f.M - V(5)));
    SetField(collapse, v::x, Fl(F(expand, v::x) + F(expand, wv::w) + V(5)));
    SetField(collapse, v::y, Fl(F(expand, v::y)));
    const V generate = M(c, wv::assignment_generate_id);
    SetField(generate, v::x, Fl(F(preview, v::x)));
    SetField(generate, v::y, Fl(F(count, v::y) + F(count, wv::h) + V(5)));
}

// The library list and the preview are looked up by object, while the buttons come from the
// strip's fields. The list is placed first, since the search field, the first column and the
// preview all follow from its rectangle.
void ImportPage(const qf::Ctx& c, const Frame& f, const V& P) {
    const V L = First(c, ob_data_viewer), Vw = First(c, ob_course_preview);
    SetField(L, v::x, f.X + V(5));
    SetField(L, v::y, Fl(f.Y + f.M + V(3) * f.E + V(10)));
    SetField(L, wv::w, Fl(f.W - V(22) * f.E));
    SetField(L, wv::h, Fl(f.H - (F(L, v::y) - f.Y) - V(5)));
    const V search = F(L, wv::search_id);
    SetField(search, v::x, F(L, v::x));
    // The search field goes into the gap of 3 * E + 10 left above the list.
    SetField(search, v::y, Fl(F(L, v::y) - V(2) * f.E - V(1)));
    SetField(search, wv::w, F(L, wv::w));
    const V bar = F(L, wv::scrollbar_id);
    SetField(bar, v::x, F(L, v::x) + F(L, wv::w));
    SetField(bar, v::y, Fl(F(L, v::y)));
    SetField(bar, wv::h, Fl(F(L, wv::h)));
    V columns = F(L, wv::columns_width);
    if (columns.kind() == VALUE_ARRAY && qf::Length(columns) >= 3) {
        // The first column gets what the other two leave, but at least 50 pixels: a list 600 wide
        // with columns of 120 and 80 gives 400, and one 200 wide gives 50. The array is written
        // back only when that width has changed.
        const double first = std::max(50.0, Num(F(L, wv::w) - At(columns, 1) - At(columns, 2)));
        if (!(At(columns, 0) == V(first))) {
            qf::SetIndex(columns, 0, first);
            SetField(L, wv::columns_width, columns);
        }
    }
    const V expand = M(c, wv::expand_all_button_id), collapse = M(c, wv::collapse_all_button_id);
    SetField(expand, v::x, Fl(F(L, v::x) + F(L, wv::w) + V(25)));
    // The strip's top is at Y + M + 5, so adding its height and 10 puts the buttons 5 pixels below
    // it.
    SetField(expand, v::y, Fl(f.Y + f.M + F(P, wv::h) + V(10)));
    SetField(collapse, v::x, Fl(F(expand, v::x) + F(expand, wv::w) + V(5)));
    SetField(collapse, v::y, Fl(F(expand, v::y)));
    SetField(Vw, v::x, F(L, v::x) + F(L, wv::w) + V(25));
    SetField(Vw, v::y, F(expand, v::y) + F(expand, wv::h) + V(5));
    // Leaves 2 * M + 15 below the preview; the import and delete buttons start 5 pixels into that.
    SetField(Vw, wv::h, f.H - (F(Vw, v::y) - f.Y) - V(2) * f.M - V(15));
    SetField(Vw, wv::w, f.W - (F(Vw, v::x) - f.X) - V(25));
    Bar(Vw);
    const V import = M(c, wv::import_button_id), remove = M(c, wv::delete_button_id);
    SetField(import, v::x, Fl(F(Vw, v::x)));
    SetField(import, v::y, Fl(F(Vw, v::y) + F(Vw, wv::h) + V(5)));
    SetField(remove, v::x, F(import, v::x) + F(import, wv::w) + V(5));
    SetField(remove, v::y, Fl(F(Vw, v::y) + F(Vw, wv::h) + V(5)));
}

// Here the context is moved to the scrollable surface itself, so its fields are written directly
// and not through SetField.
void SharePage(const qf::Ctx& c, const Frame& f) {
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_surface_scrollable)); w.next();) {
        M(in, v::x) = f.X + V(5);
        M(in, v::y) = Fl(f.Y + f.M + V(3) * f.E + V(10));
        // The surface ends E + 5 short of the frame's right edge, and its scrollbar starts there.
        M(in, wv::w) = Fl(f.W - f.E - V(10));
        M(in, wv::h) = Fl(f.H - (V(M(in, v::y)) - f.Y) - V(10) - f.M);
        // The field is looked up as a member first, because a surface may have no scrollbar_id; -4
        // then skips the whole block.
        const qf::Member held(in.self, wv::scrollbar_id);
        const V bar = held.exists() ? held.get() : V(-4);
        if (bar != V(-4) && LiveId(in, bar)) {
            SetField(bar, v::x, V(M(in, v::x)) + V(M(in, wv::w)));
            SetField(bar, v::y, M(in, v::y));
            SetField(bar, wv::h, M(in, wv::h));
            // The bar's event comes after its position and height are set, so that it works from
            // the new ones.
            UserEventOn(in, bar, 0);
        }
        M(in, wv::update) = true;
    }
}
} // namespace

// Must run as the window: the frame is read from its fields before the loop turns the context to
// the strip. Without an active strip nothing is placed.
void app::win::LayOutCourseWindow(const qf::Ctx& c) {
    const Frame f{M(c, v::x), M(c, v::y), M(c, wv::w), M(c, wv::h), G(wv::height_mid), G(wv::event_height_max)};
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_view_picker)); w.next();) {
        const V P = qf::BuiltinGet(in, v::id);
        // The strip is aligned right by its own width and gap. It is moved before its page is laid
        // out, because EditPage reads its y.
        M(in, v::x) = f.X + f.W - V(M(in, wv::w)) - V(M(in, wv::gap)) - V(5);
        M(in, v::y) = f.Y + f.M + V(5);
        const V page = M(in, wv::selection);
        // A selection other than 0 to 3 moves the strip and leaves the widgets alone.
        if (page == V(0))
            EditPage(in, f, P);
        else if (page == V(1))
            GeneratePage(in, f);
        else if (page == V(2))
            ImportPage(in, f, P);
        else if (page == V(3))
            SharePage(in, f);
    }
}
