// Least bodies of what the script runtime core calls in layers above it that are not built yet
// (see Platform/Least.h): the error headline's event and object, the collector's
// ownership of instances and the JSON encoder of one value.
#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"

#include "Platform/Least.h"

#include <json-c/json.h>

QF_LEAST const char* ErrorDisplay_EventName() {
    return "<undefined>";
}
QF_LEAST const char* ErrorDisplay_ObjectName() {
    return "<undefined>";
}

QF_LEAST bool GC_ManagesInstances() {
    return true;
}

// The encoder of one value belongs to the files-and-storage layer, which is not built yet. This
// least form encodes numbers, texts, booleans, integers, arrays and structs (a struct already being
// encoded becomes null, so a cycle ends) and gives null for every other kind; the layer's own
// definition replaces it.
QF_LEAST json_object* Json_EncodeValue(const RValue& value) {
    switch (value.Kind()) {
        case VALUE_REAL:
            return json_object_new_double(value.val);
        case VALUE_BOOL:
            return json_object_new_boolean(value.val != 0.0);
        case VALUE_INT32:
            return json_object_new_int(value.v32);
        case VALUE_INT64:
            return json_object_new_int64(value.v64);
        case VALUE_STRING:
            return json_object_new_string(value.GetStringOrEmpty());
        case VALUE_ARRAY: {
            if (!value.pArray || PointerRegistry_Contains(value.pArray)) return nullptr;
            PointerRegistry_Add(value.pArray);
            json_object* out = json_object_new_array();
            for (int i = 0; i < value.pArray->length; ++i)
                json_object_array_add(out, Json_EncodeValue(value.pArray->items[i]));
            PointerRegistry_Remove(value.pArray);
            return out;
        }
        case VALUE_OBJECT: {
            ZDObjectBase* object = value.pObject;
            if (!object || object->ObjectKind() == OBJECT_KIND_METHOD || PointerRegistry_Contains(object))
                return nullptr;
            return Struct_ToJsonObject(object);
        }
        default:
            return nullptr;
    }
}
