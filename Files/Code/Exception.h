// Script exceptions: the native exception that compiled code throws and catches, the exception
// struct that runtime errors become, the pending-exception state and the unhandled-exception handler.
#pragma once

#include "Files/Code/RValue.h"

#include <cstdint>

class CInstance;

// The native exception of compiled script code: it carries exactly one script value. Copies of the
// exception hold their own reference to a counted value; the catcher copies the value out.
class ZDQFLException {
public:
    // Takes its own reference to a counted value.
    explicit ZDQFLException(const RValue& carried);
    ZDQFLException(const ZDQFLException& other);
    ZDQFLException& operator=(const ZDQFLException&) = delete;
    ~ZDQFLException();

    const RValue& Value() const { return value; }

    RValue value;
};

// The exception in flight for byte-code handlers. Compiled code unwinds natively and never leaves
// anything here except through the intrinsics.
struct PendingExceptionState {
    RValue value;
    bool pending;
    bool unwinding;
    void* handlerContext;
    void* resumeStackPosition;
    std::int32_t resumeArgCount;
    void* resumeArgArea;
    std::int32_t resumeCallDepth;
};
extern PendingExceptionState PendingException;

// The handler stored by exception_unhandled_handler (undefined when none); its object is pinned.
extern RValue g_UnhandledExceptionHandler;

// Builds the exception struct (class "ZDQFLException") into out. Takes the stack-line texts over:
// each is freed through the memory manager and its slot set to null.
void ZDQFLException_Create(RValue* out, const char* message, const char* longMessage, const char* script, int line,
                           char** stackLines, int stackLineCount);
// The stack lines of the running compiled code, innermost first ("name" or "name (line n)"), each a
// memory-manager block; returns the count. The caller frees the array with QF_FREE.
int Exception_CollectStackLines(char*** lines);
// The `throw` of compiled code: raises the native exception carrying a copy of the value.
[[noreturn]] void Exception_Raise(const RValue& value);
// Raises value as a script exception: handed to a byte-code handler when one exists, otherwise
// thrown natively (an exception struct) or reported as "Unable to find a handler for exception".
void Exception_Throw(const RValue& value);
void Exception_FindHandler();
bool Exception_AnyHandler();
void Exception_ThrowReferenceError(const char* message);
// True when the value is a struct whose class name is "ZDQFLException".
bool Exception_IsExceptionStruct(const RValue& value);


// Intrinsics and the built-in (built-in signature).
void F_TryHook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TryUnhook(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Throw(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishCatch(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishFinally(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ExceptionUnhandledHandler(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
