// The high-score table and its file.
//
// File "hiscore.dat", little-endian: "HISC", the whole file's size (uint32), then ten entries best
// first, each a name length n (0..256), n name bytes padded with 0xF0 to a multiple of four, and
// the score (int32). An entry without a name is two zero words.
#include "Files/Run/Run_Score.h"

#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/LoadSave.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kFileName = "hiscore.dat";
constexpr const char* kDefaultName = "<nobody>";

// A name read back with length 0 is no name: such an entry is written as two zero words, so its
// score does not survive the next save.
struct Entry {
    bool hasName = true;
    std::string name = kDefaultName;
    int score = 0;
};

struct ScoreState {
    Entry entries[kHighScoreEntries];
    bool loaded = false;  // read, or cleared by a script, in this run
    bool changed = false; // to be written at exit
} s_score;

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// The first use of the table in a run reads the file.
void EnsureLoaded() {
    if (s_score.loaded) return;
    s_score.loaded = true;
    HighScore_Load();
}

void F_HighScoreAdd(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    EnsureLoaded();
    HighScore_Add(Arg_GetString(a, 0), Arg_GetInt32(a, 1));
    Result_Undefined(r);
}
void F_HighScoreName(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    EnsureLoaded();
    Result_String(r, HighScore_GetName(Arg_GetInt32(a, 0)));
}
void F_HighScoreValue(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    EnsureLoaded();
    Result_Number(r, HighScore_GetValue(Arg_GetInt32(a, 0)));
}
// Entry k at y1 + (k - 1) * ((y2 - y1) / 10): the name at x1, the score ending at x2.
void F_DrawHighScore(RValue&, CInstance*, CInstance*, int, RValue* a) {
    EnsureLoaded();
    const int x1 = Arg_GetInt32(a, 0), y1 = Arg_GetInt32(a, 1), x2 = Arg_GetInt32(a, 2), y2 = Arg_GetInt32(a, 3);
    const int step = (y2 - y1) / kHighScoreEntries;
    for (int k = 1; k <= kHighScoreEntries; ++k) {
        const float y = static_cast<float>(y1 + (k - 1) * step);
        Text_DrawString(static_cast<float>(x1), y, HighScore_GetName(k), -1, -1);
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighScore_GetValue(k));
        Text_DrawString(static_cast<float>(x2 - Text_GetWidth(score, -1)), y, score, -1, -1);
    }
}
void F_HighScoreClear(RValue&, CInstance*, CInstance*, int, RValue*) {
    s_score.loaded = true;
    HighScore_Clear();
}

} // namespace

void HighScore_ClearNames() {
    for (Entry& e : s_score.entries) e = Entry{};
}

void HighScore_Clear() {
    HighScore_ClearNames();
}

void HighScore_Reset() {
    s_score = ScoreState{};
}

void HighScore_Add(const char* name, int score) {
    int at = 0;
    while (at < kHighScoreEntries && s_score.entries[at].score >= score) ++at;
    if (at == kHighScoreEntries) return;
    for (int i = kHighScoreEntries - 1; i > at; --i) s_score.entries[i] = s_score.entries[i - 1];
    Entry& e = s_score.entries[at];
    e.name = name ? name : "";
    // A name is written with its length, at most 256 bytes; a longer one keeps its first 256.
    if (e.name.size() > kHighScoreNameMax) e.name.resize(kHighScoreNameMax);
    e.hasName = true; // an empty name is still a name until the file is read back
    e.score = score;
    s_score.changed = true;
}

const char* HighScore_GetName(int n) {
    if (n < 1 || n > kHighScoreEntries) return "";
    const Entry& e = s_score.entries[n - 1];
    return e.hasName ? e.name.c_str() : "";
}

int HighScore_GetValue(int n) {
    return n < 1 || n > kHighScoreEntries ? 0 : s_score.entries[n - 1].score;
}

std::vector<std::uint8_t> HighScore_Encode() {
    std::vector<std::uint8_t> out;
    Put32(out, kHighScoreMagic);
    Put32(out, 0);
    for (const Entry& e : s_score.entries) {
        const std::uint32_t n = e.hasName ? static_cast<std::uint32_t>(e.name.size()) : 0;
        Put32(out, n);
        out.insert(out.end(), e.name.begin(), e.name.begin() + n);
        out.insert(out.end(), (4 - n % 4) % 4, 0xF0);
        Put32(out, e.hasName ? static_cast<std::uint32_t>(e.score) : 0u);
    }
    const std::uint32_t size = static_cast<std::uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return out;
}

void HighScore_Decode(const std::uint8_t* bytes, std::size_t size) {
    if (!bytes || size < 8 || Get32(bytes) != kHighScoreMagic || Get32(bytes + 4) > size) return;
    std::size_t at = 8;
    for (Entry& e : s_score.entries) {
        // The file ends inside this entry: what was read stays, the rest keeps its value.
        if (size - at < 4) return;
        const std::uint32_t n = Get32(bytes + at);
        if (n > kHighScoreNameMax) return;
        const std::size_t padded = (static_cast<std::size_t>(n) + 3) / 4 * 4;
        if (size - at - 4 < padded + 4) return;
        at += 4;
        e.hasName = n != 0;
        e.name.assign(reinterpret_cast<const char*>(bytes + at), n);
        at += padded;
        e.score = static_cast<int>(Get32(bytes + at));
        at += 4;
    }
}

void HighScore_Load() {
    std::size_t size = 0;
    void* bytes = LoadSave_ReadSaveFile(kFileName, &size);
    if (bytes) {
        HighScore_Decode(static_cast<const std::uint8_t*>(bytes), size);
        QF_FREE(bytes);
    }
    s_score.changed = false;
}

void HighScore_Save() {
    if (!s_score.changed) return;
    s_score.changed = false;
    const std::vector<std::uint8_t> bytes = HighScore_Encode();
    // Written through a replacing write, so a kill mid-write leaves the old table whole.
    LoadSave_WriteSaveFile(kFileName, bytes.data(), bytes.size());
}

void Function_HighScore_Register() {
    Function_Add("highscore_add", &F_HighScoreAdd, 2, false);
    Function_Add("highscore_name", &F_HighScoreName, 1, false);
    Function_Add("highscore_value", &F_HighScoreValue, 1, false);
    Function_Add("draw_highscore", &F_DrawHighScore, 4, false);
    Function_Add("highscore_clear", &F_HighScoreClear, 0, false);
}
