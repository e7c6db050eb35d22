// The animated state of one skeleton: its pose, animation state with tracks and mixes, skin,
// custom attachments and bounds, over a skeleton sprite's shared data. An instance whose sprite
// is a skeleton sprite owns one; drawing calls make passing ones.
//
// Frames: an instance's image index is a frame of the animation on track 0, at the sprite's
// playback speed (frames per second) or, for sprites timed per game frame, the game's speed.
// Posing at a new frame advances the animation state by the frame difference, the short way
// round a wrap (an index that went from 29 to 1 on 30 frames moved forward by 2).
#pragma once

#include "Files/Sprite/Skeleton_Sprite.h"

#include <memory>
#include <string>
#include <vector>

class CInstance;
class CSprite;
class CSkeletonSprite;
class CSkeletonSkin;

// A pose as the collision tests take it.
struct SkeletonPoseArgs {
    float frame = 0, x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
};

// The instance whose own skeleton the current sprite draw, pose or box update uses (null
// otherwise), and whether the events of a repeated pose are held back.
extern CInstance* g_SkeletonDrawCurrentInstance;
extern bool g_SkeletonEventsSuppressed;

// Names the instance whose own skeleton state a draw uses, for one scope.
struct SkeletonDrawScope {
    explicit SkeletonDrawScope(CInstance* instance) : saved(g_SkeletonDrawCurrentInstance) {
        g_SkeletonDrawCurrentInstance = instance;
    }
    ~SkeletonDrawScope() { g_SkeletonDrawCurrentInstance = saved; }
    SkeletonDrawScope(const SkeletonDrawScope&) = delete;
    SkeletonDrawScope& operator=(const SkeletonDrawScope&) = delete;
    CInstance* saved;
};

