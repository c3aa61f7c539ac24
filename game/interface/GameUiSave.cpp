// The interface's state in a saved game ("UserInterface.bin"): the quests
// with their objectives, the message list's text, the shown map and the
// camera, the animations already played and, for the saving machine's
// local player, the selection with its control and super groups. The byte
// layout is the entry's (game/gamefiles/UserInterfaceEntry.h); here the
// live state goes into it and comes back out of it.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/objects/XxxMemStream.h"
#include "game/gamefiles/UserInterfaceEntry.h"
#include "game/interface/IngameAnimation.h"
#include "game/interface/GameUi.h"
#include "game/interface/HudNotices.h"
#include "game/interface/MapView.h"
#include "game/interface/QuestControl.h"
#include "game/dialogs/QuestWindow.h"
#include "game/interface/UiCommander.h"
#include "game/players/Player.h"
#include "gui/GuiObject.h"
#include "world/entities/WorldAccess.h"
#include "world/map/Map.h"

namespace {

// An entity that no longer exists is kept as an empty id.
SUiEntryId SavedIdOf(const EntityId& id) {
  const EntityId kept = id.IsValid() ? id : EntityId();
  SUiEntryId saved;
  saved.ucKind = static_cast<BYTE>(kept.kind);
  saved.wSlot = kept.wId;
  saved.dwUnique = kept.uqId;
  return saved;
}

// A stored id as the loaded world numbers its entities.
EntityId LoadedIdOf(const SUiEntryId& saved) {
  EntityId id;
  // The kind was stored as an unsigned byte; going back through a signed one keeps negative kinds,
  // so -1 is stored as 255 and read as -1.
  id.kind = static_cast<signed char>(saved.ucKind);
  id.wId = saved.wSlot;
  id.uqId = saved.dwUnique;
  IWorldAccess* access = GetWorldAccess();
  // Slot 0 marks an empty id, which has no entity in the loaded world to be mapped to.
  if (id.wId != 0 && access != nullptr) access->RemapLoadedId(&id);
  return id;
}

// Copies the whole array and not just the first iCount ids, so the positions in the group stay as
// they are. An id whose entity is gone becomes empty in its place, and iCount is not lowered for
// it.
SUiEntryGroup SavedGroupOf(const SEntityIdGroup& group) {
  SUiEntryGroup saved;
  saved.iCount = group.iCount;
  for (int i = 0; i < kUiEntryGroupSize; ++i) saved.aIds[i] = SavedIdOf(group.aIds[i]);
  return saved;
}

SEntityIdGroup LoadedGroupOf(const SUiEntryGroup& saved) {
  SEntityIdGroup group;
  group.iCount = saved.iCount;
  for (int i = 0; i < kUiEntryGroupSize; ++i) group.aIds[i] = LoadedIdOf(saved.aIds[i]);
  return group;
}

// The lines become one text with a line feed between them: "a", "", "b" gives "a\n\nb", which
// SplitLines turns back into the same three lines.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text.push_back('\n');
    text += line;
  }
  return text;
}

// An empty text gives no line at all, not one empty line, so an empty log comes back empty. A line
// feed at the very end gives a last empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// Searches the chain of maps in the shown map's scenario. Without a shown map there is no scenario
// to search, and an id that the chain lacks gives null.
CMap* FindChainMap(CMap* shown, DWORD id) {
  if (shown == nullptr || shown->m_pScenario == nullptr) return nullptr;
  for (CMap* map = shown->m_pScenario->pFirstMap; map != nullptr; map = map->m_pNextMap)
    if (map->m_dwMapId == id) return map;
  return nullptr;
}

}  // namespace

// ---- the commander's part --------------------------------------------------------

