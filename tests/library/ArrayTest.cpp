// The array built-ins: element access, building and editing, the stretch rule of the walking
// built-ins, combining, comparing and sorting; with their error and warning texts.
//
// Sections:
//   New arrays and walks              making, reading, the walking built-ins' stretch rule
//   In-place edits                    set, push, insert, delete, resize, shuffle, union
//   Error texts                       the messages of bad arguments
//   References and reordering         element references, sorts and moves that keep values whole
//   Writers and older collections     young values written into an old array by every writer
#include "LibraryTestSupport.h"

#include "Files/Code/GCArrayThing.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Option/Options.h"
#include "Files/Support/Support_Random.h"

#include <functional>

namespace {
struct ArrayCase {
    const char* name;
    const char* expected;
    std::function<std::vector<RValue>(LibraryTest&)> args;
};

// Script callbacks stood in by native built-ins registered for the test.
void B_IsEven(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(static_cast<long long>(args[0].val) % 2 == 0);
}
void B_IsSeven(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(args[0].val == 7);
}
void B_Double(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(args[0].val * 2);
}
void B_Sum(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(args[0].val + args[1].val);
}
void B_Index(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(args[0].val * 10);
}
void B_Descending(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(args[1].val - args[0].val);
}
void B_Fraction(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitNumber(0.7);
}
void B_CompareAny(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(RValue::Compare(args[0], args[1], 0.0, false));
}
CInstance* s_comparedWithOther = nullptr;
void B_AscendingSeeingOther(RValue& result, CInstance*, CInstance* other, int, RValue* args) {
    s_comparedWithOther = other;
    result.InitNumber(args[0].val - args[1].val);
}
} // namespace

class ArrayLibraryTest : public LibraryTest {
public:
    void SetUp() override {
        LibraryTest::SetUp();
        Function_Add("t_even", &B_IsEven, 2, false);
        Function_Add("t_seven", &B_IsSeven, 2, false);
        Function_Add("t_double", &B_Double, 2, false);
        Function_Add("t_sum", &B_Sum, 3, false);
        Function_Add("t_index", &B_Index, 1, false);
        Function_Add("t_desc", &B_Descending, 2, false);
        Function_Add("t_frac", &B_Fraction, 2, false);
        Function_Add("t_compare", &B_CompareAny, 2, false);
    }
    RValue Fn(const char* name) {
        int id = -1;
        Function_FindIdByName(name, &id);
        return Num(id);
    }
    // Unforced steps of one generation until the collection completes; then the next frame.
    void CollectFully(int generation) {
        GC_Collect(generation, m_collectorFrame, false);
        for (int i = 0; i < 100000 && g_GC.collectionState == 1; ++i) GC_Collect(generation, m_collectorFrame, false);
        ++m_collectorFrame;
    }
    // An array of the numbers 0 to length - 1, held by the global object under `slot` and made old
    // (generation 3) by forced full collections.
    RValue OldNumberArray(int length, int slot) {
        RValue array;
        array.InitUndefined();
        Array_NewValue(array);
        for (int i = 0; i < length; ++i) Array_StoreElement(array, Num(i), nullptr, i);
        m_global->SetSlotValue(slot, &array, 0);
        for (int i = 0; i < 3; ++i) GC_Collect(4, m_collectorFrame++, true);
        return array;
    }
    int m_collectorFrame = 0;
    RValue Nums(std::initializer_list<double> xs) {
        RValue v;
        v.InitUndefined();
        Array_NewValue(v);
        int i = 0;
        for (double x : xs) {
            RValue n;
            n.InitNumber(x);
            Array_StoreElement(v, n, nullptr, i++);
        }
        return v;
    }
};

