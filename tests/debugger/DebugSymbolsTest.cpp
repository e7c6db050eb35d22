// Source lines of code offsets (line tables, line directives, the cache of line maps, source
// lines cut at 255 bytes) and the disassembler's text.
#include "Files/Debug/Debug_Symbols.h"

#include "Files/Code/CodeTable.h"
#include "Files/Debug/Debug_Wire.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Variable/Variable.h"
#include "uilayer/UILayer_Chunk.h"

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

// Little-endian words at absolute offsets, for a data image and a debug-symbol file made here.
struct Image {
    std::vector<std::uint8_t> bytes;
    std::uint32_t Here() const { return std::uint32_t(bytes.size()); }
    std::uint32_t Word(std::uint32_t w) {
        const std::uint32_t at = Here();
        for (int k = 0; k < 4; ++k) bytes.push_back(std::uint8_t(w >> (8 * k)));
        return at;
    }
    std::uint32_t Text(const char* s) {
        const std::uint32_t at = Here();
        bytes.insert(bytes.end(), s, s + std::strlen(s) + 1);
        while (bytes.size() % 4) bytes.push_back(0);
        return at;
    }
    void Put(std::uint32_t at, std::uint32_t w) { std::memcpy(&bytes[at], &w, 4); }
    // A layer or panel node: its type, its data block and its children.
    std::uint32_t Container(std::uint32_t type, std::uint32_t data, const std::vector<std::uint32_t>& children) {
        const std::uint32_t at = Word(type);
        Word(data), Word(std::uint32_t(children.size()));
        for (std::uint32_t c : children) Word(c);
        return at;
    }
    // An instance node of 88 bytes: object, instance id and creation code where the file has them.
    std::uint32_t Instance(std::int32_t object, std::int32_t id, std::int32_t code) {
        const std::uint32_t at = Word(3);
        Word(0), Word(0), Word(0), Word(0);
        Word(std::uint32_t(object)), Word(std::uint32_t(id)), Word(std::uint32_t(code));
        while (Here() < at + 88) Word(0);
        return at;
    }
};

struct CodeRecord {
    std::uint32_t index;
    std::uint64_t address;
    std::string name;
    std::uint32_t id;
    bool operator==(const CodeRecord& o) const {
        return index == o.index && address == o.address && name == o.name && id == o.id;
    }
    friend void PrintTo(const CodeRecord& r, std::ostream* os) {
        *os << "{" << r.index << ", " << r.address << ", " << r.name << ", " << r.id << "}";
    }
};

std::vector<CodeRecord> ReadCodeTable(DbgReader& in) {
    std::vector<CodeRecord> out;
    const std::uint32_t count = in.U32();
    for (std::uint32_t k = 0; k < count && !in.Failed(); ++k) {
        CodeRecord r;
        r.index = in.U32();
        r.address = in.U64();
        r.name = in.String();
        r.id = in.U32();
        out.push_back(r);
    }
    return out;
}

