/*
 * Builds and lays out a strip of hero panels with a row of super weapon buttons below them. Each
 * unpaused Update first rebuilds the entry list from the launched weapons and the charge list,
 * then hands entry i to button i, creating buttons as needed and hiding the surplus. Buttons
 * remember their weapon by holder id and shell id and look it up again on a click, because the
 * holder may disappear between two updates. Hero panels change only through AddHero and
 * RemoveHero; Update merely positions them. The window owns both panels and buttons and deletes
 * them itself.
 */
#include "game/panels/SuperWeaponWindow.h"

#include <algorithm>
#include <string>

#include "engine/texture/W3Texture.h"
#include "game/panels/PanelHud.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiTextureCache.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

// The interface flag of a type whose units the view does not jump to.
constexpr DWORD kSelectNoFocus = 0x4;

// A missing weapon or holder counts as dead, so a false result also tells the caller that
// m_pHolder may be dereferenced; BuildEntries relies on that. Without a die controller a present
// holder counts as alive.
bool IsHolderDead(const CWeapon* weapon) {
  if (weapon == nullptr || weapon->m_pHolder == nullptr) return true;
  return g_pCADie != nullptr && g_pCADie->IsDead(weapon->m_pHolder);
}

bool MayUse(BYTE owner) { return PanelHud().UiRelation(owner) != 0; }

// Moves and sizes the object while keeping its client rectangle: that is read first and written
// back last, so whatever SetObjectRect does to it does not stick.
void KeepClientRect(CGuiObject* object, INT left, INT top, INT width, INT height) {
  const SRect client = object->GetClientRect();
  object->SetObjectRect(left, top, left + width, top + height);
  object->SetClientRect(client);
}

}  // namespace

// ---- the button
// ----------------------------------------------------------------------

CSuperWeaponButton::CSuperWeaponButton() : CIconButton("SuperWeaponButton", SRect{0, 0, 0, 0}) {
  LoadLayout(SUPERWEAPON_LAYOUT);
  // Name and centring are set after LoadLayout, so they hold whatever the layout file says.
  m_Name = "SuperWeaponButton";
  m_bCentered = true;
}

CSuperWeaponButton::~CSuperWeaponButton() = default;

// The icon decides the case: with one the button stands for a launched weapon, without one for the
// given weapon, which may be null.
void CSuperWeaponButton::Set(CWeapon* weapon, CW3Texture* icon, const CXxxString* toolTipText) {
  if (icon != nullptr) {
    // Clearing the weapon and both ids makes LiveWeapon return null, so clicking a launched
    // weapon's button selects and fires nothing.
    m_pWeapon = nullptr;
    m_HolderId = EntityId{};
    m_dwShellId = 0;
    SetPropertyByName("Icon", icon);
    LayoutText(GetAlign());
    SetToolTip(toolTipText != nullptr ? toolTipText->GetText() : "");
    return;
  }
  m_pWeapon = weapon;
  // Both ids are stored beside the pointer because LiveWeapon needs them to find the weapon again.
  // A null weapon, holder or shell leaves its id empty and the lookup then fails cleanly.
  m_HolderId = weapon != nullptr && weapon->m_pHolder != nullptr ? weapon->m_pHolder->Id : EntityId{};
  m_dwShellId = weapon != nullptr && weapon->m_pShell != nullptr ? weapon->m_pShell->dwUniqueId : 0;
  SetPropertyByName("Icon", PanelHud().GetWeaponIcon(weapon));
  LayoutText(GetAlign());
  if (weapon == nullptr) {
    SetToolTip("");
    return;
  }
  const float cost = weapon->m_pShell != nullptr ? weapon->m_pShell->fMana : 0.0f;
  // The comparison is strict: at a cost of 100, a holder with 100 mana does not have enough for
  // the tool tip, one with 101 does.
  const bool enoughMana = weapon->m_pHolder != nullptr && weapon->m_pHolder->fMana > cost;
  SetToolTip(PanelHud().BuildAbilityToolTip(weapon->m_pHolder, weapon, enoughMana, 0).c_str());
}

// The shade covers the uncharged share, measured from the top edge, and shrinks as the charge
// grows. An icon 40 high at charge 0.25 gives 0.75 * 40 = 30; from charge 1 upward the result is
// 0.
INT CSuperWeaponButton::ShadeHeight(INT iconHeight, float charge) {
  const float open = 1.0f - std::min(charge, 1.0f);
  return static_cast<INT>(open * static_cast<float>(iconHeight));
}

