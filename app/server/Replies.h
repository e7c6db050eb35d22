// The server reply dispatcher's parts: the download stage, and one handler per reply family. Each
// runs in the controller's context with the reply text.
#pragma once

#include "app/Planner.h"

#include <string>

namespace app {

// The dispatcher's row for a reply text (1-17, in the order they are tested), 0 for none; and the
// handling of a reply text by its row.
int Reply_Row(const std::string& text);
void Reply_Dispatch(const qf::Ctx& c, const std::string& text);

// The completion of pending refresh and account file downloads; true when the event was one.
bool Downloads_Complete(const qf::Ctx& c, const V& load);
// Fetches the server's copy of the account file of the account in use, held here as a student's,
// for its teacher marker alone (after the file's upload: the server keeps the account's role).
void Downloads_FetchTeacherMarker(const qf::Ctx& c);
// Whether the staged account file is a teacher's file of the account `email`; a file that is no
// account file says so in a debug line.
bool Downloads_TeachersCopy(const qf::Ctx& c, const V& staged, const V& email);

// The teacher's students from her local student list, as the offline refresh makes them (none
// twice), and the side panel rebuilt.
void Downloads_StudentsFromLocalList(const qf::Ctx& c);
// The end of the students' refresh request: when it failed, the refresh ends as offline.
void Downloads_StudentListSettled(const qf::Ctx& c, const V& load);

void Reply_SignIn(const qf::Ctx& c, const std::string& text);   // USER CREATED, USER_NEW:, LOGIN...
void Reply_Sync(const qf::Ctx& c, const std::string& text);     // SYNC:, DOWNLOAD:, UPLOADED:, REMOVED:
void Reply_Students(const qf::Ctx& c, const std::string& text); // DOWNLOAD_STUDENT_FILES:, CREATE_STUDENT:, ...
void Reply_Library(const qf::Ctx& c, const std::string& text);  // LIBRARY:, CALENDARS:, UPDATE:

// Exchanges stored accounts 0 and k slot by slot (nothing when k is 0 or past the end).
void Accounts_SwapWithFirst(int k);
// Stores a new account entry at the end of accounts and swaps it into place 0.
void Accounts_AddInFront(const qf::Ctx& c, const V& email, const V& password);
// A notice: an ob_window_statement on "la_11" with its title (unless null) and text.
void Notice(const qf::Ctx& c, const char* title, const V& text);
// Whether a student record of this user name exists.
bool HasStudent(const qf::Ctx& c, const V& username);

} // namespace app