// The game's frame rate as the skeleton queries use it; tests set it.
double Skeleton_GameFps();

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(const CSkeletonSprite* sprite);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void Init(const SkeletonData* data);
    void CopyFrom(const CSkeletonInstance& other);

    // ---- Tracks.
    // Null name: the data's first animation (track 0). False when there is no such animation,
    // or when the new entry mixes in with duration 0 (the frame then restarts at 0).
    bool SetAnimation(const char* name, bool loop, CInstance* instance);
    bool SetTrackAnimation(const char* name, int track, bool loop, CInstance* instance);
    void SetMix(const char* from, const char* to, float duration);
    void ClearTrack(int track, bool mixOut, float duration);
    // Advances and applies the animation to frame; true when the pose was rebuilt. An instance
    // gets its Animation Update event and the animation's events.
    bool UpdatePose(float frame, float xscale, float yscale, float angle, CInstance* instance, const CSprite* sprite);
    bool UpdatePoseForInstance(CInstance* instance);
    void UpdateBounds();
    float GetAnimationFrames(const CSprite* sprite, int track) const;
    float GetTrackFrame(int track) const;
    void SetTrackFrame(int track, float frame);
    bool IsTrackFinished(int track) const;
    bool IsTrackLooping(int track) const;
    std::string GetTrackAnimationName(int track) const;
    float GetAnimationDuration(const char* name) const;
    int GetAnimationLengthFrames(const char* name) const;
    // Frames (at the game speed) at which the event fires in the animation; false after a
    // warning when there are none.
    bool GetEventFrames(const char* animation, const char* event, std::vector<float>& out) const;

    // ---- Skins and attachments.
    void SetSkinObject(CSkeletonSkin* skin);
    void SetSkinByName(const char* name);
    std::string GetSkinName() const;
    // A region attachment of its own drawn from a texture (a runtime error when the name is
    // taken, unless replacing).
    void AddCustomAttachment(const char* name, const char* pageName, int textureId, float width, float height, float u,
                             float v, float u2, float v2, float x, float y, float xscale, float yscale, float rotation,
                             const SkeletonColour& colour, bool replace);
    // The same from a bitmap sprite's frame; false (with the console line) for a sprite without
    // frames.
    bool AddSpriteAttachment(const char* name, const CSprite* sprite, int frame, float x, float y, float xscale,
                             float yscale, float rotation, std::uint32_t colour, float alpha, bool replace);
    bool RemoveCustomAttachment(const char* name);
    bool HasCustomAttachment(const char* name) const;
    bool FindAttachment(const char* slot, const char* name, bool customOnly) const;
    std::string GetSlotAttachmentName(const char* slot) const;
    void SetSlotAttachment(const char* slot, const char* name, bool customOnly);

    // ---- Slot colours.
    std::uint32_t GetSlotColour(const char* slot) const;
    void SetSlotColour(const char* slot, std::uint32_t colour);
    float GetSlotAlpha(const char* slot) const;
    void SetSlotAlpha(const char* slot, float alpha);

    // ---- Bounds and collisions (coordinates of the bounds are relative to the instance).
    bool GetBoundingBox(float out[4], const SkeletonPoseArgs& pose);
    bool GetMinMax(float out[4]);
    int GetBoundsCount();
    bool GetBoundsPolygon(int n, std::string& name, std::vector<float>& vertices);
    bool CollidePoint(const SkeletonPoseArgs& pose, float px, float py);
    bool CollideLine(const SkeletonPoseArgs& pose, float x1, float y1, float x2, float y2);
    bool CollideRectangle(const SkeletonPoseArgs& pose, float x1, float y1, float x2, float y2);
    bool CollideEllipse(const SkeletonPoseArgs& pose, float left, float top, float right, float bottom);
    bool CollideSkeleton(const SkeletonPoseArgs& pose, CSkeletonInstance& other, const SkeletonPoseArgs& otherPose);
    // Against a sprite's mask at a frame, placed by its pose within its box (left, top, right,
    // bottom): a whole point in both boxes that is set in the mask and inside a polygon.
    bool CollideSprite(const SkeletonPoseArgs& pose, const CSprite* other, const float otherBox[4], int otherFrame,
                       const SkeletonPoseArgs& otherPose);
    // Names of the slots whose attachment holds the point (relative to the instance), topmost
    // first.
    std::vector<std::string> SlotsAtPoint(float px, float py) const;

    const CSkeletonSprite* sprite = nullptr;
    float frame = 0;
    int direction = 0;
    float eventFrame = 0;
    bool drawBounds = false, dirty = false;
    float angle = 0;
    std::unique_ptr<SkeletonPose> skeleton;
    SkeletonBounds bounds, rotatedBounds;
    const SkeletonAnimationData* currentAnimation = nullptr;
    std::unique_ptr<SkeletonStateData> stateData;
    std::unique_ptr<SkeletonAnimState> state;
    const SkeletonData* data = nullptr;
    CSkeletonSkin* skinObject = nullptr;

    struct Custom {
        std::string name;
        std::unique_ptr<SkeletonAtlas> atlas;
        std::unique_ptr<SkeletonAttachment> attachment;
        std::unique_ptr<SkeletonPageTexture> page;
        int textureId = -1;
    };
    std::vector<Custom> customs;

    // Gives up the skin object (the skeleton shows no skin until one is set).
    void ReleaseSkinObject();

private:
    float FrameRate(const CSprite* sprite) const;
    float TrackLength(const CSprite* sprite) const;
    const SkeletonAttachment* Lookup(int slot, const char* name, bool customOnly) const;
    void ReplaceAttachmentInSlots(const SkeletonAttachment* from, const SkeletonAttachment* to);
};

// Draw order, colours and attachments of the skeleton from its setup data.
void Skeleton_ResetSlotsToSetup(SkeletonPose& skeleton);

// The script-made skin (Skeleton_Skin.h): its skin, and the references of the skeletons that
// show it, which pin it against collection.
SkeletonSkinData* SkeletonSkin_Data(CSkeletonSkin* skin);
void SkeletonSkin_Retain(CSkeletonSkin* skin);
void SkeletonSkin_Release(CSkeletonSkin* skin);
