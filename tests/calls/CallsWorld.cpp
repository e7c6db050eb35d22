// The calling tests' world of objects and instances.
#include "CallsTestSupport.h"

test_world::ObjectWorld g_CallsWorld;
