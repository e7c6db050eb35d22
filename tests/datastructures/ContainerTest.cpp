// Ids, maps, lists and their text form through the built-ins.
//
// Sections:
//   [SECTION] Ids and their tables
//   [SECTION] Maps: keys, the index, iteration order
//   [SECTION] Lists, nesting and the text forms
//   [SECTION] Queues, stacks and priorities
//   [SECTION] Event maps, collected values and threads
//   [SECTION] Hashes, bucket counts and registration
//   [SECTION] Sorting and shuffling
#include "DsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <random>
#include <string>
#include <vector>
#include <thread>

#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_DataStructures.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_HexStream.h"
#include "Win32/QuillfenM.h"

#include <zlib.h>

// [SECTION] Ids and their tables

TEST_F(DsTest, IdsAreReusedLowestFirstAndTablesGrowBySixteen) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(IdOf(Call("ds_list_create")), i);
    Call("ds_list_destroy", {N(1)});
    EXPECT_EQ(IdOf(Call("ds_list_create")), 1);
    EXPECT_EQ(g_DsLists.count, 3);
    for (int i = 3; i < 17; ++i) Call("ds_list_create");
    EXPECT_EQ(g_DsLists.capacity, 32);
    // Freed in any order (twice counts once), the lowest first, then the next, then the end's.
    for (int id : {5, 2, 2}) Call("ds_list_destroy", {N(id)});
    for (int want : {2, 5, 17, 18}) EXPECT_EQ(IdOf(Call("ds_list_create")), want);
    Call("ds_list_destroy", {N(9)});
    EXPECT_EQ(IdOf(Call("ds_list_create")), 9);
    for (int i = 0; i < 3; ++i) Call("ds_grid_create", {N(1), N(1)});
    Call("ds_grid_destroy", {N(2)});
    Call("ds_grid_destroy", {N(0)});
    for (int want : {0, 2, 3}) EXPECT_EQ(IdOf(Call("ds_grid_create", {N(1), N(1)})), want);
    const RValue& first = Call("ds_map_create");
    EXPECT_EQ(first.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<std::uint64_t>(first.v64), 0x0200000200000000ull);
}

TEST_F(DsTest, IdCheckTexts) {
    const RValue map = Call("ds_map_create");
    struct Case {
        RValue arg;
        const char* error;
    } cases[] = {
        {map, "ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list"},
        {U(), "ds_list_size argument 1 incorrect type (undefined) expecting a ds_list"},
        {N(4), "ds_list_size argument 1 invalid reference to (ds_list) - requested 4 max is 0"},
    };
    for (Case& c : cases) {
        const RValue& r = Call("ds_list_size", {c.arg});
        EXPECT_EQ(r.Kind(), VALUE_UNDEFINED);
        const auto errors = Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0], c.error);
    }
    Call("ds_grid_create", {N(1), N(1)});
    Call("ds_grid_destroy", {N(0)});
    Call("ds_grid_destroy", {N(0)});
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "ds_grid_destroy argument 1 invalid reference to (ds_grid) - requested 0 max is 1"});
    Call("ds_map_destroy", {map});
    Call("ds_map_destroy", {map});
    EXPECT_NE(Output().find("ds_map_destroy::Attempting to destroy a dsmap that is already null at index 0"),
              std::string::npos);
    const RValue list = Call("ds_list_create");
    Call("ds_list_destroy", {list});
    Call("ds_list_destroy", {list});
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DsTest, DsExistsTable) {
    const RValue list = Call("ds_list_create");
    const RValue map = Call("ds_map_create");
    struct Case {
        RValue id;
        int kind;
        bool expected;
    } cases[] = {{list, 2, true},  {map, 2, false}, {N(0), 2, true},
                 {N(0), 7, false}, {U(), 2, false}, {N(5), 1, false}};
    for (Case& c : cases) EXPECT_EQ(Call("ds_exists", {c.id, N(c.kind)}).val != 0, c.expected);
    EXPECT_TRUE(Errors().empty());
}

// [SECTION] Maps: keys, the index, iteration order

TEST_F(DsTest, MapKeysByKindAndHash) {
    const RValue m = Call("ds_map_create");
    Call("ds_map_add", {m, N(5), S("five")});
    RValue i32;
    i32.InitInt32(5);
    EXPECT_EQ(Text(Call("ds_map_find_value", {m, i32})), "five");
    EXPECT_EQ(Text(Call("ds_map_find_value", {m, I64(5)})), "five");
    EXPECT_EQ(Call("ds_map_find_value", {m, S("5")}).Kind(), VALUE_UNDEFINED);
    Call("ds_map_add", {m, N(1), S("one")});
    EXPECT_EQ(Text(Call("ds_map_find_value", {m, B(true)})), "one");
    Call("ds_map_add", {m, N(0.1 + 0.2), S("sum")});
    EXPECT_EQ(Call("ds_map_find_value", {m, N(0.3)}).Kind(), VALUE_UNDEFINED); // other bytes, other hash
    EXPECT_EQ(Call("ds_map_add", {m, N(5), S("again")}).val, 0);
    EXPECT_EQ(Call("ds_map_replace", {m, S("new"), N(1)}).val, 0);
    EXPECT_EQ(Call("ds_map_replace", {m, S("new"), N(2)}).val, 1);
    EXPECT_EQ(Call("ds_map_set_post", {m, S("fresh"), N(9)}).val, 9);
    EXPECT_EQ(Call("ds_map_set_post", {m, S("fresh"), N(10)}).val, 9);
}

