#pragma once

#include <memory>

#include "output/WindowServices.h"

namespace kavrel {

// The window services of the desktop the program runs on (X11 on Linux). Nothing is opened
// until the first call, so a program that never sends keys needs no display.
std::unique_ptr<WindowServices> systemWindowServices();

}  // namespace kavrel
