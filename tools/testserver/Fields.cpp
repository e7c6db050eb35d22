#include "testserver/Fields.h"

#include <algorithm>
#include <cctype>

namespace testserver {

bool Fields::Find(const std::string& name, size_t& value, size_t& end) const {
    for (size_t start = 0; start <= body_.size();) {
        size_t next = body_.find('&', start);
        if (next == std::string::npos) next = body_.size();
        const size_t after = start + name.size();
        if (next > start && after <= next && body_.compare(start, name.size(), name) == 0 &&
            (after == next || body_[after] == '=')) {
            value = after == next ? next : after + 1;
            end = next;
            return true;
        }
        start = next + 1;
    }
    return false;
}

const std::string& Fields::Get(const std::string& name) const {
    static const std::string none;
    auto cached = found_.find(name);
    if (cached != found_.end()) return cached->second;
    size_t value = 0, end = 0;
    if (!Find(name, value, end)) return none;
    return found_.emplace(name, body_.substr(value, end - value)).first->second;
}

std::string_view Fields::View(const std::string& name) const {
    size_t value = 0, end = 0;
    if (!Find(name, value, end)) return {};
    return std::string_view(body_).substr(value, end - value);
}

bool Fields::Has(const std::string& name) const {
    size_t value = 0, end = 0;
    return found_.count(name) > 0 || Find(name, value, end);
}

std::vector<std::pair<std::string, std::string>> Fields::Items() const {
    std::vector<std::pair<std::string, std::string>> items;
    size_t start = 0;
    while (start <= body_.size()) {
        size_t end = body_.find('&', start);
        if (end == std::string::npos) end = body_.size();
        std::string part = body_.substr(start, end - start);
        if (!part.empty()) {
            size_t eq = part.find('=');
            if (eq == std::string::npos)
                items.emplace_back(part, "");
            else
                items.emplace_back(part.substr(0, eq), part.substr(eq + 1));
        }
        start = end + 1;
    }
    return items;
}

Fields ParseBody(std::string body) {
    return Fields(std::move(body));
}

bool ParseIdentity(const std::string& text, Identity& out) {
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 1 != text.size())
        return false;
    out.email = text.substr(0, open);
    out.password = text.substr(open + 1, close - open - 1);
    return !out.email.empty();
}

bool ParseIdentityPath(const std::string& text, Identity& identity, std::string& name) {
    size_t close = text.rfind(')');
    if (close == std::string::npos) return false;
    std::string rest = text.substr(close + 1);
    if (!rest.empty() && rest[0] != '/') return false;
    name = rest.empty() ? "" : rest.substr(1);
    return ParseIdentity(text.substr(0, close + 1), identity);
}

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::size_t Utf8Sequence(const std::string& text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string Unescape(std::string_view text) {
    // One pass: a token's replacement is never part of another token.
    static const std::pair<std::string_view, char> kTokens[] = {
        {"QwErTy[AND]", '&'}, {"QwErTy[EQUALS]", '='}, {"QwErTy[PLUS]", '+'}, {"QwErTy[PERCENT]", '%'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t found = text.find("QwErTy[", at);
        const std::size_t until = found == std::string_view::npos ? text.size() : found;
        out.append(text.substr(at, until - at));
        if (found == std::string_view::npos) break;
        at = found;
        bool replaced = false;
        for (const auto& [token, character] : kTokens) {
            if (text.compare(at, token.size(), token) != 0) continue;
            out += character;
            at += token.size();
            replaced = true;
            break;
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

bool IsPlainName(const std::string& name) {
    // A name is a file of its own: no longer than a file name may be.
    if (name.empty() || name.size() > kMaxName || name[0] == '.' || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' || c == ',') return false;
    return true;
}

bool IsServedName(const std::string& name) {
    if (!IsPlainName(name)) return false;
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    static const char* const kExtensions[] = {".ag", ".events", ".course", ".info", ".img", ".ics"};
    std::string extension = name.substr(dot);
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [&](const char* known) { return extension == known; });
}

bool IsValidEmail(const std::string& text, bool with_hashtag) {
    // 1. Nothing that the planner's escaping would change, and no longer than an address may be
    // (the account's folder is named by it).
    if (text.size() > kMaxEmail || text.find_first_of("&=+%") != std::string::npos) return false;
    // 2.-4. An "@", a ".", and a "." after the first "@".
    size_t at = text.find('@');
    if (at == std::string::npos || text.find('.') == std::string::npos || text.find('.', at + 1) == std::string::npos)
        return false;
    // 5. Without "@", ".", "_", "-" (and one "#" when allowed) only ASCII letters and digits remain.
    bool hashtag_left = with_hashtag;
    for (unsigned char c : text) {
        if (c == '@' || c == '.' || c == '_' || c == '-') continue;
        if (c == '#' && hashtag_left) {
            hashtag_left = false;
            continue;
        }
        if (c > 127 || !std::isalnum(c)) return false;
    }
    return true;
}

bool IsValidNewPassword(const std::string& text) {
    if (text.size() < 6) return false;
    for (unsigned char c : text)
        if (c < 32 || c == 127 || std::string("&=+%()/\\#?").find(static_cast<char>(c)) != std::string::npos)
            return false;
    return true;
}

} // namespace testserver
