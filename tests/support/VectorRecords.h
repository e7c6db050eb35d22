// Vector sprite records written word by word for the record, chunk and pixel tests: a kind 1
// record of one bitmap item and one shape item placed once, and kind 3 shapes, both over one style
// group of four fills (solid red, a red-to-blue gradient, a bitmap fill and one of an unknown
// type), one line colour and two triangle subshapes; and a red square of one solid fill.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace test_support {

struct Record {
    std::vector<std::uint32_t> words;
    Record& W(std::uint32_t v) {
        words.push_back(v);
        return *this;
    }
    Record& F(float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        return W(v);
    }
    Record& Fs(std::initializer_list<float> fs) {
        for (float f : fs) F(f);
        return *this;
    }
    Record& Ws(std::initializer_list<std::uint32_t> ws) {
        for (std::uint32_t v : ws) W(v);
        return *this;
    }
    Record& Matrix() { return Fs({1, 0, 0, 0, 1, 0}); }
    const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(words.data()); }
    std::size_t Size() const { return words.size() * 4; }
};

constexpr std::uint32_t kRed = 0xFF0000FF, kBlue = 0xFFFF0000;

// A triangle subshape on fill and line, with one fill fringe edge when the layout has fringes;
// colours and fringe normals for the first vertices as many as given (none and all by default).
inline void Subshape(Record& r, int fill, int line, bool fillFringes, bool lineFringes, std::uint32_t triangleIndex = 2,
                     std::uint32_t colours = 0, std::uint32_t normals = 3) {
    r.Ws({0, std::uint32_t(fill), std::uint32_t(line), 3, colours, 1, 1, 3, 1});
    if (fillFringes) r.Ws({1, normals});
    if (lineFringes) r.Ws({0, 0});
    r.Fs({0, 0, 10, 0, 0, 10});
    for (std::uint32_t i = 0; i < colours; ++i) r.W(kRed);
    r.Ws({0, 1}).Ws({0, 1, triangleIndex});
    r.Fs({0, 0, 1, 0, 0, 1}).Ws({0, 1, 2});
    if (fillFringes) {
        r.Ws({0, 1});
        const float reach[6] = {0, -1, 1, 0, -1, 1};
        for (std::uint32_t i = 0; i < normals * 2; ++i) r.F(reach[i]);
    }
}

// One style group: solid, gradient (red to blue), a bitmap fill of id bitmapId and a fill of an
// unknown type; one line colour; a solid subshape with a line and a gradient one without colours.
inline void StyleGroup(Record& r, int version, int kind, std::uint32_t bitmapId, std::uint32_t triangleIndex = 2,
                       std::uint32_t colours = 0, std::uint32_t normals = 3) {
    const bool fillFringes = kind == 3 || version >= 5, lineFringes = kind == 3 || version >= 6;
    r.Ws({4, 1, 2});
    r.Ws({1, kRed});
    r.Ws({2, 0});
    if (kind == 3 || version >= 8) r.W(std::uint32_t(-1));
    r.Matrix().Ws({0, 0, 0}).Ws({2, 0, kRed, 255, kBlue});
    r.Ws({3, 0, bitmapId}).Matrix().Ws({0, 0, 0});
    r.W(9);
    r.W(0xFF00FF00);
    Subshape(r, 0, 0, fillFringes, lineFringes, triangleIndex, colours, normals);
    Subshape(r, 1, -1, fillFringes, lineFringes);
}

// One group of one solid fill and a square subshape of side size on it, with a fringe along
// its four edges whose normals reach 8 units out diagonally.
inline void Square(Record& r, float size, std::uint32_t colour) {
    r.Ws({1, 0, 1}).Ws({1, colour});
    r.Ws({0, 0, std::uint32_t(-1), 4, 0, 0, 2, 0, 0, 4, 4, 0, 0});
    r.Fs({0, 0, size, 0, size, size, 0, size}).Ws({0, 1, 2, 0, 2, 3});
    r.Ws({0, 1, 1, 2, 2, 3, 3, 0}).Fs({-8, -8, 8, -8, 8, 8, -8, 8});
}

// A kind 3 record (version 3) of one red square 20 pixels wide.
inline Record RedSquare() {
    Record r;
    r.W(0).Fs({0, 20, 0, 20}).W(1);
    Square(r, 20, 0xFF0000FF);
    r.Ws({0, 0, 0});
    return r;
}

struct SwfOptions {
    std::uint32_t first = 0x80000010; // 16 bytes of image tables, version word follows
    int version = 8;
    std::uint32_t bitmapId = 7;
    std::uint32_t placedItem = 1;
    std::uint32_t masks = 0;
    std::uint32_t triangleIndex = 2;
    std::uint32_t colours = 0, normals = 3; // of the first subshape's three vertices
    float timelineMaxX = 200;
};

inline Record Swf(const SwfOptions& o) {
    Record r;
    r.W(o.first);
    if (o.first & 0x80000000u) r.W(std::uint32_t(o.version));
    for (std::uint32_t i = 0; i < (o.first & 0x7FFFFFFFu) / 4; ++i) r.W(0xD8FFD8FF);
    r.W(2);
    r.Ws({2, 7, 0, 4, 4});
    if (o.version >= 8)
        r.W(0);
    else
        r.Ws({0, 0, 0});
    r.Ws({1, 9}).Fs({0, 10, 0, 10}).W(1);
    StyleGroup(r, o.version, 1, o.bitmapId, o.triangleIndex, o.colours, o.normals);
    // Timeline: 200 x 100 twentieths.
    r.Ws({0, 1}).Fs({0, o.timelineMaxX, 0, 100}).Ws({o.masks, 64, 32});
    r.W(1).Fs({0, 200, 0, 100});
    r.Ws({1, o.placedItem, 1, 0, 10, 20, 30, 40, 1, 2, 3, 4}).Fs({0, 200, 0, 100}).Matrix().Ws({0, 0, 0});
    for (std::uint32_t i = 0; i < o.masks; ++i) r.Ws({5, 0x01020304, 0x05});
    return r;
}

inline Record SvgShape(Record r, float wide, float high) {
    r.W(0).Fs({0, wide, 0, high}).W(1);
    StyleGroup(r, 0, 3, 7);
    return r;
}

} // namespace test_support
