// Gesture recognition: the touch tracks of the touching devices, the gesture objects that follow
// them frame by frame (unclassified, tap, double tap, drag, pinch, rotate), the settings with
// their built-ins, and the queue of gesture events with their data maps.
//
// Sections: settings and units; tracks; events, targets and maps; single-finger gestures;
// two-finger gestures; the frame step; built-ins.
#include "Files/IO/IO_Gesture.h"

#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Zandor_Functions.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/IO_EventWalk.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// ---- Settings and units.

constexpr float kGesDegrees = 0.017453292f, kGesToDegrees = 57.295776f;
constexpr float kGesPi = 3.14159265f;
// One slot stays free to tell a full ring from an empty one, so a track keeps at most 63 samples,
// about one second at 60 steps a second. This also bounds how far back Gesture_DetectRotate can
// look.
constexpr int kGesRing = 64;

// Times are in microseconds, distances in inches, the flick speed in inches per second and angles
// in degrees. The gestures read these at each step, so a changed setting also applies to gestures
// already running.
struct GestureSettings {
    std::int64_t dragTime = 160000;
    float dragDistance = 0.1f;
    float flickSpeed = 2.0f;
    std::int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;
    float pinchAngleAway = 45.0f;
    // How far from exactly opposite two moving fingers may head and still pinch. None of the
    // built-ins below sets it, so it stays at 45 degrees.
    float pinchOppositionAngle = 45.0f;
    std::int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;
    bool tapCount = true;
};
GestureSettings s_gesSettings;

// The lower limit of 1 keeps the conversions to inches from dividing by zero.
float Ges_DpiX() {
    return static_cast<float>(std::max(1, Platform_GetDpiX()));
}
float Ges_DpiY() {
    return static_cast<float>(std::max(1, Platform_GetDpiY()));
}
// Scales each axis by its own DPI before taking the length. At 96 DPI on both axes a move of (48,
// 0) pixels is 0.5 inches. CGestureDrag passes pixels per second and so gets inches per second.
float Gesture_DistanceInches(float dx, float dy) {
    const float x = dx / Ges_DpiX(), y = dy / Ges_DpiY();
    return std::sqrt(x * x + y * y);
}
bool Ges_Touches(int device) {
    return IO_ButtonDown(1, device);
}

// ---- Tracks.

struct TouchSample {
    std::int64_t time = 0;
    std::int32_t rawX = 0, rawY = 0;
    float x = 0, y = 0; // inches
};

struct TouchTrack {
    int device = 0;
    int id = 0;
    TouchSample start;
    TouchSample ring[kGesRing];
    // head is the next slot to write and tail the oldest sample; when they are equal the ring is
    // empty.
    int head = 0, tail = 0;
    bool released = false;

    void AddSample(std::int64_t now, int rawX, int rawY) {
        ring[head] = {now, rawX, rawY, rawX / Ges_DpiX(), rawY / Ges_DpiY()};
        head = (head + 1) % kGesRing;
        // A write that catches up with tail drops the oldest sample: with tail at 0, filling slot
        // 63 moves head to 0 and tail to 1.
        if (head == tail) tail = (tail + 1) % kGesRing;
    }
    bool Empty() const { return head == tail; }
    // Adding the ring size first keeps the index from going negative: with head at 0 the newest is
    // slot 63. The result has no meaning for an empty track, so test Empty before using it.
    int NewestIndex() const { return (head + kGesRing - 1) % kGesRing; }
    const TouchSample* Newest() const { return Empty() ? nullptr : &ring[NewestIndex()]; }
    // The sample before index i, or -1 at the oldest.
    int Older(int i) const { return i == tail ? -1 : (i + kGesRing - 1) % kGesRing; }
};

std::vector<std::unique_ptr<TouchTrack>> s_gesTracks;
int s_gesNextTrackId = 0;

// Gives null once the track is gone, which Ges_TrackPoint reports as an ended point. Keep the id
// and not the pointer, because TouchTrack_UpdateAll erases tracks.
TouchTrack* Ges_FindTrack(int id) {
    for (auto& t : s_gesTracks)
        if (t->id == id) return t.get();
    return nullptr;
}

// Must run before the gestures update, so that they read this step's sample. A released track
// stays listed for the rest of the step in which it ended, which lets a two-finger gesture see the
// release with the last position, and is dropped at the start of the next step.
void TouchTrack_UpdateAll(std::int64_t now) {
    s_gesTracks.erase(std::remove_if(s_gesTracks.begin(), s_gesTracks.end(),
                                     [](const std::unique_ptr<TouchTrack>& t) { return t->released; }),
                      s_gesTracks.end());
    for (auto& t : s_gesTracks) {
        if (Ges_Touches(t->device))
            t->AddSample(now, Input_GetDeviceRawX(t->device), Input_GetDeviceRawY(t->device));
        else
            t->released = true;
    }
    for (int d = 0; d < kIODeviceCount; ++d) {
        if (!Ges_Touches(d)) continue;
        bool has = false;
        for (auto& t : s_gesTracks) has = has || t->device == d;
        if (has) continue;
        auto t = std::make_unique<TouchTrack>();
        t->device = d;
        t->id = s_gesNextTrackId++;
        t->AddSample(now, Input_GetDeviceRawX(d), Input_GetDeviceRawY(d));
        // Kept apart from the ring because a long touch overwrites its first sample there;
        // Gesture_DetectPinch measures each finger's travel from this one.
        t->start = *t->Newest();
        s_gesTracks.push_back(std::move(t));
    }
}

// ---- Events, targets and maps.

