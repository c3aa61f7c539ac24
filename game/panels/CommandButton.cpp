#include "game/panels/CommandButton.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/texture/W3Texture.h"
#include "game/panels/PanelHud.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiTextureCache.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace {

// The types whose entities open the two guarded abilities.
constexpr DWORD kGuardTypeOf260800616 = 61;
constexpr DWORD kGuardTypeOf6610471 = 53;
// Colour escapes of the tool tip.
constexpr char kToolTipWhite[] = "\bFFFEFEFE";
constexpr char kToolTipAutocast[] = "\n\v\bFF65E200";
// The UI texts of the tool tip.
constexpr int kTextRepair = 157;
constexpr int kTextOn = 158;
constexpr int kTextOff = 159;
constexpr int kTextMixed = 160;
constexpr int kTextAutocast = 164;
constexpr int kTextHotkey = 181;
// Longest upgrade chain walked.
constexpr int kUpgradeChainLimit = 32;

bool WeaponAutocastable(const CWeapon* weapon) {
  return weapon != nullptr && (weapon->m_dwFlags & kAttackWeaponSwitchable) != 0;
}
bool WeaponAutocastOn(const CWeapon* weapon) {
  return weapon != nullptr && (weapon->m_dwFlags & kAttackWeaponSwitchedOn) != 0;
}
// Neither blocked nor in the middle of a shot.
bool WeaponUsable(const CWeapon* weapon) {
  return weapon != nullptr && (weapon->m_dwFlags & kWeaponBlocked) == 0 && weapon->GetState() == 0;
}
DWORD ShellId(const CWeapon* weapon) {
  return weapon != nullptr && weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0;
}
LONG ManaCost(const CWeapon* weapon) {
  return weapon != nullptr && weapon->m_pShell != nullptr ? static_cast<LONG>(weapon->m_pShell->fMana) : 0;
}
bool IsBuilt(const SEntity* entity) { return g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity); }

// The player owns an entity of the type or of a type it upgrades into.
bool OwnsTypeOrUpgrade(BYTE player, DWORD uniqueId) {
  std::vector<DWORD> ids;
  for (DWORD id = uniqueId; id != 0 && ids.size() < kUpgradeChainLimit;) {
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) break;
    ids.push_back(id);
    const SEntityType* type = GetEntityTypeByUniqueId(id);
    id = type != nullptr ? type->etiLevelUp.dwUniqueId : 0;
  }
  SEntityOwnerIterator it(player);
  for (SEntity* entity = it.Next(); entity != nullptr; entity = it.Next()) {
    if (entity->pType == nullptr || entity->Owner != player || entity->Id.Resolve() != entity) continue;
    if (std::find(ids.begin(), ids.end(), entity->pType->etiIndex.dwUniqueId) != ids.end()) return true;
  }
  return false;
}

bool ChainMet(SEntity* entity, _TgActElement* chain) {
  if (chain == nullptr) return true;
  return RunActionChainKind2(entity, entity, kActionKindHit, chain) != 0;
}

bool HasShellHeadroom(const CWeapon* weapon, BYTE owner) {
  if (weapon == nullptr || weapon->m_pShell == nullptr || owner >= kPlayerSlotCount) return true;
  signed char needed[kHeadroomKindCount] = {};
  for (int i = 0; i < kHeadroomKindCount; ++i)
    needed[i] = static_cast<signed char>(weapon->m_pShell->acNumHeadroomNeeded[i]);
  return CPlayerResources::HasHeadroom(g_aPlayerRecords[owner], needed);
}

bool AutoRepairOn(const SEntity* entity) {
  if (g_pCABuild == nullptr) return false;
  const CBuildPart* part = g_pCABuild->GetBuildPart(entity);
  return part != nullptr && part->GetRepairThinker() != nullptr &&
         part->GetRepairThinker()->GetState() != CThinker::IDLE;
}

}  // namespace

