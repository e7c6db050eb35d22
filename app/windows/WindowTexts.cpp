// The fixed texts of the course, about, add-calendar, add-student and catch-up windows, drawn over
// the frame every frame beside the widgets they name, wherever the layout has put them. The frame
// leaves the main font and left/top alignment current; each block sets its colour.
#include "app/windows/Windows.h"

#include "app/ui/TextMeasure.h"

#include <cmath>
#include <string>

using namespace app;
using namespace app::win;

namespace {
constexpr int kLogoSprite = 22;
// The shared built-in lists in Windows.h do not name this one, so it is declared here. It is asked
// before the logo is drawn, and a sprite that does not exist just leaves the logo out.
qf::Builtin<> spriteExists{"sprite_exists"};

V F(const V& id, const qf::Var& field) {
    return FieldOf(id, field);
}
// Rounds down to a whole pixel and gives a V again, ready to pass to the draw calls.
V Fl(const V& value) {
    return V(std::floor(Num(value)));
}
// Returns from inside the loop at the first instance found, or -4 when there is none; callers test
// the result with Made. The loop works on a copy of the context, so the caller's own stays the
// window's.
V First(const qf::Ctx& c, int object) {
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) return qf::BuiltinGet(in, v::id);
    return V(-4);
}
// A label that ends one blank before its widget: the widget's x less the label's width with that
// blank, measured once per text in the main font the frame leaves current (the labels are fixed
// but for the course's term).
void LabelBefore(const qf::Ctx& c, const V& widget, const V& text, const V& withBlank, const V& y) {
    // Callers work out y before this check, possibly from a widget that does not exist; the
    // undefined value is then dropped here. With the widget at x 300 and a width of 90, the label
    // starts at 210.
    if (!Made(widget)) return;
    wb::draw_text(c, Fl(F(widget, v::x) - KeptWidth(c, G(v::font_main), withBlank)), Fl(y), text);
}
// For fixed labels on the widget's own row. Some callers pass the same text twice, as a trailing
// blank draws nothing.
void LabelBefore(const qf::Ctx& c, const V& widget, const char* text, const char* withBlank) {
    LabelBefore(c, widget, Literal(text), Literal(withBlank), F(widget, v::y));
}

