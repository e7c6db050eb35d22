// The toolkit's text scripts inside the planner, measured in box fonts that advance 10 pixels:
// wrapping with links and its invariants, clipping, the contrast colour, the theme's fonts, sizes
// and colours, the small utilities and the browser callbacks.
#include "PlannerFixture.h"
#include "app/ui/TextMeasure.h"

#include <cmath>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace ui_text_tests {

using namespace planner_test;
namespace v = app::v;
using app::At;
using app::G;

namespace {
using UiTextTest = PlannerTest;

// `line` as "text@start|..." and `line_links` as "line:address:first-end#link ...".
std::string Lines(const V& lines) {
    std::string out;
    for (int i = 0; i < qf::Length(lines); ++i)
        out += (i ? "|" : "") + app::Text(At(At(lines, i), 0)) + "@" + std::to_string(At(At(lines, i), 1).i32());
    return out;
}
std::string Links(const V& links) {
    std::string out;
    for (int i = 0; i < qf::Length(links); ++i) {
        V e = At(links, i);
        out += std::string(i ? " " : "") + std::to_string(At(e, 0).i32()) + ":" + app::Text(At(e, 1)) + ":" +
               std::to_string(At(e, 2).i32()) + "-" + std::to_string(At(e, 3).i32()) + "#" +
               std::to_string(At(e, 4).i32());
    }
    return out;
}
// The lines joined, and whether every start is the sum of the lengths of the lines above.
std::string Joined(const V& lines) {
    std::string out;
    // Nothing is put between the lines, so the result equals the processed text only if each line
    // keeps the space that ended it and a cut word gains none.
    for (int i = 0; i < qf::Length(lines); ++i) out += app::Text(At(At(lines, i), 0));
    return out;
}
// Values as the probe shows them, one space apart.
std::string Show(std::initializer_list<V> values) {
    std::string out;
    for (const V& value : values) {
        char text[64];
        // Ten significant digits print a colour such as 16777215 in full, without an exponent, and
        // a fraction such as 0.2 without its binary tail. The expected strings in the tests depend
        // on this format.
        std::snprintf(text, sizeof text, "%.10g", value.real());
        out += (out.empty() ? "" : " ") + (value.kind() == VALUE_STRING ? app::Text(value) : std::string(text));
    }
    return out;
}
std::string Hsv(const qf::Ctx& c, const V& colour) {
    return Show({app::bi::color_get_hue(c, colour), app::bi::color_get_saturation(c, colour),
                 app::bi::color_get_value(c, colour)});
}
void ExpectHsvNear(const std::string& probed, double h, double s, double v) {
    double got[3] = {-1, -1, -1};
    std::sscanf(probed.c_str(), "%lf %lf %lf", &got[0], &got[1], &got[2]);
    EXPECT_NEAR(got[0], h, 1) << probed;
    EXPECT_NEAR(got[1], s, 1) << probed;
    EXPECT_NEAR(got[2], v, 1) << probed;
}
bool StartsAdd(const qf::Ctx& c, const V& lines) {
    // The length comes from the runtime's string_length, which counts characters and not bytes, so
    // "é" moves the next start by one. For "aa bb @0|cc@6" the sum is 0 at the first line and 6 at
    // the second. An empty list passes.
    int sum = 0;
    for (int i = 0; i < qf::Length(lines); ++i) {
        if (At(At(lines, i), 1).i32() != sum) return false;
        sum += app::bi::string_length(c, At(At(lines, i), 0)).i32();
    }
    return true;
}

struct WrapCase {
    // The name also starts the keys the results are recorded and looked up under, so it has to be
    // different in each row.
    const char* name;
    V text;
    double width;
    // The script's third argument. When true, a quoted title after an address takes the address's
    // place in the text; when false, address, quotes and title all stay, and the title's segments
    // are listed with an empty address.
    bool titles;
    const char* lines;
    const char* links;
    const char* processed; // nullptr: the text with its line feeds as spaces
};
const std::string kWord10k(10000, 'w');
const WrapCase kWraps[] = {
    {"empty", V(""), 100, true, "@0", "", nullptr},
    {"line feed at the end", V("ab\n"), 100, true, "ab @0|@3", "", nullptr},
    {"leading space", V(" a"), 100, true, " a@0", "", nullptr},
    {"two spaces stay", V("a  b"), 100, true, "a  b@0", "", nullptr},
    {"greedy, at most the width", V("aa bb cc"), 50, true, "aa bb @0|cc@6", "", nullptr},
    {"a line feed ends a line", V("a\nb"), 100, true, "a @0|b@2", "", nullptr},
    {"cut word", V("abcdefghijkl mn"), 50, true, "abcde@0|fghij@5|kl mn@10", "", nullptr},
    {"one character wider than the width", V("abc"), 5, true, "a@0|b@1|c@2", "", nullptr},
    {"title replaces the address", V("abcd www.example.com \"foo barba\" end"), 120, true, "abcd foo @0|barba end@9",
     "0:https://www.example.com:6-9#0 1:https://www.example.com:1-6#0", "abcd foo barba end"},
    {"title kept while editing", V("abcd www.example.com \"foo barba\" end"), 120, false,
     "abcd @0|www.example.@5|com \"foo @17|barba\" end@26",
     "1:https://www.example.com:1-13#0 2:https://www.example.com:1-4#0 2::6-9#1 3::1-6#1", nullptr},
    {"https before www", V("go https://www.x.org now"), 1000, true, "go https://www.x.org now@0",
     "0:https://www.x.org:4-21#0", nullptr},
    {"address to the end", V("see http://a.b"), 1000, true, "see http://a.b@0", "0:http://a.b:5-15#0", nullptr},
    {"link over two lines", V("xx http://abcdefgh"), 60, true, "xx @0|http:/@3|/abcde@9|fgh@15",
     "1:http://abcdefgh:1-7#0 2:http://abcdefgh:1-7#0 3:http://abcdefgh:1-4#0", nullptr},
    {"two links", V("www.a.b www.c.d"), 1000, true, "www.a.b www.c.d@0",
     "0:https://www.a.b:1-8#0 0:https://www.c.d:9-16#1", nullptr},
    // Characters of several bytes count one column each, in the words and in the links.
    {"characters of several bytes", V("é€ 😀ab"), 1000, true, "é€ 😀ab@0", "", nullptr},
    {"characters of several bytes, cut", V("é€ 😀ab"), -5, true, "é@0|€ @1|😀@3|a@4|b@5", "", nullptr},
    {"a link after characters of several bytes", V("é www.a.b ü"), 1000, true, "é www.a.b ü@0",
     "0:https://www.a.b:3-10#0", nullptr},
    // Bad input: a neutral result, never an error or a hang.
    {"unclosed quote", V("see www.a.com \"title"), 1000, true, "see www.a.com \"title@0", "0:https://www.a.com:5-14#0",
     nullptr},
    {"www. at the end", V("go www."), 1000, true, "go www.@0", "0:https://www.:4-8#0", nullptr},
    {"a number", V(12345), 30, true, "123@0|45@3", "", "12345"},
    {"undefined", V(), 30, true, "@0", "", ""},
    {"width 0", V("ab cd"), 0, true, "a@0|b @1|c@3|d@4", "", nullptr},
    {"negative width", V("ab cd"), -5, true, "a@0|b @1|c@3|d@4", "", nullptr},
    {"NaN width", V("ab cd"), std::nan(""), true, "ab @0|cd@3", "", nullptr},
};
} // namespace

