// The clipboard's text as the scripts see it: valid UTF-8, ending at the first NUL, through SDL's
// own store under the offscreen driver.
#include "Host/Video/Clipboard.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(HostClipboard, TextIsCleanedToValidUtf8EndingAtTheFirstNul) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string raw, clean;
    };
    // The literals with the s suffix keep their NUL inside the string; without it they would end
    // there and the case would test nothing. Bad bytes are not all counted alike: the cut sequence
    // E2 82 gives two replacement characters, one for each byte, while the overlong pair C0 AF
    // gives a single one.
    const Case cases[] = {
        {"plain", "abc", "abc"},
        {"empty", "", ""},
        {"multibyte kept", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"ends at a NUL", "ab\0cd"s, "ab"},
        {"a NUL first", "\0ab"s, ""},
        {"a stray continuation byte",
         "a\x80"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"a cut sequence at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD"},
        {"line ends kept", "a\r\nb\n", "a\r\nb\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Host::Clipboard_Clean(c.raw), c.clean) << c.name;
}

TEST(HostClipboard, RoundTripThroughSdlsStore) {
    // These two calls have to come before the video start below, as they check the answers without
    // it.
    EXPECT_EQ(Host::Clipboard_GetText(), "") << "no video started: no clipboard";
    EXPECT_FALSE(Host::Clipboard_SetText("x"));
    // The last argument, 0, keeps a driver already named in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const std::string big(1 << 20, 'm');
    EXPECT_TRUE(Host::Clipboard_SetText(big));
    EXPECT_TRUE(Host::Clipboard_HasText());
    EXPECT_EQ(Host::Clipboard_GetText(), big);
    // Bytes another program left there come back cleaned.
    SDL_SetClipboardText("ok\xFF");
    // The text went in through SDL directly, so the cleaning has to happen on reading: FF is never
    // valid in UTF-8 and becomes EF BF BD.
    EXPECT_EQ(Host::Clipboard_GetText(), "ok\xEF\xBF\xBD");
    EXPECT_TRUE(Host::Clipboard_SetText(""));
    EXPECT_FALSE(Host::Clipboard_HasText());
    EXPECT_EQ(Host::Clipboard_GetText(), "");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
