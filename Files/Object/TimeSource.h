// Time sources: a tree of timers under three roots (global and internal count real time, the game
// root the frames' delta times) whose configurable sources run a callback when their period is
// up, and the sources of call_later that remove themselves.
#pragma once

#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstdint>
#include <vector>

// Declares a tree of timers whose nodes hold raw pointers to their children, together with free
// functions that reach a node by its integer id. Time enters a plain node through Advance, which
// only adds microseconds to pending. CConfigurableTimeSource overrides Advance, FindFiring,
// MarkDestroyed and Start, so the same calls act differently further down the tree. It also points
// back at its parent and at a proxy object that holds its callback and arguments for the
// collector. CSelfDestructingTimeSource replaces nothing but Fire.
enum TimeSourceKind : std::int32_t {
    kTimeSourcePlainRoot = 0,
    kTimeSourceStatefulRoot = 1,
    kTimeSourceConfigurable = 2,
    kTimeSourceSelfDestructing = 3,
};
enum TimeSourceState : std::int32_t {
    kTimeSourceInitial = 0,
    kTimeSourceActive = 1,
    kTimeSourcePaused = 2,
    kTimeSourceStopped = 3,
};
// Plain integers that number the roots, separate from TimeSourceKind: 1 is the game root here but
// the stateful root kind there, so the two must not be mixed.
constexpr int kTimeSourceGlobal = 0, kTimeSourceGame = 1, kTimeSourceInternal = 2;

class CConfigurableTimeSource;
class CSelfDestructingTimeSource;

// Keeps a source's callback and its copy of the arguments reachable for the collector while the
// source exists (pinned), and marks them.
class TSCallback_GCProxy final : public ZDObjectBase {
public:
    TSCallback_GCProxy();
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    RValue callback;
    RValue arguments;
};

class CTimeSource {
public:
    CTimeSource(std::int32_t kind, std::int32_t id);
    // Virtual because nodes are held as CTimeSource pointers; deleting a configurable source
    // through one must still run its own destructor.
    virtual ~CTimeSource();
    // Copying is ruled out because children and parents refer to nodes by address: a copy would
    // list the same children while no parent lists the copy.
    CTimeSource(const CTimeSource&) = delete;
    CTimeSource& operator=(const CTimeSource&) = delete;
    virtual void RemoveChild(CTimeSource* child);
    // The base answers with itself, so a walk up the tree has to stop when a node is its own
    // parent, not on null. Configurable sources answer with their stored parent instead.
    virtual CTimeSource* GetParent() { return this; }
    // Nothing fires from here; the time just adds up. Calls with 16000 and 17000 leave 33000 in
    // pending when it started at 0.
    virtual void Advance(std::int64_t micros) { pending += micros; }
    virtual CTimeSource* FindFiring();
    virtual void MarkDestroyed(bool propagate);

    void PropagateElapsed();
    void ProcessDue();
    void EraseChild(CTimeSource* child);
    CTimeSource* FindById(std::int32_t id);
    void SetStateRecursive(std::int32_t state);
    void Pause();
    void Resume();
    void Stop();
    CConfigurableTimeSource* AddChild(double period, std::int32_t units, const RValue& callback, const RValue* args,
                                      std::int64_t repetitions, std::int32_t expiry, bool* configured);
    // Takes a loop flag where AddChild takes arguments, a repetition count and an expiry.
    CSelfDestructingTimeSource* AddSelfDestructingChild(double period, std::int32_t units, const RValue& callback,
                                                        bool loop, bool* configured);

    std::int64_t pending = 0;
    std::vector<CTimeSource*> children;
    std::int32_t kind;
    std::int32_t id;
};

class CStatefulTimeSource : public CTimeSource {
public:
    using CTimeSource::CTimeSource;
    virtual void Start();
    // The constructors are inherited unchanged, so a new stateful source begins in the initial
    // state whatever kind it is given.
    std::int32_t state = kTimeSourceInitial;
};

class CConfigurableTimeSource : public CStatefulTimeSource {
public:
    // The kind is a parameter so that the self-destructing subclass can pass its own value through
    // the same constructor.
    CConfigurableTimeSource(CTimeSource* parent, std::int32_t kind);
    ~CConfigurableTimeSource() override;
    void RemoveChild(CTimeSource* child) override { EraseChild(child); }
    CTimeSource* GetParent() override { return parent; }
    void Advance(std::int64_t micros) override;
    CTimeSource* FindFiring() override;
    void MarkDestroyed(bool propagate) override;
    void Start() override;
    virtual void Fire();
    // Checks and stores a configuration; false (reported) leaves the source as it was.
    bool Configure(double period, std::int32_t units, const RValue& callback, const RValue* args,
                   std::int64_t repetitions, std::int32_t expiry);
    void Reset();
    double PeriodInUnits() const;
    double TimeRemainingInUnits() const;

    std::int64_t elapsed = 0;
    std::int64_t period = 1;
    bool destroyMark = false;
    // Unlike the other fields here it has no default, so the constructor must set it before
    // GetParent can be used.
    CTimeSource* parent;
    TSCallback_GCProxy* proxy = nullptr;
    std::int32_t units = 0;
    std::int64_t repetitions = 1;
    std::int64_t repetitionsRemaining = 0;
    std::int64_t repetitionsCompleted = 0;
    std::int32_t expiry = 1;
    bool inCallback = false;
};

class CSelfDestructingTimeSource final : public CConfigurableTimeSource {
public:
    // Explicit, so that a bare CTimeSource pointer does not silently turn into a new timer where
    // one is expected.
    explicit CSelfDestructingTimeSource(CTimeSource* parent)
        : CConfigurableTimeSource(parent, kTimeSourceSelfDestructing) {}
    void Fire() override;
};

extern std::int32_t TimeSource_NextId;

void TimeSource_Init();
void TimeSource_UpdateAll();
void TimeSource_AdvanceRoots(std::int64_t micros);
void TimeSource_DestroyInternalRoot();
void TimeSource_Shutdown();
void TimeSource_FreeTable();
int TimeSource_Count();
bool TimeSource_Exists(std::int32_t id);
CTimeSource* TimeSource_Find(std::int32_t id);
CTimeSource* TimeSource_Root(int which);

// The manager operations behind the built-ins; refusals are debug console lines.
std::int32_t TimeSource_Create(std::int32_t parent, double period, std::int32_t units, const RValue& callback,
                               const RValue* args, std::int64_t repetitions, std::int32_t expiry);
std::int32_t TimeSource_CallLater(double period, std::int32_t units, const RValue& callback, bool loop);
void TimeSource_CallCancel(std::int32_t id);
void TimeSource_Destroy(std::int32_t id);
void TimeSource_DestroyTree(std::int32_t id);
void TimeSource_Start(std::int32_t id);
void TimeSource_Pause(std::int32_t id);
void TimeSource_Resume(std::int32_t id);
void TimeSource_Stop(std::int32_t id);
void TimeSource_Reset(std::int32_t id);
void TimeSource_Reconfigure(std::int32_t id, double period, std::int32_t units, const RValue& callback,
                            const RValue* args, std::int64_t repetitions, std::int32_t expiry);

void TimeSource_Register();
