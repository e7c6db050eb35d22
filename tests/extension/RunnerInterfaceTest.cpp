// The runner interface as a library sees it: slots called through their positions.
#include "ExtensionFixture.h"

#include "Files/Code/Function.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Extension/Extension_Interface.h"
#include "Files/Networking/Http_Request.h"
#include "Platform/MemoryManager.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include "builder/Project.h"

#include <cstring>

namespace {

class RunnerInterface : public ExtensionTest {
protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        Extension_FillRunnerInterface(&table_);
    }
    template <typename F> F Slot(int i) const { return reinterpret_cast<F>(table_.slots[i]); }
    ZDRunnerInterface table_{};
};

TEST_F(RunnerInterface, EverySlotIsFilled) {
    for (int i = 0; i < 100; ++i) EXPECT_NE(table_.slots[i], nullptr) << i;
    // Slot 54 is a stable 32-bit variable of the runner's, 0 at first.
    EXPECT_EQ(*static_cast<std::int32_t*>(table_.slots[54]), 0);
}

TEST_F(RunnerInterface, Base64OutputSizeRule) {
    using Encode = bool (*)(const void*, std::size_t, char*, std::size_t);
    const Encode encode = Slot<Encode>(65);
    char out[16];
    struct Case {
        std::size_t dataSize, outSize;
        bool ok;
    };
    const Case cases[] = {{3, 7, false}, {3, 8, true}, {0, 3, false}, {0, 4, true}, {4, 11, false}, {4, 12, true}};
    for (const Case& c : cases) EXPECT_EQ(encode("abcd", c.dataSize, out, c.outSize), c.ok) << c.dataSize << c.outSize;
    encode("abc", 3, out, 8);
    EXPECT_STREQ(out, "YWJj");
}

TEST_F(RunnerInterface, AllowedPathLists) {
    using Allow = bool (*)(const char*);
    const Allow readFolder = Slot<Allow>(67), readFile = Slot<Allow>(68), writeFile = Slot<Allow>(70);
    const Allow readCheck = Slot<Allow>(81), writeCheck = Slot<Allow>(82);
    EXPECT_TRUE(readFolder("/data/shared/"));
    EXPECT_TRUE(readFolder("/data/shared/inner/")); // already covered
    EXPECT_TRUE(readCheck("/data/shared/inner/x.txt"));
    EXPECT_FALSE(readCheck("/data/other.txt"));
    EXPECT_TRUE(readFile("/data/other.txt"));
    EXPECT_FALSE(readCheck("/data/other.txt")); // an exact entry is not a prefix
    EXPECT_TRUE(writeFile("/out/report.csv"));
    EXPECT_TRUE(writeCheck("/out/report.csv"));
    EXPECT_FALSE(writeCheck("/out/report.csv.bak"));
}

TEST_F(RunnerInterface, StructArgumentOfTheWrongKindIsReported) {
    using StructArg = RValue* (*)(RValue*, int);
    RValue args[2];
    args[0].InitNumber(1);
    args[1].InitNumber(2);
    EXPECT_EQ(Slot<StructArg>(93)(args, 1), nullptr);
    EXPECT_NE(output_.text.find("argument 2 incorrect type (number) expecting a struct (object)"), std::string::npos)
        << output_.text;
}

