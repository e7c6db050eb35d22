// The container and the two walks: lengths, unknown tags, chunks past the end.
#include "support/DataFileFixture.h"
#include "support/WaitFor.h"

#include "Files/Code/GCScheduler.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::uint8_t> ContainerBytes(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& chunks) {
    qfbuild::DataFileWriter writer;
    for (const auto& chunk : chunks) writer.Add(chunk.first).Bytes(chunk.second.data(), chunk.second.size());
    return writer.Finish();
}

std::vector<std::uint8_t> WithHeader(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& more) {
    qfbuild::DataFileWriter writer;
    qfbuild::HeaderDesc header;
    header.projectName = "Container";
    qfbuild::WriteHeader(writer, header);
    for (const auto& chunk : more) writer.Add(chunk.first).Bytes(chunk.second.data(), chunk.second.size());
    return writer.Finish();
}

void SetU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    std::memcpy(&bytes[at], &v, 4);
}

struct ContainerCase {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    bool headerPass;
    bool chunkPass;
    std::vector<std::string> expected;  // text that must appear in the logs
    std::vector<std::string> forbidden; // text that must not
};

const ContainerCase kContainerCases[] = {
    {"valid file",
     [] { return WithHeader({}); },
     true,
     true,
     {"Get Header Information", "InitQFLFunctions", "Process Chunk: GEN8   176"},
     {"unknown Chunk"}},
    {"FORM length one short",
     [] {
         auto bytes = WithHeader({});
         SetU32(bytes, 4, std::uint32_t(bytes.size() - 9));
         return bytes;
     },
     false,
     false,
     {"Error attempting to load wad file with unexpected size 224 szFORM 215"},
     {"Get Header Information", "Process Chunk"}},
    {"zero-length unknown tag is skipped",
     [] {
         return WithHeader({{"ZZZZ", {}}});
     },
     true,
     true,
     {"Process Chunk: ZZZZ   0"},
     {"unknown Chunk"}},
    {"two unknown tags, two lines",
     [] {
         return WithHeader({{"ABCD", {1, 2, 3, 4}}, {"WXYZ", {5, 6, 7, 8}}});
     },
     true,
     false,
     {"unknown Chunk ABCD:1145258561", "unknown Chunk WXYZ:"},
     {}},
    {"GEN7 is unknown in the chunk pass",
     [] {
         return WithHeader({{"GEN7", std::vector<std::uint8_t>(176, 0)}});
     },
     true,
     false,
     {"unknown Chunk GEN7"},
     {}},
    {"chunk runs past the end",
     [] {
         auto bytes = WithHeader({{"OPTN", std::vector<std::uint8_t>(64, 0)}});
         SetU32(bytes, 196, std::uint32_t(bytes.size() - 200 + 1)); // one byte more than the file holds
         return bytes;
     },
     false,
     false,
     {"Chunk OPTN at offset 192 runs past the end of the file"},
     {}},
    {"chunk length wraps around",
     [] {
         auto bytes = WithHeader({{"OPTN", std::vector<std::uint8_t>(8, 0)}});
         SetU32(bytes, 196, 0xFFFFFFF8u);
         return bytes;
     },
     false,
     false,
     {"runs past the end of the file"},
     {}},
    {"truncated chunk header",
     [] {
         auto bytes = WithHeader({});
         bytes.insert(bytes.end(), {'S', 'T', 'R', 'G'});
         SetU32(bytes, 4, std::uint32_t(bytes.size() - 8));
         return bytes;
     },
     false,
     false,
     {"Chunk header at offset 224 runs past the end of the file (4 bytes left)"},
     {}},
    {"file shorter than the container header",
     [] {
         return std::vector<std::uint8_t>{'F', 'O', 'R'};
     },
     false,
     false,
     {"unexpected size 3 szFORM 0"},
     {}},
    {"tag bytes that are not text",
     [] {
         return ContainerBytes({{std::string("\x01\x02\x03\x04", 4), {9, 9, 9, 9}}});
     },
     true,
     false,
     {"unknown Chunk ????:67305985"},
     {}},
};

void PrintTo(const ContainerCase& c, std::ostream* os) {
    *os << c.name;
}

class ContainerCaseTest : public DataFileTest, public ::testing::WithParamInterface<ContainerCase> {};

TEST_P(ContainerCaseTest, PassesAndMessages) {
    const ContainerCase& c = GetParam();
    EXPECT_EQ(Load(c.make()), c.chunkPass);
    EXPECT_EQ(headerResult, c.headerPass);
    const std::string text = AllText();
    for (const std::string& e : c.expected) EXPECT_NE(text.find(e), std::string::npos) << e << "\n---\n" << text;
    for (const std::string& f : c.forbidden) EXPECT_EQ(text.find(f), std::string::npos) << f << "\n---\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Container, ContainerCaseTest, ::testing::ValuesIn(kContainerCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST_F(DataFileTest, KnownIgnoredTagsDoNotFailTheLoad) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> chunks;
    for (const char* tag : {"DAFL", "HELP", "RASP", "PSPS", "STAT", "EXTN"}) chunks.push_back({tag, {0, 0, 0, 0}});
    EXPECT_TRUE(Load(WithHeader(chunks)));
    EXPECT_EQ(AllText().find("unknown Chunk"), std::string::npos);
}