TEST_F(UiTextTest, WrappingAndLinks) {
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        for (const WrapCase& w : kWraps) {
            // The script's results are read from the variables `line` and `line_links`, not from a
            // return value, so they have to be recorded before the next row's call.
            qf::CallScript(c, &qfl_Script_sc_text_multiline, w.text, w.width, w.titles);
            V lines = app::M(c, v::line);
            p.Put(std::string(w.name) + " lines", Lines(lines));
            p.Put(std::string(w.name) + " links", Links(app::M(c, v::line_links)));
            p.Put(std::string(w.name) + " joined", Joined(lines));
            p.Put(std::string(w.name) + " starts", V(StartsAdd(c, lines)));
        }
        // A 10,000-character word: pieces of 30 characters, no separators between them.
        qf::CallScript(c, &qfl_Script_sc_text_multiline, kWord10k.c_str(), 300, true);
        V lines = app::M(c, v::line);
        p.Put("word pieces", qf::Length(lines));
        p.Put("word last", At(At(lines, qf::Length(lines) - 1), 0));
        p.Put("word joined", V(Joined(lines) == kWord10k));
    });
    // The lambda only records; the checks happen here, after the run. A run that failed ends the
    // test at once with its output, instead of reporting a mismatch for every row.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const WrapCase& w : kWraps) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(r.First(std::string(w.name) + " lines"), w.lines);
        EXPECT_EQ(r.First(std::string(w.name) + " links"), w.links);
        // Rows whose joined lines differ from their source give the expected text themselves: a
        // title that replaced its address, a number, an undefined value. For the others the source
        // is used with line feeds as spaces, so "a\nb" is expected to join to "a b".
        std::string processed = w.processed ? w.processed : app::Text(w.text);
        for (char& ch : processed)
            if (ch == '\n') ch = ' ';
        EXPECT_EQ(r.First(std::string(w.name) + " joined"), processed);
        EXPECT_EQ(r.First(std::string(w.name) + " starts"), "1");
    }
    // 300 pixels hold 30 characters of 10 pixels. 333 full pieces take 9,990 of the 10,000
    // characters, and the 334th holds the 10 that remain.
    EXPECT_EQ(r.First("word pieces"), "334");
    EXPECT_EQ(r.First("word last"), std::string(10, 'w'));
    EXPECT_EQ(r.First("word joined"), "1");
}