TEST_F(ArrayLibraryTest, NewArraysAndWalks) {
    const ArrayCase cases[] = {
        QF_CASE("array_create", "[0,0,0]", t.Num(3)),
        QF_CASE("array_create", "[]", t.Num(0), t.Num(5)),
        QF_CASE("array_create", "[]", t.Num(-2)),
        QF_CASE("array_create", "[\"a\",\"a\"]", t.Num(2), t.Str("a")),
        QF_CASE("array_length", "0", t.Num(5)),
        QF_CASE("array_length_1d", "2", t.Arr({t.Num(1), t.Num(2)})),
        QF_CASE("array_height_2d", "2", t.Arr({t.Num(1), t.Num(2)})),
        QF_CASE("array_length_2d", "3", t.Arr({t.Num(1), t.Arr({t.Num(1), t.Num(2), t.Num(3)})}), t.Num(1)),
        QF_CASE("array_length_2d", "0", t.Arr({t.Num(1)}), t.Num(9)),
        QF_CASE("array_first", "undefined", t.Arr({})),
        QF_CASE("array_last", "3", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3})),
        QF_CASE("array_get", "2", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3}), t.Num(1)),
        QF_CASE("array_find_index", "2", static_cast<ArrayLibraryTest&>(t).Nums({5, 6, 7}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_seven")),
        QF_CASE("array_find_index", "2", static_cast<ArrayLibraryTest&>(t).Nums({5, 6, 7}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_seven"), t.Num(-1), t.Num(-3)),
        QF_CASE("array_find_index", "-1", static_cast<ArrayLibraryTest&>(t).Nums({5, 6, 7}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_seven"), t.Num(0), t.Num(2)),
        QF_CASE("array_filter", "[2,4]", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3, 4}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_even")),
        QF_CASE("array_filter", "[4,2]", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3, 4}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_even"), t.Num(-1), t.Num(-4)),
        QF_CASE("array_map", "[4,6]", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_double"), t.Num(1.9), t.Num(2.7)),
        QF_CASE("array_copy_while", "[2]", static_cast<ArrayLibraryTest&>(t).Nums({2, 3, 4}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_even")),
        QF_CASE("array_all", "false", static_cast<ArrayLibraryTest&>(t).Nums({2, 3}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_even")),
        QF_CASE("array_all", "true", t.Arr({}), static_cast<ArrayLibraryTest&>(t).Fn("t_even")),
        QF_CASE("array_any", "true", static_cast<ArrayLibraryTest&>(t).Nums({3, 2}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_even")),
        QF_CASE("array_reduce", "6", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3}),
                static_cast<ArrayLibraryTest&>(t).Fn("t_sum")),
        QF_CASE("array_reduce", "10", t.Arr({}), static_cast<ArrayLibraryTest&>(t).Fn("t_sum"), t.Num(10)),
        QF_CASE("array_contains", "true", static_cast<ArrayLibraryTest&>(t).Nums({1, 2}), t.Num(2.000001)),
        QF_CASE("array_contains", "false", t.Arr({t.Str("a")}), t.Undef()),
        QF_CASE("array_get_index", "1", t.Arr({t.Str("a"), t.Str("b")}), t.Str("b")),
        QF_CASE("array_contains_ext", "true", t.Arr({}), t.Arr({})),
        QF_CASE("array_contains_ext", "true", static_cast<ArrayLibraryTest&>(t).Nums({1, 1}),
                static_cast<ArrayLibraryTest&>(t).Nums({1, 2}), t.Bool(true)),
        QF_CASE("array_contains_ext", "false", static_cast<ArrayLibraryTest&>(t).Nums({1, 3}),
                static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 5}), t.Bool(true)),
        QF_CASE("array_contains_ext", "true", static_cast<ArrayLibraryTest&>(t).Nums({4, 2}),
                static_cast<ArrayLibraryTest&>(t).Nums({1, 2})),
        QF_CASE("array_reverse", "[3,2,1]", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3})),
        QF_CASE("array_reverse", "[1,2,3]", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3}), t.Num(2), t.Num(-3)),
        QF_CASE("array_unique", "[1,\"a\",0,-0,1i]",
                t.Arr({t.Num(1), t.Str("a"), t.Num(1), t.Str("a"), t.Num(0), t.Num(-0.0),
                       [] {
                           RValue i;
                           i.InitInt32(1);
                           return i;
                       }()})),
        QF_CASE("array_shuffle", "[1]", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 3}), t.Num(0), t.Num(-1)),
        QF_CASE("array_concat", "[1,2,3]", static_cast<ArrayLibraryTest&>(t).Nums({1}),
                static_cast<ArrayLibraryTest&>(t).Nums({2, 3})),
        QF_CASE("array_union", "[1,2,3]", static_cast<ArrayLibraryTest&>(t).Nums({1, 2}),
                static_cast<ArrayLibraryTest&>(t).Nums({2, 3})),
        QF_CASE("array_intersection", "[2,3]", static_cast<ArrayLibraryTest&>(t).Nums({1, 2, 2, 3}),
                static_cast<ArrayLibraryTest&>(t).Nums({2, 3, 4}), static_cast<ArrayLibraryTest&>(t).Nums({3, 2})),
        QF_CASE("array_equals", "true", t.Arr({t.Num(1), t.Arr({t.Num(2)})}), t.Arr({t.Num(1), t.Arr({t.Num(2)})})),
        QF_CASE("array_equals", "false", static_cast<ArrayLibraryTest&>(t).Nums({1}),
                static_cast<ArrayLibraryTest&>(t).Nums({1, 2})),
        QF_CASE("array_create_ext", "[0,10,20]", t.Num(3), static_cast<ArrayLibraryTest&>(t).Fn("t_index")),
    };
    for (const ArrayCase& c : cases) EXPECT_EQ(CallText(c.name, c.args(*this)), c.expected) << c.name;
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayLibraryTest, InPlaceEdits) {
    struct Edit {
        const char* name;
        std::vector<double> start;
        std::function<std::vector<RValue>(ArrayLibraryTest&, RValue)> args;
        const char* array;
        const char* result;
    } edits[] = {
        {"array_insert",
         {1, 2, 3},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(-1), t.Str("x")};
         },
         "[1,2,\"x\",3]",
         "undefined"},
        {"array_insert",
         {1, 2, 3},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(5), t.Str("x")};
         },
         "[1,2,3,0,0,\"x\"]",
         "undefined"},
        {"array_delete",
         {1, 2, 3, 4},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(1), t.Num(-2)};
         },
         "[3,4]",
         "undefined"},
        {"array_delete",
         {1, 2, 3, 4},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(3), t.Num(5)};
         },
         "[1,2,3]",
         "undefined"},
        {"array_copy",
         {1, 2, 3, 4},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(0), a, t.Num(1), t.Num(3)};
         },
         "[4,4,4,4]",
         "undefined"},
        {"array_copy",
         {1, 2, 3, 4},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(1), a, t.Num(0), t.Num(3)};
         },
         "[1,1,2,3]",
         "undefined"},
        {"array_copy",
         {7, 8, 9},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(-1), t.Nums({1, 2}), t.Num(0), t.Num(2)};
         },
         "[7,8,1,2]",
         "undefined"},
        {"array_resize",
         {1},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(5)};
         },
         "[1,0,0,0,0]",
         "undefined"},
        {"array_resize",
         {1, 2},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(-1)};
         },
         "[]",
         "undefined"},
        {"array_push",
         {1},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(2), t.Num(3)};
         },
         "[1,2,3]",
         "undefined"},
        {"array_pop", {1, 2}, [](ArrayLibraryTest&, RValue a) { return std::vector<RValue>{a}; }, "[1]", "2"},
        {"array_shift", {1, 2}, [](ArrayLibraryTest&, RValue a) { return std::vector<RValue>{a}; }, "[2]", "1"},
        {"array_pop", {}, [](ArrayLibraryTest&, RValue a) { return std::vector<RValue>{a}; }, "[]", "undefined"},
        {"array_filter_ext",
         {1, 2, 3, 4},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Fn("t_even")};
         },
         "[2,4,3,4]",
         "2"},
        {"array_map_ext",
         {1, 2, 3},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Fn("t_double"), t.Num(1)};
         },
         "[1,4,6]",
         "2"},
        {"array_reverse_ext",
         {1, 2, 3, 4},
         [](ArrayLibraryTest&, RValue a) { return std::vector<RValue>{a}; },
         "[4,3,2,1]",
         "4"},
        {"array_unique_ext",
         {1, 2, 1, 3, 2},
         [](ArrayLibraryTest&, RValue a) { return std::vector<RValue>{a}; },
         "[1,2,3,3,2]",
         "3"},
        {"array_sort",
         {3, 1, 2},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Bool(true)};
         },
         "[1,2,3]",
         "undefined"},
        {"array_sort",
         {3, 1, 2},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Bool(false)};
         },
         "[3,2,1]",
         "undefined"},
        {"array_sort",
         {3, 1, 2, 5, 4, 4},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Fn("t_desc")};
         },
         "[5,4,4,3,2,1]",
         "undefined"},
        {"array_set",
         {1, 2, 3},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(5), t.Num(9)};
         },
         "[1,2,3,0,0,9]",
         "undefined"},
        {"array_set_pre",
         {1},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(0), t.Num(9)};
         },
         "[9]",
         "9"},
        {"array_set_post",
         {1},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(0), t.Num(9)};
         },
         "[9]",
         "1"},
        {"array_set_2D",
         {7, 8},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(0), t.Num(0), t.Str("v")};
         },
         "[[\"v\"],8]",
         "undefined"},
        {"array_set_2D",
         {7, 8},
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Num(4), t.Num(0), t.Str("v")};
         },
         "[7,8,0,0,[\"v\"]]",
         "undefined"},
    };
    for (const Edit& e : edits) {
        RValue a = Nums({});
        for (std::size_t i = 0; i < e.start.size(); ++i)
            Array_StoreElement(a, Num(e.start[i]), nullptr, static_cast<int>(i));
        const std::string result = CallText(e.name, e.args(*this, a));
        EXPECT_EQ(Show(a), e.array) << e.name;
        EXPECT_EQ(result, e.result) << e.name;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ArrayLibraryTest, ResizeKeepsVacatedSlotsUndefinedAndComparatorFractionsCountAsEqual) {
    RValue a = Nums({1, 2, 3});
    Call("array_resize", {a, Num(1)});
    Call("array_resize", {a, Num(3)});
    EXPECT_EQ(Show(a), "[1,undefined,undefined]");
    RValue b = Nums({2, 1});
    Call("array_sort", {b, Fn("t_frac")});
    EXPECT_EQ(ArrayPayload::Length(b.pArray), 2);
    // array_sort(a, 1) takes 1 as a function number, not as true.
    RValue c = Nums({1, 2});
    Call("array_sort", {c, Num(1)});
    EXPECT_TRUE(Errors().empty());
}

