/*
 * Runs the scenario's triggers as a game server component: it parses the trigger text, steps the
 * sets, shows the countdown, and saves and loads the trigger state. PostInit hands the scenario's
 * text to LoadTriggerText, which keeps each parsed block in the library set as a prototype and
 * starts copies of those that may run in the running set. Think then updates the trigger time and
 * runs the active sets. Serialize writes optional parts only when they hold something and reads
 * them in the same order. Display, animation and campaign steps go through function pointers that
 * are tested for null before use.
 */
#include "triggers/ScenarioTriggers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResult.h"
#include "gameserver/rules/CaptureTheFlag.h"
#include "gameserver/server/GameServer.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/TriggerBlockParser.h"
#include "triggers/TriggerLocation.h"
#include "triggers/TriggerSavedLists.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/TriggerMapState.h"
#include "triggers/TriggerTypeAttributes.h"
#include "triggers/TriggerViewActions.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerElement.h"
#include "world/scenario/Scenario.h"

ScenarioTriggers* g_pScenarioTriggers = nullptr;
// Each slot holds the deadline in seconds of trigger time, not the time left; 0 is a slot without
// a countdown.
float g_fTriggerCountdown[kTriggerCountdownSlots] = {};
// Negative means the whole text is loaded; 0 or more picks one animation to preview.
LONG g_iTriggerPreviewAnimation = -1;
PFN_SHOWTRIGGERCOUNTDOWN g_pfnShowTriggerCountdown = nullptr;
PFN_TRIGGERSOUNDANIMATION g_pfnTriggerSoundAnimationMode = nullptr;
PFN_TRIGGERISCAMPAIGNGAME g_pfnTriggerIsCampaignGame = nullptr;
PFN_TRIGGERCAMPAIGNSTORE g_pfnTriggerCampaignStore = nullptr;
PFN_TRIGGERCAMPAIGNLOAD g_pfnTriggerCampaignLoad = nullptr;

namespace {

// Whether the countdown line shows a time: a line without a countdown is
// emptied once, not at every think.
bool g_bCountdownLineShown = false;

}  // namespace

void ShowTriggerCountdown(float seconds) {
  // A hook that is set takes over the display fully, and the shown flag below isn't kept for it.
  if (g_pfnShowTriggerCountdown != nullptr) {
    g_pfnShowTriggerCountdown(seconds);
    return;
  }
  const bool running = seconds > 0.0f;
  // After calls with 2.0, 0.0 and 0.0 the line is written for the first two and the third returns
  // here.
  if (!running && !g_bCountdownLineShown) return;
  g_bCountdownLineShown = running;
  ShowTriggerCountdownLine(seconds);
}

namespace {

// The delay value's split: the rest of the running trigger's actions wait.
void SplitForDelayValue(ActionLine* executing, LONG amount, bool seconds) {
  // The constructor installs this function as a hook and the destructor leaves it there, so it can
  // be called with no component.
  if (g_pScenarioTriggers == nullptr || g_pScenarioTriggers->GetRunning() == nullptr) return;
  // The running set owns the new trigger, so the result isn't kept. Outside a step
  // g_pCurrentTrigger is null and SplitDelayed makes nothing.
  g_pScenarioTriggers->GetRunning()->SplitDelayed(g_pCurrentTrigger, executing, amount, seconds);
}

void ToUpper(std::string& text) {
  // Only ASCII letters change, byte for byte, so the length and every offset stay the same.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return i == a.size() && b[i] == '\0';
}

// Every line of the text ended by a line feed; inside a root folder the
// trigger start and end lines take the group suffix: the line before the
// folder's opening line from its first blank on.
std::string ApplyRootFolders(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 64);
  std::string previous;
  std::string suffix;
  bool inFolder = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t feed = text.find('\n', pos);
    if (feed == std::string::npos) feed = text.size();
    std::string line = text.substr(pos, feed - pos);
    pos = feed + 1;
    if (EqualsNoCase(line, "FOLDER_START SCENARIOTRIGGERS")) {
      const size_t blank = previous.find(' ');
      // A line FOLDER_START WAVES before the opening line gives the suffix " WAVES", and
      // TRIGGER_START A then becomes TRIGGER_START A WAVES.
      suffix = blank == std::string::npos ? previous : previous.substr(blank);
      inFolder = true;
    } else if (EqualsNoCase(line, "FOLDER_END SCENARIOTRIGGERS")) {
      inFolder = false;
    } else if (inFolder && line.find("TRIGGER_START") != std::string::npos) {
      // DISABLEDTRIGGER_START contains the searched word too, so disabled triggers get the suffix
      // as well.
      line += suffix;
    } else if (inFolder && line.find("TRIGGER_END") != std::string::npos) {
      line += suffix;
    }
    out += line;
    out += '\n';
    previous.swap(line);
  }
  return out;
}

