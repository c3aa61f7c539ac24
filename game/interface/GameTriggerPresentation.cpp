/*
 * Carries out what scenario triggers ask to be shown or heard: notices, flashing controls,
 * portraits, sounds, animations and quests. The constructor installs the object as the current
 * trigger presentation and the destructor puts the earlier one back. StartGameTriggerPresentation
 * builds the single instance for a scenario and EndGameTriggerPresentation clears it away. Much of
 * the work also runs without a GUI: records are kept in the object or on the notice board, and
 * windows are used only when they exist. Think has to be called regularly, since it removes
 * flashing frames that ended and moves the notice board on.
 */
#include "game/interface/GameTriggerPresentation.h"

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "game/dialogs/QuestWindow.h"
#include "game/interface/GameTriggerView.h"
#include "game/interface/GameUi.h"
#include "game/interface/TriggerTextWindows.h"
#include "game/interface/HudNoticeBoard.h"
#include "game/interface/IngameAnimation.h"
#include "game/interface/UiGlobals.h"
#include "game/session/GameControl.h"
#include "platform/win32/Win32Time.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/GameServer.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiObject.h"
#include "sound/SoundInterface.h"
#include "triggers/ScenarioTriggers.h"
#include "ui/UiTextTable.h"

namespace {

std::unique_ptr<GameTriggerPresentation> g_pPresentation;

// The table belongs to no single presentation, so its entries outlive a restart until
// ClearAnimationFrames empties it.
std::map<std::string, DWORD>& AnimationFrames() {
  static std::map<std::string, DWORD> frames;
  return frames;
}

// The frames of an animation's first take as its object file in the game
// data holds them (the file the interface's player loads, found as the
// interface finds it), read without a graphics device: 0 when the file is
// missing or damaged, 1 for an object without takes (its rest pose).
DWORD DataAnimationFrames(const char* name) {
  const std::string file = IngameAnimationBaseName(name);
  if (file.empty()) return 0;
  SResourceData* item = g_GameData.m_GuiSource.Open(file.c_str());
  if (item == nullptr) return 0;
  CW3ModelData model;
  CW3AnimSet takes;
  // An empty item counts as badly formatted without being read. The model is filled only because
  // the reader needs a place for it; the takes alone are used.
  const DWORD read = item->size > 0 ? W3ReadGobj(item->data, static_cast<UINT>(item->size), &model, &takes)
                                    : static_cast<DWORD>(XXX_E_BADFORMAT);
  // The release stands after the read, which uses the item's data, and before the error test, so a
  // damaged file is released as well.
  item->Release();
  if (XxxFailed(read)) return 0;
  if (takes.m_Animations.empty()) return 1;
  const LONG frames = takes.m_Animations[0].iFrameCount;
  return frames > 0 ? static_cast<DWORD>(frames) : 0u;
}

std::string AnimationKey(const char* text) {
  std::string out = text != nullptr ? text : "";
  // Upper case on both storing and looking up makes names match whatever their case. The cast to
  // unsigned char is needed because std::toupper is undefined for negative values.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void SoundAnimationMode(bool on) { se::g_Interface.SetIngameAnimationMode(on); }

CGuiDesktop* ActiveDesktop() { return g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr; }

void DeleteFlasher(CObjectFlasherWindow* flasher) {
  // The flasher leaves its parent before it is deleted, or the parent would keep a pointer to
  // freed memory.
  if (CGuiObject* parent = flasher->GetParent()) parent->RemoveChild(flasher);
  delete flasher;
}

// At most this many signals are kept for the minimap.
constexpr std::size_t kMaxSignals = 64;

}  // namespace

DWORD TriggerPresentationNow() {
  // A negative game time answers 0; cast directly, -1 would become 4294967295 and end every timed
  // notice at once.
  return g_pGameServer != nullptr && g_pGameServer->m_iGameTime > 0 ? static_cast<DWORD>(g_pGameServer->m_iGameTime)
                                                                     : 0u;
}

GameTriggerPresentation::GameTriggerPresentation() { m_pPrevious = InstallTriggerPresentation(this); }

GameTriggerPresentation::~GameTriggerPresentation() {
  // GetFlashers answers a separate list, so deleting flashers does not disturb the loop while the
  // desktop's children change.
  for (CObjectFlasherWindow* flasher : GetFlashers()) DeleteFlasher(flasher);
  // If another presentation was installed later, it stays in place.
  if (GetTriggerPresentation() == this) InstallTriggerPresentation(m_pPrevious);
}

// Answers -1 for a slot without a text window; such a notice is kept on the board only.
int TriggerTextKindOfNotice(int slot) {
  switch (slot) {
    case kNoticeSlotAnimation: return TRIGGERTEXT_NARRATOR;
    case kNoticeSlotHint: return TRIGGERTEXT_QUESTINFO;
    case kNoticeSlotCountdown: return TRIGGERTEXT_COUNTDOWN;
    case kNoticeSlotCounter: return TRIGGERTEXT_COUNTER;
    case kNoticeSlotText: return TRIGGERTEXT_TEXT;
    case kNoticeSlotNotice: return TRIGGERTEXT_MESSAGE;
    default: return -1;
  }
}

void GameTriggerPresentation::ShowNotice(int slot, const std::string& text, DWORD durationMs, DWORD fadeMs) {
  // The board takes the notice first and in every case, so it is recorded even when there is no
  // GUI to show it.
  HudNoticeBoard::Get().Show(slot, text, durationMs, fadeMs, TriggerPresentationNow());
  // On the screen the notices are the trigger text windows.
  const int kind = TriggerTextKindOfNotice(slot);
  if (kind >= 0 && g_pGui != nullptr) GetTriggerTextWindows()->Show(kind, text.c_str(), durationMs, fadeMs);
}

void GameTriggerPresentation::ClearNotice(int slot) {
  HudNoticeBoard::Get().Clear(slot);
  const int kind = TriggerTextKindOfNotice(slot);
  if (CTriggerTextWindows* windows = FindTriggerTextWindows(); windows != nullptr && kind >= 0)
    windows->SetWindowVisible(kind, false);
}

std::string GameTriggerPresentation::GetUiText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  // The returned string is a copy, so it stays valid after the local text is gone.
  return static_cast<const char*>(text);
}

