// Asynchronous buffer saves and loads, groups, the request header block and URL addresses.
#include "FilesFixture.h"
#include "Files/Run/Run_Frame.h"

// Declared here by hand, so the parameter list must match the definition or the test program does
// not link; a differing return type could go unnoticed.
std::string Url_CleanForTest(const std::string& url);

#include <set>

using AsyncGroupTest = FilesTest;

namespace {
// The CR LF lines of a header block; a block not ending with CR LF gives a marker line.
std::set<std::string> Lines(const std::string& block) {
    // A set makes the comparison independent of the map's order. It also folds equal lines into
    // one, so a header written twice would not show here.
    std::set<std::string> out;
    std::size_t i = 0;
    // An empty block gives an empty set. For "A: 1\r\nB: 2\r\n" the first line end is found at 4,
    // "A: 1" is stored and the search goes on at 6, past both characters.
    while (i < block.size()) {
        const std::size_t j = block.find("\r\n", i);
        if (j == std::string::npos) return {"<unterminated>"};
        out.insert(block.substr(i, j - i));
        i = j + 2;
    }
    return out;
}
} // namespace

// Outside a group the name gets the folder "default" in the save area, and a load by the same bare
// name looks there too.
TEST_F(AsyncGroupTest, SaveOutsideAGroupThenLoadFindsIt) {
    const int b = Buffer_Create(0, buffer_grow, 1);
    Buffer_Get(b)->WriteBytes("payload", 1, 7);
    // A size of -1 saves everything written so far, here 7 bytes. The number returned is the key
    // under which Deliver files the result.
    const double save = Num("buffer_save_async", {BufRef(b), S("save.dat"), N(0), N(-1)});
    int event = 0;
    auto saved = Deliver(1, nullptr, &event);
    EXPECT_EQ(event, 72);
    EXPECT_EQ(saved[int(save)]["status"].number, 1);
    EXPECT_EQ(ReadFile(Save("default/save.dat")), "payload");
    const int into = Buffer_Create(0, buffer_grow, 1);
    const double load = Num("buffer_load_async", {BufRef(into), S("save.dat"), N(0), N(-1)});
    // The load has been asked for but not delivered, so it still counts as a user of the buffer
    // and the delete is refused. Delivery drops the count to 0, as checked below.
    Call("buffer_delete", {BufRef(into)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Cannot delete buffer, it's in use by 1 others"});
    auto loaded = Deliver(1);
    EXPECT_EQ(loaded[int(load)]["status"].number, 1);
    EXPECT_EQ(Buffer_Get(into)->UsedSize(), 7);
    EXPECT_EQ(Buffer_Get(into)->m_userCount, 0);
    // A missing file is no error at the call: the request gets its id and its result arrives like
    // any other, with status 0.
    const double missing = Num("buffer_load_async", {BufRef(into), S("none.dat"), N(0), N(-1)});
    EXPECT_EQ(Deliver(1)[int(missing)]["status"].number, 0);
}

TEST_F(AsyncGroupTest, GroupsCollectOneRequestAndRefuseMisuse) {
    const int b = Buffer_Create(0, buffer_grow, 1);
    Buffer_Get(b)->WriteBytes("ab", 1, 2);
    // The blank makes the begin fail, so no group is open and the end that follows has nothing to
    // close.
    Call("buffer_async_group_begin", {S("my group")});
    Call("buffer_async_group_end");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Group name should not contain whitespace or slash characters.",
                                                  "no matching buffer_group_begin"}));
    Call("buffer_async_group_begin", {S("alpha")});
    Call("buffer_async_group_begin", {S("beta")});
    // The refused "beta" leaves "alpha" open, and so does this end without content: the saves
    // below still land under alpha/.
    EXPECT_EQ(Num("buffer_async_group_end"), -1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"only one buffer group at a time", "no content in group to save"}));
    // Inside a group a request returns -1 because the id comes from the group's end. A refused
    // request returns -1 as well, so only the error line tells the two apart.
    EXPECT_EQ(Num("buffer_save_async", {BufRef(b), S("a"), N(0), N(-1)}), -1);
    EXPECT_EQ(Num("buffer_save_async", {BufRef(b), S("b"), N(0), N(1)}), -1);
    EXPECT_EQ(Num("buffer_load_async", {BufRef(b), S("a"), N(0), N(-1)}), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"mixing async save and loads in the same group"});
    const double id = Num("buffer_async_group_end");
    EXPECT_GE(id, 0);
    EXPECT_EQ(Deliver(1)[int(id)]["status"].number, 1);
    EXPECT_EQ(ReadFile(Save("alpha/a")), "ab");
    EXPECT_EQ(ReadFile(Save("alpha/b")), "a");
    // A refused group of loads gives its buffers back.
    WriteFile(Bundle("x"), "1");
    const int c = Buffer_Create(0, buffer_grow, 1);
    Call("buffer_async_group_begin", {S("g")});
    // "x" lies in the bundle and "y" in neither area, which makes 1 bundle file out of 2 and so a
    // mixed group. The console lines expected below name the last request first.
    Call("buffer_load_async", {BufRef(c), S("x"), N(0), N(-1)});
    Call("buffer_load_async", {BufRef(c), S("y"), N(0), N(-1)});
    EXPECT_EQ(Num("buffer_async_group_end"), -1);
    EXPECT_NE(m_console.text.find("LOAD: checking file y\nLOAD: checking file x\nLOAD: numFiles 2, numBundleFiles 1\n"),
              std::string::npos)
        << m_console.text;
    EXPECT_EQ(Errors(), std::vector<std::string>{"Do not mix buffer loads from bundle and savedata in one group."});
    EXPECT_EQ(Buffer_Get(c)->m_userCount, 0);
    // A group of one load is not checked: it may come from the bundle.
    m_console.text.clear();
    Call("buffer_async_group_begin", {S("g")});
    Call("buffer_load_async", {BufRef(c), S("x"), N(0), N(-1)});
    const double one = Num("buffer_async_group_end");
    EXPECT_EQ(m_console.text.find("LOAD:"), std::string::npos) << m_console.text;
    EXPECT_EQ(Deliver(1)[int(one)]["status"].number, 1);
    EXPECT_EQ(Buffer_Get(c)->UsedSize(), 1);
}

