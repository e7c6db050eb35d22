// Skeleton sprites: loading their texts, the textures of their atlas pages, and the render loop
// with its blending switches.
#include "Files/Sprite/Skeleton_Sprite.h"

#include "Files/Sprite/Skeleton_Clipping.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Shader/Shader_Records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace {
// Loads skeletons and turns a posed one into batched triangles. Loading reads the atlas first,
// hangs a texture record on each page, then reads the JSON against that atlas, so regions reach
// their texture through their page's rendererObject. Drawing walks the slots in draw order,
// choosing blend, colour and tint per slot, then clips, rotates and emits vertices. The blend
// switches, scratch vertices and tint cache are shared by all sprites, while the clipper belongs
// to one sprite and must be emptied after each draw.
bool g_skeletonBlendModes = false, g_skeletonBlendOverride = true;
int g_skeletonErrors = 0;
char g_skeletonLastError[512] = "";
// The scramble key's first value; the builder writes skeleton texts with the same.
constexpr std::uint32_t kSkeletonScrambleSeed = 0x5B;
// World vertices of the slot being drawn, grown by powers of two and never shrunk.
std::vector<float> g_skeletonScratch;
} // namespace

void Skeleton_SetBlendModes(bool on) {
    g_skeletonBlendModes = on;
}
bool Skeleton_BlendModes() {
    return g_skeletonBlendModes;
}
void Skeleton_SetBlendOverride(bool on) {
    g_skeletonBlendOverride = on;
}
bool Skeleton_BlendOverride() {
    return g_skeletonBlendOverride;
}

int Skeleton_ErrorCount() {
    return g_skeletonErrors;
}
const char* Skeleton_LastError() {
    return g_skeletonLastError;
}

// Counts the failure even when the text is cut: snprintf ends the stored message within its 512
// bytes. That text stays readable through Skeleton_LastError until the next failure replaces it.
void Skeleton_NoteError(const char* spriteName, const char* message) {
    ++g_skeletonErrors;
    std::snprintf(g_skeletonLastError, sizeof g_skeletonLastError, "Spine Error Detected: %s - %s\n",
                  spriteName ? spriteName : "", message ? message : "");
    const std::string bang(77, '!');
    g_OutputConsole->Output("%s\n%s\n", bang.c_str(), bang.c_str());
    g_OutputConsole->Output("%s", g_skeletonLastError);
    g_OutputConsole->Output("%s\n%s\n", bang.c_str(), bang.c_str());
}

// Subtracts a running key that depends only on the position, never on the text. It starts at 0x5B
// (91), then 91 * 92 = 8372, so the first two bytes lose 0x5B and 0xB4. Unsigned wrap-around is
// part of the sequence, so the key must stay 32 bits wide, and Skeleton_Scramble must step it
// identically.
void Skeleton_Descramble(std::uint8_t* text, std::uint32_t length) {
    std::uint32_t key = kSkeletonScrambleSeed;
    for (std::uint32_t i = 0; i < length; ++i) {
        text[i] = std::uint8_t(text[i] - (key & 0xFF));
        key = key * (key + 1);
    }
}

void Skeleton_Scramble(std::uint8_t* text, std::uint32_t length) {
    std::uint32_t key = kSkeletonScrambleSeed;
    for (std::uint32_t i = 0; i < length; ++i) {
        text[i] = std::uint8_t(text[i] + (key & 0xFF));
        key = key * (key + 1);
    }
}

// A page entry wins over the record's own texture and is read at each call, so a change of the
// entry's texture shows at the next draw.
int SkeletonPageTexture::TextureToDraw() const {
    return entry ? entry->texture : textureId;
}

CSkeletonSprite::CSkeletonSprite() = default;

// Records made from a page table keep textureId at -1, so only textures bound through
// SetPageTexture as owned are freed here.
CSkeletonSprite::~CSkeletonSprite() {
    data.reset();
    for (const auto& page : pageTextures_)
        if (page && page->textureId != -1 && !page->borrowed) GR_Texture_Free(page->textureId);
}

