// The selection half of the commander: the selection in priority order,
// its current entry and focus subgroup, the control groups and the super
// groups, and the messages 9 and 10 that tell the peers about them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "files/Console.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiEvents.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiSend.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gamedata/entities/EntityType.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "platform/win32/Win32Time.h"
#include "sound/events/SoundEventHandler.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/visual/W3EntityControl.h"

// The one commander instance that the console handlers at the end act on.
CUiCommander g_UiCommander;
// The ids that last received the local player's mark, kept so that the next call of
// ShowSelectionRings can take it off them again.
std::vector<EntityId> CUiCommander::s_RingedSelection;

namespace {

// Units of the active list carry both bits, units of the plain selection only the first, so
// clearing both is right for either kind.
constexpr DWORD kSelectionFlags = kUiFlagSelected | kUiFlagActiveList;
// Units closer than this (cells) count as neighbours for the centre.
constexpr float kCentreNeighbourCells = 10.0f;

// GetGroup and GetSuperGroup return references, so their answer for a number out of range has to
// be an object that outlives the call.
const SEntityIdGroup kEmptyGroup;
const std::vector<int> kNoGroups;

// Null covers three cases at once: no entity, no type, or a type without a shell. Callers need
// only this one test.
const SelectShell* InterfaceData(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->SelectShell.get() : nullptr;
}

LONG TypePriority(const SEntity* entity) {
  const SelectShell* shell = InterfaceData(entity);
  return shell != nullptr ? shell->iPrecedence : 0;
}

int Weapons(const SEntity* entity) { return entity != nullptr ? CAAttack::GetWeaponCount(entity) : 0; }

// A unit still being built that already has something queued scores 1 - 1 = 0 and so counts as
// eligible.
bool Eligible(const SEntity* entity) { return UiUnitPenalty(entity) <= 0; }

// Without a die controller the entity's own DeadTime decides; a null entity counts as dead.
bool SelectionIsDead(const SEntity* entity) {
  return entity == nullptr || (g_pCADie != nullptr ? g_pCADie->IsDead(entity) : entity->DeadTime != 0);
}

// Unlike UiGroupTypeOf, this gives an empty reference for a type without a shell instead of the
// type's own index.
SEntityTypeRef GroupTypeOfUnit(const SEntity* entity) {
  return InterfaceData(entity) != nullptr ? UiGroupTypeOf(entity->pType) : SEntityTypeRef{};
}

// Only the unique id is compared; the index plays no part in the match.
bool SameGroupType(const SEntityTypeRef& a, const SEntityTypeRef& b) { return a.dwUniqueId == b.dwUniqueId; }


// The type a reference names, as the viewing player has it.
const SEntityType* SelectionResolveType(const SEntityTypeRef& ref) {
  if (ref.IsNone()) return nullptr;
  // The player's table is looked up by index, so the entry counts only if its unique id agrees
  // too. Otherwise the lookup by unique id decides.
  const SEntityType* own = GetPlayerEntityType(static_cast<int>(ref.index), ui::ViewPlayer());
  if (own != nullptr && own->etiIndex.dwUniqueId == ref.dwUniqueId) return own;
  return GetEntityTypeByUniqueId(ref.dwUniqueId);
}


void ClearIdFlags(const std::vector<EntityId>& ids, DWORD mask) {
  for (const EntityId& id : ids)
    if (SEntity* entity = id.GetRecord()) entity->dwFlags2 &= ~mask;
}

bool ContainsId(const std::vector<EntityId>& ids, const EntityId& id) {
  for (const EntityId& kept : ids)
    if (kept.SameEntity(id)) return true;
  return false;
}

// Removes the units without interface data or that may not join a group;
// whether one went.
bool PurgeGroup(SEntityIdGroup& group) {
  // Reports only units taken out by the test below. Ids that no longer resolve are dropped as
  // well, but do not make the result true.
  bool removed = false;
  for (int i = 0; i < group.iCount; ++i) {
    SEntity* entity = group.aIds[i].Resolve();
    if (entity == nullptr) continue;
    const SelectShell* shell = InterfaceData(entity);
    if (shell == nullptr || (shell->dwFlags & kUiTypeNotGroupable) != 0) {
      entity->dwFlags2 &= ~kUiFlagSelected;
      // The slot is only blanked here and squeezed out by DropStale after the loop, so the index i
      // stays valid while walking.
      group.ZeroAt(i);
      removed = true;
    }
  }
  group.DropStale();
  return removed;
}


bool SelectionGameRuns() { return (g_GameControl.GetFlags() & GAMECONTROL_FLAG_RUNNING) != 0; }

}  // namespace