TEST_F(UiTextTest, ClipAndContrastColour) {
    struct Clip {
        V text;
        double width;
        const char* want;
    };
    // At 10 pixels a character, 35 pixels hold three whole characters, and 30 also hold three
    // because a text exactly as wide as the limit fits. A width of 5 gives an empty text, unlike
    // wrapping, which puts at least one character on a line. A NaN width clips nothing.
    static const Clip kClips[] = {
        {V("abcdef"), 35, "abc"},
        {V("abc"), 30, "abc"},
        {V("abc"), 5, ""},
        {V(12345), 20, "12"},
        {V(), 10, ""},
        {V("abc"), std::nan(""), "abc"},
        {V(kWord10k.c_str()), 300, "wwwwwwwwwwwwwwwwwwwwwwwwwwwwww"},
    };
    // Background, and the text colour in light and in dark mode.
    static const int kColours[][3] = {{0xFFFFFF, 0x000000, 0x222222}, {0x000000, 0xFFFFFF, 0xDFDFDF},
                                      {0x00FF00, 0xFFFFFF, 0xDFDFDF}, {0x0000FF, 0xFFFFFF, 0xDFDFDF},
                                      {0xFF0000, 0xFFFFFF, 0xDFDFDF}, {0x00FFFF, 0x000000, 0x222222}};
    // The lambda captures nothing; it can read the two tables because they are static. The same
    // holds for the tables and builtins in the tests below.
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        for (std::size_t i = 0; i < std::size(kClips); ++i)
            p.Put("clip " + std::to_string(i),
                  qf::CallScript(c, &qfl_Script_sc_text_clip, kClips[i].text, kClips[i].width));
        for (bool dark : {false, true}) {
            // The flag is set before sc_dark_mode runs, so that every colour of this pass is asked
            // for under the mode named in its key.
            app::SetG(v::dark_mode, dark);
            qf::CallScript(c, &qfl_Script_sc_dark_mode);
            for (std::size_t i = 0; i < std::size(kColours); ++i)
                p.Put("colour " + std::to_string(i) + (dark ? " dark" : " light"),
                      qf::CallScript(c, &qfl_Script_sc_text_color, kColours[i][0]));
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < std::size(kClips); ++i)
        EXPECT_EQ(r.First("clip " + std::to_string(i)), kClips[i].want) << i;
    for (std::size_t i = 0; i < std::size(kColours); ++i) {
        // Colours are recorded as decimal numbers, so the table's hexadecimal values are turned
        // into decimal text as well: 0x222222 is compared as "2236962".
        EXPECT_EQ(r.First("colour " + std::to_string(i) + " light"), std::to_string(kColours[i][1])) << i;
        EXPECT_EQ(r.First("colour " + std::to_string(i) + " dark"), std::to_string(kColours[i][2])) << i;
    }
}

