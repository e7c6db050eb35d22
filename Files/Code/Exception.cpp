// Script exceptions: the exception struct that runtime errors become, the native exception that
// compiled code throws and catches, the pending state of byte-code handlers and the
// unhandled-exception handler.
//
// Byte code keeps its try records on its frames (the interpreter's half); the handler search
// looks there first and otherwise ends in the native exception or the report.
#include "Files/Code/Exception.h"

#include "Files/Code/JSObject.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/StackTrace.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>

// Shared between the throwing functions and the intrinsics below. Exception_Throw fills in value
// and sets pending, F_FinishCatch clears pending, and F_FinishFinally tests it to decide whether
// the search for a handler has to go on.
PendingExceptionState PendingException = {};
// Built by a lambda so that it reads as undefined from the start; the first call of
// F_ExceptionUnhandledHandler hands that undefined back as the previous handler.
RValue g_UnhandledExceptionHandler = [] {
    RValue v;
    v.InitUndefined();
    return v;
}();

ZDQFLException::ZDQFLException(const RValue& carried) {
    value.CopyInit(carried);
}
// The runtime may copy an exception object while throwing it. Each copy takes its own reference
// here, which balances the Release in each destructor.
ZDQFLException::ZDQFLException(const ZDQFLException& other) {
    value.CopyInit(other.value);
}
ZDQFLException::~ZDQFLException() {
    value.Release();
}

namespace {
// A null text is stored as an empty string, so the member is still made. The caller keeps the
// object rooted, and the local value is released once the member is set.
void Exception_SetString(ZDObjectBase* object, const char* name, const char* text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text ? text : "");
    object->SetMemberValue(name, &v, 0);
    v.Release();
}

// Each exception struct gets a prototype object of its own. The toString added here is what lets
// the struct be turned into text like any other struct.
ZDObjectBase* Exception_NewPrototype() {
    ZDObjectBase* prototype = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    prototype->m_pClassName = "[[ZDQFLException]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_getOwnProperty = Object_GetOwnPropertyDefault;
    Prototype_AddToString(prototype, Struct_DefaultToString);
    return prototype;
}

} // namespace

// The struct is built under a local root, and the push and the pop must stay balanced on the way
// through. It goes into out only when all members are set, so a caller does not see it half made.
void ZDQFLException_Create(RValue* out, const char* message, const char* longMessage, const char* script, int line,
                           char** stackLines, int stackLineCount) {
    ZDObjectBase* exception = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    exception->m_pClassName = "ZDQFLException";
    Object_SetDefaultHooks(exception);
    // The struct stays on the local-root stack while its members are made.
    GC_PushLocalRoot(exception);
    exception->SetPrototype(Exception_NewPrototype());
    Exception_SetString(exception, "message", message);
    Exception_SetString(exception, "longMessage", longMessage);
    Exception_SetString(exception, "script", script);
    RValue number;
    number.InitNumber(line);
    exception->SetMemberValue("line", &number, 0);
    RValue stack;
    // The array value is put together by hand: the payload is cleared first, then the kind and the
    // new array are set. The reference held by this local is given back after the struct has the
    // member.
    stack.InitUnset();
    stack.v64 = 0;
    stack.kind = VALUE_ARRAY;
    stack.pArray = Array_Create();
    // Runs from the last index down: with three lines, index 2 is written first and 1 and 0 then
    // fall inside the length which that write gave. A null line becomes an empty string, so the
    // positions still match the stack.
    for (int i = stackLineCount - 1; i >= 0; --i) {
        RValue text;
        text.InitUndefined();
        text.SetString(stackLines[i] ? stackLines[i] : "");
        Array_WriteElement(stack, text, exception, i);
        text.Release();
        QF_FREE(stackLines[i]);
        stackLines[i] = nullptr;
    }
    exception->SetMemberValue("stacktrace", &stack, 0);
    stack.Release();
    GC_PopLocalRoots(1);
    out->InitObject(exception);
}

