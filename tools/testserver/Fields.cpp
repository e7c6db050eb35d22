/*
 * Splits a form body into fields on demand, decodes names and values, and checks the identities,
 * file names, addresses and passwords found in such text. A lookup goes through Walk, which finds
 * field borders in the raw body, then Find, which compares names, then Value, which decodes the
 * chosen value in place and records that in `decoded_` for later walks. The const lookups
 * therefore change shared state, so one Fields object must not be used by two threads at once
 * without a lock. Below these stand free functions without shared state; the JSON writer and the
 * file name check both step through text with Utf8Sequence.
 */
#include "testserver/Fields.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <iterator>

namespace testserver {

namespace {
// Zero is a real digit, so callers test for `>= 0` and not for truth.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Decodes `text` into `out`, which may be the very bytes being read (decoding only shortens); the
// decoded length.
std::size_t DecodeInto(std::string_view text, char* out) {
    // `to` never passes `i`, because each step writes one byte and reads one or three. That is
    // what lets `out` be the start of `text` itself; a separate `out` needs room for text.size()
    // bytes.
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            // "%" counts as an escape when two hex digits follow inside the text, so "100%" and
            // "%zz" stay as they are. "%26" gives 2 * 16 + 6 = 38, the "&".
            out[to++] = ' ';
        } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            out[to++] = static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            out[to++] = c;
        }
    }
    return to;
}
// True when `raw` decodes to exactly `wanted`, without making the decoded text.
bool DecodesTo(std::string_view raw, std::string_view wanted) {
    // `at` counts decoded bytes while `i` counts raw ones. The escape rules here must stay those
    // of DecodeInto, or a name that Items lists could not be found by Get.
    std::size_t at = 0;
    for (std::size_t i = 0; i < raw.size(); ++i, ++at) {
        char c = raw[i];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && i + 2 < raw.size() && HexDigit(raw[i + 1]) >= 0 && HexDigit(raw[i + 2]) >= 0) {
            c = static_cast<char>(HexDigit(raw[i + 1]) * 16 + HexDigit(raw[i + 2]));
            i += 2;
        }
        // The bounds test comes first, since the raw name may decode to more than `wanted` holds.
        // The test after the loop catches the opposite case: "te" against "text" ends with `at` 2,
        // not 4.
        if (at >= wanted.size() || wanted[at] != c) return false;
    }
    return at == wanted.size();
}
bool NeedsDecoding(std::string_view raw) {
    return raw.find_first_of("%+") != std::string_view::npos;
}
} // namespace

std::string FormDecode(std::string_view text) {
    // Decoded text is at most as long as the raw text, so this size suffices and is cut down
    // afterwards.
    std::string out(text.size(), '\0');
    out.resize(DecodeInto(text, out.data()));
    return out;
}

