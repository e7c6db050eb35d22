// The flexpanel built-ins: node ids and their table, trees built and laid out to known boxes, the
// style getters and setters with their messages, names, hashes and data, script measure functions,
// flexpanel data as JSON text and structs both ways, and bad input (deep trees, cycles, NaN sizes,
// broken JSON) that must end in a message or a neutral result.
//
// Sections:
//   The id table                  ids in order, growth of the table, deletion
//   Trees laid out to their boxes a table of JSON trees, trees built through the built-ins
//   Style values                  getters, setters, their messages, the rounding scale
//   Names, hashes, data           children by index, name and hash; data structs
//   Measure functions             script functions sizing leaves
//   Flexpanel data                value forms, messages, structs written and read back
//   Layer elements of panels      element structs, their messages, insertion into a UI layer
//   Bad input                     deep trees, self-holding data, NaN and infinite sizes
#include "support/BuiltinFixture.h"
#include "support/SpriteTestSupport.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Function/Function_Json.h"
#include "Files/Function/Function_Variable.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "uilayer/FlexPanel.h"

#include <cstring>
#include <string>

namespace {

// The last call of the measure function below, and what it answers.
struct MeasureSeen {
    int calls = 0;
    double args[4] = {};
} s_measure;
enum class Answer { kWidth40, kNumber } s_answer = Answer::kWidth40;

RValue& MeasureScript(CInstance*, CInstance*, RValue& result, int argc, RValue** argv) {
    ++s_measure.calls;
    for (int k = 0; k < 4 && k < argc; ++k) s_measure.args[k] = argv[k]->val;
    if (s_answer == Answer::kNumber) {
        result.InitNumber(7);
        return result;
    }
    RValue_InitNewStruct(&result);
    Struct_InitPlain(&result, nullptr, nullptr, 0);
    result.pObject->SetMemberReal("width", 40, 0);
    return result;
}

class FlexPanelTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Layer_Register();
        Function_FlexPanel_Register();
        // Slot 0 stands for "no name" in searches by hash: no name used here takes it.
        Variable_FindOrAddSlot(nullptr, "flexpanel_test_slot_zero");
        Flex_SetPointScaleFactor(1);
        m_world.Load({test_world::Obj("o_widget")});
        test_support::TestSprite sprite;
        sprite.width = 20, sprite.height = 10, sprite.right = 19, sprite.bottom = 9;
        test_support::SetTestSprites({sprite});
        s_measure = {};
        s_answer = Answer::kWidth40;
    }
    void TearDown() override {
        UILayer_DestroyAll();
        FlexNode_ResetAll();
        Sprite_FreeAll();
        Flex_SetPointScaleFactor(1);
        BuiltinFixture::TearDown();
    }
    RValue Node(const char* json = nullptr) {
        if (!json) return Call("flexpanel_create_node");
        return Call("flexpanel_create_node", {Str(json)});
    }
    // A member of a struct result as a number (NaN when absent).
    static double Member(const RValue& s, const char* name) {
        if (s.Kind() != VALUE_OBJECT) return NAN;
        const RValue* m = s.pObject->FindMember(name);
        if (!m) return NAN;
        return m->Kind() == VALUE_REAL || m->Kind() == VALUE_BOOL ? m->val : m->ToReal();
    }
    static std::string MemberText(const RValue& s, const char* name) {
        const RValue* m = s.Kind() == VALUE_OBJECT ? s.pObject->FindMember(name) : nullptr;
        if (!m) return "<none>";
        return Show(*m);
    }
    // left top width height, in the node's parent (relative) or in the root.
    std::string Box(const RValue& node, bool relative = true) {
        const RValue p = Call("flexpanel_node_layout_get_position", {node, BoolV(relative)});
        char text[96];
        std::snprintf(text, sizeof text, "%g %g %g %g", Member(p, "left"), Member(p, "top"), Member(p, "width"),
                      Member(p, "height"));
        return text;
    }
    static RValue BoolV(bool b) {
        RValue v;
        v.InitBool(b);
        return v;
    }
    RValue Child(const RValue& node, int index) { return Call("flexpanel_node_get_child", {node, Num(index)}); }
    void Layout(const RValue& node, double w, double h, int direction = 1) {
        Call("flexpanel_calculate_layout", {node, Num(w), Num(h), Num(direction)});
    }
    std::string FirstError() {
        const std::vector<std::string> e = Errors();
        return e.empty() ? "" : e.front();
    }
};

// ---- The id table

TEST_F(FlexPanelTest, IdsAreHandedOutInOrderAndTheTableGrowsByHalves) {
    for (int k = 0; k < 10; ++k) EXPECT_EQ(Show(Node()), "ref 8000007 " + std::to_string(k));
    EXPECT_EQ(FlexNode_Capacity(), 10);
    EXPECT_EQ(Show(Node()), "ref 8000007 10");
    EXPECT_EQ(FlexNode_Capacity(), 15);
    for (int k = 0; k < 5; ++k) Node();
    EXPECT_EQ(FlexNode_Capacity(), 22);

    // A deleted id is never given again and resolves to nothing; a plain number works as an id.
    Call("flexpanel_delete_node", {Num(3)});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(Show(Node()), "ref 8000007 16");
    Call("flexpanel_node_get_num_children", {Ref(REFTYPE_FLEXPANEL, 3)});
    EXPECT_NE(FirstError().find("invalid reference to (flexpanel) - requested 3 max is 17"), std::string::npos);
    Call("flexpanel_delete_node", {Ref(REFTYPE_FLEXPANEL, 3)});
    EXPECT_EQ(FirstError(), "Flexpanel node has already been deleted");
    Call("flexpanel_node_get_num_children", {Num(99)});
    EXPECT_FALSE(Errors().empty());
    // Another kind of reference is a type error.
    Call("flexpanel_node_get_num_children", {Ref(REFTYPE_LAYER, 0)});
    EXPECT_NE(FirstError().find("incorrect type"), std::string::npos);
}

