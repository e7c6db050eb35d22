// The sign-in screen given what it should never meet, all through pushed events or stored data:
// clipboards of a megabyte, with NUL, control characters or broken bytes; ten thousand key events
// in one frame; key codes beyond 255; a window of one pixel and a minimised one; a display name of
// ten thousand characters; forty stored accounts. Each gets the screen's own outcome or a neutral
// one, no key stays down, and the planner runs on.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "StoreScene.h"
#include "WidgetPixels.h"
#include "support/ImageFiles.h"

#include "app/signin/SignIn.h"

#include <SDL2/SDL.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace sign_in_bad_input_tests {

using namespace planner_test;
namespace v = app::v;
using app::G;
using app::Num;
using app::Of;

namespace {
constexpr double kR = 130;
qf::Builtin<> keyboardCheck{"keyboard_check"};
constexpr KeyName kKeyTab{SDL_SCANCODE_TAB, SDLK_TAB};

V Login(const qf::Var& field) {
    return Of(V(app::ob_login), field);
}
std::string Text(const V& value) {
    return app::Text(value);
}
void StoreAccounts(int n, const std::string& name) {
    V list = qf::NewArray();
    for (int i = 0; i < n; ++i) {
        V entry = qf::NewArray();
        const V slots[] = {V(false), V(name.c_str()), V(true), V("a@x.org"), V("pw"), V(true)};
        for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
        qf::SetIndex(list, i, entry);
    }
    app::SetG(v::accounts, list);
    app::bi::room_goto(C(), app::RoomLogin);
}
// Whether the text is well-formed UTF-8.
bool WellFormed(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = text[i];
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}
bool AnyKeyDown() {
    qf::Ctx c = C();
    for (int key : {1, 8, 13, 65, 86, 90, 255, 300, 0x200})
        if (app::Is(keyboardCheck(c, key))) return true;
    return false;
}
} // namespace

class SignInBadInputTest : public PlannerTest {};