// Ranges from -1 to 2: one point each for being unfinished and for refusing orders, one off for a
// filled production queue. A controller that does not exist adds nothing.
LONG UiUnitPenalty(const SEntity* entity) {
  LONG penalty = 0;
  if (g_pCAOnBuild != nullptr && !g_pCAOnBuild->IsBuilt(entity)) penalty += 1;
  if (ACommand::RefusesOrders(entity)) penalty += 1;
  if (g_pCAProduce != nullptr && g_pCAProduce->GetQueuedCount(entity) > 0) penalty -= 1;
  return penalty;
}

// With a precedence of 5, a finished unit that is producing gets 5 - (-1) = 6, an idle one 5, and
// one that is unfinished and refuses orders 3.
LONG UiUnitPriority(const SEntity* entity) {
  if (InterfaceData(entity) == nullptr) return 0;
  return TypePriority(entity) - UiUnitPenalty(entity);
}

// Types whose shell names the same etiSelect form one focus subgroup; a type without that entry
// stands for itself.
SEntityTypeRef UiGroupTypeOf(const SEntityType* type) {
  if (type == nullptr) return SEntityTypeRef{};
  if (type->SelectShell && !type->SelectShell->etiSelect.IsNone()) return type->SelectShell->etiSelect;
  return type->etiIndex;
}

// ---- messages ----------------------------------------------------------------------

void CUiCommander::SendSelection() const {
  // Sends m_Selection as it stands at the moment of the call, so SetSelection can still include
  // units that it sets aside right afterwards.
  SNetMsgSelection message;
  for (int i = 0; i < m_Selection.iCount; ++i) message.ids.push_back(m_Selection.aIds[i]);
  ui::SendLocalMessage(message);
  ShowSelectionRings(message.ids);
}

void CUiCommander::ShowSelectionRings(const std::vector<EntityId>& ids) {
  // The local player's selection rings follow the selection at once: the
  // visual entities of the last selection lose the local player's mark,
  // those of the new one take it.
  const int local = CPlayer::GetLocalPlayerId();
  // The id is narrowed to a BYTE below, where -1 would turn into slot 255.
  if (local < 0 || local >= kPlayerSlotCount) return;
  // The old marks go before the new ones are set. In the opposite order a unit that is in both
  // selections would end up without its mark.
  g_W3EntityControl.OnSelectionChanged(static_cast<BYTE>(local), 0, s_RingedSelection);
  g_W3EntityControl.OnSelectionChanged(static_cast<BYTE>(local), 1, ids);
  s_RingedSelection = ids;
}

// Sends the list only; the rings and s_RingedSelection are left alone here.
void CUiCommander::SendActiveList() const {
  SNetMsgActiveList message;
  message.ids = m_ActiveList;
  ui::SendLocalMessage(message);
}

// ---- reset and the selection ---------------------------------------------------------

void CUiCommander::Reset() {
  m_Selection.Clear();
  s_RingedSelection.clear();
  m_SetAside.Clear();
  for (SEntityIdGroup& group : m_Groups) group.Clear();
  for (std::vector<int>& super : m_SuperGroups) super.clear();
  m_ActiveList.clear();
  for (SEntityTypeRef& focus : m_GroupFocus) focus = SEntityTypeRef{};
  m_FocusType = SEntityTypeRef{};
  // -1 stands for "none" in these three. As group numbers start at 0, the first tap after a reset
  // can't pass for a double tap, whatever the ticks say.
  m_iActiveSuperGroup = -1;
  m_iLastGroup = -1;
  m_iLastSuperGroup = -1;
  m_dwGroupTick = 0;
  m_dwSuperGroupTick = 0;
  m_bQueue = 0;
  m_bDefaultOrder = 0;
  m_iCurrent = 0;
  if (g_pConsole != nullptr) {
    // Outside developer mode the fog shader variable is forced back to 1; a developer keeps the
    // value set.
    if (!g_pConsole->IsDeveloperMode()) {
      const int fog = g_pConsole->FindVariable("gfx_Fogshader");
      if (fog > 0) g_pConsole->SetVariableSilent(fog, "%d", 1);
    }
    // The Chat command loses its internal flag in either mode. As above, an index of 0 or less is
    // treated as not found.
    const int chat = g_pConsole->FindCommand("Chat");
    if (chat > 0) g_pConsole->RemoveCommandFlags(chat, CONSOLE_FLAG_INTERNAL);
  }
}