struct GestureEvent {
    int kind;
    // Owned by the event until Gesture_FreeEvents destroys it; -1 stands for no map.
    int map;
    std::vector<std::int32_t> targets;
};
std::vector<GestureEvent> s_gesEvents;

// Stores a copy of the targets, so a gesture can go on changing its own list: CGestureDrag adds
// flick targets after the drag end event has taken its copy.
void Ges_Queue(int kind, int map, const std::vector<std::int32_t>& targets) {
    s_gesEvents.push_back({kind, map, targets});
}

// Destroys the maps along with the list. Gesture_Process calls it at the start of a step and not
// after the dispatch, so the maps of one step's events last until the next step.
void Gesture_FreeEvents() {
    for (const GestureEvent& e : s_gesEvents)
        if (e.map != -1) DestroyDsMap(e.map, true);
    s_gesEvents.clear();
}

// Collects the ids of the listed instances that lie under the window point. Without addOnly the
// list is cleared first; with it, ids already present are passed over, so calls for several
// subtypes build a union. Ids are stored because an instance may be gone when the event is raised.
void Gesture_CollectTargets(int type, int subtype, int wx, int wy, std::vector<std::int32_t>& list, bool addOnly) {
    if (!addOnly) list.clear();
    const std::size_t before = list.size();
    int rx = 0, ry = 0;
    Window_ToRoomCoords(wx, wy, &rx, &ry, true);
    const std::int64_t stamp = g_EventPassCounter++;
    IO_ForListed(type, subtype, stamp, [&](CInstance* i) {
        float px, py;
        IO_InstancePoint(i, wx, wy, float(rx), float(ry), &px, &py);
        if (!i->CollidePoint(px, py, true)) return;
        // Searches just the entries from before this call. The iterators are taken anew for each
        // instance because push_back can move the elements.
        if (addOnly && std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(before), i->id) !=
                           list.begin() + static_cast<std::ptrdiff_t>(before))
            return;
        list.push_back(i->id);
    });
}

// Each event goes first to its targets and then, under the global subtype, to the listed instances
// wherever they are. Both read the same data map.
void Gesture_DispatchEvents() {
    for (const GestureEvent& e : s_gesEvents) {
        const std::int64_t stamp = g_EventPassCounter++;
        g_EventDataMap = e.map;
        for (std::int32_t id : e.targets) {
            if (id < 0) continue;
            CInstance* i = Instance_FindById(id);
            // An earlier handler may have destroyed the target, hence the lookup by id. The event
            // test is needed because a gesture's list joins the targets of several kinds: an
            // instance with a drag end event alone must not be sent the dragging event.
            if (!i || !i->m_pObject || IO_PassSkips(i, stamp) ||
                !Object_HasEvent(i->m_pObject, kGestureEventType, e.kind))
                continue;
            Event_Perform(i, i, kGestureEventType, e.kind);
        }
        const int global = kGestureGlobalOffset + e.kind;
        IO_ForListed(kGestureEventType, global, stamp,
                     [&](CInstance* i) { Event_Perform(i, i, kGestureEventType, global); });
        g_EventDataMap = -1;
    }
}

// Room coordinates of a window point through the gesture's view, or the visible views.
void Ges_ToRoom(int view, float wx, float wy, int* rx, int* ry) {
    // A gesture with a view stays in that view's coordinates even when the finger crosses into
    // another one. Fractions, as in the midpoint of two fingers, are cut off.
    if (view >= 0)
        View_WindowToRoom(view, int(wx), int(wy), rx, ry, true);
    else
        Window_ToRoomCoords(int(wx), int(wy), rx, ry, true);
}

// Creates its map on construction and has no destructor, so the map outlives this helper. The id
// must end up in a queued event, or nothing here destroys the map.
struct GesMap {
    int id = CreateDsMap(0);
    void Add(const char* key, double v) const { DsMap_TryAddReal(id, key, v); }
};

// ---- The gesture classes.

int s_gesNextId = 0;

class CGesture {
public:
    virtual ~CGesture() = default;
    virtual void Update(std::int64_t now) = 0;
    virtual bool UsesTouch(int device) const = 0;
    virtual bool UsesTrack(int trackId) const = 0;
    virtual int TouchCount() const = 0;

    int id = s_gesNextId++;
    // 0 unclassified, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotate. Ges_PairTaken compares it
    // with the number of the detector.
    int kind = 0;
    std::vector<std::int32_t> targets;
    // 0 until the first Update has acted, -1 when finished: Gesture_Process then removes the
    // gesture once the step's events have run.
    int state = 0;
    std::int64_t startTime = 0, lastUpdate = 0;
};

// Held through pointers so that a gesture keeps its address when its own Update adds another one
// and the vector grows.
std::vector<std::unique_ptr<CGesture>> s_gesLive;

// A gesture added during the walk in Gesture_Process gets its first Update in the same step; one
// added after the walk gets it in the next.
template <typename T> T* Ges_Add(std::int64_t now) {
    auto g = std::make_unique<T>();
    g->startTime = g->lastUpdate = now;
    T* raw = g.get();
    s_gesLive.push_back(std::move(g));
    return raw;
}

class CSingleFingerGesture : public CGesture {
public:
    bool UsesTouch(int d) const override { return d == device; }
    // Single-finger gestures go by device, so they never block Ges_PairTaken: a pinch can start
    // while its fingers are also dragging.
    bool UsesTrack(int) const override { return false; }
    int TouchCount() const override { return 1; }

