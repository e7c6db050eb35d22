// The test server: its options, the listener and its restarts, the routes, and the answers of
// each endpoint over the store.
//
// Sections:
//   Options        the access keys, the body reader, the loopback check, the command line
//   Listening      the log (what it escapes), a welcome as a student sees it, binding (a taken
//                  port refused) and the backlog
//   Routes         overrides, answers and files written without copies, the endpoints, the
//                  control routes
//   Lifetime       pauses, restarts, the teacher marker and listed teachers, start and stop
//   Endpoints      update, login, sync, students, library (who asks, who may change a course),
//                  answers charged to the budget, data files, calendars, the feed
//   Account files  the fetch of one account's file
#include "testserver/Server.h"

#include "testserver/Connections.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include <sys/socket.h>

namespace testserver {

std::string DefaultAccessKey() {
    return "tidewell-local-test-key-000000000000000000000000000000";
}

std::string DefaultScramblerKey() {
    std::string key;
    for (int i = 0; i < 991; ++i) key += static_cast<char>(32 + (7 * i + 11) % 95);
    return key;
}

bool IsLoopbackAddress(const std::string& host) {
    // Numeric forms only: a name (even "localhost" or "127.evil.example") is whatever a resolver says.
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool ParseArguments(int argc, const char* const* argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc) {
            error = "missing value for " + name;
            return false;
        }
        std::string value = argv[++i];
        if (name == "--listen") {
            options.listen = value;
        } else if (name == "--port") {
            char* end = nullptr;
            long port = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || port < 0 || port > 65535) {
                error = "bad port: " + value;
                return false;
            }
            options.port = static_cast<int>(port);
        } else if (name == "--max-body" || name == "--max-memory" || name == "--max-spool") {
            char* end = nullptr;
            const unsigned long long bytes = std::strtoull(value.c_str(), &end, 10);
            if (value.empty() || value[0] == '-' || *end != '\0' || bytes == 0) {
                error = std::string(name == "--max-body"     ? "bad body limit: "
                                    : name == "--max-memory" ? "bad memory limit: "
                                                             : "bad spool limit: ") +
                        value;
                return false;
            }
            (name == "--max-body"     ? options.max_body
             : name == "--max-memory" ? options.memory
                                      : options.spool_total) = static_cast<std::size_t>(bytes);
        } else if (name == "--data") {
            options.data = value;
        } else if (name == "--key") {
            options.key = value;
        } else if (name == "--scrambler-key") {
            options.scrambler_key = value;
        } else if (name == "--update-version") {
            char* end = nullptr;
            options.update_version = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0') {
                error = "bad version: " + value;
                return false;
            }
        } else if (name == "--test-control") {
            options.test_control_token = value;
        } else if (name == "--teacher") {
            if (!IsValidEmail(value, false)) {
                error = "bad e-mail for --teacher: " + value;
                return false;
            }
            options.teachers.push_back(value);
        } else if (name == "--update-url") {
            options.update_url = value;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    if (options.data.empty()) {
        error = "--data DIR is required";
        return false;
    }
    // Identities and passwords travel in clear, so only a loopback listener is offered.
    if (!IsLoopbackAddress(options.listen)) {
        error = "--listen must be a loopback address: " + options.listen;
        return false;
    }
    if (!options.update_url.empty() && options.update_url.rfind("https://", 0) != 0) {
        error = "--update-url must start with https://";
        return false;
    }
    return true;
}

Server::Server(Options options)
    : options_(std::move(options)), checked_(std::make_shared<CheckedIdentities>()),
      http_(std::make_unique<DeadlineServer>(TheIntake())) {}

Intake Server::TheIntake() const {
    Intake intake;
    intake.deadlines = options_.deadlines;
    intake.max_body = options_.max_body;
    intake.memory = options_.memory;
    intake.spool_folder = options_.data + "/spool";
    intake.spool_total = options_.spool_total;
    intake.spool_account = std::min(options_.spool_account, options_.spool_total);
    intake.spool_unchecked = std::min(options_.spool_unchecked, options_.spool_total);
    intake.answer_threads = std::max<std::size_t>(1, options_.answer_threads);
    intake.known_identity = [checked = checked_](const std::string& email, const std::string& password) {
        return checked->Has(email, password);
    };
    return intake;
}

Server::~Server() {
    // Stopped for good first (a pause in progress then does not listen again), so that every request,
    // a pause request among them, has ended before the pause's thread is looked at.
    {
        std::lock_guard<std::mutex> lock(lifecycle_);
        closing_ = true;
        StopLocked();
        ReleasePortLocked();
    }
    if (pause_thread_.joinable()) pause_thread_.join();
}

namespace {
// A logged field with its control characters (C0, DEL and C1), backslashes, bytes that are not
// UTF-8 and the code points that break a viewer's line escaped, so that no request can forge or
// break a log line, or make it unreadable.
std::string Printable(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, i, code);
        const bool plain = length > 0 && code >= 32 && code != 127 && code != '\\' && !(code >= 0x80 && code < 0xA0) &&
                           !BreaksText(code);
        const std::size_t taken = length > 0 ? length : 1;
        if (plain) {
            out.append(text, i, taken);
        } else {
            for (std::size_t k = i; k < i + taken; ++k) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[k]));
                out += escaped;
            }
        }
        i += taken;
    }
    return out;
}

