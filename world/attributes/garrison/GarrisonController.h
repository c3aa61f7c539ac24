// The Garrison controller: the entry point through which commands, triggers,
// the AI and the other controllers send an entity into a host, let it out
// again and ask where it is. Its per-entity data is the garrison part
// (GarrisonTarget.h) of every type with a Garrison shell.
#pragma once

#include <string>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/garrison/GarrisonTarget.h"

class CAttackPath;
class CMeasure;

class CAGarrison : public AttributeControl {
 public:
  // The nine state measures are made under the controller's node.
  explicit CAGarrison(AttributeContainer* container);
  ~CAGarrison() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its parts in the saved order (which decides which of
  // the units arriving at a host takes its last place).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  GarrisonPart* GetGarrisonPart(const SEntity* entity) const { return static_cast<GarrisonPart*>(GetPart(entity)); }
  CMeasure* GetMeasure(int state) const { return state >= 0 && state < kGarrisonStateCount ? m_apMeasures[state] : nullptr; }

  // Orders. EnterHost answers whether the order was started (see the
  // source for the refusals).
  bool EnterHost(SEntity* entity, SEntity* host, BYTE kind, DWORD flags, DWORD approachFlags, const Complexid* rally,
                 const CAttackPath* wayIn, const CAttackPath* wayOut, DWORD firstValue, DWORD secondValue);
  // A garrisoned entity starts leaving: true; else false.
  bool LeaveHost(SEntity* entity, DWORD flags);
  void Eject(SEntity* entity);
  void EndOrder(SEntity* entity);
  void CancelOrder(SEntity* entity) { EndOrder(entity); }
  // A garrisoned entity's action state becomes 0 and its part goes idle.
  void StopInside(SEntity* entity);
  void StartTeleport(SEntity* entity);

  // What the garrison part tells of its entity; an entity without a part
  // answers null and false. Virtual so that tests of their readers can
  // stand in for the controller.
  // The live entity the garrison target names.
  virtual SEntity* GetHost(const SEntity* entity) const;
  // Without a host: the part's garrisoned flag; with one: garrisoned in
  // that host.
  virtual bool IsGarrisonedIn(const SEntity* entity, const SEntity* host) const;
  virtual bool GetGarrisonedFlag(const SEntity* entity) const;
  bool IsOutside(const SEntity* entity) const;
  // Garrisoned in a host without Move data.
  bool IsInStaticHost(const SEntity* entity) const;
  // The part's thinker is idle.
  virtual bool IsIdle(const SEntity* entity) const;
  // Action state 0 (on its way to the host), 2 (entering), 5 or 6
  // (leaving), 6 (ungarrisoning).
  virtual bool IsGoingToHost(const SEntity* entity) const;
  virtual bool IsEntering(const SEntity* entity) const;
  virtual bool IsLeaving(const SEntity* entity) const;
  virtual bool IsUnGarrisoning(const SEntity* entity) const;
  // True without a part; false while garrisoned; else neither entering nor
  // ungarrisoning.
  bool CanTakeOrders(const SEntity* entity) const;
  // The first of the part's three kept shell values (the garrison size).
  void SetShellValue(SEntity* entity, DWORD value);
  DWORD GetShellValue(const SEntity* entity) const;
  BYTE GetShellByte0(const SEntity* entity) const;
  BYTE GetShellByte2(const SEntity* entity) const;
  DWORD GetLastSwitchFrame(const SEntity* entity) const;
  DWORD GetTunnelWaitFrame(const SEntity* entity) const;
  // The tunnel-wait stamp in milliseconds.
  DWORD GetTunnelWaitTime(const SEntity* entity) const;

  // "\n Garrison" and the part's dump.
  void DumpGarrison(const SEntity* entity, std::string& text) const;

 private:
  CMeasure* m_apMeasures[kGarrisonStateCount] = {};
};
extern CAGarrison* g_pCAGarrison;
// The entity sits in a host (the Garrison controller's flag; nobody is
// garrisoned without the controller).
bool IsGarrisonedEntity(const SEntity* entity);
// The current Garrison controller's measures.
extern CAGarrison* g_pGarrisonMeasureGroup;
