// The list of files the planner has written, mirrored in "list_of_files.txt", and the searches
// answered from it.
#include "app/Planner.h"

using namespace app;

namespace {
void WriteListFile(const qf::Ctx& c) {
    V file = bi::file_text_open_write(c, "list_of_files.txt");
    V list = G(v::list_of_files);
    for (int i = 0; i < qf::Length(list); ++i) bi::file_text_write_string(c, file, At(list, i) + V("\n"));
    bi::file_text_close(c, file);
}
} // namespace

QF_SCRIPT(sc_add_to_list_of_files) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V list = G(v::list_of_files);
    if (list.kind() != VALUE_ARRAY) list = qf::NewArray();
    bi::array_push(s, list, s.arg(0));
    SetG(v::list_of_files, bi::array_union(s, list, list));
    WriteListFile(s);
    return s.ret();
}

QF_SCRIPT(sc_remove_from_list_of_files) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V list = G(v::list_of_files);
    V index = bi::array_get_index(s, list, s.arg(0));
    if (index == V(-1)) return s.ret();
    bi::array_delete(s, list, index, 1);
    WriteListFile(s);
    return s.ret();
}

QF_SCRIPT(sc_get_list_of_files) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (Is(APP_CALL(sc_file_exists, "list_of_files.txt"))) {
        V list = qf::NewArray();
        SetG(v::list_of_files, list);
        V file = bi::file_text_open_read(s, "list_of_files.txt");
        while (!Is(bi::file_text_eof(s, file))) {
            V line = bi::string_trim(s, bi::file_text_readln(s, file));
            bi::array_push(s, list, line);
        }
        bi::file_text_close(s, file);
    } else {
        V file = APP_CALL(sc_file_text_open_write, "list_of_files.txt");
        bi::file_text_close(s, file);
    }
    return s.ret();
}

QF_SCRIPT(sc_file_find_first) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V mask = s.arg(0), attribute = s.arg(1);
    V slash = G(v::slash);
    V found = qf::NewArray();
    V list = G(v::list_of_files);
    if (attribute == V(0)) {
        V separators = bi::string_count(s, slash, mask);
        for (int i = 0; i < qf::Length(list); ++i) {
            V entry = At(list, i);
            if (!Is(bi::string_starts_with(s, entry, mask)) || bi::string_count(s, slash, entry) != separators)
                continue;
            V last = bi::string_last_pos(s, slash, entry);
            bi::array_push(s, found, last > V(0) ? bi::string_delete(s, entry, 1, last) : entry);
        }
    } else if (attribute == V(16)) {
        for (int i = 0; i < qf::Length(list); ++i) {
            V entry = At(list, i);
            if (!Is(bi::string_starts_with(s, entry, mask))) continue;
            V folder = bi::string_copy(s, entry, 1, bi::string_last_pos(s, slash, entry));
            V first = bi::string_pos(s, slash, folder);
            if (first > V(0)) folder = bi::string_copy(s, folder, 1, first - V(1));
            if (!Text(folder).empty()) bi::array_push(s, found, folder);
        }
    }
    found = bi::array_union(s, found, found);
    SetG(v::list_of_files_matching_search, found);
    SetG(v::list_of_files_matching_search_index, 0);
    return s.ret(qf::Length(found) > 0 ? At(found, 0) : V(""));
}

QF_SCRIPT(sc_file_find_next) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V index = G(v::list_of_files_matching_search_index) + V(1);
    SetG(v::list_of_files_matching_search_index, index);
    V found = G(v::list_of_files_matching_search);
    if (index.real() < qf::Length(found)) return s.ret(At(found, index.i32()));
    return s.ret(V(""));
}
