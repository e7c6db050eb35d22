// The draw paths of skeleton sprites: whose skeleton state is posed (the drawing instance's own,
// a passing one, or a copy of another instance's), then rendered or outlined.
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Skeleton_Sprite.h"

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Object/Instance.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Draw_Shapes.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {
// Sets the animation and skin a draw asks for (null: the first animation, the default skin);
// whether the animation changed.
bool Choose(CSkeletonInstance& s, const char* animation, const char* skin) {
    // The pointers are compared because SetAnimation's own result tells whether track 0 began a
    // mix, not whether the animation differs.
    const SkeletonAnimationData* before = s.currentAnimation;
    // A null name sets the first animation anew on every call, which restarts track 0; a named one
    // is set only when the track plays something else, so a running track goes on.
    if (!animation)
        s.SetAnimation(nullptr, true, nullptr);
    else if (s.GetTrackAnimationName(0) != animation)
        s.SetAnimation(animation, true, nullptr);
    // SetSkinByName drops a skin object and can put the slots back to the setup pose, so a named
    // skin already in use is left untouched.
    if (!skin)
        s.SetSkinByName(nullptr);
    else if (s.GetSkinName() != skin)
        s.SetSkinByName(skin);
    return s.currentAnimation != before;
}
} // namespace

// One outline line: the plain line of the shapes, or, while a shader is set, a line of the
// textured vertices a shader reads, on the white texture, in the draw colour.
void Skeleton_DrawLine(float x1, float y1, float x2, float y2) {
    if (!Shader_GetSelected()) return Draw_Line(x1, y1, x2, y2);
    TextureRecord* white = GR_Texture_GetForDraw(g_GRFallbackTexture, false, false, false, false);
    if (!white || !white->native) return;
    auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimLineList, white->native, sizeof(Vertex24), 2));
    if (!v) return;
    const std::uint32_t colour = Draw_GetColour();
    const float depth = Draw_GetCurrentDepth();
    v[0] = {0, 0, colour, x1, y1, depth};
    v[1] = {0, 0, colour, x2, y2, depth};
}

// The position is added here because UpdatePose keeps the skeleton at the origin, which leaves its
// bounds relative to that point.
void SkeletonBounds_Draw(const SkeletonBounds& b, float x, float y) {
    Skeleton_DrawLine(x + b.minX, y + b.minY, x + b.minX, y + b.maxY);
    Skeleton_DrawLine(x + b.minX, y + b.maxY, x + b.maxX, y + b.maxY);
    Skeleton_DrawLine(x + b.maxX, y + b.maxY, x + b.maxX, y + b.minY);
    Skeleton_DrawLine(x + b.maxX, y + b.minY, x + b.minX, y + b.minY);
    for (const std::vector<float>& p : b.polygons) {
        const std::size_t n = p.size() / 2;
        for (std::size_t j = 0; j < n; ++j) {
            // The last corner joins the first: 8 floats make n = 4, and j = 3 gives k = 0.
            const std::size_t k = (j + 1) % n;
            Skeleton_DrawLine(x + p[j * 2], y + p[j * 2 + 1], x + p[k * 2], y + p[k * 2 + 1]);
        }
    }
}

void CSkeletonSprite::DrawFrame(float frame, float x, float y, float xs, float ys, float angle, std::uint32_t colour,
                                float alpha, const CSprite* sprite) const {
    CInstance* self = g_SkeletonDrawCurrentInstance;
    CSkeletonInstance* own = self ? self->GetSkeletonAnimation() : nullptr;
    // A state built for another sprite holds another skeleton's pose, so the sprite is then drawn
    // through a passing state.
    if (!own || own->sprite != this) {
        DrawAnimation(nullptr, nullptr, frame, x, y, xs, ys, angle, colour, alpha, nullptr, sprite);
        return;
    }
    Skeleton_SetYDown(true);
    // Handing over self makes UpdatePose run the instance's animation update event, even when
    // frame, scale and angle are unchanged.
    own->UpdatePose(frame, xs, ys, angle, self, sprite);
    if (own->skeleton) DrawSkeleton(*own->skeleton, x, y, colour, alpha, angle);
    if (own->drawBounds) SkeletonBounds_Draw(own->rotatedBounds, x, y);
}

