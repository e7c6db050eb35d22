// The table of a list the server sends: the shared course library on a course's Import page, or
// the public calendars on the settings window's page. A header of sortable columns above rows
// that are searched, sorted, scrolled and clicked; "Loading..." until the list has come. A click
// on a course asks the server for its package and tells the imported course preview its id.
//
// The list is other people's data: a reply of the wrong shape gives no rows or empty cells, and
// only course ids of the form the server gives its files are ever sent back in a request.
#include "app/dashboard/Generator.h"

#include "app/server/Protocol.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

using namespace app;
namespace gv = app::gen::v;
namespace gb = app::gen::bi;
using gen::E;

namespace gen_viewer {
constexpr int kSpinner = 14, kSortArrow = 21;
// Counts the lists built into the library grid.
qf::Var builtVar{"library_build"};

bool InRoom(const qf::Ctx& c, int room) {
    return CurrentRoom(c) == V(room);
}
V Library(const qf::Ctx& c) {
    return M(c, gv::ds_grid_library);
}
bool Loaded(const qf::Ctx& c) {
    return Library(c) != V(-1);
}
// The grid column that keys a row: the calendar's file in the public-calendar room, else the
// course id.
int KeyColumn(const qf::Ctx& c) {
    return InRoom(c, RoomAddCalendars) ? 2 : 3;
}
V AsText(const qf::Ctx& c, const V& value) {
    return value.kind() == VALUE_STRING ? value : gb::string(c, value);
}
// A course id the library may be asked about: it names a course file as the server names them,
// and it holds nothing that would start, end or change a field of the request it goes into.
bool RequestableId(const V& id) {
    if (id.kind() != VALUE_STRING) return false;
    const std::string text = Text(id);
    if (text.find(".course") == std::string::npos) return false;
    for (unsigned char ch : text)
        if (ch < 0x20 || ch == 0x7f || ch == '&' || ch == '=' || ch == '+' || ch == '%' || ch == '#' || ch == ' ')
            return false;
    return true;
}
// A text value of an entry map, or "" when the entry is no map or lacks the key.
V EntryText(const qf::Ctx& c, const V& entry, bool isMap, const char* key) {
    if (!isMap) return "";
    const V value = gb::ds_map_find_value(c, entry, key);
    if (value.undefined()) return "";
    return AsText(c, value);
}
V Unescaped(const qf::Ctx& c, const V& text) {
    return APP_CALL_IN(c, sc_safe_for_server_reverse, text);
}
// The reply decoded and its entry list read into a new grid of `width` columns by `fill`; the
// previous grid and the decoded reply are destroyed. A first value that is no list gives no rows.
// The shown rows are emptied until the next search pass lays the new list out: a click before it
// would otherwise read a row of the list before, or past the one-cell grid the viewer starts with.
template <class Fill> void Build(const qf::Ctx& c, int width, Fill fill) {
    const V raw = M(c, gv::raw_content);
    const V map = gb::json_decode(c, raw.kind() == VALUE_STRING ? raw : V(""));
    const bool decoded = gen::IsMap(c, map);
    V entries = -1;
    if (decoded) {
        const V key = gb::ds_map_find_first(c, map);
        if (!key.undefined() && Is(gb::ds_map_is_list(c, map, key))) entries = gb::ds_map_find_value(c, map, key);
    }
    const int rows = entries == V(-1) ? 0 : gb::ds_list_size(c, entries).i32();
    if (Loaded(c)) gb::ds_grid_destroy(c, Library(c));
    const V grid = gb::ds_grid_create(c, width, rows);
    M(c, gv::ds_grid_library) = grid;
    gb::ds_grid_resize(c, M(c, gv::ds_grid_displayed), width, 0);
    M(c, builtVar) = gen::NumOr(M(c, builtVar), 0) + 1;
    for (int i = 0; i < rows; ++i) {
        const V entry = gb::ds_list_find_value(c, entries, i);
        const bool isMap = Is(gb::ds_list_is_map(c, entries, i));
        fill(grid, i, entry, isMap);
    }
    if (decoded) gb::ds_map_destroy(c, map);
}
// After a build: a redraw, a filter pass on the next step, the library held in name order.
void Built(const qf::Ctx& c) {
    M(c, gv::update) = true;
    gen::SetField(M(c, gv::search_id), gv::change, true);
    gb::ds_grid_sort(c, Library(c), 0, At(M(c, gv::columns_ascending), 0));
}
bool Matches(const qf::Ctx& c, const V& needle, int column, int row) {
    const V cell = gb::ds_grid_get(c, Library(c), column, row);
    return gb::string_pos(c, needle, gb::string_lower(c, AsText(c, cell))) != V(0);
}
// The library's cells as the search compares them (lowered by the runtime's own lowering), made
// once per list rather than at every keystroke: by viewer, for the grid, its size and the build
// that filled it (a grid id may come back for a later list).
struct LoweredCells {
    V grid;
    int width = 0, height = 0;
    V build;
    std::vector<std::string> cells; // row by row, `width` a row
};
std::unordered_map<std::int64_t, LoweredCells>& LoweredByViewer() {
    static std::unordered_map<std::int64_t, LoweredCells> kept;
    return kept;
}
const LoweredCells& Lowered(const qf::Ctx& c, const V& library, int width, int height) {
    LoweredCells& kept = LoweredByViewer()[static_cast<std::int64_t>(SelfId(c).i32())];
    const V build = M(c, builtVar);
    if (kept.grid == library && kept.width == width && kept.height == height && kept.build == build) return kept;
    kept = LoweredCells{library, width, height, build, {}};
    kept.cells.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            kept.cells.push_back(Text(gb::string_lower(c, AsText(c, qf::GridGet(library, j, i)))));
    return kept;
}
// The rows the shown grid holds, copied from which library: a pass that keeps the same rows of the
// same list leaves the grid as it is (a sort drops this, so that the next pass copies again).
struct ShownRows {
    V grid;
    int width = 0;
    V build;
    std::vector<bool> rows;
};
std::unordered_map<std::int64_t, ShownRows>& ShownByViewer() {
    static std::unordered_map<std::int64_t, ShownRows> kept;
    return kept;
}
// string_pos(needle, cell) != 0 over a lowered cell: an empty needle is found anywhere, and a
// match of a needle that starts a character starts one in the cell too.
bool Found(const std::string& cell, const std::string& needle) {
    return needle.empty() || cell.find(needle) != std::string::npos;
}
void Filter(const qf::Ctx& c) {
    const V library = Library(c);
    const int rows = gb::ds_grid_height(c, library).i32();
    const V needle = gb::string_lower(c, AsText(c, gen::FieldOf(M(c, gv::search_id), gv::text_actual, "")));
    const int columns = gen::Len(M(c, gv::columns));
    const int extra = InRoom(c, RoomCourse) ? 5 : InRoom(c, RoomAddCalendars) ? 1 : -1;
    V keep = gb::array_create(c, rows, false);
    int count = 0;
    const int width = gb::ds_grid_width(c, library).i32();
    const std::string lowNeedle = Text(needle);
    // A needle that starts inside a character (no text typed gives one) takes the built-ins' path.
    const bool plain = needle.kind() == VALUE_STRING &&
                       (lowNeedle.empty() || (static_cast<unsigned char>(lowNeedle[0]) & 0xC0) != 0x80);
    const LoweredCells* lowered = plain ? &Lowered(c, library, width, rows) : nullptr;
    auto matches = [&](int column, int row) {
        if (column < 0) return false;
        if (!lowered || column >= width) return Matches(c, needle, column, row);
        return Found(lowered->cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                    static_cast<std::size_t>(column)],
                     lowNeedle);
    };
    std::vector<bool> keptRows(static_cast<std::size_t>(rows), false);
    for (int i = 0; i < rows; ++i) {
        bool kept = false;
        for (int j = 0; j < columns && !kept; ++j) kept = matches(j, i);
        if (matches(extra, i)) kept = true;
        if (kept) {
            qf::SetIndex(keep, i, true);
            keptRows[static_cast<std::size_t>(i)] = true;
            ++count;
        }
    }
    M(c, gv::rows_to_keep) = keep;
    const V shown = M(c, gv::ds_grid_displayed);
    // Every cell of the resized grid is written below; only an empty result keeps the old size.
    ShownRows& held = ShownByViewer()[static_cast<std::int64_t>(SelfId(c).i32())];
    const V build = M(c, builtVar);
    const bool same =
        count > 0 && held.grid == library && held.width == width && held.build == build && held.rows == keptRows;
    if (count == 0) gb::ds_grid_clear(c, shown, "");
    held = count > 0 ? ShownRows{library, width, build, keptRows} : ShownRows{};
    if (count > 0 && !same) {
        // Emptied first: a resize keeps the old cells, which are all written again below.
        gb::ds_grid_resize(c, shown, width, 0);
        gb::ds_grid_resize(c, shown, width, count);
        // Each run of kept rows copied as one region.
        int k = 0;
        for (int i = 0; i < rows;) {
            if (!keptRows[static_cast<std::size_t>(i)]) {
                ++i;
                continue;
            }
            int end = i;
            while (end < rows && keptRows[static_cast<std::size_t>(end)]) ++end;
            gb::ds_grid_set_grid_region(c, shown, library, 0, i, width - 1, end - 1, 0, k);
            k += end - i;
            i = end;
        }
    }
    M(c, gv::no_search_results) = count == 0;
    M(c, gv::update) = true;
    SetAlarm(c, 0, 1);
}
// A click on the header band: the column under the pointer sorted, its direction turned when it
// was already the current one.
void SortBy(const qf::Ctx& c) {
    const V columns = M(c, gv::columns), widths = M(c, gv::columns_width);
    V colX = M(c, gv::x);
    const V mouseX = MouseX(c);
    for (int i = 0; i < gen::Len(columns) && i < gen::Len(widths); ++i) {
        const V cw = At(widths, i);
        if (mouseX >= colX && mouseX < colX + cw) {
            if (V(M(c, gv::columns_ascending_current)) != V(i)) {
                M(c, gv::columns_ascending_current) = i;
            } else {
                V ascending = M(c, gv::columns_ascending);
                qf::SetIndex(ascending, i, V(!Is(At(ascending, i))));
                M(c, gv::columns_ascending) = ascending;
            }
            gb::ds_grid_sort(c, M(c, gv::ds_grid_displayed), i, At(M(c, gv::columns_ascending), i));
            ShownByViewer().erase(static_cast<std::int64_t>(SelfId(c).i32()));
            M(c, gv::update) = true;
        }
        colX = colX + cw;
    }
}
// A course chosen: its package asked for, the preview told its id, the delete button enabled for
// its uploader only (or for the teacher of the student whose data is shown).
void ChooseCourse(const qf::Ctx& c, int row) {
    const V shown = M(c, gv::ds_grid_displayed);
    const V id = gb::ds_grid_get(c, shown, 3, row);
    if (!RequestableId(id)) return;
    M(c, gv::selection_id_text) = id;
    Post(c, kPathLibrary, Body_download_course_files_content(c, id));
    SetOf(V(ob_course_preview), gv::course_server_name_for_increment, id);
    const V uploader = gb::ds_grid_get(c, shown, 4, row);
    const V accounts = G(gv::accounts);
    const V account = gen::Len(accounts) > 0 ? At(accounts, 0) : V();
    const V mine = gen::Len(account) > 3 ? At(account, 3) : V();
    bool disabled = !(uploader == mine);
    if (disabled && Is(G(gv::loaded_student_from_teacher))) disabled = !(uploader == G(gv::loaded_teacher_username));
    gen::SetField(FieldOr(c, ob_view_picker, gv::delete_button_id, -4), gv::disabled, disabled);
}
void DrawHeader(const qf::Ctx& c) {
    const V x = M(c, gv::x), y = M(c, gv::y), e = E();
    const V columns = M(c, gv::columns), widths = M(c, gv::columns_width), ascending = M(c, gv::columns_ascending);
    gb::draw_set_halign(c, 1);
    V colX = x;
    for (int i = 0; i < gen::Len(widths); ++i) {
        const V cw = At(widths, i);
        gb::draw_set_colour(c, G(gv::primary));
        gb::draw_rectangle(c, colX, y - e, colX + cw, y, false);
        const bool current = V(M(c, gv::columns_ascending_current)) == V(i);
        gb::draw_set_alpha(c, G(gv::alpha_highlight) * V(current ? 3 : 1));
        gb::draw_set_colour(c, G(gv::accent));
        gb::draw_rectangle(c, colX, y - e, colX + cw, y, false);
        gb::draw_set_alpha(c, 1);
        gb::draw_set_colour(c, G(gv::primary_inverse));
        gb::draw_rectangle(c, colX, y - e, colX + cw, y, true);
        if (i < gen::Len(columns)) gb::draw_text(c, colX + cw / V(2) - e / V(2), y - e, At(columns, i));
        const V turned = i < gen::Len(ascending) && Is(At(ascending, i)) ? V(180) : V(0);
        gb::draw_sprite_ext(c, kSortArrow, -1, colX + cw - e / V(2), y - e / V(2), e / V(128), e / V(128), turned,
                            G(gv::primary_inverse), 1);
        colX = colX + cw;
    }
    gb::draw_set_halign(c, 0);
}
void DrawRows(const qf::Ctx& c) {
    const V y = M(c, gv::y), h = M(c, gv::h), e = E();
    const V offset = gen::NumOr(M(c, gv::draw_y_offset), 0);
    gb::surface_set_target(c, M(c, gv::surface));
    gb::draw_clear(c, G(gv::primary));
    V rowY = offset;
    if (Loaded(c)) {
        const V widths = M(c, gv::columns_width), shown = M(c, gv::ds_grid_displayed);
        const V selection = M(c, gv::selection_id_text);
        const bool over = MouseOver(c);
        const V mouseY = MouseY(c), none = V(0) - e;
        const int key = KeyColumn(c);
        const int rows = gb::ds_grid_height(c, shown).i32();
        const V picked = gb::merge_colour(c, G(gv::primary), G(gv::accent), G(gv::alpha_highlight) * V(2));
        const V hovered = gb::merge_colour(c, G(gv::primary), G(gv::accent), G(gv::alpha_highlight));
        V colX = 0;
        for (int i = 0; i < gen::Len(widths); ++i) {
            const V cw = At(widths, i);
            if (!Is(M(c, gv::no_search_results))) {
                rowY = offset;
                for (int j = 0; j < rows; ++j) {
                    // Rows out of the surface draw nothing: a long library costs only what shows.
                    if (rowY >= none && rowY <= h) {
                        V fill = G(gv::primary);
                        if (qf::GridGet(shown, key, j) == selection)
                            fill = picked;
                        else if (over && mouseY >= y + rowY && mouseY <= y + rowY + e)
                            fill = hovered;
                        gb::draw_set_colour(c, fill);
                        gb::draw_rectangle(c, colX, rowY, colX + cw, rowY + e, false);
                        gb::draw_set_colour(c, G(gv::primary_inverse));
                        gb::draw_rectangle(c, colX, rowY, colX + cw, rowY + e, true);
                        gb::draw_text(c, colX + V(5), rowY, AsText(c, qf::GridGet(shown, i, j)));
                    }
                    rowY = rowY + e;
                }
            }
            colX = colX + cw;
        }
    }
    gb::surface_reset_target(c);
    M(c, gv::surface_total_h) = rowY - offset;
    if (!MouseOver(c)) M(c, gv::hover) = false;
    M(c, gv::update) = false;
}
} // namespace gen_viewer

