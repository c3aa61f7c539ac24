// The visual tests' game: a game server over the test world, with the
// visual entity control started on it (subscribed and initialised), and
// helpers to set the clock and save or load the control's entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/entities/EntityVisibility.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/TestWorld.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/visual/W3EntityDummy.h"
#include "engine/objects/W3Object.h"
#include "gamedata/entities/VisualSet.h"

class CW3TestGame {
 public:
  // The players are started before the control reads them.
  explicit CW3TestGame(std::vector<int> players = {0, 1, 2}, bool start = true) {
    m_pServer = StartTestGameServer();
    InstallGameMapSide();
    m_pWorld = std::make_unique<CTestWorld>(players);
    g_W3GameView = SW3GameView();
    g_ucLocalPlayerSlot = 0;
    g_ucLocalVisionSlot = 0;
    if (start) Start();
  }
  ~CW3TestGame() {
    g_W3EntityControl.EndGame();
    g_W3ServerHooks = SW3ServerHooks();
    g_W3FogHooks = SW3FogHooks();
    g_W3ObjectSource = SW3ObjectSource();
    g_W3GameView = SW3GameView();
    g_bSpecialScenario = 0;
    g_iGameModeValue = 0;
    g_ucLocalPlayerSlot = kNoPlayerSlot;
    g_ucLocalVisionSlot = kNoPlayerSlot;
    m_pWorld.reset();
    RemoveGameMapSide();
    delete m_pServer;
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CW3TestGame(const CW3TestGame&) = delete;
  CW3TestGame& operator=(const CW3TestGame&) = delete;

  void Start() {
    g_W3EntityControl.PreStartGame();
    g_W3EntityControl.Init(nullptr, nullptr);
  }
  CTestWorld& World() { return *m_pWorld; }
  GameServer* Server() { return m_pServer; }
  void SetTime(DWORD ms) { m_pServer->m_iGameTime = static_cast<LONG>(ms); }
  void SetFrame(LONG frame) { m_pServer->m_iServerFrame = frame; }
  SEntity* Spawn(WORD type, BYTE owner = 1, SHORT x = 10, SHORT y = 10) { return m_pWorld->Spawn(type, owner, x, y); }
  // Spawns and runs the control's think, which creates the visual entity
  // from the creation message.
  CW3Entity* SpawnVisual(WORD type, BYTE owner = 1, SHORT x = 10, SHORT y = 10) {
    SEntity* e = Spawn(type, owner, x, y);
    g_W3EntityControl.Think();
    return e != nullptr ? static_cast<CW3Entity*>(e->pVisual) : nullptr;
  }

  static std::vector<BYTE> Save() {
    CXxxDArrayBase array;
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    g_W3EntityControl.Serialize(stream);
    return std::vector<BYTE>(array.items, array.items + array.count);
  }
  // Runs Init over the bytes; the exception's code, or 0.
  static DWORD Load(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
    try {
      g_W3EntityControl.Init(nullptr, &stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0;
  }

 private:
  GameServer* m_pServer = nullptr;
  std::unique_ptr<CTestWorld> m_pWorld;
};

// A 3D object without a file: one animation of the given frame count, and
// named nodes ("slot0", "dslot1", ...) when given.
struct SW3TestObject {
  explicit SW3TestObject(LONG frames, std::vector<const char*> nodes = {}) {
    std::vector<SW3Animation> animations(1);
    animations[0].iFrameCount = frames;
    CW3ModelData model;
    for (const char* name : nodes) {
      model.m_NamedNodes.emplace_back();
      model.m_NamedNodes.back().strName = name;
    }
    object.InitFromModel(nullptr, nullptr, "test object", model, animations, false, 0, nullptr);
    object.ScanNamedNodes();
  }
  SW3TestObject(const SW3TestObject&) = delete;
  SW3TestObject& operator=(const SW3TestObject&) = delete;
  CW3Object object;
  CW3ObjectInstance instance{&object, 0};
};

// A visual set of one item showing the object.
inline void W3SetSingle(SVisualSet& set, CW3ObjectInstance* object) {
  set.items.assign(1, SVisualItem{});
  set.items[0].pObject = object;
}

// Posts a server message with the fields of the two-entity form; the
// time rides in the object field.
inline void W3Post(BYTE kind, const EntityId& first, LONG number = 0, DWORD time = 0, const EntityId* second = nullptr) {
  g_pGameServer->PostMessage(kind, &first, second, 0, number, reinterpret_cast<void*>(static_cast<std::uintptr_t>(time)));
}

// The attachments of a visual entity with all of the flags.
inline std::vector<CW3EntityDummy*> W3Attachments(const CW3Entity* visual, DWORD flags = 0) {
  std::vector<CW3EntityDummy*> out;
  for (_VElement* e = visual->m_Attachments.head; e != nullptr; e = e->next) {
    CW3EntityDummy* d = static_cast<CW3EntityDummy*>(e);
    if ((d->Flags & flags) == flags) out.push_back(d);
  }
  return out;
}