    // Moves the current position to the previous one and reads the device. Once the finger is up
    // it returns at once, so the last held step's positions and deltas remain, and CGestureDrag
    // works out the flick from them.
    void Track() {
        if (!Ges_Touches(device)) return;
        prevX = curX, prevY = curY;
        curX = Input_GetDeviceRawX(device), curY = Input_GetDeviceRawY(device);
        deltaX = curX - prevX, deltaY = curY - prevY;
        if (view == -1) view = Window_FindViewAt(curX, curY);
    }
    // (cx, cy) is the current point and (px, py) the one to take differences from, in window
    // pixels. Room differences are taken after both points are converted: in a view showing 320
    // room units over 640 pixels, a move of 10 pixels gives rawdiffX 10 and diffX 5.
    int BuildEventMap(int cx, int cy, int px, int py) const {
        GesMap m;
        int rcx, rcy, rpx, rpy, rsx, rsy;
        Ges_ToRoom(view, float(cx), float(cy), &rcx, &rcy);
        Ges_ToRoom(view, float(px), float(py), &rpx, &rpy);
        Ges_ToRoom(view, float(startX), float(startY), &rsx, &rsy);
        const float gcx = Input_WindowToGuiX(float(cx), float(cy)), gcy = Input_WindowToGuiY(float(cx), float(cy));
        const float gpx = Input_WindowToGuiX(float(px), float(py)), gpy = Input_WindowToGuiY(float(px), float(py));
        const float gsx = Input_WindowToGuiX(float(startX), float(startY));
        const float gsy = Input_WindowToGuiY(float(startX), float(startY));
        m.Add("gesture", id), m.Add("touch", device);
        m.Add("posX", rcx), m.Add("posY", rcy);
        m.Add("rawposX", cx), m.Add("rawposY", cy);
        m.Add("guiposX", gcx), m.Add("guiposY", gcy);
        m.Add("diffX", rcx - rpx), m.Add("diffY", rcy - rpy);
        m.Add("rawdiffX", cx - px), m.Add("rawdiffY", cy - py);
        m.Add("guidiffX", gcx - gpx), m.Add("guidiffY", gcy - gpy);
        m.Add("rawstartposX", startX), m.Add("rawstartposY", startY);
        m.Add("guistartposX", gsx), m.Add("guistartposY", gsy);
        m.Add("viewstartposX", rsx), m.Add("viewstartposY", rsy);
        return m.id;
    }
    // Separates a drag from a tap: the gesture is older than dragTime, or the finger moved more
    // than dragDistance between the last two steps. At 96 DPI and the default 0.1 inch, 10 pixels
    // in one step (0.104) pass and 9 (0.094) do not; slower movement is left to the time limit.
    bool HeldTooLong(std::int64_t now) const {
        return now - startTime > s_gesSettings.dragTime ||
               Gesture_DistanceInches(float(deltaX), float(deltaY)) > s_gesSettings.dragDistance;
    }
    // A new gesture of this device at the given position (current and start).
    template <typename T> T* Spawn(std::int64_t now, int x, int y) const {
        // startTime becomes now, so the time limits count from the change of gesture and not from
        // the first touch.
        T* g = Ges_Add<T>(now);
        g->device = device;
        g->curX = g->startX = x;
        g->curY = g->startY = y;
        return g;
    }
    // A tap event at (cx, cy) with the tap count; targets collected there.
    void QueueTap(int count, int cx, int cy, int px, int py) {
        // Collected afresh for each tap, since a later tap of a series may land on other
        // instances.
        Gesture_CollectTargets(kGestureEventType, kGestureTap, cx, cy, targets, false);
        const int map = BuildEventMap(cx, cy, px, py);
        DsMap_TryAddReal(map, "tapcount", count);
        Ges_Queue(kGestureTap, map, targets);
    }

    int device = 0;
    int view = -1;
    int curX = 0, curY = 0, prevX = 0, prevY = 0, startX = 0, startY = 0;
    int deltaX = 0, deltaY = 0;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() { kind = 3; }
    void Update(std::int64_t now) override {
        Track();
        if (state == 0) {
            // The first kind clears the list and the others add to it, giving the instances under
            // the start point for any of the four. The list is then kept, so an instance goes on
            // receiving the drag after the finger has left it.
            for (int k : {kGestureDragStart, kGestureDragging, kGestureDragEnd, kGestureFlick})
                Gesture_CollectTargets(kGestureEventType, k, startX, startY, targets, k != kGestureDragStart);
            Ges_Queue(kGestureDragStart, BuildEventMap(startX, startY, startX, startY), targets);
            state = 1;
            return;
        }
        if (Ges_Touches(device)) {
            if (curX != prevX || curY != prevY)
                Ges_Queue(kGestureDragging, BuildEventMap(curX, curY, prevX, prevY), targets);
            return;
        }
        // Pixels per second, from the last held step's movement and the time since the previous
        // update. 5 pixels over 20 ms is about 250, at 96 DPI 2.6 inches per second, and so a
        // flick by the default of 2. A finger that rested in its last held step gives 0, and so do
        // equal times, which would otherwise divide by zero.
        const double seconds = double(now - lastUpdate) / 1000000.0;
        const int vx = seconds != 0 ? int((curX - prevX) / seconds) : 0;
        const int vy = seconds != 0 ? int((curY - prevY) / seconds) : 0;
        const bool flick = Gesture_DistanceInches(float(vx), float(vy)) > s_gesSettings.flickSpeed;
        const int endMap = BuildEventMap(curX, curY, prevX, prevY);
        DsMap_TryAddReal(endMap, "isflick", flick ? 1 : 0);
        Ges_Queue(kGestureDragEnd, endMap, targets);
        if (flick) {
            // Adds the instances under the release point to those found under the start point, so
            // a flick reaches both.
            Gesture_CollectTargets(kGestureEventType, kGestureFlick, curX, curY, targets, true);
            Ges_Queue(kGestureFlick, BuildEventMap(curX, curY, prevX, prevY), targets);
        }
        state = -1;
    }
};

