/*
 * Shows a file chooser by running an external dialog program and reading the chosen path from its
 * standard output. ChooseFile picks the program, has the argument builders translate the request
 * into kdialog's or zenity's options, spawns it with a pipe, and turns its exit status and output
 * into a result. It blocks the caller until the dialog ends, pumping SDL events meanwhile. A
 * program name set beforehand takes precedence over the one looked up.
 */
#include "Host/Dialog/FileDialog.h"
#include "Host/Dialog/SystemDialog.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Host {

namespace {
// Empty parts are kept, since callers pair parts by position: "a||b" gives "a", "" and "b", and an
// empty text gives one empty part.
std::vector<std::string> Dialog_Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(current);
    return parts;
}

// Looks only at the file name after the last slash, so a folder called kdialog does not count.
bool FileDialog_IsKdialog(const std::string& program) {
    const std::size_t slash = program.rfind('/');
    return program.find("kdialog", slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// The filter's entries as (name, patterns separated by spaces), entries without a pattern left out.
std::vector<std::pair<std::string, std::string>> FileDialog_Filters(const std::string& filter) {
    // "Text|*.txt;*.md" gives ("Text", "*.txt *.md"). A last name with no pattern part after it is
    // ignored.
    std::vector<std::pair<std::string, std::string>> out;
    const std::vector<std::string> parts = Dialog_Split(filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const std::string& p : Dialog_Split(parts[i + 1], ';')) {
            if (p.empty()) continue;
            if (!patterns.empty()) patterns += ' ';
            patterns += p;
        }
        if (!patterns.empty()) out.emplace_back(parts[i], patterns);
    }
    return out;
}
} // namespace

namespace {
std::string& FileDialog_StandIn() {
    static std::string program;
    return program;
}
} // namespace

// An empty name brings back the normal lookup.
void FileDialog_SetStandIn(const std::string& program) {
    FileDialog_StandIn() = program;
}

std::string FileDialog_Program() {
    if (!FileDialog_StandIn().empty()) return FileDialog_StandIn();
    const std::string found = Dialog_Program();
    return found.empty() ? "zenity" : found;
}

std::vector<std::string> FileDialog_Arguments(const std::string& program, const FileDialogRequest& request) {
    if (!FileDialog_IsKdialog(program)) return FileDialog_Arguments(request);
    std::vector<std::string> args = {request.save ? "--getsavefilename" : "--getopenfilename"};
    std::string start = request.folder;
    if (!start.empty() && start.back() != '/' && !request.defaultName.empty()) start += '/';
    start += request.defaultName;
    // The start path is a positional argument and the filter follows it, so an empty one is
    // replaced by the current folder; otherwise the filter would be taken for the path.
    args.push_back(start.empty() ? "." : start);
    std::string filter;
    for (const auto& [name, patterns] : FileDialog_Filters(request.filter)) {
        if (!filter.empty()) filter += '\n';
        // kdialog wants the patterns before the name, one entry per line: "*.txt *.md|Text".
        filter += patterns + "|" + name;
    }
    if (!filter.empty()) args.push_back(filter);
    if (!request.title.empty()) {
        args.push_back("--title");
        args.push_back(request.title);
    }
    return args;
}

std::vector<std::string> FileDialog_Arguments(const FileDialogRequest& request) {
    std::vector<std::string> args = {"--file-selection"};
    if (request.save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (!request.title.empty()) args.push_back("--title=" + request.title);
    std::string start = request.folder;
    // The slash is added even without a default name, so that zenity opens inside the folder
    // instead of selecting it in its parent.
    if (!start.empty() && start.back() != '/') start += '/';
    start += request.defaultName;
    if (!start.empty()) args.push_back("--filename=" + start);
    // Pairs of name and patterns; the patterns of one entry are separated by ';'.
    for (const auto& [name, patterns] : FileDialog_Filters(request.filter))
        args.push_back("--file-filter=" + name + " | " + patterns);
    return args;
}

// The path is cleared first, so it stays empty unless the result is Chosen.
FileDialogResult ChooseFile(const FileDialogRequest& request, std::string& path) {
    path.clear();
    const std::string program = FileDialog_Program();
    std::vector<std::string> args = FileDialog_Arguments(program, request);
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    // These pointers refer to the strings in args, which must not change or go away before the
    // spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both pipe ends out of spawned programs; the duplicate made on standard
    // output does not inherit the flag, so the dialog can still write.
    if (pipe2(out, O_CLOEXEC) != 0) return FileDialogResult::Unavailable;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end, or the read below would never see the end of the output.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return FileDialogResult::Unavailable;
    }
    // Read the answer while keeping the window's events flowing.
    std::string answer;
    for (;;) {
        pollfd p = {out[0], POLLIN, 0};
        // The wait is limited to 20 ms so that events are pumped regularly while the dialog stays
        // silent.
        const int ready = poll(&p, 1, 20);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // Zero bytes means that every write end is closed, normally because the dialog has
            // exited. An interrupted read is tried again.
            if (n == 0 || errno != EINTR) break;
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_PumpEvents();
    }
    close(out[0]);
    int status = 0;
    // Collects the child so that it does not remain a zombie, retrying when a signal interrupts
    // the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // 127: the shell-style "not found" of a program that could not be run.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return FileDialogResult::Unavailable;
    // A non-zero exit or death by a signal counts as a cancel, whatever was printed.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return FileDialogResult::Cancelled;
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    if (answer.empty()) return FileDialogResult::Cancelled;
    path = answer;
    return FileDialogResult::Chosen;
}

} // namespace Host
