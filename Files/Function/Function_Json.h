// JSON on json-c: maps and lists (json_encode, json_decode), any script value (json_stringify,
// json_parse), with marker texts for NaN, infinities, 64-bit integers and references.
#pragma once

#include "Files/Code/RValue.h"

#include <cstdint>
#include <string>

struct json_object;
struct TextBuffer;

// Registers json_encode, json_decode, json_stringify and json_parse (with the file built-ins).
void Json_RegisterFunctions();

// Nesting depth of every reader.
constexpr int kJsonDepth = 128;

// Anything but white space after the value is an error for json_parse and Json_ParseText while
// the data file's option (g_Options.jsonSetting) is on.
extern std::string Json_LastError;

json_object* Json_EncodeValue(const char* key, const RValue& value);
// json_stringify's text of a value (with the filter of the call in progress), appended to `out`:
// the bytes json-c writes of Json_EncodeValue's tree in the plain or the pretty form.
void Json_WriteText(TextBuffer& out, const RValue& value, bool pretty);
json_object* Json_MapToObject(int mapId);
void Json_MapToText(int mapId, std::string& text);
// True on success (or a null text); on failure Json_LastError holds the reason. A text in the
// plain strict form is read straight into the values, anything else through json-c, with the same
// result; `direct` false takes json-c always (for comparing the two).
bool Json_ParseText(RValue& out, const char* text, bool direct = true);
// The direct reader alone: false (`out` undefined) for a text outside its form or while
// json_parse has a filter.
bool Json_ParseDirect(RValue& out, const char* text);
// -1 id: a new map from the text (its id); else the members go into that map and -1 is returned.
int Json_ParseToMap(const char* text, int mapId);
// The form other callers use: the parsed value, undefined on failure (Json_LastError says why).
RValue Json_ParseText(const char* text);
// json_decode's map of a text (its id): an object in the plain strict form that data files use is
// read straight into maps and lists, anything else through json-c, with the same result. `direct`
// false takes json-c always (for comparing the two).
int Json_DecodeText(const char* text, bool direct = true);
int Json_ObjectToNewMap(json_object* object);
void Json_ToValue(RValue& out, const char* key, json_object* value);
void Json_ToDsValue(json_object* value, RValue& out);
void Json_DecodeRef(RValue& out, const char* text);
