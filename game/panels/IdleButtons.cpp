/*
 * Finds idle workers by walking the unit list of a world controller and testing each unit, and
 * turns the result into buttons, counts and selections. Each button keeps a cursor, m_LastId,
 * which FindNext moves on; clicks step it, while counting borrows and restores it. The window owns
 * the buttons but makes one a child only when it first has something to show. Its key commands use
 * a merged list of their own and a separate cursor, m_NextIdleId. CreateButtons has to run before
 * Update or the key commands can find anything.
 */
#include "game/panels/IdleButtons.h"

#include <string>

#include "game/panels/PanelHud.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

CIdleButtonsWindow* g_pIdleButtonsWindow = nullptr;

// The move state of a unit that waits where it stands.
constexpr BYTE kIdleMoveStateWaiting = 4;

struct SIdleKind {
  const char* name;
  LONG searchList;
  DWORD uniqueId;
};
// The order of the rows is the order in which CreateButtons makes the buttons, and so also the
// order of the kinds in the merged idle list.
constexpr SIdleKind kIdleKinds[] = {
    {"IdlePeasants", IDLE_SEARCH_HARVEST, 15},
    {"IdleMinions", IDLE_SEARCH_HARVEST, 16},
    {"IdleHarvester", IDLE_SEARCH_HARVEST, 75},
    {"IdleSummoner", IDLE_SEARCH_BUILD, 74},
};

AttributeControl* SearchedController(LONG list) {
  switch (list) {
    case IDLE_SEARCH_HARVEST:
      return g_pCAHarvest;
    case IDLE_SEARCH_BUILD:
      return g_pCABuild;
    case IDLE_SEARCH_MOVE:
      return g_pCAMove;
    default:
      return nullptr;
  }
}

// The units of the controller's list, oldest first.
std::vector<SEntity*> SearchedUnits(LONG list) {
  std::vector<SEntity*> units;
  AttributeControl* control = SearchedController(list);
  if (control == nullptr) return units;
  for (CAttributePart* part : control->CollectParts())
    if (part != nullptr && part->m_pEntity != nullptr) units.push_back(part->m_pEntity);
  return units;
}

std::string TypeDisplayName(const SEntityType* type) {
  if (type == nullptr) return {};
  return !type->strLocalisedName.IsEmpty() ? type->strLocalisedName.GetText() : type->szName.GetText();
}

// The search goes on behind the inserted text, so a replacement that itself contains the
// placeholder is not replaced again. The placeholder must not be empty, since an empty one matches
// at every position.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

bool AddIdUnlessListed(std::vector<EntityId>& list, const EntityId& id) {
  for (const EntityId& listed : list)
    if (listed.SameEntity(id)) return false;
  list.push_back(id);
  return true;
}

}  // namespace

CIdleButtonsWindow* GetIdleButtonsWindow() { return g_pIdleButtonsWindow; }

// ---- the button
// ----------------------------------------------------------------------

CIdleButton::CIdleButton(LONG searchList, const char* name, const SEntityTypeRef& typeRef)
    : CIconButton("IdleButton", SRect{610, 60, 671, 137}), m_iSearchList(searchList), m_TypeRef(typeRef) {
  LoadLayout(IDLEBUTTON_LAYOUT);
  SetPropertyByName("Icon", PanelHud().GetTypeIcon(GetEntityTypeByUniqueId(typeRef.dwUniqueId)));
  // Set after the layout has been loaded, so the kind's name is the one that stands.
  m_Name = name;
  m_bShowNumber = true;
}

CIdleButton::~CIdleButton() = default;

// One failed test is enough to make the unit busy. A missing controller skips its own test, except
// the command controller: without it, or without a command queue for the unit, nothing counts as
// idle.
bool CIdleButton::IsIdleUnit(const SEntity* unit) const {
  if (unit == nullptr || unit->pType == nullptr || unit->pType->etiIndex.dwUniqueId != m_TypeRef.dwUniqueId)
    return false;
  if (g_pCAAttack != nullptr && CAAttack::GetTargetEntity(unit) != nullptr) return false;
  if (g_pACommand == nullptr || g_pACommand->GetQueue(unit) == nullptr) return false;
  if (g_pACommand->GetCurrentCommand(unit) != nullptr || g_pACommand->GetQueueLength(unit) != 0) return false;
  if (g_pACommand->IsBusy(unit)) return false;
  if (g_pCADie != nullptr && g_pCADie->IsDead(unit)) return false;
  if (g_pCAAttack != nullptr && CAAttack::IsFighting(unit)) return false;
  if (g_pCABuild != nullptr && g_pCABuild->GetTargetEntity(unit) != nullptr) return false;
  if (g_pCAHarvest != nullptr) {
    const CAttributePart* harvest = g_pCAHarvest->GetPart(unit);
    if (harvest != nullptr && harvest->GetState() == CThinker::ACTION) return false;
  }
  if (g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(unit, nullptr)) return false;
  if (g_pCAMove != nullptr) {
    const CAttributePart* move = g_pCAMove->GetPart(unit);
    // Moving normally means busy, but a move part in action state 4 belongs to a unit that stands
    // and waits, so that unit still counts as idle.
    if (move != nullptr && move->GetState() == CThinker::ACTION && move->m_ucActionState != kIdleMoveStateWaiting)
      return false;
  }
  return true;
}