class UICodeTable : public ::testing::Test {
protected:
    void SetUp() override {
        Code_FreeTable();
        for (int index : {10, 11, 12}) Code_Add(index, 0); // slots 0, 1 and 2
        // The chunk from byte 16: a layer whose instances stand beside and inside a panel, and a
        // top-level panel, which is no layer.
        Image& m = m_image;
        m.bytes.assign(16, 0);
        const std::uint32_t list = m.Word(2);
        m.Word(0), m.Word(0);
        const std::uint32_t layerData = m.Word(0);
        m.Word(1), m.Word(1);
        for (int k = 0; k < 16; ++k) m.Word(0);
        const std::uint32_t panelData = m.Here();
        for (int k = 0; k < 50; ++k) m.Word(0);
        const std::uint32_t a = m.Instance(7, 100005, 1), b = m.Instance(8, 100006, 2);
        const std::uint32_t newId = m.Instance(4, -1, 1), noCode = m.Instance(9, 100007, -1);
        // Beyond every slot of the code table, also the slots the chunk's own instance codes take.
        const std::uint32_t noUnit = m.Instance(3, 100008, 50), outside = m.Instance(6, 100009, 1);
        const std::uint32_t panel = m.Container(1, panelData, {b, 0, newId, noCode});
        const std::uint32_t layer = m.Container(0, layerData, {a, panel, noUnit});
        const std::uint32_t topPanel = m.Container(1, panelData, {outside});
        m.Put(layerData, m.Text("ui"));
        m.Put(list + 4, layer);
        m.Put(list + 8, topPanel);
        std::memcpy(m.bytes.data(), "FORM", 4);
        std::memcpy(m.bytes.data() + 8, "UILR", 4);
        m.Put(4, m.Here() - 8);
        m.Put(12, m.Here() - 16);
        ASSERT_TRUE(UILayer_LoadChunk(m.bytes.data() + 16, m.Here() - 16, m.bytes.data()));
        // The debug information names three instance creation codes.
        // Each entry is the offset of a word that holds the offset of the name.
        Image d;
        d.Word(0), d.Word(0), d.Word(0), d.Word(0), d.Word(3);
        const std::uint32_t entries = d.Here();
        d.Word(0), d.Word(0), d.Word(0);
        const std::uint32_t holders = d.Here();
        d.Word(0), d.Word(0), d.Word(0);
        const char* names[] = {"cc_first", "cc_second", "cc_third"};
        for (std::uint32_t k = 0; k < 3; ++k) {
            d.Put(entries + 4 * k, holders + 4 * k);
            d.Put(holders + 4 * k, d.Text(names[k]));
        }
        std::memcpy(d.bytes.data(), "FORM", 4);
        std::memcpy(d.bytes.data() + 8, "INST", 4);
        d.Put(4, d.Here() - 8);
        d.Put(12, d.Here() - 16);
        ASSERT_TRUE(DataFile_SetDebugImage(d.bytes));
    }
    void TearDown() override {
        DataFile_SetDebugImage({});
        UILayer_DestroyAll();
        UILayer_ForgetChunk();
        Code_FreeTable();
    }
    Image m_image;
};

// Each instance of a UI layer with creation code and an id of its own is listed with its code
// unit and its id, the names going on from the given entry of the debug information's list.
TEST_F(UICodeTable, ListsTheLayersInstancesWithCodeAndTheirIds) {
    DbgWriter out;
    EXPECT_EQ(Debug_WriteCodeTable(out, 1), 2u);
    DbgReader in(out.bytes.data(), out.bytes.size());
    EXPECT_EQ(ReadCodeTable(in), (std::vector<CodeRecord>{{11, 0, "cc_second", 100005}, {12, 0, "cc_third", 100006}}));
    EXPECT_EQ(in.Left(), 0u);
    // Past the end of the list the names are none.
    DbgWriter late;
    Debug_WriteCodeTable(late, 2);
    DbgReader again(late.bytes.data(), late.bytes.size());
    EXPECT_EQ(ReadCodeTable(again), (std::vector<CodeRecord>{{11, 0, "cc_third", 100005}, {12, 0, "<null>", 100006}}));
    // Without a chunk the table is empty.
    UILayer_ForgetChunk();
    DbgWriter none;
    EXPECT_EQ(Debug_WriteCodeTable(none, 0), 0u);
    EXPECT_EQ(none.bytes, std::vector<std::uint8_t>(4, 0));
}

// The game data's "UICC" section is that table.
TEST_F(UICodeTable, IsTheGameDatasUICCSection) {
    DbgWriter out;
    Debug_WriteGameData(out);
    const std::string bytes(out.bytes.begin(), out.bytes.end());
    const std::size_t at = bytes.find("CCIU"); // the tag's word, least significant byte first
    ASSERT_NE(at, std::string::npos);
    DbgReader in(out.bytes.data() + at + 4, out.bytes.size() - at - 4);
    const std::vector<CodeRecord> table = ReadCodeTable(in);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].id, 100005u);
    EXPECT_EQ(table[1].id, 100006u);
    EXPECT_EQ(bytes.substr(at + 4 + in.Position(), 4), "NLMT");
}

} // namespace

} // namespace debug_symbols_tests
