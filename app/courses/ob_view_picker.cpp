// The row of view tabs at the top of the main rooms: in the calendar and dashboard rooms it moves
// between those rooms, in the course room between the course's four pages (Edit, Generate,
// Import, Share with Students), whose widgets it builds, tears down and keeps in step with the
// course editor.
//
// Sections:
//   [SECTION] Tabs, room actions and the write-back
//   [SECTION] The pages built and torn down
//   [SECTION] The pages' step
//   [SECTION] Events
#include "app/courses/Pages.h"
#include "app/server/Protocol.h"
#include "app/ui/TextMeasure.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace app;
namespace pv = app::cp::v;

namespace {
// [SECTION] Tabs, room actions and the write-back
const qf::Var* const kEditWidgets[] = {&pv::expand_all_button_id,
                                       &pv::collapse_all_button_id,
                                       &pv::add_item_button_id,
                                       &pv::course_description_id,
                                       &pv::publish_button_id,
                                       &pv::course_name_id,
                                       &pv::toggle_schedule_automatic_id,
                                       &pv::toggle_schedule_manual_id,
                                       &pv::course_start_id,
                                       &pv::course_end_id,
                                       &pv::course_shift_button_id,
                                       &pv::course_assignments_per_day_id,
                                       &pv::course_change_past_id,
                                       &pv::course_delete_button_id,
                                       &pv::course_weekdays_id,
                                       &pv::back_on_track_id};
// Every page's widgets start as none: a page opened first (the Import page of a new course) leaves
// the Edit page's unmade, and the course window's OK reads them.
const qf::Var* const kNoneAtStart[] = {&pv::expand_all_button_id,
                                       &pv::collapse_all_button_id,
                                       &pv::add_item_button_id,
                                       &pv::course_name_id,
                                       &pv::course_description_id,
                                       &pv::publish_button_id,
                                       &pv::course_start_id,
                                       &pv::course_end_id,
                                       &pv::course_shift_button_id,
                                       &pv::course_delete_button_id,
                                       &pv::course_weekdays_id,
                                       &pv::back_on_track_id,
                                       &pv::course_editor_id,
                                       &pv::assignment_generator_id,
                                       &pv::assignment_preview_id,
                                       &pv::assignment_count_id,
                                       &pv::assignment_type_info_id,
                                       &pv::assignment_generate_id,
                                       &pv::import_button_id,
                                       &pv::delete_button_id,
                                       &pv::toggle_schedule_automatic_id,
                                       &pv::toggle_schedule_manual_id,
                                       &pv::course_assignments_per_day_id,
                                       &pv::course_change_past_id};
// The order is the slot order of a store row: start_date goes to slot 0, end_date to slot 1, and
// so on to save in slot 8. WriteBack copies by position, so moving an entry puts values in the
// wrong slots, and a change in the number of entries needs the loop bound of 9 changed with it.
const qf::Var* const kEventFields[] = {&pv::start_date,  &pv::end_date, &pv::start_time, &pv::end_time, &pv::title,
                                       &pv::description, &pv::calendar, &pv::recover,    &pv::save};

// The unit of layout in this code: panel widths, button padding and page offsets are multiples of
// it, so a change to event_height_max rescales the pages together.
V E() {
    return G(pv::event_height_max);
}
V ShownRoom(const qf::Ctx& c) {
    return CurrentRoom(c);
}
V Window(const qf::Ctx& c, const qf::Var& field) {
    return FieldOr(c, ob_window, field, 0);
}
// Decides in Create whether the fourth tab, Share with Students, is added to the menu.
bool Teacher() {
    return !StudentAccount();
}
V Editor(const qf::Ctx& c) {
    return M(c, pv::course_editor_id);
}
// The loop runs on a copy of the context, because qf::With points the context it is given at each
// instance in turn; the caller's own context stays on the picker.
void LayOutWindows(const qf::Ctx& c) {
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_window)); w.next();) bi::event_user(in, 3);
}
// The text is worked out by the script and stored on the window. It is a copy, so code that
// changes something it depends on has to call this again, as StepEdit does after the start date,
// the weekdays or the assignments per day change.
void RefreshEndDate(const qf::Ctx& c) {
    const V text = qf::CallScript(c, &qfl_Script_sc_get_manual_end_date_text_for_ce);
    SetOf(V(ob_window), pv::end_date_text, text);
}
// The open event blocks written back into their store rows before the room is left.
void WriteBack(const qf::Ctx& c, int object, bool skipDayWindowCopies) {
    // Without the persistent store there are no rows to write to, so the blocks are left as they
    // are.
    if (!Exists(c, ob_persistent_events)) return;
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) {
        // The month call asks for this and the day call does not: a block whose object is the day
        // window's own kind is passed over, so its fields do not overwrite the row.
        if (skipDayWindowCopies && qf::BuiltinGet(in, pv::object_index) == V(ob_month_calendar_event_day_window))
            continue;
        V rows = Of(V(ob_persistent_events), pv::calendar_event);
        const V index = cp::Field(SelfId(in), pv::calendar_event_index, -1);
        const double k = Num(index);
        // The test is written as a negated range so that an index that is not a number fails it
        // too. With 3 rows, indexes 0 to 2 pass, while 3 and the default of -1 are passed over.
        // The kind is tested first, so the length is taken only of an array.
        if (rows.kind() != VALUE_ARRAY || !(k >= 0 && k < qf::Length(rows))) continue;
        V row = At(rows, index.i32());
        if (row.kind() != VALUE_ARRAY) continue;
        // The row is changed in place: arrays are shared, so writing to this handle changes the
        // row inside the store and nothing has to be put back into it.
        for (int slot = 0; slot < 9; ++slot) qf::SetIndex(row, slot, M(in, *kEventFields[slot]));
    }
}
// A days value of 0 means "leave the stored number of days alone", which the Students, Year and
// Month tabs use; Week passes 7 and Day passes 1. The target is stored before the room changes, so
// the save that runs in between already sees the new view.
void GoTo(const qf::Ctx& c, int room, int days) {
    SetOf(V(ob_persistent), pv::view_room, room);
    if (days > 0) SetOf(V(ob_persistent), pv::days, days);
    // Runs the picker's own Other 10 event, which stores the side panel rows and the open event
    // blocks. It has to come before room_goto, while those blocks still exist.
    bi::event_user(c, 0);
    // The room is read back from the store instead of taken from the argument, so whatever the
    // save left in view_room decides where to go; the argument is the fallback.
    bi::room_goto(c, FieldOr(c, ob_persistent, pv::view_room, room));
}
void Page(const qf::Ctx& c, int page) {
    // Pressing the tab of the page already shown does nothing, so its widgets and what has been
    // typed in them are not rebuilt.
    if (V(M(c, pv::selection)) == V(page)) return;
    // The old page must be remembered before selection is overwritten, because event 1 tears down
    // the page in selection_was and builds the one in selection. Going from Edit to Import leaves
    // 0 in selection_was and 2 in selection.
    M(c, pv::selection_was) = M(c, pv::selection).get();
    M(c, pv::selection) = page;
    bi::event_user(c, 1);
}
// The action of a tab's caption (nothing when its condition is false).
void Act(const qf::Ctx& c, const std::string& caption) {
    const V room = ShownRoom(c);
    const V days = FieldOr(c, ob_persistent, pv::days, 0);
    if (caption == "Students" && room != V(RoomDashboard)) return GoTo(c, RoomDashboard, 0);
    if (caption == "Year" && room != V(RoomYear)) return GoTo(c, RoomYear, 0);
    if (caption == "Month" && room != V(RoomMonth)) return GoTo(c, RoomMonth, 0);
    // Week and Day share one room, so the room alone cannot tell them apart and the stored days
    // are compared too. With 7 days shown, Week does nothing while Day goes to the same room with
    // days set to 1.
    if (caption == "Week" && (room != V(RoomDays) || days != V(7))) return GoTo(c, RoomDays, 7);
    if (caption == "Day" && (room != V(RoomDays) || days != V(1))) return GoTo(c, RoomDays, 1);
    // The position in this list is the page number used by TearDown, by the build event and by the
    // Step switch. It has to match the order in which Create fills the menu, since Draw marks the
    // selected tab by its position there.
    const char* const pages[] = {"Edit", "Generate", "Import", "Share with Students"};
    for (int page = 0; page < 4; ++page)
        if (caption == pages[page]) return Page(c, page);
}
// Measured in the tabs' font, which both callers have set; kept, as the strip is drawn every frame.
V TabWidth(const qf::Ctx& c, const V& font, const V& gap, const V& caption) {
    // The gap belongs to the tab itself, half on each side of the caption, so neighbouring tabs
    // touch and no strip between them is dead to the pointer. A caption 50 wide with a gap of 30
    // gives a tab 80 wide.
    return KeptWidth(c, font, caption) + gap;
}
// For callers that have not read the font and gap already, such as the press handler; Draw reads
// both once and uses the longer form.
V TabWidth(const qf::Ctx& c, const V& caption) {
    return TabWidth(c, G(pv::font_button), M(c, pv::gap), caption);
}
bool OnTab(const qf::Ctx& c, const V& tx, const V& tw) {
    return PointerOver(c, tx, tw, M(c, pv::y), M(c, pv::h));
}