// The marks must go before the list is emptied, because the list is what tells which units carry
// them.
void CUiCommander::ClearActiveList() {
  ClearIdFlags(m_ActiveList, kSelectionFlags);
  m_ActiveList.clear();
}

// The group is taken by value on purpose: the sort below uses it up, and callers pass m_Selection
// itself or a stored control group, which clearing or consuming a reference would destroy.
void CUiCommander::SetSelection(SEntityIdGroup group) {
  // When no control group was last chosen the old focus is dropped, and SetFocusType below then
  // starts at entry 0.
  if (m_iLastGroup == -1) m_FocusType = SEntityTypeRef{};
  if (m_iActiveSuperGroup != -1) {
    ClearActiveList();
    m_iActiveSuperGroup = -1;
  }
  // Reset before SetFocusType runs, which would otherwise write the new focus into the previous
  // group's m_GroupFocus. SelectGroup sets the number again after this method returns.
  m_iLastGroup = -1;
  m_iCurrent = 0;
  m_Selection.ClearFlags(kSelectionFlags);
  m_Selection.Clear();
  group.DropStale();
  // Each pass moves the best remaining unit over: highest priority first, then most weapons, then
  // the earlier place. Units with priorities 3, 5, 5 and weapons 1, 0, 2 come out as third,
  // second, first. A negative priority never wins a comparison; if nothing beats the starting
  // values, entry 0 is taken.
  while (group.iCount > 0) {
    int best = 0;
    LONG bestPriority = 0;
    int bestWeapons = Weapons(group.aIds[0].Resolve());
    for (int i = 0; i < group.iCount; ++i) {
      const SEntity* entity = group.aIds[i].Resolve();
      const LONG priority = UiUnitPriority(entity);
      const int weapons = Weapons(entity);
      if (priority > bestPriority || (priority == bestPriority && weapons > bestWeapons)) {
        best = i;
        bestPriority = priority;
        bestWeapons = weapons;
      }
    }
    SEntity* chosen = group.aIds[best].Resolve();
    // The unit leaves the group whether or not it is accepted below; this is what makes the loop
    // end.
    group.ZeroAt(best);
    group.DropStale();
    if (chosen != nullptr && IsEntitySelectable(chosen)) m_Selection.AddEntity(chosen);
  }
  // Sent before the split below, so the peers and the rings get the set-aside units too.
  SendSelection();
  // Units set aside leave the selection without the selected mark but are remembered, which is
  // what lets AddToSelection take them back later.
  m_SetAside.Clear();
  for (int i = 0; i < m_Selection.iCount; ++i) {
    SEntity* entity = m_Selection.aIds[i].Resolve();
    if (entity == nullptr) continue;
    if (IsEntitySetAside(entity)) {
      m_SetAside.AddEntity(entity);
      m_Selection.ZeroAt(i);
    } else {
      entity->dwFlags2 |= kUiFlagSelected;
    }
  }
  m_Selection.DropStale();
  // SetFocusType returns true only with a non-empty selection, so the eligibility test to its
  // right never sees an empty one. If the wanted type is missing or its unit is not eligible, the
  // next subgroup is tried.
  if (!SetFocusType(m_FocusType) || !Eligible(GetCurrent().Resolve())) NextFocusType();
  g_SoundEventHandler.OnUnitSelected(GetCurrent().Resolve());
  ui::RaiseInterfaceEvent(ui::kUiEventSelectionChanged, nullptr, 0);
}

// The set-aside units, the active super group and the last group number are left as they are.
void CUiCommander::ClearSelection() {
  m_Selection.ClearFlags(kUiFlagSelected);
  m_Selection.Clear();
  m_iCurrent = 0;
  SendSelection();
  g_SoundEventHandler.OnUnitSelected(nullptr);
  ui::RaiseInterfaceEvent(ui::kUiEventSelectionChanged, nullptr, 0);
}

