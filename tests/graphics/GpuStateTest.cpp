// The gpu_* built-ins: every setter read back by its getter (plain and per-stage forms, array
// arguments), the wrong-count and range messages, the state stack, the state map in both
// directions, and the scissor rectangle.
#include "ScriptGraphicsFixture.h"

#include "Files/Graphics/ViewSetup.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"

namespace {

// Adds two helpers over the script fixture, so that a test can pass plain numbers to a built-in
// and compare its answer as plain numbers. Its TearDown puts back by hand what the tests change
// and a reset of the render state manager does not cover.
struct GpuStateTest : ScriptGraphicsTest {
    void TearDown() override {
        // Rows of the round-trip table leave a depth of 12.5 or -20000 and sprite culling off;
        // both go back to these values so that no later test inherits them.
        Draw_SetCurrentDepth(0);
        Call("gpu_set_sprite_cull", {Bool(true)});
        // A reset keeps the blend operations the device has: put back the plain add.
        g_RenderStateManager.SetRenderState(kRsBlendOp, 0);
        // The alpha operation is a state of its own: gpu_set_blendequation_sepalpha with {2, 4}
        // sets the two apart, so putting back the colour one alone is not enough.
        g_RenderStateManager.SetRenderState(kRsBlendOpAlpha, 0);
        // Runs before the base TearDown so that vertices batched by a test are drawn now and not
        // carried into the next one.
        VertexBuilder_Flush();
        ScriptGraphicsTest::TearDown();
    }
    // An empty list gives a call without arguments, which the refusal rows rely on. Flags passed
    // this way arrive as the numbers 0 and 1, not as booleans.
    std::vector<RValue> Nums(const std::vector<double>& xs) {
        std::vector<RValue> out;
        for (double x : xs) out.push_back(Num(x));
        return out;
    }
    // A getter's answer as numbers: one for a number, the elements for an array.
    std::vector<double> Answer(const char* getter, const std::vector<double>& args) {
        // Putting a lone number into a one-element vector lets one comparison serve all getters.
        // The cost is that an array of one element and a bare number look the same here.
        const RValue r = Call(getter, Nums(args));
        if (r.Kind() == VALUE_ARRAY) return Numbers(r);
        return {r.val};
    }
};

// One row of the table: call the setter with args, then the getter with getterArgs (a stage index,
// or nothing for the plain form). The getter need not be the setter's own partner, and expected
// may differ from args where a value is normalised.
struct RoundTrip {
    const char* setter;
    std::vector<double> args;
    const char* getter;
    std::vector<double> getterArgs;
    std::vector<double> expected;
};

// Covers the mapping in both directions. An unknown blend equation 9 reads back as 1, blend mode
// 17 as 0, and fog colour 0x102030 as 0xFF102030 with its alpha filled in. Blend mode 4, or four
// separate factors, reads -1 from gpu_get_blendmode.
TEST_F(GpuStateTest, EverySetterReadsBackThroughItsGetter) {
    // The texture rows pin which stages a form reaches. A plain set is seen at a numbered stage
    // (filter 0 reads 0 at stage 7), while a set on stage 5 alone leaves the plain getter at its
    // default 1. Answers are compared exactly, so the fractions used, such as 12.5, 0.75 and -0.5,
    // are ones a float holds without rounding.
    const RoundTrip rows[] = {
        {"gpu_set_alphatestenable", {1}, "gpu_get_alphatestenable", {}, {1}},
        {"gpu_set_alphatestref", {128}, "gpu_get_alphatestref", {}, {128}},
        {"gpu_set_blendenable", {0}, "gpu_get_blendenable", {}, {0}},
        {"gpu_set_blendequation", {5}, "gpu_get_blendequation", {}, {5}},
        {"gpu_set_blendequation", {3}, "gpu_get_blendequation", {}, {3}},
        {"gpu_set_blendequation", {9}, "gpu_get_blendequation", {}, {1}},
        {"gpu_set_blendequation_sepalpha", {2, 4}, "gpu_get_blendequation_sepalpha", {}, {2, 4}},
        {"gpu_set_blendmode", {1}, "gpu_get_blendmode", {}, {1}},
        {"gpu_set_blendmode", {2}, "gpu_get_blendmode", {}, {2}},
        {"gpu_set_blendmode", {3}, "gpu_get_blendmode", {}, {3}},
        {"gpu_set_blendmode", {5}, "gpu_get_blendmode", {}, {1}},
        {"gpu_set_blendmode", {4}, "gpu_get_blendmode", {}, {-1}},
        {"gpu_set_blendmode", {17}, "gpu_get_blendmode", {}, {0}},
        {"gpu_set_blendmode_ext", {2, 9}, "gpu_get_blendmode_ext", {}, {2, 9}},
        {"gpu_set_blendmode_ext", {2, 9}, "gpu_get_blendmode_srcalpha", {}, {2}},
        {"gpu_set_blendmode_ext_sepalpha", {2, 3, 4, 5}, "gpu_get_blendmode_ext_sepalpha", {}, {2, 3, 4, 5}},
        {"gpu_set_blendmode_ext_sepalpha", {2, 3, 4, 5}, "gpu_get_blendmode_src", {}, {2}},
        {"gpu_set_blendmode_ext_sepalpha", {2, 3, 4, 5}, "gpu_get_blendmode_dest", {}, {3}},
        {"gpu_set_blendmode_ext_sepalpha", {2, 3, 4, 5}, "gpu_get_blendmode_destalpha", {}, {5}},
        {"gpu_set_blendmode_ext_sepalpha", {2, 3, 4, 5}, "gpu_get_blendmode", {}, {-1}},
        {"gpu_set_colourwriteenable", {1, 0, 1, 0}, "gpu_get_colorwriteenable", {}, {1, 0, 1, 0}},
        {"gpu_set_colorwriteenable", {0, 1, 0, 1}, "gpu_get_colourwriteenable", {}, {0, 1, 0, 1}},
        {"gpu_set_cullmode", {2}, "gpu_get_cullmode", {}, {2}},
        {"gpu_set_fog", {1, 0x102030, 5, 50}, "gpu_get_fog", {}, {1, double(0xFF102030u), 5, 50}},
        {"gpu_set_stencil_enable", {1}, "gpu_get_stencil_enable", {}, {1}},
        {"gpu_set_stencil_func", {3}, "gpu_get_stencil_func", {}, {3}},
        {"gpu_set_stencil_ref", {7}, "gpu_get_stencil_ref", {}, {7}},
        {"gpu_set_stencil_read_mask", {15}, "gpu_get_stencil_read_mask", {}, {15}},
        {"gpu_set_stencil_write_mask", {240}, "gpu_get_stencil_write_mask", {}, {240}},
        {"gpu_set_stencil_fail", {3}, "gpu_get_stencil_fail", {}, {3}},
        {"gpu_set_stencil_depth_fail", {4}, "gpu_get_stencil_depth_fail", {}, {4}},
        {"gpu_set_stencil_pass", {6}, "gpu_get_stencil_pass", {}, {6}},
        {"gpu_set_zfunc", {0}, "gpu_get_zfunc", {}, {0}},
        {"gpu_set_ztestenable", {1}, "gpu_get_ztestenable", {}, {1}},
        {"gpu_set_zwriteenable", {0}, "gpu_get_zwriteenable", {}, {0}},
        {"gpu_set_depth", {12.5}, "gpu_get_depth", {}, {12.5}},
        {"gpu_set_depth", {-20000}, "gpu_get_depth", {}, {-20000}},
        {"gpu_set_sprite_cull", {0}, "gpu_get_sprite_cull", {}, {0}},
        {"gpu_set_tex_filter", {0}, "gpu_get_tex_filter", {}, {0}},
        {"gpu_set_tex_filter", {0}, "gpu_get_tex_filter_ext", {7}, {0}},
        {"gpu_set_tex_filter_ext", {5, 0}, "gpu_get_tex_filter_ext", {5}, {0}},
        {"gpu_set_tex_filter_ext", {5, 0}, "gpu_get_tex_filter", {}, {1}},
        {"gpu_set_texfilter", {0}, "gpu_get_texfilter", {}, {0}},
        {"gpu_set_texfilter_ext", {2, 0}, "gpu_get_texfilter_ext", {2}, {0}},
        {"gpu_set_tex_repeat", {1}, "gpu_get_tex_repeat", {}, {1}},
        {"gpu_set_tex_repeat_ext", {4, 1}, "gpu_get_tex_repeat_ext", {4}, {1}},
        {"gpu_set_texrepeat", {1}, "gpu_get_texrepeat_ext", {6}, {1}},
        {"gpu_set_texrepeat_ext", {1, 1}, "gpu_get_texrepeat", {}, {0}},
        {"gpu_set_tex_mip_filter", {2}, "gpu_get_tex_mip_filter", {}, {2}},
        {"gpu_set_tex_mip_filter_ext", {3, 0}, "gpu_get_tex_mip_filter_ext", {3}, {0}},
        {"gpu_set_tex_min_mip", {1.5}, "gpu_get_tex_min_mip", {}, {1.5}},
        {"gpu_set_tex_min_mip_ext", {1, 2.5}, "gpu_get_tex_min_mip_ext", {1}, {2.5}},
        {"gpu_set_tex_max_mip", {8}, "gpu_get_tex_max_mip", {}, {8}},
        {"gpu_set_tex_max_mip_ext", {7, 3}, "gpu_get_tex_max_mip_ext", {7}, {3}},
        {"gpu_set_tex_mip_bias", {-0.5}, "gpu_get_tex_mip_bias", {}, {-0.5}},
        {"gpu_set_tex_mip_bias_ext", {2, 0.25}, "gpu_get_tex_mip_bias_ext", {2}, {0.25}},
        {"gpu_set_tex_max_aniso", {4}, "gpu_get_tex_max_aniso", {}, {4}},
        {"gpu_set_tex_max_aniso_ext", {6, 16}, "gpu_get_tex_max_aniso_ext", {6}, {16}},
        {"gpu_set_tex_mip_enable", {1}, "gpu_get_tex_mip_enable", {}, {1}},
        {"gpu_set_tex_mip_enable_ext", {1, 0}, "gpu_get_tex_mip_enable_ext", {1}, {0}},
    };
    for (const RoundTrip& r : rows) {
        // Each row must start from the defaults. Without this, the row that sets the filter of
        // stage 5 and expects the plain getter to say 1 would read the 0 that an earlier row wrote
        // to the stages.
        g_RenderStateManager.Reset();
        const RValue set = Call(r.setter, Nums(r.args));
        // These setters answer -1 on success too, so the value says nothing about failure;
        // refusals are seen through Errors().
        EXPECT_EQ(set.val, -1) << r.setter;
        EXPECT_EQ(Answer(r.getter, r.getterArgs), r.expected) << r.setter << " -> " << r.getter;
    }
    EXPECT_TRUE(Errors().empty());
    // What the manager stores behind the script encodings.
    g_RenderStateManager.Reset();
    Call("gpu_set_blendequation", {Num(5)});
    // The stored number is not the script's: equation 5 is kept as 2, and the getter turns it back
    // into 5, as the table shows.
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsBlendOp), 2u);
    Call("gpu_set_colourwriteenable", {Bool(true), Bool(false), Bool(true), Bool(false)});
    // The four flags become bits from the lowest up: true, false, true, false gives 1 + 4 = 5.
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsColourWriteEnable), 5u);
    Call("gpu_set_tex_repeat", {Bool(true)});
    // Repeat is stored the other way round from the script flag: on is 0 here, although the getter
    // answers 1. Stage 4 was never named, so this also shows the plain setter reaching it.
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(4, kSsAddressV), 0u);
}

