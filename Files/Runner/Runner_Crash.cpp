// Crash reports. With a dump option or -headless, a fatal signal (a bad memory access, a bus or
// arithmetic fault, an illegal instruction, an abort) prints what the script machine was doing,
// writes a report file of our own (the signal, the script stack, the native stack from
// backtrace(), the tail of the log and, for a full dump, the process's memory map), and ends the
// process with exit code 1. The next start offers the reports it finds.
//
// The handler runs on its own stack and writes with write(2) only: the heap or a lock may be what
// broke. The report's path is made when the handler is installed (or, when the save folder is
// not known yet, once it is, at the first crash before that the current folder is used).
#include "Files/Runner/ShellServices.h"

#include "Files/Code/Console.h"
#include "Files/Code/StackTrace.h"
#include "Files/Function/Function_Services.h"
#include "Host/FS/Path.h"
#include "Win32/QuillfenM.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kReportHeader[] = "Quillfen crash report\n";
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

bool s_installed = false;
bool s_fullDump = false;
char s_folder[4096];   // the explicit folder, or empty for the save folder
char s_reportName[64]; // "<uuid>.dmp"
char s_reportPath[4352];
char s_altStack[64 * 1024];
char s_tail[16384];

void Say(int fd, const char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0) {
        const ssize_t w = write(fd, text, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        text += w;
        n -= static_cast<std::size_t>(w);
    }
}

// Numbers without printf (which may take locks or memory).
void SayNumber(int fd, unsigned long long value, unsigned base, int minDigits) {
    char digits[32];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && n < 31);
    while (n < minDigits && n < 31) digits[n++] = '0';
    char out[33];
    for (int i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    out[n] = 0;
    Say(fd, out);
}

