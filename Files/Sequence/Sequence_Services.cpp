// The collected objects of the sequences subsystem: sequences, animation curves and keyframe
// stores register with the collector as they are made.
#include "Files/Sequence/Sequence_Services.h"

CSequence::CSequence() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_SEQUENCE;
    RegisterWithCollector();
}
CAnimCurve::CAnimCurve() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_ANIMCURVE;
    RegisterWithCollector();
}
IKeyframeStore::IKeyframeStore() : ZDObjectBase(0, VALUE_UNSET) {
    m_objectKind = OBJECT_KIND_KEYFRAME_STORE;
    RegisterWithCollector();
}
