#include "Host/Dialog/SystemDialog.h"

#include "Host/Process/Env.h"
#include "Host/Video/Clipboard.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Host {

namespace {

// zenity reads its texts as Pango markup; the texts shown are the script's, taken literally.
std::string Dialog_EscapeMarkup(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

bool Dialog_IsKdialog(const std::string& program) {
    const std::size_t slash = program.rfind('/');
    const std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
    return base.find("kdialog") != std::string::npos;
}

constexpr char kLoginSeparator = '\x1f';

// A dialog program run as a child per step, its standard output read without blocking.
class ChildSession final : public DialogSession {
public:
    explicit ChildSession(std::vector<std::vector<std::string>> steps) : m_steps(std::move(steps)) { Start(); }
    ~ChildSession() override {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (m_fd >= 0) close(m_fd);
    }
    ChildSession(const ChildSession&) = delete;
    ChildSession& operator=(const ChildSession&) = delete;

    DialogState Poll(DialogAnswer& answer) override {
        while (m_state == DialogState::Waiting) {
            Drain();
            int status = 0;
            const pid_t done = waitpid(m_pid, &status, WNOHANG);
            if (done == 0) return DialogState::Waiting;
            if (done < 0 && errno == EINTR) continue;
            m_pid = -1;
            Drain();
            close(m_fd);
            m_fd = -1;
            const int code = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            while (!m_output.empty() && (m_output.back() == '\n' || m_output.back() == '\r')) m_output.pop_back();
            if (code == 127 && m_outputs.empty()) {
                m_state = DialogState::Unavailable;
            } else if (code != 0) {
                m_state = DialogState::Cancelled;
            } else {
                m_outputs.push_back(m_output);
                m_output.clear();
                if (m_outputs.size() < m_steps.size())
                    Start();
                else
                    Finish();
            }
        }
        answer = m_answer;
        return m_state;
    }

private:
    void Start() {
        std::vector<std::string>& args = m_steps[m_outputs.size()];
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0) {
            m_state = DialogState::Unavailable;
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_fd = out[0];
        if (spawned != 0) {
            m_pid = -1;
            close(m_fd);
            m_fd = -1;
            m_state = DialogState::Unavailable;
        }
    }
    void Drain() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                m_output.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            return;
        }
    }
    void Finish() {
        m_state = DialogState::Ok;
        if (m_outputs.size() >= 2) {
            m_answer.text = m_outputs[0];
            m_answer.password = m_outputs[1];
            return;
        }
        const std::string& text = m_outputs.empty() ? m_output : m_outputs[0];
        const std::size_t split = text.find(kLoginSeparator);
        if (split == std::string::npos) {
            m_answer.text = text;
        } else {
            m_answer.text = text.substr(0, split);
            m_answer.password = text.substr(split + 1);
        }
    }

    std::vector<std::vector<std::string>> m_steps;
    std::vector<std::string> m_outputs;
    std::string m_output;
    DialogAnswer m_answer;
    DialogState m_state = DialogState::Waiting;
    pid_t m_pid = -1;
    int m_fd = -1;
};

// A session whose answer is known when it is opened (SDL's message boxes block while they are up).
class ReadySession final : public DialogSession {
public:
    explicit ReadySession(DialogState state) : m_state(state) {}
    DialogState Poll(DialogAnswer& answer) override {
        answer = DialogAnswer{};
        return m_state;
    }

private:
    DialogState m_state;
};

DialogState Dialog_SdlBox(const DialogRequest& request) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (request.kind != DialogKind::Message) return DialogState::Unavailable;
        std::fprintf(stderr, "%s\n", request.prompt.c_str());
        std::fflush(stderr);
        return DialogState::Ok;
    }
    SDL_MessageBoxButtonData buttons[2] = {};
    int count = 1;
    if (request.kind == DialogKind::Question) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"};
        count = 2;
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 1, "OK"};
    }
    SDL_MessageBoxData data = {};
    data.flags = request.kind == DialogKind::Question ? SDL_MESSAGEBOX_WARNING : SDL_MESSAGEBOX_INFORMATION;
    data.title = request.caption.c_str();
    data.message = request.prompt.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return DialogState::Unavailable;
    return pressed == 1 ? DialogState::Ok : DialogState::Cancelled;
}

