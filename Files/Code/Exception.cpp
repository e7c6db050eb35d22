// Script exceptions. Minimal bodies for now: the exception struct is built once the object layer
// has landed.
#include "Files/Code/Exception.h"

PendingExceptionState PendingException = {};
RValue g_UnhandledExceptionHandler = {};

ZDQFLException::ZDQFLException(const RValue& carried) : value(carried) {}
ZDQFLException::ZDQFLException(const ZDQFLException& other) : value(other.value) {}
ZDQFLException::~ZDQFLException() {}

void ZDQFLException_Create(RValue* out, const char*, const char*, const char*, int, char**, int) {
    out->v64 = 0;
    out->flags = 0;
    out->kind = VALUE_UNDEFINED;
}
int Exception_CollectStackLines(char*** lines) {
    *lines = nullptr;
    return 0;
}
void Exception_Throw(const RValue& value) {
    throw ZDQFLException(value);
}
void Exception_FindHandler() {}
bool Exception_AnyHandler() {
    return false;
}
void Exception_ThrowReferenceError(const char*) {}
bool Exception_IsExceptionStruct(const RValue&) {
    return false;
}
void F_TryHook(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_TryUnhook(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_Throw(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_FinishFinally(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_ExceptionUnhandledHandler(RValue&, CInstance*, CInstance*, int, RValue*) {}
