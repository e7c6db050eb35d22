// Least bodies of the runner shell's parts that are not built yet (see Platform/Least.h): the
// wallpaper's host link, its built-ins and its network step.
#include "Files/Runner/ShellServices.h"

#include "Platform/Least.h"

QF_LEAST void Wallpaper_StartNetwork() {}
QF_LEAST void Function_Wallpaper_Register() {}
QF_LEAST void Wallpaper_NetworkStep() {}