// A teacher's welcome as a student is shown it: at most kMaxWelcome bytes (cut between characters),
// what is not UTF-8 replaced, control characters other than line breaks and tabs dropped, and the
// line and paragraph separators made line breaks (the planner's text takes "\n" only).
constexpr std::size_t kMaxWelcome = 8 << 10;
std::string CleanWelcome(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, i, code);
        std::string piece;
        if (length == 0)
            piece = "\xEF\xBF\xBD";
        else if (code == 0x2028 || code == 0x2029)
            piece = "\n";
        else if (code == '\n' || code == '\t' ||
                 (code >= 32 && code != 127 && !(code >= 0x80 && code < 0xA0) && !BreaksText(code)))
            piece = text.substr(i, length);
        i += length > 0 ? length : 1;
        if (out.size() + piece.size() > kMaxWelcome) break;
        out += piece;
    }
    return out;
}
} // namespace

void Server::Log(const std::string& action, const std::string& email) {
    if (options_.log) options_.log(email.empty() ? Printable(action) : Printable(action) + " " + Printable(email));
}

bool Server::Bind(std::string& error) {
    if (!IsLoopbackAddress(options_.listen)) {
        error = "not a loopback address: " + options_.listen;
        return false;
    }
    if (!store_.Open(options_.data, error)) return false;
    store_.SetCrashLimits(options_.crash_limits);
    store_.SetQuota(options_.quota);
    for (const std::string& teacher : options_.teachers)
        if (store_.AccountExists(teacher)) MakeListedTeacher(teacher);
    RegisterRoutes();
    return Listen(error);
}

bool Server::Listen(std::string& error) {
    const int wanted = port_ > 0 ? port_ : options_.port;
    // SO_REUSEADDR alone: a port the last run left in TIME_WAIT can be taken again at once, but a
    // port another server listens on is refused. (The library's default adds SO_REUSEPORT, with which
    // two servers share one port and the kernel deals the sign-ins between their stores.)
    http_->set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (wanted == 0) {
        port_ = http_->bind_to_any_port(options_.listen);
        if (port_ <= 0) {
            error = "cannot listen on " + options_.listen;
            return false;
        }
    } else {
        errno = 0;
        if (!http_->bind_to_port(options_.listen, wanted)) {
            const std::string where = options_.listen + ":" + std::to_string(wanted);
            if (errno == EADDRINUSE)
                error = "port " + std::to_string(wanted) + " is taken (another program listens on " + where +
                        "); stop it or choose another port with --port (0 picks a free one)";
            else
                error = "cannot listen on " + where;
            return false;
        }
        port_ = wanted;
    }
    http_->WidenBacklog(512);
    return true;
}

bool Server::Overridden(const std::string& action, const std::string& path, httplib::Response& response) {
    // An override is taken as its request comes, so that held requests keep the order of the
    // queued replies whatever order they are let go in.
    std::optional<Override> o = control_.Take(action, path);
    control_.Gate(action, path);
    if (!o) return false;
    if (o->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o->delay_ms));
    response.status = o->status;
    if (o->close || o->cut_after >= 0) {
        // The headers promise the whole body (at least one byte); the connection ends before it.
        const std::string body = o->body.empty() ? std::string(" ") : o->body;
        const std::size_t sent =
            o->close ? 0 : std::min<std::size_t>(static_cast<std::size_t>(o->cut_after), body.size());
        response.set_content_provider(body.size(), "text/plain",
                                      [body, sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset < sent) sink.write(body.data() + offset, sent - offset);
                                          return false;
                                      });
        return true;
    }
    response.set_content(o->body, "text/plain");
    return true;
}

namespace {
// Appends a spool file's bytes to `out`, stopping once it holds more than `limit`; false when the file
// cannot be opened.
bool ReadSpool(const std::string& path, std::string& out, std::size_t limit = std::string::npos) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char buffer[65536];
    for (std::size_t got; out.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        out.append(buffer, got);
    std::fclose(file);
    return true;
}

// The body as it was sent, its spooled value read back in (for the tests that look at requests).
// The spool holds the value decoded: it is encoded again, so the body is as a client sent it.
std::string WholeBody(const std::string& body, const Gathered& gathered) {
    if (gathered.spool_path.empty()) return body;
    std::string whole = body.substr(0, gathered.spool_at), value;
    ReadSpool(gathered.spool_path, value);
    return whole + FormEncode(value) + body.substr(gathered.spool_at);
}

// An answer's bytes given to the response without a copy: a large one is written from where it lies,
// holding one of the long answers' threads for `key` (503 when that key has its share).
void SetBody(httplib::Response& response, std::string body, const char* type, const std::string& key) {
    constexpr std::size_t kSmall = 64 << 10;
    if (body.size() <= kSmall) return response.set_content(body, type);
    std::shared_ptr<void> thread = DeadlineServer::HoldAnswer(key);
    if (!thread) return void(response.status = 503);
    auto held = std::make_shared<const std::string>(std::move(body));
    response.set_content_provider(held->size(), type,
                                  [held, thread](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      return sink.write(held->data() + offset, std::min(length, held->size() - offset));
                                  });
}

// A file's bytes written as the client reads them, a piece at a time, from the open file (which
// the response closes): a large file costs the answer no more than one piece. It holds one of the
// long answers' threads for `key` (its account, or the file): 503 when that key has its share.
void SetFile(httplib::Response& response, int fd, const char* type, const std::string& key) {
    struct stat st {};
    std::shared_ptr<void> thread = DeadlineServer::HoldAnswer(key);
    if (!thread || ::fstat(fd, &st) != 0) {
        ::close(fd);
        response.status = thread ? 404 : 503;
        return;
    }
    struct Closer {
        explicit Closer(int descriptor) : fd(descriptor) {}
        ~Closer() { ::close(fd); }
        Closer(const Closer&) = delete;
        Closer& operator=(const Closer&) = delete;
        int fd;
    };
    auto file = std::make_shared<Closer>(fd);
    response.set_content_provider(static_cast<std::size_t>(st.st_size), type,
                                  [file, thread](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      char piece[64 << 10];
                                      const ssize_t n = ::pread(file->fd, piece, std::min(length, sizeof piece),
                                                                static_cast<off_t>(offset));
                                      return n > 0 && sink.write(piece, static_cast<std::size_t>(n));
                                  });
}
} // namespace

