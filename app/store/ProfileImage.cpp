// The profile picture packed as text ("profile.img": base64, escaped, with a sync stamp) and back.
#include "app/Planner.h"

using namespace app;

// Packs the picture of the first account only: profile.png becomes text, the text one entry of a
// JSON map, and the map profile.img in the same folder, which is then uploaded. Without an account
// or a picture nothing is written.
QF_SCRIPT(sc_save_image) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V accounts = G(v::accounts);
    if (!Is(bi::is_array(s, accounts)) || qf::Length(accounts) == 0) return s.ret();
    V entry = At(accounts, 0);
    V folder = At(entry, 3);
    V picture = folder + G(v::slash) + V("profile.png");
    if (!Is(APP_CALL(sc_file_exists, picture))) return s.ret();
    V map = bi::ds_map_create(s);
    V stamp = bi::ds_list_create(s);
    bi::ds_list_add(s, stamp, APP_CALL(sc_time_now_utc));
    bi::ds_map_add_list(s, map, "sync_time", stamp);
    V main = bi::ds_list_create(s);
    bi::ds_list_add(s, main, APP_CALL(sc_safe_for_server, qf::CallScript(s, &qfl_Script_sc_file_to_string, picture)));
    bi::ds_map_add_list(s, map, "main", main);
    V file = APP_CALL(sc_file_text_open_write, folder + G(v::slash) + V("profile.img"));
    bi::file_text_write_string(s, file, bi::json_encode(s, map));
    // The file has to be closed before the upload is requested, so that its text is complete on
    // disk.
    bi::file_text_close(s, file);
    bi::ds_map_destroy(s, map);
    APP_CALL(sc_upload, Cat(folder, "(", At(entry, 4), ")", G(v::slash), "profile.img"));
    return s.ret();
}

QF_SCRIPT(sc_load_image) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // Exactly one argument picks the account; otherwise the first is used. With three accounts, 0
    // to 2 pass the check below and 3 returns.
    const int k = s.argc() == 1 ? s.arg(0).i32() : 0;
    const V accounts = G(v::accounts);
    if (!Is(bi::is_array(s, accounts)) || k < 0 || k >= qf::Length(accounts)) return s.ret();
    V folder = At(At(accounts, k), 3);
    V packed = folder + G(v::slash) + V("profile.img");
    if (!Is(APP_CALL(sc_file_exists, packed))) return s.ret();
    V file = bi::file_text_open_read(s, packed);
    V line = bi::file_text_read_string(s, file);
    V map = bi::json_decode(s, line);
    bi::file_text_close(s, file);
    // profile.img is already closed here, and profile.png stays as it was.
    if (map == V(-1)) return s.ret();
    V main = bi::ds_map_find_value(s, map, "main");
    // Without a list under "main" the whole line is taken as the escaped picture text.
    V text = !IsList(s, main) ? APP_CALL(sc_safe_for_server_reverse, line)
                              : APP_CALL(sc_safe_for_server_reverse, bi::ds_list_find_value(s, main, 0));
    APP_CALL(sc_string_to_file, text, folder + G(v::slash) + V("profile.png"));
    bi::ds_map_destroy(s, map);
    return s.ret();
}
