// The skeleton layer's read-only data: bones, slots, skins with their attachments, events and
// animations with their timelines, read from the skeleton JSON text, and the atlas of texture
// pages and regions that region and mesh attachments draw from.
//
// Conventions of the data (what the readers accept and how the pose uses it):
// - Bones come parent first: a bone's "parent" must name an earlier bone, so the parents form a
//   tree and no cycle can be written; the first bone is the root and has no parent.
// - Angles are degrees, counter-clockwise in the data's y-up space; colours are "RRGGBBAA" (or
//   "RRGGBB" for dark colours) hex texts.
// - Timeline keys are relative to the setup pose: rotation and translation add to it, scale
//   multiplies it. Keys carry "time" (seconds) and "curve" ("stepped", or a bezier as the four
//   numbers of an array or as "curve", "c2", "c3", "c4"); a key without a curve is linear.
// - Every number is finite: the reader refuses NaN and infinities.
// - Constraints (IK of one or two bones, transform constraints) name their bones and a target
//   that is none of them; a two-bone chain is a parent and its child. A path constraint names its
//   bones and a target slot; it places the bones along the path attachment that slot shows (the
//   rules are at SkeletonPathData). All three kinds apply in one order: by "order", and for equal
//   orders IK, then transform, then path constraints, each kind in the order it is written.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ---- Atlas: pages of one texture each and the regions cut from them.

struct SkeletonAtlasPage {
    std::string name;
    int width = 0, height = 0;
    bool premultiplied = false;
    // What draws the page, set by whoever binds textures to pages; the layer never reads it.
    void* rendererObject = nullptr;
};

struct SkeletonAtlasRegion {
    std::string name;
    int page = 0;
    SkeletonAtlasPage* pageRef = nullptr;    // set once the atlas's pages are all read
    int x = 0, y = 0, width = 0, height = 0; // width and height before any turn
    // 0, 90, 180 or 270: how far the image is turned anticlockwise on its page.
    int degrees = 0;
    // A region packed without its blank border: where it lies in the original image (from the
    // image's bottom-left) and that image's size (-1: the region's own).
    int offsetX = 0, offsetY = 0, originalWidth = -1, originalHeight = -1;
    int OriginalWidth() const { return originalWidth < 0 ? width : originalWidth; }
    int OriginalHeight() const { return originalHeight < 0 ? height : originalHeight; }
    float u = 0, v = 0, u2 = 0, v2 = 0;
    // The page uv of a point of the image (s right, t down, both 0..1), whatever its turn.
    void PageUv(float s, float t, float& pu, float& pv) const;
};

// Regions point at their pages: an atlas is filled once and never copied.
struct SkeletonAtlas {
    SkeletonAtlas() = default;
    SkeletonAtlas(const SkeletonAtlas&) = delete;
    SkeletonAtlas& operator=(const SkeletonAtlas&) = delete;
    std::vector<SkeletonAtlasPage> pages;
    std::vector<SkeletonAtlasRegion> regions;
    const SkeletonAtlasRegion* FindRegion(const std::string& name) const;
};

// Reads atlas text: a page name line, its "key: value" lines ("size" is required), then its
// regions, each a name line and indented "key: value" lines ("xy" and "size", or "bounds"); a
// blank line ends a page. False with a message for a text that does not read.
bool Skeleton_ReadAtlas(const char* text, std::size_t length, SkeletonAtlas& out, std::string& error);

// ---- Skeleton data.

constexpr int kSkeletonBlendNormal = 0, kSkeletonBlendAdditive = 1, kSkeletonBlendMultiply = 2,
              kSkeletonBlendScreen = 3;
// Attachment kinds as the draw loop and the slot search tell them apart.
constexpr int kAttachmentRegion = 0, kAttachmentBoundingBox = 1, kAttachmentMesh = 2, kAttachmentPath = 4,
              kAttachmentClipping = 6;

struct SkeletonColour {
    float r = 1, g = 1, b = 1, a = 1;
};

// How a bone takes its parent's transform: all of it, only its position, or all but its rotation
// (and reflection) or its scale (and, for the last, reflection).
constexpr int kInheritNormal = 0, kInheritOnlyTranslation = 1, kInheritNoRotationOrReflection = 2, kInheritNoScale = 3,
              kInheritNoScaleOrReflection = 4;