// P is the view picker, whose fields hold the ids of the edit page's widgets. Each label is drawn
// only if its widget was made, so a page that is partly built draws partly.
void EditTexts(const qf::Ctx& c, const V& P) {
    const V E = G(wv::event_height_max), Mid = G(wv::height_mid), T = G(wv::terminology_course);
    const V name = F(P, wv::course_name_id), description = F(P, wv::course_description_id);
    const V nameBlank = MemoJoin(T, Literal(" name: "));
    LabelBefore(c, name, MemoJoin(T, Literal(" name:")), nameBlank, F(name, v::y));
    // Takes its x from the name label, using the same measured width so that both left edges line
    // up, and its y from one row above the description. That is why both widgets must exist.
    if (Made(name) && Made(description))
        wb::draw_text(c, Fl(F(name, v::x) - KeptWidth(c, G(v::font_main), nameBlank)), Fl(F(description, v::y) - E),
                      MemoJoin(T, Literal(" Description: (this will be searchable if the course is published)")));
    LabelBefore(c, F(P, wv::course_weekdays_id), "School days:", "School days: ");
    const V back = F(P, wv::back_on_track_id);
    LabelBefore(c, back, "Days to get back on track: ", "Days to get back on track: ");
    if (Made(back)) {
        // Only 0, 1 and 2 have wordings of their own; 5 gives " (Get back on track in 5 days)".
        // The blank each note begins with is its gap from the widget, since it is drawn right at
        // the widget's right edge.
        const V n = F(back, wv::number);
        V note;
        if (n == V(0))
            note = Literal(" (Don't get back on track)");
        else if (n == V(1))
            note = Literal(" (Get back on track today)");
        else if (n == V(2))
            note = Literal(" (Get back on track by tomorrow)");
        else
            note = Cat(V(" (Get back on track in "), wb::string(c, n), " days)");
        wb::draw_text(c, Fl(F(back, v::x) + F(back, wv::w)), Fl(F(back, v::y)), note);
    }
    const V manual = F(P, wv::toggle_schedule_manual_id);
    if (Made(manual))
        LabelBefore(c, manual, Literal("Scheduling method: "), Literal("Scheduling method: "),
                    F(manual, v::y) + (Mid - E) / V(2));
    // When the editor does not exist the type is undefined and matches neither branch, so no label
    // is drawn for the start date.
    const V type = F(F(P, wv::course_editor_id), wv::schedule_type), start = F(P, wv::course_start_id);
    if (type == V("automatic")) {
        if (Made(start)) wb::draw_text(c, Fl(F(start, v::x) + F(start, wv::w_min)), Fl(F(start, v::y)), " -");
        LabelBefore(c, start, MemoJoin(T, Literal(" dates:")), MemoJoin(T, Literal(" dates: ")), F(start, v::y));
    } else if (type == V("manual")) {
        LabelBefore(c, start, MemoJoin(T, Literal(" start:")), MemoJoin(T, Literal(" start: ")), F(start, v::y));
        const V perDay = F(P, wv::course_assignments_per_day_id);
        LabelBefore(c, perDay, "Assignments per day: ", "Assignments per day: ");
        // The last day comes from the window's own end_date_text, not from the picker P as the
        // other values here do.
        if (Made(perDay))
            wb::draw_text(c, Fl(F(perDay, v::x) + F(perDay, wv::w) + V(5)), Fl(F(perDay, v::y)),
                          Cat(V("(Last day: "), wb::string(c, M(c, wv::end_date_text)), ")"));
    }
}

// The picker's selection chooses the page: 0 edit, 1 generator, 2 import, 3 share. Without a
// picker, or with another selection, no text is drawn.
void CourseTexts(const qf::Ctx& c) {
    const V P = First(c, ob_view_picker);
    if (!Made(P)) return;
    wb::draw_set_colour(c, G(wv::primary_inverse));
    const V page = F(P, wv::selection);
    if (page == V(0)) {
        // The page shown most: its labels hold the term as it is written.
        EditTexts(c, P);
        return;
    }
    const V E = G(wv::event_height_max), Mid = G(wv::height_mid);
    // Here the term stands inside a sentence, so it is put in lower case, and the import text adds
    // "s" for the plural: "Course" gives "Import courses generously published".
    const V x = M(c, v::x), y = M(c, v::y), t = wb::string_lower(c, G(wv::terminology_course));
    if (page == V(1)) {
        const V gen = First(c, ob_assignment_generator), preview = First(c, ob_assignment_generator_preview);
        if (Made(gen))
            wb::draw_text(c, Fl(F(gen, v::x)), Fl(F(gen, v::y) - E - V(5)),
                          "To add incrementing text right click in a text box and add it using the context menu");
        if (Made(preview))
            wb::draw_text(c, Fl(F(preview, v::x)), Fl(F(preview, v::y) + F(preview, wv::h) + V(5)),
                          Cat(V("# of assignments in "), t, ":"));
    } else if (page == V(2)) {
        wb::draw_text(c, x + V(5), Fl(y + Mid + V(5)), Cat(V("Import "), t, "s generously published by other users:"));
    } else if (page == V(3)) {
        // draw_text does not wrap, so the line breaks written in the text are the only ones it
        // gets.
        wb::draw_text(c, x + V(5), Fl(y + Mid + V(5)),
                      Cat(V("You can share this "), t,
                          " with your students. Sharing can not be undone.\nTo remove it you must go to their account "
                          "and delete the course\nso don't share it before it is a finished product."));
    }
}
} // namespace

