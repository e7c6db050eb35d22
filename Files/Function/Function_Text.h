// The registrars of the font and text built-ins: four runs, which the drawing area's registration
// calls at their places in its list (font queries, the font texture, distance fields, text).
#pragma once

// `font_get_uvs`, `font_get_info`, `font_cache_glyph`.
void Function_Text_RegisterFontQueries();
// `font_get_texture`.
void Function_Text_RegisterFontTexture();
// `font_enable_sdf` to `font_enable_effects`.
void Function_Text_RegisterSDF();
// `draw_get_font` to `draw_text_ext_transformed_colour` (22 names with their "color" twins).
void Function_Text_RegisterText();