// "=" is left alone, which suits a value but not a name: a field is split at its first "=", so
// later ones belong to the value. "a+b&c" becomes "a%2Bb%26c".
std::string FormEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '%' || c == '&' || c == '+') {
            out += '%';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[static_cast<unsigned char>(c) & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// `holding_` is 1 after "%" and 2 after one digit; it reaches 3 just long enough to emit the byte.
// "%4" and then "1" in the next piece give "A". The state outlives the call, so pieces must come
// in order and Finish must follow the last one.
void FormDecoder::Feed(std::string_view piece, std::string& out) {
    for (const char c : piece) {
        if (holding_ > 0) {
            if (HexDigit(c) >= 0) {
                // The "%" itself is not stored, so the first digit goes to held_[0] and the second
                // to held_[1].
                held_[holding_++ - 1] = c;
                if (holding_ == 3) {
                    out += static_cast<char>(HexDigit(held_[0]) * 16 + HexDigit(held_[1]));
                    holding_ = 0;
                }
                continue;
            }
            // No escape: the "%" and a digit after it stay as they came, and this byte is read anew.
            out += '%';
            out.append(held_, holding_ - 1);
            holding_ = 0;
        }
        // Also reached by the byte that broke off an escape, which may begin one itself: "%4%41"
        // gives "%4A", as DecodeInto would.
        if (c == '%')
            holding_ = 1;
        else
            out += c == '+' ? ' ' : c;
    }
}

void FormDecoder::Finish(std::string& out) {
    if (holding_ == 0) return;
    out += '%';
    out.append(held_, holding_ - 1);
    holding_ = 0;
}

template <typename Visit> bool Fields::Walk(Visit visit) const {
    // `start` may equal the size, after a trailing "&" or in an empty body; that last field is
    // empty and is skipped below. The step past the final field then makes `start` larger than the
    // size and ends the loop.
    for (std::size_t start = 0; start <= body_.size();) {
        Raw field;
        field.start = start;
        const std::size_t stop = body_.find_first_of("&=", start);
        if (stop == std::string::npos || body_[stop] == '&') {
            field.end = stop == std::string::npos ? body_.size() : stop;
        } else {
            field.equals = stop;
            // A value decoded where it lies holds bytes that are no longer separators: its end is
            // where the raw value ended.
            const auto decoded = decoded_.find(stop + 1);
            // In "a=1%262&b=3" the value begins at 2 and ends at 7. Decoded in place it is "1&2"
            // with two stale bytes behind it, and a fresh search would stop at the "&" at 3 and
            // report "262" as a field. The record keeps the end at 7.
            if (decoded != decoded_.end()) {
                field = decoded->second;
            } else {
                const std::size_t amp = body_.find('&', stop + 1);
                field.end = amp == std::string::npos ? body_.size() : amp;
            }
        }
        // Empty fields, as between the two "&" of "a=1&&b=2", are not visited. "=x" is visited,
        // with an empty name.
        if (field.end > field.start && visit(field)) return true;
        start = field.end + 1;
    }
    return false;
}

bool Fields::Find(const std::string& name, Raw& found) const {
    return Walk([&](const Raw& field) {
        const std::size_t nameEnd = field.equals == std::string::npos ? field.end : field.equals;
        // Names are compared raw and never decoded in place, so the borders of a name stay valid
        // for later walks.
        if (!DecodesTo(std::string_view(body_).substr(field.start, nameEnd - field.start), name)) return false;
        found = field;
        return true;
    });
}

// Decoding writes within this field's own value, so views of other fields stay good. A view lasts
// no longer than the unmoved Fields object it came from.
std::string_view Fields::Value(const Raw& field) const {
    if (field.equals == std::string::npos) return {};
    const std::size_t value = field.equals + 1;
    // A value must be decoded just once: "%2541" becomes "%41", and a second pass would make it
    // "A".
    if (field.length != std::string::npos) return std::string_view(body_).substr(value, field.length);
    const std::string_view raw = std::string_view(body_).substr(value, field.end - value);
    if (!NeedsDecoding(raw)) return raw;
    Raw decoded = field;
    decoded.length = DecodeInto(raw, body_.data() + value);
    // The key is the offset just after "=", the same one Walk looks up as `stop + 1`.
    decoded_.emplace(value, decoded);
    return std::string_view(body_).substr(value, decoded.length);
}

const std::string& Fields::Get(const std::string& name) const {
    static const std::string none;
    auto cached = found_.find(name);
    if (cached != found_.end()) return cached->second;
    Raw field;
    if (!Find(name, field)) return none;
    // The reference stays valid as later names are added, since a std::map does not move its
    // elements. A miss is not cached and returns the shared empty string, so Get alone can't tell
    // a missing field from an empty one; Has can.
    return found_.emplace(name, std::string(Value(field))).first->second;
}

std::string_view Fields::View(const std::string& name) const {
    Raw field;
    return Find(name, field) ? Value(field) : std::string_view();
}

bool Fields::Has(const std::string& name) const {
    Raw field;
    return found_.count(name) > 0 || Find(name, field);
}

// Decodes into copies and leaves the body as it is. A value that Value has already decoded is
// taken by its recorded `length`, not decoded again.
std::vector<std::pair<std::string, std::string>> Fields::Items() const {
    std::vector<std::pair<std::string, std::string>> items;
    Walk([&](const Raw& field) {
        const std::size_t nameEnd = field.equals == std::string::npos ? field.end : field.equals;
        std::string value =
            field.equals == std::string::npos ? std::string()
            : field.length != std::string::npos
                ? body_.substr(field.equals + 1, field.length)
                : FormDecode(std::string_view(body_).substr(field.equals + 1, field.end - field.equals - 1));
        items.emplace_back(FormDecode(std::string_view(body_).substr(field.start, nameEnd - field.start)),
                           std::move(value));
        // False keeps Walk going to the last field.
        return false;
    });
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
    // std::tolower takes the value of an unsigned char; a negative char would be undefined
    // behaviour.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// `at` must lie inside the text. On 0 the value of `code` is not to be used.
std::size_t Utf8Sequence(const std::string& text, std::size_t at, char32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // 0x80 to 0xBF are continuation bytes and can't lead, hence 0.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || at + length > text.size()) return 0;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Indexed by length: a smaller code point would have fitted a shorter form. C0 80 decodes to
    // 0, below 0x80, and is refused as overlong.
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
            // compare cuts the range at the end of the text, so a token broken off there simply
            // doesn't match.
            if (text.compare(at, token.size(), token) != 0) continue;
            out += character;
            at += token.size();
            replaced = true;
            break;
        }
        // A prefix that starts no token gives up one byte and the search goes on behind it, so
        // "QwErTy[QwErTy[AND]" becomes "QwErTy[&".
        if (!replaced) out += text[at++];
    }
    return out;
}

bool BreaksText(char32_t code) {
    return code == 0x2028 || code == 0x2029 || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

std::string JsonText(const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // A run of plain ASCII goes as it is, at once.
        std::size_t plain = i;
        while (plain < text.size()) {
            const unsigned char byte = static_cast<unsigned char>(text[plain]);
            if (byte < 32 || byte >= 128 || byte == '"' || byte == '\\') break;
            ++plain;
        }
        out.append(text, i, plain - i);
        // What stops the run before the end is a quote, a backslash, a control character or a byte
        // from 128 up; the rest of the loop handles exactly these.
        if ((i = plain) == text.size()) break;
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(text, i, code);
        if (length == 0) {
            out += "\\ufffd";
            // One byte is skipped for each replacement, so a valid character after a bad byte is
            // kept. A text ending in E2 82 gets two replacements.
            ++i;
            continue;
        }
        if (code == '"' || code == '\\') {
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 32) {
            out += "\\u00";
            out += kDigits[code >> 4];
            out += kDigits[code & 15];
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out + "\"";
}

namespace {
// Code points drawn as a slash, a backslash or a colon: a name that holds one reads as a path.
bool LooksLikeSeparator(char32_t code) {
    static const char32_t kLookalikes[] = {0x2044, 0x2215, 0x2216, 0x29F5, 0x29F8, 0x29F9,
                                           0xFE68, 0xFF0F, 0xFF1A, 0xFF3C, 0x2236, 0xFE13};
    return std::find(std::begin(kLookalikes), std::end(kLookalikes), code) != std::end(kLookalikes);
}
} // namespace

bool IsPlainName(const std::string& name) {
    // A name is a file of its own: no longer than a file name may be.
    if (name.empty() || name.size() > kMaxName || name[0] == '.' || name.find("..") != std::string::npos) return false;
    // Testing single bytes is sound in UTF-8, where the bytes of a longer sequence are all 128 or
    // more and can't be mistaken for these.
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' || c == ',') return false;
    // Shown in a list and in the planner, a name must read as what it is.
    for (std::size_t i = 0; i < name.size();) {
        char32_t code = 0;
        const std::size_t length = Utf8Sequence(name, i, code);
        // The length must be tested first: with 0 `code` may be unset, and `i` would not advance.
        if (length == 0 || (code >= 0x80 && code < 0xA0) || BreaksText(code) || LooksLikeSeparator(code) ||
            code == 0xFEFF)
            return false;
        i += length;
    }
    return true;
}

// Compares the text from the last "." with case, so "a.b.ag" passes and "a.AG" does not.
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
        // The first "#" uses up the allowance; a second one falls through to the letter test and
        // fails.
        if (c == '#' && hashtag_left) {
            hashtag_left = false;
            continue;
        }
        // The test against 127 keeps std::isalnum from accepting letters of a single-byte locale.
        if (c > 127 || !std::isalnum(c)) return false;
    }
    // The shape of an address, which the character test alone does not give: every part that a "."
    // or an "@" separates holds something ("..@..", "a@..", ".@x.y" and "a@.b" are no address, and
    // would name folders that are none).
    const char first = text.front(), last = text.back();
    if (first == '.' || first == '@' || last == '.' || last == '@') return false;
    // Written as `i + 1 < size` because `size - 1` would wrap round for an empty text.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char a = text[i], b = text[i + 1];
        if ((a == '.' || a == '@') && (b == '.' || b == '@')) return false;
    }
    return true;
}

// An empty text passes, and so do bytes from 128 up, whether or not they are UTF-8.
bool IsPasswordText(const std::string& text) {
    if (text.size() > kMaxPassword) return false;
    for (unsigned char c : text)
        if (c < 32 || c == 127) return false;
    return true;
}

bool IsValidNewPassword(const std::string& text) {
    // The length is counted in bytes, so a character outside ASCII counts for more than one in
    // UTF-8. "ab(cd)" is long enough and a password text, but fails below for its parentheses.
    if (text.size() < 6 || !IsPasswordText(text)) return false;
    return text.find_first_of("&=+%()/\\#?") == std::string::npos;
}

} // namespace testserver
