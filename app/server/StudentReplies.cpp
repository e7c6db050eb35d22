// Answers about a teacher's students and a student's teachers.
#include "app/server/Replies.h"

#include "app/server/DownloadQueue.h"
#include "app/server/Paths.h"

using namespace app;

namespace app {
bool HasStudent(const qf::Ctx& c, const V& username) {
    qf::Ctx here = c;
    for (qf::With w(here, V(ob_student)); w.next();)
        if (V(M(here, v::username)) == username) return true;
    return false;
}
} // namespace app

namespace {
// Whether another student record may be made: replies naming ever new students (a damaged or
// hostile server's) would otherwise grow the account's records, and the memory they hold, without
// end. One debug line until there is room again.
bool RoomForStudent(const qf::Ctx& c) {
    static bool reported = false;
    if (bi::instance_number(c, ob_student).i32() < kMostHeldStudents) {
        reported = false;
        return true;
    }
    if (!reported) bi::show_debug_message(c, "Refused a student: the account holds the most");
    reported = true;
    return false;
}
V NewStudent(const qf::Ctx& c, const V& colour, const V& name, const V& username, const V& password) {
    V student = bi::instance_create_layer(c, 0, 0, "la_9", ob_student);
    SetOf(student, v::color, colour);
    SetOf(student, v::name, name);
    SetOf(student, v::username, username);
    SetOf(student, v::password, password);
    return student;
}
void MarkNoAccess(const qf::Ctx& c, const V& username) {
    if (Is(qf::CallScript(c, &qfl_Script_sc_directory_exists, username))) return;
    V file = qf::CallScript(c, &qfl_Script_sc_file_text_open_write, Cat(username, G(v::slash), "noaccess.txt"));
    bi::file_text_close(c, file);
}
bool ValidStudentName(const qf::Ctx& c, const std::string& username) {
    if (!Is(qf::CallScript(c, &qfl_Script_sc_valid_email_with_hashtag, V(username.c_str())))) return false;
    V accounts = G(v::accounts);
    if (qf::Length(accounts) > 0 &&
        Text(bi::string_lower(c, At(At(accounts, 0), 3))) == Text(bi::string_lower(c, V(username.c_str()))))
        return false;
    return true;
}
} // namespace

