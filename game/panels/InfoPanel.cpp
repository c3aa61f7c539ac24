/*
 * Shows details of the current selection by rebuilding the panel's children on each Update. Update
 * hides them, gathers a few facts, lets InfoPanelChooseView pick a mode and calls the matching
 * Show method, which fills rows, bars and icons. The mode stays in m_eMode, and OnIconClick reads
 * it later to decide what an icon index means, so the icon layout of a view and its click case
 * must change together. For a single entity, ReadFacts copies the world state into plain values,
 * from which InfoPanelEntityView makes the content. Clicks end in orders or selections sent
 * through g_UiCommander.
 */
#include "game/panels/InfoPanel.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/containers/XxxTextTemplate.h"
#include "engine/texture/W3Texture.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiSend.h"
#include "game/panels/IconStripLabel.h"
#include "game/panels/InfoPanelIcon.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/rules/SuperWeapons.h"
#include "gameserver/server/GameServer.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiRect.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "ui/UiTextTable.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/attributes/sight/LineOfSight.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/textmaps/StartUnits.h"

namespace {

// An empty start rectangle for children that are built before the constructor loads the panel's
// layout.
constexpr SRect kInfoPanelNoRect{0, 0, 0, 0};
constexpr char kInfoFontSmall[] = "Gui\\InfoPanel\\FontSmall.gtex";
constexpr char kInfoFontNormal[] = "Gui\\InfoPanel\\FontNormal.gtex";
constexpr char kInfoFontBig[] = "Gui\\InfoPanel\\FontBig.gtex";
// The show-damage flag of a weapon.
constexpr DWORD kInfoWeaponShowsDamage = 0x2;

std::string InfoUiText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text.GetText();
}

// A null or empty path is turned away before the loader is called, and a failed load also gives
// null. Users of the result take null as no picture.
CW3Texture* InfoLoadPanelPicture(const char* path) {
  CW3Texture* texture = nullptr;
  if (path == nullptr || path[0] == 0) return nullptr;
  if (static_cast<INT>(GuiLoadTexture(&texture, path, 0, 6)) < 0) return nullptr;
  return texture;
}

// Judged from the local player, unlike the next function, which takes the player whose view is
// shown. Update uses this one to choose the view, ShowEntity gets the other. An unknown player on
// either side counts as not friendly.
bool InfoIsFriend(BYTE owner) {
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  const CPlayer* other = CPlayer::Get(owner);
  return local != nullptr && other != nullptr && local->IsFriendOf(*other);
}

// The vision player's view of the owner.
bool InfoVisionFriend(BYTE owner) {
  const CPlayer* vision = CPlayer::Get(ui::ViewPlayer());
  const CPlayer* other = CPlayer::Get(owner);
  return vision != nullptr && other != nullptr && vision->IsFriendOf(*other);
}

bool InfoShowsDamage(const SEntity* entity) {
  const BYTE count = CAAttack::GetWeaponCount(entity);
  for (BYTE i = 0; i < count; ++i) {
    const CWeapon* weapon = CAAttack::GetWeapon(entity, i);
    if (weapon != nullptr && (weapon->m_dwFlags & kInfoWeaponShowsDamage) != 0) return true;
  }
  return false;
}

// Asks for occupant 0, 1, 2 and so on until the answer is null, so the list ends at the first
// null. The pointers are meant for immediate use; the id is what gets stored in the icons.
std::vector<SEntity*> InfoOccupants(const SEntity* host) {
  std::vector<SEntity*> list;
  if (g_pCAOnGarrison == nullptr) return list;
  for (int i = 0;; ++i) {
    SEntity* occupant = g_pCAOnGarrison->GetOccupant(host, i);
    if (occupant == nullptr) break;
    list.push_back(occupant);
  }
  return list;
}

// The places an occupant takes: the size its garrison data keeps, else its
// type's.
BYTE InfoOccupantSize(const SEntity* occupant) {
  if (g_pCAGarrison != nullptr && g_pCAGarrison->GetPart(occupant) != nullptr)
    return static_cast<BYTE>(std::clamp<DWORD>(g_pCAGarrison->GetShellValue(occupant), 1, 255));
  const SEntityType* type = occupant->pType;
  return type != nullptr && type->GarrisonShell ? std::max<BYTE>(type->GarrisonShell->cOccupiedSpace, 1) : 1;
}

// Units are compared by this group type and not by their exact type, for highlighting and focus
// alike. A null type gives the default reference.
SEntityTypeRef InfoSubgroupOf(const SEntityType* type) { return type != nullptr ? UiGroupTypeOf(type) : SEntityTypeRef(); }

}  // namespace

