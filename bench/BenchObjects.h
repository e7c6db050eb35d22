// Object definitions for the benchmarks that run instances: written by the builder and read by
// the OBJT reader, as a data file holds them, and their lists built. The object table points into
// the returned image, which the caller keeps for as long as the objects are used.
#pragma once

#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Runner/GameHeader.h"
#include "builder/DataFileWriter.h"
#include "builder/Objects.h"

#include <cstdint>
#include <cstring>
#include <vector>

inline std::vector<std::uint8_t> BenchObjects_Load(const std::vector<qfbuild::ObjectDesc>& objects) {
    qfbuild::DataFileWriter writer;
    qfbuild::WriteObjects(writer, objects, 17);
    std::vector<std::uint8_t> image = writer.Finish();
    g_GameHeader.version = 17;
    std::uint32_t length;
    std::memcpy(&length, &image[12], 4);
    Object_InitTable();
    Object_Load(image.data() + 16, length, image.data());
    ObjectLists_Build();
    return image;
}
