/*
 * Runs the countdown that rooms share and the operations of the local room, which acts on the
 * manager directly and reports through its signals. StartCountdown records the times, Think works
 * out the remainder from the clock, and the game-start signal fires in the step that reaches zero.
 * After Leave the local room ignores chat, key changes, kicks and starts.
 */
#include "net/NetRoom.h"

#include <cstring>

#include "net/StagingRoomMgr.h"

void CNetRoom::BeginCountdown(DWORD total, DWORD lock, const std::vector<BYTE>& data, DWORD now) {
  m_dwTotal = total;
  m_dwLock = lock;
  m_dwRemaining = total;
  m_dwElapsed = 0;
  m_dwStartedAt = now;
  m_StartData = data;
}

void CNetRoom::ClearCountdown() {
  m_dwRemaining = kRoomCountdownIdle;
  m_dwElapsed = 0;
}

bool CNetRoom::StepCountdown(DWORD now) {
  if (!IsCountdownRunning()) return false;
  // The elapsed time goes on at zero: a start that hangs there is shown
  // and may be cancelled after a while.
  m_dwElapsed = now - m_dwStartedAt;
  // An earlier step has already reported the zero, so the start signal doesn't fire again.
  if (m_dwRemaining == 0) return false;
  // With a total of 5000 begun at 1000, a step at 3500 leaves 2500 and one at 7000 gives 0; the
  // test keeps the unsigned difference from wrapping.
  m_dwRemaining = m_dwElapsed >= m_dwTotal ? 0 : m_dwTotal - m_dwElapsed;
  return m_dwRemaining == 0;
}

void CLocalStagingRoom::Leave(DWORD reason, DWORD result) {
  (void)reason;
  (void)result;
  m_bActive = false;
}

void CLocalStagingRoom::SendChat(const char* text, DWORD flag) {
  (void)flag;
  if (!m_bActive || text == nullptr || *text == 0) return;
  const std::string clean = RoomCleanText(text, std::strlen(text), 255);
  m_Manager.m_OnChatMessage.Broadcast<CCollectAll<INT>>(&m_Manager, m_Manager.Player(m_Manager.LocalSlot()),
                                                        clean.c_str());
}

void CLocalStagingRoom::SetGameKey(int key, const char* text) {
  if (m_bActive) m_Manager.HostChangeGameKey(SRoomAsker{true, -1}, key, text);
}

void CLocalStagingRoom::SetPlayerKey(int slot, int key, const char* text) {
  if (!m_bActive) return;
  std::vector<SRoomKeyChange> changes;
  m_Manager.HostChangePlayerKey(SRoomAsker{true, -1}, slot, key, text, changes);
  if (IsCountdownRunning() && !m_Manager.StartConditionsHold()) CancelCountdown();
}

void CLocalStagingRoom::Kick(const DWORD (&netId)[2], const char* text, DWORD code) {
  const int slot = m_Manager.SlotOfNetId(netId);
  // A negative slot means no player has that id; the local player can't be kicked.
  if (!m_bActive || slot < 0 || slot == m_Manager.LocalSlot()) return;
  m_Manager.RemovePlayer(slot, code, text != nullptr ? text : "");
  if (IsCountdownRunning()) CancelCountdown();
}

DWORD CLocalStagingRoom::StartCountdown(DWORD total, DWORD lock, const std::vector<BYTE>& data) {
  // A countdown at zero still counts as running, so a new start is refused until it is cleared.
  if (!m_bActive || IsCountdownRunning()) return kRoomErrorRefused;
  BeginCountdown(total, lock, data, m_Manager.Now());
  m_Manager.m_OnCountdownStarted.Broadcast<CCollectAll<INT>>(&m_Manager, total);
  return 0;
}

void CLocalStagingRoom::CancelCountdown() {
  if (!IsCountdownRunning()) return;
  // Cleared first, so listeners already see the room idle.
  ClearCountdown();
  m_Manager.m_OnCountdownCancelled.Broadcast<CCollectAll<INT>>(&m_Manager);
}

void CLocalStagingRoom::Think(DWORD now) {
  if (m_bActive && StepCountdown(now)) m_Manager.m_OnGameStarts.Broadcast<CCollectAll<INT>>(&m_Manager);
}
