// The component that gathers the frame's checksums every 30 frames into a
// ring of the last 100 gatherings, and writes the out-of-sync dump that two
// peers' copies are compared by.
#pragma once

#include "gameserver/server/GSReplay.h"
#include "gameserver/server/GameServerComponent.h"

class GameServerCrc : public GameServerComponent {
 public:
  static constexpr int kCrcCount = 18;
  static constexpr int kRingSize = 100;
  static constexpr int kGatherInterval = 30;
  // The checksum indexes (GetCrcTypeName gives their names).
  static constexpr int kCrcAttributeContainer = 0;
  static constexpr int kCrcInGameAnimAttributeContainer = 1;
  static constexpr int kCrcAutoTarget = 2;
  static constexpr int kCrcRandom = 3;
  // The players' command sum plus the frame, then the computer players'
  // and the server's own sums.
  static constexpr int kCrcCommandContainer = 4;
  static constexpr int kCrcAICommandContainer = 5;
  static constexpr int kCrcGSCommandContainer = 6;
  static constexpr int kCrcMove = 7;
  static constexpr int kCrcAttack = 8;
  static constexpr int kCrcGarrison = 9;
  static constexpr int kCrcOnGarrison = 10;
  static constexpr int kCrcBuild = 11;
  static constexpr int kCrcHarvest = 12;
  static constexpr int kCrcOnHarvest = 13;
  static constexpr int kCrcSyncOp = 14;
  static constexpr int kCrcSight = 15;
  static constexpr int kCrcArea = 16;
  static constexpr int kCrcGameSpeedControl = 17;
  // The option bits that every dump adds: all eight controller dumps.
  static constexpr DWORD kDumpOptionBits = 0x13F80;
  static constexpr const char* kDumpLogName = "OutOfSynGS.log";

  struct SRecord {
    DWORD frame;
    DWORD pairs[kCrcCount][2];
  };

  explicit GameServerCrc(GameServer* server) : GameServerComponent("GameServerCrc", server) {}
  // On server frames divisible by 30: the pairs, then a ring record of them.
  // The attribute container that ran last has its check value computed
  // here, once per gathering, into its pair; the other container's pair
  // keeps its value.
  void Think() override;

  // The name of a checksum index; "UnKnown CRC type!!" from 18 on.
  static const char* GetCrcTypeName(BYTE index);

  // The out-of-sync dump into the log output "OutOfSynGS.log". The output
  // leaves the log when the dump ends, also when a part of it throws (the
  // exception goes on to the caller); the sinks of the log get its bytes
  // then. Answers the options with the controller-dump bits added.
  DWORD WriteOutOfSyncDump(DWORD options);
  // The relation of a player towards another (0 allied, 1 neutral, 2
  // enemy) as the game control keeps it; without a reader every relation
  // line of the dump says false.
  using PFN_RELATION = LONG (*)(int player, int other);
  static void SetRelationReader(PFN_RELATION reader) { st_pfnRelation = reader; }

  ULONGLONG GetPair(int index) const {
    return index >= 0 && index < kCrcCount ? (ULONGLONG(m_adwPairs[index][1]) << 32) | m_adwPairs[index][0] : 0;
  }
  const DWORD (&GetPairs() const)[kCrcCount][2] { return m_adwPairs; }
  const SRecord& GetRecord(int slot) const { return m_aRing[slot >= 0 && slot < kRingSize ? slot : 0]; }
  int GetRingIndex() const { return m_iRingIndex; }
  // The check value the peers compare: the wrapping sum of the 36 words.
  DWORD GetFrameCheckValue() const;
  DWORD GetGatherings() const { return m_dwGatherings; }
  CGSReplay& GetReplay() { return m_Replay; }

 private:
  void SetPair(int index, ULONGLONG value);
  class CDumpWriter;
  void WriteDumpHeader(CDumpWriter& out);
  void WriteDumpRing(CDumpWriter& out);
  void WriteDumpControllers(CDumpWriter& out);
  void WriteDumpEntities(CDumpWriter& out);

  static PFN_RELATION st_pfnRelation;

  DWORD m_adwPairs[kCrcCount][2] = {};
  SRecord m_aRing[kRingSize] = {};
  int m_iRingIndex = 0;
  CGSReplay m_Replay;
  DWORD m_dwGatherings = 0;
};
