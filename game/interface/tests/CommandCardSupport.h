// What the command card's tests share: the sample skirmish with the
// interface made by the session (player 0 local, the messages caught), the
// command and "Spec" buttons made by the test where the HUD has none, a map
// view side and sounds that record, and the type changes that give the
// sample types icon texts and command positions (each child's own copy).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/GameUi.h"
#include "game/interface/GameUiCommandCard.h"
#include "game/interface/tests/UiCommanderTestSupport.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "gui/controls/GuiButton.h"
#include "ui/UiTextTable.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"

namespace card_test {

using namespace uicmd_test;

// A button that counts how often it was hidden while shown.
class CCountingButton : public CGuiButton {
 public:
  using CGuiButton::CGuiButton;
  void SetVisible(bool visible) override {
    if (IsVisible() && !visible) ++hides;
    CGuiButton::SetVisible(visible);
  }
  int hides = 0;
};

struct SSpecClick {
  INT Clicked(CGuiButton* button) {
    if (g_pGameUi != nullptr) g_pGameUi->OnSpecButton(button);
    return 1;
  }
};
inline SSpecClick g_SpecClick;
inline CGuiButtonEventSink g_SpecSink(&g_SpecClick, &SSpecClick::Clicked);

class CViewRecorder : public IUiCommandView {
 public:
  void BeginPlacement(const SEntityType* type) override { Begin("Placement", type); }
  void BeginWallPlacement(const SEntityType* type) override {
    Begin("Wall", type);
    wall = true;
  }
  void BeginPairedPlacement(const SEntityType* type) override {
    calls.emplace_back("Paired");
    paired = type;
  }
  void BeginSpellTargeting(CWeapon*) override { calls.emplace_back("Spell"); }
  const SEntityType* GetPlacementType() override { return placing; }
  bool IsPlacementValid() override { return valid; }
  bool HasWallBuilder() override { return wall; }
  const SEntityType* GetPairedType() override { return paired; }
  Complexid GetPairedSite() override { return site; }
  void SetPairedSite(const Complexid& s) override { site = s; }
  LONG GetPlacementModelIndex() override { return 0; }
  void SetMinimapPickMode(bool on) override { pick = on; }

