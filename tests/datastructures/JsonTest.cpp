// JSON: maps and lists, script values, markers and the readers' errors.
// Sections:
//   Texts and values   json_encode, json_decode, json_stringify and json_parse on tables, the corpus
//   Direct readers     json_decode's and json_parse's own readers against json-c's, tables and random
//   Stringify          json_stringify's text against json-c's write of the tree, filters, exceptions
#include "DsTestSupport.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Exception.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Option/Options.h"
#include "Files/Variable/Variable.h"

#include "Files/Support/DS_Containers.h"
#include "support/DescribeValue.h"

#include <json-c/json.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <utility>

TEST_F(DsTest, JsonEncodeTexts) {
    const RValue m = Call("ds_map_create");
    Call("ds_map_add", {m, S("a"), N(5)});
    EXPECT_EQ(Text(Call("json_encode", {m})), "{\"a\":5.0}");
    EXPECT_EQ(Text(Call("json_encode", {N(77)})), "");
    const RValue l = Call("ds_list_create");
    Call("ds_list_add", {l, N(1), S("x/y")});
    Call("ds_map_add_list", {m, S("l"), l});
    Call("ds_map_add", {m, S("n"), l});
    const std::string text = Text(Call("json_encode", {m}));
    EXPECT_NE(text.find("\"l\":[1.0,\"x\\/y\"]"), std::string::npos) << text;
    EXPECT_NE(text.find("\"n\":"), std::string::npos);
    EXPECT_EQ(text.find("\"n\":["), std::string::npos);
}

TEST_F(DsTest, JsonEncodeOfAMapHoldingItself) {
    const RValue m = Call("ds_map_create");
    Call("ds_map_add_map", {m, S("self"), m});
    EXPECT_EQ(Text(Call("json_encode", {m})), "{\"self\":{\"self\":null}}");
    Call("ds_map_delete", {m, S("self")});
}

TEST_F(DsTest, JsonStringifyTable) {
    struct Case {
        RValue v;
        const char* text;
    } cases[] = {
        {N(5), "5.0"},
        {N(0.1), "0.10000000000000001"},
        {U(), "null"},
        {N(std::nan("")), "\"@@nan$$\""},
        {N(-HUGE_VAL), "\"@@-infinity$$\""},
        {I64(1LL << 40), "1099511627776.0"},
        {I64(2147483647LL), "2147483647.0"},
        {I64(INT64_MAX), "\"@i64@7fffffffffffffff$i64$\""},
        {B(true), "true"},
        {S("\x01"), "\"\\u0001\""},
        {Ref(DS_REF_MAP, 3), "\"@ref ds_map(3)\""},
    };
    for (Case& c : cases) EXPECT_EQ(Text(Call("json_stringify", {c.v})), c.text);
    // A method value is an object: written by the struct form, as a struct without members.
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("json_encode", &id));
    RValue method;
    method.InitUndefined();
    ASSERT_TRUE(Method_FromFunctionId(id, &method));
    EXPECT_EQ(Text(Call("json_stringify", {method})), "{}");
    method.Release();
    Call("json_stringify", {});
    EXPECT_EQ(Errors(), std::vector<std::string>{"json_stringify expects a parameter"});
}

TEST_F(DsTest, JsonDecodeTable) {
    struct Case {
        RValue arg;
        const char* member;
        const char* kind;
    } cases[] = {
        {S("[1,2]"), "default", "list"}, {S("hello"), "default", "hello"}, {S("null"), "default", "null"},
        {S(""), "default", ""},          {N(7), "default", "7"},           {S("{\"a\":true}"), "a", "1"},
    };
    for (Case& c : cases) {
        const RValue m = Call("json_decode", {c.arg});
        ASSERT_GE(IdOf(m), 0);
        if (std::string(c.kind) == "list") {
            EXPECT_TRUE(Call("ds_map_is_list", {m, S(c.member)}).val);
            continue;
        }
        const RValue& v = Call("ds_map_find_value", {m, S(c.member)});
        if (v.Kind() == VALUE_STRING)
            EXPECT_EQ(Text(v), c.kind);
        else
            EXPECT_EQ(v.val, std::stod(c.kind));
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DsTest, JsonDecodeGivesNestedIdsBeforeTheRoot) {
    const RValue m = Call("json_decode", {S("{\"a\":{\"b\":[1,{\"c\":null}]}}")});
    EXPECT_EQ(IdOf(m), 2);
    EXPECT_EQ(Text(Call("json_encode", {m})), "{\"a\":{\"b\":[1.0,{\"c\":null}]}}");
    Call("ds_map_destroy", {m});
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(DsList_CountLive(nullptr, nullptr), 0);
}

TEST_F(DsTest, JsonParseValuesAndErrors) {
    const RValue& t = Call("json_parse", {S("true")});
    EXPECT_EQ(t.Kind(), VALUE_BOOL);
    const RValue& big = Call("json_parse", {S("\"@i64@7fffffffffffffff$i64$\"")});
    EXPECT_EQ(big.Kind(), VALUE_INT64);
    EXPECT_EQ(big.v64, INT64_MAX);
    EXPECT_EQ(Text(Call("json_parse", {S("\"@i64@12\"")})), "@i64@12");
    EXPECT_EQ(Text(Call("json_parse", {S("\"@@nan$$x\"")})), "@@nan$$x");
    EXPECT_EQ(Text(Call("json_parse", {S("\"@@nan$$\""), U(), B(true)})), "@@nan$$");
    EXPECT_TRUE(std::isnan(Call("json_parse", {S("\"@@nan$$\"")}).val));
    const RValue& arr = Call("json_parse", {S("[1, 2] \n")});
    ASSERT_EQ(arr.Kind(), VALUE_ARRAY);
    EXPECT_EQ(arr.pArray->length, 2);
    EXPECT_TRUE(Errors().empty());
    Call("json_parse", {S("{} x")});
    Call("json_parse", {N(1)});
    Call("json_parse", {S("{\"a\":")});
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "JSON parse error : extra characters at the end of JSON");
    EXPECT_EQ(errors[1], "json_parse : expects a string argument");
    EXPECT_EQ(errors[2].rfind("JSON parse error : ", 0), 0u);
    EXPECT_EQ(Call("json_parse", {S("null")}).Kind(), VALUE_UNDEFINED);
}

