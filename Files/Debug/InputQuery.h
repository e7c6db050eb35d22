// The runner's dialogs for scripts: modal text queries and questions, the asynchronous text,
// question, message and login dialogs (queued and shown one at a time, answered by the "dialog"
// asynchronous event), and the open and save file dialogs. The dialogs themselves are those of the
// host's dialog back end.
#pragma once

#include <string>

// The subtype of the asynchronous dialog event.
constexpr int kDialogEventSubtype = 63;
// The dialog text buffer: longer answers are cut to one byte less.
constexpr std::size_t kDialogTextBuffer = 8194;

// True on OK: *result (memory manager text or null) is freed and becomes a copy of the answer.
// False on Cancel, *result untouched.
bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, char** result);
// 1 for Yes, 0 for No.
int Dialog_Question(const char* caption, const char* prompt);

// Each queues a request and returns its id; the answer comes as the dialog event.
int Dialog_InputQueryAsync(const char* caption, const char* prompt, const char* defaultText);
int Dialog_QuestionAsync(const char* caption, const char* prompt);
int Dialog_MessageAsync(const char* caption, const char* message);
int Dialog_LoginAsync(const char* userName, const char* password);
// The number of asynchronous requests not yet delivered; the id of the one on screen (-1 none).
int Dialog_QueuedCount();
int Dialog_ShownId();

// Called with the event's map just before a dialog event is raised (tests read the map there).
extern void (*g_DialogDelivered)(int mapIndex);

// The chosen path, or null on Cancel (or with no file dialog). The text lives until the next call.
const char* Dialog_GetOpenFilename(const char* filter, const char* fileName, const char* folder, const char* title);
const char* Dialog_GetSaveFilename(const char* filter, const char* fileName, const char* folder, const char* title);
// Whether the last file dialog could not be shown at all (no dialog program).
bool Dialog_FileDialogWasUnavailable();
// The save dialog's default extension: the text after the first "." that follows the first "|",
// up to the end of that pattern ("" when there is none).
std::string Dialog_DefaultExtension(const char* filter);
