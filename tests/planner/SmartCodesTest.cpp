// Numbering codes expanded per item (keywords, styles, the first-only flag, nested "<", bad codes
// left alone), the numbering styles against plain converters, the markers of stored codes, and
// grade letters through the grade ranges.
#include "PlannerFixture.h"

#include "app/ui/TextEntry.h"

#include <string>

using namespace planner_test;
namespace tv = app::te::v;
using app::Of;
using app::SetOf;

namespace {
// Runs the filter script on one text for item n and returns the result as text. Each call takes a
// fresh context from C(), so no context is carried from one case to the next.
std::string Filter(const V& text, const V& n, bool first) {
    qf::Ctx c = C();
    return app::Text(qf::CallScript(c, &qfl_Script_sc_assignment_generator_filter_text, text, n, first));
}
std::string Sequential(const char* style, double v) {
    qf::Ctx c = C();
    return app::Text(qf::CallScript(c, &qfl_Script_sc_sequential, style, v));
}

// Plain converters the styles are checked against.
std::string PlainRoman(int v) {
    // Values run from high to low with the subtractive pairs in their places, so taking the
    // largest that fits as often as it fits yields the standard form: 1234 becomes M, CC, XXX, IV.
    // Both arrays pair by index and must keep the same 13 entries.
    static const int values[] = {1000, 900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
    static const char* const digits[] = {"M", "CM", "D", "CD", "C", "XC", "L", "XL", "X", "IX", "V", "IV", "I"};
    std::string out;
    for (int k = 0; k < 13; ++k)
        for (; v >= values[k]; v -= values[k]) out += digits[k];
    return out;
}
// Holds for 1 to 676. The leading letter counts full alphabets from 'a', so 27 gives "ba" rather
// than "aa", 52 gives "bz" and 676 gives "zz"; at 677 the first letter would run past 'z'.
std::string PlainLetters(int v) {
    std::string out;
    if (v > 26) out += static_cast<char>('a' + (v - 1) / 26);
    return out + static_cast<char>('a' + (v - 1) % 26);
}
std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}
std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// One filter call and its result. The name is also the key under which the result is recorded and
// looked up, so it must differ from the other names and from the other keys of the test. n is a
// double so that a row can pass NaN.
struct CodeCase {
    const char* name;
    const char* text;
    double n;
    bool first;
    const char* expected;
};
// Item n counts from 1. "step" gives 10 + (3 - 1) * 5 = 20; "range" starts at 1 + (3 - 1) * 10 =
// 21 and ends at 30. A loop of size 2 puts item 3 at the first place of the second round, hence
// "2A", and the inner counter begins at 1 even when the outer one starts at 7. Two kinds of
// failure differ: a code with unreadable fields stays in the text, while a readable code whose
// style has no output for the value is replaced by nothing, as in "ab".
const CodeCase kCodes[] = {
    {"empty", "", 1, false, ""},
    {"decimal", "Chapter <basic,1,n,1>", 3, false, "Chapter 3"},
    {"two codes", "<basic,1,n,1> and <basic,1,A,1>", 2, false, "2 and B"},
    {"first only", "<basic,1,n,1> and <basic,1,A,1>", 2, true, "2 and <basic,1,A,1>"},
    {"small letters", "<basic,1,a,1>", 5, false, "e"},
    {"capital roman", "<basic,1,I,1>", 4, false, "IV"},
    {"small roman", "<basic,1,i,1>", 3, false, "iii"},
    {"style first character", "<basic,1,nx,1>", 2, false, "2"},
    {"step", "<basic,10,n,5>", 3, false, "20"},
    {"loop two styles", "<loop,1,n,A,2>", 3, false, "2A"},
    {"loop two styles small", "<loop,1,n,a,2>", 4, false, "2b"},
    {"loop repeat", "<loop,1,n,repeat,2>", 4, false, "2"},
    {"loop loop", "<loop,1,n,loop,2>", 5, false, "1"},
    {"inner counter from 1", "<loop,7,n,a,3>", 2, false, "7b"},
    {"range", "<range,1,10>", 3, false, "21-30"},
    {"range start", "<range,5,3>", 2, false, "8-10"},
    {"nested", "<a<basic,1,n,1>", 1, false, "<a1"},
    {"no code inside an expanded one", "<loop,1,n<x,A,2>!", 1, false, "1A!"},
    {"no closing", "x <basic,1,n,1", 1, false, "x <basic,1,n,1"},
    {"blanks", "<basic, 1, n, 1>", 1, false, "<basic, 1, n, 1>"},
    {"keyword case", "<Basic,1,n,1>", 1, false, "<Basic,1,n,1>"},
    {"too few fields", "<basic,1,n>", 1, false, "<basic,1,n>"},
    {"negative", "<basic,-1,n,1>", 1, false, "<basic,-1,n,1>"},
    {"unknown style", "a<basic,1,x,1>b", 1, false, "ab"},
    {"empty number", "<basic,,n,1>", 1, false, "<basic,,n,1>"},
    {"NaN field", "<basic,NaN,n,1>", 1, false, "<basic,NaN,n,1>"},
    {"loop size 0", "<loop,1,n,a,0>", 1, false, "<loop,1,n,a,0>"},
    {"loop loop size 0", "<loop,1,n,loop,0>", 1, false, "<loop,1,n,loop,0>"},
    {"zero start letters", "<basic,0,a,1>", 1, false, ""},
    {"zero start roman", "<basic,0,I,1>", 1, false, ""},
    {"big decimal", "<basic,1000000000,n,1>", 2, false, "1000000001"},
    {"big letters", "<basic,1000000000,A,1>", 1, false, ""},
    {"letters past 676", "<basic,677,a,1>", 1, false, ""},
    {"roman 4000", "<basic,4000,I,1>", 1, false, "?"},
    {"roman 4321", "<basic,4321,I,1>", 1, false, "?CCCXXI"},
    {"not a number n", "<basic,1,n,1>", __builtin_nan(""), false, "<basic,1,n,1>"},
    {"marker passes", " SmCoDe[001] ", 1, false, " SmCoDe[001] "},
};
} // namespace