// The end of the folder whose opening text stands at `at`: behind the line
// feed of its matching folder end line (nested folders counted), or the end
// of the text.
size_t FolderEnd(const std::string& text, size_t at) {
  int depth = 0;
  size_t p = at;
  for (;;) {
    const size_t s = text.find("FOLDER_START", p);
    const size_t e = text.find("FOLDER_END", p);
    if (e == std::string::npos) return text.size();
    // Whichever word comes first is counted: start, start, end, end gives depth 1, 2, 1, 0, and
    // the line of the second end closes the folder.
    if (s != std::string::npos && s < e) {
      ++depth;
      p = s + 1;
      continue;
    }
    --depth;
    p = e + 1;
    if (depth > 0) continue;
    const size_t feed = text.find('\n', e);
    return feed == std::string::npos ? text.size() : feed + 1;
  }
}

void QuoteFolderName(std::string& text, const std::string& name) {
  const std::string bare = " " + name;
  const std::string quoted = " \"" + name + "\"";
  size_t p = 0;
  // A name already in quotes has a quote after the blank and isn't matched, so nothing is quoted
  // twice.
  while ((p = text.find(bare, p)) != std::string::npos) {
    text.replace(p, bare.size(), quoted);
    p += quoted.size();
  }
}

// The map initialisation folder and the folder of animation n, the start
// trigger of the animation without group and conditions; empty when a part
// is missing.
std::string SelectPreview(std::string text, LONG n) {
  // The searches below use the quoted form, and the text must already be in capitals.
  QuoteFolderName(text, "MAP INITIALIZATION");
  QuoteFolderName(text, "INGAME ANIMATIONS");
  const size_t animations = text.find("FOLDER_START \"INGAME ANIMATIONS\"");
  if (animations == std::string::npos) return std::string();
  const std::string all = text.substr(animations, FolderEnd(text, animations) - animations);
  const std::string number = std::to_string(n);
  // The number follows a fixed 0: animation 3 is folder "03" with trigger "START03", animation 12
  // is "012" with "START012".
  const size_t own = all.find("FOLDER_START \"0" + number + "\"");
  if (own == std::string::npos) return std::string();
  std::string folder = all.substr(own, FolderEnd(all, own) - own);
  const std::string startName = "\"START0" + number + "\"";
  const size_t start = folder.find(startName);
  if (start == std::string::npos) return std::string();
  const size_t from = start + startName.size();
  size_t to = folder.find("ACTION_START", from);
  if (to == std::string::npos) to = folder.size();
  // Everything between the trigger's name and its first action goes, group and conditions alike,
  // and an AND condition section with nothing in it takes its place.
  folder.replace(from, to - from, "\nCONDITION_START AND CONDITION\nCONDITION_END AND CONDITION\n");
  const size_t init = text.find("FOLDER_START \"MAP INITIALIZATION\"");
  // Without the map folder the animation folder is returned alone. With it, the map folder stands
  // first, so its triggers are parsed first.
  if (init == std::string::npos) return folder;
  return text.substr(init, FolderEnd(text, init) - init) + folder;
}

}  // namespace

ScenarioTriggers::ScenarioTriggers(GameServer* server) : GameServerComponent("ScenarioTriggers", server) {
  g_pScenarioTriggers = this;
  // The deadlines are globals and outlive a component, so those of an earlier game are cleared.
  for (float& deadline : g_fTriggerCountdown) deadline = 0.0f;
  g_bCountdownLineShown = false;
  // A new game: no player has a result yet.
  ResetServerPlayerResults();
  g_pfnTriggerDelaySplit = &SplitForDelayValue;
  m_pVariables = new TriggerVariableTable();
  ClearTriggerChatList();
  m_pLibrary = new ScenarioTriggerSet("ScenarioLibrary", this);
  // Idle, so the walk over the active sets in Think passes the prototypes by.
  m_pLibrary->SetIdle();
  m_pRunning = new ScenarioTriggerSet("ScenarioRunning", this);
}

ScenarioTriggers::~ScenarioTriggers() {
  delete m_pRunning;
  delete m_pLibrary;
  m_pRunning = nullptr;
  m_pLibrary = nullptr;
  m_CampaignData.clear();
  delete m_pVariables;
  m_pVariables = nullptr;
  // Another component may have become current through MakeCurrent; its pointer is kept.
  if (g_pScenarioTriggers == this) g_pScenarioTriggers = nullptr;
  SetTriggerMaps(nullptr, nullptr);
}

