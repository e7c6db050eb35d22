// The system's question, message, text and login dialogs. A dialog is a session that the caller
// polls: a modal caller polls until it is answered, pumping the window's events; an asynchronous
// one polls once a frame. The real back end shows message boxes through SDL and the text and login
// dialogs through zenity or kdialog; with neither it says so on the console and answers "cancel".
// Tests replace the back end with a recording one (Dialog_SetBackend).
#pragma once

#include "Host/Dialog/FileDialog.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Host {

enum class DialogKind { Text, Question, Message, Login };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    bool modal = true;
    std::string caption;
    std::string prompt;
    std::string defaultText;     // the text query's answer, the login's user name
    std::string defaultPassword; // the login's password
};

// Waiting: not answered yet. Ok: the answer is in. Cancelled: Cancel, No or the window closed.
// Unavailable: no dialog could be shown (the caller says so and takes the cancel result).
enum class DialogState { Waiting, Ok, Cancelled, Unavailable };

struct DialogAnswer {
    std::string text;     // the text query's answer, the login's user name
    std::string password; // the login's password
};

class DialogSession {
public:
    virtual ~DialogSession() = default;
    // Never blocks. Once it has returned something other than Waiting it returns that again.
    virtual DialogState Poll(DialogAnswer& answer) = 0;
};

class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual std::unique_ptr<DialogSession> Open(const DialogRequest& request) = 0;
    virtual FileDialogResult ChooseFile(const FileDialogRequest& request, std::string& path) = 0;
    // The runtime error form "Code Error": 1 for Abort, 0 for Ignore (offered when canIgnore),
    // -1 when no form can be shown.
    virtual int ErrorForm(const std::string& text, bool canIgnore) = 0;
};

// The error form's loop over one way of showing it: `show` shows a text (and Ignore when asked)
// and answers the button pressed: 1 Abort, 0 Ignore, 2 Copy, 3 Clear, -1 when it cannot show.
// Copy hands the form's text to `copy` (nothing once it was cleared); Clear forgets the text and
// shows the form with a blank; both show the form again. Answers 1 for Abort, 0 for Ignore, -1.
enum ErrorFormButton : int { kErrorFormIgnore = 0, kErrorFormAbort = 1, kErrorFormCopy = 2, kErrorFormClear = 3 };
int ErrorForm_Run(std::string text, bool canIgnore,
                  const std::function<int(const std::string& shown, bool canIgnore)>& show,
                  const std::function<void(const std::string& text)>& copy);

// The back end in use (the system's unless a test set another). Setting null restores the
// system's; the previous one is returned.
DialogBackend& Dialog_Backend();
DialogBackend* Dialog_SetBackend(DialogBackend* backend);

// The dialog program for text and login dialogs: QF_DIALOG_PROGRAM when set (its base name says
// whether it speaks zenity's or kdialog's options), else zenity, else kdialog, found on PATH;
// empty when there is none.
std::string Dialog_Program();
// The argument lists (program name first) that show a request with the program: one list, or
// two for a kdialog login (user name, then password).
std::vector<std::vector<std::string>> Dialog_ProgramSteps(const std::string& program, const DialogRequest& request);

} // namespace Host
