// The flex-box layout on small trees: justification, alignment, grow and shrink, wrapping with
// content alignment, padding, margins and gaps, percentages, limits, content sizes, measured
// leaves, absolute children, hidden children, reversed and right-to-left rows, and rounding.
#include "uilayer/FlexLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

FlexLength Pt(float v) {
    return {v, kFlexPoint};
}
FlexLength Pc(float v) {
    return {v, kFlexPercent};
}

// A tree that frees itself: the root and the children made through it.
struct Tree {
    FlexNode* root = Flex_NodeNew();
    std::vector<FlexNode*> nodes{root};
    ~Tree() {
        for (FlexNode* n : nodes) delete n;
    }
    FlexNode* Child(float w, float h, FlexNode* parent = nullptr) {
        FlexNode* c = Flex_NodeNew();
        if (w >= 0) c->style.width = Pt(w);
        if (h >= 0) c->style.height = Pt(h);
        parent = parent ? parent : root;
        Flex_InsertChild(parent, c, parent->children.size());
        nodes.push_back(c);
        return c;
    }
    void Layout(float w = 100, float h = 50) { Flex_CalculateLayout(root, w, h, kFlexLTR); }
};

struct Box {
    float left, top, width, height;
};
::testing::AssertionResult BoxIs(const FlexNode* n, Box want) {
    const FlexLayoutBox& b = n->layout;
    if (b.left == want.left && b.top == want.top && b.width == want.width && b.height == want.height)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "box (" << b.left << ", " << b.top << ", " << b.width << ", " << b.height
                                         << "), expected (" << want.left << ", " << want.top << ", " << want.width
                                         << ", " << want.height << ")";
}

TEST(FlexLayout, JustificationSpreadsTheFreeSpaceOfARow) {
    struct Case {
        std::uint32_t justify;
        float lefts[3];
    } cases[] = {
        {kJustifyStart, {0, 20, 40}},        {kJustifyCenter, {20, 40, 60}},     {kJustifyEnd, {40, 60, 80}},
        {kJustifySpaceBetween, {0, 40, 80}}, {kJustifySpaceAround, {7, 40, 73}}, {kJustifySpaceEvenly, {10, 40, 70}},
    };
    for (const Case& c : cases) {
        Tree t;
        t.root->style.flexDirection = kFlexRow;
        t.root->style.justify = c.justify;
        FlexNode* k[3] = {t.Child(20, 10), t.Child(20, 10), t.Child(20, 10)};
        t.Layout();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(k[i]->layout.left, c.lefts[i]) << "justify " << c.justify << " child " << i;
    }
}

TEST(FlexLayout, AlignmentPlacesAndStretchesAcrossTheLine) {
    struct Case {
        std::uint32_t items, self;
        Box want;
    } cases[] = {
        {kAlignStretch, kAlignAuto, {0, 0, 20, 50}}, {kAlignStart, kAlignAuto, {0, 0, 20, 10}},
        {kAlignCenter, kAlignAuto, {0, 20, 20, 10}}, {kAlignEnd, kAlignAuto, {0, 40, 20, 10}},
        {kAlignStart, kAlignEnd, {0, 40, 20, 10}},   {kAlignCenter, kAlignStretch, {0, 0, 20, 50}},
    };
    for (const Case& c : cases) {
        Tree t;
        t.root->style.flexDirection = kFlexRow;
        t.root->style.alignItems = c.items;
        FlexNode* k = t.Child(20, -1);
        FlexNode* content = t.Child(-1, 10, k); // gives k its natural height of 10
        (void)content;
        k->style.alignSelf = c.self;
        t.Layout();
        EXPECT_TRUE(BoxIs(k, c.want)) << "items " << c.items << " self " << c.self;
    }
}

