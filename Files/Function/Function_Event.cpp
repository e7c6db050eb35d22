#include "Files/Function/Function_Event.h"

#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Object/Object_Class.h"

bool Instance_PerformEvent(CInstance* instance, CInstance* other, int type, int subtype) {
    return Event_Perform(instance, other, type, subtype);
}

void Instance_PerformInherited(CInstance* instance, CInstance* other) {
    CObject* current = Object_Find(Event_CurrentObject);
    if (!current) {
        Error_Report("Attempt to dispatch event on non-instance object");
        return;
    }
    PerformEvent(instance, other, current->parentIndex, Event_CurrentType, Event_CurrentSubtype, false);
}

void F_EventInherited(RValue& result, CInstance* self, CInstance* other, int, RValue*) {
    result.InitUndefined();
    Instance_PerformInherited(self, other);
}

void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const int type = Arg_GetInt32(args, 0);
    const int subtype = Arg_GetInt32(args, 1);
    result.InitBool(Event_Perform(self, other, type, subtype));
}

void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    const int object = Arg_GetInt32(args, 0);
    const int type = Arg_GetInt32(args, 1);
    const int subtype = Arg_GetInt32(args, 2);
    result.InitBool(PerformEvent(self, other, object, type, subtype, false));
}

void F_EventPerformAsync(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitUndefined();
    const int subtype = Arg_GetInt32(args, 0);
    const int map = Arg_GetInt32(args, 1);
    AsyncEvent_Post(map, subtype);
}

void F_EventUser(RValue& result, CInstance* self, CInstance* other, int, RValue* args) {
    result.InitUndefined();
    Instance_PerformUserEvent(self, other, Arg_GetInt32(args, 0));
}

void Function_Event_Register() {
    Function_Add("event_inherited", &F_EventInherited, 0, false);
    Function_Add("event_perform", &F_EventPerform, 2, false);
    Function_Add("event_perform_async", &F_EventPerformAsync, 2, false);
    Function_Add("event_user", &F_EventUser, 1, false);
    Function_Add("event_perform_object", &F_EventPerformObject, 3, false);
}
