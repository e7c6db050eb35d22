// Paths: control points with speed factors, followed as a polyline or a smoothed curve, and the
// table of path assets (from the data file's PATH chunk and made at run time).
#pragma once

#include "Files/Code/Function.h"

#include <cstdint>
#include <vector>

struct PathPoint {
    float x, y, speed;
};

struct PathComputedPoint {
    float x, y, speed, distance;
};

constexpr int kPathKindSmooth = 1;

class CPath {
public:
    void AddPoint(float x, float y, float speed);
    void InsertPoint(int n, float x, float y, float speed);
    void ChangePoint(int n, float x, float y, float speed);
    void DeletePoint(int n);
    void Clear();
    // Every point at once, computed once (a planner's route of thousands of points).
    void SetPoints(std::vector<PathPoint> points);
    void Append(const CPath& other);
    void Assign(const CPath& other);
    void Shift(float dx, float dy);
    void Scale(float sx, float sy);
    void Rotate(float degrees);
    void Mirror();
    void Flip();
    void Reverse();
    // The control point, or (0, 0, speed 1) out of range.
    PathPoint GetPoint(int n) const;
    // The position at a fraction of the length (clamped to 0..1).
    PathPoint GetPosition(float t) const;
    float GetX(float t) const { return GetPosition(t).x; }
    float GetY(float t) const { return GetPosition(t).y; }
    float GetSpeed(float t) const { return GetPosition(t).speed; }
    float GetLength() const { return length_; }
    int GetKind() const { return kind_; }
    bool GetClosed() const { return closed_; }
    int GetPrecision() const { return precision_; }
    int GetNumber() const { return static_cast<int>(points_.size()); }
    int GetComputedCount() const { return static_cast<int>(computed_.size()); }
    const PathComputedPoint& GetComputed(int i) const { return computed_[i]; }
    // The built-in setters: kind 1 smooth, anything else straight; precision 0 to 8.
    void SetKind(int kind);
    void SetClosed(bool closed);
    void SetPrecision(int precision);
    // The data file's values, stored as they are.
    void Load(int kind, bool closed, int precision, const PathPoint* points, int count);

private:
    void Compute();
    void ComputeSmooth();
    void Subdivide(PathPoint p0, PathPoint p1, PathPoint p2, int depth);
    template <typename Fn> void AboutCentre(Fn&& fn);

    std::vector<PathPoint> points_;
    std::vector<PathComputedPoint> computed_;
    int kind_ = 0;
    bool closed_ = true;
    int precision_ = 4;
    float length_ = 0;
};

// The path table.
bool Path_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
int Path_Add();
int Path_Duplicate(int index);
bool Path_Assign(int destination, int source);
bool Path_Delete(int index);
CPath* Path_Get(int index);
bool Path_Exists(int index);
const char* Path_GetName(int index);
int Path_Count();
int Path_FindByName(const char* name);
void Path_ListIds(std::vector<int>& out);
void Path_FreeAll();

// The path_* resource built-ins (the resource registrar's run), and path_start / path_end, handed
// to the game registrar.
void Path_RegisterFunctions();
void Path_RegisterStartEnd(BuiltinRowSink add);