// The children are created first and the layout is loaded last, when they are there under the
// names given here. The panel owns them through the child list; the member pointers are just
// shortcuts to the same objects.
CInfoPanel::CInfoPanel()
    : CGuiWindow("InfoPanel", -1, kInfoPanelRect), m_SwitchConnection(this, &CInfoPanel::OnSwitchClicked) {
  m_pFontNormal = GuiGetFont(kInfoFontNormal);
  m_pFontBig = GuiGetFont(kInfoFontBig);
  m_pFontSmall = GuiGetFont(kInfoFontSmall);
  m_pName = new CGuiLabel("Name", kInfoPanelNoRect);
  AddChild(m_pName);
  m_pSwitch = new CGuiButton("Switch", kInfoPanelNoRect);
  AddChild(m_pSwitch);
  m_pXpBar = new CGuiProgressBar("XPBar", kInfoPanelNoRect, 100);
  AddChild(m_pXpBar);
  m_pSummonBar = new CGuiProgressBar("SummonBar", kInfoPanelNoRect, 100);
  AddChild(m_pSummonBar);
  // The bars are named Prod1 to Prod3, and InfoPanelProdBar later chooses which of them a
  // production line uses. Their total is 100, so ShowProduction sets percentages.
  const SRect prodRects[3] = {{65, 80, 235, 105}, {65, 105, 235, 130}, {0, 0, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    m_apProd[i] = new CGuiProgressBar(("Prod" + std::to_string(i + 1)).c_str(), prodRects[i], 100);
    AddChild(m_apProd[i]);
    m_apProd[i]->SetFont(m_pFontSmall);
  }
  for (CGuiProgressBar* bar : {m_pXpBar, m_pSummonBar}) {
    bar->SetFont(m_pFontSmall);
    bar->ShowPercentText(false);
    bar->SetTextAlign(GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER);
  }
  m_pSwitch->m_Clicked.Add(&m_SwitchConnection);
  m_pName->SetFont(m_pFontBig);
  for (int n = 1; n <= kInfoPanelRowCount; ++n) {
    m_apLine[n - 1] = new CGuiLabel(("Line" + std::to_string(n)).c_str(), kInfoPanelNoRect);
    AddChild(m_apLine[n - 1]);
    m_apLineValue[n - 1] = new CIconStripLabel(("LineValue" + std::to_string(n)).c_str(), kInfoPanelNoRect);
    AddChild(m_apLineValue[n - 1]);
    m_apLine[n - 1]->SetFont(m_pFontNormal);
    m_apLineValue[n - 1]->SetFont(m_pFontNormal);
  }
  for (int n = 1; n <= kInfoPanelIconCount; ++n) {
    m_apIcon[n - 1] = new CInfoPanelIcon(("Icon" + std::to_string(n)).c_str());
    AddChild(m_apIcon[n - 1]);
    // Names count from 1 but the user value counts from 0, in the same range as the index that
    // OnIconClick checks.
    m_apIcon[n - 1]->SetUserValue(n - 1);
    if (n <= kInfoPanelNumberBackCount)
      m_apNumberBack[n - 1] = InfoLoadPanelPicture(("gui\\InfoPanel\\IconBG_Num" + std::to_string(n) + ".gtex").c_str());
  }
  if (CW3Texture* lines = InfoLoadPanelPicture(INFOPANEL_LINE_BACKGROUND)) {
    // One picture holds the row backgrounds stacked on top of each other. The division drops a
    // remainder: with four strips, a height of 130 gives 32 each and two unused lines. A picture
    // lower than the number of strips gives height 0, and then no strip is made and the rows go
    // without a background.
    const INT height = lines->GetHeight() / kInfoPanelStripCount;
    for (int k = 0; k < kInfoPanelStripCount; ++k) {
      CW3Texture* strip = nullptr;
      const RECT rect{0, k * height, lines->GetWidth(), (k + 1) * height};
      if (height > 0 && static_cast<INT>(lines->GetSubTexture(rect, &strip)) >= 0 && strip != nullptr) {
        m_apLineStrip[k] = strip;
        AddOwnedTexture(strip);
      }
    }
  }
  m_pHighlightTex = InfoLoadPanelPicture("gui\\InfoPanel\\IconBG_Highlight.gtex");
  m_pEffectsLineTex = InfoLoadPanelPicture("gui\\InfoPanel\\LineBackground2.gtex");
  m_pGroupBuildingsTex = InfoLoadPanelPicture("gui\\InfoPanel\\GroupBuildings.gtex");
  m_pGroupUnitsTex = InfoLoadPanelPicture("gui\\InfoPanel\\GroupUnits.gtex");
  m_pLeftArrowTex = InfoLoadPanelPicture("gui\\InfoPanel\\LeftArrow.gtex");
  m_pRightArrowTex = InfoLoadPanelPicture("gui\\InfoPanel\\RightArrow.gtex");
  m_pDetectorTex = InfoLoadPanelPicture("gui\\ikons\\fx_detector.gtex");
  CXxxString layout;
  GuiReadFile(INFOPANEL_LAYOUT, layout);
  // An empty text, as for a layout that yielded nothing, is not parsed; the children then keep the
  // rectangles they were built with.
  if (layout.GetLength() > 0) LoadXmlText(layout.GetText());
  BuildTooltipTexts();
}

CInfoPanel::~CInfoPanel() {
  // The connection is a member of this panel, so it is taken off the button's click list before
  // the button is deleted with the other children.
  m_pSwitch->m_Clicked.Remove(&m_SwitchConnection);
  m_ClickInterceptors.clear();
  // Index 0 is taken again and again because each removal shortens the list. The child is detached
  // before it is deleted.
  while (GetChildCount() > 0) {
    CGuiObject* child = GetChildAt(0);
    RemoveChild(child);
    delete child;
  }
}

void CInfoPanel::BuildTooltipTexts() {
  // Measuring and padding use the same font, because a column worked out in one font would not
  // line up in another. The first pass finds the widest caption and the second pads to one and a
  // half times that width: 80 gives a column of 120. Padding must wait for the first pass to end,
  // since any later caption can still widen the column.
  CW3Font* font = GuiGetFont("GameFontNormal");
  m_nTooltipColumn = 0;
  auto measure = [&](const std::string& text) {
    const SPoint size = GuiMeasureText(font, text.c_str(), -1, -5, 0);
    m_nTooltipColumn = std::max(m_nTooltipColumn, size.x);
  };
  m_Texts.armor = InfoUiText(75);
  m_Texts.baseDamage = InfoUiText(255);
  m_Texts.baseArmor = InfoUiText(254);
  m_Texts.spell = InfoUiText(256);
  m_Texts.elemental = InfoUiText(257);
  for (const std::string* caption : {&m_Texts.armor, &m_Texts.baseDamage, &m_Texts.baseArmor, &m_Texts.spell,
                                     &m_Texts.elemental})
    measure(*caption);
  // Cleared so that a repeated call does not append the names twice. The position in this list is
  // the position in the resistance table, so the order must be kept.
  m_Texts.kindNames.clear();
  const CDamageResistanceTable& kinds = g_GameData.m_DamageResistances;
  for (int i = 0; i < kinds.GetCount(); ++i) {
    m_Texts.kindNames.emplace_back(kinds.GetAt(i)->strName.GetText());
    measure(m_Texts.kindNames.back());
  }
  m_nTooltipColumn = m_nTooltipColumn * 3 / 2;
  auto pad = [&](std::string& text) {
    CXxxString padded(text.c_str());
    GuiPadText(padded, m_nTooltipColumn, font);
    text = padded.GetText();
  };
  for (std::string& name : m_Texts.kindNames) pad(name);
  for (std::string* caption : {&m_Texts.armor, &m_Texts.baseDamage, &m_Texts.baseArmor, &m_Texts.spell,
                               &m_Texts.elemental})
    pad(*caption);
  // These two are loaded after the padding and so stay as they are, outside the column.
  m_Texts.damageCaption = InfoUiText(76);
  m_Texts.invulnerable = InfoUiText(74);
}

INT CInfoPanel::OnMouseEvent(const SGuiMouseEvent& event) { return CGuiWindow::OnMouseEvent(event); }

INT CInfoPanel::OnSwitchClicked(CGuiButton*) {
  // The button toggles between two views, so its meaning depends on the mode: from production it
  // asks for the occupants, from elsewhere it withdraws that wish. Only the flag changes here; the
  // next Update acts on it.
  m_bShowOccupants = m_eMode == INFOPANEL_PRODUCTION;
  return m_bShowOccupants ? 1 : 0;
}

// ---- Rows -------------------------------------------------------------------------

void CInfoPanel::ShowRow(int row, int caption, const std::string& value, int strip) {
  CGuiLabel* line = m_apLine[row];
  CIconStripLabel* valueLabel = m_apLineValue[row];
  // A negative caption number keeps the label's present text, and a strip number out of range
  // keeps its present background. SetManaRow passes -1 as strip for that reason.
  if (caption >= 0) {
    const std::string text = InfoUiText(caption) + ":";
    line->SetPropertyByName("Text", text.c_str());
    line->LayoutText(0);
  }
  valueLabel->SetPropertyByName("Text", value.c_str());
  if (strip >= 0 && strip < kInfoPanelStripCount) line->SetBackground(m_apLineStrip[strip]);
  line->SetVisible(true);
  valueLabel->SetVisible(true);
}

void CInfoPanel::ApplyRow(int row, const SInfoRow& content) {
  if (!content.bShown) {
    m_apLine[row]->SetVisible(false);
    m_apLineValue[row]->SetVisible(false);
    return;
  }
  ShowRow(row, content.nCaption, content.value, content.nStrip);
  // Set even when the text is empty, so that a tip from an entity shown earlier does not stay on
  // the row.
  m_apLineValue[row]->SetToolTip(content.toolTip.c_str());
}

void CInfoPanel::SetNameLine(const SEntity* entity, bool cut) {
  std::string name = entity->pType != nullptr ? entity->pType->szName.GetText() : "";
  if (cut) name = InfoPanelCutName(name);
  m_pName->SetPropertyByName("Text", name.c_str());
  m_pName->SetVisible(true);
}

void CInfoPanel::SetNameAndHpRow(const SEntity* entity, int row) {
  // Bit 4 of the select data's flags asks for the shortened name here, whereas ShowEntity always
  // shortens it.
  const bool cut = entity->pType != nullptr && entity->pType->SelectShell && (entity->pType->SelectShell->dwFlags & 4) != 0;
  SetNameLine(entity, cut);
  const std::string value = AOnDamage::IsInvulnerable(entity) ? InfoPanelInvulnerableValue(m_Texts.invulnerable.c_str())
                                                              : InfoPanelHpValue(entity->fHp, entity->fMaxHp);
  ShowRow(row, 77, value, 0);
}

bool CInfoPanel::SetManaRow(const SEntity* entity, int row) {
  const bool built = g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity);
  // Returns whether the row was used, so that the caller can give the same row to the next value.
  // The negated comparison also turns away a maximum that is not a number, and an unfinished
  // building shows no mana.
  if (!(entity->fMaxMana > 0.01f) || !built) return false;
  ShowRow(row, 88, InfoPanelManaValue(entity->fMana, entity->fMaxMana), -1);
  return true;
}