// Takes over when a touch has been lifted early. It goes on owning the device while no finger is
// down, so the next touch comes here instead of starting an unclassified gesture.
class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() { kind = 1; }
    void Update(std::int64_t now) override;
    int tapCount = 0;
};

class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap() { kind = 2; }
    void Update(std::int64_t now) override {
        Track();
        if (!Ges_Touches(device)) {
            Gesture_CollectTargets(kGestureEventType, kGestureDoubleTap, curX, curY, targets, false);
            Ges_Queue(kGestureDoubleTap, BuildEventMap(curX, curY, prevX, prevY), targets);
            state = -1;
            return;
        }
        // A second touch held too long is no double tap. With tap counting off, the first tap has
        // not been reported yet, so it is queued here and the hold becomes a drag. With counting
        // on, the CGestureTap that spawned this gesture starts the drag itself, and a second one
        // here would double its events.
        if (!HeldTooLong(now)) return;
        state = -1;
        if (!s_gesSettings.tapCount) {
            Spawn<CGestureDrag>(now, startX, startY);
            QueueTap(1, startX, startY, prevX, prevY);
        }
    }
};

// With tap counting off, a tap is held back until no second touch can make it a double tap. With
// it on, each tap is reported at once with its number, and the gesture lives on through the
// series.
void CGestureTap::Update(std::int64_t now) {
    Track();
    const bool touches = Ges_Touches(device);
    if (!s_gesSettings.tapCount) {
        if (now - startTime > s_gesSettings.doubleTapTime) {
            QueueTap(1, curX, curY, prevX, prevY);
            state = -1;
        } else if (touches) {
            // Close to the first touch, the tap turns into a double tap and stays unreported for
            // now. Farther away it counts as a single tap; the new touch then has no owner, and
            // Gesture_Process gives it an unclassified gesture later in the same step.
            if (Gesture_DistanceInches(float(curX - startX), float(curY - startY)) < s_gesSettings.doubleTapDistance)
                Spawn<CGestureDoubleTap>(now, curX, curY);
            else
                QueueTap(1, curX, curY, prevX, prevY);
            state = -1;
        }
        return;
    }
    // State 0 reports the first tap, 1 waits for another touch and 2 for its release. Three quick
    // taps give tapcount 1, 2 and 3, with one double tap event at the second release.
    switch (state) {
        case 0:
            tapCount = 1;
            QueueTap(1, curX, curY, prevX, prevY);
            startTime = now;
            state = 1;
            break;
        case 1:
            if (now - startTime > s_gesSettings.doubleTapTime) {
                state = -1;
            } else if (touches) {
                // Measured from where the first touch of the series went down, so the taps cannot
                // drift away little by little.
                if (Gesture_DistanceInches(float(curX - startX), float(curY - startY)) <
                    s_gesSettings.doubleTapDistance) {
                    state = 2;
                    startTime = now;
                    // Just the second touch of a series starts a double tap; without the test the
                    // third would raise another.
                    if (tapCount == 1) Spawn<CGestureDoubleTap>(now, curX, curY);
                } else {
                    state = -1;
                }
            }
            break;
        case 2:
            if (touches) {
                if (HeldTooLong(now)) {
                    Spawn<CGestureDrag>(now, startX, startY);
                    state = -1;
                }
            } else {
                ++tapCount;
                QueueTap(tapCount, curX, curY, prevX, prevY);
                startTime = now;
                state = 1;
            }
            break;
        default:
            break;
    }
}

// Holds a new touch until it shows what it is: lifted early it becomes a tap, held or moved fast a
// drag. It raises no events itself.
class CGestureUnknown : public CSingleFingerGesture {
public:
    void Update(std::int64_t now) override {
        Track();
        if (Ges_Touches(device)) {
            if (!HeldTooLong(now)) return;
            Spawn<CGestureDrag>(now, startX, startY);
        } else {
            CGestureTap* tap = Spawn<CGestureTap>(now, curX, curY);
            // Spawn set the start to the release point. The touch-down point is put back because
            // the double tap distance is measured from it and the event map reports it.
            tap->startX = startX, tap->startY = startY;
        }
        state = -1;
    }
};

// ---- Two-finger gestures.

struct GesPoint {
    float x = 0, y = 0;   // raw window pixels
    float ix = 0, iy = 0; // inches
    // True by default, so a track that no longer exists counts as a lifted finger.
    bool ended = true;
    bool moved = false; // the newest sample differs from the one before it
    int device = -1;
};

GesPoint Ges_TrackPoint(int trackId) {
    GesPoint p;
    const TouchTrack* t = Ges_FindTrack(trackId);
    if (!t) return p;
    p.device = t->device;
    p.ended = t->released;
    if (const TouchSample* s = t->Newest()) {
        p.x = float(s->rawX), p.y = float(s->rawY), p.ix = s->x, p.iy = s->y;
        const int older = t->Older(t->NewestIndex());
        if (older >= 0) p.moved = t->ring[older].rawX != s->rawX || t->ring[older].rawY != s->rawY;
    }
    return p;
}