CCommandButton::CCommandButton(const char* name, const SRect& rect, CW3Font* font, CW3Texture* icon)
    : CIconButton(name, rect, font, icon) {
  // Taken from the GUI's texture cache, which keeps them (a GUI made
  // again gives new ones: each button asks its own GUI's cache).
  for (int n = 1; n <= COMMANDBUTTON_COUNT_PICTURES; ++n) {
    const std::string path = std::string(COMMANDBUTTON_COUNT_PREFIX) + std::to_string(n) + ".gtex";
    CW3Texture* texture = nullptr;
    if (static_cast<INT>(GuiLoadTexture(&texture, path.c_str(), 0, 6)) >= 0) m_apCountTex[n - 1] = texture;
  }
}

CCommandButton::~CCommandButton() = default;

CWeapon* CCommandButton::RefreshWeapon() {
  if (m_eKind != COMMANDBUTTON_ABILITY) return m_pWeapon = nullptr;
  SEntity* entity = m_EntityId.Resolve();
  m_pWeapon = entity != nullptr && m_dwWeaponShellId != 0 ? CAAttack::FindWeapon(entity, m_dwWeaponShellId) : nullptr;
  return m_pWeapon;
}

CW3Texture* CCommandButton::GetCountPicture(int n) const {
  return n >= 1 && n <= COMMANDBUTTON_COUNT_PICTURES ? m_apCountTex[n - 1] : nullptr;
}

void CCommandButton::SetDisabled(bool disabled) { m_bDisabled = disabled; }

bool CCommandButton::IsAutocastable() const { return WeaponAutocastable(m_pWeapon); }
bool CCommandButton::IsAutocastOn() const { return WeaponAutocastOn(m_pWeapon); }

LONG CCommandButton::CastersNeeded(DWORD typeUniqueId, DWORD weaponSlot) {
  if (typeUniqueId == 82 && weaponSlot == 4) return 3;
  if ((typeUniqueId == 34 || typeUniqueId == 72) && weaponSlot == 3) return 3;
  return 0;
}

float CCommandButton::AbilityReloadTime(const CWeapon* weapon) {
  if (weapon == nullptr || weapon->m_pShell == nullptr) return 0.0f;
  const float figure = weapon->m_fSpeedModifier;
  if (figure <= -1.0f) return kWeaponNeverTime;
  return weapon->m_pShell->fReloadTime / (figure + 1.0f);
}

const SEntityType* CCommandButton::ResolvedType() const {
  if (m_TypeRef.IsNone()) return nullptr;
  const SEntityType* own = GetPlayerEntityType(m_TypeRef.index, m_nOwner);
  if (own != nullptr && own->etiIndex.dwUniqueId == m_TypeRef.dwUniqueId) return own;
  return GetEntityTypeByUniqueId(m_TypeRef.dwUniqueId);
}

// ---- what the button stands for
// ---------------------------------------------------------

void CCommandButton::SetAbility(SEntity* entity, BYTE weaponSlot) {
  m_pWeapon = nullptr;
  if (entity != nullptr) {
    const LONG id = CAAttack::GetWeaponTypeId(entity, weaponSlot);
    m_pWeapon = id > 0 ? CAAttack::FindWeapon(entity, static_cast<DWORD>(id)) : nullptr;
    m_dwWeaponShellId = id > 0 ? static_cast<DWORD>(id) : 0;
    m_EntityId = entity->Id;
    m_nOwner = entity->Owner;
  }
  m_TypeRef = SEntityTypeRef{};
  m_bMixed = false;
  m_pStockEntry = nullptr;
  m_eKind = COMMANDBUTTON_ABILITY;
  UpdateAbilityState(entity != nullptr ? static_cast<LONG>(entity->fMana) : 0);
}

void CCommandButton::SetBuild(SEntity* entity, const SEntityType* type) {
  m_eKind = COMMANDBUTTON_BUILD;
  if (entity != nullptr) {
    m_EntityId = entity->Id;
    m_nOwner = entity->Owner;
  }
  m_TypeRef = type != nullptr ? type->etiIndex : SEntityTypeRef{};
  m_pWeapon = nullptr;
  m_pStockEntry = nullptr;
  UpdateBuildState();
}