struct SkeletonBoneData {
    std::string name;
    int index = 0, parent = -1, inherit = kInheritNormal;
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
};

struct SkeletonSlotData {
    std::string name;
    int index = 0, bone = 0;
    SkeletonColour colour;
    bool hasDark = false;
    SkeletonColour dark{0, 0, 0, 1};
    std::string attachment; // shown in the setup pose; empty for none
    int blend = kSkeletonBlendNormal;
};

// A region, mesh, bounding-box, clipping or path attachment. Vertices are in the slot bone's space for
// unweighted ones; weighted ones hold, per vertex, the bone count and then (bone, x, y, weight)
// for each bone, with bone indices into the skeleton's bones.
struct SkeletonAttachment {
    int kind = kAttachmentRegion;
    std::string name, path;
    SkeletonColour colour;
    const SkeletonAtlasRegion* region = nullptr; // none when the atlas lacks the path
    // Region: placement in the bone's space, size, and the four corner offsets (x, y pairs in the
    // order bottom-left, top-left, top-right, bottom-right of the y-up space) with their uvs.
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    float offset[8] = {}, uvs[8] = {};
    // Mesh, bounding box and clipping.
    bool weighted = false;
    int vertexCount = 0;          // world vertices: 2 floats each
    std::vector<float> vertices;  // unweighted x, y pairs or the weighted records
    std::vector<int> bones;       // weighted: bone counts and indices, as read
    std::vector<float> regionUvs; // mesh: uvs in the region, 0..1
    std::vector<float> meshUvs;   // mesh: uvs on the page
    std::vector<std::uint16_t> triangles;
    int endSlot = -1; // clipping: the last slot clipped
    // Path: knots of three vertices each (in-handle, point, out-handle); curve k runs from knot k's
    // point by its out-handle and knot k + 1's in-handle to that knot's point, and a closed path's
    // last curve returns to knot 0. lengths: one per curve, the length of the path up to that
    // curve's end (non-decreasing), used to spread positions when constantSpeed is off.
    bool closed = false, constantSpeed = true;
    std::vector<float> lengths;
    int CurveCount() const { return closed ? vertexCount / 3 : vertexCount / 3 - 1; }
    // Corner offsets of a region from its placement; called again after a change of placement.
    void UpdateRegionOffsets();
    // Page uvs of a region or mesh from its region (none: the whole page).
    void UpdateUvs();
};

struct SkeletonSkinEntry {
    int slot = 0;
    std::string name;
    SkeletonAttachment* attachment = nullptr; // owned by the skeleton data, or by its skin
};

struct SkeletonSkinData {
    std::string name;
    std::vector<SkeletonSkinEntry> entries;
    SkeletonAttachment* Find(int slot, const std::string& name) const;
    // Adds every entry of the other skin that this one lacks (same slot and name).
    void AddFrom(const SkeletonSkinData& other);
};

