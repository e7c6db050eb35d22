// The reader of vector sprite records (see Vector_Data.h).
#include "Files/Sprite/Vector_Data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Turns a vector record, a run of 32-bit words, into a VectorSprite, and later turns its gradients
// and raw bitmaps into pixels. Words is the cursor the readers share: its first failure sticks,
// after which reads give zeros and nothing advances, so callers can test once after several reads.
// Counts are checked against the words left before memory is made for them. Both entry points read
// shapes through ReadShape, with Layout telling which optional parts are present, and then call
// VectorShape_Finish for the totals the shape carries. Masks are kept as pointers into the record,
// so its bytes must outlive the sprite.
class Words {
public:
    Words(const std::uint8_t* data, std::size_t size, std::string& error) : data_(data), size_(size), error_(error) {}

    bool Fail(const std::string& what) {
        // Only the first failure is reported; later ones are mostly its consequences.
        if (ok_) error_ = "the vector record " + what;
        ok_ = false;
        return false;
    }
    bool Ok() const { return ok_; }
    // Room for n more words (the check runs before anything of that size is made).
    bool Holds(std::uint64_t n, const char* what) {
        // Divides what is left instead of multiplying n, so a huge n cannot wrap. The position
        // never passes the size, so the subtraction cannot either. With 6 bytes left, one word
        // fits.
        if (ok_ && n <= (size_ - at_) / 4) return true;
        return Fail(std::string("ends inside its ") + what);
    }
    std::uint32_t U32() {
        if (!Holds(1, "words")) return 0;
        std::uint32_t v = 0;
        // Copied because the record need not be aligned for a 32-bit read.
        std::memcpy(&v, data_ + at_, 4);
        at_ += 4;
        return v;
    }
    std::int32_t I32() { return std::int32_t(U32()); }
    float F32() {
        const std::uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, 4);
        // NaN and infinities become 0, so later comparisons and conversions to integers stay
        // defined.
        return std::isfinite(f) ? f : 0.0f;
    }
    // A count of items of perWord words each, that must all still be there.
    std::uint32_t Count(std::uint32_t perItem, const char* what) {
        const std::uint32_t n = U32();
        // The product is taken in 64 bits and cannot overflow. A count of 1000 items of 3 words
        // with only 100 words left fails and gives 0, so callers can size a vector with the result
        // directly.
        return Holds(std::uint64_t(n) * perItem, what) ? n : 0;
    }
    void Floats(std::vector<float>& out, std::uint64_t n, const char* what) {
        // On failure the output is left as it was.
        if (!Holds(n, what)) return;
        out.resize(std::size_t(n));
        for (float& f : out) f = F32();
    }
    void Indices(std::vector<std::uint16_t>& out, std::uint64_t n, std::size_t limit, const char* what) {
        if (!Holds(n, what)) return;
        out.resize(std::size_t(n));
        for (std::uint16_t& i : out) {
            const std::uint32_t v = U32();
            // Indices are held in 16 bits: 65536 would wrap to vertex 0, so it is refused even
            // where the shape has that many vertices.
            if (v >= limit || v > 0xFFFF) {
                Fail(std::string("names a vertex past the end in its ") + what);
                return;
            }
            i = std::uint16_t(v);
        }
    }
    // The words come row by row, each row ending in its translation. The comma operator fixes the
    // order of the reads.
    void Matrix(VectorMatrix& m) { m.a = F32(), m.b = F32(), m.tx = F32(), m.c = F32(), m.d = F32(), m.ty = F32(); }
    void Skip(std::uint64_t words, const char* what) {
        if (Holds(words, what)) at_ += std::size_t(words) * 4;
    }
    // A block of bytes padded to whole words.
    const std::uint8_t* Bytes(std::uint32_t length, const char* what) {
        // A length of 5 takes 2 words. The sum is made in 64 bits, as a length near the top of 32
        // bits would wrap to a small one.
        const std::uint64_t words = (std::uint64_t(length) + 3) / 4;
        if (!Holds(words, what)) return nullptr;
        // Points into the record, with no copy. A length of 0 still gives a pointer, so null means
        // failure.
        const std::uint8_t* p = data_ + at_;
        at_ += std::size_t(words) * 4;
        return p;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
    std::string& error_;
    bool ok_ = true;
};

