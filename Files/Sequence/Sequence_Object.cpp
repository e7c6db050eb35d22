// The common base of the sequences subsystem's collected objects and the change generation.
#include "Files/Sequence/Sequence_Object.h"

#include "Files/Code/GarbageCollector.h"

namespace {
// Kept unsigned so that a very long run wraps instead of overflowing a signed counter.
std::uint32_t s_changeGeneration = 1;
} // namespace

std::int32_t SequenceChangeGeneration_Current() {
    return static_cast<std::int32_t>(s_changeGeneration);
}
std::int32_t SequenceChangeGeneration_Take() {
    return static_cast<std::int32_t>(s_changeGeneration++);
}

CSequenceBaseClass::CSequenceBaseClass() : ZDObjectBase(0, VALUE_UNSET) {
    RegisterWithCollector();
    changeStamp = checkedGeneration = SequenceChangeGeneration_Take();
}
void CSequenceBaseClass::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}
void CSequenceBaseClass::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

bool CSequenceBaseClass::ChangedSince(std::int32_t stamp) {
    const std::int32_t now = SequenceChangeGeneration_Current();
    if (checkedGeneration < now) {
        RefreshStamp();
        checkedGeneration = now;
    }
    return stamp < changeStamp;
}

void SequenceObject_QueueMark(ZDObjectBase* child, ZDObjectBase* parent) {
    if (child) GC_QueueMark(child, false, parent);
}