TEST_F(DsTest, JsonNestingDepthIs128) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_EQ(Call("json_parse", {S(nested(100).c_str())}).Kind(), VALUE_ARRAY);
    EXPECT_TRUE(Errors().empty());
    Call("json_parse", {S(nested(200).c_str())});
    EXPECT_EQ(Errors().size(), 1u);
    const RValue m = Call("json_decode", {S(("{\"a\":" + nested(100) + "}").c_str())});
    EXPECT_TRUE(Call("ds_map_is_list", {m, S("a")}).val);
}

TEST_F(DsTest, JsonRefMarkersReadBack) {
    const RValue m = Call("ds_map_create");
    const RValue& live = Call("json_parse", {S("\"@ref ds_map(0)\"")});
    EXPECT_EQ(live.Kind(), VALUE_REF);
    EXPECT_EQ(IdOf(live), 0);
    EXPECT_EQ(IdOf(Call("json_parse", {S("\"@ref ds_map(3)\"")})), -1);
    EXPECT_EQ(IdOf(Call("json_parse", {S("\"@ref instance(100001)\"")})), -4);
    EXPECT_EQ(Call("json_parse", {S("\"@ref nothing(1)\"")}).Kind(), VALUE_UNDEFINED);
    // An asset is found again by its name, of its own kind only.
    RValue asset;
    asset.InitUndefined();
    Asset_GetRefByName("json_encode", &asset);
    ASSERT_EQ(asset.Kind(), VALUE_REF);
    const std::string marker = Text(Call("json_stringify", {asset}));
    EXPECT_EQ(marker, "\"@ref script(json_encode)\"");
    EXPECT_EQ(Call("json_parse", {S(marker.c_str())}).v64, asset.v64) << marker;
    EXPECT_EQ(IdOf(Call("json_parse", {S("\"@ref sprite(json_encode)\"")})), -1);
    EXPECT_EQ(IdOf(Call("json_parse", {S("\"@ref script(no_such_name)\"")})), -1);
    (void)m;
}

// Every document of the corpus: valid ones parse, invalid ones report one error.
TEST_F(DsTest, JsonCorpus) {
    std::ifstream in(QF_JSON_CORPUS);
    ASSERT_TRUE(in) << QF_JSON_CORPUS;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line[0] == '#') continue;
        const bool valid = line[0] == '+';
        Call("json_parse", {S(line.c_str() + 2)});
        EXPECT_EQ(Errors().size(), valid ? 0u : 1u) << line;
        ++n;
    }
    EXPECT_GT(n, 20);
}

TEST_F(DsTest, MapTextRoundTripThroughTheSpacedForm) {
    const int id = Json_ParseToMap("{\"a\":1,\"b\":[true,\"x\"]}", -1);
    ASSERT_GE(id, 0);
    std::string text = "unchanged";
    Json_MapToText(99, text);
    EXPECT_EQ(text, "unchanged");
    const int empty = Json_ParseToMap("{}", -1);
    Json_MapToText(empty, text);
    EXPECT_EQ(text, "{ }");
    EXPECT_EQ(Json_ParseToMap("{\"c\":2}", empty), -1);
    EXPECT_EQ(Call("ds_map_find_value", {N(empty), S("c")}).val, 2);
    EXPECT_EQ(Json_ParseToMap("not json", -1), -1);
    EXPECT_EQ(Json_ParseToMap("[1]", -1), -1);
    RValue v = Json_ParseText("{\"k\":[1]}");
    EXPECT_EQ(v.Kind(), VALUE_OBJECT);
    v.Release();
}

TEST_F(DsTest, StringifyFilterSeesKeysAndParseFilterOrder) {
    // A built-in as filter: ds_exists(key, value) gives false for everything.
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("ds_exists", &id));
    EXPECT_EQ(Text(Call("json_stringify", {N(5), B(false), N(id)})), "false");
    EXPECT_EQ(Call("json_parse", {S("[1,2]"), N(id)}).Kind(), VALUE_BOOL);
}

