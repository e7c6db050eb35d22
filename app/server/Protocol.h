// The planner's requests to its server: one body builder per action (fields in their order, escaped
// values through sc_safe_for_server, the access key last), the addresses of file fetches, and the
// one call that posts. A value sent raw is form-encoded where a form needs it: "%", "&" and "+"
// percent-encoded, so that a server, which decodes a form, reads exactly the value. The raw values
// hold none of them as a rule (checked addresses and passwords, ids, numbers) and an escaped value
// never does, so those bodies are byte for byte the protocol's.
#pragma once

#include "app/Planner.h"

#include <string>

namespace app {

constexpr const char* kPathLogin = "/php/login.php?";
constexpr const char* kPathSync = "/php/sync.php?";
constexpr const char* kPathStudents = "/php/students.php?";
constexpr const char* kPathLibrary = "/php/library.php?";
constexpr const char* kPathCalendars = "/php/calendars.php?";
constexpr const char* kPathUpdate = "/php/update.php?";
constexpr const char* kPathError = "/php/error.php?";
constexpr const char* kPathPublicCalendars = "/public_calendars.php?";

// sc_safe_for_server, for the builders.
V Escape(const qf::Ctx& c, const V& text);
// A raw value as a form body carries it.
V Form(const qf::Ctx& c, const V& value);

V Body_login(const qf::Ctx& c, const V& email, const V& password);
V Body_new(const qf::Ctx& c, const V& email, const V& password);
V Body_forgot_password(const qf::Ctx& c, const V& email);
V Body_login_from_google(const qf::Ctx& c, const V& email);
V Body_upload(const qf::Ctx& c, const V& serverPath, const V& text, const V& syncId, const V& override_);
V Body_upload_order(const qf::Ctx& c, const V& serverPath, const V& firstLine);
V Body_download(const qf::Ctx& c, const V& url);
V Body_remove(const qf::Ctx& c, const V& url);
V Body_download_student_files(const qf::Ctx& c, const V& account);
V Body_create_student(const qf::Ctx& c, const V& email, const V& teacher, const V& account, const V& welcome,
                      bool noEmail);
V Body_remove_student(const qf::Ctx& c, const V& teacherUrl, const V& studentUrl);
V Body_get_library(const qf::Ctx& c);
// Counted for the account in use: `identity` is its AccountIdentity.
V Body_library_increment(const qf::Ctx& c, const V& courseId, const V& identity);
V Body_download_course_files_content(const qf::Ctx& c, const V& courseId);
// The three requests that change what others see (a library course, its deletion, the published
// feed) carry the sender's `AccountIdentity` as "identity", so that the server can tell the
// publisher or owner from anyone holding the access key; a server that does not know the field
// ignores it. A library course's changes are the teacher's own when a teacher works in a student's
// planner: then they also carry the teacher's `AccountIdentity` as "teacher_identity", the one who
// asks (the student's identity, in "identity", is the account in view and acts for nobody else).
V Body_upload_course_files(const qf::Ctx& c, const V& uniqueId, const V& name, const V& description, const V& account,
                           const V& identity, const V& courseContent, const V& agContent);
V Body_status(const qf::Ctx& c, const V& courseId);
V Body_delete_course(const qf::Ctx& c, const V& courseId, const V& identity);
V Body_get_calendars(const qf::Ctx& c);
V Body_update_check(const qf::Ctx& c, const V& version, const V& os);
V Body_error(const qf::Ctx& c, const V& text);
V Body_upload_calendar(const qf::Ctx& c, const V& email, const V& calendarContent, const V& identity);

// A teacher opens a student's planner: the teacher's own identity, kept for the requests that act as
// the teacher while that student is in view.
void Protocol_TeacherOpensStudent(const V& teacherIdentity);
// The identity of the teacher who works in the student's planner in view, or "" when no teacher does.
V TeacherIdentity();

// A path segment percent-encoded as RFC 3986 pchar: unreserved characters, the sub-delimiters
// ("!$&'()*+,;="), ":" and "@" stay; every other byte becomes %XX, so "#" is always "%23".
std::string EncodeSegment(const std::string& segment);
// ServerBaseAddress + "/php/hidden/accounts/" + identity + "/" + name, each segment encoded. Every
// fetch of an account's file is built here (the sign-in refreshes and the listed downloads alike).
V Url_AccountFile(const V& identity, const V& name);
// CalendarServiceBaseAddress + "/calendar/ical/" + id + "/public/basic.ics".
V Url_CalendarFeed(const V& id);

// http_post_string(ServerBaseAddress + path, body); the request id.
V Post(const qf::Ctx& c, const char* path, const V& body);
void PostPublic(const qf::Ctx& c, const char* path, const V& body);

} // namespace app