TEST_F(PlannerTest, NumberingCodesExpandPerItem) {
    // The lambda only records values through the probe; the expectations run afterwards on the
    // returned Result.
    Result r = InBoxFonts([](Probe& p) {
        for (const CodeCase& k : kCodes) p.Put(k.name, Filter(k.text, k.n, k.first));
        p.Put("not text", Filter(V(), 1, false));
        // The codes offered to users, for items 1 to 5.
        const char* offered[] = {"<basic,1,n,1>",     "<basic,1,A,1>",  "<basic,1,a,1>",  "<basic,1,I,1>",
                                 "<basic,1,i,1>",     "<loop,1,n,A,2>", "<loop,1,n,a,2>", "<loop,1,n,repeat,2>",
                                 "<loop,1,n,loop,2>", "<range,1,10>"};
        // The code itself serves as the key. Each item is followed by a blank, so the expected
        // rows end in one too.
        for (const char* code : offered) {
            std::string row;
            for (int n = 1; n <= 5; ++n) row += Filter(code, n, false) + " ";
            p.Put(code, row);
        }
        // A text of many "<" before one ">" ends as it was.
        const std::string many = std::string(100000, '<') + ">";
        // The comparison is made here and only its outcome is recorded, which keeps a string of
        // 100001 characters out of the probe; "1" means equal.
        p.Put("many", V(Filter(V(many.c_str()), 1, false) == many));
    });
    // A fatal check, so the lookups below are not reached when the run itself failed.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const CodeCase& k : kCodes) EXPECT_EQ(r.First(k.name), k.expected) << k.name;
    EXPECT_EQ(r.First("not text"), "");
    EXPECT_EQ(r.First("<basic,1,n,1>"), "1 2 3 4 5 ");
    EXPECT_EQ(r.First("<basic,1,A,1>"), "A B C D E ");
    EXPECT_EQ(r.First("<basic,1,a,1>"), "a b c d e ");
    EXPECT_EQ(r.First("<basic,1,I,1>"), "I II III IV V ");
    EXPECT_EQ(r.First("<basic,1,i,1>"), "i ii iii iv v ");
    EXPECT_EQ(r.First("<loop,1,n,A,2>"), "1A 1B 2A 2B 3A ");
    EXPECT_EQ(r.First("<loop,1,n,a,2>"), "1a 1b 2a 2b 3a ");
    EXPECT_EQ(r.First("<loop,1,n,repeat,2>"), "1 1 2 2 3 ");
    EXPECT_EQ(r.First("<loop,1,n,loop,2>"), "1 2 1 2 1 ");
    EXPECT_EQ(r.First("<range,1,10>"), "1-10 11-20 21-30 31-40 41-50 ");
    EXPECT_EQ(r.First("many"), "1");
}

