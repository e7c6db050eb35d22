#include "tools/testserver/Fields.h"

#include <gtest/gtest.h>

namespace {

using namespace testserver;

TEST(TestServerFields, BodiesAreSplitAndDecodedAsForms) {
    Fields fields = ParseBody("action=upload&url=a@b.cc(p=w)/x.info&text=%7B+a=b&&flag&empty=");
    ASSERT_EQ(fields.Items().size(), 5u);
    EXPECT_EQ(fields.Get("action"), "upload");
    EXPECT_EQ(fields.Get("url"), "a@b.cc(p=w)/x.info");
    EXPECT_EQ(fields.Get("text"), "{ a=b");
    EXPECT_TRUE(fields.Has("flag"));
    EXPECT_EQ(fields.Get("flag"), "");
    EXPECT_TRUE(fields.Has("empty"));
    EXPECT_FALSE(fields.Has("key"));
    EXPECT_EQ(ParseBody("a=1&a=2").Get("a"), "1");
    EXPECT_TRUE(ParseBody("").Items().empty());
}

TEST(TestServerFields, EscapeTokensAreUndone) {
    EXPECT_EQ(Unescape("aQwErTy[AND]b QwErTy[EQUALS]QwErTy[PLUS]QwErTy[PERCENT]QwErTy[DASH]"), "a&b =+%QwErTy[DASH]");
    EXPECT_EQ(Unescape("QwErTy[PERCENT]QwErTy[PLUS]"), "%+");
    EXPECT_EQ(Unescape(""), "");
}

TEST(TestServerFields, IdentitiesAndPaths) {
    struct Case {
        std::string text;
        bool ok;
        std::string email, password, name;
    };
    for (const Case& c : std::vector<Case>{
             {"a@b.cc(pw)", true, "a@b.cc", "pw", ""},
             {"a@b.cc(p)w))/x.info", true, "a@b.cc", "p)w)", "x.info"},
             {"a@b.cc(p(w)/x.info", true, "a@b.cc", "p(w", "x.info"},
             {"a@b.cc()/x.info", true, "a@b.cc", "", "x.info"},
             {"a@b.cc(pw)/b/c.info", true, "a@b.cc", "pw", "b/c.info"},
             {"a@b.cc(pw)x.info", false, "", "", ""},
             {"a@b.cc", false, "", "", ""},
             {"(pw)", false, "", "", ""},
             {"a@b.cc)pw(", false, "", "", ""},
         }) {
        Identity identity;
        std::string name;
        ASSERT_EQ(ParseIdentityPath(c.text, identity, name), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(identity.email, c.email);
            EXPECT_EQ(identity.password, c.password);
            EXPECT_EQ(name, c.name);
        }
    }
}

TEST(TestServerFields, NamesEmailsAndPasswords) {
    for (const char* name :
         {"account.info", "x.course", "x.ag", "a.events", "profile.img", "g_x@y.z.ics", "c#1.course"})
        EXPECT_TRUE(IsServedName(name)) << name;
    for (const char* name : {"", ".x.info", "../a.info", "a/b.info", "a\\b.info", "a:b.info", "a,b.info", "a..info",
                             "x.exe", "noext", "a\nb.info"})
        EXPECT_FALSE(IsServedName(name)) << name;
    EXPECT_TRUE(IsPlainName("g_cal"));
    EXPECT_TRUE(IsServedName(std::string(248, 'n') + ".course"));
    EXPECT_FALSE(IsServedName(std::string(249, 'n') + ".course"));

    struct Case {
        const char* text;
        bool plain, hashtag;
    };
    const std::string longest = std::string(249, 'a') + "@c.de", tooLong = std::string(250, 'a') + "@c.de";
    for (const Case& c : std::vector<Case>{
             {"amy.lee@school.test", true, true},
             {"Amy_Lee-2@School.Test", true, true},
             {"a+b@c.de", false, false},
             {"a@b@c.de", true, true},
             {"a.b@cde", false, false},
             {"abc@", false, false},
             {"", false, false},
             {"a b@c.de", false, false},
             {"t@s.de#kid1", false, true},
             {"t@s.de#kid#1", false, false},
             {"\xC3\xA9@c.de", false, false},
             {longest.c_str(), true, true},
             {tooLong.c_str(), false, false},
         }) {
        EXPECT_EQ(IsValidEmail(c.text, false), c.plain) << c.text;
        EXPECT_EQ(IsValidEmail(c.text, true), c.hashtag) << c.text;
    }
    EXPECT_TRUE(IsValidNewPassword("secret1"));
    EXPECT_TRUE(IsValidNewPassword("Se cr-et!"));
    for (const char* bad : {"short", "pa&ssword", "pa=ssword", "pa+ssword", "pa%ssword", "pa(ssword", "pa)ssword",
                            "pa/ssword", "pa\\ssword", "pa#ssword", "pa?ssword", "pa\tssword"})
        EXPECT_FALSE(IsValidNewPassword(bad)) << bad;
}

} // namespace