// A size in pixels, truncated, within the range of the sprite's fields.
std::int32_t Truncated(float v) {
    // The bounds are the largest floats inside the 32-bit range; 2147483648.0 would already be out
    // of range for the cast.
    return std::int32_t(std::clamp(v, -2147483520.0f, 2147483520.0f));
}

// Which optional parts a record's subshapes carry.
struct Layout {
    // Kind is 1 from Vector_ReadSwf and 3 from Vector_ReadSvg. Kind 3 has all the optional parts
    // whatever its version.
    int kind, version;
    bool FillFringes() const { return kind == 3 || version >= 5; }
    bool LineFringes() const { return kind == 3 || version >= 6; }
    bool GradientPage() const { return kind == 3 || version >= 8; }
};

// A type that matches none of the three takes up just its type word, and the fill keeps its
// defaults.
void ReadFill(Words& w, const Layout& layout, VectorFill& f) {
    const std::int32_t type = w.I32();
    if (type == kVectorFillSolid) {
        f.type = type;
        f.colour = w.U32();
    } else if (type == kVectorFillGradient) {
        f.type = type;
        f.gradientKind = w.I32();
        // Records without this word get -1, and the matrix follows directly.
        f.pageEntry = layout.GradientPage() ? w.I32() : -1;
        w.Matrix(f.matrix);
        w.Skip(3, "gradient");
        const std::uint32_t n = w.Count(2, "gradient stops");
        f.stops.resize(n);
        // The ratio is clamped to the 0 to 255 that VectorGradient_ColourAt works in.
        for (VectorGradientStop& s : f.stops) s.ratio = std::clamp<std::int32_t>(w.I32(), 0, 255), s.colour = w.U32();
    } else if (type == kVectorFillBitmap) {
        f.type = type;
        f.flags = w.I32();
        f.bitmapId = w.I32();
        w.Matrix(f.matrix);
        w.Skip(3, "bitmap fill");
    }
}

void ReadSubshape(Words& w, const Layout& layout, VectorSubshape& s) {
    w.U32(); // a tag the drawing does not use
    s.fill = w.I32(), s.line = w.I32();
    // Separate declarators are evaluated left to right, so the counts are read in record order.
    // They are 64 bits wide so that the doubling and tripling below cannot wrap.
    const std::uint64_t vc = w.U32(), cc = w.U32(), ep = w.U32(), tc = w.U32(), lv = w.U32(), lt = w.U32();
    // Absent counts are 0, which makes the matching reads below empty.
    const std::uint64_t fe = layout.FillFringes() ? w.U32() : 0, fn = layout.FillFringes() ? w.U32() : 0;
    const std::uint64_t le = layout.LineFringes() ? w.U32() : 0, ln = layout.LineFringes() ? w.U32() : 0;
    if (!w.Ok()) return;
    // Colours are all or nothing, so a non-empty colour list can be indexed like the vertices.
    if (cc != 0 && cc != vc) {
        w.Fail("gives a subshape colours for some of its vertices only");
        return;
    }
    w.Floats(s.vertices, vc * 2, "vertices");
    // Checked before the resize, so that a false count cannot ask for a huge allocation.
    if (!w.Holds(cc, "vertex colours")) return;
    s.colours.resize(std::size_t(cc));
    for (std::uint32_t& c : s.colours) c = w.U32();
    // The edges are not kept, but must be stepped over to reach the triangles.
    w.Skip(ep * 2, "edges");
    // The limit is the subshape's own vertex count, so an accepted index lies inside its vertices.
    w.Indices(s.triangles, tc * 3, std::size_t(vc), "triangles");
    w.Floats(s.lineVertices, lv * 2, "line vertices");
    w.Indices(s.lineTriangles, lt * 3, std::size_t(lv), "line triangles");
    w.Indices(s.fringeEdges, fe * 2, std::size_t(vc), "fringe edges");
    // No return is needed: after a failure the reads below do nothing.
    if (fn != 0 && fn != vc) w.Fail("gives fringe normals for some of its vertices only");
    w.Floats(s.fringeNormals, fn * 2, "fringe normals");
    w.Indices(s.lineFringeEdges, le * 2, std::size_t(lv), "line fringe edges");
    if (ln != 0 && ln != lv) w.Fail("gives line fringe normals for some of its line vertices only");
    w.Floats(s.lineFringeNormals, ln * 2, "line fringe normals");
}

