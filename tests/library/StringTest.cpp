// The string built-ins: positions count UTF-8 characters from 1; the error and warning texts.
#include "LibraryTestSupport.h"

#include "Files/Code/String.h"

#include <clocale>
#include <functional>

namespace {
// One row of the table below: a built-in, the arguments to give it and the text its result must
// turn into. The arguments are held as a function of the fixture, so a row's values are not made
// until the loop calls it.
struct StringCase {
    const char* name;
    // The result as CallText writes it: a string stands in quotes, an array in brackets and a
    // number bare, so "4" is the number four while "\"a\"" is a string of one letter.
    const char* expected;
    std::function<std::vector<RValue>(LibraryTest&)> args;
};
} // namespace

// The rows sit mostly on the edges of each built-in's range. Position 0 reads as 1 in
// string_char_at and position 4 of "abc" gives the empty string, while string_byte_at holds a
// position past the end to the last byte: 9 in "abc" answers 99, the letter c.
TEST_F(LibraryTest, StringTable) {
    // Some rows worked out. The first text has characters of 1, 2, 3 and 4 bytes, so its length is
    // 4 and its byte length 10. Deleting from "abcd" at -2 counts from the end and takes the c; at
    // 3 with count -2 it takes the c and the b before it. string_count finds overlapping matches,
    // 2 of "aa" in "aaa", but string_replace_all does not overlap them, so "aaaa" becomes "bb".
    // string_format pads the whole part to 5 places and then adds ".14", which makes 8 characters.
    const StringCase cases[] = {
        QF_CASE("string_length", "4", t.Str("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")),
        QF_CASE("string_byte_length", "10", t.Str("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80")),
        QF_CASE("string_char_at", "\"\xC3\xA9\"", t.Str("a\xC3\xA9z"), t.Num(2)),
        QF_CASE("string_char_at", "\"a\"", t.Str("abc"), t.Num(0)),
        QF_CASE("string_char_at", "\"\"", t.Str("abc"), t.Num(4)),
        QF_CASE("string_ord_at", "8364", t.Str("x\xE2\x82\xAC"), t.Num(2)),
        QF_CASE("string_ord_at", "-1", t.Str("ab"), t.Num(3)),
        QF_CASE("string_ord_at", "-1", t.Str(""), t.Num(1)),
        QF_CASE("string_byte_at", "99", t.Str("abc"), t.Num(9)),
        QF_CASE("string_set_byte_at", "\"aXc\"", t.Str("abc"), t.Num(2), t.Num(88)),
        QF_CASE("string_set_byte_at", "\"a\"", t.Str("abc"), t.Num(2), t.Num(0)),
        QF_CASE("string_copy", "\"\xC3\xA9z\"", t.Str("a\xC3\xA9z!"), t.Num(2), t.Num(2)),
        QF_CASE("string_copy", "\"ab\"", t.Str("abc"), t.Num(0), t.Num(2)),
        QF_CASE("string_copy", "\"\"", t.Str("abc"), t.Num(1), t.Num(-1)),
        QF_CASE("string_copy", "\"\"", t.Str("abc"), t.Num(7), t.Num(2)),
        QF_CASE("string_delete", "\"ad\"", t.Str("abcd"), t.Num(2), t.Num(2)),
        QF_CASE("string_delete", "\"abd\"", t.Str("abcd"), t.Num(-2), t.Num(1)),
        QF_CASE("string_delete", "\"ad\"", t.Str("abcd"), t.Num(3), t.Num(-2)),
        QF_CASE("string_delete", "\"abcd\"", t.Str("abcd"), t.Num(2), t.Num(0)),
        QF_CASE("string_insert", "\"aXYbc\"", t.Str("XY"), t.Str("abc"), t.Num(2)),
        QF_CASE("string_insert", "\"abcXY\"", t.Str("XY"), t.Str("abc"), t.Num(9)),
        QF_CASE("string_pos", "3", t.Str("\xC3\xA9"), t.Str("ab\xC3\xA9"), ),
        QF_CASE("string_pos", "1", t.Str(""), t.Str("abc")),
        QF_CASE("string_pos", "0", t.Str("abcd"), t.Str("abc")),
        QF_CASE("string_pos_ext", "4", t.Str("a"), t.Str("abcabc"), t.Num(2)),
        QF_CASE("string_pos_ext", "0", t.Str("a"), t.Str("abc"), t.Num(-1)),
        QF_CASE("string_pos_ext", "3", t.Str(""), t.Str("abc"), t.Num(3)),
        QF_CASE("string_last_pos", "4", t.Str("a"), t.Str("abcabc")),
        QF_CASE("string_last_pos", "3", t.Str(""), t.Str("abc")),
        QF_CASE("string_last_pos", "0", t.Str("a"), t.Str("")),
        QF_CASE("string_last_pos_ext", "1", t.Str("a"), t.Str("abcabc"), t.Num(3)),
        QF_CASE("string_last_pos_ext", "0", t.Str("a"), t.Str("abcabc"), t.Num(0)),
        QF_CASE("string_last_pos_ext", "4", t.Str("a"), t.Str("abcabc"), t.Num(99)),
        QF_CASE("string_count", "2", t.Str("aa"), t.Str("aaa")),
        QF_CASE("string_count", "3", t.Str(""), t.Str("a\xC3\xA9z")),
        QF_CASE("string_starts_with", "true", t.Str("abc"), t.Str("")),
        QF_CASE("string_ends_with", "true", t.Str("abc"), t.Str("bc")),
        QF_CASE("string_ends_with", "false", t.Str("c"), t.Str("bc")),
        QF_CASE("string_replace", "\"xbab\"", t.Str("abab"), t.Str("a"), t.Str("x")),
        QF_CASE("string_replace_all", "\"xbxb\"", t.Str("abab"), t.Str("a"), t.Str("x")),
        QF_CASE("string_replace_all", "\"bb\"", t.Str("aaaa"), t.Str("aa"), t.Str("b"), ),
        QF_CASE("string_replace_all", "\"abc\"", t.Str("abc"), t.Str(""), t.Str("x")),
        QF_CASE("string_repeat", "\"ababab\"", t.Str("ab"), t.Num(3)),
        QF_CASE("string_repeat", "\"\"", t.Str("ab"), t.Num(-1)),
        QF_CASE("string_upper", "\"ABC\xC3\x89\"", t.Str("abc\xC3\xA9")),
        QF_CASE("string_lower", "\"abc\xC3\xA9\"", t.Str("ABC\xC3\x89")),
        QF_CASE("string_letters", "\"ab\"", t.Str("a1\xC3\xA9-b")),
        QF_CASE("string_digits", "\"12\"", t.Str("a1\xD9\xA3x2")),
        QF_CASE("string_lettersdigits", "\"a1b\"", t.Str("a1 -b")),
        QF_CASE("string_trim", "\"a b\"",
                t.Str(" \t\xC2\xA0"
                      "a b\xEF\xBB\xBF\n")),
        QF_CASE("string_trim", "\"\"", t.Str(" \t ")),
        QF_CASE("string_trim",
                "\"\xE2\x80\x8E"
                "a\"",
                t.Str("\xE2\x80\x8E"
                      "a ")),
        QF_CASE("string_trim_start", "\"a \"", t.Str("  a ")),
        QF_CASE("string_trim_end", "\"  a\"", t.Str("  a ")),
        QF_CASE("string_trim", "\"b\"", t.Str("xyxb--"), t.Arr({t.Str("-"), t.Str("x"), t.Str("y")})),
        QF_CASE("string_split", "[\"a\",\"\",\"b\"]", t.Str("a,,b"), t.Str(",")),
        QF_CASE("string_split", "[\"a\",\"b\"]", t.Str("a,,b"), t.Str(","), t.Bool(true)),
        QF_CASE("string_split", "[\"\"]", t.Str(""), t.Str(",")),
        QF_CASE("string_split", "[]", t.Str(""), t.Str(","), t.Bool(true)),
        QF_CASE("string_split", "[\"a\",\"b,c,d\"]", t.Str("a,b,c,d"), t.Str(","), t.Bool(false), t.Num(1)),
        QF_CASE("string_split", "[\"a,b\"]", t.Str("a,b"), t.Str("")),
        QF_CASE("string_split", "[5]", t.Num(5), t.Str(","), t.Bool(false), t.Num(0)),
        QF_CASE("string_split_ext", "[\"a\",\"\",\"b\"]", t.Str("a;,b"), t.Arr({t.Str(";"), t.Str(";,"), t.Str(",")})),
        QF_CASE("string_split_ext", "[\"a;b\"]", t.Str("a;b"), t.Arr({})),
        QF_CASE("string_join", "\"1, a, 2.50\"", t.Str(", "), t.Num(1), t.Str("a"), t.Num(2.5)),
        QF_CASE("string_join", "\"\"", t.Str(",")),
        QF_CASE("string_join_ext", "\"c-b\"", t.Str("-"), t.Arr({t.Str("a"), t.Str("b"), t.Str("c")}), t.Num(-1),
                t.Num(-2)),
        QF_CASE("string_join_ext", "\"\"", t.Str("-"), t.Arr({})),
        QF_CASE("string_concat", "\"5\"", t.Num(5)),
        QF_CASE("string_concat", "\"ab1\"", t.Str("a"), t.Str("b"), t.Num(1)),
        QF_CASE("string_concat_ext", "\"bc\"", t.Arr({t.Str("a"), t.Str("b"), t.Str("c")}), t.Num(1)),
        QF_CASE("string_format", "\"    3.14\"", t.Num(3.14159), t.Num(5), t.Num(2)),
        QF_CASE("string_format", "\"  7\"", t.Num(7), t.Num(3), t.Num(0)),
        QF_CASE("string_format", "\"12.3\"", t.Num(12.34), t.Num(1), t.Num(1)),
        QF_CASE("string_format", "\"x\"", t.Str("x"), t.Num(5), t.Num(2)),
        QF_CASE("string_hash_to_newline", "\"a\r\nb#\"", t.Str("a#b\\#")),
        QF_CASE("string_ext", "\"b a {2}\"", t.Str("{1} {0} {2}"), t.Arr({t.Str("a"), t.Str("b")})),
        QF_CASE("string", "\"3\"", t.Num(3)),
        QF_CASE("string", "\"3.50\"", t.Num(3.5)),
        QF_CASE("string", "\"-12\"", t.Num(-12)),
        QF_CASE("string", "\"[ 1,2 ]\"", t.Arr({t.Num(1), t.Num(2)})),
        QF_CASE("string", "\"{ x {\"", t.Str("{ {0} {{"), t.Str("x")),
        QF_CASE("string", "\"{{0}}\"", t.Str("{{0}}")),
        QF_CASE("string", "\"undefined\"", t.Undef()),
        QF_CASE("string", "\"1\"", t.Bool(true)),
        QF_CASE("@@string@@", "\"{{ x {{\"", t.Str("{{ {0} {{"), t.Str("x")),
        QF_CASE("typeof", "\"number\"", t.Num(1)),
        QF_CASE("typeof", "\"array\"", t.Arr({})),
        QF_CASE("typeof", "\"bool\"", t.Bool(false)),
        QF_CASE("chr", "\"\xE2\x82\xAC\"", t.Num(0x20AC)),
        QF_CASE("chr", "\"\"", t.Num(0)),
        QF_CASE("ord", "0", t.Str("")),
        QF_CASE("ord", "233", t.Str("\xC3\xA9")),
        QF_CASE("ansi_char", "\"A\"", t.Num(321)),
    };
    // The string_upper and string_lower rows expect the two-byte é and É to change into each
    // other, so the table runs under a UTF-8 character type. The setting belongs to the whole
    // process, which is why it is put back after the loop.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // An EXPECT and not an ASSERT, so one failing row prints its built-in's name and the rest
    // still run. The locale is then put back even when a row fails.
    for (const StringCase& c : cases) EXPECT_EQ(CallText(c.name, c.args(*this)), c.expected) << c.name;
    std::setlocale(LC_CTYPE, "C");
    // Odd positions, negative counts and empty texts in the table are ordinary input: none of them
    // may report an error.
    EXPECT_TRUE(Errors().empty());
}

