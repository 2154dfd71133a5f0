#pragma once

#include <chrono>
#include <functional>

// Runs the event loop until the condition holds or the deadline passes;
// returns whether it holds. The loop sleeps between events, so waiting costs
// no processor time of its own.
bool pumpUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Runs the event loop for a while: for watching that something does NOT
// happen (no error storm, no second signal).
void pumpFor(std::chrono::milliseconds duration);
