// Timelines: moments in steps with an action each, the table of timeline assets (the data file's
// TMLN chunk and those made at run time), their built-ins and the timeline pass.
#pragma once

#include <cstdint>
#include <vector>

class CEvent;

class CTimeLine {
public:
    virtual ~CTimeLine();
    void Clear();
    int FindMoment(int time) const;
    void InsertMomentScript(int time, int script);
    void SetMomentScript(int time, int script);
    void RemoveMoment(int time);
    // The first moment at or after t (the count past the last); 0 without moments.
    int FindMomentAtOrAfter(double t) const;
    // The last moment at or before t; -1 without moments or before the first.
    int FindMomentBefore(double t) const;
    int GetMomentCount() const { return static_cast<int>(times_.size()); }
    int GetMomentTime(int i) const { return (i >= 0 && i < GetMomentCount()) ? times_[i] : 0; }
    // A moment's action: an event from the data file, or a script id (-1 for an event).
    CEvent* GetMomentEvent(int i) const;
    int GetMomentScript(int i) const;
    // Appends a moment of the data file (kept in ascending time).
    void AddLoadedMoment(int time, CEvent* event);

private:
    struct Slot {
        CEvent* event = nullptr;
        int script = -1;
    };
    std::vector<Slot> slots_;
    std::vector<int> times_;
};

void TimeLine_InitTable();
bool TimeLine_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
int TimeLine_PrepareAll();
bool TimeLine_Prepare();
int TimeLine_Add();
bool TimeLine_Delete(int index);
CTimeLine* TimeLine_Get(int index);
bool TimeLine_Exists(int index);
const char* TimeLine_GetName(int index);
int TimeLine_Count();
int TimeLine_CountExisting();
int TimeLine_FindByName(const char* name);
void TimeLine_ListIds(std::vector<int>& out);
void TimeLine_FreeAll();
void TimeLine_FreeAll2();

void Event_TimelinePass();
void TimeLine_RegisterFunctions();