void CUiCommander::SaveState(SUiEntryCommander& state) const {
  state.iCurrent = m_iCurrent;
  state.selection = SavedGroupOf(m_Selection);
  state.setAside = SavedGroupOf(m_SetAside);
  state.activeList.clear();
  for (const EntityId& id : m_ActiveList) state.activeList.push_back(SavedIdOf(id));
  for (int i = 0; i < kUiGroupCount; ++i) state.groups[i] = SavedGroupOf(m_Groups[i]);
  for (int i = 0; i < kUiSuperGroupCount; ++i)
    state.superGroups[i].assign(m_SuperGroups[i].begin(), m_SuperGroups[i].end());
  state.iActiveSuperGroup = m_iActiveSuperGroup;
  // The flag repeats what the index says, with -1 meaning no active super group. RestoreState goes
  // by the flag when it chooses between a super group and a plain selection.
  state.ucSuperGroupActive = m_iActiveSuperGroup != -1 ? 1 : 0;
}

void CUiCommander::RestoreState(const SUiEntryCommander& state) {
  m_iCurrent = state.iCurrent;
  m_Selection = LoadedGroupOf(state.selection);
  m_SetAside = LoadedGroupOf(state.setAside);
  // The stored ids are added to what the active list already holds. An entity that is already
  // there is not added a second time, so two stored ids that map to the same entity leave one
  // entry.
  for (const SUiEntryId& saved : state.activeList) {
    const EntityId id = LoadedIdOf(saved);
    bool held = false;
    for (const EntityId& other : m_ActiveList) held = held || other.SameEntity(id);
    if (!held) m_ActiveList.push_back(id);
  }
  for (int i = 0; i < kUiGroupCount; ++i) m_Groups[i] = LoadedGroupOf(state.groups[i]);
  for (int i = 0; i < kUiSuperGroupCount; ++i)
    m_SuperGroups[i].assign(state.superGroups[i].begin(), state.superGroups[i].end());
  // The groups and super groups are filled before this point, because the selection calls that
  // follow are made on the restored state.
  m_iActiveSuperGroup = state.iActiveSuperGroup;
  // Both tell the peers what the player has selected.
  if (state.ucSuperGroupActive == 1) {
    SelectSuperGroup(state.iActiveSuperGroup);
  } else {
    SetSelection(m_Selection);
  }
}

// ---- the interface ---------------------------------------------------------------

void QuestControl::AppendRestored(Quest quest) {
  // The messages are posted from the quest while it is still whole; moving it into the list comes
  // last because it empties the local copy.
  Post(kQuestCreated, quest.key, quest.description, quest.state, quest.title, quest.number);
  for (const Objective& objective : quest.objectives)
    Post(kObjectiveAdded, objective.key, objective.text, objective.state, "", 0);
  m_Quests.push_back(std::move(quest));
}