TEST_F(FlexPanelTest, DeletesWithAndWithoutTheSubtree) {
    const RValue root = Node(R"({"nodes":[{"name":"a","nodes":[{"name":"a1"}]},{"name":"b"}]})");
    const RValue a = Call("flexpanel_node_get_child", {root, Str("a")});
    const RValue a1 = Call("flexpanel_node_get_child", {root, Str("a1")});
    const RValue b = Call("flexpanel_node_get_child", {root, Str("b")});
    // Not recursive: the children become roots of their own and stay usable.
    Call("flexpanel_delete_node", {a});
    EXPECT_EQ(Show(Call("flexpanel_node_get_parent", {a1})), "undefined");
    EXPECT_EQ(CallNum("flexpanel_node_get_num_children", {root}), 1);
    Call("flexpanel_node_insert_child", {b, a1, Num(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    // Recursive: the whole subtree goes.
    Call("flexpanel_delete_node", {b, BoolV(true)});
    EXPECT_EQ(FlexNode_FromId(b.v32), nullptr);
    EXPECT_EQ(FlexNode_FromId(a1.v32), nullptr);
    EXPECT_EQ(CallNum("flexpanel_node_get_num_children", {root}), 0);
}

TEST_F(FlexPanelTest, TheRootOfAUILayerIsNotDeleted) {
    auto* layer = new UILayer;
    layer->name = "hud";
    layer->node = FlexNode_Create(layer);
    UILayerList_Append(layer);
    const RValue root = Call("layer_get_flexpanel_node", {Str("hud")});
    ASSERT_EQ(root.Kind(), VALUE_REF);
    Call("flexpanel_delete_node", {root, BoolV(true)});
    EXPECT_EQ(FirstError(), "The root node of a UI layer cannot be deleted");
    EXPECT_EQ(FlexNode_FromId(root.v32), layer->node);
    UILayer_DestroyAll();
}

// ---- Trees laid out to their boxes

struct LayoutCase {
    const char* name;
    const char* json;
    double width, height;
    int direction;
    std::vector<std::string> boxes; // the root's children, left top width height each
};

TEST_F(FlexPanelTest, TreesAreLaidOutToTheirBoxes) {
    const LayoutCase cases[] = {
        {"row with fixed widths and a grower",
         R"({"flexDirection":"row","nodes":[{"width":50},{"width":30},{"flexGrow":1}]})",
         200,
         100,
         1,
         {"0 0 50 100", "50 0 30 100", "80 0 120 100"}},
        {"column centred with padding and gap",
         R"({"justifyContent":"center","alignItems":"center","padding":10,"gap":5,
             "nodes":[{"width":40,"height":20},{"width":"50%","height":30}]})",
         200,
         100,
         1,
         {"80 23 40 20", "55 48 90 30"}},
        {"space-between in a row, right to left",
         R"({"flexDirection":"row","justifyContent":"space-between",
             "nodes":[{"width":20,"height":10},{"width":20,"height":10}]})",
         100,
         50,
         2,
         {"80 0 20 10", "0 0 20 10"}},
        {"wrapping onto a second line",
         R"({"flexDirection":"row","flexWrap":"wrap","alignItems":"flex-start",
             "nodes":[{"width":60,"height":10},{"width":60,"height":20},{"width":30,"height":5}]})",
         100,
         100,
         1,
         {"0 0 60 10", "0 10 60 20", "60 10 30 5"}},
        {"absolute against the edges, margins and borders",
         R"({"borderLeft":4,"nodes":[{"positionType":"absolute","right":10,"bottom":5,"width":20,"height":20},
             {"marginInline":5,"marginTop":"10%","height":10}]})",
         100,
         100,
         1,
         {"70 75 20 20", "9 10 86 10"}},
        {"flex basis, shrink and an aspect ratio",
         R"({"flexDirection":"row","nodes":[{"flexBasis":80,"flexShrink":1},{"flexBasis":"80%","flexShrink":1},
             {"width":20,"aspectRatio":2,"alignSelf":"flex-start"}]})",
         120,
         60,
         1,
         {"0 0 45 60", "45 0 55 60", "100 0 20 10"}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RValue root = Node(c.json);
        EXPECT_EQ(Errors(), std::vector<std::string>{});
        Layout(root, c.width, c.height, c.direction);
        ASSERT_EQ(CallNum("flexpanel_node_get_num_children", {root}), double(c.boxes.size()));
        for (std::size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(Box(Child(root, int(i))), c.boxes[i]) << i;
    }
}