void CUiCommander::AddToSelection(SEntity* entity) {
  if (entity == nullptr) return;
  // Outside a super group only a unit that was set aside earlier can come back; any other is
  // ignored.
  if (!m_SetAside.Contains(entity->Id) && m_iActiveSuperGroup == -1) return;
  m_SetAside.Remove(entity->Id);
  entity->dwFlags2 |= kUiFlagSelected;
  if (m_iActiveSuperGroup != -1) {
    // With a super group active the list is derived from its control groups, so it is rebuilt
    // instead of inserting the unit directly.
    RebuildActiveList();
    SendActiveList();
    return;
  }
  // The place is found by type precedence, without the penalty, and then by weapons. With
  // precedences 5, 3, 3 and weapons 1, 2, 0, a new unit with 3 and 1 goes to index 2. On a full
  // tie it goes before its equals.
  const LONG priority = TypePriority(entity);
  const int weapons = Weapons(entity);
  int position = 0;
  while (position < m_Selection.iCount && TypePriority(m_Selection.aIds[position].Resolve()) > priority) ++position;
  while (position < m_Selection.iCount) {
    const SEntity* other = m_Selection.aIds[position].Resolve();
    if (TypePriority(other) != priority || Weapons(other) <= weapons) break;
    ++position;
  }
  // An insertion at or before the current entry pushes that entry up by one, so the index moves
  // along and the current unit stays the same.
  if (position <= m_iCurrent && m_Selection.iCount > 0) ++m_iCurrent;
  m_Selection.InsertAt(position, entity);
}

void CUiCommander::RemoveFromSelection(const EntityId& id) {
  // An id that no longer resolves is still processed if the selection holds it; otherwise there is
  // nothing to do.
  if (SEntity* entity = id.Resolve()) {
    entity->dwFlags2 &= ~kUiFlagSelected;
  } else if (!m_Selection.Contains(id)) {
    return;
  }
  m_SetAside.DropStale();
  // The id is remembered even when the unit is not in the selection, since the check for that
  // comes afterwards.
  m_SetAside.AddId(id);
  const int index = m_Selection.IndexOf(id);
  if (index < 0) return;
  const bool wasCurrent = index == m_iCurrent;
  m_Selection.ZeroAt(index);
  m_Selection.DropStale();
  if (m_Selection.iCount == 0) {
    m_iCurrent = 0;
    return;
  }
  // An entry in front of the current one has gone, so the current unit has moved down by one.
  if (index < m_iCurrent) --m_iCurrent;
  // NextFocusType begins one past m_iCurrent, hence the step back. Removing index 2 of 4 leaves 3
  // entries and gives (2 + 3 - 1) % 3 = 1, so the search starts at 2; removing index 3 gives 2,
  // and the search wraps round to 0.
  if (wasCurrent) {
    // The search starts at the entry that followed the one removed.
    m_iCurrent = (index + m_Selection.iCount - 1) % m_Selection.iCount;
    NextFocusType();
  }
}

// An index out of range falls back to the first entry; an empty selection gives an empty id.
EntityId CUiCommander::GetCurrent() const {
  if (m_Selection.iCount == 0) return EntityId();
  if (m_iCurrent < 0 || m_iCurrent >= m_Selection.iCount) return m_Selection.aIds[0];
  return m_Selection.aIds[m_iCurrent];
}

bool CUiCommander::SetFocusType(const SEntityTypeRef& type) {
  // An empty type means "whatever comes first": entry 0 becomes current and its group type the
  // focus, without raising the event.
  if (type.IsNone() && m_Selection.iCount > 0) {
    m_iCurrent = 0;
    m_FocusType = GroupTypeOfUnit(m_Selection.aIds[0].Resolve());
    return true;
  }
  const SEntityTypeRef group = UiGroupTypeOf(SelectionResolveType(type));
  if (!group.IsNone()) {
    for (int i = 0; i < m_Selection.iCount; ++i) {
      SEntity* entity = m_Selection.aIds[i].Resolve();
      if (entity == nullptr || InterfaceData(entity) == nullptr) continue;
      if (!SameGroupType(GroupTypeOfUnit(entity), group)) continue;
      m_iCurrent = i;
      m_FocusType = type;
      // While a control group is the last one chosen, it remembers each focus found here as its
      // own.
      if (m_iLastGroup >= 0 && m_iLastGroup < kUiGroupCount) m_GroupFocus[m_iLastGroup] = type;
      ui::RaiseInterfaceEvent(ui::kUiEventCurrentChanged, entity, 0);
      return true;
    }
  }
  // On a miss only the index is reset. m_FocusType keeps its old value, so callers must look at
  // the result.
  m_iCurrent = 0;
  return false;
}