QF_EVENT(ob_data_viewer, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, gv::w) = 300;
    M(s, gv::h) = 200;
    M(s, gv::update) = true;
    M(s, gv::surface) = -1;
    const V bar = gb::instance_create_layer(s, 0, 0, "la_10", ob_scrollbar);
    M(s, gv::scrollbar_id) = bar;
    SetOf(bar, gv::parent_id, SelfId(s));
    SetOf(bar, gv::update, true);
    M(s, gv::draw_y_offset) = 0;
    M(s, gv::surface_total_h) = 0;
    const V search = gb::instance_create_layer(s, 0, 0, "la_10", ob_text_line);
    M(s, gv::search_id) = search;
    const V w = M(s, gv::w);
    const bool dashboard = gen_viewer::InRoom(s, RoomDashboard);
    qf::Ctx in = s;
    for (qf::With with(in, search); with.next();) {
        M(in, gv::w) = w;
        M(in, gv::text_actual) = "";
        M(in, gv::color_accent) = G(gv::accent);
        M(in, gv::text_initial) =
            dashboard ? "Filter by tags and content... (To add tags go to settings)" : "Search published content...";
    }
    M(s, gv::raw_content) = -1;
    M(s, gv::ds_grid_library) = -1;
    M(s, gv::ds_grid_displayed) = gb::ds_grid_create(s, 1, 1);
    M(s, gv::columns) = qf::NewArray();
    M(s, gv::columns_width) = 0;
    M(s, gv::columns_ascending) = 0;
    M(s, gv::columns_ascending_current) = 0;
    M(s, gv::no_search_results) = false;
    M(s, gv::hover) = false;
    M(s, gv::selection_id_text) = "";
    M(s, gv::rows_to_keep) = qf::NewArray();
}