TEST_F(DsTest, JsonEncodeNamesOfKeysThatAreNotText) {
    const RValue m = Call("ds_map_create");
    Call("ds_map_add", {m, N(1.5), N(1)});
    Call("ds_map_add", {m, S(""), N(2)});
    const std::string text = Text(Call("json_encode", {m}));
    EXPECT_NE(text.find("\"1.50\":1.0"), std::string::npos) << text;
    EXPECT_NE(text.find("\"\":2.0"), std::string::npos) << text;
}

TEST_F(DsTest, JsonTrailingTextWithTheStrictOptionOff) {
    g_Options.jsonSetting = false;
    EXPECT_EQ(Call("json_parse", {S("{} x")}).Kind(), VALUE_OBJECT);
    g_Options.jsonSetting = true;
    EXPECT_TRUE(Errors().empty());
}

// Records that repeat their member names, names at and past the longest the reader's name cache
// holds, and a record with more members than a new struct's first member map holds: every member
// reads back.
TEST_F(DsTest, JsonParseRecordsWithRepeatedLongAndManyNames) {
    const std::vector<std::string> names = {std::string(31, 'n'), std::string(32, 'o'), std::string(33, 'p'),
                                            std::string(40, 'q')};
    std::string records;
    for (int r = 0; r < 2; ++r) {
        records += "{\"id\":" + std::to_string(r + 1);
        for (const std::string& name : names) records += ",\"" + name + "\":\"" + std::string(1, char('a' + r)) + "\"";
        records += "},";
    }
    std::string many = "{";
    for (int i = 0; i < 40; ++i) many += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    many += "}";
    const std::string text = "[" + records + many + "]";
    RValue v = Json_ParseText(text.c_str());
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    ASSERT_EQ(v.pArray->length, 3);
    for (int r = 0; r < 2; ++r) {
        ZDObjectBase* record = v.pArray->items[r].pObject;
        EXPECT_EQ(record->FindMember("id")->val, r + 1);
        for (const std::string& name : names)
            EXPECT_EQ(Text(*record->FindMember(name.c_str())), r == 0 ? "a" : "b") << name.size();
    }
    ZDObjectBase* wide = v.pArray->items[2].pObject;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(wide->FindMember(("m" + std::to_string(i)).c_str())->val, i);
    v.Release();
}

// Records of changing shapes (names in other orders, a name shared by several shapes, nested
// values) read back member by member, and a struct's member order, which json_stringify follows,
// is the same whether the parse made new structs or reused freed ones that kept a small map.
TEST_F(DsTest, JsonParseShapesAndMemberOrderWithRecycledStructs) {
    const char* text = "[{\"a\":1,\"b\":2},{\"b\":3,\"a\":4,\"c\":[5,{\"a\":6}]},"
                       "{\"c\":7,\"d\":8,\"e\":9,\"f\":10,\"g\":11,\"h\":12},{\"a\":13,\"b\":14}]";
    auto parseAndWrite = [&] {
        RValue v = Json_ParseText(text);
        EXPECT_EQ(v.Kind(), VALUE_ARRAY);
        const std::string written = Text(Call("json_stringify", {Own(v)}));
        ZDObjectBase* second = v.pArray->items[1].pObject;
        EXPECT_EQ(second->FindMember("b")->val, 3);
        EXPECT_EQ(second->FindMember("a")->val, 4);
        EXPECT_EQ(second->FindMember("c")->pArray->items[1].pObject->FindMember("a")->val, 6);
        EXPECT_EQ(v.pArray->items[2].pObject->FindMember("h")->val, 12);
        EXPECT_EQ(v.pArray->items[3].pObject->FindMember("b")->val, 14);
        v.Release();
        GC_Collect(4, 0, true);
        return written;
    };
    ZDObjectBase_FreePools();
    const std::string fresh = parseAndWrite();
    // Two-member structs freed keep their small maps in the free list.
    std::string small = "[";
    for (int i = 0; i < 64; ++i) small += std::string(i ? "," : "") + "{\"x\":1,\"y\":2}";
    RValue pairs = Json_ParseText((small + "]").c_str());
    pairs.Release();
    GC_Collect(4, 0, true);
    EXPECT_GE(ZDObjectBase_PooledCount(OBJECT_KIND_STRUCT), 64);
    EXPECT_EQ(parseAndWrite(), fresh);
    EXPECT_TRUE(Errors().empty());
}

// ---- Direct readers