bool CUiCommander::SetFocusTypeOf(const SEntityType* type) {
  if (type == nullptr) return false;
  return SetFocusType(type->etiIndex);
}

// Moves to the next subgroup with an eligible unit. It does nothing while a super group is active,
// as m_Selection is not in use then.
void CUiCommander::NextFocusType() {
  if (m_iActiveSuperGroup != -1 || m_Selection.iCount == 0) return;
  if (m_FocusType.IsNone()) {
    m_iCurrent = 0;
    m_FocusType = GroupTypeOfUnit(m_Selection.aIds[0].Resolve());
    return;
  }
  const int count = m_Selection.iCount;
  const int start = m_iCurrent >= 0 && m_iCurrent < count ? m_iCurrent : 0;
  SEntityTypeRef compared = UiGroupTypeOf(SelectionResolveType(m_FocusType));
  // Visits each entry except the starting one once, wrapping at the end. A selection of one unit
  // therefore goes straight to the fallback below.
  for (int step = 1; step < count; ++step) {
    const int i = (start + step) % count;
    SEntity* entity = m_Selection.aIds[i].Resolve();
    if (entity == nullptr) continue;
    const SEntityTypeRef group = GroupTypeOfUnit(entity);
    if (SameGroupType(group, compared)) continue;
    if (Eligible(entity)) {
      m_iCurrent = i;
      m_FocusType = group;
      ui::RaiseInterfaceEvent(ui::kUiEventCurrentChanged, entity, 0);
      return;
    }
    // A subgroup whose unit was refused becomes the one to compare with, so the units of that type
    // directly after it are skipped as well. In the order A, B (refused), B, C the walk goes from
    // A to C.
    compared = group;
  }
  // With no other subgroup to go to, entry 0 becomes current and the focus is emptied; the next
  // call then takes its focus from entry 0.
  m_iCurrent = 0;
  m_FocusType = SEntityTypeRef{};
}

const SEntityType* CUiCommander::GetCurrentType() const {
  const SEntity* current = GetCurrent().Resolve();
  if (InterfaceData(current) == nullptr) return nullptr;
  const SEntityTypeRef group = UiGroupTypeOf(current->pType);
  // The unit's group type is first looked up by unique id, then replaced by the local player's own
  // entry at that index if there is one.
  const SEntityType* global = GetEntityTypeByUniqueId(group.dwUniqueId);
  if (global == nullptr) return nullptr;
  const SEntityType* own = GetPlayerEntityType(global->etiIndex.index, CPlayer::GetLocalPlayerId());
  return own != nullptr ? own : global;
}

// Compares each unit's own type, not its group type, with the current one. The result 0 can mean
// the first entry or no match.
int CUiCommander::IndexOfCurrentType() const {
  const SEntityType* type = GetCurrentType();
  if (type == nullptr) return 0;
  for (int i = 0; i < m_Selection.iCount; ++i) {
    const SEntity* entity = m_Selection.aIds[i].Resolve();
    if (entity != nullptr && entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId)
      return i;
  }
  return 0;
}

bool CUiCommander::IsSelected(const EntityId& id) const {
  // Selecting a super group empties m_Selection, so while one is active the answer has to come
  // from the active list.
  if (m_iActiveSuperGroup == -1) return m_Selection.Contains(id);
  return ContainsId(m_ActiveList, id);
}

bool CUiCommander::IsInAnyGroup(const SEntity* entity) const {
  if (entity == nullptr) return false;
  for (const SEntityIdGroup& group : m_Groups)
    if (group.Contains(entity->Id)) return true;
  return false;
}