// [SECTION] The pages built and torn down

// The page left: its widgets gone, its unsaved state kept.
void TearDown(const qf::Ctx& c) {
    // On the first build selection_was is still the -1 set in Create, which matches no branch, so
    // nothing is torn down.
    const V was = M(c, pv::selection_was);
    if (was == V(0)) {
        qf::Ctx in = c;
        // The editor's event 4 runs before any of the widgets go. The editor itself is missing
        // from kEditWidgets on purpose: the alarm set below destroys it one step later, while its
        // widgets are dropped at once.
        for (qf::With w(in, V(ob_course_editor)); w.next();) bi::event_user(in, 4);
        SetAlarm(c, 0, 1);
        for (const qf::Var* field : kEditWidgets) cp::Drop(c, M(c, *field));
    } else if (was == V(1)) {
        SetOf(V(ob_persistent), pv::loaded_assignment_generator, "");
        APP_CALL_IN(c, sc_save_assignment_generator, false);
        for (const qf::Var* field : {&pv::expand_all_button_id, &pv::collapse_all_button_id,
                                     &pv::assignment_generator_id, &pv::assignment_preview_id, &pv::assignment_count_id,
                                     &pv::assignment_type_info_id, &pv::assignment_generate_id})
            cp::Drop(c, M(c, *field));
        // Destroyed by object, since the picker keeps no ids of these; the page's other widgets
        // are dropped through the fields that hold them.
        bi::instance_destroy(c, ob_smart_text);
    } else if (was == V(2)) {
        // BuildImport does not store the ids of the viewer and the preview, so both are removed by
        // object name.
        bi::instance_destroy(c, ob_data_viewer);
        bi::instance_destroy(c, ob_course_preview);
        for (const qf::Var* field :
             {&pv::expand_all_button_id, &pv::collapse_all_button_id, &pv::import_button_id, &pv::delete_button_id})
            cp::Drop(c, M(c, *field));
    } else if (was == V(3)) {
        // The panels are collected first and dropped after the loop, so the loop does not destroy
        // the instances it is walking over. Each panel's buttons and info marks go before the
        // panel, because the arrays that name them are read from it.
        std::vector<V> panels;
        qf::Ctx in = c;
        for (qf::With w(in, V(ob_surface_scrollable)); w.next();) panels.push_back(SelfId(in));
        for (const V& panel : panels) {
            const V rows = cp::Field(panel, pv::share_id, qf::NewArray());
            const V infos = cp::Field(panel, pv::share_info_id, qf::NewArray());
            for (int i = 0; i < qf::Length(rows); ++i) {
                cp::Drop(c, At(At(rows, i), 1));
                // The info marks are matched to the rows by position; the length test covers a
                // panel whose info array is shorter than its rows.
                if (i < qf::Length(infos)) cp::Drop(c, At(infos, i));
            }
            cp::Drop(c, panel);
        }
    }
}

// The id is stored in the picker's field as well as returned, so the Step can read the button's
// press and TearDown can drop it later.
V NewButton(const qf::Ctx& c, const qf::Var& field, const V& text) {
    const V button = cp::Make(c, ob_button);
    M(c, field) = button;
    cp::PageButtonStyle(c, button, text);
    return button;
}