void ReadShape(Words& w, const Layout& layout, VectorShape& shape) {
    shape.minX = w.F32(), shape.maxX = w.F32(), shape.minY = w.F32(), shape.maxY = w.F32();
    // A group has at least its three counts, hence 3 words an item.
    shape.groups.resize(w.Count(3, "style groups"));
    for (VectorStyleGroup& g : shape.groups) {
        // Only the fills can be checked here, at one word or more each; the other two counts are
        // checked when their data is reached.
        const std::uint32_t fills = w.Count(1, "fills"), lines = w.U32(), subshapes = w.U32();
        if (!w.Ok()) return;
        g.fills.resize(fills);
        for (VectorFill& f : g.fills) ReadFill(w, layout, f);
        if (!w.Holds(lines, "line colours")) return;
        g.lineColours.resize(lines);
        for (std::uint32_t& c : g.lineColours) c = w.U32();
        // Each subshape has nine words at least.
        if (!w.Holds(std::uint64_t(subshapes) * 9, "subshapes")) return;
        g.subshapes.resize(subshapes);
        for (VectorSubshape& s : g.subshapes) {
            ReadSubshape(w, layout, s);
            if (!w.Ok()) return;
        }
    }
}

void ReadMasks(Words& w, std::uint32_t count, VectorSprite& out) {
    // Nothing is sized from the count. Each mask takes at least its length word, so a false count
    // ends at the end of the record.
    for (std::uint32_t i = 0; i < count && w.Ok(); ++i) {
        const std::uint32_t length = w.U32();
        const std::uint8_t* p = w.Bytes(length, "mask blocks");
        if (!p) return;
        // Not copied, unlike the image tables and embedded images.
        out.masks.push_back(p);
        out.maskLengths.push_back(std::int32_t(std::min<std::uint32_t>(length, INT32_MAX)));
    }
}

} // namespace