void GameTriggerPresentation::FlashControl(const char* name, DWORD lifetimeMs) {
  // Frames that ended go before a new one comes.
  Think();
  CGuiDesktop* desktop = ActiveDesktop();
  CGuiObject* control = desktop != nullptr ? desktop->FindChild(name, true) : nullptr;
  if (control == nullptr) return;
  // The frame counts its lifetime on the game time through the function passed here. No list of
  // frames is kept in this class: GetFlashers finds them again among the desktop's children.
  auto* flasher = new CObjectFlasherWindow(control, lifetimeMs, &TriggerPresentationNow);
  desktop->AddChild(flasher);
  desktop->BringChildToTop(flasher);
}

void GameTriggerPresentation::PostMinimapSignal(LONG kind, float x, float y, LONG map) {
  // With 64 signals held, the next one pushes out the oldest, so the order stays from old to new.
  if (m_Signals.size() >= kMaxSignals) m_Signals.erase(m_Signals.begin());
  m_Signals.push_back(MinimapSignal{kind, x, y, map});
}

void GameTriggerPresentation::RefreshUnitPortrait(WORD typeIndex, DWORD durationMs) {
  // One record serves both portrait windows, so each call replaces what the other stored. The -1
  // means that no animation has been asked for yet.
  m_Portrait = Portrait{"UnitPortrait", 4, typeIndex, durationMs, false, -1};
  ShowTriggerPortrait(4, typeIndex, durationMs);
}

void GameTriggerPresentation::OpenIngamePortrait(int kind, WORD typeIndex, DWORD durationMs, bool idle) {
  // The window of the same name closes before the new one opens.
  m_Portrait = Portrait{"IngameUnitPortrait0", kind, typeIndex, durationMs, idle, -1};
  ShowTriggerPortrait(kind, typeIndex, durationMs);
}

void GameTriggerPresentation::AnimateIngamePortrait(LONG animation) {
  // The record changes only while it describes this window, but the talk call below is made either
  // way, with a negative animation passed as 0.
  if (m_Portrait.window == "IngameUnitPortrait0") m_Portrait.animation = animation;
  TalkOnTriggerPortrait(animation > 0 ? static_cast<DWORD>(animation) : 0u);
}

void GameTriggerPresentation::PlaySound(LONG sound, LONG offsetMs) { se::g_Interface.PlaySound(sound, offsetMs); }