// Errors and warnings reach the test by different ways. An error is collected and read through
// Errors(), a warning is printed and read through Output(), so there are two tables with a loop
// for each.
TEST_F(LibraryTest, StringErrorsAndWarnings) {
    struct Row {
        const char* name;
        const char* error; // "" when the report is a warning
        // What the call still returns after reporting. It is not the same for every built-in: most
        // rows give undefined, but string_split_ext gives an empty array, string_set_byte_at the
        // text unchanged and string_length 0.
        const char* result;
        std::function<std::vector<RValue>(LibraryTest&)> args;
    } rows[] = {
        {"string_concat", "string_concat :: needs at least 1 argument to operate on", "undefined",
         [](LibraryTest&) { return std::vector<RValue>{}; }},
        {"string_concat_ext", "string_concat_ext :: argument 0 is not an array", "undefined",
         [](LibraryTest& t) { return std::vector<RValue>{t.Num(1)}; }},
        {"string_join_ext", "string_join_ext :: argument 1 is not an array", "undefined",
         [](LibraryTest& t) {
             return std::vector<RValue>{t.Str(","), t.Num(1)};
         }},
        {"string_split_ext", "string_split_ext :: argument 1 is not an array", "[]",
         [](LibraryTest& t) {
             return std::vector<RValue>{t.Str("a"), t.Num(1)};
         }},
        {"string_ext", "string_ext :: argument 0 is not a string", "undefined",
         [](LibraryTest& t) {
             // The second argument is a proper array, so the report can come from nothing but the
             // first. The next row turns this round, with a good string and a number where the
             // array belongs.
             return std::vector<RValue>{t.Num(1), t.Arr({})};
         }},
        {"string_ext", "string_ext :: argument 1 is not an array", "undefined",
         [](LibraryTest& t) {
             return std::vector<RValue>{t.Str("a"), t.Num(1)};
         }},
        {"string_trim", "string_trim :: function expects either 1 or 2 arguments", "undefined",
         [](LibraryTest&) { return std::vector<RValue>{}; }},
        {"string_trim_start", "string_trim_start:: function expects either 1 or 2 arguments", "undefined",
         [](LibraryTest&) { return std::vector<RValue>{}; }},
        {"string_trim_end", "string_trim_end :: function expects either 1 or 2 arguments", "undefined",
         [](LibraryTest&) { return std::vector<RValue>{}; }},
        {"string_trim_end", "string_trim_end :: argument1 should be an array of strings", "undefined",
         [](LibraryTest& t) {
             // The second argument is an array, so the outer type is right; it is the number
             // inside it that is refused. The check therefore has to look at the elements.
             return std::vector<RValue>{t.Str("a"), t.Arr({t.Num(1)})};
         }},
        {"string_set_byte_at", "string_set_byte_at : index beyond end of string", "\"abc\"",
         [](LibraryTest& t) {
             // "abc" has three bytes, so 4 is the first position past its end. string_byte_at
             // would hold such a position to the last byte, but the writing built-in refuses it
             // and hands the text back as it was.
             return std::vector<RValue>{t.Str("abc"), t.Num(4), t.Num(65)};
         }},
        {"typeof", "typeof : argument is unset", "undefined",
         [](LibraryTest&) {
             // Unset is a state apart from undefined: the string built-in turns Undef() into text
             // without complaint, while typeof reports an unset argument. The value is set up by
             // hand here.
             RValue u;
             u.InitUnset();
             return std::vector<RValue>{u};
         }},
        {"string_length", "string_length argument 1 incorrect type (unknown) expecting a String (ZDGS)", "0",
         [](LibraryTest&) {
             // The same unset value given to a built-in that wants a string. This message counts
             // its arguments from 1, unlike the "argument 0" and "argument 1" texts of the rows
             // above, which count from 0.
             RValue u;
             u.InitUnset();
             return std::vector<RValue>{u};
         }},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(CallText(r.name, r.args(*this)), r.result) << r.name;
        // The whole list is compared, so a call must report exactly one error. This works row
        // after row because Errors() hands over what was reported since it was last read; the call
        // on the line above has to come first.
        EXPECT_EQ(Errors(), std::vector<std::string>{r.error}) << r.name;
    }
    // The rows whose report is a warning. The text is looked for inside the printed output and not
    // compared with the whole of it.
    struct Warn {
        const char* name;
        const char* text;
        const char* result;
        std::function<std::vector<RValue>(LibraryTest&)> args;
    } warnings[] = {
        {"string_delete", "string_delete :: index is not within the string bounds.", "\"abc\"",
         [](LibraryTest& t) {
             // Position 4 is the first one past the three characters of "abc". The text comes back
             // unchanged.
             return std::vector<RValue>{t.Str("abc"), t.Num(4), t.Num(1)};
         }},
        {"string_delete", "string_delete :: index is not within the string bounds.", "\"abc\"",
         [](LibraryTest& t) {
             // Negative positions count back from the end, -1 being the last character, so -3 is
             // the first character of "abc" and -4 falls before it.
             return std::vector<RValue>{t.Str("abc"), t.Num(-4), t.Num(1)};
         }},
        {"string_join_ext", "string_join_ext :: index is not within the array bounds.", "undefined",
         [](LibraryTest& t) {
             // Array offsets count from 0, unlike string positions, so offset 1 is already outside
             // an array of one element. The result is undefined, where an empty array without an
             // offset gives an empty string in the table above.
             return std::vector<RValue>{t.Str(","), t.Arr({t.Num(1)}), t.Num(1)};
         }},
        {"string_concat_ext", "string_concat_ext :: index is not within the array bounds.", "undefined",
         [](LibraryTest& t) {
             return std::vector<RValue>{t.Arr({t.Num(1)}), t.Num(-2)};
         }},
    };
    for (const Warn& w : warnings) {
        EXPECT_EQ(CallText(w.name, w.args(*this)), w.result) << w.name;
        // Reading the output also empties it, so the text is kept for the two searches below. A
        // second call to Output() would find nothing, and text left unread would run into the next
        // row.
        const std::string out = Output();
        EXPECT_NE(out.find("Warning! - "), std::string::npos) << out;
        EXPECT_NE(out.find(w.text), std::string::npos) << out;
    }
}

