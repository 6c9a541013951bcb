#pragma once
// Drives the player program on a real X server from outside: starts build/bin/QX in folders of
// its own, finds its window with xdotool, sends keys and grabs the window's pixels with
// ImageMagick's import.
#include "XProgram.h"

namespace qxx {

using xsession::diff;
using xsession::findWindow;
using xsession::key;
using xsession::pause;
using xsession::run;

using xprogram::grab;
using Program = xprogram::ProgramTest;

}  // namespace qxx
