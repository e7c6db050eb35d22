// The path and timeline state of an instance, and an instance following its path.
#include "Files/Object/Instance.h"
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>

PathAndTimeline* CInstance::PathState() {
    if (!m_pPathTimeline) {
        m_pPathTimeline = new PathAndTimeline;
        m_hasPathTimeline = true;
    }
    return m_pPathTimeline;
}

void CInstance::SetPathIndex(std::int32_t path) {
    PathState()->pathIndex = path;
}
void CInstance::SetPathPosition(float t) {
    PathState()->pathPosition = std::clamp(t, 0.0f, 1.0f);
}
void CInstance::SetPathPositionPrevious(float t) {
    PathState()->pathPositionPrevious = std::clamp(t, 0.0f, 1.0f);
}
void CInstance::SetPathSpeed(float s) {
    PathState()->pathSpeed = s;
}
void CInstance::SetPathScale(float s) {
    PathState()->pathScale = s;
}
void CInstance::SetPathOrientation(float degrees) {
    PathState()->pathOrientation = degrees;
}
void CInstance::SetPathEndAction(std::int32_t action) {
    PathState()->pathEndAction = action;
}
void CInstance::SetPathXStart(float v) {
    PathState()->pathXStart = v;
}
void CInstance::SetPathYStart(float v) {
    PathState()->pathYStart = v;
}
void CInstance::SetTimelineIndex(std::int32_t timeline) {
    PathState()->timelineIndex = timeline;
}
void CInstance::SetTimelinePosition(float t) {
    PathState()->timelinePosition = t;
}
void CInstance::SetTimelinePositionPrevious(float t) {
    PathState()->timelinePositionPrevious = t;
}
void CInstance::SetTimelineSpeed(float s) {
    PathState()->timelineSpeed = s;
}

void CInstance::StartPath(std::int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                          std::int32_t endAction) {
    // 1. A negative index ends the path
    SetPathIndex(path);
    if (path < 0) return;
    PathAndTimeline* p = m_pPathTimeline;
    CPath* asset = Path_Get(path);
    // 4. Nothing to follow: no path, or one of no length
    if (!asset || !(asset->GetLength() > 0)) {
        p->pathIndex = -1;
        return;
    }
    // 2. Speed, start position and scale
    p->pathSpeed = pathSpeed;
    p->pathPosition = pathSpeed >= 0 ? 0.0f : 1.0f;
    p->pathPositionPrevious = p->pathPosition;
    p->pathScale = scale;
    // 4. A negative scale follows nothing either (what step 2 stored stays)
    if (scale < 0) {
        p->pathIndex = -1;
        return;
    }
    // 3. Orientation, end action and where the path lies in the room
    p->pathOrientation = orientation;
    p->pathEndAction = endAction;
    if (relative) {
        p->pathXStart = x;
        p->pathYStart = y;
    } else {
        const float start = pathSpeed < 0 ? 1.0f : 0.0f;
        SetPosition(asset->GetX(start), asset->GetY(start));
        p->pathXStart = asset->GetX(0);
        p->pathYStart = asset->GetY(0);
    }
}

bool CInstance::StepPath() {
    // 1. Only an existing path of some length moves the instance
    PathAndTimeline* p = m_pPathTimeline;
    CPath* asset = p ? Path_Get(p->pathIndex) : nullptr;
    if (!asset || !(asset->GetLength() > 0)) return false;
    // 2. Along by the speed, scaled by the point's speed factor
    const float length = asset->GetLength();
    const float factor = asset->GetSpeed(p->pathPosition);
    SetPathPosition(p->pathPosition + (factor / (p->pathScale * 100.0f)) * p->pathSpeed / length);
    // 3. The end actions
    const float o = p->pathOrientation * 3.1415927f / 180.0f;
    const float c = std::cos(o), s = std::sin(o);
    bool ended = false;
    if (p->pathPosition <= 0 || p->pathPosition >= 1) {
        ended = p->pathSpeed != 0;
        const bool atStart = p->pathPosition <= 0, atEnd = !atStart;
        const bool back = atStart && p->pathSpeed < 0, forward = atEnd && p->pathSpeed > 0;
        switch (p->pathEndAction) {
            case 0: // stop
                if (back) p->pathPosition = 0;
                if (forward) p->pathPosition = 1;
                if (back || forward) p->pathIndex = -1;
                break;
            case 1: // restart
                if (back) p->pathPosition = 1;
                if (forward) p->pathPosition = 0;
                break;
            case 2: { // continue: the path's start moves on by its end-to-end offset
                const PathPoint first = asset->GetPosition(0), last = asset->GetPosition(1);
                const float dx = last.x - first.x, dy = last.y - first.y;
                const float mx = (c * dx + s * dy) * p->pathScale, my = (c * dy - s * dx) * p->pathScale;
                if (forward) {
                    p->pathXStart += mx, p->pathYStart += my;
                    p->pathPosition = 0;
                } else if (back) {
                    p->pathXStart -= mx, p->pathYStart -= my;
                    p->pathPosition = 1;
                }
                break;
            }
            case 3: // reverse
                if (back) {
                    p->pathSpeed = std::fabs(p->pathSpeed);
                    p->pathPosition = -p->pathPosition;
                } else if (forward) {
                    p->pathSpeed = -std::fabs(p->pathSpeed);
                    p->pathPosition = 2 - p->pathPosition;
                }
                break;
            default:
                p->pathPosition = 1;
                p->pathIndex = -1;
                break;
        }
    }
    // 4. The point of the path, turned and scaled from its start
    const PathPoint here = asset->GetPosition(p->pathPosition), first = asset->GetPosition(0);
    const float px = here.x - first.x, py = here.y - first.y;
    const float tx = p->pathXStart + (c * px + s * py) * p->pathScale;
    const float ty = p->pathYStart + (c * py - s * px) * p->pathScale;
    // 5. The step becomes the motion's direction, with no speed left over
    SetHSpeed(tx - x);
    SetVSpeed(ty - y);
    if (speed != 0) SetSpeed(0);
    SetPosition(tx, ty);
    return ended;
}