void BuildEdit(const qf::Ctx& c) {
    const V e = E(), hm = G(pv::height_mid), accent = G(pv::accent);
    // The editor is made first because the widgets below take their starting values from it:
    // description, name, dates, counters and weekdays.
    const V editor = cp::Make(c, ob_course_editor);
    M(c, pv::course_editor_id) = editor;
    SetOf(editor, pv::w, e * V(12));
    SetOf(editor, pv::item_width, Of(editor, pv::w));
    // Example: with a unit of 30 and a window 800 high, the editor is 360 wide and 800 - 20 - 60 =
    // 720 high.
    SetOf(editor, pv::h, Window(c, pv::h) - V(20) - V(2) * e);
    // The scrollbar is an instance of its own and does not follow the editor's new size by itself,
    // so it is moved to the right edge and given the same height here.
    const V bar = cp::Field(editor, pv::scrollbar_id, -4);
    SetOf(bar, pv::x, Of(editor, pv::x) + Of(editor, pv::w));
    SetOf(bar, pv::h, Of(editor, pv::h));
    NewButton(c, pv::add_item_button_id, "Insert assignment");
    const V description = cp::Make(c, ob_text_multiline);
    M(c, pv::course_description_id) = description;
    SetOf(description, pv::w, 200);
    SetOf(description, pv::text, Of(editor, pv::course_description));
    SetOf(description, pv::text_initial, "Add course description");
    SetOf(description, pv::color_accent, accent);
    // Raised by hand so that the first StepEdit treats the text as changed: it wraps the loaded
    // description, sets the field's height from its lines and lays out the windows.
    SetOf(description, pv::change, true);
    const V publish = cp::Make(c, ob_button);
    M(c, pv::publish_button_id) = publish;
    SetOf(publish, pv::h, hm);
    SetOf(publish, pv::outline, accent);
    SetOf(publish, pv::color, G(pv::primary));
    SetOf(publish, pv::color_background, accent);
    const V name = cp::Make(c, ob_text_line);
    M(c, pv::course_name_id) = name;
    SetOf(name, pv::w, 200);
    SetOf(name, pv::text_actual, Of(editor, pv::course_name));
    SetOf(name, pv::text_initial, "Add course name");
    SetOf(name, pv::color_accent, accent);
    const V right = V(M(c, pv::x)) + V(M(c, pv::w));
    for (const auto& [field, text] :
         {std::pair<const qf::Var*, const char*>{&pv::toggle_schedule_automatic_id, "Automatic"},
          {&pv::toggle_schedule_manual_id, "Manual"}}) {
        const V toggle = bi::instance_create_layer(c, right, M(c, pv::y), "la_10", ob_button);
        M(c, *field) = toggle;
        SetOf(toggle, pv::text, text);
        SetOf(toggle, pv::w, cp::ButtonTextWidth(c, text) + V(2) * e);
        SetOf(toggle, pv::h, hm);
        SetOf(toggle, pv::color, accent);
        SetOf(toggle, pv::font, G(pv::font_button));
    }
    for (const auto& [field, date] :
         {std::pair<const qf::Var*, const qf::Var*>{&pv::course_start_id, &pv::course_start},
          {&pv::course_end_id, &pv::course_end}}) {
        const V picker = cp::Make(c, ob_date_picker);
        M(c, *field) = picker;
        SetOf(picker, pv::date, Of(editor, *date));
        SetOf(picker, pv::color_accent, accent);
    }
    NewButton(c, pv::course_shift_button_id, "Shift all dates");
    const V perDay = cp::Make(c, ob_counter);
    M(c, pv::course_assignments_per_day_id) = perDay;
    SetOf(perDay, pv::number, Of(editor, pv::course_assignments_per_day));
    SetOf(perDay, pv::number_min, 1);
    SetOf(perDay, pv::number_max, 10);
    // Raised by hand, so the first StepEdit writes the number back to the editor and refreshes the
    // end date text as if it had been changed.
    SetOf(perDay, pv::change, true);
    SetOf(perDay, pv::w, V(3) * e);
    const V past = cp::Make(c, ob_checkbox);
    M(c, pv::course_change_past_id) = past;
    SetOf(past, pv::text, "Allow changes to modify completed assignments");
    SetOf(past, pv::value, false);
    // string_width measures in the current font, so the font has to be set before the label's
    // width is taken. Two box heights are added to the label for the box and its margin.
    bi::draw_set_font(c, G(pv::font_main));
    SetOf(past, pv::w, bi::string_width(c, Of(past, pv::text)) + V(2) * Of(past, pv::h));
    SetOf(past, pv::color_accent, 255);
    SetOf(past, pv::color, 255);
    const V remove = cp::Make(c, ob_button);
    M(c, pv::course_delete_button_id) = remove;
    SetOf(remove, pv::text, Cat("Delete ", G(pv::terminology_course)));
    SetOf(remove, pv::h, hm);
    SetOf(remove, pv::w, cp::ButtonTextWidth(c, Of(remove, pv::text)) + e);
    SetOf(remove, pv::color, cp::DeleteRed(c));
    const V weekdays = cp::Make(c, ob_checkboxes);
    M(c, pv::course_weekdays_id) = weekdays;
    V boxes = qf::NewArray();
    // The editor stores the days off, while the boxes show the days on, so each value is inverted.
    // A stored true gives an unchecked box; a missing or short array counts as false, which gives
    // a checked one. A box is the triple of checked state, letter and colour.
    const V off = Of(editor, pv::course_weekdays);
    for (int i = 0; i < 7; ++i) {
        V box = qf::NewArray();
        qf::SetIndex(box, 0, V(!Is(off.kind() == VALUE_ARRAY && i < qf::Length(off) ? At(off, i) : V(false))));
        qf::SetIndex(box, 1, At(G(pv::weekday_letter), i));
        qf::SetIndex(box, 2, accent);
        qf::SetIndex(boxes, i, box);
    }
    SetOf(weekdays, pv::boxes, boxes);
    const V back = cp::Make(c, ob_counter);
    M(c, pv::back_on_track_id) = back;
    SetOf(back, pv::number, Of(editor, pv::days_to_get_back_on_track));
    SetOf(back, pv::number_min, 0);
    SetOf(back, pv::number_max, 100);
    SetOf(back, pv::change, true);
    SetOf(back, pv::w, V(3) * e);
    APP_CALL_IN(c, sc_publish_course_button_update);
    // The scheduling mode is applied last because event 2 styles the two mode buttons and wakes or
    // sleeps the date pickers, the shift button and the counter through their fields, so all of
    // these must have been made.
    bi::event_user(c, 2);
    RefreshEndDate(c);
}

