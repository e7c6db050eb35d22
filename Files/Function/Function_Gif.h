// The animated GIF writer: scripts open an image, add surfaces as frames and save it to a file or
// a buffer. giflib encodes; the palettes (a fixed 3-3-2 one, or an adaptive one per frame learnt
// with a NeuQuant network) are ours.
#pragma once

#include <cstdint>
#include <vector>

// The fixed palette's index of a colour.
inline int Gif_FixedIndex(int red, int green, int blue) {
    return (red >> 5) * 32 + (green >> 5) * 4 + (blue >> 6);
}

// An adaptive 256-colour palette learnt from pixels (red in the lowest byte), and the index of the
// nearest entry for a colour.
class GifQuantiser {
public:
    explicit GifQuantiser(const std::vector<std::uint32_t>& pixels);
    // Entry k as red, green, blue.
    void Colour(int k, std::uint8_t out[3]) const;
    int Map(int red, int green, int blue) const;

private:
    struct Entry {
        double b, g, r;
        int original;
    };
    static constexpr int kSize = 256;
    Entry m_net[kSize];
    double m_freq[kSize];
    double m_bias[kSize];
    int m_greenIndex[256];
    std::uint8_t m_palette[kSize][3];

    int Contest(double b, double g, double r);
    void Learn(const std::vector<std::uint32_t>& pixels);
    void BuildIndex();
};

// Drops every open image (tests).
void Gif_ResetTable();
void Function_Gif_Register();
