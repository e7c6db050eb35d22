// Request bodies (parsed back by the server's own parser), file addresses, escaping, account-name
// checks, the scrambler, stamps and the dispatcher's order.
#include "PlannerFixture.h"

#include "app/server/Paths.h"
#include "app/server/Protocol.h"
#include "app/server/Replies.h"
#include "app/server/Settings.h"
#include "tools/testserver/Fields.h"

using namespace planner_test;
using app::Cat;

namespace {
// Turns a body into an ordered list of name and value pairs with the test server's parser, so the
// tests see what a server would read and not the raw text. Comparing two such lists fails on a
// missing, extra or renamed field and also on one that has moved.
std::vector<std::pair<std::string, std::string>> Fields(const std::string& body) {
    return testserver::ParseBody(body).Items();
}
using FieldList = std::vector<std::pair<std::string, std::string>>;
// Asked of the settings and not written out here, so the expected bodies follow the default key.
// The tests that use it add it as the last field.
const std::string kKey = app::Settings_DefaultAccessKey();
} // namespace

// The callback only builds the bodies inside a running planner and records each under a name.
// Nothing is compared until the run has ended with exit code 0, so a planner that died shows its
// output first and not a row of missing bodies.
TEST_F(PlannerTest, EachBodyHasItsFieldsInOrderWithTheKeyLast) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = Controller();
        p.Put("login", app::Body_login(c, "Ann@X.Org", "PaSs(1"));
        p.Put("new", app::Body_new(c, "Ann@X.Org", "Secret9"));
        p.Put("forgot_password", app::Body_forgot_password(c, "Ann@X.Org"));
        p.Put("login_from_google", app::Body_login_from_google(c, "a+b@x.org"));
        // The text holds all four characters that have a marker, and each must arrive as
        // QwErTy[...]. The url beside it is sent without markers. The line break at the end must
        // survive too.
        p.Put("upload", app::Body_upload(c, "a@x.org(pw)/c.course", "{\"a\":\"1&2=3+4%\"}\n", "77", "true"));
        // Shares the action "upload" with the body above but carries neither sync_id nor override,
        // so the fields present are what tells the two apart.
        p.Put("upload order", app::Body_upload_order(c, "a@x.org(pw)/c.course", "x=y"));
        p.Put("download", app::Body_download(c, "a@x.org(pw)"));
        p.Put("remove", app::Body_remove(c, "a@x.org(pw)/cal1"));
        p.Put("download_student_files", app::Body_download_student_files(c, "t@x.org(pw)"));
        p.Put("create_student",
              app::Body_create_student(c, "T@x.org#Amy", "t@x.org", "t@x.org(pw)", "Hi & welcome", true));
        p.Put("remove_student", app::Body_remove_student(c, "t@x.org(pw)", "t@x.org#amy(k1)"));
        p.Put("get_library", app::Body_get_library(c));
        p.Put("library_increment", app::Body_library_increment(c, "lib1.course", "t@x.org(pw)"));
        // The name holds ".course" twice to pin which one is exchanged for generate_id: the first
        // becomes ".ag" and the last stays, so "a.course.course" gives "a.ag.course".
        p.Put("download_course_files_content", app::Body_download_course_files_content(c, "a.course.course"));
        // One bare id gives two names, "u1.course" and "u1.ag". The name and the description get
        // markers for their special characters, but ag_content does not: its "a&b" must come back
        // as "a&b", which needs form encoding or the "&" would end the field.
        p.Put("upload_course_files",
              app::Body_upload_course_files(c, "u1", "Maths & more", "d=1", "t@x.org", "t@x.org(pw)", "{}", "a&b"));
        p.Put("status", app::Body_status(c, "u1.course"));
        p.Put("delete_course", app::Body_delete_course(c, "lib1.course", "t@x.org(pw)"));
        p.Put("get_calendars", app::Body_get_calendars(c));
        p.Put("update_check", app::Body_update_check(c, 202641, "windows"));
        p.Put("error", app::Body_error(c, "line 1\nx=1&y"));
        p.Put("upload_calendar", app::Body_upload_calendar(c, "ann@x.org", "A&B", "ann@x.org(pw)"));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The recorded text shows a line break as a backslash and an "n"; this makes it a real one
    // again before parsing. Each round removes one backslash, so the search from the start comes
    // to an end. A body with a genuine backslash before an "n" would be changed as well, so keep
    // such values out of this table.
    auto unflat = [](std::string text) {
        for (std::size_t p; (p = text.find("\\n")) != std::string::npos;) text.replace(p, 2, "\n");
        return text;
    };
    // Each name must match one given to Put above. The key is left out of the rows because the
    // loop below adds it to every one.
    const std::vector<std::pair<std::string, FieldList>> cases = {
        {"login", {{"action", "login"}, {"url", "ann@x.org(PaSs(1)"}}},
        {"new", {{"action", "new"}, {"argument0", "ann@x.org"}, {"argument1", "Secret9"}}},
        {"forgot_password", {{"action", "forgot_password"}, {"email", "ann@x.org"}}},
        {"login_from_google", {{"action", "login_from_google"}, {"email", "aQwErTy[PLUS]b@x.org"}}},
        {"upload",
         {{"action", "upload"},
          {"url", "a@x.org(pw)/c.course"},
          {"text", "{\"a\":\"1QwErTy[AND]2QwErTy[EQUALS]3QwErTy[PLUS]4QwErTy[PERCENT]\"}\n"},
          {"sync_id", "77"},
          {"override", "true"}}},
        {"upload order", {{"action", "upload"}, {"url", "a@x.org(pw)/c.course"}, {"text", "xQwErTy[EQUALS]y"}}},
        {"download", {{"action", "download"}, {"url", "a@x.org(pw)"}}},
        {"remove", {{"action", "remove"}, {"url", "a@x.org(pw)/cal1"}}},
        {"download_student_files", {{"action", "download_student_files"}, {"account", "t@x.org(pw)"}}},
        {"create_student",
         {{"action", "create_student"},
          {"email", "t@x.org#amy"},
          {"teacher", "t@x.org"},
          {"account", "t@x.org(pw)"},
          {"welcome", "Hi QwErTy[AND] welcome"},
          {"student_no_email", "TRUE"}}},
        {"remove_student",
         {{"action", "remove_student"}, {"teacher_url", "t@x.org(pw)"}, {"student_url", "t@x.org#amy(k1)"}}},
        {"get_library", {{"action", "get_library"}}},
        {"library_increment",
         {{"action", "library_increment"}, {"course_id", "lib1.course"}, {"identity", "t@x.org(pw)"}}},
        {"download_course_files_content",
         {{"action", "download_course_files_content"},
          {"course_id", "a.course.course"},
          {"generate_id", "a.ag.course"}}},
        {"upload_course_files",
         {{"action", "upload_course_files"},
          {"course_id", "u1.course"},
          {"ag_id", "u1.ag"},
          {"course_name", "Maths QwErTy[AND] more"},
          {"course_description", "dQwErTy[EQUALS]1"},
          {"account", "t@x.org"},
          {"identity", "t@x.org(pw)"},
          {"course_content", "{}"},
          {"ag_content", "a&b"}}},
        {"status", {{"action", "status"}, {"course_id", "u1.course"}}},
        {"delete_course", {{"action", "delete_course"}, {"course_id", "lib1.course"}, {"identity", "t@x.org(pw)"}}},
        {"get_calendars", {{"action", "get_calendars"}}},
        {"update_check", {{"action", "update_check"}, {"version", "202641"}, {"os", "windows"}}},
        {"error", {{"action", "error"}, {"text", "line 1\nxQwErTy[EQUALS]1QwErTy[AND]y"}}},
        {"upload_calendar",
         {{"action", "upload_calendar"},
          {"user_id", "YW5uQHgub3Jn"},
          {"calendar_content", "AQwErTy[AND]B"},
          {"identity", "ann@x.org(pw)"}}},
    };
    // The pair is taken by value so that the key can be appended to the copy. Since the lists
    // compare in order, this also proves that the key is the last field of each body.
    for (auto [name, expected] : cases) {
        expected.push_back({"key", kKey});
        EXPECT_EQ(Fields(unflat(r.First(name))), expected) << name << ": " << r.First(name);
    }
}