TEST(FlexLayout, GrowAndShrinkShareTheFreeSpaceByTheirWeights) {
    Tree grow;
    grow.root->style.flexDirection = kFlexRow;
    FlexNode* a = grow.Child(0, 10);
    FlexNode* b = grow.Child(0, 10);
    FlexNode* fixed = grow.Child(10, 10);
    a->style.grow = 1;
    b->style.grow = 2;
    grow.Layout();
    EXPECT_TRUE(BoxIs(a, {0, 0, 30, 10}));
    EXPECT_TRUE(BoxIs(b, {30, 0, 60, 10}));
    EXPECT_TRUE(BoxIs(fixed, {90, 0, 10, 10}));

    // 60 + 90 in 100: 50 too many, taken in proportion to shrink x basis (1 x 60 : 1 x 90).
    Tree shrink;
    shrink.root->style.flexDirection = kFlexRow;
    FlexNode* c = shrink.Child(60, 10);
    FlexNode* d = shrink.Child(90, 10);
    c->style.shrink = d->style.shrink = 1;
    d->style.minWidth = Pt(65); // the limit holds
    shrink.Layout();
    EXPECT_EQ(c->layout.width, 40);
    EXPECT_EQ(d->layout.width, 65);
}

TEST(FlexLayout, PaddingGapsAndMarginsOfAColumn) {
    Tree t;
    for (int e = 0; e < kEdgeCount; ++e) t.root->style.padding[e] = Pt(5);
    t.root->style.gap[kGutterRow] = 4;
    t.root->style.alignItems = kAlignStart;
    FlexNode* a = t.Child(20, 10);
    FlexNode* b = t.Child(20, 10);
    b->style.margin[kEdgeLeft] = Pt(3);
    b->style.margin[kEdgeTop] = Pt(2);
    FlexNode* c = t.Child(-1, 10);
    c->style.alignSelf = kAlignStretch;
    t.Layout();
    EXPECT_TRUE(BoxIs(a, {5, 5, 20, 10}));
    EXPECT_TRUE(BoxIs(b, {8, 21, 20, 10}));
    EXPECT_TRUE(BoxIs(c, {5, 35, 90, 10})); // stretched inside the padding
}

// Auto margins take the free space along the row in equal shares (justification then has none to
// spread), and across it they centre or push the item in place of its alignment.
TEST(FlexLayout, AutoMarginsTakeTheFreeSpaceInPlaceOfJustifyAndAlign) {
    const FlexLength kAuto{0, kFlexAuto};
    Tree t;
    t.root->style.flexDirection = kFlexRow;
    t.root->style.justify = kJustifyEnd; // ignored while a margin is auto
    t.root->style.alignItems = kAlignStretch;
    FlexNode* a = t.Child(10, -1);
    a->style.margin[kEdgeTop] = kAuto; // pushed down, not stretched
    FlexNode* b = t.Child(10, 10);
    b->style.margin[kEdgeLeft] = kAuto;
    b->style.margin[kEdgeRight] = kAuto;
    b->style.margin[kEdgeTop] = kAuto;
    b->style.margin[kEdgeBottom] = kAuto;
    FlexNode* c = t.Child(20, 10);
    c->style.margin[kEdgeLeft] = kAuto;
    t.Layout(100, 50);
    // 60 points free along the row: 20 for each of the three auto margins.
    EXPECT_TRUE(BoxIs(a, {0, 50, 10, 0}));
    EXPECT_TRUE(BoxIs(b, {30, 20, 10, 10}));
    EXPECT_TRUE(BoxIs(c, {80, 0, 20, 10}));
    EXPECT_EQ(b->layout.margin[kEdgeLeft], 20);
    // No free space: auto margins are 0 and the items overflow from the start.
    t.Layout(30, 50);
    EXPECT_TRUE(BoxIs(b, {10, 20, 10, 10}));
}

TEST(FlexLayout, WrappedLinesAndTheirContentAlignment) {
    struct Case {
        std::uint32_t content;
        float thirdTop;
    } cases[] = {{kAlignStart, 10}, {kAlignEnd, 40}, {kAlignCenter, 25}, {kAlignSpaceBetween, 40}};
    for (const Case& c : cases) {
        Tree t;
        t.root->style.flexDirection = kFlexRow;
        t.root->style.wrap = kFlexWrap;
        t.root->style.alignContent = c.content;
        t.root->style.alignItems = kAlignStart;
        t.Child(40, 10);
        FlexNode* second = t.Child(40, 10);
        FlexNode* third = t.Child(40, 10);
        t.Layout();
        EXPECT_TRUE(BoxIs(second, {40,
                                   c.content == kAlignStart || c.content == kAlignSpaceBetween ? 0.0f
                                   : c.content == kAlignEnd                                    ? 30.0f
                                                                                               : 15.0f,
                                   40, 10}))
            << c.content;
        EXPECT_EQ(third->layout.left, 0) << c.content;
        EXPECT_EQ(third->layout.top, c.thirdTop) << c.content;
    }
}

