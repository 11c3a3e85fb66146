// The plug-in's shared state: ten module-level variables, plus the guard
// that makes their hand-over between the host's threads safe.
#pragma once

#include <metahost.h>

#include "host/obsapi.h"

#include <cstdint>
#include <mutex>

// The text shown before the component has sent any.
extern String HintText;
// The line every source renders; replaced by the text notification.
extern String CurrentText;
// The texture must be rendered again.
extern bool TextChanged;
// The source settings must be read again. Never cleared once set.
extern bool SettingsChanged;
// The "data" element of the source loaded or configured last. Not owned.
extern XElement* SettingsElement;
// The hidden notification window.
extern HWND NotifyWindow;
// The plug-in library's own module.
extern HINSTANCE ModuleInstance;
// The managed runtime's hosting interfaces, one reference each.
extern ICLRMetaHost* MetaHost;
extern ICLRRuntimeInfo* RuntimeInfo;
extern ICLRRuntimeHost* RuntimeHost;

// The guard of the hand-over. The notification window's procedure runs on the
// host's UI thread and the sources run on its video thread; every operation
// that reads or writes CurrentText, the two flags, the versions, the views or
// a settings element holds a StateLock while it does. A render copies what it
// needs under the lock and draws without it, so that the notification window
// and the component never wait for a render. The lock is
// recursive, so an operation that calls another (a configuration whose form
// sends notifications from the same thread) does not deadlock against itself.
std::recursive_mutex& StateMutex();
using StateLock = std::scoped_lock<std::recursive_mutex>;
#define STATE_LOCK() StateLock stateLock_(StateMutex())

// Counts the text notifications and settings messages, so that every source
// renders every change once (see MirovanMusicImage::ApplyPendingChanges).
extern std::uint64_t TextVersion;

// Counts the settings messages: a source showing a view (plugin/view_texts.h)
// renders again after each, as the classic line does through TextVersion.
extern std::uint64_t SettingsVersion;

// Puts the shown text, the flags, the versions, the views, the settings
// element and the configuration mark back to their initial values (as a freshly loaded
// library has them). The runtime interfaces and the window are left alone.
void RestoreInitialState();

// Set while ConfigureTextSource has the component's form open: SettingsElement
// then names the configured source's element, and LoadSettings of other
// sources must not point it elsewhere.
extern bool ConfigurationOpen;