INT CSuperWeaponButton::Draw() {
  m_bShowNumber = true;
  m_iNumber = m_iReady;
  // The base draws the icon and number first, so that the translucent shade lies on top of them.
  CIconButton::Draw();
  CW3Texture* icon = m_Layout.pIcon;
  if (icon == nullptr) return 1;
  if (GuiPushClipRect(m_ObjectRect, true)) {
    const INT height = ShadeHeight(icon->GetHeight(), m_fCharge);
    const SRect shade{m_ClientRect.left, m_ClientRect.top, m_ClientRect.left + icon->GetWidth(),
                      m_ClientRect.top + height};
    if (height > 0) GuiDrawImage(nullptr, &shade, nullptr, nullptr, SUPERWEAPON_SHADE_COLOUR, 0, 0, 1, nullptr, 0);
  }
  GuiPopClipRect();
  return 1;
}

// Finds the weapon afresh from the stored ids and refreshes m_pWeapon, which may be stale since
// the last Set. Handlers must use this result and not the old pointer; it is null if the holder is
// gone or no shell id was stored.
CWeapon* CSuperWeaponButton::LiveWeapon() {
  SEntity* holder = m_HolderId.Resolve();
  m_pWeapon = holder != nullptr && m_dwShellId != 0 ? CAAttack::FindWeapon(holder, m_dwShellId) : nullptr;
  return m_pWeapon;
}

void CSuperWeaponButton::OnClick(const SGuiMouseEvent&) {
  // The holder may have gone since the last update: nothing then.
  CWeapon* weapon = LiveWeapon();
  // Update sets the charge to 1 as soon as one weapon of the kind is ready, so this also lets the
  // click through when several share the button.
  if (weapon == nullptr || m_fCharge < 1.0f) return;
  SEntity* holder = weapon->m_pHolder;
  // The holder is selected before the press, since the command button belongs to the selected
  // unit's card. A charged weapon that cannot fire right now still gets its holder selected.
  panels::Select(SEntityIdGroup(holder));
  if (weapon->CanFire() && weapon->m_pShell != nullptr)
    PanelHud().PressCommandButton(weapon->m_pShell->Client.EntityCommandButton.iPosition);
}

INT CSuperWeaponButton::OnMouseEvent(const SGuiMouseEvent& event) {
  // A left double click moves the view to the holder and is consumed here. Every other event, and
  // a double click whose holder is gone or has a type that forbids the jump, goes on to the
  // button's normal handling.
  if (event.bLeftPressed != 0 && event.bDoubleClick != 0 && m_HolderId.uqId != 0) {
    CWeapon* weapon = LiveWeapon();
    SEntity* holder = weapon != nullptr ? weapon->m_pHolder : nullptr;
    const SEntityType* type = holder != nullptr ? holder->pType : nullptr;
    if (type != nullptr && type->SelectShell != nullptr && (type->SelectShell->dwFlags & kSelectNoFocus) == 0) {
      PanelHud().FocusEntity(holder);
      return 1;
    }
  }
  return CGuiButton::OnMouseEvent(event);
}

// ---- the strip
// -----------------------------------------------------------------------

CSuperWeaponWindow::CSuperWeaponWindow() : CGuiWindow("SuperWeaponWindow", 17, SRect{10, 60, 300, 200}) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  SetPropertyFromTextByName("Frame", "NoFrame");
  // The strip shrinks to nothing when it has nothing to show.
  SetPropertyByName("MinSize", SPoint{0, 0});
  SetBackground(nullptr);
  SetAlwaysOnTop(true);
  CW3Texture* slot = nullptr;
  // A negative result means failure. The slot texture then stays null and Update works with a slot
  // size of 0.
  if (static_cast<INT>(GuiLoadTexture(&slot, SUPERWEAPON_SLOT, 0, 6)) >= 0 && slot != nullptr) {
    m_pSlotTex = slot;
    SetObjectRect(m_ObjectRect.left, m_ObjectRect.top, m_ObjectRect.left + 100, m_ObjectRect.top + slot->GetHeight());
  }
  SetClientRect(SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()});
}

CSuperWeaponWindow::~CSuperWeaponWindow() {
  for (CHeroPanel* panel : m_HeroPanels) {
    // Detached before deletion, so that the window's child list keeps no pointer to a freed panel.
    if (panel->GetParent() == this) RemoveChild(panel);
    delete panel;
  }
  for (CSuperWeaponButton* button : m_Buttons) {
    if (button->GetParent() == this) RemoveChild(button);
    delete button;
  }
  m_HeroPanels.clear();
  m_Buttons.clear();
  m_Entries.clear();
  m_ClickInterceptors.clear();
}

