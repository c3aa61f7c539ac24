// The attribute container: the game-server component whose thinkers are the
// attribute controllers of the units. Two per game: the main one and the one
// of in-game animations; the singleton globals of the controllers name the
// controllers of the current one.
#pragma once

#include "gameserver/server/GameServerComponent.h"

class AttributeContainer;

// The container whose controllers the singleton globals name.
extern AttributeContainer* g_pCurrentAttributeContainer;
// The attribute serial counter, restarted with every game.
extern DWORD g_dwAttributeSerial;

class AttributeContainer : public GameServerComponent {
 public:
  explicit AttributeContainer(GameServer* server);
  ~AttributeContainer() override;

  // Every controller's Serialize, in creation order.
  void Serialize(CXxxMemStream& stream) override;
  // Runs each controller of the active chain.
  void Think() override;
  // Makes this container current (nothing when it is already).
  void MakeCurrent() override;
  void ContainerHook() override;
  void CrashDump(CXxxString& text) override;

  // Adds the positions of the moving units and the attribute-target id to
  // the 64-bit check value, which is never reset.
  ULONGLONG ComputeCheckValue();
  ULONGLONG GetCheckValue() const { return (ULONGLONG(m_dwCheckHigh) << 32) | m_dwCheckLow; }

 private:
  // The controllers in creation order (the list of thinkers is newest
  // first).
  template <typename F>
  void ForEachController(F&& f);
};