// A comparator is called as compiled code calls a method value: bound to a struct, it sees the
// sort's other unless the game's options make a bound method's caller its other.
TEST_F(ArrayLibraryTest, ASortsComparatorIsCalledAsAMethodValue) {
    Function_Add("t_ascending_other", &B_AscendingSeeingOther, 2, false);
    int sort = -1;
    ASSERT_TRUE(Function_FindIdByName("array_sort", &sort));
    RValue bound;
    bound.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    RValue comparator = Call("method", {bound, Fn("t_ascending_other")});
    auto* self = reinterpret_cast<CInstance*>(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    auto* other = reinterpret_cast<CInstance*>(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    for (const bool callerIsOther : {true, false}) {
        g_Options.methodCallerIsOther = callerIsOther;
        RValue a = Nums({3, 1, 2});
        RValue* argv[] = {&a, &comparator};
        RValue out;
        out.InitUndefined();
        s_comparedWithOther = nullptr;
        Builtin_Call(self, other, out, 2, sort, argv);
        EXPECT_EQ(Show(a), "[1,2,3]");
        EXPECT_EQ(s_comparedWithOther, callerIsOther ? self : other) << callerIsOther;
    }
    g_Options.methodCallerIsOther = true;
}

TEST_F(ArrayLibraryTest, ShuffleDrawsEightSwapsPerElement) {
    Random_SetSeed(99);
    RValue a = Nums({1, 2, 3, 4, 5});
    const std::string shuffled = CallText("array_shuffle", {a});
    Random_SetSeed(99);
    std::vector<int> expect = {1, 2, 3, 4, 5};
    for (int s = 0; s < 40; ++s) {
        const std::uint32_t x = Random_Int(5), y = Random_Int(5);
        std::swap(expect[x], expect[y]);
    }
    std::string text = "[";
    for (std::size_t i = 0; i < expect.size(); ++i) text += (i ? "," : "") + std::to_string(expect[i]);
    EXPECT_EQ(shuffled, text + "]");
    EXPECT_EQ(Show(a), "[1,2,3,4,5]");
}

TEST_F(ArrayLibraryTest, UnionKeepsTextsWithTheSameChecksumApart) {
    // "plumless" and "buckeroo" share a CRC-32.
    RValue r = Call("array_union", {Arr({Str("plumless")}), Arr({Str("buckeroo"), Str("plumless")})});
    EXPECT_EQ(Show(r), "[\"plumless\",\"buckeroo\"]");
    EXPECT_EQ(CallText("array_unique", {Arr({Str("plumless"), Str("buckeroo")})}), "[\"plumless\",\"buckeroo\"]");
}

TEST_F(ArrayLibraryTest, ErrorTexts) {
    struct Row {
        const char* name;
        const char* error;
        std::function<std::vector<RValue>(ArrayLibraryTest&)> args;
    } rows[] = {
        {"array_get", "array_get :: Index [2147483647] out of range [2]",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Nums({1, 2}), t.Num(-1)};
         }},
        {"@@array_get@@", "array_get :: Index [5] out of range [2]",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Nums({1, 2}), t.Num(5)};
         }},
        {"array_get", "array_get :: argument 0 is not an array 0(00000000)",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Num(1), t.Num(0)};
         }},
        {"array_set", "array_set :: variable Index [-1] out of range [2]",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Nums({1, 2}), t.Num(-1), t.Num(0)};
         }},
        {"array_set", "array_set :: takes 3 arguments",
         [](ArrayLibraryTest& t) { return std::vector<RValue>{t.Nums({1})}; }},
        {"array_set_pre", "array_set_pre :: argument 0 is not an array",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Num(1), t.Num(0), t.Num(0)};
         }},
        {"array_set_post", "array_set_post :: variable Index [5] out of range [3]",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Nums({1, 2, 3}), t.Num(5), t.Num(0)};
         }},
        {"array_set_2D", "array_set_2d :: takes 4 arguments",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Nums({1}), t.Num(0), t.Num(0)};
         }},
        {"array_set_2D_pre", "array_set_2d_pre :: argument 0 is not an array",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Num(1), t.Num(0), t.Num(0), t.Num(0)};
         }},
        {"@@array_get_2D@@", "array_get_2D :: first referenced entry is not an array",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Nums({1}), t.Num(0), t.Num(0)};
         }},
        {"@@array_get_2D@@", "array_get_2d :: variable Index [3] out of range [1]",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Arr({t.Nums({1})}), t.Num(0), t.Num(3)};
         }},
        {"array_insert", "array_insert :: takes at least 3 arguments.",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Nums({1}), t.Num(0)};
         }},
        {"array_delete", "array_delete :: takes 3 arguments.",
         [](ArrayLibraryTest& t) { return std::vector<RValue>{t.Nums({1})}; }},
        {"array_copy", "array_copy :: takes 5 arguments",
         [](ArrayLibraryTest& t) { return std::vector<RValue>{t.Nums({1})}; }},
        {"array_concat", "array_concat :: needs at least 2 arguments to operate on",
         [](ArrayLibraryTest& t) { return std::vector<RValue>{t.Nums({1})}; }},
        {"array_union", "array_union :: needs at least 2 arguments to operate on",
         [](ArrayLibraryTest& t) { return std::vector<RValue>{t.Nums({1})}; }},
        {"array_intersection", "array_intersection :: needs at least 2 arguments to operate on",
         [](ArrayLibraryTest& t) { return std::vector<RValue>{t.Nums({1})}; }},
        {"array_equals", "array_equals :: takes 2 arguments",
         [](ArrayLibraryTest& t) { return std::vector<RValue>{t.Nums({1})}; }},
        {"array_map", "array_map : requires at least 2 arguments",
         [](ArrayLibraryTest& t) { return std::vector<RValue>{t.Nums({1})}; }},
        {"array_reduce", "array_reduce :: called with both empty array and no initial value",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Arr({}), t.Fn("t_sum")};
         }},
        {"array_push", "array_push :: argument 0 is not an array",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Num(1), t.Num(2)};
         }},
        {"array_filter", "array_filter :: argument 1 is neither a method or a function",
         [](ArrayLibraryTest& t) {
             return std::vector<RValue>{t.Nums({1}), t.Str("x")};
         }},
    };
    for (const Row& r : rows) {
        Call(r.name, r.args(*this));
        EXPECT_EQ(Errors(), std::vector<std::string>{r.error}) << r.name;
    }
    // A row index out of range reads as no row: the entry report comes first, then the range.
    const struct {
        const char* name;
        std::vector<RValue> args;
        std::vector<std::string> errors;
    } noRow[] = {
        {"@@array_get_2D@@",
         {Arr({Nums({1})}), Num(5), Num(0)},
         {"array_get_2D :: first referenced entry is not an array",
          "array_get_2d :: variable Index [5] out of range [1]"}},
        {"array_set_2D",
         {Arr({Nums({1})}), Num(-1), Num(0), Num(9)},
         {"array_set_2D :: first referenced entry is not an array",
          "array_set_2d :: variable Index [-1] out of range [1]"}},
        {"array_set_2D_post",
         {Arr({Nums({1})}), Num(-2), Num(0), Num(9)},
         {"array_set_2D_post :: first referenced entry is not an array",
          "array_set_2d_post :: variable Index [-2] out of range [1]"}},
    };
    for (const auto& r : noRow) {
        Call(r.name, r.args);
        EXPECT_EQ(Errors(), r.errors) << r.name;
    }
    RValue frozen = Nums({1});
    frozen.pArray->flags |= ARRAY_FLAG_IMMUTABLE;
    Call("array_pop", {frozen});
    EXPECT_EQ(Errors(), std::vector<std::string>{"array_pop :: argument 0 cannot be an immutable array"});
    // Bounds warnings leave the default result.
    EXPECT_EQ(CallText("array_all", {Nums({1, 2}), Fn("t_even"), Num(2)}), "true");
    EXPECT_NE(Output().find("array_all :: index is not within the array bounds."), std::string::npos);
    EXPECT_EQ(CallText("array_foreach", {Nums({1}), Fn("t_even"), Num(-2)}), "undefined");
    EXPECT_NE(Output().find("array_for_each :: index is not within the array bounds."), std::string::npos);
    Call("array_delete", {Arr({}), Num(0), Num(1)});
    EXPECT_NE(Output().find("array_delete :: index is not within the array bounds."), std::string::npos);
    Call("array_reduce", {Nums({1}), Fn("t_sum"), Num(0), Num(3)});
    const std::string line = Output();
    EXPECT_NE(line.find("array_reduce :: index is not within the array bounds."), std::string::npos);
    EXPECT_EQ(line.find("Warning!"), std::string::npos);
    // An offset of -L starts at 0.
    EXPECT_EQ(CallText("array_get_index", {Nums({4, 5}), Num(4), Num(-2)}), "0");
}

