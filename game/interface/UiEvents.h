// The interface event list: the selection, the HUD and the panels raise
// their events on it, and each delegate added hears every event raised
// after it was added.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

namespace ui {

// Event kinds raised by the selection.
inline constexpr int kUiEventSelectionChanged = 6;
inline constexpr int kUiEventCurrentChanged = 8;
// Raised by ui_FocusLastMessage: the view goes to the last message's place.
inline constexpr int kUiEventFocusLastMessage = 14;

using PFN_UI_EVENT = void (*)(int kind, void* data, intptr_t value, void* context);

// Adds a delegate (the same function and context twice counts once).
void AddInterfaceEventDelegate(PFN_UI_EVENT delegate, void* context);
void RemoveInterfaceEventDelegate(PFN_UI_EVENT delegate, void* context);
// Calls every delegate, in the order they were added.
void RaiseInterfaceEvent(int kind, void* data, intptr_t value);
// Deletes all delegates (program exit).
void ClearInterfaceEvents();

}  // namespace ui
