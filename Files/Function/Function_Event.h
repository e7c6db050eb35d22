// The event built-ins: event_inherited, event_perform, event_perform_async, event_perform_object,
// event_user, and the
// entries through which other code runs an instance's events.
#pragma once

struct RValue;
class CInstance;

void F_EventInherited(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Hands a map over as an asynchronous event of the subtype, delivered on the next frame.
void F_EventPerformAsync(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_EventUser(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

bool Instance_PerformEvent(CInstance* instance, CInstance* other, int type, int subtype);
void Instance_PerformInherited(CInstance* instance, CInstance* other);

// Registers the five event built-ins (in the order of the miscellaneous registrar).
void Function_Event_Register();
