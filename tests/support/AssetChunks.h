// Path and timeline chunks written by the builder, with the image they are read from kept alive
// (the readers keep pointers into it), and the way the runner's readers are handed them.
#pragma once

#include "Files/Path/Path_Class.h"
#include "Files/Run/TimeLine.h"
#include "Files/Runner/DataFileImage.h"
#include "builder/DataFileWriter.h"
#include "builder/Paths.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace test_support {

inline std::vector<std::uint8_t> g_assetImage;

// The chunk of the tag inside the image (body and length), null when missing.
inline std::uint8_t* AssetChunk(std::vector<std::uint8_t>& image, const char* tag, std::uint32_t* length) {
    for (std::size_t at = 8; at + 8 <= image.size();) {
        std::uint32_t len;
        std::memcpy(&len, &image[at + 4], 4);
        if (std::memcmp(&image[at], tag, 4) == 0) {
            *length = len;
            return &image[at + 8];
        }
        at += 8 + len;
    }
    return nullptr;
}

inline std::vector<std::uint8_t> AssetImage(const std::vector<qfbuild::PathDesc>& paths,
                                            const std::vector<qfbuild::TimeLineDesc>& timelines) {
    qfbuild::DataFileWriter writer;
    if (!paths.empty()) qfbuild::WritePaths(writer, paths);
    if (!timelines.empty()) qfbuild::WriteTimeLines(writer, timelines);
    return writer.Finish();
}

// Reads both chunks with the runner's readers from an image kept as g_assetImage.
inline void LoadAssets(const std::vector<qfbuild::PathDesc>& paths,
                       const std::vector<qfbuild::TimeLineDesc>& timelines) {
    g_assetImage = AssetImage(paths, timelines);
    g_DataFile.base = g_assetImage.data();
    g_DataFile.size = std::uint32_t(g_assetImage.size());
    std::uint32_t len = 0;
    if (std::uint8_t* c = AssetChunk(g_assetImage, "PATH", &len)) Path_Load(c, len, g_assetImage.data());
    if (std::uint8_t* c = AssetChunk(g_assetImage, "TMLN", &len)) TimeLine_Load(c, len, g_assetImage.data());
}

} // namespace test_support
