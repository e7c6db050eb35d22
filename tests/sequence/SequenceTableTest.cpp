// The table of sequences and their instances: look-ups by name and index, the ids listed, the
// instances made for existing sequences only, and both tables emptied together.
#include "Files/Sequence/Sequence_Services.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SequenceTable, SequencesAreFoundByNameAndIndexAndTheirInstancesGoWithThem) {
    Runner_MarkMainThread(); // sequences are collected objects
    auto named = [](const char* name) {
        auto* s = new CSequence;
        s->name = name;
        return Sequence_Add(s);
    };
    const int a = named("seq_intro"), b = named("seq_outro");
    EXPECT_EQ(Sequence_FindIndexByName("seq_outro"), b);
    EXPECT_EQ(Sequence_FindIndexByName("SEQ_OUTRO"), -1);
    EXPECT_EQ(Sequence_FindIndexByName(nullptr), -1);
    EXPECT_STREQ(Sequence_GetName(a), "seq_intro");
    EXPECT_EQ(Sequence_GetName(b + 1), nullptr);
    const int unnamed = Sequence_Add(new CSequence);
    EXPECT_EQ(Sequence_GetName(unnamed), nullptr); // a sequence without a name has none to give
    Sequence_Destroy(Sequence_Get(unnamed));
    EXPECT_TRUE(Sequence_Exists(a));
    EXPECT_FALSE(Sequence_Exists(-1));
    std::vector<int> ids;
    Sequence_ListIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{a, b}));
    // Instances: of a sequence that exists, with the head and speed they were given.
    EXPECT_EQ(SequenceInstance_Create(b + 7, 1, 0), -1);
    const int i = SequenceInstance_Create(b, 0.5f, 12);
    ASSERT_NE(SequenceInstance_Get(i), nullptr);
    EXPECT_EQ(SequenceInstance_Get(i)->sequenceIndex, b);
    EXPECT_EQ(SequenceInstance_Get(i)->head, 12);
    EXPECT_EQ(SequenceInstance_Get(i)->speedScale, 0.5f);
    SequenceInstance_Destroy(i);
    EXPECT_EQ(SequenceInstance_Get(i), nullptr);
    const int j = SequenceInstance_Create(a, 1, 0);
    EXPECT_EQ(j, i); // the emptied slot is taken again
    Sequences_FreeAll();
    EXPECT_EQ(Sequence_Get(a), nullptr);
    EXPECT_EQ(SequenceInstance_Get(j), nullptr);
    EXPECT_EQ(Sequence_FindIndexByName("seq_intro"), -1);
}

TEST(SequenceTable, AnEmptiedSlotIsTheNextSequencesAndTheTableNeverShrinks) {
    Runner_MarkMainThread();
    std::vector<int> capacities;
    CSequence* made[5];
    for (CSequence*& s : made) {
        s = Sequence_Create();
        capacities.push_back(Sequence_Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
    Sequence_Destroy(made[1]);
    Sequence_Destroy(made[1]); // no longer listed: nothing
    Sequence_Destroy(nullptr);
    EXPECT_FALSE(SequenceList_Contains(made[1]));
    EXPECT_EQ(Sequence_Create()->index, 1);
    EXPECT_EQ(Sequence_Create()->index, 5);
    EXPECT_EQ(Sequence_Capacity(), 8);
    // Names: the first named match in slot order, by its own index; unnamed ones never match.
    made[3]->name = "dup";
    made[4]->name = "dup";
    EXPECT_EQ(Sequence_FindIndexByName("dup"), 3);
    EXPECT_EQ(Sequence_FindIndexByName(""), -1);
    std::vector<int> ids;
    Sequence_Destroy(made[2]);
    Sequence_ListIds(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 4, 5}));
    Sequences_FreeAll();
    EXPECT_EQ(Sequence_Capacity(), 0);
}

} // namespace