// Walks the record list twice, once to size the array and once to fill it, so the list must not
// change in between. When 0 is returned, *lines is null.
int Exception_CollectStackLines(char*** lines) {
    int count = 0;
    for (StackTraceRecord* r = g_StackTraceHead; r; r = r->next) ++count;
    *lines = count ? static_cast<char**>(QF_ALLOC(sizeof(char*) * static_cast<unsigned>(count))) : nullptr;
    if (!*lines) return 0; // none, or refused (reported): the exception carries no stack lines
    int i = 0;
    for (StackTraceRecord* r = g_StackTraceHead; r; r = r->next, ++i) {
        const char* name = r->name ? r->name : "";
        char buffer[1024];
        if (r->line < 0)
            std::snprintf(buffer, sizeof buffer, "%s", name);
        else
            std::snprintf(buffer, sizeof buffer, "%s (line %d)", name, r->line);
        (*lines)[i] = MemoryManager_StrDup(buffer);
    }
    return count;
}

// The class name is compared by its text and not by its address. The kind is tested before pObject
// is read, because the payload of other kinds is not an object pointer.
bool Exception_IsExceptionStruct(const RValue& value) {
    return value.Kind() == VALUE_OBJECT && value.pObject && value.pObject->m_pClassName &&
           std::strcmp(value.pObject->m_pClassName, "ZDQFLException") == 0;
}

void Exception_Raise(const RValue& value) {
    throw ZDQFLException(value);
}

// The value must be stored before the search starts, since Exception_FindHandler reads it from
// PendingException and takes no argument. The two error marks are cleared so that those of an
// access abandoned by this throw do not outlive it.
void Exception_Throw(const RValue& value) {
    PendingException.value = value;
    PendingException.pending = true;
    g_VariableUnknownObject = false;
    g_ArrayIndexError.set = false;
    Exception_FindHandler();
}

// Ends in one of three ways: it returns because byte code has a handler, it throws natively for an
// exception struct, or it reports any other value as text. Callers must therefore be ready for it
// to return or to leave by a C++ exception.
void Exception_FindHandler() {
    if (VM_FindHandler()) return;
    PendingException.unwinding = false;
    PendingException.handlerContext = nullptr;
    const RValue& value = PendingException.value;
    // An exception struct goes on as a native exception, so that a catch in compiled code further
    // out can still take it. Other values go on to the text report.
    if (Exception_IsExceptionStruct(value)) throw ZDQFLException(value);
    TextBuffer text = {};
    RValue converted;
    converted.InitUnset();
    if (JS_ToString(&converted, value) == 0 && converted.Kind() == VALUE_STRING)
        text.Append(converted.pString ? converted.pString->TextOrEmpty() : "");
    else
        // A value with no string form (an error struct has no prototype, so no toString) is still
        // reported, by its value text: returning here would let the error go unseen.
        Value_ToScriptText(text, value);
    converted.Release();
    if (!text.data) return;
    RValue callstack;
    callstack.InitUnset();
    // An object may bring its own call stack, as the errors of Exception_ThrowReferenceError do
    // with their "callstack" member. It goes after the exception's text, so it is the first part
    // lost when the message is cut.
    if (value.Kind() == VALUE_OBJECT && ValueHook_GetMember(value.pObject, "callstack", callstack)) {
        TextBuffer stackText = {};
        Value_ToScriptText(stackText, callstack);
        callstack.Release();
        char message[ERROR_MESSAGE_SIZE];
        std::snprintf(message, sizeof message, "Unable to find a handler for exception %s\n%s\n", text.data,
                      stackText.data ? stackText.data : "");
        // Both buffers are freed before the report. On the main thread of a loaded game a report
        // can itself leave by an exception, and a free placed after it would be skipped.
        stackText.Free();
        text.Free();
        Error_ReportText(message);
        return;
    }
    char message[ERROR_MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "Unable to find a handler for exception %s\n", text.data);
    text.Free();
    Error_ReportText(message);
}

bool Exception_AnyHandler() {
    return VM_AnyHandler();
}