void BuildGenerate(const qf::Ctx& c) {
    const V e = E(), hm = G(pv::height_mid), x = M(c, pv::x), y = M(c, pv::y);
    // The offsets from the picker's corner are kept in fields as well as used here, so a widget's
    // place can be worked out again from the picker's position.
    M(c, pv::assignment_generator_id_offset_x) = 10;
    M(c, pv::assignment_generator_id_offset_y) = hm + V(2) * e + V(20);
    const V generator =
        bi::instance_create_layer(c, x + V(M(c, pv::assignment_generator_id_offset_x)),
                                  y + V(M(c, pv::assignment_generator_id_offset_y)), "la_10", ob_assignment_generator);
    M(c, pv::assignment_generator_id) = generator;
    SetOf(generator, pv::w, M(c, pv::assignment_generator_width));
    // Everything above the generator and a margin below it are taken off the window. With a unit
    // of 30, a button height of 40 and a window of 800, the offset is 40 + 60 + 20 = 120 and the
    // height 800 - 120 - 30 - 20 = 630.
    SetOf(generator, pv::h, Window(c, pv::h) - V(M(c, pv::assignment_generator_id_offset_y)) - e - V(20));
    // Each tier past the first takes one unit off the row's width, so that a row in the deepest
    // tier still ends inside the panel: 3 tiers with a unit of 30 make the rows 60 narrower than
    // the generator.
    SetOf(generator, pv::item_width, Of(generator, pv::w) - (Of(generator, pv::tiers) - V(1)) * e);
    SetOf(cp::Field(generator, pv::scrollbar_id, -4), pv::x, Of(generator, pv::x) + Of(generator, pv::w));
    SetOf(cp::Field(generator, pv::scrollbar_id, -4), pv::h, Of(generator, pv::h));
    M(c, pv::assignment_preview_id_offset_x) = V(40) + Of(generator, pv::w) + V(2) * e + V(10);
    M(c, pv::assignment_preview_id_offset_y) = V(M(c, pv::assignment_generator_id_offset_y)) + hm + V(5);
    const V preview = bi::instance_create_layer(c, x + V(M(c, pv::assignment_preview_id_offset_x)),
                                                y + V(M(c, pv::assignment_preview_id_offset_y)), "la_10",
                                                ob_assignment_generator_preview);
    M(c, pv::assignment_preview_id) = preview;
    SetOf(preview, pv::w, M(c, pv::assignment_preview_width));
    // The preview starts lower than the generator, and its height is cut by that difference so
    // both end on the same line. A generator at 100 with height 630 and a preview at 145 give a
    // height of 585, and both end at 730.
    SetOf(preview, pv::h, Of(generator, pv::h) - (Of(preview, pv::y) - Of(generator, pv::y)));
    SetOf(cp::Field(preview, pv::scrollbar_id, -4), pv::x, Of(preview, pv::x) + Of(preview, pv::w));
    SetOf(cp::Field(preview, pv::scrollbar_id, -4), pv::h, Of(preview, pv::h));
    // The label's width places the counter to its right, so the font must be set before
    // string_width measures it.
    bi::draw_set_font(c, G(pv::font_main));
    M(c, pv::assignment_count_id_offset_x) =
        V(M(c, pv::assignment_preview_id_offset_x)) + bi::string_width(c, "# of assignments:") + V(10);
    M(c, pv::assignment_count_id_offset_y) = hm + e + V(15);
    const V count = bi::instance_create_layer(c, x + V(M(c, pv::assignment_count_id_offset_x)),
                                              y + V(M(c, pv::assignment_count_id_offset_y)), "la_10", ob_counter);
    M(c, pv::assignment_count_id) = count;
    SetOf(count, pv::number, 20);
    SetOf(count, pv::number_min, 1);
    SetOf(count, pv::number_max, 1000);
    SetOf(count, pv::color_accent, G(pv::accent));
    M(c, pv::assignment_type_info_id_offset_x) = 10;
    M(c, pv::assignment_type_info_id_offset_y) = hm + V(5);
    const V info = bi::instance_create_layer(c, x + V(M(c, pv::assignment_type_info_id_offset_x)),
                                             y + V(M(c, pv::assignment_type_info_id_offset_y)), "la_11", ob_info);
    M(c, pv::assignment_type_info_id) = info;
    SetOf(info, pv::draw_to_surface, generator);
    SetOf(info, pv::description,
          "Types give unique characteristics to different kinds of assignments such as exercises, quizzes, labs, "
          "reviews, tests, etc.");
    SetOf(info, pv::color, G(pv::primary));
    NewButton(c, pv::assignment_generate_id, Cat("Generate ", G(pv::terminology_course)));
    // Loading comes last, when the generator, the preview and the counter exist and are reachable
    // through the picker's fields. It is the counterpart of the save made in TearDown when the
    // page is left.
    APP_CALL_IN(c, sc_load_assignment_generator);
}

void BuildImport(const qf::Ctx& c) {
    cp::Make(c, ob_data_viewer);
    cp::Make(c, ob_course_preview);
    // The library is asked for after the viewer and the preview are made, so both exist before any
    // answer can arrive.
    Post(c, kPathLibrary, Body_get_library(c));
    const V term = bi::string_lower(c, G(pv::terminology_course));
    NewButton(c, pv::import_button_id, Cat("Import ", term));
    const V remove = cp::Make(c, ob_button);
    M(c, pv::delete_button_id) = remove;
    SetOf(remove, pv::text, Cat("Delete ", term));
    SetOf(remove, pv::h, G(pv::height_mid));
    SetOf(remove, pv::w, cp::ButtonTextWidth(c, Of(remove, pv::text)) + E());
    SetOf(remove, pv::outline, G(pv::accent));
    SetOf(remove, pv::color, cp::DeleteRed(c));
    // The button starts switched off on every build of the page.
    SetOf(remove, pv::disabled, true);
}