void ScenarioTriggers::MakeCurrent() { g_pScenarioTriggers = this; }

void ScenarioTriggers::PostInit(void* startData) {
  const CScenario* scenario = static_cast<const CScenario*>(startData);
  if (scenario != nullptr) SetTriggerMaps(scenario, scenario);
  if (scenario == nullptr || scenario->GetTriggerScript() == nullptr) return;
  LoadTriggerText(scenario->GetTriggerScript(), g_iTriggerPreviewAnimation);
}

LONG ScenarioTriggers::GetCountdownSeconds(int slot) const {
  const float deadline = slot >= 0 && slot < kTriggerCountdownSlots ? g_fTriggerCountdown[slot] : 0.0f;
  // Taking off just under a half before rounding gives the whole seconds left: 3.0 becomes 2.5005
  // and rounds to 3, 2.8 becomes 2.3005 and rounds to 2. A full half would make 3.0 a tie, which
  // rounds to the even 2.
  const float left = deadline - static_cast<float>(m_dwTriggerTime) * 0.001f - 0.4995112f;
  return static_cast<LONG>(std::nearbyint(left));
}

float ScenarioTriggers::GetCountdownTimeLeft(int slot) const {
  // A slot out of range counts as deadline 0, which gives zero or less, so no countdown shows.
  const float deadline = slot >= 0 && slot < kTriggerCountdownSlots ? g_fTriggerCountdown[slot] : 0.0f;
  return deadline - static_cast<float>(m_dwTriggerTime) * 0.001f;
}

void ScenarioTriggers::Think() {
  try {
    const LONG gameTime = m_pServer != nullptr ? m_pServer->m_iGameTime : 0;
    // An animation holds the trigger time still, and the countdowns with it; the held time also
    // serves below as the animation's start.
    if (m_bIngameAnimation == 0) m_dwTriggerTime = static_cast<DWORD>(gameTime);
    // While the flag rule is on, this component leaves the countdown display alone.
    const bool flagRule = m_pServer != nullptr && m_pServer->m_pCaptureTheFlag != nullptr &&
                          m_pServer->m_pCaptureTheFlag->IsOn();
    // The think after a load shows the countdown once: here, before the
    // triggers run, and after them only when they changed it.
    const bool refreshed = m_bRefreshCountdown != 0 && !flagRule;
    float shownLeft = 0.0f;
    if (refreshed) {
      shownLeft = GetCountdownTimeLeft(g_ucLocalPlayerSlot);
      ShowTriggerCountdown(shownLeft);
      m_bRefreshCountdown = 0;
    }
    const DWORD animationLength = m_pServer != nullptr ? m_pServer->m_dwAnimationLength : 0;
    // Held at 20000 with a length of 5000, the animation ends at the first think past 26000. The
    // sum is made in 64 bits because it could wrap in a DWORD.
    if (m_bIngameAnimation != 0 &&
        static_cast<long long>(gameTime) >
            static_cast<long long>(animationLength) + static_cast<long long>(m_dwTriggerTime) + 1000) {
      if (g_pfnTriggerSoundAnimationMode != nullptr) g_pfnTriggerSoundAnimationMode(false);
      if (m_pServer != nullptr) {
        m_pServer->m_dwAnimationLength = 0;
        m_pServer->EndIngameAnimation();
      }
      m_iCallingRate = kDefaultCallingRate;
      m_bIngameAnimation = 0;
    }
    // The chain's own iterator: a set may leave the chain while it runs.
    ActiveChain.StartIteration();
    while (CXxxLinkItem* link = ActiveChain.Next()) static_cast<ThinkerControl*>(link)->Run();
    if (m_bRefreshCountdown == 0 && !flagRule) {
      const float left = GetCountdownTimeLeft(g_ucLocalPlayerSlot);
      if (!refreshed || left != shownLeft) ShowTriggerCountdown(left);
    }
    // Only the low byte counts: a calling rate of 260 sleeps for 4.
    Sleep(static_cast<DWORD>(m_iCallingRate) & 0xFFu);
  } catch (CXxxCException&) {
    if (m_pServer != nullptr) m_pServer->m_bCrashHandled = 1;
    throw;
  }
}

