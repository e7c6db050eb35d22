#include "Files/Run/Event_Passes.h"

#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Error.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdlib>
#include <optional>

int g_AsyncLoadId = -1;

namespace {

// Every pass reads the counter and advances it; instances made after the read are skipped.
std::int64_t Pass_Begin() {
    return g_EventPassCounter++;
}

using ProfilerMark = ProfilerScope;

// An object's event series for one pass, begun at its first Perform: most passes over most
// objects run no handler (an alarm that is not due, an instance inside the room), and beginning a
// series looks up the object's event and its code, which an idle frame would otherwise do for
// every listed object of every alarm. Until the first Perform no handler of the object has run,
// so the series begins in the same state as one begun before the walk.
class PassSeries {
public:
    PassSeries(int objectIndex, int type, int subtype) : m_objectIndex(objectIndex), m_type(type), m_subtype(subtype) {}
    void Perform(CInstance* self) {
        if (!m_series) m_series.emplace(m_objectIndex, m_type, m_subtype);
        m_series->Perform(self);
    }

private:
    int m_objectIndex, m_type, m_subtype;
    std::optional<EventSeries> m_series;
};

// Calls fn(instance, series) for every instance of every object listed for (type, subtype) that
// passes the skip rule of counter value v, with the object's event series for (type, subtype).
// The next node is read before the handler runs.
template <typename Fn> void Pass_ForListed(int type, int subtype, std::int64_t v, std::uint32_t extraMask, Fn&& fn) {
    if (subtype < 0 || subtype >= kObjectListSubtypes) return;
    const ObjectListCell& cell = g_ObjectLists[type][subtype];
    for (int k = 0; k < cell.count; ++k) {
        const int objectIndex = cell.objects[k];
        CObject* object = Object_Find(objectIndex);
        if (!object) continue;
        PassSeries series(objectIndex, type, subtype);
        CObjectInstanceNode* next = nullptr;
        for (CObjectInstanceNode* n = object->ownInstances.first; n; n = next) {
            next = n->next;
            CInstance* i = n->instance;
            if (!i || Instance_PassSkips(i, v, extraMask)) continue;
            fn(i, series);
        }
    }
}

bool Inst_HasSpriteOrMask(const CInstance* i) {
    return Sprite_Exists(i->sprite_index) || Sprite_Exists(i->mask_index);
}

void Inst_FreshBox(CInstance* i) {
    if (i->m_instanceFlags & kInstanceBBoxDirty) Instance_RefreshBBox(i);
}

struct Vec2 {
    float x, y;
};

// A view's quadrilateral in room space and its integer box, from its camera's inverse
// view-projection (clip-space corners mapped back into the room). A view without a camera has
// the box (0, 0, 0, 0) and no quadrilateral.
struct ViewShape {
    bool hasCamera = false;
    Vec2 q[4];
    Vec2 e[4];
    float left = 0, top = 0, right = 0, bottom = 0;
};

ViewShape View_Shape(const CView& view) {
    ViewShape s{};
    CCamera* camera = g_CameraManager.GetCamera(view.cameraId);
    if (!camera) return s;
    if (camera->IsViewDirty()) camera->Update();
    const float* m = camera->inverseViewProjection;
    const Vec2 r0{m[0], m[1]}, r1{m[4], m[5]}, r3{m[12], m[13]};
    s.hasCamera = true;
    s.q[0] = {r1.x - r0.x + r3.x, r1.y - r0.y + r3.y};
    s.q[1] = {r1.x + r0.x + r3.x, r1.y + r0.y + r3.y};
    s.q[2] = {r0.x - r1.x + r3.x, r0.y - r1.y + r3.y};
    s.q[3] = {-r0.x - r1.x + r3.x, -r0.y - r1.y + r3.y};
    for (int k = 0; k < 4; ++k) s.e[k] = {s.q[(k + 1) % 4].x - s.q[k].x, s.q[(k + 1) % 4].y - s.q[k].y};
    float l = s.q[0].x, r = s.q[0].x, t = s.q[0].y, b = s.q[0].y;
    for (const Vec2& p : s.q) {
        l = std::fmin(l, p.x), r = std::fmax(r, p.x), t = std::fmin(t, p.y), b = std::fmax(b, p.y);
    }
    s.left = std::trunc(l), s.right = std::trunc(r), s.top = std::trunc(t), s.bottom = std::trunc(b);
    return s;
}

// Negative inside the quadrilateral for all four edges.
float Side(const ViewShape& s, int k, Vec2 p) {
    return (p.y - s.q[k].y) * s.e[k].x - (p.x - s.q[k].x) * s.e[k].y;
}

bool BoxBeyond(const CInstance* i, const ViewShape& s) {
    return i->bbox_right < s.left || i->bbox_left > s.right || i->bbox_bottom < s.top || i->bbox_top > s.bottom;
}

// Queued script callbacks.
struct AsyncCallbackNode {
    AsyncCallbackNode* next;
    RValue method;
    RValue argument;
};
AsyncCallbackNode* s_callbackHead = nullptr;
AsyncCallbackNode* s_callbackTail = nullptr;

HTTP_REQ_CONTEXT* s_requestHead = nullptr;

// Restores async_load and destroys the event's map on every way out of one delivery.
struct AsyncLoadGuard {
    std::uint32_t generation = 0;
    int id = -1;
    void Take() {
        id = g_AsyncLoadId;
        generation = DsMap_Generation(id);
    }
    ~AsyncLoadGuard() {
        // Only the map that was made for this event: a handler that destroyed it and made a
        // new one under the same index keeps the new one.
        if (id >= 0 && DsMap_Exists(id) && DsMap_Generation(id) == generation) DestroyDsMap(id, false);
        g_AsyncLoadId = -1;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------

void Event_AlarmPass() {
    ProfilerMark mark(kProfileSection, 8);
    const std::int64_t v = Pass_Begin();
    for (int a = 0; a < kAlarmCount; ++a)
        Pass_ForListed(EVENT_ALARM, a, v, 0, [a](CInstance* i, PassSeries& series) {
            if (i->alarm[a] >= 0) --i->alarm[a];
            if (i->alarm[a] == 0) series.Perform(i);
        });
}

void Event_StepPass(int subtype) {
    ProfilerMark mark(kProfileSection, 4);
    const std::int64_t v = Pass_Begin();
    if (subtype < 0 || subtype >= kObjectListSubtypes) return;
    const ObjectListCell& cell = g_ObjectLists[EVENT_STEP][subtype];
    for (int k = 0; k < cell.count; ++k) Event_PerformListed(cell.objects[k], EVENT_STEP, subtype, v);
}

void Event_OutsidePass() {
    CRoom* room = Run_Room;
    if (!room) return;
    ProfilerMark mark(kProfileSection, 10);
    const float w = static_cast<float>(room->width), h = static_cast<float>(room->height);
    // A. Outside Room, once each time the instance leaves.
    {
        const std::int64_t v = Pass_Begin();
        Pass_ForListed(EVENT_OTHER, kOtherOutsideRoom, v, 0, [&](CInstance* i, PassSeries&) {
            bool outside;
            if (Inst_HasSpriteOrMask(i)) {
                Inst_FreshBox(i);
                outside = i->bbox_right < 0 || i->bbox_left > w || i->bbox_bottom < 0 || i->bbox_top > h;
            } else {
                outside = i->x < 0 || i->x > w || i->y < 0 || i->y > h;
            }
            if (outside && !(i->m_instanceFlags & kInstanceWasOutside))
                Event_Perform(i, i, EVENT_OTHER, kOtherOutsideRoom);
            if (outside)
                i->m_instanceFlags |= kInstanceWasOutside;
            else
                i->m_instanceFlags &= ~kInstanceWasOutside;
        });
    }
    // B. Intersect Boundary, every pass while it holds.
    {
        const std::int64_t v = Pass_Begin();
        Pass_ForListed(EVENT_OTHER, kOtherIntersectBoundary, v, kInstanceExempt, [&](CInstance* i, PassSeries&) {
            bool fires;
            if (Inst_HasSpriteOrMask(i)) {
                Inst_FreshBox(i);
                fires = i->bbox_left < 0 || i->bbox_right > w || i->bbox_top < 0 || i->bbox_bottom > h;
            } else {
                fires = i->x < 0 || i->x > w || i->y < 0 || i->y > h;
            }
            if (fires) Event_Perform(i, i, EVENT_OTHER, kOtherIntersectBoundary);
        });
    }
    if (!room->viewsEnabled) return;
    // C. Outside View j: the views are one part, with one pass stamp.
    const std::int64_t viewPass = Pass_Begin();
    for (int j = 0; j < 8; ++j) {
        if (!room->views[j] || !room->views[j]->visible) continue;
        const ViewShape s = View_Shape(*room->views[j]);
        const std::int64_t v = viewPass;
        Pass_ForListed(EVENT_OTHER, 40 + j, v, kInstanceExempt, [&](CInstance* i, PassSeries&) {
            bool outside = false;
            if (Inst_HasSpriteOrMask(i)) {
                Inst_FreshBox(i);
                outside = BoxBeyond(i, s);
                if (!outside && s.hasCamera) {
                    const Vec2 corners[4] = {{i->bbox_left, i->bbox_top},
                                             {i->bbox_right, i->bbox_top},
                                             {i->bbox_right, i->bbox_bottom},
                                             {i->bbox_left, i->bbox_bottom}};
                    for (int k = 0; k < 4 && !outside; ++k) {
                        bool all = true;
                        for (const Vec2& c : corners) all = all && Side(s, k, c) >= 0;
                        outside = all;
                    }
                }
            } else {
                const Vec2 p{i->x, i->y};
                outside = p.x < s.left || p.x > s.right || p.y < s.top || p.y > s.bottom;
                for (int k = 0; k < 4 && !outside && s.hasCamera; ++k) outside = Side(s, k, p) >= 0;
            }
            if (outside) Event_Perform(i, i, EVENT_OTHER, 40 + j);
        });
    }
    // D. Boundary View j: the box straddles an edge of the view (one pass stamp for the views).
    const std::int64_t boundaryPass = Pass_Begin();
    for (int j = 0; j < 8; ++j) {
        if (!room->views[j] || !room->views[j]->visible) continue;
        const ViewShape s = View_Shape(*room->views[j]);
        const std::int64_t v = boundaryPass;
        Pass_ForListed(EVENT_OTHER, 50 + j, v, kInstanceExempt, [&](CInstance* i, PassSeries&) {
            if (!Inst_HasSpriteOrMask(i)) return;
            Inst_FreshBox(i);
            if (BoxBeyond(i, s)) return;
            if (!s.hasCamera) {
                // Fires unless the box lies strictly inside the view's box.
                const bool inside = s.right > i->bbox_right && s.left < i->bbox_left && s.bottom > i->bbox_bottom &&
                                    s.top < i->bbox_top;
                if (!inside) Event_Perform(i, i, EVENT_OTHER, 50 + j);
                return;
            }
            const Vec2 corners[4] = {{i->bbox_left, i->bbox_top},
                                     {i->bbox_right, i->bbox_top},
                                     {i->bbox_right, i->bbox_bottom},
                                     {i->bbox_left, i->bbox_bottom}};
            bool anyPositive = false;
            for (int k = 0; k < 4; ++k) {
                bool anyNegative = false;
                for (const Vec2& c : corners) {
                    const float sv = Side(s, k, c);
                    anyNegative = anyNegative || sv < 0;
                    anyPositive = anyPositive || sv > 0;
                }
                if (!anyNegative) return;
            }
            if (anyPositive) Event_Perform(i, i, EVENT_OTHER, 50 + j);
        });
    }
}

void Event_AsyncDispatch(int subtype) {
    const bool dispatched = (subtype >= 60 && subtype <= 64) || (subtype >= 66 && subtype <= 75) || subtype == 80;
    if (!dispatched) return;
    Sequences_FireRoomEvents(Run_Room, EVENT_OTHER, subtype);
    const std::int64_t v = Pass_Begin();
    Pass_ForListed(EVENT_OTHER, subtype, v, 0, [subtype](CInstance* i, PassSeries&) {
        // A script error that escapes a handler is reported like any event's, so that the lock,
        // the map and the record of the delivery are given back on the way out.
        try {
            Event_PerformObject(i, i, i->m_objectIndex, EVENT_OTHER, subtype);
        } catch (const ZDQFLException& e) {
            Exception_ReportUnhandled(e.Value());
        }
    });
}

// ---------------------------------------------------------------------------------------------

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT() = default;
HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    if (url) QF_FREE(url);
}

std::recursive_mutex& Http_Mutex() {
    // Made once, before any worker can ask for it (a function-local static is thread-safe).
    static std::recursive_mutex mutex;
    return mutex;
}

void Http_AddRequest(HTTP_REQ_CONTEXT* request) {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    request->next = s_requestHead;
    s_requestHead = request;
}

void Http_AppendRequest(HTTP_REQ_CONTEXT* request) {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    request->id = Http_NextRequestId();
    request->next = nullptr;
    HTTP_REQ_CONTEXT** at = &s_requestHead;
    while (*at) at = &(*at)->next;
    *at = request;
}

HTTP_REQ_CONTEXT* Http_FirstRequest() {
    return s_requestHead;
}

void Http_SetFirstRequest(HTTP_REQ_CONTEXT* request) {
    s_requestHead = request;
}

void Http_FreeAllRequests() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    while (s_requestHead) {
        HTTP_REQ_CONTEXT* r = s_requestHead;
        s_requestHead = r->next;
        delete r;
    }
}

void Async_QueueCallback(const RValue& method, const RValue& argument) {
    auto* node = new AsyncCallbackNode{nullptr, method, argument};
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    if (s_callbackTail)
        s_callbackTail->next = node;
    else
        s_callbackHead = node;
    s_callbackTail = node;
}

int Async_QueuedCallbackCount() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    int n = 0;
    for (AsyncCallbackNode* c = s_callbackHead; c; c = c->next) ++n;
    return n;
}

