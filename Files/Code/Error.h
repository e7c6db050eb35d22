// Runtime error reports and warnings.
#pragma once

extern bool g_ErrorSuppress; // while set, reports only mark g_ErrorRaised
extern bool g_ErrorRaised;

void Error_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Error_ReportText(const char* text);
int Warning_Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
