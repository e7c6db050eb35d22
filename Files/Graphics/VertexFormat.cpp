/*
 * Keeps the vertex formats that scripts build at run time and finds them again by identifier. At
 * most one format is under construction: it takes its elements in order and enters the table only
 * when it is ended, so a lookup cannot return a half-built one. The low seven bits of an
 * identifier pick one of 128 buckets. The table owns its formats, and deleting one draws the
 * pending batch first.
 */
#include "Files/Graphics/VertexFormat.h"

#include "Files/Graphics/Graphics_Services.h"

namespace {
struct FormatTable {
    std::vector<VertexFormat*> buckets[128];
    // The last format found. It points into the table, so it has to be cleared whenever that
    // format is freed.
    VertexFormat* cache = nullptr;
    // Not reset by VertexFormat_FreeAll, so an old identifier does not come to name the next
    // format built.
    std::uint32_t counter = 0;
} s_formats;

VertexFormat* s_building = nullptr;
// The bit for the next element: 1, 2, 4 and so on. After the 32nd element the shift leaves 0,
// which VertexFormat_Add takes as full.
std::uint32_t s_nextBit = 0;
} // namespace

int VertexFormat_ElementSize(int type) {
    switch (type) {
        case 1:
            return 4;
        case 2:
            return 8;
        case 3:
            return 12;
        case 4:
            return 16;
        case 5:
        case 6:
            return 4;
        default:
            return 0;
    }
}

int VertexFormat_ComponentCount(int type) {
    return (type >= 1 && type <= 4) ? type : (type == 5 || type == 6) ? 1 : 0;
}

int VertexFormat_ComponentSize(int type) {
    return (type >= 1 && type <= 6) ? 4 : 0;
}

const char* VertexFormat_UsageSemantic(int usage) {
    static const char* const names[] = {"INVALID",     "POSITION",     "COLOR", "NORMAL",  "TEXCOORD",
                                        "BLENDWEIGHT", "BLENDINDICES", "PSIZE", "TANGENT", "BINORMAL",
                                        "TESSFACTOR",  "POSITIONT",    "FOG",   "DEPTH",   "SAMPLE"};
    return (usage >= 0 && usage <= 14) ? names[usage] : "INVALID";
}

void VertexFormat::BuildInputDesc() {
    inputs.clear();
    int perUsage[16] = {};
    // The semantic index counts earlier elements of the same usage: position, texcoord, texcoord
    // get 0, 0, 1.
    for (const VertexFormatElement& e : elements) {
        const int u = int(e.usage & 15);
        inputs.push_back({int(e.usage), perUsage[u]++, int(e.type), int(e.offset)});
    }
}

bool VertexFormat::SameLayout(const VertexFormat& a, const VertexFormat& b) {
    if (a.count != b.count) return false;
    for (int i = 0; i < a.count; ++i) {
        const VertexFormatElement &x = a.elements[i], &y = b.elements[i];
        if (x.offset != y.offset || x.type != y.type || x.usage != y.usage || x.bit != y.bit) return false;
    }
    return true;
}

VertexFormat* VertexFormat_Find(std::uint32_t id) {
    if (s_formats.cache && std::uint32_t(s_formats.cache->id) == id) return s_formats.cache;
    for (VertexFormat* f : s_formats.buckets[id & 127])
        if (std::uint32_t(f->id) == id) return s_formats.cache = f;
    s_formats.cache = nullptr;
    return nullptr;
}

void VertexFormat_AddElement(VertexFormat* f, int type, int usage, std::uint32_t bit) {
    // Elements are packed without padding: types 2, 5, 2 land at offsets 0, 8, 12 and leave a
    // stride of 20.
    const std::uint32_t offset = f->stride;
    f->elements.push_back({offset, std::uint32_t(type), std::uint32_t(usage), bit});
    f->count = std::int32_t(f->elements.size());
    f->bitMask |= bit;
    f->stride = offset + std::uint32_t(VertexFormat_ElementSize(type));
    f->usageMask |= 1u << (usage & 31);
}

bool VertexFormat_HasPositionAndColour(std::uint32_t usageMask) {
    // Bits 1 and 2 stand for usages 1 (POSITION) and 2 (COLOR); both must be set.
    return (usageMask & 0x6) == 0x6;
}

bool VertexFormat_Begin() {
    if (s_building) return false;
    s_building = new VertexFormat;
    s_nextBit = 1;
    return true;
}

bool VertexFormat_Building() {
    return s_building != nullptr;
}

bool VertexFormat_Add(int type, int usage) {
    if (!s_building || s_nextBit == 0) return false;
    if (usage == 5 || usage == 6) usage = 4; // blend weights and indices reach shaders as texture coordinates
    VertexFormat_AddElement(s_building, type, usage, s_nextBit);
    s_nextBit <<= 1;
    return true;
}

std::uint32_t VertexFormat_End() {
    if (!s_building) return 0;
    VertexFormat* f = s_building;
    // The first identifier is 0x1000000, the next 0x1000001. The script bit keeps them from being
    // 0, which callers read as failure.
    f->id = std::int32_t(s_formats.counter++ | kVertexFormatScriptBit);
    s_formats.buckets[std::uint32_t(f->id) & 127].push_back(f);
    f->BuildInputDesc();
    s_building = nullptr;
    s_nextBit = 0;
    return std::uint32_t(f->id);
}

void VertexFormat_Delete(std::uint32_t id) {
    // Vertices waiting in the batch may use this format, so they are drawn while it still exists.
    VertexBuilder_Flush();
    auto& bucket = s_formats.buckets[id & 127];
    for (std::size_t i = 0; i < bucket.size(); ++i)
        if (std::uint32_t(bucket[i]->id) == id) {
            if (s_formats.cache == bucket[i]) s_formats.cache = nullptr;
            delete bucket[i];
            bucket.erase(bucket.begin() + std::ptrdiff_t(i));
            return;
        }
}

void VertexFormat_FreeAll() {
    for (auto& bucket : s_formats.buckets) {
        for (VertexFormat* f : bucket) delete f;
        bucket.clear();
    }
    s_formats.cache = nullptr;
    // A format still under construction is not in the table yet and has to be freed separately.
    delete s_building;
    s_building = nullptr;
    s_nextBit = 0;
}
