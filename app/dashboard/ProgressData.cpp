// The progress page's data: per course of every shown student, the share of its estimated work
// finished, the day up to which it is finished without a gap, the day after its latest finished
// item, and the share planned for today or earlier; with the course's start, end and colour.
#include "app/dashboard/Dashboard.h"

#include <algorithm>

using namespace app;
using namespace app::dash;

// sc_dashboard_progress_data(): the panel's progress_array, progress_start, progress_end and
// progress_color, index-aligned.
QF_SCRIPT(sc_dashboard_progress_data) {
    qf::Script s(__func__, self, other, result, argc, argv);
    for (const qf::Var* field : {&v::progress_array, &v::progress_start, &v::progress_end, &v::progress_color})
        M(s, *field) = qf::NewArray();
    V now = bi::date_current_datetime(s);
    for (const Student& student : ShownStudents(s)) {
        for (const V& path : FilesIn(s, student.folder, {".course"})) {
            V doc = ReadDocument(s, path);
            if (!IsMap(s, doc)) continue;
            V settings = MapIn(s, doc, "settings");
            V main = ListIn(s, settings, "main");
            const double start = Number(s, main, 2, __builtin_nan(""));
            // A damaged course (no settings, or no start date) leaves out that course only.
            if (settings.undefined() || start != start) {
                bi::ds_map_destroy(s, doc);
                continue;
            }
            Push(s, v::progress_start, EntryOf(s, main, 2));
            Push(s, v::progress_color, KnownColour(s, path, FieldOf(s, student.record, v::color)));
            V name = CourseName(s, main);
            double endDay = start, finished = 0, planned = 0, total = 0, partly = 0, fully = 0;
            std::vector<double> candidates;
            bool unfinishedMet = false;
            V content = MapIn(s, doc, "content");
            const int count = content.undefined() ? 0 : bi::ds_map_size(s, content).i32();
            for (int n = 0; n < count; ++n) {
                V item = CourseItem(s, content, n);
                if (item.undefined()) continue;
                const double day = Number(s, item, 11), estimate = Number(s, item, 2);
                endDay = std::max(endDay, day);
                V ticks = FlagList(s, item, 5);
                const bool done = AllTrue(s, ticks);
                bi::ds_list_destroy(s, ticks);
                total += estimate;
                if (bi::date_compare_date(s, day, now).real() != 1) planned += estimate;
                if (done) {
                    if (!unfinishedMet) {
                        fully = std::max(fully, day + 1);
                        candidates.push_back(day + 1);
                    }
                    partly = std::max(partly, day + 1);
                    finished += estimate;
                } else if (!unfinishedMet) {
                    unfinishedMet = true;
                    double best = 0;
                    for (double candidate : candidates)
                        if (candidate < day + 1) best = std::max(best, candidate);
                    fully = best;
                }
            }
            Push(s, v::progress_end, endDay + 1);
            bi::ds_map_destroy(s, doc);
            if (total == 0)
                Push(s, v::progress_array, Array({name, student.index, 0, 0, 0, 0}));
            else
                Push(s, v::progress_array,
                     Array({name, student.index, finished / total, fully, partly, planned / total}));
        }
    }
    return s.ret();
}