void CCommandButton::SetProduce(SEntity* producer, const SEntityType* type) {
  m_eKind = COMMANDBUTTON_PRODUCE;
  if (producer != nullptr) {
    m_EntityId = producer->Id;
    m_nOwner = producer->Owner;
  }
  m_TypeRef = type != nullptr ? type->etiIndex : SEntityTypeRef{};
  m_pWeapon = nullptr;
  m_pStockEntry = nullptr;
  if (g_pCAProduce != nullptr && producer != nullptr && g_pCAProduce->HasProduceData(producer))
    m_pStockEntry = g_pCAProduce->FindStockEntry(producer, ResolvedType());
  UpdateProduceState();
}

void CCommandButton::SetAutoRepair(SEntity* entity) {
  m_eKind = COMMANDBUTTON_AUTOREPAIR;
  if (entity != nullptr) {
    m_EntityId = entity->Id;
    m_nOwner = entity->Owner;
  }
  m_pWeapon = nullptr;
  m_TypeRef = SEntityTypeRef{};
  m_pStockEntry = nullptr;
  UpdateAutoRepairState();
}

// ---- state
// ------------------------------------------------------------------------------

void CCommandButton::UpdateAbilityState(LONG mana) {
  // The unit (and with it the weapon) may have gone since the button was
  // set: the weapon is looked up again.
  RefreshWeapon();
  std::vector<SEntity*> units = panels::ActiveSubgroup();
  if (units.empty()) {
    if (SEntity* own = m_EntityId.Resolve()) units.push_back(own);
  }
  if (units.empty() || m_pWeapon == nullptr) {
    m_bReady = false;
    m_bDisabled = true;
    return;
  }
  SEntity* first = units.front();
  const DWORD shellId = ShellId(m_pWeapon);
  CWeapon* own = CAAttack::FindWeapon(first, shellId);
  m_bReady = own != nullptr && own->IsReady();
  const bool autocast = WeaponAutocastOn(own);
  bool built = IsBuilt(first);
  m_bMixed = false;
  m_bEnoughMana = mana >= ManaCost(m_pWeapon);
  LONG n = 1;
  for (std::size_t i = 1; i < units.size(); ++i, ++n) {
    SEntity* e = units[i];
    CWeapon* weapon = CAAttack::FindWeapon(e, shellId);
    if (!m_bMixed) {
      if (WeaponAutocastOn(weapon) != autocast) m_bMixed = true;
      if (!built) built = IsBuilt(e);
    }
    if (!m_bEnoughMana) m_bEnoughMana = static_cast<LONG>(e->fMana) >= ManaCost(weapon);
    if (weapon != nullptr && weapon->IsReady()) m_bReady = true;
  }
  const BYTE vision = panels::VisionPlayer();
  bool enabled = true;
  if (shellId == COMMANDBUTTON_SHELL_NEEDS_61 && !OwnsTypeOrUpgrade(vision, kGuardTypeOf260800616)) enabled = false;
  if (enabled && !m_bReady && AbilityReloadTime(m_pWeapon) > COMMANDBUTTON_LONG_RELOAD_MS) enabled = false;
  if (enabled && m_pWeapon->ConditionFails()) enabled = false;
  if (enabled && !HasShellHeadroom(m_pWeapon, m_nOwner)) enabled = false;
  if (enabled && !built) enabled = false;
  if (enabled && (shellId == COMMANDBUTTON_SHELL_NEEDS_53_A || shellId == COMMANDBUTTON_SHELL_NEEDS_53_B) &&
      !OwnsTypeOrUpgrade(vision, kGuardTypeOf6610471))
    enabled = false;
  if (enabled && m_pWeapon->IsSuperWeaponBlocked()) enabled = false;
  if (enabled && !m_bEnoughMana) enabled = false;
  if (enabled && !WeaponUsable(m_pWeapon)) enabled = false;
  if (enabled) {
    const DWORD typeId = first->pType != nullptr ? first->pType->etiIndex.dwUniqueId : 0;
    const LONG needed = CastersNeeded(typeId, m_pWeapon->m_dwSlot);
    if (needed != 0 && n < needed) enabled = false;
  }
  m_bDisabled = !enabled;
}