// The depth the layers set is kept within -16000..16000; gpu_set_depth stores its number as it is
// (the table above).
TEST_F(GpuStateTest, TheLayersDepthIsClampedTo16000) {
    // One value past each limit, one exactly on the limit, and one just inside it. The last has a
    // fraction, so a clamp that also rounded to whole numbers would fail.
    const struct {
        float set, stored;
    } cases[] = {{20000, 16000}, {-20000, -16000}, {16000, 16000}, {-15999.5f, -15999.5f}};
    for (const auto& c : cases) {
        Draw_SetCurrentDepth(c.set);
        EXPECT_EQ(Draw_GetCurrentDepth(), c.stored) << c.set;
    }
}

// These setters take either separate numbers or a single array holding them. The states are not
// reset between the steps, so the fog check depends on the call before it.
TEST_F(GpuStateTest, ArrayArgumentsAndFogOff) {
    Call("gpu_set_blendmode_ext", {Arr({2, 9, 77})}); // extra elements are ignored
    EXPECT_EQ(Answer("gpu_get_blendmode_ext", {}), (std::vector<double>{2, 9}));
    Call("gpu_set_blendmode_ext_sepalpha", {Arr({6, 5, 4, 3})});
    EXPECT_EQ(Answer("gpu_get_blendmode_ext_sepalpha", {}), (std::vector<double>{6, 5, 4, 3}));
    Call("gpu_set_colourwriteenable", {Arr({0, 0, 1, 1})});
    EXPECT_EQ(Answer("gpu_get_colourwriteenable", {}), (std::vector<double>{0, 0, 1, 1}));
    Call("gpu_set_fog", {Arr({1, 0x0000FF, 10, 20})});
    // Fog off keeps the colour, start and end.
    Call("gpu_set_fog", {Bool(false), Num(0x00FF00), Num(1), Num(2)});
    // Only the 0 comes from the second call. The colour 0x0000FF, now with alpha 255, and the 10
    // and 20 are from the first; 0x00FF00, 1 and 2 were dropped.
    EXPECT_EQ(Answer("gpu_get_fog", {}), (std::vector<double>{0, double(0xFF0000FFu), 10, 20}));
    EXPECT_TRUE(Errors().empty());
}

