// The accounts of this computer, run inside the planner: which account folders are listed and how
// their files read, opening an account over a store left open, the quiet close, and forgetting the
// marked folders.
#include "PlannerFixture.h"
#include "Scenario.h"

#include <filesystem>

using namespace planner_test;
using app::At;
using app::G;

namespace {
const qf::Builtin<0> window_get_caption{"window_get_caption"};

std::string Root() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/";
}
// A file of an account folder, written on disk and entered in the list of files, as the store
// leaves it.
void PutFile(const std::string& folder, const std::string& name, const std::string& text) {
    WriteFile(Root() + folder + "/" + name, text);
    qf::CallScript(C(), &qfl_Script_sc_add_to_list_of_files, app::Cat(V(folder.c_str()), G(v::slash), V(name.c_str())));
}
// A text as a JSON string's content.
std::string Json(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}
std::string Escaped(const char* text) {
    return Json(app::Text(qf::CallScript(C(), &qfl_Script_sc_safe_for_server, V(text))));
}
std::string Enciphered(const char* text) {
    return Json(app::Text(
        qf::CallScript(C(), &qfl_Script_sc_safe_for_server, qf::CallScript(C(), &qfl_Script_sc_encipher, V(text)))));
}
// The "main" line of an account file: a teacher's holds its own address enciphered at position 2.
std::string MainLine(const char* name, const char* email, bool teacher, const char* folderNamed = nullptr) {
    const char* named = folderNamed ? folderNamed : email;
    return "{\"sync_time\":[1],\"main\":[\"1\",\"" + std::string(name) + "\",\"" +
           (teacher ? Enciphered(named) : std::string()) + "\",\"" + Escaped(named) + "\",\"" + Enciphered("pw&1") +
           "\",\"1\"]}";
}
V Entry(const char* name, const char* email, bool student) {
    V entry = qf::NewArray();
    const V slots[] = {V(false), V(name), V(student), V(email), V("pw"), V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    return entry;
}
void UseOnly(const char* name, const char* email, bool student) {
    V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, Entry(name, email, student));
    app::SetG(v::accounts, accounts);
}
std::string Listed() {
    std::string text;
    V accounts = G(v::accounts);
    for (int i = 0; i < qf::Length(accounts); ++i) {
        V e = At(accounts, i);
        text += app::Text(app::bi::string(C(), At(e, 3))) + "|" + app::Text(app::bi::string(C(), At(e, 1))) + "|" +
                app::Text(app::bi::string(C(), At(e, 2))) + "|" + app::Text(app::bi::string(C(), At(e, 4))) + ";";
    }
    return text;
}
} // namespace

TEST_F(PlannerTest, TheAccountListTakesOnlyWholeFilesInTheFoldersTheyName) {
    struct Folder {
        const char* folder;
        std::string file; // account.info; empty for none
        const char* marker;
        bool listed;
    };
    Result r = InSignInRoom([](Probe& p) {
        const Folder folders[] = {
            {"tea@x.org", MainLine("Tea", "tea@x.org", true), nullptr, true},
            {"stu@x.org", MainLine("Stu", "stu@x.org", false), nullptr, true},
            // position 2 deciphers to another address: a student
            {"odd@x.org", "{\"main\":[\"0\",\"Odd\",\"" + Enciphered("other@x.org") + "\",\"odd@x.org\",\"\",\"0\"]}",
             nullptr, true},
            {"short@x.org", "{\"main\":[\"1\",\"Short\",\"\",\"short@x.org\",\"pw\"]}", nullptr, false},
            {"up@x.org", MainLine("Up", "up@x.org", true, "../x"), nullptr, false},
            {"copy@x.org", MainLine("Copy", "copy@x.org", true, "tea@x.org"), nullptr, false},
            {"kept@x.org", MainLine("Kept", "kept@x.org", false), "noaccess.txt", false},
            {"bad@x.org", "{\"main\":[", nullptr, false},
            {"nomain@x.org", "{\"sync_time\":[1]}", nullptr, false},
            {"listnot@x.org", "{\"main\":7}", nullptr, false},
            {"nofile@x.org", "", "ss.info", false},
        };
        for (const Folder& f : folders) {
            if (!f.file.empty()) PutFile(f.folder, "account.info", f.file);
            if (f.marker) PutFile(f.folder, f.marker, "x");
        }
        PutFile("temp", "a.course", "{}");
        qf::CallScript(C(), &qfl_Script_sc_load_accounts_from_file);
        p.Put("listed", Listed());
        p.Put("temp", qf::CallScript(C(), &qfl_Script_sc_directory_exists, "temp"));
        for (const char* folder : {"tea@x.org", "stu@x.org", "short@x.org", "bad@x.org", "nofile@x.org"})
            p.Put(std::string("type ") + folder, qf::CallScript(C(), &qfl_Script_sc_account_type, folder));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("listed"), "tea@x.org|Tea|0|pw&1;stu@x.org|Stu|1|pw&1;odd@x.org|Odd|1|;");
    EXPECT_EQ(r.First("temp"), "0");
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "temp/a.course")));
    EXPECT_EQ(r.First("type tea@x.org"), "teacher");
    EXPECT_EQ(r.First("type stu@x.org"), "student");
    EXPECT_EQ(r.First("type short@x.org"), "");
    EXPECT_EQ(r.First("type bad@x.org"), "");
    EXPECT_EQ(r.First("type nofile@x.org"), "");
}