// Only visible children count as hit, so the gaps between buttons and the empty rest of the strip
// do not. The point is first made relative to the client area, the space the children's rectangles
// are in.
bool CSuperWeaponWindow::HitTest(const SPoint& point) {
  const SPoint client{point.x - m_ClientRect.left, point.y - m_ClientRect.top};
  for (INT i = 0; i < GetChildCount(); ++i) {
    const CGuiObject* child = GetChildAt(i);
    if (child != nullptr && child->IsVisible() && child->GetObjectRect().Contains(client)) return true;
  }
  return false;
}

// Ignores whatever does not qualify: an unresolved id, a type that is not a hero, another player's
// unit, one in reserve, or a hero that already has a panel. Callers can therefore pass any entity
// and repeat calls, as AddExistingHeroes does with everything it iterates over.
void CSuperWeaponWindow::AddHero(const EntityId& heroId) {
  if (heroId.uqId == 0) return;
  SEntity* hero = heroId.Resolve();
  if (hero == nullptr) return;
  const SEntityType* type = panels::OwnerType(hero);
  if (type == nullptr || (type->dwTypeFlags & kPanelHeroTypeFlag) == 0) return;
  if (hero->Owner != panels::VisionPlayer() || PanelHud().IsInReserve(hero)) return;
  for (const CHeroPanel* panel : m_HeroPanels)
    if (panel->GetHeroId().SameEntity(heroId)) return;
  auto* panel = new CHeroPanel(hero->Id, PanelHud().GetTypeIcon(type));
  panel->SetToolTip(PanelHud().BuildUnitToolTip(hero).c_str());
  AddChild(panel);
  m_HeroPanels.push_back(panel);
}

void CSuperWeaponWindow::RemoveHero(const EntityId& heroId) {
  for (auto it = m_HeroPanels.begin(); it != m_HeroPanels.end(); ++it) {
    if (!(*it)->GetHeroId().SameEntity(heroId)) continue;
    CHeroPanel* panel = *it;
    // Erasing invalidates the iterator, so the panel pointer is copied out beforehand and the loop
    // is left right after. One match is enough because AddHero admits no duplicates.
    m_HeroPanels.erase(it);
    if (panel->GetParent() == this) RemoveChild(panel);
    delete panel;
    return;
  }
}

void CSuperWeaponWindow::AddExistingHeroes() {
  SEntitySlotIterator it(nullptr);
  for (SEntity* entity = it.Next(); entity != nullptr; entity = it.Next()) AddHero(entity->Id);
}

// Puts launched weapons first, one entry each, then merges the charge list into one entry per
// kind.
void CSuperWeaponWindow::BuildEntries() {
  m_Entries.clear();
  const BYTE vision = panels::VisionPlayer();
  for (const SPanelLaunchedWeapon& launched : PanelHud().GetLaunchedWeapons()) {
    if (launched.ucOwner != vision) continue;
    SSuperWeaponEntry entry;
    entry.bLaunched = true;
    entry.pLaunched = launched.pObject;
    entry.iReady = launched.iCount;
    // Elapsed time is in milliseconds and the delay in seconds: 15000 elapsed of a 60 second delay
    // gives 15000 / 60000 = 0.25. A delay of 0 counts as complete, which also avoids the division.
    entry.fCharge = launched.fDelaySeconds > 0.0f
                        ? static_cast<float>(launched.dwElapsed) / (launched.fDelaySeconds * 1000.0f)
                        : 1.0f;
    entry.pIcon = launched.pIcon;
    entry.pToolTipText = launched.pToolTipText;
    m_Entries.push_back(entry);
  }
  // The representative weapon of a kind is its most charged usable one:
  // the best charge so far, per kind (index into the entries).
  std::vector<float> best(m_Entries.size(), 0.0f);
  // Both vectors run parallel to m_Entries, with filler for the launched entries, so one index
  // serves all three. Each new entry must be pushed to all of them.
  std::vector<bool> bestUsable(m_Entries.size(), false);
  const LONG now = panels::GameTime();
  for (const SPanelChargeWeapon& charged : PanelHud().GetChargeWeapons()) {
    CWeapon* weapon = charged.pWeapon;
    if (weapon == nullptr || IsHolderDead(weapon)) continue;
    const bool usable = MayUse(weapon->m_pHolder->Owner);
    // The share of the charge time passed since the last shot: at time 90000, last shot 30000 and
    // charge time 120000 it is 0.5. It is not capped here and can exceed 1.
    const float charge = charged.dwChargeTime == 0 ? 1.0f
                                                   : (static_cast<float>(now) - weapon->m_fLastShotTime) /
                                                         static_cast<float>(charged.dwChargeTime);
    std::size_t at = m_Entries.size();
    for (std::size_t i = 0; i < m_Entries.size(); ++i) {
      // Launched entries leave iKind at 0, so they must be excluded or a weapon of kind 0 would
      // merge into one of them.
      if (!m_Entries[i].bLaunched && m_Entries[i].iKind == charged.iKind) {
        at = i;
        break;
      }
    }
    if (at == m_Entries.size()) {
      SSuperWeaponEntry entry;
      entry.pWeapon = weapon;
      entry.iKind = charged.iKind;
      entry.bUsable = usable;
      entry.fCharge = charge;
      entry.iReady = charge >= 1.0f && usable ? 1 : 0;
      m_Entries.push_back(entry);
      best.push_back(usable ? charge : 0.0f);
      bestUsable.push_back(usable);
      continue;
    }
    SSuperWeaponEntry& entry = m_Entries[at];
    if (usable) entry.bUsable = true;
    if (charge >= 1.0f && usable) ++entry.iReady;
    // The first usable weapon replaces an unusable representative whatever its charge; after that
    // only a higher charge does. With usable charges 0.4, 0.9 and 0.6 the second one stays.
    if (usable && (charge > best[at] || !bestUsable[at])) {
      entry.pWeapon = weapon;
      entry.fCharge = charge;
      best[at] = charge;
      bestUsable[at] = true;
    }
  }
}