bool CInfoPanel::SetDamageRow(const SEntity* entity, int row) {
  if (!InfoShowsDamage(entity)) return false;
  const SInfoEntityFacts facts = ReadFacts(entity, false);
  const std::string text = InfoPanelDamageText(facts.damage);
  // Damage kinds above 3 share the strip of kind 3, so kind 5 gets strip 3. An empty text makes
  // the method return false, and the caller then reuses the row.
  if (!text.empty()) ShowRow(row, 76, text, std::min(facts.nDamageKind, 3));
  m_apLine[row]->SetVisible(true);
  m_apLineValue[row]->SetVisible(true);
  m_apLineValue[row]->SetToolTip(
      InfoPanelDamageTooltip(facts.damage, m_Texts, ui::ConsoleNumber("ui_DetailedTooltip") != 0.0f).c_str());
  return !text.empty();
}

bool CInfoPanel::SetArmorRow(const SEntity* entity, int row) {
  // Without resistance data there is no armour to show and the row stays free. The facts are read
  // again here because this method is called without ShowEntity's snapshot.
  if (entity->pType == nullptr || !entity->pType->onDamage.bHasResistances) return false;
  const SInfoEntityFacts facts = ReadFacts(entity, false);
  ShowRow(row, 75, InfoPanelArmorValue(facts.armor.fBase, facts.armor.fBonus), std::min(facts.armor.nArmorKind, 3));
  m_apLineValue[row]->SetToolTip(
      InfoPanelArmorTooltip(facts.armor, facts.entityKind, m_Texts, ui::ConsoleNumber("ui_DetailedTooltip") != 0.0f)
          .c_str());
  return true;
}

