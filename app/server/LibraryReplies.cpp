// Answers of the course library, the public calendar list and the update check.
#include "app/server/Replies.h"

#include "app/server/Protocol.h"
#include "app/server/Settings.h"

using namespace app;

void app::Reply_Library(const qf::Ctx& c, const std::string& text) {
    qf::Ctx s = c;
    if (text == "LIBRARY:ADDED_TO" || text == "LIBRARY:UPDATED") {
        if (text == "LIBRARY:ADDED_TO") {
            SetOf(V(ob_persistent), v::is_in_library, true);
            qf::CallScript(s, &qfl_Script_sc_publish_course_button_update);
            V title = G(v::terminology_course) + V(" published");
            Notice(s, Text(title).c_str(),
                   "Congratulations, your course has been successfully published for others to use. Thank you for "
                   "your contribution!");
        } else {
            V title = G(v::terminology_course) + V(" updated");
            Notice(s, Text(title).c_str(),
                   "Your course has been successfully updated. Thank you for your contribution!");
        }
        qf::Ctx here = s;
        for (qf::With w(here, V(ob_data_viewer)); w.next();)
            if (V(M(here, v::ds_grid_library)) != V(-1)) {
                bi::ds_grid_destroy(here, M(here, v::ds_grid_library));
                M(here, v::ds_grid_library) = -1;
            }
        Post(s, kPathLibrary, Body_get_library(s));
        return;
    }
    if (text.rfind("LIBRARY:DOWNLOAD:", 0) == 0) {
        for (qf::With w(s, V(ob_course_preview)); w.next();) {
            M(s, v::library_download) = V(text.substr(17).c_str());
            bi::event_user(s, 0);
        }
        return;
    }
    if (text.rfind("LIBRARY:INCREMENTED", 0) == 0) return;
    if (text.rfind("LIBRARY:STATUS:", 0) == 0) {
        SetOf(V(ob_persistent), v::is_in_library, V(text.substr(15) == "TRUE"));
        qf::CallScript(s, &qfl_Script_sc_publish_course_button_update);
        return;
    }
    if (text.rfind("LIBRARY:DELETED", 0) == 0) {
        V message = Cat(V("The "), bi::string_lower(s, G(v::terminology_course)), " has been successfully deleted.");
        Notice(s, "Delete from library", message);
        return;
    }
    if (text.rfind("LIBRARY:CONTENTS:", 0) == 0) {
        for (qf::With w(s, V(ob_data_viewer)); w.next();) {
            M(s, v::raw_content) = V(text.substr(17).c_str());
            bi::event_user(s, 0);
        }
        return;
    }
    if (text.rfind("CALENDARS:", 0) == 0) {
        for (qf::With w(s, V(ob_data_viewer)); w.next();) {
            M(s, v::raw_content) = V(text.substr(10).c_str());
            bi::event_user(s, 1);
        }
        return;
    }
    if (text.rfind("UPDATE:", 0) == 0) {
        // An address opened later must be one the planner may talk to, kept as it is connected to;
        // anything else counts as none.
        const std::string address = Settings_ConnectAddress(text.substr(7));
        if (text == "UPDATE:NONE" || address.empty()) {
            if (Is(G(v::show_update_result))) {
                SetG(v::show_update_result, false);
                Notice(s, "Updates", "There are no updates at this time");
            }
            return;
        }
        SetG(v::update_server_file, V(address.c_str()));
        SetAlarmOf(ob_persistent, 9, 1);
    }
}
