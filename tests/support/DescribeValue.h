// A script value written out whole: its kind and bits, a string's bytes, an array's elements and
// a struct's class name and members in the order the JSON writers visit them. Two values compare
// as their texts (NaN, -0 and int64 against real included).
#pragma once

#include "Files/Code/Array.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstdio>
#include <string>

namespace test_support {

inline std::string DescribeValue(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_STRING: {
            if (!v.pString || !v.pString->text) return "s-";
            const std::size_t n = v.pString->Length();
            return "s" + std::to_string(n) + ":" + std::string(v.pString->text, n);
        }
        case VALUE_ARRAY: {
            if (!v.pArray) return "a-";
            std::string out = "a[";
            for (int i = 0; i < v.pArray->length; ++i) out += DescribeValue(v.pArray->items[i]) + ",";
            return out + "]";
        }
        case VALUE_OBJECT: {
            if (!v.pObject) return "o-";
            std::string out = std::string("o ") + (v.pObject->m_pClassName ? v.pObject->m_pClassName : "-") + "{";
            Struct_ForEachJsonMember(
                v.pObject,
                [](void* context, const char* name, const RValue& member) {
                    *static_cast<std::string*>(context) += std::string(name) + "=" + DescribeValue(member) + ",";
                },
                &out);
            return out + "}";
        }
        case VALUE_UNDEFINED:
            return "u";
        default: {
            char bits[48];
            std::snprintf(bits, sizeof bits, "k%u:%016llx", v.Kind(), static_cast<unsigned long long>(v.v64));
            return bits;
        }
    }
}

} // namespace test_support
