// Fuzz target of the JSON readers: the input goes through json_parse's conversion (structs,
// arrays, markers) and json_decode's (nested maps and lists), and each result is written back;
// json_parse's and json_decode's direct readers must give what json-c gives (the same success,
// error and value), and json_stringify's writer the text json-c writes of the encoded tree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/DS_Tables.h"
#include "Win32/QuillfenM.h"
#include "support/DescribeValue.h"
#include "support/FuzzRuntime.h"

#include <json-c/json.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    const std::string text(reinterpret_cast<const char*>(data), size);
    RValue value, throughTokener;
    value.InitUndefined();
    throughTokener.InitUndefined();
    Json_LastError.clear();
    const bool tokenerRead = Json_ParseText(throughTokener, text.c_str(), false);
    const std::string tokenerError = Json_LastError;
    const std::string tokenerValue = test_support::DescribeValue(throughTokener);
    throughTokener.Release();
    Json_LastError.clear();
    const bool read = Json_ParseText(value, text.c_str());
    if (read != tokenerRead || Json_LastError != tokenerError || test_support::DescribeValue(value) != tokenerValue)
        __builtin_trap();
    if (read) {
        // json_stringify's own writer gives json-c's bytes of the tree, in both forms.
        json_object* tree = Json_EncodeValue(nullptr, value);
        for (const int flags : {JSON_C_TO_STRING_PLAIN, JSON_C_TO_STRING_PRETTY}) {
            const std::string reference = tree ? json_object_to_json_string_ext(tree, flags) : "null";
            TextBuffer written{nullptr, 0, 0};
            Json_WriteText(written, value, flags == JSON_C_TO_STRING_PRETTY);
            const bool same = std::string(written.data ? written.data : "", written.length) == reference;
            written.Free();
            if (!same) __builtin_trap();
        }
        json_object_put(tree);
    }
    value.Release();
    const int map = Json_ParseToMap(text.c_str(), -1);
    std::string out;
    Json_MapToText(map, out);
    Ds_FreeAll();
    // json_decode's direct reader and json-c agree: the same map from the same tables.
    const int direct = Json_DecodeText(text.c_str(), true);
    std::string directText;
    Json_MapToText(direct, directText);
    Ds_FreeAll();
    const int tokener = Json_DecodeText(text.c_str(), false);
    std::string tokenerText;
    Json_MapToText(tokener, tokenerText);
    Ds_FreeAll();
    if (direct != tokener || directText != tokenerText) __builtin_trap();
    test_support::FuzzRuntime_EndInput();
    return 0;
}
