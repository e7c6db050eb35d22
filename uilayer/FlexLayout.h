// A small flex-box layout engine for the UI layers: nodes with a style (direction, wrap, justify,
// the alignments, padding, margins, gaps, sizes with their limits, grow and shrink, relative and
// absolute positions, display none), a tree of children, an optional measure callback for leaves,
// and the computed box of every node (left and top within its parent, width and height).
// The numbers of the style enumerations are those the data file and scripts use.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

enum FlexUnit : std::uint32_t { kFlexUndefined = 0, kFlexPoint = 1, kFlexPercent = 2, kFlexAuto = 3 };
struct FlexLength {
    float value = NAN;
    std::uint32_t unit = kFlexUndefined;
};

enum FlexDirection : std::uint32_t { kFlexColumn = 0, kFlexColumnReverse = 1, kFlexRow = 2, kFlexRowReverse = 3 };
enum FlexJustify : std::uint32_t {
    kJustifyStart = 0,
    kJustifyCenter = 1,
    kJustifyEnd = 2,
    kJustifySpaceBetween = 3,
    kJustifySpaceAround = 4,
    kJustifySpaceEvenly = 5,
};
enum FlexAlign : std::uint32_t {
    kAlignAuto = 0,
    kAlignStart = 1,
    kAlignCenter = 2,
    kAlignEnd = 3,
    kAlignStretch = 4,
    kAlignBaseline = 5, // laid out as start
    kAlignSpaceBetween = 6,
    kAlignSpaceAround = 7,
    kAlignSpaceEvenly = 8,
};
enum FlexWrap : std::uint32_t { kFlexNoWrap = 0, kFlexWrap = 1, kFlexWrapReverse = 2 };
enum FlexPositionType : std::uint32_t { kFlexStatic = 0, kFlexRelative = 1, kFlexAbsolute = 2 };
enum FlexTextDirection : std::uint32_t { kFlexInherit = 0, kFlexLTR = 1, kFlexRTL = 2 };
enum FlexDisplay : std::uint32_t { kFlexDisplayFlex = 0, kFlexDisplayNone = 1 };
// Edges of margins, paddings and positions.
enum FlexEdge : int { kEdgeLeft = 0, kEdgeTop = 1, kEdgeRight = 2, kEdgeBottom = 3, kEdgeCount = 4 };
// Gaps: between columns (0), rows (1), or both (2).
enum FlexGutter : int { kGutterColumn = 0, kGutterRow = 1, kGutterAll = 2 };
// Edges as scripts and data name them: the four physical ones, then start and end (left and right:
// layouts resolve them as left to right), horizontal, vertical and all. A physical edge takes its
// own setting, else its start or end one, else its axis one, else the all-edges one.
enum FlexEdgeName : int {
    kEdgeStart = 4,
    kEdgeEnd = 5,
    kEdgeHorizontal = 6,
    kEdgeVertical = 7,
    kEdgeAll = 8,
    kEdgeNameCount = 9,
};
enum FlexEdgeKind : int { kFlexMargin = 0, kFlexPadding = 1, kFlexPosition = 2 };
// Measure modes of a callback: no limit, exactly the size, at most the size.
enum FlexMeasureMode : int { kMeasureUndefined = 0, kMeasureExactly = 1, kMeasureAtMost = 2 };