void Server::RegisterRoutes() {
    http_->set_payload_max_length(options_.max_body);
    // The routes' patterns are matched by recursion, a few hundred bytes of stack a character: a
    // path longer than any the planner sends (an identity and a file name) is refused before them,
    // so that a serving thread's stack is bounded whatever a client sends.
    http_->set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
        if (request.path.size() <= kMaxPath) return httplib::Server::HandlerResponse::Unhandled;
        response.status = 414;
        return httplib::Server::HandlerResponse::Handled;
    });
    // A route that runs out of memory (an address-space limit) is answered as one past the budget.
    http_->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        response.status = 500;
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            response.status = 503;
        } catch (const Store::Unavailable&) {
            // The store could not look: the answer says so, never "no such account".
            response.status = 503;
        } catch (...) {
        }
    });
    // The body has been read by the connections' reader (its limits, deadlines and memory budget
    // already applied) and is taken over here, rather than read again through the HTTP library,
    // which would refuse form bodies over 8 KB and split every one into a parameter table.
    auto post_route = [this](const std::string& endpoint) {
        http_->Post(endpoint, [this, endpoint](const httplib::Request&, httplib::Response& response,
                                               const httplib::ContentReader&) {
            Gathered* gathered = DeadlineServer::Current();
            if (!gathered) return void(response.status = 500);
            std::string body = std::move(gathered->body);
            gathered->body.clear();
            if (options_.requests) options_.requests(endpoint, WholeBody(body, *gathered));
            Fields fields(std::move(body));
            if (!gathered->spool_path.empty()) fields.Spool(gathered->spool_field, gathered->spool_path);
            // What the upload did not move into place goes before the answer is written.
            struct Dropped {
                Gathered& request;
                ~Dropped() { request.DropSpool(); }
            } dropped{*gathered};
            const std::string& action = fields.Get("action");
            control_.Remember({"POST", endpoint, action});
            if (Overridden(action, endpoint, response)) return;
            Reply reply = Answer(endpoint, fields);
            response.status = reply.status;
            SetBody(response, std::move(reply.body), "text/plain", endpoint + " " + action);
        });
    };
    for (const char* endpoint : {"/php/login.php", "/php/sync.php", "/php/students.php", "/php/library.php",
                                 "/php/calendars.php", "/public_calendars.php", "/php/error.php", "/php/update.php"})
        post_route(endpoint);
    http_->Get(R"(/php/hidden/accounts/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
        control_.Remember({"GET", request.path, ""});
        if (Overridden("", request.path, response)) return;
        const int fd = OpenAccountFile(request.matches[1]);
        response.status = fd >= 0 ? 200 : 404;
        Identity identity;
        std::string name;
        if (fd >= 0 && ParseIdentityPath(request.matches[1], identity, name))
            SetFile(response, fd, "application/octet-stream", "account " + Lower(identity.email));
        else if (fd >= 0)
            ::close(fd);
    });
    auto file_route = [this](const char* pattern, const char* folder, const char* suffix, const char* type) {
        http_->Get(pattern, [this, folder, suffix, type](const httplib::Request& request, httplib::Response& response) {
            control_.Remember({"GET", request.path, ""});
            if (Overridden("", request.path, response)) return;
            const std::string name = std::string(request.matches[1]) + suffix;
            const int fd = OpenDataFile(folder, name);
            response.status = fd >= 0 ? 200 : 404;
            if (fd >= 0) SetFile(response, fd, type, std::string("file ") + folder + "/" + name);
        });
    };
    // The calendar list files are fetched with a doubled "/", which a pattern accepts as well as a single one.
    file_route(R"(/php/+calendars/([^/]+))", "calendars", "", "text/plain");
    file_route(R"(/public_calendars/([^/]+)\.ics)", "public_calendars", ".ics", "text/calendar");
    file_route(R"(/calendar/ical/([^/]+)/public/basic\.ics)", "feeds", ".ics", "text/calendar");
    if (!options_.test_control_token.empty()) RegisterControlRoutes();
}