void BuildShare(const qf::Ctx& c) {
    cp::Make(c, ob_surface_scrollable);
    const V e = E();
    const V course = FieldOr(c, ob_persistent, pv::course_id, -4);
    // The course's file name, which is what each student's list of courses holds; the search below
    // compares the entries with this text.
    const V file = Cat(cp::Field(course, pv::unique_id, ""), ".course");
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_surface_scrollable)); w.next();) {
        const V panel = SelfId(in);
        M(in, pv::header_visible) = false;
        M(in, pv::version) = "sharewithstudents";
        M(in, pv::w) = Window(c, pv::w) - V(20);
        M(in, pv::h) = Window(c, pv::h) - V(20) - V(2) * e;
        V infos = qf::NewArray();
        // One info mark per student, not yet tied to any of them. They are handed out by position
        // after the rows are sorted, so mark i belongs to row i on the screen.
        const int students = bi::instance_number(in, ob_student).i32();
        for (int i = 0; i < students; ++i) {
            const V info = cp::Make(in, ob_info);
            qf::SetIndex(infos, i, info);
            SetOf(info, pv::draw_to_surface, panel);
        }
        std::vector<V> rows;
        // A second context for the inner loop, so that `in` stays on the panel while the students
        // are walked; the panel's own fields are written through it afterwards.
        qf::Ctx st = in;
        for (qf::With sw(st, V(ob_student)); sw.next();) {
            // A row holds the student in slot 0, the button in slot 1 and the sharing status in
            // slot 2. StepShare, TearDown and the code below read it by these positions.
            V row = qf::NewArray();
            qf::SetIndex(row, 0, SelfId(st));
            qf::SetIndex(row, 1, cp::Make(st, ob_button));
            const V courses = M(st, pv::courses);
            for (int k = 0; courses.kind() == VALUE_ARRAY && k < qf::Length(courses); ++k) {
                if (At(courses, k) != file) continue;
                const V mine = Cat(At(At(G(pv::accounts), 0), 3), G(pv::slash), file);
                const V theirs = Cat(M(st, pv::username), G(pv::slash), At(courses, k));
                // Slot 2 first takes the raw result of comparing the two copies: an empty text is
                // later shown as "Shared", anything else as "Shared but modified". Only the first
                // matching entry is compared.
                qf::SetIndex(row, 2, APP_CALL_IN(st, sc_courses_are_identical, mine, theirs));
                break;
            }
            // A length of 2 means the search found no match, since finding one writes slot 2. This
            // also covers a student whose courses field is not an array.
            if (qf::Length(row) == 2) qf::SetIndex(row, 2, "Not shared");
            rows.push_back(row);
        }
        bi::draw_set_font(in, G(pv::font_main));
        // The sort is stable, so students with the same order value keep the order in which they
        // were met; a student without one counts as 0.
        std::stable_sort(rows.begin(), rows.end(), [](const V& a, const V& b) {
            return Num(cp::Field(At(a, 0), pv::order, 0)) < Num(cp::Field(At(b, 0), pv::order, 0));
        });
        V share = qf::NewArray();
        V widest = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            V row = rows[i];
            const V info = At(infos, static_cast<int>(i));
            const V status = At(row, 2);
            // The info mark gets the raw result before slot 2 is replaced by the short caption, so
            // the detail of a modified copy is still there to read.
            SetOf(info, pv::description, status);
            const V shown = status == V("Not shared") ? status
                            : status == V("")         ? V("Shared")
                                                      : V("Shared but modified");
            qf::SetIndex(row, 2, shown);
            widest = bi::max(in, widest, bi::string_width(in, shown));
            // The mark is of use only for a modified copy, so it is switched off for the other two
            // captions. The button is the opposite case: it is on only for "Not shared".
            SetOf(info, pv::disabled, V(shown == V("Not shared") || shown == V("Shared")));
            const V button = At(row, 1);
            SetOf(button, pv::draw_to_surface, panel);
            SetOf(button, pv::text, "Add to student's account");
            SetOf(button, pv::w, cp::ButtonTextWidth(in, "Add to student's account") + e);
            SetOf(button, pv::h, bi::floor(in, G(pv::height_mid)));
            SetOf(button, pv::outline, G(pv::accent));
            SetOf(button, pv::color, G(pv::primary));
            SetOf(button, pv::color_background, G(pv::accent));
            SetOf(button, pv::disabled, V(shown != V("Not shared")));
            qf::SetIndex(share, static_cast<int>(i), row);
        }
        M(in, pv::share_id) = share;
        M(in, pv::share_info_id) = infos;
        M(in, pv::max_share_width) = widest;
    }
}

// [SECTION] The pages' step

// One of the Step's questions.
V Ask(const qf::Ctx& c, const V& title, const V& text, const char* type) {
    return cp::Question(c, title, text, type, true);
}