class SystemBackend final : public DialogBackend {
public:
    std::unique_ptr<DialogSession> Open(const DialogRequest& request) override {
        const bool box = request.kind == DialogKind::Message || request.kind == DialogKind::Question;
        // A modal message or question is SDL's box; an asynchronous one must not hold the frame,
        // so it takes the dialog program when there is one.
        if (box && request.modal && SDL_WasInit(SDL_INIT_VIDEO))
            return std::make_unique<ReadySession>(Dialog_SdlBox(request));
        const std::string program = Dialog_Program();
        if (!program.empty()) return std::make_unique<ChildSession>(Dialog_ProgramSteps(program, request));
        if (box) return std::make_unique<ReadySession>(Dialog_SdlBox(request));
        return std::make_unique<ReadySession>(DialogState::Unavailable);
    }
    FileDialogResult ChooseFile(const FileDialogRequest& request, std::string& path) override {
        return Host::ChooseFile(request, path);
    }
    int ErrorForm(const std::string& text, bool canIgnore) override {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return -1;
        const auto show = [](const std::string& shown, bool ignore) {
            SDL_MessageBoxButtonData buttons[4] = {
                {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kErrorFormAbort, "Abort"},
                {0, kErrorFormCopy, "Copy"},
                {0, kErrorFormClear, "Clear"},
                {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kErrorFormIgnore, "Ignore"}};
            if (!ignore) buttons[0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            SDL_MessageBoxData data = {};
            data.flags = SDL_MESSAGEBOX_ERROR;
            data.title = "Code Error";
            data.message = shown.c_str();
            data.numbuttons = ignore ? 4 : 3;
            data.buttons = buttons;
            int pressed = -1;
            return SDL_ShowMessageBox(&data, &pressed) != 0 ? -1 : pressed;
        };
        return ErrorForm_Run(text, canIgnore, show, [](const std::string& copied) { Clipboard_SetText(copied); });
    }
};

SystemBackend s_system;
DialogBackend* s_backend = nullptr;

} // namespace

int ErrorForm_Run(std::string text, bool canIgnore,
                  const std::function<int(const std::string& shown, bool canIgnore)>& show,
                  const std::function<void(const std::string& text)>& copy) {
    std::string shown = text;
    for (;;) {
        const int pressed = show(shown, canIgnore);
        if (pressed == kErrorFormCopy) {
            if (!text.empty()) copy(text);
        } else if (pressed == kErrorFormClear) {
            text.clear();
            shown = " ";
        } else if (pressed < 0) {
            return -1;
        } else {
            return pressed == kErrorFormIgnore && canIgnore ? 0 : 1;
        }
    }
}

DialogBackend& Dialog_Backend() {
    return s_backend ? *s_backend : s_system;
}

DialogBackend* Dialog_SetBackend(DialogBackend* backend) {
    DialogBackend* previous = s_backend ? s_backend : &s_system;
    s_backend = backend;
    return previous == &s_system ? nullptr : previous;
}

std::string Dialog_Program() {
    const char* chosen = std::getenv("QF_DIALOG_PROGRAM");
    if (chosen && *chosen) return chosen;
    if (ProgramOnPath("zenity")) return "zenity";
    if (ProgramOnPath("kdialog")) return "kdialog";
    return std::string();
}

std::vector<std::vector<std::string>> Dialog_ProgramSteps(const std::string& program, const DialogRequest& request) {
    std::vector<std::vector<std::string>> steps;
    if (Dialog_IsKdialog(program)) {
        const std::string title = request.kind == DialogKind::Login ? "Login" : request.caption;
        switch (request.kind) {
            case DialogKind::Text:
                steps.push_back({program, "--title", title, "--inputbox", request.prompt, request.defaultText});
                break;
            case DialogKind::Question:
                steps.push_back({program, "--title", title, "--yesno", request.prompt});
                break;
            case DialogKind::Message:
                steps.push_back({program, "--title", title, "--msgbox", request.prompt});
                break;
            case DialogKind::Login:
                steps.push_back({program, "--title", title, "--inputbox", "Username", request.defaultText});
                steps.push_back({program, "--title", title, "--password", "Password"});
                break;
        }
        return steps;
    }
    const std::string title = "--title=" + (request.kind == DialogKind::Login ? std::string("Login") : request.caption);
    const std::string text = "--text=" + Dialog_EscapeMarkup(request.prompt);
    switch (request.kind) {
        case DialogKind::Text:
            steps.push_back({program, "--entry", title, text, "--entry-text=" + request.defaultText});
            break;
        case DialogKind::Question:
            steps.push_back({program, "--question", title, text, "--ok-label=Yes", "--cancel-label=No"});
            break;
        case DialogKind::Message:
            steps.push_back({program, "--info", title, text});
            break;
        case DialogKind::Login:
            // zenity's forms take no initial values: the defaults are not shown.
            steps.push_back({program, "--forms", title, "--text=Login", "--add-entry=Username",
                             "--add-password=Password", std::string("--separator=") + kLoginSeparator});
            break;
    }
    return steps;
}

} // namespace Host