namespace {
// A decoded map written out with every id, key and value in iteration order, so that two decodes
// of one text from the same table state compare as texts.
std::string Describe(const RValue& v);
std::string DescribeMap(int id) {
    const CDS_Map* map = g_DsMaps.Get(id);
    if (!map) return "no map";
    std::string out = "M" + std::to_string(id) + "{";
    for (const DsMapNode* n = map->First(); n; n = map->Next(n))
        out += Describe(n->key) + ":" + Describe(n->value) + ",";
    return out + "}";
}
std::string DescribeList(int id) {
    const CDS_List* list = g_DsLists.Get(id);
    if (!list) return "no list";
    std::string out = "L" + std::to_string(id) + "[";
    for (int i = 0; i < list->Size(); ++i) out += Describe(*list->ElementAt(i)) + ",";
    return out + "]";
}
std::string Describe(const RValue& v) {
    RValue plain = v;
    plain.kind &= KIND_MASK;
    if (v.kind & DS_MARK_MAP) return DescribeMap(plain.ToInt32());
    if (v.kind & DS_MARK_LIST) return DescribeList(plain.ToInt32());
    switch (plain.kind) {
        case VALUE_STRING:
            return "s" + std::to_string(plain.pString->Length()) + ":" + plain.GetStringOrEmpty();
        case VALUE_UNDEFINED:
            return "u";
        default: {
            char bits[48];
            std::snprintf(bits, sizeof bits, "k%u:%016llx", plain.kind, static_cast<unsigned long long>(plain.v64));
            return bits;
        }
    }
}
// The text decoded by the direct reader, then (after the first map is destroyed) by json-c.
std::pair<std::string, std::string> BothDecodes(const std::string& text) {
    const int direct = Json_DecodeText(text.c_str(), true);
    const std::string a = DescribeMap(direct);
    Ds_DestroyMap(direct);
    const int tokener = Json_DecodeText(text.c_str(), false);
    const std::string b = DescribeMap(tokener);
    Ds_DestroyMap(tokener);
    return {a, b};
}
} // namespace

// Texts the direct reader takes and texts it leaves to json-c: both ways give the same maps,
// lists, values and ids, and nothing is left behind.
TEST_F(DsTest, JsonDecodeDirectAndThroughTheTokenerAgree) {
    const char* texts[] = {
        "{}",
        " \t\r\n{ } \n",
        "{\"settings\":{\"main\":[\"Course 1\",0,20000]},\"content\":{\"0\":[\"Item "
        "0\",\"\",1,0,1,\"\",0,0,0,70,\"\",3.5,480,520]}}",
        "{\"a\":[[],[[]],{},{\"b\":null}],\"c\":true,\"d\":false,\"e\":null}",
        "{\"n\":[0,-1,7,2147483647,-2147483647,2147483648,-2147483648,999999999999999999,-999999999999999999]}",
        "{\"n\":[0.5,-0.0,1e5,1E-5,2.5e+10,-3.25E2,0.1,123456789.123456789]}",
        // More than 18 digits before a point or an exponent: no integer of them is made.
        "{\"n\":[99999999999999999999999999999999920110.5,-12345678901234567890123e-5,1234567890123456789.0]}",
        "{\"s\":[\"\",\"a\\\"b\",\"\\\\\",\"\\/"
        "\",\"\\b\\f\\n\\r\\t\",\"@@nan$$\",\"@@infinity$$\",\"@@-infinity$$\",\"@i64@7fffffffffffffff$i64$\",\"@ref "
        "ds_map(0)\",\"@x\"]}",
        "{\"x\":1,\"y\":2,\"z\":3,\"w\":4,\"v\":5,\"u\":6,\"t\":7,\"s\":8,\"r\":9,\"q\":10,\"p\":11,\"o\":12,\"n\":13,"
        "\"m\":14,\"l\":15,\"k\":16,\"j\":17,\"i\":18}",
        // Left to json-c: each is outside the direct form.
        "{\"a\":1,\"a\":2}",
        "{\"a\":{\"b\":1,\"b\":[2]}}",
        "{\"a\\n\":1}",
        "{\"a\":\"\\u00e9\"}",
        "{\"a\":\"\xc3\xa9\"}",
        "{\"a\":-0}",
        "{\"a\":1234567890123456789}",
        "{\"a\":1e400}",
        "{\"a\":1e-400}",
        "{\"a\":NaN}",
        "{\"a\":[1,]}",
        "{\"a\":1,}",
        "{\"a\":'x'}",
        "{/*c*/\"a\":1}",
        "{\"a\":1} x",
        "{\"a\":1}}",
        "{\"a\":01}",
        "{\"a\":TRUE}",
        "{\"a\":\"\\x\"}",
        "{\"a\":",
        "{\"a\"",
        "[1,2]",
        "\"text\"",
        "",
        "null",
        "{\"a\":\"tab\there\"}",
        "\v{\"a\":1}",
        "{\"a\":1.}",
        "{\"a\":.5}",
        "{\"a\":+1}",
        "{\"a\":1e}",
    };
    for (const char* text : texts) {
        const auto [direct, tokener] = BothDecodes(text);
        EXPECT_EQ(direct, tokener) << text;
    }
    const std::string deep = "{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}";
    const std::string edge = "{\"a\":" + std::string(62, '[') + std::string(62, ']') + "}";
    for (const std::string& text : {deep, edge}) {
        const auto [direct, tokener] = BothDecodes(text);
        EXPECT_EQ(direct, tokener);
    }
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(DsList_CountLive(nullptr, nullptr), 0);
    EXPECT_TRUE(Errors().empty());
}

