// The crash handler: an uncaught script exception becomes a report in "crash.txt" (every report) and
// "crash_current.txt" (the latest, sent to the server at the next start).
#include "app/Planner.h"

using namespace app;

RValue& qfl_Script_anon_sc_error(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv) {
    qf::Script s("anon@31@sc_error", self, other, result, argc, argv);
    V ex = s.arg(0);
    // 1. What the report names.
    V version = G(v::version);
    V accounts = G(v::accounts);
    // 2. The user's notice (debug mode only).
    APP_CALL(sc_show_message, "Tidewell encountered a fatal crash. We will work on fixing this ASAP.");
    // 3. The machine's facts.
    V info = bi::os_get_info(s);
    V text = "Fatal error\n";
    // 4. The time, in UTC.
    bi::date_set_timezone(s, 1);
    text += V("Date Time: ") + bi::string(s, bi::date_get_year(s, bi::date_current_datetime(s))) + V("/") +
            bi::string(s, bi::date_get_month(s, bi::date_current_datetime(s))) + V("/") +
            bi::string(s, bi::date_get_day(s, bi::date_current_datetime(s))) + V(" ") +
            bi::string(s, bi::date_get_hour(s, bi::date_current_datetime(s))) + V(":") +
            bi::string(s, bi::date_get_minute(s, bi::date_current_datetime(s))) + V(":") +
            bi::string(s, bi::date_get_second(s, bi::date_current_datetime(s))) + V("\n");
    bi::date_set_timezone(s, 0);
    // 5. Version.
    text += V("Version: ") + bi::string(s, version) + V("\n");
    // 6. The account, outside the sign-in room.
    V room = CurrentRoom(s);
    if (room != V(RoomLogin) && Is(bi::is_array(s, accounts)) && qf::Length(accounts) >= 1)
        text += V("Account: ") + bi::string(s, At(At(accounts, 0), 3)) + V("\n");
    // 7. Room.
    V roomName = bi::room_get_name(s, room);
    text += V("Room: ") + bi::string(s, roomName) + V("\n\n");
    // 8. The exception.
    ZDObjectBase* object = ex.object();
    V longMessage, script, stacktrace;
    if (object) {
        longMessage = qf::Member(object, v::longMessage).get();
        script = qf::Member(object, v::script).get();
        stacktrace = qf::Member(object, v::stacktrace).get();
    }
    text +=
        bi::string(s, longMessage) + V("\n") + bi::string(s, script) + V("\n") + bi::string(s, stacktrace) + V("\n");
    // 9. The device, and the separator.
    text += V("UDID: ") + bi::string(s, bi::ds_map_find_value(s, info, "udid")) + V("\n") +
            V(std::string(62, '-').c_str()) + V("\n");
    // 10. Both files.
    V file = bi::file_text_open_append(s, "crash.txt");
    bi::file_text_write_string(s, file, text);
    bi::file_text_close(s, file);
    APP_CALL(sc_add_to_list_of_files, "crash.txt");
    file = APP_CALL(sc_file_text_open_write, "crash_current.txt");
    bi::file_text_write_string(s, file, text);
    bi::file_text_close(s, file);
    // 11. The exit code.
    return s.ret(V(0));
}