// On failure the sprite may be partly filled; only a true result makes it usable.
bool Vector_ReadSwf(const std::uint8_t* data, std::size_t size, VectorSprite& out, std::string& error) {
    out = VectorSprite();
    out.kind = 1;
    if (!data || size == 0) {
        error = "the vector record is missing";
        return false;
    }
    Words w(data, size, error);
    // The header: a top bit says a version word follows the tables' length.
    const std::uint32_t first = w.U32();
    const std::uint32_t tables = first & 0x7FFFFFFFu;
    // A first word of 0x80000010 means that a version follows and then 16 bytes of tables. Without
    // the top bit the version is 4.
    out.version = (first & 0x80000000u) ? w.I32() : 4;
    if (const std::uint8_t* t = w.Bytes(tables, "image tables")) out.jpegTables.assign(t, t + tables);
    const Layout layout{1, out.version};
    // An item has at least its type and id, and other types than the two below have nothing more.
    out.items.resize(w.Count(2, "items"));
    for (std::size_t i = 0; i < out.items.size() && w.Ok(); ++i) {
        VectorItem& item = out.items[i];
        item.type = w.I32(), item.id = w.I32();
        if (item.type == kVectorItemShape) {
            ReadShape(w, layout, item.shape);
            for (VectorStyleGroup& g : item.shape.groups)
                for (VectorFill& f : g.fills) {
                    if (f.type != kVectorFillBitmap) continue;
                    // Takes the first matching bitmap among the items before this shape, as later
                    // ones are not read yet. Without a match the index stays negative.
                    for (std::size_t k = 0; k < i && f.itemIndex < 0; ++k)
                        if (out.items[k].type == kVectorItemBitmap && out.items[k].id == f.bitmapId)
                            f.itemIndex = int(k);
                }
            VectorShape_Finish(item.shape);
        } else if (item.type == kVectorItemBitmap) {
            item.format = w.I32(), item.width = w.I32(), item.height = w.I32();
            if (out.version >= 8) {
                item.pageEntry = w.I32();
            } else {
                // The image, its alpha and its palette, padded together; decoded when first drawn.
                const std::uint32_t d = w.U32(), a = w.U32(), p = w.U32();
                // Three 32-bit lengths can add up past 32 bits, and Bytes takes a 32-bit length,
                // so the sum is tested before it is narrowed.
                const std::uint64_t total = std::uint64_t(d) + a + p;
                if (total > 0xFFFFFFFFu) return w.Fail("holds an embedded image larger than itself");
                if (const std::uint8_t* bytes = w.Bytes(std::uint32_t(total), "embedded image")) {
                    item.image.assign(bytes, bytes + d);
                    item.alpha.assign(bytes + d, bytes + d + a);
                    item.palette.assign(bytes + d + a, bytes + total);
                }
            }
        }
    }
    // The timeline.
    w.U32();
    const std::uint32_t frames = w.U32();
    // Stored in twentieths of a pixel: 11000 becomes 550.
    for (float& b : out.bounds) b = w.F32() * 0.05f;
    const std::uint32_t maskCount = w.U32();
    const std::int32_t width = w.I32(), height = w.I32();
    // A frame has its object count and four bounds, 5 words at least.
    if (!w.Holds(std::uint64_t(frames) * 5, "frames")) return false;
    out.frames.resize(frames);
    for (VectorFrame& f : out.frames) {
        const std::uint32_t objects = w.U32();
        for (float& b : f.bounds) b = w.F32() * 0.05f;
        // An object is exactly 25 words: 4 of placement, 8 of colour, 4 bounds, 6 of matrix and 3
        // skipped. Once this holds, the reads in the loop cannot run out.
        if (!w.Holds(std::uint64_t(objects) * 25, "display lists")) return false;
        f.objects.resize(objects);
        for (VectorDisplayObject& o : f.objects) {
            o.visible = w.U32() != 0;
            o.item = w.I32(), o.depth = w.I32(), o.clipDepth = w.I32();
            int m[4], a[4];
            for (int& v : m) v = w.I32();
            for (int& v : a) v = w.I32();
            // Stored blue, green, red, alpha; held red first.
            o.multiply[0] = m[2], o.multiply[1] = m[1], o.multiply[2] = m[0], o.multiply[3] = m[3];
            o.add[0] = a[2], o.add[1] = a[1], o.add[2] = a[0], o.add[3] = a[3];
            for (float& b : o.bounds) b = w.F32() * 0.05f;
            w.Matrix(o.matrix);
            w.Skip(3, "display objects");
            if (o.item >= int(out.items.size())) return w.Fail("places an item it does not have");
        }
    }
    // The mask blocks come after the frames, though their count and the size were read ahead of
    // them.
    ReadMasks(w, maskCount, out);
    if (!w.Ok()) return false;
    if (maskCount > 0) {
        out.width = width, out.height = height;
    } else {
        // Without masks the stored size is passed over and the second and fourth bounds are used,
        // cut to whole pixels: 549.95 gives 549.
        out.width = Truncated(out.bounds[1]), out.height = Truncated(out.bounds[3]);
    }
    return true;
}

