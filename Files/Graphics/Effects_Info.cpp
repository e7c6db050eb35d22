// Effect descriptions: the JSON text of one effect type, the FEDS chunk that lists them, and the
// manager's map from names to descriptions with its two fallbacks.
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/ValueText.h"
#include "Files/Graphics/Effects_Chunk.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Variable/Variable.h"
#include "Files/Code/ZDObjectBase.h"

#include <json-c/json.h>

#include <cstring>
#include <map>

namespace {

// Descriptions by name; one replaced by a later one is kept aside, since effects made from it
// still read it.
std::map<std::string, std::unique_ptr<EffectInfo>> s_infos;
// Grows with each replacement and is emptied only by EffectsManager_ForgetInfos.
std::vector<std::unique_ptr<EffectInfo>> s_replaced;

// An absent key and a value of another type both give an empty string. The text is copied, because
// json-c's pointer lives only as long as the object.
std::string StringOf(json_object* object, const char* key) {
    json_object* v = nullptr;
    if (!json_object_object_get_ex(object, key, &v) || !json_object_is_type(v, json_type_string)) return {};
    return json_object_get_string(v);
}
// json-c converts on the way, so a number written as the string "4" also counts as 4; an absent
// key gives 0.
double NumberOf(json_object* object, const char* key) {
    json_object* v = nullptr;
    if (!json_object_object_get_ex(object, key, &v)) return 0;
    return json_object_get_double(v);
}
// A count from the file, kept to a sane range so that a damaged one cannot ask for gigabytes.
std::int32_t CountOf(json_object* object, const char* key) {
    const double n = NumberOf(object, key);
    // The fraction is dropped: 3.7 gives 3. A negative number, a NaN and 65536 all give 0.
    return n > 0 && n < 65536 ? static_cast<std::int32_t>(n) : 0;
}

// Values are held as doubles but already narrowed to the parameter's type, so a float of 0.1 is
// stored as the nearest float. A number given for a bool keeps its low byte: 2 stays 2 and 256
// becomes 0.
double Converted(int type, json_object* v) {
    switch (type) {
        case kParamFloat:
            return static_cast<float>(json_object_get_double(v));
        case kParamInt:
            return static_cast<std::int32_t>(json_object_get_int(v));
        case kParamBool:
            return json_object_is_type(v, json_type_boolean) ? (json_object_get_boolean(v) ? 1 : 0)
                                                             : static_cast<std::uint8_t>(json_object_get_int(v));
        default:
            return 0;
    }
}

// A zero-filled block of count values, the first entries from the array.
void FillFromArray(const EffectParamInfo& p, json_object* array, EffectValues& out) {
    // The parameter decides the length, not the array: with a count of 4, [1, 2] gives 1, 2, 0, 0,
    // and entries past the count are dropped.
    const int count = p.ValueCount();
    const int given = static_cast<int>(json_object_array_length(array));
    if (p.type == kParamSampler) {
        out.texts.assign(count, std::string());
        for (int k = 0; k < count && k < given; ++k)
            if (const char* s = json_object_get_string(json_object_array_get_idx(array, k))) out.texts[k] = s;
    } else if (p.type != kParamNone) {
        out.numbers.assign(count, 0.0);
        for (int k = 0; k < count && k < given; ++k)
            out.numbers[k] = Converted(p.type, json_object_array_get_idx(array, k));
    }
}
void SingleValue(const EffectParamInfo& p, json_object* v, EffectValues& out) {
    if (p.type == kParamSampler) {
        // A JSON null comes back as a null pointer and is stored as an empty text.
        const char* s = json_object_get_string(v);
        out.texts.assign(1, s ? s : "");
    } else if (p.type != kParamNone) {
        out.numbers.assign(1, Converted(p.type, v));
    }
}

// Only such a parameter may be given a bare value; all others need an array.
bool Plain(const EffectParamInfo& p) {
    return p.elements == 1 && p.arraySize == 0;
}

// An array wins over a bare value, and "defaults" over "default" when both are arrays. Between two
// bare values "default" wins. With "defaults": 1 and "default": [2, 3], the array is used.
void ReadDefaults(json_object* object, EffectParamInfo& p) {
    json_object *defaults = nullptr, *single = nullptr;
    const bool hasDefaults = json_object_object_get_ex(object, "defaults", &defaults);
    const bool hasDefault = json_object_object_get_ex(object, "default", &single);
    if (hasDefaults && json_object_is_type(defaults, json_type_array)) {
        FillFromArray(p, defaults, p.defaults);
    } else if (hasDefault && json_object_is_type(single, json_type_array)) {
        FillFromArray(p, single, p.defaults);
    } else if (Plain(p) && (hasDefault || hasDefaults)) {
        SingleValue(p, hasDefault ? single : defaults, p.defaults);
    } else {
        // A bare value for a parameter with several values is ignored, and hasDefaults stays as it
        // was.
        return;
    }
    p.hasDefaults = true;
}

// Bounds are kept for float and int parameters only.
bool ReadBound(json_object* object, const char* key, const EffectParamInfo& p, EffectValues& out) {
    json_object* v = nullptr;
    // Goes by the type and the counts, so ReadParam has to fill those in before it asks for a
    // bound.
    if ((p.type != kParamFloat && p.type != kParamInt) || !json_object_object_get_ex(object, key, &v)) return false;
    if (json_object_is_type(v, json_type_array))
        FillFromArray(p, v, out);
    else if (Plain(p))
        SingleValue(p, v, out);
    else
        return false;
    return true;
}

// The comparison is exact, case included. Any other word gives kParamNone, for which no values are
// stored.
int TypeOf(const std::string& type) {
    if (type == "float") return kParamFloat;
    if (type == "int") return kParamInt;
    if (type == "bool") return kParamBool;
    if (type == "sampler") return kParamSampler;
    return kParamNone;
}

EffectParamInfo ReadParam(json_object* object) {
    EffectParamInfo p;
    p.name = StringOf(object, "name");
    p.displayName = StringOf(object, "displayname");
    p.timePeriod = static_cast<float>(NumberOf(object, "convertValueToTimeModulated"));
    p.type = TypeOf(StringOf(object, "type"));
    p.elements = CountOf(object, "elements");
    p.arraySize = CountOf(object, "arraysize");
    // Each count is in range alone, but the product may not be: 4 elements times 20000 is 80000,
    // so the array size is dropped and the elements stay. The product is made in 64 bits, as 65535
    // * 65535 does not fit in 32.
    if (static_cast<std::int64_t>(p.elements) * (p.arraySize > 1 ? p.arraySize : 1) > 65536) p.arraySize = 0;
    ReadDefaults(object, p);
    p.hasMin = ReadBound(object, "min", p, p.min);
    p.hasMax = ReadBound(object, "max", p, p.max);
    if (p.type == kParamSampler) {
        const std::string options = StringOf(object, "options");
        std::size_t from = 0;
        // Splits at the bars: "repeat|filter" gives the tokens at 0 to 6 and 7 to 13, then from
        // becomes 14 and the loop ends. Unknown words are passed over.
        while (from <= options.size()) {
            std::size_t bar = options.find('|', from);
            if (bar == std::string::npos) bar = options.size();
            const std::string token = options.substr(from, bar - from);
            if (token == "repeat") p.repeat = true;
            if (token == "filter") p.filter = true;
            from = bar + 1;
        }
    }
    return p;
}

} // namespace