void Server::RegisterControlRoutes() {
    // Every control request comes from loopback with the token; anything else gets 403.
    auto allowed = [this](const httplib::Request& request) {
        return IsLoopbackAddress(request.remote_addr) &&
               request.get_header_value("X-Test-Control") == options_.test_control_token;
    };
    http_->Post("/control/override", [this, allowed](const httplib::Request& request, httplib::Response& response) {
        if (!allowed(request)) return void(response.status = 403);
        Override o;
        o.match = request.get_param_value("match");
        o.body = request.get_param_value("body");
        if (request.has_param("status")) o.status = std::atoi(request.get_param_value("status").c_str());
        if (request.has_param("delay_ms")) o.delay_ms = std::atoi(request.get_param_value("delay_ms").c_str());
        if (request.has_param("cut_after")) o.cut_after = std::atol(request.get_param_value("cut_after").c_str());
        o.close = request.get_param_value("close") == "1";
        if (o.match.empty()) return void(response.status = 400);
        control_.Queue(o);
        response.set_content("queued", "text/plain");
    });
    http_->Post("/control/make-teacher", [this, allowed](const httplib::Request& request, httplib::Response& response) {
        if (!allowed(request)) return void(response.status = 403);
        std::string error;
        if (!MakeTeacher(request.get_param_value("email"), error)) {
            response.status = 400;
            response.set_content(error, "text/plain");
            return;
        }
        response.set_content("done", "text/plain");
    });
    http_->Post("/control/pause", [this, allowed](const httplib::Request& request, httplib::Response& response) {
        if (!allowed(request)) return void(response.status = 403);
        const int ms = std::atoi(request.get_param_value("ms").c_str());
        // One pause at a time; the previous one's thread has ended once `pausing_` is clear again.
        if (pausing_.exchange(true)) return void(response.status = 409);
        response.set_content("paused", "text/plain");
        if (pause_thread_.joinable()) pause_thread_.join();
        // Off this request's thread (stopping waits for every request to end): the listener stops,
        // then listens again after `ms`.
        pause_thread_ = std::thread([this, ms] {
            StopListening();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            std::string error;
            Restart(error);
            pausing_ = false;
        });
    });
    http_->Get("/control/requests", [this, allowed](const httplib::Request& request, httplib::Response& response) {
        if (!allowed(request)) return void(response.status = 403);
        std::string text;
        for (const Received& r : control_.Requests()) text += r.method + " " + r.path + " " + r.action + "\n";
        response.set_content(text, "text/plain");
    });
    control_.AddRoutes(*http_, allowed);
}

void Server::StopListening() {
    std::lock_guard<std::mutex> lock(lifecycle_);
    StopLocked();
    HoldPortLocked();
}

void Server::HoldPortLocked() {
    // While the server does not listen, its port stays bound (without listening, so connections are
    // refused as by a server that is down): otherwise another server asking for any free port, or a
    // connection's own local port, may take it, and the planner would then talk to that one.
    // SO_REUSEADDR on both sides lets the listener bind again beside this socket before it goes.
    if (held_port_ >= 0 || port_ <= 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    if (inet_pton(AF_INET, options_.listen.c_str(), &address.sin_addr) != 1) return;
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return;
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(sock);
        return;
    }
    held_port_ = sock;
}

void Server::ReleasePortLocked() {
    if (held_port_ < 0) return;
    close(held_port_);
    held_port_ = -1;
}

std::size_t Server::MemoryInFlight() const {
    std::lock_guard<std::mutex> lock(lifecycle_);
    return http_->Budget().Used();
}

std::size_t Server::SpoolInFlight() const {
    std::lock_guard<std::mutex> lock(lifecycle_);
    return http_->Spool().Used();
}

std::size_t Server::LongAnswers() const {
    std::lock_guard<std::mutex> lock(lifecycle_);
    return http_->Shares().Held();
}

bool Server::Listening() const {
    std::lock_guard<std::mutex> lock(lifecycle_);
    return http_->is_running();
}

bool Server::Restart(std::string& error) {
    std::lock_guard<std::mutex> lock(lifecycle_);
    if (closing_) {
        error = "the server is closing";
        return false;
    }
    StopLocked();
    http_ = std::make_unique<DeadlineServer>(TheIntake());
    RegisterRoutes();
    if (!Listen(error)) return false;
    ReleasePortLocked();
    StartLocked();
    return true;
}

bool Server::MakeTeacher(const std::string& email, std::string& error) {
    std::optional<std::string> file = store_.ReadFile(email, "account.info");
    if (!file) {
        error = "no account file for that account";
        return false;
    }
    std::optional<std::string> teacher = MakeTeacherAccountFile(*file, options_.scrambler_key);
    if (!teacher) {
        error = "the account file has no main list";
        return false;
    }
    std::optional<std::string> syncId = store_.SyncId(email, "account.info");
    if (!store_.WriteFile(email, "account.info", *teacher, syncId ? *syncId : "")) {
        error = "cannot write the account file";
        return false;
    }
    if (!store_.SetTeacher(email)) {
        error = "no account of that e-mail";
        return false;
    }
    Log("make-teacher", Lower(email));
    return true;
}

bool Server::ListedTeacher(const std::string& email) const {
    const std::string lower = Lower(email);
    return std::any_of(options_.teachers.begin(), options_.teachers.end(),
                       [&](const std::string& teacher) { return Lower(teacher) == lower; });
}

