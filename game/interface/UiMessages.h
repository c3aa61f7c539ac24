// The interface's game messages other than orders: pause, game speed,
// network save, cheat report, observer, chat, relations, vision, control
// and gifts, and the "Chat" console command. Each sends for the local
// player and does nothing when its condition does not hold.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

namespace ui {

// The chat recipients besides a player index.
inline constexpr DWORD kChatToAllies = 253;
inline constexpr DWORD kChatToObservers = 254;
inline constexpr DWORD kChatToEveryone = 255;
// The longest chat text sent.
inline constexpr std::size_t kChatTextMax = 255;

// 1 when nothing was sent because no game runs, else 0.
int RequestGamePause(BYTE reason);
void ReleaseGamePause(BYTE reason);
void ToggleGamePause(BYTE reason);
void RequestNetworkSave(const char* name);
void SetGameSpeed(DWORD speed);
void ReportCheat(BYTE kind);
void BecomeObserver();
void SendChatText(DWORD recipient, const char* text);
void SetRelation(BYTE player, BYTE value);
void SetSharedVision(BYTE player, BYTE value);
void SetSharedControl(BYTE player, BYTE value);
void GiveResources(BYTE player, BYTE resource, LONG amount);

// Registers "Chat" (command flag 4: locked until a game's interface runs).
void RegisterChatCommand();
// The recipient a "Chat" argument names; false for no recipient word and
// no player number from 1.
bool ParseChatRecipient(const char* text, DWORD* recipient);

}  // namespace ui