void CSkeletonSprite::DrawAnimation(const char* animation, const char* skin, float frame, float x, float y, float xs,
                                    float ys, float angle, std::uint32_t colour, float alpha, CInstance* instance,
                                    const CSprite* sprite) const {
    if (!data) return;
    Skeleton_SetYDown(true);
    CSkeletonInstance* s = instance ? instance->GetSkeletonAnimation() : nullptr;
    std::unique_ptr<CSkeletonInstance> passing;
    // An instance's own state is posed in place, so the animation, skin and frame chosen here stay
    // with it after the draw; a passing state ends with this call.
    if (!s || s->sprite != this) {
        passing = std::make_unique<CSkeletonInstance>(this);
        s = passing.get();
    }
    // A switch that begins a mix leaves dirty alone in SetTrackAnimation; unless it is set here,
    // an unchanged frame, scale and angle would skip the pose.
    if (Choose(*s, animation, skin)) s->dirty = true;
    s->UpdatePose(frame, xs, ys, angle, nullptr, sprite);
    if (s->skeleton) DrawSkeleton(*s->skeleton, x, y, colour, alpha, angle);
}

void CSkeletonSprite::DrawAnimationTime(const char* animation, const char* skin, float seconds, float x, float y,
                                        float xs, float ys, float angle, std::uint32_t colour, float alpha) const {
    if (!data) return;
    Skeleton_SetYDown(true);
    CSkeletonInstance s(this);
    s.SetAnimation(animation, true, nullptr);
    const char* wanted = skin ? skin : (data->DefaultSkin() ? data->DefaultSkin()->name.c_str() : nullptr);
    if (wanted && s.GetSkinName() != wanted) s.SetSkinByName(wanted);
    // time x game speed, rounded; a skeleton without animations has no time to speak of.
    const float frame = std::isfinite(seconds) ? std::floor(seconds * float(Skeleton_GameFps()) + 0.5f) : 0;
    s.UpdatePose(frame, xs, ys, angle, nullptr, nullptr);
    if (s.skeleton) DrawSkeleton(*s.skeleton, x, y, colour, alpha, angle);
}

void CSkeletonSprite::DrawCollision(const char* animation, float frame, float x, float y, float xs, float ys,
                                    float angle, const CSprite* sprite) const {
    if (!data) return;
    Skeleton_SetYDown(true);
    CSkeletonInstance s(this);
    if (animation) s.SetAnimation(animation, true, nullptr);
    s.UpdatePose(frame, xs, ys, angle, nullptr, sprite);
    SkeletonBounds_Draw(s.rotatedBounds, x, y);
}

void CSkeletonSprite::DrawInstance(const CSkeletonInstance& source, const char* animation, const char* skin,
                                   float frame, float x, float y, float xs, float ys, float angle, std::uint32_t colour,
                                   float alpha) const {
    if (!data) return;
    Skeleton_SetYDown(true);
    // Built without a sprite because CopyFrom runs Init itself; a sprite given here would have the
    // pose built twice.
    CSkeletonInstance copy(nullptr);
    copy.CopyFrom(source);
    if (animation) copy.SetAnimation(animation, true, nullptr);
    // Dropping the shared skin object also clears the skin, so an object that happens to bear the
    // wanted name is still replaced by the sprite's own skin.
    copy.ReleaseSkinObject();
    const char* wanted = skin ? skin : (data->DefaultSkin() ? data->DefaultSkin()->name.c_str() : nullptr);
    if (wanted && copy.GetSkinName() != wanted) copy.SetSkinByName(wanted);
    copy.UpdatePose(frame, xs, ys, angle, nullptr, nullptr);
    // This comes after the pose, since the skin change and the applied tracks can alter the slots.
    // The custom-only lookup carries over the source's empty slots and custom attachments; a name
    // that no custom bears leaves the slot as the new skin and animation set it.
    if (source.skeleton && copy.skeleton)
        for (const SkeletonSlot& slot : source.skeleton->slots) {
            const char* slotName = slot.data->name.c_str();
            if (slot.attachment)
                copy.SetSlotAttachment(slotName, slot.attachment->name.c_str(), true);
            else
                copy.SetSlotAttachment(slotName, nullptr, true);
        }
    if (copy.skeleton) DrawSkeleton(*copy.skeleton, x, y, colour, alpha, angle);
}