TEST_F(SignInBadInputTest, TheScreenTakesBadInputCalmly) {
    // Pasted into the e-mail field (254 characters at most): what it then holds.
    struct Paste {
        const char* name;
        std::string clipboard;
        std::string field;
    };
    std::string megabyte(1 << 20, 'x');
    megabyte[3] = '\xFF';
    const Paste pastes[] = {
        {"a megabyte with a broken byte", megabyte, "xxx\xEF\xBF\xBD" + std::string(250, 'x')},
        {"a NUL inside", std::string("ab\0cd", 5), "ab"},
        {"control characters",
         "a\x01\x07\x1b"
         "b\tc",
         "a\x01\x07\x1b"
         "b\tc"},
        {"broken bytes", "\xC3\x28\xFF ok", "\xEF\xBF\xBD(\xEF\xBF\xBD ok"},
        {"line breaks", "a\r\nb\rc\nd", "a b c d"},
    };
    std::vector<Frame> frames;
    for (const Paste& paste : pastes) {
        const std::string key = paste.name;
        const std::string clipboard = paste.clipboard;
        frames.push_back([clipboard](Probe&) {
            // SDL's clipboard takes a C string: a NUL ends it, as the system's would.
            SDL_SetClipboardText(clipboard.c_str());
        });
        AddStrokes(frames, {Press(kKeyA, false, true), Press(kKeyBackspace), Press(kKeyV, false, true)});
        frames.push_back([key](Probe& p) {
            const std::string text = Text(Of(Login(v::username_id), v::text_actual));
            p.Put(key, text);
            p.Put(key + " well formed", V(WellFormed(text)));
            p.Put(key + " key down", V(AnyKeyDown()));
        });
    }
    // The typed letter after all that still lands at the caret.
    AddStrokes(frames, {Press(kKeyA, false, true), Press(kKeyBackspace), Type("q")});
    frames.push_back([](Probe& p) { p.Put("typed after", Of(Login(v::username_id), v::text_actual)); });
    // Ten thousand key events in one frame in the password field (30 characters at most).
    AddStrokes(frames, {Press(kKeyTab)});
    frames.push_back([](Probe&) {
        for (int i = 0; i < 2500; ++i) {
            PushKey(kKeyA.code, kKeyA.sym, true, 0, i > 0);
            PushText("a");
            PushText("b");
            PushKey(kKeyBackspace.code, kKeyBackspace.sym, true);
        }
        PushKey(kKeyBackspace.code, kKeyBackspace.sym, false);
    });
    frames.push_back([](Probe&) { PushKey(kKeyA.code, kKeyA.sym, false); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("burst length", app::bi::string_length(C(), Of(Login(v::password_id), v::text_actual)));
        p.Put("burst key down", V(AnyKeyDown()));
    });
    // Key codes beyond 255: a key SDL knows (F24) and one it does not, down and up.
    frames.push_back([](Probe&) {
        PushKey(SDL_SCANCODE_F24, SDLK_F24, true);
        PushKey(static_cast<SDL_Scancode>(500), static_cast<SDL_Keycode>(0x40000200), true);
    });
    frames.push_back([](Probe&) {
        PushKey(SDL_SCANCODE_F24, SDLK_F24, false);
        PushKey(static_cast<SDL_Scancode>(500), static_cast<SDL_Keycode>(0x40000200), false);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("wide keys: password", app::bi::string_length(C(), Of(Login(v::password_id), v::text_actual)));
        p.Put("wide keys: down", V(AnyKeyDown()));
        p.Put("wide keys: notices", V(app::signin::QuestionOrNoticeOpen(C())));
    });
    // A window of one pixel, then minimised, then back to a normal size.
    frames.push_back([](Probe&) { SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1, 1); });
    for (int i = 0; i < 4; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("tiny room", std::to_string(int(Num(qf::BuiltinGet(C(), v::room_width)))) + "x" +
                               std::to_string(int(Num(qf::BuiltinGet(C(), v::room_height)))));
        SDL_MinimizeWindow(SDL_GL_GetCurrentWindow());
    });
    for (int i = 0; i < 4; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {
        SDL_RestoreWindow(SDL_GL_GetCurrentWindow());
        SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 1000, 700);
    });
    frames.push_back(Until(
        [] {
            qf::Ctx c = C();
            return qf::BuiltinGet(c, v::room_width) == V(1000) && qf::BuiltinGet(c, v::room_height) == V(700);
        },
        "the room back at 1000 x 700"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("back: lower disc x", Login(v::center_x)); });
    // A display name of ten thousand characters on forty stored rows.
    frames.push_back([](Probe&) { StoreAccounts(40, std::string(10000, 'W')); });
    for (int i = 0; i < 4; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const double W = Num(qf::BuiltinGet(c, v::room_width)), H = Num(qf::BuiltinGet(c, v::room_height));
        const double e = Num(G(v::event_height_max));
        const int shown = std::max(0, std::min(40, int(std::floor((H - 3 * kR) / (2 * e + 10)))));
        const double h = shown > 0 ? (kR + shown * (2 * e + 10)) / 2 : 0;
        p.Put("forty: shown", Login(app::signin::v::rows_shown));
        p.Put("forty: rule", V(shown));
        p.Put("forty: form inside", V(std::ceil(H / 2 + h) + kR <= H + 1));
        const V surface = FrameSurface(c);
        const int primary = static_cast<int>(Num(G(v::primary))) & 0xFFFFFF;
        // The long name stops inside the capsule: its right end is the capsule's colour and the
        // room's colour lies just beyond it (on the last row, below the list's scrollbar).
        const double top = H / 2 - h + (shown - 1) * (2 * e + 10);
        p.Put("name: capsule end", V(PixelOf(c, surface, int(W / 2 + kR - 6), int(top + e)) == app::signin::kBrand));
        p.Put("name: beyond", V(PixelOf(c, surface, int(W / 2 + kR + 6), int(top + e)) == primary));
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (const Paste& paste : pastes) {
        EXPECT_EQ(r.First(paste.name), paste.field) << paste.name;
        EXPECT_EQ(r.First(std::string(paste.name) + " well formed"), "1") << paste.name;
        EXPECT_EQ(r.First(std::string(paste.name) + " key down"), "0") << paste.name;
    }
    EXPECT_EQ(r.First("typed after"), "q");
    EXPECT_LE(std::stoi(r.First("burst length")), 30);
    EXPECT_EQ(r.First("burst key down"), "0");
    EXPECT_EQ(r.First("wide keys: password"), r.First("burst length"));
    EXPECT_EQ(r.First("wide keys: down"), "0");
    EXPECT_EQ(r.First("wide keys: notices"), "0");
    EXPECT_NE(r.First("tiny room"), "");
    EXPECT_EQ(r.First("back: lower disc x"), "500");
    EXPECT_EQ(r.First("forty: shown"), r.First("forty: rule"));
    EXPECT_EQ(r.First("forty: form inside"), "1");
    EXPECT_EQ(r.First("name: capsule end"), "1");
    EXPECT_EQ(r.First("name: beyond"), "1");
}

