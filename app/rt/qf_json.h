// Values written straight as JSON text, for savers that make the same document often: what the
// runner's json_encode writes for a value inside a list, without the map and list records it would
// build first, and the values as bytes that tell a saver whether they changed since the
// text it wrote last.
#pragma once

#include "app/rt/qf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qf {

// Appends the JSON text of `value` byte for byte as json_encode writes a list or map entry: reals
// as 17 significant digits (with ".0" for a whole real, so it reads back as a real), integers as
// integers, truth values, texts escaped as json_encode escapes them, arrays, and null for
// undefined. False (with `out` as it was) for a value json_encode writes as a marker text or a
// document of its own (a reference, a struct, a method, a pointer, a list or map mark, an array
// nested past 32 deep): the caller then leaves the document to json_encode.
bool AppendJson(std::string& out, const V& value);
// Appends the first `count` entries of `array` (0 for those past its end), separated by commas, as
// AppendJson writes each: a saver's fixed-length rows without a copy of each entry. False (with
// `out` as it was) as AppendJson.
bool AppendJsonEntries(std::string& out, const V& array, int count);
// The order in which json_encode writes the entries of a map made by ds_map_create with these keys
// added in this order: indices into `keys`.
std::vector<int> MapOrder(const std::vector<V>& keys);
// Appends `text` as a JSON text literal, escaped as json_encode escapes it.
void AppendJsonText(std::string& out, const char* text, std::size_t length);

// The values a saver is about to write, as bytes that are equal exactly when the values are (their
// kinds, numbers, texts and array shapes): kept beside a file, they tell the next save whether the
// file would change, at the cost of a copy of the values, not of their text.
class ValueBytes {
public:
    void Clear() { m_bytes.clear(); }
    void Add(const V& value);
    // The first `count` entries of `array`, 0 for those past its end (as AppendJsonEntries).
    void AddEntries(const V& array, int count);
    const std::string& Bytes() const { return m_bytes; }
    // Whether `bytes` holds from `at` on what Add(value) would add (what AddEntries(row, slots(row's
    // length)) of each row of `rows` in turn would add), looked at where it lies (no copy made); `at`
    // is moved past what matched.
    static bool Holds(const std::string& bytes, std::size_t& at, const V& value);
    static bool HoldsRows(const std::string& bytes, std::size_t& at, const V& rows, int (*slots)(int length));

private:
    std::string m_bytes;
};

} // namespace qf