TEST(FlexLayout, SizesFromStylePercentagesLimitsAndContent) {
    Tree t;
    t.root->style.flexDirection = kFlexRow;
    t.root->style.alignItems = kAlignStart;
    FlexNode* half = t.Child(-1, -1);
    half->style.width = Pc(50);
    half->style.height = Pc(20);
    FlexNode* capped = t.Child(80, 30);
    capped->style.maxWidth = Pt(30);
    capped->style.minHeight = Pt(40);
    // A panel without a size takes its children's.
    FlexNode* panel = t.Child(-1, -1);
    panel->style.flexDirection = kFlexRow;
    panel->style.padding[kEdgeLeft] = Pt(2);
    t.Child(6, 4, panel);
    t.Child(7, 9, panel);
    t.Layout();
    EXPECT_TRUE(BoxIs(half, {0, 0, 50, 10}));
    EXPECT_TRUE(BoxIs(capped, {50, 0, 30, 40}));
    EXPECT_TRUE(BoxIs(panel, {80, 0, 15, 9}));
    // Offered nothing, the root takes its content's size (a percentage of nothing is nothing).
    Flex_CalculateLayout(t.root, NAN, NAN, kFlexLTR);
    EXPECT_EQ(t.root->layout.width, 45);
    EXPECT_EQ(t.root->layout.height, 40);
}

FlexSize MeasureText(FlexNode*, float width, int widthMode, float, int) {
    // 60 wide unwrapped; wrapped into what it is offered, one line of 12 per 30 pixels.
    const float w = widthMode == kMeasureUndefined ? 60 : std::min(60.0f, width);
    return {w, 12 * std::ceil(60 / std::max(w, 1.0f))};
}

TEST(FlexLayout, MeasuredLeavesSizeFromWhatTheyAreOffered) {
    Tree t;
    t.root->style.alignItems = kAlignStart;
    FlexNode* free = t.Child(-1, -1);
    FlexNode* narrow = t.Child(30, -1);
    Flex_SetMeasureFunc(free, MeasureText);
    Flex_SetMeasureFunc(narrow, MeasureText);
    t.Layout();
    EXPECT_TRUE(BoxIs(free, {0, 0, 60, 12}));
    EXPECT_TRUE(BoxIs(narrow, {0, 12, 30, 24}));
}

TEST(FlexLayout, AbsoluteChildrenStandAgainstTheEdgesAndLeaveTheFlow) {
    Tree t;
    t.root->style.flexDirection = kFlexRow;
    for (int e = 0; e < kEdgeCount; ++e) t.root->style.padding[e] = Pt(5);
    FlexNode* flow = t.Child(20, 10);
    FlexNode* topLeft = t.Child(10, 10);
    topLeft->style.positionType = kFlexAbsolute;
    topLeft->style.position[kEdgeLeft] = Pt(10);
    topLeft->style.position[kEdgeTop] = Pt(3);
    FlexNode* bottomRight = t.Child(20, 20);
    bottomRight->style.positionType = kFlexAbsolute;
    bottomRight->style.position[kEdgeRight] = Pt(10);
    bottomRight->style.position[kEdgeBottom] = Pt(10);
    FlexNode* spanned = t.Child(-1, 5);
    spanned->style.positionType = kFlexAbsolute;
    spanned->style.position[kEdgeLeft] = Pt(10);
    spanned->style.position[kEdgeRight] = Pt(30);
    t.Layout();
    EXPECT_EQ(flow->layout.left, 5); // the first in the flow
    EXPECT_TRUE(BoxIs(topLeft, {10, 3, 10, 10}));
    EXPECT_TRUE(BoxIs(bottomRight, {70, 20, 20, 20}));
    EXPECT_EQ(spanned->layout.width, 60);
}