namespace {
// A JSON value built at random from pieces inside and outside the direct readers' form.
std::string RandomJsonValue(std::mt19937& random, int depth) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    static const char* const scalars[] = {"0",
                                          "-12",
                                          "3.75",
                                          "1e3",
                                          "-2.5E-3",
                                          "true",
                                          "false",
                                          "null",
                                          "\"\"",
                                          "\"a b\"",
                                          "\"q\\\"\"",
                                          "\"\\u0041\"",
                                          "1e999",
                                          "007",
                                          "\"\xe2\x82\xac\"",
                                          "-0",
                                          "12345678901234567890",
                                          "\"@@nan$$\"",
                                          "NaN",
                                          "\"\\t\"",
                                          "\"\\ud83d\\ude00\"",
                                          "\"\\u00e9\\u0000z\"",
                                          "\"\xff\xc3\"",
                                          "2147483648"};
    static const char* const keys[] = {"a", "b", "c", "0", "1", "main", "content", "a\\tb", "\xc3\xa9"};
    static const char* const spaces[] = {"", "", " ", "\n", "\t ", "\r\n"};
    const int kind = depth > 4 ? 0 : pick(4);
    if (kind == 0) return scalars[pick(static_cast<int>(std::size(scalars)))];
    std::string out(1, kind == 1 ? '[' : '{');
    const int n = pick(5);
    for (int i = 0; i < n; ++i) {
        if (i) out += std::string(",") + spaces[pick(6)];
        if (kind != 1)
            out += std::string("\"") + keys[pick(static_cast<int>(std::size(keys)))] + "\":" + spaces[pick(6)];
        out += RandomJsonValue(random, depth + 1);
    }
    if (pick(40) == 0) out += ",";
    return out + (kind == 1 ? ']' : '}') + spaces[pick(6)];
}
} // namespace

// Documents built at random from pieces of both forms (a fixed seed): each gives the same result
// both ways.
TEST_F(DsTest, JsonDecodeDirectAgreesOnRandomDocuments) {
    std::mt19937 random(4711);
    for (int round = 0; round < 1500; ++round) {
        std::string text = "{\"a\":" + RandomJsonValue(random, 0);
        if (random() % 2) text += ",\"b\":" + RandomJsonValue(random, 1);
        text += "}";
        const auto [a, b] = BothDecodes(text);
        ASSERT_EQ(a, b) << text;
    }
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(DsList_CountLive(nullptr, nullptr), 0);
}

namespace {
// The text read by json_parse's direct reader and through json-c: whether each accepts it and
// what value each gives, written out (the error text too).
struct BothParses {
    bool direct;
    std::string value, tokener;
};
BothParses ParseBothWays(const char* text) {
    RValue a, b;
    a.InitUndefined();
    b.InitUndefined();
    BothParses out;
    Json_LastError.clear();
    const bool tokenerRead = Json_ParseText(b, text, false);
    out.tokener = (tokenerRead ? "ok " : "error " + Json_LastError + " ") + test_support::DescribeValue(b);
    Json_LastError.clear();
    out.direct = Json_ParseDirect(a, text);
    if (!out.direct) {
        a.Release();
        const bool read = Json_ParseText(a, text);
        out.value = (read ? "ok " : "error " + Json_LastError + " ") + test_support::DescribeValue(a);
    } else {
        out.value = "ok " + test_support::DescribeValue(a);
    }
    a.Release();
    b.Release();
    GC_Collect(4, 0, true);
    return out;
}
} // namespace

