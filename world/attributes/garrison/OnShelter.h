// The OnShelter controller: entities that own a map level. Every entity
// whose type has an OnShelterShell gets shelter data: the shell's values and
// the level's map layer record (the map and its grid), which the map grid
// and the placement queries reach through the entity's OnShelter pointer.
#pragma once

#include <memory>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/entities/Entity.h"

class CMap;
struct OnShelterShell;
struct SEntityType;

// The interior map a shelter shell carries. The type data holds none: the
// loader that gives a type its interior map (bridges) registers it here
// for the shell and keeps it while the shell lives; null removes it.
void SetShelterInteriorMap(const OnShelterShell* shell, const CMap* map);
const CMap* GetShelterInteriorMap(const OnShelterShell* shell);

// The shelter values of a bridge type.
inline constexpr WORD kBridgeShelterType = 8;
inline constexpr BYTE kBridgeShelterFlags = 0x01 | 0x02;
// Bridge types: a type whose square base names a map gets a new shelter
// shell (type 8, mode 0, flags 0x03) whose interior map is that plain-text
// map: the name's part from its last backslash on appended to
// "Game Data\bridges" (a name without a backslash is appended whole, with
// no separator), its inner cells' data computed. The map is kept for the
// shell until ReleaseBridgeData. True when the type is a bridge and its map
// loaded; a bridge whose map cannot be loaded (missing, malformed, or a name
// that is not a plain file name) keeps its shell without a map.
bool LoadBridgeData(SEntityType& type);
// Forgets and frees the interior map the type's shell was given.
void ReleaseBridgeData(SEntityType& type);

class CShelterData : public CAttributePart {
 public:
  // The shell's values. Without an interior map: no map and no layer (the
  // map entity's layer is linked in by the entity table). With one: a
  // private copy of it becomes a new map level owned by the entity, with
  // its own grid (registered with the game server's map control when there
  // is one), ground arrays and cell bytes. A failure frees what was made
  // and passes the exception on.
  CShelterData(SEntity* entity, AttributeControl* control, const OnShelterShell* shell);
  // The level's areas, its grid and its map go.
  ~CShelterData() override;

  // Links the level into the level that holds the entity, once the entity
  // is placed: the parent's layer record and id, the entity's own id (also
  // the map's and the grid's owner) and the origin cell, which the grid
  // takes. Nothing without a map.
  void LinkToParent(const SEntity* parent, const CellPos& origin);

  WORD m_wType = 0;
  BYTE m_cMode = 0;
  BYTE m_cFlags = 0;
  // The interior copy, or none.
  std::unique_ptr<CMap> m_pMap;
  // The level's layer record; the entity's OnShelter pointer points here.
  SOnShelterData m_Layer{nullptr, nullptr, EntityId(), EntityId()};
  // The links set when the entity is placed.
  const SOnShelterData* m_pParentLayer = nullptr;
  EntityId m_eidOwn;
  EntityId m_eidParent;
  CellPos m_Origin{0, 0, 0};

 private:
  void CopyInteriorMap(const CMap& interior);
  void ReleaseLevel();
};

class CAOnShelter : public AttributeControl {
 public:
  explicit CAOnShelter(AttributeContainer* container) : AttributeControl("OnShelter", container) {}
  ~CAOnShelter() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  void Think() override {}
  const char* GetStateName(BYTE) const override { return "CAOnShelter::NoActionStates!"; }
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  // Once the entity stands: the Area controller builds the areas of its
  // level's map.
  void OnEntityEvent(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  // The shelter data is saved with the part record only, which this
  // controller's block leaves out.
  void SerializeEntityData(SEntity*, CWorldStream&) override {}
  void* GetEntityData(const SEntity* entity) const override;
  // The entity's shelter data, also for a map entity, whose layer record
  // the entity table keeps.
  CAttributePart* GetPart(const SEntity* entity) const override;
  CShelterData* GetShelterData(const SEntity* entity) const { return static_cast<CShelterData*>(GetPart(entity)); }

  // At the end of a game: every entity with shelter data has the data of
  // every controller released and its slot freed, without a death.
  void ReleaseAll();
  // The entity is a shelter: it has shelter data with a non-zero capacity
  // value (its shell's type word) and no world data.
  bool IsShelter(const SEntity* entity) const;
};
extern CAOnShelter* g_pCAOnShelter;
