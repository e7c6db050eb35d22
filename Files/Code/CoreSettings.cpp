/*
 * Defines the shared settings record, which starts with its member initializers' defaults.
 */
#include "Files/Code/CoreSettings.h"

CoreSettings g_CoreSettings;