// The angle of an inch vector, 0 .. 2 pi from straight down the y axis; false for a zero vector.
bool Ges_Angle(float vx, float vy, float* out) {
    const float len = std::sqrt(vx * vx + vy * vy);
    if (len == 0.0f) return false;
    // Rounding can put the quotient just past 1, where acos has no result. acos covers half the
    // circle and the sign of vx picks the half: (1, 0) gives pi / 2 and (-1, 0) gives 3 pi / 2.
    float a = std::acos(std::clamp(vy / len, -1.0f, 1.0f));
    if (vx < 0) a = 2 * kGesPi - a;
    *out = a;
    return true;
}
// Takes the short way between two angles: from 350 to 10 degrees the difference is -340, which
// becomes 20. One turn is enough, since angles from 0 to 2 pi differ by no more than 2 pi.
float Ges_Wrap(float d) {
    if (d > kGesPi) d -= 2 * kGesPi;
    if (d < -kGesPi) d += 2 * kGesPi;
    return d;
}

class CGestureTwoFinger : public CGesture {
public:
    // Keeps both devices owned, so no unclassified gesture starts on either finger while the pair
    // is followed.
    bool UsesTouch(int d) const override {
        const TouchTrack* a = Ges_FindTrack(track1);
        const TouchTrack* b = Ges_FindTrack(track2);
        return (a && a->device == d) || (b && b->device == d);
    }
    bool UsesTrack(int t) const override { return t == track1 || t == track2; }
    int TouchCount() const override { return 2; }

    // The 23 keys: ids, both touches, then the centre point with its two values.
    int BuildMap(const GesPoint& p1, const GesPoint& p2, const char* const names[8], float cx, float cy, double v1,
                 double v2) const {
        GesMap m;
        m.Add("gesture", id), m.Add("touch1", p1.device), m.Add("touch2", p2.device);
        const GesPoint* ps[2] = {&p1, &p2};
        static const char* const kKeys[2][6] = {{"posX1", "posY1", "rawposX1", "rawposY1", "guiposX1", "guiposY1"},
                                                {"posX2", "posY2", "rawposX2", "rawposY2", "guiposX2", "guiposY2"}};
        for (int k = 0; k < 2; ++k) {
            int rx, ry;
            Ges_ToRoom(view, ps[k]->x, ps[k]->y, &rx, &ry);
            m.Add(kKeys[k][0], rx), m.Add(kKeys[k][1], ry);
            m.Add(kKeys[k][2], ps[k]->x), m.Add(kKeys[k][3], ps[k]->y);
            m.Add(kKeys[k][4], Input_WindowToGuiX(ps[k]->x, ps[k]->y));
            m.Add(kKeys[k][5], Input_WindowToGuiY(ps[k]->x, ps[k]->y));
        }
        int rx, ry;
        Ges_ToRoom(view, cx, cy, &rx, &ry);
        // names holds the centre's keys in the order room, window, GUI, then the keys of v1 and
        // v2. The two key tables below depend on this order.
        m.Add(names[0], rx), m.Add(names[1], ry), m.Add(names[2], cx), m.Add(names[3], cy);
        m.Add(names[4], Input_WindowToGuiX(cx, cy)), m.Add(names[5], Input_WindowToGuiY(cx, cy));
        m.Add(names[6], v1), m.Add(names[7], v2);
        return m.id;
    }

    int track1 = -1, track2 = -1;
    int view = -1;
};

const char* const kGesPinchKeys[8] = {"midpointX",    "midpointY",    "rawmidpointX",  "rawmidpointY",
                                      "guimidpointX", "guimidpointY", "relativescale", "absolutescale"};
const char* const kGesRotateKeys[8] = {"pivotX",    "pivotY",    "rawpivotX",     "rawpivotY",
                                       "guipivotX", "guipivotY", "relativeangle", "absoluteangle"};

class CGesturePinch : public CGestureTwoFinger {
public:
    CGesturePinch() { kind = 4; }
    void Update(std::int64_t) override {
        const GesPoint p1 = Ges_TrackPoint(track1), p2 = Ges_TrackPoint(track2);
        const float dist = std::hypot(p2.ix - p1.ix, p2.iy - p1.iy);
        if (state == 0) {
            midX = (p1.x + p2.x) * 0.5f, midY = (p1.y + p2.y) * 0.5f;
            for (int k : {kGesturePinchIn, kGesturePinchOut, kGesturePinchStart, kGesturePinchEnd})
                Gesture_CollectTargets(kGestureEventType, k, int(midX), int(midY), targets, k != kGesturePinchIn);
            startDistance = previousDistance = dist;
            view = Window_FindViewAt(int(midX), int(midY));
            Ges_Queue(kGesturePinchStart, BuildMap(p1, p2, kGesPinchKeys, midX, midY, 1, 1), targets);
            state = 1;
            return;
        }
        if (p1.ended || p2.ended) {
            Ges_Queue(kGesturePinchEnd, BuildMap(p1, p2, kGesPinchKeys, midX, midY, 1, 1), targets);
            state = -1;
            return;
        }
        if (!p1.moved && !p2.moved) return;
        if (!(previousDistance > 0)) return;
        // relative compares with the last reported distance and absolute with the first one. With
        // 1.5 inches at the start, 2 before and 3 now, relative is 1.5 and absolute 2, a pinch
        // out.
        const float relative = dist / previousDistance;
        const float absolute = startDistance > 0 ? dist / startDistance : 1.0f;
        previousDistance = dist;
        // Fingers that move together keep their distance and raise nothing.
        if (relative == 1.0f) return;
        Ges_Queue(relative > 1.0f ? kGesturePinchOut : kGesturePinchIn,
                  BuildMap(p1, p2, kGesPinchKeys, midX, midY, relative, absolute), targets);
    }
    float midX = 0, midY = 0;
    float startDistance = 0, previousDistance = 0;
};