struct FlexStyle {
    std::uint32_t direction = kFlexInherit;
    std::uint32_t flexDirection = kFlexColumn;
    std::uint32_t justify = kJustifyStart;
    std::uint32_t alignItems = kAlignStretch;
    std::uint32_t alignSelf = kAlignAuto;
    std::uint32_t alignContent = kAlignStart;
    std::uint32_t wrap = kFlexNoWrap;
    std::uint32_t positionType = kFlexRelative;
    std::uint32_t display = kFlexDisplayFlex;
    float grow = 0, shrink = 0;
    float flex = NAN;        // a positive value grows and a negative one shrinks where grow and shrink are 0
    float aspectRatio = NAN; // width over height, for a size the style leaves open
    FlexLength basis;        // the main size before growing; undefined or auto: the size
    FlexLength width, height, minWidth, minHeight, maxWidth, maxHeight;
    // The physical edges the layout uses ...
    FlexLength margin[kEdgeCount], padding[kEdgeCount], position[kEdgeCount];
    float border[kEdgeCount] = {0, 0, 0, 0};
    float gap[2] = {0, 0}; // column, row
    // ... and the edges and gutters as set by name (Flex_SetEdge, Flex_SetBorder, Flex_SetGap).
    FlexLength edgeSet[3][kEdgeNameCount];
    float borderSet[kEdgeNameCount] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
    float gapSet[3] = {NAN, NAN, NAN};
};

struct FlexSize {
    float width = 0, height = 0;
};
struct FlexNode;
using FlexMeasureFunc = FlexSize (*)(FlexNode* node, float width, int widthMode, float height, int heightMode);

// The computed box: width and height are NaN until the node's first layout. Margins and paddings
// by physical edge, as resolved in that layout; direction 1 left to right, 2 right to left.
struct FlexLayoutBox {
    float left = 0, top = 0, width = NAN, height = NAN;
    float margin[kEdgeCount] = {0, 0, 0, 0}, padding[kEdgeCount] = {0, 0, 0, 0};
    std::uint32_t direction = kFlexLTR;
    bool hadOverflow = false;
};

// Sizes a node took for what it was offered, during one layout (nested containers ask their
// children for sizes several times over; without these a deep tree would cost exponential time).
struct FlexSizeCache {
    float offer[4]; // width, height, owner width, owner height
    int mode[2];
    bool rtl;
    FlexSize size;
};
constexpr int kFlexCacheSlots = 8;

struct FlexNode {
    FlexStyle style;
    FlexNode* parent = nullptr;
    std::vector<FlexNode*> children;
    FlexMeasureFunc measure = nullptr;
    void* context = nullptr;
    bool dirty = true;
    FlexLayoutBox layout;
    std::uint32_t cacheGeneration = 0;
    int cacheCount = 0, cacheNext = 0;
    FlexSizeCache cache[kFlexCacheSlots];
};

FlexNode* Flex_NodeNew();
// Frees the node: it leaves its parent, and its children become roots of their own.
void Flex_NodeFree(FlexNode* node);
// Inserts a child (taken from any parent it had) at an index (clamped to the child count). A child
// that is the node itself or one of its ancestors is refused (false): the tree would become a cycle.
bool Flex_InsertChild(FlexNode* node, FlexNode* child, std::size_t index);
void Flex_RemoveChild(FlexNode* node, FlexNode* child);
void Flex_SetMeasureFunc(FlexNode* node, FlexMeasureFunc measure);
void Flex_MarkDirty(FlexNode* node);
// Named edges (kind: margin, padding or position; edge 0-8) and gutters (0-2): a NaN point value
// is undefined. Setting one resolves the physical edges again.
void Flex_SetEdge(FlexNode* node, int kind, int edge, FlexLength value);
FlexLength Flex_GetEdge(const FlexNode* node, int kind, int edge);
void Flex_SetBorder(FlexNode* node, int edge, float value);
float Flex_GetBorder(const FlexNode* node, int edge);
void Flex_SetGap(FlexNode* node, int gutter, float value);
float Flex_GetGap(const FlexNode* node, int gutter);
// Finished boxes are rounded to multiples of 1 / scale pixels; 0 leaves them unrounded. Shared by
// every layout; 1 at start.
void Flex_SetPointScaleFactor(float scale);
float Flex_GetPointScaleFactor();
// Lays the tree of node out into an available width and height (NaN: unbounded) in a direction.
void Flex_CalculateLayout(FlexNode* node, float width, float height, std::uint32_t direction);
