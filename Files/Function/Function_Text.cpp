// The script built-ins of fonts and text: font queries, distance-field switches, the current font
// and alignment, measuring and the draw_text family. Each registrar adds one run of names in the
// order the drawing area's registration gives them.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Support/Support_Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Sits in the upper 32 bits of a reference value, with the sprite index in the lower 32.
// F_FontGetInfo packs the two by hand.
constexpr std::uint32_t kRefTypeSprite = 0x1000001;

// Shared by the font queries and the distance-field functions. Their callers pass the index
// straight to Font_Data and must test for null, since an index that names no font gives no object.
int Text_FontArg(RValue* args, int index) {
    return Arg_GetRefIndex(args, index, kRefTypeFont, Font_Count(), Font_Table(), false, false);
}

// A number argument clamped to the 32-bit range and truncated.
int Text_Int32Arg(RValue* args, int index) {
    const double d = Arg_GetReal(args, index);
    // NaN has to be caught before the clamp: it fails both comparisons, so std::clamp would hand
    // it back and converting it to int is undefined. Other values saturate and then lose their
    // fraction: 3e9 gives 2147483647 and -2.7 gives -2.
    if (std::isnan(d)) return 0;
    return int(std::clamp(d, -2147483648.0, 2147483647.0));
}

// Makes the result a fresh struct and returns its object for the caller to fill. The result is
// what holds the object, so the returned pointer is only for setting members. Whatever the result
// held before is released first, because the initialiser writes over it.
ZDObjectBase* Text_NewStruct(RValue& result, CInstance* self, CInstance* other) {
    ZDObjectBase* out = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    result.Release();
    result.InitObject(out);
    Struct_InitPlain(&result, self, other, 0);
    return out;
}

// A plain struct value for a member.
RValue Text_StructValue(ZDObjectBase* object) {
    RValue v;
    v.InitObject(object);
    Struct_InitPlain(&v, nullptr, nullptr, 0);
    return v;
}

// Turns the result into an array of n numbers. The highest index is stored first, so with n = 4
// the stores go 3, 2, 1, 0 and the later ones land inside the array's final length.
void Text_StoreNumbers(RValue& result, const float* values, int n) {
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    for (int i = n - 1; i >= 0; --i) {
        RValue e;
        e.InitNumber(values[i]);
        Array_StoreElement(result, e, nullptr, i);
    }
}

// ---- Font queries

QF_BUILTIN(F_FontGetTexture) {
    const int index = Text_FontArg(args, 0);
    CFontQF* f = Font_Data(index);
    // Error_Report can return to the caller, so the explicit return below is needed to keep the
    // null font from being used.
    if (!f) {
        Error_Report("trying to get texture from non-existing font");
        return;
    }
    // The texture reference is a number, but it is handed out as a pointer value, the form in
    // which texture handles travel between the built-ins.
    result.Release();
    result.InitPtr(reinterpret_cast<void*>(std::intptr_t(f->GetTextureRef())));
}

// Gives left, top, right and bottom of the font's area as fractions of its texture page. An entry
// at x 64, y 0, sized 128 by 32 on a 256 by 256 page gives 0.25, 0, 0.75, 0.125.
QF_BUILTIN(F_FontGetUVs) {
    CFontQF* f = Font_Data(Text_FontArg(args, 0));
    if (!f) {
        Error_Report("trying to get texture from non-existing font");
        return;
    }
    // These values stand for the whole texture and are returned as they are when the font has no
    // page entry, the page has no record, or its native size is not positive. The size test also
    // keeps the divisions below away from zero.
    float uv[4] = {0, 0, 1, 1};
    if (const TexturePageEntry* e = f->pageEntry) {
        const TextureRecord* r = GR_Texture_GetRecord(std::uint16_t(e->texture));
        if (r && r->nativeWidth > 0 && r->nativeHeight > 0) {
            const float W = float(r->nativeWidth), H = float(r->nativeHeight);
            uv[0] = float(e->x) / W;
            uv[1] = float(e->y) / H;
            uv[2] = float(e->x + e->pageWidth) / W;
            uv[3] = float(e->y + e->pageHeight) / H;
        }
    }
    Text_StoreNumbers(result, uv, 4);
}