void CCommandButton::UpdateBuildState() {
  const SEntityType* type = ResolvedType();
  SEntity* entity = m_EntityId.Resolve();
  if (type == nullptr || entity == nullptr) {
    m_bDisabled = true;
    return;
  }
  _TgActElement* chain = type->OnBuildShell != nullptr ? type->OnBuildShell->pTgAC_Condition.pChain : nullptr;
  m_bDisabled = !ChainMet(entity, chain);
}

void CCommandButton::UpdateProduceState() {
  const SEntityType* type = ResolvedType();
  std::vector<SEntity*> units = panels::ActiveSubgroup();
  if (units.empty()) {
    if (SEntity* own = m_EntityId.Resolve()) units.push_back(own);
  }
  if (type == nullptr || units.empty()) {
    m_bDisabled = true;
    return;
  }
  const SEntityType* producerType = units.front()->pType;
  if (producerType != nullptr && producerType->ProduceShell != nullptr &&
      (producerType->ProduceShell->cFlags & kProduceShellListOnly) != 0 && !PanelHud().HasLimitRecord(type)) {
    m_bDisabled = true;
    return;
  }
  bool enabled = false;
  for (SEntity* unit : units) {
    if (g_pCAProduce != nullptr && g_pCAProduce->CanProduceType(unit, type) && IsBuilt(unit)) {
      enabled = true;
      break;
    }
  }
  m_bDisabled = !enabled;
}

void CCommandButton::UpdateAutoRepairState() {
  std::vector<SEntity*> units = panels::ActiveSubgroup();
  if (units.empty()) {
    if (SEntity* own = m_EntityId.Resolve()) units.push_back(own);
  }
  m_bAutoRepairMixed = false;
  m_bAutoRepairOn = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const bool on = AutoRepairOn(units[i]);
    if (i > 0 && on != m_bAutoRepairOn) m_bAutoRepairMixed = true;
    m_bAutoRepairOn = on;
  }
}

// ---- tool tip
// ---------------------------------------------------------------------------

std::string CCommandButton::BuildToolTip() {
  RefreshWeapon();
  if (m_strToolTip.IsEmpty()) m_strToolTip = GetToolTip().GetText();
  SEntity* entity = m_EntityId.Resolve();
  IPanelHud& hud = PanelHud();
  if (m_eKind == COMMANDBUTTON_ABILITY || m_eKind == COMMANDBUTTON_BUILD || m_eKind == COMMANDBUTTON_PRODUCE) {
    const SEntityType* type = ResolvedType();
    if (entity == nullptr) return GetToolTip().GetText();
    if (m_eKind == COMMANDBUTTON_ABILITY) {
      const int autocast = m_bMixed ? 2 : IsAutocastOn() ? 1 : 0;
      return hud.BuildAbilityToolTip(entity, m_pWeapon, m_bEnoughMana, autocast);
    }
    if (type == nullptr) return GetToolTip().GetText();
    return m_eKind == COMMANDBUTTON_BUILD ? hud.BuildBuildToolTip(entity, type) : hud.BuildProduceToolTip(entity, type);
  }
  std::string tip = kToolTipWhite;
  if (m_eKind == COMMANDBUTTON_AUTOREPAIR && entity != nullptr) m_strToolTip = panels::UiText(kTextRepair).c_str();
  tip += m_strToolTip.GetText();
  std::string key = hud.GetCommandKey(hud.CommandCardGroupName().c_str(), m_strCommand.GetText());
  if (key.empty() && entity != nullptr && entity->pType != nullptr) {
    const std::string group = panels::ValidConsoleName(entity->pType->szName.GetText());
    key = hud.GetCommandKey(group.c_str(), m_strCommand.GetText());
  }
  if (!key.empty()) tip += "\n" + panels::UiText(kTextHotkey) + "  " + key;
  if (m_eKind == COMMANDBUTTON_AUTOREPAIR) {
    tip += kToolTipAutocast;
    tip += panels::UiText(kTextAutocast) + " ";
    tip += panels::UiText(m_bAutoRepairMixed ? kTextMixed : m_bAutoRepairOn ? kTextOn : kTextOff);
  }
  return tip;
}

// ---- drawing
// ----------------------------------------------------------------------------