// Compares pointers and not texts: a string given to string, or alone to string_concat, must come
// back as the very same string object, with no copy made.
TEST_F(LibraryTest, StringOfAStringIsTheSameValueAndForeachWalks) {
    RValue s = Str("keep");
    EXPECT_EQ(Call("string", {s}).pString, s.pString);
    EXPECT_EQ(Call("string_concat", {s}).pString, s.pString);
    // string_foreach with a built-in as the callback: show_debug_message prints each character.
    int id = -1;
    // The callback is passed as a function number. Without a successful lookup id would stay -1
    // and the calls below would test something else, so the test stops here on failure.
    ASSERT_TRUE(Function_FindIdByName("show_debug_message", &id));
    m_debug.text.clear();
    // Offset -1 starts at the last character and length -2 walks two characters backwards, so é is
    // printed before b and a is not reached. Both bytes of é arrive together, as the walk goes by
    // characters; the line breaks come from show_debug_message.
    Call("string_foreach", {Str("ab\xC3\xA9"), Num(id), Num(-1), Num(-2)});
    EXPECT_EQ(m_debug.text, "\xC3\xA9\nb\n");
    // An empty string has no valid position, so even the default start is out of bounds and gives
    // the warning.
    Call("string_foreach", {Str(""), Num(id)});
    EXPECT_NE(Output().find("string_foreach :: index is not within the string bounds."), std::string::npos);
}