// A raw value that holds "%", "&" or "+" (a password or an address that came from elsewhere, a
// generator's text) is form-encoded, so that a server, which decodes the form, reads it exactly;
// a body of values without them is byte for byte the protocol's.
TEST_F(PlannerTest, RawValuesReachTheServerAsTheyAre) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = Controller();
        // The password must arrive as "p&w+1%", with no markers in it. Sent bare, its "&" would
        // cut the url field short and its "+" would be read as a space.
        p.Put("login", app::Body_login(c, "T+1@X.org", "p&w+1%"));
        // The "%41" is part of the password. If the "%" were not encoded itself, decoding the form
        // would turn the three characters into "A" and the account would no longer match.
        p.Put("download", app::Body_download(c, "t+1@x.org(p&w=+%41)"));
        p.Put("upload", app::Body_upload(c, "t+1@x.org(p%w)/c.course", "a+b", "7", "true"));
        p.Put("remove_student", app::Body_remove_student(c, "t+1@x.org(p&w)", "t+1@x.org#amy(k&1)"));
        p.Put("library_increment", app::Body_library_increment(c, "l+1.course", "t+1@x.org(p&w)"));
        p.Put("upload_course_files",
              app::Body_upload_course_files(c, "u1", "N", "D", "t+1@x.org", "t+1@x.org(p&w)", "{}", "{\"n\":1e+21}"));
        p.Put("delete_course", app::Body_delete_course(c, "l+1.course", "t+1@x.org(p%26w)"));
        p.Put("plain", app::Body_download(c, "ann@x.org(PaSs(1)"));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::pair<std::string, FieldList>> cases = {
        {"login", {{"action", "login"}, {"url", "t+1@x.org(p&w+1%)"}}},
        {"download", {{"action", "download"}, {"url", "t+1@x.org(p&w=+%41)"}}},
        {"upload",
         {{"action", "upload"},
          {"url", "t+1@x.org(p%w)/c.course"},
          {"text", "aQwErTy[PLUS]b"},
          {"sync_id", "7"},
          {"override", "true"}}},
        {"remove_student",
         {{"action", "remove_student"}, {"teacher_url", "t+1@x.org(p&w)"}, {"student_url", "t+1@x.org#amy(k&1)"}}},
        {"library_increment",
         {{"action", "library_increment"}, {"course_id", "l+1.course"}, {"identity", "t+1@x.org(p&w)"}}},
        {"upload_course_files",
         {{"action", "upload_course_files"},
          {"course_id", "u1.course"},
          {"ag_id", "u1.ag"},
          {"course_name", "N"},
          {"course_description", "D"},
          {"account", "tQwErTy[PLUS]1@x.org"},
          {"identity", "t+1@x.org(p&w)"},
          {"course_content", "{}"},
          {"ag_content", "{\"n\":1e+21}"}}},
        {"delete_course", {{"action", "delete_course"}, {"course_id", "l+1.course"}, {"identity", "t+1@x.org(p%26w)"}}},
    };
    for (auto [name, expected] : cases) {
        expected.push_back({"key", kKey});
        EXPECT_EQ(Fields(r.First(name)), expected) << name << ": " << r.First(name);
    }
    // What holds none of the three is sent as the protocol writes it.
    EXPECT_EQ(r.First("plain"), "action=download&url=ann@x.org(PaSs(1)&key=" + kKey);
}