class CGestureRotate : public CGestureTwoFinger {
public:
    CGestureRotate() { kind = 5; }
    void Update(std::int64_t) override {
        const GesPoint p1 = Ges_TrackPoint(track1), p2 = Ges_TrackPoint(track2);
        float angle = 0;
        const bool hasAngle = Ges_Angle(p2.ix - p1.ix, p2.iy - p1.iy, &angle);
        if (state == 0) {
            pivotX = (p1.x + p2.x) * 0.5f, pivotY = (p1.y + p2.y) * 0.5f;
            for (int k : {kGestureRotating, kGestureRotateStart, kGestureRotateEnd})
                Gesture_CollectTargets(kGestureEventType, k, int(pivotX), int(pivotY), targets, k != kGestureRotating);
            if (hasAngle) previousAngle = angle;
            view = Window_FindViewAt(int(pivotX), int(pivotY));
            Ges_Queue(kGestureRotateStart, BuildMap(p1, p2, kGesRotateKeys, pivotX, pivotY, 0, 0), targets);
            state = 1;
            return;
        }
        if (p1.ended || p2.ended) {
            Ges_Queue(kGestureRotateEnd, BuildMap(p1, p2, kGesRotateKeys, pivotX, pivotY, 0, total * kGesToDegrees),
                      targets);
            state = -1;
            return;
        }
        // Two fingers on the same point have no angle; such a step is passed over and the next one
        // compares with the last known angle.
        if (!hasAngle || angle == previousAngle) return;
        const float d = Ges_Wrap(angle - previousAngle);
        // Adding up the wrapped steps lets total go past a full turn or below zero, which a single
        // angle cannot show.
        total += d;
        previousAngle = angle;
        Ges_Queue(kGestureRotating,
                  BuildMap(p1, p2, kGesRotateKeys, pivotX, pivotY, d * kGesToDegrees, total * kGesToDegrees), targets);
    }
    float pivotX = 0, pivotY = 0;
    float previousAngle = 0, total = 0;
};

// Step 1 of both detectors: a pair that a gesture of this kind already carries, or of which one
// track belongs to another two-finger gesture, starts nothing.
bool Ges_PairTaken(const TouchTrack& a, const TouchTrack& b, int kindOfDetector) {
    for (const auto& g : s_gesLive) {
        const bool ua = g->UsesTrack(a.id), ub = g->UsesTrack(b.id);
        if (g->kind == kindOfDetector && ua && ub) return true;
        // A pair carried whole by a gesture of the other kind stays free, so a pinch and a
        // rotation can run on the same two fingers. Sharing one finger is refused: with a pinch on
        // tracks 1 and 2, the pair 2 and 3 starts nothing.
        if (g->TouchCount() > 1 && ua != ub) return true;
    }
    return false;
}

// Visits each pair of held tracks once, with the older track first.
template <typename Fn> void Ges_ForPairs(Fn&& fn) {
    for (std::size_t i = 0; i < s_gesTracks.size(); ++i)
        for (std::size_t j = i + 1; j < s_gesTracks.size(); ++j) {
            TouchTrack& a = *s_gesTracks[i];
            TouchTrack& b = *s_gesTracks[j];
            if (!a.released && !b.released) fn(a, b);
        }
}

// The detectors run after the walk, so the first Update, which collects the targets and queues the
// start event, comes in the next step.
template <typename T> void Ges_StartTwoFinger(std::int64_t now, const TouchTrack& a, const TouchTrack& b) {
    T* g = Ges_Add<T>(now);
    g->track1 = a.id;
    g->track2 = b.id;
}

void Gesture_DetectPinch(std::int64_t now) {
    // The limits are turned into cosines so that the tests below can use dot products: a smaller
    // angle has a larger cosine.
    const float cT = std::cos(s_gesSettings.pinchAngleTowards * kGesDegrees);
    const float cA = std::cos(s_gesSettings.pinchAngleAway * kGesDegrees);
    const float cF = std::cos(s_gesSettings.pinchOppositionAngle * kGesDegrees);
    const float D = s_gesSettings.pinchDistance;
    Ges_ForPairs([&](TouchTrack& t1, TouchTrack& t2) {
        if (Ges_PairTaken(t1, t2, 4)) return;
        const TouchSample* n1 = t1.Newest();
        const TouchSample* n2 = t2.Newest();
        const float d1x = n1 ? n1->x - t1.start.x : 0, d1y = n1 ? n1->y - t1.start.y : 0;
        const float d2x = n2 ? n2->x - t2.start.x : 0, d2y = n2 ? n2->y - t2.start.y : 0;
        const float l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
        // One finger past the distance is enough; the other may rest.
        if (l1 * l1 <= D * D && l2 * l2 <= D * D) return;
        // Unit vector from finger 1 to finger 2 where they are now, or zero when they coincide,
        // which leaves both cosines below at 0.
        float nx = (n2 ? n2->x : 0) - (n1 ? n1->x : 0), ny = (n2 ? n2->y : 0) - (n1 ? n1->y : 0);
        const float nl = std::hypot(nx, ny);
        nx = nl > 0 ? nx / nl : 0, ny = nl > 0 ? ny / nl : 0;
        // The cosine between each finger's travel and the line to the other finger. c2 has its
        // sign turned, so for both of them 1 is straight towards the other and -1 straight away.
        const float c1 = l1 > 0 ? (d1x * nx + d1y * ny) / l1 : 0;
        const float c2 = l2 > 0 ? -(d2x * nx + d2y * ny) / l2 : 0;
        auto along = [&](float c) { return c > cT || c < -cA; };
        // A finger that travelled less than 0.001 inch counts as resting, and the other decides
        // alone. When both travel they must also head opposite ways: (0.2, 0) and (-0.2, 0) give
        // -1, below -0.707 at the default 45 degrees, while two fingers swiping side by side give
        // 1 and start nothing.
        bool start = false;
        if (l1 < 0.001f && l2 >= 0.001f)
            start = along(c2);
        else if (l1 >= 0.001f && l2 < 0.001f)
            start = along(c1);
        else if (l1 >= 0.001f && l2 >= 0.001f)
            start = (d1x * d2x + d1y * d2y) / (l1 * l2) < -cF && (along(c1) || along(c2));
        if (start) Ges_StartTwoFinger<CGesturePinch>(now, t1, t2);
    });
}

