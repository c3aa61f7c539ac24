// The component that gathers the frame's checksums every 30 frames.
#pragma once

#include "gameserver/server/GameServerComponent.h"

class GameServerCrc : public GameServerComponent {
 public:
  static constexpr int kCrcCount = 18;
  static constexpr int kGatherInterval = 30;
  // The pairs of the two attribute containers.
  static constexpr int kCrcAttributeContainer = 0;
  static constexpr int kCrcInGameAnimAttributeContainer = 1;
  // The players' command sum plus the frame, then the computer players'
  // and the server's own sums.
  static constexpr int kCrcCommandContainer = 4;
  static constexpr int kCrcAICommandContainer = 5;
  static constexpr int kCrcGSCommandContainer = 6;

  explicit GameServerCrc(GameServer* server) : GameServerComponent("GameServerCrc", server) {}
  // Every 30th server frame: the check value of the attribute container
  // that is current (the one that ran last) into its pair; the other
  // container's pair keeps its value; the three command sums.
  void Think() override;

  ULONGLONG GetPair(int index) const {
    return index >= 0 && index < kCrcCount ? (ULONGLONG(m_adwPairs[index][1]) << 32) | m_adwPairs[index][0] : 0;
  }
  DWORD GetGatherings() const { return m_dwGatherings; }

 private:
  DWORD m_adwPairs[kCrcCount][2] = {};
  DWORD m_dwGatherings = 0;
};
