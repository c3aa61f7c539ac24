// A formation: the entities ordered to one place together, one layout for
// those that walk and one for those that fly, and the common target with the
// direction the formation faces when it stops. The Move controller builds a
// group for a formation order, each member's move part names the group by
// its id in the game server's object-id table, and the Move controller
// destroys the group when no member uses it any more.
#pragma once

#include <string>
#include <vector>

#include "core/objects/XxxObjectIdTable.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/formations/FormationLayout.h"
#include "world/entities/EntityList.h"

class CAttackPath;

class FormationTarget : public CAttributeTarget {
 public:
  FormationTarget() : CAttributeTarget("FormationTarget", nullptr) {}
  // The base dump, then " fStopDir: " and the angle.
  void Dump(std::string& text) const override;
  // The base record only.
  void Serialize(CWorldStream& stream) override { CAttributeTarget::Serialize(stream); }
  void Clear() override { ClearTarget(); }

  float fStopDir = kFormationNoFacing;
};

// What a formation asks of the map's path finder and of the Move
// controller. The default answers are the path finder's and the Move
// controller's own operations (the neutral value without them); tests
// install stand-ins.
class IFormationServices {
 public:
  virtual ~IFormationServices() = default;
  // The path finder's stand test of the entity at the position's cells.
  virtual bool CanStandAt(const SEntity* entity, const MapPos& pos);
  // Whether the entity walks in a straight line from one position to the
  // other (a start cell x below 0 is refused).
  virtual bool CanWalkStraight(SEntity* entity, const MapPos& from, const MapPos& to);
  // One group path query: the members' paths to their goals, towards the
  // leader or the shared goal; every path gets its points and flags.
  virtual void RunGroupPaths(SEntity* const* members, LONG count, const MapPos* goals, CAttackPath* const* paths,
                             SEntity* leader, const MapPos& sharedGoal);
  // The Move controller's move start with the kind, the order flags and the
  // prepared path (or none); true when the move started.
  virtual bool MoveTo(SEntity* entity, const Complexid& target, BYTE kind, DWORD flags, CAttackPath* path);
  virtual void Stop(SEntity* entity);
  // The direction the entity faces when its move ends.
  virtual void SetStopDirection(SEntity* entity, float angle);
  // The distance from the entity to its move target; 0 without one.
  virtual float DistanceToMoveTarget(const SEntity* entity);
  // The move part records the formation the entity walks in.
  virtual void SetFormationId(SEntity* entity, DWORD id);
  // The formation the entity walks in, or none (the debug page asks).
  virtual FormationGroup* GetFormation(const SEntity* entity);
  // The member's goal in its formation; false when it has none.
  virtual bool GetFormationGoal(const SEntity* entity, MapPos* out);
  // The path the entity follows now, or none (the path page draws it).
  virtual const CAttackPath* GetMovePath(const SEntity* entity);
};

// The services the formations use (never null: the default without one set).
IFormationServices* GetFormationServices();
void SetFormationServices(IFormationServices* services);

// What a group keeps over a save (docs/formats-saves.md "Formation group
// record"): its id, facing byte, target, members and both chains.
struct SFormationGroupState {
  DWORD dwId = 0;
  BYTE ucFacingValid = 1;
  // The target's base record as saved; read again into the group's target.
  std::vector<BYTE> targetRecord;
  float fStopDir = kFormationNoFacing;
  std::vector<EntityId> members;
  // Per member: its move part links the group.
  std::vector<BYTE> linked;
  SFormationChainState chains[2];
};
// At most this many members in a saved group.
inline constexpr DWORD kFormationSavedMemberLimit = 300;

class FormationGroup {
 public:
  // The member list, both layouts, the id in the game server's object-id
  // table (0 without a game server; wantedId when not 0) and the target.
  explicit FormationGroup(DWORD wantedId = 0);
  ~FormationGroup();
  FormationGroup(const FormationGroup&) = delete;
  FormationGroup& operator=(const FormationGroup&) = delete;

  void AddMember(SEntity* entity);
  void RemoveMember(SEntity* entity);
  // The ground layout starts the member, else the air layout.
  bool StartMemberMove(SEntity* entity);
  // Sets the target and the facing and builds both layouts; answers what
  // the air layout's build answers (true when it laid anyone out).
  bool SetFormationTarget(const Complexid& target, BYTE orderFlag, DWORD flags, const float* stopDirection);
  // From the first member's position to the target's (table square root).
  float LeaderDistance() const;
  SEntity* FarthestMember() const;
  SEntity* NearestMovingMember() const;
  void Dump(std::string& text) const;

  // The group's record (FormationSave.cpp). Write writes it; ReadState
  // reads one whole (0x80048005 when it ends early, 0x80048811 for a count
  // past its limit) and changes nothing else; FromState makes the group of
  // a read state under its saved id (0x80048811 when another object holds
  // it) and links the members whose move parts linked it.
  void Write(CWorldStream& stream) const;
  static void ReadState(CWorldStream& stream, SFormationGroupState* state);
  static FormationGroup* FromState(const SFormationGroupState& state, int mode);

  // The goal the member's layout gave it; false when none did.
  bool GetMemberGoal(const SEntity* entity, MapPos* out) const;

  CEntityList& GetMembers() { return m_Members; }
  const CEntityList& GetMembers() const { return m_Members; }
  EntFormChain& GetGround() { return m_Ground; }
  EntFormChain& GetAir() { return m_Air; }
  FormationTarget& GetTarget() { return *m_pTarget; }
  const FormationTarget& GetTarget() const { return *m_pTarget; }
  DWORD GetId() const { return m_Handle.id; }
  const CXxxObjectHandle& GetHandle() const { return m_Handle; }

  BYTE m_ucFacingValid = 1;
  // The members' footprint steps (a large group prints on every k-th one).
  // Only the footprints read it, which are not part of the game's state, so
  // the group's record leaves it out.
  DWORD m_dwFootstepCount = 0;

 private:
  // The member farthest from its move target, or the nearest of those
  // still on the way; the earlier member on equal distances.
  SEntity* MemberByDistance(bool farthest) const;

  CEntityList m_Members;
  EntFormChain m_Ground;
  EntFormChain m_Air;
  CXxxObjectHandle m_Handle;
  CXxxObjectIdTable* m_pIdTable = nullptr;
  FormationTarget* m_pTarget = nullptr;
};

// The group an id names while the game server's table holds it, or null.
FormationGroup* FindFormationGroup(DWORD id);
