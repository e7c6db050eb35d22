// What the dashboard's data and drawing scripts share: the students of the side panel, their
// files read through the data store's recorded list, the decoded documents' members taken only
// when they have the expected kind, and the colours the students gave their courses.
//
// Students write these files, so a reader here never trusts one: a file that cannot be opened, a
// document that is not a map, a list where a map belongs or a value that is not a number reads as
// missing, and a damaged file leaves out that file only.
#pragma once

#include "app/Planner.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace app::dash {

// A shown student of the side panel whose folder the data store holds.
struct Student {
    int index = 0; // the row's index in the side panel's list
    V record;      // the ob_student instance
    V folder;      // its username, the folder of its files
};
// The side panel's rows (an empty array when there is no side panel).
V PanelRows(const qf::Ctx& c);
// The record in slot 2 of row i; undefined when the row is not one.
V RecordAt(const qf::Ctx& c, const V& rows, int i);
// Whether a value names a live instance (false for undefined and for what names none).
bool Live(const qf::Ctx& c, const V& instance);
// Destroys an instance, running its destroy event; a widget deactivated out of view comes back to
// be destroyed.
void Destroy(const qf::Ctx& c, const V& instance);
// A field of an instance; undefined when it is none or the field was never set.
V FieldOf(const qf::Ctx& c, const V& instance, const qf::Var& var);
// The shown students with a folder, in the side panel's order.
std::vector<Student> ShownStudents(qf::Script& s);

// The files directly in a folder whose names end in one of the endings, as folder + separator +
// name, in the recorded list's order.
std::vector<V> FilesIn(qf::Script& s, const V& folder, std::initializer_list<const char*> endings);
// The first line of a file, decoded into a map (enciphered files unscrambled first); -1 when the
// file cannot be opened or the decoder makes no map.
V ReadDocument(qf::Script& s, const V& path, bool enciphered = false);
// Whether a decoded document is a live map, or a value a live list.
bool IsMap(const qf::Ctx& c, const V& document);
bool IsListId(const qf::Ctx& c, const V& list);

// Members of decoded documents: a list or a map under a key (undefined otherwise), entry i of a
// list (undefined past its end), a list's size (0 for what is not a list).
V ListIn(const qf::Ctx& c, const V& map, const V& key);
V MapIn(const qf::Ctx& c, const V& map, const V& key);
V EntryOf(const qf::Ctx& c, const V& list, int i);
int SizeOf(const qf::Ctx& c, const V& list);
// Item n of a course's "content" map (its key is the number as text); undefined when missing.
V CourseItem(const qf::Script& s, const V& content, int n);
// A number of a course item; `otherwise` when the slot holds none.
double Number(const qf::Ctx& c, const V& item, int slot, double otherwise = 0);
// The flags serialised in a course item's slot, as a new list the caller destroys.
V FlagList(const qf::Script& s, const V& item, int slot);
// An item's task names (unescaped) and their ticks; an item without tasks is one "Completed" row
// ticked as its first progress flag says.
void TaskNamesAndFlags(qf::Script& s, const V& item, V& names, V& done);
// Whether every flag of a list is true (true for an empty list).
bool AllTrue(const qf::Ctx& c, const V& list);
// The course name in a course's "main" list, the server's escaping undone; "" when none.
V CourseName(const qf::Script& s, const V& main);

// The colour of the first known colour whose key is `key`; `fallback` when none is.
V KnownColour(const qf::Ctx& c, const V& key, const V& fallback);
// The colour of the first known colour whose key is any of `keys`; `fallback` when none is.
V KnownColourOf(const qf::Ctx& c, std::initializer_list<V> keys, const V& fallback);

// The hover boxes of the progress and grades pages: hidden while the side panel's settings pop-up
// is open, while the pointer is off the panel, or while a shown side panel lies over a narrow
// room; drawn beside the pointer, kept inside the room on the right and at the bottom.
bool HoverHidden(qf::Script& s);
void DrawHoverBox(qf::Script& s, const V& text, const V& outline);

// Row `entry` of the insight panel (an entry of the controller's progress list): the course key,
// the student's name, whether the student is behind or ahead with the course's first open task,
// the grade average and the best mark still reachable; `student` is set to the student's name.
V InsightRow(const qf::Ctx& c, const V& entry, V& student);
// Row `entry` of the courses panel (an entry of the controller's course list): the course's name
// and its first and last day, as "Biology (January 5, 2024 - June 20, 2024)".
V CourseRow(const qf::Ctx& c, const V& entry);

// The assignments page's widget arrays hold noone for a row that is not in view.
constexpr int kNoWidget = -4;
// Gives entry k of the running panel's assignments its grade field and "Completed" checkbox: made
// when the row shows, back in the room when they were kept out of it.
void AssignmentRowWidgets(qf::Script& s, int k);
// Puts away the widgets of entry k, whose row left the view. Widgets that show only what the entry
// says (its grade, and "Completed" as that grade gives it) are destroyed, so that the page holds
// widgets for the rows in view alone however far it is scrolled (a student's list may hold tens of
// thousands); a field in use, or widgets holding an edit the dashboard has not sent yet, are taken
// out of the room instead and come back as they were when their row shows again.
void PutAwayRowWidgets(qf::Script& s, int k);
// The filter buttons' counts of the dashboard's assignments page counted again, the rows shown
// left as they are: a grade typed into a row moves it to "Marked" in the titles at once, while
// the row stays in view under the filter chosen before.
void RecountFilterTitles(const qf::Ctx& c, const V& dashboard);

// Destroys the list in `slot` of every element of an array of records.
void DestroyLists(const qf::Ctx& c, const V& records, int slot);
// array_push(array, value) on a field of the running instance.
void Push(const qf::Ctx& c, const qf::Var& field, const V& value);
// An array literal.
V Array(std::initializer_list<V> items);

} // namespace app::dash