// The first of two parameters with the same name is found. The pointer leads into params and holds
// only while that list is unchanged.
const EffectParamInfo* EffectInfo::Find(const char* parameter) const {
    if (!parameter) return nullptr;
    for (const EffectParamInfo& p : params)
        if (p.name == parameter) return &p;
    return nullptr;
}

// Never returns null: a text that cannot be parsed, or whose root is not an object, gives a blank
// description, so callers can store the result unchecked.
std::unique_ptr<EffectInfo> EffectInfo_FromJson(const char* text) {
    auto info = std::make_unique<EffectInfo>();
    // Text nested deeper than 64 levels is refused as a parse error.
    json_tokener* tokener = json_tokener_new_ex(64);
    // The whole text up to its terminator, as the runtime's JSON reader takes it: a text that is a
    // lone number ends at the terminator rather than waiting for more.
    json_object* root = text ? json_tokener_parse_ex(tokener, text, -1) : nullptr;
    // Text that breaks off early leaves the tokener waiting for more, which is not success and so
    // counts as failed. The error is read before the tokener is freed.
    const bool failed = !root || json_tokener_get_error(tokener) != json_tokener_success;
    json_tokener_free(tokener);
    if (failed) {
        if (root) json_object_put(root);
        Error_Report("JSON parse error");
        return info;
    }
    if (json_object_is_type(root, json_type_object)) {
        info->name = StringOf(root, "name");
        info->displayName = StringOf(root, "displayname");
        const std::string type = StringOf(root, "type");
        info->kind = type == "filter" ? kEffectFilter : type == "effect" ? kEffectScript : kEffectNone;
        // A filter called "blur" uses the shader "blur_shader", while an effect names its script
        // itself. A description of neither kind also gets the shader name.
        info->targetName = info->kind == kEffectScript ? StringOf(root, "scriptname") : info->name + "_shader";
        json_object* params = nullptr;
        if (json_object_object_get_ex(root, "parameters", &params) && json_object_is_type(params, json_type_array)) {
            const std::size_t n = json_object_array_length(params);
            for (std::size_t k = 0; k < n; ++k) {
                json_object* p = json_object_array_get_idx(params, k);
                if (!json_object_is_type(p, json_type_object)) {
                    g_OutputConsole->Output("Malformed parameter in filter/effect %s\n", info->name.c_str());
                    // A skipped entry leaves no gap, so later parameters move up and their index
                    // is no longer that of the file.
                    continue;
                }
                info->params.push_back(ReadParam(p));
            }
        }
    }
    // Frees the whole tree; the description holds only copies, and the objects reached through it
    // were borrowed.
    json_object_put(root);
    return info;
}