// The side index under churn: probe runs shift back on deletes, same-hash chains and tags in the
// index words must keep every present key findable and no deleted one.
TEST_F(DsTest, MapIndexFollowsRandomAddsAndDeletes) {
    CDS_Map map(8);
    std::vector<RValue> keys;
    for (int i = 0; i < 700; ++i) keys.push_back(N(i * 0.5));
    for (int i = 0; i < 700; ++i) keys.push_back(S(("k" + std::to_string(i)).c_str()));
    std::vector<bool> present(keys.size(), false);
    std::mt19937 random(7);
    for (int step = 0; step < 30000; ++step) {
        const std::size_t k = random() % keys.size();
        if (random() % 3 != 0) {
            map.Add(keys[k], N(static_cast<double>(k)));
            present[k] = true;
        } else {
            map.Delete(keys[k]);
            present[k] = false;
        }
        if (step % 2500 != 2499) continue;
        for (std::size_t j = 0; j < keys.size(); ++j) {
            const DsMapNode* n = map.Find(keys[j]);
            ASSERT_EQ(n != nullptr, present[j]) << "key " << j << " at step " << step;
            if (n) {
                EXPECT_EQ(n->value.val, static_cast<double>(j));
            }
        }
    }
    EXPECT_EQ(map.Size(), static_cast<int>(std::count(present.begin(), present.end(), true)));
    map.Clear();
    for (RValue& k : keys) k.Release();
}

// Iteration order under churn, forwards and backwards, against a model of its rule: by bucket
// (hash masked by the bucket count less one), then by when the key last entered. Bucket counts
// below, at and past one word of occupancy bits, one that is no power of two, and the default.
TEST_F(DsTest, MapOrderFollowsBucketThenInsertionThroughAddsDeletesAndClears) {
    for (const int buckets : {1, 8, 64, 100, 256}) {
        CDS_Map map(buckets);
        const std::uint32_t mask = static_cast<std::uint32_t>(buckets - 1);
        std::vector<RValue> keys;
        for (int i = 0; i < 300; ++i) keys.push_back(N(i * 1.25));
        std::vector<std::int64_t> entered(keys.size(), -1); // -1: absent
        std::mt19937 random(static_cast<unsigned>(buckets));
        std::int64_t clock = 0;
        for (int step = 0; step < 4000; ++step) {
            const std::size_t k = random() % keys.size();
            if (step == 2000) {
                map.Clear();
                std::fill(entered.begin(), entered.end(), -1);
            } else if (random() % 3 != 0) {
                if (map.Add(keys[k], N(0))) entered[k] = clock++;
            } else {
                map.Delete(keys[k]);
                entered[k] = -1;
            }
            if (step % 400 != 399) continue;
            std::vector<std::size_t> want;
            for (std::size_t j = 0; j < keys.size(); ++j)
                if (entered[j] >= 0) want.push_back(j);
            std::sort(want.begin(), want.end(), [&](std::size_t a, std::size_t b) {
                const std::uint32_t ba = DsMap_KeyHash(keys[a]) & mask, bb = DsMap_KeyHash(keys[b]) & mask;
                return ba != bb ? ba < bb : entered[a] < entered[b];
            });
            std::vector<double> forward, backward, expected;
            for (std::size_t j : want) expected.push_back(keys[j].val);
            for (const DsMapNode* n = map.First(); n; n = map.Next(n)) forward.push_back(n->key.val);
            for (const DsMapNode* n = map.Last(); n; n = map.Previous(n)) backward.insert(backward.begin(), n->key.val);
            ASSERT_EQ(forward, expected) << buckets << " buckets, step " << step;
            ASSERT_EQ(backward, expected) << buckets << " buckets, step " << step;
        }
        map.Clear();
        EXPECT_EQ(map.First(), nullptr);
        EXPECT_EQ(map.Last(), nullptr);
    }
}

TEST_F(DsTest, MapIterationVisitsEveryKeyInBucketOrder) {
    const RValue m = Call("ds_map_create");
    for (int i = 0; i < 300; ++i) Call("ds_map_add", {m, N(i), N(i)});
    int seen = 0;
    std::uint32_t lastBucket = 0;
    RValue k = Call("ds_map_find_first", {m});
    while (k.Kind() != VALUE_UNDEFINED) {
        const std::uint32_t bucket = DsMap_KeyHash(k) & 255;
        EXPECT_GE(bucket, lastBucket);
        lastBucket = bucket;
        ++seen;
        k = Call("ds_map_find_next", {m, k});
    }
    EXPECT_EQ(seen, 300);
    Call("ds_map_delete", {m, N(7)});
    EXPECT_EQ(Call("ds_map_size", {m}).val, 299);
    EXPECT_EQ(Call("ds_map_find_next", {m, N(7)}).Kind(), VALUE_UNDEFINED);
    const RValue last = Call("ds_map_find_last", {m});
    EXPECT_EQ(Call("ds_map_find_next", {m, last}).Kind(), VALUE_UNDEFINED);
    const RValue firstKey = Call("ds_map_find_first", {m});
    EXPECT_EQ(Call("ds_map_find_previous", {m, firstKey}).Kind(), VALUE_UNDEFINED);
    for (int i = 0; i < 300; ++i)
        if (i != 7) {
            EXPECT_EQ(Call("ds_map_find_value", {m, N(i)}).val, i);
        }
}