// A teacher working in a student's planner changes the library as the teacher: its own identity
// goes beside the student's, and only while that teacher's student is in view.
TEST_F(PlannerTest, ATeachersOwnIdentityGoesBesideTheStudentsWhileTheTeacherWorksInIt) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = Controller();
        // Records the two bodies that can carry a teacher's identity, under a prefix naming the
        // situation. The arguments stay the same each time, so a difference can come only from the
        // state set between the calls.
        const auto bodies = [&](const std::string& when) {
            p.Put(when + " upload",
                  app::Body_upload_course_files(c, "u1", "N", "D", "t@x.org", "kid@x.org(k1)", "{}", ""));
            p.Put(when + " delete", app::Body_delete_course(c, "l1.course", "kid@x.org(k1)"));
        };
        app::Protocol_TeacherOpensStudent("t@x.org(t&pw)");
        app::SetG(v::loaded_student_from_teacher, false);
        bodies("own");
        app::SetG(v::loaded_student_from_teacher, true);
        app::SetG(v::loaded_teacher_username, "t@x.org");
        bodies("viewed");
        p.Put("viewed increment", app::Body_library_increment(c, "l1.course", "kid@x.org(k1)"));
        app::SetG(v::loaded_teacher_username, "other@x.org");
        bodies("another teacher");
        // Puts the state back, so that whatever the run still does after the callback does not
        // find a student in view.
        app::SetG(v::loaded_student_from_teacher, false);
        app::SetG(v::loaded_teacher_username, "");
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const FieldList upload = {{"action", "upload_course_files"},
                              {"course_id", "u1.course"},
                              {"ag_id", "u1.ag"},
                              {"course_name", "N"},
                              {"course_description", "D"},
                              {"account", "t@x.org"},
                              {"identity", "kid@x.org(k1)"}};
    // Kept apart from the fields above because the teacher's identity belongs between them: after
    // identity and before course_content. In the delete body the same field stands between
    // identity and the key.
    const FieldList tail = {{"course_content", "{}"}, {"ag_content", ""}, {"key", kKey}};
    // The teacher's password holds an "&", so the added field also checks that this value is
    // form-encoded like the others.
    auto with = [&](FieldList fields, bool teacher) {
        if (teacher) fields.push_back({"teacher_identity", "t@x.org(t&pw)"});
        return fields;
    };
    auto join = [](FieldList a, const FieldList& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const FieldList remove = {{"action", "delete_course"}, {"course_id", "l1.course"}, {"identity", "kid@x.org(k1)"}};
    for (const auto& [when, teacher] :
         std::vector<std::pair<std::string, bool>>{{"own", false}, {"viewed", true}, {"another teacher", false}}) {
        EXPECT_EQ(Fields(r.First(when + " upload")), join(with(upload, teacher), tail)) << when;
        EXPECT_EQ(Fields(r.First(when + " delete")), join(with(remove, teacher), {{"key", kKey}})) << when;
    }
    // The count is the account's in view: no teacher's identity goes with it.
    EXPECT_EQ(r.First("viewed increment"),
              "action=library_increment&course_id=l1.course&identity=kid@x.org(k1)&key=" + kKey);
}

