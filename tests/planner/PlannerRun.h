// Runs the planner (the runner with the planner's compiled code and data file) in a forked child
// process, with its own save area and settings, and a hook that runs at the start of every step.
// The hook sees the planner from inside; what it finds goes to a probe file the test reads after.
#pragma once

#include "app/Planner.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace planner_test {
using qf::V;

struct Probe {
    // Writes one "key=value" line (values with line ends are written escaped as \n).
    void Put(const std::string& key, const std::string& value);
    void Put(const std::string& key, const V& value);
    std::string path;
};

struct Launch {
    std::string saveArea; // XDG_DATA_HOME of the child
    // More variables (TIDEWELL_SERVER ...). "QF_FILE_DIALOG" is the test runner's own: the child
    // installs that script as the file dialog's stand-in instead of setting a variable.
    std::map<std::string, std::string> env;
    // The game ends after this many steps at the latest: far beyond any scenario's waits, which
    // end the game themselves once their conditions hold.
    int maxSteps = 20000;
    // Called at every step with the step number (from 1); returning true ends the game.
    std::function<bool(int step, Probe& probe)> hook;
    std::vector<std::string> args; // more command-line options
    std::string dataFile;          // empty: the planner's own data file
    // Above 0: the scripts' clocks (get_timer, current_time, the dates) start at this moment,
    // in seconds since the epoch, with get_timer at 0, and move only by StepClock.
    std::int64_t clockSeconds = 0;
    // Run in this process around the fork. A child forked while another thread of this process holds
    // an allocator lock would wait on it for ever, so the fixture stops its server's threads here.
    std::function<void()> beforeFork, afterFork;
    // Run in the child once the planner's code is installed, before the runner starts.
    std::function<void()> inChild;
    // Run in this process when the planner asks for them by name (Cue) and waits: what a scenario
    // needs done on this side at a point of its run, such as the server stopped or started again.
    std::map<std::string, std::function<void()>> cues;
    // Runs a cue that `cues` does not name; false when it does not know it either. The fixture's
    // runs answer the cues of HoldReplies and its kin with it.
    std::function<bool(const std::string& name)> otherCues;
    // When set, the child is killed with SIGKILL `killAfterMs` after its probe first holds a line
    // of this key (a run that never writes it ends as usual).
    std::string killAfterKey;
    int killAfterMs = 0;
    // A crash report written by the run fails the test unless the run means to write one: a script
    // error at a room's or the game's end shows nowhere else.
    bool crashExpected = false;
};

struct Result {
    int exitCode = -1;
    std::multimap<std::string, std::string> probe;
    std::string output; // the child's standard output and error
    std::string First(const std::string& key) const;
    std::size_t Count(const std::string& key) const { return probe.count(key); }
};

// Runs the planner to its end. A run still going after `seconds` is hung: it is killed, and the
// output says so.
Result RunPlanner(const Launch& run, int seconds = 300);
// From a hook: asks the test process to run the launch's cue `name`, and waits until it has.
void Cue(const std::string& name);

// From a hook, at the fixture's test server: the replies to the requests of an action
// ("update_check") or of a GET path's start ("/php/hidden/accounts/") are held from now on, unmade,
// until the hook lets them go, so that the frames between see what sending a request caused and
// nothing a reply does. Holding before the act and letting go after the probe is the way to read
// a state that a reply changes (a flag the reply clears, a notice or a list it replaces).
void HoldReplies(const std::string& match);
// Ends that hold: the held requests and every later one are answered.
void ReleaseReplies(const std::string& match);
// Waits (in the test process) until `count` requests of that hold are held: every request the
// frames so far sent has reached the server.
void AwaitHeldReplies(const std::string& match, int count);
// Lets the oldest (or the newest) held request of that hold be answered, first waiting until one
// is held; the hold goes on. Replies let go one at a time arrive in the order chosen, each with
// the override queued for it when it came.
void ReleaseOneReply(const std::string& match, bool newest = false);
// The cues these ask for: the verb, a space, the match (the count first for kAwaitHeldCue).
constexpr const char* kHoldCue = "hold replies";
constexpr const char* kReleaseCue = "release replies";
constexpr const char* kAwaitHeldCue = "await held replies";
constexpr const char* kReleaseOneCue = "release one reply";
constexpr const char* kReleaseNewestCue = "release the newest reply";

// The planner's data file built again for tests: its "fonts" replaced by the given JSON array items
// (boxes of fixed metrics, for instance). Built once per set of fonts and kept for the run.
std::string TestDataFile(const std::string& fonts);
// The project text TestDataFile builds from, and a data file built from a project text with a code
// manifest (the planner's, or one with rows a test adds).
std::string TestProject(const std::string& fonts);
std::string BuildDataFile(const std::string& json, const std::string& manifest);
// The test fonts: 20 box fonts advancing 10 pixels, font f below 18 on lines 14 + 2 * floor(f / 2)
// high (so the main font of the default size 13, font 6, has an M 20 high), fonts 18 and 19 (the
// wizard's) on lines 20 high, all inked 3/4 of the line.
std::string BoxFonts();
// The box fonts with font 0 three times as wide (30-pixel glyphs), so that a measurement in a
// font other than the main one (font 6 at size 13) shows wherever it is made.
std::string WideFontZero();

// Moves the scripts' test clock on (in the child, from a hook).
void StepClock(std::int64_t micros);

// The controller instance, as the context hooks call scripts in.
qf::Ctx Controller();
inline qf::Ctx C() {
    return Controller();
}
// An array of numbers or texts.
inline V Array(std::initializer_list<V> items) {
    V array = qf::NewArray();
    int i = 0;
    for (const V& item : items) qf::SetIndex(array, i++, item);
    return array;
}
// A fresh folder under the system's temporary folder.
std::string TempFolder(const std::string& name);
// A file of the child's save area ("<saveArea>/Tidewell/<name>").
std::string SaveFile(const std::string& saveArea, const std::string& name);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

} // namespace planner_test
