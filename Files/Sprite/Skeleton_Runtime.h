// The skeleton layer's live objects over one SkeletonData: a posed skeleton (bones with their
// local pose and world transform, slots with colour and attachment, skin, draw order), the
// bounding polygons of a pose, and the animation state that plays animations on tracks, mixes
// between them and reports their events.
//
// Mixing: each track is applied in order over the pose the tracks below it left. On track 0 a
// property that some timeline of the track keys starts from its setup value; on higher tracks
// from what is below. An entry mixing in from another one weighs the other's values by
// 1 - mix and its own by mix (mix = mix time / mix duration, capped at 1), each added as its
// difference from that start; rotations take the short way round. Attachment and draw-order keys
// are taken from whichever side weighs at least one half. Events fire for the entry that plays,
// not for those it mixes from.
#pragma once

#include "Files/Sprite/Skeleton_Data.h"

#include <map>
#include <utility>

// Y-down: world y grows downwards (screen space). The draw paths turn it on before they pose;
// nothing turns it off. Poses made before take the data's y-up space.
void Skeleton_SetYDown(bool on);
bool Skeleton_YDown();

struct SkeletonBone {
    const SkeletonBoneData* data = nullptr;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    // The local transform the world one was last made from, when a constraint made it otherwise
    // than from the pose above (applied set); else the pose's own.
    bool applied = false;
    float ax = 0, ay = 0, arotation = 0, ascaleX = 1, ascaleY = 1, ashearX = 0, ashearY = 0;
    float AppliedRotation() const { return applied ? arotation : rotation; }
    void SetToSetupPose();
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
    // A world point in this bone's space (the space its children's x, y are in).
    void WorldToLocal(float wx, float wy, float& lx, float& ly) const;
};

struct SkeletonSlot {
    const SkeletonSlotData* data = nullptr;
    SkeletonColour colour, dark;
    const SkeletonAttachment* attachment = nullptr;
    // Offsets an animation adds to the vertices of deformOf (see the deform timeline).
    const SkeletonAttachment* deformOf = nullptr;
    std::vector<float> deform;
};

// What animations change of a constraint; the rest is the data's.
struct SkeletonIkState {
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false;
    void SetToSetup(const SkeletonIkData& d) {
        mix = d.mix, softness = d.softness, bendDirection = d.bendDirection, compress = d.compress, stretch = d.stretch;
    }
};
struct SkeletonTransformState {
    float mix[6] = {1, 1, 1, 1, 1, 1}; // rotate, x, y, scale x, scale y, shear y
    void SetToSetup(const SkeletonTransformData& d) {
        const float m[6] = {d.mixRotate, d.mixX, d.mixY, d.mixScaleX, d.mixScaleY, d.mixShearY};
        for (int i = 0; i < 6; ++i) mix[i] = m[i];
    }
};

struct SkeletonPathState {
    float position = 0, spacing = 0;
    float mix[3] = {1, 1, 1}; // rotate, x, y
    void SetToSetup(const SkeletonPathData& d) {
        position = d.position, spacing = d.spacing, mix[0] = d.mixRotate, mix[1] = d.mixX, mix[2] = d.mixY;
    }
};

class SkeletonPose {
public:
    explicit SkeletonPose(const SkeletonData* data);

    const SkeletonData* data;
    std::vector<SkeletonBone> bones;
    std::vector<SkeletonSlot> slots;
    std::vector<int> drawOrder; // slot indices, back to front
    std::vector<SkeletonIkState> iks;
    std::vector<SkeletonTransformState> transforms;
    std::vector<SkeletonPathState> paths;
    const SkeletonSkinData* skin = nullptr;
    SkeletonColour colour;
    float x = 0, y = 0, scaleX = 1, scaleY = 1;

    // Bones and constraints.
    void SetBonesToSetupPose();
    // Draw order, colours and attachments from the setup data (attachments through GetAttachment).
    void SetSlotsToSetupPose();
    void UpdateWorldTransform();
    // The skin's attachment for (slot, name), else the default skin's; none for a missing one.
    const SkeletonAttachment* GetAttachment(int slot, const std::string& name) const;
    int FindBone(const std::string& name) const { return data->FindBone(name); }
    int FindSlot(const std::string& name) const { return data->FindSlot(name); }

