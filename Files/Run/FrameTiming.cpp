/*
 * Gives the sleep margin its definition and its starting value.
 */
#include "Files/Run/FrameTiming.h"

int g_SleepMargin = 10;