QF_BUILTIN(F_FontCacheGlyph) {
    CFontQF* f = Font_Data(Text_FontArg(args, 0));
    if (!f) {
        Error_Report("trying to get texture from non-existing font");
        return;
    }
    const FontGlyph* g = f->FindGlyph(std::uint32_t(Arg_GetInt32(args, 1)), true);
    // A character without a glyph leaves the result untouched and reports nothing, unlike a
    // missing font.
    if (!g) return;
    // Glyph positions are relative to the font's own area, so the entry's corner is added to get
    // positions on the page. A font without an entry has its texture to itself and adds 0.
    const int px = f->pageEntry ? f->pageEntry->x : 0, py = f->pageEntry ? f->pageEntry->y : 0;
    ZDObjectBase* out = Text_NewStruct(result, self, other);
    out->SetMemberReal("x", g->x + px, 0);
    out->SetMemberReal("y", g->y + py, 0);
}

QF_BUILTIN(F_FontGetInfo) {
    CFontQF* f = Font_Data(Text_FontArg(args, 0));
    // A missing font is not reported here; the result simply keeps the value it came in with.
    if (!f) return;
    ZDObjectBase* out = Text_NewStruct(result, self, other);
    out->SetMemberInt("ascenderOffset", f->ascenderOffset, 0);
    out->SetMemberInt("ascender", f->ascender, 0);
    out->SetMemberReal("size", f->size, 0);
    // The reference is built as type in the high half and index in the low half: sprite 5 becomes
    // 0x0100000100000005. The cast to unsigned 32 bits matters for an index of -1, whose sign bits
    // would otherwise overwrite the type.
    out->SetMemberRef("spriteIndex", std::int64_t(std::uint64_t(kRefTypeSprite) << 32 | std::uint32_t(f->spriteIndex)),
                      0);
    out->SetMemberInt("texture", f->TextureId(), 0);
    out->SetMemberString("name", f->GetFontName(), 0);
    out->SetMemberBool("bold", f->bold, 0);
    out->SetMemberBool("italic", f->italic, 0);
    out->SetMemberBool("freetype", f->HasGlyphCache(), 0);
    out->SetMemberInt("sdfSpread", f->sdfSpread, 0);
    out->SetMemberBool("sdfEnabled", f->sdfEnabled, 0);
    out->SetMemberBool("effectsEnabled", f->effects.enabled, 0);
    RValue params = Text_StructValue(f->GetEffectParams());
    out->SetMemberValue("effectParams", &params, 0);
    // The glyph struct is filled through this pointer while glyphsValue holds it, and is attached
    // to the result only after the loop.
    ZDObjectBase* glyphs = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue glyphsValue = Text_StructValue(glyphs);
    const int px = f->pageEntry ? f->pageEntry->x : 0, py = f->pageEntry ? f->pageEntry->y : 0;
    for (int i = 0; i < f->glyphCount; ++i) {
        const FontGlyph* g = f->glyphs[i];
        // The buffer is zeroed, so the encoded character is already terminated and an untouched
        // buffer reads as empty. A glyph with character 0 is therefore keyed by its position
        // instead, for example "NP7" for the eighth glyph. Sixteen bytes hold the longest such
        // name.
        char name[16] = {};
        char* cursor = name;
        if (g->ch) Utf8_Encode(cursor, g->ch);
        if (!name[0]) std::snprintf(name, sizeof name, "NP%d", i);
        ZDObjectBase* entry = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        RValue entryValue = Text_StructValue(entry);
        // A font built on a sprite gets a single member per glyph, so scripts can't count on
        // position, size or kerning being present there.
        if (f->spriteIndex >= 0) {
            entry->SetMemberReal("char", g->w, 0);
        } else {
            entry->SetMemberReal("char", g->ch, 0);
            entry->SetMemberReal("x", g->x + px, 0);
            entry->SetMemberReal("y", g->y + py, 0);
            entry->SetMemberReal("w", g->w, 0);
            entry->SetMemberReal("h", g->h, 0);
            entry->SetMemberReal("shift", g->shift, 0);
            entry->SetMemberReal("offset", g->offset, 0);
            entry->SetMemberReal("yoffset", g->yoffset, 0);
            // Kerning is one flat array with two slots per pair: even slots hold the other
            // character, odd slots the amount. With two pairs, slot 3 is pairs[1].amount and slot
            // 2 is pairs[1].other. The member is left out when the glyph has no pairs.
            if (g->kerningCount > 0) {
                RValue kerning;
                kerning.InitUndefined();
                Array_NewValue(kerning);
                const FontKernPair* pairs = g->Pairs();
                for (int k = 2 * g->kerningCount - 1; k >= 0; --k) {
                    RValue e;
                    // The character is read as unsigned 16 bits so that codes above 32767 don't
                    // come out negative.
                    e.InitNumber(k % 2 ? pairs[k / 2].amount : std::uint16_t(pairs[k / 2].other));
                    Array_StoreElement(kerning, e, nullptr, k);
                }
                entry->SetMemberValue("kerning", &kerning, 0);
                // Released only after the entry has been given the array, since this local value
                // is no longer needed from here on.
                kerning.Release();
            }
        }
        glyphs->SetMemberValue(name, &entryValue, 0);
    }
    out->SetMemberValue("glyphs", &glyphsValue, 0);
}

