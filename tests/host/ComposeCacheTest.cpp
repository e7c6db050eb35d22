// The folder named for Xlib's compiled Compose table: only where the user has named none, in the
// user's cache home, made with its missing levels.
#include "Host/Video/Window.h"
#include "support/ShellTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// The variables the offer reads, as they were, put back at the end.
struct SavedEnvironment {
    const char* names[3] = {"XCOMPOSECACHE", "XDG_CACHE_HOME", "HOME"};
    std::optional<std::string> values[3];
    SavedEnvironment() {
        for (int i = 0; i < 3; ++i)
            if (const char* v = std::getenv(names[i])) values[i] = v;
    }
    ~SavedEnvironment() {
        for (int i = 0; i < 3; ++i) {
            if (values[i])
                ::setenv(names[i], values[i]->c_str(), 1);
            else
                ::unsetenv(names[i]);
        }
    }
};

void Set(const char* name, const std::string& value) {
    if (value.empty())
        ::unsetenv(name);
    else
        ::setenv(name, value.c_str(), 1);
}

TEST(ComposeCache, IsOfferedInTheCacheHomeOnlyWhereTheUserNamedNone) {
    SavedEnvironment saved;
    ShellTempFolder dir;
    const std::string root = dir / "";
    std::filesystem::create_directories(root + "own/.compose-cache");
    struct Case {
        const char* name;
        std::string named, cacheHome, home;
        std::string offered; // "" when none is named; XCOMPOSECACHE is then left as it was
    };
    const Case cases[] = {
        {"named by the user", root + "mine", root + "cache", root + "home", ""},
        {"the user's own folder", "", "", root + "own", ""},
        {"the cache home", "", root + "cache", root + "home", root + "cache/quillfen/compose"},
        {"below the home", "", "", root + "bare", root + "bare/.cache/quillfen/compose"},
        {"no home at all", "", "", "", ""},
    };
    for (const Case& c : cases) {
        Set("XCOMPOSECACHE", c.named);
        Set("XDG_CACHE_HOME", c.cacheHome);
        Set("HOME", c.home);
        std::filesystem::create_directories(root + "bare");
        EXPECT_EQ(Host::Video_OfferComposeCache(), c.offered) << c.name;
        const char* now = std::getenv("XCOMPOSECACHE");
        EXPECT_EQ(now ? std::string(now) : std::string(), c.offered.empty() ? c.named : c.offered) << c.name;
        if (!c.offered.empty()) {
            EXPECT_TRUE(std::filesystem::is_directory(c.offered)) << c.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(root + "mine"));
    EXPECT_FALSE(std::filesystem::exists(root + "own/.cache"));
}

} // namespace