TEST_F(FlexPanelTest, TreesBuiltThroughTheBuiltins) {
    const RValue root = Node(), a = Node(), b = Node(), grand = Node();
    Call("flexpanel_node_style_set_flex_direction", {root, Num(kFlexRow)});
    Call("flexpanel_node_style_set_padding", {root, Num(kEdgeAll), Num(8)});
    Call("flexpanel_node_style_set_width", {a, Num(30), Num(1)});
    Call("flexpanel_node_style_set_flex_grow", {b, Num(1)});
    Call("flexpanel_node_style_set_margin", {b, Num(kEdgeLeft), Num(10), Num(2)}); // 10% of 184
    Call("flexpanel_node_style_set_height", {grand, Num(25), Num(1)});
    Call("flexpanel_node_style_set_position", {grand, Num(kEdgeLeft), Num(3), Num(1)});
    Call("flexpanel_node_insert_child", {root, b, Num(0)});
    Call("flexpanel_node_insert_child", {root, a, Num(0)});  // before b
    Call("flexpanel_node_insert_child", {b, grand, Num(0)}); // index n (0) appends
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    // Never laid out: NaN sizes.
    EXPECT_TRUE(std::isnan(Member(Call("flexpanel_node_layout_get_position", {grand}), "width")));
    Layout(root, 200, 100);
    EXPECT_EQ(Box(a), "8 8 30 84");
    EXPECT_EQ(Box(b), "56 8 136 84");
    EXPECT_EQ(Box(grand), "3 0 136 25");
    EXPECT_EQ(Box(grand, false), "59 8 136 25"); // the lefts and tops of b and the root added
    const RValue p = Call("flexpanel_node_layout_get_position", {b});
    EXPECT_EQ(Member(p, "right"), 192);
    EXPECT_EQ(Member(p, "bottom"), 92);
    EXPECT_EQ(Member(p, "marginLeft"), 18.4f);
    EXPECT_EQ(Member(Call("flexpanel_node_layout_get_position", {root}), "paddingTop"), 8);
    EXPECT_EQ(Member(p, "direction"), 1);
    EXPECT_EQ(MemberText(p, "hadOverflow"), "false");
    EXPECT_EQ(Show(Call("flexpanel_node_get_parent", {grand})), Show(b));
    // Removing: only a direct child.
    Call("flexpanel_node_remove_child", {root, grand});
    EXPECT_EQ(FirstError(), "flexpanel_node_remove_child() called with child which is not a direct child of root");
    Call("flexpanel_node_remove_child", {b, grand});
    EXPECT_EQ(Show(Call("flexpanel_node_get_parent", {grand})), "undefined");
    Call("flexpanel_node_remove_all_children", {root});
    EXPECT_EQ(CallNum("flexpanel_node_get_num_children", {root}), 0);
    EXPECT_EQ(Show(Call("flexpanel_node_get_parent", {a})), "undefined");
}