// A library downloads an image into a sprite with the runner's own record, completion and cleanup:
// the record reserves the slot, the completion builds the image-loaded map and fills the sprite.
TEST_F(RunnerInterface, SpriteSlotsFillANewSpriteFromADownload) {
    using Create = void* (*)(int*, int, int, int, int);
    using Complete = int (*)(void*, void*, int*);
    using Release = void (*)(void*);
    Sprite_Init();
    std::uint32_t px[8];
    for (std::uint32_t& p : px) p = 0xFF0000FFu;
    std::uint8_t* png = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(Image_EncodePNG(reinterpret_cast<const std::uint8_t*>(px), 4, 2, &png, &length));
    const struct {
        int status;
        bool body;
        double mapStatus;
        int width;
    } cases[] = {{200, true, 0, 4}, {404, false, -1, 1}, {200, false, -1, 1}};
    for (const auto& c : cases) {
        int index = -1;
        // x origin 2, y origin 3, one image, no flags: the record holds them as image count,
        // x origin, y origin and flags (the third, first, second and fourth integers).
        void* record = Slot<Create>(38)(&index, 2, 3, 1, 0);
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(Sprite_Exists(index));
        HttpRequest request("http://127.0.0.1/picture.png", nullptr, nullptr, record);
        request.httpStatus = c.status;
        if (c.body) {
            ASSERT_TRUE(request.Append(png, length));
        }
        int map = -1;
        EXPECT_EQ(Slot<Complete>(36)(&request, record, &map), 60) << c.status;
        DsMapValue v;
        ASSERT_TRUE(DsMap_FindValue(map, "id", &v)) << c.status;
        EXPECT_EQ(v.number, index);
        ASSERT_TRUE(DsMap_FindValue(map, "http_status", &v));
        EXPECT_EQ(v.number, c.status);
        ASSERT_TRUE(DsMap_FindValue(map, "status", &v));
        EXPECT_EQ(v.number, c.mapStatus) << c.status;
        ASSERT_TRUE(DsMap_FindValue(map, "filename", &v));
        EXPECT_EQ(v.text, "http://127.0.0.1/picture.png");
        EXPECT_EQ(Sprite_Data(index)->width, c.width) << c.status;
        if (c.body) {
            EXPECT_EQ(Sprite_Data(index)->originX, 2);
            EXPECT_EQ(Sprite_Data(index)->originY, 3);
            EXPECT_EQ(Sprite_Data(index)->frameCount, 1);
        }
        // The cleanup frees the record the request carries.
        Slot<Release>(37)(&request);
        EXPECT_EQ(request.userData, nullptr);
    }
    ImageBuffer_Free(png);
    Sprite_FreeAll();
}

// A library destroys the asynchronous event's map it was handed; a second destroy is harmless.
TEST_F(RunnerInterface, MapDestroyDestroysTheMap) {
    using Destroy = void (*)(int);
    const int map = CreateDsMap(1, "status", 0.0, static_cast<const char*>(nullptr));
    ASSERT_TRUE(DsMap_Exists(map));
    Slot<Destroy>(74)(map);
    EXPECT_FALSE(DsMap_Exists(map));
    Slot<Destroy>(74)(map);
    Slot<Destroy>(74)(-1);
    EXPECT_FALSE(DsMap_Exists(map));
}

// Memory from slot 4 comes cleared, as every allocation of the runner unless asked otherwise.
TEST_F(RunnerInterface, AllocatedMemoryIsCleared) {
    using Alloc = void* (*)(std::size_t);
    using Free = void (*)(void*);
    // A block of the size used and given back first, so that a reused block would show its bytes.
    void* used = Slot<Alloc>(4)(48);
    ASSERT_NE(used, nullptr);
    std::memset(used, 0xAB, 48);
    Slot<Free>(6)(used);
    for (int round = 0; round < 4; ++round) {
        auto* bytes = static_cast<unsigned char*>(Slot<Alloc>(4)(48));
        ASSERT_NE(bytes, nullptr);
        for (int i = 0; i < 48; ++i) EXPECT_EQ(bytes[i], 0) << round << " " << i;
        Slot<Free>(6)(bytes);
    }
}

// Slot 55 is the asynchronous request counter itself: it holds the id the next request gets.
TEST_F(RunnerInterface, RequestCounterAddressIsTheRunnersCounter) {
    auto* counter = static_cast<std::int32_t*>(table_.slots[55]);
    EXPECT_EQ(*counter, Http_PeekRequestId());
    const int id = Http_NextRequestId();
    EXPECT_EQ(*counter, id + 1);
}

// Slot 73 adds a copy of the value under a text key; a missing map or key does nothing and
// reports nothing.
TEST_F(RunnerInterface, MapAddValueNeedsAMapAndAKey) {
    using AddValue = void (*)(int, const char*, const RValue*);
    const int map = CreateDsMap(0);
    RValue v;
    v.InitNumber(4.5);
    Slot<AddValue>(73)(map, "size", &v);
    DsMapValue found;
    ASSERT_TRUE(DsMap_FindValue(map, "size", &found));
    EXPECT_EQ(found.number, 4.5);
    Slot<AddValue>(73)(map, nullptr, &v);
    Slot<AddValue>(73)(map + 1000, "size", &v);
    EXPECT_EQ(output_.text.find("does not exist"), std::string::npos) << output_.text;
    EXPECT_EQ(debug_.text.find("does not exist"), std::string::npos) << debug_.text;
    Slot<void (*)(int)>(74)(map);
}

