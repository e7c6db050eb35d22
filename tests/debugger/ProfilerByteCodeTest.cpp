// Byte code under the profiler: a run of a code unit, the byte-code scripts it calls and the
// built-ins called from either each get their marker in the call tree, closed also when an
// exception leaves them; a frame that is not profiled opens none.
#include "Files/Code/Interpreter.h"
#include "Files/Debug/Profiler.h"
#include "builder/ByteCode.h"
#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Prof_Nothing(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitUndefined();
}
void Prof_Throw(RValue&, CInstance*, CInstance*, int, RValue*) {
    RValue v;
    v.InitNumber(1);
    throw ZDQFLException(v);
}

class ProfilerByteCodeTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Function_Add("prof_nothing", &Prof_Nothing, 0, false);
        Function_Add("prof_throw", &Prof_Throw, 0, false);
        Function_FindIdByName("prof_nothing", &nothing);
        Function_FindIdByName("prof_throw", &thrower);
    }
    void TearDown() override {
        Profiler_Shutdown();
        ScriptTest::TearDown();
    }
    VMBuffer* Assemble(const std::vector<std::string>& lines) {
        std::vector<std::uint8_t> code;
        std::string error;
        EXPECT_TRUE(qfbuild::AssembleByteCode(lines, code, error)) << error;
        return new VMBuffer(code.data(), std::uint32_t(code.size()), 0, 0, 0);
    }
    // The tree below a node as "kind:id*calls(children)", siblings in order.
    static std::string Tree(int node) {
        std::string text;
        for (int n = g_Profiler.nodes[std::size_t(node)].firstChild; n >= 0;
             n = g_Profiler.nodes[std::size_t(n)].nextSibling) {
            const ProfilerNode& p = g_Profiler.nodes[std::size_t(n)];
            if (!text.empty()) text += " ";
            text += std::to_string(p.packedId >> 28) + ":" + std::to_string(p.packedId & 0x0FFFFFFF) + "*" +
                    std::to_string(p.calls);
            const std::string below = Tree(n);
            if (!below.empty()) text += "(" + below + ")";
        }
        return text;
    }
    int nothing = -1, thrower = -1;
};

TEST_F(ProfilerByteCodeTest, RunsScriptCallsAndBuiltinsEachGetTheirMarker) {
    const std::string callNothing = "call " + std::to_string(nothing) + " 0";
    // Script 1 calls the built-in once.
    Script_SetByteCode(1, Assemble({callNothing, "popz.v", "push.d 1", "conv.d.v", "ret.v"}), "callee");
    const int callee = Script_AddEntry("callee", 1);
    Script_Get(callee)->LoadCode();
    const std::string callCallee = "call " + std::to_string(100000 + callee) + " 0";
    // Unit 3 calls the built-in twice and the script once; unit 4 calls script 2, whose built-in
    // throws out of both.
    Script_SetByteCode(3, Assemble({callNothing, "popz.v", callCallee, "popz.v", callNothing, "popz.v"}), "main");
    Script_SetByteCode(2, Assemble({"call " + std::to_string(thrower) + " 0", "ret.v"}), "thrower");
    const int throwing = Script_AddEntry("thrower", 2);
    Script_Get(throwing)->LoadCode();
    Script_SetByteCode(4, Assemble({"call " + std::to_string(100000 + throwing) + " 0", "popz.v"}), "outer");
    CCode main(3, 0), outer(4, 0);
    auto run = [](CCode& unit) {
        RValue result;
        result.InitUndefined();
        EXPECT_TRUE(CCode_Run(&unit, nullptr, nullptr, &result, nullptr, 0, nullptr)) << VM_LastFatalText();
        result.Release();
    };
    Profiler_Init(nullptr, 0);
    Profiler_SetEnabled(true);
    run(main); // outside a profiled frame: no marker
    EXPECT_EQ(Tree(0), "");
    Profiler_BeginFrame();
    run(main);
    run(main);
    EXPECT_THROW(CCode_Run(&outer, nullptr, nullptr, nullptr, nullptr, 0, nullptr), ZDQFLException);
    EXPECT_TRUE(g_Profiler.markers.empty()) << "every marker closed";
    Profiler_EndFrame();
    const std::string b = "0:" + std::to_string(nothing), t = "0:" + std::to_string(thrower);
    EXPECT_EQ(Tree(0), "1:3*2(" + b + "*4 1:1*2(" + b + "*2)) 1:4*1(1:2*1(" + t + "*1))");
}

} // namespace
