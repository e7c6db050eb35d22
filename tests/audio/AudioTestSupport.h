// What the audio tests share: WAVE files made in memory, a fixture with the audio built-ins
// registered and the engine on the dummy (or disk) driver, data files made by the builder with
// their audio chunks read, and the asynchronous events the audio tick posted.
#pragma once

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/JSObject.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sound/Audio_Chunk.h"
#include "Files/Sound/Audio_Interface.h"
#include "builder/Project.h"
#include "support/AudioChunks.h"
#include "support/PropertyAccess.h"
#include "support/BuiltinFixture.h"
#include "support/ShellTempFolder.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace audio_test {

inline void Put(std::vector<std::uint8_t>& v, std::uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}

// A mono 16-bit WAVE file of `frames` equal samples.
inline std::vector<std::uint8_t> Wav(std::uint32_t rate, std::uint32_t frames, std::int16_t value) {
    std::vector<std::uint8_t> w;
    for (char c : std::string("RIFF")) w.push_back(std::uint8_t(c));
    Put(w, 36 + 2 * frames, 4);
    for (char c : std::string("WAVEfmt ")) w.push_back(std::uint8_t(c));
    Put(w, 16, 4);
    Put(w, 1, 2);
    Put(w, 1, 2);
    Put(w, rate, 4);
    Put(w, rate * 2, 4);
    Put(w, 2, 2);
    Put(w, 16, 2);
    for (char c : std::string("data")) w.push_back(std::uint8_t(c));
    Put(w, 2 * frames, 4);
    for (std::uint32_t i = 0; i < frames; ++i) Put(w, std::uint16_t(value), 2);
    return w;
}

// Sends the mixed output to the disk driver's file, written at the pace of playback: a faster
// pace makes a file that can outgrow its reader on a slow build.
inline void UseDiskDriver(const std::string& out) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");
}

// The whole stereo frames of the disk driver's file, read up to the size it had when asked.
inline std::vector<float> DiskDriverSamples(const std::string& out) {
    std::error_code error;
    const auto size = std::filesystem::file_size(out, error);
    std::vector<float> v(error ? 0 : size / 8 * 2);
    std::ifstream f(out, std::ios::binary);
    f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(v.size() * 4));
    v.resize(static_cast<std::size_t>(f.gcount()) / 8 * 2);
    return v;
}

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One posted asynchronous event: its subtype and its map as "key=value" pairs in key order.
struct Posted {
    int subtype = 0;
    std::string map;
};

// A struct as a script's literal makes it.
inline ZDObjectBase* NewStruct(const std::vector<std::pair<const char*, RValue>>& members) {
    RValue v;
    v.InitUndefined();
    StructPrototype_Init(&v);
    for (const auto& [name, value] : members) v.pObject->SetMemberValue(name, &value, 0);
    return v.pObject;
}

// The events posted since the last call, oldest first; their maps are destroyed.
inline std::vector<Posted> TakePosted() {
    std::vector<Posted> out;
    {
        std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
        for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) {
            int map = -1;
            Posted p;
            p.subtype = r->complete ? r->complete(r, r->userData, &map) : -1;
            std::vector<std::string> pairs;
            DsMap_ForEach(map, [&](const char* key, const DsMapValue& v) {
                char number[32];
                std::snprintf(number, sizeof number, "%g", v.number);
                pairs.push_back(std::string(key) + "=" + (v.isText ? v.text : number));
            });
            std::sort(pairs.begin(), pairs.end());
            for (const std::string& s : pairs) p.map += (p.map.empty() ? "" : ",") + s;
            DestroyDsMap(map, true);
            out.push_back(p);
        }
    }
    Http_FreeAllRequests();
    return out;
}

class AudioFixture : public BuiltinFixture {
public:
    void SetUp() override {
        BuiltinFixture::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        g_CommandLine.noAudio = false;
        Audio_ResetForTests();
        Http_FreeAllRequests();
        LoadSave_SetFolders((m_folder.Path() + "/save/").c_str(), (m_folder.Path() + "/").c_str());
        Function_Sound_Register();
    }
    void TearDown() override {
        Audio_ResetForTests();
        g_CommandLine.noAudio = false;
        TakePosted();
        for (int b : m_buffers) Buffer_Free(b);
        g_DataFile = DataFileImage{};
        LoadSave_SetFolders(nullptr, nullptr);
        BuiltinFixture::TearDown();
    }

    // Builds the description (its files in the temporary folder) and reads the audio chunks of
    // the data file; the image lives as long as the fixture.
    void LoadProject(const std::string& json) {
        qfbuild::Project p;
        std::string error;
        ASSERT_TRUE(qfbuild::Project_Parse(json, m_folder / "game.json", m_folder.Path(), p, error)) << error;
        m_image = qfbuild::Project_Build(p);
        for (const auto& [name, bytes] : qfbuild::Project_AudioGroupFiles(p)) WriteFile(m_folder / name, bytes);
        test_support::ReadAudioChunks(m_image);
    }
    // A fixed buffer holding a mono 16-bit 48 kHz constant; freed at the end of the test.
    int PcmBuffer(int frames, std::int16_t value = 1000) {
        const int b = Buffer_Create(frames * 2, buffer_fixed, 1);
        IBuffer* buffer = Buffer_Get(b);
        for (int i = 0; i < frames; ++i) std::memcpy(buffer->Data() + 2 * i, &value, 2);
        buffer->SetUsedSize(frames * 2);
        m_buffers.push_back(b);
        return b;
    }
    int BufferSound(int frames, std::int16_t value = 1000) {
        return Audio_BufferSoundCreate(PcmBuffer(frames, value), buffer_s16, 48000, 0, frames * 2, 0);
    }

    ShellTempFolder m_folder;
    std::vector<std::uint8_t> m_image;
    std::vector<int> m_buffers;
};

} // namespace audio_test