// The message is matched whole, and it does not always carry the name that was called:
// gpu_get_colourwriteenable reports as gpu_get_colorwriteenable_r, and
// gpu_set_blendequation_sepalpha as gpu_set_blendequation. Changing a message in the built-ins
// means changing its row.
struct Refusal {
    const char* name;
    std::vector<double> args;
    const char* message;
};

TEST_F(GpuStateTest, WrongCountsAndRangesReportAndWriteNothing) {
    // A single argument is taken as the array form, so gpu_set_blendmode_ext with just 4 complains
    // of an invalid array, while three arguments complain of the count. The constants are checked
    // by range: 0 is no comparison function and 9 no stencil operation.
    const Refusal rows[] = {
        {"gpu_get_cullmode", {1}, "gpu_get_cullmode() - shouldn't take any arguments"},
        {"gpu_get_zfunc", {1}, "gpu_get_zfunc() - shouldn't take any arguments"},
        {"gpu_get_blendmode_ext", {1}, "gpu_get_blendmode_ext() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", {1}, "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_depth", {1}, "gpu_get_depth() - shouldn't take any arguments"},
        {"gpu_get_sprite_cull", {1}, "gpu_get_sprite_cull() - shouldn't take any arguments"},
        {"gpu_set_cullmode", {}, "gpu_set_cullmode() - should be passed a single parameter"},
        {"gpu_set_alphatestref",
         {1, 2},
         "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
        {"gpu_set_blendequation_sepalpha", {1}, "gpu_set_blendequation() - should be passed two parameters"},
        {"gpu_set_blendmode", {}, "gpu_set_blendmode() - should be passed a single parameter"},
        {"gpu_set_blendmode_ext", {1, 2, 3}, "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext", {4}, "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext_sepalpha", {4}, "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_colourwriteenable", {1, 1}, "gpu_set_colourwriteenable() - should be passed four parameters"},
        {"gpu_set_fog",
         {1, 2},
         "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_fog", {1}, "gpu_set_fog() - invalid array (must be 4 values)"},
        {"gpu_set_stencil_func", {0}, "Invalid argument cmp_func - should be one of the cmpfunc_* constants"},
        {"gpu_set_stencil_pass", {9}, "Invalid argument stencil_op - should be one of the stencilop_* constants"},
        {"gpu_set_depth", {}, "gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)"},
        {"gpu_set_tex_filter_ext",
         {1},
         "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_get_tex_repeat_ext", {}, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"gpu_set_tex_mip_bias", {}, "gpu_set_texmipbias() - should be passed a single parameter"},
        {"gpu_get_tex_max_aniso_ext", {}, "gpu_get_texmaxaniso_ext() - should take stage index"},
        {"gpu_set_state", {}, "gpu_set_state() - wrong number of arguments - should take ds_map"},
        {"gpu_set_state", {9999}, "gpu_set_state() - ds_map index is invalid"},
    };
    for (const Refusal& r : rows) {
        g_RenderStateManager.Reset();
        Call(r.name, Nums(r.args));
        // Expects exactly one message for each row. That works because reading the errors also
        // empties them; otherwise the second row would still see the first one's message.
        EXPECT_EQ(Errors(), std::vector<std::string>{r.message}) << r.name;
    }
    // Nothing was written by any refused call (states 0, 36 and 37 keep the device's values).
    RenderStateManager fresh;
    // A second manager that no script call touches serves as the reference. Both are reset, so any
    // difference found below was written by the refused calls.
    fresh.Reset();
    g_RenderStateManager.Reset();
    Call("gpu_set_stencil_func", {Num(0)});
    // Three elements where four are needed: the call must refuse the whole array and not store the
    // ones it has.
    Call("gpu_set_fog", {Arr({1, 2, 3})});
    // Compares 35 words of 4 bytes starting at state 1, so states 1 to 35. The ones left out
    // differ between a fresh manager and the one tied to the device.
    EXPECT_EQ(std::memcmp(fresh.states + 1, g_RenderStateManager.states + 1, 35 * 4), 0);
    // Throws away the two reports just provoked, so that the check for no errors at the end speaks
    // only for the calls below.
    Errors();
    // Out-of-range stages and anisotropy: no report; anisotropy gets its console line.
    Call("gpu_set_tex_filter_ext", {Num(8), Bool(false)});
    // Empties the console text first, so the line looked for next can only come from the
    // anisotropy call.
    Output();
    Call("gpu_set_tex_max_aniso", {Num(0)});
    EXPECT_NE(Output().find("gpu_set_tex_max_aniso() - value must be between 1 and 16"), std::string::npos);
    EXPECT_EQ(CallNum("gpu_get_tex_max_aniso_ext", {Num(9)}), -1);
    // Covers both calls at once: neither the filter for stage 8 nor the anisotropy of 0 may have
    // changed a sampler word on any stage.
    EXPECT_EQ(std::memcmp(fresh.samplers, g_RenderStateManager.samplers, sizeof fresh.samplers), 0);
    EXPECT_TRUE(Errors().empty());
}

// Between push and pop the test changes one thing of each kind the stack keeps: a render state, a
// sampler state and a stage texture. The cull mode 2 and the texture are set before the push,
// since the pop brings back what held at that moment.
TEST_F(GpuStateTest, PushAndPopRestoreStatesAndStageTextures) {
    const int id = QuadrantTexture();
    NativeTexture* n = GR_Texture_GetHandle(id);
    GR_D3D_SetTexture(2, n);
    Call("gpu_set_cullmode", {Num(2)});
    Call("gpu_push_state");
    Call("gpu_set_cullmode", {Num(1)});
    Call("gpu_set_tex_filter_ext", {Num(3), Bool(false)});
    GR_D3D_SetTexture(2, nullptr);
    Call("gpu_pop_state");
    EXPECT_EQ(CallNum("gpu_get_cullmode"), 2);
    // The filter was never set before the push, so what comes back is the default 1.
    EXPECT_EQ(CallNum("gpu_get_tex_filter_ext", {Num(3)}), 1);
    EXPECT_EQ(GR_D3D_StageTexture(2), n);
    // A pop below the bottom logs its line and leaves the stack at 0.
    Output();
    Call("gpu_pop_state");
    EXPECT_NE(Output().find("Attempting to drop below bottom of GPU state stack"), std::string::npos);
    // This is the number of pushed states, not the drawing depth of gpu_set_depth. It must stay at
    // 0 after the surplus pop, or the next push would start from a wrong level.
    EXPECT_EQ(g_RenderStateManager.depth, 0);
    EXPECT_TRUE(Errors().empty());
    // Unbound before it is freed, so that stage 2 does not keep a pointer to a texture that is
    // gone.
    GR_D3D_SetTexture(2, nullptr);
    GR_Texture_Free(id);
}

TEST_F(GpuStateTest, StateMapRestoresEveryStateAndTakesSubsets) {
    Call("gpu_set_fog", {Num(1), Num(0x123456), Num(3), Num(300)});
    Call("gpu_set_tex_mip_bias_ext", {Num(6), Num(0.75)});
    // The built-in makes a new map and hands over its index; the caller owns it, hence the
    // DestroyDsMap further down.
    const int map = int(CallNum("gpu_get_state"));
    ASSERT_TRUE(DsMap_Exists(map));
    // Pins the number of keys, so adding or removing a state in the map means changing this count.
    EXPECT_EQ(g_DsMaps.Get(map)->Size(), 106);
    DsMapValue v;
    ASSERT_TRUE(DsMap_FindValue(map, "fogstart", &v));
    EXPECT_EQ(v.number, 3);
    // Sampler keys end in their stage number: "mipbias6" is the bias set on stage 6 above.
    ASSERT_TRUE(DsMap_FindValue(map, "mipbias6", &v));
    EXPECT_EQ(v.number, 0.75);
    ASSERT_TRUE(DsMap_FindValue(map, "fogcolor", &v));
    EXPECT_EQ(v.number, double(0xFF123456u)); // alpha 255 added
    // Raw copies of the stored words, taken before anything changes, so the comparison after the
    // restore does not pass through the getters' conversions.
    std::uint32_t states[kRenderStateCount], samplers[kSamplerSlots];
    std::memcpy(states, g_RenderStateManager.states, sizeof states);
    std::memcpy(samplers, g_RenderStateManager.samplers, sizeof samplers);
    // Change a state of every kind, then put the map back.
    Call("gpu_set_blendmode", {Num(4)});
    // Turning fog off keeps its colour and distances, so of the fog states only the enable flag
    // changes here.
    Call("gpu_set_fog", {Num(0), Num(0), Num(0), Num(0)});
    Call("gpu_set_tex_filter", {Bool(false)});
    Call("gpu_set_tex_mip_bias", {Num(-2)});
    Call("gpu_set_stencil_ref", {Num(99)});
    Call("gpu_set_state", {Num(map)});
    EXPECT_EQ(std::memcmp(states + 1, g_RenderStateManager.states + 1, 35 * 4), 0);
    // Exact over all stages: the bias of -2 written everywhere must give way to 0.75 on stage 6
    // and to the earlier values on the others.
    EXPECT_EQ(std::memcmp(samplers, g_RenderStateManager.samplers, sizeof samplers), 0);
    DestroyDsMap(map, true);
    // A hand-made map changes what it names; "minfilter" without a number is stage 0.
    g_RenderStateManager.Reset();
    // Three entries, each a key, a number and a string left null. "nonsense" names no state and
    // must be passed over without a report, which the last check of the test confirms.
    const int partial = CreateDsMap(3, "magfilter3", 0.0, nullptr, "minfilter", 0.0, nullptr, "nonsense", 5.0, nullptr);
    Call("gpu_set_state", {Num(partial)});
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(3, kSsMagFilter), 0u);
    // Neighbours stay at the default 1: stage 2 beside the named stage 3, and below it the
    // magnifying filter of stage 0, where only the minifying one was named.
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(2, kSsMagFilter), 1u);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, kSsMinFilter), 0u);
    EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, kSsMagFilter), 1u);
    DestroyDsMap(partial, true);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GpuStateTest, ScissorFromAStructOrFourNumbers) {
    RValue rect;
    RValue_InitNewStruct(&rect);
    Keep(rect);
    rect.pObject->SetMemberReal("x", 5, 0);
    rect.pObject->SetMemberReal("y", 6, 0);
    rect.pObject->SetMemberReal("w", 70, 0);
    rect.pObject->SetMemberReal("h", 80, 0);
    Call("gpu_set_scissor", {rect});
    const RValue got = Call("gpu_get_scissor");
    // Stops the test here if the answer is no struct, since the next lines follow its object
    // pointer.
    ASSERT_EQ(got.Kind(), VALUE_OBJECT);
    EXPECT_EQ(got.pObject->FindMember("w")->AsReal(), 70);
    EXPECT_EQ(got.pObject->FindMember("y")->AsReal(), 6);
    // A struct without h changes nothing; four numbers set it.
    RValue partial;
    RValue_InitNewStruct(&partial);
    Keep(partial);
    partial.pObject->SetMemberReal("x", 1, 0);
    Call("gpu_set_scissor", {partial});
    int r[4];
    GR_D3D_GetScissor(r);
    // The partial struct did carry an x of 1, so the 5 still standing shows that the rectangle is
    // taken whole or not at all.
    EXPECT_EQ(r[0], 5);
    // Besides testing the form with four numbers, this opens the scissor to the full frame again,
    // so that later drawing is not clipped.
    Call("gpu_set_scissor", {Num(0), Num(0), Num(kGfxW), Num(kGfxH)});
    GR_D3D_GetScissor(r);
    EXPECT_EQ(r[2], kGfxW);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GpuStateTest, FlushBuiltInsDrawThePendingBatch) {
    // Empties the batch before the counter is read; vertices left from earlier would otherwise be
    // counted with the first rectangle.
    VertexBuilder_Flush();
    const std::int64_t batches = g_VertexBuilderStats.batches;
    FillRect(10, 10, 20, 20, Word(255, 255, 0));
    EXPECT_EQ(CallNum("draw_flush"), 0);
    // One rectangle and one flush must make exactly one batch more, and the second pair below
    // brings it to two.
    EXPECT_EQ(g_VertexBuilderStats.batches, batches + 1);
    FillRect(30, 10, 40, 20, Word(255, 255, 0));
    EXPECT_EQ(CallNum("draw_texture_flush"), 0);
    EXPECT_EQ(g_VertexBuilderStats.batches, batches + 2);
    // The point (35, 15) lies in the second rectangle, 30 to 40 by 10 to 20, so the texture flush
    // did draw and not just count.
    EXPECT_TRUE(PixelIs(ReadFrame(), 35, 15, {255, 255, 0, 255}));
    EXPECT_TRUE(Errors().empty());
}

