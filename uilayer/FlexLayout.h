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
    FlexLength width, height, minWidth, minHeight, maxWidth, maxHeight;
    FlexLength margin[kEdgeCount], padding[kEdgeCount], position[kEdgeCount];
    float gap[2] = {0, 0}; // column, row
};

struct FlexSize {
    float width = 0, height = 0;
};
struct FlexNode;
using FlexMeasureFunc = FlexSize (*)(FlexNode* node, float width, int widthMode, float height, int heightMode);

struct FlexLayoutBox {
    float left = 0, top = 0, width = 0, height = 0;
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
// Inserts a child (taken from any parent it had) at an index (clamped to the child count).
void Flex_InsertChild(FlexNode* node, FlexNode* child, std::size_t index);
void Flex_RemoveChild(FlexNode* node, FlexNode* child);
void Flex_SetMeasureFunc(FlexNode* node, FlexMeasureFunc measure);
void Flex_MarkDirty(FlexNode* node);
// Lays the tree of node out into an available width and height (NaN: unbounded) in a direction.
void Flex_CalculateLayout(FlexNode* node, float width, float height, std::uint32_t direction);