// The character past the end is the empty string: joined to other text it adds nothing.
TEST_F(LibraryTest, ACharacterPastTheEndIsTheEmptyString) {
    // Position 9 is past the end of both texts; the empty one also covers a string that has no
    // last character to fall back on.
    for (const char* text : {"abc", ""}) {
        const RValue character = Call("string_char_at", {Str(text), Num(9)});
        // The next line reads pString, which holds a string pointer for this kind alone, so the
        // test must stop if the result is anything else.
        ASSERT_EQ(character.Kind(), VALUE_STRING);
        EXPECT_EQ(character.pString->Length(), 0u) << text;
        // A value of its own: the fixture releases the call's result at the end of the test.
        RValue joined;
        joined.InitUndefined();
        joined.SetString(character.GetStringOrEmpty());
        // Appends to joined in place. Had the missing character come back as a space or a null
        // character with a length of its own, the result would not be plain "y".
        String_Concatenate(joined, Str("y"));
        EXPECT_STREQ(joined.GetStringOrEmpty(), "y") << text;
        // joined was filled by hand and not by Call or Str, so it is released here on each pass.
        joined.Release();
    }
}

TEST_F(LibraryTest, LongTextsAnswerLikeShortOnes) {
    // Over 4 KB of mixed one- to four-byte characters: the character index of long texts must
    // agree with a plain walk.
    std::string text;
    // The same text kept as a list of characters, the plain model the built-ins are checked
    // against: chars[k] is the character at position k + 1.
    std::vector<std::string> chars;
    const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "z"};
    // The index runs through 0, 2, 4, 1, 3, so every five characters take 1 + 3 + 1 + 2 + 4 = 11
    // bytes and the 3,000 characters take 6,600. Byte offsets and character positions thus drift
    // steadily apart, and an answer that mixed them up would show.
    for (int i = 0; i < 3000; ++i) {
        chars.emplace_back(pieces[(i * 7) % 5]);
        text += chars.back();
    }
    // Follows character 3,000, so it begins at position 3,001 and brings the length to 3,006.
    text += "needle";
    RValue s = Str(text.c_str());
    EXPECT_EQ(CallNum("string_length", {s}), 3006);
    // Positions on both sides of 256, one in the middle, and the last ones before "needle", where
    // a copy of 300 characters runs over the end.
    for (int pos : {1, 255, 256, 257, 1000, 2999, 3000}) {
        EXPECT_EQ(CallText("string_char_at", {s, Num(pos)}), "\"" + chars[static_cast<std::size_t>(pos - 1)] + "\"")
            << pos;
        std::string expect;
        // Collects positions pos to pos + 299 from the model, stopping at 3,000; the rest of the
        // span comes from "needle" on the next line.
        for (int k = pos - 1; k < pos + 299 && k < 3000; ++k) expect += chars[static_cast<std::size_t>(k)];
        // For pos 2999 the span goes 298 characters beyond the model. substr cuts that to the six
        // there are, so two characters and "needle" are expected.
        if (pos + 299 > 3000) expect += std::string("needle").substr(0, static_cast<std::size_t>(pos + 299 - 3000));
        EXPECT_EQ(CallText("string_copy", {s, Num(pos), Num(300)}), "\"" + expect + "\"") << pos;
    }
    EXPECT_EQ(CallNum("string_pos", {Str("needle"), s}), 3001);
    EXPECT_EQ(CallNum("string_pos", {Str("\xA9"), s}), 0); // inside a character: no match
    // One past the last character: as with short texts, the answer is -1.
    EXPECT_EQ(CallNum("string_ord_at", {s, Num(3007)}), -1);
    // Another long text replaces the first in the index.
    RValue other = Str(std::string(5000, 'q').c_str());
    EXPECT_EQ(CallNum("string_length", {other}), 5000);
    // Asks the first text again after the other one: an index still kept for other would answer
    // 5,000.
    EXPECT_EQ(CallNum("string_length", {s}), 3006);
}