// json_parse reads plain texts itself and leaves the rest to json-c: each text of the table is
// taken directly or not as marked, and both roads accept, refuse and give the same values.
TEST_F(DsTest, JsonParseDirectAndThroughTheTokenerAgree) {
    const std::string deepest = std::string(64, '[') + std::string(64, ']');
    const std::string tooDeep = std::string(65, '[') + std::string(65, ']');
    const std::string refused = std::string(129, '[') + std::string(129, ']');
    const std::string deepObjects = [] {
        std::string t;
        for (int i = 0; i < 64; ++i) t += "{\"k\":";
        return t + "1" + std::string(64, '}');
    }();
    const std::string longNames = "{\"a_member_name_longer_than_thirty_two_bytes\":1,"
                                  "\"a_member_name_longer_than_thirty_two_bytez\":2}";
    const std::string manyMembers = [] {
        std::string t = "{";
        for (int i = 0; i < 40; ++i) t += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
        return t + "}";
    }();
    const struct {
        std::string text;
        bool direct;
    } cases[] = {
        {"0", true},
        {"-1", true},
        {"2147483647", true},
        {"2147483648", true},
        {"-2147483647", true},
        {"-2147483648", true},
        {"999999999999999999", true},
        {"-999999999999999999", true},
        {"[0.5,-0.0,1e5,1E-5,2.5e+10,-3.25E2,0.1,123456789.123456789,4.9e-99,1.7976931348623157e99]", true},
        {"[0.30000000000000004,2.2250738585072014e-30,9007199254740993.0,1.00000000000000011102230246251565]", true},
        {"true", true},
        {"false", true},
        {"null", true},
        {" \t\r\n[ 1 , 2 ] \n", true},
        {"{}", true},
        {"[[],{},[{}],{\"a\":[]}]", true},
        {"\"\"", true},
        {"\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", true},
        {"\"\\u0041\\u00e9\\u20ac\\uFFFF\\u07ff\\u0800\"", true},
        {"\"a\\u0000b\"", true},
        {"\"\xc3\xa9\xe2\x82\xac\"", true},
        {"\"\xff\xfe\xc3 \xed\xa0\x80\"", true},
        {"\"a long text of more than eight bytes with \\\"quotes\\\" inside and \\\\ too\"", true},
        {"[\"@@nan$$\",\"@@infinity$$\",\"@@-infinity$$\",\"@i64@7fffffffffffffff$i64$\",\"@i64@12\"]", true},
        {"[\"@ref ds_map(0)\",\"@ref instance(100001)\",\"@ref nothing(1)\",\"@x\",\"@\",\"\\u0040@nan$$\"]", true},
        {"{\"b\":3,\"a\":4,\"c\":[5,{\"a\":6}],\"\":7}", true},
        {"{\"\xc3\xa9\":2,\"x y\":{\"z\":null}}", true},
        {"[{\"a\":1,\"b\":2},{\"b\":1,\"a\":2},{\"a\":true}]", true},
        {longNames, true},
        {manyMembers, true},
        {deepest, true},
        {deepObjects, true},
        // Left to json-c: each is outside the direct form.
        {"{\"a\":1,\"a\":2}", false},
        {"[{\"a\":1,\"b\":2,\"a\":[3]}]", false},
        {"-0", false},
        {"1234567890123456789", false},
        {"-9223372036854775809", false},
        {"1e400", false},
        {"1e-400", false},
        {"NaN", false},
        {"Infinity", false},
        {"-Infinity", false},
        {"[1,]", false},
        {"{\"a\":1,}", false},
        {"'x'", false},
        {"{'a':1}", false},
        {"/*c*/1", false},
        {"1 x", false},
        {"{} x", false},
        {"{}}", false},
        {"01", false},
        {"TRUE", false},
        {"truex", false},
        {"nul", false},
        {"\"\\x\"", false},
        {"\"\\u12\"", false},
        {"\"\\ud83d\\ude00\"", false},
        {"\"\\ud83d\"", false},
        {"\"\\udc00x\"", false},
        {"{\"\\u0000\":1}", false},
        {"{\"a\\nb\":1}", false},
        {"{\"\\u00e9\":1}", false},
        {"{\"a\\/\":1,\"a/\":2}", false},
        {"{\"a\\u0000b\":1,\"a\":2}", false},
        {"\"tab\there\"", false},
        {"\"abc", false},
        {"\v1", false},
        {"\f[]", false},
        {"1.", false},
        {".5", false},
        {"+1", false},
        {"1e", false},
        {"1e100", false},
        {"[1 2]", false},
        {"{\"a\" 1}", false},
        {"{\"a\":", false},
        {"[", false},
        {"]", false},
        {tooDeep, false},
        {refused, false},
    };
    for (const auto& c : cases) {
        const BothParses both = ParseBothWays(c.text.c_str());
        EXPECT_EQ(both.direct, c.direct) << c.text;
        EXPECT_EQ(both.value, both.tokener) << c.text;
    }
    // The same with every struct and small map taken from the pools of a parse freed before.
    for (const auto& c : cases) {
        RValue warm = Json_ParseText(manyMembers.c_str());
        warm.Release();
        GC_Collect(4, 0, true);
        const BothParses both = ParseBothWays(c.text.c_str());
        EXPECT_EQ(both.value, both.tokener) << c.text;
    }
    EXPECT_TRUE(Errors().empty());
}

// Documents built at random from pieces of both forms (a fixed seed), and every corpus line: the
// same result both ways.
TEST_F(DsTest, JsonParseDirectAgreesOnRandomDocumentsAndTheCorpus) {
    std::mt19937 random(1913);
    std::vector<std::string> texts;
    for (int round = 0; round < 1500; ++round) texts.push_back(RandomJsonValue(random, 0));
    std::ifstream in(QF_JSON_CORPUS);
    ASSERT_TRUE(in) << QF_JSON_CORPUS;
    std::string line;
    while (std::getline(in, line))
        if (line.size() >= 2 && line[0] != '#') texts.push_back(line.substr(2));
    int direct = 0;
    for (const std::string& text : texts) {
        const BothParses both = ParseBothWays(text.c_str());
        ASSERT_EQ(both.value, both.tokener) << text;
        direct += both.direct;
    }
    // Both roads are taken often.
    EXPECT_GT(direct, 300);
    EXPECT_LT(direct, static_cast<int>(texts.size()) - 300);
}

// ---- Stringify

// json_stringify writes its text itself; json-c's serializer over Json_EncodeValue's tree is the
// reference it must match byte for byte, in both forms: every corpus document, random doubles,
// every byte in a string, markers, marked maps and lists inside arrays, and cycles.
class StringifyMatchesTree : public DsTest {
protected:
    void ExpectSame(const RValue& v, const std::string& what) {
        for (const bool pretty : {false, true}) {
            json_object* tree = Json_EncodeValue(nullptr, v);
            const std::string reference =
                tree ? json_object_to_json_string_ext(tree, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN)
                     : "null";
            json_object_put(tree);
            EXPECT_EQ(Text(Call("json_stringify", {Own(v), B(pretty)})), reference) << what << " pretty " << pretty;
        }
    }
};