void Server::MakeListedTeacher(const std::string& email) {
    std::string error;
    std::optional<std::string> file = store_.ReadFile(email, "account.info");
    if (file && !IsTeacherAccountFile(*file, options_.scrambler_key) && MakeTeacher(email, error)) return;
    if (store_.SetTeacher(email)) Log("teacher", Lower(email));
}

void Server::Start() {
    std::lock_guard<std::mutex> lock(lifecycle_);
    StartLocked();
}

void Server::StartLocked() {
    control_.Serving(true);
    httplib::Server* http = http_.get();
    thread_ = std::thread([http] { http->listen_after_bind(); });
    // A stop before the serving thread has begun would be lost and the join would never end, so wait
    // (at most five seconds) until it serves.
    for (int tries = 0; tries < 500 && !http->is_running(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void Server::Run() {
    httplib::Server* http = nullptr;
    {
        std::lock_guard<std::mutex> lock(lifecycle_);
        http = http_.get();
    }
    http->listen_after_bind();
}

void Server::Stop() {
    std::lock_guard<std::mutex> lock(lifecycle_);
    StopLocked();
}

void Server::StopLocked() {
    control_.Serving(false); // a held request would keep the stop waiting for its answer
    http_->stop();
    if (thread_.joinable()) thread_.join();
}

Reply Server::Post(const std::string& endpoint, const std::string& body) {
    return Answer(endpoint, Fields(body));
}

Reply Server::Answer(const std::string& endpoint, const Fields& fields) {
    const std::string& key = fields.Get("key");
    if (!fields.Has("key") || key.size() != options_.key.size() || key != options_.key) {
        Log("refused (key)", "");
        return {403, ""};
    }
    if (endpoint == "/php/login.php") return Login(fields);
    if (endpoint == "/php/sync.php") return Sync(fields);
    if (endpoint == "/php/students.php") return Students(fields);
    if (endpoint == "/php/library.php") return Library(fields);
    if (endpoint == "/php/calendars.php") return Calendars(fields);
    if (endpoint == "/public_calendars.php") return PublishFeed(fields);
    const std::string& action = fields.Get("action");
    if (endpoint == "/php/error.php" && action == "error") {
        Log(action, "");
        store_.AddCrashReport(fields.View("text"));
        return {200, ""};
    }
    if (endpoint == "/php/update.php" && action == "update_check") {
        Log(action, "");
        const std::string& version = fields.Get("version");
        char* end = nullptr;
        double number = std::strtod(version.c_str(), &end);
        bool numeric = !version.empty() && *end == '\0';
        if (!options_.update_url.empty() && numeric && number < options_.update_version)
            return {200, "UPDATE:" + options_.update_url};
        return {200, "UPDATE:NONE"};
    }
    Log("unknown", "");
    return {200, ""};
}

Reply Server::Login(const Fields& fields) {
    const std::string& action = fields.Get("action");
    if (action == "login") {
        Identity identity;
        bool known = ParseIdentity(fields.Get("url"), identity);
        Log(action, known ? Lower(identity.email) : "");
        if (!known || !store_.CheckPassword(identity.email, identity.password, true)) return {200, "NO LOGIN"};
        checked_->Add(identity.email, identity.password);
        if (std::optional<std::string> welcome = store_.TakeWelcome(identity.email))
            return {200, "LOGIN:" + CleanWelcome(*welcome)};
        return {200, "LOGIN"};
    }
    if (action == "new") {
        const std::string& email = fields.Get("argument0");
        const std::string& password = fields.Get("argument1");
        if (!IsValidEmail(email, false) || !IsValidNewPassword(password)) {
            Log(action, "");
            return {200, "USER_NEW:The email address or password is not valid."};
        }
        Log(action, Lower(email));
        if (!TakeAccountSlot())
            return {200, "USER_NEW:Too many accounts are being made just now. Please try again in a minute."};
        Store::Created created = Store::Created::kFailed;
        try {
            created = store_.CreateAccount(email, password);
        } catch (...) {
            Unmade();
            throw;
        }
        if (created != Store::Created::kDone) Unmade();
        switch (created) {
            case Store::Created::kDone:
                store_.AddOutbox("welcome", Lower(email));
                if (ListedTeacher(email) && store_.SetTeacher(email)) Log("teacher", Lower(email));
                return {200, "USER CREATED"};
            case Store::Created::kExists:
                return {200, "USER_NEW:An account with this email address already exists."};
            case Store::Created::kFailed:
                break;
        }
        return {500, ""};
    }
    if (action == "forgot_password") {
        const std::string& email = fields.Get("email");
        bool known = IsValidEmail(email, true) && store_.AccountExists(email);
        Log(action, known ? Lower(email) : "");
        if (known) store_.AddOutbox("forgot_password", Lower(email));
        return {200, ""};
    }
    if (action == "login_from_google") {
        Log(action, "");
        return {200, "LOGIN_GOOGLE:NO"};
    }
    Log("unknown", "");
    return {200, ""};
}

bool Server::TakeAccountSlot() {
    const auto now = options_.clock();
    std::lock_guard<std::mutex> lock(accounts_mutex_);
    while (!accounts_made_.empty() && now - accounts_made_.front() >= std::chrono::minutes(1))
        accounts_made_.pop_front();
    if (accounts_made_.size() >= options_.new_accounts_per_minute) return false;
    accounts_made_.push_back(now);
    return true;
}

void Server::Unmade() {
    std::lock_guard<std::mutex> lock(accounts_mutex_);
    if (!accounts_made_.empty()) accounts_made_.pop_back();
}

namespace {
// The answer to an upload past its account's quota. A planner shows it; one that does not know it
// reads a list of orders without a comma in it, which orders nothing.
std::string FullAnswer(const Store::Quota& quota) {
    const std::string bytes = quota.bytes >= (std::size_t{1} << 20) ? std::to_string(quota.bytes >> 20) + " MiB"
                                                                    : std::to_string(quota.bytes) + " bytes";
    return "SYNC:FULL:This account's space on the server is full (" + bytes + " or " + std::to_string(quota.files) +
           " files). Changes are kept on this computer but not on the server until files are removed.";
}
Reply Uploaded(Store::Stored stored, const std::string& name, const Store::Quota& quota) {
    switch (stored.kind) {
        case Store::Stored::kDone:
            return {200, "UPLOADED:" + name};
        case Store::Stored::kFull:
            return {200, FullAnswer(quota)};
        case Store::Stored::kFailed:
            break;
    }
    return {500, ""};
}
// The bytes of a list of names, each with its comma.
std::size_t ListedSize(const std::vector<std::string>& names) {
    std::size_t bytes = 0;
    for (const std::string& name : names) bytes += IsServedName(name) ? name.size() + 1 : 0;
    return bytes;
}
} // namespace

Reply Server::Sync(const Fields& fields) {
    const std::string& action = fields.Get("action");
    Identity identity;
    std::string name;
    bool parsed = ParseIdentityPath(fields.Get("url"), identity, name);
    bool known = parsed && store_.CheckPassword(identity.email, identity.password);
    Log(action, known ? Lower(identity.email) : "");
    if (known) checked_->Add(identity.email, identity.password);
    if (action != "upload" && action != "download" && action != "remove") return {200, ""};
    if (!known) return {200, "SYNC:NO ACCOUNT"};
    if (action == "upload") {
        if (!IsServedName(name)) return {200, ""};
        // A listed teacher's planner uploads the account file it was given at registration, a
        // student's: it is stored with the teacher marker, which the planner takes at its next sign-in.
        if (name == "account.info" && ListedTeacher(identity.email)) {
            store_.SetTeacher(identity.email);
            std::optional<std::string> text = UploadedText(fields);
            std::optional<std::string> teacher;
            if (text && !IsTeacherAccountFile(*text, options_.scrambler_key))
                teacher = MakeTeacherAccountFile(*text, options_.scrambler_key);
            if (teacher)
                return Uploaded(store_.WriteFile(identity.email, name, *teacher, fields.Get("sync_id")), name,
                                options_.quota);
        }
        // A text spooled to a file as it arrived is moved into place, never read into memory.
        const std::string* spooled = fields.Spooled("text");
        return Uploaded(spooled ? store_.MoveFileIn(identity.email, name, *spooled, fields.Get("sync_id"))
                                : store_.WriteFile(identity.email, name, fields.Get("text"), fields.Get("sync_id")),
                        name, options_.quota);
    }
    if (action == "download") {
        Answered reply(*this, "DOWNLOAD:");
        if (name.empty()) {
            const std::vector<std::string> names = store_.ListFiles(identity.email);
            reply.Expect(ListedSize(names));
            for (const std::string& stored : names)
                if (IsServedName(stored)) reply.Add(stored, ",");
        } else if (IsServedName(name) && store_.HasFile(identity.email, name)) {
            reply.Add(name, ",");
        }
        return reply.Done();
    }
    // A calendar's id comes without its extension: the name itself or the name with ".ics" goes.
    if (!IsPlainName(name)) return {200, ""};
    const bool removed = store_.RemoveFile(identity.email, name) || store_.RemoveFile(identity.email, name + ".ics");
    // Only a name that was removed is echoed back.
    return {200, removed ? "REMOVED:" + name : "REMOVED:"};
}

std::optional<std::string> Server::UploadedText(const Fields& fields) const {
    const std::string* spooled = fields.Spooled("text");
    if (!spooled) return fields.Get("text");
    // An account file is a few hundred bytes; a longer text is stored as it came.
    constexpr std::size_t kLongest = std::size_t{1} << 20;
    std::string text;
    if (!ReadSpool(*spooled, text, kLongest) || text.size() > kLongest) return std::nullopt;
    return text;
}

Reply Server::Students(const Fields& fields) {
    const std::string& action = fields.Get("action");
    Identity teacher;
    bool known = ParseIdentity(fields.Get(action == "remove_student" ? "teacher_url" : "account"), teacher) &&
                 store_.CheckPassword(teacher.email, teacher.password);
    Log(action, known ? Lower(teacher.email) : "");
    if (action == "download_student_files") {
        // A section per linked student, one with no files yet too (the teacher's list comes from
        // here at every sign-in); nothing for an unknown teacher.
        Answered reply(*this, "DOWNLOAD_STUDENT_FILES:");
        if (!known) return reply.Done();
        for (const Store::Student& student : store_.StudentsOf(teacher.email)) {
            const std::vector<std::string> names = store_.ListFiles(student.email);
            const std::string section = student.email + "(" + student.password + "):";
            reply.Expect(section.size() + ListedSize(names));
            reply.Add(section);
            for (const std::string& name : names)
                if (IsServedName(name)) reply.Add(name, ",");
        }
        return reply.Done();
    }
    if (action == "create_student") {
        const std::string& email = fields.Get("email");
        if (!known || Lower(fields.Get("teacher")) != Lower(teacher.email) || !store_.IsTeacher(teacher.email) ||
            !IsValidEmail(email, true))
            return {200, ""};
        std::string password;
        switch (store_.CreateStudent(email, teacher.email, CleanWelcome(fields.Get("welcome")), password)) {
            case Store::Created::kExists:
                return {200, "CREATE_STUDENT:ALREADY_EXISTS"};
            case Store::Created::kFailed:
                return {500, ""};
            case Store::Created::kDone:
                break;
        }
        if (fields.Get("student_no_email") != "TRUE") store_.AddOutbox("student_created", Lower(email));
        return {200, "CREATE_STUDENT:DONE" + Lower(email) + "|" + password};
    }
    if (action == "remove_student") {
        Identity student;
        if (known && ParseIdentity(fields.Get("student_url"), student)) store_.Unlink(teacher.email, student.email);
        return {200, ""};
    }
    return {200, ""};
}

Reply Server::Library(const Fields& fields) {
    const std::string& action = fields.Get("action");
    const std::string& course_id = fields.Get("course_id");
    // The publisher's e-mail only: a client may put a whole identity, password and all, in `account`.
    // The planner sends it escaped; it is kept as the e-mail itself, which its planner compares.
    const std::string account = Unescape(fields.Get("account"));
    Log(action, action == "upload_course_files" ? Lower(account.substr(0, account.find('('))) : "");
    if (action == "get_library") {
        // Made from the list's columns alone, one course at a time, each course's entry bounded as
        // it is written when it was published: the whole answer is charged once, before it is made.
        Answered json(*this, "LIBRARY:CONTENTS:{\"courses\":[");
        bool first = true;
        store_.EachCourse([&json](std::size_t total) { return json.Expect(total + 2); },
                          [&](const Store::Course& course) {
                              json.Add(first ? "" : ",", Store::ListingEntry(course));
                              first = false;
                          });
        json.Add("]}");
        return json.Done();
    }
    if (action == "library_increment") {
        // Counted once for each signed-in account that takes the course.
        Identity identity;
        if (!SignedIn(fields.Get("identity"), identity)) return {200, ""};
        return {200, store_.CountDownload(course_id, identity.email) ? "LIBRARY:INCREMENTED" : ""};
    }
    if (action == "download_course_files_content") {
        std::string reply = "LIBRARY:DOWNLOAD:";
        bool fits = true;
        const auto room = [this, &reply](std::size_t bytes) { return Reserve(reply.size() + bytes); };
        if (!store_.CoursePackage(course_id, reply, room, fits)) return {200, ""};
        if (!fits) return {503, ""};
        return {200, std::move(reply)};
    }
    if (action == "upload_course_files") {
        Store::Publication course;
        course.course_id = course_id;
        course.ag_id = fields.View("ag_id");
        course.course_name = fields.View("course_name");
        course.course_description = fields.View("course_description");
        course.course_content = fields.View("course_content");
        course.ag_content = fields.View("ag_content");
        // A course that exists keeps its publisher; a new one is the named account's.
        const std::optional<std::string> publisher = course_id.empty() ? std::nullopt : store_.Publisher(course_id);
        const std::string owner = publisher ? *publisher : account;
        course.user = owner;
        Identity asker;
        if (course_id.empty() || owner.empty() || !Asker(fields, asker) || !ActsFor(asker, owner)) return {200, ""};
        switch (store_.PublishCourse(course)) {
            case Store::Published::kAdded:
                return {200, "LIBRARY:ADDED_TO"};
            case Store::Published::kUpdated:
                return {200, "LIBRARY:UPDATED"};
            case Store::Published::kRefused:
            case Store::Published::kFull:
                break;
        }
        return {200, ""};
    }
    if (action == "status") return {200, store_.HasCourse(course_id) ? "LIBRARY:STATUS:TRUE" : "LIBRARY:STATUS:FALSE"};
    if (action == "delete_course") {
        Identity asker;
        const std::optional<std::string> publisher = store_.Publisher(course_id);
        if (!publisher || !Asker(fields, asker) || !ActsFor(asker, *publisher)) return {200, ""};
        return {200, store_.DeleteCourse(course_id) ? "LIBRARY:DELETED" : ""};
    }
    return {200, ""};
}

bool Server::SignedIn(const std::string& text, Identity& identity) {
    return ParseIdentity(text, identity) && store_.CheckPassword(identity.email, identity.password);
}

bool Server::Asker(const Fields& fields, Identity& asker) {
    // A teacher working in a student's planner sends its own identity beside the account in view:
    // then the teacher is the one who asks, and the student's identity stands for nothing here.
    if (fields.Has("teacher_identity")) return SignedIn(fields.Get("teacher_identity"), asker);
    return SignedIn(fields.Get("identity"), asker);
}

bool Server::ActsFor(const Identity& asker, const std::string& publisher) {
    // The publisher, or the publisher's teacher; never a student for its teacher.
    return Lower(asker.email) == Lower(publisher) || store_.IsStudentOf(publisher, asker.email);
}

bool Server::Reserve(std::size_t bytes) {
    Gathered* request = DeadlineServer::Current();
    return !request || request->Charge(bytes);
}

Server::Answered::Answered(Server& server, std::string_view start) : server_(server) {
    Add(start);
}

bool Server::Answered::Expect(std::size_t bytes) {
    if (!fits_) return false;
    const std::size_t need = text_.size() + bytes;
    if (need <= charged_) return true;
    if (!server_.Reserve(need - charged_)) {
        fits_ = false;
        text_ = std::string();
        return false;
    }
    charged_ = need;
    text_.reserve(need);
    return true;
}

void Server::Answered::Add(std::string_view a, std::string_view b) {
    if (!fits_) return;
    const std::size_t need = text_.size() + a.size() + b.size();
    if (need > charged_) {
        // More than was expected: room for it and as much again.
        const std::size_t room = std::max({need, charged_ * 2, std::size_t{4096}});
        if (!server_.Reserve(room - charged_)) {
            fits_ = false;
            text_ = std::string();
            return;
        }
        charged_ = room;
        text_.reserve(room);
    }
    text_.append(a).append(b);
}

Reply Server::Answered::Done() {
    if (!fits_) return {503, ""};
    return {200, std::move(text_)};
}

std::string FeedId(const std::string& email) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (std::size_t i = 0; i < email.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, email.size() - i);
        unsigned bits = 0;
        for (std::size_t k = 0; k < 3; ++k) bits = bits << 8 | (k < n ? static_cast<unsigned char>(email[i + k]) : 0u);
        for (std::size_t k = 0; k <= n; ++k) encoded += kDigits[(bits >> (18 - 6 * k)) & 63];
    }
    // The padding, "+" and "/" are dropped, as the planner drops them.
    std::string id;
    for (char c : encoded)
        if (std::isalnum(static_cast<unsigned char>(c))) id += c;
    return id;
}

int Server::OpenDataFile(const std::string& folder, const std::string& name) {
    Log("get " + folder, "");
    return IsPlainName(name) ? store_.OpenDataFile(folder, name) : -1;
}

Reply Server::Calendars(const Fields& fields) {
    const std::string& action = fields.Get("action");
    Log(action, "");
    if (action != "get_calendars") return {200, ""};
    // The catalogue: one calendar a line, as name, tags and file separated by tabs. A file that is not a
    // flat name is left out, since the planner fetches it by that name.
    std::string json = "{\"calendars\":[";
    bool first = true;
    std::string catalogue = store_.ReadDataFile("calendars", "catalogue.tsv").value_or("");
    size_t start = 0;
    while (start < catalogue.size()) {
        size_t end = catalogue.find('\n', start);
        if (end == std::string::npos) end = catalogue.size();
        std::string line = catalogue.substr(start, end - start);
        start = end + 1;
        size_t tab1 = line.find('\t');
        size_t tab2 = tab1 == std::string::npos ? std::string::npos : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos) continue;
        std::string file = line.substr(tab2 + 1);
        if (!file.empty() && file.back() == '\r') file.pop_back();
        if (!IsPlainName(file)) continue;
        if (!first) json += ",";
        first = false;
        json += "{\"name\":" + JsonText(line.substr(0, tab1)) +
                ",\"tags\":" + JsonText(line.substr(tab1 + 1, tab2 - tab1 - 1)) + ",\"file\":" + JsonText(file) + "}";
    }
    return {200, "CALENDARS:" + json + "]}"};
}

