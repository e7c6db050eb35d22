// The FreeType side of outline fonts, shared by the font class and the font table: the library,
// faces and the distance-field renderer's spread.
#pragma once

struct GlyphCache;

// Initialises (again) the FreeType library; false with the console line when it cannot.
bool FontFT_Init();
void FontFT_Done();
void FontFT_CloseFace(GlyphCache& cache);
// The "spread" property of the distance-field renderer: read and set; false when refused.
bool FontFT_GetSpread(int* spread);
bool FontFT_SetSpread(int spread);
