// The list of files the planner has written, mirrored in "list_of_files.txt", and the searches
// answered from it.
#include "app/rt/qf_files.h"
#include "app/store/Store.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

using namespace app;

namespace {
constexpr int kBufferGrow = 1, kBufferText = 13;
const char* const kListFile = "list_of_files.txt";
// Whether the list file holds exactly `bytes`. A text read stops at a zero byte, so a file with one
// reads short and does not match.
bool ListFileHolds(const qf::Ctx& c, const std::string& bytes) {
    if (!Is(bi::file_exists(c, kListFile))) return false;
    V buffer = bi::buffer_load(c, kListFile);
    if (buffer.undefined() || buffer.real() < 0) return false;
    bool same = bi::buffer_get_size(c, buffer) == V(static_cast<double>(bytes.size()));
    if (same && !bytes.empty()) same = Text(bi::buffer_read(c, buffer, kBufferText)) == bytes;
    bi::buffer_delete(c, buffer);
    return same;
}
// What the list file holds as far as this run knows: read from the disk once after the list is
// loaded or the file written (a write that failed is found then), and kept while the file's stamp
// stays as it was then, so that recording a path already recorded reads no file (a file changed
// behind the list's back is read again, and mended).
struct ListOnDisk {
    bool known = false;
    bool merged = false; // `bytes` came from a list just merged with itself: no path is in it twice
    std::string bytes, path;
    qf::FileStamp stamp;
};
ListOnDisk& OnDisk() {
    static ListOnDisk disk;
    return disk;
}
// The list file in full, each path followed by a line feed alone. Text-file writes would end the
// lines in CR LF, so the bytes go out through a buffer, in one replacing write. Each write waits for
// the disk, and most recordings name a path already recorded, so a file that already holds these
// bytes is left as it is.
void WriteListFile(const qf::Ctx& c, bool merged) {
    V list = G(v::list_of_files);
    std::string bytes;
    for (int i = 0; i < qf::Length(list); ++i) {
        bytes += Text(At(list, i));
        bytes += '\n';
    }
    ListOnDisk& disk = OnDisk();
    qf::FileStamp stamp;
    if (disk.known && !(qf::StampOf(disk.path, stamp) && stamp == disk.stamp)) disk.known = false;
    if (disk.known && disk.bytes == bytes) {
        disk.merged = disk.merged || merged;
        return;
    }
    if (!disk.known && ListFileHolds(c, bytes)) {
        if (disk.path.empty()) disk.path = qf::SaveFileSystemPath(kListFile);
        disk.known = qf::StampOf(disk.path, disk.stamp), disk.bytes = std::move(bytes), disk.merged = merged;
        return;
    }
    V buffer = store::bi::buffer_create(c, static_cast<int>(bytes.size()) + 1, kBufferGrow, 1);
    if (!bytes.empty()) store::bi::buffer_write(c, buffer, kBufferText, V(bytes.c_str()));
    bi::buffer_save(c, buffer, kListFile);
    bi::buffer_delete(c, buffer);
    disk.known = false;
}
// Whether recording `path` would leave the list and its file as they are: the list holds, path by
// path, the bytes the file is known to hold, made from a merged list, and names the path already
// (a save that rewrites many files records each one, and the list is the same each time).
bool AlreadyRecorded(const V& list, const V& path) {
    const ListOnDisk& disk = OnDisk();
    if (!disk.known || !disk.merged || list.kind() != VALUE_ARRAY || path.kind() != VALUE_STRING) return false;
    const char* wanted = path.text();
    if (std::strcmp(wanted, kListFile) == 0) return false; // about to be written by the caller
    bool named = false;
    std::size_t at = 0;
    for (int i = 0; i < qf::Length(list); ++i) {
        const V entry = At(list, i);
        if (entry.kind() != VALUE_STRING) return false;
        const char* text = entry.text();
        const std::size_t length = std::strlen(text);
        if (disk.bytes.size() - at < length + 1 || disk.bytes.compare(at, length, text) != 0 ||
            disk.bytes[at + length] != '\n')
            return false;
        named = named || std::strcmp(text, wanted) == 0;
        at += length + 1;
    }
    qf::FileStamp stamp;
    return named && at == disk.bytes.size() && qf::StampOf(disk.path, stamp) && stamp == disk.stamp;
}
// A path that names the list file itself: whatever is written to it next, the disk is read again.
void ForgetListFileIf(const V& path) {
    if (Text(path) == kListFile) OnDisk().known = false;
}
} // namespace

namespace app::store {
void ForgetListFile() {
    OnDisk().known = false, OnDisk().path.clear();
}
} // namespace app::store

QF_SCRIPT(sc_add_to_list_of_files) {
    qf::Script s(__func__, self, other, result, argc, argv);
    store::ForgetSavedFile(s.arg(0));
    V list = G(v::list_of_files);
    if (AlreadyRecorded(list, s.arg(0))) return s.ret();
    if (list.kind() != VALUE_ARRAY) list = qf::NewArray();
    bi::array_push(s, list, s.arg(0));
    SetG(v::list_of_files, bi::array_union(s, list, list));
    WriteListFile(s, true);
    ForgetListFileIf(s.arg(0));
    return s.ret();
}