QF_EVENT(ob_data_viewer, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(gb::surface_exists(s, M(s, gv::surface)))) gb::surface_free(s, M(s, gv::surface));
    gen::Drop(s, M(s, gv::search_id));
    gen::Drop(s, M(s, gv::scrollbar_id));
    if (gen_viewer::Loaded(s)) gb::ds_grid_destroy(s, gen_viewer::Library(s));
    gb::ds_grid_destroy(s, M(s, gv::ds_grid_displayed));
    gen_viewer::LoweredByViewer().erase(static_cast<std::int64_t>(SelfId(s).i32()));
    gen_viewer::ShownByViewer().erase(static_cast<std::int64_t>(SelfId(s).i32()));
}

// The scroll offset held inside the rows after a filter pass.
QF_EVENT(ob_data_viewer, Alarm, 0) {
    qf::Event s(__func__, self, other);
    const double held = gen::Clamp(gen::NumOr(M(s, gv::draw_y_offset), 0),
                                   gen::NumOr(M(s, gv::h), 0) - gen::NumOr(M(s, gv::surface_total_h), 0), 0);
    M(s, gv::draw_y_offset) = std::floor(held);
    M(s, gv::update) = true;
    gen::RefreshScrollbar(s);
}

QF_EVENT(ob_data_viewer, Step, 0) {
    qf::Event s(__func__, self, other);
    if (MouseOver(s)) M(s, gv::hover) = true;
    V angle = G(gv::angle) + G(gv::angle_increment);
    if (angle > V(365)) angle = angle - V(365);
    SetG(gv::angle, angle);
    const V search = M(s, gv::search_id);
    if (Is(gen::FieldOf(search, gv::change, false)) && gen_viewer::Loaded(s)) {
        gen::SetField(search, gv::change, false);
        gen_viewer::Filter(s);
    }
}

