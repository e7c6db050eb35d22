// Values written straight as JSON text, for savers that make the same document often: what the
// runner's json_encode writes for a value inside a list, without the map and list records it would
// build first, and a fingerprint of the values that tells a saver whether they changed since the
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
// The order in which json_encode writes the entries of a map made by ds_map_create with these keys
// added in this order: indices into `keys`.
std::vector<int> MapOrder(const std::vector<V>& keys);
// Appends `text` as a JSON text literal, escaped as json_encode escapes it.
void AppendJsonText(std::string& out, const char* text, std::size_t length);

// A running 64-bit fingerprint of values: their kinds, numbers, texts and array shapes. Equal
// values give equal fingerprints; a difference anywhere changes it except by a 2^-64 chance.
class Fingerprint {
public:
    void Add(const V& value);
    void Add(std::uint64_t word);
    std::uint64_t Value() const { return m_h; }

private:
    void AddRaw(const RValue& value, int depth);
    std::uint64_t m_h = 0x9e3779b97f4a7c15ull;
};

} // namespace qf