// Takes a snapshot of the entity in plain values. A missing type, part or controller leaves the
// matching fields at their defaults, so each block can be skipped on its own. The hostile flag is
// just passed through, since the caller has to work it out from the vision player.
SInfoEntityFacts CInfoPanel::ReadFacts(const SEntity* entity, bool hostile) const {
  SInfoEntityFacts f;
  const SEntityType* type = entity->pType;
  f.name = type != nullptr ? type->szName.GetText() : "";
  f.fHp = entity->fHp;
  f.fMaxHp = entity->fMaxHp;
  f.fMana = entity->fMana;
  f.fMaxMana = entity->fMaxMana;
  f.bInvulnerable = AOnDamage::IsInvulnerable(entity);
  // Without the build controller an entity counts as finished, the same rule as in SetManaRow.
  f.bBuilt = g_pCAOnBuild == nullptr || g_pCAOnBuild->IsBuilt(entity);
  f.bHostile = hostile;
  f.entityKind = entity->Id.kind;
  const CAttackPart* attack = CAAttack::GetAttackPart(entity);
  if (type != nullptr && type->AttackShell) {
    // The thresholds come from the type, while level, experience and kills come from the entity's
    // own attack part, which may be missing even when the type has attack data.
    for (const SLevelUp& level : type->AttackShell->levelUps) f.levelThresholds.push_back(level.xpValue);
    if (attack != nullptr) {
      f.nLevel = attack->m_iLevel;
      f.fExperience = attack->m_fExperience;
      f.nKills = attack->m_iKillCount;
    }
  }
  if (g_pCAOnGather != nullptr && g_pCAOnGather->GetPart(entity) != nullptr) {
    f.bGathers = true;
    f.fGathered = g_pCAOnGather->GetAmount(entity);
    f.nGatherKind = static_cast<int>(g_pCAOnGather->GetResourceKind(entity));
  }
  f.dwTypeUniqueId = type != nullptr ? type->etiIndex.dwUniqueId : 0;
  if (g_pCAHarvest != nullptr && g_pCAHarvest->GetPart(entity) != nullptr) {
    f.nHarvestSlot = g_pCAHarvest->GetCurrentResource(entity);
    f.fCarried = g_pCAHarvest->GetCarriedAmount(entity);
    f.nCarryKind = static_cast<int>(f.nHarvestSlot);
  }
  f.bShowsDamage = InfoShowsDamage(entity);
  if (CWeapon* weapon = CAAttack::GetPrimaryWeapon(entity)) {
    // The weapon's calculation gives one component: its kind and its two
    // damage figures.
    try {
      LONG kind = 0;
      float minimum = 0, maximum = 0;
      if (weapon->GetDamageValues(&kind, &minimum, &maximum, nullptr, nullptr, nullptr)) {
        f.damage.bHasCalculator = true;
        f.damage.components.push_back({minimum, maximum, 0.0f, static_cast<int>(kind)});
        f.nDamageKind = static_cast<int>(kind);
      }
    } catch (...) {
      // An exception from the weapon's calculation is kept as a failed flag, so one bad
      // calculation does not stop the whole panel from updating. The calculator flag is set as
      // well, which tells this apart from a weapon that gave no values.
      f.damage.bHasCalculator = true;
      f.damage.bFailed = true;
    }
  }
  if (type != nullptr && type->onDamage.bHasResistances) {
    f.bHasOnDamage = true;
    const OnDamage& table = type->onDamage;
    // Entry 0 supplies the single armour figure and its bonus, while the impressions are copied
    // for each entry.
    if (!table.resistances.empty()) f.armor.fBase = table.resistances[0].fArmour;
    if (!table.runTimeResistances.empty()) f.armor.fBonus = table.runTimeResistances[0].fArmour;
    for (const SDamageResistance& r : table.resistances) f.armor.baseImpression.push_back(r.fImpression);
    // The bonus list is filled up to the length of the base list, so both can be read with one
    // index. With 5 base entries and 3 run-time entries, the last two bonuses are 0.
    for (size_t i = 0; i < table.resistances.size(); ++i)
      f.armor.bonusImpression.push_back(i < table.runTimeResistances.size() ? table.runTimeResistances[i].fImpression
                                                                           : 0.0f);
  }
  if (type != nullptr && type->OnGarrisonShell && g_pCAOnGarrison != nullptr) {
    f.bHasGarrison = true;
    f.dwGarrisonFlags = type->OnGarrisonShell->dwFlags;
    f.nGarrisonCapacity = g_pCAOnGarrison->GetCapacity(entity);
  }
  if (type != nullptr && type->SquareBaseShell) {
    f.bHasSquareBase = true;
    for (int i = 0; i < 3; ++i) f.headRoom[i] = type->SquareBaseShell->HeadRoom[i];
  }
  // What the entity leaves when it dies: gold, wood and gem.
  if (type != nullptr && type->DieShell) {
    const float* give = type->DieShell->afGiveResource.af;
    f.deathResources[0] = give[0];
    f.deathResources[1] = give[1];
    // The source array has another entry at index 2, which is passed over, so the third output
    // value comes from index 3.
    f.deathResources[2] = give[3];
  }
  f.dwTypeFlags = type != nullptr ? type->dwFlags : 0;
  if (g_pCAOnTrigger != nullptr) {
    // A summoned unit carries the timed-life trigger: its start and length
    // in game milliseconds.
    const _EntityTriggerElement* timed = g_pCAOnTrigger->FindEntityTrigger(entity, kTimedTriggerTypeUniqueId);
    // A trigger without a duration has no end and does not count as a summoning. The end is start
    // plus length: 10000 and 60000 give 70000. The current time is filled in only together with
    // these two.
    if (timed != nullptr && timed->m_dwDuration > 0) {
      f.bSummoned = true;
      f.dwSummonStart = timed->m_dwStartTime;
      f.dwSummonEnd = timed->m_dwStartTime + timed->m_dwDuration;
      f.dwNow = static_cast<DWORD>(GetGameTime());
    }
    // The effects in the order they were attached; those whose item has a
    // small icon show, with the item's name as tool tip.
    if (const EntityTriggerPart* triggers = g_pCAOnTrigger->GetTriggerPart(entity)) {
      for (int i = 0; i < triggers->GetCount(); ++i) {
        const _EntityTriggerElement* trigger = triggers->GetAt(i);
        const SEntityType* item = trigger != nullptr ? trigger->m_pDefinition : nullptr;
        if (item == nullptr || !item->EntityItemType) continue;
        // An image index of 0 or below means that the item has no small icon, and no lookup is
        // made for it.
        const INT picture = item->EntityItemType->SmallIcon.iImageIndexNormal;
        CW3Texture* icon = picture > 0 ? InfoLoadPanelPicture(g_GameData.GetTexturePath(picture)) : nullptr;
        if (icon != nullptr) f.effects.push_back({icon, item->szName.GetText()});
      }
    }
  }
  // A weapon building's blade store: the count and the limit the super
  // weapons keep for its OnBuild data.
  f.bHasOnBuild = entity->apData[ED_ONBUILD] != nullptr;
  const CSuperWeaponControl* weapons = g_pGameServer != nullptr ? g_pGameServer->m_pSuperWeaponControl : nullptr;
  if (f.bHasOnBuild && weapons != nullptr) {
    // The entity's id is the key of the store, and a building without an entry there keeps the
    // default counts.
    if (const SSuperWeaponBuildingCharges* store = weapons->GetBuildingCharges(entity->Id)) {
      f.nBlades1 = store->iCharges;
      f.nBlades2 = store->iMaxCharges;
    }
  }
  const CSightPart* sight = CASight::GetSightPart(entity);
  f.bDetector = sight != nullptr && (sight->m_Flags.dwBits & kSightFlagDetector) != 0;
  f.pDetectorIcon = m_pDetectorTex;
  f.detectorToolTip = InfoUiText(183);
  return f;
}

