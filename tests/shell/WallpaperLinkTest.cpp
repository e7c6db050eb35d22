// The live wallpaper's configuration and subscriptions, and its link to the host program: the
// built-ins a game declares them with, the variables it reads them through, the events it hears,
// and the length-prefixed JSON messages exchanged with a host played here by a loopback peer.
#include "Files/Code/Error.h"
#include "Files/Networking/Net_Socket.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Runner/ShellServices.h"
#include "Files/Runner/Wallpaper.h"
#include "Files/Runner/WallpaperLink.h"
#include "support/BuiltinFixture.h"
#include "support/WaitFor.h"
#include "Files/Function/Function_Json.h"

#include <json-c/json.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<int> s_events;

// Two JSON texts with the same members (their order in an object does not count; script numbers
// are written as doubles).
::testing::AssertionResult SameJson(const std::string& got, const std::string& want) {
    json_object* a = json_tokener_parse(got.c_str());
    json_object* b = json_tokener_parse(want.c_str());
    const bool same = a && b && json_object_equal(a, b);
    json_object_put(a);
    json_object_put(b);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << "\n  is not\n" << want;
}
std::int64_t s_now = 1000000000;

class WallpaperLink : public BuiltinFixture {
public:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Wallpaper_Register();
        BuiltinVariable_FreeAll();
        BuiltinVariable_InitMap();
        Wallpaper_RegisterVariables();
        s_events.clear();
        Wallpaper_SetEventHook([](int type, int number) { s_events.push_back(type * 1000 + number); });
        Wallpaper_SetLinkClock([] { return s_now; });
        Wallpaper_SetHooks([] { return 0; }, [](int, std::uint64_t, int, int) {});
        m_wallpaper = g_RunWallpaperMode;
    }
    void TearDown() override {
        Wallpaper_SetMouseHook(false);
        Wallpaper_FreeLink();
        Wallpaper_SetEventHook(nullptr);
        Wallpaper_SetLinkClock(nullptr);
        Wallpaper_SetLinkAddress(nullptr, 0);
        Wallpaper_SetHooks(nullptr, nullptr);
        g_RunWallpaperMode = m_wallpaper;
        BuiltinVariable_FreeAll();
        if (m_listener >= 0) close(m_listener);
        if (m_peer >= 0) close(m_peer);
        BuiltinFixture::TearDown();
    }

    // ---- Script values
    RValue Struct(std::vector<std::pair<const char*, RValue>> members) {
        RValue v;
        RValue_InitNewStruct(&v);
        Struct_InitPlain(&v, nullptr, nullptr, 0);
        for (auto& m : members) v.pObject->SetMemberValue(m.first, &m.second, 7);
        return Keep(v);
    }
    RValue List(std::vector<RValue> items) {
        RValue v;
        v.InitUndefined();
        Array_NewValue(v);
        for (std::size_t i = 0; i < items.size(); ++i) Array_StoreElement(v, items[i], nullptr, int(i));
        return Keep(v);
    }
    static RValue Bool(bool b) {
        RValue v;
        v.InitBool(b);
        return v;
    }
    // A variable read: its value, or "fails" when the read is refused.
    std::string Read(const char* name, const char* member = nullptr) {
        RValue out;
        out.InitUndefined();
        if (!BuiltinVariable_Get(nullptr, BuiltinVariable_Find(name), ARRAY_INDEX_NONE, &out)) return "fails";
        Keep(out);
        if (!member) return Show(out);
        if (out.Kind() != VALUE_OBJECT) return "not a struct";
        const RValue* m = out.pObject->FindMember(member);
        return m ? Show(*m) : "missing";
    }
    std::string ReadIn(const char* name, const char* section, const char* member) {
        RValue out;
        out.InitUndefined();
        if (!BuiltinVariable_Get(nullptr, BuiltinVariable_Find(name), ARRAY_INDEX_NONE, &out)) return "fails";
        Keep(out);
        const RValue* s = out.pObject->FindMember(section);
        if (!s || s->Kind() != VALUE_OBJECT) return "no section";
        const RValue* m = s->pObject->FindMember(member);
        return m ? Show(*m) : "missing";
    }
    // The variable's value as JSON ("fails" when the read is refused).
    std::string Json(const char* name) {
        RValue out;
        out.InitUndefined();
        if (!BuiltinVariable_Get(nullptr, BuiltinVariable_Find(name), ARRAY_INDEX_NONE, &out)) return "fails";
        Keep(out);
        json_object* o = Json_EncodeValue(nullptr, out);
        std::string text = json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
        json_object_put(o);
        return text;
    }

    // The example definition: a section "colours" holding bg = 255, and speed = 1.5.
    RValue Example() {
        RValue bg = Struct({{"name", Str("bg")}, {"value", Num(255)}});
        RValue colours = Struct({{"type", Str("section")}, {"name", Str("colours")}, {"children", List({bg})}});
        RValue speed = Struct({{"type", Str("range")}, {"name", Str("speed")}, {"value", Num(1.5)}});
        return List({colours, speed});
    }

    // ---- The host: a loopback listener and the one connection it accepts
    void Listen() {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(m_listener, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(m_listener, 4), 0);
        socklen_t len = sizeof a;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        Wallpaper_SetLinkAddress("127.0.0.1", m_port);
    }
    void Accept() {
        ASSERT_TRUE(test_support::WaitFor(
            [&] {
                pollfd p{m_listener, POLLIN, 0};
                return poll(&p, 1, 10) > 0;
            },
            "the runner's connection"));
        if (m_peer >= 0) close(m_peer);
        m_peer = accept(m_listener, nullptr, nullptr);
        ASSERT_GE(m_peer, 0);
    }
    void HostSends(const std::string& bytes) {
        ASSERT_EQ(send(m_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    static std::string Packet(const std::string& text) {
        const auto n = std::uint32_t(text.size());
        std::string out(4, '\0');
        out[0] = char(n & 0xFF), out[1] = char(n >> 8 & 0xFF), out[2] = char(n >> 16 & 0xFF), out[3] = char(n >> 24);
        return out + text;
    }
    // The next message the runner sent, read whole (the step is run while waiting: queued bytes
    // go out from there).
    std::string HostReceives() {
        std::string text;
        std::uint8_t head[4];
        if (!ReadExactly(head, 4)) return "<nothing>";
        const std::uint32_t n = head[0] | head[1] << 8 | head[2] << 16 | std::uint32_t(head[3]) << 24;
        text.resize(n);
        if (n && !ReadExactly(text.data(), n)) return "<cut>";
        return text;
    }
    bool ReadExactly(void* into, std::size_t n) {
        std::size_t got = 0;
        const bool done = test_support::WaitFor(
            [&] {
                Wallpaper_NetworkStep();
                pollfd p{m_peer, POLLIN, 0};
                if (poll(&p, 1, 10) <= 0) return false;
                const ssize_t r = recv(m_peer, static_cast<char*>(into) + got, n - got, 0);
                if (r <= 0) return true;
                got += std::size_t(r);
                return got == n;
            },
            "a message of the runner");
        return done && got == n;
    }
    // Whether the runner sent anything more (after a step).
    bool HostHasMore() {
        Wallpaper_NetworkStep();
        pollfd p{m_peer, POLLIN, 0};
        return poll(&p, 1, 50) > 0;
    }

    bool m_wallpaper = false;
    int m_listener = -1, m_peer = -1, m_port = 0;
};

TEST_F(WallpaperLink, ADefinitionBuildsTheValuesTheGameReads) {
    EXPECT_EQ(Read("wallpaper_config"), "fails"); // no config yet
    Call("wallpaper_set_config", {Example()});
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(ReadIn("wallpaper_config", "colours", "bg"), "255");
    EXPECT_EQ(Read("wallpaper_config", "speed"), "1.5");
    EXPECT_EQ(s_events, std::vector<int>({7079}));
    EXPECT_TRUE(SameJson(Wallpaper_InitialValuesText(), "{\"colours\":{\"bg\":255.0},\"speed\":1.5}"));
    EXPECT_TRUE(SameJson(Wallpaper_DefinitionText(),
                         "{\"type\":\"config_definition\",\"value\":[{\"type\":\"section\",\"name\":\"colours\","
                         "\"children\":[{\"name\":\"bg\",\"value\":255.0}]},{\"type\":\"range\",\"name\":\"speed\","
                         "\"value\":1.5}]}"));
}

TEST_F(WallpaperLink, EachKindOfValueIsStoredOrRefused) {
    struct Case {
        const char* what;
        RValue value;
        const char* stored; // null: refused with the error
        const char* error;
    };
    RValue i64;
    i64.InitInt64(1234567890123LL);
    RValue i32;
    i32.InitInt32(7);
    const Case cases[] = {
        {"a number", Num(2.5), "2.5", nullptr},
        {"true", Bool(true), "1", nullptr},
        {"false", Bool(false), "0", nullptr},
        {"a string", Str("blue"), "\"blue\"", nullptr},
        {"an int64", i64, "1234567890123L", nullptr},
        {"an int32", i32, "7i", nullptr},
        {"an array", Arr({1}), nullptr,
         "Error in LiveWallpaper config definition. Unsupported value of property 'x' of kind '2'."},
        {"undefined", Undef(), nullptr,
         "Error in LiveWallpaper config definition. Unsupported value of property 'x' of kind '5'."},
    };
    for (const Case& c : cases) {
        Call("wallpaper_set_config", {List({Struct({{"name", Str("x")}, {"value", c.value}})})});
        const std::vector<std::string> errors = Errors();
        if (c.stored) {
            EXPECT_TRUE(errors.empty()) << c.what;
            EXPECT_EQ(Read("wallpaper_config", "x"), c.stored) << c.what;
        } else {
            ASSERT_EQ(errors.size(), 2u) << c.what;
            EXPECT_EQ(errors[0], c.error) << c.what;
            EXPECT_EQ(errors[1], "Error parsing LiveWallpaper initial config.") << c.what;
            // The configuration before stays in force.
            EXPECT_EQ(Read("wallpaper_config", "x"), "7i") << c.what;
        }
    }
}

TEST_F(WallpaperLink, DefinitionsOfTheWrongShapeAreRefused) {
    Call("wallpaper_set_config", {Example()});
    s_events.clear();
    const struct {
        RValue definition;
        std::vector<std::string> errors;
    } cases[] = {
        {Num(3), {"Error in LiveWallpaper config definition. Expected array."}},
        {Arr({1}),
         {"Error in LiveWallpaper config definition. Array members should be objects.",
          "Error parsing LiveWallpaper initial config."}},
        {List({Struct({{"type", Str("section")}, {"name", Str("s")}, {"children", Num(1)}})}),
         {"Error in LiveWallpaper config definition. Expected array in children property in section.",
          "Error parsing LiveWallpaper initial config."}},
    };
    for (const auto& c : cases) {
        Call("wallpaper_set_config", {c.definition});
        EXPECT_EQ(Errors(), c.errors);
    }
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(Read("wallpaper_config", "speed"), "1.5");
    // Elements without a name or a value, and sections without a name, are passed over.
    Call("wallpaper_set_config",
         {List({Struct({{"name", Str("n")}}), Struct({{"value", Num(1)}}),
                Struct({{"type", Str("section")}, {"children", List({})}}),
                Struct({{"type", Str("section")}, {"name", Str("plain")}, {"value", Num(4)}})})});
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(SameJson(Json("wallpaper_config"), "{\"plain\":4.0}"));
}

TEST_F(WallpaperLink, SubscriptionsNeedWallpaperMode) {
    g_RunWallpaperMode = false;
    Call("wallpaper_set_subscriptions", {List({Str("desktop_mouse")})});
    EXPECT_FALSE(Wallpaper_TimerMode());
    EXPECT_EQ(Read("wallpaper_subscription_data"), "fails");
    EXPECT_TRUE(Wallpaper_SubscriptionsText().empty());
    g_RunWallpaperMode = true;
    // Not an array: refused, where reading it as one would read a number's payload as an array.
    Call("wallpaper_set_subscriptions", {Num(3)});
    EXPECT_EQ(Errors(), std::vector<std::string>({"Error in LiveWallpaper subscriptions definition. Expected array."}));
    Call("wallpaper_set_subscriptions", {List({Str("weather"), Num(3)})});
    EXPECT_EQ(Errors(), std::vector<std::string>(
                            {"Error in LiveWallpaper subscriptions definition. Array members should be strings."}));
    EXPECT_TRUE(Wallpaper_SubscriptionsText().empty());
    Call("wallpaper_set_subscriptions", {List({Str("weather"), Str("desktop_mouse")})});
    EXPECT_TRUE(Wallpaper_TimerMode());
    EXPECT_TRUE(SameJson(Wallpaper_SubscriptionsText(),
                         "{\"type\":\"subscriptions\",\"value\":{\"subscriber\":\"win_runner\","
                         "\"subscriptions\":[\"weather\",\"desktop_mouse\"]}}"));
    EXPECT_TRUE(SameJson(Json("wallpaper_subscription_data"), "{}"));
    Call("wallpaper_set_subscriptions", {List({})});
    EXPECT_FALSE(Wallpaper_TimerMode());
    EXPECT_TRUE(
        SameJson(Wallpaper_SubscriptionsText(),
                 "{\"type\":\"subscriptions\",\"value\":{\"subscriber\":\"win_runner\",\"subscriptions\":[]}}"));
    // The shutdown's freeing of the link closes the frame timer too.
    Call("wallpaper_set_subscriptions", {List({Str("desktop_mouse")})});
    EXPECT_TRUE(Wallpaper_TimerMode());
    Wallpaper_FreeLink();
    EXPECT_FALSE(Wallpaper_TimerMode());
    EXPECT_EQ(Read("wallpaper_subscription_data"), "fails");
}

TEST_F(WallpaperLink, TheHostLearnsTheStateAndSendsUpdates) {
    Listen();
    g_RunWallpaperMode = true;
    Call("wallpaper_set_config", {Example()});
    Call("wallpaper_set_subscriptions", {List({Str("weather")})});
    s_events.clear();
    Wallpaper_StartNetwork();
    Accept();
    EXPECT_EQ(HostReceives(), "{\"type\": \"ping\"}");
    // On "connected" the host gets the definition, the config and the subscriptions; the value it
    // brings replaces the whole config first.
    HostSends(Packet("{\"type\":\"connected\",\"value\":{\"speed\":3.0}}"));
    EXPECT_EQ(HostReceives(), Wallpaper_DefinitionText());
    EXPECT_TRUE(SameJson(HostReceives(), "{\"type\":\"config\",\"value\":{\"speed\":3.0}}"));
    EXPECT_EQ(HostReceives(), Wallpaper_SubscriptionsText());
    EXPECT_EQ(s_events, std::vector<int>({7079}));
    EXPECT_TRUE(SameJson(Json("wallpaper_config"), "{\"speed\":3.0}"));
    // Two messages in one write are both handled in one pass.
    s_events.clear();
    HostSends(Packet("{\"type\":\"config_update\",\"value\":{\"speed\":5,\"mode\":\"calm\"}}") +
              Packet("{\"type\":\"subscription_data\",\"value\":{\"weather\":\"rain\"}}"));
    ASSERT_TRUE(test_support::WaitFor(
        [] {
            Wallpaper_NetworkStep();
            return s_events.size() >= 2;
        },
        "two events"));
    EXPECT_EQ(s_events, std::vector<int>({7079, 7081}));
    EXPECT_EQ(Read("wallpaper_config", "mode"), "\"calm\"");
    EXPECT_EQ(Read("wallpaper_subscription_data", "weather"), "\"rain\"");
    // A message cut across two writes is handled once it is whole.
    s_events.clear();
    const std::string split = Packet("{\"type\":\"subscription_data\",\"value\":{\"weather\":\"sun\"}}");
    HostSends(split.substr(0, 9));
    for (int i = 0; i < 5; ++i) Wallpaper_NetworkStep();
    EXPECT_TRUE(s_events.empty());
    HostSends(split.substr(9));
    ASSERT_TRUE(test_support::WaitFor(
        [] {
            Wallpaper_NetworkStep();
            return !s_events.empty();
        },
        "the cut message"));
    EXPECT_EQ(Read("wallpaper_subscription_data", "weather"), "\"sun\"");
    // A reset brings back the values the definition started with, and sends them.
    s_events.clear();
    HostSends(Packet("{\"type\":\"config_reset\"}"));
    EXPECT_TRUE(SameJson(HostReceives(), "{\"type\":\"config\",\"value\":{\"colours\":{\"bg\":255.0},\"speed\":1.5}}"));
    EXPECT_EQ(s_events, std::vector<int>({7079}));
    EXPECT_EQ(Read("wallpaper_config", "speed"), "1.5");
    // A new definition and new subscriptions are sent as they are made.
    Call("wallpaper_set_config", {List({Struct({{"name", Str("z")}, {"value", Num(1)}})})});
    EXPECT_EQ(HostReceives(), Wallpaper_DefinitionText());
    EXPECT_TRUE(SameJson(HostReceives(), "{\"type\":\"config\",\"value\":{\"z\":1.0}}"));
    Call("wallpaper_set_subscriptions", {List({})});
    EXPECT_EQ(HostReceives(), Wallpaper_SubscriptionsText());
    // Ten seconds on, a ping.
    s_now += 10000000;
    EXPECT_EQ(HostReceives(), "{\"type\": \"ping\"}");
    EXPECT_FALSE(HostHasMore());
}

TEST_F(WallpaperLink, TheHostsBadMessagesAreRefusedAndTheLinkStays) {
    Listen();
    g_RunWallpaperMode = true;
    Call("wallpaper_set_config", {Example()});
    s_events.clear();
    Wallpaper_StartNetwork();
    Accept();
    EXPECT_EQ(HostReceives(), "{\"type\": \"ping\"}");
    Output();
    const struct {
        std::string text;
        const char* line; // null: ignored without a word
    } cases[] = {
        {"{\"type\":", "JSON parse error of packet.\n"},
        {"", "Unsupported structure of packet.\n"},
        {"[1,2]", "Unsupported structure of packet.\n"},
        {"17", "Unsupported structure of packet.\n"},
        {std::string("{\"type\":\"config_update\",\"value\":{}}") + std::string(1, '\0') + "{",
         "JSON parse error of packet.\n"},
        {"{\"type\":\"config_update\",\"value\":12}",
         "Error in LiveWallpaper config update. Expected object as argument.\n"},
        {"{\"type\":\"config_update\"}", nullptr},
        {"{\"value\":{}}", nullptr},
        {"{\"type\":4,\"value\":{}}", nullptr},
        {"{\"type\":\"weather\",\"value\":{}}", nullptr},
        {"{\"type\":\"subscription_data\",\"value\":{}}", nullptr}, // no subscriptions yet
    };
    for (const auto& c : cases) {
        HostSends(Packet(c.text));
        bool handled = false;
        ASSERT_TRUE(test_support::WaitFor(
            [&] {
                Wallpaper_NetworkStep();
                handled = m_debug.text.find("processing message of") != std::string::npos;
                return handled;
            },
            "the message handled"));
        const std::string out = Output();
        if (c.line)
            EXPECT_NE(out.find(c.line), std::string::npos) << c.text << "\n" << out;
        else
            EXPECT_EQ(out.find("rror"), std::string::npos) << c.text << "\n" << out;
        EXPECT_TRUE(Wallpaper_LinkHasSocket()) << c.text;
    }
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(Read("wallpaper_config", "speed"), "1.5");
    // A count no message of the host can have closes the link; the next attempt connects again.
    HostSends(std::string("\xff\xff\xff\x7f", 4));
    ASSERT_TRUE(test_support::WaitFor(
        [] {
            Wallpaper_NetworkStep();
            return !Wallpaper_LinkHasSocket();
        },
        "the link closed"));
    EXPECT_NE(Output().find("is more than 16777216: the link is closed"), std::string::npos);
    s_now += 10000000;
    Wallpaper_NetworkStep();
    Accept();
    EXPECT_EQ(HostReceives(), "{\"type\": \"ping\"}");
}

// What the host sends is refused on the debug console, never raised as a script error: the link is
// read in the frame, outside any script, where a raised error would end the program.
TEST_F(WallpaperLink, TheHostsRefusalsRaiseNoScriptError) {
    Call("wallpaper_set_config", {Example()});
    Error_SetGameLoaded(true);
    const std::string texts[] = {"{\"type\":", "17", "{\"type\":\"config_update\",\"value\":12}",
                                 "{\"type\":\"connected\",\"value\":[1]}"};
    for (const std::string& t : texts) EXPECT_NO_THROW(Wallpaper_HandleMessage(t.data(), t.size())) << t;
    Error_SetGameLoaded(false);
    EXPECT_EQ(Read("wallpaper_config", "speed"), "1.5");
}

TEST_F(WallpaperLink, TheHostAbsentTheLinkTriesEveryTenSeconds) {
    // A port nobody listens on: taken for a moment, then given back.
    Listen();
    close(m_listener);
    m_listener = -1;
    g_RunWallpaperMode = true;
    Output();
    auto attempts = [&] {
        const std::string out = Output();
        int n = 0;
        for (std::size_t at = 0; (at = out.find("Connecting to 127.0.0.1:", at)) != std::string::npos; ++at) ++n;
        return n;
    };
    auto refused = [] {
        return test_support::WaitFor(
            [] {
                Wallpaper_NetworkStep();
                return !Wallpaper_LinkHasSocket();
            },
            "the refused attempt");
    };
    Wallpaper_StartNetwork();
    ASSERT_TRUE(refused());
    for (int i = 0; i < 20; ++i) Wallpaper_NetworkStep(); // no new attempt within the ten seconds
    // The attempt at the start, and, when it was refused at once, the first step's (which tries
    // again without a socket); a refusal seen later ends the first attempt alone.
    const int first = attempts();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 2);
    for (int round = 0; round < 3; ++round) {
        s_now += 10000000;
        ASSERT_TRUE(refused()) << round;
        for (int i = 0; i < 20; ++i) Wallpaper_NetworkStep();
        EXPECT_EQ(attempts(), 1) << round;
    }
}

} // namespace