// The course library: name, downloads, uploader shown; course id, uploader identity and
// description kept for the click and the search.
QF_EVENT(ob_data_viewer, Other, 10) {
    qf::Event s(__func__, self, other);
    using namespace gen_viewer;
    Build(s, 6, [&](const V& grid, int i, const V& entry, bool isMap) {
        const V user = EntryText(s, entry, isMap, "user");
        const V at = gb::string_pos(s, "@", user);
        V downloads = 0;
        if (isMap) {
            const V value = gb::ds_map_find_value(s, entry, "downloads");
            if (!value.undefined()) downloads = value;
        }
        gb::ds_grid_set(s, grid, 0, i, Unescaped(s, EntryText(s, entry, isMap, "course_name")));
        gb::ds_grid_set(s, grid, 1, i, downloads);
        gb::ds_grid_set(s, grid, 2, i, gb::string_copy(s, user, 1, at - V(1)));
        gb::ds_grid_set(s, grid, 3, i, EntryText(s, entry, isMap, "course_id"));
        gb::ds_grid_set(s, grid, 4, i, user);
        gb::ds_grid_set(s, grid, 5, i, Unescaped(s, EntryText(s, entry, isMap, "course_description")));
    });
    gb::draw_set_font(s, G(gv::font_main));
    M(s, gv::columns) = gen::Array({"Course", "Downloads", "Uploader"});
    const V downloads = gb::string_width(s, "Downloads") + E();
    const V uploader = gb::string_width(s, "Rosalind Featherby777");
    M(s, gv::columns_width) = gen::Array({V(M(s, gv::w)) - downloads - uploader, downloads, uploader});
    M(s, gv::columns_ascending) = gen::Array({true, true, true});
    Built(s);
}