namespace {
// The request lock is held while the list is read or changed, never while a callback or an event
// runs: a thread that posts its event while it holds a lock of its own (a loader) takes this lock
// second, and a handler that waited for that thread's lock while this one was held would be the
// other order. Records are unlinked and deleted on the main thread only, so a record stays valid
// between two looks at the list; other threads only link new ones.
HTTP_REQ_CONTEXT* FirstRecord() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    return s_requestHead;
}
HTTP_REQ_CONTEXT* NextRecord(const HTTP_REQ_CONTEXT* r) {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    return r->next;
}
void Unlink(HTTP_REQ_CONTEXT* r) {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    // Found from the head again: records may have been linked before it since it was reached.
    HTTP_REQ_CONTEXT** at = &s_requestHead;
    while (*at && *at != r) at = &(*at)->next;
    if (*at) *at = r->next;
    r->next = nullptr;
}
AsyncCallbackNode* TakeCallback() {
    std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
    AsyncCallbackNode* node = s_callbackHead;
    if (!node) return nullptr;
    s_callbackHead = node->next;
    if (!s_callbackHead) s_callbackTail = nullptr;
    return node;
}
} // namespace

void Event_AsyncPass() {
    // The debug views' button presses of the last frame.
    DBG_RunPendingCalls();
    // 1. Finished request threads reaped
    Http_ReapThreads();
    // 2. Queued callbacks delivered, each taken off the queue under the request lock and run without it
    while (AsyncCallbackNode* node = TakeCallback()) {
        struct NodeGuard {
            AsyncCallbackNode* n;
            ~NodeGuard() {
                n->method.Release();
                n->argument.Release();
                delete n;
            }
        } guard{node};
        RValue result;
        result.InitUndefined();
        RValue* argv[1] = {&node->argument};
        auto* global = reinterpret_cast<CInstance*>(Global_Object());
        Method_Call(global, global, result, 1, node->method, argv);
        result.Release();
    }
    // 3. Finished requests raise their asynchronous events
    HTTP_REQ_CONTEXT* r = FirstRecord();
    while (r) {
        // a.
        if (r->perPass) r->perPass(r);
        const int state = r->state;
        if (state == kHttpStateInTransfer && r->complete) {
            // b. Progress: the record stays, and reports again next pass.
            AsyncLoadGuard guard;
            g_AsyncLoadId = -1;
            g_AsyncLoadId = CreateDsMap(5, "id", double(r->id), (const char*)nullptr, "status", 1.0,
                                        (const char*)nullptr, "url", 0.0, r->url ? r->url : "", "contentLength",
                                        double(r->contentLength.load()), (const char*)nullptr, "sizeDownloaded",
                                        double(r->bytesReceived.load()), (const char*)nullptr);
            guard.Take();
            Event_AsyncDispatch(62);
            r = NextRecord(r);
        } else if (state == kHttpStateFinished) {
            // c. Finished: unlinked, reported, deleted; the walk starts again.
            Unlink(r);
            struct RecordGuard {
                HTTP_REQ_CONTEXT* rec;
                ~RecordGuard() {
                    if (rec->cleanup) rec->cleanup(rec);
                    delete rec;
                }
            } recordGuard{r};
            {
                AsyncLoadGuard guard;
                g_AsyncLoadId = -1;
                if (r->complete) {
                    const int subtype = r->complete(r, r->userData, &g_AsyncLoadId);
                    guard.Take();
                    if (subtype >= 60) Event_AsyncDispatch(subtype);
                }
            }
            r = FirstRecord();
            // The record guard runs here, before the walk goes on.
            continue;
        } else {
            r = NextRecord(r);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Posting a ready-made map as an asynchronous event: a finished record whose completion hands
// the map over.

namespace {
struct PostedEvent final : HTTP_REQ_CONTEXT {
    int map = -1;
    int subtype = 0;
};
int PostedEvent_Complete(HTTP_REQ_CONTEXT* request, void*, int* asyncLoadId) {
    auto* p = static_cast<PostedEvent*>(request);
    *asyncLoadId = p->map;
    return p->subtype;
}
} // namespace

bool Variable_GetAsyncLoad(CInstance*, int, RValue* out) {
    out->InitRef(REFTYPE_DS_MAP, g_AsyncLoadId);
    return true;
}

void AsyncEvent_Post(int mapIndex, int eventNumber) {
    auto* p = new PostedEvent;
    p->map = mapIndex;
    p->subtype = eventNumber;
    p->complete = &PostedEvent_Complete;
    p->state = kHttpStateFinished;
    Http_AppendRequest(p);
}