TEST_F(PlannerTest, OpeningAnAccountOverAStoreLeftOpenDropsTheOldRecordsUnsaved) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        // The file on disk names a teacher; memory says student until the file is read.
        PutFile("tea@x.org", "account.info", MainLine("Tea", "tea@x.org", true));
        UseOnly("", "tea@x.org", true);
        qf::CallScript(c, &qfl_Script_sc_load_account);
        p.Put("caption", window_get_caption(c));
        p.Put("role after", app::bi::string(c, At(At(G(v::accounts), 0), 2)));
        p.Put("name after", At(At(G(v::accounts), 0), 1));
        V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
        app::SetOf(course, v::course_name, "Left over");
        app::SetOf(course, v::unique_id, "leftover");
        // Another account opened while the first store is still there.
        UseOnly("Bo", "bo@x.org", false);
        qf::CallScript(c, &qfl_Script_sc_load_account);
        p.Put("caption 2", window_get_caption(c));
        for (int object : {app::ob_persistent_events, app::ob_course})
            p.Put("count " + std::to_string(object), app::bi::instance_number(c, object));
        bool leftover = false;
        for (qf::With w(c, V(app::ob_course)); w.next();)
            leftover = leftover || app::M(c, v::unique_id) == V("leftover");
        p.Put("leftover", V(leftover));
        // The second account's courses saved, as its close or the next edit saves them.
        qf::CallScript(c, &qfl_Script_sc_save_courses);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The caption is made again from the entry the file refreshed: the name and the role.
    EXPECT_EQ(r.First("caption"), "The Tidewell - Tea (teacher account)");
    EXPECT_EQ(r.First("role after"), "0");
    EXPECT_EQ(r.First("name after"), "Tea");
    EXPECT_EQ(r.First("caption 2"), "The Tidewell - Bo (teacher account)");
    EXPECT_EQ(r.First("count " + std::to_string(app::ob_persistent_events)), "1");
    EXPECT_EQ(r.First("leftover"), "0");
    // Nothing of the first account was written into the second one's folder, nor into its own,
    // not even once the second account's courses are saved (a store kept open would have written
    // the first account's course there, and queued it for the second account on the server).
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "bo@x.org/leftover.course")));
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "tea@x.org/leftover.course")));
}

TEST_F(PlannerTest, TheQuietCloseSavesTheDataButNotTheAccountFileAndSendsNothing) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        UseOnly("Tea", "tea@x.org", false);
        qf::CallScript(c, &qfl_Script_sc_load_account);
        V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
        app::SetOf(course, v::course_name, "Kept");
        app::SetOf(course, v::unique_id, "kept");
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_student);
        app::SetOf(V(app::ob_persistent), v::alarm, V(-1));
        const int before = RequestRecords();
        qf::CallScript(c, &qfl_Script_sc_close_account);
        // What the close itself sent: the upload pump sends the queue later, at its own time.
        p.Put("sent", V(RequestRecords() - before));
        for (int object : {app::ob_persistent_events, app::ob_calendar, app::ob_course, app::ob_student})
            p.Put("left " + std::to_string(object), app::bi::instance_number(c, object));
        p.Put("queue", Queue());
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (int object : {app::ob_persistent_events, app::ob_calendar, app::ob_course, app::ob_student})
        EXPECT_EQ(r.First("left " + std::to_string(object)), "0") << object;
    EXPECT_TRUE(std::filesystem::exists(SaveFile(m_saveArea, "tea@x.org/kept.course")));
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "tea@x.org/account.info")));
    EXPECT_EQ(r.First("queue").find("account.info"), std::string::npos) << r.First("queue");
    EXPECT_EQ(r.First("sent"), "0");
    for (const std::string& request : Requests()) EXPECT_EQ(request.find("account.info"), std::string::npos) << request;
}

TEST_F(PlannerTest, ForgettingRemovesEveryMarkedFolderAndNoOther) {
    Result r = InSignInRoom([](Probe& p) {
        for (const char* folder : {"a@x.org", "b@x.org", "c@x.org"})
            PutFile(folder, "account.info", MainLine("", folder, true));
        PutFile("a@x.org", "delete.info", "");
        PutFile("c@x.org", "delete.info", "");
        qf::CallScript(C(), &qfl_Script_sc_clean_accounts);
        for (const char* folder : {"a@x.org", "b@x.org", "c@x.org"})
            p.Put(folder, qf::CallScript(C(), &qfl_Script_sc_directory_exists, folder));
        qf::CallScript(C(), &qfl_Script_sc_load_accounts_from_file);
        p.Put("listed", Listed());
        // With nothing marked, nothing goes.
        qf::CallScript(C(), &qfl_Script_sc_clean_accounts);
        p.Put("b again", qf::CallScript(C(), &qfl_Script_sc_directory_exists, "b@x.org"));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("a@x.org"), "0");
    EXPECT_EQ(r.First("b@x.org"), "1");
    EXPECT_EQ(r.First("c@x.org"), "0");
    EXPECT_EQ(r.First("b again"), "1");
    // Its file names no one: the account is called by its login.
    EXPECT_EQ(r.First("listed"), "b@x.org|b@x.org|0|pw&1;");
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "a@x.org/account.info")));
    EXPECT_TRUE(std::filesystem::exists(SaveFile(m_saveArea, "b@x.org/account.info")));
    // The marked folders themselves go, not only the files the store lists.
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "a@x.org")));
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "c@x.org")));
}
