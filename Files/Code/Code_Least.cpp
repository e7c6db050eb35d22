// Least bodies of what the script runtime core calls in layers above it that are not built yet
// (see Platform/Least.h): the collector's
// ownership of instances and the JSON encoder of one value.
#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"

#include "Platform/Least.h"

QF_LEAST bool GC_ManagesInstances() {
    return true;
}