// ---- Distance-field switches

QF_BUILTIN(F_FontEnableSdf) {
    CFontQF* f = Font_Data(Text_FontArg(args, 0));
    if (!f) return Error_Report("font_enable_sdf() - font not found");
    // The mode can be changed only for fonts with a glyph cache; others are reported and keep
    // their setting.
    if (!f->HasGlyphCache())
        return Error_Report("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for "
                            "freetype fonts added using font_add()");
    f->SetSDFEnabled(Arg_GetBool(args, 1));
}

QF_BUILTIN(F_FontGetSdfEnabled) {
    CFontQF* f = Font_Data(Text_FontArg(args, 0));
    if (!f) return Error_Report("font_get_sdf_enabled() - font not found");
    // Returned as the number 1 or 0, whereas font_get_info gives the same field as a boolean
    // member.
    Result_Number(result, f->sdfEnabled ? 1 : 0);
}

QF_BUILTIN(F_FontSdfSpread) {
    CFontQF* f = Font_Data(Text_FontArg(args, 0));
    if (!f) return Error_Report("font_sdf_spread() - font not found");
    if (!f->HasGlyphCache())
        return Error_Report(
            "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
    const int spread = Arg_GetInt32(args, 1);
    // Both ends are allowed, so 2 and 32 pass while 1 and 33 print a line and leave the old spread
    // in place. The limits appear again as arguments of the message and have to be changed
    // together with this test.
    if (spread < 2 || spread > 32) {
        g_OutputConsole->Output(
            "font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n", spread, 2, 32);
        return;
    }
    f->SetSDFSpread(spread);
}

QF_BUILTIN(F_FontGetSdfSpread) {
    CFontQF* f = Font_Data(Text_FontArg(args, 0));
    if (!f) return Error_Report("font_get_sdf_spread() - font not found");
    Result_Number(result, f->sdfSpread);
}

QF_BUILTIN(F_FontEnableEffects) {
    CFontQF* f = Font_Data(Arg_GetInt32(args, 0));
    if (!f) return Error_Report("font_enable_effects() - font not found");
    f->effects.enabled = Arg_GetBool(args, 1);
    // The switch above is set whatever follows. Parameters are replaced only when a third argument
    // is present and is a struct; otherwise the font keeps those it has.
    if (argc > 2 && args[2].Kind() == VALUE_OBJECT) f->SetEffectParams(args[2].pObject);
}

// ---- Current font and alignment, measuring, drawing

QF_BUILTIN(F_DrawGetFont) {
    result.Release();
    result.InitRef(kRefTypeFont, Font_GetCurrent());
}
QF_BUILTIN(F_DrawSetFont) {
    // Differs from Text_FontArg in the first flag, which is true here, so the two calls are not
    // interchangeable.
    Font_SetCurrent(Arg_GetRefIndex(args, 0, kRefTypeFont, Font_Count(), Font_Table(), true, false));
}
QF_BUILTIN(F_DrawGetHAlign) {
    Result_Number(result, Text_GetHAlign());
}
QF_BUILTIN(F_DrawSetHAlign) {
    Text_SetHAlign(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_DrawGetVAlign) {
    Result_Number(result, Text_GetVAlign());
}
QF_BUILTIN(F_DrawSetVAlign) {
    Text_SetVAlign(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_StringWidth) {
    // The -1 stands where string_width_ext passes its line width, so the plain form measures with
    // no width given.
    Result_Number(result, Text_GetWidth(Arg_GetString(args, 0), -1));
}
QF_BUILTIN(F_StringHeight) {
    Result_Number(result, Text_GetHeight(Arg_GetString(args, 0), -1, -1));
}
QF_BUILTIN(F_StringWidthExt) {
    const char* s = Arg_GetString(args, 0);
    // The line separation has no bearing on the width. It is still read, so the argument goes
    // through the same conversion as in string_height_ext, and the value is dropped.
    Text_Int32Arg(args, 1);
    Result_Number(result, Text_GetWidth(s, Text_Int32Arg(args, 2)));
}
QF_BUILTIN(F_StringHeightExt) {
    const char* s = Arg_GetString(args, 0);
    const int sep = Text_Int32Arg(args, 1);
    Result_Number(result, Text_GetHeight(s, sep, Text_Int32Arg(args, 2)));
}
QF_BUILTIN(F_DrawText) {
    // The two -1 values fill the places of the line separation and line width that draw_text_ext
    // takes from arguments 3 and 4.
    Text_DrawString(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1);
}
QF_BUILTIN(F_DrawTextExt) {
    Text_DrawString(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), Arg_GetInt32(args, 3),
                    Arg_GetInt32(args, 4));
}
QF_BUILTIN(F_DrawTextTransformed) {
    Text_DrawTransformed(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1,
                         Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5));
}
QF_BUILTIN(F_DrawTextExtTransformed) {
    // The two extra arguments of the ext form push the later ones along: what
    // draw_text_transformed reads at 3 to 5 is read here at 5 to 7.
    Text_DrawTransformed(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), Arg_GetInt32(args, 3),
                         Arg_GetInt32(args, 4), Arg_GetFloat(args, 5), Arg_GetFloat(args, 6), Arg_GetFloat(args, 7));
}
QF_BUILTIN(F_DrawTextColour) {
    // The four colours are read as signed integers and reinterpreted as unsigned, which keeps
    // their bits. The ext form reads them from 5, after separation and width.
    Text_DrawColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1,
                    std::uint32_t(Arg_GetInt32(args, 3)), std::uint32_t(Arg_GetInt32(args, 4)),
                    std::uint32_t(Arg_GetInt32(args, 5)), std::uint32_t(Arg_GetInt32(args, 6)), Arg_GetFloat(args, 7));
}
QF_BUILTIN(F_DrawTextTransformedColour) {
    Text_DrawTransformedColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), -1, -1,
                               Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                               std::uint32_t(Arg_GetInt32(args, 6)), std::uint32_t(Arg_GetInt32(args, 7)),
                               std::uint32_t(Arg_GetInt32(args, 8)), std::uint32_t(Arg_GetInt32(args, 9)),
                               Arg_GetFloat(args, 10));
}
QF_BUILTIN(F_DrawTextExtColour) {
    Text_DrawColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2), Arg_GetInt32(args, 3),
                    Arg_GetInt32(args, 4), std::uint32_t(Arg_GetInt32(args, 5)), std::uint32_t(Arg_GetInt32(args, 6)),
                    std::uint32_t(Arg_GetInt32(args, 7)), std::uint32_t(Arg_GetInt32(args, 8)), Arg_GetFloat(args, 9));
}
QF_BUILTIN(F_DrawTextExtTransformedColour) {
    // The longest form: separation and width at 3 and 4, the transform at 5 to 7, colours at 8 to
    // 11 and the closing float at 12.
    Text_DrawTransformedColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetString(args, 2),
                               Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetFloat(args, 5),
                               Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), std::uint32_t(Arg_GetInt32(args, 8)),
                               std::uint32_t(Arg_GetInt32(args, 9)), std::uint32_t(Arg_GetInt32(args, 10)),
                               std::uint32_t(Arg_GetInt32(args, 11)), Arg_GetFloat(args, 12));
}
} // namespace