void CCommandButton::DrawShade(float fraction) {
  const INT width = m_ObjectRect.Width();
  const INT height = m_ObjectRect.Height();
  const float open = 1.0f - fraction;
  const SRect shade{
      COMMANDBUTTON_SHADE_INSET, COMMANDBUTTON_SHADE_INSET, width - COMMANDBUTTON_SHADE_INSET,
      COMMANDBUTTON_SHADE_INSET + static_cast<INT>(static_cast<float>(height - 2 * COMMANDBUTTON_SHADE_INSET) * open)};
  if (shade.bottom <= shade.top) return;
  GuiDrawImage(nullptr, &shade, nullptr, nullptr, COMMANDBUTTON_SHADE_COLOUR, 0, 0, 1, nullptr, 0);
}

INT CCommandButton::Draw() {
  // Without a picture the caption is drawn as text; without either the
  // button draws nothing.
  if (m_Layout.pIcon == nullptr && (m_Layout.text.GetText() == nullptr || m_Layout.text.GetText()[0] == 0)) return 1;
  RefreshWeapon();
  if (GuiGetObjectUnderMouse() == this) SetToolTip(BuildToolTip().c_str());
  const bool buildMarker =
      m_eKind == COMMANDBUTTON_BUILD && !m_bDisabled && panels::ConsoleValue("ui_BuildCommand", 0.0f) != 0.0f;
  m_bAutocast = IsAutocastable() || buildMarker || m_eKind == COMMANDBUTTON_AUTOREPAIR;
  m_bAutocastOn = (IsAutocastOn() && !m_bMixed) || buildMarker || m_bAutoRepairOn;
  CGuiButton::SetDisabled(m_bDisabled);
  CIconButton::Draw();
  if (GuiPushClipRect(m_ObjectRect, true)) {
    if (m_eKind == COMMANDBUTTON_ABILITY && !m_bReady && m_pWeapon != nullptr) {
      const float reload = AbilityReloadTime(m_pWeapon);
      const float fraction =
          reload == 0.0f ? 1.0f : (static_cast<float>(panels::GameTime()) - m_pWeapon->m_fLastShotTime) / reload;
      DrawShade(std::min(fraction, 1.0f));
    } else if (m_eKind == COMMANDBUTTON_PRODUCE && m_EntityId.Resolve() != nullptr && m_pStockEntry != nullptr) {
      if (m_pStockEntry->iStock > 0) {
        const SRect whole{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
        CW3Texture* count = GetCountPicture(std::min<LONG>(m_pStockEntry->iStock, COMMANDBUTTON_COUNT_PICTURES));
        if (count != nullptr) GuiDrawImage(count, &whole, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 1, nullptr, 0);
      } else {
        DrawShade(std::min(m_pStockEntry->fAccumulator, 1.0f));
      }
    }
  }
  GuiPopClipRect();
  CGuiButton::SetDisabled(false);
  return 1;
}

// ---- mouse
// ------------------------------------------------------------------------------

INT CCommandButton::OnMouseEvent(const SGuiMouseEvent& event) {
  if (m_Layout.pIcon == nullptr) return 1;
  if (event.bRightPressed != 0) {
    if (m_eKind == COMMANDBUTTON_AUTOREPAIR) {
      PanelHud().OrderAutoRepair(m_bAutoRepairOn ? 0 : 1);
      return 1;
    }
    if (IsAutocastable() && WeaponUsable(m_pWeapon)) {
      PanelHud().OrderAutoCast(ShellId(m_pWeapon), m_bMixed || !IsAutocastOn() ? 1 : 0);
      return 1;
    }
  }
  if (!m_bDisabled && (m_pStockEntry == nullptr || m_pStockEntry->iStock != 0)) {
    if (panels::ConsoleValue("ui_FastSpecButtons", 1.0f) != 0.0f) {
      if (event.bLeftPressed != 0) OnClick(event);
      return 1;
    }
    return CGuiButton::OnMouseEvent(event);
  }
  if (GuiGetCapture() == this) {
    m_bPressedInside = false;
    GuiSetCapture(nullptr, false);
  }
  return 1;
}
