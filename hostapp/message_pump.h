// The UI thread's message loop: window procedures, and the messages other
// threads send to this thread's windows, run inside these calls.
#pragma once

#include <functional>

// Dispatches every message waiting for this thread, then returns.
void PumpWaitingMessages();

// Dispatches messages until `done` says so, sleeping briefly when none wait.
void PumpMessagesUntil(const std::function<bool()>& done);

// Dispatches messages for about `milliseconds`.
void PumpMessagesFor(unsigned milliseconds);