void StepEdit(const qf::Ctx& c) {
    const V editor = Editor(c);
    // The widgets' values are written into the editor, so without one the whole step is skipped.
    if (!cp::Kept(editor)) return;
    const V term = bi::string_lower(c, G(pv::terminology_course));
    const V nameField = M(c, pv::course_name_id), descriptionField = M(c, pv::course_description_id);
    if (cp::Take(nameField, pv::change)) SetOf(editor, pv::course_name, cp::Field(nameField, pv::text_actual, ""));
    if (cp::Take(descriptionField, pv::change)) {
        SetOf(editor, pv::course_description, cp::Field(descriptionField, pv::text, ""));
        qf::Ctx in = c;
        for (qf::With w(in, descriptionField); w.next();) {
            // The text is wrapped again at the field's width, then the height is set to the number
            // of lines times the height of one. Three lines in a font 20 high give 60. The windows
            // are laid out afterwards, because the field may have grown or shrunk.
            APP_CALL_IN(in, sc_text_multiline, M(in, pv::text).get(), M(in, pv::w).get(), true);
            M(in, pv::h) = bi::string_height(in, "M") * APP_CALL_IN(in, sc_array_length, M(in, pv::line).get());
        }
        LayOutWindows(c);
    }
    if (cp::Take(M(c, pv::toggle_schedule_automatic_id), pv::pressed)) {
        // The mode is written before event 2 runs, because that event reads it back from the
        // editor to choose which widgets to switch on.
        SetOf(editor, pv::schedule_type, "automatic");
        bi::event_user(c, 2);
    }
    if (cp::Take(M(c, pv::toggle_schedule_manual_id), pv::pressed)) {
        SetOf(editor, pv::schedule_type, "manual");
        bi::event_user(c, 2);
        RefreshEndDate(c);
    }
    const V list = Of(editor, pv::list);
    // The due date is in slot 3 of an item; a short item or a value of -1 has none. The caller
    // passes the value to use then: infinity when taking a minimum and minus infinity when taking
    // a maximum, so an undated item does not affect the result.
    auto due = [&](int i, double none) {
        const V item = At(list, i);
        const V d = item.kind() == VALUE_ARRAY && qf::Length(item) > 3 ? At(item, 3) : V(-1);
        return d == V(-1) ? V(none) : d;
    };
    const V start = M(c, pv::course_start_id), end = M(c, pv::course_end_id);
    // The limit is worked out when the list is opened, so it follows the current due dates without
    // a scan at every step. The start may not pass the earliest due date nor, in automatic mode,
    // the day before the end: an end of 100 and dues of 90 and 95 give 90, and no dues give 99.
    if (cp::Take(start, pv::dropdown_changed_to_down)) {
        if (Of(editor, pv::schedule_type) == V("automatic")) {
            V max = Of(editor, pv::course_end) - V(1);
            for (int i = 0; i < qf::Length(list); ++i) max = bi::min(c, max, due(i, INFINITY));
            SetOf(start, pv::date_max, max);
        } else {
            V m = V(INFINITY);
            for (int i = 0; i < qf::Length(list); ++i) m = bi::min(c, m, due(i, INFINITY));
            // Outside automatic mode the end date sets no bound, so a course with no due dates
            // leaves the minimum infinite; -1 is stored then in place of infinity.
            SetOf(start, pv::date_max, std::isinf(Num(m)) ? V(-1) : m);
        }
    }
    if (cp::Take(end, pv::dropdown_changed_to_down)) {
        // The end must be at least one day after the start and not before the latest due date. A
        // start of 10 and a latest due date of 40 give 40; with no due dates the limit is 11.
        V min = Of(editor, pv::course_start) + V(1);
        for (int i = 0; i < qf::Length(list); ++i) min = bi::max(c, min, due(i, -INFINITY));
        SetOf(end, pv::date_min, min);
    }
    qf::Ctx in = c;
    if (cp::Take(start, pv::change)) {
        SetOf(editor, pv::course_start, cp::Field(start, pv::date, 0));
        // The editor's event 3 runs after the new date is stored, so it works with the new value;
        // the end date text is refreshed after that.
        for (qf::With w(in, editor); w.next();) bi::event_user(in, 3);
        RefreshEndDate(c);
    }
    if (cp::Take(end, pv::change)) {
        SetOf(editor, pv::course_end, cp::Field(end, pv::date, 0));
        for (qf::With w(in, editor); w.next();) bi::event_user(in, 3);
    }
    const V perDay = M(c, pv::course_assignments_per_day_id);
    if (cp::Take(perDay, pv::change)) {
        SetOf(editor, pv::course_assignments_per_day, cp::Field(perDay, pv::number, 1));
        RefreshEndDate(c);
    }
    const V weekdays = M(c, pv::course_weekdays_id);
    // Here change holds the index of the box that was toggled, not a flag. Box 0 is a valid index,
    // so "nothing changed" is -1, and the field is put back to -1 once handled.
    const V toggled = cp::Field(weekdays, pv::change, -1);
    if (cp::Kept(weekdays) && toggled >= V(0)) {
        const int d = toggled.i32();
        V boxes = cp::Field(weekdays, pv::boxes, qf::NewArray());
        V off = Of(editor, pv::course_weekdays);
        if (d < qf::Length(boxes)) qf::SetIndex(off, d, V(!Is(At(At(boxes, d), 0))));
        SetOf(weekdays, pv::change, -1);
        bool any = false;
        for (int i = 0; i < 7 && i < qf::Length(boxes); ++i) any = any || Is(At(At(boxes, i), 0));
        // At least one weekday must stay on. If unchecking box 4 leaves none checked, box 1 is
        // checked again and its day-off entry set to false; update is raised because that box
        // changed without being pressed. The array is stored in the editor only after this
        // correction.
        if (!any && qf::Length(boxes) > 1) {
            V monday = At(boxes, 1);
            qf::SetIndex(monday, 0, true);
            qf::SetIndex(off, 1, false);
            SetOf(weekdays, pv::update, true);
        }
        SetOf(editor, pv::course_weekdays, off);
        RefreshEndDate(c);
    }
    const V back = M(c, pv::back_on_track_id);
    if (cp::Take(back, pv::change)) {
        SetOf(editor, pv::days_to_get_back_on_track, cp::Field(back, pv::number, 0));
        RefreshEndDate(c);
    }
    if (cp::Take(M(c, pv::course_shift_button_id), pv::pressed)) {
        // The dialog and its text field refer to each other: the dialog keeps the field's id, and
        // the field draws on the dialog's surface. Nothing is shifted here; the type
        // "shift_course" tells which question was asked.
        const V dialog = cp::Make(c, ob_window_question, "la_11");
        SetOf(dialog, pv::w, E() * V(22));
        SetOf(dialog, pv::title, "Shift all dates");
        SetOf(dialog, pv::text,
              Cat("How many days would you like to shift the ", term,
                  " (including due dates)? Negative numbers shift it back in time."));
        SetOf(dialog, pv::type, "shift_course");
        const V field = cp::Make(c, ob_text_line, "la_11");
        SetOf(dialog, pv::shift_amount_id, field);
        SetOf(field, pv::draw_to_surface, dialog);
        SetOf(field, pv::color_accent, G(pv::accent));
        // Four characters leave room for a minus sign and the three digits of the largest amount,
        // as in -999.
        SetOf(field, pv::maximum_characters, 4);
        SetOf(field, pv::type, "all");
        SetOf(field, pv::type_specific, "negative_digits");
        SetOf(field, pv::select_all_on_active, true);
        SetOf(field, pv::text_initial, "Days");
        SetOf(field, pv::w, bi::floor(c, E() * V(2.5)));
        SetOf(field, pv::text_actual, "");
        SetOf(field, pv::digits_max, 999);
        SetOf(field, pv::active, true);
        // The dialog's event 1 runs last, when its size, texts and field are all set.
        for (qf::With w(in, dialog); w.next();) bi::event_user(in, 1);
    }
    if (cp::Take(M(c, pv::course_delete_button_id), pv::pressed))
        Ask(c, Cat("Delete ", term),
            Cat("Are you sure you want to delete this ", term, "? This action can not be undone."), "delete_course");
}

void StepGenerate(const qf::Ctx& c) {
    const V count = M(c, pv::assignment_count_id);
    if (cp::Take(count, pv::change)) {
        const V preview = M(c, pv::assignment_preview_id);
        // The count is written before the preview's event 0 runs, so that event sees the new
        // number.
        SetOf(preview, pv::item_count, cp::Field(count, pv::number, 0));
        qf::Ctx in = c;
        for (qf::With w(in, preview); w.next();) bi::event_user(in, 0);
    }
    if (cp::Take(M(c, pv::assignment_generate_id), pv::pressed)) {
        // Generating replaces the course's assignments, so the question is asked only when there
        // are some to lose; an empty course is filled at once. The type passed with the question
        // names the action it stands for.
        if (APP_CALL_IN(c, sc_array_length, FieldOr(c, ob_persistent, pv::course_content, 0)) > V(0))
            Ask(c, "Generate assignments",
                "Are you sure you want to generate new assignments? This will replace your current list of "
                "assignments.",
                "generate_assignments");
        else
            APP_CALL_IN(c, sc_button_generate_assignmnets);
    }
}