struct SkeletonEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct SkeletonEvent {
    const SkeletonEventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

// Curves of one key to the next: linear, stepped, or a bezier through (cx1, cy1), (cx2, cy2).
struct SkeletonCurve {
    enum Kind : std::uint8_t { kLinear, kStepped, kBezier } kind = kLinear;
    float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;
    // The eased fraction for a linear fraction t of 0..1.
    float Apply(float t) const;
};

constexpr int kTimelineRotate = 0, kTimelineTranslate = 1, kTimelineScale = 2, kTimelineShear = 3,
              kTimelineAttachment = 4, kTimelineColour = 5, kTimelineDrawOrder = 6, kTimelineDeform = 7,
              // Constraint mixes: IK (mix, softness, then bend, compress and stretch held from each
              // key) and transform constraints (their six mixes).
    kTimelineIk = 8, kTimelineTransform = 9,
              // Path constraints: position, spacing (one value each) and the three mixes.
    kTimelinePathPosition = 10, kTimelinePathSpacing = 11, kTimelinePathMix = 12,
              // The event timeline's kind, as scripts' event queries look for it.
    kTimelineEvent = 23;

// One timeline: keys of up to four values each (rotate 1, translate, scale and shear 2, colour 4),
// or of an attachment name, a draw order or an event.
struct SkeletonTimeline {
    int kind = kTimelineRotate;
    int target = 0; // bone, slot or constraint index
    int stride = 1;
    std::vector<float> times;
    std::vector<float> values; // times.size() * stride
    std::vector<SkeletonCurve> curves;
    std::vector<std::string> names;                 // attachment: per key, empty for none
    std::vector<std::vector<int>> drawOrders;       // draw order: per key, slot indices, empty for setup
    std::vector<SkeletonEvent> events;              // event: one per key
    const SkeletonAttachment* attachment = nullptr; // deform: the mesh or polygon it moves
    // The index of the last key at or before time (-1 before the first).
    int KeyAt(float time) const {
        // upper_bound: the first key after time; the one before it is at or before time.
        return int(std::upper_bound(times.begin(), times.end(), time) - times.begin()) - 1;
    }
    // The last key at or before time, for a time within the keys (at or after the first, before
    // the last). Timelines mostly have a handful of keys: a short walk beats the binary search.
    [[gnu::always_inline]] int KeyWithin(float time) const {
        const float* at = times.data();
        if (times.size() > 9) return KeyAt(time);
        int k = 0;
        while (at[k + 1] <= time) ++k;
        return k;
    }
    // The fraction of the way from key k to the next at time, eased by key k's curve.
    [[gnu::always_inline]] float FractionAt(int k, float time) const {
        const float* at = times.data();
        const float span = at[k + 1] - at[k];
        const float t = span > 0 ? (time - at[k]) / span : 1;
        return curves[std::size_t(k)].kind == SkeletonCurve::kLinear ? t : curves[std::size_t(k)].Apply(t);
    }
    // The single value of a rotation timeline at time.
    [[gnu::always_inline]] float ValueAt(float time) const {
        const float* at = times.data();
        const std::size_t last = times.size() - 1;
        if (time < at[0]) return values[0];
        if (!(time < at[last])) return values[last];
        const int k = KeyWithin(time);
        const float a = values[std::size_t(k)], b = values[std::size_t(k) + 1];
        return a + (b - a) * FractionAt(k, time);
    }
    // Interpolated values at time (at least one key).
    void ValuesAt(float time, float* out) const {
        const float* at = times.data();
        const int last = int(times.size()) - 1;
        // Before the first key and after the last the end keys hold; in between the key before
        // the time eases into the one after it.
        if (!(time < at[last]) || time < at[0]) {
            const float* v = &values[std::size_t(time < at[0] ? 0 : last) * std::size_t(stride)];
            for (int i = 0; i < stride; ++i) out[i] = v[i];
            return;
        }
        const int k = KeyWithin(time);
        const float t = FractionAt(k, time);
        const float* a = &values[std::size_t(k) * std::size_t(stride)];
        const float* b = a + stride;
        for (int i = 0; i < stride; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    }
};

// An IK constraint: turns one bone, or a parent and its child, so that the chain's end reaches
// the target bone's position (mix 0..1 of the way), bending the two-bone chain one way or the
// other; softness eases the reach near full stretch, compress and stretch scale a single bone.
struct SkeletonIkData {
    std::string name;
    int order = 0;
    std::vector<int> bones;
    int target = 0;
    float mix = 1, softness = 0;
    int bendDirection = 1;
    bool compress = false, stretch = false, uniform = false;
};

// A transform constraint: moves its bones' rotation, position, scale and shear towards the
// target bone's (plus offsets), each by its mix, in world space or in the bones' local space,
// absolutely or added to their own.
struct SkeletonTransformData {
    std::string name;
    int order = 0;
    std::vector<int> bones;
    int target = 0;
    float offsetRotation = 0, offsetX = 0, offsetY = 0, offsetScaleX = 0, offsetScaleY = 0, offsetShearY = 0;
    float mixRotate = 1, mixX = 1, mixY = 1, mixScaleX = 1, mixScaleY = 1, mixShearY = 1;
    bool local = false, relative = false;
};

// A path constraint: places its bones one after another along the path attachment that the
// target slot shows (nothing happens while it shows anything else), in world space.
// - Where: the first bone at "position" along the path (percent: a fraction of the path's length;
//   fixed: a length), each next one a space further. Spaces (spacing mode): length: the bone's
//   length plus "spacing", fixed: "spacing", both times the bone's world x scale; percent: spacing
//   times the path's length; proportional: spacing times the path's length times the bone's share
//   of the bones' summed world lengths (length times world x scale).
// - Lengths along the path: with constantSpeed by arc length (each curve measured along ten equal
//   steps of its parameter, straight between them); without, each curve's stretch of the data's
//   lengths maps evenly onto its parameter. A closed path wraps a position round; an open one goes
//   on straight past its ends, along its first and last tangents. A path of no length, or places
//   past the float range, move nothing.
// - Turn (rotate mode): tangent: each bone along the path's direction at its position; chain: each
//   bone towards the next position (one more position than bones marks the last bone's tip; where
//   two positions meet, the direction at the next one); chainScale: as chain, and each bone's x axis
//   stretched to reach that position. "rotation" is added to the turn, in the sense of the target
//   slot's bone (the other way round when its world transform mirrors).
// - Mixes: each bone's world position moves by mixX and mixY of the way to its place on the path;
//   its turn and stretch are mixRotate of the full ones.
constexpr int kPathPositionFixed = 0, kPathPositionPercent = 1;
constexpr int kPathSpacingLength = 0, kPathSpacingFixed = 1, kPathSpacingPercent = 2, kPathSpacingProportional = 3;
constexpr int kPathRotateTangent = 0, kPathRotateChain = 1, kPathRotateChainScale = 2;

struct SkeletonPathData {
    std::string name;
    int order = 0;
    std::vector<int> bones;
    int target = 0; // slot
    int positionMode = kPathPositionPercent, spacingMode = kPathSpacingLength, rotateMode = kPathRotateTangent;
    float offsetRotation = 0, position = 0, spacing = 0;
    float mixRotate = 1, mixX = 1, mixY = 1;
};

constexpr int kConstraintIk = 0, kConstraintTransform = 1, kConstraintPath = 2;

struct SkeletonAnimationData {
    std::string name;
    float duration = 0;
    std::vector<SkeletonTimeline> timelines;
    bool hasEvents = false; // some timeline is an event timeline
};

struct SkeletonData {
    std::vector<SkeletonBoneData> bones;
    std::vector<SkeletonSlotData> slots;
    std::vector<SkeletonSkinData> skins;
    std::vector<SkeletonEventData> events;
    std::vector<SkeletonAnimationData> animations;
    std::vector<SkeletonAttachment*> attachments; // every attachment of the skins, owned
    std::vector<SkeletonIkData> iks;
    std::vector<SkeletonTransformData> transforms;
    std::vector<SkeletonPathData> paths;
    std::vector<std::pair<int, int>> constraintOrder; // (kind, index) in the order they apply
    // No inherit modes and no constraints: world transforms take the short way.
    bool plainBones = true;
    bool hasDeform = false; // some animation deforms a mesh or polygon
    int defaultSkin = -1;
    bool hasBoundingBoxes = false; // some skin holds a bounding box: poses have polygons
    float width = 0, height = 0;

    SkeletonData() = default;
    ~SkeletonData();
    SkeletonData(const SkeletonData&) = delete;
    SkeletonData& operator=(const SkeletonData&) = delete;

    int FindBone(const std::string& name) const;
    int FindSlot(const std::string& name) const;
    int FindSkin(const std::string& name) const;
    int FindAnimation(const std::string& name) const;
    int FindEvent(const std::string& name) const;
    const SkeletonSkinData* DefaultSkin() const { return defaultSkin >= 0 ? &skins[defaultSkin] : nullptr; }
};

// Reads skeleton JSON text; region and mesh attachments find their regions in the atlas (none:
// they keep no region and draw nothing). Null with a message for text that does not read.
SkeletonData* Skeleton_ReadJson(const char* text, std::size_t length, const SkeletonAtlas* atlas, std::string& error);