bool CUiCommander::IsInAnySuperGroup(const SEntity* entity) const {
  if (entity == nullptr) return false;
  // The group numbers index m_Groups directly. The methods below that put numbers into a super
  // group check their range first.
  for (const std::vector<int>& super : m_SuperGroups)
    for (int number : super)
      if (m_Groups[number].Contains(entity->Id)) return true;
  return false;
}

const SEntityIdGroup& CUiCommander::GetGroup(int number) const {
  return number >= 0 && number < kUiGroupCount ? m_Groups[number] : kEmptyGroup;
}

const std::vector<int>& CUiCommander::GetSuperGroup(int number) const {
  return number >= 0 && number < kUiSuperGroupCount ? m_SuperGroups[number] : kNoGroups;
}

SEntityTypeRef CUiCommander::GetGroupFocus(int number) const {
  return number >= 0 && number < kUiGroupCount ? m_GroupFocus[number] : SEntityTypeRef{};
}

// ---- control groups ------------------------------------------------------------------

bool CUiCommander::MayCommandGroup(const SEntityIdGroup& group) const {
  // Only the first unit's owner is checked, and a group without one passes. SelectGroup therefore
  // tests for an empty group itself.
  const SEntity* first = group.FirstEntity();
  return first == nullptr || ui::UiRelationTo(first->Owner) != 0;
}

void CUiCommander::CreateGroup(int number) {
  if (!SelectionGameRuns() || number < 0 || number >= kUiGroupCount) return;
  if (!MayCommandGroup(m_Selection)) return;
  // Group and focus are stored together as copies, so later changes to the selection leave the
  // group as it was. With an empty selection this empties the group.
  m_GroupFocus[number] = m_FocusType;
  m_Groups[number] = m_Selection;
  m_iLastSuperGroup = -1;
  // From here on SetFocusType records focus changes in this group.
  m_iLastGroup = number;
}

void CUiCommander::SelectGroup(int number) {
  if (!SelectionGameRuns() || number < 0 || number >= kUiGroupCount) return;
  SEntityIdGroup& group = m_Groups[number];
  group.DropStale();
  if (group.iCount == 0 || !MayCommandGroup(group)) return;
  const DWORD now = GetTickCount();
  // Saved now because SetSelection resets m_iLastGroup, and the double tap test below needs the
  // old number.
  const int previous = m_iLastGroup;
  m_FocusType = m_GroupFocus[number];
  SetSelection(group);
  // The difference is unsigned and so survives the wrap of the tick counter: 0x10 - 0xFFFFFFF0 is
  // 0x20, or 32 ms. The centre is taken after SetSelection because it reads the new selection.
  if (now - m_dwGroupTick < kUiDoubleTapMs && number == previous) ui::globals::MoveViewTo(GetSelectionCentre());
  m_dwGroupTick = now;
  m_iLastGroup = number;
  m_iLastSuperGroup = -1;
}

// ---- super groups ---------------------------------------------------------------------

void CUiCommander::RebuildActiveList() {
  // Takes the marks off the old members first; units that are still in the list get them back at
  // the end.
  ClearActiveList();
  if (m_iActiveSuperGroup < 0 || m_iActiveSuperGroup >= kUiSuperGroupCount) return;
  int leader = -1;
  LONG leaderPriority = 0;
  for (int number : m_SuperGroups[m_iActiveSuperGroup]) {
    const SEntityIdGroup& group = m_Groups[number];
    for (int i = 0; i < group.iCount; ++i) {
      SEntity* entity = group.aIds[i].Resolve();
      // A unit that is in several of the control groups is listed once.
      if (entity == nullptr || SelectionIsDead(entity) || ContainsId(m_ActiveList, entity->Id)) continue;
      // The peers take no longer list.
      if (m_ActiveList.size() >= kNetActiveListMax) break;
      const LONG priority = UiUnitPriority(entity);
      if (priority > leaderPriority) {
        leader = static_cast<int>(m_ActiveList.size());
        leaderPriority = priority;
      }
      m_ActiveList.push_back(entity->Id);
    }
  }
  // The unit with the highest priority above 0 moves to the front and the others keep their order:
  // priorities 2, 5, 7 give 7, 2, 5. Leader 0 is in front already, and -1 means that no unit was
  // above 0.
  if (leader > 0) {
    // Copied, because the erase would invalidate a reference into the list.
    const EntityId id = m_ActiveList[static_cast<std::size_t>(leader)];
    m_ActiveList.erase(m_ActiveList.begin() + leader);
    m_ActiveList.insert(m_ActiveList.begin(), id);
  }
  // Marked only once the list is final, so units cut off by the length limit stay unmarked.
  for (const EntityId& id : m_ActiveList)
    if (SEntity* entity = id.GetRecord()) entity->dwFlags2 |= kSelectionFlags;
}

