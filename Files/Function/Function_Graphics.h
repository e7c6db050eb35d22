// The drawing area's built-ins: the registrar and the families it calls in its fixed order
// (built-in ids follow registration order). The text families belong to the text area.
#pragma once

void Function_Graphics_Register();

// Families of the text area, called from Function_Graphics_Register in its order:
// font_get_uvs, font_get_info, font_cache_glyph.
void Function_Text_RegisterFontQueries();
// font_get_texture.
void Function_Text_RegisterFontTexture();
// font_enable_sdf .. font_enable_effects.
void Function_Text_RegisterSDF();
// draw_get_font .. draw_text_ext_transformed_colour.
void Function_Text_RegisterText();