// How many threads of this process carry the name, once that count has settled on `expected` (a
// new thread names itself when it starts running; a joined one leaves the task list shortly after).
long ThreadsNamed(const std::string& name, long expected) {
    long count = -1;
    EXPECT_TRUE(test_support::WaitFor(
        [&] {
            count = 0;
            for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
                std::ifstream comm(task.path() / "comm");
                std::string line;
                if (std::getline(comm, line) && line == name) ++count;
            }
            return count == expected;
        },
        std::to_string(expected) + " threads named " + name));
    return count;
}

TEST_F(DataFileTest, LoadingStartsTheCollectorThreadOnceAndShutdownStopsIt) {
    GC_StopThread();
    ASSERT_TRUE(Load(WithHeader({})));
    EXPECT_TRUE(GC_ThreadRunning());
    // A second load in the same process (a relaunch without shutdown) keeps the one thread.
    ASSERT_TRUE(Load(WithHeader({})));
    EXPECT_EQ(ThreadsNamed("GC Thread", 1), 1);
    GC_StopThread();
    EXPECT_FALSE(GC_ThreadRunning());
    EXPECT_EQ(ThreadsNamed("GC Thread", 0), 0);
}

TEST_F(DataFileTest, NineSliceChunkIsNamedAndSkipped) {
    EXPECT_TRUE(Load(WithHeader({{"NINE", {0, 0, 0, 0}}})));
    EXPECT_NE(debug_.text.find("Nine-slice resource type not handled yet\n"), std::string::npos);
}

TEST_F(DataFileTest, TagsCompareAsLittleEndianWords) {
    EXPECT_EQ(DataFile_Tag("GEN8"), 0x384E4547u);
}

TEST_F(DataFileTest, StringFieldsOutsideTheImageReadAsNone) {
    DataFile_SetImage({'F', 'O', 'R', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 0});
    EXPECT_STREQ(DataFile_String(8), "abc");
    EXPECT_EQ(DataFile_String(0), nullptr);
    EXPECT_EQ(DataFile_String(12), nullptr);
    EXPECT_EQ(DataFile_String(0xFFFFFFFFu), nullptr);
    DataFile_SetImage({'F', 'O', 'R', 'M', 4, 0, 0, 0, 'a', 'b', 'c', 'd'});
    EXPECT_EQ(DataFile_String(8), nullptr); // no terminating NUL before the end
}

// The loader maps the data file rather than reading it into the heap: the image is the file's
// bytes, a chunk reader's patch stays in the process (the file keeps its bytes), and giving the
// texture pages' images back to the file when nothing draws loses neither a byte nor a patch.
TEST_F(DataFileTest, AMappedImageIsTheFileAndKeepsItsPatchesWhenItsPixelsGoBack) {
#if defined(__SANITIZE_THREAD__)
    constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
    constexpr bool kThreadSanitizer = __has_feature(thread_sanitizer);
#else
    constexpr bool kThreadSanitizer = false;
#endif
    // The image becomes a copy of its own in the lease's signal handler, which must run while the
    // writer's open waits; ThreadSanitizer holds a signal back until the thread's next call it
    // watches, so the writer's truncation came first and the next read of the image died of SIGBUS.
    if (kThreadSanitizer) GTEST_SKIP() << "ThreadSanitizer delays the lease's signal that this test relies on";
    std::vector<std::uint8_t> pixels(3 * 65536 + 123);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 7 + 3);
    const std::vector<std::uint8_t> bytes = ContainerBytes({{"STRG", {1, 2, 3, 4}}, {"TXTR", pixels}, {"ROOM", {9}}});
    const std::string path =
        (std::filesystem::temp_directory_path() / ("qf_mapped_" + std::to_string(::getpid()) + ".win")).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(DataFile_MapFile(path));
    ASSERT_EQ(g_DataFile.size, bytes.size());
    EXPECT_EQ(std::memcmp(g_DataFile.base, bytes.data(), bytes.size()), 0);
    // A byte in the middle of the pixels patched, as a chunk reader patches its entries.
    const std::size_t patched = 8 + 8 + 4 + 8 + 70000;
    g_DataFile.base[patched] ^= 0xFF;
    std::vector<std::uint8_t> expected = bytes;
    expected[patched] ^= 0xFF;
    EXPECT_GE(DataFile_ReleaseTexturePixels(), 2u * 65536u);
    EXPECT_EQ(std::memcmp(g_DataFile.base, expected.data(), expected.size()), 0);
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, bytes);
    // The file written again in place (truncated first) by another process: its open waits until
    // the image is a copy of its own, which keeps every byte, the patch too.
    const pid_t writer = fork();
    if (writer == 0) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write("FORM", 4);
        _exit(0);
    }
    int status = 0;
    while (waitpid(writer, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(std::filesystem::file_size(path), 4u);
    EXPECT_EQ(std::memcmp(g_DataFile.base, expected.data(), expected.size()), 0);
    DataFile_ReleaseTexturePixels();
    EXPECT_EQ(std::memcmp(g_DataFile.base, expected.data(), expected.size()), 0);
    DataFile_SetImage({}); // the mapping goes with the image
    EXPECT_EQ(g_DataFile.base, nullptr);
    EXPECT_EQ(DataFile_ReleaseTexturePixels(), 0u);
    // Neither a folder nor an empty file is mapped: the loader reads those (and refuses them).
    EXPECT_FALSE(DataFile_MapFile(std::filesystem::temp_directory_path().string()));
    std::ofstream(path, std::ios::trunc).close();
    EXPECT_FALSE(DataFile_MapFile(path));
    std::filesystem::remove(path);
}

} // namespace
