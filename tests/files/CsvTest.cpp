// load_csv: rows and columns from the first row, quoting, line ends, the byte-order mark, files
// in neither area, a grid too large for its file; and the command-line parameters.
#include "FilesFixture.h"

#include "Files/Runner/CommandLine.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Support/Support_Csv.h"

#include <fstream>

namespace {

class CsvTest : public FilesTest {
protected:
    void TearDown() override {
        Ds_FreeAll();
        FilesTest::TearDown();
    }
    // The grid as rows of cells joined by "|", each cell a string or "<n>" for a number.
    std::string Grid(const RValue& ref) {
        const int id = static_cast<std::int32_t>(ref.v64 & 0xFFFFFFFF);
        CDS_Grid* g = g_DsGrids.Get(id);
        if (!g) return "<none>";
        std::string out;
        for (int y = 0; y < g->height; ++y) {
            if (y) out += "/";
            for (int x = 0; x < g->width; ++x) {
                const RValue* c = g->Cell(x, y);
                out +=
                    (x ? "|" : "") + (c->Kind() == VALUE_STRING ? std::string(c->GetStringOrEmpty())
                                                                : "<" + std::to_string(static_cast<int>(c->val)) + ">");
            }
        }
        return out;
    }
    RValue LoadText(const std::string& text) {
        std::ofstream(m_root / "save" / "t.csv", std::ios::binary) << text;
        return Call("load_csv", {S("t.csv")});
    }
};

TEST_F(CsvTest, RowsFieldsAndQuoting) {
    struct Case {
        const char* text;
        const char* grid;
    } cases[] = {
        {"a,b,c\nd,e,f,g\n", "a|b|c/d|e|f"},            // fields past the first row's count are dropped
        {"a,b\nc\n", "a|b/c|<0>"},                      // a short row leaves a never-written cell
        {"a,b\r\n\r\n\nc,d", "a|b/c|d"},                // CR LF, empty lines, no final line end
        {"\xEF\xBB\xBFx,y\n", "x|y"},                   // the byte-order mark is skipped
        {"\"one, \"\"two\"\"\",3\n", "one, \"two\"|3"}, // a comma and a doubled quote inside quotes
        {"\"line\nbreak\",z\n", "line\nbreak|z"},       // a line end inside quotes belongs to the field
        {"\"a\"\n\"b\"\n\"c\"\n", "a/b/c"},             // one column of quoted fields
        {"1,2.5\n", "1|2.5"},                           // numbers stay strings
        {"\"unclosed,x\ny\n", "unclosed,x\ny\n"},       // an unclosed quote runs to the end
        {"", ""},                                       // an empty file: a grid with no rows
    };
    for (const Case& c : cases) EXPECT_EQ(Grid(LoadText(c.text)), c.grid) << c.text;
}

TEST_F(CsvTest, BadArgumentsAndMissingFilesGiveNoGrid) {
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    EXPECT_EQ(Grid(Call("load_csv", {N(5)})), "<none>");
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorRaised = false;
    EXPECT_EQ(Grid(Call("load_csv", {S("absent.csv")})), "<none>");
    EXPECT_FALSE(g_ErrorRaised); // a missing file is not reported
    // A long first row over many rows would ask for more cells than any file holds values for.
    std::string text(kCsvMaxCells / 1024, ',');
    text += "\n";
    for (int i = 0; i < 2048; ++i) text += "x\n";
    EXPECT_EQ(Grid(LoadText(text)), "<none>");
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorSuppress = false;
}

TEST_F(CsvTest, ParametersComeFromTheCommandLine) {
    const int count = static_cast<int>(Num("parameter_count"));
    EXPECT_EQ(count, Params_GetCount());
    EXPECT_EQ(Text("parameter_string", {N(count)}), "");
    EXPECT_EQ(Text("parameter_string", {N(-1)}), "");
    EXPECT_EQ(Params_Get(count), nullptr);
    if (count > 0) {
        char* first = Params_Get(0);
        EXPECT_EQ(Text("parameter_string", {N(0)}), first);
        MemoryManager_Free(first);
    }
}

} // namespace

namespace {
// 50 MB of rows: every one lands in the grid, the last as the first.
TEST_F(CsvTest, FiftyMegabytesLoadIntoOneGrid) {
    const std::string row = "\"quoted, with a comma\",2026-12-18," + std::string(60, 'x') + ",\"a \"\"quote\"\"\"\n";
    const std::size_t rows = (std::size_t(50) << 20) / row.size() + 1;
    std::string text;
    text.reserve(rows * row.size());
    for (std::size_t i = 0; i < rows; ++i) text += row;
    const RValue ref = LoadText(text);
    const int id = static_cast<std::int32_t>(ref.v64 & 0xFFFFFFFF);
    CDS_Grid* g = g_DsGrids.Get(id);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->width, 4);
    EXPECT_EQ(std::size_t(g->height), rows);
    EXPECT_STREQ(g->Cell(0, g->height - 1)->GetStringOrEmpty(), "quoted, with a comma");
    EXPECT_STREQ(g->Cell(3, g->height - 1)->GetStringOrEmpty(), "a \"quote\"");
}
} // namespace
