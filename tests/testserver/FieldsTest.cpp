/*
 * Checks how the test server takes a form body apart and judges the texts it finds there. A body
 * goes through ParseBody, which splits at raw "&" and "=" before anything is decoded; a value may
 * then pass through Unescape, ParseIdentityPath or the name, e-mail and password rules. The tests
 * share no state, and most walk a local table of cases. FormDecoder is the one helper here with a
 * call order: Feed for each piece, then Finish once.
 */
#include "tools/testserver/Fields.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testserver;

TEST(TestServerFields, BodiesAreSplitAndDecodedAsForms) {
    // Five items come out of this body: the empty piece in "&&" makes none, while "flag" without
    // "=" counts with an empty value. Only the first "=" of a piece splits it, so "p=w" stays
    // inside the url.
    Fields fields = ParseBody("action=upload&url=a@b.cc(p=w)/x.info&text=%7B+a=b&&flag&empty=");
    ASSERT_EQ(fields.Items().size(), 5u);
    EXPECT_EQ(fields.Get("action"), "upload");
    EXPECT_EQ(fields.Get("url"), "a@b.cc(p=w)/x.info");
    EXPECT_EQ(fields.Get("text"), "{ a=b");
    EXPECT_TRUE(fields.Has("flag"));
    EXPECT_EQ(fields.Get("flag"), "");
    EXPECT_TRUE(fields.Has("empty"));
    EXPECT_FALSE(fields.Has("key"));
    // With a repeated name, Get answers with the first value.
    EXPECT_EQ(ParseBody("a=1&a=2").Get("a"), "1");
    EXPECT_TRUE(ParseBody("").Items().empty());
}

// Names and values are decoded as a form's are; a value decoded where it lies may hold "&" and "="
// and still ends where its raw text did, however often and in whatever order fields are read.
TEST(TestServerFields, FieldsDecodeAndKeepTheirPlaces) {
    struct Case {
        std::string body;
        std::vector<std::pair<std::string, std::string>> items;
    };
    for (const Case& c : std::vector<Case>{
             {"a=%26b%3Dc&b=2", {{"a", "&b=c"}, {"b", "2"}}},
             {"a=1+2&a%3D=x", {{"a", "1 2"}, {"a=", "x"}}},
             {"%61=%41%4a%4A&c", {{"a", "AJJ"}, {"c", ""}}},
             {"a=%&b=%4&c=%4g&d=%%41", {{"a", "%"}, {"b", "%4"}, {"c", "%4g"}, {"d", "%A"}}},
             {"a=%00b&n%00=1", {{"a", std::string("\0b", 2)}, {std::string("n\0", 2), "1"}}},
             {"&&=v&+=%20", {{"", "v"}, {" ", " "}}},
             {"k=%e2%80%a8&u=\xc3\xa9", {{"k", "\xe2\x80\xa8"}, {"u", "\xc3\xa9"}}},
         }) {
        // Read in every order: values viewed first (decoded in place), then all of them.
        for (int order = 0; order < 2; ++order) {
            // Parsed afresh for each order, since View changes the stored body and would otherwise
            // leave the second round an already decoded one.
            Fields fields = ParseBody(c.body);
            // Last to first, so that a field is decoded while those before it are still raw. Order
            // 1 skips this and lets Items meet the untouched body.
            if (order == 0)
                for (auto it = c.items.rbegin(); it != c.items.rend(); ++it) fields.View(it->first);
            EXPECT_EQ(fields.Items(), c.items) << c.body;
            for (const auto& item : c.items) {
                const std::string& name = item.first;
                const auto first =
                    std::find_if(c.items.begin(), c.items.end(), [&](const auto& i) { return i.first == name; });
                EXPECT_EQ(fields.Get(name), first->second) << c.body << " " << name;
                EXPECT_EQ(fields.View(name), first->second) << c.body << " " << name;
            }
            // Asked again because reading must not disturb the fields. In "a=%26b%3Dc&b=2" the
            // eight raw bytes of the first value become the four of "&b=c"; scanning those for
            // separators again would yield a false "b" holding "c".
            EXPECT_EQ(fields.Items(), c.items) << c.body;
        }
    }
    EXPECT_FALSE(ParseBody("a%3Db=1").Has("a"));
    EXPECT_EQ(ParseBody("a%3Db=1").Get("a=b"), "1");
    // What FormEncode makes is decoded back to the text, whatever the text holds.
    std::string every;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    // The field after the value shows that its encoded "&" does not end it early and that its own
    // end is still found.
    EXPECT_EQ(ParseBody("v=" + FormEncode(every) + "&w=1").Get("v"), every);
    EXPECT_EQ(FormEncode("a+b&c%d=e f"), "a%2Bb%26c%25d=e f");
}