void StepImport(const qf::Ctx& c) {
    const V term = G(pv::terminology_course), lower = bi::string_lower(c, term);
    if (cp::Take(M(c, pv::delete_button_id), pv::pressed))
        Ask(c, Cat("Remove published ", lower),
            Cat("Are you sure you want to remove public access to this ", lower,
                "? No one will be able to find it any more. This action can not be undone."),
            nullptr);
    if (cp::Take(M(c, pv::import_button_id), pv::pressed)) {
        const V package = FieldOr(c, ob_course_preview, pv::list, 0);
        // With no package in the preview there is nothing to import, so the press ends here,
        // before any question is asked.
        if (package == V(0)) return;
        if (APP_CALL_IN(c, sc_array_length, FieldOr(c, ob_persistent, pv::course_content, 0)) > V(0))
            Ask(c, Cat("Import ", term),
                "Are you sure you want to import this course? This will replace your current list of assignments.",
                "import_course");
        else
            APP_CALL_IN(c, sc_button_import_course);
    }
}

void StepShare(const qf::Ctx& c) {
    if (!Exists(c, ob_surface_scrollable)) return;
    const V panel = Of(V(ob_surface_scrollable), pv::id);
    const V share = cp::Field(panel, pv::share_id, qf::NewArray());
    for (int i = 0; i < qf::Length(share); ++i) {
        V row = At(share, i);
        const V button = At(row, 1);
        // At most one press is handled per step, since the function returns after the first one it
        // finds.
        if (!cp::Take(button, pv::pressed)) continue;
        const V course = FieldOr(c, ob_persistent, pv::course_id, -4);
        const V file = Cat(cp::Field(course, pv::unique_id, ""), ".course");
        APP_CALL_IN(c, sc_push_course_to_student, file, At(row, 0));
        // The row is updated in place, so the page shows the new status without being rebuilt, and
        // the button is switched off so the same course is not pushed twice from this row.
        qf::SetIndex(row, 2, "Shared");
        SetOf(button, pv::disabled, true);
        // The file name is also added to the student's own list, because BuildShare searches that
        // list when the page is opened again. A list of 2 courses gets it at index 2; a value that
        // is not an array is replaced by a new one first.
        V courses = cp::Field(At(row, 0), pv::courses, qf::NewArray());
        if (courses.kind() != VALUE_ARRAY) courses = qf::NewArray();
        qf::SetIndex(courses, qf::Length(courses), file);
        SetOf(At(row, 0), pv::courses, courses);
        bi::draw_set_font(c, G(pv::font_main));
        // The width only grows here: the new caption is measured against the widest so far, and
        // the other rows are not measured again.
        SetOf(panel, pv::max_share_width,
              bi::max(c, cp::Field(panel, pv::max_share_width, 0), bi::string_width(c, At(row, 2))));
        SetOf(panel, pv::update, true);
        return;
    }
}
} // namespace

// [SECTION] Events

QF_EVENT(ob_view_picker, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, pv::selection) = 0;
    // No page has been built yet; -1 matches no branch of TearDown, so the first build removes
    // nothing.
    M(s, pv::selection_was) = -1;
    M(s, pv::h_visual) = 7;
    M(s, pv::expand_all_import_preview) = false;
    for (const qf::Var* field : kNoneAtStart) M(s, *field) = -4;
    // In the other rooms the menu comes from the calendar script, and none of the course pages'
    // fields or widgets are set up.
    if (ShownRoom(s) != V(RoomCourse)) {
        APP_CALL(sc_calendar_menu_setup);
        return;
    }
    // A new course opens on the Import page. This must be set before event 1 below, which builds
    // whichever page is selected.
    if (Is(FieldOr(s, ob_persistent, pv::new_course, false))) M(s, pv::selection) = 2;
    V menu = qf::NewArray();
    int n = 0;
    for (const char* tab : {"Edit", "Generate", "Import"}) qf::SetIndex(menu, n++, tab);
    // Added last, so the numbers of the first three pages are the same with and without it.
    if (Teacher()) qf::SetIndex(menu, n++, "Share with Students");
    M(s, pv::menu) = menu;
    const V e = E();
    M(s, pv::h) = G(pv::height_mid);
    M(s, pv::gap) = e;
    // Only the gaps between the captions are counted here, 3 for 4 tabs; the loop at the end adds
    // the width of each caption.
    M(s, pv::w) = e * V(n - 1);
    M(s, pv::assignment_generator_width) =
        bi::string_width(s, "Type 8 name:") + (G(pv::default_tiers) - V(1)) * e + V(300);
    M(s, pv::assignment_preview_width) = e * V(15) + (G(pv::default_tiers) - V(1)) * e;
    M(s, pv::blurb_1) = "'$n' will be replaced with sequential numbers in its type";
    M(s, pv::blurb_2) = "Drag assignments horizontally to change their type and vertically to change their order";
    bi::event_user(s, 1);
    // Set after the first page is built, because building the Edit page leaves the main font set
    // and the captions must be measured in the button font.
    bi::draw_set_font(s, G(pv::font_button));
    for (int i = 0; i < n; ++i) M(s, pv::w) = V(M(s, pv::w)) + bi::string_width(s, At(menu, i));
    bi::draw_set_font(s, G(pv::font_main));
}

// The Edit page left: its course editor goes one step after it kept its course.
QF_EVENT(ob_view_picker, Alarm, 0) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s, ob_course_editor);
}

QF_EVENT(ob_view_picker, Step, 0) {
    qf::Event s(__func__, self, other);
    if (ShownRoom(s) != V(RoomCourse)) return;
    switch (M(s, pv::selection).get().i32()) {
        case 0:
            return StepEdit(s);
        case 1:
            return StepGenerate(s);
        case 2:
            return StepImport(s);
        case 3:
            return StepShare(s);
        default:
            return;
    }
}

// A press on a tab: the first tab hit acts.
QF_EVENT(ob_view_picker, Mouse, 53) {
    qf::Event s(__func__, self, other);
    // While a dialog is open the tabs do not react, so the page or room cannot be changed
    // underneath it.
    if (DialogOpen(s)) return;
    bi::draw_set_font(s, G(pv::font_button));
    V tx = M(s, pv::x);
    const V menu = M(s, pv::menu);
    for (int i = 0; menu.kind() == VALUE_ARRAY && i < qf::Length(menu); ++i) {
        const V caption = At(menu, i);
        const V tw = TabWidth(s, caption);
        if (OnTab(s, tx, tw)) {
            // The loop is left with break instead of a return, so the main font is put back below
            // whether or not a tab was hit.
            Act(s, Text(caption));
            break;
        }
        // The tabs are walked with the same widths as in Draw, so the area that reacts is the area
        // drawn.
        tx = tx + tw;
    }
    bi::draw_set_font(s, G(pv::font_main));
}