// ---- Views ------------------------------------------------------------------------

void CInfoPanel::Update() {
  const EntityId current = g_UiCommander.GetCurrent();
  SEntity* entity = current.Resolve();
  // The child that holds the mouse capture is left visible, so a press in progress is not
  // disturbed by the general hiding. The others start hidden, and each view shows just what it
  // needs, so nothing is left over from the previous view.
  CGuiObject* capture = GuiGetCapture();
  for (INT i = 0; i < GetChildCount(); ++i) {
    CGuiObject* child = GetChildAt(i);
    if (child != capture) child->SetVisible(false);
  }
  for (CInfoPanelIcon* icon : m_apIcon) {
    icon->Reset();
    icon->SetDisabled(false);
  }
  // Shown before the view is chosen; the case for no view hides the panel again.
  SetVisible(true);
  SInfoViewFacts facts;
  facts.bSuperGroupActive = g_UiCommander.GetActiveSuperGroup() != -1;
  facts.nSelected = g_UiCommander.GetSelection().iCount;
  facts.bEntityValid = entity != nullptr;
  facts.bShowOccupants = m_bShowOccupants;
  if (entity != nullptr) {
    facts.bFriendly = InfoIsFriend(entity->Owner);
    // Asked only with produce data present. The flag and the counts gathered here decide the view,
    // and the Show methods below rely on the chooser to pick an entity view only for a valid
    // entity, since they use the pointer unchecked.
    if (g_pCAProduce != nullptr && g_pCAProduce->HasProduceData(entity))
      facts.dwQueued = g_pCAProduce->GetQueuedCount(entity);  // running and waiting items
    if (g_pCAOnGarrison != nullptr) {
      facts.nOccupants = g_pCAOnGarrison->GetOccupantCount(entity);
      facts.bTunnel = g_pCAOnGarrison->GetReferencedEntity(entity) != nullptr;
    }
  }
  m_eMode = InfoPanelChooseView(facts);
  switch (m_eMode) {
    case INFOPANEL_NONE: SetVisible(false); break;
    case INFOPANEL_GROUP: ShowGroup(); break;
    case INFOPANEL_ENTITY: ShowEntity(entity, InfoVisionFriend(entity->Owner)); break;
    case INFOPANEL_OCCUPANTS: ShowOccupants(entity); break;
    case INFOPANEL_PRODUCTION: ShowProduction(entity); break;
    case INFOPANEL_SUPERGROUP: ShowSuperGroup(g_UiCommander.GetActiveSuperGroup()); break;
    case INFOPANEL_TUNNEL: ShowTunnel(entity); break;
    default: break;
  }
}

void CInfoPanel::ShowGroup() {
  m_pName->SetPropertyByName("Text", InfoUiText(92).c_str());
  m_pName->SetVisible(true);
  const SEntityIdGroup& selection = g_UiCommander.GetSelection();
  // The subgroup of the type in focus. Members of it get the highlight; a click on a member of
  // another subgroup moves the focus there, as OnIconClick shows.
  const SEntityTypeRef active = InfoSubgroupOf(g_UiCommander.GetCurrentType());
  // Icon i stands for selection entry i, and OnIconClick relies on this. A member that no longer
  // resolves keeps its icon and merely has no highlight. Entries past the last icon are not shown.
  for (LONG i = 0; i < selection.iCount && i < kInfoPanelIconCount; ++i) {
    CInfoPanelIcon* icon = m_apIcon[i];
    icon->SetEntity(selection.aIds[i]);
    icon->SetVisible(true);
    const SEntity* member = selection.aIds[i].Resolve();
    const bool highlighted = member != nullptr && InfoSubgroupOf(member->pType) == active;
    icon->SetBackground(highlighted ? m_pHighlightTex : nullptr);
  }
}

