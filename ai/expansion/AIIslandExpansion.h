// The island expansion of a computer player: builders gathered into an
// army, carried by a transport to a site on another land, and the main
// building handed to a building plan there. The tactic deletes itself when
// it is done or when its workers are lost.
#pragma once

#include "ai/objects/AIThink.h"
#include "world/math/WorldIds.h"

class CAIP_Army;

// The transport the tactic owns. Its carrying part is the transporter
// destination of the army tactics, which is not there yet: this record
// keeps what the tactic gives it (the cargo army, the destination, the
// order kind and radius) and the phase it reports (9: unloaded), which the
// expansion's world answers (SAIIslandTransportSteps).
struct SAIIslandTransport {
  static constexpr DWORD kUnloaded = 9;
  BYTE bPresent = 0;
  DWORD dwPhase = 0;
  CXxxObjectHandle hCargo;
  MapPos mpDestination;
  DWORD dwOrderKind = 0;
  float fRadius = 0.0f;
  BYTE bReturning = 0;
};

// What moves the transport: its think step and whether its transporter
// army holds transporter units. Unset: it never moves and carries nothing.
struct SAIIslandTransportSteps {
  void (*pfnStep)(CAIPlayer& player, SAIIslandTransport& transport) = nullptr;
  bool (*pfnCarries)(CAIPlayer& player, const SAIIslandTransport& transport) = nullptr;
};
void AISetIslandTransportSteps(const SAIIslandTransportSteps* steps);

class CAITactics_IslandExp2 : public CAITactics {
 public:
  static constexpr DWORD kInterval = 1500;
  enum EPhase : DWORD { kNotStarted = 0, kGathering = 1, kTransporting = 2, kBuilding = 3 };
  static constexpr DWORD kOrderKind = 13;
  static constexpr float kOrderRadius = 10.0f;

  explicit CAITactics_IslandExp2(CAIPlayer* player);
  CAITactics_IslandExp2(SAILoad, CXxxMemStream& stream);
  CAITactics_IslandExp2(const CAITactics_IslandExp2&) = delete;
  // Gives the worker army back to the military part.
  ~CAITactics_IslandExp2() override;

  static const char* AIClassName() { return "CAITactics_IslandExp2"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_IslandExp2)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  // "%d": the worker army's member count.
  int GetDebugText(char* buffer, int size) const override;

  void StartIslandExpansion(const MapPos& site, const SEntityType* type);
  bool GatherIslandWorkers();
  void ReleaseIslandWorkers();
  CAIP_Army* GetWorkerArmy() const;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  // ---- Fields, in the order of the record.
  CXxxObjectHandle m_hWorkerArmy;
  DWORD m_dwPhase = kNotStarted;
  MapPos m_mpSite;
  BYTE m_bReturnOnly = 0;
  const SEntityType* m_pBuildingType = nullptr;
  SAIIslandTransport m_Transport;
};

// The construction time limit of the expansion's building plans.
DWORD AIExpansionConstructionLimit(const SEntityType* type);
