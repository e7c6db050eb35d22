// Distance-field fonts: the three shaders the data file provides, their uniforms from a font's
// effect block, the passes that bracket distance-field glyphs and the switches of outline fonts.
#include "Files/Code/Console.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_FreeType.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>

namespace {
// Distance-field text is drawn between Font_BeginSDF, which binds one of three shaders and fills
// its uniforms, and Font_EndSDF, which undoes that. Font_InitSDFShaders must have looked up the
// shaders first, as a kind without a record starts no pass. s_activeKind tells whether a pass is
// open: a second begin does nothing while it is set, and an end does nothing while it is -1. The
// CFontQF methods change what a pass reads, namely the font's spread and effects, and rebuild its
// glyph cache where the cells depend on the change.
struct SDFShader {
    CShader* record = nullptr;
    int distUV = -1;
    int drawGlow = -1, glowMinMax = -1, glowCol = -1, drawOutline = -1, outlineThresh = -1, outlineCol = -1,
        coreThresh = -1, coreCol = -1;
    int blurMinMax = -1, blurCol = -1;
};
SDFShader s_shaders[3]; // plain, effect, blur
int s_activeKind = -1;
// The stage and filters saved here mean something only while s_activeKind is not -1.
int s_savedStage = 0;
std::uint32_t s_savedFilters[2] = {};

// The lowest byte goes to the first component and the top byte is ignored, as alpha comes
// separately: 0x0080FF gives 1.0, about 0.502 and 0. A handle of -1, a uniform that was not found,
// is skipped.
void SetColour(int handle, std::uint32_t colour, float alpha) {
    if (handle < 0) return;
    const float v[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                        float((colour >> 16) & 0xFF) / 255.0f, alpha};
    Shader_SetUniformF(handle, 4, v);
}
void SetFloats(int handle, float a, float b = 0, int n = 1) {
    if (handle < 0) return;
    const float v[4] = {a, b, 0, 0};
    Shader_SetUniformF(handle, n, v);
}

// Clamps as the effect keys do: not below the maximum gives the maximum (so NaN does too).
float ClampKey(float v, float lo, float hi) {
    // The negated tests matter: std::clamp would hand NaN through, while here NaN fails v < hi and
    // becomes hi.
    if (!(v < hi)) return hi;
    if (!(v > lo)) return lo;
    return v;
}
} // namespace

void Font_InitSDFShaders() {
    static const char* const kNames[3] = {"__zd_sdf_shader", "__zd_sdf_effect_shader", "__zd_sdf_blur_shader"};
    for (int k = 0; k < 3; ++k) {
        // Cleared first so that a shader missing this time does not keep the record and handles of
        // an earlier lookup.
        s_shaders[k] = SDFShader();
        const int index = Shader_FindByName(kNames[k]);
        CShader* r = index >= 0 ? Shader_Get(index) : nullptr;
        if (!r) continue;
        SDFShader& s = s_shaders[k];
        s.record = r;
        if (k < 2) s.distUV = Shader_GetUniformIndex(r, "qf_SDF_Dist_UV");
        if (k == 1) {
            s.drawGlow = Shader_GetUniformIndex(r, "qf_SDF_DrawGlow");
            s.glowMinMax = Shader_GetUniformIndex(r, "qf_SDF_Glow_MinMax");
            s.glowCol = Shader_GetUniformIndex(r, "qf_SDF_Glow_Col");
            s.drawOutline = Shader_GetUniformIndex(r, "qf_SDF_DrawOutline");
            s.outlineThresh = Shader_GetUniformIndex(r, "qf_SDF_Outline_Thresh");
            s.outlineCol = Shader_GetUniformIndex(r, "qf_SDF_Outline_Col");
            s.coreThresh = Shader_GetUniformIndex(r, "qf_SDF_Core_Thresh");
            s.coreCol = Shader_GetUniformIndex(r, "qf_SDF_Core_Col");
        }
        if (k == 2) {
            s.blurMinMax = Shader_GetUniformIndex(r, "qf_SDF_Blur_MinMax");
            s.blurCol = Shader_GetUniformIndex(r, "qf_SDF_Blur_Col");
        }
    }
    s_activeKind = -1;
}

int Font_ActiveSDFKind() {
    return s_activeKind;
}

bool Font_NeedsShadowPass(CFontQF* font, const FontEffectParams* block) {
    if (!font) return false;
    const FontEffectParams& e = block ? *block : font->effects;
    // A shader the script has selected takes precedence, so no shadow pass is asked for while one
    // is set; Font_BeginSDF binds nothing in that case either.
    return !Shader_GetSelected() && font->sdfEnabled && e.enabled && e.dropShadowEnable;
}