void CInfoPanel::ShowEntity(const SEntity* entity, bool isFriend) {
  const CPlayer* vision = CPlayer::Get(ui::ViewPlayer());
  // Relation 2 from the viewing player to the owner counts as hostile, but only when the friend
  // test has failed and a vision player exists.
  const bool hostile = !isFriend && vision != nullptr && CPlayer::GetRelation(ui::ViewPlayer(), entity->Owner) == 2;
  SetNameLine(entity, true);
  SInfoEntityFacts facts = ReadFacts(entity, hostile);
  CXxxString levelText, summonedText;
  CUiTextTable::Get(levelText, 78);
  CUiTextTable::Get(summonedText, 79);
  const SInfoEntityView view = InfoPanelEntityView(facts, m_Texts, ui::ConsoleNumber("ui_DetailedTooltip") != 0.0f,
                                                   levelText.GetText(), summonedText.GetText());
  for (int r = 0; r < kInfoPanelRowCount; ++r) {
    // With effects to show, this row is filled separately at the end, because it holds pictures
    // instead of a value text.
    if (r == kInfoPanelEffectsRow && view.bEffectsRow) continue;
    ApplyRow(r, view.rows[r]);
  }
  auto applyBar = [](CGuiProgressBar* bar, const SInfoBar& content) {
    bar->SetVisible(content.bShown);
    if (!content.bShown) return;
    bar->SetTotal(content.nTotal);
    bar->SetValueAndText(content.nValue, content.text.c_str());
  };
  applyBar(m_pXpBar, view.xpBar);
  applyBar(m_pSummonBar, view.summonBar);
  if (view.bEffectsRow) {
    CGuiLabel* line = m_apLine[kInfoPanelEffectsRow];
    CIconStripLabel* strip = m_apLineValue[kInfoPanelEffectsRow];
    line->SetPropertyByName("Text", (InfoUiText(91) + ":").c_str());
    line->LayoutText(0);
    line->SetBackground(m_pEffectsLineTex);
    line->SetVisible(true);
    strip->SetVisible(true);
    // The strip keeps its items from one update to the next, so without clearing it the effects
    // would pile up.
    strip->Clear();
    for (const SInfoEffect& effect : view.effects) strip->AddItem(effect.pIcon, effect.toolTip.c_str());
  }
}

void CInfoPanel::ShowOccupants(const SEntity* entity) {
  SetNameAndHpRow(entity, 0);
  // The arrow back to production appears only while something is being produced or waits in the
  // queue.
  if (g_pCAProduce != nullptr && g_pCAProduce->HasProduceData(entity) &&
      g_pCAProduce->GetQueuedCount(entity) > 0) {
    m_pSwitch->SetPropertyByName("Icon", m_pLeftArrowTex);
    m_pSwitch->LayoutText(0);
    m_pSwitch->SetVisible(true);
  }
  const std::vector<SEntity*> occupants = InfoOccupants(entity);
  // An emptied building drops the wish for this view, so the next Update can choose another. The
  // present pass still draws the empty places.
  if (occupants.empty()) m_bShowOccupants = false;
  const LONG capacity = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetCapacity(entity) : 0;
  // Places that fit in one line of icons leave room for the value rows. The rows close up: without
  // damage, mana takes row 1, and armour takes the first row still free.
  if (capacity <= kInfoPanelIconsPerRow) {
    int row = 1;
    if (SetDamageRow(entity, row)) ++row;
    if (SetManaRow(entity, row)) ++row;
    SetArmorRow(entity, row);
  }
  std::vector<SInfoOccupant> places;
  // One entry per occupant in the same order, because the layout answers with positions in this
  // list that are used as indices into occupants below.
  for (const SEntity* occupant : occupants) places.push_back({InfoOccupantSize(occupant), ui::UiRelationTo(occupant->Owner) != 0});
  for (const SInfoPlace& place : InfoPanelLayOccupants(capacity, places)) {
    CInfoPanelIcon* icon = m_apIcon[place.nIcon];
    // A negative occupant number marks a place without an occupant; it gets an empty id but is
    // still shown with its background.
    icon->SetEntity(place.nOccupant >= 0 ? occupants[place.nOccupant]->Id : EntityId());
    icon->SetVisible(true);
    // The place number counts capacity and may lie beyond the icons, so it is checked before it is
    // used as an index.
    icon->SetBackground(place.nPlace < kInfoPanelIconCount ? m_apNumberBack[place.nPlace] : nullptr);
    icon->SetDisabled(place.bDisabled);
    if (place.bEndMarker) icon->SetEndMarker();
  }
}