// The public calendars: name shown; tags kept for the search, the file for the subscription.
QF_EVENT(ob_data_viewer, Other, 11) {
    qf::Event s(__func__, self, other);
    using namespace gen_viewer;
    Build(s, 3, [&](const V& grid, int i, const V& entry, bool isMap) {
        gb::ds_grid_set(s, grid, 0, i, EntryText(s, entry, isMap, "name"));
        gb::ds_grid_set(s, grid, 1, i, EntryText(s, entry, isMap, "tags"));
        gb::ds_grid_set(s, grid, 2, i, EntryText(s, entry, isMap, "file"));
    });
    M(s, gv::columns) = gen::Array({"Name"});
    M(s, gv::columns_width) = gen::Array({M(s, gv::w).get()});
    M(s, gv::columns_ascending) = gen::Array({true});
    Built(s);
}

// A click: on the header band a sort; on a row (once a list has come) the row's choice.
QF_EVENT(ob_data_viewer, Other, 21) {
    qf::Event s(__func__, self, other);
    using namespace gen_viewer;
    if (gen::Dialog(s)) return;
    const V x = M(s, gv::x), y = M(s, gv::y), w = M(s, gv::w), e = E();
    const V mouseX = MouseX(s), mouseY = MouseY(s);
    if (mouseX >= x && mouseX <= x + w && mouseY >= y - e && mouseY < y) return SortBy(s);
    if (!MouseOver(s) || !Loaded(s)) return;
    const double row = std::floor(Num((mouseY - y - V(gen::NumOr(M(s, gv::draw_y_offset), 0))) / e));
    if (Is(M(s, gv::no_search_results)) || !(row >= 0) ||
        row >= Num(gb::ds_grid_height(s, M(s, gv::ds_grid_displayed))))
        return;
    if (InRoom(s, RoomAddCalendars))
        M(s, gv::selection_id_text) = gb::ds_grid_get(s, M(s, gv::ds_grid_displayed), 2, static_cast<int>(row));
    else if (InRoom(s, RoomCourse))
        ChooseCourse(s, static_cast<int>(row));
}

