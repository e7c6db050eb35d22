// The file access layer: the runner's file built-ins with the list of files kept in step, folder
// questions answered from that list, and whole files as base64 text.
#include "app/Planner.h"

using namespace app;

// Wraps the runner's file calls so that a change made through them also reaches the list of files.
// Deletes, renames and opens for writing touch the list only after the runner reports success. The
// folder scripts then work from that list alone, matching path prefixes, so a file that was never
// recorded is invisible to them. Whole files travel as base64 text, with the empty text standing
// for failure.
QF_SCRIPT(sc_file_exists) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (Is(G(v::not_a_browser))) return s.ret(bi::file_exists(s, s.arg(0)));
    // Existence is tested here by opening the file for reading: -1 means it could not be opened.
    // An opened handle has to be closed again, and the result of closing becomes the answer.
    V file = bi::file_text_open_read(s, s.arg(0));
    if (file == V(-1)) return s.ret(V(false));
    return s.ret(V(bi::file_text_close(s, file).truthy()));
}

QF_SCRIPT(sc_file_copy) {
    qf::Script s(__func__, self, other, result, argc, argv);
    bi::file_copy(s, s.arg(0), s.arg(1));
    APP_CALL(sc_add_to_list_of_files, s.arg(1));
    return s.ret();
}

QF_SCRIPT(sc_file_delete) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V done = bi::file_delete(s, s.arg(0));
    if (Is(done)) APP_CALL(sc_remove_from_list_of_files, s.arg(0));
    return s.ret(done);
}

QF_SCRIPT(sc_file_rename) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V done = bi::file_rename(s, s.arg(0), s.arg(1));
    if (Is(done)) {
        // The old path goes first. If both paths were the same, adding first and removing second
        // would drop a file that still exists.
        APP_CALL(sc_remove_from_list_of_files, s.arg(0));
        APP_CALL(sc_add_to_list_of_files, s.arg(1));
    }
    return s.ret(done);
}

QF_SCRIPT(sc_file_text_open_write) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V file = bi::file_text_open_write(s, s.arg(0));
    if (file != V(-1)) APP_CALL(sc_add_to_list_of_files, s.arg(0));
    return s.ret(file);
}

QF_SCRIPT(sc_file_to_string) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V path = s.arg(0);
    // An empty result can mean no path, no file or a failed load, and a file of zero bytes also
    // encodes to empty text.
    if (Text(path).empty() || !Is(bi::file_exists(s, path))) return s.ret(V(""));
    V buffer = bi::buffer_load(s, path);
    if (buffer.real() < 0) return s.ret(V(""));
    V text = bi::buffer_base64_encode(s, buffer, 0, bi::buffer_get_size(s, buffer));
    bi::buffer_delete(s, buffer);
    return s.ret(text);
}

QF_SCRIPT(sc_string_to_file) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V text = s.arg(0), path = s.arg(1);
    if (Text(text).empty() || Text(path).empty()) return s.ret();
    V buffer = bi::buffer_base64_decode(s, text);
    if (buffer.undefined() || buffer.real() < 0) return s.ret();
    bi::buffer_save(s, buffer, path);
    APP_CALL(sc_add_to_list_of_files, path);
    bi::buffer_delete(s, buffer);
    return s.ret();
}

QF_SCRIPT(sc_directory_exists) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // The separator keeps similar names apart: with "/" as the slash, folder "a" matches "a/x.ics"
    // but not "ab/x.ics".
    V prefix = s.arg(0) + G(v::slash);
    V list = G(v::list_of_files);
    for (int i = 0; i < qf::Length(list); ++i)
        if (Is(bi::string_starts_with(s, At(list, i), prefix))) return s.ret(V(true));
    return s.ret(V(false));
}

QF_SCRIPT(sc_directory_destroy) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V prefix = s.arg(0) + G(v::slash);
    // The list shrinks while it is walked, so its length is read anew each time and i moves on
    // only past an entry that stays. From "a/1", "b", "a/2", destroying "a" deletes at 0, steps
    // over "b", then deletes at 1. A file that cannot be deleted is stepped over, which keeps the
    // loop from running forever.
    for (int i = 0; i < qf::Length(G(v::list_of_files));) {
        V entry = At(G(v::list_of_files), i);
        if (Is(bi::string_starts_with(s, entry, prefix)) && Is(APP_CALL(sc_file_delete, entry))) continue;
        ++i;
    }
    return s.ret();
}