// Makes an error struct, not an exception struct: its class name is "Error", so an unhandled one
// ends in the text report of Exception_FindHandler and not in the native throw.
void Exception_ThrowReferenceError(const char* message) {
    RValue value;
    StructPrototype_Init(&value);
    ZDObjectBase* error = value.pObject;
    GC_PushLocalRoot(error);
    error->SetPrototype(nullptr);
    error->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    error->m_pClassName = "Error";
    Exception_SetString(error, "message", message);
    Exception_SetString(error, "name", "ReferenceError");
    Exception_SetString(error, "callstack", "");
    // Its first internal slot: a plain object whose constructor is the error itself.
    RValue holder;
    StructPrototype_Init(&holder);
    // This closes a ring: the error's slot refers to the holder, and the holder's constructor
    // refers to the error.
    holder.pObject->SetMemberValue("constructor", &value, 0);
    error->SetSlotObject(0, holder.pObject, 6);
    holder.Release();
    // The root is popped before the throw, because Exception_Throw can leave by a native exception
    // and the pop would then be skipped.
    GC_PopLocalRoots(1);
    Exception_Throw(value);
}

// A missing argument is passed on as -1.
void F_TryHook(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    VM_TryHook(argc > 0 ? Arg_GetInt32(args, 0) : -1, argc > 1 ? Arg_GetInt32(args, 1) : -1);
}
void F_TryUnhook(RValue&, CInstance*, CInstance*, int, RValue*) {
    VM_TryUnhook();
}

void F_Throw(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    // No local copy: the search leaves by an exception, which would skip its release.
    RValue undefined;
    // A throw without an argument raises undefined. This local holds nothing counted, so it may be
    // abandoned when the search leaves by an exception.
    undefined.InitUndefined();
    Exception_Throw(argc > 0 ? args[0] : undefined);
}

// Marks the exception as dealt with, so that an F_FinishFinally that follows returns at once. The
// value itself stays stored.
void F_FinishCatch(RValue&, CInstance*, CInstance*, int, RValue*) {
    PendingException.pending = false;
    PendingException.handlerContext = nullptr;
}

// An exception still pending here was not caught, so the search resumes now that the finally code
// has run. The result is set only when the search returns and does not throw.
void F_FinishFinally(RValue& result, CInstance*, CInstance*, int, RValue*) {
    if (!PendingException.pending) return;
    Exception_FindHandler();
    result = PendingException.value;
}

// Replaces the stored handler and returns the one before it. A number or reference is taken as a
// function id and turned into a method value, undefined clears the handler without a report, and
// any other kind is checked for being callable after it has been stored.
void F_ExceptionUnhandledHandler(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue argument;
    argument.InitUndefined();
    if (argc > 0) argument = args[0];
    int invalidIndex = 0;
    bool invalid = false, checkCallable = false;
    const std::uint32_t kind = argument.Kind();
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF) {
        // A reference keeps its index in the low 32 bits: a payload of 0x0000000500000007 gives 7.
        const int index = kind == VALUE_REF ? static_cast<std::int32_t>(argument.v64) : argument.ToInt32();
        if (Function_IsValidId(index)) {
            // The method value is what is kept (and pinned), never the bare number.
            RValue method;
            method.InitUndefined();
            Method_FromFunctionId(index, &method);
            argument = method;
            method.Release();
        } else {
            invalid = true;
            invalidIndex = index;
        }
    } else if (kind != VALUE_UNDEFINED) {
        checkCallable = true;
    }
    // The argument is stored even when it is reported, so the report comes last.
    if (g_UnhandledExceptionHandler.Kind() == VALUE_OBJECT) GC_UnpinObject(g_UnhandledExceptionHandler.pObject);
    // The old handler was unpinned just before, so setting the same object again leaves it pinned
    // once and not twice.
    if (argument.Kind() == VALUE_OBJECT) GC_PinObject(argument.pObject);
    // The old handler has to be copied out before the next line overwrites it.
    result = g_UnhandledExceptionHandler;
    g_UnhandledExceptionHandler = argument;
    // Released ahead of the reports, since a report can leave by an exception. The callable test
    // below therefore reads the stored handler.
    argument.Release();
    if (invalid) Error_Report("attempting to call invalid function with script index %d", invalidIndex);
    if (checkCallable && !JS_IsCallable(g_UnhandledExceptionHandler)) Error_Report("argument needs to be callable");
}
