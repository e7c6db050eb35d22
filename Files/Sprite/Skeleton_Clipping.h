// Clipping of a skeleton's triangles by a clipping attachment's polygon, from the slot that shows
// it to its end slot. The polygon may be concave: it is cut into triangles (ear clipping), and each
// drawn triangle is clipped against each of them (the pieces do not overlap, so neither do the
// results).
#pragma once

#include "Files/Sprite/Skeleton_Runtime.h"

#include <cstdint>
#include <vector>

class SkeletonClipper {
public:
    // Clipping starts with the polygon of the attachment as the slot's bone places it.
    void Start(const SkeletonPose& pose, const SkeletonSlot& slot, const SkeletonAttachment& clip);
    // Ends clipping after its end slot (or any slot, for a clip without one).
    void End(int slotIndex);
    void EndAll() { active_ = false; }
    bool Clipping() const { return active_; }
    // The triangles (indices into x, y world vertices with their uvs) clipped: out holds x, y, u, v
    // per vertex, three vertices a triangle.
    void Clip(const float* world, const float* uvs, const std::uint16_t* indices, int indexCount,
              std::vector<float>& out);

private:
    bool active_ = false;
    int endSlot_ = -1;
    std::vector<float> pieces_; // triangles of the polygon, 6 floats each, anticlockwise
    std::vector<float> polygon_, scratchA_, scratchB_;
};