TEST_F(AsyncGroupTest, HeaderBlockFromAMap) {
    // Each entry is a key, a number and a string; a null string means that the number is the
    // value.
    const int map =
        CreateDsMap(3, "Accept", 0.0, "text/plain", "content-length", 10.0, (const char*)nullptr, "cookie", 0.0, "a=b");
    // The length goes both ways: 4 replaces the map's content-length of 10 in the text, while -1
    // below asks for the map's own value and comes back as 10.
    int length = 4;
    bool cookie = false;
    // One line per entry, in the map's own order.
    EXPECT_EQ(Lines(Http_HeaderTextFromMap(map, &length, &cookie)),
              (std::set<std::string>{"Accept: text/plain", "content-length: 4", "cookie: a=b"}));
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(cookie);
    length = -1;
    Http_HeaderTextFromMap(map, &length, nullptr);
    EXPECT_EQ(length, 10);
    // A whole number is written without decimals and any other with two, so 3.0 gives "3" and 2.5
    // gives "2.50".
    const int numbers = CreateDsMap(2, "Accept", 2.5, (const char*)nullptr, "X-Count", 3.0, (const char*)nullptr);
    EXPECT_EQ(Lines(Http_HeaderTextFromMap(numbers, nullptr, nullptr)),
              (std::set<std::string>{"Accept: 2.50", "X-Count: 3"}));
    DestroyDsMap(numbers, true);
    EXPECT_EQ(Http_HeaderTextFromMap(-1, &length, &cookie), "");
    DestroyDsMap(map, true);
}

TEST_F(AsyncGroupTest, UrlAddressesAndRefusals) {
    // The two slashes after the scheme stay, later runs shrink to one, and the backslash becomes a
    // slash.
    EXPECT_EQ(Url_CleanForTest("http://a.b//c///d\\e"), "http://a.b/c/d/e");
    // The mixed case shows that the scheme is compared without regard to case.
    EXPECT_EQ(Num("url_open", {S("JavaScript:alert(1)")}), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Requested URI protocol is not supported."});
    Call("url_open", {S("nowhere.html")});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Protocol missing from URL. Should start with http, https, mailto etc "
                                                 "or reference a saved or included file."});
    Call("url_open", {N(3)});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Illegal argument type"});
    // In a live wallpaper the call is reported and then goes on as anywhere else.
    g_RunWallpaperMode = true;
    EXPECT_EQ(Num("url_open_ext", {S("nowhere.html"), S("_blank")}), 0);
    // TearDown does not reset this global, so it is put back here; the check before it is an
    // EXPECT, which lets the test run on to this line after a failure.
    g_RunWallpaperMode = false;
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Error :: url_open_ext invalid in a Live Wallpaper",
                                                  "Protocol missing from URL. Should start with http, https, mailto "
                                                  "etc or reference a saved or included file."}));
}