TEST(FlexLayout, HiddenChildrenTakeNoRoomAndReversedRowsRunFromTheEnd) {
    Tree t;
    t.root->style.flexDirection = kFlexRow;
    FlexNode* a = t.Child(20, 10);
    FlexNode* hidden = t.Child(30, 10);
    FlexNode* b = t.Child(20, 10);
    hidden->style.display = kFlexDisplayNone;
    t.Layout();
    EXPECT_TRUE(BoxIs(hidden, {0, 0, 0, 0}));
    EXPECT_EQ(b->layout.left, 20);
    t.root->style.flexDirection = kFlexRowReverse;
    t.Layout();
    EXPECT_EQ(a->layout.left, 80);
    EXPECT_EQ(b->layout.left, 60);
    // Right to left turns a row around, and a reversed row back.
    t.root->style.flexDirection = kFlexRow;
    Flex_CalculateLayout(t.root, 100, 50, kFlexRTL);
    EXPECT_EQ(a->layout.left, 80);
    t.root->style.direction = kFlexLTR; // the node's own direction wins
    Flex_CalculateLayout(t.root, 100, 50, kFlexRTL);
    EXPECT_EQ(a->layout.left, 0);
}

TEST(FlexLayout, BoxesAreRoundedFromTheirPositionsInTheRoot) {
    // Three thirds of 100: edges at 33.3 and 66.7 round to 33 and 67, and nothing gaps.
    Tree t;
    t.root->style.flexDirection = kFlexRow;
    FlexNode* k[3];
    for (auto& c : k) {
        c = t.Child(-1, 10);
        c->style.grow = 1;
        c->style.width = Pt(0);
    }
    t.Layout();
    EXPECT_TRUE(BoxIs(k[0], {0, 0, 33, 10}));
    EXPECT_TRUE(BoxIs(k[1], {33, 0, 34, 10}));
    EXPECT_TRUE(BoxIs(k[2], {67, 0, 33, 10}));
}

TEST(FlexLayout, DeeplyNestedContainersSizeFromTheirInnermostChild) {
    // 200 containers, each padded by 1 around the next, the innermost 10 x 10: without the sizes
    // kept during a layout, every level would ask the next three times over.
    Tree t;
    FlexNode* at = t.root;
    for (int k = 0; k < 200; ++k) {
        at = t.Child(-1, -1, at);
        at->style.padding[kEdgeLeft] = Pt(1);
        at->style.alignItems = kAlignStart;
        at->style.flexDirection = k % 2 ? kFlexRow : kFlexColumn;
    }
    FlexNode* inner = t.Child(10, 10, at);
    Flex_CalculateLayout(t.root, NAN, NAN, kFlexLTR);
    EXPECT_EQ(t.root->layout.width, 210);
    EXPECT_EQ(t.root->layout.height, 10);
    EXPECT_EQ(inner->layout.width, 10);
}

TEST(FlexLayout, DeepTreesWhoseOffersDifferAtEveryLevelStillFinish) {
    // A percentage margin resolves to nothing while a row's width is open and to its share once
    // the width is known, so every level offers its child two different heights and the distinct
    // offers double with the depth: 40 levels would never finish without a bound on measuring.
    Tree t;
    t.root->style.height = Pt(10);
    std::vector<FlexNode*> level;
    FlexNode* at = t.root;
    for (int k = 0; k < 40; ++k) {
        at = t.Child(-1, -1, at);
        at->style.flexDirection = kFlexRow;
        at->style.margin[kEdgeTop] = Pc(1);
        at->style.padding[kEdgeLeft] = at->style.padding[kEdgeRight] = Pt(2);
        level.push_back(at);
    }
    t.Layout(640, 480);
    EXPECT_EQ(level[0]->layout.width, 640); // stretched across the root's column
    for (std::size_t k = 1; k < level.size(); ++k) EXPECT_EQ(level[k]->layout.width, 4.0f * float(40 - k)) << k;
}

TEST(FlexLayout, TreeEditsMoveChildrenBetweenParents) {
    Tree t;
    FlexNode* p = t.Child(50, 50);
    FlexNode* q = t.Child(50, 50);
    FlexNode* c = t.Child(10, 10, p);
    Flex_InsertChild(q, c, 99); // clamped to the end; leaves p
    EXPECT_TRUE(p->children.empty());
    ASSERT_EQ(q->children.size(), 1u);
    EXPECT_EQ(c->parent, q);
    Flex_RemoveChild(q, c);
    EXPECT_EQ(c->parent, nullptr);
    Flex_InsertChild(c, c, 0); // never its own child
    EXPECT_TRUE(c->children.empty());
}

} // namespace
