// Untextured shapes in the draw colour and alpha (points, lines, rectangles, rounded rectangles,
// ellipses and circles, triangles, arrows, buttons, health bars), primitives recorded vertex by
// vertex, and clears of the current render target. Every shape is a few vertices appended to the
// vertex batch with the 1 x 1 white texture, so consecutive shapes batch together.
#pragma once

#include <cstdint>

// The pixel offsets added to shape coordinates: 1 at start, 0 when the options say so.
extern float g_DrawPixelOffsetX, g_DrawPixelOffsetY;

void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, std::uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, std::uint32_t c1, std::uint32_t c2);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
// Corner colours top-left, top-right, bottom-right, bottom-left, each with the draw alpha.
void Draw_RectangleColour(float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3,
                          std::uint32_t c4, bool outline);
void Draw_RoundRect(float x1, float y1, float x2, float y2, float xradius, float yradius, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float xradius, float yradius, std::uint32_t centre,
                          std::uint32_t edge, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
// The colours as given (already with alpha).
void Draw_EllipseColour(float x1, float y1, float x2, float y2, std::uint32_t centreWord, std::uint32_t edgeWord,
                        bool outline);
void Draw_EllipseColourAlpha(float x1, float y1, float x2, float y2, std::uint32_t c1, std::uint32_t c2, bool outline);
void Draw_Circle(float x, float y, float radius, bool outline);
void Draw_CircleColour(float x, float y, float radius, std::uint32_t c1, std::uint32_t c2, bool outline);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, std::uint32_t c1, std::uint32_t c2,
                         std::uint32_t c3, bool outline);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, std::uint32_t back, std::uint32_t minColour,
                    std::uint32_t maxColour, int direction, bool showBack, bool showBorder);

// Primitives: at most 1,001 vertices between a begin and an end; an end draws all of them and
// keeps them (only a begin empties the list). The texture is an id, or a page entry from a
// texture query; false (with "Illegal texture supplied.") for an id that is not a ready texture.
constexpr int kPrimitiveMaxVertices = 1001;
bool Draw_PrimitiveBegin(int kind, std::int64_t texture, bool isPointer);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, std::uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, std::uint32_t colour, float alpha);
void Draw_PrimitiveEnd();

// Clears flush the batch first. Draw_Clear takes a whole colour word (alpha included).
void Draw_Clear(std::uint32_t colourWord);
void Draw_ClearAlpha(std::uint32_t colour, float alpha);
void Draw_ClearDepth(float depth);
void Draw_ClearStencil(int value);
// flags: 1 colour, 2 depth, 4 stencil.
void Draw_ClearExt(std::uint32_t colourWord, float depth, int stencil, unsigned flags);

// The paths area draws a path as a line strip in the draw colour: at its own coordinates when
// absolute, else moved so that it starts at (x, y); false when there is no such path.
bool Path_DrawAsSprite(int path, float x, float y, bool absolute);
