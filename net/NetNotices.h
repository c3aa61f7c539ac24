// The network game's notice hub: parts of the game post notices (a kind,
// three values and a text) and the subscribers of that kind receive them.
// Nothing is posted to a kind without subscribers.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

// Notice kinds of the player table.
inline constexpr DWORD kNetNoticeObserver = 5;
inline constexpr DWORD kNetNoticeRelation = 7;
inline constexpr DWORD kNetNoticeVision = 12;
inline constexpr DWORD kNetNoticeControl = 13;
// Notice kinds of the game peer's dispatcher.
inline constexpr DWORD kNetNoticeChat = 0;
inline constexpr DWORD kNetNoticeSignal = 1;
inline constexpr DWORD kNetNoticePause = 2;
inline constexpr DWORD kNetNoticeResume = 3;
inline constexpr DWORD kNetNoticeCheat = 6;
// A player left the game (dropped by the network): the HUD's text 128.
inline constexpr DWORD kNetNoticePlayerLeft = 4;
// Notice kinds of the session's network saves.
inline constexpr DWORD kNetNoticeSaveRequest = 15;
inline constexpr DWORD kNetNoticeSaveResult = 16;

struct SNetNotice {
  DWORD dwKind = 0;
  DWORD adwValues[3] = {};
  std::string strText;
  // The map position or entity of a signal.
  Complexid target;
};

using PFN_NETNOTICE = void (*)(const SNetNotice& notice, void* userData);

// A subscription of one kind; the handle (never 0) ends it.
DWORD NetSubscribeNotices(DWORD kind, PFN_NETNOTICE handler, void* userData);
void NetUnsubscribeNotices(DWORD handle);
// Hands the notice to every subscriber of its kind, in subscription order;
// false when the kind has none.
bool NetPostNotice(DWORD kind, DWORD value0, DWORD value1, DWORD value2, const char* text);
// The same with a target.
bool NetPostNoticeTarget(DWORD kind, DWORD value0, DWORD value1, DWORD value2, const char* text,
                         const Complexid& target);
