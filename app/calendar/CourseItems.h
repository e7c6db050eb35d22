// What the course item's task list, its pop-up and the year view share: the fields and built-ins
// only they name, the item a task list or pop-up shows, the serialised lists of tasks and marks
// read as plain values, and the Sunday that begins a month's grid.
#pragma once

#include "app/Planner.h"
#include "app/scheduler/Scheduler.h"

#include <vector>

#define APP_ITEMS_BUILTINS(X) X(date_inc_year) X(date_inc_week) X(date_day_span)

#define APP_ITEMS_VARS(X)                                                                                              \
    X(tasks_text)                                                                                                      \
    X(tasks_uncompleted)                                                                                               \
    X(tasks_completed)                                                                                                 \
    X(checkbox_list)                                                                                                   \
    X(checkbox_list_length)                                                                                            \
    X(done_all)                                                                                                        \
    X(description_h)                                                                                                   \
    X(offset_after_date)                                                                                               \
    X(completed_date_id)                                                                                               \
    X(completed_time_id)                                                                                               \
    X(grade_id)                                                                                                        \
    X(edit_id)                                                                                                         \
    X(tasks_id_offset_x)                                                                                               \
    X(tasks_id_offset_y)                                                                                               \
    X(completed_date_id_offset_x)                                                                                      \
    X(completed_date_id_offset_y)                                                                                      \
    X(completed_time_id_offset_x)                                                                                      \
    X(completed_time_id_offset_y)                                                                                      \
    X(grade_id_offset_x)                                                                                               \
    X(grade_id_offset_y)                                                                                               \
    X(shown_course)                                                                                                    \
    X(shown_course_item)                                                                                               \
    X(course_h)                                                                                                        \
    X(max_courses_per_day)                                                                                             \
    X(layout_key)

namespace app {
namespace bi {
#define APP_DECLARE_ITEMS_BUILTIN(n) extern qf::Builtin<> n;
APP_ITEMS_BUILTINS(APP_DECLARE_ITEMS_BUILTIN)
#undef APP_DECLARE_ITEMS_BUILTIN
} // namespace bi
namespace v {
#define APP_DECLARE_ITEMS_VAR(n) extern qf::Var n;
APP_ITEMS_VARS(APP_DECLARE_ITEMS_VAR)
#undef APP_DECLARE_ITEMS_VAR
} // namespace v

namespace items {
// The entries of a serialised list; none for what is no text or reads as no list.
std::vector<V> ReadList(const qf::Ctx& c, const V& text);
// The serialised text of a list of the values.
V WriteList(const qf::Ctx& c, const std::vector<V>& values);
// The owner a task list serves: the pop-up's shown block in the month room, its own owner
// elsewhere; -4 when that is gone.
V ListOwner(const qf::Ctx& c);
// The course item an owner (a block or a row) names, as the array in its course; undefined when
// the course, its items or the entry is missing.
V OwnerItem(const qf::Ctx& c, const V& owner);
// Slot k of an item array, undefined past its end.
V ItemSlot(const V& item, int k);
// A task list laid out for its width, with the list as the current instance: its user events 2
// and 1 (the scrollbar check, then the rows read, measured and refilled), run only when something
// they read changed since its last layout (the width, the height limit, the tasks and marks, the
// font, the row height, the course colour, the scrollbar, its boxes still there). Otherwise, when
// `refresh`, only its boxes are asked to render again, as the layout would have asked them.
// Answers whether it laid the list out.
bool LayOutTasks(const qf::Ctx& list, bool refresh);
// The 1st of a month (1..12) as a whole day, 1 January 1970 included in every time zone.
V FirstOfMonth(const qf::Ctx& c, const V& year, int month);
// The Sunday on or before the 1st of a month (month 1..12), as a whole day: its local midnight
// rounded up, so that it reads back as that Sunday in every time zone, UTC included.
V GridStart(const qf::Ctx& c, const V& year, int month);
// The shown year's first day of January's grid, for the date's year.
V YearStart(const qf::Ctx& c, const V& date);

} // namespace items
} // namespace app