TEST_F(DsTest, MapMarksAndReplaceErrors) {
    const RValue m = Call("ds_map_create");
    const RValue l = Call("ds_list_create");
    EXPECT_EQ(Call("ds_map_add_list", {m, S("l"), l}).val, 1);
    EXPECT_TRUE(Call("ds_map_is_list", {m, S("l")}).val);
    EXPECT_FALSE(Call("ds_map_is_map", {m, S("l")}).val);
    EXPECT_EQ(Call("ds_map_find_value", {m, S("l")}).Kind(), VALUE_REF);
    EXPECT_EQ(Call("ds_map_is_map", {m, S("absent")}).Kind(), VALUE_UNDEFINED);
    Call("ds_map_replace_map", {m, S("x"), m});
    Call("ds_map_replace_list", {m, S("x"), N(9)});
    Call("ds_map_replace_map", {m, S("x"), N(9)});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Unable to use same map for replace", "Invalid list index for value",
                                                  "Invalid map index for value"}));
    Call("ds_map_destroy", {m});
    EXPECT_FALSE(Call("ds_exists", {l, N(2)}).val); // destroyed with its holder
}

TEST_F(DsTest, KeysToArray) {
    const RValue m = Call("ds_map_create");
    const RValue& empty = Call("ds_map_keys_to_array", {m});
    ASSERT_EQ(empty.Kind(), VALUE_ARRAY);
    EXPECT_EQ(ArrayPayload::Length(empty.pArray), 0);
    Call("ds_map_add", {m, S("a"), N(1)});
    Call("ds_map_add", {m, S("b"), N(2)});
    EXPECT_EQ(ArrayPayload::Length(Call("ds_map_values_to_array", {m}).pArray), 2);
    Call("ds_map_keys_to_array", {m, N(3)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"expected array got number"});
}

// [SECTION] Lists, nesting and the text forms

TEST_F(DsTest, ListEdges) {
    const RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, N(1), N(2), N(3)});
    EXPECT_EQ(Call("ds_list_size", {l}).val, 3);
    Call("ds_list_insert", {l, N(3), N(4)});
    Call("ds_list_insert", {l, N(5), N(9)});
    EXPECT_EQ(Call("ds_list_size", {l}).val, 4);
    EXPECT_EQ(Call("ds_list_find_value", {l, N(4)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_list_find_index", {l, N(7)}).val, -1);
    EXPECT_EQ(Call("ds_list_set_post", {l, N(0), N(8)}).val, 1);
    EXPECT_EQ(Call("ds_list_set_post", {l, N(6), N(8)}).val, 0);
    EXPECT_EQ(Call("ds_list_size", {l}).val, 7);
    Call("ds_list_set", {l, N(-1), N(1)});
    EXPECT_NE(Output().find("LIST 0 index is negative (-1)"), std::string::npos);
    Call("ds_list_set_pre", {l, N(-1), N(1)});
    Call("ds_list_replace", {l, N(7), N(1)});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"DS_LIST index is negative (-1)",
                                                  "ds_list_replace :: Trying to access an out-of-bounds index [| 7]"}));
    EXPECT_EQ(Call("ds_list_mark_as_map", {l, N(99)}).val, -1);
    EXPECT_EQ(Call("ds_list_mark_as_map", {l, N(0)}).val, 8);
    EXPECT_TRUE(Call("ds_list_is_map", {l, N(0)}).val);
    EXPECT_FALSE(Call("ds_list_is_list", {l, N(0)}).val);
    Call("ds_list_sort", {l, B(false)});
    EXPECT_EQ(Call("ds_list_find_value", {l, N(0)}).val, 8);
}

TEST_F(DsTest, NestedDestructionEndsOnCycles) {
    const RValue a = Call("ds_list_create");
    Call("ds_list_add", {a, N(0)});
    Call("ds_list_mark_as_list", {a, N(0)}); // the list names itself
    const RValue m1 = Call("ds_map_create");
    const RValue m2 = Call("ds_map_create");
    Call("ds_map_add_map", {m1, S("o"), m2});
    Call("ds_map_add_map", {m2, S("o"), m1});
    Call("ds_list_destroy", {a});
    Call("ds_map_destroy", {m1});
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(DsList_CountLive(nullptr, nullptr), 0);
}

TEST_F(DsTest, CopyDoesNotOwnNestedContainers) {
    const RValue outer = Call("ds_list_create");
    const RValue inner = Call("ds_list_create");
    Call("ds_list_add", {outer, inner});
    Call("ds_list_mark_as_list", {outer, N(0)});
    const RValue copy = Call("ds_list_create");
    Call("ds_list_copy", {copy, outer});
    Call("ds_list_destroy", {copy});
    EXPECT_TRUE(Call("ds_exists", {inner, N(2)}).val);
    Call("ds_list_destroy", {outer});
    EXPECT_FALSE(Call("ds_exists", {inner, N(2)}).val);
}