// Pictures picked for a new account that cannot be one: an empty file, bytes that are no picture,
// and a PNG whose header claims 20000 x 20000 pixels. Each load fails, the default figure stays,
// "Finish" comes back, and Finish then opens the account without a "profile.png".
TEST_F(SignInBadInputTest, APickedPictureThatCannotLoadGivesFinishBack) {
    const std::string picks = TempFolder("picks");
    std::vector<std::uint8_t> huge = ImageFiles::PngRgba(1, 1, {255, 0, 0, 255});
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) huge[16 + 4 * i + b] = std::uint8_t(20000u >> (24 - 8 * b));
    const std::uint32_t crc = std::uint32_t(crc32(0, huge.data() + 12, 17));
    for (int b = 0; b < 4; ++b) huge[29 + b] = std::uint8_t(crc >> (24 - 8 * b));
    const std::pair<const char*, std::string> files[] = {{"empty.png", ""},
                                                         {"corrupt.png", "not a picture at all"},
                                                         {"huge.png", std::string(huge.begin(), huge.end())}};
    for (const auto& [name, bytes] : files) WriteFile(picks + "/" + name, bytes);
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("Bad@X.org"), Press(kKeyTab), Type("abcdef")});
    AddClick(frames, [] {
        V id = Login(v::new_id);
        return std::pair<int, int>(int(Num(Of(id, v::x)) + 5), int(Num(Of(id, v::y)) + 5));
    });
    AddStrokes(frames, {Type("Bea"), Press(kKeyTab), Type("Lee"), Press(kKeyTab), Type("abcdef"), Press(kKeyEnter)});
    frames.push_back(Until([] { return Login(v::mode) == V(2); }, "the account-created form"));
    for (const auto& [name, bytes] : files) {
        const std::string key = name;
        frames.push_back([key](Probe&) { Cue(key); });
        AddClick(frames,
                 [] { return std::pair<int, int>(int(Num(Login(v::center_x))), int(Num(Login(v::center_y)))); });
        frames.push_back(
            Until([] { return !app::Is(Of(Login(v::finish_id), v::disabled)) && !app::Is(Login(v::save_loading)); },
                  key + ": Finish to come back"));
        frames.push_back([key](Probe& p) {
            p.Put(key + " image", Login(v::image));
            p.Put(key + " notices", Notices());
        });
    }
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(Until([] { return EventStoreOpen(); }, "the new account to open"));
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    planner_test::store::UseDialog(run, m_saveArea);
    for (const auto& [name, bytes] : files) {
        const std::string path = picks + "/" + name;
        run.cues[name] = [this, path] { WriteFile(m_saveArea + "/answer.txt", path + "\n"); };
    }
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(r.First(std::string(name) + " image"), "-1") << name;
        EXPECT_EQ(r.First(std::string(name) + " notices"), "") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "Bad@X.org/profile.png")));
    // Each click on the picture asked the dialog.
    const std::string asked = ReadFile(m_saveArea + "/dialog.log");
    std::size_t dialogs = 0;
    for (std::size_t at = 0; (at = asked.find("--file-selection", at)) != std::string::npos; ++at) ++dialogs;
    EXPECT_EQ(dialogs, 3u) << asked;
}

} // namespace sign_in_bad_input_tests
