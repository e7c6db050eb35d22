// The data store's own helpers: the account's paths and server names, one-line JSON files read and
// written through the file layer, the decoded maps' members taken only when they have the kind a
// reader expects, and the files kept aside because they could not be read.
#pragma once

#include "app/Planner.h"

#include <initializer_list>
#include <string>

namespace app::store {

// Built-ins and variables only the store names.
namespace bi {
#define STORE_BUILTINS(X)                                                                                              \
    X(ds_map_add_map)                                                                                                  \
    X(ds_map_size)                                                                                                     \
    X(ds_map_is_map)                                                                                                   \
    X(ds_map_is_list)                                                                                                  \
    X(ds_list_size)                                                                                                    \
    X(ds_list_is_list)                                                                                                 \
    X(is_real)                                                                                                         \
    X(is_bool)                                                                                                         \
    X(is_numeric) X(array_create) X(asset_get_type) X(asset_get_index) X(room_get_name) X(window_get_x)                \
        X(window_get_y) X(window_get_width) X(window_get_height) X(window_set_rectangle) X(window_set_position)        \
            X(window_get_visible_rects) X(zip_create) X(zip_add_file) X(zip_save) X(zip_unzip) X(get_open_filename)    \
                X(get_save_filename) X(directory_create) X(directory_destroy) X(file_find_first) X(file_find_next)     \
                    X(file_find_close) X(filename_ext) X(array_equals) X(array_shift) X(array_sort) X(buffer_create)   \
                        X(buffer_write) X(buffer_exists) X(room_restart) X(sprite_add_ext) X(sprite_exists)            \
                            X(sprite_delete) X(file_copy) X(buffer_get_surface) X(string_upper) X(date_get_month)      \
                                X(variable_instance_exists)
#define STORE_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
STORE_BUILTINS(STORE_DECLARE_BUILTIN)
#undef STORE_DECLARE_BUILTIN
} // namespace bi

namespace v {
#define STORE_VARS(X)                                                                                                  \
    X(start_date)                                                                                                      \
    X(end_date)                                                                                                        \
    X(start_time)                                                                                                      \
    X(end_time)                                                                                                        \
    X(calendar)                                                                                                        \
    X(recover)                                                                                                         \
    X(save)                                                                                                            \
    X(calendar_event_index)                                                                                            \
    X(list_data) X(tiers) X(indent) X(item_count) X(collapse) X(number) X(assignment_count_id)                         \
        X(calendar_course_selector_is_empty) X(add_student_id) X(finish_id) X(sprite) X(js_save_to_sandbox)
#define STORE_DECLARE_VAR(n) extern qf::Var n;
STORE_VARS(STORE_DECLARE_VAR)
#undef STORE_DECLARE_VAR
} // namespace v

// The account in use: its folder (the e-mail address), a path in it, and the name the server
// knows the file by (folder, "(", password, ")", separator, file).
V Folder();
V PathIn(const V& file);
V ServerName(const V& file);

// A new map for a saver, already holding "sync_time": a one-entry list with the current stamp.
V StampedMap(const qf::Script& s);

// The first line of a save-area file, decoded (the preferences unscrambled first). -1 when the
// decoder could not build a map; a missing file reads as the empty text.
V ReadMap(const qf::Script& s, const V& path, bool scrambled = false);
// Whether a decoded map holds any of its kind's keys. When it holds none, the file is copied
// byte for byte to "<path>.unreadable" (one log line says so), and until a later load of the path
// succeeds the store queues no upload of it, so a damaged file never replaces the server's copy.
bool Readable(const qf::Script& s, const V& map, const V& path, std::initializer_list<const char*> keys);
// Writes one line of text as the whole file, through the file layer (which records the path).
void WriteLine(const qf::Script& s, const V& path, const V& text);
// The same written after the frame, on the runner's writer thread (qf::WriteFileLater): whoever
// opens the file next finds it written. False, with nothing written or recorded, when the path does
// not resolve in the save area.
bool WriteLineLater(const qf::Script& s, const V& path, std::string text);
// A student's course file read for a grade push into a new record, as the dashboard copy is read
// but with the items of the older 9- to 12-entry layouts filled to fourteen slots.
void LoadPushedCourse(qf::Script& s, const V& path);
// The course saver's memory of what it wrote to a path, forgotten: the next save writes the file
// (every writer other than that saver, and every load, calls it for its path). ForgetSavedFiles
// forgets every path (a fixture's reset).
void ForgetSavedFile(const V& path);
void ForgetSavedFiles();
// The list file's bytes known to this run, forgotten: the next recording reads the file again (a
// load of the list, or anything that may have written the file behind the list's back).
void ForgetListFile();
// The first start of a new version's backup: every file the list of files records (and the disk
// still holds), but earlier backups, into the next free "backup_of_everything_<n>.zip" at the root of
// the save area, which is recorded. False when an archive was due and is not on disk.
bool BackUpEverything(const qf::Ctx& c);
// Queues the upload of a file of the account unless it was found unreadable in this run.
void Upload(const qf::Script& s, const V& file);
// Forgets every unreadable path (a fixture's reset).
void ForgetUnreadable();

// obj.field of the first instance of an object (or an instance id); undefined, with no runtime
// error, when there is none or the field was never set.
V Field(const qf::Ctx& c, const V& target, const qf::Var& var);
void SetField(const qf::Ctx& c, const V& target, const qf::Var& var, const V& value);

// A member of a decoded map when it is a list (or a map); undefined otherwise.
V ListOf(const qf::Ctx& c, const V& map, const V& key);
V MapOf(const qf::Ctx& c, const V& map, const V& key);
// Entry i of a decoded list; undefined past its end.
V Entry(const qf::Ctx& c, const V& list, int i);
int Size(const qf::Ctx& c, const V& list);
// Whether a value is a plain number or a truth value.
bool IsNumber(const V& value);
// The server's escaping undone, on texts only (other values pass as they are).
V Unescape(const qf::Script& s, const V& value);
// The room a view may be restored to: the day/week, month, year and dashboard rooms.
bool IsViewRoom(const V& room);

} // namespace app::store