void CInfoPanel::ShowProduction(const SEntity* entity) {
  SetNameAndHpRow(entity, 0);
  if (g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetOccupantCount(entity) > 0) {
    m_pSwitch->SetPropertyByName("Icon", m_pRightArrowTex);
    m_pSwitch->LayoutText(0);
    m_pSwitch->SetVisible(true);
  } else {
    m_bShowOccupants = false;
  }
  // From here on the produce controller is used without a test for null, so this view may be
  // chosen only while it exists.
  const DWORD lines = g_pCAProduce->GetRunningLimit(entity);
  const DWORD running = g_pCAProduce->GetRunningCount(entity);
  // At most two production lines are shown, on icons 5 and 6. A free line still shows its numbered
  // icon, with no product and no bar.
  for (DWORD i = 0; i < lines && i < 2; ++i) {
    const ProduceItem* item = i < running ? g_pCAProduce->GetRunningItem(entity, static_cast<int>(i)) : nullptr;
    const SEntityType* product = item != nullptr ? GetEntityType(static_cast<WORD>(item->product.index)) : nullptr;
    if (item != nullptr) {
      CGuiProgressBar* bar = m_apProd[InfoPanelProdBar(static_cast<int>(i), lines)];
      // The item's work and its type's production time, both in game
      // milliseconds (the type as its owner's table holds it).
      const SEntityType* made = item->GetProductType();
      const float buildTime = made != nullptr && made->OnProduceShell ? made->OnProduceShell->fBuildTime : 0.0f;
      // A build time of 0 gives no progress instead of a division by zero, and the clamp keeps
      // finished work at 100. Work of 15000 out of 60000 gives 0.25 and a bar value of 25.
      const float progress = buildTime > 0.0f ? std::clamp(item->fProgress / buildTime, 0.0f, 1.0f) : 0.0f;
      bar->SetValue(static_cast<INT>(progress * 100.0f));
      bar->SetVisible(true);
    }
    CInfoPanelIcon* icon = m_apIcon[5 + i];
    icon->SetEntityType(product);
    icon->SetVisible(true);
    icon->SetBackground(m_apNumberBack[i]);
  }
  // The queued count holds the running items too.
  const DWORD waiting = g_pCAProduce->GetQueuedCount(entity) - running;
  const DWORD queueLimit = g_pCAProduce->GetWaitingLimit(entity);
  const DWORD typeLimit = entity->pType != nullptr && entity->pType->ProduceShell ? entity->pType->ProduceShell->ucMaxQueue : 0;
  // The queue ends at the last icon.
  for (DWORD i = 0; i < queueLimit && i < typeLimit && 10 + i < kInfoPanelIconCount; ++i) {
    const ProduceItem* item = i < waiting ? g_pCAProduce->GetWaitingItem(entity, static_cast<int>(i)) : nullptr;
    CInfoPanelIcon* icon = m_apIcon[10 + i];
    icon->SetEntityType(item != nullptr ? GetEntityType(static_cast<WORD>(item->product.index)) : nullptr);
    icon->SetVisible(true);
    icon->SetBackground(m_apNumberBack[i]);
  }
}

// Members that no longer resolve are skipped. If the rest share one subgroup, the group takes the
// icon of the first one's type. A mixed group gets a general picture, chosen by whether that first
// member is of type class 2, a building. With nobody left the result is null.
CW3Texture* CInfoPanel::GetGroupPicture(int group) const {
  const SEntityIdGroup& members = g_UiCommander.GetGroup(group);
  const SEntity* first = nullptr;
  bool shared = true;
  for (LONG i = 0; i < members.iCount; ++i) {
    const SEntity* member = members.aIds[i].Resolve();
    if (member == nullptr) continue;
    if (first == nullptr) {
      first = member;
      continue;
    }
    if (!(InfoSubgroupOf(member->pType) == InfoSubgroupOf(first->pType))) shared = false;
  }
  if (first == nullptr) return nullptr;
  if (shared) return InfoPanelTypeIcon(first->pType);
  return first->pType != nullptr && first->pType->cType == 2 ? m_pGroupBuildingsTex : m_pGroupUnitsTex;
}

void CInfoPanel::ShowSuperGroup(int superGroup) {
  CXxxString text;
  CUiTextTable::Get(text, 93);
  CXxxTextTemplate title(text);
  title.Parse();
  // The text has to be parsed before its argument is set, and Build then puts the two together.
  // Super groups count from 0 inside and from 1 on screen, so 0 is shown as 1.
  title.SetArgCopy(CXxxString(std::to_string(superGroup + 1).c_str()));
  m_pName->SetPropertyByName("Text", title.Build().GetText());
  m_pName->SetVisible(true);
  const std::vector<int>& list = g_UiCommander.GetSuperGroup(superGroup);
  for (int g = 0; g < kUiGroupCount; ++g) {
    CInfoPanelIcon* icon = m_apIcon[5 + g];
    const SEntityIdGroup& members = g_UiCommander.GetGroup(g);
    const SEntity* first = members.iCount > 0 ? members.aIds[0].Resolve() : nullptr;
    bool living = false;
    // Stops at the first member that still resolves and is not dead. Without the die controller,
    // resolving is enough.
    for (LONG i = 0; i < members.iCount && !living; ++i) {
      const SEntity* member = members.aIds[i].Resolve();
      living = member != nullptr && (g_pCADie == nullptr || !g_pCADie->IsDead(member));
    }
    const CPlayer* vision = CPlayer::Get(ui::ViewPlayer());
    const CPlayer* owner = first != nullptr ? CPlayer::Get(first->Owner) : nullptr;
    // A group can be used only with a living member and when the viewing player's relation to the
    // owner of its first entry is not 0. Otherwise its icon is emptied but stays visible with its
    // number.
    const bool usable = living && vision != nullptr && owner != nullptr && vision->GetUiRelation(*owner) != 0;
    if (usable) {
      icon->SetGroupPicture(GetGroupPicture(g), superGroup);
      icon->SetHighlight(std::find(list.begin(), list.end(), g) != list.end());
    } else {
      icon->Reset();
      icon->SetHighlight(false);
    }
    icon->SetBackground(m_apNumberBack[g]);
    icon->SetVisible(true);
  }
}

void CInfoPanel::ShowTunnel(const SEntity* entity) {
  m_pName->SetPropertyByName("Text", InfoUiText(94).c_str());
  m_pName->SetVisible(true);
  const std::vector<SEntity*> occupants = InfoOccupants(entity);
  // The delay and the entry time are both counted in server frames, so the difference from the
  // current frame gives the progress. Without garrison data the current frame stands in for the
  // entry, which means no time has passed.
  const LONG travel = g_pCAOnGarrison != nullptr ? static_cast<LONG>(g_pCAOnGarrison->GetTunnelDelay(entity)) : 0;
  for (size_t i = 0; i < occupants.size() && i < static_cast<size_t>(kInfoPanelIconCount); ++i) {
    CInfoPanelIcon* icon = m_apIcon[i];
    icon->SetTravellingEntity(occupants[i]->Id);
    // The frame the occupant went in, from its garrison data.
    const LONG entered =
        g_pCAGarrison != nullptr ? static_cast<LONG>(g_pCAGarrison->GetTunnelWaitFrame(occupants[i])) : GetServerFrame();
    icon->SetProgress(InfoPanelTravelProgress(GetServerFrame(), entered, travel));
  }
}