// Walks both tracks back from their newest samples and adds up how far the line between the
// fingers turned within the rotate time. Going backwards gives the sum the opposite sign of the
// real turn, which is why its size alone is tested.
void Gesture_DetectRotate(std::int64_t now) {
    const float R = s_gesSettings.rotateAngle * kGesDegrees;
    const std::int64_t W = now - s_gesSettings.rotateTime;
    Ges_ForPairs([&](TouchTrack& t1, TouchTrack& t2) {
        if (Ges_PairTaken(t1, t2, 5) || t1.Empty() || t2.Empty()) return;
        int i1 = t1.NewestIndex(), i2 = t2.NewestIndex();
        bool first = true;
        float previous = 0, total = 0;
        std::int64_t oldest = 0;
        while (i1 >= 0 && i2 >= 0) {
            const TouchSample& p1 = t1.ring[i1];
            const TouchSample& p2 = t2.ring[i2];
            // Set before the exit below, so that leaving through it leaves a time at or before W
            // and the final test knows the whole window was covered.
            oldest = std::min(p1.time, p2.time);
            if (p1.time < W && p2.time < W) break;
            float a = 0;
            if (Ges_Angle(p2.x - p1.x, p2.y - p1.y, &a)) {
                if (first) {
                    first = false;
                } else {
                    const float d = Ges_Wrap(a - previous);
                    // Stops where the sum would change sign. Small wobbles pass: from 3 degrees, a
                    // step of -1 leaves 2 and goes on, while -4 ends the walk.
                    if ((total > 0 && total + d < 0) || (total < 0 && total + d > 0)) break;
                    total += d;
                }
                previous = a;
            }
            // Steps back in the track with the later sample, or in both at equal times, so the two
            // samples stay close in time. Older gives -1 at the end of a track, which ends the
            // loop.
            const bool step1 = p1.time >= p2.time, step2 = p2.time >= p1.time;
            if (step1) i1 = t1.Older(i1);
            if (step2) i2 = t2.Older(i2);
        }
        // The walk ends later than W when either finger came down within the rotate time or the
        // turn reversed in it; no rotation starts then.
        if (oldest <= W && std::fabs(total) > R) Ges_StartTwoFinger<CGestureRotate>(now, t1, t2);
    });
}

// ---- The frame step.

int s_gesCount = -1; // objects with a gesture event; taken at the first step

// An object is counted once for each kind it is listed under; the caller just needs to know
// whether the sum is 0.
int Ges_CountObjects() {
    int n = 0;
    for (int k = 0; k < kGestureKindCount; ++k)
        n += g_ObjectLists[kGestureEventType][k].count +
             g_ObjectLists[kGestureEventType][kGestureGlobalOffset + k].count;
    return n;
}

// ---- Built-ins.

void Ges_SetTime(std::int64_t& field, RValue* a) {
    // Scripts give seconds: 0.25 is stored as 250000 microseconds.
    field = static_cast<std::int64_t>(Arg_GetReal(a, 0) * 1000000.0);
}

// Makes the setter and getter of one setting. SET reads the script's arguments through a, and GET
// must give the value in script units, so times are divided back to seconds.
#define QF_GESTURE_SETTING(NAME, SET, GET)                                                                             \
    void F_Set_##NAME(RValue&, CInstance*, CInstance*, int, RValue* a) {                                               \
        SET;                                                                                                           \
    }                                                                                                                  \
    void F_Get_##NAME(RValue& r, CInstance*, CInstance*, int, RValue*) {                                               \
        r.InitNumber(GET);                                                                                             \
    }
QF_GESTURE_SETTING(DragTime, Ges_SetTime(s_gesSettings.dragTime, a), s_gesSettings.dragTime / 1000000.0)
QF_GESTURE_SETTING(DragDistance, s_gesSettings.dragDistance = Arg_GetFloat(a, 0), double(s_gesSettings.dragDistance))
QF_GESTURE_SETTING(FlickSpeed, s_gesSettings.flickSpeed = Arg_GetFloat(a, 0), double(s_gesSettings.flickSpeed))
QF_GESTURE_SETTING(DoubleTapTime, Ges_SetTime(s_gesSettings.doubleTapTime, a), s_gesSettings.doubleTapTime / 1000000.0)
QF_GESTURE_SETTING(DoubleTapDistance, s_gesSettings.doubleTapDistance = Arg_GetFloat(a, 0),
                   double(s_gesSettings.doubleTapDistance))
QF_GESTURE_SETTING(PinchDistance, s_gesSettings.pinchDistance = Arg_GetFloat(a, 0), double(s_gesSettings.pinchDistance))
QF_GESTURE_SETTING(PinchTowards, s_gesSettings.pinchAngleTowards = Arg_GetFloat(a, 0),
                   double(s_gesSettings.pinchAngleTowards))
