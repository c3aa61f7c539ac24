// The neutral monsters' camps: the clustering part that splits the
// monsters of the neutral player into groups of units standing close
// together, and the group tactic that keeps each group at home. A group
// remembers where every monster stood; when one of them is attacked or
// has a target the monsters near home attack together, monsters drawn too
// far away go back, and idle ones away from home return to their places.
#pragma once

#include <vector>

#include "ai/army/AIMilitary.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIThink.h"
#include "world/math/WorldIds.h"

class CAIE;
class CAIPlayer;
class CXxxMemStream;
struct SEntity;

// The radius within which the neutral player's monsters belong to one
// camp (the mass objects' distance of their movers).
inline constexpr float kAINeutralClusterRadius = 12.0f;

// The clustering part: a player part that lives for one grouping. Its
// nodes, neighbour lists and clusters are its own memory and go with it.
class CAIP_NeutralClusters : public CAIP {
 public:
  struct SNode {
    CAIE* pElement = nullptr;
    // The later nodes nearer than the radius.
    std::vector<DWORD> Neighbours;
    BYTE bVisited = 0;
  };

  explicit CAIP_NeutralClusters(CAIPlayer* player) { m_pAIPlayer = player; }
  CAIP_NeutralClusters(const CAIP_NeutralClusters&) = delete;
  CAIP_NeutralClusters& operator=(const CAIP_NeutralClusters&) = delete;
  ~CAIP_NeutralClusters() override { m_pAIPlayer = nullptr; }

  static const char* AIClassName() { return "CAIP_NeutralClusters"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_NeutralClusters)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // Appends a node of the element (null adds none).
  void AddUnit(CAIE* element);
  // Neighbours among the later nodes only, then clusters in node order,
  // each grown depth-first through the nodes not yet visited.
  void Cluster(float radius);

  const std::vector<SNode>& GetNodes() const { return m_Nodes; }
  const std::vector<std::vector<CAIE*>>& GetClusters() const { return m_Clusters; }

 private:
  std::vector<SNode> m_Nodes;
  std::vector<std::vector<CAIE*>> m_Clusters;
};

class CAITactics_NeutralMonsterGroup : public CAITactics, public IAIArmyTactic {
 public:
  static constexpr DWORD kThinkInterval = 500;
  static constexpr float kGuardDistance = 5.0f;
  static constexpr DWORD kTargetMemory = 5000;
  static constexpr DWORD kRadiusMemory = 5000;
  static constexpr float kLeastAttackRadius = 12.0f;
  static constexpr float kAttackRadiusMargin = 4.0f;
  // A monster this far from home (half distance) does not join an attack.
  static constexpr float kAttackHomeReach = 4.0f;
  // An idle monster farther than this from home walks back.
  static constexpr float kIdleHomeReach = 1.5f;
  // The most nodes a saved group may hold.
  static constexpr DWORD kMostNodes = 4096;

  // One monster of the group: its record, where it stood and its facing.
  class CNode : public CAIChainElement {
   public:
    CNode() = default;
    CNode(const CNode& other)
        : CAIChainElement(other), m_hUnit(other.m_hUnit), m_HomePos(other.m_HomePos), m_nHomeValue(other.m_nHomeValue) {}
    // The handle (8-byte id), the home position (28 bytes) and the facing
    // (float).
    CNode(SAILoad, CXxxMemStream& stream);

    AI_DECLARE_CLASS(CNode, "CAITactics_NeutralMonsterGroup::CNode")
    void SerializeState(CXxxMemStream& stream) override;

    CAIEntityHandle m_hUnit;
    MapPos m_HomePos;
    // The direction of the monster when the group was made (the facing of
    // its orders home).
    float m_nHomeValue = 0.0f;
  };

  // One node per unit of the cluster in its order; each unit's guard
  // distance becomes 5.0.
  CAITactics_NeutralMonsterGroup(CAIPlayer* player, const std::vector<CAIE*>& cluster);
  CAITactics_NeutralMonsterGroup(const CAITactics_NeutralMonsterGroup&) = delete;
  CAITactics_NeutralMonsterGroup& operator=(const CAITactics_NeutralMonsterGroup&) = delete;
  CAITactics_NeutralMonsterGroup(SAILoad, CXxxMemStream& stream);
  ~CAITactics_NeutralMonsterGroup() override = default;

  static const char* AIClassName() { return "CAITactics_NeutralMonsterGroup"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_NeutralMonsterGroup)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The tactic part, the node chain (class id, count, each node), the
  // cached radius and its time, then the target (8-byte id) and its time.
  // A chain that cannot be in the bytes left throws 0x80048005.
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  // No army: the military's look-ups take the group's units.
  CAIP_Army* GetTacticArmy() const override { return nullptr; }
  void AddGroupUnits(CAIEntityIdHeap& heap) const override;
  void PurgeNodes();
  // PurgeNodes, then every node's record.
  void ListUnits(std::vector<SAIEntity*>& out);
  SEntity* FindTarget();
  float GetAttackRadius();
  DWORD GetNodeCount() const { return static_cast<DWORD>(m_Nodes.count); }
  CNode* FirstNode() const { return static_cast<CNode*>(m_Nodes.head); }

  CAIChain m_Nodes;
  float m_fAttackRadius = 0.0f;
  DWORD m_dwRadiusTime = 0;
  EntityId m_Target;
  DWORD m_dwTargetTime = 0;

 private:
  void OrderHome(CNode& node, SEntity* monster);
};

// Whether the unit moves under a move order of its own (moving, with the
// move flag of its move target); a test may install its own answer (null:
// the game's).
bool AINeutralMovingUnderOrder(const SEntity* entity);
void AISetMovingUnderOrderCheck(bool (*check)(const SEntity* entity));

// The neutral player's grouping: every living monster unit of the player
// with a mover element goes into a clustering part, and one group is made
// per cluster. Answers the number of groups made.
DWORD AIGroupNeutralMonsters(CAIPlayer* player, float radius);