// A reset marks whole words of states and samplers dirty, past the last of each; the flush applies
// the ones there are and leaves every wanted state, sampler and stage texture as it was.
TEST_F(GpuStateTest, AFlushAfterAResetKeepsTheWantedStatesAndTextures) {
    RenderStateManager& m = g_RenderStateManager;
    m.Reset();
    std::vector<std::uint32_t> states, samplers;
    for (int id = 0; id < kRenderStateCount; ++id) states.push_back(m.GetRenderState(id));
    // Samplers lie flat, ten states to a stage: slot 43 is state 3 of stage 4. The loops below
    // split the index the same way.
    for (int k = 0; k < kSamplerSlots; ++k) samplers.push_back(m.GetSamplerState(k / 10, k % 10));
    // Copies the pointers, not the textures, to compare after the flush which object each stage
    // holds.
    std::vector<NativeTexture*> textures(m.stageTextures, m.stageTextures + kStageCount);
    m.Flush();
    for (int id = 0; id < kRenderStateCount; ++id) EXPECT_EQ(m.GetRenderState(id), states[id]) << "state " << id;
    for (int k = 0; k < kSamplerSlots; ++k) {
        EXPECT_EQ(m.GetSamplerState(k / 10, k % 10), samplers[k]) << "sampler " << k;
        // The wanted value must be unchanged, and the applied one must have caught up with it;
        // together they show that the flush sent the samplers without altering them.
        EXPECT_EQ(m.GetAppliedSamplerState(k / 10, k % 10), samplers[k]) << "sampler " << k;
    }
    for (int stage = 0; stage < kStageCount; ++stage) EXPECT_EQ(m.stageTextures[stage], textures[stage]);
}

} // namespace