TEST_F(StringifyMatchesTree, CorpusDocuments) {
    std::ifstream in(QF_JSON_CORPUS);
    ASSERT_TRUE(in) << QF_JSON_CORPUS;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line[0] != '+') continue;
        RValue v = Json_ParseText(line.c_str() + 2);
        ExpectSame(v, line);
        v.Release();
        ++n;
    }
    const char* more[] = {
        "[{}, [], {\"a\":{}}, [[]], {\"\":\"\"}]",
        "{\"t\":\"tab\\tnew\\nret\\rback\\bform\\fquote\\\"slash\\/bs\\\\\",\"u\":\"\\u0001\\u001f\\u007f\\u00e9\"}",
        "{\"a\":1,\"b\":{\"c\":[1,{\"d\":[true,false,null]}],\"e\":\"x\"},\"f\":[[1,2],[3,[4,[5]]]]}",
        "[0, -0.0, 1e21, 1e-7, 123456789, 2147483647, 2147483648, -2147483648, 9007199254740993, 0.1, 1.5e300]",
        "{\"nul\":\"a\\u0000b\"}",
    };
    for (const char* text : more) {
        RValue v = Json_ParseText(text);
        ExpectSame(v, text);
        v.Release();
    }
    EXPECT_GT(n, 15);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(StringifyMatchesTree, NumbersBytesAndMarkers) {
    std::mt19937_64 random(94);
    for (int i = 0; i < 3000; ++i) {
        const std::uint64_t bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        const double scaled = static_cast<double>(static_cast<std::int64_t>(bits >> 20)) / 1024.0;
        ExpectSame(N(d), std::to_string(bits));
        ExpectSame(N(scaled), std::to_string(scaled));
    }
    // Short binary fractions (written from their exact digits) on both sides of 1, of 1e-4 and
    // of 17 digits, and whole numbers past 1e15.
    for (int i = -3000; i <= 3000; i += 7) {
        const double fractions[] = {i / 4096.0,
                                    i / 64.0,
                                    i * 0.25,
                                    i / 1048576.0,
                                    std::ldexp(i, 40) + 0.5,
                                    std::ldexp(i, 52),
                                    4503599627370495.5 + i,
                                    std::ldexp(1, -13) * i,
                                    i / 10.0};
        for (double d : fractions) ExpectSame(N(d), std::to_string(d));
    }
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    const RValue values[] = {N(std::nan("")),
                             N(HUGE_VAL),
                             N(-HUGE_VAL),
                             N(-0.0),
                             N(5),
                             N(4.9e-324),
                             N(1.7976931348623157e308),
                             I64(-2147483647LL),
                             I64(2147483647LL),
                             I64(-(1LL << 53) - 1),
                             I64(INT64_MIN),
                             I64(INT64_MAX),
                             B(true),
                             B(false),
                             U(),
                             S(bytes.c_str()),
                             S(""),
                             Ref(DS_REF_MAP, 3)};
    for (const RValue& v : values) ExpectSame(v, "value of kind " + std::to_string(v.Kind()));
    for (const RValue& v : values) RValue(v).Release();
}

TEST_F(StringifyMatchesTree, MarkedContainersAndCycles) {
    const RValue map = Call("ds_map_create");
    const RValue list = Call("ds_list_create");
    Call("ds_map_add", {map, N(1), N(2)});
    Call("ds_map_add", {map, S("1"), S("later value, first place")});
    Call("ds_map_add_list", {map, S("l"), list});
    Call("ds_list_add", {list, N(7), S("/")});
    Call("ds_list_add", {list, Own(map)});
    Call("ds_list_mark_as_map", {list, N(2)});
    RValue v = Json_ParseText("[0, 0, 0, {\"self\":0, \"n\":[1]}, {}]");
    ASSERT_EQ(v.Kind(), VALUE_ARRAY);
    v.pArray->items[0].val = IdOf(map);
    v.pArray->items[0].kind |= DS_MARK_MAP;
    v.pArray->items[1].val = IdOf(list);
    v.pArray->items[1].kind |= DS_MARK_LIST;
    v.pArray->items[2].val = IdOf(list);
    ZDObjectBase* s = v.pArray->items[3].pObject;
    s->SetMemberObject("self", s, 0);
    ExpectSame(v, "marked containers");
    // The struct and the array on the path write null for their inner occurrence. A struct's
    // members come in the encoder's order, which follows the names' slots: earlier tests in the
    // same process may have given "n" the lower one.
    const auto holdsSelfAsNull = [](const std::string& t) {
        return t.find("{\"self\":null,\"n\":[1.0]}") != std::string::npos ||
               t.find("{\"n\":[1.0],\"self\":null}") != std::string::npos;
    };
    const std::string plain = Text(Call("json_stringify", {Own(v)}));
    EXPECT_TRUE(holdsSelfAsNull(plain)) << plain;
    s->SetMemberValue("self", &v, 0);
    const std::string cycle = Text(Call("json_stringify", {Own(v)}));
    EXPECT_TRUE(holdsSelfAsNull(cycle)) << cycle;
    ExpectSame(v, "array cycle");
    s->SetMemberReal("self", 0, 0); // ends the cycles before the collection
    v.Release();
    EXPECT_TRUE(Errors().empty());
}

