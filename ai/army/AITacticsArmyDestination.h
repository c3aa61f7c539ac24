// The tactic that gathers units into an army of its own ("ArmyDestination")
// and brings it to one place, on foot or carried by air; units that have
// arrived leave the army and are free again. The worker manager sends
// workers to a new working place with it. The tactic deletes itself once
// its army is empty and no transport is in service.
#pragma once

// The army tactic's handles read the army and the composition whole.
#include "ai/army/AIArmy.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/strategy/AIArmyComposition.h"
#include "world/math/WorldIds.h"

class CAIArmyTransporterDestination;
class CAIMapDistance;

class CAITactics_ArmyDestination : public CAITactics_Army {
 public:
  static constexpr DWORD kThinkInterval = 1500;
  static constexpr const char* kArmyName = "ArmyDestination";
  // The transport's flags and the first phase past which no unit joins.
  static constexpr DWORD kTransportFlags = 13;
  static constexpr DWORD kLastJoinPhase = 1;
  // The Horde table's entry of the transporter whose presence keeps a
  // transport in service.
  static constexpr int kCarrierEntry = 27;

  CAITactics_ArmyDestination() = default;
  // Thinks every 1.5 s, active; its army made by the player's military,
  // attached and given formation kind 3; no destination yet.
  explicit CAITactics_ArmyDestination(CAIPlayer* player);
  CAITactics_ArmyDestination(const CAITactics_ArmyDestination&) = delete;
  CAITactics_ArmyDestination& operator=(const CAITactics_ArmyDestination&) = delete;
  // The army tactic's record, then the destination's (see SerializeState);
  // the distance map is made again from destination and radius.
  CAITactics_ArmyDestination(SAILoad, CXxxMemStream& stream);
  ~CAITactics_ArmyDestination() override;

  static const char* AIClassName() { return "CAITactics_ArmyDestination"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_ArmyDestination)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  // Saving: the army tactic's record; both ways: the destination (28
  // bytes), the radius, the transport byte (0/1), the owned transport
  // record (its class id and record, or the null id), and a byte 1 with
  // the distance map's handle (check word, id, check word) or 0. Read, the
  // distance map takes its saved handle and floods again; a transport or
  // map byte above 1, a negative radius, or a transport of another class
  // throws 0x80048811.
  void SerializeState(CXxxMemStream& stream) override;

  // Stores the three and makes the distance map around the destination;
  // on foot the army is sent there, carried the transport is set up to
  // land it there.
  void SetDestination(const MapPos& pos, float radius, bool useTransport);
  // True on foot; carried, false once the transport left its first phase
  // or the members fill the player's transporter type.
  bool CanJoin() const;
  void Think() override;
  int GetDebugText(char* buffer, int size) const override;

  // The transport is in service: it exists, its transporter army lives and
  // holds a unit of the Horde table's entry 27.
  bool IsTransportInService() const;
  // A destination tactic whose army has a member within the circle around
  // the position, with the same transport choice, that can take units and
  // whose destination lies within reach of the place; null.
  static CAITactics_ArmyDestination* FindJoinable(CAIPlayer* player, const MapPos& pos, float circle,
                                                  const MapPos& place, float reach, bool useTransport);

  const MapPos& GetDestination() const { return m_DestPos; }
  float GetRadius() const { return m_fRadius; }
  bool UsesTransport() const { return m_bUseTransport != 0; }
  CAIArmyTransporterDestination* GetTransport() const { return m_pTransport; }
  CAIMapDistance* GetMapDistance() const { return m_pMapDistance; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

 private:
  void MakeMapDistance();

  CAIArmyTransporterDestination* m_pTransport = nullptr;
  CAIMapDistance* m_pMapDistance = nullptr;
  MapPos m_DestPos;
  float m_fRadius = 0.0f;
  BYTE m_bUseTransport = 0;
};