// Reaching the end clears the cursor, so the following call starts from the front. With A and C
// idle in a list A, B, C, successive calls give A, C, null, A. A remembered unit that has vanished
// or left the list also restarts the walk at index 0.
SEntity* CIdleButton::FindNext() {
  SEntity* last = m_LastId.Resolve();
  // A remembered builder that no longer has a build part ends the walk at once and clears the
  // cursor, instead of restarting in the middle of a call sequence.
  if (m_iSearchList == IDLE_SEARCH_BUILD && last != nullptr &&
      (g_pCABuild == nullptr || g_pCABuild->GetPart(last) == nullptr)) {
    m_LastId = EntityId{};
    return nullptr;
  }
  const std::vector<SEntity*> units = SearchedUnits(m_iSearchList);
  std::size_t start = 0;
  if (last != nullptr) {
    for (std::size_t i = 0; i < units.size(); ++i) {
      if (units[i] == last) {
        start = i + 1;
        break;
      }
    }
  }
  const BYTE vision = panels::VisionPlayer();
  for (std::size_t i = start; i < units.size(); ++i) {
    if (units[i]->Owner != vision || !IsIdleUnit(units[i])) continue;
    m_LastId = units[i]->Id;
    return units[i];
  }
  m_LastId = EntityId{};
  return nullptr;
}

std::vector<SEntity*> CIdleButton::CollectIdle() {
  // FindNext works on the shared cursor, so it is saved, cleared for a full walk and put back.
  // Without this, each count in Update would reset the place that the player's clicks have
  // reached.
  const EntityId kept = m_LastId;
  m_LastId = EntityId{};
  std::vector<SEntity*> units;
  for (SEntity* unit = FindNext(); unit != nullptr; unit = FindNext()) units.push_back(unit);
  m_LastId = kept;
  return units;
}

LONG CIdleButton::CountIdle() { return static_cast<LONG>(CollectIdle().size()); }

void CIdleButton::SelectNext(bool add) {
  SEntity* unit = FindNext();
  // Null from the first call may just mean the end of the list, and that call has cleared the
  // cursor. The second try therefore wraps to the front; null again means there is no idle unit.
  if (unit == nullptr) unit = FindNext();
  if (unit == nullptr) return;
  SEntityIdGroup group;
  if (add) group = panels::Selection();
  group.AddEntity(unit);
  panels::Select(group);
  PanelHud().FocusEntity(unit);
}

void CIdleButton::OnClick(const SGuiMouseEvent& event) {
  // Modifier 0 is Ctrl and modifier 1 is Shift. Ctrl replaces the selection with the next idle
  // unit and then adds further ones, up to kPanelGroupSize steps in total.
  if (event.abModifiers[0] != 0) {
    SelectNext(false);
    for (LONG i = 1; i < kPanelGroupSize; ++i) SelectNext(true);
    return;
  }
  SelectNext(event.abModifiers[1] != 0);
}

void CIdleButton::Update() {
  const LONG n = CountIdle();
  if (n > 0) {
    SetPropertyByName("Text", std::to_string(n).c_str());
    LayoutText(GetAlign());
  }
  std::string tip = panels::UiText(182);
  ReplaceAll(tip, "{0}", std::to_string(n));
  ReplaceAll(tip, "{1}", TypeDisplayName(GetPlayerEntityType(m_TypeRef.index, panels::VisionPlayer())));
  SetToolTip(tip.c_str());
  // CIconButton::Draw prints m_iNumber, and the window's Update reads the visibility set here
  // straight afterwards to decide whether to attach the button.
  m_iNumber = n;
  SetVisible(n > 0);
}

// ---- the window
// ----------------------------------------------------------------------

CIdleButtonsWindow::CIdleButtonsWindow() : CGuiWindow("IdleButtonsWindow", 17, SRect{0, 0, 0, 0}) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  SetPropertyFromTextByName("Frame", "NoFrame");
  // The strip shrinks to nothing when it has nothing to show.
  SetPropertyByName("MinSize", SPoint{0, 0});
  LoadLayout(IDLEBUTTONS_WINDOW_LAYOUT);
  m_Name = "IdleButtonsWindow";
  g_pIdleButtonsWindow = this;
}

