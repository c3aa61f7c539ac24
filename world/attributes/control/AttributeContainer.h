// The attribute container: the game-server component whose thinkers are the
// 28 attribute controllers of the units. Two per game: the main one and the
// one of in-game animations; the controllers' globals name the controllers
// of the current one.
#pragma once

#include <string>

#include "gameserver/server/GameServerComponent.h"

class AttributeContainer;
class AttributeControl;
class CWorldStream;
struct SEntity;
struct SEntityType;

// The container whose controllers the controllers' globals name.
extern AttributeContainer* g_pCurrentAttributeContainer;

class AttributeContainer : public GameServerComponent {
 public:
  static constexpr int kControllerCount = 28;

  // Current from here on; makes the 28 controllers in their order.
  explicit AttributeContainer(GameServer* server);
  // Releases the controller data of its entities (which then belong to no
  // container) before the controllers go.
  ~AttributeContainer() override;

  // Every controller's block, in creation order. A load that fails (a
  // truncated or corrupt block) throws and leaves every part as it was.
  void Serialize(CXxxMemStream& stream) override;
  // Runs each controller of the active chain.
  void Think() override;
  // Makes this container current (nothing when it is already).
  void MakeCurrent() override;
  void ContainerHook() override;
  // The header, then the crash dump of the controller running now.
  void CrashDump(CXxxString& text) override;
  // Every controller's data of one entity, in creation order.
  virtual void SerializeEntity(SEntity* entity, CWorldStream& stream);
  // The thinker dump of every controller of the active chain.
  virtual void DumpState(CXxxString& text);

  // The world stream form of Serialize.
  void SerializeBlocks(CWorldStream& stream);
  void CreateEntityData(SEntity* entity, const SEntityType* type, SEntity* parent);
  void OnEntityEvent(SEntity* entity, const SEntityType* type);
  void ReleaseEntityData(SEntity* entity);
  // Stops every activity of the entity before it morphs or dies: the cancel
  // step of each controller that has one, in the fixed order Physics,
  // Area, SquareBase, Produce, Move, Rotate, Harvest, Attack, OnGarrison,
  // Garrison, Sight, Build, OnBuild, Command, OnTrigger, WorldMove,
  // SelfDestruct, Track, OnWorld.
  void CancelAll(SEntity* entity, DWORD value1, DWORD value2, SEntity* other);
  // Every controller's per-entity dump.
  void DumpEntity(const SEntity* entity, std::string& text);

  // Adds the positions and hit points of the Move controller's entities and
  // the attribute-target id to the 64-bit check value, which is never
  // reset, and returns it.
  ULONGLONG ComputeCheckValue();
  ULONGLONG GetCheckValue() const { return (ULONGLONG(m_dwCheckHigh) << 32) | m_dwCheckLow; }

  AttributeControl* GetController(int i) const { return i >= 0 && i < kControllerCount ? m_apControllers[i] : nullptr; }

 private:
  void AddToCheckValue(DWORD term);
  // Runs f on the active chain's controllers, then the idle chain's.
  template <typename F>
  void ForActiveThenIdle(F&& f);

  AttributeControl* m_apControllers[kControllerCount] = {};
};