void ScenarioTriggers::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    SerializeTriggerLong(stream, m_iCallingRate);
    for (BYTE& state : m_aTeamCountdown) SerializeTriggerByte(stream, state);
    for (float& deadline : g_fTriggerCountdown) SerializeTriggerFloat(stream, deadline);
    m_pRunning->Serialize(stream);
    m_pVariables->Serialize(stream);
    WriteCampaignDataItems(stream, m_CampaignData);
    // The trap list and the weapon switches, when the game holds any.
    const TriggerSavedLists lists = CollectTriggerSavedLists(m_TrapList);
    // Each optional part is left out when empty; the reader asks for them in this same order, so a
    // new part needs the same place in both halves.
    if (!lists.IsEmpty()) WriteTriggerSavedLists(stream, lists);
    if (!m_PendingAI.IsEmpty()) WriteTriggerPendingAILists(stream, m_PendingAI);
    // The settings collected for the next transmission, when there are any.
    if (!m_Transmission.IsEmpty()) WriteTriggerTransmission(stream, m_Transmission);
    // The entity-type fields the triggers set, when they set any.
    const std::vector<TriggerTypeAttribute> attributes = CollectTriggerTypeAttributes(m_TypeAttributes);
    if (!attributes.empty()) WriteTriggerTypeAttributes(stream, attributes);
    // The physics box and the maps' sight modifiers, when the game holds any.
    const TriggerMapState mapState = CollectTriggerMapState();
    if (!mapState.IsEmpty()) WriteTriggerMapState(stream, mapState);
    // The chat lines no trigger has read yet, when there are any.
    if (!GetTriggerChatList().empty()) WriteTriggerChatList(stream, GetTriggerChatList());
    // The frames left of the component's sleep: a loaded game thinks on the
    // frame the uninterrupted one would.
    CThinker::Serialize(stream);
    return;
  }
  // The guard below clears the flag on every way out, also when a read throws.
  m_bLoading = 1;
  m_bRefreshCountdown = 1;
  struct SLoading {
    BYTE& flag;
    ~SLoading() { flag = 0; }
  } loading{m_bLoading};
  // From here to the running set the values are replaced as they are read. What follows waits in
  // locals until the last optional part has been read without error.
  SerializeTriggerLong(stream, m_iCallingRate);
  for (BYTE& state : m_aTeamCountdown) SerializeTriggerByte(stream, state);
  for (float& deadline : g_fTriggerCountdown) SerializeTriggerFloat(stream, deadline);
  m_pRunning->Serialize(stream);
  // The table is read into a copy: a damaged one leaves the variables as
  // they were.
  auto table = std::make_unique<TriggerVariableTable>();
  table->Serialize(stream);
  TriggerCampaignDataChain items;
  DWORD used = 0;
  // A section cut before the item count ends early.
  stream.EnsureReadable(4);
  // The item reader works on the raw bytes ahead and reports in used how many it took; the stream
  // is moved by that amount afterwards.
  const DWORD result =
      ReadCampaignDataItems(stream.GetBase() + stream.GetPosition(), stream.GetRemaining(), items, &used);
  if (result != XXX_OK) throw CXxxException(result);
  stream.Skip(used);
  // The part is read and checked whole before anything of it is taken.
  TriggerSavedLists lists;
  if (TriggerSavedListsFollow(stream)) {
    DWORD listsResult = ReadTriggerSavedLists(stream, lists);
    if (listsResult == XXX_OK) listsResult = CheckTriggerSavedLists(lists);
    if (listsResult != XXX_OK) throw CXxxException(listsResult);
  }
  TriggerPendingAILists pending;
  // An absent part leaves its local empty and is still assigned below, so a save without pending
  // entries empties the present list.
  if (TriggerPendingAIListsFollow(stream)) {
    const DWORD pendingResult = ReadTriggerPendingAILists(stream, pending);
    if (pendingResult != XXX_OK) throw CXxxException(pendingResult);
  }
  TriggerTransmissionState transmission;
  if (TriggerTransmissionFollows(stream)) {
    const DWORD transmissionResult = ReadTriggerTransmission(stream, transmission);
    if (transmissionResult != XXX_OK) throw CXxxException(transmissionResult);
  }
  std::vector<TriggerTypeAttribute> attributes;
  if (TriggerTypeAttributesFollow(stream)) {
    const DWORD attributesResult = ReadTriggerTypeAttributes(stream, attributes);
    if (attributesResult != XXX_OK) throw CXxxException(attributesResult);
  }
  TriggerMapState mapState;
  if (TriggerMapStateFollows(stream)) {
    const DWORD mapResult = ReadTriggerMapState(stream, mapState);
    if (mapResult != XXX_OK) throw CXxxException(mapResult);
  }
  std::vector<STriggerChatLine> chat;
  if (TriggerChatListFollows(stream)) {
    const DWORD chatResult = ReadTriggerChatList(stream, chat);
    if (chatResult != XXX_OK) throw CXxxException(chatResult);
  }
  *m_pVariables = std::move(*table);
  m_CampaignData = std::move(items);
  ApplyTriggerSavedLists(std::move(lists), m_TrapList);
  m_PendingAI = std::move(pending);
  m_Transmission = std::move(transmission);
  m_TypeAttributes = ApplyTriggerTypeAttributes(attributes);
  ApplyTriggerMapState(mapState);
  SetTriggerChatList(std::move(chat));
  CThinker::Serialize(stream);
}

