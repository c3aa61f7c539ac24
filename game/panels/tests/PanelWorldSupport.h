// What the tests of the HUD's unit panels share: the GUI on the recording
// backend (the panel fixture) over the attribute tests' small game world,
// whose types the tests give the unique ids the panels look for, and a HUD
// stand-in that records what the panels select, order, press and focus.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/panels/PanelHud.h"
#include "game/panels/tests/PanelTestSupport.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/SyncRand.h"
#include "world/areas/AreaGameHooks.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"

namespace panel_test {

// The HUD as the tests see it: a selection of its own, and logs.
class CRecordingPanelHud : public IPanelHud {
 public:
  const SEntityIdGroup& GetSelection() override { return selection; }
  int GetCurrentIndex() override { return current; }
  void SetSelection(const SEntityIdGroup& group) override {
    selection = group;
    current = 0;
    ++selections;
  }
  void OrderAutoCast(DWORD weaponTypeId, DWORD on) override {
    orders.push_back("autocast " + std::to_string(weaponTypeId) + " " + std::to_string(on));
  }
  void OrderAutoRepair(BYTE on) override { orders.push_back("autorepair " + std::to_string(on)); }
  bool IsHeld() override { return held; }
  DWORD GameStateFlags() override { return stateFlags; }
  void PressCommandButton(LONG number) override { presses.push_back(number); }
  void FocusEntity(SEntity* entity) override { focused.push_back(entity != nullptr ? entity->Id.wId : 0); }
  bool IsEntityInView(SEntity* entity) override { return entity != nullptr && inView.count(entity->Id.wId) != 0; }
  CW3Texture* GetTypeIcon(const SEntityType*) override { return icon; }
  CW3Texture* GetWeaponIcon(const CWeapon*) override { return icon; }
  std::string BuildAbilityToolTip(SEntity*, CWeapon* weapon, bool enoughMana, int autocast) override {
    return "ability " +
           std::to_string(weapon != nullptr && weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0) +
           " mana " + std::to_string(enoughMana ? 1 : 0) + " autocast " + std::to_string(autocast);
  }
  std::string BuildUnitToolTip(SEntity* entity) override { return "unit " + std::to_string(entity->Id.wId); }
  std::string CommandCardGroupName() override { return "CommandCard"; }
  std::string GetCommandKey(const char* group, const char* command) override {
    auto it = keys.find(std::string(group) + "/" + command);
    return it != keys.end() ? it->second : std::string();
  }
  int UiRelation(BYTE owner) override { return owner == 0 || owner == 1 ? 1 : 0; }
  bool HasLimitRecord(const SEntityType*) override { return limitRecord; }
  std::vector<SPanelLaunchedWeapon> GetLaunchedWeapons() override { return launched; }
  std::vector<SPanelChargeWeapon> GetChargeWeapons() override { return charged; }

  SEntityIdGroup selection;
  int current = 0;
  int selections = 0;
  std::vector<std::string> orders;
  bool held = false;
  DWORD stateFlags = 0;
  std::vector<LONG> presses;
  std::vector<WORD> focused;
  std::set<WORD> inView;
  CW3Texture* icon = nullptr;
  std::map<std::string, std::string> keys;
  bool limitRecord = true;
  std::vector<SPanelLaunchedWeapon> launched;
  std::vector<SPanelChargeWeapon> charged;
};

// The world: the attribute tests' game server and types; player 0 is the
// local player and sees with its own eyes, player 1 its ally, player 2 an
// enemy. The HUD stand-in is installed while the world lives.
class CPanelWorld {
 public:
  explicit CPanelWorld(IPanelHud* hud) {
    InstallGameMapSide();
    InstallAreaGameHooks();
    m_pWorld = std::make_unique<CAttributeTestWorld>();
    m_pWorld->Main()->MakeCurrent();
    m_pWorld->SetFrame(1);
    m_pWorld->Server()->m_iGameTime = 5000;
    m_ucVision = g_ucLocalVisionSlot;
    g_ucLocalVisionSlot = 0;
    SetPanelHud(hud);
  }
  ~CPanelWorld() {
    SetPanelHud(nullptr);
    g_ucLocalVisionSlot = m_ucVision;
    m_pWorld.reset();
    RemoveAreaGameHooks();
    RemoveGameMapSide();
    // The tests' synchronised table goes: a game started later in this
    // process loads its own.
    CSyncRand::st_Free();
  }
  CPanelWorld(const CPanelWorld&) = delete;
  CPanelWorld& operator=(const CPanelWorld&) = delete;