    // World vertices: 4 x, y pairs of a region (corner order of its offsets), or the
    // attachment's vertexCount pairs of a mesh, bounding box, clipping polygon or path.
    void RegionWorldVertices(const SkeletonSlot& slot, const SkeletonAttachment& a, float* out) const;
    void VertexWorldVertices(const SkeletonSlot& slot, const SkeletonAttachment& a, float* out) const;

private:
    // World transforms with inherit modes and constraints (Skeleton_Constraints.cpp).
    struct Frame {
        float a, b, c, d, x, y;
    };
    Frame ParentFrame(int bone) const;
    void UpdateBone(int bone, float x, float y, float rotation, float scaleX, float scaleY, float shearX, float shearY);
    void UpdateBoneFromItsPose(int bone);
    void UpdateAppliedTransform(int bone);
    void UpdateWorldTransformConstrained();
    void ApplyIk(const SkeletonIkData& ik, const SkeletonIkState& state);
    void ApplyIkOne(int bone, float targetX, float targetY, bool compress, bool stretch, bool uniform, float alpha);
    void ApplyIkTwo(int parent, int child, float targetX, float targetY, int bendDirection, bool stretch,
                    float softness, float alpha);
    void ApplyTransform(const SkeletonTransformData& t, const SkeletonTransformState& state);
    void ApplyPath(const SkeletonPathData& p, const SkeletonPathState& state); // Skeleton_Path.cpp
    std::vector<char> moved_; // bones a constraint moved, and their children after them
    // Scratch of the path constraints: the path's world vertices, its length at the end of each
    // measured stretch, the spaces between the bones, the bones' world lengths and the places on
    // the path (x, y, direction in radians each).
    std::vector<float> pathWorld_, pathSteps_, pathSpaces_, pathLengths_, pathPlaces_;
};

// Bounding polygons of the bounding-box attachments the slots show, in slot order, with the box
// round all of them.
struct SkeletonBounds {
    std::vector<const SkeletonAttachment*> boxes;
    std::vector<std::vector<float>> polygons; // x, y pairs
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    void Update(const SkeletonPose& pose);
    // Recomputes the box from the polygons (zero without vertices).
    void UpdateBox();
    // The bounding box whose polygon holds the point (even-odd), or whose edges the segment
    // crosses or touches; none otherwise.
    const SkeletonAttachment* ContainsPoint(float px, float py) const;
    const SkeletonAttachment* IntersectsSegment(float x1, float y1, float x2, float y2) const;
};

// ---- Animation state.

constexpr int kSkeletonEventFired = 5; // the listener's kind for an animation's event

struct SkeletonTrackEntry {
    const SkeletonAnimationData* animation = nullptr;
    int trackIndex = 0;
    bool loop = false;
    float trackTime = 0, timeScale = 1, mixTime = 0, mixDuration = 0;
    float lastTime = -1;                      // track time of the last apply, for events
    SkeletonTrackEntry* mixingFrom = nullptr; // owned
    ~SkeletonTrackEntry() { delete mixingFrom; }
    // The animation's time: track time wrapped for a looping entry, else held at the end.
    float AnimationTime() const;
};

// Mix durations between animations, by animation index.
struct SkeletonStateData {
    explicit SkeletonStateData(const SkeletonData* d) : data(d) {}
    const SkeletonData* data;
    float defaultMix = 0;
    std::map<std::pair<const SkeletonAnimationData*, const SkeletonAnimationData*>, float> mixes;
    float GetMix(const SkeletonAnimationData* from, const SkeletonAnimationData* to) const;
    // False when either name is not an animation of the data.
    bool SetMix(const std::string& from, const std::string& to, float duration);
};

class SkeletonAnimState {
public:
    using Listener = void (*)(SkeletonAnimState* state, int kind, SkeletonTrackEntry* entry,
                              const SkeletonEvent* event);

    explicit SkeletonAnimState(const SkeletonStateData* data) : stateData(data) {}
    ~SkeletonAnimState();
    SkeletonAnimState(const SkeletonAnimState&) = delete;
    SkeletonAnimState& operator=(const SkeletonAnimState&) = delete;

    const SkeletonStateData* stateData;
    std::vector<SkeletonTrackEntry*> tracks; // owned; null for an empty track
    Listener listener = nullptr;
    void* rendererObject = nullptr;

    // The animation that plays nothing: mixing to it fades what played back to the setup pose.
    static const SkeletonAnimationData* Empty();

    // Starts the animation on the track (made as needed), mixing in from what played there for
    // the state data's mix duration; the new entry. Negative or huge tracks: none.
    SkeletonTrackEntry* SetAnimation(int track, const SkeletonAnimationData* animation, bool loop);
    SkeletonTrackEntry* SetEmptyAnimation(int track, float mixDuration);
    void ClearTrack(int track);
    SkeletonTrackEntry* GetCurrent(int track) const;
    // Advances every entry by delta seconds (its time scale applied); a mix applied at its full
    // weight drops the entry it mixed from. Non-finite deltas are ignored.
    void Update(float delta);
    // Poses the skeleton's bones and slots; events fire to the listener.
    void Apply(SkeletonPose& pose);

private:
    SkeletonTrackEntry* Start(int track, const SkeletonAnimationData* animation, bool loop, float mix);
    std::vector<float> base_; // start values of the bones' local pose on tracks above the lowest
    std::vector<float> slotBase_;
    std::vector<float> deformKey_; // a deform timeline's offsets at the time applied
    bool firstTrack_ = true, assign_ = false;
    void ApplyEntry(SkeletonTrackEntry* entry, float weight, bool fireEvents, SkeletonPose& pose);
    void FireEvents(SkeletonTrackEntry* entry);
};

// The largest track number a state takes (tracks are a plain array).
constexpr int kSkeletonMaxTracks = 64;
