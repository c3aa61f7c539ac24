// Three controllers with small per-entity data: OnMap (the map footprint
// through which the map grid links an entity into its cells), OnProduce (a
// produced entity's production values) and EntityAI (a small record for the
// computer players). None of them runs action states.
#pragma once

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/math/WorldIds.h"

class CGridShape;
struct OnProduceShell;
struct SOnMapData;

// The map footprint of an entity (the OnMap data the map grid fills), with
// its link arrays sized for the shape: a shape numbered below 2 is sized as
// the shape two numbers larger, so that its lifted variant fits.
SOnMapData* NewMapFootprint(CGridShape* shape);

class CAOnMap : public AttributeControl {
 public:
  explicit CAOnMap(AttributeContainer* container) : AttributeControl("OnMap", container) {}
  ~CAOnMap() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  void Think() override {}
  const char* GetStateName(BYTE) const override { return "CAOnMap::NoActionStates!"; }
  // The footprint is made when the entity is placed.
  void CreateEntityData(SEntity*, const SEntityType*) override {}
  // With SquareBase data: the footprint of the square-base shape (its
  // variant for the position when the entity has an entity area record);
  // with flag bit 13 of dwFlagsExtra it is placed at once.
  void OnEntityEvent(SEntity* entity, const SEntityType* type) override;
  // A placed footprint leaves the map grid first.
  void ReleaseEntityData(SEntity* entity) override;
  // The footprint is rebuilt when the entity is placed again.
  void SerializeEntityData(SEntity*, CWorldStream&) override {}
  void* GetEntityData(const SEntity* entity) const override;
};
extern CAOnMap* g_pCAOnMap;

// Bit of dwFlagsExtra: the footprint goes into the grid when the entity is
// placed.
inline constexpr DWORD kEntityExtraPlaceFootprint = 1u << 13;

class ProducedPart : public CAttributePart {
 public:
  ProducedPart(SEntity* entity, AttributeControl* control, const OnProduceShell* shell);
  // The byte and the progress, without the part record (5 bytes).
  void SerializePart(CWorldStream& stream) override;

  BYTE m_ucShellByte = 0;
  float m_fProgress = 0.0f;
};

class CAOnProduce : public AttributeControl {
 public:
  explicit CAOnProduce(AttributeContainer* container) : AttributeControl("OnProduce", container) {}
  ~CAOnProduce() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  void Think() override {}
  const char* GetStateName(BYTE) const override { return "CAOnProduce::NoActionStates!"; }
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  ProducedPart* GetProducedPart(const SEntity* entity) const { return static_cast<ProducedPart*>(GetPart(entity)); }
  // An entity made finished: progress 100.
  void Complete(SEntity* entity);
};
extern CAOnProduce* g_pCAOnProduce;

class EntityAiPart : public CAttributePart {
 public:
  EntityAiPart(SEntity* entity, AttributeControl* control);
  // Writes and reads nothing.
  void SerializePart(CWorldStream&) override {}

  Complexid m_Target;
  EntityId m_Remembered;
  WORD m_wValue = 0;
};

class CAEntityAi : public AttributeControl {
 public:
  explicit CAEntityAi(AttributeContainer* container) : AttributeControl("EntityAI", container) {}
  ~CAEntityAi() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "CAEntityAi::NoActionStates!"; }
  // The frame's Think walks the awake parts, whose step does nothing.
  // The type records carry no EntityAI shell, so no type asks for the part.
  void CreateEntityData(SEntity*, const SEntityType*) override {}
  void ReleaseEntityData(SEntity* entity) override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
};
extern CAEntityAi* g_pCAEntityAi;
