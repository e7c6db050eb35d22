// Fuzz target of skeleton texts: the bytes up to the first zero byte are read as atlas text and
// the rest as skeleton JSON over that atlas (or over none when the atlas does not read); a
// skeleton that reads is posed in its setup pose and through every animation, mixed from the
// one before, in a few steps, with its world vertices and bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Sprite/Skeleton_Runtime.h"

namespace {
void Ignore(SkeletonAnimState*, int, SkeletonTrackEntry*, const SkeletonEvent*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(text, 0, size);
    const std::size_t atlasLength = zero ? std::size_t(static_cast<const char*>(zero) - text) : 0;
    const std::size_t jsonStart = zero ? atlasLength + 1 : 0;
    SkeletonAtlas atlas;
    std::string error;
    const bool haveAtlas = Skeleton_ReadAtlas(text, atlasLength, atlas, error);
    std::unique_ptr<SkeletonData> skeleton(
        Skeleton_ReadJson(text + jsonStart, size - jsonStart, haveAtlas ? &atlas : nullptr, error));
    if (!skeleton) return 0;
    Skeleton_SetYDown(size % 2 == 0);
    SkeletonPose pose(skeleton.get());
    SkeletonStateData stateData(skeleton.get());
    stateData.defaultMix = 0.1f;
    SkeletonAnimState state(&stateData);
    state.listener = Ignore;
    SkeletonBounds bounds;
    std::vector<float> vertices;
    auto poseOnce = [&]() {
        state.Apply(pose);
        pose.UpdateWorldTransform();
        bounds.Update(pose);
        bounds.ContainsPoint(1, 1);
        bounds.IntersectsSegment(-5, -5, 5, 5);
        for (const SkeletonSlot& slot : pose.slots) {
            const SkeletonAttachment* a = slot.attachment;
            if (!a) continue;
            vertices.resize(std::max(8, a->vertexCount * 2));
            if (a->kind == kAttachmentRegion)
                pose.RegionWorldVertices(slot, *a, vertices.data());
            else
                pose.VertexWorldVertices(slot, *a, vertices.data());
        }
    };
    poseOnce();
    for (const SkeletonAnimationData& anim : skeleton->animations) {
        state.SetAnimation(0, &anim, true);
        state.SetAnimation(1, &anim, false);
        for (int step = 0; step < 3; ++step) {
            state.Update(anim.duration / 2 + 0.05f);
            poseOnce();
        }
    }
    for (const SkeletonSkinData& skin : skeleton->skins) {
        pose.skin = &skin;
        pose.SetSlotsToSetupPose();
        poseOnce();
    }
    return 0;
}
