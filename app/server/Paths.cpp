// Server names and paths, and stamp comparison.
#include "app/server/Paths.h"

#include <cmath>
#include <cstdio>

namespace app {

// Cuts identities and server paths apart at parentheses and slashes, checks names character by
// character, and orders sync stamps. The functions share no state, so they can be called in any
// order. The file name check ends in the extension check, and the stamp comparison works on the
// two parts that the split returns.
V LocalPathOf(const qf::Ctx&, const V& serverPath) {
    const std::string path = Text(serverPath);
    const std::size_t open = path.find('(');
    const std::size_t last = path.find_last_of("/\\");
    const std::string email = path.substr(0, open);
    const std::string name = last == std::string::npos ? path : path.substr(last + 1);
    return V(email.c_str()) + G(v::slash) + V(name.c_str());
}

std::string PasswordOf(const std::string& identity) {
    const std::size_t open = identity.find('('), close = identity.rfind(')');
    // A missing or reversed pair gives "", the same answer as an empty password; "a(b)c)" gives
    // "b)c".
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    return identity.substr(open + 1, close - open - 1);
}

std::string EmailOf(const std::string& identity) {
    return identity.substr(0, identity.find('('));
}

bool HasAcceptedExtension(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = name.substr(dot);
    return ext == ".ag" || ext == ".events" || ext == ".course" || ext == ".info" || ext == ".img" || ext == ".ics";
}

bool IsSafeFileName(const std::string& name) {
    if (name.empty() || name[0] == '.' || name.find("..") != std::string::npos) return false;
    // Unsigned, so that bytes of 128 and up do not turn negative and fail the control character
    // test.
    for (unsigned char ch : name)
        if (ch < 32 || ch == 127 || ch == '/' || ch == '\\' || ch == ':' || ch == ',') return false;
    return HasAcceptedExtension(name);
}

bool IsSafeCalendarId(const std::string& id) {
    if (id.empty()) return false;
    for (unsigned char ch : id) {
        const bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
        if (!alnum && ch != '@' && ch != '.' && ch != '_' && ch != '-') return false;
    }
    return true;
}

Stamp Stamp_Split(double stamp) {
    Stamp out;
    // Written as a negation so that NaN fails too; zero, negative and non-finite stamps become (0,
    // 0).
    if (!(stamp > 0) || !std::isfinite(stamp)) return out;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.0f", std::floor(stamp));
    const std::string text = digits;
    if (text.size() <= 4) {
        out.year = stamp;
        return out;
    }
    out.year = std::atof(text.substr(0, 4).c_str());
    out.second = std::atof(text.substr(4).c_str());
    return out;
}

int Stamp_Compare(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) return 2;
    const Stamp x = Stamp_Split(a), y = Stamp_Split(b);
    const double epsilon = 0.0001;
    // The year decides first: 20245 is (2024, 5) and 202331000000 is (2023, 31000000), so the
    // smaller number is the newer stamp and the result is 0.
    if (std::fabs(x.year - y.year) > epsilon) return x.year > y.year ? 0 : 1;
    if (std::fabs(x.second - y.second) > epsilon) return x.second > y.second ? 0 : 1;
    return 2;
}

} // namespace app
