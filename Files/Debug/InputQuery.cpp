#include "Files/Debug/InputQuery.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Host/Dialog/SystemDialog.h"
#include "Host/Time/Clock.h"
#include "Platform/MemoryManager.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

enum DialogRequestKind { kKindText = 0, kKindQuestion = 1, kKindMessage = 2, kKindLogin = 3 };

// An asynchronous dialog request in the asynchronous request list. The texts are the caption and
// the prompt, or for a login the default user name and password.
struct DIALOG_REQ_CONTEXT final : HTTP_REQ_CONTEXT {
    std::string caption;
    std::string prompt;
    std::string defaultText;
    int kind = kKindText;
    std::unique_ptr<Host::DialogSession> session; // while on screen
    int status = 0;
    std::string result;   // the text, or the user name, a zero byte and the password
    int resultLength = 0; // the text's length (the user name's for a login)
    ~DIALOG_REQ_CONTEXT() override;
};

// Oldest first: the front is the dialog on screen.
std::vector<DIALOG_REQ_CONTEXT*> s_queue;
std::string s_openPath, s_savePath;
bool s_fileUnavailable = false;

std::string Dialog_Cut(std::string text) {
    if (text.size() >= kDialogTextBuffer) text.resize(kDialogTextBuffer - 1);
    return text;
}

void Dialog_SayUnavailable() {
    g_OutputConsole->Output("Dialog: no dialog program is available (install zenity or kdialog); the dialog is "
                            "answered as cancelled\n");
}

// Polls a modal dialog until it is answered, keeping the window's events flowing.
Host::DialogState Dialog_RunModal(const Host::DialogRequest& request, Host::DialogAnswer& answer) {
    std::unique_ptr<Host::DialogSession> session = Host::Dialog_Backend().Open(request);
    Host::DialogState state;
    while ((state = session->Poll(answer)) == Host::DialogState::Waiting) {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
        Host::SleepMicros(10000);
    }
    if (state == Host::DialogState::Unavailable) Dialog_SayUnavailable();
    return state;
}

void Dialog_DebugLine(bool yes) {
    g_DebugConsole->Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
}

DIALOG_REQ_CONTEXT* Dialog_FindInList(int id) {
    for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next)
        if (r->id == id) return dynamic_cast<DIALOG_REQ_CONTEXT*>(r);
    return nullptr;
}

// The answer is in: the request with the id is finished with its status and result data. An id
// no longer in the list drops the answer.
void Dialog_Finish(int id, int status, const std::string& data, int length) {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    DIALOG_REQ_CONTEXT* r = Dialog_FindInList(id);
    if (!r) return;
    r->status = status;
    r->result = data;
    r->resultLength = length;
    r->state = kHttpStateFinished;
}

void Dialog_Answer(DIALOG_REQ_CONTEXT* r, Host::DialogState state, const Host::DialogAnswer& answer) {
    const bool ok = state == Host::DialogState::Ok;
    if (state == Host::DialogState::Unavailable) Dialog_SayUnavailable();
    switch (r->kind) {
        case kKindText: {
            const std::string text = ok ? Dialog_Cut(answer.text) : std::string();
            Dialog_Finish(r->id, ok ? 1 : 0, text, int(text.size()));
            break;
        }
        case kKindQuestion:
            Dialog_DebugLine(ok);
            Dialog_Finish(r->id, ok ? 1 : 0, ok ? "1" : "", ok ? 1 : 0);
            break;
        case kKindMessage:
            Dialog_Finish(r->id, 1, "OK", 2);
            break;
        case kKindLogin: {
            std::string user = ok ? answer.text : std::string();
            std::string password = ok ? answer.password : std::string();
            std::string data = Dialog_Cut(user + '\0' + password);
            user = data.substr(0, std::min(user.size(), data.size()));
            const int length = int(user.size());
            Dialog_Finish(r->id, length ? length + 1 : 0, data, length);
            break;
        }
    }
}

