// Vertex formats: the three built-in layouts named by their stride and the formats scripts build
// element by element, with their strides, usage masks and input descriptions.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint32_t kVertexFormatScriptBit = 0x1000000u;

struct VertexFormatElement {
    std::uint32_t offset, type, usage, bit;
};

// One input description per element: usage, semantic index (earlier elements of the same usage),
// element type and byte offset.
struct VertexInputDesc {
    int usage, index, type, offset;
};

struct VertexFormat {
    std::int32_t id = 0;
    std::int32_t count = 0;
    std::vector<VertexFormatElement> elements;
    std::vector<VertexInputDesc> inputs;
    std::uint32_t bitMask = 0;
    std::uint32_t stride = 0;
    std::uint32_t usageMask = 0;

    void BuildInputDesc();
    void FreeElements() { inputs.clear(); }
    static bool SameLayout(const VertexFormat& a, const VertexFormat& b);
};

int VertexFormat_ElementSize(int type);
int VertexFormat_ComponentCount(int type);
int VertexFormat_ComponentSize(int type);
const char* VertexFormat_UsageSemantic(int usage);
VertexFormat* VertexFormat_Find(std::uint32_t id);
void VertexFormat_AddElement(VertexFormat* format, int type, int usage, std::uint32_t bit);
bool VertexFormat_HasPositionAndColour(std::uint32_t usageMask);

// The construction of a script format (the bodies of the vertex_format_* built-ins).
bool VertexFormat_Begin();
// False when no format is under construction or 32 elements are there (the caller reports).
bool VertexFormat_Add(int type, int usage);
bool VertexFormat_Building();
// The new format's identifier, or 0 when none was under construction.
std::uint32_t VertexFormat_End();
void VertexFormat_Delete(std::uint32_t id);
// Forgets every format (game end, tests).
void VertexFormat_FreeAll();
