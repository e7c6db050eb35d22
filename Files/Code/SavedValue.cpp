// The saved value format: the kind word as u32, then the payload by kind; arrays recursively.
#include "Files/Code/SavedValue.h"

#include "Files/Code/Array.h"
#include "Files/Code/BufferLink.h"
#include "Files/Code/Error.h"
#include "Files/Code/String.h"
#include "Platform/MemoryManager.h"

namespace {
// The arrays being written on the way down: an array met again inside itself is written as
// undefined, so a self-containing array cannot recurse without end. A shared, non-cyclic array is
// written in full at each place.
struct WritePath {
    const ArrayPayload* array;
    const WritePath* parent;
    bool Contains(const ArrayPayload* p) const {
        for (const WritePath* w = this; w; w = w->parent)
            if (w->array == p) return true;
        return false;
    }
};

void WriteInteger(IBuffer* buffer, int type, std::int64_t n) {
    RValue v;
    v.InitInt64(n);
    BufferLink_Write(buffer, type, v);
}

void WriteValue(const RValue& value, IBuffer* buffer, const WritePath* path) {
    std::uint32_t kind = value.Kind();
    if (kind == VALUE_ARRAY && value.pArray && path && path->Contains(value.pArray)) {
        WriteInteger(buffer, BUFFERLINK_U32, VALUE_UNDEFINED);
        return;
    }
    WriteInteger(buffer, BUFFERLINK_U32, value.kind);
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            RValue v;
            v.InitNumber(value.val);
            BufferLink_Write(buffer, BUFFERLINK_F64, v);
            break;
        }
        case VALUE_STRING:
            BufferLink_WriteString(buffer, value.pString ? value.pString->text : nullptr);
            break;
        case VALUE_ARRAY: {
            // An array without a payload is written with length 0, which its reader expects.
            int length = ArrayPayload::Length(value.pArray);
            WriteInteger(buffer, BUFFERLINK_S32, length);
            WritePath here{value.pArray, path};
            for (int i = 0; i < length; ++i) WriteValue(value.pArray->items[i], buffer, &here);
            break;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            WriteInteger(buffer, BUFFERLINK_U64, value.v64);
            break;
        case VALUE_INT32:
            WriteInteger(buffer, BUFFERLINK_S32, value.v32);
            break;
        default:
            break;
    }
}

std::int32_t ReadS32(IBuffer* buffer) {
    RValue v;
    BufferLink_Read(buffer, BUFFERLINK_S32, &v);
    return v.v32;
}

bool FormatChanged(RValue* value) {
    Error_Report("Save game format has changed");
    value->InitUndefined();
    return false;
}
} // namespace

void Value_WriteToBuffer(const RValue& value, IBuffer* buffer) {
    WriteValue(value, buffer, nullptr);
}

bool Value_ReadFromBuffer(RValue* value, IBuffer* buffer) {
    value->v64 = 0;
    value->flags = 0;
    value->kind = static_cast<std::uint32_t>(Buffer_ReadInt32Value(buffer));
    if (BufferLink_Overrun(buffer)) return FormatChanged(value);
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            RValue v;
            BufferLink_Read(buffer, BUFFERLINK_F64, &v);
            value->val = v.val;
            break;
        }
        case VALUE_STRING: {
            char* text = BufferLink_ReadString(buffer);
            value->kind = VALUE_UNDEFINED; // SetString releases nothing from an undefined value
            value->SetString(text);
            if (text) QF_FREE(text);
            break;
        }
        case VALUE_ARRAY: {
            std::uint32_t kindWord = value->kind;
            std::int32_t length = ReadS32(buffer);
            // Every element takes at least its 4-byte kind: a longer count cannot be real.
            if (BufferLink_Overrun(buffer) || length < 0 || length > BufferLink_Remaining(buffer) / 4)
                return FormatChanged(value);
            ArrayPayload* p = Array_Create();
            if (length > 0) {
                p->items = static_cast<RValue*>(QF_ALLOC(sizeof(RValue) * static_cast<unsigned>(length)));
                if (!p->items) { // refused (reported): the save is not read on
                    value->InitUndefined();
                    return false;
                }
                for (int i = 0; i < length; ++i) p->items[i].InitUndefined();
            }
            p->length = p->capacity = length;
            value->pArray = p;
            value->kind = kindWord;
            for (int i = 0; i < length; ++i)
                if (!Value_ReadFromBuffer(&p->items[i], buffer)) return false;
            break;
        }
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF: {
            RValue v;
            BufferLink_Read(buffer, BUFFERLINK_U64, &v);
            value->v64 = v.v64;
            break;
        }
        case VALUE_INT32:
            value->v32 = ReadS32(buffer);
            break;
        default:
            // An object, vector or other kind comes back as that kind with a null payload.
            break;
    }
    if (BufferLink_Overrun(buffer)) {
        if (value->Kind() == VALUE_STRING || value->Kind() == VALUE_ARRAY) value->Release();
        return FormatChanged(value);
    }
    return true;
}

int Buffer_ReadInt32Value(IBuffer* buffer) {
    RValue v;
    BufferLink_Read(buffer, BUFFERLINK_S32, &v);
    return v.ToInt32();
}
