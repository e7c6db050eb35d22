// A flex tree of 1,000 nodes laid out once per frame, as a UI layer of panels is: a root column of
// 40 rows, each a wrapping row of 24 cells with paddings, margins, gaps, growth and percentage
// widths, plus a leaf measured by a callback in every row. One row lays the tree out again (all
// of it, as after a style change at the root); another applies the same tree from flexpanel JSON
// text and writes it back to a struct, the path of flexpanel_create_node and get_struct.
#include <benchmark/benchmark.h>

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "uilayer/FlexLayout.h"
#include "uilayer/FlexPanel.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 40, kCells = 24; // 1 + 40 * (1 + 24) = 1,001 nodes

FlexSize MeasureText(FlexNode*, float width, int widthMode, float, int) {
    const float natural = 90;
    return {widthMode == kMeasureUndefined ? natural : std::min(natural, width), 14};
}

struct Tree {
    std::vector<FlexNode*> nodes;
    FlexNode* root = nullptr;
    Tree() {
        root = New();
        Flex_SetEdge(root, kFlexPadding, kEdgeAll, {8, kFlexPoint});
        Flex_SetGap(root, kGutterRow, 4);
        for (int r = 0; r < kRows; ++r) {
            FlexNode* row = New();
            row->style.flexDirection = kFlexRow;
            row->style.wrap = kFlexWrap;
            row->style.alignItems = kAlignCenter;
            Flex_SetGap(row, kGutterAll, 2);
            Flex_SetEdge(row, kFlexMargin, kEdgeHorizontal, {3, kFlexPercent});
            Flex_InsertChild(root, row, root->children.size());
            for (int c = 0; c < kCells; ++c) {
                FlexNode* cell = New();
                if (c == 0) {
                    Flex_SetMeasureFunc(cell, MeasureText);
                } else if (c % 3 == 0) {
                    cell->style.grow = 1;
                    cell->style.basis = {40, kFlexPoint};
                } else {
                    cell->style.width = {float(4 + c % 5), kFlexPercent};
                    cell->style.height = {float(10 + c % 7), kFlexPoint};
                }
                Flex_SetEdge(cell, kFlexPadding, kEdgeAll, {1, kFlexPoint});
                Flex_InsertChild(row, cell, row->children.size());
            }
        }
    }
    ~Tree() {
        for (FlexNode* n : nodes) delete n;
    }
    FlexNode* New() {
        nodes.push_back(Flex_NodeNew());
        return nodes.back();
    }
};

void BM_FlexLayout1000(benchmark::State& state) {
    Tree tree;
    float width = 1280;
    for (auto _ : state) {
        // A window a pixel wider or narrower every frame: nothing can be reused.
        width = width == 1280 ? 1279 : 1280;
        Flex_MarkDirty(tree.root);
        Flex_CalculateLayout(tree.root, width, 720, kFlexLTR);
        benchmark::DoNotOptimize(tree.root->children.back()->children.back()->layout.left);
    }
    state.counters["nodes"] = double(tree.nodes.size());
}
BENCHMARK(BM_FlexLayout1000)->Unit(benchmark::kMillisecond);

std::string TreeJson() {
    std::string json = R"({"padding":8,"gapRow":4,"nodes":[)";
    for (int r = 0; r < kRows; ++r) {
        json += std::string(r ? "," : "") + R"({"flexDirection":"row","flexWrap":"wrap","gap":2,"nodes":[)";
        for (int c = 0; c < kCells; ++c)
            json += std::string(c ? "," : "") +
                    (c % 3 == 0 ? R"({"flexGrow":1,"flexBasis":40})" : R"({"width":"5%","height":12,"padding":1})");
        json += "]}";
    }
    return json + "]}";
}

void BM_FlexDataRoundTrip1000(benchmark::State& state) {
    static const bool ready = [] {
        MemoryManager_Init();
        Runner_MarkMainThread();
        GC_SetAllocationGeneration(4);
        GC_SetGlobalObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        GC_SetAllocationGeneration(0);
        return true;
    }();
    (void)ready;
    const std::string json = TreeJson();
    for (auto _ : state) {
        FlexNode* node = FlexNode_Create(nullptr);
        FlexNode_ApplyJson(node, json.c_str(), nullptr);
        RValue out;
        out.InitUndefined();
        FlexNode_ToStruct(node, out);
        out.Release();
        FlexNode_Delete(node, true);
        GC_Collect(4, 0, true);
    }
}
BENCHMARK(BM_FlexDataRoundTrip1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