// The version comes from the caller, not from the record as in Vector_ReadSwf.
bool Vector_ReadSvg(const std::uint8_t* data, std::size_t size, int version, VectorSprite& out, std::string& error) {
    out = VectorSprite();
    out.kind = 3;
    out.version = version;
    if (!data || size == 0) {
        error = "the vector record is missing";
        return false;
    }
    Words w(data, size, error);
    // Before version 4 there is no frame table: one shape, shown by a single frame.
    std::uint32_t shapes = 1;
    if (version >= 4) {
        out.frameShapes.resize(w.Count(1, "frame table"));
        for (int& s : out.frameShapes) s = w.I32();
        // A shape has one leading word, four bounds and a group count, 6 words at least.
        shapes = w.Count(6, "shapes");
    } else {
        out.frameShapes = {0};
    }
    if (!w.Ok()) return false;
    out.shapes.resize(shapes);
    for (VectorShape& s : out.shapes) {
        w.U32();
        ReadShape(w, Layout{3, version}, s);
        VectorShape_Finish(s);
        if (!w.Ok()) return false;
    }
    // Checked once the shapes are read, so a frame's shape number can be used as an index after a
    // successful read.
    for (int s : out.frameShapes)
        if (s < 0 || s >= int(out.shapes.size())) return w.Fail("shows a shape it does not have");
    const std::uint32_t maskCount = w.U32();
    const std::int32_t width = w.I32(), height = w.I32();
    ReadMasks(w, maskCount, out);
    if (!w.Ok()) return false;
    if (maskCount > 0) {
        out.width = width, out.height = height;
    } else {
        // The size is the widest and the highest extent over all shapes, which may come from
        // different ones. Starting at 0 keeps it from going negative.
        float wide = 0, high = 0;
        for (const VectorShape& s : out.shapes)
            wide = std::max(wide, s.maxX - s.minX), high = std::max(high, s.maxY - s.minY);
        out.width = Truncated(wide), out.height = Truncated(high);
    }
    return true;
}

// Counts from zero each time, so it can be run again after the shape's groups change.
void VectorShape_Finish(VectorShape& shape) {
    std::int64_t triangles = 0, edges = 0;
    shape.uncacheable = false;
    for (const VectorStyleGroup& g : shape.groups)
        for (const VectorSubshape& s : g.subshapes) {
            // Null when the fill number is out of range or names an empty fill; such triangles add
            // nothing to the counts.
            const VectorFill* fill =
                s.fill >= 0 && s.fill < int(g.fills.size()) && g.fills[std::size_t(s.fill)].type != kVectorFillNone
                    ? &g.fills[std::size_t(s.fill)]
                    : nullptr;
            if (fill && !s.triangles.empty()) {
                triangles += std::int64_t(s.triangles.size() / 3);
                // Two index values make an edge, and an edge becomes two triangles. With 2
                // triangles and 4 fringe edges the counts come to 6 vertices, or 30 with fringes.
                edges += std::int64_t(s.fringeEdges.size() / 2) * 2;
                // One such fill marks the whole shape: a bitmap, or a gradient with no colours per
                // vertex.
                if ((fill->type == kVectorFillGradient && s.colours.empty()) || fill->type == kVectorFillBitmap)
                    shape.uncacheable = true;
            }
            if (s.line >= 0 && !s.lineTriangles.empty()) {
                triangles += std::int64_t(s.lineTriangles.size() / 3);
                edges += std::int64_t(s.lineFringeEdges.size() / 2) * 2;
            }
        }
    // Summed in 64 bits and capped, so a huge shape cannot turn the count negative.
    shape.vertexCount = int(std::min<std::int64_t>(triangles * 3, INT32_MAX));
    shape.vertexCountWithFringes = int(std::min<std::int64_t>(triangles * 3 + edges * 3, INT32_MAX));
}

std::uint32_t VectorGradient_ColourAt(const VectorFill& fill, int ratio) {
    const auto& stops = fill.stops;
    if (stops.empty()) return 0;
    ratio = std::clamp(ratio, 0, 255);
    if (ratio < stops.front().ratio) return stops.front().colour;
    // Starts at the second stop so that there is always one before it. A single stop falls through
    // to its own colour.
    std::size_t i = 1;
    while (i < stops.size() && stops[i].ratio < ratio) ++i;
    if (i >= stops.size()) return stops.back().colour;
    const VectorGradientStop &lo = stops[i - 1], &hi = stops[i];
    // The weight runs from 0 to 256. Between stops at 0 and 255, ratio 128 gives 128, and a
    // channel going from 0 to 255 comes out as 127. Stops with equal ratios would divide by zero,
    // so the lower one's colour is taken.
    const int t = hi.ratio == lo.ratio ? 0 : ((ratio - lo.ratio) * 256) / (hi.ratio - lo.ratio);
    std::uint32_t out = 0;
    // The four bytes are blended alike, so their channel order does not matter here.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((lo.colour >> shift) & 0xFF), b = int((hi.colour >> shift) & 0xFF);
        const int c = std::clamp((t * b) / 256 + ((256 - t) * a) / 256, 0, 255);
        out |= std::uint32_t(c) << shift;
    }
    return out;
}

