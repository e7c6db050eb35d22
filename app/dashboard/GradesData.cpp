// The grades page's data: per course of every shown student, the mean of its graded marks (-1
// while none of its marked items is graded, -2 when it has no marked item), how many of its
// marked items are graded, and the student, course name and colour it is drawn with.
#include "app/dashboard/Dashboard.h"

using namespace app;
using namespace app::dash;

// sc_dashboard_grades_data(): the panel's six index-aligned grade arrays.
QF_SCRIPT(sc_dashboard_grades_data) {
    qf::Script s(__func__, self, other, result, argc, argv);
    for (const qf::Var* field : {&v::grades_array, &v::grades_username, &v::grades_name, &v::grades_course_name,
                                 &v::grades_color, &v::grades_count})
        M(s, *field) = qf::NewArray();
    for (const Student& student : ShownStudents(s)) {
        for (const V& path : FilesIn(s, student.folder, {".course"})) {
            V doc = ReadDocument(s, path);
            if (!IsMap(s, doc)) continue;
            V settings = MapIn(s, doc, "settings");
            // A damaged course leaves out that course only.
            if (settings.undefined()) {
                bi::ds_map_destroy(s, doc);
                continue;
            }
            V main = ListIn(s, settings, "main");
            Push(s, v::grades_color, KnownColour(s, path, FieldOf(s, student.record, v::color)));
            Push(s, v::grades_username, student.folder);
            Push(s, v::grades_name, FieldOf(s, student.record, v::name));
            Push(s, v::grades_course_name, CourseName(s, main));
            double sum = 0;
            int graded = 0, marked = 0;
            V content = MapIn(s, doc, "content");
            const int count = content.undefined() ? 0 : bi::ds_map_size(s, content).i32();
            for (int n = 0; n < count; ++n) {
                V item = CourseItem(s, content, n);
                if (item.undefined()) continue;
                V weight = EntryOf(s, item, 4), grade = EntryOf(s, item, 9);
                if (Num(weight) != Num(weight) || weight == V(0)) continue;
                ++marked;
                if (Num(grade) == Num(grade) && grade >= V(0)) {
                    sum += Num(grade);
                    ++graded;
                }
            }
            Push(s, v::grades_count, Array({graded, marked}));
            bi::ds_map_destroy(s, doc);
            Push(s, v::grades_array, graded > 0 ? V(sum / graded) : V(marked > 0 ? -1 : -2));
        }
    }
    return s.ret();
}
