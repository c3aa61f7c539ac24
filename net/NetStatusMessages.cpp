/*
 * Owns the single status hub and broadcasts status messages on it while it exists.
 */
#include "net/NetStatusMessages.h"

CMessageControl* g_pNetStatusMessages = nullptr;

void NetPostStatus(BYTE kind) {
  // Kind 255 is never broadcast, even when there is a hub.
  if (g_pNetStatusMessages == nullptr || kind == 255) return;
  g_pNetStatusMessages->Broadcast(new CNetStatusMessage(kind));
}

void NetCreateStatusHub() {
  if (g_pNetStatusMessages == nullptr) g_pNetStatusMessages = new CMessageControl("NetStatusMessages");
}

void NetReleaseStatusHub() {
  delete g_pNetStatusMessages;
  g_pNetStatusMessages = nullptr;
}
