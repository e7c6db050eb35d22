// Names and paths that come from the server or go to it: the local path of a server path, the
// checks that keep server-given names from leaving the account's folder, and the stamp comparison.
#pragma once

#include "app/Planner.h"

#include <string>

namespace app {

// The local path of "email(password)/name": the text before the first "(", the separator and the
// text after the last "/" or "\" (a password may hold ")" or "/").
V LocalPathOf(const qf::Ctx& c, const V& serverPath);
// The text between the first "(" and the last ")" of an identity.
std::string PasswordOf(const std::string& identity);
// The text before the first "(".
std::string EmailOf(const std::string& identity);

// A plain name with an accepted extension (".ag", ".events", ".course", ".info", ".img", ".ics"):
// no "/", "\", "..", ":", control character or comma, and no leading ".".
bool IsSafeFileName(const std::string& name);
bool HasAcceptedExtension(const std::string& name);
// A calendar id of the public calendar service: letters, digits and "@._-" only.
bool IsSafeCalendarId(const std::string& id);

// A sync stamp as (year, second of the year): the first four digits and the rest. Stamps compare
// by year, then by second, so a stamp early in a year is newer than one late in the year before.
struct Stamp {
    double year = 0, second = 0;
};
Stamp Stamp_Split(double stamp);
// 0 when a is newer, 1 when older, 2 when equal (within the epsilon) or not comparable.
int Stamp_Compare(double a, double b);

} // namespace app