// Roman numerals 1-3999 and letters 1-676 in both cases against the plain converters; values
// outside, fractions and unknown styles give nothing.
TEST_F(PlannerTest, NumberingStylesMatchPlainConverters) {
    Result r = InBoxFonts([](Probe& p) {
        // Collects style and value of each mismatch, such as "I4 ", so one probe entry names every
        // number that went wrong and an empty string means full agreement.
        std::string wrong;
        for (int v = 1; v <= 3999; ++v) {
            if (Sequential("I", v) != PlainRoman(v)) wrong += "I" + std::to_string(v) + " ";
            if (Sequential("i", v) != Lower(PlainRoman(v))) wrong += "i" + std::to_string(v) + " ";
        }
        for (int v = 1; v <= 676; ++v) {
            if (Sequential("a", v) != PlainLetters(v)) wrong += "a" + std::to_string(v) + " ";
            // The plain converter writes small letters only; the capital style is compared with
            // its raised form.
            if (Sequential("A", v) != Upper(PlainLetters(v))) wrong += "A" + std::to_string(v) + " ";
        }
        p.Put("wrong", wrong);
        // The calls between the brackets are joined without separators and must all give nothing,
        // so any output from zero, negative, fractional, too large or unknown input shows up
        // inside "[]".
        p.Put("edges", Sequential("a", 27) + " " + Sequential("A", 52) + " " + Sequential("a", 676) + " [" +
                           Sequential("a", 0) + Sequential("a", 677) + Sequential("a", 2.5) + Sequential("I", -3) +
                           Sequential("I", 0) + Sequential("q", 3) + Sequential("", 3) + "] " + Sequential("I", 3999) +
                           " " + Sequential("I", 1234) + " " + Sequential("n", 12));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("wrong"), "");
    EXPECT_EQ(r.First("edges"), "ba BZ zz [] MMMCMXCIX MCCXXXIV 12");
}

// Stored codes become markers with chips numbered by the smallest free number; the owner is told.
TEST_F(PlannerTest, StoredCodesGetFreeMarkers) {
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        const V owner = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_text_line);
        // Cleared first, so that a true flag read after the conversion must have been set by it.
        SetOf(owner, tv::change, false);
        auto convert = [&](const char* text) {
            return app::Text(qf::CallScript(c, &qfl_Script_sc_convert_to_smart_text, owner, text));
        };
        // A marker carries a blank on both sides of its own, which is why the expected text has
        // two blanks wherever the source already had one beside the code.
        p.Put("two", convert("Read <basic,1,n,1> and <range,1,10>"));
        p.Put("changed", V(Of(owner, tv::change).truthy()));
        p.Put("chips", app::bi::instance_number(c, app::ob_smart_text));
        // 001 goes; the next code takes it again, then 003.
        qf::Ctx w = c;
        // With steps w through the chips, and the builtin id read from w is the chip being
        // visited. The title is compared with its surrounding blanks, since they are part of the
        // marker.
        for (qf::With with(w, V(app::ob_smart_text)); with.next();)
            if (Of(qf::BuiltinGet(w, tv::id), tv::title) == V(" SmCoDe[001] ")) app::bi::instance_destroy(w);
        // With 002 still in use, the first code takes 001 and the second 003. The unknown keyword
        // stays as text, yet the unknown style x still becomes a marker, 004, although the filter
        // expands such a code to nothing.
        p.Put("again", convert("<basic,1,A,1><basic,1,a,1> <zzz,1> <basic,1,x,1>"));
        std::string parents;
        qf::Ctx w2 = c;
        // Adds one letter per chip, so "oooo" checks the number of chips as well as their owner:
        // the surviving 002 and the new 001, 003 and 004.
        for (qf::With with(w2, V(app::ob_smart_text)); with.next();)
            parents += Of(qf::BuiltinGet(w2, tv::id), tv::parent) == Of(owner, tv::id) ? "o" : "?";
        p.Put("parents", parents);
        // The earlier conversions set the flag, so it has to be cleared again before checking that
        // a text without codes leaves it alone.
        SetOf(owner, tv::change, false);
        p.Put("none", convert("no <code> here"));
        p.Put("unchanged", V(Of(owner, tv::change).truthy()));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("two"), "Read  SmCoDe[001]  and  SmCoDe[002] ");
    EXPECT_EQ(r.First("changed"), "1");
    EXPECT_EQ(r.First("chips"), "2");
    EXPECT_EQ(r.First("again"), " SmCoDe[001]  SmCoDe[003]  <zzz,1>  SmCoDe[004] ");
    EXPECT_EQ(r.First("parents"), "oooo");
    EXPECT_EQ(r.First("none"), "no <code> here");
    EXPECT_EQ(r.First("unchanged"), "0");
}