bool CSkeletonSprite::LoadFromTexts(const char* atlasText, std::size_t atlasLength, const char* jsonText,
                                    std::size_t jsonLength, const SkeletonPageTable* pages) {
    // The old skeleton goes first because it was read against the atlas that is about to be
    // refilled.
    data.reset();
    pageTextures_.clear();
    if (!Skeleton_ReadAtlas(atlasText, atlasLength, atlas, error_)) return false;
    pageTextures_.resize(atlas.pages.size());
    const std::size_t tableCount = pages ? pages->entries.size() : 0;
    // An empty table skips the loop altogether, which also keeps tableCount - 1 from wrapping.
    // With 2 entries and 3 pages, page 2 takes entry 1.
    for (std::size_t i = 0; i < atlas.pages.size() && tableCount; ++i) {
        // A page past the table's last one draws from the last entry again.
        const std::size_t at = std::min(i, tableCount - 1);
        auto record = std::make_unique<SkeletonPageTexture>();
        record->entry = pages->entries[at];
        atlas.pages[i].width = pages->widths[at];
        atlas.pages[i].height = pages->heights[at];
        // The atlas holds a bare pointer while pageTextures_ owns the record; moving the
        // unique_ptr leaves the record at the same address.
        atlas.pages[i].rendererObject = record.get();
        pageTextures_[i] = std::move(record);
    }
    data.reset(Skeleton_ReadJson(jsonText, jsonLength, &atlas, error_));
    return data != nullptr;
}

// Works in place, so the buffer must be writable and passed only once: a second pass would
// subtract the key again. The key restarts for each text, hence the two separate calls.
bool CSkeletonSprite::LoadFromChunk(std::uint8_t* texts, std::uint32_t jsonLength, std::uint32_t atlasLength,
                                    const SkeletonPageTable& pages) {
    Skeleton_Descramble(texts, jsonLength);
    Skeleton_Descramble(texts + jsonLength, atlasLength);
    // The JSON text may carry its terminating zero within its length.
    std::uint32_t json = jsonLength;
    while (json && texts[json - 1] == 0) --json;
    // The atlas starts after the full jsonLength, not after the trimmed length.
    return LoadFromTexts(reinterpret_cast<const char*>(texts) + jsonLength, atlasLength,
                         reinterpret_cast<const char*>(texts), json, &pages);
}

int CSkeletonSprite::GetAtlasPageTexture(int n) const {
    if (atlas.pages.empty()) return -1;
    if (n < 0 || std::size_t(n) >= atlas.pages.size()) n = 0;
    const auto* record = static_cast<const SkeletonPageTexture*>(atlas.pages[n].rendererObject);
    return record ? record->TextureToDraw() : -1;
}

void CSkeletonSprite::SetPageTexture(int n, int textureId, bool borrowed) {
    if (n < 0 || std::size_t(n) >= atlas.pages.size()) return;
    auto record = std::make_unique<SkeletonPageTexture>();
    record->textureId = textureId, record->borrowed = borrowed;
    // The page is pointed at the new record before the old one is destroyed below, so it never
    // refers to a dead record.
    atlas.pages[n].rendererObject = record.get();
    if (pageTextures_[n] && pageTextures_[n]->textureId != -1 && !pageTextures_[n]->borrowed)
        GR_Texture_Free(pageTextures_[n]->textureId);
    pageTextures_[n] = std::move(record);
}

std::vector<std::string> CSkeletonSprite::GetSlotAttachmentNames(const char* slotName) const {
    // The set both sorts the names and drops those that several skins share. An unknown slot or an
    // unloaded skeleton gives an empty list.
    std::set<std::string> names;
    const int slot = data && slotName ? data->FindSlot(slotName) : -1;
    if (slot >= 0)
        for (const SkeletonSkinData& skin : data->skins)
            for (const SkeletonSkinEntry& e : skin.entries)
                if (e.slot == slot) names.insert(e.name);
    return {names.begin(), names.end()};
}

namespace {

// Blend factors per slot blend mode, without and with premultiplied alpha.
void SlotBlend(int mode, bool pma, std::uint32_t& src, std::uint32_t& dst) {
    // Premultiplied alpha changes only the source factor, and only for the normal and additive
    // modes.
    switch (mode) {
        case kSkeletonBlendNormal:
            src = pma ? 2 : 5, dst = 6;
            return;
        case kSkeletonBlendAdditive:
            src = pma ? 2 : 5, dst = 2;
            return;
        case kSkeletonBlendMultiply:
            src = 9, dst = 6;
            return;
        case kSkeletonBlendScreen:
            src = 2, dst = 4;
            return;
        default:
            src = 5, dst = 6;
            return;
    }
}

// Colour and alpha get the same pair. These are the four states DrawSkeleton saves and puts back.
void SetBlend(std::uint32_t src, std::uint32_t dst) {
    g_RenderStateManager.SetRenderState(kRsSrcBlend, src);
    g_RenderStateManager.SetRenderState(kRsDestBlend, dst);
    g_RenderStateManager.SetRenderState(kRsSrcBlendAlpha, src);
    g_RenderStateManager.SetRenderState(kRsDestBlendAlpha, dst);
}

// The fraction is cut, not rounded: 0.5 gives 127.
std::uint32_t Channel(float v) {
    // Colours past 0..1 (curves overshoot) are held at the ends rather than wrapped.
    return std::uint32_t(std::clamp(v, 0.0f, 1.0f) * 255);
}

// A request for 20 floats grows the buffer through 8 and 16 to 32. Growing discards the contents
// and may move them, so a pointer from an earlier call must not be used afterwards.
float* Scratch(std::size_t floats) {
    if (g_skeletonScratch.size() < floats) {
        std::size_t n = 8;
        while (n < floats) n *= 2;
        g_skeletonScratch.assign(n, 0);
    }
    return g_skeletonScratch.data();
}

// Two triangles over the four corners, sharing corners 0 and 2.
const std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Tint black: a user shader that declares the uniform gets each slot's dark colour (times the
// draw colour, with the draw alpha). The shader last seen, its uniform and the value last set.
const CShader* g_tintShader = nullptr;
int g_tintUniform = -1;
float g_tintValue[4] = {};

} // namespace

