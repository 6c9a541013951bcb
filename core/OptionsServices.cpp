/*
 * Defines the two globals through which other code reaches the options dialog.
 */
#include "core/OptionsServices.h"

OptionsDialog *frConfig = nullptr;
std::atomic<bool> GlobalKeysSuspended{false};
