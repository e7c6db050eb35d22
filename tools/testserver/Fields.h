// Request bodies and the names inside them, read exactly as the planner writes them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testserver {

// The body read as "application/x-www-form-urlencoded", as any server reads a form: split on "&",
// each field at its first "=", and its name and value decoded ("+" is a space, "%" and two hex
// digits a byte; a "%" without them stays as it is), so that "%26" is an "&" inside a value. A
// field without "=" has an empty value. Fields are looked up in the body itself when asked for, so
// a body of a million tiny fields costs no more than its own bytes, and a large value is decoded
// in place where it lies, never copied.
class Fields {
public:
    Fields() = default;
    explicit Fields(std::string body) : body_(std::move(body)) {}
    // The decoded value of the first field of that (decoded) name, or "" when there is none.
    const std::string& Get(const std::string& name) const;
    bool Has(const std::string& name) const;
    // The same value as Get, as a view into the body: no copy of a large field is made.
    std::string_view View(const std::string& name) const;
    // A field whose value was written to a file as it arrived (its value in the body is empty).
    void Spool(std::string name, std::string path) { spooled_.emplace(std::move(name), std::move(path)); }
    // The file of that field's value, or nothing when it is in the body.
    const std::string* Spooled(const std::string& name) const {
        auto it = spooled_.find(name);
        return it == spooled_.end() ? nullptr : &it->second;
    }
    // Every field in order, duplicates included, decoded.
    std::vector<std::pair<std::string, std::string>> Items() const;

private:
    // One field as it lies in the body: its name up to `equals` (npos: no "=", the name runs to
    // `end`), its value from `equals` + 1 to `end`, or, once decoded in place, `length` bytes there.
    struct Raw {
        std::size_t start = 0, equals = std::string::npos, end = 0;
        std::size_t length = std::string::npos;
    };
    // Calls `visit` for each non-empty field in order until it answers true; true when one did.
    template <typename Visit> bool Walk(Visit visit) const;
    bool Find(const std::string& name, Raw& field) const;
    std::string_view Value(const Raw& field) const;
    // The body, in which values are decoded where they lie (each decoded value stays where it began,
    // shorter, and its place is remembered by where it begins).
    mutable std::string body_;
    mutable std::map<std::size_t, Raw> decoded_;
    mutable std::map<std::string, std::string> found_;
    std::map<std::string, std::string> spooled_;
};
Fields ParseBody(std::string body);

// An identity is "email(password)": the e-mail is the text before the first "(", the password the text
// between the first "(" and the last ")", and nothing may follow that ")".
struct Identity {
    std::string email;
    std::string password;
};
bool ParseIdentity(const std::string& text, Identity& out);

// "identity/name" (the name after the last "/" behind the identity's ")"), or the identity alone.
// Returns false when the identity part is malformed; `name` is empty when none was given.
bool ParseIdentityPath(const std::string& text, Identity& identity, std::string& name);

std::string Lower(const std::string& text);

// The length of the well-formed UTF-8 sequence at `at` (1 to 4 bytes; no overlong form, surrogate or
// code point past U+10FFFF), with its code point; 0 when the bytes there are not one.
std::size_t Utf8Sequence(const std::string& text, std::size_t at, char32_t& code);

// Code points that end a line or turn the direction of the text in a viewer without being control
// characters: the line and paragraph separators and the directional marks, embeddings, overrides
// and isolates. A log line, a message shown to a user or a file name must not hold them raw.
bool BreaksText(char32_t code);

// A JSON string of stored text; bytes that are not UTF-8 become U+FFFD, so the answer is valid JSON
// whatever a request stored.
std::string JsonText(const std::string& text);

// Form decoding of text that arrives in pieces (a spooled value): "+" becomes a space and "%" with
// two hex digits its byte, also when the three are split between pieces.
class FormDecoder {
public:
    // Appends the decoded bytes of the next piece to `out`.
    void Feed(std::string_view piece, std::string& out);
    // The value has ended: a "%" still waiting for its digits is kept as it came.
    void Finish(std::string& out);

private:
    char held_[2] = {};
    std::size_t holding_ = 0; // 0, or 1-2 bytes of an escape begun with "%"
};
// The decoded form of a whole value.
std::string FormDecode(std::string_view text);
// A value made safe for a form body: "%", "&" and "+" percent-encoded, every other byte as it is,
// so that a server that decodes the form reads exactly `text`.
std::string FormEncode(std::string_view text);

// The planner's escaping undone: "QwErTy[AND]", "[EQUALS]", "[PLUS]" and "[PERCENT]" become "&", "=", "+", "%".
std::string Unescape(std::string_view text);

constexpr std::size_t kMaxName = 255;  // bytes of a file name
constexpr std::size_t kMaxEmail = 254; // bytes of an e-mail address
// Bytes of a password: far above any typed one, and a bound on what a check of it costs.
constexpr std::size_t kMaxPassword = 1024;

// A plain file name: at most kMaxName bytes, not empty, no "/", "\\", "..", ":", ",", control character, and no leading
// "."; UTF-8 without the C1 controls, the code points that break text (BreaksText) or those that look
// like a slash or a colon, none of which a planner's own name holds.
bool IsPlainName(const std::string& name);
// A plain name whose extension is one the planner fetches (".ag", ".events", ".course", ".info", ".img", ".ics").
bool IsServedName(const std::string& name);

// The address rules of registration: the planner's character test (`with_hashtag` allows one "#", for
// student accounts named by a teacher), and the shape of an address (no empty part between its "."
// and "@" separators, none at either end).
bool IsValidEmail(const std::string& text, bool with_hashtag);
// A password that can be one at all: at most kMaxPassword bytes, no control character (a NUL among
// them: a key padded with zeros would take "pw" and "pw" followed by NULs for the same).
bool IsPasswordText(const std::string& text);
// A password the server accepts at registration: a password text of 6 characters or more, none of
// & = + % ( ) / \ # ?.
bool IsValidNewPassword(const std::string& text);

} // namespace testserver
