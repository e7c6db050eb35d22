// Request bodies, file addresses and the post.
#include "app/server/Protocol.h"

#include "app/server/Settings.h"

namespace app {

// Turns each planner action into the text of a form post, and builds the addresses for file and
// feed fetches. A builder passes its values through Escape, Form or Lower, joins them to fixed
// field names and ends with the access key; the caller then hands the body to Post or PostPublic.
// Addresses and key are read from the shared settings at the time of the call, so a changed
// setting applies from the next request. The kept teacher identity is the one piece of state here:
// it is set when a student's planner is opened and read back by the two library course changes.
V Escape(const qf::Ctx& c, const V& text) {
    return qf::CallScript(c, &qfl_Script_sc_safe_for_server, text);
}

V Form(const qf::Ctx& c, const V& value) {
    // "%" first, so that the escapes made after it are not encoded again.
    V out = bi::string_replace_all(c, bi::string(c, value), "%", "%25");
    out = bi::string_replace_all(c, out, "&", "%26");
    // For example, "5%&+" becomes "5%25&+", then "5%25%26+", then "5%25%26%2B".
    return bi::string_replace_all(c, out, "+", "%2B");
}

namespace {
V Key() {
    return V(("&key=" + Settings_Get().accessKey).c_str());
}
// Lowercases before encoding, so the hex digits of the escapes stay uppercase.
V Lower(const qf::Ctx& c, const V& text) {
    return Form(c, bi::string_lower(c, text));
}
// The teacher who opened the student's planner in view.
std::string s_teacherIdentity;
// "&teacher_identity=" and the teacher's identity, when a teacher works in a student's planner.
V AsTeacher(const qf::Ctx& c) {
    const V teacher = TeacherIdentity();
    // With no teacher the whole field is left out, rather than sent empty; the result brings its
    // own leading "&", so it can stand between any two fields.
    if (Text(teacher).empty()) return V("");
    return Cat(V("&teacher_identity="), Form(c, teacher));
}
} // namespace

void Protocol_TeacherOpensStudent(const V& teacherIdentity) {
    // Kept as text until the next call replaces it; TeacherIdentity decides on each read whether
    // it still applies.
    s_teacherIdentity = Text(teacherIdentity);
}

V TeacherIdentity() {
    if (!Is(G(v::loaded_student_from_teacher))) return V("");
    // Only the teacher the planner returns to: the identity kept for another teacher says nothing.
    const std::string& kept = s_teacherIdentity;
    // Compares the part before "(" exactly, case included. When nothing has been kept, the result
    // is "" whichever way this test goes.
    if (kept.substr(0, kept.find('(')) != Text(G(v::loaded_teacher_username))) return V("");
    return V(kept.c_str());
}

V Body_login(const qf::Ctx& c, const V& email, const V& password) {
    return Cat(V("action=login&url="), Lower(c, email), "(", Form(c, password), ")", Key());
}
V Body_new(const qf::Ctx& c, const V& email, const V& password) {
    return Cat(V("action=new&argument0="), Lower(c, email), "&argument1=", Form(c, password), Key());
}
V Body_forgot_password(const qf::Ctx& c, const V& email) {
    return Cat(V("action=forgot_password&email="), Lower(c, email), Key());
}
V Body_login_from_google(const qf::Ctx& c, const V& email) {
    return Cat(V("action=login_from_google&email="), Escape(c, email), Key());
}
// Only the file text goes through Escape; the path, sync id and override are raw values and go
// through Form.
V Body_upload(const qf::Ctx& c, const V& serverPath, const V& text, const V& syncId, const V& override_) {
    return Cat(V("action=upload&url="), Form(c, serverPath), "&text=", Escape(c, text), "&sync_id=", Form(c, syncId),
               "&override=", Form(c, override_), Key());
}
// Uses the same action as Body_upload but sends neither sync_id nor override.
V Body_upload_order(const qf::Ctx& c, const V& serverPath, const V& firstLine) {
    return Cat(V("action=upload&url="), Form(c, serverPath), "&text=", Escape(c, firstLine), Key());
}
V Body_download(const qf::Ctx& c, const V& url) {
    return Cat(V("action=download&url="), Form(c, url), Key());
}
V Body_remove(const qf::Ctx& c, const V& url) {
    return Cat(V("action=remove&url="), Form(c, url), Key());
}
V Body_download_student_files(const qf::Ctx& c, const V& account) {
    return Cat(V("action=download_student_files&account="), Form(c, account), Key());
}
V Body_create_student(const qf::Ctx& c, const V& email, const V& teacher, const V& account, const V& welcome,
                      bool noEmail) {
    // Only the student's email is lowercased; teacher and account are sent in the case given.
    return Cat(V("action=create_student&email="), Lower(c, email), "&teacher=", Form(c, teacher),
               "&account=", Form(c, account), "&welcome=", Escape(c, welcome),
               "&student_no_email=", noEmail ? "TRUE" : "FALSE", Key());
}
V Body_remove_student(const qf::Ctx& c, const V& teacherUrl, const V& studentUrl) {
    return Cat(V("action=remove_student&teacher_url="), Form(c, teacherUrl), "&student_url=", Form(c, studentUrl),
               Key());
}
V Body_get_library(const qf::Ctx&) {
    return Cat(V("action=get_library"), Key());
}
V Body_library_increment(const qf::Ctx& c, const V& courseId, const V& identity) {
    return Cat(V("action=library_increment&course_id="), Form(c, courseId), "&identity=", Form(c, identity), Key());
}
V Body_download_course_files_content(const qf::Ctx& c, const V& courseId) {
    // The generator's id is derived from the course id: "k7.course" gives "k7.ag". An id without
    // ".course" is sent unchanged in both fields.
    V generate = bi::string_replace(c, courseId, ".course", ".ag");
    return Cat(V("action=download_course_files_content&course_id="), Form(c, courseId),
               "&generate_id=", Form(c, generate), Key());
}
V Body_upload_course_files(const qf::Ctx& c, const V& uniqueId, const V& name, const V& description, const V& account,
                           const V& identity, const V& courseContent, const V& agContent) {
    // Both ids come from one uniqueId, and the two suffixes must match the replacement in
    // Body_download_course_files_content, which finds the generator by it.
    return Cat(V("action=upload_course_files&course_id="), Escape(c, uniqueId + V(".course")),
               "&ag_id=", Escape(c, uniqueId + V(".ag")), "&course_name=", Escape(c, name),
               "&course_description=", Escape(c, description), "&account=", Escape(c, account),
               "&identity=", Form(c, identity), AsTeacher(c), "&course_content=", Escape(c, courseContent),
               "&ag_content=", Form(c, agContent), Key());
}
V Body_status(const qf::Ctx& c, const V& courseId) {
    return Cat(V("action=status&course_id="), Form(c, courseId), Key());
}
V Body_delete_course(const qf::Ctx& c, const V& courseId, const V& identity) {
    return Cat(V("action=delete_course&course_id="), Form(c, courseId), "&identity=", Form(c, identity), AsTeacher(c),
               Key());
}
V Body_get_calendars(const qf::Ctx&) {
    return Cat(V("action=get_calendars"), Key());
}
V Body_update_check(const qf::Ctx& c, const V& version, const V& os) {
    return Cat(V("action=update_check&version="), Form(c, version), "&os=", Form(c, os), Key());
}
V Body_error(const qf::Ctx& c, const V& text) {
    return Cat(V("action=error&text="), Escape(c, text), Key());
}
V Body_upload_calendar(const qf::Ctx& c, const V& email, const V& calendarContent, const V& identity) {
    // Base64 can contain "+", "/" and "="; keeping letters and digits only lets the id go into the
    // body without Form: "ab" encodes to "YWI=" and is sent as "YWI". The email is not lowercased
    // here, so a different case gives a different id.
    V userId = bi::string_lettersdigits(c, bi::base64_encode(c, email));
    return Cat(V("action=upload_calendar&user_id="), userId, "&calendar_content=", Escape(c, calendarContent),
               "&identity=", Form(c, identity), Key());
}

std::string EncodeSegment(const std::string& segment) {
    static const char* kKept = "-._~!$&'()*+,;=:@";
    std::string out;
    for (unsigned char ch : segment) {
        const bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9');
        // strchr also matches the terminating zero of kKept, so without the test for 0 a zero byte
        // would be kept instead of becoming "%00".
        if (unreserved || (ch != 0 && std::strchr(kKept, ch))) {
            out += static_cast<char>(ch);
        } else {
            static const char* kHex = "0123456789ABCDEF";
            out += '%';
            // The high four bits come first: "#" is 0x23 and gives "%23". The shift relies on ch
            // being unsigned. "%" is encoded as well, so a segment must be encoded once only.
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
    return out;
}

V Url_AccountFile(const V& identity, const V& name) {
    // The segments are encoded separately, so a "/" inside a password becomes "%2F" while the
    // joining slashes remain separators.
    const std::string url = Settings_Get().server + "/php/hidden/accounts/" + EncodeSegment(Text(identity)) + "/" +
                            EncodeSegment(Text(name));
    return V(url.c_str());
}

V Url_CalendarFeed(const V& id) {
    // The id goes in unencoded; the characters that IsSafeCalendarId lets through need no escape
    // in a path.
    const std::string url = Settings_Get().calendarService + "/calendar/ical/" + Text(id) + "/public/basic.ics";
    return V(url.c_str());
}

V Post(const qf::Ctx& c, const char* path, const V& body) {
    // Accepted server addresses have no trailing "/", so path must begin with one.
    V url((Settings_Get().server + path).c_str());
    return bi::http_post_string(c, url, body);
}

void PostPublic(const qf::Ctx& c, const char* path, const V& body) {
    V url((Settings_Get().publicSite + path).c_str());
    // The request id is dropped, so a caller cannot match a later reply to this post.
    bi::http_post_string(c, url, body);
}

} // namespace app