// A marker pasted into another field gets a chip of its own with a fresh marker, and the field
// that receives it is told to save; a text without another field's marker is left as it is.
TEST_F(PlannerTest, APastedMarkerGetsItsOwnChipAndMarksTheField) {
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        const V first = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_text_line);
        const V second = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_text_line);
        // Called for its side effect: it makes chip 001 with the first field as parent. The
        // returned text is not needed.
        qf::CallScript(c, &qfl_Script_sc_convert_to_smart_text, first, "<basic,1,n,1>");
        SetOf(second, tv::change, false);
        qf::Ctx w = c;
        // The duplicate check receives only the text, so it is run with the second field as the
        // current instance to make that field the receiver.
        for (qf::With with(w, second); with.next();) {
            p.Put("plain", app::Text(qf::CallScript(w, &qfl_Script_sc_smart_text_check_for_duplicates, "no marker")));
            p.Put("plainChanged", V(Of(second, tv::change).truthy()));
            // Marker 001 belongs to the first field, so the text comes back with the next free
            // number, 002. The plain text goes first, while the change flag is still clear.
            p.Put("pasted",
                  app::Text(qf::CallScript(w, &qfl_Script_sc_smart_text_check_for_duplicates, "a SmCoDe[001] b")));
        }
        p.Put("changed", V(Of(second, tv::change).truthy()));
        std::string chips;
        qf::Ctx w2 = c;
        for (qf::With with(w2, V(app::ob_smart_text)); with.next();) {
            const V chip = qf::BuiltinGet(w2, tv::id);
            // Each entry is title, owner ("2" for the second field, otherwise "1") and code. The
            // expected string also fixes the visiting order, with the newer chip 002 ahead of 001,
            // and shows that the new chip has the same code.
            chips += app::Text(Of(chip, tv::title)) + (Of(chip, tv::parent) == Of(second, tv::id) ? "2" : "1") +
                     app::Text(Of(chip, tv::code)) + ";";
        }
        p.Put("chips", chips);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("plain"), "no marker");
    EXPECT_EQ(r.First("plainChanged"), "0");
    EXPECT_EQ(r.First("pasted"), "a SmCoDe[002] b");
    EXPECT_EQ(r.First("changed"), "1");
    EXPECT_EQ(r.First("chips"), " SmCoDe[002] 2<basic,1,n,1>; SmCoDe[001] 1<basic,1,n,1>;");
}

