// The Track controller: entities whose type has a track shell record the way
// they walk as a chain of track nodes (each also an item of its world's item
// grid, so the world finds them cell by cell), and walking ground units of a
// marked type leave alternating footprints on soft ground, water and marked
// cells.
#pragma once

#include <string>
#include <vector>

#include "core/objects/VirtualStruct.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/terrain/FootprintPool.h"
#include "world/worldgrid/WorldItems.h"

class CMap;
class CMeasure;
class CWorldAttribute;
struct SEntityType;
struct TrackShell;

// The track shell's flag that keeps a node chain while the entity stands.
inline constexpr DWORD kTrackKeepWhileStanding = 0x1;
// The entity type's flag (dwFlagsExtra) of units that leave footprints, and
// the one (dwFlags) that lets them mark marked cells too.
inline constexpr DWORD kTypeLeavesFootprints = 0x80;
inline constexpr DWORD kTypeFootprintsOnMarkedCells = 0x100;
// The flags of a footprint record besides the foot (bit 0).
inline constexpr DWORD kFootprintWater = 0x2;
inline constexpr DWORD kFootprintSoft = 0x4;
inline constexpr DWORD kFootprintMarked = 0x8;

// One point of the way an entity walked. Made and chained by its track part;
// it must have left the chain before it is destroyed.
class CTrackNode : public _VirtualStruct {
 public:
  XXX_DECLARE_VIRTUAL_STRUCT(CTrackNode, "CTrackNode()")
  static constexpr DWORD kVersion = 1001;

  struct SInit {
    CWorldAttribute* pWorld = nullptr;  // the level whose item grid takes the node
    float x = 0.0f, y = 0.0f, height = 0.0f;
    float dir = 0.0f, headDir = 0.0f;
    DWORD time = 0;
    DWORD owner = 0;
    EntityId id;
  };

  CTrackNode() = default;
  // Fills the node and links its item at the half cell of (x, y) into the
  // item grid of the level's world.
  explicit CTrackNode(const SInit& init);
  // A copy is not chained and not in the item grid.
  CTrackNode(const CTrackNode& other);
  CTrackNode& operator=(const CTrackNode&) = delete;
  // A node still chained is a programming error: asserted, then taken out
  // of its chain so that the chain stays sound. The item leaves the grid.
  ~CTrackNode() override;
  const char* GetClassName() const override { return "CTrackNode()"; }
  DWORD GetVersion() const override { return kVersion; }

  // The debug drawing's tests of the node's cell in a player's view of its
  // level's map grid: the cell's first byte is 0; the view refuses the cell
  // (no grid, no view, or outside it); neither.
  bool CellByteIsZero(int player) const;
  bool CellTestFails(int player) const;
  bool IsCellSet(int player) const;

  CTrackNode* m_pNext = nullptr;
  CTrackNode* m_pPrev = nullptr;
  signed char m_cIdKind = 0;
  WORD m_wSlot = 0;
  DWORD m_dwUniqueId = 0;
  _WorldItem m_Item;
  float m_fHalfX = 0.0f, m_fHalfY = 0.0f, m_fHalfHeight = 0.0f;
  float m_fX = 0.0f, m_fY = 0.0f, m_fHeight = 0.0f;
  float m_fDir = 0.0f, m_fHeadDir = 0.0f;
  DWORD m_dwTime = 0;
  DWORD m_dwOwner = 0;
  CWorldAttribute* m_pWorld = nullptr;

 private:
  // The node's cell in the player's view, or null when the view refuses it.
  const BYTE* ViewCell(int player) const;
};

// The ground tests of a footprint's map cell the map does not answer itself:
// soft ground and the cell mark. Unset: neither holds.
extern bool (*g_pfnFootprintSoftCell)(const CMap* map, LONG x, LONG y);
extern bool (*g_pfnFootprintMarkedCell)(const CMap* map, LONG x, LONG y);

// A formation of this many members leaves a footprint on every k-th step of
// its members (1 for 4 members or fewer).
LONG FootprintStepEvery(LONG members);

class CTrackPart : public CAttributePart {
 public:
  CTrackPart(SEntity* entity, AttributeControl* control, const TrackShell* shell);
  // Deletes the nodes.
  ~CTrackPart() override;
  // The part's record, then the limits, the foot, the flags and the part's
  // place among the controller's thinkers; the nodes are not saved.
  void SerializePart(CWorldStream& stream) override;
  void Step() override;
  void Dump(std::string& text) const override;

  void AddNode();
  void AddEmptyNode();
  void Activate();
  void StopOrKeep();
  void Mark();
  void LeaveFootprint();

  CTrackNode* GetFirstNode() const { return m_pFirst; }
  CTrackNode* GetLastNode() const { return m_pLast; }
  DWORD GetNodeCount() const { return m_dwNodeCount; }

  float m_fDistLimit = 0.0f;
  float m_fDirLimit = 0.0f;
  DWORD m_dwTimeLimit = 0;
  DWORD m_dwNodeLimit = 0;
  DWORD m_dwNodeLifetime = 0;
  BYTE m_ucFoot = 0;
  DWORD m_dwFlags = 0;

 private:
  // A node of the entity as it stands now.
  CTrackNode::SInit NodeHere() const;
  void AppendNode(const CTrackNode::SInit& init);
  void RemoveOldestNode();
  // Action state 0, and idle.
  void Rest();

  CTrackNode* m_pFirst = nullptr;
  CTrackNode* m_pLast = nullptr;
  DWORD m_dwNodeCount = 0;
};

class CATrack : public AttributeControl {
 public:
  explicit CATrack(AttributeContainer* container);
  ~CATrack() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // Steps the awake parts under the "ThinkTrack" measure.
  void Think() override;
  // A track part for types with a track shell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void OnEntityEvent(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  const char* GetStateName(BYTE) const override { return "CATrack::NoActionStates!"; }
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its tracks in the saved order.
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  CTrackPart* GetTrackPart(const SEntity* entity) const { return static_cast<CTrackPart*>(GetPart(entity)); }

  // Each does nothing for an entity without a track part.
  void Activate(SEntity* entity);
  void Cancel(SEntity* entity);
  void AddNode(SEntity* entity);
  void AddEmptyNode(SEntity* entity);
  // The oldest node of the entity's chain, or null.
  CTrackNode* GetNodes(const SEntity* entity) const;
  // "\n Track" and the part's dump.
  void Dump(const SEntity* entity, std::string& text) const;

  CMeasure* GetThinkMeasure() const { return m_pThinkMeasure; }

 private:
  CMeasure* m_pThinkMeasure = nullptr;
};
extern CATrack* g_pCATrack;
extern CMeasure* g_pTrackThinkMeasure;