// Searches step through long texts a window at a time: a match just before, across or just after a
// window's edge is found at its character position, and a byte inside a character is no match.
TEST_F(LibraryTest, SearchesFindMatchesAcrossTheEdgesOfLongTexts) {
    std::string base;
    for (int i = 0; i < 1000; ++i) base += "\xC3\xA9"; // 1,000 characters in 2,000 bytes
    // Fills up to four times 65,536 bytes with one-byte characters. From byte 2,000 on, a byte
    // offset and a character position differ by a fixed amount.
    base.resize(4 * 65536, 'x');
    // The two-byte match at 65534 ends right before the edge at 65,536, at 65535 it lies across it
    // and at 65536 it starts on it. 131071 and 196607 lie across the next two edges, and the last
    // offset is the very end of the text. No offset is below 2,000, so no é is cut in two.
    for (const std::size_t at : {std::size_t{2000}, std::size_t{65534}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{131071}, std::size_t{196607}, base.size() - 2}) {
        std::string text = base, replaced = base;
        text.replace(at, 2, "ab");
        replaced.replace(at, 2, "Z");
        const RValue s = Str(text.c_str());
        // 1,000 characters of two bytes, then at - 2000 of one byte, plus 1 since positions start
        // at 1. For at = 65535 that is 1000 + 63535 + 1 = 64536.
        EXPECT_EQ(CallNum("string_pos", {Str("ab"), s}), double(1000 + at - 2000 + 1)) << at;
        EXPECT_EQ(CallText("string_replace_all", {s, Str("ab"), Str("Z")}), "\"" + replaced + "\"") << at;
    }
    // Many matches, each replaced; the trail byte of the last two-byte character before an "x" is
    // found only inside that character, so it is no match.
    std::string text = base;
    // Starts beyond the two-byte characters and steps by 997, so the matches never overlap and
    // fall at changing distances from the window edges. This places 260 of them, the last at byte
    // 261,223.
    for (std::size_t at = 3000; at + 2 <= text.size(); at += 997) text.replace(at, 2, "ab");
    std::string replaced = text;
    // Builds the expected text with std::string alone, so it does not lean on the code under test.
    // Each search resumes just behind the "Z" that was put in.
    for (std::size_t at = replaced.find("ab"); at != std::string::npos; at = replaced.find("ab", at + 1))
        replaced.replace(at, 2, "Z");
    const RValue s = Str(text.c_str());
    EXPECT_EQ(CallText("string_replace_all", {s, Str("ab"), Str("Z")}), "\"" + replaced + "\"");
    EXPECT_EQ(CallNum("string_pos", {Str("\xA9x"), s}), 0);
    // The bytes do occur in the text, at offset 1,999, but nothing may be replaced there: doing so
    // would leave the lead byte of é alone.
    EXPECT_EQ(CallText("string_replace_all", {s, Str("\xA9x"), Str("Z")}), "\"" + text + "\"");
}