Reply Server::PublishFeed(const Fields& fields) {
    const std::string& action = fields.Get("action");
    Log(action, "");
    const std::string& user_id = fields.Get("user_id");
    bool plain = !user_id.empty() && std::all_of(user_id.begin(), user_id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128;
    });
    // Only the feed's owner replaces it: its id is made from the e-mail of the identity that signs in.
    Identity identity;
    if (action != "upload_calendar" || !plain || !SignedIn(fields.Get("identity"), identity) ||
        user_id != FeedId(identity.email))
        return {200, ""};
    // The feed's text, unescaped, is a copy of the body's: it counts in the memory budget too.
    const std::string_view content = fields.View("calendar_content");
    if (!Reserve(content.size())) return {503, ""};
    store_.WriteDataFile("public_calendars", user_id + ".ics", Unescape(content));
    return {200, ""};
}

int Server::OpenAccountFile(const std::string& path) {
    Identity identity;
    std::string name;
    if (!ParseIdentityPath(path, identity, name) || !IsServedName(name) ||
        !store_.CheckPassword(identity.email, identity.password)) {
        Log("get refused", "");
        return -1;
    }
    Log("get", Lower(identity.email));
    return store_.OpenFile(identity.email, name);
}

Reply Server::GetAccountFile(const std::string& path) {
    const int fd = OpenAccountFile(path);
    if (fd < 0) return {404, ""};
    std::string bytes;
    char piece[64 << 10];
    for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) > 0;) bytes.append(piece, static_cast<std::size_t>(n));
    ::close(fd);
    return {200, bytes};
}

} // namespace testserver