void EffectsManager_AddEffectInfo(const char* name, std::unique_ptr<EffectInfo> info) {
    if (!name || !info) return;
    auto& slot = s_infos[name];
    // Moved aside rather than destroyed: a FilterHost keeps a plain pointer to its description.
    if (slot) s_replaced.push_back(std::move(slot));
    slot = std::move(info);
}

// Ends the life of every description handed out, so no host that still reads one may remain.
void EffectsManager_ForgetInfos() {
    s_infos.clear();
    s_replaced.clear();
}

// Never returns null. What a fallback makes is stored under the asked name, so the global is read
// only once for each name until the descriptions are forgotten.
const EffectInfo* EffectsManager_GetEffectInfo(const char* name) {
    const std::string key = name ? name : "";
    if (auto it = s_infos.find(key); it != s_infos.end()) return it->second.get();
    // A global "<name>_info" holding a description: whatever it holds is read as its text, so a
    // number or an array there is parsed as what it prints as.
    const std::string global = key + "_info";
    if (RValue* held = g_GlobalObject ? g_GlobalObject->FindMember(global.c_str()) : nullptr;
        held && held->Kind() != VALUE_UNSET && held->Kind() != VALUE_UNDEFINED) {
        TextBuffer text = {};
        text.AppendValue(*held);
        const char* body = text.data ? text.data : "";
        g_OutputConsole->Output("Info string found for filter/effect \"%s\":\n%s\n", key.c_str(), body);
        EffectsManager_AddEffectInfo(key.c_str(), EffectInfo_FromJson(body));
        // Freed only now, since body points into this buffer while it is printed and parsed.
        text.Free();
        return s_infos[key].get();
    }
    auto made = std::make_unique<EffectInfo>();
    made->name = made->displayName = key;
    // Without any description the name's start decides: "_effect_sparks" becomes a script effect
    // of that same name, while "_filter_blur" becomes a filter with the shader
    // "_filter_blur_shader". Neither has parameters.
    const bool script = key.rfind("effect_", 0) == 0 || key.rfind("_effect_", 0) == 0;
    made->kind = script ? kEffectScript : kEffectFilter;
    made->targetName = script ? key : key + "_shader";
    EffectsManager_AddEffectInfo(key.c_str(), std::move(made));
    return s_infos[key].get();
}

// The count stands at byte 4 and the list of offsets at byte 8; each offset leads to a pair of
// further offsets, the name and the JSON text. Every path returns true, so a damaged chunk costs
// its definitions but does not fail the load.
bool EffectsManager_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkSpan span(image, chunk, length);
    if (length < 8) return true;
    const std::uint32_t count = DataFile_U32(chunk + 4);
    const std::uint64_t listAt = span.begin + 8;
    // The whole list is checked against the chunk before any entry is read, in 64 bits so that a
    // huge count cannot wrap.
    if (static_cast<std::uint64_t>(count) > span.RoomFor(listAt, 4)) {
        DataFile_ChunkProblem("FEDS", "%u definitions do not fit in the chunk", count);
        return true;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t at = DataFile_U32(chunk + 8 + 4 * k);
        const std::uint8_t* definition = span.At(at, 8);
        if (!definition) {
            DataFile_ChunkProblem("FEDS", "definition %u lies outside the chunk", k);
            // One bad definition is skipped and the rest are still read.
            continue;
        }
        const char* name = span.String(DataFile_U32(definition));
        if (!name) continue;
        // A name listed twice ends with its later definition.
        EffectsManager_AddEffectInfo(name, EffectInfo_FromJson(span.String(DataFile_U32(definition + 4))));
    }
    return true;
}