// Keeps which fields were set, not their values, and each pair once; saving collects from this
// list. The attribute is stored in a byte, so only 0 to 255 is kept whole.
void ScenarioTriggers::NoteTypeAttribute(WORD typeIndex, LONG attribute) {
  const std::pair<WORD, BYTE> field(typeIndex, static_cast<BYTE>(attribute));
  if (std::find(m_TypeAttributes.begin(), m_TypeAttributes.end(), field) == m_TypeAttributes.end())
    m_TypeAttributes.push_back(field);
}

TriggerCampaignDataItem* ScenarioTriggers::FindCampaignData(const char* name) const {
  return FindCampaignDataItem(m_CampaignData, name);
}

void ScenarioTriggers::SaveCampaignData() {
  if (g_pfnTriggerIsCampaignGame == nullptr || !g_pfnTriggerIsCampaignGame() || g_pfnTriggerCampaignStore == nullptr)
    return;
  CXxxDArrayBase bytes(1, "CampaignRecord");
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &bytes);
  WriteCampaignRecord(stream, *m_pVariables, m_CampaignData);
  const std::vector<BYTE> record(bytes.GetItems(), bytes.GetItems() + bytes.GetCount());
  stream.Close();
  g_pfnTriggerCampaignStore(record);
}

void ScenarioTriggers::LoadCampaignData() {
  if (g_pfnTriggerIsCampaignGame == nullptr || !g_pfnTriggerIsCampaignGame() || g_pfnTriggerCampaignLoad == nullptr)
    return;
  std::vector<BYTE> record;
  // A false answer leaves the variables and the campaign data as they are.
  if (!g_pfnTriggerCampaignLoad(record)) return;
  ReadCampaignRecord(record.data(), static_cast<DWORD>(record.size()), *m_pVariables, m_CampaignData);
}

void ScenarioTriggers::LoadTriggerText(const char* text, LONG previewAnimation) {
  LoadCampaignData();
  m_pRunning->DeleteAll();
  m_pLibrary->DeleteAll();
  const std::string written = text != nullptr ? text : "";
  // The text data is kept twice, as written and in capitals; their equal lengths let a position
  // found in one be used in the other.
  const size_t data = written.find("<TEXTDATA>");
  if (data != std::string::npos) {
    m_Text = written.substr(data);
    m_TextUpper = m_Text;
    ToUpper(m_TextUpper);
  } else {
    m_Text.clear();
    m_TextUpper.clear();
  }
  std::string work = written;
  ToUpper(work);
  // Suffixes are added before a preview is cut out, while the line in front of each root folder is
  // still there.
  work = ApplyRootFolders(work);
  if (previewAnimation >= 0) work = SelectPreview(work, previewAnimation);

  size_t pos = 0;
  for (;;) {
    const size_t enabled = work.find("TRIGGER_START", pos);
    const size_t disabled = work.find("DISABLEDTRIGGER_START", pos);
    if (enabled == std::string::npos && disabled == std::string::npos) break;
    // TRIGGER_START is also found inside DISABLEDTRIGGER_START, 8 characters on: a disabled block
    // at 100 gives 100 and 108, and the lower position decides its kind.
    const bool isDisabled = disabled != std::string::npos && (enabled == std::string::npos || disabled < enabled);
    const size_t start = isDisabled ? disabled : enabled;
    const size_t end = work.find(isDisabled ? "DISABLEDTRIGGER_END" : "TRIGGER_END", start);
    // A block without its end runs to the end of the text and is the last.
    std::string block = work.substr(start, (end == std::string::npos ? work.size() : end) - start);
    ScenarioTrigger* trigger = new ScenarioTrigger(m_pLibrary);
    ParseTriggerHeader(*trigger, block, &m_nUnnamedTriggers);
    trigger->m_bDisabled = isDisabled ? 1 : 0;
    // Disabled triggers and those whose group starts with * stay in the library and get no copy
    // here.
    if (!isDisabled && trigger->GetGroup()[0] != '*') m_pRunning->StartCopy(trigger, false);
    if (end == std::string::npos) break;
    pos = end;
  }
}
