// Whether a student's copy of a course still equals the teacher's: both course files flattened
// into the items' fourteen slots followed by the ten settings values, and the categories that
// differ named in slot order.
#include "app/Planner.h"

#include <string>
#include <vector>

using namespace app;

namespace {
// Reads two course files into flat value sequences and answers with an empty string when they
// match, or with a report naming the categories that differ. The script passes its two paths to
// Compare, which has Read flatten each file, tests the sequences position by position with Same,
// and walks them again by category only after a mismatch. Whatever prevents a comparison travels
// as an exception up to the script, which then answers that the differences are unknown instead of
// claiming equality.
qf::Builtin<> ds_map_size{"ds_map_size"}, ds_list_is_list{"ds_list_is_list"};

constexpr int kItemSlots = 14, kSettings = 10, kNested = 12;
// Indexed by slot, so the order here is the order of the report. A difference in a slot with an
// empty name still makes the courses unequal but adds no line, so the report can consist of its
// heading alone.
const char* const kCategory[kItemSlots] = {"Assignment Names",
                                           "Assignment Descriptions",
                                           "Est. Time",
                                           "Due date",
                                           "Mark Weight",
                                           "Student Progress",
                                           "",
                                           "",
                                           "",
                                           "Grades",
                                           "Tasks",
                                           "",
                                           "",
                                           ""};

// A comparison that cannot be made: a file that does not open or decode, an item that is no
// list, a position past the end of a sequence.
struct Unknown {};

// A nested list as text, so that two copies compare by what they hold and not by their ids.
V ListText(const qf::Ctx& c, const V& list, int depth = 0) {
    // The outermost list has depth 0, so 33 levels are written out and the next one throws. This
    // also ends the recursion if a list contains itself.
    if (depth > 32) throw Unknown{};
    std::string out = "[";
    const int n = bi::ds_list_size(c, list).i32();
    for (int i = 0; i < n; ++i) {
        const V value = bi::ds_list_find_value(c, list, i);
        if (i) out += ",";
        // List ids are plain numbers, so the entry's own list mark is asked for too: a stored 3
        // must not be expanded as list 3. Strings get quotes to keep the text "1" apart from the
        // number 1; a list of 1, "a" and a list holding 2 becomes [1,"a",[2]].
        if (Is(ds_list_is_list(c, list, i)) && IsList(c, value))
            out += Text(ListText(c, value, depth + 1));
        else if (value.kind() == VALUE_STRING)
            out += "\"" + Text(value) + "\"";
        else
            out += Text(bi::string(c, value));
    }
    return V((out + "]").c_str());
}

struct Course {
    bool items = false, settings = false;
    int count = 0, stride = 0;
    std::vector<V> values;
};

// One course file's flat sequence. The decoded map is destroyed on every path.
Course Read(const qf::Ctx& c, const V& path) {
    const V file = bi::file_text_open_read(c, path);
    // The second test catches NaN, which is unequal to itself and would pass the first.
    if (Num(file) < 0 || Num(file) != Num(file)) throw Unknown{};
    const V text = bi::file_text_read_string(c, file);
    bi::file_text_close(c, file);
    const V map = bi::json_decode(c, text);
    // Checked before the cleanup is set up, so that only a map that exists is ever handed to
    // ds_map_destroy.
    if (!Is(bi::ds_exists(c, map, 1))) throw Unknown{};
    Course out;
    qf::TryFinally(
        [&] {
            const V content = bi::ds_map_find_value(c, map, "content");
            // Missing content is no error: items stays false and the file adds no item values.
            if (Is(bi::ds_exists(c, content, 1)) && Num(content) == Num(content)) {
                out.items = true;
                out.count = ds_map_size(c, content).i32();
                const V first = bi::ds_map_find_value(c, content, "0");
                if (IsList(c, first)) out.stride = bi::ds_list_size(c, first).i32();
                for (int i = 0; i < out.count; ++i) {
                    // Items are fetched by the keys "0", "1" and so on, because a map has no
                    // dependable order of its own and both files must be flattened in the same
                    // one.
                    const V key = bi::string(c, i);
                    if (!Is(bi::ds_map_exists(c, content, key))) continue;
                    const V item = bi::ds_map_find_value(c, content, key);
                    if (!IsList(c, item)) throw Unknown{};
                    const int n = bi::ds_list_size(c, item).i32();
                    for (int k = 0; k < kItemSlots; ++k) {
                        // A short item is padded with undefined, so a list of 12 entries still
                        // fills fourteen positions. Entries past the fourteenth are not read.
                        if (k >= n) {
                            out.values.push_back(V());
                            continue;
                        }
                        const V value = bi::ds_list_find_value(c, item, k);
                        // The nested list is turned into text while the map is alive. Destroying
                        // the decoded map takes its nested lists along, so an id kept in values
                        // would point at nothing.
                        const bool nested = k == kNested && Is(ds_list_is_list(c, item, k)) && IsList(c, value);
                        out.values.push_back(nested ? ListText(c, value) : value);
                    }
                }
            }
            const V settings = bi::ds_map_find_value(c, map, "settings");
            if (Is(bi::ds_exists(c, settings, 1)) && Num(settings) == Num(settings)) {
                const V main = bi::ds_map_find_value(c, settings, "main");
                out.settings = true;
                // Settings without a usable main list still add ten undefined values. Compare
                // counts ten back from the end and relies on this.
                const int n = IsList(c, main) ? bi::ds_list_size(c, main).i32() : 0;
                for (int k = 0; k < kSettings; ++k)
                    out.values.push_back(k < n ? bi::ds_list_find_value(c, main, k) : V());
            }
        },
        [&] { bi::ds_map_destroy(c, map); });
    return out;
}

// Undefined equals only undefined, and a string never equals a number: "1" and 1 count as
// different, whatever == would make of them.
bool Same(const V& a, const V& b) {
    if (a.undefined() || b.undefined()) return a.undefined() && b.undefined();
    if ((a.kind() == VALUE_STRING) != (b.kind() == VALUE_STRING)) return false;
    return a == b;
}
// The index is signed so that a negative position is caught before the cast to an unsigned type.
const V& Element(const std::vector<V>& values, long k) {
    if (k < 0 || k >= static_cast<long>(values.size())) throw Unknown{};
    return values[static_cast<std::size_t>(k)];
}

std::string Compare(const qf::Ctx& c, const V& pathA, const V& pathB) {
    const Course a = Read(c, pathA), b = Read(c, pathB);
    int items = a.items && a.stride > 0 ? a.count : 0;
    const int stride = a.items ? a.stride : 0;
    // Must be worked out before items is lowered to the shorter count. With 5 items against 3 it
    // is true, and the first three are then compared.
    const bool countsDiffer = b.items && b.count != items;
    if (b.items) items = std::min(items, b.count);
    // Equal sizes are required first, because the loop indexes both sequences with the bound of
    // the first.
    bool equal = a.values.size() == b.values.size();
    for (std::size_t k = 0; equal && k < a.values.size(); ++k) equal = Same(a.values[k], b.values[k]);
    if (equal) return "";
    std::string report = "Differences were found in the following categories:";
    for (int slot = 0; slot < stride; ++slot)
        for (int k = 0; k < items; ++k) {
            // With a stride of 14, slot 4 of the third item (k = 2) is position 2 * 14 + 4 = 32,
            // reported as Mark Weight.
            const long at = static_cast<long>(k) * stride + slot;
            if (!Same(Element(a.values, at), Element(b.values, at))) {
                if (slot < kItemSlots && *kCategory[slot]) report += std::string("\n") + kCategory[slot];
                // One differing item is enough to name the category, which keeps it to a single
                // line.
                break;
            }
        }
    // The ten settings positions, first to last, when both files have them.
    if (a.settings != b.settings) {
        report += "\nSettings";
    } else if (a.settings) {
        // Settings are addressed from the end because the item counts may differ: 5 and 3 items
        // give sizes 80 and 52, with settings starting at 70 and 42.
        const long endA = static_cast<long>(a.values.size()), endB = static_cast<long>(b.values.size());
        for (int k = 0; k < kSettings; ++k)
            if (!Same(Element(a.values, endA - kSettings + k), Element(b.values, endB - kSettings + k))) {
                report += "\nSettings";
                break;
            }
    }
    if (countsDiffer) report += "\nNumber of assignments";
    return report;
}
} // namespace

// An empty answer means identical. Both handlers are empty on purpose of control flow: they fall
// through to the soft error and the unknown answer below.
QF_SCRIPT(sc_courses_are_identical) {
    qf::Script s(__func__, self, other, result, argc, argv);
    try {
        return s.ret(V(Compare(s, s.arg(0), s.arg(1)).c_str()));
    } catch (const Unknown&) {
    } catch (const ZDQFLException&) {
    }
    APP_CALL(sc_error_soft);
    return s.ret(V("Differences are unknown:"));
}