  void Begin(const char* what, const SEntityType* type) {
    calls.emplace_back(what);
    placing = type;
  }
  std::vector<std::string> calls;
  const SEntityType* placing = nullptr;
  const SEntityType* paired = nullptr;
  Complexid site;
  bool valid = true;
  bool wall = false;
  bool pick = false;
};

class CSoundRecorder : public IUiCommandSounds {
 public:
  void PlayResourceLacking(int resource) override { played.push_back("lacking " + std::to_string(resource)); }
  void PlayFoodLacking(const SEntity*) override { played.emplace_back("food"); }
  void PlayPlacementFailed() override { played.emplace_back("placement"); }
  std::vector<std::string> played;
};

inline CViewRecorder g_View;
inline CSoundRecorder g_Sounds;

inline const char* const kCommandNames[] = {"Attack", "ATG",     "Garrison", "Rally", "DropTo", "UnGarrison", "HoldPos",
                                            "Stop",   "Cancel",  "REP",      "PAT",   "B2W",    "GAR"};

// Counting buttons in every command slot of the card, so that a test sees
// each hide (the HUD's own buttons stay in its bars, out of the card's
// reach; a counting button joins the bar of the one it stands for, which
// deletes it with the HUD), and the "Spec" buttons where the HUD has none.
inline void MakeButtons(GameUI& ui) {
  SGameUiHud& hud = ui.Hud();
  for (int i = 0; i < SGameUiHud::kCommandButtons; ++i) {
    const char* name = GameUiCommandButtonName(i);
    if (name == nullptr) continue;
    auto* button = new CCountingButton(name, SRect{0, 0, 54, 55});
    if (CGuiButton* own = hud.apCommandButtons[i]; own != nullptr && own->GetParent() != nullptr)
      own->GetParent()->AddChild(button);
    hud.apCommandButtons[i] = button;
  }
  for (int i = 0; i < SGameUiHud::kSpecButtons; ++i) {
    if (hud.apSpecButtons[i] != nullptr) continue;
    const std::string name = "Spec" + std::to_string(i + 1);
    auto* button = new CCountingButton(name.c_str(), SRect{0, 0, 54, 55});
    button->SetPropertyByName("Text", "");
    button->m_Clicked.Add(&g_SpecSink);
    hud.apSpecButtons[i] = button;
  }
}

inline void SetGold(BYTE player, float amount) {
  CPlayerResources::SetResource(g_aPlayerRecords[player], 0, amount);
}
// Plenty of every resource.
inline void MakeRich(BYTE player) {
  for (int i = 0; i < 4; ++i) CPlayerResources::SetResource(g_aPlayerRecords[player], i, 100000.0f);
}

// The skirmish with the interface, player 0 local, the buttons, the
// recording view and sounds.
inline bool StartCardGame() {
  ui::InstallGameControlCalls();
  if (!StartCommanderGame() || g_pGameUi == nullptr) return false;
  MakeButtons(*g_pGameUi);
  g_View = CViewRecorder();
  g_Sounds.played.clear();
  g_pGameUi->SetCommandView(&g_View);
  g_pGameUi->SetCommandSounds(&g_Sounds);
  MakeRich(0);
  return true;
}

inline CGuiButton* Command(const char* name) {
  for (CGuiButton* b : g_pGameUi->Hud().apCommandButtons)
    if (b != nullptr && std::strcmp(b->GetName().GetText(), name) == 0) return b;
  return nullptr;
}
inline CGuiButton* Spec(int n) { return g_pGameUi->Hud().apSpecButtons[n - 1]; }

// The visible command buttons, in the order of kCommandNames.
inline std::string VisibleCommands() {
  std::string out;
  for (const char* name : kCommandNames) {
    CGuiButton* b = Command(name);
    if (b != nullptr && b->IsVisible()) out += std::string(out.empty() ? "" : " ") + name;
  }
  return out;
}
// The visible "Spec" buttons by number.
inline std::string VisibleSpecs() {
  std::string out;
  for (int n = 1; n <= SGameUiHud::kSpecButtons; ++n)
    if (Spec(n)->IsVisible()) out += std::string(out.empty() ? "" : " ") + std::to_string(n);
  return out;
}

// Whether the visible "Spec" buttons are those; says which are when not.
inline bool SpecsAre(const std::string& expected) {
  const std::string shown = VisibleSpecs();
  if (shown != expected) std::fprintf(stderr, "visible Spec buttons: \"%s\"\n", shown.c_str());
  return shown == expected;
}

inline void Select(std::initializer_list<WORD> slots) {
  g_UiCommander.SetSelection(Group(slots));
  g_Sent.clear();
}

inline SEntityType* MutableType(const SEntityType* type) { return const_cast<SEntityType*>(type); }
inline SEntityType* TypeNamed(const char* name) {
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType* type = GetPlayerEntityType(i, 0);
    if (type != nullptr && std::strcmp(type->szName.GetText(), name) == 0) return type;
  }
  return nullptr;
}

// A texture index of the game data with a name: the peasant's icon.
inline LONG IconIndex() { return TypeNamed("Peasant")->SelectShell->iIcon; }

inline std::string Status() {
  CClientMessagesWindow* messages = g_pGameUi->GetClientMessages();
  return messages != nullptr ? messages->GetStatusText() : std::string();
}
inline std::string TextOf(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text.GetText() != nullptr ? text.GetText() : "";
}

// The records of a kind that were sent.
inline std::vector<std::vector<BYTE>> SentOf(BYTE kind) {
  std::vector<std::vector<BYTE>> out;
  for (const SSent& s : g_Sent)
    if (!s.record.empty() && s.record[0] == kind) out.push_back(s.record);
  return out;
}

template <class T>
inline T Decoded(const std::vector<BYTE>& record) {
  T message;
  NetDecode(record.data(), static_cast<DWORD>(record.size()), message);
  return message;
}


inline MapPos CellNear(WORD slot, SHORT dx, SHORT dy) {
  MapPos pos;
  const SEntity* e = Unit(slot);
  pos.FromCell(e->mpPos.eidMap, static_cast<SHORT>(e->mpPos.sp.x + dx), static_cast<SHORT>(e->mpPos.sp.y + dy));
  pos.FloatFromCell();
  return pos;
}

inline void SetConsole(const char* name, const char* value) {
  const int index = g_pConsole->FindVariable(name);
  if (index > 0) g_pConsole->SetVariableText(index, value);
}

}  // namespace card_test
