#pragma once
// A worker's way to wake the user-interface thread: the window shell supplies
// a thread-safe callable (it pushes an event into the window's queue).
#include <functional>

using RepaintRequest = std::function<void()>;