bool VectorGradient_Lookup(const VectorFill& fill, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (fill.type != kVectorFillGradient) return false;
    if (fill.gradientKind == kVectorGradientLinear) {
        // One pixel for each ratio, so the column is the ratio.
        width = 256, height = 1;
        pixels.resize(256);
        for (int i = 0; i < 256; ++i) pixels[std::size_t(i)] = VectorGradient_ColourAt(fill, i);
        return true;
    }
    if (fill.gradientKind != kVectorGradientRadial) return false;
    width = height = 64;
    pixels.resize(64 * 64);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            // Distance from pixel (31, 31), where 31 pixels reach ratio 255. Column 63 of the
            // middle row gives 263, which VectorGradient_ColourAt clamps to the last ratio.
            const double d = std::sqrt(double((c - 31) * (c - 31) + (r - 31) * (r - 31)));
            pixels[std::size_t(r * 64 + c)] = VectorGradient_ColourAt(fill, int(d / 31 * 255));
        }
    return true;
}

// Returns a reference to settings that last as long as the program, so a change through it is seen
// by later callers. Any kind but 3 shares the first set.
VectorAntiAliasing& Vector_AntiAliasing(int kind) {
    static VectorAntiAliasing swf, svg;
    return kind == 3 ? svg : swf;
}

namespace {
// Palette entries and direct pixels: bytes b0, b1, b2, b3 give the word b3 b0 b1 b2 (0xAABBGGRR).
std::uint32_t VectorPixelWord(const std::uint8_t* b) {
    return std::uint32_t(b[3]) << 24 | std::uint32_t(b[0]) << 16 | std::uint32_t(b[1]) << 8 | b[2];
}
} // namespace

bool VectorBitmap_DecodeRaw(const VectorItem& item, std::vector<std::uint32_t>& pixels) {
    const int w = item.width, h = item.height;
    // The cap also keeps the sizes computed below well within range.
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return false;
    // The bytes must cover the image before its pixels are made: a few words of record could
    // otherwise ask for a gigabyte.
    if (item.format == 5 || item.format == 8) {
        // One index a pixel, rows padded to 4 bytes; an index past the palette is transparent.
        const std::size_t stride = (std::size_t(w) + 3) & ~std::size_t(3);
        // The last row may lack its padding: 5 by 3 pixels have a stride of 8 and need 8 * 2 + 5 =
        // 21 bytes.
        if (item.image.size() < stride * std::size_t(h - 1) + std::size_t(w)) return false;
        // Filled with 0 first, which is what a pixel keeps when its index is past the palette.
        pixels.assign(std::size_t(w) * std::size_t(h), 0);
        const std::size_t entries = item.palette.size() / 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t index = item.image[std::size_t(y) * stride + std::size_t(x)];
                if (index < entries) pixels[std::size_t(y) * w + x] = VectorPixelWord(&item.palette[index * 4]);
            }
        return true;
    }
    if (item.format == 6 || item.format == 7 || item.format == 9) {
        // Four bytes a pixel and no row padding, so the pixels can be read as one run.
        if (item.image.size() / 4 < std::size_t(w) * std::size_t(h)) return false;
        pixels.resize(std::size_t(w) * std::size_t(h));
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = VectorPixelWord(&item.image[i * 4]);
        return true;
    }
    // Other formats are not decoded here, and the pixels are left as they were.
    return false;
}
