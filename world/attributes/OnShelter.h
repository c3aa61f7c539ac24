// The OnShelter controller: entities that own a map level. Every entity
// whose type has an OnShelterShell gets shelter data: the shell's values and
// the level's map layer record (the map and its grid), which the map grid
// and the placement queries reach through the entity's OnShelter pointer.
#pragma once

#include "world/attributes/AttributeControl.h"
#include "world/attributes/AttributeTarget.h"
#include "world/entities/Entity.h"

struct OnShelterShell;

class CShelterData : public CAttributePart {
 public:
  // The shell's values; no map and no layer (the map entity's layer is
  // linked in by the entity table).
  CShelterData(SEntity* entity, AttributeControl* control, const OnShelterShell* shell);

  WORD m_wType = 0;
  BYTE m_cMode = 0;
  BYTE m_cFlags = 0;
  // The level's layer record; the entity's OnShelter pointer points here.
  SOnShelterData m_Layer{nullptr, nullptr, EntityId(), EntityId()};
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
  void ReleaseEntityData(SEntity* entity) override;
  // The shelter data is saved with the part record only, which this
  // controller's block leaves out.
  void SerializeEntityData(SEntity*, CWorldStream&) override {}
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  CShelterData* GetShelterData(const SEntity* entity) const { return static_cast<CShelterData*>(GetPart(entity)); }

  // At the end of a game: every entity with shelter data has the data of
  // every controller released and its slot freed, without a death.
  void ReleaseAll();
};
extern CAOnShelter* g_pCAOnShelter;