TEST_F(FlexPanelTest, InsertingChecksOwnersIndicesAndCycles) {
    const RValue root = Node(), a = Node(), b = Node();
    Call("flexpanel_node_insert_child", {root, a, Num(1)});
    EXPECT_EQ(FirstError(), "cannot insert child at index 1, only 0 children in this node");
    Call("flexpanel_node_insert_child", {root, a, Num(-1)});
    EXPECT_EQ(FirstError(), "cannot insert child at index -1, only 0 children in this node");
    Call("flexpanel_node_insert_child", {root, a, Num(0)});
    Call("flexpanel_node_insert_child", {b, a, Num(0)});
    EXPECT_EQ(FirstError(), "cannot insert child that is already added to another flexpanel node");
    Call("flexpanel_node_insert_child", {a, b, Num(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    // The root under its own grandchild, and a node under itself: refused, the tree unchanged.
    Call("flexpanel_node_insert_child", {b, root, Num(0)});
    EXPECT_EQ(FirstError(), "cannot insert a flexpanel node into its own subtree");
    const RValue c = Node();
    Call("flexpanel_node_insert_child", {c, c, Num(0)});
    EXPECT_EQ(FirstError(), "cannot insert a flexpanel node into its own subtree");
    EXPECT_EQ(CallNum("flexpanel_node_get_num_children", {b}), 0);
    Layout(root, 10, 10);
    EXPECT_EQ(Box(b), "0 0 10 0");
}

// ---- Style values

TEST_F(FlexPanelTest, StyleGettersAndSetters) {
    const RValue n = Node();
    auto length = [&](const char* getter, std::vector<RValue> extra = {}) {
        std::vector<RValue> args{n};
        args.insert(args.end(), extra.begin(), extra.end());
        const RValue s = Call(getter, args);
        return MemberText(s, "value") + " " + MemberText(s, "unit");
    };
    EXPECT_EQ(length("flexpanel_node_style_get_width"), "nan 3");
    EXPECT_EQ(length("flexpanel_node_style_get_min_width"), "nan 0");
    Call("flexpanel_node_style_set_width", {n, Num(10), Num(1)});
    EXPECT_EQ(length("flexpanel_node_style_get_width"), "10 1");
    Call("flexpanel_node_style_set_width", {n, Num(10), Num(0)});
    EXPECT_EQ(length("flexpanel_node_style_get_width"), "nan 3");
    Call("flexpanel_node_style_set_flex_basis", {n, Num(25), Num(2)});
    Call("flexpanel_node_style_set_flex_basis", {n, Num(10), Num(0)}); // changes nothing
    EXPECT_EQ(length("flexpanel_node_style_get_flex_basis"), "25 2");
    Call("flexpanel_node_style_set_max_height", {n, Num(40), Num(2)});
    EXPECT_EQ(length("flexpanel_node_style_get_max_height"), "40 2");
    Call("flexpanel_node_style_set_max_height", {n, Num(40), Undef()});
    EXPECT_EQ(length("flexpanel_node_style_get_max_height"), "nan 0");
    Call("flexpanel_node_style_set_margin", {n, Num(kEdgeTop), Num(0), Num(3)});
    EXPECT_EQ(length("flexpanel_node_style_get_margin", {Num(kEdgeTop)}), "nan 3");
    Call("flexpanel_node_style_set_position", {n, Num(kEdgeEnd), Num(6), Num(2)});
    EXPECT_EQ(length("flexpanel_node_style_get_position", {Num(kEdgeEnd)}), "6 2");
    Call("flexpanel_node_style_set_position", {n, Num(kEdgeEnd), Num(6), Num(7)}); // unknown unit: unchanged
    EXPECT_EQ(length("flexpanel_node_style_get_position", {Num(kEdgeEnd)}), "6 2");
    EXPECT_EQ(Errors(), std::vector<std::string>{});

    struct Bad {
        std::vector<RValue> args;
        const char* setter;
        const char* message;
    };
    const Bad bad[] = {
        {{n, Num(9), Num(1)},
         "flexpanel_node_style_set_margin",
         "flexpanel_node_style_set_margin() - invalid edge parameter value"},
        {{n, Num(0), Num(1), Num(4)},
         "flexpanel_node_style_set_margin",
         "flexpanel_node_style_set_margin() - invalid unit parameter value"},
        {{n, Num(-1), Num(1)},
         "flexpanel_node_style_set_padding",
         "flexpanel_node_style_set_padding() - invalid edge parameter value"},
        {{n, Num(0), Num(1), Num(3)},
         "flexpanel_node_style_set_padding",
         "flexpanel_node_style_set_padding() - invalid unit parameter value"},
    };
    for (const Bad& b : bad) {
        Call(b.setter, b.args);
        EXPECT_EQ(FirstError(), b.message);
    }

    // Numbers and enumerations as they were set; gaps and borders NaN until set.
    EXPECT_TRUE(std::isnan(CallNum("flexpanel_node_style_get_gap", {n, Num(kGutterRow)})));
    Call("flexpanel_node_style_set_gap", {n, Num(kGutterAll), Num(6)});
    EXPECT_EQ(CallNum("flexpanel_node_style_get_gap", {n, Num(kGutterAll)}), 6);
    Call("flexpanel_node_style_set_border", {n, Num(kEdgeAll), Num(2)});
    EXPECT_EQ(CallNum("flexpanel_node_style_get_border", {n, Num(kEdgeAll)}), 2);
    Call("flexpanel_node_style_set_justify_content", {n, Num(kJustifySpaceEvenly)});
    EXPECT_EQ(CallNum("flexpanel_node_style_get_justify_content", {n}), kJustifySpaceEvenly);
    EXPECT_EQ(CallNum("flexpanel_node_style_get_align_items", {n}), kAlignStretch);
    EXPECT_EQ(CallNum("flexpanel_node_style_get_position_type", {n}), kFlexRelative);
    EXPECT_TRUE(std::isnan(CallNum("flexpanel_node_style_get_aspect_ratio", {n})));

    // The rounding scale: 0 accepted, negative or NaN refused and the scale kept.
    Call("flexpanel_set_rounding_scale", {Num(0)});
    EXPECT_EQ(CallNum("flexpanel_get_rounding_scale"), 0);
    Call("flexpanel_set_rounding_scale", {Num(-1)});
    EXPECT_EQ(FirstError(), "rounding scale factor must be a finite non-negative number");
    Call("flexpanel_set_rounding_scale", {Num(NAN)});
    EXPECT_EQ(FirstError(), "rounding scale factor must be a finite non-negative number");
    EXPECT_EQ(CallNum("flexpanel_get_rounding_scale"), 0);
}

TEST_F(FlexPanelTest, TheRoundingScaleSetsTheStep) {
    const RValue root = Node(R"({"flexDirection":"row","nodes":[{"flexGrow":1},{"flexGrow":1},{"flexGrow":1}]})");
    Layout(root, 100, 10);
    EXPECT_EQ(Box(Child(root, 1)), "33 0 34 10");
    Call("flexpanel_set_rounding_scale", {Num(2)});
    Layout(root, 100, 10);
    EXPECT_EQ(Box(Child(root, 1)), "33.5 0 33 10");
    Call("flexpanel_set_rounding_scale", {Num(0)});
    Layout(root, 100, 10);
    EXPECT_NEAR(Member(Call("flexpanel_node_layout_get_position", {Child(root, 1)}), "left"), 100.0 / 3, 1e-4);
}

// ---- Names, hashes, data

TEST_F(FlexPanelTest, ChildrenByIndexNameAndHash) {
    const RValue root =
        Node(R"({"name":"fp_root","nodes":[{"name":"fp_x","nodes":[{"name":"fp_deep"}]},{},{"name":"fp_deep"}]})");
    EXPECT_EQ(Show(Child(root, 5)), "undefined");
    EXPECT_EQ(Show(Child(root, -1)), "undefined");
    EXPECT_EQ(Show(Call("flexpanel_node_get_child", {root, Str("fp_root")})), Show(root)); // the node itself first
    const RValue deep = Call("flexpanel_node_get_child", {root, Str("fp_deep")});
    EXPECT_EQ(Show(Call("flexpanel_node_get_parent", {deep})), Show(Child(root, 0))); // depth first
    EXPECT_EQ(Show(Call("flexpanel_node_get_child", {root, Str("Fp_deep")})), "undefined");
    Function_Variable_Register();
    const double hash = CallNum("variable_get_hash", {Str("fp_deep")});
    EXPECT_EQ(Show(Call("flexpanel_node_get_child_hash", {root, Num(hash)})), Show(deep));
    // A built-in variable's name hashes as variable_get_hash gives it.
    Call("flexpanel_node_set_name", {Child(root, 2), Str("image_index")});
    const double builtin = CallNum("variable_get_hash", {Str("image_index")});
    EXPECT_EQ(Show(Call("flexpanel_node_get_child_hash", {root, Num(builtin)})), Show(Child(root, 2)));
    EXPECT_EQ(Show(Call("flexpanel_node_get_child_hash", {root, Num(0)})), Show(Child(root, 1))); // first unnamed
    EXPECT_EQ(Show(Call("flexpanel_node_get_name", {Child(root, 1)})), "undefined");
    Call("flexpanel_node_set_name", {Child(root, 1), Num(12)});
    EXPECT_EQ(Show(Call("flexpanel_node_get_name", {Child(root, 1)})), "\"12\"");

    // Data: made on first read and kept; a non-struct is ignored.
    const RValue data = Call("flexpanel_node_get_data", {root});
    ASSERT_EQ(data.Kind(), VALUE_OBJECT);
    data.pObject->SetMemberReal("score", 3, 0);
    Call("flexpanel_node_set_data", {root, Num(4)});
    EXPECT_EQ(Member(Call("flexpanel_node_get_data", {root}), "score"), 3);
    GC_Collect(4, 0, true);
    EXPECT_EQ(Member(Call("flexpanel_node_get_data", {root}), "score"), 3); // pinned by the node
}

// ---- Measure functions

TEST_F(FlexPanelTest, ScriptMeasureFunctionsSizeLeaves) {
    const RValue root = Node(R"({"alignItems":"flex-start","nodes":[{}]})");
    const RValue leaf = Child(root, 0);
    RValue fn;
    RValue_InitMethod(&fn, &MeasureScript, nullptr);
    Keep(fn);
    Call("flexpanel_node_set_measure_function", {leaf, fn});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(Call("flexpanel_node_get_measure_function", {leaf}).pObject, fn.pObject);
    Layout(root, 100, 50);
    EXPECT_GT(s_measure.calls, 0);
    EXPECT_EQ(s_measure.args[1], kMeasureAtMost);
    EXPECT_EQ(s_measure.args[0], 100);
    // {width: 40}: the width taken; the proposed height (open along the column) is kept, as none.
    EXPECT_EQ(Box(leaf), "0 0 40 0");
    // A number answer leaves the proposed size.
    s_answer = Answer::kNumber;
    Call("flexpanel_node_style_set_height", {leaf, Num(5), Num(1)});
    Layout(root, 100, 50);
    EXPECT_EQ(Box(leaf), "0 0 100 5");

    // Not on a node with children, nor a number; undefined clears it.
    Call("flexpanel_node_set_measure_function", {root, fn});
    EXPECT_EQ(FirstError(), "Unable to set measure function on flexpanel node");
    Call("flexpanel_node_set_measure_function", {leaf, Num(99999)});
    EXPECT_EQ(FirstError(), "Unable to set measure function on flexpanel node");

    // Inserting under a measured node: a console line, the node laid out as a container, the
    // function still reported.
    Output();
    const RValue inner = Node(R"({"width":12,"height":12})");
    Call("flexpanel_node_set_name", {leaf, Str("leaf")});
    Call("flexpanel_node_insert_child", {leaf, inner, Num(0)});
    EXPECT_NE(Output().find("flexpanel_node_insert_child :: removing measure function from node leaf\n"),
              std::string::npos);
    const int before = s_measure.calls;
    Call("flexpanel_node_style_set_height", {leaf, Num(0), Num(0)});
    Layout(root, 100, 50);
    EXPECT_EQ(s_measure.calls, before);
    EXPECT_EQ(Box(leaf), "0 0 12 12");
    EXPECT_EQ(Call("flexpanel_node_get_measure_function", {leaf}).pObject, fn.pObject);
    Call("flexpanel_node_set_measure_function", {inner, Undef()});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// ---- Flexpanel data

TEST_F(FlexPanelTest, DataValueForms) {
    const RValue n = Node(R"({"width":"50%","height":"auto","flexBasis":"10px","margin":"auto",
                              "alignItems":"initial","alignSelf":"Center","position":"absolute","marginInline":5})");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    const FlexStyle& s = FlexNode_FromId(n.v32)->style;
    EXPECT_EQ(s.width.unit, kFlexPercent);
    EXPECT_EQ(s.width.value, 50);
    EXPECT_EQ(s.height.unit, kFlexAuto);
    EXPECT_EQ(s.basis.unit, kFlexPoint);
    EXPECT_EQ(s.basis.value, 10);
    EXPECT_EQ(s.edgeSet[kFlexMargin][kEdgeAll].unit, kFlexPoint);
    EXPECT_EQ(s.edgeSet[kFlexMargin][kEdgeAll].value, 0);
    EXPECT_EQ(s.alignItems, kAlignStretch);
    EXPECT_EQ(s.alignSelf, kAlignAuto); // "Center" matches nothing
    EXPECT_EQ(s.positionType, kFlexAbsolute);
    EXPECT_EQ(s.edgeSet[kFlexMargin][kEdgeLeft].value, 5);
    EXPECT_EQ(s.edgeSet[kFlexMargin][kEdgeRight].value, 5);
    EXPECT_EQ(s.edgeSet[kFlexMargin][kEdgeTop].unit, kFlexUndefined);

    // A number for "position" names no position type.
    const RValue p = Node(R"({"position":10})");
    EXPECT_EQ(FlexNode_FromId(p.v32)->style.positionType, kFlexRelative);

    // An unknown key: console line, the error reported, the other members still applied.
    Output();
    const RValue c = Node(R"({"colour":3,"width":7})");
    EXPECT_NE(Output().find("unknown flexpanel style key colour\n"), std::string::npos);
    Node(R"({"colour":3})");
    EXPECT_EQ(FirstError(), "unknown flexpanel style key colour");
    EXPECT_EQ(FlexNode_LastDataError(), "unknown flexpanel style key colour");
    EXPECT_EQ(FlexNode_FromId(c.v32)->style.width.value, 7);

    // Broken JSON: reported, the node made all the same.
    const RValue broken = Node(R"({"width":)");
    EXPECT_NE(FirstError().find("json parsing error - "), std::string::npos);
    EXPECT_NE(FlexNode_FromId(broken.v32), nullptr);
    Node("nonsense");
    EXPECT_NE(FirstError().find("json parsing error - "), std::string::npos);

    // Wrong kinds for the three checked members.
    Node(R"({"nodes":3})");
    EXPECT_EQ(FirstError(), "'nodes' property in flexpanel data must be an array");
    Node(R"({"layerElements":{}})");
    EXPECT_EQ(FirstError(), "'layerElements' property in flexpanel data must be an array");
    Node(R"({"data":1})");
    EXPECT_EQ(FirstError(), "flexpanel data must be a struct");
}

TEST_F(FlexPanelTest, NodesReplaceTheChildren) {
    const RValue n = Node(R"({"nodes":[{},{},{}]})");
    const RValue old = Child(n, 0);
    RValue data;
    data.InitUndefined();
    ASSERT_TRUE(Json_ParseText(data, R"({"nodes":[{"width":1},{"name":"b"}]})"));
    Keep(data);
    EXPECT_TRUE(FlexNode_ApplyData(FlexNode_FromId(n.v32), data));
    EXPECT_EQ(CallNum("flexpanel_node_get_num_children", {n}), 2);
    EXPECT_EQ(Show(Call("flexpanel_node_get_name", {Child(n, 1)})), "\"b\"");
    EXPECT_NE(FlexNode_FromId(old.v32), nullptr); // detached, not deleted
    EXPECT_EQ(Show(Call("flexpanel_node_get_parent", {old})), "undefined");
}

TEST_F(FlexPanelTest, StructsWriteWhatIsSetAndReadBack) {
    const RValue plain = Node();
    const RValue empty = Call("flexpanel_node_get_struct", {plain});
    ASSERT_EQ(empty.Kind(), VALUE_OBJECT);
    int members = 0;
    if (empty.pObject->m_pMembers) empty.pObject->m_pMembers->ForEach([&](std::int32_t, RValue*) { ++members; });
    EXPECT_EQ(members, 0);

    const char* json = R"({"name":"card","flexDirection":"row-reverse","flexWrap":"wrap","justifyContent":"center",
        "alignItems":"flex-end","alignContent":"space-around","alignSelf":"center","direction":"rtl","display":"none",
        "width":"50%","height":33.5,"minWidth":10,"maxHeight":"90%","flexBasis":"auto","flexGrow":2,"flexShrink":1,
        "flex":3,"aspectRatio":1.5,"gapColumn":4,"rowGap":6,"paddingLeft":3,"marginVertical":"12.5%","top":7,
        "borderTop":2,"positionType":"absolute","clipContent":true,"nodes":[{"name":"inner","width":5}]})";
    const RValue n = Node(json);
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    const RValue s = Call("flexpanel_node_get_struct", {n});
    const std::pair<const char*, const char*> expected[] = {
        {"name", "\"card\""},
        {"flexDirection", "\"row-reverse\""},
        {"flexWrap", "\"wrap\""},
        {"justifyContent", "\"center\""},
        {"alignItems", "\"flex-end\""},
        {"alignContent", "\"space-around\""},
        {"alignSelf", "\"center\""},
        {"direction", "\"rtl\""},
        {"display", "\"none\""},
        {"width", "\"50%\""},
        {"height", "33.5"},
        {"minWidth", "10"},
        {"maxHeight", "\"90%\""},
        {"flexBasis", "<none>"},
        {"flexGrow", "2"},
        {"flexShrink", "1"},
        {"flex", "3"},
        {"aspectRatio", "1.5"},
        {"gapColumn", "4"},
        {"gapRow", "6"},
        {"gap", "<none>"},
        {"paddingLeft", "3"},
        {"marginVertical", "\"12.50%\""},
        {"marginTop", "<none>"},
        {"top", "7"},
        {"borderTop", "2"},
        {"positionType", "\"absolute\""},
        {"clipContent", "true"},
        {"layerElements", "[]"},
    };
    for (const auto& [key, text] : expected) EXPECT_EQ(MemberText(s, key), text) << key;
    const RValue* nodes = s.pObject->FindMember("nodes");
    ASSERT_TRUE(nodes && nodes->Kind() == VALUE_ARRAY);
    EXPECT_EQ(MemberText(nodes->pArray->items[0], "name"), "\"inner\"");

    // The struct read into a new node writes the same struct again.
    const RValue copy = Call("flexpanel_create_node", {s});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    const RValue again = Call("flexpanel_node_get_struct", {copy});
    for (const auto& [key, text] : expected) EXPECT_EQ(MemberText(again, key), text) << key;

    // An all-edges position writes "position" as a number, which reads back as no position type.
    const RValue pos = Node();
    Call("flexpanel_node_style_set_position", {pos, Num(kEdgeAll), Num(10), Num(1)});
    EXPECT_EQ(MemberText(Call("flexpanel_node_get_struct", {pos}), "position"), "10");

    // The debugger's view: by id, unset for a deleted one.
    RValue view;
    view.InitUndefined();
    FlexNode_GetStructForDebugger(n.v32, view);
    Keep(view);
    EXPECT_EQ(MemberText(view, "name"), "\"card\"");
    Call("flexpanel_delete_node", {pos});
    RValue gone;
    gone.InitUndefined();
    FlexNode_GetStructForDebugger(pos.v32, gone);
    EXPECT_EQ(gone.Kind(), VALUE_UNSET);
    FlexNode_GetStructForDebugger(-4, gone);
    EXPECT_EQ(gone.Kind(), VALUE_UNSET);
}

// ---- Layer elements of panels

TEST_F(FlexPanelTest, LayerElementsReadWithTheirDefaults) {
    const RValue n = Node(R"({"layerElements":[{"type":"Sprite","spriteIndex":0},
        {"type":"Instance","instanceObjectIndex":0,"flexAnchor":"MiddleCentre","instanceVariables":{"hp":3}}]})");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    UILayerContainer* panel = FlexNode_GetContainer(FlexNode_FromId(n.v32));
    ASSERT_TRUE(panel && panel->elements.size() == 2);
    auto* sprite = dynamic_cast<UILayerSpriteGraphic*>(panel->elements[0].get());
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->sprite, 0);
    EXPECT_EQ(sprite->colour, 0xFFFFFFFFu);
    EXPECT_EQ(sprite->xscale, 1);
    EXPECT_EQ(sprite->imageSpeed, 1);
    EXPECT_EQ(sprite->imageIndex, 0);
    EXPECT_EQ(sprite->flex.anchor, kOriginTopLeft);
    EXPECT_TRUE(sprite->flex.visible);
    auto* instance = dynamic_cast<UILayerInstance*>(panel->elements[1].get());
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->imageIndex, 1); // not 0
    EXPECT_EQ(instance->flex.anchor, kOriginMiddleCentre);
    EXPECT_FALSE(panel->clipContent);

    // Written and read back: no complaint, the same struct again.
    const RValue s = Call("flexpanel_node_get_struct", {n});
    const RValue copy = Call("flexpanel_create_node", {s});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    const RValue again = Call("flexpanel_node_get_struct", {copy});
    const RValue* elements = again.pObject->FindMember("layerElements");
    ASSERT_TRUE(elements && elements->Kind() == VALUE_ARRAY && elements->pArray->length == 2);
    const RValue& first = elements->pArray->items[0];
    EXPECT_EQ(MemberText(first, "type"), "\"Sprite\"");
    EXPECT_EQ(MemberText(first, "spriteColour"), "-1");
    EXPECT_EQ(MemberText(first, "spriteIndex"), "ref 1000001 0");
    const RValue& second = elements->pArray->items[1];
    EXPECT_EQ(MemberText(second, "flexAnchor"), "\"MiddleCentre\"");
    EXPECT_EQ(MemberText(second, "instanceId"), "ref 4000001 -1");
    EXPECT_EQ(Member(*second.pObject->FindMember("instanceVariables"), "hp"), 3);
}

