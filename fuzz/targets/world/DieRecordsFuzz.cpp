// The Die data's record and the entity triggers' record read into a small
// game: a soldier, its killer, and an item type the triggers may name. The
// first byte chooses the reader: the die record (mode 3 or 0), one entity's
// trigger record, or a whole trigger block. What reads is stepped for a few
// frames (the corpse's states, the triggers' steps and aura checks) and
// dumped.
//
// Alone in its program (libFuzzer) one game serves the whole run: each
// input gets a fresh soldier and killer, in the slots and with the ids the
// first ones had (the records name them), and everything the input made is
// released at its end, so that the next input finds the game as the first
// did.
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/VisualSet.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DiePart.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"
#include "world/math/WorldStream.h"

namespace {

constexpr DWORD kDieFuzzItemUniqueId = 4711;

class CDieFuzzGame {
 public:
  CDieFuzzGame() : m_Types(4) {
    InitFastMathTables();
    ResetPlayerRecords();
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    m_pServer->m_iServerFrame = 40;
    m_pServer->m_iGameTime = 40 * 33;
    for (WORD i = 1; i <= 3; ++i) {
      m_Types[i].etiIndex.index = i;
      m_Types[i].etiIndex.dwUniqueId = 1000 + i;
      m_Types[i].fP.Hp = m_Types[i].fP.MaxHp = 50.0f;
    }
    m_Types[2].DieShell = std::make_unique<DieShell>();
    m_Types[2].DieShell->dwDieDuration = 300;
    m_Types[2].DieShell->afGiveResource.af[0] = 2.0f;
    m_Types[3].etiIndex.dwUniqueId = kDieFuzzItemUniqueId;
    m_Types[3].EntityItemType = std::make_unique<EntityItemType>();
    m_Types[3].EntityItemType->SettleType = 1;
    GetEntityItemRegistry().Reset();
    GetEntityItemRegistry().Register(m_Types[3].EntityItemType.get());
    SetGlobalEntityTypes(m_Types.data(), 3);
    // The server's own entity table, which the Die data releases into.
    m_pManager = g_pEntityManager;
    m_pManager->Init();
    m_Records.assign(std::begin(g_aPlayerRecords), std::end(g_aPlayerRecords));
    MakeSoldiers();
  }
  ~CDieFuzzGame() {
    m_pManager->Release();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    GetEntityItemRegistry().Reset();
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CDieFuzzGame(const CDieFuzzGame&) = delete;
  CDieFuzzGame& operator=(const CDieFuzzGame&) = delete;

  // The soldier and its killer; after the first pair each pair takes the
  // first one's slots and ids.
  void MakeSoldiers() {
    SEntity* root = &m_pManager->GetTable()[1];
    if (m_VictimId.uqId != 0) m_pManager->SetReservedId(m_VictimId);
    m_pVictim = m_pManager->NewEntityOf(root, 2, 1);
    if (m_KillerId.uqId != 0) m_pManager->SetReservedId(m_KillerId);
    m_pKiller = m_pManager->NewEntityOf(root, 2, 2);
    m_pVictim->mpPos.eidMap = root->Id;
    m_pKiller->mpPos.eidMap = root->Id;
    m_VictimId = m_pVictim->Id;
    m_KillerId = m_pKiller->Id;
    m_pServer->m_iServerFrame = 40;
    m_pServer->m_iGameTime = 40 * 33;
  }
  bool HasSoldiers() const { return m_pVictim != nullptr; }
  // Releases every entity but the root, and puts back the players'
  // records the deaths counted in, as the game was made.
  void DropSoldiers() {
    SEntity* table = m_pManager->GetTable();
    for (DWORD slot = m_pManager->GetHighestSlot(); slot > 1; --slot)
      if (table[slot].Id.uqId != 0) m_pManager->ReleaseEntitySlot(&table[slot]);
    std::copy(m_Records.begin(), m_Records.end(), std::begin(g_aPlayerRecords));
    m_pVictim = nullptr;
    m_pKiller = nullptr;
  }
  // A corpse killed by the other soldier, holding one item trigger.
  void MakeCorpse() {
    g_pCAOnTrigger->AddItemTrigger(m_pVictim, &m_Types[3], m_pKiller->Id, nullptr, nullptr);
    g_pCADie->Kill(m_pVictim, 3, 0x08, m_pKiller, 255);
    Step(2);
  }
  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      ++m_pServer->m_iServerFrame;
      m_pServer->m_iGameTime += 33;
      g_pCAOnTrigger->Run();
      g_pCADie->Run();
    }
  }
  SEntity* Victim() const { return m_pVictim; }
  SEntity* Killer() const { return m_pKiller; }

