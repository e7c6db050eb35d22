// Request bodies and the names inside them, read exactly as the planner writes them.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testserver {

// The body split on "&", each field at its first "="; values are kept literally (no percent-decoding,
// "+" stays "+"). A field without "=" has an empty value. Fields are looked up in the body itself
// when asked for, so a body of a million tiny fields costs no more than its own bytes.
class Fields {
public:
    Fields() = default;
    explicit Fields(std::string body) : body_(std::move(body)) {}
    // The value of the first field of that name, or "" when there is none.
    const std::string& Get(const std::string& name) const;
    bool Has(const std::string& name) const;
    // The same value as Get, as a view into the body: no copy of a large field is made.
    std::string_view View(const std::string& name) const;
    const std::string& Body() const { return body_; }
    // A field whose value was written to a file as it arrived (its value in the body is empty).
    void Spool(std::string name, std::string path) { spooled_.emplace(std::move(name), std::move(path)); }
    // The file of that field's value, or nothing when it is in the body.
    const std::string* Spooled(const std::string& name) const {
        auto it = spooled_.find(name);
        return it == spooled_.end() ? nullptr : &it->second;
    }
    // Every field in order, duplicates included.
    std::vector<std::pair<std::string, std::string>> Items() const;

private:
    // The value's first byte and its end in the body, for the first field of that name.
    bool Find(const std::string& name, size_t& value, size_t& end) const;
    std::string body_;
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

// The planner's escaping undone: "QwErTy[AND]", "[EQUALS]", "[PLUS]" and "[PERCENT]" become "&", "=", "+", "%".
std::string Unescape(std::string_view text);

constexpr std::size_t kMaxName = 255;  // bytes of a file name
constexpr std::size_t kMaxEmail = 254; // bytes of an e-mail address

// A plain file name: at most kMaxName bytes, not empty, no "/", "\\", "..", ":", ",", control character, and no leading
// ".".
bool IsPlainName(const std::string& name);
// A plain name whose extension is one the planner fetches (".ag", ".events", ".course", ".info", ".img", ".ics").
bool IsServedName(const std::string& name);

// The address rules of registration; `with_hashtag` allows one "#" (student accounts named by a teacher).
bool IsValidEmail(const std::string& text, bool with_hashtag);
// A password the server accepts at registration: 6 characters or more, none of & = + % ( ) / \ # ? and no
// control character.
bool IsValidNewPassword(const std::string& text);

} // namespace testserver