namespace app::win {
// Account slot 3 is put in front of "#username", so a slot holding "school1" ends the text with
// "school1#username."; with an empty slot it reads "#username." The draw builds the text anew each
// frame, but the fields below it move only at the next layout pass.
V StudentExplanation(const qf::Ctx& c) {
    return Cat(V("Your student can log in with this email address. A password will also be send to their email when "
                 "their account is created.\nA username can be used instead of an email address. If you do this "
                 "they can login as "),
               wb::string(c, AccountSlot(3)), "#username.");
}

// 202641 shows as 2026.4.1, 20261 as 2026.1 and 2026 as "2026.".
std::string VersionText(const std::string& v) {
    // The size is checked because substr(4) throws on a text shorter than four characters; "12"
    // therefore gives "12." instead. Digits after the fifth stay together, so 2026113 gives
    // "2026.1.13".
    const std::string head = v.substr(0, 4), rest = v.size() > 4 ? v.substr(4) : std::string();
    if (rest.size() > 1) return head + "." + rest.substr(0, 1) + "." + rest.substr(1);
    return head + "." + rest;
}
} // namespace app::win

// Offsets here pair with those in LayOutWindow's functions: a row or margin changed in one has to
// change in the other, or the texts run into the widgets. Kinds without a case draw nothing here.
void app::win::DrawKindTexts(const qf::Ctx& c, Kind kind) {
    const V E = G(wv::event_height_max), Mid = G(wv::height_mid);
    const V x = M(c, v::x), y = M(c, v::y), w = M(c, wv::w);
    switch (kind) {
        case kCourse:
            CourseTexts(c);
            break;
        case kAbout: {
            if (Is(spriteExists(c, kLogoSprite)))
                wb::draw_sprite_stretched(c, kLogoSprite, 0, x + (w - V(256)) / V(2), y + Mid + V(5), 256, 256);
            wb::draw_set_colour(c, G(wv::primary_inverse));
            wb::draw_set_halign(c, 1);
            const std::string version = VersionText(Text(wb::string(c, G(wv::version))));
            wb::draw_text(c, Fl(x + w / V(2)), Fl(y + Mid + V(256) + V(5) + V(3) * E + V(20)),
                          V(("Version " + version).c_str()));
            // Alignment is drawing state that outlasts this call, so it is put back to left, which
            // the other texts count on.
            wb::draw_set_halign(c, 0);
            break;
        }
        case kAddCalendar: {
            wb::draw_set_colour(c, G(wv::primary_inverse));
            const V field = M(c, wv::google_ical_id), list = M(c, wv::calendar_data_viewer_id);
            if (Made(field))
                wb::draw_text(c, Fl(F(field, v::x)), Fl(F(field, v::y) - E),
                              "View your Google Calendar from Tidewell:");
            // The layout puts the search line two rows above the list, so the heading takes the
            // third row.
            if (Made(list))
                wb::draw_text(c, Fl(F(list, v::x)), Fl(F(list, v::y) - V(3) * E),
                              "Add one of our ready to go calendars:");
            break;
        }
        case kAddStudent: {
            wb::draw_set_colour(c, G(wv::primary_inverse));
            // The text starts below the checkbox's row, and its end meets the top of the email
            // field when the checkbox is E high.
            wb::draw_text_ext(c, x + V(5), y + E + Mid + V(10), StudentExplanation(c), -1, w - V(10));
            const V email = M(c, wv::email_id);
            // This note falls in the gap the layout leaves between the email and welcome fields.
            if (Made(email))
                wb::draw_text_ext(c, x + V(5), F(email, v::y) + V(2) * E + V(5), kWelcomeNote, -1, w - V(10));
            break;
        }
        case kCatchUp: {
            wb::draw_set_colour(c, G(wv::primary));
            const V message = G(wv::message_to_get_back_on_track);
            // Starts where the layout pass begins counting the message's height, so the list of
            // rows begins 5 pixels below the height measured there.
            wb::draw_text_ext(c, Fl(x + V(5)), Fl(y + Mid + V(5)), message.kind() == VALUE_STRING ? message : V(""), -1,
                              w - V(10));
            break;
        }
        default:
            break;
    }
}