CIdleButtonsWindow::~CIdleButtonsWindow() {
  for (CIdleButton* button : m_Buttons) {
    // A button that was never shown has no parent, so only attached ones are removed. Removal
    // comes before the delete so that the child list holds no dead pointer.
    if (button->GetParent() == this) RemoveChild(button);
    delete button;
  }
  m_Buttons.clear();
  m_IdleList.clear();
  if (g_pIdleButtonsWindow == this) g_pIdleButtonsWindow = nullptr;
}

// Only visible buttons count as part of the window; the gaps and the places of hidden buttons do
// not. The point is first made relative to the client area, the space the children's rectangles
// are in.
bool CIdleButtonsWindow::HitTest(const SPoint& point) {
  const SPoint client{point.x - m_ClientRect.left, point.y - m_ClientRect.top};
  for (INT i = 0; i < GetChildCount(); ++i) {
    const CGuiObject* child = GetChildAt(i);
    if (child != nullptr && child->IsVisible() && child->GetObjectRect().Contains(client)) return true;
  }
  return false;
}

void CIdleButtonsWindow::CreateButtons() {
  for (const SIdleKind& kind : kIdleKinds) {
    const SEntityType* type = GetEntityTypeByUniqueId(kind.uniqueId);
    // A game data set without the kind's type has no button for it.
    if (type == nullptr) continue;
    m_Buttons.push_back(new CIdleButton(kind.searchList, kind.name, type->etiIndex));
  }
}

void CIdleButtonsWindow::Update() {
  IPanelHud& hud = PanelHud();
  if ((hud.GameStateFlags() & kPanelPauseFlags) != 0 || hud.IsHeld() || hud.IsSpecialScenario()) {
    SetVisible(false);
    return;
  }
  for (CIdleButton* button : m_Buttons) {
    button->Update();
    if (!button->IsVisible() || button->GetParent() == this) continue;
    const INT width = button->GetObjectRect().Width();
    // A newly shown button goes to the left end. Older children move right by one step while the
    // window grows left by the same step, so they keep their place on screen. A width of 60 gives
    // a step of 66. Once attached, a button keeps its slot even while hidden.
    const INT step = width + width / 10;
    for (INT i = 0; i < GetChildCount(); ++i) {
      CGuiObject* child = GetChildAt(i);
      const SRect r = child->GetObjectRect();
      const SRect client = child->GetClientRect();
      child->SetObjectRect(r.left + step, r.top, r.right + step, r.bottom);
      child->SetClientRect(client);
    }
    const SRect r = button->GetObjectRect();
    const SRect client = button->GetClientRect();
    button->SetObjectRect(0, 0, r.Width(), r.Height());
    button->SetClientRect(client);
    AddChild(button);
    const SRect own = m_ObjectRect;
    SetObjectRect(own.left - step, own.top, own.right, own.bottom);
    SetClientRect(SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()});
  }
}

void CIdleButtonsWindow::RebuildIdleList() {
  m_IdleList.clear();
  for (CIdleButton* button : m_Buttons)
    for (SEntity* unit : button->CollectIdle()) AddIdUnlessListed(m_IdleList, unit->Id);
}

void CIdleButtonsWindow::SelectNextIdle() {
  RebuildIdleList();
  if (m_IdleList.empty()) return;
  const SEntityIdGroup& selection = panels::Selection();
  const int index = PanelHud().GetCurrentIndex();
  const EntityId current = index >= 0 && index < selection.iCount ? selection.aIds[index] : EntityId{};
  // If the player currently has an idle worker from the list in focus, the jump continues from
  // that one and not from the last one this command chose.
  if (current.Resolve() != nullptr) {
    for (const EntityId& listed : m_IdleList) {
      if (listed.SameEntity(current)) {
        m_NextIdleId = listed;
        break;
      }
    }
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < m_IdleList.size(); ++i) {
    if (m_IdleList[i].SameEntity(m_NextIdleId)) {
      // The modulo wraps from the last entry to the first: at index 2 of 3 the next is 0. A
      // remembered id that is not in the list leaves next at 0.
      next = (i + 1) % m_IdleList.size();
      break;
    }
  }
  m_NextIdleId = m_IdleList[next];
  SEntity* unit = m_NextIdleId.Resolve();
  if (unit == nullptr) return;
  panels::Select(SEntityIdGroup(unit));
  PanelHud().FocusEntity(unit);
}

void CIdleButtonsWindow::SelectAllIdle() {
  RebuildIdleList();
  SEntityIdGroup group;
  for (const EntityId& listed : m_IdleList) {
    // The limit is tested before each addition and only units in view fill it. If none is in view,
    // the old selection stays.
    if (group.iCount >= kPanelGroupSize) break;
    SEntity* unit = listed.Resolve();
    if (unit != nullptr && PanelHud().IsEntityInView(unit)) group.AddEntity(unit);
  }
  if (group.iCount > 0) panels::Select(group);
}
