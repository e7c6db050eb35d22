// A small PNG writer for screenshots of the test window (stored deflate blocks, no compression).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace WindowTestPng {

// Builds a whole PNG in memory, then writes it to disk in one call. Pixel rows gain a filter byte,
// are wrapped in a zlib stream of stored blocks and go out as IHDR, IDAT and IEND chunks. The CRC
// loop returns its raw register, so the chunk step does the final inversion.
inline std::uint32_t Crc(const std::uint8_t* p, std::size_t n, std::uint32_t c = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c;
}

inline void Be32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

inline void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Be32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    // The checksum covers the type and the data but not the length, hence the joined body.
    Be32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

// Writes top-row-first RGBA pixels as an RGBA PNG.
inline bool Write(const std::string& path, int w, int h, const std::uint8_t* rgba) {
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        // Filter type 0 leaves the row's bytes unchanged; a row of 2 pixels takes 1 + 8 = 9 bytes.
        raw.push_back(0);
        raw.insert(raw.end(), rgba + static_cast<std::size_t>(y) * w * 4,
                   rgba + static_cast<std::size_t>(y + 1) * w * 4);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, so 100000 bytes split into 65535 and 34465. The pos ==
    // 0 test gives empty input its one final block.
    for (std::size_t pos = 0; pos < raw.size() || pos == 0;) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        // Inflaters check this complement against the length; both go low byte first.
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
        if (last) break;
    }
    // Adler-32 of the uncompressed bytes, high byte first, unlike the block lengths.
    Be32(z, (b << 16) | a);
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    Be32(ihdr, static_cast<std::uint32_t>(w));
    Be32(ihdr, static_cast<std::uint32_t>(h));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even after a short write, and buffered bytes may fail only at this flush.
    return std::fclose(f) == 0 && ok;
}

} // namespace WindowTestPng
