// The growable pointer arrays: resizing, clearing one element and the whole array, and the
// owning variant's deletion of what it holds.
#include "Platform/cArray.h"

#include <gtest/gtest.h>

namespace {

int g_deleted = 0;
struct Counted {
    ~Counted() { ++g_deleted; }
};

TEST(PointerArrayTest, ClearElementAnswersWhetherTheIndexExists) {
    cArray<Counted*> a;
    Counted c;
    struct Case {
        int length;
        int index;
        bool cleared;
    };
    const Case cases[] = {{0, 0, false}, {3, -1, false}, {3, 3, false}, {3, 0, true}, {3, 2, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.length << " / " << k.index);
        a.SetLength(k.length);
        for (Counted*& e : a) e = &c;
        EXPECT_EQ(a.ClearElement(k.index), k.cleared);
        if (k.cleared) {
            EXPECT_EQ(a.Get(k.index), nullptr);
        }
        for (Counted*& e : a) e = nullptr;
    }
    a.ClearAll();
    EXPECT_EQ(a.Length(), 0);
}

TEST(PointerArrayTest, OwningArrayDeletesWhatItDropsAndKeepsTheRest) {
    g_deleted = 0;
    {
        cOwningArrayDelete<Counted*> a;
        a.SetLength(4);
        for (int i = 0; i < 4; ++i) a.Set(i, new Counted);
        EXPECT_EQ(a.Get(4), nullptr);
        a.SetLength(6); // new slots are null, the old ones kept
        EXPECT_EQ(a.Get(5), nullptr);
        EXPECT_NE(a.Get(3), nullptr);
        EXPECT_EQ(g_deleted, 0);
        a.SetLength(2); // the two dropped are deleted
        EXPECT_EQ(g_deleted, 2);
        EXPECT_TRUE(a.ClearElement(0));
        EXPECT_EQ(g_deleted, 3);
        a.Set(0, nullptr); // nothing to delete there any more
    }                      // the destructor deletes the last one
    EXPECT_EQ(g_deleted, 4);
}

} // namespace
