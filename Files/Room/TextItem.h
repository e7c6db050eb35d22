// Text items of layers: the item's transform around its anchor, its text laid out in its frame and,
// when wrapped text overflows the frame, clipped to the frame with the stencil buffer. Also the
// list of blocks the text layout fills with lines.
#pragma once

#include <cstddef>
#include <cstdint>

struct LayerRect;
class CLayer;
struct CLayerTextElement;

// A singly linked list of blocks (each starts with the link to the next) with one side buffer;
// the text layout appends its line records to it.
struct BlockList {
    struct Block {
        Block* next;
    };
    Block* first = nullptr;
    Block* last = nullptr;
    int count = 0;
    void* side = nullptr;
    std::size_t sideBytes = 0;
};
// A new zero-filled block of the given bytes after the link, at the end of the list; its payload.
void* BlockList_Append(BlockList* list, std::size_t payloadBytes);
// The side buffer of at least the given size (zero-filled when it grows).
void* BlockList_Side(BlockList* list, std::size_t bytes);
void BlockList_Free(BlockList* list);

void TextItem_Draw(const LayerRect& view, CLayer* layer, CLayerTextElement* element);
// Lays out and draws text at (0, 0) of the world transform in a font, colour and alpha, clipped
// to the frame when wrapped text overflows it; effect and flag go to the glyph drawing.
void TextItem_Render(const char* text, int font, std::uint32_t colour, float alpha, int frameWidth, int frameHeight,
                     std::uint32_t alignment, bool wrap, int wrapMode, float charSpacing, float lineSpacing,
                     float paragraphSpacing, const void* effect, int flag);
// The stencil clip around one block of text: what is drawn between the two shows only inside
// (0, 0) to (frame width + 1, frame height + 1); afterwards the stencil of the frame is 0 again
// and the nine render states it used are as they were.
void TextClip_Begin(int frameWidth, int frameHeight);
void TextClip_End(int frameWidth, int frameHeight);
int TextClip_Depth();