// ---- Clicks -----------------------------------------------------------------------

void CInfoPanel::OnIconClick(int index, bool alternate, const SGuiMouseEvent& event) {
  // A click is read against the mode and icons of the last Update. While the game is paused by a
  // user or a message, clicks do nothing.
  if ((g_GameControl.GetFlags() & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) != 0) return;
  if (index < 0 || index >= kInfoPanelIconCount) return;
  const bool ctrl = event.abModifiers[0] != 0;
  const bool shift = event.abModifiers[1] != 0;
  switch (m_eMode) {
    case INFOPANEL_GROUP: {
      const SEntityIdGroup& selection = g_UiCommander.GetSelection();
      if (index >= selection.iCount) return;
      const EntityId id = selection.aIds[index];
      SEntity* e = id.Resolve();
      if (e == nullptr) return;
      // The order of the cases decides: first the interceptors, any of which can take the click,
      // then Shift, then Ctrl, then the change of subgroup. An alternate click skips these and
      // selects the clicked unit alone.
      if (!alternate)
        for (const auto& interceptor : m_ClickInterceptors)
          if (interceptor->OnEntityClick(e, 0)) return;
      if (shift && !alternate) {
        // Shift takes the clicked member out by copying the others. The copy cannot outgrow the
        // group, as it is drawn from a selection of the same kind; the same holds for Ctrl below.
        SEntityIdGroup rest;
        for (LONG i = 0; i < selection.iCount; ++i)
          if (!selection.aIds[i].SameEntity(id)) rest.aIds[rest.iCount++] = selection.aIds[i];
        g_UiCommander.SetSelection(rest);
        return;
      }
      if (ctrl && !alternate) {
        SEntityIdGroup same;
        for (LONG i = 0; i < selection.iCount; ++i) {
          const SEntity* member = selection.aIds[i].Resolve();
          // Ctrl keeps the members of exactly the same type, which is narrower than the subgroup
          // test used for the focus.
          if (member != nullptr && member->wTypeIndex == e->wTypeIndex) same.aIds[same.iCount++] = selection.aIds[i];
        }
        g_UiCommander.SetSelection(same);
        return;
      }
      // A plain click takes two steps: on a unit outside the focused subgroup it only moves the
      // focus, and on one inside it selects that unit alone.
      if (!alternate && !(InfoSubgroupOf(e->pType) == InfoSubgroupOf(g_UiCommander.GetCurrentType()))) {
        g_UiCommander.SetFocusTypeOf(e->pType);
        return;
      }
      SEntityIdGroup alone;
      alone.aIds[alone.iCount++] = id;
      g_UiCommander.SetSelection(alone);
      return;
    }
    case INFOPANEL_OCCUPANTS:
    case INFOPANEL_TUNNEL: {
      SEntity* e = nullptr;
      // In the occupants view an icon number is not an occupant number, because places can be
      // empty or laid out differently, so the icon's own id is used. The tunnel view puts occupant
      // i on icon i, so there the list is read again by index.
      if (m_eMode == INFOPANEL_OCCUPANTS) {
        e = m_apIcon[index]->GetEntityId().Resolve();
      } else {
        const std::vector<SEntity*> occupants = InfoOccupants(g_UiCommander.GetCurrent().Resolve());
        if (static_cast<size_t>(index) < occupants.size()) e = occupants[index];
      }
      if (e == nullptr || ui::UiRelationTo(e->Owner) == 0) return;
      SEntityIdGroup group;
      // A plain click unloads the one occupant, an alternate click those of its type. The size
      // test keeps a large garrison within the fixed id array.
      if (!alternate) {
        group.aIds[group.iCount++] = e->Id;
      } else {
        for (const SEntity* occupant : InfoOccupants(g_UiCommander.GetCurrent().Resolve()))
          if (occupant->wTypeIndex == e->wTypeIndex && group.iCount < kEntityIdGroupSize)
            group.aIds[group.iCount++] = occupant->Id;
      }
      g_UiCommander.OrderUnloadUnits(group);
      return;
    }
    case INFOPANEL_PRODUCTION: {
      const SEntity* producer = g_UiCommander.GetCurrent().Resolve();
      // Only a producer with relation 2 accepts a cancel; the relation functions here use a
      // different scale from the hostile test in ShowEntity.
      if (producer == nullptr || ui::UiRelationTo(producer->Owner) != 2 || g_pCAProduce == nullptr) return;
      // The running count is needed because running and waiting items sit on separate icon ranges
      // but are cancelled by one common number. A negative result means that the icon stands for
      // no item.
      const int item = InfoPanelCancelItem(index, static_cast<int>(g_pCAProduce->GetRunningCount(producer)));
      if (item >= 0) g_UiCommander.OrderCancelProduction(static_cast<BYTE>(item));
      return;
    }
    case INFOPANEL_SUPERGROUP: {
      // ShowSuperGroup starts the groups at icon 5, so icon 7 is group 2. Icons before or after
      // that range are ignored.
      const int g = index - 5;
      if (g < 0 || g >= kUiGroupCount) return;
      // A plain click selects the group unless it is empty. With Ctrl, Shift or an alternate click
      // the group is switched in or out of the super group, whether it has members or not.
      if (!ctrl && !shift && !alternate) {
        if (g_UiCommander.GetGroup(g).iCount > 0) g_UiCommander.SelectGroup(g);
      } else {
        g_UiCommander.ToggleGroupInSuperGroup(g);
      }
      return;
    }
    default: return;
  }
}