void app::Reply_Students(const qf::Ctx& c, const std::string& text) {
    qf::Ctx s = c;
    if (text.rfind("DOWNLOAD_STUDENT_FILES:", 0) == 0) {
        // One pass: "identity:" starts a student's names, each name ends with a comma (text after
        // the last comma is no name). The next ":" is looked for again only once it is passed. A
        // student with no files yet (one the teacher has just made) is listed too, and the last
        // section may be such a student's: without it the teacher's list would lose the student.
        std::string identity, username, password;
        bool usable = false;
        int started = 0;
        long students = 0, listed = 0, ofStudent = 0, refusedStudents = 0, refusedNames = 0;
        std::size_t colon = text.find(':', 23);
        for (std::size_t at = 23;;) {
            const std::size_t comma = text.find(',', at);
            if (colon != std::string::npos && colon < at) colon = text.find(':', at);
            if (colon != std::string::npos && colon < comma) {
                identity = text.substr(at, colon - at);
                username = EmailOf(identity);
                password = PasswordOf(identity);
                ofStudent = 0;
                // A student's name from the server names a local folder: it must be a valid
                // account name, and not the account in use.
                usable = students < kMostListedStudents && ValidStudentName(s, username);
                if (students == kMostListedStudents) {
                    ++refusedStudents;
                } else {
                    ++students;
                    if (!usable)
                        qf::CallScript(s, &qfl_Script_sc_show_debug_message, "Refused a student name from the server");
                }
                if (usable && !HasStudent(s, V(username.c_str()))) {
                    // A student past the most held is refused, its files with it.
                    usable = RoomForStudent(s);
                    if (usable) {
                        V colour = bi::make_color_hsv(s, bi::random(s, 255), 128, bi::random(s, 255));
                        // Its name until the panel's settings give it one: a student they do not
                        // list (one made since they were last saved) would otherwise have a blank
                        // label.
                        NewStudent(s, colour, V(NameInUsername(username).c_str()), V(username.c_str()),
                                   V(password.c_str()));
                    }
                }
                at = colon + 1;
                continue;
            }
            if (comma == std::string::npos) break;
            const std::string name = text.substr(at, comma - at);
            at = comma + 1;
            if (!usable) continue;
            if (listed == kMostListedNames || ofStudent == kMostNamesPerAccount) {
                ++refusedNames;
                continue;
            }
            ++listed, ++ofStudent;
            if (IsSafeFileName(name)) {
                MarkNoAccess(s, V(username.c_str()));
                if (Is(qf::CallScript(s, &qfl_Script_sc_download_file, V(name.c_str()), V(identity.c_str()),
                                      V(username.c_str()))))
                    ++started;
            }
        }
        DownloadQueue_Refused(s, refusedStudents, "students");
        DownloadQueue_Refused(s, refusedNames, "file names");
        for (qf::With w(s, V(ob_calendar_course_selector)); w.next();) bi::event_user(s, 1);
        SaveNewStudentRows(s);
        // Nothing to wait for: the refresh ends here.
        if (started == 0) qf::CallScript(s, &qfl_Script_sc_done_downloading);
        return;
    }
    if (text.rfind("CREATE_STUDENT:", 0) == 0) {
        const std::string rest = text.substr(15);
        if (rest == "ALREADY_EXISTS") {
            Notice(s, "Create student account", "An account with that email address already exists.");
        } else if (rest.rfind("DONE", 0) == 0) {
            const std::string data = rest.substr(4);
            const std::size_t bar = data.find('|');
            const std::string username = data.substr(0, bar);
            const std::string password = bar == std::string::npos ? "" : data.substr(bar + 1);
            if (!ValidStudentName(s, username) || !RoomForStudent(s)) return;
            const std::string name = NameInUsername(username);
            V colour = bi::make_color_hsv(s, bi::random(s, 255), 128, bi::random_range(s, 50, 200));
            NewStudent(s, colour, V(name.c_str()), V(username.c_str()), V(password.c_str()));
            MarkNoAccess(s, V(username.c_str()));
            V notice = bi::instance_create_layer(s, 0, 0, "la_11", ob_window_statement);
            // The whole login: the part before "#" of a user-name student's is her teacher's
            // address, which signs in as the teacher or not at all.
            const std::string message =
                "An email has been sent with further instructions.\n\nEmail Address: " + username +
                "\nPassword: " + password +
                "\n\nTo set up their account click on the gear icon beside their name in the "
                "left panel and press View/Edit.";
            qf::Ctx here = s;
            for (qf::With w(here, notice); w.next();) {
                M(here, v::title) = "Create student account";
                M(here, v::text) = V(message.c_str());
                M(here, v::id_text) = "new_student_created";
            }
        }
        return;
    }
    if (text.rfind("NEWINVITE:", 0) == 0) {
        if (text == "NEWINVITE:NONE") return;
        V pending = V(0);
        std::string rest = text.substr(10);
        int count = 0;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string entry = rest.substr(0, comma);
            qf::SetIndex(pending, count++, V(entry.c_str()));
            rest.erase(0, comma == std::string::npos ? rest.size() : comma + 1);
        }
        SetG(v::pending_teachers, pending);
        if (count == 1) {
            std::string entry = Text(At(pending, 0));
            const std::size_t open = entry.find('(');
            std::string teacher = open == std::string::npos ? entry : entry.substr(open + 1);
            if (!teacher.empty()) teacher.pop_back();
            Notice(s, nullptr,
                   V((teacher +
                      " has requested to add you as their student. Please go to Preferences in the toolbar to accept "
                      "this request.")
                         .c_str()));
        } else {
            Notice(s, nullptr,
                   V((std::to_string(count) +
                      " teachers have requested to add you as their student. Please go to Preferences in the toolbar "
                      "to accept their requests.")
                         .c_str()));
        }
    }
    // ACCEPTTEACHER: and DECLINETEACHER: are consumed without effect.
}