INT CSuperWeaponWindow::Update() {
  IPanelHud& hud = PanelHud();
  // While paused or held the strip is hidden and the entries and layout stay as they were.
  if ((hud.GameStateFlags() & kPanelPauseFlags) != 0 || hud.IsHeld()) {
    SetVisible(false);
    return 0;
  }
  BuildEntries();
  const INT slotHeight = m_pSlotTex != nullptr ? m_pSlotTex->GetHeight() : 0;
  const INT slotWidth = m_pSlotTex != nullptr ? m_pSlotTex->GetWidth() : 0;
  const INT gap = slotWidth / 10;
  INT rowHeight = slotHeight;
  INT height = slotHeight;
  INT buttonTop = 0;
  INT heroWidth = 0;
  if (!m_HeroPanels.empty()) {
    rowHeight = m_HeroPanels.front()->GetObjectRect().Height();
    height = rowHeight;
    INT x = 0;
    for (CHeroPanel* panel : m_HeroPanels) {
      // Panels step by slot width plus a tenth: at a slot width of 50 they start at 0, 55 and 110.
      // heroWidth is then 160, without a trailing gap.
      KeepClientRect(panel, x, 0, slotWidth, rowHeight);
      heroWidth = x + slotWidth;
      x += slotWidth + gap;
    }
    if (!m_Entries.empty()) {
      buttonTop = rowHeight;
      height = 2 * rowHeight;
    }
  }
  INT x = 0;
  INT buttonWidth = 0;
  for (std::size_t i = 0; i < m_Entries.size(); ++i) {
    const SSuperWeaponEntry& entry = m_Entries[i];
    if (i >= m_Buttons.size()) {
      auto* button = new CSuperWeaponButton();
      AddChild(button);
      m_Buttons.push_back(button);
    }
    CSuperWeaponButton* button = m_Buttons[i];
    const bool shown = entry.bLaunched || (entry.pWeapon != nullptr && entry.bUsable && !IsHolderDead(entry.pWeapon));
    button->SetVisible(shown);
    // A hidden button does not advance x, so the shown ones close up without a hole.
    if (!shown) continue;
    button->Set(entry.pWeapon, entry.pIcon, entry.pToolTipText);
    button->SetReady(entry.iReady);
    // With at least one weapon ready the button is drawn without shade, even if the
    // representative's own charge is lower.
    button->SetCharge(entry.iReady > 0 ? 1.0f : entry.fCharge);
    const SRect r = button->GetObjectRect();
    KeepClientRect(button, x, buttonTop, r.Width(), r.Height());
    buttonWidth = x + r.Width();
    x += r.Width() + gap;
  }
  // Surplus buttons are kept hidden for reuse instead of being deleted.
  for (std::size_t i = m_Entries.size(); i < m_Buttons.size(); ++i) m_Buttons[i]->SetVisible(false);
  const INT width = std::max(heroWidth, buttonWidth);
  SetObjectRect(m_ObjectRect.left, m_ObjectRect.top, m_ObjectRect.left + width, m_ObjectRect.top + height);
  SetClientRect(SRect{0, 0, width, height});
  return width;
}
