/*
 * Defines the global window pointer, null until something assigns it.
 */
#include "core/MainWindowServices.h"

MainWindowServices *frMain = nullptr;