void Dialog_PerPass(HTTP_REQ_CONTEXT* record) {
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(record);
    if (!r->session || r->state == kHttpStateFinished) return;
    Host::DialogAnswer answer;
    const Host::DialogState state = r->session->Poll(answer);
    if (state == Host::DialogState::Waiting) return;
    r->session.reset();
    Dialog_Answer(r, state, answer);
}

void Dialog_ShowNext() {
    if (s_queue.empty()) return;
    DIALOG_REQ_CONTEXT* r = s_queue.front();
    if (r->session || r->state == kHttpStateFinished) return;
    Host::DialogRequest request;
    request.modal = false;
    switch (r->kind) {
        case kKindText:
            request.kind = Host::DialogKind::Text;
            request.defaultText = Dialog_Cut(r->defaultText);
            break;
        case kKindQuestion:
            request.kind = Host::DialogKind::Question;
            break;
        case kKindMessage:
            request.kind = Host::DialogKind::Message;
            break;
        case kKindLogin:
            request.kind = Host::DialogKind::Login;
            break;
    }
    if (r->kind == kKindLogin) {
        request.caption = "Login";
        request.defaultText = Dialog_Cut(r->caption);
        request.defaultPassword = Dialog_Cut(r->prompt);
    } else {
        request.caption = r->caption;
        request.prompt = r->prompt;
    }
    r->session = Host::Dialog_Backend().Open(request);
    // An answer that is there at once (a message box that blocked) is finished now.
    Dialog_PerPass(r);
}

int Dialog_Complete(HTTP_REQ_CONTEXT* record, void*, int* asyncLoadId) {
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(record);
    const char* none = nullptr;
    const double id = double(r->id);
    switch (r->kind) {
        case kKindText:
        case kKindQuestion:
            *asyncLoadId = CreateDsMap(4, "id", id, none, "result", 0.0, r->result.c_str(), "value",
                                       std::atof(r->result.c_str()), none, "status", double(r->status), none);
            break;
        case kKindMessage:
            *asyncLoadId = CreateDsMap(2, "id", id, none, "status", double(r->status), none);
            break;
        case kKindLogin: {
            const std::string user = r->result.substr(0, std::size_t(r->resultLength));
            const std::size_t after = std::size_t(r->resultLength) + 1;
            const std::string password = after < r->result.size() ? r->result.substr(after) : std::string();
            *asyncLoadId = CreateDsMap(4, "id", id, none, "username", 0.0, user.c_str(), "password", 0.0,
                                       password.c_str(), "status", double(r->status), none);
            break;
        }
    }
    if (g_DialogDelivered) g_DialogDelivered(*asyncLoadId);
    s_queue.erase(std::remove(s_queue.begin(), s_queue.end(), r), s_queue.end());
    Dialog_ShowNext();
    return kDialogEventSubtype;
}

int Dialog_Queue(int kind, const char* caption, const char* prompt, const char* defaultText) {
    GR_PrepareForDialog();
    auto* r = new DIALOG_REQ_CONTEXT;
    r->kind = kind;
    r->caption = caption ? caption : "";
    r->prompt = prompt ? prompt : "";
    r->defaultText = defaultText ? defaultText : "";
    r->complete = &Dialog_Complete;
    r->perPass = &Dialog_PerPass;
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        r->id = Http_NextRequestId();
        Http_AddRequest(r);
    }
    s_queue.push_back(r);
    if (s_queue.size() == 1) Dialog_ShowNext();
    return r->id;
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    s_queue.erase(std::remove(s_queue.begin(), s_queue.end(), this), s_queue.end());
}

