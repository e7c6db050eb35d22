// The calendar model's heavy paths, each timed inside one run of the planner (a forked child with
// the planner's code and data file): a 10,000-event feed read (with the month view's pass), the
// published feed of 10,000 events, a calendar's events removed from 10,000 rows and 200 blocks, the
// day and month passes over 300 blocks, the year pass over 20 courses and 10,000 events, frames of
// the week view with 300 events and 100 work blocks and of the year view beside C++ loops of their
// calls, the month view's rebuild over 10,000 rows beside a plain C++ loop selecting the same rows,
// frames of the month view with 300 bars and 200 course items beside a C++ loop of the same draw
// calls, the day window opened over 200 bars, and 1,000 frames each of the week scrolled with 200
// work blocks and of the month idle with 400 bars (each frame's CPU at p99, what stays held). The
// child times the call and hands the mean back; the benchmark reports it as manual time, with the
// allocation requests per call after the warm-up. Rows that need the pointer run whole frames
// instead.
//
// The rows are in calendar/, a file for each kind (calendar/CalendarBench.h joins them), and are
// registered here in one list, so that they run in this order:
//   calendar/StepCalls.cpp      calls timed inside one step, and the helpers every row uses
//   calendar/RecordedCalls.cpp  calls recorded and issued again, beside C++ loops of the same calls
//   calendar/WholeFrames.cpp    whole frames of the running planner
#include "calendar/CalendarBench.h"

using namespace calendar_bench;

BENCHMARK(BM_ImportTenThousandEvents)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportTenThousandEvents)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteFromTenThousandRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DayPassThreeHundredBlocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthPassThreeHundredBlocks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearPassTwentyCoursesTenThousandEvents)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameIdleAfterWarmPass)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameIdleSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameIdleBesideSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameScrolling)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameCppLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameCppLoopWithTargets)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewFrameCppLoopSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthRebuildTenThousandRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthRebuildPlainLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearViewFrameIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearViewFrameRender)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YearViewFrameCppLoop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesIdleSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesSweeping)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesSweepingSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesRepaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesRepaintSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesStretchDrag)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesStretchDragSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneDayDragImpactful)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneDayDragNeutral)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekFramesPopupOpen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameSweep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameSweepSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameRepaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthFramesIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameCppLoopIdle)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameCppLoopRepaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameCppLoopSameCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameIdleByTurns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameSweepByTurns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewFrameRepaintByTurns)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthDayWindowTwoHundredBars)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekScrolled200Blocks1000Frames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthIdle400Bars1000Frames)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
