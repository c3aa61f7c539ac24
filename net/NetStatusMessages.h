// The network game's status hub: the network game makes it at start-up (it
// is null before that and after the network's release) and broadcasts a
// message of kind 2 when the game is paused and of kind 3 when it resumes.
// The sound listens to it.
#pragma once

#include "core/thinkers/MessageControl.h"
#include "platform/win32/Win32Types.h"

inline constexpr BYTE kNetStatusPause = 2;
inline constexpr BYTE kNetStatusResume = 3;

// A status message: its kind is the message type.
class CNetStatusMessage : public CMessage {
 public:
  explicit CNetStatusMessage(BYTE kind) : CMessage(kind) {}
};

extern CMessageControl* g_pNetStatusMessages;

// The network game makes the hub as it registers its console variables
// (once: a second call keeps the first hub) and removes it at its release,
// dropping every listener.
void NetCreateStatusHub();
void NetReleaseStatusHub();

// Broadcasts a message of the kind on the hub; nothing while there is none.
void NetPostStatus(BYTE kind);
