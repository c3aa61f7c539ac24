// The staging room's settings panel: what the host changes travels to the
// room as game keys. Each control then shows the settings again, read after
// the send: the host's own room stores the value at once.
#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "gui/controls/GuiCheckBox.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiScrollBar.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"

namespace {

// Gives -1 for a null box or for no selected item, which the handlers' >= 0 test then keeps from
// being sent.
int Selected(const CGuiComboBox* box) {
  const CGuiItem* item = box != nullptr ? box->GetSelectedItem() : nullptr;
  return item != nullptr ? static_cast<int>(item->GetUserData()) : -1;
}

void Reselect(CGuiComboBox* box, int value) {
  if (box != nullptr) box->SelectByData(static_cast<DWORD>(value));
}

// A change between 2 and 3 therefore leaves the observers where they are; going from 2 or 3 to
// another mode moves them to teams.
bool HasObservers(int mode) { return mode == 2 || mode == 3; }

}  // namespace

// Null while the panel has no screen. The handlers then send nothing, but still set their control
// back to the stored value.
CStagingRoomMgr* CStagingRoomSettingsPanel::Mgr() const {
  return m_pScreen != nullptr ? m_pScreen->GetMgr() : nullptr;
}

INT CStagingRoomSettingsPanel::OnGameTypeChanged(CGuiComboBox* box, const char*) {
  CStagingRoomMgr* mgr = Mgr();
  const int type = Selected(box);
  const int current = Settings().GetType();
  // -1 from Selected and a repeat of the stored type both end here without a send.
  if (mgr != nullptr && type >= 0 && type != current) {
    const char* key = CGameSettings::GetGameTypeKey(type);
    // The name travels ahead of the type. A type without a key sends an empty name, since a null
    // must not reach "%s".
    mgr->SendGameKey(RoomKeys::kGameTypeName, "%s", key != nullptr ? key : "");
    mgr->SendGameKey(RoomKeys::kGameType, "%d", type);
  }
  Reselect(box, Settings().GetType());
  return 0;
}

INT CStagingRoomSettingsPanel::OnNumTeamsChanged(CGuiComboBox* box, const char*) {
  CStagingRoomMgr* mgr = Mgr();
  const int teams = Selected(box);
  const int current = Settings().GetNumTeams();
  if (mgr != nullptr && teams >= 0 && teams != current) mgr->SendGameKey(RoomKeys::kNumTeams, "%d", teams);
  Reselect(box, Settings().GetNumTeams());
  return 0;
}

INT CStagingRoomSettingsPanel::OnSpeedChanged(CGuiScrollBar* bar, DWORD value) {
  CStagingRoomMgr* mgr = Mgr();
  const int current = Settings().GetSpeed();
  // The value comes as an argument, so a null bar doesn't stop the send; it just leaves no control
  // to set back.
  if (mgr != nullptr && static_cast<int>(value) != current)
    mgr->SendGameKey(RoomKeys::kSpeed, "%d", static_cast<int>(value));
  if (bar != nullptr) bar->SetValue(static_cast<DWORD>(Settings().GetSpeed()), false);
  return 0;
}

INT CStagingRoomSettingsPanel::OnObserversChanged(CGuiComboBox* box, const char*) {
  CStagingRoomMgr* mgr = Mgr();
  const int mode = Selected(box);
  const int current = Settings().GetObservers();
  if (mgr != nullptr && mode >= 0 && mode != current) {
    // Without observers, every observer first goes back to a team.
    if (HasObservers(current) && !HasObservers(mode)) {
      const bool teamMelee = XxxCorrectGameType(Settings().GetType()) == 2;
      // m_pScreen can't be null here: Mgr() got the manager through it.
      const int first = m_pScreen->GetFirstSlot();
      for (int s = first; s <= m_pScreen->GetLastSlot(); ++s) {
        CPlayer* p = mgr->Player(s);
        if (p == nullptr || !p->IsValid() || p->GetTeam() != kTeamObservers) continue;
        // For corrected type 2 the team follows from the slot. Otherwise the distance from the
        // first slot is the team, so no two players share one: with first slot 0, slot 2 gets team
        // 2.
        mgr->SendPlayerKey(p, RoomKeys::kTeam, "%d", teamMelee ? CPlayer::TeamOfSlot(s) : s - first);
      }
    }
    // Sent after the loop, so the room doesn't get a mode without observers while a player still
    // sits on kTeamObservers.
    mgr->SendGameKey(RoomKeys::kObservers, "%d", mode);
  }
  Reselect(box, Settings().GetObservers());
  return 0;
}

INT CStagingRoomSettingsPanel::OnVisibilityChanged(CGuiComboBox* box, const char*) {
  CStagingRoomMgr* mgr = Mgr();
  const int mode = Selected(box);
  const int current = Settings().GetVisibility();
  if (mgr != nullptr && mode >= 0 && mode != current) mgr->SendGameKey(RoomKeys::kVisibility, "%d", mode);
  Reselect(box, Settings().GetVisibility());
  return 0;
}

INT CStagingRoomSettingsPanel::OnFullSharedUnitControlChanged(CGuiCheckBox* box) {
  CStagingRoomMgr* mgr = Mgr();
  const bool current = Settings().IsFullSharedUnitControl();
  if (box == nullptr) return 0;
  if (mgr != nullptr && box->IsChecked() != current)
    mgr->SendGameKey(RoomKeys::kSharedUnitControl, "%d", box->IsChecked() ? 1 : 0);
  box->SetChecked(Settings().IsFullSharedUnitControl());
  return 0;
}

INT CStagingRoomSettingsPanel::OnLockTeamsChanged(CGuiCheckBox* box) {
  CStagingRoomMgr* mgr = Mgr();
  // Corrected type 2 shows the lock as set whatever the stored flag says. Unticking the box there
  // sends 0, and the last SetChecked ticks it again because the type still forces it.
  const bool shown = XxxCorrectGameType(Settings().GetType()) == 2 || Settings().IsLockTeams();
  if (box == nullptr) return 0;
  if (mgr != nullptr && box->IsChecked() != shown) mgr->SendGameKey(RoomKeys::kLockTeams, "%d", box->IsChecked() ? 1 : 0);
  box->SetChecked(XxxCorrectGameType(Settings().GetType()) == 2 || Settings().IsLockTeams());
  return 0;
}