// A value that arrives in pieces decodes as the whole would, wherever the pieces are cut.
TEST(TestServerFields, AValueInPiecesDecodesAsTheWhole) {
    // Broken escapes stand beside good ones: in "%%22" the first "%" is kept and "%22" becomes a
    // quote, and in "%2+" the "%2" is kept while "+" still turns into a space.
    const std::string text = "a%41+%2b%%4%4g%zz%C3%A9%%22%+1%2+%4";
    const std::string whole = FormDecode(text);
    EXPECT_EQ(whole, "aA +%%4%4g%zz\xc3\xa9%\"% 1%2 %4");
    // Both bounds are inclusive, so empty pieces occur too: the 35 characters give 666 ways to cut
    // the text in three.
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        for (std::size_t second = cut; second <= text.size(); ++second) {
            FormDecoder decoder;
            std::string out;
            decoder.Feed(std::string_view(text).substr(0, cut), out);
            decoder.Feed(std::string_view(text).substr(cut, second - cut), out);
            decoder.Feed(std::string_view(text).substr(second), out);
            // The text ends in "%4", which could still become an escape if another digit came;
            // only Finish tells the decoder that none will.
            decoder.Finish(out);
            EXPECT_EQ(out, whole) << cut << " " << second;
        }
}

TEST(TestServerFields, EscapeTokensAreUndone) {
    // Four tokens are known; an unknown one such as DASH stays as it is.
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
        // Where several brackets occur, the password runs from the first "(" to the last ")":
        // "(p)w))/x.info" gives "p)w)". After it comes the end or a "/". The name is not judged
        // here: "b/c.info" passes, though IsServedName refuses names with a slash.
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
    // The limit counts the extension: 248 + 7 is 255 and passes, 249 + 7 is 256 and does not.
    EXPECT_TRUE(IsServedName(std::string(248, 'n') + ".course"));
    EXPECT_FALSE(IsServedName(std::string(249, 'n') + ".course"));

    struct Case {
        const char* text;
        bool plain, hashtag;
    };
    // The lengths are 254 and 255, either side of the limit. The cases keep only pointers into
    // these strings, so both must outlive the loop.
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
             // The shape of an address: no part between its separators empty, none at either end.
             {"..@..", false, false},
             {"a@..", false, false},
             {".@x.y", false, false},
             {"a.@x.y", false, false},
             {"a@.x.y", false, false},
             {"a@x..y", false, false},
             {"a@x.y.", false, false},
             {"@a.bc", false, false},
             {"a@@b.cd", false, false},
             {"a.b@c.de", true, true},
             {"t@s.de#k.1", false, true},
         }) {
        EXPECT_EQ(IsValidEmail(c.text, false), c.plain) << c.text;
        // The flag admits a single "#" with a tag after it; a second "#" is refused either way.
        EXPECT_EQ(IsValidEmail(c.text, true), c.hashtag) << c.text;
    }
    EXPECT_TRUE(IsValidNewPassword("secret1"));
    EXPECT_TRUE(IsValidNewPassword(std::string(kMaxPassword, 'p')));
    EXPECT_FALSE(IsValidNewPassword(std::string(kMaxPassword + 1, 'p')));
    EXPECT_TRUE(IsPasswordText(""));
    // The explicit length keeps the NUL in the string; built from the literal alone, it would end
    // before it.
    EXPECT_FALSE(IsPasswordText(std::string("secret1\0", 8)));
    EXPECT_FALSE(IsPasswordText("secret1\x7f"));
    EXPECT_TRUE(IsValidNewPassword("Se cr-et!"));
    // Apart from "short", each entry is nine characters long, so it is refused for its one special
    // character and not for its length.
    for (const char* bad : {"short", "pa&ssword", "pa=ssword", "pa+ssword", "pa%ssword", "pa(ssword", "pa)ssword",
                            "pa/ssword", "pa\\ssword", "pa#ssword", "pa?ssword", "pa\tssword"})
        EXPECT_FALSE(IsValidNewPassword(bad)) << bad;
}

} // namespace
