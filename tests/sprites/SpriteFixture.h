// Fixture of the run-time sprite tests: the game window and device, a save area and a bundle of
// their own, the job manager and the texture load manager, a console that keeps what is printed,
// a web server of the test's own on the loopback address, built-ins called by name, and the
// asynchronous delivery run until the image-loaded events arrive.
#pragma once

#include "support/BuiltinByName.h"
#include "support/GraphicsFixture.h"
#include "support/ImageFiles.h"
#include "support/ShellTempFolder.h"
#include "support/TestConsole.h"
#include "support/WaitFor.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/JobManager.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace sprite_tests {

// The keys of one delivered result map.
using Result = std::map<std::string, DsMapValue>;

inline RValue Str(const std::string& text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text.c_str());
    return v;
}

// The index of a sprite reference, or the number.
inline int IndexOf(const RValue& v) {
    if (v.Kind() == VALUE_REF) return static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
    return int(v.AsReal());
}

// A strip of width x height RGBA pixels from a function of the position.
inline std::vector<std::uint8_t> RgbaBytes(int w, int h, const std::function<std::uint32_t(int, int)>& at) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = at(x, y);
            out.insert(out.end(),
                       {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16), std::uint8_t(c >> 24)});
        }
    return out;
}

inline std::string Bytes(const std::vector<std::uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

struct SpriteFixture : GraphicsFixture {
    static void SetUpTestSuite() {
        GraphicsFixture::SetUpTestSuite();
        if (!g_JobManager) JobManager_CreateAndInit();
        TextureLoadManager_Create();
    }
    void SetUp() override {
        GraphicsFixture::SetUp();
        savedOutput = g_OutputConsole, savedDebug = g_DebugConsole;
        g_OutputConsole = g_DebugConsole = &console;
        LoadSave_SetFolders((save.Path() + "/").c_str(), (bundle.Path() + "/").c_str());
        Sprite_Init();
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
    }
    void TearDown() override {
        StopServer();
        Http_StopAll();
        Http_FreeAllRequests();
        g_TextureLoadManager->Clear();
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
        Sprite_FreeAll();
        GraphicsFixture::TearDown();
        LoadSave_SetFolders(nullptr, nullptr);
        g_OutputConsole = savedOutput, g_DebugConsole = savedDebug;
    }

    // ---- Built-ins by name (the drawing and sprite registrars run once for the program); the
    // arguments are released after the call.
    static RValue Call(const char* name, std::vector<RValue> args) {
        static bool registered = false;
        if (!registered) {
            Function_Graphics_Register();
            Function_SpriteResource_Register();
            registered = true;
        }
        RValue result = test_support::CallBuiltinByName(name, args);
        for (RValue& a : args) a.Release();
        return result;
    }

    // ---- Files.
    static void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << Bytes(bytes);
    }
    void SaveFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        WriteFile(save / name, bytes);
    }
    void BundleFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        WriteFile(bundle / name, bytes);
    }

    // ---- The loopback server: each path answers with a status and a body.
    void Serve(const std::map<std::string, std::pair<int, std::string>>& routes) {
        for (const auto& [path, reply] : routes) {
            const auto answer = reply;
            server.Get(path, [answer](const httplib::Request&, httplib::Response& res) {
                res.status = answer.first;
                res.set_content(answer.second, "application/octet-stream");
            });
        }
        port = server.bind_to_any_port("127.0.0.1");
        serverThread = std::thread([this] { server.listen_after_bind(); });
        ASSERT_TRUE(test_support::WaitFor([this] { return server.is_running(); }, "the image server to listen"));
    }
    void StopServer() {
        if (!serverThread.joinable()) return;
        server.stop();
        serverThread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    // ---- The asynchronous delivery with the texture loader's frame step, until count image-loaded
    // events have been raised; each event's map by the order it came in.
    std::vector<Result> Deliver(std::size_t count) {
        std::vector<Result> events;
        EXPECT_TRUE(test_support::WaitFor([&] { return DeliveryTurn(events) >= count; },
                                          std::to_string(count) + " image-loaded events"));
        return events;
    }
    std::size_t DeliveryTurn(std::vector<Result>& events) {
        {
            TextureLoadManager_Update();
            Http_ReapThreads();
            std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
            for (HTTP_REQ_CONTEXT *r = Http_FirstRequest(), *prev = nullptr; r;) {
                if (r->state != kHttpStateFinished) {
                    prev = r, r = r->next;
                    continue;
                }
                HTTP_REQ_CONTEXT* next = r->next;
                if (prev)
                    prev->next = next;
                else
                    Http_SetFirstRequest(next);
                int map = -1;
                const int event = r->complete ? r->complete(r, r->userData, &map) : 0;
                if (event == kImageLoadedEvent) {
                    Result out;
                    DsMap_ForEach(map, [&](const char* k, const DsMapValue& v) { out[k] = v; });
                    events.push_back(out);
                }
                if (map >= 0) DestroyDsMap(map, true);
                if (r->cleanup) r->cleanup(r);
                delete r;
                r = next;
            }
        }
        return events.size();
    }

    static Image DrawnFrame() {
        VertexBuilder_Flush();
        return ReadFrame();
    }

    ShellTempFolder save, bundle;
    test_support::TestConsole console;
    tagIConsole *savedOutput = nullptr, *savedDebug = nullptr;
    httplib::Server server;
    std::thread serverThread;
    int port = 0;
};

} // namespace sprite_tests