TEST_F(DsTest, TextFormsOfTheRecords) {
    const RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, N(1), S("a")});
    EXPECT_EQ(Text(Call("ds_list_write", {l})), "2F0100000200000000000000000000000000F03F010000000100000061");
    const RValue m = Call("ds_map_create");
    Call("ds_map_add", {m, S("x"), N(2.5)});
    EXPECT_EQ(Text(Call("ds_map_write", {m})), "9301000001000000010000000100000078000000000000000000000440");
    const RValue l2 = Call("ds_list_create");
    Call("ds_list_read", {l2, S("2f0100000200000000000000000000000000f03f010000000100000061")});
    EXPECT_EQ(Call("ds_list_size", {l2}).val, 2);
    EXPECT_EQ(Text(Call("ds_list_find_value", {l2, N(1)})), "a");
    const RValue m2 = Call("ds_map_create");
    Call("ds_map_read", {m2, S("1:6964:3FF0000000000000")});
    EXPECT_EQ(Call("ds_map_find_value", {m2, S("id")}).val, 1);
    Call("ds_map_read", {m2, S("")});
    EXPECT_EQ(Call("ds_map_size", {m2}).val, 0);
}

// The planner keeps these texts and compares stored texts with them: false must stay a bool.
// The direct list read: every element as a number (not-a-number for a text or undefined), from a
// list reference or its id as a number; nothing for a destroyed list, another kind's reference, a
// text or an id that is no number, and no report for any of them.
TEST_F(DsTest, ListReadAsNumbersDirectly) {
    const RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, N(1.5), I64(7), B(true), S("x"), U()});
    std::vector<double> out{99};
    ASSERT_TRUE(DsList_ReadNumbers(l, out));
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0], 1.5);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], 1);
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_TRUE(std::isnan(out[4]));
    ASSERT_TRUE(DsList_ReadNumbers(N(IdOf(l)), out));
    EXPECT_EQ(out.size(), 5u);
    const RValue empty = Call("ds_list_create");
    out = {1};
    EXPECT_TRUE(DsList_ReadNumbers(empty, out));
    EXPECT_TRUE(out.empty());
    const RValue map = Call("ds_map_create");
    Call("ds_list_destroy", {empty});
    RValue text = S("0");
    for (const RValue& bad : {empty, map, text, U(), N(std::nan("")), N(-1), N(1e12)}) {
        out = {1};
        EXPECT_FALSE(DsList_ReadNumbers(bad, out));
        EXPECT_TRUE(out.empty());
    }
    text.Release();
    EXPECT_EQ(Errors(), std::vector<std::string>{});
    EXPECT_EQ(Output(), "");
}

TEST_F(DsTest, ListTextsOfEmptyEmptyStringAndFalse) {
    struct Case {
        std::vector<RValue> items;
        const char* text;
    } cases[] = {
        {{}, "2F01000000000000"},
        {{S("")}, "2F010000010000000100000000000000"},
        {{B(false)},
         "2F01000001000000"
         "0D000000"
         "0000000000000000"},
    };
    for (Case& c : cases) {
        const RValue l = Call("ds_list_create");
        std::vector<RValue> args{l};
        for (RValue& v : c.items) args.push_back(v);
        Call("ds_list_add", args);
        EXPECT_EQ(Text(Call("ds_list_write", {l})), c.text);
    }
}

TEST_F(DsTest, ReadersRefuseBadRecords) {
    const RValue q = Call("ds_queue_create");
    Call("ds_queue_enqueue", {q, N(1)});
    const char* bad[] = {"", "zz", "CB000000FFFFFF7F00000000FFFFFF7F", "CB0000000500000009000000"};
    for (const char* text : bad) {
        Call("ds_queue_read", {q, S(text)});
        EXPECT_EQ(Call("ds_queue_size", {q}).val, 1) << text;
    }
    // A truncated record reads as zeros: here an empty queue.
    Call("ds_queue_read", {q, S("CB000000")});
    EXPECT_EQ(Call("ds_queue_size", {q}).val, 0);
    const RValue g = Call("ds_grid_create", {N(2), N(2)});
    Call("ds_grid_read", {g, S("5B020000FFFFFF7FFFFFFF7F")});
    EXPECT_EQ(Call("ds_grid_width", {g}).val, 2);
}

// [SECTION] Queues, stacks and priorities

TEST_F(DsTest, QueueCompactsAfterSeventeenDequeues) {
    const RValue q = Call("ds_queue_create");
    for (int i = 0; i < 20; ++i) Call("ds_queue_enqueue", {q, N(i)});
    double last = -1;
    for (int i = 0; i < 17; ++i) last = Call("ds_queue_dequeue", {q}).val;
    EXPECT_EQ(last, 16);
    CDS_Queue* queue = g_DsQueues.slots[IdOf(q)];
    EXPECT_EQ(queue->head, 0);
    EXPECT_EQ(queue->tail, 3);
    EXPECT_EQ(Call("ds_queue_head", {q}).val, 17);
    const RValue copy = Call("ds_queue_create");
    Call("ds_queue_read", {copy, Own(Call("ds_queue_write", {q}))});
    EXPECT_EQ(Call("ds_queue_size", {copy}).val, 3);
    EXPECT_EQ(Call("ds_queue_tail", {copy}).val, 19);
}