void Function_Text_RegisterFontQueries() {
    Function_Add("font_get_uvs", F_FontGetUVs, 2, true);
    Function_Add("font_get_info", F_FontGetInfo, 1, true);
    Function_Add("font_cache_glyph", F_FontCacheGlyph, 2, true);
}

void Function_Text_RegisterFontTexture() {
    Function_Add("font_get_texture", F_FontGetTexture, 1, true);
}

void Function_Text_RegisterSDF() {
    Function_Add("font_enable_sdf", F_FontEnableSdf, 2, true);
    Function_Add("font_get_sdf_enabled", F_FontGetSdfEnabled, 1, true);
    Function_Add("font_sdf_spread", F_FontSdfSpread, 2, true);
    Function_Add("font_get_sdf_spread", F_FontGetSdfSpread, 1, true);
    Function_Add("font_enable_effects", F_FontEnableEffects, 2, true);
}

void Function_Text_RegisterText() {
    // Each count below is one more than the highest argument index its function reads, for example
    // 13 for the form that reads args[12]. Change the two together.
    Function_Add("draw_get_font", F_DrawGetFont, 0, true);
    Function_Add("draw_set_font", F_DrawSetFont, 1, true);
    Function_Add("draw_get_halign", F_DrawGetHAlign, 0, true);
    Function_Add("draw_set_halign", F_DrawSetHAlign, 1, true);
    Function_Add("draw_get_valign", F_DrawGetVAlign, 0, true);
    Function_Add("draw_set_valign", F_DrawSetVAlign, 1, true);
    Function_Add("string_width", F_StringWidth, 1, true);
    Function_Add("string_height", F_StringHeight, 1, true);
    Function_Add("string_width_ext", F_StringWidthExt, 3, true);
    Function_Add("string_height_ext", F_StringHeightExt, 3, true);
    Function_Add("draw_text", F_DrawText, 3, true);
    Function_Add("draw_text_ext", F_DrawTextExt, 5, true);
    Function_Add("draw_text_transformed", F_DrawTextTransformed, 6, true);
    Function_Add("draw_text_ext_transformed", F_DrawTextExtTransformed, 8, true);
    // Both spellings share one function, so a change to it reaches the two names alike.
    Function_Add("draw_text_color", F_DrawTextColour, 8, true);
    Function_Add("draw_text_colour", F_DrawTextColour, 8, true);
    Function_Add("draw_text_transformed_color", F_DrawTextTransformedColour, 11, true);
    Function_Add("draw_text_transformed_colour", F_DrawTextTransformedColour, 11, true);
    Function_Add("draw_text_ext_color", F_DrawTextExtColour, 10, true);
    Function_Add("draw_text_ext_colour", F_DrawTextExtColour, 10, true);
    Function_Add("draw_text_ext_transformed_color", F_DrawTextExtTransformedColour, 13, true);
    Function_Add("draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour, 13, true);
}