void CUiCommander::SelectSuperGroup(int number) {
  if (number < 0 || number >= kUiSuperGroupCount) return;
  m_iActiveSuperGroup = number;
  // Must come before the rebuild, or units that are in both the old selection and the super group
  // would lose the mark they had just been given.
  m_Selection.ClearFlags(kUiFlagSelected);
  m_Selection.Clear();
  m_iCurrent = 0;
  RebuildActiveList();
  const DWORD now = GetTickCount();
  if (now - m_dwSuperGroupTick < kUiDoubleTapMs && number == m_iLastSuperGroup)
    ui::globals::MoveViewTo(GetSelectionCentre());
  m_dwSuperGroupTick = now;
  ui::RaiseInterfaceEvent(ui::kUiEventSelectionChanged, nullptr, 0);
  SendActiveList();
  m_iLastGroup = -1;
  m_iLastSuperGroup = number;
}

void CUiCommander::ToggleGroupInSuperGroup(int number) {
  if (m_iActiveSuperGroup == -1 || number < 0 || number >= kUiGroupCount) return;
  std::vector<int>& super = m_SuperGroups[m_iActiveSuperGroup];
  // Looking the number up first keeps it from being in a super group twice.
  auto it = std::find(super.begin(), super.end(), number);
  if (it == super.end()) {
    super.push_back(number);
  } else {
    super.erase(it);
  }
  RebuildActiveList();
  ui::RaiseInterfaceEvent(ui::kUiEventSelectionChanged, nullptr, 0);
  SendActiveList();
}

void CUiCommander::AddGroupToSuperGroup(int number) {
  if (m_iActiveSuperGroup == -1 || number < 0 || number >= kUiGroupCount) return;
  std::vector<int>& super = m_SuperGroups[m_iActiveSuperGroup];
  // A group that is already a member is not added again, but the list is still rebuilt and sent.
  if (std::find(super.begin(), super.end(), number) == super.end()) super.push_back(number);
  RebuildActiveList();
  SendActiveList();
}

void CUiCommander::RemoveGroupFromSuperGroup(int number) {
  if (m_iActiveSuperGroup == -1 || number < 0 || number >= kUiGroupCount) return;
  std::vector<int>& super = m_SuperGroups[m_iActiveSuperGroup];
  auto it = std::find(super.begin(), super.end(), number);
  if (it != super.end()) super.erase(it);
  RebuildActiveList();
  SendActiveList();
}

// The control groups are not changed, so the unit returns with the next RebuildActiveList if one
// of the member groups still holds it.
void CUiCommander::RemoveFromActiveList(const EntityId& id) {
  if (m_iActiveSuperGroup == -1) return;
  for (auto it = m_ActiveList.begin(); it != m_ActiveList.end(); ++it) {
    if (it->SameEntity(id)) {
      m_ActiveList.erase(it);
      break;
    }
  }
  // Both marks go: the unit is neither shown selected nor a member.
  if (SEntity* entity = id.GetRecord()) entity->dwFlags2 &= ~kSelectionFlags;
  SendActiveList();
}

void CUiCommander::PurgeGroups() {
  // The control groups are purged first because RebuildActiveList reads them.
  for (SEntityIdGroup& group : m_Groups) PurgeGroup(group);
  const bool lost = PurgeGroup(m_Selection);
  if (m_iActiveSuperGroup != -1) {
    RebuildActiveList();
  } else if (lost) {
    // A full SetSelection restores order, current entry and focus after the loss and tells the
    // peers. Without a loss the selection is not set anew.
    SetSelection(m_Selection);
  }
}