// A record keeps the values of the slots outside its live range (before the head, after the
// tail); the queue holds only the live ones, so the compaction after dequeues and the enqueues
// that land on those slots have nothing there to leak.
TEST_F(DsTest, QueueReadKeepsOnlyItsLiveSlots) {
    const RValue q = Call("ds_queue_create");
    Call("ds_queue_read", {q, S("CB000000"
                                "02000000" // tail
                                "01000000" // head
                                "03000000" // slots
                                "01000000020000006162"
                                "000000000000000000001440"
                                "01000000020000006364")});
    EXPECT_EQ(Call("ds_queue_size", {q}).val, 1);
    EXPECT_EQ(Call("ds_queue_head", {q}).val, 5);
    EXPECT_EQ(Text(Call("ds_queue_write", {q})), "CB000000020000000100000003000000"
                                                 "000000000000000000000000"
                                                 "000000000000000000001440"
                                                 "000000000000000000000000");
    for (int i = 0; i < 40; ++i) Call("ds_queue_enqueue", {q, S("x")});
    for (int i = 0; i < 30; ++i) Call("ds_queue_dequeue", {q});
    EXPECT_EQ(Call("ds_queue_size", {q}).val, 11);
    EXPECT_EQ(Text(Call("ds_queue_head", {q})), "x");
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(DsTest, StackAndPriority) {
    const RValue s = Call("ds_stack_create");
    Call("ds_stack_push", {s, N(1), N(2), N(3)});
    EXPECT_EQ(Call("ds_stack_pop", {s}).val, 3);
    EXPECT_EQ(Call("ds_stack_top", {s}).val, 2);
    const RValue e = Call("ds_stack_create");
    EXPECT_EQ(Call("ds_stack_pop", {e}).Kind(), VALUE_UNDEFINED);
    const RValue p = Call("ds_priority_create");
    const RValue& none = Call("ds_priority_delete_max", {p});
    EXPECT_EQ(none.Kind(), VALUE_REAL);
    EXPECT_EQ(none.val, 0);
    EXPECT_EQ(Call("ds_priority_find_max", {p}).Kind(), VALUE_UNDEFINED);
    Call("ds_priority_add", {p, S("a"), N(3)});
    Call("ds_priority_add", {p, S("b"), N(7)});
    Call("ds_priority_add", {p, S("c"), N(7)});
    EXPECT_EQ(Text(Call("ds_priority_find_max", {p})), "b");
    EXPECT_EQ(Text(Call("ds_priority_delete_max", {p})), "b");
    EXPECT_EQ(g_DsPriorities.slots[IdOf(p)]->values[1].GetStringOrEmpty(), std::string("c"));
    EXPECT_EQ(Call("ds_priority_find_priority", {p, S("zz")}).Kind(), VALUE_UNDEFINED);
    const RValue pr = Call("ds_priority_create");
    Call("ds_priority_read", {pr, Own(Call("ds_priority_write", {p}))});
    EXPECT_EQ(Call("ds_priority_size", {pr}).val, 2);
    Call("ds_stack_destroy", {s});
    Call("ds_stack_destroy", {s});
    EXPECT_EQ(Errors().size(), 1u);
}

// [SECTION] Event maps, collected values and threads

TEST_F(DsTest, AsyncMapsAreRealMaps) {
    const int id = CreateDsMap(3, "status", 1.0, (const char*)nullptr, "status", 0.0, "x", "result", 5.0, "abc");
    EXPECT_TRUE(Call("ds_exists", {N(id), N(1)}).val);
    EXPECT_EQ(Call("ds_map_find_value", {N(id), S("status")}).val, 1);
    EXPECT_EQ(Text(Call("ds_map_find_value", {N(id), S("result")})), "abc");
}

TEST_F(DsTest, TryAddAndDestroyOfEventMaps) {
    const int id = CreateDsMap(0);
    EXPECT_TRUE(DsMap_TryAddString(id, "k", "v"));
    EXPECT_TRUE(DsMap_TryAddReal(id, "k", 2)); // present: kept
    EXPECT_FALSE(DsMap_TryAddReal(id, nullptr, 2));
    DsMapValue v;
    ASSERT_TRUE(DsMap_FindValue(id, "k", &v));
    EXPECT_EQ(v.text, "v");
    DestroyDsMap(id, false);
    EXPECT_FALSE(DsMap_TryAddBool(id, "b", true));
    Output();
    DestroyDsMap(id, true);
    EXPECT_EQ(Output(), "");
    DestroyDsMap(id, false);
    EXPECT_NE(Output().find("DestroyDsMap Attempting to destroy map that has already been destroyed 0"),
              std::string::npos);
}

// A container that holds an array keeps it alive through collections until it is cleared.
TEST_F(DsTest, ContainersKeepCollectedValuesAlive) {
    const RValue l = Call("ds_list_create");
    const RValue m = Call("ds_map_create");
    {
        RValue array;
        array.InitUndefined();
        array.kind = VALUE_ARRAY;
        array.pArray = Array_Create();
        RValue element = S("kept");
        Array_StoreElement(array, element, nullptr, 0);
        element.Release();
        Call("ds_list_add", {l, Own(array)});
        Call("ds_map_add", {m, S("a"), Own(array)});
        array.Release();
    }
    GC_Collect(4, 0, true);
    GC_Collect(4, 0, true);
    const RValue& back = Call("ds_list_find_value", {l, N(0)});
    ASSERT_EQ(back.Kind(), VALUE_ARRAY);
    EXPECT_EQ(std::string(back.pArray->items[0].GetStringOrEmpty()), "kept");
    EXPECT_NE(g_DsLists.slots[0]->proxy, nullptr);
    Call("ds_list_delete", {l, N(0)});
    EXPECT_NE(g_DsLists.slots[0]->proxy, nullptr); // stays until the clear
    Call("ds_list_clear", {l});
    EXPECT_EQ(g_DsLists.slots[0]->proxy, nullptr);
}

// The text form of an array that holds itself writes its inner occurrence as an empty array, and
// arrays nested deeper than 64 levels are written and read as empty: a record from outside, or a
// script's array, must not run the writer or the reader out of stack.
TEST_F(DsTest, ArraysHoldingThemselvesOrNestedTooDeepAreWrittenAndReadBounded) {
    const RValue l = Call("ds_list_create");
    {
        RValue array;
        array.InitUndefined();
        array.kind = VALUE_ARRAY;
        array.pArray = Array_Create();
        Array_StoreElement(array, array, nullptr, 0);
        Call("ds_list_add", {l, Own(array)});
        array.Release();
    }
    EXPECT_EQ(Text(Call("ds_list_write", {l})), "2F01000001000000"
                                                "0200000001000000"   // the array, one element
                                                "0200000000000000"); // itself, empty
    std::string deep = "2F01000001000000";
    for (int level = 0; level < 100000; ++level) deep += "0200000001000000";
    deep += "000000000000000000000000";
    const RValue read = Call("ds_list_create");
    Call("ds_list_read", {read, S(deep.c_str())});
    ASSERT_EQ(Call("ds_list_size", {read}).val, 1);
    const RValue* level = &Call("ds_list_find_value", {read, N(0)});
    int depth = 0;
    while (level->Kind() == VALUE_ARRAY && level->pArray && level->pArray->length > 0) {
        level = &level->pArray->items[0];
        ++depth;
    }
    EXPECT_EQ(depth, 64);
}

TEST_F(DsTest, OlderVersionsKindsWithoutPayloadAndRepeatedKeys) {
    const RValue l = Call("ds_list_create");
    // Version 2: an array whose stored row count is 1 is one-dimensional; with 2, two rows.
    Call("ds_list_read", {l, S("2E01000001000000020000000100000002000000"
                               "00000000000000000000F03F000000000000000000000040")});
    const RValue& flat = Call("ds_list_find_value", {l, N(0)});
    ASSERT_EQ(flat.Kind(), VALUE_ARRAY);
    EXPECT_EQ(flat.pArray->length, 2);
    EXPECT_EQ(flat.pArray->items[1].val, 2);
    Call("ds_list_read", {l, S("2E0100000100000002000000020000000100000000000000000000000000F03F"
                               "010000000000000000000000000000000040")});
    const RValue& rows = Call("ds_list_find_value", {l, N(0)});
    ASSERT_EQ(rows.Kind(), VALUE_ARRAY);
    ASSERT_EQ(rows.pArray->length, 2);
    EXPECT_EQ(rows.pArray->items[1].Kind(), VALUE_ARRAY);
    // A struct is written as its kind alone and reads back as undefined; the rest survives.
    RValue object;
    object.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
    Call("ds_list_clear", {l});
    Call("ds_list_add", {l, Own(object), N(7)});
    const std::string text = Text(Call("ds_list_write", {l}));
    EXPECT_EQ(text, "2F0100000200000006000000000000000000000000001C40");
    EXPECT_NE(Output().find("Attempting to WriteValue for unsupported type 6"), std::string::npos);
    Call("ds_list_read", {l, S(text.c_str())});
    EXPECT_EQ(Call("ds_list_find_value", {l, N(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Call("ds_list_find_value", {l, N(1)}).val, 7);
    // Version 1: a kind without an encoding there keeps its kind with no payload when it is a plain
    // one (an int32 0); a struct, which would hold a null object, reads as undefined.
    Call("ds_list_read", {l, S("2D01000002000000"
                               "07000000"
                               "06000000")});
    ASSERT_EQ(Call("ds_list_size", {l}).val, 2);
    const RValue& plain = Call("ds_list_find_value", {l, N(0)});
    EXPECT_EQ(plain.Kind(), VALUE_INT32);
    EXPECT_EQ(plain.v32, 0);
    EXPECT_EQ(Call("ds_list_find_value", {l, N(1)}).Kind(), VALUE_UNDEFINED);
    // A map record holding one key twice keeps the first value.
    const RValue m = Call("ds_map_create");
    Call("ds_map_read", {m, S("9301000002000000"
                              "01000000010000006B"
                              "00000000000000000000F03F"
                              "01000000010000006B"
                              "000000000000000000000040")});
    EXPECT_EQ(Call("ds_map_size", {m}).val, 1);
    EXPECT_EQ(Call("ds_map_find_value", {m, S("k")}).val, 1);
}

// An empty text read from a record has no text at all; a second such key (or a script's "")
// finds the first one instead of comparing a missing text.
TEST_F(DsTest, MapRecordWithEmptyKeysTwice) {
    const RValue m = Call("ds_map_create");
    Call("ds_map_read", {m, S("9301000002000000"
                              "0100000000000000"
                              "00000000000000000000F03F"
                              "0100000000000000"
                              "000000000000000000000040")});
    EXPECT_EQ(Call("ds_map_size", {m}).val, 1);
    EXPECT_EQ(Call("ds_map_find_value", {m, S("")}).val, 1);
    Call("ds_map_read", {m, S("910100000300000001000000000000002E010000010000002000000000020000")});
    EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(DsTest, EntryPointsAndFreeAll) {
    const int list = DsList_Create();
    const int map = CreateDsMap(1, "k", 1.0, (const char*)nullptr);
    DsList_AddMap(list, map);
    EXPECT_TRUE(Call("ds_list_is_map", {N(list), N(0)}).val);
    EXPECT_TRUE(DsMap_AddString(map, "s", "t"));
    EXPECT_FALSE(DsMap_AddString(map, "s", "u"));
    EXPECT_TRUE(DsMap_AddInt64(map, "big", 1LL << 40));
    Call("ds_stack_create");
    Call("ds_grid_create", {N(2), N(2)});
    Ds_FreeAll();
    EXPECT_EQ(g_AsyncLoadId, -1);
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr) + DsList_CountLive(nullptr, nullptr) +
                  DsStack_CountLive(nullptr, nullptr) + DsGrid_CountLive(nullptr, nullptr),
              0);
}

// Event maps are made on worker threads too; each gets its own id.
TEST_F(DsTest, EventMapsFromManyThreads) {
    std::vector<std::thread> threads;
    std::vector<int> ids(8 * 50, -1);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&ids, t] {
            for (int k = 0; k < 50; ++k) ids[t * 50 + k] = CreateDsMap(1, "n", double(k), (const char*)nullptr);
        });
    for (std::thread& th : threads) th.join();
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < static_cast<int>(ids.size()); ++i) EXPECT_EQ(ids[i], i);
}

