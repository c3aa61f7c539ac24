// The computer player's builder register: the chain of its builder
// elements in the order they were made, which the building plans walk for
// their candidates. (The worker part's other duties come with it later.)
#pragma once

#include "ai/objects/AIP.h"
#include "world/math/WorldIds.h"

class CAIE_Builder;

class CAIP_Workers : public CAIP {
 public:
  // Never saved: it takes no handle.
  explicit CAIP_Workers(CAIPlayer* player) { m_pAIPlayer = player; }
  CAIP_Workers(const CAIP_Workers&) = delete;
  static const char* AIClassName() { return "CAIP_Workers"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Workers)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  // The penalty lasts until at least the AI clock plus the seconds (32-bit
  // unsigned sums: an earlier end never shortens a later one).
  void SetBuildPenalty(DWORD seconds);
  bool IsBuildPenalty() const;
  DWORD GetPenaltyUntil() const { return m_dwPenaltyUntil; }
  // The average cell of the valid builders (x and y each by integer
  // division); (0, 0) without one.
  CellPos GetWorkerCentre() const;

 private:
  DWORD m_dwPenaltyUntil = 0;
};

// The player's builder register, made when it has none yet; null for no
// player.
CAIP_Workers* AIEnsureWorkers(CAIPlayer* player);
CAIP_Workers* AIGetWorkers(const CAIPlayer* player);
// The factory of the set-up's builder slot: the builder element, entered
// in the register.
CAIE* AICreateRegisteredBuilder(CAIPlayer& player, SAIEntity& record, SEntity* entity);