const char* SignalName(int sig) {
    switch (sig) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

// A name for the report: 128 random bits in the system's UUID text form (version 4).
void MakeReportName() {
    unsigned char b[16] = {};
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        if (read(fd, b, sizeof b) != static_cast<ssize_t>(sizeof b)) std::memset(b, 0, sizeof b);
        close(fd);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    std::snprintf(s_reportName, sizeof s_reportName,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x.dmp", b[0], b[1], b[2], b[3],
                  b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

void SetReportPath(const std::string& folder) {
    std::string path = folder.empty() ? std::string() : folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    path += s_reportName;
    std::snprintf(s_reportPath, sizeof s_reportPath, "%s", path.c_str());
}

// The lines of debug_get_callstack: the name, and ":" with the line counted from 1.
void WriteStack(int fd) {
    for (const StackTraceRecord* r = g_StackTraceHead; r; r = r->next) {
        if (!r->name) continue;
        Say(fd, r->name);
        if (r->line >= 0) {
            Say(fd, ":");
            SayNumber(fd, static_cast<unsigned long long>(r->line) + 1, 10, 1);
        }
        Say(fd, "\n");
    }
}

// The innermost compiled script's name, or null.
const char* FailingFunction() {
    for (const StackTraceRecord* r = g_StackTraceHead; r; r = r->next)
        if (r->name && r->argumentCount >= 0) return r->name;
    return g_StackTraceHead ? g_StackTraceHead->name : nullptr;
}

void CopyFile(const char* from, int to) {
    const int fd = open(from, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        if (write(to, buffer, static_cast<std::size_t>(n)) != n) break;
    close(fd);
}

void WriteReport(int sig, const siginfo_t* info) {
    Say(1, "CreateMiniDump called...\n");
    Say(1, "minidump - ");
    Say(1, s_reportName);
    Say(1, "\n");
    // The folder, one level (an existing one is fine).
    char folder[sizeof s_reportPath];
    std::memcpy(folder, s_reportPath, sizeof folder);
    if (char* slash = std::strrchr(folder, '/')) {
        *slash = 0;
        if (folder[0]) mkdir(folder, 0700);
    }
    const int fd = open(s_reportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        Say(1, "CreateFile ");
        Say(1, s_reportPath);
        Say(1, " failed. Error: ");
        SayNumber(1, static_cast<unsigned long long>(error), 10, 1);
        Say(1, " \n");
        return;
    }
    Say(fd, kReportHeader);
    Say(fd, "Exception happened code=");
    SayNumber(fd, static_cast<unsigned>(sig), 16, 8);
    Say(fd, " (");
    Say(fd, SignalName(sig));
    Say(fd, ") address=0x");
    SayNumber(fd, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16, 1);
    Say(fd, "\n\nScript stack:\n");
    WriteStack(fd);
    Say(fd, "\nNative stack:\n");
    void* frames[128];
    const int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fd);
    Say(fd, "\nLog tail:\n");
    const std::size_t n = Console_CopyTail(s_tail, sizeof s_tail);
    if (n && write(fd, s_tail, n) != static_cast<ssize_t>(n)) {
        // A short write leaves what it wrote.
    }
    if (s_fullDump) {
        Say(fd, "\nMemory map:\n");
        CopyFile("/proc/self/maps", fd);
    }
    close(fd);
    Say(1, "Minidump created.\n");
    Say(1, "Minidump filepath is ");
    Say(1, s_reportPath);
    Say(1, ".\n");
}

void Crash_Handler(int sig, siginfo_t* info, void*) {
    Say(1, "\nException detected during headless!\nQFL stack frame is!\n");
    WriteStack(1);
    if (const char* name = FailingFunction()) {
        Say(1, "Failing function is\n");
        Say(1, name);
        Say(1, "\n");
    }
    WriteReport(sig, info);
    Say(1, "Exception happened code=");
    SayNumber(1, static_cast<unsigned>(sig), 16, 8);
    Say(1, " address=0x");
    SayNumber(1, reinterpret_cast<unsigned long long>(info ? info->si_addr : nullptr), 16, 1);
    Say(1, "\n");
    _exit(1);
}

} // namespace

std::string Crash_ReportFolder(const char* dumpFolder) {
    if (dumpFolder && *dumpFolder) return dumpFolder;
    const std::string save = Runner_GetSavePath();
    return save.empty() ? std::string() : Host::Path::ToSystem(save);
}

void Crash_InstallHandlers(bool fullDump, const char* dumpFolder) {
    s_fullDump = fullDump;
    std::snprintf(s_folder, sizeof s_folder, "%s", dumpFolder ? dumpFolder : "");
    MakeReportName();
    SetReportPath(Crash_ReportFolder(s_folder));
    // backtrace() loads its unwinder on first use; that must not happen inside the handler.
    void* warm[4];
    (void)backtrace(warm, 4);
    stack_t stack = {};
    stack.ss_sp = s_altStack;
    stack.ss_size = sizeof s_altStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_sigaction = &Crash_Handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
    s_installed = true;
}

void Crash_SaveFolderKnown() {
    // The save folder becomes known once the data file names the project.
    if (s_installed && !s_folder[0]) SetReportPath(Crash_ReportFolder(nullptr));
}

std::vector<std::string> Crash_OfferEarlierReports(const std::string& folder, bool showBox) {
    std::vector<std::string> offered;
    if (folder.empty()) return offered;
    std::string base = folder;
    if (base.back() != '/') base += '/';
    if (DIR* dir = opendir(base.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() < 5 || name.compare(name.size() - 4, 4, ".dmp") != 0) continue;
            const std::string path = base + name;
            // Only our own reports, not the current run's (it has none yet).
            char head[sizeof kReportHeader - 1] = {};
            std::FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) continue;
            const bool ours = std::fread(head, 1, sizeof head, f) == sizeof head &&
                              std::memcmp(head, kReportHeader, sizeof head) == 0;
            std::fclose(f);
            if (ours && path != s_reportPath) offered.push_back(path);
        }
        closedir(dir);
    }
    std::sort(offered.begin(), offered.end());
    for (const std::string& path : offered) {
        g_OutputConsole->Output("The last run ended with a crash; its report is %s\n", path.c_str());
        if (showBox) {
            const std::string text = "The last run ended with a crash. Its report is in\n" + path;
            Platform_MessageBox(text.c_str());
        }
        // Offered once: kept beside the others under a name that is not offered again.
        std::rename(path.c_str(), (path + ".seen").c_str());
    }
    return offered;
}