// "DsMutex" shared by the marked main thread (which enters by its own flag once marked) and
// others: no two holds overlap, holds nest, and no update made under the lock is lost.
TEST_F(DsTest, DsMutexExcludesEveryOtherThread) {
    Runner_MarkMainThread();
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    long counter = 0; // changed only under the lock
    auto work = [&](int rounds) {
        for (int i = 0; i < rounds; ++i) {
            DsMutex_Guard outer;
            DsMutex_Guard nested;
            if (inside.fetch_add(1) != 0) overlap = true;
            ++counter;
            inside.fetch_sub(1);
        }
    };
    std::vector<std::thread> others;
    for (int t = 0; t < 3; ++t) others.emplace_back(work, 300);
    work(20000);
    for (std::thread& th : others) th.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, 20000 + 3 * 300);
}

// [SECTION] Hashes, bucket counts and registration

// The key hash is zlib's CRC-32 without the final inversion, at every length (the table steps
// of eight and four bytes, the byte tail, and zlib beyond them).
TEST_F(DsTest, KeyHashIsTheCrcWithoutFinalInversion) {
    std::string bytes;
    for (int i = 0; i < 100; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
        EXPECT_EQ(Ds_Crc32(bytes.data(), n),
                  static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(n))) ^ 0xFFFFFFFFu)
            << n;
    }
    RValue empty = S("");
    EXPECT_EQ(DsMap_KeyHash(empty), 0xFFFFFFFFu);
    empty.Release();
}

