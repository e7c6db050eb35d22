// The common base of every collected object of the sequences subsystem, and the change stamps
// through which a cache (a curve channel's samples, a track's polylines) learns cheaply whether
// anything below it changed since it was built.
#pragma once

#include "Files/Code/ZDObjectBase.h"

#include <cstdint>

// The process-wide change generation: 1 at start. Taking one answers the current value and then
// advances the counter; stamps compare as signed 32-bit numbers.
std::int32_t SequenceChangeGeneration_Current();
std::int32_t SequenceChangeGeneration_Take();

class CSequenceBaseClass : public ZDObjectBase {
public:
    // Registers the object with the collector and stamps it with a new generation; the object
    // kind stays 0 until the subclass sets its own.
    CSequenceBaseClass();
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;

    // Raises the change stamp to the newest stamp among the objects this one contains.
    virtual void RefreshStamp() {}
    // Whether the object, or anything RefreshStamp looks at, changed after the stamp; the contents
    // are looked at no more than once per generation.
    bool ChangedSince(std::int32_t stamp);
    void MarkChanged() { changeStamp = SequenceChangeGeneration_Take(); }
    // The stamp becomes the given one when that is newer.
    void RaiseStamp(std::int32_t stamp) {
        if (stamp > changeStamp) changeStamp = stamp;
    }

    std::int32_t changeStamp;
    std::int32_t checkedGeneration;
};

// Marks a child for the collector when it is not null.
void SequenceObject_QueueMark(ZDObjectBase* child, ZDObjectBase* parent);