// Finds the unit with the most neighbours and averages the positions around it, so that stragglers
// don't pull the view into empty ground. Units in a row at cells 0, 4, 8 and 100 have 2, 2, 2 and
// 0 neighbours, which puts the centre at 4.
MapPos CUiCommander::GetSelectionCentre() const {
  std::vector<const SEntity*> units;
  auto take = [&](const EntityId& id) {
    const SEntity* entity = id.Resolve();
    if (entity != nullptr && !IsEntitySetAside(entity)) units.push_back(entity);
  };
  if (m_iActiveSuperGroup != -1) {
    for (const EntityId& id : m_ActiveList) take(id);
  } else {
    for (int i = 0; i < m_Selection.iCount; ++i) take(m_Selection.aIds[i]);
  }
  MapPos result;
  if (units.empty()) return result;
  std::vector<int> neighbours(units.size(), 0);
  for (std::size_t a = 0; a < units.size(); ++a) {
    // Starting at a + 1 measures each pair once, which is why both counters go up.
    for (std::size_t b = a + 1; b < units.size(); ++b) {
      if (MapPos::CellDistance(units[a]->mpPos, units[b]->mpPos) < kCentreNeighbourCells) {
        ++neighbours[a];
        ++neighbours[b];
      }
    }
  }
  // On a tie the earlier unit stays the centre.
  std::size_t centre = 0;
  for (std::size_t i = 1; i < units.size(); ++i)
    if (neighbours[i] > neighbours[centre]) centre = i;
  const MapPos& at = units[centre]->mpPos;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  int count = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const MapPos& pos = units[i]->mpPos;
    // Only units on the centre's map with exactly as many neighbours as the centre count; the next
    // test also requires them to be near it.
    if (neighbours[i] != neighbours[centre] || !pos.eidMap.SameEntity(at.eidMap)) continue;
    if (i != centre && !(MapPos::CellDistance(pos, at) < kCentreNeighbourCells)) continue;
    x += pos.fp.x;
    y += pos.fp.y;
    z += pos.fp.z;
    ++count;
  }
  result.eidMap = at.eidMap;
  result.fp = Vec3{x / static_cast<float>(count), y / static_cast<float>(count), z / static_cast<float>(count)};
  // Needs the averaged position, so it has to follow the assignment of fp.
  result.CellFromFloatFloor();
  return result;
}

// ---- console commands -------------------------------------------------------------

bool UiGroupCommandsAllowed() {
  // Both kinds of pause block the group commands, as does a running animation.
  const DWORD flags = g_GameControl.GetFlags();
  return (flags & GAMECONTROL_FLAG_RUNNING) != 0 &&
         (flags & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) == 0 &&
         !ui::globals::IsAnimationRunning();
}

namespace {

// The group number of the argument: a decimal number, or -1 for any other
// text (which no group has).
int GroupNumber(const char* text) {
  // At most nine digits are accepted, so the value can't overflow an int: the largest is
  // 999999999. Leading zeros are allowed, and "007" gives 7.
  if (text == nullptr || *text == 0 || std::strlen(text) > 9) return -1;
  for (const char* p = text; *p != 0; ++p)
    if (*p < '0' || *p > '9') return -1;
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

// One handler is made per commander method, chosen at compile time. Text that is not a number
// arrives there as -1, which the methods' own range checks turn away.
template <void (CUiCommander::*Operation)(int)>
DWORD GroupCommand(int argc, const char** argv, void*) {
  if (!UiGroupCommandsAllowed()) return 1;
  if (argc < 2) {
    if (g_pConsole != nullptr) g_pConsole->Print("Not enough parameter given. Please specify the group id.");
    return 1;
  }
  (g_UiCommander.*Operation)(GroupNumber(argv[1]));
  return 1;
}

}  // namespace

void UiRegisterGroupCommandHandlers() {
  if (g_pConsole == nullptr) return;
  g_pConsole->RegisterCommand("g_CreateGroup", &GroupCommand<&CUiCommander::CreateGroup>, nullptr, 0, nullptr);
  g_pConsole->RegisterCommand("g_SetActiveGroup", &GroupCommand<&CUiCommander::SelectGroup>, nullptr, 0, nullptr);
  g_pConsole->RegisterCommand("ui_SelectSuperGroup", &GroupCommand<&CUiCommander::SelectSuperGroup>, nullptr, 0,
                              nullptr);
}