TEST_F(FlexPanelTest, LayerElementMessages) {
    struct Case {
        const char* json;
        std::vector<std::string> errors;
        std::size_t elements;
    };
    const Case cases[] = {
        {R"({"layerElements":[{"type":"Blob","a":1,"b":2},{"type":"Sprite","spriteIndex":0}]})",
         {"Unknown layer element type 'Blob' in flexpanel element data",
          "Unknown property '?' in flexpanel element data", "Unknown property '?' in flexpanel element data"},
         1},
        {R"({"layerElements":[{"type":"Sprite","spriteIndex":0,"spriteTint":1}]})",
         {"Unknown property 'spriteTint' in flexpanel element data"},
         1},
        {R"({"layerElements":[{"type":"Sprite"}]})", {"Required key 'spriteIndex' missing in flexpanel struct"}, 0},
        {R"({"layerElements":[{"spriteIndex":0}]})", {"Required key 'type' missing in flexpanel struct"}, 0},
        {R"({"layerElements":[{"type":"Sprite","spriteIndex":0,"flexAnchor":"middlecentre"}]})",
         {"Invalid enum constant 'middlecentre' in flexpanel struct"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const RValue n = Node(c.json);
        std::vector<std::string> errors = Errors();
        // The order of an item's unknown members follows the struct: where the case leaves the
        // names open, compare without them.
        const bool open = c.errors.size() > 1 && c.errors[1].find("'?'") != std::string::npos;
        for (std::string& e : errors)
            if (open && e.rfind("Unknown property '", 0) == 0) e = "Unknown property '?' in flexpanel element data";
        EXPECT_EQ(errors, c.errors);
        UILayerContainer* panel = FlexNode_GetContainer(FlexNode_FromId(n.v32));
        EXPECT_EQ(panel ? panel->elements.size() : 0, c.elements);
    }
    // A text item without its text stops at that member.
    Node(R"({"layerElements":[{"type":"Text","textFontIndex":0}]})");
    const std::vector<std::string> errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Required key 'textText' missing in flexpanel struct");
}

// A sequence element's index is checked against the range of the sequence table only: a slot
// that holds no sequence any more is taken as it is.
TEST_F(FlexPanelTest, ASequenceElementsIndexIsCheckedAgainstTheTablesRange) {
    CSequence* gone = Sequence_Create();
    Sequence_Create();
    Sequence_Destroy(gone);
    ASSERT_FALSE(Sequence_Exists(0));
    const RValue n = Node(R"({"layerElements":[{"type":"Sequence","sequenceIndex":0}]})");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    UILayerContainer* panel = FlexNode_GetContainer(FlexNode_FromId(n.v32));
    ASSERT_TRUE(panel && panel->elements.size() == 1);
    EXPECT_EQ(static_cast<UILayerSequenceGraphic*>(panel->elements[0].get())->sequence, 0);
    Node(R"({"layerElements":[{"type":"Sequence","sequenceIndex":9}]})");
    EXPECT_NE(FirstError().find("invalid reference to (sequence) - requested 9 max is"), std::string::npos);
    Sequences_FreeAll();
}

TEST_F(FlexPanelTest, InsertingIntoAUILayerGivesPanelsAndOrders) {
    auto* layer = new UILayer;
    layer->name = "hud";
    layer->node = FlexNode_Create(layer);
    auto* held = new UILayerSpriteGraphic;
    held->sprite = 0;
    held->order = 30;
    layer->elements.emplace_back(held);
    UILayerList_Append(layer);
    const RValue root = Call("layer_get_flexpanel_node", {Str("hud")});
    const RValue panel =
        Node(R"({"layerElements":[{"type":"Sprite","spriteIndex":0,"elementOrder":5}],"nodes":[{"name":"bare"}]})");
    Call("flexpanel_node_insert_child", {root, panel, Num(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    UILayerContainer* own = FlexNode_GetContainer(FlexNode_FromId(panel.v32));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->elements[0]->order, 29); // just below the layer's highest
    const RValue bare = Call("flexpanel_node_get_child", {panel, Str("bare")});
    UILayerContainer* given = FlexNode_GetContainer(FlexNode_FromId(bare.v32));
    ASSERT_TRUE(given);
    EXPECT_FALSE(given->IsLayer());
    EXPECT_TRUE(given->elements.empty());
    // Deleting the panel's node takes its panel; the layer stays.
    Call("flexpanel_delete_node", {panel, BoolV(true)});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(CallNum("flexpanel_node_get_num_children", {root}), 0);
}

// A leaf panel of a UI layer with a script measure function takes the size the function gives,
// though it holds no element to measure.
TEST_F(FlexPanelTest, AScriptMeasureFunctionSizesALeafPanelOfAUILayer) {
    auto* layer = new UILayer;
    layer->name = "hud";
    layer->node = FlexNode_Create(layer);
    UILayerList_Append(layer);
    const RValue root = Call("layer_get_flexpanel_node", {Str("hud")});
    Call("flexpanel_node_style_set_align_items", {root, Num(kAlignStart)});
    const RValue leaf = Node();
    RValue fn;
    RValue_InitMethod(&fn, &MeasureScript, nullptr);
    Keep(fn);
    Call("flexpanel_node_set_measure_function", {leaf, fn});
    Call("flexpanel_node_insert_child", {root, leaf, Num(0)});
    s_measure = {};
    layer->Layout(UIRect{0, 0, 100, 50}, kLayerTypeDisplaySpace);
    EXPECT_GT(s_measure.calls, 0);
    EXPECT_EQ(s_measure.args[1], kMeasureAtMost);
    EXPECT_EQ(Box(leaf), "0 0 40 0");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

// A built-in given fewer arguments than it reads says so and reads none of them.
TEST_F(FlexPanelTest, TooFewArgumentsAreReported) {
    const RValue node = Node();
    Call("flexpanel_node_get_child", {node});
    EXPECT_EQ(FirstError(), "flexpanel_node_get_child() - wrong number of arguments");
    Call("flexpanel_node_style_set_position", {node, Num(0), Num(5)});
    EXPECT_EQ(FirstError(), "flexpanel_node_style_set_position() - wrong number of arguments");
}

// ---- Bad input

TEST_F(FlexPanelTest, DeepTreesThroughTheBuiltinsAndAsJson) {
    // 64 levels by insertion, each child filling its parent less 1 of padding.
    const RValue root = Node();
    RValue at = root;
    for (int k = 0; k < 64; ++k) {
        const RValue next = Node();
        Call("flexpanel_node_style_set_padding", {at, Num(kEdgeLeft), Num(1)});
        Call("flexpanel_node_insert_child", {at, next, Num(0)});
        at = next;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    Layout(root, 200, 10);
    EXPECT_EQ(Box(at, false), "64 0 136 0"); // a column: no content, no height

    // 64 levels of JSON (beyond json-c's own default limit), and data nested past the limit.
    std::string json;
    for (int k = 0; k < 64; ++k) json += R"({"nodes":[)";
    json += "{}";
    for (int k = 0; k < 64; ++k) json += "]}";
    const RValue deep = Node(json.c_str());
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_TRUE(Call("flexpanel_node_get_struct", {deep}).Kind() == VALUE_OBJECT);
    std::string deeper;
    for (int k = 0; k < 3000; ++k) deeper += R"({"nodes":[)";
    Node(deeper.c_str());
    EXPECT_NE(FirstError().find("json parsing error - "), std::string::npos);
}

TEST_F(FlexPanelTest, DataThatHoldsItselfStops) {
    RValue data;
    data.InitUndefined();
    ASSERT_TRUE(Json_ParseText(data, R"({"nodes":[]})"));
    Keep(data);
    RValue* nodes = data.pObject->FindMember("nodes");
    Array_StoreElement(*nodes, data, nullptr, 0); // the struct is its own child
    Call("flexpanel_create_node", {data});
    EXPECT_NE(FirstError().find("nested more than"), std::string::npos);
    Array_StoreElement(*nodes, Num(0), nullptr, 0); // break the cycle for the collector
}

TEST_F(FlexPanelTest, NaNAndInfiniteSizesGiveNeutralLayouts) {
    const RValue root = Node(R"({"flexDirection":"row","nodes":[{"flexGrow":1},{"width":20}]})");
    const RValue a = Child(root, 0), b = Child(root, 1);
    Call("flexpanel_node_style_set_width", {b, Num(NAN), Num(1)});
    Call("flexpanel_node_style_set_flex_grow", {a, Num(NAN)});
    Call("flexpanel_node_style_set_margin", {a, Num(kEdgeAll), Num(NAN)});
    Call("flexpanel_node_style_set_aspect_ratio", {a, Num(INFINITY)});
    Call("flexpanel_calculate_layout", {root, Num(NAN), Undef(), Num(0)});
    EXPECT_EQ(Box(root), "0 0 0 0");
    Layout(root, 80, 20);
    EXPECT_EQ(Box(a), "0 0 0 20");
    Call("flexpanel_calculate_layout", {root, Num(INFINITY), Num(20), Num(1)});
    Call("flexpanel_node_layout_get_position", {a});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

} // namespace