// Serves both directions: a saving stream gets the live state as one block of bytes, any other
// stream is read back into it. The result is 0 on success or the reader's error code.
DWORD GameUI::Serialize(CXxxMemStream& stream) {
  ui::SetInterfaceRestoring(true);
  // The destructor clears the restoring flag on each way out, including the return after saving
  // and the one after a failed read.
  struct SRestoring {
    ~SRestoring() { ui::SetInterfaceRestoring(false); }
  } restoring;
  CMapView* view = g_pMapView;
  QuestControl* quests = GetQuestControl();

  if (stream.IsSaving()) {
    SUiEntry entry;
    if (quests != nullptr) {
      for (const QuestControl::Quest& quest : quests->GetQuests()) {
        SUiEntryQuest saved{quest.key, quest.title, quest.description, quest.state, quest.number, {}};
        for (const QuestControl::Objective& objective : quest.objectives)
          saved.objectives.push_back({objective.key, objective.text, objective.state});
        entry.quests.push_back(std::move(saved));
      }
    }
    entry.strMessages = JoinLines(m_ChatLog);
    if (view != nullptr) {
      // With no shown map the entry keeps its initial map id.
      if (view->GetShownMap() != nullptr) entry.iMapId = static_cast<LONG>(view->GetShownMap()->m_dwMapId);
      if (CDynCamera* camera = view->GetCamera()) {
        // Brings the camera up to date first, so that the target point stored is the current one.
        camera->Update();
        entry.fCameraX = camera->m_vTarget.x;
        entry.fCameraZ = camera->m_vTarget.z;
      }
    }
    entry.animations = GetPlayedAnimations();
    entry.ucPlayerId = CPlayer::GetLocalPlayerId();
    entry.bHasCommander = true;
    g_UiCommander.SaveState(entry.commander);
    const std::vector<BYTE> bytes = XxxWriteUiEntry(entry);
    stream.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
    return 0;
  }

  SUiEntry entry;
  // Takes all bytes that remain in the stream as this entry. An empty stream hands the reader a
  // null pointer with size 0, and the reader decides on the result.
  const DWORD size = stream.GetRemaining();
  const BYTE* data = size > 0 ? stream.ReadPointer(size) : nullptr;
  const DWORD read = XxxReadUiEntry(data, size, CPlayer::GetLocalPlayerId(), entry);
  // Nothing in the quests, log, view or commander has been touched yet, so a failed read leaves
  // the running interface as it was.
  if (read != 0) return read;

  if (quests != nullptr) {
    for (const SUiEntryQuest& saved : entry.quests) {
      QuestControl::Quest quest;
      quest.key = saved.strKey;
      quest.title = saved.strTitle;
      quest.description = saved.strDescription;
      quest.state = saved.iState;
      quest.number = saved.iType;
      for (const SUiEntryObjective& objective : saved.objectives)
        quest.objectives.push_back({objective.strKey, objective.strText, objective.iState});
      quests->AppendRestored(std::move(quest));
    }
    // The quest window takes the restored quests now; their messages are
    // spent while the notices are quiet, so no quest is announced again.
    UpdateQuestNotices();
    if (auto* window = dynamic_cast<CQuestWindow*>(m_Hud.pQuestWindow)) window->Refresh();
  }
  m_ChatLog.clear();
  // The old log is emptied first, and the lines then pass through AddChatLogLine like new ones.
  for (const std::string& line : SplitLines(entry.strMessages)) AddChatLogLine(line.c_str());
  if (view != nullptr) {
    // The map is set before the camera, because the stored ground position belongs to that map. An
    // id not found in the chain leaves the shown map in place.
    if (CMap* map = FindChainMap(view->GetShownMap(), static_cast<DWORD>(entry.iMapId))) view->SetMap(map, true, true);
    if (view->GetCamera() != nullptr) {
      // Works on a copy of the current camera, so that only the ground position changes and the
      // rest of its state is carried over.
      CDynCamera camera(*view->GetCamera());
      camera.SetGroundPosition(entry.fCameraX, entry.fCameraZ);
      view->SetCameraState(camera);
    }
  }
  // The stored animations are merged with those already played in this run, so loading does not
  // forget the latter.
  std::vector<std::string> played = GetPlayedAnimations();
  XxxMergePlayedAnimations(played, entry.animations);
  IngameAnimationPlayer().SetPlayed(std::move(played));
  if (entry.bHasCommander) {
    g_UiCommander.RestoreState(entry.commander);
    // The command card follows the selection, which RestoreState has just replaced.
    UpdateSelectionCommands();
    CGuiObject* bar = m_Hud.pBottomBar;
    CGuiObject* parent = bar != nullptr ? bar->GetParent() : nullptr;
    if (parent != nullptr) {
      parent->BringChildToTop(bar);
      // The windows the HUD stands over the bar (the portrait among them)
      // stay over it, in the order they were built.
      for (CGuiObject* over : {m_Hud.pMinimap2, m_Hud.pUnitPortrait, m_Hud.pSuperWeapon})
        if (over != nullptr && over->GetParent() == parent) parent->BringChildToTop(over);
    }
  }
  return 0;
}