TEST_F(ArrayLibraryTest, ReferenceReadsAndTheTwoDimensionalPostForm) {
    // A reference read turns a non-array element into an empty array and refers to it.
    RValue a = Nums({7});
    RValue ref = Call("@@array_get@@", {a, Num(0), Bool(true)});
    ASSERT_EQ(ref.Kind(), VALUE_PTR);
    EXPECT_EQ(ref.ptr, &a.pArray->items[0]);
    EXPECT_EQ(Show(a), "[[]]");
    // The post form stores past the inner end, then reports the read's range error.
    RValue grid = Arr({Nums({1})});
    EXPECT_EQ(CallText("array_set_2D_post", {grid, Num(0), Num(2), Num(9)}), "0");
    EXPECT_EQ(Show(grid), "[[1,0,9]]");
    EXPECT_EQ(Errors(), std::vector<std::string>{"array_set_2d_post :: variable Index [2] out of range [1]"});
    EXPECT_EQ(CallText("array_set_2D_pre", {grid, Num(0), Num(0), Num(5)}), "5");
    EXPECT_EQ(CallText("@@array_get_2D@@", {grid, Num(0), Num(0)}), "5");
}

// Sorting, shuffling and reversing move counted values (strings, arrays) as whole records: moving
// them by assignment would release a value's last reference half-way and free it while the array
// still names it. Every element comes out once, readable, and is released once at the end.
TEST_F(ArrayLibraryTest, ReorderingMovesValuesWhole) {
    constexpr int kCount = 41;
    struct Kinds {
        const char* name;
        std::function<RValue(ArrayLibraryTest&, int)> make;
    };
    const Kinds kinds[] = {
        {"strings", [](ArrayLibraryTest& t, int k) { return t.Str(("s" + std::to_string(k % 13)).c_str()); }},
        {"arrays", [](ArrayLibraryTest& t, int k) { return t.Arr({t.Str(std::to_string(k).c_str())}); }},
        {"structs",
         [](ArrayLibraryTest&, int) {
             RValue v;
             v.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
             return v;
         }},
        {"mixed",
         [](ArrayLibraryTest& t, int k) {
             switch (k % 4) {
                 case 0:
                     return t.Str(std::to_string(k).c_str());
                 case 1:
                     return t.Arr({t.Num(k)});
                 case 2:
                     return t.Num(k % 5);
                 default:
                     return t.Undef();
             }
         }},
    };
    struct Reorder {
        const char* name;
        std::function<std::vector<RValue>(ArrayLibraryTest&, RValue)> args;
    };
    const Reorder reorders[] = {
        {"array_sort",
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Bool(true)};
         }},
        {"array_sort",
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Bool(false)};
         }},
        {"array_sort",
         [](ArrayLibraryTest& t, RValue a) {
             return std::vector<RValue>{a, t.Fn("t_compare")};
         }},
        {"array_shuffle_ext", [](ArrayLibraryTest&, RValue a) { return std::vector<RValue>{a}; }},
        {"array_reverse_ext", [](ArrayLibraryTest&, RValue a) { return std::vector<RValue>{a}; }},
    };
    // What names an element: its text, or the record it refers to.
    auto identities = [](const RValue& a) {
        std::vector<std::string> out;
        for (int i = 0; i < ArrayPayload::Length(a.pArray); ++i) {
            const RValue& v = a.pArray->items[i];
            out.push_back(v.Kind() == VALUE_OBJECT ? std::to_string(reinterpret_cast<std::uintptr_t>(v.pObject))
                                                   : Show(v));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    for (const Kinds& kind : kinds) {
        for (const Reorder& reorder : reorders) {
            RValue a = Keep(Nums({}));
            for (int k = 0; k < kCount; ++k) {
                RValue v = kind.make(*this, (k * 17) % kCount);
                Array_StoreElement(a, v, nullptr, k);
                if (v.Kind() == VALUE_ARRAY) Keep(v);
            }
            const std::vector<std::string> before = identities(a);
            Call(reorder.name, reorder.args(*this, a));
            EXPECT_EQ(identities(a), before) << kind.name << " " << reorder.name;
        }
    }
    // Strings sorted by the built-in order read back ascending.
    RValue s = Arr({Str("pear"), Str("apple"), Str("fig"), Str("apple")});
    Call("array_sort", {s, Bool(true)});
    EXPECT_EQ(Show(s), "[\"apple\",\"apple\",\"fig\",\"pear\"]");
    EXPECT_TRUE(Errors().empty());
}

// Texts that only the array holds: reordering exchanges slots without letting go of any of them.
TEST_F(ArrayLibraryTest, ReorderingKeepsTextsThatOnlyTheArrayHolds) {
    const struct {
        const char* name;
        const char* afterwards; // nullptr where the order is drawn at random
    } rows[] = {
        {"array_sort", R"(["apple","fig","kiwi","pear"])"},
        {"array_reverse_ext", R"(["kiwi","apple","fig","pear"])"},
        {"array_shuffle_ext", nullptr},
    };
    for (const auto& row : rows) {
        RValue a;
        a.InitUndefined();
        Array_NewValue(a);
        int i = 0;
        for (const char* word : {"pear", "fig", "apple", "kiwi"}) {
            RValue text;
            text.InitUndefined();
            text.SetString(word);
            Array_StoreElement(a, text, nullptr, i++);
            text.Release();
        }
        Keep(a);
        Call(row.name,
             row.name == std::string("array_sort") ? std::vector<RValue>{a, Bool(true)} : std::vector<RValue>{a});
        if (row.afterwards) {
            EXPECT_EQ(Show(a), row.afterwards) << row.name;
        }
        Call("array_sort", {a, Bool(true)});
        EXPECT_EQ(Show(a), R"(["apple","fig","kiwi","pear"])") << row.name;
    }
}

namespace {
void B_IsStruct(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(args[0].Kind() == VALUE_OBJECT);
}
} // namespace

// A young struct written into an old array, through each writer of array elements, is kept by the
// collections of generations 1 and 2, which reach it only through the array (its remembered set
// lists the array as holding younger objects). Once the array's younger elements are known, each
// such collection visits only those: a writer that puts an element where the barrier did not note
// it, or moves elements without saying so, lets a collection free a struct the array still holds
// (debug builds stop at the first scan that finds one).
TEST_F(ArrayLibraryTest, YoungStructsWrittenIntoAnOldArrayByEveryWriterSurviveOlderCollections) {
    constexpr int kLength = 100, kSeedAt = 50;
    auto newStruct = [] {
        RValue v;
        v.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        return v;
    };
    // Each writer puts the young struct into the array; with `storedFirst` it is stored at element
    // 90 first and the writer then moves the elements.
    struct Writer {
        const char* name;
        bool storedFirst;
        std::function<void(ArrayLibraryTest&, RValue& array, const RValue& young)> write;
    };
    using T = ArrayLibraryTest;
    const Writer writers[] = {
        {"array_set", false,
         [](T& t, RValue& a, const RValue& y) {
             t.Call("array_set", {a, t.Num(7), y});
         }},
        {"array_push", false,
         [](T& t, RValue& a, const RValue& y) {
             t.Call("array_push", {a, y});
         }},
        {"array_insert at the front", false,
         [](T& t, RValue& a, const RValue& y) {
             t.Call("array_insert", {a, t.Num(0), y});
         }},
        {"array_delete before it", true,
         [](T& t, RValue& a, const RValue&) {
             t.Call("array_delete", {a, t.Num(0), t.Num(3)});
         }},
        {"array_shift", true, [](T& t, RValue& a, const RValue&) { t.Call("array_shift", {a}); }},
        {"array_reverse_ext", true, [](T& t, RValue& a, const RValue&) { t.Call("array_reverse_ext", {a}); }},
        {"array_shuffle_ext", true, [](T& t, RValue& a, const RValue&) { t.Call("array_shuffle_ext", {a}); }},
        {"array_sort", true,
         [](T& t, RValue& a, const RValue&) {
             t.Call("array_sort", {a, t.Bool(false)});
         }},
        {"array_unique_ext", true,
         [](T& t, RValue& a, const RValue&) {
             for (int i = 0; i < 10; ++i) Array_StoreElement(a, t.Num(1), nullptr, i);
             t.Call("array_unique_ext", {a});
         }},
        {"array_filter_ext", true,
         [](T& t, RValue& a, const RValue&) {
             t.Call("array_filter_ext", {a, t.Fn("t_struct")});
         }},
        {"array_copy from a young array", false,
         [](T& t, RValue& a, const RValue& y) {
             RValue from = t.Arr({t.Num(1), y, t.Num(2)}); // (the collector frees it)
             t.Call("array_copy", {a, t.Num(20), from, t.Num(0), t.Num(3)});
         }},
        {"element reference written with the holder as parent", false,
         [](T&, RValue& a, const RValue& y) {
             GC_PushLocalRoot(a.pArray->holder);
             *a.ArrayElementForWrite(30) = y;
             GC_PopLocalRoots(1);
         }},
        {"an element taken over", false,
         [](T&, RValue& a, const RValue& y) {
             RValue moved;
             moved.CopyInit(y);
             Array_AdoptElement(a, 40, moved);
         }},
        {"raw store reported without its place", false,
         [](T&, RValue& a, const RValue& y) {
             a.pArray->items[60].CopyInit(y); // no parent on the stack: no barrier of its own
             GC_WriteBarrier(a.pArray->holder, y.pObject);
         }},
    };
    Function_Add("t_struct", &B_IsStruct, 2, false);
    auto collect = [this](int generation) { CollectFully(generation); };
    auto alive = [](const ZDObjectBase* object) {
        return object->m_tableSlot >= 0 && g_GCObjectTable.slots[object->m_tableSlot] == object;
    };
    auto holds = [](const RValue& a, const ZDObjectBase* object) {
        for (int i = 0; i < ArrayPayload::Length(a.pArray); ++i)
            if (a.pArray->items[i].Kind() == VALUE_OBJECT && a.pArray->items[i].pObject == object) return true;
        return false;
    };
    const int slot = Variable_FindOrAddSlot(nullptr, "old_array");
    for (const Writer& writer : writers) {
        RValue array = OldNumberArray(kLength, slot);
        GCArrayThing* holder = array.pArray->holder;
        ASSERT_EQ(holder->m_generation, 3) << writer.name;
        // A first younger element, and a collection that learns where it is.
        RValue seed = newStruct();
        Array_StoreElement(array, seed, nullptr, kSeedAt);
        collect(1);
        ASSERT_TRUE(holder->YoungElementsKnown()) << writer.name;

        RValue young = newStruct();
        if (writer.storedFirst) Array_StoreElement(array, young, nullptr, 90);
        writer.write(*this, array, young);
        ASSERT_EQ(m_global->FindSlot(slot)->pArray, array.pArray) << writer.name << ": written into a copy";
        for (int generation : {1, 2, 1}) collect(generation);
        EXPECT_TRUE(alive(seed.pObject) && holds(array, seed.pObject)) << writer.name;
        EXPECT_TRUE(alive(young.pObject) && holds(array, young.pObject)) << writer.name;

        RValue none;
        none.InitUndefined();
        m_global->SetSlotValue(slot, &none, 0);
        GC_Collect(4, m_collectorFrame++, true);
        EXPECT_FALSE(alive(young.pObject)) << writer.name << ": dropped with the array";
    }
}

// An element whose object has reached generation 2 inside an older array is skipped by the scans
// of younger collections; a young struct stored over it by any writer that places its store must
// be seen by the next such collection.
TEST_F(ArrayLibraryTest, AYoungStructStoredOverASettledElementSurvivesAYoungCollection) {
    constexpr int kLength = 100, kAt = 20;
    using T = ArrayLibraryTest;
    struct Writer {
        const char* name;
        std::function<void(T&, RValue& array, const RValue& young)> write;
    };
    const Writer writers[] = {
        {"array_set",
         [](T& t, RValue& a, const RValue& y) {
             t.Call("array_set", {a, t.Num(kAt), y});
         }},
        {"array_copy",
         [](T& t, RValue& a, const RValue& y) {
             RValue from = t.Arr({y});
             t.Call("array_copy", {a, t.Num(kAt), from, t.Num(0), t.Num(1)});
         }},
        {"element reference written with the holder as parent",
         [](T&, RValue& a, const RValue& y) {
             GC_PushLocalRoot(a.pArray->holder);
             *a.ArrayElementForWrite(kAt) = y;
             GC_PopLocalRoots(1);
         }},
        {"an element taken over",
         [](T&, RValue& a, const RValue& y) {
             RValue moved;
             moved.CopyInit(y);
             Array_AdoptElement(a, kAt, moved);
         }},
    };
    auto collect = [this](int generation) { CollectFully(generation); };
    const int slot = Variable_FindOrAddSlot(nullptr, "old_array");
    for (const Writer& writer : writers) {
        RValue array = OldNumberArray(kLength, slot);
        GCArrayThing* holder = array.pArray->holder;
        ASSERT_EQ(holder->m_generation, 3) << writer.name;
        RValue settled;
        settled.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        Array_StoreElement(array, settled, nullptr, kAt);
        collect(1); // learns where it is
        collect(3);
        collect(3); // promoted twice: generation 2
        ASSERT_EQ(settled.pObject->m_generation, GCArrayThing::kSettledGeneration) << writer.name;
        // Another young element brings the array into the next young collection, whose scan finds
        // the first one settled.
        RValue other;
        other.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        Array_StoreElement(array, other, nullptr, kAt + 1);
        collect(1);
        ASSERT_TRUE(holder->YoungElementsKnown()) << writer.name;

        RValue young;
        young.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        ZDObjectBase* object = young.pObject;
        writer.write(*this, array, young);
        young.InitUndefined(); // the array holds it alone
        collect(1);
        ASSERT_EQ(array.pArray->items[kAt].Kind(), VALUE_OBJECT) << writer.name;
        EXPECT_EQ(array.pArray->items[kAt].pObject, object) << writer.name;
        EXPECT_TRUE(object->m_tableSlot >= 0 && g_GCObjectTable.slots[object->m_tableSlot] == object)
            << writer.name << ": freed while the old array holds it";

        RValue none;
        none.InitUndefined();
        m_global->SetSlotValue(slot, &none, 0);
        GC_Collect(4, m_collectorFrame++, true);
    }
}
