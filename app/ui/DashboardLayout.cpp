// The dashboard room's layout: the refresh button after the date heading, the page buttons in
// centred rows, the page's scrolling panel with its scrollbar and its own buttons, and the
// information icon in the panel's corner.
#include "app/ui/Layout.h"

#include <vector>

using namespace app;

namespace {
// The ids of an array field that name live instances, in order.
std::vector<V> Instances(qf::Script& s, const V& array) {
    std::vector<V> out;
    const int n = APP_CALL(sc_array_length, array).i32();
    for (int i = 0; i < n; ++i) out.push_back(At(array, i));
    return out;
}
} // namespace

QF_SCRIPT(sc_rm_dashboard_arrange_objects) {
    qf::Script s(__func__, self, other, result, argc, argv);
    APP_CALL(sc_rm_general_arrange_objects, V(ob_dashboard));
    V W = RoomWidth(s), H = RoomHeight(s), e = G(v::event_height_max), mid = G(v::height_mid);
    V start = G(v::x_start);
    for (qf::With w(s, V(ob_dashboard)); w.next();) {
        // 2.1 The refresh button after the date heading, never left of the menu button.
        V heading = Cat(At(G(v::weekday), bi::date_get_weekday(s, bi::date_current_datetime(s)).i32()), ", ",
                        At(G(v::month), bi::date_get_month(s, bi::date_current_datetime(s)).i32() - 1), " ",
                        bi::string(s, bi::date_get_day(s, bi::date_current_datetime(s))), ", ",
                        bi::string(s, bi::date_get_year(s, bi::date_current_datetime(s))));
        V refresh = M(s, v::refresh_id);
        V menu = Of(V(ob_calendar_course_selector), v::menu_id);
        bi::draw_set_font(s, G(v::font_button_bold));
        if (Live(s, refresh))
            SetOf(refresh, v::x,
                  bi::max(s, start - V(5) + bi::string_width(s, Cat(heading, " ")) + V(5),
                          Of(menu, v::x) + Of(menu, v::w) + V(5)));
        bi::draw_set_font(s, G(v::font_main));
        if (Live(s, refresh)) SetOf(refresh, v::y, bi::floor(s, e + V(5)));
        if (!Live(s, M(s, v::progress_button_id))) continue;
        // 2.3 The page buttons in rows spread evenly from the content edge to the right edge.
        std::vector<V> rest = Instances(s, M(s, v::list_of_buttons));
        // Without the view tabs (a dashboard outside its room) the rows start at the top.
        const V tabs = Exists(s, ob_view_picker) ? Of(V(ob_view_picker), v::y) : V(0);
        V top = bi::floor(s, tabs + G(v::general_header_height) + V(5));
        while (!rest.empty()) {
            V reach = start;
            std::size_t count = rest.size();
            for (std::size_t i = 0; i < rest.size(); ++i) {
                reach = reach + Of(rest[i], v::w) + V(5);
                if (reach >= W) {
                    count = std::max<std::size_t>(1, i);
                    break;
                }
            }
            V widths = 0;
            for (std::size_t i = 0; i < count; ++i) widths = widths + Of(rest[i], v::w);
            V gapWidth = (W - start - widths) / V(static_cast<int>(count) + 1);
            V x = start + gapWidth;
            for (std::size_t i = 0; i < count; ++i) {
                SetOf(rest[i], v::x, bi::floor(s, x));
                SetOf(rest[i], v::y, bi::floor(s, top));
                x = x + Of(rest[i], v::w) + gapWidth;
            }
            rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(count));
            top = top + e * V(2) + V(5);
        }
        // 2.4 The page's panel below the last row.
        V panel = M(s, v::surface_scrollable_id);
        if (!Live(s, panel)) continue;
        SetOf(panel, v::x, start - V(5));
        SetOf(panel, v::y, bi::floor(s, top + Of(panel, v::header_h)));
        SetOf(panel, v::w, bi::floor(s, W - Of(panel, v::x)));
        // 2.5 The page's own buttons.
        V kind = Of(panel, v::version);
        if (kind == V("assignments")) {
            std::vector<V> filters = Instances(s, M(s, v::filter_buttons_array));
            V column = e * V(10);
            if (W < e * V(50)) {
                SetOf(panel, v::w, bi::floor(s, W - Of(panel, v::x)));
                for (std::size_t k = 0; k < filters.size(); ++k) {
                    SetOf(filters[k], v::x, Of(panel, v::x) + V(5));
                    SetOf(filters[k], v::y, bi::floor(s, top) + (Of(filters[k], v::h) + V(5)) * V(static_cast<int>(k)));
                    SetOf(filters[k], v::w, Of(panel, v::w) - V(10));
                }
                if (!filters.empty())
                    SetOf(panel, v::y,
                          bi::floor(s, top + Of(panel, v::header_h) +
                                           (Of(filters[0], v::h) + V(5)) * V(static_cast<int>(filters.size()))));
            } else {
                SetOf(panel, v::w, bi::floor(s, W - Of(panel, v::x) - column - V(10)));
                for (std::size_t k = 0; k < filters.size(); ++k) {
                    SetOf(filters[k], v::x, Of(panel, v::x) + Of(panel, v::w) + V(5));
                    SetOf(filters[k], v::y,
                          Of(panel, v::y) + V(5) + (Of(filters[k], v::h) + V(5)) * V(static_cast<int>(k)));
                    SetOf(filters[k], v::w, column);
                }
            }
        } else if (kind == V("today")) {
            V x = Of(panel, v::x);
            for (const V& button : Instances(s, M(s, v::navigation_buttons_array))) {
                SetOf(button, v::x, x);
                SetOf(button, v::y, Of(panel, v::y) - Of(panel, v::header_h));
                x = x + Of(button, v::w);
            }
        }
        // 2.6, 2.7 The panel's height, its content rendered again, and its scrollbar.
        SetOf(panel, v::h, bi::floor(s, H - Of(panel, v::y)));
        for (qf::With p(s, panel); p.next();) bi::event_perform(s, 8, 72);
        V bar = Of(panel, v::scrollbar_id);
        if (bar != V(-4) && Live(s, bar)) {
            SetOf(panel, v::w, Of(panel, v::w) - V(20));
            SetOf(bar, v::x, Of(panel, v::x) + Of(panel, v::w));
            SetOf(bar, v::y, Of(panel, v::y));
            SetOf(bar, v::h, Of(panel, v::h));
            for (qf::With b(s, bar); b.next();) bi::event_user(s, 0);
        }
        // 2.8 The information icon centred in a row-high square at the panel's top left.
        V info = M(s, v::dashboard_info_id);
        if (Live(s, info)) {
            V d = bi::floor(s, (mid - bi::sprite_get_width(s, 13)) / V(2));
            SetOf(info, v::x, Of(panel, v::x) + d);
            SetOf(info, v::y, Of(panel, v::y) - Of(panel, v::header_h) + d);
        }
    }
    return s.ret();
}