TEST(PlannerAddresses, SegmentsArePercentEncodedAndHashIsAlways23) {
    struct Case {
        const char* segment;
        const char* encoded;
    };
    // A "#" would start a URL's fragment and a "/" would start a new segment, so both must be
    // encoded, as must "%" itself. The characters "+", "=" and "&" stay as they are. Text beyond
    // ASCII is encoded byte by byte: the two bytes of one letter give "%C3%A9".
    for (const Case& c : std::vector<Case>{{"a@b.cc(pw)", "a@b.cc(pw)"},
                                           {"t@x.cc#amy(pw)", "t@x.cc%23amy(pw)"},
                                           {"c#1.course", "c%231.course"},
                                           {"p w/?%", "p%20w%2F%3F%25"},
                                           {"a+b=c&d", "a+b=c&d"},
                                           {"\xC3\xA9", "%C3%A9"},
                                           {"", ""}})
        EXPECT_EQ(app::EncodeSegment(c.segment), c.encoded) << c.segment;
    // The "/" inside the password becomes "%2F", so the only bare slash after "accounts/" is the
    // one between the account and its file.
    EXPECT_EQ(app::Text(app::Url_AccountFile("t@x.cc#amy(p/w)", "c#1.course")),
              "http://127.0.0.1:47800/php/hidden/accounts/t@x.cc%23amy(p%2Fw)/c%231.course");
}