  CAttributeTestWorld& Attributes() { return *m_pWorld; }
  CTestWorld& World() { return m_pWorld->World(); }
  SEntityType& Type(WORD index) { return World().Type(index); }
  // Gives the type the unique id (and publishes the table again so that the
  // lookup by unique id finds it).
  void SetUniqueId(WORD index, DWORD uniqueId) {
    Type(index).etiIndex.dwUniqueId = uniqueId;
    SetGlobalEntityTypes(World().Types().data(), kTestTypeCount);
  }
  // A unit placed on the world grid at the cell.
  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner = 0) {
    const CellPos cell{x, y, 0};
    return World().Manager().CreateEntityAt(1, World().MapEntity(), cell, type, owner, nullptr, 0, nullptr, 0.0f);
  }
  // A weapon shell kept by the world.
  WeaponShell* Shell(DWORD id, float reloadMs = 1000.0f, float mana = 0.0f) {
    m_Shells.push_back(std::make_unique<WeaponShell>());
    WeaponShell* shell = m_Shells.back().get();
    shell->dwUniqueId = id;
    shell->fRange = 4.0f;
    shell->cBreakMedia = 0x03;
    shell->fReloadTime = reloadMs;
    shell->fAttackTime = 500.0f;
    shell->fMana = mana;
    return shell;
  }
  // The type carries these weapons (set before placing).
  void Arm(WORD type, std::initializer_list<WeaponShell*> weapons) {
    SEntityType& t = Type(type);
    if (t.AttackShell == nullptr) t.AttackShell = std::make_unique<AttackShell>();
    t.AttackShell->weapons.clear();
    for (WeaponShell* shell : weapons) {
      t.AttackShell->weapons.emplace_back();
      t.AttackShell->weapons.back().pWeapon = shell;
    }
  }

 private:
  std::unique_ptr<CAttributeTestWorld> m_pWorld;
  std::deque<std::unique_ptr<WeaponShell>> m_Shells;
  BYTE m_ucVision = 0;
};

inline SEntityIdGroup GroupOf(std::initializer_list<SEntity*> units) {
  SEntityIdGroup group;
  for (SEntity* unit : units) group.AddEntity(unit);
  return group;
}
inline std::vector<WORD> Slots(const SEntityIdGroup& group) {
  std::vector<WORD> slots;
  for (int i = 0; i < group.iCount; ++i) slots.push_back(group.aIds[i].wId);
  return slots;
}

// The panel fixture over that world.
class PanelWorldFixture : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    m_pPanelWorld = std::make_unique<CPanelWorld>(&m_Hud);
    m_pWorld = &m_pPanelWorld->Attributes();
  }
  void TearDown() override {
    m_pWorld = nullptr;
    m_pPanelWorld.reset();
    PanelFixture::TearDown();
  }

  CTestWorld& World() { return m_pPanelWorld->World(); }
  SEntityType& Type(WORD index) { return m_pPanelWorld->Type(index); }
  void SetUniqueId(WORD index, DWORD uniqueId) { m_pPanelWorld->SetUniqueId(index, uniqueId); }
  SEntity* Place(WORD type, SHORT x, SHORT y, BYTE owner = 0) { return m_pPanelWorld->Place(type, x, y, owner); }
  WeaponShell* Shell(DWORD id, float reloadMs = 1000.0f, float mana = 0.0f) {
    return m_pPanelWorld->Shell(id, reloadMs, mana);
  }
  void Arm(WORD type, std::initializer_list<WeaponShell*> weapons) { m_pPanelWorld->Arm(type, weapons); }
  static SEntityIdGroup GroupOf(std::initializer_list<SEntity*> units) { return panel_test::GroupOf(units); }
  static std::vector<WORD> Slots(const SEntityIdGroup& group) { return panel_test::Slots(group); }

  CRecordingPanelHud m_Hud;
  std::unique_ptr<CPanelWorld> m_pPanelWorld;
  CAttributeTestWorld* m_pWorld = nullptr;
};

}  // namespace panel_test