TEST_F(DsTest, BucketCounts) {
    const RValue small = Call("ds_map_create", {N(16)});
    EXPECT_EQ(g_DsMaps.slots[IdOf(small)]->mask, 15);
    const RValue none = Call("ds_map_create", {N(0)});
    EXPECT_EQ(g_DsMaps.slots[IdOf(none)]->mask, 0);
    for (int i = 0; i < 50; ++i) Call("ds_map_add", {none, N(i), N(i)});
    EXPECT_EQ(Call("ds_map_find_value", {none, N(49)}).val, 49);
    EXPECT_EQ(g_DsMaps.slots[IdOf(Call("ds_map_create"))]->mask, 255);
}

TEST_F(DsTest, RegistrationOrderAndCounts) {
    Function_ResetRegistry();
    Function_DS_Register();
    struct Row {
        int index;
        const char* name;
        int argc;
    } rows[] = {{0, "ds_exists", 2},       {1, "ds_set_precision", 1},        {2, "ds_map_create", -1},
                {29, "ds_map_read", -1},   {30, "ds_list_create", 0},         {36, "ds_list_add", -1},
                {53, "ds_grid_create", 2}, {72, "ds_grid_set_grid_region", 8}};
    for (const Row& r : rows) {
        const char* name = nullptr;
        BuiltinFunction fn = nullptr;
        int argc = -9;
        Function_GetEntry(r.index, &name, &fn, &argc);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(argc, r.argc) << r.name;
    }
    // The four secure-file built-ins close the registrar.
    EXPECT_EQ(Function_Count(), 137);
    int secure = -1;
    EXPECT_TRUE(Function_FindIdByName("ds_map_secure_save", &secure));
    EXPECT_EQ(secure, 133);
    Json_RegisterFunctions();
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int argc = 0;
    Function_GetEntry(137, &name, &fn, &argc);
    EXPECT_STREQ(name, "json_encode");
}

// [SECTION] Sorting and shuffling