// Before the room is left: the view saved, a calendar view's side panel rows stored and the open
// event blocks written back.
QF_EVENT(ob_view_picker, Other, 10) {
    qf::Event s(__func__, self, other);
    APP_CALL(sc_save_view);
    SaveCalendarPanelRows(s);
    WriteBack(s, ob_day_calendar_event, false);
    WriteBack(s, ob_month_calendar_event, true);
}

// The page in `selection` built in place of the one in `selection_was`.
QF_EVENT(ob_view_picker, Other, 11) {
    qf::Event s(__func__, self, other);
    // The old page must go first. The pages share fields, such as the Expand All and Collapse All
    // buttons; building first would overwrite the old ids, and the teardown would then drop the
    // new buttons and leave the old ones behind.
    TearDown(s);
    const V page = M(s, pv::selection);
    // The Share page has no use for these two buttons and gets neither.
    if (page == V(0) || page == V(1) || page == V(2)) {
        NewButton(s, pv::expand_all_button_id, "Expand All");
        NewButton(s, pv::collapse_all_button_id, "Collapse All");
    }
    if (page == V(0))
        BuildEdit(s);
    else if (page == V(1))
        BuildGenerate(s);
    else if (page == V(2))
        BuildImport(s);
    else if (page == V(3))
        BuildShare(s);
    // The windows are laid out after the page's widgets are made, so the layout can take them into
    // account.
    LayOutWindows(s);
}

// The scheduling mode: the two mode buttons styled, the widgets of the other modes switched off.
QF_EVENT(ob_view_picker, Other, 12) {
    qf::Event s(__func__, self, other);
    // Without an editor the mode reads as an empty text, which matches none of the branches below,
    // so the event ends without touching a widget.
    const V type = cp::Field(Editor(s), pv::schedule_type, "");
    const V automatic = M(s, pv::toggle_schedule_automatic_id), manual = M(s, pv::toggle_schedule_manual_id);
    auto style = [&](const V& button, bool selected) {
        SetOf(button, pv::color, selected ? G(pv::accent) : G(pv::primary));
        SetOf(button, pv::outline, selected ? V(-1) : G(pv::accent));
        SetOf(button, pv::color_background, selected ? V(-1) : G(pv::accent));
    };
    // The positions match `switched` below: start, end, shift button, assignments per day.
    // Automatic mode turns on the first three, manual mode the start and the assignments per day,
    // and advanced mode none.
    bool on[4];
    if (type == V("automatic")) {
        style(automatic, true), style(manual, false);
        on[0] = on[1] = on[2] = true, on[3] = false;
    } else if (type == V("manual")) {
        style(manual, true), style(automatic, false);
        on[0] = on[3] = true, on[1] = on[2] = false;
    } else if (type == V("advanced")) {
        style(automatic, false), style(manual, false);
        on[0] = on[1] = on[2] = on[3] = false;
    } else {
        return;
    }
    M(s, pv::update) = true;
    const qf::Var* const switched[] = {&pv::course_start_id, &pv::course_end_id, &pv::course_shift_button_id,
                                       &pv::course_assignments_per_day_id};
    for (int k = 0; k < 4; ++k) {
        if (on[k])
            cp::Wake(s, M(s, *switched[k]));
        else
            cp::Sleep(s, M(s, *switched[k]));
    }
    LayOutWindows(s);
}

// The tab strip: the selected tab filled in the accent, a hovered one lightly.
QF_EVENT(ob_view_picker, Draw, 73) {
    qf::Event s(__func__, self, other);
    bi::draw_set_halign(s, 0);
    bi::draw_set_valign(s, 1);
    // The strip's fields and the theme are read once: nothing the loop does writes them.
    const V font = G(pv::font_button), inverse = G(pv::primary_inverse), accent = G(pv::accent);
    bi::draw_set_font(s, font);
    const V room = ShownRoom(s), menu = M(s, pv::menu), y = M(s, pv::y), h = M(s, pv::h), gap = M(s, pv::gap);
    // The selected tab follows the days actually shown by ob_days, not the stored setting. The
    // fallback of -1 equals neither 1 nor 7, so neither Day nor Week is marked without it.
    const V shownDays = FieldOr(s, ob_days, pv::days, -1);
    // The pointer is read once for every tab it is tested against.
    const V mx = MouseX(s), my = MouseY(s);
    V tx = M(s, pv::x), textY; // the captions' line, the same for every tab
    for (int i = 0; menu.kind() == VALUE_ARRAY && i < qf::Length(menu); ++i) {
        const V caption = At(menu, i);
        // Compared in place, with no copy of each caption at every Draw.
        const char* text = caption.kind() == VALUE_STRING ? caption.text() : "";
        auto is = [text](const char* name) { return std::strcmp(text, name) == 0; };
        const V tw = TabWidth(s, font, gap, caption);
        const bool selected = (is("Day") && room == V(RoomDays) && shownDays == V(1)) ||
                              (is("Week") && room == V(RoomDays) && shownDays == V(7)) ||
                              (is("Month") && room == V(RoomMonth)) || (is("Year") && room == V(RoomYear)) ||
                              (is("Students") && room == V(RoomDashboard)) ||
                              (room == V(RoomCourse) && V(M(s, pv::selection)) == V(i));
        V colour = inverse;
        if (selected) {
            bi::draw_set_colour(s, accent);
            bi::draw_rectangle(s, tx, y, tx + tw, y + h, false);
            // The caption lies on the accent here, so its colour is derived from the accent
            // instead of the usual inverse colour.
            colour = qf::CallScript(s, &qfl_Script_sc_text_color, accent);
        } else if (PointIn(mx, my, tx, y, tw, h)) {
            bi::draw_set_colour(s, accent);
            bi::draw_set_alpha(s, G(pv::alpha_highlight));
            bi::draw_rectangle(s, tx, y, tx + tw, y + h, false);
            // The opacity is put back before the caption is drawn; otherwise the text and
            // everything drawn after it would be faint as well.
            bi::draw_set_alpha(s, 1);
        }
        bi::draw_set_colour(s, colour);
        // The text is aligned to its middle, so this is the centre line of the strip, rounded down
        // to a whole pixel: a top of 10 and a height of 35 give 27. It is worked out on the first
        // tab and reused for the rest.
        if (i == 0) textY = FloorOf(s, y + h / V(2));
        bi::draw_text(s, FloorOf(s, tx + gap / V(2)), textY, caption);
        tx = tx + tw;
    }
    // The vertical alignment and the font are shared drawing state, so both are put back for
    // whatever is drawn next; the horizontal alignment was set to 0 at the start and stays so.
    bi::draw_set_valign(s, 0);
    bi::draw_set_font(s, G(pv::font_main));
}
