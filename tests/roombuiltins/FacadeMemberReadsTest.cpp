// A member read of compiled code (qf::Member) that names a built-in variable of an instance gives
// what the runtime's variable read gives for it, every built-in instance variable in turn.
#include "support/BuiltinFixture.h"

#include "app/rt/qf.h"
#include "Files/Variable/Variable.h"

namespace {

using test_world::Obj;

class FacadeMemberReadsTest : public BuiltinFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Variable_BuiltIn_Init();
    }
};

TEST_F(FacadeMemberReadsTest, BuiltinInstanceVariablesReadAsTheRuntimeReadsThem) {
    m_world.Load({Obj("o")});
    CInstance* i = m_world.Add(100001, 0);
    ASSERT_NE(i, nullptr);
    i->x = 12.5f;
    i->y = -3.25f;
    i->hspeed = 0.5f;
    ASSERT_GT(g_BuiltinVariableInstanceCount, 2);
    int compared = 0;
    for (int slot = 0; slot < g_BuiltinVariableInstanceCount; ++slot) {
        const char* name = BuiltinVariable_GetName(slot);
        SCOPED_TRACE(name);
        RValue general;
        general.InitUndefined();
        Variable_GetOnObject(Instance_AsObject(i), slot, ARRAY_INDEX_NONE, &general, false, 0);
        qf::Var var{name};
        var.id = slot;
        const qf::V read = qf::Member(i, var);
        ASSERT_EQ(read.kind(), general.Kind());
        EXPECT_EQ(read.raw().flags, general.flags);
        if (general.Kind() == VALUE_STRING) {
            EXPECT_EQ(Show(read.raw()), Show(general));
        } else if (general.Kind() != VALUE_ARRAY && general.Kind() != VALUE_OBJECT) {
            EXPECT_EQ(read.raw().v64, general.v64);
        }
        general.Release();
        ++compared;
    }
    EXPECT_EQ(compared, g_BuiltinVariableInstanceCount);
    qf::Var x{"x"}, y{"y"};
    x.id = BuiltinVariable_Find("x");
    y.id = BuiltinVariable_Find("y");
    EXPECT_EQ(qf::Member(i, x).get().real(), 12.5);
    EXPECT_EQ(qf::Member(i, y).get().real(), -3.25);
}

} // namespace
