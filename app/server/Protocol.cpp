// Request bodies, file addresses and the post.
#include "app/server/Protocol.h"

#include "app/server/Settings.h"

namespace app {

V Escape(const qf::Ctx& c, const V& text) {
    return qf::CallScript(c, &qfl_Script_sc_safe_for_server, text);
}

namespace {
V Key() {
    return V(("&key=" + Settings_Get().accessKey).c_str());
}
V Lower(const qf::Ctx& c, const V& text) {
    return bi::string_lower(c, text);
}
} // namespace

V Body_login(const qf::Ctx& c, const V& email, const V& password) {
    return Cat(V("action=login&url="), Lower(c, email), "(", password, ")", Key());
}
V Body_new(const qf::Ctx& c, const V& email, const V& password) {
    return Cat(V("action=new&argument0="), Lower(c, email), "&argument1=", password, Key());
}
V Body_forgot_password(const qf::Ctx& c, const V& email) {
    return Cat(V("action=forgot_password&email="), Lower(c, email), Key());
}
V Body_login_from_google(const qf::Ctx& c, const V& email) {
    return Cat(V("action=login_from_google&email="), Escape(c, email), Key());
}
V Body_upload(const qf::Ctx& c, const V& serverPath, const V& text, const V& syncId, const V& override_) {
    return Cat(V("action=upload&url="), serverPath, "&text=", Escape(c, text), "&sync_id=", syncId,
               "&override=", override_, Key());
}
V Body_upload_order(const qf::Ctx& c, const V& serverPath, const V& firstLine) {
    return Cat(V("action=upload&url="), serverPath, "&text=", Escape(c, firstLine), Key());
}
V Body_download(const qf::Ctx&, const V& url) {
    return Cat(V("action=download&url="), url, Key());
}
V Body_remove(const qf::Ctx&, const V& url) {
    return Cat(V("action=remove&url="), url, Key());
}
V Body_download_student_files(const qf::Ctx&, const V& account) {
    return Cat(V("action=download_student_files&account="), account, Key());
}
V Body_create_student(const qf::Ctx& c, const V& email, const V& teacher, const V& account, const V& welcome,
                      bool noEmail) {
    return Cat(V("action=create_student&email="), Lower(c, email), "&teacher=", teacher, "&account=", account,
               "&welcome=", Escape(c, welcome), "&student_no_email=", noEmail ? "TRUE" : "FALSE", Key());
}
V Body_remove_student(const qf::Ctx&, const V& teacherUrl, const V& studentUrl) {
    return Cat(V("action=remove_student&teacher_url="), teacherUrl, "&student_url=", studentUrl, Key());
}
V Body_get_library(const qf::Ctx&) {
    return Cat(V("action=get_library"), Key());
}
V Body_library_increment(const qf::Ctx&, const V& courseId) {
    return Cat(V("action=library_increment&course_id="), courseId, Key());
}
V Body_download_course_files_content(const qf::Ctx& c, const V& courseId) {
    V generate = bi::string_replace(c, courseId, ".course", ".ag");
    return Cat(V("action=download_course_files_content&course_id="), courseId, "&generate_id=", generate, Key());
}
V Body_upload_course_files(const qf::Ctx& c, const V& uniqueId, const V& name, const V& description, const V& account,
                           const V& identity, const V& courseContent, const V& agContent) {
    return Cat(V("action=upload_course_files&course_id="), Escape(c, uniqueId + V(".course")),
               "&ag_id=", Escape(c, uniqueId + V(".ag")), "&course_name=", Escape(c, name),
               "&course_description=", Escape(c, description), "&account=", Escape(c, account),
               "&identity=", identity, "&course_content=", Escape(c, courseContent), "&ag_content=", agContent, Key());
}
V Body_status(const qf::Ctx&, const V& courseId) {
    return Cat(V("action=status&course_id="), courseId, Key());
}
V Body_delete_course(const qf::Ctx&, const V& courseId, const V& identity) {
    return Cat(V("action=delete_course&course_id="), courseId, "&identity=", identity, Key());
}
V Body_get_calendars(const qf::Ctx&) {
    return Cat(V("action=get_calendars"), Key());
}
V Body_update_check(const qf::Ctx& c, const V& version, const V& os) {
    return Cat(V("action=update_check&version="), bi::string(c, version), "&os=", os, Key());
}
V Body_error(const qf::Ctx& c, const V& text) {
    return Cat(V("action=error&text="), Escape(c, text), Key());
}
V Body_upload_calendar(const qf::Ctx& c, const V& email, const V& calendarContent, const V& identity) {
    V userId = bi::string_lettersdigits(c, bi::base64_encode(c, email));
    return Cat(V("action=upload_calendar&user_id="), userId, "&calendar_content=", Escape(c, calendarContent),
               "&identity=", identity, Key());
}

std::string EncodeSegment(const std::string& segment) {
    static const char* kKept = "-._~!$&'()*+,;=:@";
    std::string out;
    for (unsigned char ch : segment) {
        const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        if (unreserved || (ch != 0 && std::strchr(kKept, ch))) {
            out += static_cast<char>(ch);
        } else {
            static const char* kHex = "0123456789ABCDEF";
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
    return out;
}

V Url_AccountFile(const V& identity, const V& name) {
    const std::string url = Settings_Get().server + "/php/hidden/accounts/" + EncodeSegment(Text(identity)) + "/" +
                            EncodeSegment(Text(name));
    return V(url.c_str());
}

V Url_CalendarFeed(const V& id) {
    const std::string url = Settings_Get().calendarService + "/calendar/ical/" + Text(id) + "/public/basic.ics";
    return V(url.c_str());
}

V Post(const qf::Ctx& c, const char* path, const V& body) {
    V url((Settings_Get().server + path).c_str());
    return bi::http_post_string(c, url, body);
}

void PostPublic(const qf::Ctx& c, const char* path, const V& body) {
    V url((Settings_Get().publicSite + path).c_str());
    bi::http_post_string(c, url, body);
}

} // namespace app
