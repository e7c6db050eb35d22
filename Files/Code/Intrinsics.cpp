// The intrinsic table and the test built-ins. The rows' order is fixed: byte code resolves them by
// name, and the ids that follow from the order are stable between runs of one data file.
#include "Files/Code/Intrinsics.h"

#include "Files/Code/Console.h"
#include "Files/Code/Constructor.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Variable/InstanceLinks.h"
#include "Files/Variable/Variable.h"

namespace {
void Intrinsics_Object(RValue& result, ZDObjectBase* object) {
    result.Release();
    result.InitObject(object);
}
} // namespace

void F_This(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    Intrinsics_Object(result, self ? Instance_AsObject(self) : nullptr);
}
void F_Other(RValue& result, CInstance*, CInstance* other, int, RValue*) {
    Intrinsics_Object(result, other ? Instance_AsObject(other) : nullptr);
}
void F_Global(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Intrinsics_Object(result, g_GlobalObject);
}
// The global scope is the global object in this runner.
void F_GlobalScope(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Intrinsics_Object(result, g_GlobalObject);
}
void F_Null(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.Release();
    result.InitNull();
}
void F_NullObject(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Intrinsics_Object(result, nullptr);
}

// The text goes out as it is: it is never a format.
void F_TestPrint(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_DebugConsole->Output("%s", Arg_GetString(args, 0));
}
void F_TestFail(RValue&, CInstance*, CInstance*, int, RValue* args) {
    Error_ReportText(Arg_GetString(args, 0));
}

// The literal and `new` rows declare no count: they take any number of arguments.
void Intrinsics_Register() {
    Function_Add("@@NewQFLObject@@", F_NewQFLObject, 0, true);
    Function_Add("@@NewQFLArray@@", F_NewQFLArray, 0, true);
    Function_Add("@@This@@", F_This, 0, true);
    Function_Add("@@Global@@", F_Global, 0, true);
    Function_Add("@@try_hook@@", F_TryHook, 2, true);
    Function_Add("@@try_unhook@@", F_TryUnhook, 0, true);
    Function_Add("@@throw@@", F_Throw, 1, true);
    Function_Add("@@finish_catch@@", F_FinishCatch, 0, true);
    Function_Add("@@finish_finally@@", F_FinishFinally, 0, true);
    Function_Add("$PRINT", F_TestPrint, 1, true);
    Function_Add("$FAIL", F_TestFail, 1, true);
    Function_Add("$ERROR", F_TestFail, 1, true);
    Function_Add("ERROR", F_TestFail, 1, true);
    Function_Add("testFailed", F_TestFail, 1, true);
    Function_Add("@@typeof@@", F_TypeOf, 1, true);
    Function_Add("@@new@@", F_New, 1, true);
    Function_Add("@@delete@@", F_Delete, 1, true);
    Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, true);
    Function_Add("@@instanceof@@", F_InstanceOf, 2, true);
    Function_Add("@@Null@@", F_Null, 0, true);
    Function_Add("@@NullObject@@", F_NullObject, 0, true);
    Function_Add("@@Other@@", F_Other, 0, true);
    Function_Add("@@GetInstance@@", F_GetInstance, 1, true);
    Function_Add("@@GlobalScope@@", F_GlobalScope, 0, true);
    Function_Add("@@NewObject@@", F_NewObject, 0, true);
    Function_Add("@@NewProperty@@", F_NewProperty, 0, true);
    Function_Add("@@CopyStatic@@", F_CopyStatic, 1, true);
    Function_Add("@@SetStatic@@", F_SetStatic, 1, true);
}