// Sorts and shuffles of lists and grids, and the priority queue's removals, move counted values
// (strings, arrays) as whole records: moved by assignment, one would lose its last reference
// half-way and be freed while the container still names it. Each value comes out once, readable,
// and the containers' destruction releases each once; a list's nesting mark travels with its value.
TEST_F(DsTest, ReorderingMovesValuesWhole) {
    constexpr int kCount = 37;
    struct Kinds {
        const char* name;
        RValue (*make)(int);
    };
    const Kinds kinds[] = {
        {"strings", [](int k) { return S(("s" + std::to_string(k % 11)).c_str()); }},
        {"arrays",
         [](int k) {
             RValue a;
             a.InitUndefined();
             Array_NewValue(a);
             Array_StoreElement(a, N(k), nullptr, 0);
             return a;
         }},
        {"structs",
         [](int) {
             RValue v;
             v.InitObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
             return v;
         }},
        {"mixed", [](int k) { return k % 3 == 0   ? S(std::to_string(k).c_str())
                                     : k % 3 == 1 ? N(k % 4)
                                                  : U(); }},
    };
    auto identity = [](const RValue& v) -> std::string {
        switch (v.Kind()) {
            case VALUE_STRING:
                return std::string("s:") + v.GetStringOrEmpty();
            case VALUE_ARRAY:
                return "a:" + std::to_string(v.pArray->items[0].val);
            case VALUE_OBJECT:
                return "o:" + std::to_string(reinterpret_cast<std::uintptr_t>(v.pObject));
            case VALUE_REAL:
                return "n:" + std::to_string(v.val);
            default:
                return "k:" + std::to_string(v.Kind());
        }
    };
    for (const Kinds& kind : kinds) {
        std::vector<RValue> values;
        std::vector<std::string> expected;
        for (int k = 0; k < kCount; ++k) {
            values.push_back(kind.make((k * 13) % kCount));
            expected.push_back(identity(values.back()));
        }
        std::sort(expected.begin(), expected.end());
        const RValue l = Call("ds_list_create");
        const RValue g = Call("ds_grid_create", {N(2), N(kCount)});
        const RValue p = Call("ds_priority_create");
        for (int k = 0; k < kCount; ++k) {
            Call("ds_list_add", {l, Own(values[k])});
            Call("ds_grid_set", {g, N(0), N(k), Own(values[k])});
            Call("ds_grid_set", {g, N(1), N(k), Own(values[k])});
            Call("ds_priority_add", {p, Own(values[k]), Own(values[k])});
        }
        for (RValue& v : values) v.Release();
        auto contents = [&](const char* get, const RValue& ds, std::vector<RValue> (*at)(const RValue&, int)) {
            std::vector<std::string> out;
            for (int k = 0; k < kCount; ++k) out.push_back(identity(Call(get, at(ds, k))));
            std::sort(out.begin(), out.end());
            return out;
        };
        auto listAt = [](const RValue& ds, int k) { return std::vector<RValue>{ds, N(k)}; };
        auto gridAt = [](const RValue& ds, int k) { return std::vector<RValue>{ds, N(k % 2), N(k / 2)}; };
        Call("ds_list_sort", {l, B(true)});
        Call("ds_list_shuffle", {l});
        Call("ds_list_sort", {l, B(false)});
        EXPECT_EQ(contents("ds_list_find_value", l, listAt), expected) << kind.name;
        Call("ds_grid_sort", {g, N(0), B(true)});
        Call("ds_grid_shuffle", {g});
        Call("ds_grid_sort", {g, N(1), B(false)});
        std::vector<std::string> cells;
        for (int k = 0; k < 2 * kCount; ++k) cells.push_back(identity(Call("ds_grid_get", gridAt(g, k))));
        std::sort(cells.begin(), cells.end());
        std::vector<std::string> twice;
        for (const std::string& e : expected) twice.insert(twice.end(), {e, e});
        EXPECT_EQ(cells, twice) << kind.name;
        std::vector<std::string> removed;
        for (int k = 0; k < kCount; ++k)
            removed.push_back(identity(Call(k % 2 ? "ds_priority_delete_max" : "ds_priority_delete_min", {p})));
        std::sort(removed.begin(), removed.end());
        EXPECT_EQ(removed, expected) << kind.name;
        Call("ds_list_destroy", {l});
        Call("ds_grid_destroy", {g});
        Call("ds_priority_destroy", {p});
    }
    // The one element marked as a nested list keeps its mark wherever the sort puts it.
    const RValue outer = Call("ds_list_create");
    const RValue inner = Call("ds_list_create");
    for (int k = 0; k < 9; ++k) Call("ds_list_add", {outer, k == 4 ? Own(inner) : S(std::to_string(9 - k).c_str())});
    Call("ds_list_mark_as_list", {outer, N(4)});
    Call("ds_list_sort", {outer, B(true)});
    for (int k = 0; k < 9; ++k) {
        const bool isInner = Call("ds_list_find_value", {outer, N(k)}).Kind() == VALUE_REF;
        EXPECT_EQ(Call("ds_list_is_list", {outer, N(k)}).val != 0, isInner) << k;
    }
    EXPECT_TRUE(Errors().empty());
}

// Texts that only the list holds: sorting and shuffling move its slots without letting go of any.
TEST_F(DsTest, ListReorderingKeepsTextsThatOnlyTheListHolds) {
    for (const char* reorder : {"ds_list_sort", "ds_list_shuffle"}) {
        const RValue l = Call("ds_list_create");
        // The call lets go of its arguments, so each text ends up held by the list alone.
        for (const char* word : {"pear", "fig", "apple", "kiwi"}) Call("ds_list_add", {l, S(word)});
        Call(reorder,
             reorder == std::string("ds_list_sort") ? std::vector<RValue>{l, B(false)} : std::vector<RValue>{l});
        Call("ds_list_sort", {l, B(true)});
        std::string joined;
        for (int i = 0; i < 4; ++i) joined += Text(Call("ds_list_find_value", {l, N(i)})) + " ";
        EXPECT_EQ(joined, "apple fig kiwi pear ") << reorder;
        Call("ds_list_destroy", {l});
    }
}
