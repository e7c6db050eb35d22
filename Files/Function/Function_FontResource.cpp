// Built-ins over fonts as resources: outline fonts from font files, fonts from sprites and their
// replacement, deletion, existence and the font's description, and the settings that fonts made
// from now on read (anti-aliasing of outline fonts).
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Common.h"
#include "Files/Sprite/Sprite_Services.h"

namespace {
// A font argument: an index below 0 or past the table is reported, an empty slot is not.
int FontResourceArg(RValue* args, int i) {
    return Arg_GetRefIndex(args, i, kRefTypeFont, Font_Count(), nullptr, false, false);
}
int FontResourceArgQuiet(RValue* args, int i) {
    return Arg_GetRefIndex(args, i, kRefTypeFont, Font_Count(), nullptr, true, true);
}

void FontResource_Result(RValue& result, int index) {
    result.Release();
    result.InitRef(kRefTypeFont, index);
}

QF_BUILTIN(F_FontSetCacheSize) {
    Result_Number(result, 0);
}

QF_BUILTIN(F_FontExists) {
    Result_Number(result, Font_Exists(FontResourceArgQuiet(args, 0)) ? 1 : 0);
}
QF_BUILTIN(F_FontGetName) {
    // Without the range report; a value of the wrong kind is still reported.
    Result_String(result, Font_GetName(Arg_GetRefIndex(args, 0, kRefTypeFont, Font_Count(), nullptr, true, false)));
}
QF_BUILTIN(F_FontGetFontName) {
    const CFontQF* f = Font_Data(FontResourceArg(args, 0));
    Result_String(result, f ? f->GetFontName() : "");
}
QF_BUILTIN(F_FontGetSize) {
    const CFontQF* f = Font_Data(FontResourceArg(args, 0));
    Result_Number(result, f ? f->GetSize() : 0);
}
QF_BUILTIN(F_FontGetBold) {
    const CFontQF* f = Font_Data(FontResourceArg(args, 0));
    Result_Number(result, f && f->IsBold() ? 1 : 0);
}
QF_BUILTIN(F_FontGetItalic) {
    const CFontQF* f = Font_Data(FontResourceArg(args, 0));
    Result_Number(result, f && f->IsItalic() ? 1 : 0);
}
QF_BUILTIN(F_FontGetFirst) {
    const CFontQF* f = Font_Data(FontResourceArg(args, 0));
    Result_Number(result, f ? f->GetFirst() : -1);
}
QF_BUILTIN(F_FontGetLast) {
    const CFontQF* f = Font_Data(FontResourceArg(args, 0));
    Result_Number(result, f ? f->GetLast() : -1);
}

QF_BUILTIN(F_FontAddEnableAA) {
    g_FontAddAntialias = Arg_GetBool(args, 0);
}
QF_BUILTIN(F_FontAddGetEnableAA) {
    Result_Number(result, g_FontAddAntialias ? 1 : 0);
}

// A file that is missing or not a font is told on the console by the font worker; the result is
// then the font reference with index -1.
QF_BUILTIN(F_FontAdd) {
    const char* name = Arg_GetString(args, 0);
    FontResource_Result(result, Font_AddTTF(name ? name : "", Arg_GetFloat(args, 1), Arg_GetBool(args, 2),
                                            Arg_GetBool(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)));
}

QF_BUILTIN(F_FontAddSprite) {
    const int sprite = Arg_GetInt32(args, 0);
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to create font from non-existing sprite.");
        return;
    }
    FontResource_Result(result,
                        Font_AddSprite(sprite, Arg_GetInt32(args, 1), Arg_GetBool(args, 2), Arg_GetInt32(args, 3)));
}
QF_BUILTIN(F_FontAddSpriteExt) {
    const int sprite = Arg_GetInt32(args, 0);
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to create font from non-existing sprite.");
        return;
    }
    const char* map = Arg_GetString(args, 1);
    FontResource_Result(result, Font_AddSpriteExt(sprite, map ? map : "", Arg_GetBool(args, 2), Arg_GetInt32(args, 3)));
}

// The replace forms report an empty font slot and still fill it (a slot inside the table).
template <bool kExt> void FontReplaceSprite(RValue& result, RValue* args) {
    const int font = FontResourceArg(args, 0);
    if (!Font_Exists(font)) Error_Report("Trying to replace non-existing font.");
    const int sprite = Arg_GetInt32(args, 1);
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to replace font from non-existing sprite.");
        Result_Number(result, 0);
        return;
    }
    bool done;
    if constexpr (kExt) {
        const char* map = Arg_GetString(args, 2);
        done = Font_ReplaceSpriteExt(font, sprite, map ? map : "", Arg_GetBool(args, 3), Arg_GetInt32(args, 4));
    } else {
        done = Font_ReplaceSprite(font, sprite, Arg_GetInt32(args, 2), Arg_GetBool(args, 3), Arg_GetInt32(args, 4));
    }
    Result_Number(result, done ? 1 : 0);
}
QF_BUILTIN(F_FontReplaceSprite) {
    FontReplaceSprite<false>(result, args);
}
QF_BUILTIN(F_FontReplaceSpriteExt) {
    FontReplaceSprite<true>(result, args);
}

QF_BUILTIN(F_FontDelete) {
    const int font = FontResourceArg(args, 0);
    if (!Font_Exists(font)) {
        Error_Report("Trying to delete non-existing font.");
        Result_Number(result, 0);
        return;
    }
    Result_Number(result, Font_Delete(font) ? 1 : 0);
}
} // namespace

void Function_FontResource_RegisterCacheSize() {
    Function_Add("font_set_cache_size", F_FontSetCacheSize, 2, false);
}

void Function_FontResource_RegisterFonts() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    static const Row kRows[] = {
        {"font_exists", F_FontExists, 1},
        {"font_get_name", F_FontGetName, 1},
        {"font_get_fontname", F_FontGetFontName, 1},
        {"font_get_size", F_FontGetSize, 1},
        {"font_get_bold", F_FontGetBold, 1},
        {"font_get_italic", F_FontGetItalic, 1},
        {"font_get_first", F_FontGetFirst, 1},
        {"font_get_last", F_FontGetLast, 1},
        {"font_add_enable_aa", F_FontAddEnableAA, 1},
        {"font_add_get_enable_aa", F_FontAddGetEnableAA, 0},
        {"font_add", F_FontAdd, 6},
        {"font_add_sprite", F_FontAddSprite, 4},
        {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
        {"font_replace_sprite", F_FontReplaceSprite, 5},
        {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
        {"font_delete", F_FontDelete, 1},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, false);
}

void Function_FontResource_Register() {
    Function_FontResource_RegisterCacheSize();
    Function_FontResource_RegisterFonts();
}
