// The UI thread's message loop: window procedures, and the messages other
// threads send to this thread's windows, run inside these calls. Between
// messages the thread sleeps in MsgWaitForMultipleObjects, as a Windows
// message loop does: a message sent or posted to it wakes it at once.
#pragma once

#include <windows.h>

#include <functional>

// Makes the calling thread's message queue, so that messages can be posted
// to it before it first pumps.
void PrepareMessageQueue();

// Wakes the loop of that thread (PumpMessagesUntil looks at its condition
// again). Call it after making the condition true from another thread.
void WakeMessageLoop(DWORD threadId);

// Dispatches every message waiting for this thread, then returns.
void PumpWaitingMessages();

// Dispatches messages until `done` says so. `done` is asked after each wake:
// whoever makes it true from another thread calls WakeMessageLoop.
void PumpMessagesUntil(const std::function<bool()>& done);

// Dispatches messages for about `milliseconds`.
void PumpMessagesFor(unsigned milliseconds);