void Font_BeginSDF(CFontQF* font, bool shadowPass, const FontEffectParams* block) {
    if (!font) return;
    // 1. The font's texture.
    const int textureId = font->TextureId();
    TextureRecord* record = textureId >= 0 ? GR_Texture_GetForDraw(textureId, false, false, false, false) : nullptr;
    // Returning before s_activeKind is set is harmless to the caller's bracket, because the
    // matching Font_EndSDF then finds no open pass.
    if (!record || record->nativeWidth == 0 || record->nativeHeight == 0) return;
    // 2. Outline fonts render with their own spread.
    if (font->HasGlyphCache() && font->sdfSpread != g_FreeTypeSpread) {
        // The spread is one setting of the library, not of a font, so g_FreeTypeSpread mirrors it
        // to avoid needless calls. When the change is refused the mirror keeps its old value, and
        // the next begin tries again.
        if (FontFT_SetSpread(font->sdfSpread))
            g_FreeTypeSpread = font->sdfSpread;
        else
            g_OutputConsole->Output("Could not set spread value of %d for SDF rendering of font %s\n", font->sdfSpread,
                                    font->name ? font->name : "unknown");
    }
    // 3.-5. The kind of shader.
    const FontEffectParams& e = block ? *block : font->effects;
    if (Shader_GetSelected()) return;
    // Disabled effects give the plain shader even in a shadow pass. A shadow pass with the drop
    // shadow switched off falls back to the effect shader.
    const int kind = !e.enabled ? 0 : (shadowPass && e.dropShadowEnable ? 2 : 1);
    const SDFShader& s = s_shaders[kind];
    // An open pass is left alone; starting over would save the filters this code set itself and
    // lose the caller's.
    if (!s.record || s_activeKind != -1) return;
    // 6. Bound.
    Shader_SetPending(s.record);
    Shader_Apply();
    // 7. Uniforms.
    const float spread = float(font->sdfSpread);
    // With a spread of 8 this is 0.05, so a texture 512 wide gives 25.6 for the first component.
    const float k = 0.4f / spread;
    const float w = float(record->nativeWidth), h = float(record->nativeHeight);
    const float t = 1.0f / (2.0f * spread);
    // Turns a distance from the glyph's edge into a threshold, smaller the farther out it lies.
    // With a spread of 8, distance 0 gives 0.5, 4 gives 0.25, and 8 gives 0, which is clamped to
    // 0.001.
    auto thr = [t](float d) { return std::clamp(1.0f - (d * t + 0.5f), 0.001f, 0.9999f); };
    if (kind <= 1) SetFloats(s.distUV, w * k, h * k, 2);
    if (kind == 1) {
        SetFloats(s.drawGlow, e.glowEnable ? 1.0f : 0.0f);
        // The end comes first because the larger distance has the smaller threshold: thickness 0,
        // start 0, end 4 and spread 8 give 0.25 and 0.5.
        SetFloats(s.glowMinMax, thr(e.thickness + e.glowEnd), thr(e.thickness + e.glowStart), 2);
        SetColour(s.glowCol, e.glowColour, e.glowAlpha);
        SetFloats(s.drawOutline, e.outlineEnable ? 1.0f : 0.0f);
        SetFloats(s.outlineThresh, thr(e.thickness + e.outlineDistance));
        SetColour(s.outlineCol, e.outlineColour, e.outlineAlpha);
        SetFloats(s.coreThresh, thr(e.thickness));
        SetColour(s.coreCol, e.coreColour, e.coreAlpha);
    }
    if (kind == 2) {
        const float half = e.dropShadowSoftness * 0.5f;
        // The softness is split evenly around the thickness: softness 4, thickness 0 and spread 8
        // give 0.375 and 0.625. Only the lower value is clamped; softness 32 takes the upper one
        // to 1.5.
        SetFloats(s.blurMinMax, thr(e.thickness + half), 1.0f - ((e.thickness - half) * t + 0.5f), 2);
        SetColour(s.blurCol, e.dropShadowColour, e.dropShadowAlpha);
    }
    // 8. Linear filtering on the base texture's stage.
    const int stage =
        std::clamp(s.record->handles[kShBaseTexture] >= 0 ? s.record->handles[kShBaseTexture] : 0, 0, kStageCount - 1);
    s_savedStage = stage;
    s_savedFilters[0] = g_RenderStateManager.GetSamplerState(stage, kSsMagFilter);
    s_savedFilters[1] = g_RenderStateManager.GetSamplerState(stage, kSsMinFilter);
    g_RenderStateManager.SetSamplerState(stage, kSsMagFilter, 1);
    g_RenderStateManager.SetSamplerState(stage, kSsMinFilter, 1);
    // 9. Active.
    s_activeKind = kind;
}

void Font_EndSDF() {
    // Without an open pass the saved filters are left over from an earlier one, and writing them
    // would overwrite the current state.
    if (s_activeKind == -1) return;
    g_RenderStateManager.SetSamplerState(s_savedStage, kSsMagFilter, s_savedFilters[0]);
    g_RenderStateManager.SetSamplerState(s_savedStage, kSsMinFilter, s_savedFilters[1]);
    Shader_SetPending(nullptr);
    Shader_Apply();
    s_activeKind = -1;
}