QF_SCRIPT(sc_remove_from_list_of_files) {
    qf::Script s(__func__, self, other, result, argc, argv);
    store::ForgetSavedFile(s.arg(0));
    ForgetListFileIf(s.arg(0));
    V list = G(v::list_of_files);
    V index = bi::array_get_index(s, list, s.arg(0));
    if (index == V(-1)) return s.ret();
    bi::array_delete(s, list, index, 1);
    WriteListFile(s, false);
    return s.ret();
}

QF_SCRIPT(sc_get_list_of_files) {
    qf::Script s(__func__, self, other, result, argc, argv);
    store::ForgetListFile();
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
        // The file lists itself. Recording it writes the list once; opening it as a text file first
        // would add two more writes (the handle's empty text on closing, then the list again).
        APP_CALL(sc_add_to_list_of_files, "list_of_files.txt");
    }
    return s.ret();
}

QF_SCRIPT(sc_file_find_first) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V mask = s.arg(0), attribute = s.arg(1);
    V slash = G(v::slash);
    V found = qf::NewArray();
    V list = G(v::list_of_files);
    // The recorded paths are texts: their names are cut out here directly, as the text built-ins
    // would (counts, first and last separators), and each name is kept once, in the order found.
    const std::string prefix = Text(mask), separator = Text(slash);
    const bool texts = mask.kind() == VALUE_STRING && slash.kind() == VALUE_STRING && !separator.empty();
    auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, at + 1)) ++n;
        return n;
    };
    std::unordered_set<std::string> seen;
    auto keep = [&](std::string name) {
        if (seen.insert(name).second) bi::array_push(s, found, V(name.c_str()));
    };
    if (attribute == V(0)) {
        V separators = bi::string_count(s, slash, mask);
        const int wanted = texts ? count(prefix) : 0;
        for (int i = 0; i < qf::Length(list); ++i) {
            V entry = At(list, i);
            if (texts && entry.kind() == VALUE_STRING) {
                const std::string path = Text(entry);
                if (path.compare(0, prefix.size(), prefix) != 0 || count(path) != wanted) continue;
                const std::size_t last = path.rfind(separator);
                keep(last == std::string::npos ? path : path.substr(last + 1));
                continue;
            }
            if (!Is(bi::string_starts_with(s, entry, mask)) || bi::string_count(s, slash, entry) != separators)
                continue;
            V last = bi::string_last_pos(s, slash, entry);
            bi::array_push(s, found, last > V(0) ? bi::string_delete(s, entry, 1, last) : entry);
        }
    } else if (attribute == V(16)) {
        for (int i = 0; i < qf::Length(list); ++i) {
            V entry = At(list, i);
            if (texts && entry.kind() == VALUE_STRING) {
                const std::string path = Text(entry);
                if (path.compare(0, prefix.size(), prefix) != 0) continue;
                // The part before the first separator of the path up to its last one.
                const std::size_t last = path.rfind(separator);
                if (last == std::string::npos) continue;
                const std::string folder = path.substr(0, last + 1);
                const std::size_t first = folder.find(separator);
                const std::string name = first == std::string::npos ? folder : folder.substr(0, first);
                if (!name.empty()) keep(name);
                continue;
            }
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

QF_SCRIPT(sc_list_of_files_mistake) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (!Is(G(v::not_a_browser))) return s.ret(V(false));
    V list = G(v::list_of_files);
    list = bi::array_union(s, list, list);
    store::bi::array_sort(s, list, true);
    SetG(v::list_of_files, list);
    // The folders the record knows to hold files, the root first, walked as they are found. A
    // folder is known when a recorded path starts with it and a separator (as sc_directory_exists
    // answers), so every such leading part of every path is collected once: asking the list for
    // each name found would cost the list's length per file.
    V slash = G(v::slash);
    const std::string separator = Text(slash);
    std::unordered_set<std::string> known;
    for (int i = 0; i < qf::Length(list) && !separator.empty(); ++i) {
        const std::string entry = Text(At(list, i));
        for (std::size_t at = entry.find(separator); at != std::string::npos; at = entry.find(separator, at + 1))
            known.insert(entry.substr(0, at + separator.size()));
    }
    std::vector<V> folders{V("")};
    for (std::size_t f = 0; f < folders.size(); ++f) {
        std::vector<V> found;
        for (V name = store::bi::file_find_first(s, folders[f] + V("*"), 16); !Text(name).empty();
             name = store::bi::file_find_next(s))
            found.push_back(name);
        store::bi::file_find_close(s);
        for (const V& name : found)
            if (known.count(Text(folders[f] + name) + separator)) folders.push_back(folders[f] + name + slash);
    }
    static const char* const kKinds[] = {".ag", ".events", ".course", ".img", ".info", ".ics", ".txt", ".png"};
    V files = qf::NewArray();
    for (const V& folder : folders) {
        for (V name = store::bi::file_find_first(s, folder + V("*"), 0); !Text(name).empty();
             name = store::bi::file_find_next(s)) {
            const std::string ext = Text(store::bi::filename_ext(s, name));
            for (const char* kind : kKinds)
                if (ext == kind) {
                    bi::array_push(s, files, folder + name);
                    break;
                }
        }
        store::bi::file_find_close(s);
    }
    store::bi::array_sort(s, files, true);
    return s.ret(V(!Is(store::bi::array_equals(s, G(v::list_of_files), files))));
}
