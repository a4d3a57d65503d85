// The input backends the chooser picks from.
#pragma once

#include <platform/input.h>

#include <memory>

namespace plat::detail {

// Null when the window is not an SDL window.
std::unique_ptr<InputSystem> MakeSdlInputSystem(WindowHandle window);
std::unique_ptr<InputSystem> MakeNullInputSystem();

}  // namespace plat::detail
