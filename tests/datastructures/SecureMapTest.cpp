// Secure map files and buffers: a map saved on this machine comes back equal, and a file from
// another machine, a damaged header or a short file gives no map.
#include "DsTestSupport.h"

#include "Files/Base/Digest.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Function/Function_DsSecure.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Support_Text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class SecureMapTest : public DsTest {
protected:
    void SetUp() override {
        DsTest::SetUp();
        char pattern[] = "/tmp/qf_secure_XXXXXX";
        m_folder = mkdtemp(pattern);
        LoadSave_SetFolders((m_folder + "/").c_str(), (m_folder + "/").c_str());
    }
    void TearDown() override {
        Buffer_FreeAll();
        LoadSave_SetFolders(nullptr, nullptr);
        std::filesystem::remove_all(m_folder);
        DsTest::TearDown();
    }
    std::string FileText(const char* name) {
        std::ifstream in(m_folder + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteFile(const char* name, const std::string& text) {
        std::ofstream(m_folder + "/" + name, std::ios::binary) << text;
    }
    RValue NewMap() { return Own(Call("ds_map_create")); }
    std::string m_folder;
};

TEST_F(SecureMapTest, TheHeaderDependsOnlyOnTheMachineIdentity) {
    const std::string a = DsMapSecure_HeaderFor("4c4c4544-0042-3510-8052-b4c04f4e3132");
    ASSERT_EQ(a.size(), 80u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(DsMapSecure_HeaderFor("4c4c4544-0042-3510-8052-b4c04f4e3132"), a);
    EXPECT_NE(DsMapSecure_HeaderFor("4c4c4544-0042-3510-8052-b4c04f4e3133"), a);
    EXPECT_EQ(DsMapSecure_HeaderFor("").size(), 80u); // no identity still gives a header
    EXPECT_TRUE(DsMapSecure_CheckHeader(DsMapSecure_BuildHeader().c_str()));
}

TEST_F(SecureMapTest, SavedOnThisMachineLoadsBackEqual) {
    RValue m = NewMap();
    Call("ds_map_add", {Own(m), S("name"), S("Ada")});
    Call("ds_map_add", {Own(m), S("score"), N(12.5)});
    EXPECT_EQ(Call("ds_map_secure_save", {Own(m), S("dir/save.dat")}).val, 0.0);
    const std::string file = FileText("dir/save.dat");
    ASSERT_GT(file.size(), 80u);
    EXPECT_EQ(file.substr(0, 80), DsMapSecure_BuildHeader());

    RValue loaded = Own(Call("ds_map_secure_load", {S("dir/save.dat")}));
    ASSERT_GE(IdOf(loaded), 0);
    EXPECT_EQ(Text(Call("ds_map_find_value", {Own(loaded), S("name")})), "Ada");
    EXPECT_EQ(Call("ds_map_find_value", {Own(loaded), S("score")}).val, 12.5);
}

TEST_F(SecureMapTest, AnEmptyMapIsTheHeaderAndTheBase64OfAnEmptyObject) {
    RValue m = NewMap();
    Call("ds_map_secure_save", {Own(m), S("empty.dat")});
    const std::string file = FileText("empty.dat");
    ASSERT_GT(file.size(), 80u);
    std::vector<char> decoded(64, 'x');
    Base64_Decode(file.substr(80).c_str(), static_cast<int>(decoded.size()), decoded.data(), false);
    EXPECT_EQ(std::string(decoded.data(), 4), std::string("{ }\0", 4));
}

TEST_F(SecureMapTest, ForeignDamagedOrShortFilesGiveNoMap) {
    RValue m = NewMap();
    Call("ds_map_add", {Own(m), S("k"), N(1)});
    Call("ds_map_secure_save", {Own(m), S("good.dat")});
    const std::string good = FileText("good.dat");
    std::string foreign = good;
    foreign.replace(0, 80, DsMapSecure_HeaderFor("another machine"));
    std::string damaged = good;
    damaged[79] = damaged[79] == 'a' ? 'b' : 'a';
    const std::pair<const char*, std::string> files[] = {
        {"foreign.dat", foreign},
        {"damaged.dat", damaged},
        {"short.dat", good.substr(0, 79)},
        {"notjson.dat", good.substr(0, 80) + "bm90IGpzb24A"}, // "not json"
    };
    for (const auto& [name, text] : files) {
        WriteFile(name, text);
        EXPECT_EQ(IdOf(Call("ds_map_secure_load", {S(name)})), -1) << name;
    }
    EXPECT_EQ(IdOf(Call("ds_map_secure_load", {S("missing.dat")})), -1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SecureMapTest, ADestroyedMapIsReportedAndNothingIsWritten) {
    RValue m = NewMap();
    Call("ds_map_destroy", {Own(m)});
    EXPECT_EQ(Call("ds_map_secure_save", {Own(m), S("gone.dat")}).val, 0.0);
    EXPECT_FALSE(Errors().empty());
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/gone.dat"));
    // Through a buffer: nothing is written and the result is not set.
    const int buffer = Buffer_Create(16, buffer_grow, 1);
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {Own(m), N(buffer)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Buffer_Get(buffer)->Position(), 0);
}

TEST_F(SecureMapTest, ThroughABufferFromItsPosition) {
    RValue m = NewMap();
    Call("ds_map_add", {Own(m), S("k"), S("v")});
    const int buffer = Buffer_Create(16, buffer_grow, 1);
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {Own(m), N(buffer)}).val, 0.0);
    Buffer_Get(buffer)->Seek(0);
    RValue loaded = Own(Call("ds_map_secure_load_buffer", {N(buffer)}));
    ASSERT_GE(IdOf(loaded), 0);
    EXPECT_EQ(Text(Call("ds_map_find_value", {Own(loaded), S("k")})), "v");
    // Not at a header: no map.
    Buffer_Get(buffer)->Seek(1);
    EXPECT_EQ(IdOf(Call("ds_map_secure_load_buffer", {N(buffer)})), -1);
    EXPECT_EQ(IdOf(Call("ds_map_secure_load_buffer", {N(buffer + 1)})), -1);
}

} // namespace