void CSkeletonSprite::DrawSkeleton(const SkeletonPose& pose, float x, float y, std::uint32_t colour, float alpha,
                                   float angle) const {
    const bool modes = g_skeletonBlendModes, override = g_skeletonBlendOverride;
    std::uint32_t saved[4] = {};
    bool managed = false;
    if (modes || override) {
        const int ids[4] = {kRsSrcBlend, kRsDestBlend, kRsSrcBlendAlpha, kRsDestBlendAlpha};
        for (int i = 0; i < 4; ++i) saved[i] = g_RenderStateManager.GetRenderState(ids[i]);
        // Without per-slot modes, blending is touched only if the game has the plain 5, 6 pair
        // set; any other blend it chose is left alone.
        managed = modes || (saved[0] == 5 && saved[1] == 6 && saved[2] == 5 && saved[3] == 6);
    }
    const float dr = float(colour & 0xFF) / 255, dg = float((colour >> 8) & 0xFF) / 255,
                db = float((colour >> 16) & 0xFF) / 255;
    // The angle is negated: at 90 degrees cs is about 0 and sn is -1, so the point (10, 0) lands
    // at (x, y - 10).
    const double theta = -double(angle) * 3.1415927410125732 / 180;
    const float cs = float(std::cos(theta)), sn = float(std::sin(theta));
    const float depth = Draw_GetCurrentDepth();
    // False matches the plain pair that the override requires at the start, so the first slot
    // without premultiplied alpha needs no state change.
    bool lastPma = false, overrideChanged = false;
    static std::vector<float> clipped;
    bool shaderChanged = false;
    // The uniform is looked up only when the selected shader differs from the last one seen. The
    // flag then forces an upload even if the value equals the cached one.
    if (const CShader* current = Shader_GetSelected(); current != g_tintShader) {
        g_tintShader = current, shaderChanged = true;
        g_tintUniform = current ? Shader_GetUniformIndex(current, "qf_SpineTintBlackColour") : -1;
    }
    for (int index : pose.drawOrder) {
        const SkeletonSlot& slot = pose.slots[index];
        const SkeletonAttachment* a = slot.attachment;
        if (!a) {
            // An empty slot can still be the one that ends a clip, so the clipper hears of it
            // before the slot is skipped.
            if (clipper_) clipper_->End(index);
            continue;
        }
        // Every attachment sets the blend and the tint-black value of its slot; only regions and
        // meshes are drawn, in their own colour, the rest count as white and not premultiplied.
        const bool drawn = a->kind == kAttachmentRegion || a->kind == kAttachmentMesh;
        const bool pma = drawn && a->region && a->region->pageRef && a->region->pageRef->premultiplied;
        const SkeletonColour own = drawn ? a->colour : SkeletonColour{1, 1, 1, 1};
        float r = pose.colour.r * slot.colour.r * own.r * dr;
        float g = pose.colour.g * slot.colour.g * own.g * dg;
        float b = pose.colour.b * slot.colour.b * own.b * db;
        const float al = pose.colour.a * slot.colour.a * own.a * alpha;
        bool multiply = false;
        if (modes) {
            std::uint32_t src = 5, dst = 6;
            SlotBlend(slot.data->blend, pma, src, dst);
            SetBlend(src, dst);
            multiply = pma;
        } else if (managed && override) {
            // State is set only where premultiplication changes from one slot to the next.
            if (pma != lastPma) {
                SetBlend(pma ? 2 : 5, 6);
                lastPma = pma, overrideChanged = true;
            }
            multiply = pma;
        }
        // Premultiplied texels already carry their alpha, so the tint must carry it too: red 1 at
        // alpha 0.5 is packed as 127.
        if (multiply) r *= al, g *= al, b *= al;
        const std::uint32_t packed = Channel(r) | Channel(g) << 8 | Channel(b) << 16 | Channel(al) << 24;
        if (g_tintShader && g_tintUniform != -1) {
            const SkeletonColour dark = slot.data->hasDark ? slot.dark : SkeletonColour{0, 0, 0, 0};
            const float value[4] = {dr * dark.r, dg * dark.g, db * dark.b, alpha};
            if (shaderChanged || std::memcmp(value, g_tintValue, sizeof value) != 0) {
                // What is batched was drawn with the value before.
                VertexBuilder_Flush();
                std::memcpy(g_tintValue, value, sizeof value);
                Shader_SetUniformFArray(g_tintUniform, 4, value);
                shaderChanged = false;
            }
        }
        if (a->kind == kAttachmentClipping) {
            if (!clipper_) clipper_ = std::make_unique<SkeletonClipper>();
            // Leaves before clipEnd exists, so the clip isn't ended by the slot that starts it.
            clipper_->Start(pose, slot, *a);
            continue;
        }
        // Every other slot, drawn or not, may be the end of a clip.
        struct ClipEnd {
            SkeletonClipper* c;
            int slot;
            // Runs at whichever exit the iteration takes, including the continues below, and after
            // the slot's triangles are made, so the end slot is itself still clipped.
            ~ClipEnd() {
                if (c) c->End(slot);
            }
        } clipEnd{clipper_.get(), index};
        if (!drawn) continue;

        const float* uvs;
        const std::uint16_t* indices;
        int indexCount;
        float* world;
        if (a->kind == kAttachmentRegion) {
            world = Scratch(8);
            pose.RegionWorldVertices(slot, *a, world);
            uvs = a->uvs, indices = kQuadIndices, indexCount = 6;
        } else {
            // Two floats, x and y, for each vertex.
            world = Scratch(std::size_t(a->vertexCount) * 2);
            pose.VertexWorldVertices(slot, *a, world);
            uvs = a->meshUvs.data(), indices = a->triangles.data(), indexCount = int(a->triangles.size());
        }
        const auto* page = a->region && a->region->pageRef
                               ? static_cast<const SkeletonPageTexture*>(a->region->pageRef->rendererObject)
                               : nullptr;
        TextureRecord* texture =
            page ? GR_Texture_GetForDraw(page->TextureToDraw(), false, false, false, true) : nullptr;
        if (!texture || !texture->native || indexCount == 0) continue;
        const bool clipping = clipper_ && clipper_->Clipping();
        if (clipping) {
            clipper_->Clip(world, uvs, indices, indexCount, clipped);
            // The clipper's output is a plain list of x, y, u, v without indices: 24 floats are 6
            // vertices, or two triangles. From here indexCount counts those vertices.
            indexCount = int(clipped.size() / 4);
            if (indexCount == 0) continue;
        }
        // One vertex is written per index, so shared corners are repeated and a region takes 6.
        auto* v = static_cast<Vertex24*>(
            VertexBuilder_AllocVertices(kPrimTriangleList, texture->native, sizeof(Vertex24), indexCount));
        if (!v) continue;
        for (int k = 0; k < indexCount; ++k) {
            float X, Y;
            if (clipping) {
                const float* c = &clipped[std::size_t(k) * 4];
                X = c[0], Y = c[1], v[k].u = c[2], v[k].v = c[3];
            } else {
                const int i = indices[k];
                X = world[i * 2], Y = world[i * 2 + 1], v[k].u = uvs[i * 2], v[k].v = uvs[i * 2 + 1];
            }
            // Rotates about the skeleton's origin first, then moves to the draw position.
            v[k].x = x + X * cs - Y * sn;
            v[k].y = y + X * sn + Y * cs;
            v[k].z = depth;
            v[k].colour = packed;
        }
    }
    // The clipper outlives this call, so a clip whose end slot never came would otherwise cut the
    // next draw.
    if (clipper_) clipper_->EndAll();
    // If the override ended on a slot without premultiplied alpha, the plain pair is already back
    // and equals the saved states.
    if (modes || (overrideChanged && lastPma)) {
        g_RenderStateManager.SetRenderState(kRsSrcBlend, saved[0]);
        g_RenderStateManager.SetRenderState(kRsDestBlend, saved[1]);
        g_RenderStateManager.SetRenderState(kRsSrcBlendAlpha, saved[2]);
        g_RenderStateManager.SetRenderState(kRsDestBlendAlpha, saved[3]);
    }
}