QF_GESTURE_SETTING(PinchAway, s_gesSettings.pinchAngleAway = Arg_GetFloat(a, 0), double(s_gesSettings.pinchAngleAway))
QF_GESTURE_SETTING(RotateTime, Ges_SetTime(s_gesSettings.rotateTime, a), s_gesSettings.rotateTime / 1000000.0)
QF_GESTURE_SETTING(RotateAngle, s_gesSettings.rotateAngle = Arg_GetFloat(a, 0), double(s_gesSettings.rotateAngle))
QF_GESTURE_SETTING(TapCount, s_gesSettings.tapCount = Arg_GetBool(a, 0), s_gesSettings.tapCount ? 1 : 0)
#undef QF_GESTURE_SETTING

} // namespace

void Gesture_Process() {
    // Counted once and kept until Gesture_Reset. When no object listens, each step ends here,
    // before any track is recorded.
    if (s_gesCount < 0) s_gesCount = Ges_CountObjects();
    if (s_gesCount == 0) return;
    Gesture_FreeEvents();
    const std::int64_t now = Platform_ScriptMicros();
    TouchTrack_UpdateAll(now);
    // Gestures appended during the walk are updated in it, with the same now.
    std::vector<CGesture*> finished;
    // Walks by index and reads the size each time, because Update can append to the vector and so
    // invalidate its iterators.
    for (std::size_t k = 0; k < s_gesLive.size(); ++k) {
        CGesture* g = s_gesLive[k].get();
        g->Update(now);
        // Set after Update, which needs the previous step's time to work out the flick speed.
        g->lastUpdate = now;
        if (g->state == -1) finished.push_back(g);
    }
    Gesture_DispatchEvents();
    s_gesLive.erase(std::remove_if(s_gesLive.begin(), s_gesLive.end(),
                                   [&](const std::unique_ptr<CGesture>& g) {
                                       return std::find(finished.begin(), finished.end(), g.get()) != finished.end();
                                   }),
                    s_gesLive.end());
    // Comes after the removal, so a finger still down whose gesture has just ended gets a new one
    // in the same step. A tap waiting for its next touch still counts as the owner.
    for (int d = 0; d < kIODeviceCount; ++d) {
        if (!Ges_Touches(d)) continue;
        bool owned = false;
        for (const auto& g : s_gesLive) owned = owned || g->UsesTouch(d);
        if (owned) continue;
        CGestureUnknown* u = Ges_Add<CGestureUnknown>(now);
        u->device = d;
        u->curX = u->startX = Input_GetDeviceRawX(d);
        u->curY = u->startY = Input_GetDeviceRawY(d);
    }
    Gesture_DetectPinch(now);
    Gesture_DetectRotate(now);
}

// Leaves the tracks and settings alone: a finger still down keeps its track and gets a new gesture
// in the next step that runs.
void Gesture_FreeAll() {
    s_gesLive.clear();
    Gesture_FreeEvents();
}

// Also puts the settings back to their defaults and has the objects counted again. The id counters
// run on, so new gestures and tracks do not repeat earlier ids.
void Gesture_Reset() {
    Gesture_FreeAll();
    s_gesTracks.clear();
    s_gesSettings = GestureSettings{};
    s_gesCount = -1;
}

// Gives -1 for a kind out of range, so test the result before using it as an index.
int Gesture_EventSubtype(int kind, bool global) {
    if (kind < 0 || kind >= kGestureKindCount) return -1;
    return global ? kGestureGlobalOffset + kind : kind;
}

void Function_Gesture_Register() {
    struct Row {
        const char* name;
        BuiltinFunction fn;
        int argc;
    };
    // A new setting needs its macro line above and two rows here: the setter with one argument and
    // the getter with none.
    static const Row kRows[] = {
        {"gesture_drag_time", &F_Set_DragTime, 1},
        {"gesture_drag_distance", &F_Set_DragDistance, 1},
        {"gesture_flick_speed", &F_Set_FlickSpeed, 1},
        {"gesture_double_tap_time", &F_Set_DoubleTapTime, 1},
        {"gesture_double_tap_distance", &F_Set_DoubleTapDistance, 1},
        {"gesture_pinch_distance", &F_Set_PinchDistance, 1},
        {"gesture_pinch_angle_towards", &F_Set_PinchTowards, 1},
        {"gesture_pinch_angle_away", &F_Set_PinchAway, 1},
        {"gesture_rotate_time", &F_Set_RotateTime, 1},
        {"gesture_rotate_angle", &F_Set_RotateAngle, 1},
        {"gesture_tap_count", &F_Set_TapCount, 1},
        {"gesture_get_drag_time", &F_Get_DragTime, 0},
        {"gesture_get_drag_distance", &F_Get_DragDistance, 0},
        {"gesture_get_flick_speed", &F_Get_FlickSpeed, 0},
        {"gesture_get_double_tap_time", &F_Get_DoubleTapTime, 0},
        {"gesture_get_double_tap_distance", &F_Get_DoubleTapDistance, 0},
        {"gesture_get_pinch_distance", &F_Get_PinchDistance, 0},
        {"gesture_get_pinch_angle_towards", &F_Get_PinchTowards, 0},
        {"gesture_get_pinch_angle_away", &F_Get_PinchAway, 0},
        {"gesture_get_rotate_time", &F_Get_RotateTime, 0},
        {"gesture_get_rotate_angle", &F_Get_RotateAngle, 0},
        {"gesture_get_tap_count", &F_Get_TapCount, 0},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.fn, r.argc, false);
}
