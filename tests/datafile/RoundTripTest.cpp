// Descriptions written by the builder and read back by the runner's readers: the header, the
// options, the language table and the binding of the compiled code by name.
#include "support/DataFileFixture.h"

#include "Files/Code/Function.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Run/Run_Command.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Run/Run_Main.h"
#include "Files/Variable/Variable.h"

#include <cstring>
#include <functional>

namespace {

// Builds whole data files in memory from descriptions, loads them through both passes and compares
// the runner's globals with what was described. Most groups are a table of cases run by one
// parameterised test, which prepares any globals the load consults, calls Load on the built bytes
// and then checks. The header is written ahead of the chunks a test adds. The binding tests also
// register a table of compiled code before the load, because the load fills in the ids in its
// records.
std::vector<std::uint8_t> Build(const std::function<void(qfbuild::DataFileWriter&)>& more,
                                qfbuild::HeaderDesc header = {}) {
    qfbuild::DataFileWriter writer;
    if (header.projectName.empty()) header.projectName = "RoundTrip";
    qfbuild::WriteHeader(writer, header);
    more(writer);
    return writer.Finish();
}

// ---------------------------------------------------------------------------------------------
// Header

struct HeaderCase {
    const char* name;
    qfbuild::HeaderDesc desc;
    // Copied to the command line before the load, which consults it when it stores the option
    // flags.
    bool inAWindow;
    // Receives the description that was written, so expected values come from the same place as
    // the file's contents.
    std::function<void(const qfbuild::HeaderDesc&)> check;
};

// Fills in the same fields whatever the version, so that the cases differ only in how much a
// reader of that version takes from the file.
qfbuild::HeaderDesc Header(std::uint8_t version) {
    qfbuild::HeaderDesc h;
    h.version = version;
    h.projectName = "Tidewell Test";
    h.displayName = "Shown Name";
    h.configName = "Release";
    h.gameId = 0xC0FFEE;
    h.width = 1280;
    h.height = 720;
    // Together these are 0x10061. Bit 0x1 is included so that the windowed case has something to
    // clear: it expects 0x10060.
    h.flags = 0x1 | 0x20 | 0x40 | 0x10000;
    h.featureMask = 0x0200000000000004ull;
    h.lastInstanceId = 100123;
    h.lastTileId = 10000456;
    // Deliberately not in ascending order, so that a reader giving back positions instead of the
    // stored rooms would fail.
    h.roomOrder = {2, 0, 1};
    h.gameSpeed = 30;
    return h;
}

// Holds the checks shared by the cases from version 9 up. Fields that only some of those versions
// carry, such as the display name, feature mask and speed, are left to each case.
void ExpectAllFields(const qfbuild::HeaderDesc& d) {
    EXPECT_EQ(g_GameHeader.version, d.version);
    EXPECT_TRUE(g_GameHeader.debuggerOff);
    EXPECT_EQ(g_GameHeader.projectName, d.projectName);
    // A description without a configuration name must read back as "Default", which lets the case
    // for a missing name use this helper too.
    EXPECT_EQ(g_GameHeader.configName, d.configName ? *d.configName : "Default");
    EXPECT_EQ(g_GameHeader.gameId, d.gameId);
    EXPECT_EQ(g_GameHeader.width, d.width);
    EXPECT_EQ(g_GameHeader.height, d.height);
    EXPECT_EQ(Room_GetLastInstanceId(), d.lastInstanceId);
    EXPECT_EQ(Room_GetLastTileId(), d.lastTileId);
    // A wrong count returns from this helper here, before the loop could index past the end of
    // d.roomOrder.
    ASSERT_EQ(Room_OrderCount(), int(d.roomOrder.size()));
    for (int i = 0; i < Room_OrderCount(); ++i) EXPECT_EQ(Room_OrderAt(i), d.roomOrder[std::size_t(i)]);
    EXPECT_TRUE(g_GameHeader.extensionFlag);
}

// Each older version drops something the newer ones have: the speed is read at 14 but not at 13,
// the feature mask is absent at 11, the display name at 9 and the window size at 7. The cases fix
// the behaviour at these versions only, not at those in between.
const HeaderCase kHeaderCases[] = {
    {"version 17, every field", Header(17), false,
     [](const qfbuild::HeaderDesc& d) {
         ExpectAllFields(d);
         EXPECT_EQ(g_GameHeader.optionFlags, d.flags);
         EXPECT_EQ(g_GameHeader.displayName, "Shown Name");
         EXPECT_EQ(g_GameHeader.featureMask, d.featureMask);
         EXPECT_FLOAT_EQ(g_GameHeader.gameSpeed, 30.0f);
         EXPECT_TRUE(g_GameHeader.newLayout);
     }},
    {"inawindow clears the full-screen bit", Header(17), true,
     [](const qfbuild::HeaderDesc& d) { EXPECT_EQ(g_GameHeader.optionFlags, d.flags & ~0x1u); }},
    {"version 14 still reads the speed", Header(14), false,
     [](const qfbuild::HeaderDesc& d) {
         ExpectAllFields(d);
         EXPECT_FLOAT_EQ(g_GameHeader.gameSpeed, 30.0f);
         EXPECT_FALSE(g_GameHeader.newLayout);
     }},
    {"version 13 room order at 124, no speed", Header(13), false,
     [](const qfbuild::HeaderDesc& d) {
         ExpectAllFields(d);
         // The description asks for 30, so 0 means that no speed was taken from the file.
         EXPECT_FLOAT_EQ(g_GameHeader.gameSpeed, 0.0f);
     }},
    {"version 11 has no feature mask", Header(11), false,
     [](const qfbuild::HeaderDesc& d) {
         ExpectAllFields(d);
         // Without a mask in the file all 64 bits read as set, not as clear.
         EXPECT_EQ(g_GameHeader.featureMask, ~std::uint64_t(0));
         EXPECT_EQ(g_GameHeader.displayName, "Shown Name");
     }},
    {"version 9 has no display name", Header(9), false,
     [](const qfbuild::HeaderDesc& d) {
         ExpectAllFields(d);
         EXPECT_FALSE(g_GameHeader.hasDisplayName);
     }},
    {"version 7 keeps the default window", Header(7), false,
     [](const qfbuild::HeaderDesc&) {
         // The description asks for 1280 by 720 and flags 0x10061, so these values show that none
         // of the three was taken from the file. The room order is still read.
         EXPECT_EQ(g_GameHeader.width, 800);
         EXPECT_EQ(g_GameHeader.height, 480);
         EXPECT_EQ(g_GameHeader.optionFlags, 2u);
         ASSERT_EQ(Room_OrderCount(), 3);
         EXPECT_EQ(Room_OrderAt(0), 2);
     }},
    {"no configuration name reads Default",
     [] {
         // The lambda is called on the spot, because removing the name takes a statement and the
         // table entry needs a finished value. The name is absent here, not an empty string.
         auto h = Header(17);
         h.configName.reset();
         return h;
     }(),
     false, [](const qfbuild::HeaderDesc& d) { ExpectAllFields(d); }},
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs no tear-down of its own: the one setting its test changes is on the command line, which
// the base resets for every test.
class HeaderRoundTrip : public DataFileTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderRoundTrip, FieldsReadBack) {
    const HeaderCase& c = GetParam();
    // Must come before Load, since the flag acts while the header is being stored, not afterwards.
    g_CommandLine.inAWindow = c.inAWindow;
    ASSERT_TRUE(Load(Build([](qfbuild::DataFileWriter&) {}, c.desc))) << AllText();
    c.check(c.desc);
}

// Turns a readable case name into one googletest accepts: "version 17, every field" becomes
// "version_17__every_field". Two names in one table that differ only in punctuation would collide
// and be rejected.
std::string CaseName(const char* text) {
    std::string name = text;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Header, HeaderRoundTrip, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(DataFileTest, HeaderSpeedBecomesTheMainFrameTimersTarget) {
    auto h = Header(17);
    // Differs from the 30 that Header sets, so the timer's target has to come from this file.
    h.gameSpeed = 45;
    ASSERT_TRUE(Load(Build([](qfbuild::DataFileWriter&) {}, h)));
    EXPECT_DOUBLE_EQ(FrameTimer_GetFPS(&g_MainFrameTimer), 45.0);
}

TEST_F(DataFileTest, GamePrepareSetsTheStartValuesFromTheLoadedGame) {
    auto h = Header(17);
    h.gameSpeed = 50;
    qfbuild::OptionsDesc o;
    o.constants = {{"@@DrawColour", "0x0080FF"}};
    ASSERT_TRUE(Load(Build([&o](qfbuild::DataFileWriter& w) { qfbuild::WriteOptions(w, o); }, h))) << AllText();
    // What a previous game left behind must not survive into this one.
    Draw_SetColour(0x123456);
    // These values all differ from the ones expected below, so a global that Game_Prepare leaves
    // alone makes the test fail.
    g_Lives = 3;
    g_Score = 120;
    g_CursorSprite = 4;
    g_TransitionKind = 2;
    // Loading has already brought the header's 50 to this timer. Moving it to 10 shows that
    // Game_Prepare sets the target again by itself.
    FrameTimer_SetFPS(&g_MainFrameTimer, 10);
    Game_Prepare();
    // The constant gives only a colour, so the alpha byte is masked out of the comparison.
    EXPECT_EQ(Draw_GetColour() & 0xFFFFFFu, 0x0080FFu);
    EXPECT_DOUBLE_EQ(g_Lives, -1.0);
    EXPECT_DOUBLE_EQ(g_Score, 0.0);
    EXPECT_EQ(g_CursorSprite, -1);
    EXPECT_EQ(g_TransitionKind, 0);
    EXPECT_DOUBLE_EQ(FrameTimer_GetFPS(&g_MainFrameTimer), 50.0);
    // The default colour came from this test's constant; both colours go back to white so that
    // later tests do not start with 0x0080FF.
    Draw_SetDefaultColour(0xFFFFFFFFu);
    Draw_SetColour(0xFFFFFFu);
}

TEST(DrawState, ColourKeepsTheAlphaAndAlphaKeepsTheColour) {
    Draw_SetAlpha(1.0f);
    // The 0xAB in the argument is dropped: the top byte stays at the 0xFF that alpha 1 gave it,
    // and only the low 24 bits change.
    EXPECT_EQ(Draw_SetColour(0xAB123456u), 0xFF123456u);
    // 0.5 times 255 is 127.5, which is cut to 127, or 0x7F; rounding up would give 0x80.
    EXPECT_EQ(Draw_SetAlpha(0.5f), 0x7F123456u);
    // Alpha is held between 0 and 1, so -3 gives 0x00 and 7 gives 0xFF. The colour survives even
    // at alpha 0, as the next call shows.
    EXPECT_EQ(Draw_SetAlpha(-3.0f), 0x00123456u);
    EXPECT_EQ(Draw_SetAlpha(7.0f), 0xFF123456u);
    EXPECT_FLOAT_EQ(Draw_GetAlpha(), 1.0f);
    Draw_SetColour(0xFFFFFFu);
}

// ---------------------------------------------------------------------------------------------
// Options

struct OptionsCase {
    const char* name;
    qfbuild::OptionsDesc desc;
    std::function<void()> before; // settings in force before the load (command line and the like)
    std::function<void()> check;
};

// Sets only the bits and the constants; the cases for the marker and the layout version start from
// this result and change one more field.
qfbuild::OptionsDesc Options(std::uint64_t bits, std::vector<std::pair<std::string, std::string>> constants = {}) {
    qfbuild::OptionsDesc o;
    o.bits = bits;
    o.constants = std::move(constants);
    return o;
}

// The one has to be 64 bits wide: the cases go up to bit 36, and shifting a 32-bit int that far is
// undefined.
constexpr std::uint64_t Bit(int n) {
    return std::uint64_t(1) << n;
}

// Each row gives the options chunk to write, the settings in force beforehand and the state
// expected afterwards. The rows for the marker and the layout version also expect the load to
// succeed, so a chunk that is passed over is not an error.
const OptionsCase kOptionsCases[] = {
    {"every bit clear", Options(0), [] {},
     [] {
         EXPECT_FALSE(g_Options.showCursor);
         EXPECT_FALSE(g_Options.altEnterToggle);
         EXPECT_TRUE(g_Options.jsonSetting); // inverted bits read set when clear
         EXPECT_TRUE(g_Options.strictNumberParsing);
         EXPECT_TRUE(g_Options.methodCallerIsOther);
         EXPECT_TRUE(g_Options.audioThrowOnError);
         EXPECT_FALSE(g_Options.arrayCopyOnWrite);
     }},
    {"plain bits",
     Options(Bit(0) | Bit(4) | Bit(9) | Bit(15) | Bit(21) | Bit(27) | Bit(28) | Bit(29) | Bit(34) | Bit(35) | Bit(36)),
     [] {},
     [] {
         // Bit 0 takes effect here because the command line does not ask for a window; the
         // windowed case writes the same bit and expects false.
         EXPECT_TRUE(g_Options.fullScreen);
         EXPECT_TRUE(g_Options.showCursor);
         EXPECT_TRUE(g_Options.altEnterToggle);
         EXPECT_TRUE(g_Options.freezeWhenInactive);
         EXPECT_TRUE(g_Options.errorsFatal);
         EXPECT_TRUE(g_Options.collisionCompatibility);
         EXPECT_TRUE(g_Options.fileAccess);
         EXPECT_TRUE(g_Options.arrayCopyOnWrite);
         EXPECT_TRUE(g_Options.instanceChangeSetting);
         EXPECT_TRUE(g_Options.primitiveOffsets);
         EXPECT_TRUE(g_Options.keyStateSetting);
     }},
    {"inverted bits", Options(Bit(30) | Bit(31) | Bit(32) | Bit(33)), [] {},
     [] {
         // These four are stored the other way round, so a set bit turns the setting off and a
         // chunk of zeros leaves them all on.
         EXPECT_FALSE(g_Options.jsonSetting);
         EXPECT_FALSE(g_Options.strictNumberParsing);
         EXPECT_FALSE(g_Options.methodCallerIsOther);
         EXPECT_FALSE(g_Options.audioThrowOnError);
     }},
    {"inawindow keeps full screen off", Options(Bit(0)), [] { g_CommandLine.inAWindow = true; },
     [] { EXPECT_FALSE(g_Options.fullScreen); }},
    {"wallpaper keeps file access off", Options(Bit(28)), [] { g_CoreSettings.wallpaper = true; },
     [] { EXPECT_FALSE(g_Options.fileAccess); }},
    {"marker not negative applies nothing",
     [] {
         auto o = Options(Bit(29));
         // Bit 29 would turn copy-on-write on, as in the case for plain bits, so the setting
         // staying off shows that the bits were not applied.
         o.marker = 0;
         return o;
     }(),
     [] {}, [] { EXPECT_FALSE(g_Options.arrayCopyOnWrite); }},
    {"layout version 3 is ignored",
     [] {
         auto o = Options(Bit(29));
         o.layoutVersion = 3;
         return o;
     }(),
     [] {}, [] { EXPECT_FALSE(g_Options.arrayCopyOnWrite); }},
    {"sleep margin constant beats the command line", Options(0, {{"@@SleepMargin", "4"}}),
     [] {
         // The same flag makes the ini file's SleepMargin key give way, but a constant in the data
         // file is taken all the same: 8 becomes 4.
         g_CommandLine.sleepMarginSet = true;
         g_CommandLine.sleepMargin = 8;
         g_SleepMargin = 8;
     },
     [] { EXPECT_EQ(g_SleepMargin, 4); }},
    {"draw colour in hexadecimal", Options(0, {{"@@DrawColour", "0xFF8000"}}), [] {},
     [] {
         EXPECT_TRUE(g_Options.drawColourSet);
         // The same number as 16744448 in the next case, so both notations must lead to one
         // colour.
         EXPECT_EQ(g_Options.drawColour, 0xFF8000u);
     }},
    {"draw colour in decimal", Options(0, {{"@@DrawColour", "16744448"}}), [] {},
     [] { EXPECT_EQ(g_Options.drawColour, 0xFF8000u); }},
    {"version numbers and kept constants",
     Options(0, {{"@@VersionMajor", "3"},
                 {"@@VersionMinor", "1"},
                 {"@@VersionBuild", "4"},
                 {"@@VersionRevision", "15"},
                 {"shop_url", "https://example.org"}}),
     [] {},
     [] {
         EXPECT_EQ(g_Options.versionMajor, 3);
         EXPECT_EQ(g_Options.versionMinor, 1);
         EXPECT_EQ(g_Options.versionBuild, 4);
         EXPECT_EQ(g_Options.versionRevision, 15);
         // Five constants are written and the four version numbers are used up by their own
         // settings, so only the unrecognised name is left in the list.
         ASSERT_EQ(g_Options.constants.size(), 1u);
         EXPECT_EQ(g_Options.constants[0].first, "shop_url");
         EXPECT_EQ(g_Options.constants[0].second, "https://example.org");
     }},
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionsRoundTrip : public DataFileTest, public ::testing::WithParamInterface<OptionsCase> {
protected:
    void TearDown() override {
        // The margin lives outside the settings the base resets, and a case can leave it at 4.
        g_SleepMargin = 10;
        DataFileTest::TearDown();
    }
};

TEST_P(OptionsRoundTrip, SettingsReadBack) {
    const OptionsCase& c = GetParam();
    // Runs between the fixture's reset and the load, so the chunk pass already sees the command
    // line the case asks for.
    c.before();
    const qfbuild::OptionsDesc desc = c.desc;
    // The lambda refers to desc instead of copying it, which works because Build calls it before
    // returning.
    ASSERT_TRUE(Load(Build([&desc](qfbuild::DataFileWriter& w) { qfbuild::WriteOptions(w, desc); }))) << AllText();
    c.check();
}

INSTANTIATE_TEST_SUITE_P(Options, OptionsRoundTrip, ::testing::ValuesIn(kOptionsCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// The file has no options chunk, so what shows is the reset made by the chunk pass alone. The
// first two settings go back to their defaults, while copy-on-write, bit 29, lies in the range
// that is kept.
TEST_F(DataFileTest, ChunkPassRestoresTheOptionDefaultsButKeepsBits27To36) {
    g_Options.errorDialogs = false; // as -noerrors leaves it
    g_Options.errorsFatal = true;
    g_Options.arrayCopyOnWrite = true;
    ASSERT_TRUE(Load(Build([](qfbuild::DataFileWriter&) {})));
    EXPECT_TRUE(g_Options.errorDialogs);
    EXPECT_FALSE(g_Options.errorsFatal);
    EXPECT_TRUE(g_Options.arrayCopyOnWrite);
}

// ---------------------------------------------------------------------------------------------
// Language table

struct LanguageCase {
    const char* name;
    qfbuild::LanguageDesc desc;
    // The language expected to be selected after the load, with -1 for a file that leaves no
    // tables.
    int current;
};

const LanguageCase kLanguageCases[] = {
    {"two languages of two entries",
     {{"hello", "bye"}, {{"English", "GB", {"Hello", "Bye"}}, {"Nederlands", "NL", {"Hallo", "Doei"}}}},
     0},
    {"languages without entries", {{}, {{"English", "GB", {}}, {"Deutsch", "DE", {}}}}, -1},
    {"entries without languages", {{"hello"}, {}}, -1},
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << c.name;
}

class LanguageRoundTrip : public DataFileTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageRoundTrip, TablesReadBack) {
    const LanguageCase& c = GetParam();
    const qfbuild::LanguageDesc desc = c.desc;
    ASSERT_TRUE(Load(Build([&desc](qfbuild::DataFileWriter& w) { qfbuild::WriteLanguages(w, desc); })));
    EXPECT_EQ(g_Language.current, c.current);
    // Entries without languages, or languages without entries, leave both lists empty, even though
    // one side was written to the file.
    if (c.current < 0) {
        EXPECT_TRUE(g_Language.entryNames.empty());
        EXPECT_TRUE(g_Language.languages.empty());
        return;
    }
    // The loops below index the runner's lists by the description's sizes, so the test has to stop
    // here if the counts differ.
    ASSERT_EQ(g_Language.entryNames.size(), desc.entries.size());
    for (std::size_t e = 0; e < desc.entries.size(); ++e)
        EXPECT_STREQ(g_Language.entryNames[e], desc.entries[e].c_str());
    ASSERT_EQ(g_Language.languages.size(), desc.languages.size());
    for (std::size_t l = 0; l < desc.languages.size(); ++l) {
        EXPECT_STREQ(g_Language.languages[l].name, desc.languages[l].name.c_str());
        EXPECT_STREQ(g_Language.languages[l].region, desc.languages[l].region.c_str());
        // Texts are matched to entries by position: entry 1, "bye", is "Doei" in language 1.
        for (std::size_t e = 0; e < desc.entries.size(); ++e)
            EXPECT_STREQ(g_Language.languages[l].texts[e], desc.languages[l].texts[e].c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Language, LanguageRoundTrip, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& info) { return CaseName(info.param.name); });

TEST_F(DataFileTest, LanguageCountsPastTheChunkLeaveNoTables) {
    // Two counts near the int32 limit: their product must not wrap into a small size.
    std::vector<std::uint8_t> lang(12, 0);
    // In 32-bit arithmetic this number times itself is 1, because the full product is 2^62 - 2^32
    // + 1. A size worked out that way would seem to fit the 12-byte chunk.
    const std::uint32_t big = 0x7FFFFFFF;
    std::memcpy(&lang[4], &big, 4);
    std::memcpy(&lang[8], &big, 4);
    // The load is still expected to succeed; impossible counts cost the language tables, not the
    // whole file.
    EXPECT_TRUE(Load(Build([&lang](qfbuild::DataFileWriter& w) { w.Add("LANG").Bytes(lang.data(), lang.size()); })));
    EXPECT_EQ(g_Language.current, -1);
    EXPECT_TRUE(g_Language.languages.empty());
}

// ---------------------------------------------------------------------------------------------
// Compiled code bound by name

void RowFunction() {}

struct BindingCase {
    const char* name;
    std::vector<std::string> scriptRows; // SCPT slot i names this row ("" = empty slot)
    std::vector<int> expectedRowIds;     // the id each row's own record must hold (-1: untouched)
};

// A script's id is 100000 plus its slot. With sc_b in slot 0 and sc_a in slot 1, row 0 (sc_a) gets
// 100001 and row 1 (sc_b) gets 100000. Row 2 is an object event that no script slot names, so its
// record stays at -1 in every case.
const BindingCase kBindingCases[] = {
    {"scripts in row order", {"qfl_Script_sc_a", "qfl_Script_sc_b"}, {100000, 100001, -1}},
    {"scripts in another order", {"qfl_Script_sc_b", "qfl_Script_sc_a"}, {100001, 100000, -1}},
    {"an empty slot keeps its number", {"", "qfl_Script_sc_b"}, {-1, 100001, -1}},
    {"no script table", {}, {-1, -1, -1}},
};

void PrintTo(const BindingCase& c, std::ostream* os) {
    *os << c.name;
}

class CodeBinding : public DataFileTest, public ::testing::WithParamInterface<BindingCase> {};

TEST_P(CodeBinding, RowsGetTheIdsOfTheirNames) {
    const BindingCase& c = GetParam();
    // Rows: two scripts and an object event; every row has its own record.
    const char* rowNames[] = {"qfl_Script_sc_a", "qfl_Script_sc_b", "qfl_Object_ob_t_Create_0"};
    // Ids start at -1, which is how a record the load never filled in is recognised later.
    CompiledRecord records[3] = {{rowNames[0], -1}, {rowNames[1], -1}, {rowNames[2], -1}};
    CompiledFunctionRow rows[3] = {{rowNames[0], RowFunction, &records[0]},
                                   {rowNames[1], RowFunction, &records[1]},
                                   {rowNames[2], RowFunction, &records[2]}};
    // Compiled code also calls the second script and a built-in through function records, and
    // reads a global variable through a variable record.
    CompiledRecord callB{"qfl_Script_sc_b", -1}, callBuiltin{"show_debug_message", -1};
    // The list is passed without a count, so the null pointer marks its end; the variable records
    // end the same way.
    CompiledRecord* functionRecords[] = {&callB, &callBuiltin, nullptr};
    CompiledRecord globalVar{"g_planner_state", 0};
    CompiledRecord* variableRecords[] = {&globalVar, nullptr};
    CompiledCodeInfo info{};
    info.globalVariableCount = 4;
    info.instanceVariableCount = 4;
    // Must match the number of rows, because the function table has no end marker.
    info.codeEntryCount = 3;
    info.functionTable = rows;
    info.functionRecords = functionRecords;
    info.variableRecords = variableRecords;
    Code_SetCompiledCode(&info);

    // The data file refers to rows by number, taken from the row names.
    std::vector<qfbuild::ScriptDesc> scripts;
    for (const std::string& row : c.scriptRows) {
        qfbuild::ScriptDesc s;
        s.name = row;
        // Looks up the row number by name. An empty slot matches no row and keeps the codeIndex a
        // ScriptDesc starts with.
        for (std::uint32_t r = 0; r < 3; ++r)
            if (row == rowNames[r]) s.codeIndex = r;
        scripts.push_back(s);
    }
    ASSERT_TRUE(Load(Build([&scripts](qfbuild::DataFileWriter& w) {
        // For the case with no scripts the chunk is left out entirely, not written with a count of
        // zero.
        if (!scripts.empty()) qfbuild::WriteScripts(w, scripts);
    }))) << AllText();

    for (int r = 0; r < 3; ++r) EXPECT_EQ(records[r].id, c.expectedRowIds[std::size_t(r)]) << rowNames[r];
    // This record is separate from the row's own, yet it must receive the same id, or stay at -1
    // when no slot names the script.
    EXPECT_EQ(callB.id, c.expectedRowIds[1]);
    int builtin = -1;
    // The id is looked up instead of written down, so the check holds whether or not the built-in
    // is registered: if it is not found, the record must be unbound as well.
    EXPECT_EQ(Function_FindIdByName("show_debug_message", &builtin), callBuiltin.id >= 0);
    EXPECT_EQ(callBuiltin.id, builtin);
    EXPECT_GE(globalVar.id, 0);
    for (std::size_t slot = 0; slot < c.scriptRows.size(); ++slot) {
        if (c.scriptRows[slot].empty()) continue;
        // Takes the slot number, without the 100000 that the ids carry.
        CScript* script = Script_Get(int(slot));
        ASSERT_NE(script, nullptr);
        ASSERT_TRUE(script->LoadCode());
        EXPECT_STREQ(script->compiledRow->name, c.scriptRows[slot].c_str());
    }
    EXPECT_NE(output_.text.find("ZDC lookup took"), std::string::npos);
    // The three are the rows of the function table, the two are callB and callBuiltin, and the one
    // is globalVar; the closing null pointers are not counted. The totals are the same for every
    // case, even without a script table.
    EXPECT_NE(output_.text.find("with 3 userfuncs 2 patched funcs 1 vars"), std::string::npos) << output_.text;
}

INSTANTIATE_TEST_SUITE_P(Binding, CodeBinding, ::testing::ValuesIn(kBindingCases),
                         [](const auto& info) { return CaseName(info.param.name); });

// A compiled instance variable whose id lies past the instance-variable names the tables were made
// with (the data file's count, when the compiled code gives none) would be written outside them:
// the load ends with its message and exit code 1 instead.
using CodeBindingDeathTest = DataFileTest;

TEST_F(CodeBindingDeathTest, AnInstanceVariableBeyondItsTableEndsTheLoad) {
    // In this style the child process starts the test program afresh and runs this test from the
    // beginning, instead of carrying on from a fork in the middle of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first records, as many as the globals, are the global variables.
    CompiledRecord global{"a_global", 0}, beyond{"far_variable", 100005};
    CompiledRecord* variableRecords[] = {&global, &beyond, nullptr};
    CompiledCodeInfo info{};
    // With a count of 1, only a_global is taken as a global, so far_variable is checked against
    // the two instance variable names.
    info.globalVariableCount = 1;
    info.instanceVariableCount = 2;
    info.variableRecords = variableRecords;
    Code_SetCompiledCode(&info);
    // What the consoles said goes to the standard error as the load ends.
    static const test_support::TestConsole* s_consoles[3];
    s_consoles[0] = &debug_, s_consoles[1] = &output_, s_consoles[2] = &startup_;
    g_DataFileExitHook = [](int) {
        for (const test_support::TestConsole* c : s_consoles) std::fputs(c->text.c_str(), stderr);
    };
    // The load runs in a child process, so its exit does not end the test run. The text is matched
    // as a regular expression against what the child wrote to the standard error.
    EXPECT_EXIT(Load(Build([](qfbuild::DataFileWriter&) {})), ::testing::ExitedWithCode(1),
                "Variable far_variable has id 100005, beyond the 2 instance variable names");
    // The hook was set in this process as well as in the child, so it is cleared for the tests
    // that follow.
    g_DataFileExitHook = nullptr;
}

} // namespace
