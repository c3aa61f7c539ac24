// The element that makes a unit a member of one of its computer player's
// armies: joining switches the unit to the army's aggression and keeps the
// unit's own value, leaving gives the own value back (never to a dead
// unit). A unit is in at most one army; joining another leaves the first.
#pragma once

#include "ai/objects/AIE.h"
#include "platform/win32/Win32Types.h"

class CAIP_Army;
class CAIP_Formation;
struct SEntity;

// The AI event kind that sets a unit's aggression.
inline constexpr BYTE kAIArmyAggressionEvent = 9;

class CAIE_Army : public CAIE {
 public:
  // The element of the record's unit beside its companion (the record's
  // mover element, which owns this one and lives as long as it does).
  CAIE_Army(SAIEntity* record, SEntity* entity, CAIE* companion);
  CAIE_Army(const CAIE_Army&) = delete;
  CAIE_Army& operator=(const CAIE_Army&) = delete;
  // Leaves its formation and the army when in them.
  ~CAIE_Army() override;

  static const char* AIClassName() { return "CAIE_Army"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Army)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  CAIE* GetUnitElement() const override { return m_pCompanion; }
  CAIP* GetUnitArmy() const override;
  CAIP_Army* GetArmy() const { return m_pArmy; }

  // Leaves the army it is in (also this one), ends the unit's job, keeps
  // the unit's aggression and orders the army's value when it differs,
  // then joins the member chain.
  void JoinArmy(CAIP_Army* army);
  // Joins without an order and without reading the unit's aggression: the
  // own value is the one given (a loaded game's members).
  void JoinLoaded(CAIP_Army* army, BYTE ownAggression);
  // Leaves the member chain; a living unit whose aggression differs from
  // its own gets its own back.
  void LeaveArmy();

  // The unit's aggression as the attack controller holds it (0 without).
  BYTE GetCurrentAggression() const;
  BYTE GetOwnAggression() const { return m_ucOwnAggression; }

  // ---- The formation the member walks in (none when free).
  CAIP_Formation* GetFormation() const { return m_pFormation; }
  // Leaves the formation it is in; an emptied formation is dropped by its
  // army.
  void LeaveFormation();
  void JoinFormation(CAIP_Formation* formation);

  CAIE* m_pCompanion;
  CAIP_Army* m_pArmy = nullptr;
  CAIP_Formation* m_pFormation = nullptr;
  // The member's link in its formation's member chain.
  CAIElementLink m_FormationLink{this};
  BYTE m_ucOwnAggression = 0;
  // Before this time of the AI clock the member's formation leaves it out
  // of its orders (a member pulled out of the fight keeps its own move);
  // 0: ready at any time.
  DWORD m_dwReadyTime = 0;

 private:
  void Enter(CAIP_Army* army);
};

// The army element of the record (through its mover element); made on
// first use when create is set. Null for a record without mover element.
CAIE_Army* AIArmyElementOf(SAIEntity* record, bool create);
