// Source lines of code offsets (line tables, line directives, the cache of line maps, source
// lines cut at 255 bytes) and the disassembler's text.
#include "Files/Debug/Debug_Symbols.h"

#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Variable/Variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace debug_symbols_tests {

namespace {

struct LineCase {
    const char* name;
    const char* source;
    int position; // code points from the start
    int line;
    const char* file;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class SourceLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(SourceLines, APositionAnswersItsLineAndFile) {
    const LineCase& c = GetParam();
    const VMDebugLineEntry entry{0, c.position};
    std::string file;
    EXPECT_EQ(VMDebugInfo_GetLineNumber(&entry, c.source, &file), c.line);
    EXPECT_EQ(file, c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SourceLines,
    ::testing::Values(LineCase{"first_line", "a = 1;\nb = 2;\nc = 3;", 2, 1, ""},
                      LineCase{"third_line", "a = 1;\nb = 2;\nc = 3;", 15, 3, ""},
                      LineCase{"code_points_not_bytes", "\xC3\xA9\xC3\xA9\nx", 3, 2, ""},
                      LineCase{"directive_line_is_its_number", "a\nx#line f.txt 40\nnext\n", 4, 40, "f.txt"},
                      LineCase{"line_after_directive", "a\nx#line f.txt 40\nnext\n", 19, 41, "f.txt"},
                      LineCase{"directive_at_line_start_is_ordinary", "a\n#line f.txt 40\nnext\n", 18, 3, ""},
                      LineCase{"past_the_end", "ab", 5, -1, ""}),
    [](const ::testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST(SourceLineText, TheLineHoldingThePositionCutAt255Bytes) {
    const std::string source = "first\n" + std::string(300, 'y') + "\nlast";
    const VMDebugLineEntry inLong{0, 10}, inLast{0, 308}, none{0, 0};
    EXPECT_EQ(std::string(VMDebugInfo_GetSourceLine(&inLong, source.c_str())), std::string(255, 'y'));
    EXPECT_STREQ(VMDebugInfo_GetSourceLine(&inLast, source.c_str()), "last");
    EXPECT_STREQ(VMDebugInfo_GetSourceLine(&none, source.c_str()), "first");
    EXPECT_STREQ(VMDebugInfo_GetSourceLine(nullptr, source.c_str()), "<unknown source line>");
    // One map per text, built on first use.
    VMDebugInfo_FreeLineMaps();
    const int before = VMDebugInfo_LineMapsBuilt();
    VMDebugInfo_GetLineNumber(&inLong, source.c_str(), nullptr);
    VMDebugInfo_GetLineNumber(&inLast, source.c_str(), nullptr);
    EXPECT_EQ(VMDebugInfo_LineMapsBuilt(), before + 1);
}

TEST(LineTable, FindsTheLastEntryAtOrBeforeTheOffsetWithinItsBytes) {
    std::vector<std::int32_t> table = {6, 0, 0, 8, 10, 20, 30};
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(table.data());
    const std::size_t size = table.size() * 4;
    EXPECT_EQ(VMDebugInfo_FindEntry(bytes, size, 0)->sourcePosition, 0);
    EXPECT_EQ(VMDebugInfo_FindEntry(bytes, size, 12)->sourcePosition, 10);
    EXPECT_EQ(VMDebugInfo_FindEntry(bytes, size, 99)->sourcePosition, 30);
    EXPECT_EQ(VMDebugInfo_FindEntry(nullptr, 0, 0), nullptr);
    // A word count larger than the table is not followed past its bytes.
    table[0] = 1000;
    EXPECT_EQ(VMDebugInfo_FindEntry(bytes, size, 99)->sourcePosition, 30);
    // The file may put a table at any offset, an odd one too (the sanitizers check the reads).
    table[0] = 6;
    std::vector<std::uint8_t> odd(size + 1);
    std::memcpy(odd.data() + 1, bytes, size);
    const VMDebugLineEntry* entry = VMDebugInfo_FindEntry(odd.data() + 1, size, 12);
    ASSERT_NE(entry, nullptr);
    const std::int32_t codeOffset = entry->codeOffset; // (a packed field is read, not referred to)
    EXPECT_EQ(codeOffset, 8);
    EXPECT_EQ(VMDebugInfo_GetLineNumber(entry, "01234\nline two", nullptr), 2);
    EXPECT_STREQ(VMDebugInfo_GetSourceLine(entry, "01234\nline two"), "line two");
}

std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words) {
    std::vector<std::uint8_t> b(words.size() * 4);
    std::size_t at = 0;
    for (std::uint32_t w : words) std::memcpy(b.data() + 4 * at++, &w, 4);
    return b;
}

TEST(Disassembler, OneLinePerInstructionWithItsColumns) {
    const std::vector<std::uint8_t> code = Words({
        0x84000005u,     // push.i 5
        0xC0040000u, 1u, // push (type 4: bool) true
        0xC0040000u, 0u, // push false
        0xB6000002u,     // b +2 words
        0xB87FFFFFu,     // bf -1 word
        0x0C220000u,     // add.i.i
        0xFFFFFFF6u,     // the 255 group by immediate: -10, type 15 prints it
        0x20000000u,     // unknown, with the branch bit: a target
    });
    const std::string text = VMCode_DisassembleText(code.data(), code.size(), 0x1000);
    const std::string expected = "[00001000] 00000000 : 05000084                 push.i.d  5\n"
                                 "[00001004] 00000004 : 000004c001000000         push.b    true\n"
                                 "[0000100c] 0000000c : 000004c000000000         push.b    false\n"
                                 "[00001014] 00000014 : 020000b6                 b         0x0000001c\n"
                                 "[00001018] 00000018 : ffff7fb8                 bf        0x00000014\n"
                                 "[0000101c] 0000001c : 0000220c                 add.i.i   \n"
                                 "[00001020] 00000020 : f6ffffff                 isnullish -10\n"
                                 "[00001024] 00000024 : 00000020                 unknown   0x00000024\n";
    EXPECT_EQ(text, expected);
    EXPECT_EQ(VMType_Size(0), 8);
    EXPECT_EQ(VMType_Size(4), 4);
    EXPECT_EQ(VMType_Size(7), 0);
}

// A variable operand names its slot by the low 27 bits, and bit 30 moves them past the built-in
// variables to the named ones.
TEST(Disassembler, AVariableOperandWithBit30NamesANamedVariable) {
    const int slot = Variable_FindOrAddSlot(nullptr, "qf_disassembled_variable");
    ASSERT_GE(slot, VARIABLE_SLOT_BASE);
    const std::uint32_t operand = (1u << 29) | (1u << 30) | std::uint32_t(slot - VARIABLE_SLOT_BASE);
    const std::vector<std::uint8_t> code = Words({0xC005FFFFu, operand, 0xC005FFFFu, 0x00000000u});
    const std::string text = VMCode_DisassembleText(code.data(), code.size(), 0);
    EXPECT_NE(text.find("push.v    $qf_disassembled_variable$\n"), std::string::npos) << text;
    EXPECT_NE(text.find("push.v    $unknown$\n"), std::string::npos) << "bit 29 clear" << text;
}

// A pushed string prints the data file's text: the string table leads to each text's length word,
// and the text follows it (as the interpreter reads it).
TEST(Disassembler, APushedStringPrintsTheTextAfterItsLength) {
    std::vector<std::uint8_t> image(32, 0);
    const std::uint32_t table[] = {12, 0}; // string 0 at offset 12; string 1 at 0 (none)
    std::memcpy(image.data() + 4, table, sizeof table);
    const std::uint32_t length = 5;
    std::memcpy(image.data() + 12, &length, 4);
    std::memcpy(image.data() + 16, "hello", 6);
    DataFile_SetImage(image);
    const DataFileState saved = g_DataFileState;
    g_DataFileState.stringCount = 2;
    g_DataFileState.stringList = g_DataFile.base + 4;
    const std::vector<std::uint8_t> code = Words({0xC0060000u, 0u, 0xC0060000u, 1u, 0xC0060000u, 7u});
    const std::string text = VMCode_DisassembleText(code.data(), code.size(), 0);
    g_DataFileState = saved;
    DataFile_SetImage({});
    EXPECT_EQ(text, "[00000000] 00000000 : 000006c000000000         push.s    \"hello\"\n"
                    "[00000008] 00000008 : 000006c001000000         push.s    \"\"\n"
                    "[00000010] 00000010 : 000006c007000000         push.s    \"\"\n");
}

} // namespace

} // namespace debug_symbols_tests