// The filter sees every value before its members, with its key (the root's is empty, elements'
// their index), and what it returns is written in the value's place without entering the old one.
std::vector<std::string> g_filterKeys;
void RecordingFilter(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ASSERT_EQ(argc, 2);
    const std::string key = args[0].GetStringOrEmpty();
    g_filterKeys.push_back(key);
    result.Release();
    if (key == "b")
        result.InitNumber(9);
    else
        result.CopyInit(args[1]);
}

TEST_F(DsTest, StringifyFilterOrderAndReplacement) {
    Function_Add("test_json_filter", &RecordingFilter, 2, false);
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("test_json_filter", &id));
    RValue v = Json_ParseText("{\"x\":[1,{\"b\":[3]},\"s\"]}");
    for (const bool pretty : {false, true}) {
        g_filterKeys.clear();
        const std::string text = Text(Call("json_stringify", {Own(v), B(pretty), N(id)}));
        EXPECT_EQ(text, pretty ? "{\n  \"x\":[\n    1.0,\n    {\n      \"b\":9.0\n    },\n    \"s\"\n  ]\n}"
                               : "{\"x\":[1.0,{\"b\":9.0},\"s\"]}");
        EXPECT_EQ(g_filterKeys, (std::vector<std::string>{"", "x", "0", "1", "b", "2"}));
    }
    v.Release();
    EXPECT_TRUE(Errors().empty());
}

// A filter that throws at the member "x"; at the root it writes the map g_encodedMap with
// json_encode, which calls it for the map's values too.
RValue g_encodedMap;
void ThrowingFilter(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ASSERT_EQ(argc, 2);
    const std::string key = args[0].GetStringOrEmpty();
    if (key == "x") {
        RValue thrown;
        thrown.InitNumber(7);
        Exception_Raise(thrown);
    }
    result.Release();
    result.CopyInit(args[1]);
    if (!key.empty()) return;
    int encode = -1;
    ASSERT_TRUE(Function_FindIdByName("json_encode", &encode));
    RValue* argv[1] = {&g_encodedMap};
    Builtin_Call(nullptr, nullptr, result, 1, encode, argv);
}

// A filter's exception inside an array in a map leaves the array off the cycle guard (the next
// write gives its elements, not null) and frees what was built of the map.
TEST_F(DsTest, StringifyFilterThrowingInsideAMapsArray) {
    Function_Add("test_json_throwing_filter", &ThrowingFilter, 2, false);
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("test_json_throwing_filter", &id));
    g_encodedMap = Call("ds_map_create");
    RValue inner = Json_ParseText("[{\"x\":1}]");
    Call("ds_map_add", {g_encodedMap, S("a"), Own(inner)});
    inner.Release();
    for (int round = 0; round < 2; ++round) {
        bool thrown = false;
        try {
            Call("json_stringify", {N(0), B(false), N(id)});
        } catch (const ZDQFLException& e) {
            thrown = e.Value().val == 7;
        }
        EXPECT_TRUE(thrown);
        EXPECT_EQ(Text(Call("json_encode", {g_encodedMap})), "{\"a\":[{\"x\":1.0}]}");
    }
}

// New member names get their slots in the order the tree walk resolves them (a struct's members
// iterate in an order that follows from their slots), the direct reader's as json-c's road's.
// (A fixture of its own, run after the others: the new names it makes move the slots of every
// name made after them.)
class JsonParseNames : public DsTest {};
TEST_F(JsonParseNames, NewNamesGetSlotsInTheTreeWalksOrder) {
    auto slotsOf = [](const std::string& prefix, bool direct) {
        const std::string text = "[{\"" + prefix + "a\":1,\"" + prefix + "b\":{\"" + prefix + "c\":[{\"" + prefix +
                                 "d\":1},{\"" + prefix + "e\":2}]}},[[{\"" + prefix + "f\":1}],{\"" + prefix +
                                 "g\":{}}],{\"" + prefix + "h\":3}]";
        RValue v;
        v.InitUndefined();
        EXPECT_TRUE(Json_ParseText(v, text.c_str(), direct));
        v.Release();
        std::vector<std::pair<int, char>> slots;
        for (char c = 'a'; c <= 'h'; ++c) slots.push_back({Variable_FindSlotOrMinusOne((prefix + c).c_str()), c});
        std::sort(slots.begin(), slots.end());
        std::string order;
        for (const auto& s : slots) order += s.second;
        return order;
    };
    const std::string tree = slotsOf("order_tree_", false);
    EXPECT_EQ(slotsOf("order_direct_", true), tree);
    EXPECT_EQ(tree, "hgfaedcb");
}