// font_size in, then the main font's M height and every derived size out.
TEST_F(UiTextTest, FontsAndSizesFollowTheFontSize) {
    struct Size {
        V fontSize;
        int row; // the fonts row it takes
    };
    static qf::Builtin<> getFont{"draw_get_font"};
    // The row is the font size less 10, held between 0 and 6: 13 takes row 3, 9 is raised to row 0
    // and 40 lowered to row 6. A size that is no number takes row 3, the row of 13, and 12.5 takes
    // row 2, the row of 12.
    static const Size kSizes[] = {{V(10), 0}, {V(13), 3},    {V(16), 6},  {V(9), 0},
                                  {V(40), 6}, {V("big"), 3}, {V(12.5), 2}};
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        for (std::size_t i = 0; i < std::size(kSizes); ++i) {
            app::SetG(v::font_size, kSizes[i].fontSize);
            qf::CallScript(c, &qfl_Script_sc_fonts_set);
            V calendar = G(v::impactful_id);
            p.Put("sizes " + std::to_string(i),
                  Show({G(v::font_main), G(v::font_main_bold), G(v::font_button), G(v::font_button_bold),
                        G(v::event_height_max), G(v::event_height_min), G(v::height_mid), G(v::default_button_width),
                        G(v::ob_calendar_course_selector_width), G(v::calendar_course_selector_show_room_width),
                        G(v::calendar_view_picker_show_year_room_width), G(v::calendar_view_picker_show_room_width),
                        G(v::general_header_height), app::Of(calendar, v::event_height_bar),
                        app::Of(calendar, v::event_height_original), app::Of(calendar, v::event_height)}));
            // After the script has run, the main font must also be the current drawing font, not
            // just be stored in its global.
            p.Put("drawing font " + std::to_string(i), V(getFont(c) == G(v::font_main)));
        }
        p.Put("room", app::CurrentRoom(c));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < std::size(kSizes); ++i) {
        // For row 3, e is 14 + 6 = 20, min is 10 and mid is 80 / 3 = 26 in whole numbers. The
        // multiplication has to come first: 20 / 3 * 4 would give 24.
        const int row = kSizes[i].row, e = 14 + 2 * row, min = e / 2, mid = e * 4 / 3;
        std::ostringstream want;
        // The numbers follow the order of the Show call above, sixteen in all, so a size added
        // there needs its place here too. Row 3 gives fonts 6, 7, 10 and 11, then 20 10 26 80 260
        // 860 660 620 26 10 22 22.
        want << 2 * row << " " << 2 * row + 1 << " " << 2 * row + 4 << " " << 2 * row + 5 << " " << e << " " << min
             << " " << mid << " " << 4 * e << " " << 10 * mid << " " << 43 * e << " " << 33 * e << " " << 31 * e << " "
             << mid << " " << min << " " << 2 * min + 2 << " " << 2 * min + 2;
        EXPECT_EQ(r.First("sizes " + std::to_string(i)), want.str()) << i;
        EXPECT_EQ(r.First("drawing font " + std::to_string(i)), "1") << i;
    }
    EXPECT_EQ(r.First("room"), std::to_string(app::RoomLogin)); // no restart outside the dashboard
}