void GameTriggerPresentation::PlaySound3D(LONG sound, float x, float y, float z) {
  se::g_Interface.PlaySound3D(sound, x, y, z);
}

void GameTriggerPresentation::PlaySoundAtUnit(LONG sound, const EntityId& unit) {
  se::g_Interface.PlaySoundAtUnit(sound, unit.wId, unit.uqId);
}

void GameTriggerPresentation::AttachSound(LONG sound, const EntityId& unit) {
  se::g_Interface.AttachSound(sound, unit.wId, unit.uqId);
}

void GameTriggerPresentation::MoveSound(LONG sound, float x, float y, float z) {
  se::g_Interface.MoveSound(sound, x, y, z);
}

void GameTriggerPresentation::StopSound(LONG sound, DWORD fadeMs) { se::g_Interface.StopSound(sound, fadeMs); }

void GameTriggerPresentation::SetSoundVolume(LONG sound, float factor) { se::g_Interface.SetSoundVolume(sound, factor); }

void GameTriggerPresentation::SetChannelVolume(LONG channel, float volume) {
  se::g_Interface.SetGroupVolume(channel, volume, 0);
}

void GameTriggerPresentation::SetSoundAnimationMode(bool on) { se::g_Interface.SetIngameAnimationMode(on); }

void GameTriggerPresentation::PlayIngameAnimation(const char* name, bool) {
  if (g_pGameUi != nullptr) {
    // The interface's animation player plays it (in the movie preview with
    // the preview's name prefix) and adds its length once it has loaded.
    IngameAnimationPlayer().PlayIngameAnimation(name != nullptr ? name : "", false);
  } else {
    // Without an interface only the length counts: the frames a test set
    // for the name, else those of the animation's file in the game data.
    const DWORD frames = GetAnimationFrames(name);
    // Frames become milliseconds at 30 per second with the fraction cut: 45 frames give 1500 and
    // 50 give 1666. The length is added, so several animations asked for in a row sum up, and only
    // the first of them starts the animation mode.
    if (g_pGameServer != nullptr) g_pGameServer->m_dwAnimationLength += frames * 1000u / 30u;
    if (g_pGameServer != nullptr && g_pGameServer->m_bIngameAnimation == 0) g_pGameServer->StartIngameAnimation(true);
    // It has played as soon as it was asked for.
    m_Played.emplace_back(name != nullptr ? name : "");
  }
}

void GameTriggerPresentation::SetAnimationSkippable(bool skippable) { m_bSkippable = skippable; }

bool GameTriggerPresentation::IsIngameAnimationFinished(const char* name) {
  // While the scenario is in its animation mode no animation counts as finished, whatever its name
  // and even if it is already on a played list.
  if (g_pScenarioTriggers != nullptr && g_pScenarioTriggers->m_bIngameAnimation != 0) return false;
  // The interface's played list when there is an interface.
  if (g_pGameUi != nullptr) return ui::globals::HasPlayedAnimation(name);
  return EndsWithPlayedName(m_Played, name);
}

void GameTriggerPresentation::CreateQuest(const std::string& id, const std::string& title,
                                          const std::string& description, LONG number) {
  m_Quests.CreateQuest(id, title, description, number);
}

void GameTriggerPresentation::AddObjective(const std::string& id, const std::string& quest,
                                           const std::string& description) {
  m_Quests.AddObjective(id, quest, description);
}

void GameTriggerPresentation::ModifyObjective(const std::string& id, LONG status, const std::string& description) {
  m_Quests.ModifyObjective(id, status, description);
}

void GameTriggerPresentation::SetQuestStatus(const std::string& quest, LONG status) {
  m_Quests.SetQuestStatus(quest, status);
}

void GameTriggerPresentation::ShowQuest(const std::string& quest) {
  m_Quests.ShowQuest(quest);
  // The status is shown after the quest list was updated, because ShowQuestStatus looks the quest
  // up there and shows nothing for an unknown key.
  ShowQuestStatus(quest);
}

void GameTriggerPresentation::ShowQuestStatus(const std::string& key) {
  const QuestControl::Quest* quest = m_Quests.FindQuest(key);
  if (quest == nullptr || g_pGui == nullptr) return;
  GetTriggerTextWindows()->ShowQuestStatus(*quest);
  if (g_pGameUi != nullptr) {
    // The cast gives null both for a missing window and for one of another type, and the selection
    // is then skipped.
    if (auto* window = dynamic_cast<CQuestWindow*>(g_pGameUi->Hud().pQuestWindow)) window->SelectQuest(key.c_str());
  }
}