TEST_F(RunnerInterface, ValuesAndOptions) {
    using SetString = void (*)(RValue*, const char*);
    using Kind = std::uint32_t (*)(const RValue*);
    using Release = int (*)(RValue*);
    RValue v;
    v.InitUndefined();
    Slot<SetString>(28)(&v, "text");
    EXPECT_EQ(Slot<Kind>(26)(&v), VALUE_STRING);
    EXPECT_EQ(Slot<Release>(27)(&v), 0);
    EXPECT_EQ(v.Kind(), VALUE_UNDEFINED);

    ASSERT_TRUE(LoadPackages({ExtPackage("pkg", {}, {{"level", "7", 1}, {"name", "Ann", 2}})}));
    using Number = double (*)(const char*, const char*);
    using Text = const char* (*)(const char*, const char*);
    using Version = const char* (*)(const char*);
    EXPECT_EQ(Slot<Number>(96)("pkg", "level"), 7);
    EXPECT_STREQ(Slot<Text>(95)("pkg", "name"), "Ann");
    EXPECT_STREQ(Slot<Version>(99)("pkg"), "1.2.3");
    EXPECT_EQ(Slot<Version>(99)("nope"), nullptr);
}

TEST(ExtensionBuilder, IdsAreOneOrMoreAndUnique) {
    struct Case {
        const char* functions;
        bool ok;
    };
    const Case cases[] = {
        {R"([{"name": "a", "id": 0}])", false},
        {R"([{"name": "a", "id": 3}, {"name": "b", "id": 3}])", false},
        {R"([{"name": "a", "id": 70000}])", false},
        {R"([{"name": "a", "id": 4}, {"name": "b"}, {"name": "c", "args": ["string", "text"]}])", false},
        {R"([{"name": "a", "id": 4}, {"name": "b"}])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functions);
        const std::string json = std::string(R"({"header": {"project_name": "P"}, "extensions": [{"name": "x",
            "files": [{"file": "x.dll", "functions": )") +
                                 c.functions + "}]}]}";
        qfbuild::Project project;
        std::string error;
        EXPECT_EQ(qfbuild::Project_Parse(json, "p.json", ".", project, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(project.extensions[0]->files[0].functions[1].id, 5);
        }
    }
}

} // namespace

// A library makes a buffer, writes into it, reads it back and looks at it through the slots.
TEST_F(RunnerInterface, BufferSlotsReachTheBufferTable) {
    using Create = int (*)(int, int, int);
    using Write = int (*)(int, int, const void*, int, bool, bool);
    using CopyOut = bool (*)(int, void**, int*);
    using Get = void* (*)(int);
    using Position = int (*)(void*);
    using Data = void* (*)(void*);
    const int index = Slot<Create>(53)(8, 1, 1); // a grow buffer
    ASSERT_GE(index, 0);
    EXPECT_EQ(Slot<Write>(52)(index, 0, "abcdef", 6, true, false), 6);
    EXPECT_EQ(Slot<Write>(52)(12345, 0, "x", 1, true, false), -1);
    void* memory = nullptr;
    int size = -1;
    ASSERT_TRUE(Slot<CopyOut>(51)(index, &memory, &size));
    ASSERT_EQ(size, 6);
    EXPECT_EQ(std::memcmp(memory, "abcdef", 6), 0);
    MemoryManager_Free(memory);
    EXPECT_FALSE(Slot<CopyOut>(51)(12345, &memory, &size));
    EXPECT_EQ(memory, nullptr);
    EXPECT_EQ(size, 0);
    void* buffer = Slot<Get>(85)(index);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(Slot<Get>(85)(12345), nullptr);
    EXPECT_EQ(Slot<Position>(86)(buffer), 0);
    EXPECT_EQ(std::memcmp(Slot<Data>(87)(buffer), "abcdef", 6), 0);
    Buffer_Free(index);
}

// The HTTP slots start requests of the runner's own (a refused address fails at once, later).
TEST_F(RunnerInterface, HttpSlotsStartRequests) {
    using Get = int (*)(const char*, void*, void*, void*);
    const int id = Slot<Get>(33)("http://127.0.0.1:1/nothing", nullptr, nullptr, nullptr);
    EXPECT_GE(id, 0);
    Http_StopAll();
    Http_FreeAllRequests();
}