TEST_F(UiTextTest, ThemeColoursAndSelectedColours) {
    static qf::Builtin<> getBlend{"layer_background_get_blend"};
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        V background = app::bi::layer_background_get_id(c, "Background");
        // A negative id would mean that the layer or its background was not found, and the blends
        // read below would then say nothing about the theme.
        p.Put("background found", V(background >= V(0)));
        // Dark has to come first: the blend expected after the light pass, 2236962, is the one the
        // dark pass left behind.
        for (bool dark : {true, false}) {
            app::SetG(v::dark_mode, dark);
            qf::CallScript(c, &qfl_Script_sc_dark_mode);
            const std::string k = dark ? "dark " : "light ";
            p.Put(k + "globals", Show({G(v::primary), G(v::primary_inverse), G(v::accent_saturation),
                                       G(v::accent_value), G(v::blue), G(v::alpha_highlight)}));
            p.Put(k + "accent", Hsv(c, G(v::accent)));
            p.Put(k + "blend", getBlend(c, background));
        }
        // Colours are 0xBBGGRR, so 0x0000FF is red. The keys carry the decimal value, which makes
        // red "selected 255" and white "selected 16777215".
        for (int colour : {0xFFFFFF, 0x000000, 0x0000FF}) {
            p.Put("selected " + std::to_string(colour),
                  Hsv(c, qf::CallScript(c, &qfl_Script_sc_color_selected, colour)));
            p.Put("darker " + std::to_string(colour),
                  Hsv(c, qf::CallScript(c, &qfl_Script_sc_color_selected_darker, colour)));
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("background found"), "1");
    // In hexadecimal the colours are 222222, DFDFDF and FF6666 for dark, and FFFFFF, 000000 and
    // FF0000 for light, with blue in the highest byte.
    EXPECT_EQ(r.First("dark globals"), "2236962 14671839 150 130 16737894 0.2");
    EXPECT_EQ(r.First("light globals"), "16777215 0 150 95 16711680 0.1");
    // The light theme leaves the background's blend as the dark theme set it.
    EXPECT_EQ(r.First("dark blend"), "2236962");
    EXPECT_EQ(r.First("light blend"), "2236962");
    // The accent keeps its hue and takes the theme's saturation and value (the HSV scale rounds).
    ExpectHsvNear(r.First("dark accent"), 135, 150, 130);
    // Saturation and value repeat the third and fourth numbers of the globals: 150 and 130 in
    // dark, 150 and 95 in light.
    ExpectHsvNear(r.First("light accent"), 135, 150, 95);
    // White is unchanged, black stays black, red loses (255 - 139.4) x 0.3 or x 0.6 of its value.
    ExpectHsvNear(r.First("selected 16777215"), 0, 0, 255);
    ExpectHsvNear(r.First("darker 0"), 0, 0, 0);
    // The difference is 115.6; 0.3 of it is 34.7, which leaves 220.3. The darker variant takes
    // twice as much, 69.4. Hue and saturation stay as they were.
    ExpectHsvNear(r.First("selected 255"), 0, 255, 220.3);
    ExpectHsvNear(r.First("darker 255"), 0, 255, 185.7);
}