QF_EVENT(ob_data_viewer, Draw, 0) {
    qf::Event s(__func__, self, other);
    using namespace gen_viewer;
    gb::draw_set_font(s, G(gv::font_main));
    const V x = M(s, gv::x), y = M(s, gv::y), w = M(s, gv::w), h = M(s, gv::h), e = E();
    const bool drawable = gen::KeepPanelSurface(s);
    if (Loaded(s)) DrawHeader(s);
    if (drawable && (Is(M(s, gv::update)) || Is(M(s, gv::hover)))) DrawRows(s);
    if (drawable) gb::draw_surface(s, M(s, gv::surface), x, y);
    gb::draw_set_colour(s, G(gv::primary_inverse));
    if (!Loaded(s)) {
        gb::draw_sprite_ext(s, kSpinner, 0, x + w / V(2), y + h / V(2), 0.5, 0.5, V(0) - G(gv::angle), G(gv::accent),
                            1);
        gb::draw_set_valign(s, 1);
        gb::draw_set_halign(s, 1);
        gb::draw_set_colour(s, G(gv::primary_inverse));
        gb::draw_text(s, x + w / V(2), y + h / V(2), "Loading...");
        // Only the vertical alignment goes back to the top; the horizontal one stays centred.
        gb::draw_set_valign(s, 0);
    }
    gb::draw_set_colour(s, G(gv::primary_inverse));
    gb::draw_rectangle(s, x, y - e - V(1), x + w, y + h, true);
}