namespace {
// The mark is a V so that numbers, undefined, NaN and a string fit in one table.
struct GradeCase {
    const char* name;
    V mark;
    const char* expected;
};
} // namespace

// Marks to letters through the default table (bounds inclusive within the runtime's tolerance),
// row order deciding overlaps, an empty table, and marks that compare with nothing.
TEST_F(PlannerTest, GradeLettersFromTheRanges) {
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        auto letter = [&](const V& mark) { return app::Text(qf::CallScript(c, &qfl_Script_sc_grade_letter, mark)); };
        // 54.5 lies between two rows and gets no letter, while 54.000005 still counts as 54. The
        // string "90" is not read as a number.
        const GradeCase cases[] = {
            {"49", 49, "F"},
            {"50", 50, "D"},
            {"54", 54, "D"},
            {"54.5", 54.5, ""},
            {"54.000005", 54.000005, "D"},
            {"100", 100, "A+"},
            {"100.5", 100.5, ""},
            {"-1", -1, ""},
            {"undefined", V(), ""},
            {"NaN", __builtin_nan(""), ""},
            {"text", V("90"), ""},
        };
        // The expected letter travels with the actual one as "D|D", because the table is local to
        // this lambda and the checks run outside it. A mark without a letter is recorded as "|".
        for (const GradeCase& k : cases) p.Put(std::string("default ") + k.name, letter(k.mark) + "|" + k.expected);
        // The global table is replaced below, not edited, and this value is put back at the end.
        const V saved = app::G(app::v::grade_ranges);
        V overlap = qf::NewArray(), f = qf::NewArray(), a = qf::NewArray(), bad = qf::NewArray();
        // A row holds lower bound, upper bound and letter, in that order.
        qf::SetIndex(f, 0, 0), qf::SetIndex(f, 1, 60), qf::SetIndex(f, 2, "F");
        qf::SetIndex(a, 0, 50), qf::SetIndex(a, 1, 100), qf::SetIndex(a, 2, "A");
        // A row with only its first element, placed ahead of the others, so the lookup has to get
        // past it to reach them.
        qf::SetIndex(bad, 0, 0);
        qf::SetIndex(overlap, 0, bad), qf::SetIndex(overlap, 1, f), qf::SetIndex(overlap, 2, a);
        app::SetG(app::v::grade_ranges, overlap);
        // 55 fits both 0-60 and 50-100 and takes the earlier row, F; 70 fits only the second, A.
        // Together they read "FA".
        p.Put("overlap", letter(55) + letter(70));
        app::SetG(app::v::grade_ranges, qf::NewArray());
        p.Put("empty", letter(55));
        app::SetG(app::v::grade_ranges, saved);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The prefix test leaves out "overlap" and "empty", whose values have no bar to split at.
    for (const auto& [key, value] : r.probe)
        if (key.rfind("default ", 0) == 0) {
            const std::size_t bar = value.find('|');
            EXPECT_EQ(value.substr(0, bar), value.substr(bar + 1)) << key;
        }
    // The loop above would pass without checking anything if no default entry had been recorded;
    // this makes sure the first one is there, exactly once.
    EXPECT_EQ(r.Count("default 49"), 1u);
    EXPECT_EQ(r.First("overlap"), "FA");
    EXPECT_EQ(r.First("empty"), "");
}
