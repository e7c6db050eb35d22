// The file picker and the picture import: the open dialog, the picked file's bytes turned into the
// asking object's new picture, and the browser configuration's forms.
#include "app/store/Store.h"

using namespace app;
namespace sb = app::store::bi;
namespace sv = app::store::v;

namespace {
// A picked file above this size counts as a cancel: the whole file would be held as base64 text.
constexpr double kLargestPick = 16.0 * 1024 * 1024;
// The data file's default profile picture, which the student wizard shows first.
constexpr const char* kDefaultPicture = "sp_profile_default";

// -1 when the file cannot be loaded at all (missing, unreadable, or too large for a buffer).
double FileSize(const qf::Ctx& c, const V& path) {
    V buffer = bi::buffer_load(c, path);
    if (!Is(sb::buffer_exists(c, buffer))) return -1;
    // The size has to be read while the buffer still exists; only the number outlives this
    // function.
    const double size = Num(bi::buffer_get_size(c, buffer));
    bi::buffer_delete(c, buffer);
    return size;
}
} // namespace

// Asks for a file and hands its contents to one of two callbacks: base64 text to
// qf_on_file_loaded_buffer when the third argument is true, otherwise plain text to
// qf_on_file_loaded. In the browser configuration it only turns the filter into a list of
// extensions and shows it.
QF_SCRIPT(sc_get_open_filename) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // Remembers who asked before the dialog opens, because qf_on_file_loaded_buffer finds its
    // target through this global.
    SetG(v::file_get_object, qf::BuiltinGet(s, v::id));
    V filter = s.arg(0);
    if (Is(G(v::not_a_browser))) {
        V path = sb::get_open_filename(s, filter, s.arg(1));
        if (!Text(path).empty()) {
            const double size = FileSize(s, path);
            // A file of exactly 16777216 bytes still passes and becomes 22369624 base64
            // characters. Blanking the path makes the later steps treat a refused file like a
            // cancelled dialog.
            if (size < 0 || size > kLargestPick) path = "";
        }
        if (Is(s.arg(2))) {
            // This callback runs even after a cancel: the empty path gives empty text, on which
            // qf_on_file_loaded_buffer returns at once.
            V bytes = APP_CALL(sc_file_to_string, path);
            APP_CALL(qf_on_file_loaded_buffer, bytes, path);
        } else if (!Text(path).empty()) {
            V file = bi::file_text_open_read(s, path);
            V text = "";
            while (!Is(bi::file_text_eof(s, file))) text += bi::file_text_readln(s, file);
            bi::file_text_close(s, file);
            APP_CALL(qf_on_file_loaded, text, path);
        }
        return s.ret();
    }
    // For example "pictures|*.png;*.jpg" has its bar at position 9, so nine characters are cut,
    // and the two replacements leave ".png,.jpg".
    V pos = bi::string_pos(s, "|", filter);
    if (pos > V(0)) filter = bi::string_delete(s, filter, 1, pos);
    filter = bi::string_replace_all(s, filter, "*", "");
    filter = bi::string_replace_all(s, filter, ";", ",");
    APP_CALL(sc_show_message, filter);
    return s.ret();
}

QF_SCRIPT(qf_on_file_loaded_buffer) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (Text(s.arg(0)).empty()) return s.ret();
    V buffer = bi::buffer_base64_decode(s, s.arg(0));
    if (buffer.undefined() || !Is(sb::buffer_exists(s, buffer))) return s.ret();
    V target = G(v::file_get_object);
    // The asking instance may be gone by now. The picture is then dropped, but the decoded buffer
    // is still freed at the end.
    if (Is(bi::instance_exists(s, target))) {
        V object = Of(target, v::object_index);
        qf::Ctx here = s;
        for (qf::With w(here, target); w.next();) {
            // The old picture goes, but never the default one.
            const V fallback = sb::asset_get_index(here, kDefaultPicture);
            // Swaps one picture for the picked one and returns the new sprite, which the caller
            // must store because the old index may have just been deleted. The bytes pass through
            // "temp.txt" using the runner's own calls, so that name never enters the list of
            // files.
            auto replace = [&](V old) {
                if (Is(sb::sprite_exists(here, old)) && old != fallback) sb::sprite_delete(here, old);
                bi::buffer_save(here, buffer, "temp.txt");
                V sprite = qf::CallScript(here, &qfl_Script_sc_sprite_add_ext, "temp.txt", 1, 0, 0, true);
                bi::file_delete(here, "temp.txt");
                M(here, v::save_loading) = true;
                return sprite;
            };
            if (object == V(ob_account_selector)) {
                V rows = M(here, v::list);
                V row = At(rows, 0);
                V sprite = replace(At(row, 0));
                // The sprite sits in the first column of the first row, so the row is put back
                // into the rows and the rows back into the instance.
                qf::SetIndex(row, 0, sprite);
                qf::SetIndex(rows, 0, row);
                M(here, v::list) = rows;
            } else if (object == V(ob_login)) {
                M(here, v::image) = replace(M(here, v::image));
                store::SetField(here, M(here, sv::finish_id), v::disabled, true);
            } else if (object == V(ob_student_wizard)) {
                M(here, sv::sprite) = replace(M(here, sv::sprite));
            }
        }
    }
    bi::buffer_delete(s, buffer);
    return s.ret();
}

QF_SCRIPT(qf_on_file_loaded) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret();
}

QF_SCRIPT(sc_sprite_add_ext) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (Is(G(v::not_a_browser))) return s.ret(sb::sprite_add_ext(s, s.arg(0), s.arg(1), s.arg(2), s.arg(3), s.arg(4)));
    // The browser configuration gets the picture as a data address holding the file's base64 text
    // instead of a path.
    V address = V("data:image/png;base64,") + APP_CALL(sc_file_to_string, s.arg(0));
    return s.ret(sb::sprite_add_ext(s, address, s.arg(1), s.arg(2), s.arg(3), s.arg(4)));
}

// Copies a surface into a buffer, encodes it as base64 and passes the text, with the second
// argument, to the method held in js_save_to_sandbox. When that variable is undefined nothing is
// sent, yet the buffer is still freed.
QF_SCRIPT(surface_save_to_sandbox) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // Starts at one byte and grows to fit the surface's pixels.
    V buffer = sb::buffer_create(s, 1, 1, 1);
    sb::buffer_get_surface(s, buffer, s.arg(0), 0);
    V text = bi::buffer_base64_encode(s, buffer, 0, bi::buffer_get_size(s, buffer));
    V method = M(s, sv::js_save_to_sandbox);
    if (!method.undefined()) qf::CallMethod(s, method, text, s.arg(1));
    bi::buffer_delete(s, buffer);
    return s.ret();
}