// The result is 0 when the first stamp is newer, 1 when the second is, and 2 when they are equal.
// A stamp is the four digits of the year followed by the second of the year without padding, so
// its length varies and the plain numbers must not be compared: 202510000 is the smaller number
// than 202431622399 but the later moment. A stamp of 0 is older than a real one.
TEST(PlannerStamps, CompareByYearThenBySecond) {
    struct Case {
        double a, b;
        int result;
    };
    for (const Case& c : std::vector<Case>{{202510000, 202431622399, 0}, // early 2025 is newer than late 2024
                                           {20255, 202431000000, 0},     // the unpadded second of a new year
                                           {202431000000, 20255, 1},
                                           {202431000000, 202431000000, 2},
                                           {202431000001, 202431000000, 0},
                                           {0, 0, 2},
                                           {0, 20255, 1}})
        EXPECT_EQ(app::Stamp_Compare(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(PlannerNames, ServerNamesThatMayBecomeLocalPaths) {
    for (const char* name : {"account.info", "c#1.course", "x.ag", "calendar.events", "profile.img", "g_abc@x.y.ics"})
        EXPECT_TRUE(app::IsSafeFileName(name)) << name;
    // Refused are path separators of both kinds, a leading dot, a colon, a comma, a control
    // character, the empty name, and a missing or unlisted extension. "x.cou" shows that the start
    // of a listed extension is not enough.
    for (const char* name : {"../a.info", "b/c.course", "a\\b.info", ".hidden.info", "x.cou", "x.txt", "a:b.info",
                             "a,b.info", "", "tab\t.info", "noextension"})
        EXPECT_FALSE(app::IsSafeFileName(name)) << name;
    // The "#" is what sets this id apart from the accepted one below, which has letters, digits,
    // "_", "-", "." and "@".
    EXPECT_TRUE(app::IsSafeCalendarId("en.usa#holiday@group.v.calendar.google.com") == false);
    EXPECT_TRUE(app::IsSafeCalendarId("abc_1-2@group.calendar.google.com"));
    // The password runs from the first "(" to the closing bracket at the very end, so it may hold
    // brackets of both kinds: "(p)w))" gives "p)w)". Cutting at the first ")" would lose part of
    // it.
    EXPECT_EQ(app::PasswordOf("a@b.cc(p)w))"), "p)w)");
    EXPECT_EQ(app::PasswordOf("a@b.cc(p(w)"), "p(w");
    EXPECT_EQ(app::EmailOf("a@b.cc(pw)"), "a@b.cc");
}

TEST(PlannerDispatcher, RowsAreTestedInTheirOrder) {
    struct Case {
        const char* text;
        int row;
    };
    // Several rows are prefixes of others, so the order decides. "LOGIN_GOOGLE:NO" also begins
    // with "LOGIN" and must be caught by row 4 before row 5 sees it. "SYNC:NO ACCOUNT" is matched
    // whole, and one more letter sends the text on to row 8. Row 0 means that no row fits;
    // capitals matter, so "login" ends there.
    for (const Case& c : std::vector<Case>{{"UPDATE:NONE", 1},
                                           {"USER CREATED", 2},
                                           {"USER_NEW:taken", 3},
                                           {"LOGIN_GOOGLE:NO", 4},
                                           {"LOGIN", 5},
                                           {"LOGINX", 5},
                                           {"LOGIN:welcome", 5},
                                           {"NO LOGIN", 6},
                                           {"SYNC:NO ACCOUNT", 7},
                                           {"SYNC:NO ACCOUNTS", 8},
                                           {"SYNC:", 8},
                                           {"DOWNLOAD:a.info,", 9},
                                           {"DOWNLOAD_STUDENT_FILES:", 10},
                                           {"UPLOADED:x", 11},
                                           {"REMOVED:x", 12},
                                           {"NEWINVITE:NONE", 13},
                                           {"ACCEPTTEACHER:x", 14},
                                           {"DECLINETEACHER:x", 14},
                                           {"LIBRARY:STATUS:TRUE", 15},
                                           {"CALENDARS:{}", 16},
                                           {"CREATE_STUDENT:DONE", 17},
                                           {"", 0},
                                           {"login", 0},
                                           {"HELLO", 0},
                                           {"update:NONE", 0}})
        EXPECT_EQ(app::Reply_Row(c.text), c.row) << c.text;
}

TEST_F(PlannerTest, EscapingEmailChecksAndTheScrambler) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = Controller();
        auto esc = [&](const char* t) { return qf::CallScript(c, &qfl_Script_sc_safe_for_server, t); };
        auto rev = [&](const V& t) { return qf::CallScript(c, &qfl_Script_sc_safe_for_server_reverse, t); };
        p.Put("esc", esc("a&b=c+d%e%%"));
        p.Put("roundtrip", rev(esc("a&b=c+d%e")));
        // Escaping does not protect a marker that the text already holds, so this input does not
        // survive the round trip: it comes back as "x+y".
        p.Put("unprotected", rev(esc("xQwErTy[PLUS]y")));
        p.Put("lowercase marker", rev("qwerty[AND]"));
        // Markers that are cut short must stay as text without hiding a whole one that follows
        // directly. The opening "QwErTy[" is kept, the complete AND marker after it becomes "&",
        // and the unfinished PLUS is kept before the "%" of the next.
        p.Put("broken markers", rev("QwErTy[QwErTy[AND]QwErTy[PLUSQwErTy[PERCENT]QwErTy[EQUALS]QwErTy["));
        p.Put("empty", esc(""));
        // The one-pass reverse against the four ordered passes it stands for, over texts made of
        // the tokens' pieces (markers cut short, nested, doubled, at either end).
        const char* pieces[] = {"QwErTy[", "AND]", "EQUALS]", "PLUS]", "PERCENT]", "QwErTy",   "Q",          "[",
                                "]",       "&",    "%",       "x",     "",         "\xC3\xA9", "QwErTy[AND", "qWeRtY["};
        // No marker contains any of the four characters put in, so one pass cannot complete a
        // marker for a later pass. That is why a single scan can be held to the same result.
        auto fourPasses = [&](const V& t) {
            V out = app::bi::string_replace_all(c, t, "QwErTy[AND]", "&");
            out = app::bi::string_replace_all(c, out, "QwErTy[EQUALS]", "=");
            out = app::bi::string_replace_all(c, out, "QwErTy[PLUS]", "+");
            return app::bi::string_replace_all(c, out, "QwErTy[PERCENT]", "%");
        };
        std::string differing;
        std::uint32_t seed = 12345;
        // Each text is made of one to nine pieces, and the loop stops at the first difference so
        // that the offending text itself is reported.
        for (int k = 0; k < 3000 && differing.empty(); ++k) {
            std::string text;
            for (int n = k % 9; n >= 0; --n) {
                // A fixed seed and unsigned arithmetic that wraps give the same texts in every
                // run, so a failure can be repeated. The piece is picked from the upper half
                // because the lowest bits of such a generator repeat after a few steps.
                seed = seed * 1664525u + 1013904223u;
                text += pieces[(seed >> 16) % std::size(pieces)];
            }
            if (app::Text(rev(text.c_str())) != app::Text(fourPasses(text.c_str()))) differing = text;
        }
        // The brackets make the good result a visible "[]".
        p.Put("reverse differing", V(("[" + differing + "]").c_str()));
        int i = 0;
        // The position of an address here is its position in the two strings of expected digits
        // below. Adding one means extending both strings and the loop's bound.
        for (const char* t : {"ann@x.org", "a+b@x.org", "a@b@x.org", "a.b@x", "a@", "a b@x.org", "t@x.org#amy",
                              "t@x.org#amy#b", "", "Ann@X.ORG", "\xC3\xA9@x.org"}) {
            p.Put("valid " + std::to_string(i), qf::CallScript(c, &qfl_Script_sc_valid_email, t));
            p.Put("hash " + std::to_string(i), qf::CallScript(c, &qfl_Script_sc_valid_email_with_hashtag, t));
            ++i;
        }
        std::string long_text;
        // The step of 13 shares no factor with 95, so every 95 characters run through all the
        // codes from 32 to 126; 1200 characters make twelve full rounds and a part of another.
        for (int k = 0; k < 1200; ++k) long_text += static_cast<char>(32 + (k * 13) % 95);
        V scrambled = qf::CallScript(c, &qfl_Script_sc_encipher, long_text.c_str());
        p.Put("scramble length", V(app::bi::string_length(c, scrambled)));
        // Compared inside the planner, so only a yes or no has to pass through the recorded
        // output.
        p.Put("scramble back", V(app::Text(qf::CallScript(c, &qfl_Script_sc_decipher, scrambled)) == long_text));
        // Without this, a scrambler that returned its input unchanged would pass the length and
        // round-trip checks.
        p.Put("scramble differs", V(app::Text(scrambled) != long_text));
        p.Put("scramble empty", qf::CallScript(c, &qfl_Script_sc_encipher, ""));
        // The tab and the accented letter lie outside the 32 to 126 used above and must still come
        // back unchanged.
        V tab = qf::CallScript(c, &qfl_Script_sc_decipher, qf::CallScript(c, &qfl_Script_sc_encipher, "a\tb\xC3\xA9"));
        p.Put("outside range", V(app::Text(tab) == "a\tb\xC3\xA9"));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("esc"),
              "aQwErTy[AND]bQwErTy[EQUALS]cQwErTy[PLUS]dQwErTy[PERCENT]eQwErTy[PERCENT]QwErTy[PERCENT]");
    EXPECT_EQ(r.First("roundtrip"), "a&b=c+d%e");
    EXPECT_EQ(r.First("unprotected"), "x+y");
    EXPECT_EQ(r.First("lowercase marker"), "qwerty[AND]");
    EXPECT_EQ(r.First("broken markers"), "QwErTy[&QwErTy[PLUS%=QwErTy[");
    EXPECT_EQ(r.First("empty"), "");
    EXPECT_EQ(r.First("reverse differing"), "[]");
    const char* valid = "10100000010";
    const char* hash = "10100010010";
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(r.First("valid " + std::to_string(i)), std::string(1, valid[i])) << i;
        EXPECT_EQ(r.First("hash " + std::to_string(i)), std::string(1, hash[i])) << i;
    }
    EXPECT_EQ(r.First("scramble length"), "1200");
    EXPECT_EQ(r.First("scramble back"), "1");
    EXPECT_EQ(r.First("scramble differs"), "1");
    EXPECT_EQ(r.First("scramble empty"), "");
    EXPECT_EQ(r.First("outside range"), "1");
}