void CFontQF::SetSDFEnabled(bool flag) {
    if (!HasGlyphCache()) return;
    sdfEnabled = flag;
    // Rebuilding is limited to a real change, so setting the same flag again keeps the cached
    // glyphs.
    if (flag != cache.sdf) {
        cache.sdf = flag;
        cache.Rebuild();
    }
}

void CFontQF::SetSDFSpread(int spread) {
    if (!HasGlyphCache()) return;
    sdfSpread = spread;
    if (spread != cache.cellSpread) {
        cache.cellSpread = spread;
        // A cache not in distance-field mode only records the spread; SetSDFEnabled rebuilds it
        // when the mode is switched on.
        if (cache.sdf) cache.Rebuild();
    }
}

void CFontQF::SetEffectParams(ZDObjectBase* s) {
    if (!s) return;
    // A key the struct lacks leaves the current value alone, so a script may pass just the
    // settings it wants to change.
    auto number = [s](const char* key, float* out, float lo, float hi, bool clamp) {
        if (RValue* v = s->FindMember(key)) {
            const float f = float(v->AsReal());
            *out = clamp ? ClampKey(f, lo, hi) : f;
        }
    };
    auto colour = [s](const char* key, const char* alt, std::uint32_t* out) {
        RValue* v = s->FindMember(key);
        if (!v) v = s->FindMember(alt);
        // The step through a signed 64-bit integer gives negative numbers a defined result: -1
        // becomes 0xFFFFFFFF, where a direct conversion from a negative real to unsigned would be
        // undefined.
        if (v) *out = std::uint32_t(std::int64_t(v->AsReal()));
    };
    auto flag = [s](const char* key, bool* out) {
        if (RValue* v = s->FindMember(key)) *out = v->ToBool();
    };
    FontEffectParams& e = effects;
    // A negative thickness is allowed and raises the core threshold, which draws the glyph
    // thinner.
    number("thickness", &e.thickness, -32, 32, true);
    colour("coreColour", "coreColor", &e.coreColour);
    number("coreAlpha", &e.coreAlpha, 0, 1, true);
    flag("glowEnable", &e.glowEnable);
    number("glowStart", &e.glowStart, 0, 64, true);
    number("glowEnd", &e.glowEnd, 0, 64, true);
    colour("glowColour", "glowColor", &e.glowColour);
    number("glowAlpha", &e.glowAlpha, 0, 1, true);
    flag("outlineEnable", &e.outlineEnable);
    number("outlineDistance", &e.outlineDistance, 0, 64, true);
    colour("outlineColour", "outlineColor", &e.outlineColour);
    number("outlineAlpha", &e.outlineAlpha, 0, 1, true);
    flag("dropShadowEnable", &e.dropShadowEnable);
    number("dropShadowSoftness", &e.dropShadowSoftness, 0, 64, true);
    // The offsets may have either sign and any size; with clamp false the two zero limits are not
    // used.
    number("dropShadowOffsetX", &e.dropShadowOffsetX, 0, 0, false);
    number("dropShadowOffsetY", &e.dropShadowOffsetY, 0, 0, false);
    colour("dropShadowColour", "dropShadowColor", &e.dropShadowColour);
    number("dropShadowAlpha", &e.dropShadowAlpha, 0, 1, true);
}

// Builds a new struct on each call, so changing it does not affect the font until it goes through
// SetEffectParams. The keys are the spellings that method looks up first, so the result can be
// passed straight back.
ZDObjectBase* CFontQF::GetEffectParams() const {
    ZDObjectBase* o = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    const FontEffectParams& e = effects;
    o->SetMemberReal("thickness", e.thickness, 0);
    o->SetMemberReal("coreColour", double(e.coreColour), 0);
    o->SetMemberReal("coreAlpha", e.coreAlpha, 0);
    o->SetMemberBool("glowEnable", e.glowEnable, 0);
    o->SetMemberReal("glowStart", e.glowStart, 0);
    o->SetMemberReal("glowEnd", e.glowEnd, 0);
    o->SetMemberReal("glowColour", double(e.glowColour), 0);
    o->SetMemberReal("glowAlpha", e.glowAlpha, 0);
    o->SetMemberBool("outlineEnable", e.outlineEnable, 0);
    o->SetMemberReal("outlineDistance", e.outlineDistance, 0);
    o->SetMemberReal("outlineColour", double(e.outlineColour), 0);
    o->SetMemberReal("outlineAlpha", e.outlineAlpha, 0);
    o->SetMemberBool("dropShadowEnable", e.dropShadowEnable, 0);
    o->SetMemberReal("dropShadowSoftness", e.dropShadowSoftness, 0);
    o->SetMemberReal("dropShadowOffsetX", e.dropShadowOffsetX, 0);
    o->SetMemberReal("dropShadowOffsetY", e.dropShadowOffsetY, 0);
    o->SetMemberReal("dropShadowColour", double(e.dropShadowColour), 0);
    o->SetMemberReal("dropShadowAlpha", e.dropShadowAlpha, 0);
    return o;
}