const char* Dialog_File(bool save, const char* filter, const char* fileName, const char* folder, const char* title) {
    Host::FileDialogRequest request;
    request.save = save;
    request.filter = filter ? filter : "";
    request.defaultName = fileName ? fileName : "";
    request.folder = folder ? folder : "";
    request.title = title ? title : "";
    std::string& path = save ? s_savePath : s_openPath;
    s_fileUnavailable = false;
    switch (Host::Dialog_Backend().ChooseFile(request, path)) {
        case Host::FileDialogResult::Chosen:
            break;
        case Host::FileDialogResult::Unavailable:
            s_fileUnavailable = true;
            return nullptr;
        case Host::FileDialogResult::Cancelled:
            return nullptr;
    }
    if (save) {
        // A name typed without an extension takes the filter's first one.
        const std::string extension = Dialog_DefaultExtension(filter);
        const std::size_t slash = path.rfind('/');
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!extension.empty() && extension.find_first_of("*?") == std::string::npos && !base.empty() &&
            base.find('.') == std::string::npos)
            path += "." + extension;
    }
    return path.c_str();
}

} // namespace

void (*g_DialogDelivered)(int mapIndex) = nullptr;

bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, char** result) {
    GR_PrepareForDialog();
    Host::DialogRequest request;
    request.kind = Host::DialogKind::Text;
    request.caption = caption ? caption : "";
    request.prompt = prompt ? prompt : "";
    request.defaultText = Dialog_Cut(defaultText ? defaultText : "");
    Host::DialogAnswer answer;
    if (Dialog_RunModal(request, answer) != Host::DialogState::Ok) return false;
    const std::string text = Dialog_Cut(answer.text);
    char* copy = static_cast<char*>(MemoryManager_Alloc(text.size() + 1, __FILE__, __LINE__, true));
    if (!copy) return false; // refused (reported): as if cancelled
    std::memcpy(copy, text.data(), text.size());
    if (result) {
        if (*result) MemoryManager_Free(*result);
        *result = copy;
    } else {
        MemoryManager_Free(copy);
    }
    return true;
}

int Dialog_Question(const char* caption, const char* prompt) {
    GR_PrepareForDialog();
    Host::DialogRequest request;
    request.kind = Host::DialogKind::Question;
    request.caption = caption ? caption : "";
    request.prompt = prompt ? prompt : "";
    Host::DialogAnswer answer;
    const bool yes = Dialog_RunModal(request, answer) == Host::DialogState::Ok;
    Dialog_DebugLine(yes);
    return yes ? 1 : 0;
}

int Dialog_InputQueryAsync(const char* caption, const char* prompt, const char* defaultText) {
    return Dialog_Queue(kKindText, caption, prompt, defaultText);
}
int Dialog_QuestionAsync(const char* caption, const char* prompt) {
    return Dialog_Queue(kKindQuestion, caption, prompt, nullptr);
}
int Dialog_MessageAsync(const char* caption, const char* message) {
    return Dialog_Queue(kKindMessage, caption, message, nullptr);
}
int Dialog_LoginAsync(const char* userName, const char* password) {
    return Dialog_Queue(kKindLogin, userName, password, nullptr);
}

int Dialog_QueuedCount() {
    return int(s_queue.size());
}
int Dialog_ShownId() {
    return !s_queue.empty() && (s_queue.front()->session || s_queue.front()->state == kHttpStateFinished)
               ? s_queue.front()->id
               : -1;
}

const char* Dialog_GetOpenFilename(const char* filter, const char* fileName, const char* folder, const char* title) {
    return Dialog_File(false, filter, fileName, folder, title);
}
const char* Dialog_GetSaveFilename(const char* filter, const char* fileName, const char* folder, const char* title) {
    return Dialog_File(true, filter, fileName, folder, title);
}

bool Dialog_FileDialogWasUnavailable() {
    return s_fileUnavailable;
}

std::string Dialog_DefaultExtension(const char* filter) {
    if (!filter) return std::string();
    const char* bar = std::strchr(filter, '|');
    if (!bar) return std::string();
    const char* end = bar + 1;
    while (*end && *end != '|' && *end != ';') ++end;
    const std::string pattern(bar + 1, end);
    const std::size_t dot = pattern.find('.');
    return dot == std::string::npos ? std::string() : pattern.substr(dot + 1);
}
