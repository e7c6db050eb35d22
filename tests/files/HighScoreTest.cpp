// The high-score table: rank order, the file's bytes, the first use that reads the file, and a
// cleared table that is never read nor written.
#include "FilesFixture.h"

#include "Files/Run/Run_Score.h"

#include <fstream>
#include <iterator>

namespace {

class HighScoreTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        HighScore_Reset();
        Function_HighScore_Register();
    }
    void TearDown() override {
        HighScore_Reset();
        FilesTest::TearDown();
    }
    std::filesystem::path File() { return m_root / "save" / "hiscore.dat"; }
    std::vector<std::uint8_t> FileBytes() {
        std::ifstream in(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteFile(const std::vector<std::uint8_t>& bytes) {
        std::ofstream(File(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Scores() {
        std::string out;
        for (int n = 1; n <= kHighScoreEntries; ++n)
            out += Text("highscore_name", {N(n)}) + "=" +
                   std::to_string(static_cast<int>(Num("highscore_value", {N(n)}))) +
                   (n < kHighScoreEntries ? " " : "");
        return out;
    }
};

TEST_F(HighScoreTest, AnEqualScoreGoesBelowTheEntriesThatHaveIt) {
    Call("highscore_add", {S("a"), N(100)});
    Call("highscore_add", {S("b"), N(50)});
    Call("highscore_add", {S("c"), N(50)});
    Call("highscore_add", {S("d"), N(50)});
    EXPECT_EQ(Scores(), "a=100 b=50 c=50 d=50 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0");
    // A full table: the lowest score again changes nothing, a higher one pushes the tenth out.
    for (int i = 0; i < 6; ++i) Call("highscore_add", {S("f"), N(10)});
    Call("highscore_add", {S("late"), N(10)});
    EXPECT_EQ(Text("highscore_name", {N(10)}), "f");
    Call("highscore_add", {S("e"), N(20)});
    EXPECT_EQ(Scores(), "a=100 b=50 c=50 d=50 e=20 f=10 f=10 f=10 f=10 f=10");
}

TEST_F(HighScoreTest, TheFileHoldsPaddedNamesAndIsReadAtTheFirstUse) {
    Call("highscore_add", {S("abcde"), N(7)});
    Call("highscore_add", {S(""), N(3)});
    HighScore_Save();
    const std::vector<std::uint8_t> bytes = FileBytes();
    ASSERT_GE(bytes.size(), 8u + 16u + 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "HISC");
    EXPECT_EQ(bytes[4] | bytes[5] << 8, static_cast<int>(bytes.size()));
    // "abcde": the length, five bytes, three of padding, the score.
    const std::vector<std::uint8_t> first(bytes.begin() + 8, bytes.begin() + 24);
    EXPECT_EQ(first, (std::vector<std::uint8_t>{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0xF0, 0xF0, 0xF0, 7, 0, 0, 0}));
    // The empty name: length 0 and its score.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 32),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 3, 0, 0, 0}));

    // A new run reads the file at the first query: the empty name comes back as no name with its
    // score, and the next save writes it as two zero words.
    HighScore_Reset();
    EXPECT_EQ(Text("highscore_name", {N(1)}), "abcde");
    EXPECT_EQ(Text("highscore_name", {N(2)}), "");
    EXPECT_EQ(Num("highscore_value", {N(2)}), 3.0);
    Call("highscore_add", {S("z"), N(1)});
    HighScore_Save();
    const std::vector<std::uint8_t> again = FileBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(again.begin() + 24, again.begin() + 32), (std::vector<std::uint8_t>(8, 0)));
}

// A name longer than the file can hold keeps its first 256 bytes, so the file stays readable and
// the table comes back whole.
TEST_F(HighScoreTest, AnOverlongNameIsCutSoTheFileReadsBack) {
    Call("highscore_add", {S("keep"), N(9)});
    Call("highscore_add", {S(std::string(300, 'n')), N(50)});
    HighScore_Save();
    HighScore_Reset();
    EXPECT_EQ(Text("highscore_name", {N(1)}), std::string(256, 'n'));
    EXPECT_EQ(Num("highscore_value", {N(1)}), 50);
    EXPECT_EQ(Text("highscore_name", {N(2)}), "keep");
    EXPECT_EQ(Num("highscore_value", {N(2)}), 9);
}

TEST_F(HighScoreTest, AClearedTableIsNeitherReadNorWritten) {
    Call("highscore_add", {S("kept"), N(9)});
    HighScore_Save();
    const std::vector<std::uint8_t> before = FileBytes();
    HighScore_Reset();
    Call("highscore_clear");
    EXPECT_EQ(Text("highscore_name", {N(1)}), "<nobody>"); // the file is not read after a clear
    HighScore_Save();
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(HighScoreTest, DamagedFilesLeaveTheTableAsItWas) {
    const std::vector<std::vector<std::uint8_t>> files = {
        {},                                                        // empty
        {'H', 'I', 'S', 'X', 8, 0, 0, 0},                          // wrong magic
        {'H', 'I', 'S', 'C', 200, 0, 0, 0},                        // size word past the end
        {'H', 'I', 'S', 'C', 16, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0}, // a name longer than 256
        {'H', 'I', 'S', 'C', 14, 0, 0, 0, 9, 0, 0, 0, 'a', 'b'},   // ends inside a name
    };
    for (const std::vector<std::uint8_t>& bytes : files) {
        HighScore_Reset();
        WriteFile(bytes);
        EXPECT_EQ(Text("highscore_name", {N(1)}), "<nobody>");
        EXPECT_EQ(Num("highscore_value", {N(1)}), 0.0);
    }
    // Outside 1..10: the empty name and 0.
    EXPECT_EQ(Text("highscore_name", {N(0)}), "");
    EXPECT_EQ(Num("highscore_value", {N(11)}), 0.0);
}

} // namespace