void GameTriggerPresentation::ListenForQuestLines() {
  // A second call keeps the reader, so lines it has gathered but not yet handed out are not lost.
  if (m_pLineReader == nullptr) m_pLineReader = std::make_unique<QuestControl::Reader>(m_Quests);
}

std::vector<QuestControl::Event> GameTriggerPresentation::TakeQuestLines() {
  // Before ListenForQuestLines was called there is no reader, and the answer is an empty list.
  return m_pLineReader != nullptr ? m_pLineReader->Take() : std::vector<QuestControl::Event>{};
}

LONG GameTriggerPresentation::QuestStatus(const std::string& quest, LONG status) {
  return m_Quests.IsQuestStatus(quest, status) ? 1 : 0;
}

LONG GameTriggerPresentation::ObjectiveStatus(const std::string& objective, LONG status) {
  return m_Quests.IsObjectiveStatus(objective, status) ? 1 : 0;
}

void GameTriggerPresentation::SetQuestWindowIcon(WORD typeIndex, BYTE category, LONG priority, LONG action) {
  // Each type has one icon; a later call for the same type replaces the earlier entry.
  m_Icons[typeIndex] = QuestIcon{category, priority, action};
}

void GameTriggerPresentation::Think() {
  // One time reading serves all frames and the board, so they are judged at the same moment. The
  // transmission mix below runs on the system tick instead of the game time.
  const DWORD now = TriggerPresentationNow();
  for (CObjectFlasherWindow* flasher : GetFlashers())
    if (flasher->IsClosed() || flasher->GetTiming().IsOver(now)) DeleteFlasher(flasher);
  HudNoticeBoard::Get().Think(now);
  StepGameTransmissionMix(GetTickCount());
}

void GameTriggerPresentation::SetAnimationFrames(const char* name, DWORD frames) { AnimationFrames()[AnimationKey(name)] = frames; }

void GameTriggerPresentation::ClearAnimationFrames() { AnimationFrames().clear(); }

DWORD GameTriggerPresentation::GetAnimationFrames(const char* name) {
  const auto found = AnimationFrames().find(AnimationKey(name));
  // A stored value wins even when it is 0, so a name set to 0 frames does not fall back to the
  // file.
  return found != AnimationFrames().end() ? found->second : DataAnimationFrames(name);
}

std::vector<CObjectFlasherWindow*> GameTriggerPresentation::GetFlashers() {
  std::vector<CObjectFlasherWindow*> flashers;
  CGuiDesktop* desktop = ActiveDesktop();
  if (desktop == nullptr) return flashers;
  // Only direct children are searched, which is enough because FlashControl adds its frames to the
  // desktop itself.
  for (INT i = 0; i < desktop->GetChildCount(); ++i)
    if (auto* flasher = dynamic_cast<CObjectFlasherWindow*>(desktop->GetChildAt(i))) flashers.push_back(flasher);
  return flashers;
}

GameTriggerPresentation& StartGameTriggerPresentation() {
  // The old presentation has to go before the new one is made. Otherwise the new constructor would
  // remember the old object as the one to put back, and that pointer would be left dangling.
  g_pPresentation.reset();
  DeleteTriggerTextWindows();
  HudNoticeBoard::Release();
  se::g_Interface.ResetScenarioSounds();
  g_pPresentation = std::make_unique<GameTriggerPresentation>();
  g_pfnTriggerSoundAnimationMode = &SoundAnimationMode;
  InstallGameTriggerView(true);
  // The name is read once here, so the game control must already hold the scenario's path when
  // this is called.
  g_strTriggerScenarioName = static_cast<const char*>(g_GameControl.GetScenarioPathRel());
  ForgetRefusedTriggerConsoleLines();
  return *g_pPresentation;
}

GameTriggerPresentation* GetGameTriggerPresentation() { return g_pPresentation.get(); }

void EndGameTriggerPresentation() {
  g_pPresentation.reset();
  DeleteTriggerTextWindows();
  HudNoticeBoard::Release();
  // The hook is cleared only if it still points to this function, so one set by other code stays.
  if (g_pfnTriggerSoundAnimationMode == &SoundAnimationMode) g_pfnTriggerSoundAnimationMode = nullptr;
  InstallGameTriggerView(false);
}
