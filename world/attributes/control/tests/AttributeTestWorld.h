// The attribute tests' world: a game server (with its two attribute
// containers and its command control) over the test world, so that the
// entities it makes get their controller data.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/containers/XxxLinkChain.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/ThinkerControl.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/math/FastMath.h"
#include "world/tests/ContinueSupport.h"
#include "world/tests/TestWorld.h"

// A synchronised table of 25 values below 1000.
inline void LoadAttributeSyncTable() { LoadTestSyncTable(); }

class CAttributeTestWorld {
 public:
  CAttributeTestWorld() {
    m_pServer = StartTestGameServer();
    m_pWorld = std::make_unique<CTestWorld>();
  }
  ~CAttributeTestWorld() {
    m_pWorld.reset();
    delete m_pServer;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CAttributeTestWorld(const CAttributeTestWorld&) = delete;
  CAttributeTestWorld& operator=(const CAttributeTestWorld&) = delete;

  GameServer* Server() { return m_pServer; }
  // The game ends while the entity table lives on: the server and its
  // containers go.
  void EndGame() {
    delete m_pServer;
    m_pServer = nullptr;
  }
  CTestWorld& World() { return *m_pWorld; }
  AttributeContainer* Main() { return m_pServer->m_pAttributeContainer; }
  AttributeContainer* InGame() { return m_pServer->m_pIngameAttributeContainer; }
  CommandControl* Commands() { return m_pServer->GetCommandContainer()->GetControl(); }
  SEntity* Spawn(WORD type, SHORT x, SHORT y, BYTE owner = 1) { return m_pWorld->Spawn(type, owner, x, y); }
  void SetFrame(LONG frame) { m_pServer->m_iServerFrame = frame; }

  // The container's saved bytes.
  static std::vector<BYTE> Save(AttributeContainer* container) {
    CXxxDArrayBase array;
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    container->Serialize(stream);
    return std::vector<BYTE>(array.items, array.items + array.count);
  }
  // Loads bytes; answers the exception's code, or 0.
  static DWORD Load(AttributeContainer* container, std::vector<BYTE> bytes, DWORD mode = 3, DWORD* consumed = nullptr) {
    CXxxMemStream stream;
    stream.Open(mode, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    try {
      container->Serialize(stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    if (consumed != nullptr) *consumed = stream.GetPosition();
    return 0;
  }
  // The whole server saved and read back into itself, as a loaded game
  // reads its state: 0, or the load's exception code.
  DWORD ReloadServer() {
    SServerSave save;
    SaveServerBytes(m_pServer, save);
    return LoadServerBytes(m_pServer, save);
  }

 private:
  GameServer* m_pServer = nullptr;
  std::unique_ptr<CTestWorld> m_pWorld;
};

// The control's thinkers in the order they step: the active chain, then
// each slot of the sleep wheel.
inline std::vector<const CXxxLinkItem*> ThinkerStepOrder(ThinkerControl& control) {
  std::vector<const CXxxLinkItem*> order;
  for (CXxxLinkItem* at = control.GetActiveChain().GetHead(); at != nullptr; at = at->next) order.push_back(at);
  for (int slot = 0; slot < ThinkerControl::kWheelSlots; ++slot)
    for (CXxxLinkItem* at = control.GetSleepSlot(slot).GetHead(); at != nullptr; at = at->next) order.push_back(at);
  return order;
}

// Four parts of one controller, of entities made in this order, are saved
// awake and asleep out of that order (the third and the first awake, the
// fourth and the second asleep in one slot of the wheel); before the load
// they are linked again in the order of their entities, as a load makes
// them. The loaded game steps them in the saved order.
inline void ExpectPartsStepInTheirSavedOrderAfterALoad(AttributeContainer* container, AttributeControl& control,
                                                       const std::vector<CAttributePart*>& parts) {
  ASSERT_EQ(parts.size(), 4u);
  for (CAttributePart* part : parts) {
    ASSERT_NE(part, nullptr);
    part->SetIdle();
  }
  const auto link = [&](std::initializer_list<std::size_t> awake, std::initializer_list<std::size_t> asleep) {
    for (CAttributePart* part : parts) part->SetIdle();
    for (std::size_t i : awake) parts[i]->Activate();
    for (std::size_t i : asleep) parts[i]->Sleep(5);
  };
  link({2, 0}, {3, 1});
  const std::vector<const CXxxLinkItem*> saved = ThinkerStepOrder(control);
  ASSERT_EQ(saved, (std::vector<const CXxxLinkItem*>{parts[2], parts[0], parts[3], parts[1]}));
  const std::vector<BYTE> bytes = CAttributeTestWorld::Save(container);
  link({0, 2}, {1, 3});
  ASSERT_EQ(CAttributeTestWorld::Load(container, bytes), 0u);
  EXPECT_EQ(ThinkerStepOrder(control), saved);
}

// A command whose step answers what the test set (under way or done) and
// counts its calls.
class CTestCmd : public CmdBase {
 public:
  CTestCmd(BYTE type, DWORD flags = 0, CommandControl* control = GetCommandControl())
      : CmdBase(control, 1, nullptr, 0, flags), m_ucType(type) {}
  bool ExecuteOnEntity(SEntity*) override {
    ++m_iExecuted;
    return m_bUnderWay;
  }
  BYTE GetType() const override { return m_ucType; }
  const char* GetClassName() const override { return "CTestCmd"; }
  BYTE m_ucType;
  bool m_bUnderWay = false;
  int m_iExecuted = 0;
};
