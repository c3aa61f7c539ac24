// One entity's attack record of a saved game (the part record, two weapon
// records, the experience and the words after them, the weapons in use,
// the places in the chains and the trap it holds), read into an archer
// of a small game. The first byte chooses the read mode (0 or 3: a full
// load gives the levels again from the experience), the rest is the
// record. Whatever the bytes, the read ends in the record or in a result
// code; what was read saves again.
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "spells/forms/Digging.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

class CAttackFuzzGame {
 public:
  CAttackFuzzGame() : m_Types(3) {
    ResetPlayerRecords();
    NGameServerGlobals::Init();
    m_pServer = new GameServer("GameServerMain", nullptr, 0, nullptr);
    for (int i = 0; i < 2; ++i) {
      m_Shells[i].dwUniqueId = 501u + static_cast<DWORD>(i);
      m_Shells[i].fRange = 3.0f + static_cast<float>(i);
    }
    m_Types[2].AttackShell = std::make_unique<AttackShell>();
    for (WeaponShell& shell : m_Shells) {
      m_Types[2].AttackShell->weapons.emplace_back();
      m_Types[2].AttackShell->weapons.back().pWeapon = &shell;
    }
    for (float threshold : {10.0f, 20.0f}) {
      SLevelUp entry;
      entry.xpValue = threshold;
      m_Types[2].AttackShell->levelUps.push_back(std::move(entry));
    }
    SetGlobalEntityTypes(m_Types.data(), 2);
    m_Manager.Init();
    SEntity* root = &m_Manager.GetTable()[1];
    m_pUnit = m_Manager.NewEntityOf(root, 2, 1);
    m_pUnit->mpPos.eidMap = root->Id;
    m_First = Save();
  }
  ~CAttackFuzzGame() {
    m_Manager.Release();
    delete m_pServer;
    SetGlobalEntityTypes(nullptr, 0);
    NGameServerGlobals::Release();
    ResetPlayerRecords();
  }
  CAttackFuzzGame(const CAttackFuzzGame&) = delete;
  CAttackFuzzGame& operator=(const CAttackFuzzGame&) = delete;

  std::vector<BYTE> Save() {
    CWorldStream writer(1);
    g_pCAAttack->SerializeEntityData(m_pUnit, writer);
    return writer.GetBuffer();
  }
  void Reset() {
    CWorldStream reader(0, m_First.data(), m_First.size());
    g_pCAAttack->SerializeEntityData(m_pUnit, reader);
  }
  CAttackPart* Part() { return CAAttack::GetAttackPart(m_pUnit); }
  SEntity* Unit() { return m_pUnit; }

 private:
  WeaponShell m_Shells[2];
  std::vector<SEntityType> m_Types;
  GameServer* m_pServer = nullptr;
  CEntityManager m_Manager;
  SEntity* m_pUnit = nullptr;
  std::vector<BYTE> m_First;
};

bool AttackFuzzReadInto(CAttackFuzzGame& game, const std::uint8_t* data, std::size_t size) {
  CWorldStream reader(data[0] % 2 == 0 ? 0 : 3, data + 1, size - 1);
  try {
    g_pCAAttack->SerializeEntityData(game.Unit(), reader);
  } catch (CXxxCException&) {
    return false;
  }
  game.Save();
  return true;
}

bool AttackFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  if (FuzzRunsAlone()) {
    static CAttackFuzzGame game;
    const bool accepted = AttackFuzzReadInto(game, data, size);
    game.Reset();
    return accepted;
  }
  CAttackFuzzGame game;
  return AttackFuzzReadInto(game, data, size);
}

std::vector<BYTE> AttackFuzzSeed(BYTE mode, const std::vector<BYTE>& record) {
  std::vector<BYTE> seed{mode};
  seed.insert(seed.end(), record.begin(), record.end());
  return seed;
}

}  // namespace

VORNA_FUZZ_TARGET(attack_record) {
  FuzzRunReader([&] { return AttackFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(attack_record) {
  FuzzSeeds seeds;
  CAttackFuzzGame game;
  const std::vector<BYTE> idle = game.Save();
  seeds.push_back(AttackFuzzSeed(0, idle));
  // A fighter with a level, experience towards the next, kills and a
  // weapon in its recover state, read plainly and as a full load.
  CAttackPart* part = game.Part();
  part->m_iLevel = 1;
  part->m_fExperience = 15.0f;
  part->m_iKillCount = 4;
  part->m_dwAttackOrder = 3;
  part->m_apWeapons[1]->SetState(3);
  const std::vector<BYTE> fighter = game.Save();
  seeds.push_back(AttackFuzzSeed(0, fighter));
  seeds.push_back(AttackFuzzSeed(1, fighter));
  // Mid-fight: acting, with the second weapon in use and the first
  // readied (the tail's weapons and places), as a full load.
  part->m_pCurrentWeapon = part->m_apWeapons[1];
  part->m_pReadiedWeapon = part->m_apWeapons[0];
  part->Activate();
  part->m_pTargetingThinker->Sleep(4);
  seeds.push_back(AttackFuzzSeed(1, game.Save()));
  // Holding a trap (a trap start of each mode over the unit itself): the
  // trap's chain closes the record, read plainly and as a full load.
  CEntityList listed;
  listed.AddEntity(part->m_pEntity);
  for (DWORD mode : {CSpellAction_StartTrap::kModeLaunch, CSpellAction_StartTrap::kModeFire}) {
    SetTrap(part->m_pEntity, &listed, mode);
    const std::vector<BYTE> trapped = game.Save();
    seeds.push_back(AttackFuzzSeed(0, trapped));
    seeds.push_back(AttackFuzzSeed(1, trapped));
  }
  DeleteActionChain(&part->m_pTrapChain);
  return seeds;
}