// Random texts of words, spaces, line feeds, quotes and address starts at widths from negative to
// NaN: every call ends, the lines join to the text, the starts add up, and every segment lies in
// its line.
TEST_F(UiTextTest, WrappingInvariantsOnRandomTexts) {
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        static const char* kPieces[] = {"a",  "bb",   "ccc",     " ",        "  ",  "\n",
                                        "\"", "www.", "http://", "https://", "x.y", "longlonglongword",
                                        "é",  "😀"};
        static const double kWidths[] = {-5, 0, 7, 10, 25, 50, 1000, std::nan("")};
        std::uint32_t seed = 12345;
        // The unsigned arithmetic wraps at 32 bits, so the fixed seed gives the same 400 texts on
        // each run and a failure can be repeated. The shift drops the low bits, which repeat after
        // short cycles in such a generator: the lowest one would merely alternate, and `titles`
        // below with it.
        auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        int bad = 0;
        for (int n = 0; n < 400; ++n) {
            std::string text;
            // Between 0 and 11 pieces are joined, so the empty text can occur too, and
            // neighbouring pieces can form addresses, titles and runs of spaces.
            for (int k = int(next() % 12); k > 0; --k) text += kPieces[next() % std::size(kPieces)];
            const double width = kWidths[next() % std::size(kWidths)];
            const bool titles = next() % 2;
            qf::CallScript(c, &qfl_Script_sc_text_multiline, text.c_str(), width, titles);
            V lines = app::M(c, v::line), links = app::M(c, v::line_links);
            std::string want = text;
            for (char& ch : want)
                if (ch == '\n') ch = ' ';
            // With titles on, a title may replace its address and the lines no longer join to the
            // source, so the text is compared only with titles off. The starts must add up either
            // way.
            bool ok = StartsAdd(c, lines) && (titles || Joined(lines) == want);
            for (int i = 0; i < qf::Length(links); ++i) {
                V e = At(links, i);
                const int line = At(e, 0).i32(), first = At(e, 2).i32(), end = At(e, 3).i32();
                // Columns count the line's words; the separators put back after them may follow.
                const int length =
                    line < qf::Length(lines) ? app::bi::string_length(c, At(At(lines, line), 0)).i32() : -1;
                ok = ok && line >= 0 && first >= 1 && first <= end && end <= length + 1;
            }
            // Every failing text is counted, but only the first three are recorded, which keeps
            // the output short when a change breaks many.
            if (!ok && bad++ < 3) p.Put("bad " + std::to_string(n), V(text.c_str()));
        }
        p.Put("bad", bad);
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("bad"), "0") << r.First("bad 0");
}

// A kept width answers for its own font and label only, measured as string_width measures it in
// that font, and leaves the drawing font as it found it.
TEST_F(UiTextTest, KeptWidthsAnswerForTheirFontAndLabel) {
    static qf::Builtin<> getFont{"draw_get_font"}, setFont{"draw_set_font"};
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        // The first two labels differ only in the trailing space, so an answer kept under the
        // wrong one of them would show in the comparison.
        const char* labels[] = {"Scheduling method: ", "Scheduling method:", "Days", "W"};
        const V fonts[] = {G(v::font_main), G(v::font_main_bold), G(v::font_button)};
        std::string kept, measured;
        // The second round asks for the same 12 pairs of font and label again, when a width from
        // the first round can answer. Both rounds have to match a fresh measurement.
        for (int round = 0; round < 2; ++round)
            for (const V& font : fonts)
                for (const char* label : labels) {
                    // The drawing font is set to one that is not among those measured, so a
                    // KeptWidth that left its own font set would be noticed. It is set again for
                    // each label because the direct measurement below changes it.
                    setFont(c, G(v::font_button_bold));
                    const double width = app::KeptWidth(c, font, label);
                    if (getFont(c) != G(v::font_button_bold)) p.Put("font changed", V(label));
                    kept += Show({V(width)}) + " ";
                    setFont(c, font);
                    measured += Show({app::bi::string_width(c, label)}) + " ";
                }
        p.Put("kept", kept);
        p.Put("measured", measured);
        // Distinct widths, so that an answer for another font or label would show.
        setFont(c, fonts[0]);
        const V a = app::bi::string_width(c, labels[0]);
        setFont(c, fonts[1]);
        // If the two fonts measured this label alike, the comparison of kept and measured widths
        // could not tell an answer for the wrong font from the right one.
        p.Put("fonts differ", V(a != app::bi::string_width(c, labels[0])));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("kept"), r.First("measured"));
    EXPECT_EQ(r.First("fonts differ"), "1");
    EXPECT_EQ(r.Count("font changed"), 0u) << r.First("font changed");
}

} // namespace ui_text_tests