 private:
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager* m_pManager = nullptr;
  SEntity* m_pVictim = nullptr;
  SEntity* m_pKiller = nullptr;
  EntityId m_VictimId;
  EntityId m_KillerId;
  // The players' records as the game was made.
  std::vector<SPlayerRecord> m_Records;
};

std::vector<BYTE> DieFuzzDieRecord(CDieFuzzGame& game) {
  CWorldStream out(1);
  g_pCADie->SerializeEntityData(game.Victim(), out);
  return out.GetBuffer();
}

std::vector<BYTE> DieFuzzTriggerRecord(CDieFuzzGame& game) {
  CWorldStream out(1);
  g_pCAOnTrigger->SerializeEntityData(game.Victim(), out);
  return out.GetBuffer();
}

std::vector<BYTE> DieFuzzTriggerBlock(CDieFuzzGame&) {
  CWorldStream out(1);
  g_pCAOnTrigger->SerializeBlock(out, true);
  return out.GetBuffer();
}

bool ReadDieRecordsInto(CDieFuzzGame& game, const std::uint8_t* data, std::size_t size) {
  game.MakeCorpse();
  const int reader = data[0] % 4;
  CWorldStream in(reader == 1 ? 0 : 3, data + 1, size - 1);
  try {
    if (reader <= 1)
      g_pCADie->SerializeEntityData(game.Victim(), in);
    else if (reader == 2)
      g_pCAOnTrigger->SerializeEntityData(game.Victim(), in);
    else
      g_pCAOnTrigger->SerializeBlock(in, true);
  } catch (CXxxCException&) {
    return false;
  }
  game.Step(40);
  std::string text;
  g_pCADie->DumpEntity(game.Victim(), text);
  CAOnTrigger::STriggerInfo info;
  for (int i = 0; g_pCAOnTrigger->GetTriggerInfo(game.Victim(), i, &info); ++i) text += info.pszName;
  return true;
}

bool ReadDieRecords(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    static CDieFuzzGame game;
    if (!game.HasSoldiers()) game.MakeSoldiers();
    struct SDrop {
      CDieFuzzGame& game;
      ~SDrop() { game.DropSoldiers(); }
    } drop{game};
    return ReadDieRecordsInto(game, data, size);
  }
  CDieFuzzGame game;
  return ReadDieRecordsInto(game, data, size);
}

}  // namespace

VORNA_FUZZ_TARGET(die_records) {
  FuzzRunReader([&] { return ReadDieRecords(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(die_records) {
  FuzzSeeds seeds;
  std::vector<BYTE> die, triggers, block;
  {
    CDieFuzzGame game;
    game.MakeCorpse();
    die = DieFuzzDieRecord(game);
    triggers = DieFuzzTriggerRecord(game);
    block = DieFuzzTriggerBlock(game);
  }
  seeds.push_back(FuzzWithSelector(0, die));
  seeds.push_back(FuzzWithSelector(1, die));
  seeds.push_back(FuzzWithSelector(2, triggers));
  seeds.push_back(FuzzWithSelector(3, block));
  // A trigger holding a visual of its own: the record with its visual part.
  std::vector<BYTE> visual;
  {
    CDieFuzzGame game;
    game.MakeCorpse();
    EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(game.Victim());
    if (part != nullptr && part->GetCount() > 0) {
      auto set = std::make_unique<SVisualSet>();
      set->ResizeItems(1, false);
      set->items[0].iAnimIndex = 2;
      set->items[0].fChance = 1.0f;
      part->GetAt(0)->m_pVisual = std::move(set);
    }
    visual = DieFuzzTriggerRecord(game);
  }
  seeds.push_back(FuzzWithSelector(2, visual));
  return seeds;
}
