#include "ai/AIPlayerHolder.h"

#include "ai/chat/AIChat.h"

#include "ai/analysis/AIMapPart.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ai/AIComponent.h"
#include "ai/AIOrder.h"
#include "ai/campaign/AICampaignCommands.h"
#include "ai/campaign/AICampaignGeneral.h"
#include "ai/campaign/AICampaignModules.h"
#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/objects/AIThink.h"
#include "ai/strategy/AISchedule.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "core/objects/Crc32.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/Thinker.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/commands/CmdBase.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"

namespace {
// Set when an exception escaped the deletion of a computer player: the
// stack is not logged for the deletions after it.
BYTE g_bAIDeleteFailed = 0;
}  // namespace

namespace {

constexpr char kAIScriptFolder[] = "Scenarios\\";

PFN_AIREADDATAFILE g_pfnAIReadDataFile = nullptr;
constexpr char kAIScriptExtension[] = ".ai";

// A file name of the scenario folder: printable, no separator, no drive,
// not "." or "..".
bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x7F && c != '\\' && c != '/' && c != ':';
  });
}

// The slots a script's orders name, each once, rising.
std::vector<WORD> ScriptSlots(const IAIScriptOrders& orders) {
  std::vector<WORD> slots;
  for (std::size_t i = 0; i < orders.GetCount(); ++i) orders.GetSlots(i, slots);
  std::sort(slots.begin(), slots.end());
  slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
  slots.erase(std::remove(slots.begin(), slots.end(), WORD{0}), slots.end());
  return slots;
}

BYTE ReadByte(CXxxMemStream& stream) {
  BYTE value = 0;
  stream.Read(&value, 1);
  return value;
}

WORD ReadWord(CXxxMemStream& stream) {
  BYTE bytes[2] = {};
  stream.Read(bytes, 2);
  return static_cast<WORD>(bytes[0] | (bytes[1] << 8));
}

void WriteWord(CXxxMemStream& stream, WORD value) {
  const BYTE bytes[2] = {static_cast<BYTE>(value & 0xFF), static_cast<BYTE>(value >> 8)};
  stream.Write(bytes, 2);
}

}  // namespace

void AISetScriptFileReader(PFN_AIREADDATAFILE reader) { g_pfnAIReadDataFile = reader; }

std::string AIScriptNameOfScenario(const std::string& scenarioFile) {
  std::string name = scenarioFile;
  const std::size_t cut = name.find_last_of("\\/");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  if (!IsPlainFileName(name)) return std::string();
  std::string script = kAIScriptFolder + name + kAIScriptExtension;
  return script.size() <= kAIEntryMaxName ? script : std::string();
}

bool IsAIScriptName(const std::string& name) {
  const std::size_t folder = sizeof kAIScriptFolder - 1;
  const std::size_t extension = sizeof kAIScriptExtension - 1;
  if (name.size() > kAIEntryMaxName || name.size() <= folder + extension) return false;
  if (name.compare(0, folder, kAIScriptFolder) != 0) return false;
  if (name.compare(name.size() - extension, extension, kAIScriptExtension) != 0) return false;
  return IsPlainFileName(name.substr(folder, name.size() - folder - extension)) &&
         AIScriptNameOfScenario(name.substr(folder)) == name;
}

CAIPlayerHolder::CAIPlayerHolder(int slot, ServerSide* serverSide, CXxxMemStream* stream)
    : m_iSlot(slot), m_pServerSide(serverSide) {
  m_pPlayer = new CAIPlayer(slot, this, stream);
}

CAIPlayerHolder::~CAIPlayerHolder() {
  g_bAIStackLogging = g_bAIDeleteFailed == 0 ? 1 : 0;
  CAIPlayer* player = m_pPlayer;
  m_pPlayer = nullptr;
  try {
    if (player != nullptr && player->GetSlot() == kSpecialPlayerKindA && g_dwAIExceptionCount != 0)
      XxxLog("NumAIException %d", static_cast<int>(g_dwAIExceptionCount));
    delete player;
  } catch (...) {
    g_bAIDeleteFailed = 1;
  }
}

void CAIPlayerHolder::Think() {
  ++m_dwThinks;
  g_bAIStackLogging = g_dwAIExceptionCount == 0 ? 1 : 0;
  g_bAIStackCaptureOnce = 0;
  if (m_pPlayer != nullptr) m_pPlayer->Think();
  g_bAIStackLogging = 1;
  g_bAIStackCaptureOnce = 0;
  if (m_pScript == nullptr) return;
  // The orders of every frame up to the present one: the think closes the
  // frame, so they are given before the next frame's step, as a peer's
  // orders of that frame would be.
  const LONG frame = static_cast<LONG>(XxxGetGameServerFrame());
  const std::function<WORD(WORD)> slotOf = [this](WORD slot) { return SlotOf(slot); };
  while (m_dwNextOrder < m_pScript->GetCount() && m_pScript->GetFrame(m_dwNextOrder) <= frame) {
    const std::size_t index = m_dwNextOrder++;
    m_pScript->Issue(index, m_iSlot, kCmdFlagAICommand, slotOf);
    if (m_OnOrder) m_OnOrder(*this, index);
  }
}

void CAIPlayerHolder::Notify(CMessage* message) {
  if (message == nullptr) return;
  ++m_dwNotifications;
  const auto* notification = dynamic_cast<const CSvMsg_1Entity1Param*>(message);
  if (notification == nullptr || m_pPlayer == nullptr) return;
  m_pPlayer->QueueNotification(dynamic_cast<CSvMsg_1Entity1Param*>(notification->Clone()));
}

void CAIPlayerHolder::SetScenarioDriven() {
  if (m_pPlayer != nullptr) m_pPlayer->SetMode(kAIModeScenarioDriven);
}

void CAIPlayerHolder::SetSelfDriven() {
  if (m_pPlayer != nullptr) m_pPlayer->SetMode(kAIModeSelfDriven);
}

bool CAIPlayerHolder::SendEvent(const CAIOrder& order) {
  if (m_pServerSide == nullptr || m_pServerSide->GetServer() == nullptr) return false;
  CommandContainer* container = m_pServerSide->GetServer()->GetCommandContainer();
  if (container == nullptr) return false;
  CAIPlayer* player = m_pPlayer;
  CmdBase* command = MakeAIOrderCommand(order, container->GetControl(), [player](LONG range) {
    return player != nullptr && range > 0 ? static_cast<LONG>(player->Random(static_cast<DWORD>(range))) : 0;
  });
  return command != nullptr && container->Queue(command);
}

void CAIPlayerHolder::OnCommandExecuted(const CmdBase& command) {
  if (m_pPlayer != nullptr) m_pPlayer->OnEventExecuted(command);
}

void AINotifyCommandExecuted(const CmdBase& command) {
  if (!command.HasFlag(kCmdFlagAICommand) || command.PlayerUid == 0) return;
  const BYTE slot = static_cast<BYTE>(command.m_cPlayer);
  if (slot >= kPlayerSlotCount) return;
  if (CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder) holder->OnCommandExecuted(command);
}

DWORD CAIPlayerHolder::GetLandIdAt(const MapPos& position) const {
  if (m_pPlayer == nullptr || m_pPlayer->GetThinkCount() < 2) return 0;
  const CAIP_Map* map = AIGetMapPart(m_pPlayer);
  return map != nullptr ? map->GetLandAt(position) : 0;
}

void CAIPlayerHolder::SetLandShow(DWORD value) {
  m_bShowLand = value != 0;
  // The land's cells on the maps' mark grids (0 clears them).
  if (const CAIP_Map* map = m_pPlayer != nullptr ? AIGetMapPart(m_pPlayer) : nullptr) map->MarkLand(value);
}

void CAIPlayerHolder::SetScript(const std::string& name, std::unique_ptr<IAIScriptOrders> orders) {
  m_strScript = name;
  m_pScript = std::move(orders);
  m_dwNextOrder = 0;
  m_bSlotsMapped = false;
  m_SlotMap.clear();
}

DWORD CAIPlayerHolder::LoadScript(const std::string& name, PFN_AIREADSCRIPT reader, std::vector<std::string>* faults) {
  SetScript(std::string(), nullptr);
  if (!IsAIScriptName(name) || reader == nullptr) return XXX_E_BADFORMAT;
  std::vector<BYTE> bytes;
  const bool read = g_pfnAIReadDataFile != nullptr ? g_pfnAIReadDataFile(name.c_str(), bytes)
                                                  : g_GameData.ReadDataFile(name.c_str(), bytes);
  if (!read) return XXX_E_FILENOTFOUND;
  std::vector<std::string> found;
  std::unique_ptr<IAIScriptOrders> orders = reader(std::string(bytes.begin(), bytes.end()), m_iSlot, found);
  if (faults != nullptr) faults->insert(faults->end(), found.begin(), found.end());
  if (orders == nullptr || !found.empty()) return XXX_E_BADFORMAT;
  SetScript(name, std::move(orders));
  return XXX_OK;
}

WORD CAIPlayerHolder::SlotOf(WORD scriptSlot) const {
  if (!m_bSlotsMapped) return scriptSlot;
  const auto at = std::lower_bound(m_SlotMap.begin(), m_SlotMap.end(), std::make_pair(scriptSlot, WORD{0}));
  return at != m_SlotMap.end() && at->first == scriptSlot ? at->second : WORD{0};
}

void CAIPlayerHolder::WriteHolderTail(CXxxMemStream& stream) const {
  const std::string& name = m_pScript != nullptr ? m_strScript : std::string();
  WriteWord(stream, static_cast<WORD>(name.size()));
  stream.Write(name.data(), static_cast<DWORD>(name.size()));
  if (m_pScript != nullptr) {
    XxxWriteDword(stream, m_dwNextOrder);
    // Where the script's entities stand now, for the load's remap.
    const std::vector<WORD> slots = ScriptSlots(*m_pScript);
    WriteWord(stream, static_cast<WORD>(slots.size()));
    for (WORD scriptSlot : slots) {
      WriteWord(stream, scriptSlot);
      // A slot whose entity is gone is written as none, as the load of the
      // save would read it back (the save holds no entity there).
      const WORD now = SlotOf(scriptSlot);
      const bool gone = g_pEntityTable != nullptr && now != 0 && now < kEntityTableSize &&
                        g_pEntityTable[now].Id.Resolve() == nullptr;
      WriteWord(stream, gone ? WORD{0} : now);
    }
  }
  // (What the triggers gave is saved with the player, as its tactics.)
  WriteChatState(stream);
}

void WriteAIPlayerRecord(CXxxMemStream& stream, const CAIPlayerHolder& holder) {
  if (holder.m_pPlayer != nullptr) holder.m_pPlayer->Serialize(stream);
  holder.WriteHolderTail(stream);
}

void WriteAIPlayers(CXxxMemStream& stream) {
  AIResetCheckWords(stream);
  XxxWriteDword(stream, kAIEntryVersion);
  // Slot 12 first, then the others rising.
  auto write = [&](int slot) {
    const CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
    if (holder == nullptr || holder->m_pPlayer == nullptr) return;
    XxxWriteDword(stream, static_cast<DWORD>(slot));
    WriteAIPlayerRecord(stream, *holder);
  };
  write(kSpecialPlayerKindA);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    if (slot != kSpecialPlayerKindA) write(slot);
  XxxWriteDword(stream, static_cast<DWORD>(kAIEntryEnd));
}

void DeleteAIPlayers() {
  for (SPlayerRecord& record : g_aPlayerRecords) {
    delete record.pAIHolder;
    record.pAIHolder = nullptr;
  }
}

void CAIPlayerHolder::ReadHolderTail(CXxxMemStream& stream, PFN_AIREADSCRIPT reader) {
  const WORD length = ReadWord(stream);
  if (length > kAIEntryMaxName) throw CXxxException(XXX_E_BADFORMAT);
  std::string name(length, '\0');
  stream.Read(name.data(), length);
  if (length != 0) ReadScriptRecord(stream, name, reader);
  // An older save's trigger tail: its tasks become tactics.
  if (TriggerStateFollows(stream)) ReadOldTriggerState(stream, g_pLoadRemap);
  if (ChatStateFollows(stream)) {
    CAIP_Chat* chat = AIGetChat(m_pPlayer);
    if (chat == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    chat->ReadState(stream);
  }
}

namespace {

// The records of a version-1 entry: the holders with their scripts, their
// players made as in a new game.
void ReadAIPlayersScriptsOnly(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side) {
  const BYTE count = ReadByte(stream);
  if (count > kPlayerSlotCount) throw CXxxException(XXX_E_BADFORMAT);
  int last = -1;
  for (BYTE i = 0; i < count; ++i) {
    const int slot = ReadByte(stream);
    if (slot <= last || slot >= kPlayerSlotCount) throw CXxxException(XXX_E_BADFORMAT);
    last = slot;
    auto* holder = new CAIPlayerHolder(slot, side);
    g_aPlayerRecords[slot].pAIHolder = holder;
    holder->ReadHolderTail(stream, reader);
  }
}

// The records of the entry: slot 12 first (when there is one), the others
// rising, each player read from its state, ended by -1.
void ReadAIPlayerRecords(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side) {
  int last = -1;
  bool first = true;
  for (;;) {
    const LONG slot = static_cast<LONG>(XxxReadDword(stream));
    if (slot == kAIEntryEnd) break;
    if (slot < 0 || slot >= kPlayerSlotCount) throw CXxxException(XXX_E_BADFORMAT);
    // Slot 12 comes first when the entry holds it; the others rise.
    if (slot == kSpecialPlayerKindA) {
      if (!first) throw CXxxException(XXX_E_BADFORMAT);
    } else {
      if (slot <= last) throw CXxxException(XXX_E_BADFORMAT);
      last = slot;
    }
    first = false;
    auto* holder = new CAIPlayerHolder(static_cast<int>(slot), side, &stream);
    g_aPlayerRecords[slot].pAIHolder = holder;
    holder->ReadHolderTail(stream, reader);
  }
}

}  // namespace

namespace {

DWORD g_dwAIEntryReadVersion = kAIEntryVersion;

// The changes of the trigger variables' AI words that the tails of older
// entries ask for: (slot, old reference, new reference), applied once the
// whole entry is read. A slot in g_AIClearedSlots had its players made
// anew: its words that no change names name nothing any more.
std::vector<std::pair<int, std::pair<DWORD, DWORD>>> g_AIReferenceChanges;
std::vector<int> g_AIClearedSlots;
PFN_AIREFERENCEWORD g_pfnAIReferenceWord = nullptr;

void AIApplyReferenceChanges() {
  if (g_pfnAIReferenceWord != nullptr && (!g_AIReferenceChanges.empty() || !g_AIClearedSlots.empty())) {
    for (LONG index = 0;; ++index) {
      DWORD* word = g_pfnAIReferenceWord(index);
      if (word == nullptr) break;
      if (*word == 0) continue;
      const int slot = static_cast<int>(*word >> 24) - 1;
      bool changed = false;
      for (const auto& [owner, change] : g_AIReferenceChanges) {
        if (owner == slot && change.first == *word) {
          *word = change.second;
          changed = true;
          break;
        }
      }
      if (!changed && std::find(g_AIClearedSlots.begin(), g_AIClearedSlots.end(), slot) != g_AIClearedSlots.end())
        *word = 0;
    }
  }
  g_AIReferenceChanges.clear();
  g_AIClearedSlots.clear();
}

void AIDropReferenceChanges() {
  g_AIReferenceChanges.clear();
  g_AIClearedSlots.clear();
}


// The version being read, back to the current one on every way out.
struct SAIEntryVersionScope {
  ~SAIEntryVersionScope() { g_dwAIEntryReadVersion = kAIEntryVersion; }
};

}  // namespace

DWORD AIEntryReadVersion() { return g_dwAIEntryReadVersion; }

DWORD ReadAIPlayers(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side) {
  DeleteAIPlayers();
  AIResetCheckWords(stream);
  SAIEntryVersionScope versionScope;
  try {
    const DWORD version = XxxReadDword(stream);
    if (version == kAIEntryVersionScriptsOnly) {
      g_dwAIEntryReadVersion = version;
      ReadAIPlayersScriptsOnly(stream, reader, side);
    } else if (version == kAIEntryVersion || version == kAIEntryVersionNoJobs || version == kAIEntryVersionNoMicro) {
      g_dwAIEntryReadVersion = version;
      ReadAIPlayerRecords(stream, reader, side);
    } else {
      throw CXxxException(XXX_E_BADFORMAT);
    }
    if (stream.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
  } catch (CXxxCException& e) {
    DeleteAIPlayers();
    AIDropReferenceChanges();
    return e.GetCode();
  } catch (std::bad_alloc&) {
    DeleteAIPlayers();
    AIDropReferenceChanges();
    return XXX_E_OUTOFMEMORY;
  }
  // The trigger variables name the tactics an older entry's tasks became.
  AIApplyReferenceChanges();
  // The entities the load made again queued their "created" messages: the
  // players read hold those entities already.
  DropQueuedAIMessages(side);
  return XXX_OK;
}

DWORD SerializeAIPlayers(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side) {
  if (!stream.IsSaving()) return ReadAIPlayers(stream, reader, side);
  WriteAIPlayers(stream);
  return XXX_OK;
}

void CAIPlayerHolder::ReadScriptRecord(CXxxMemStream& stream, const std::string& name, PFN_AIREADSCRIPT reader) {
  // The scenario scripts are retired: an entry that still holds a script
  // record (version 1, or a save made while a computer player followed
  // one) loads with no script, its computer player going on by itself.
  // The record is still read whole and checked.
  (void)reader;
  if (!IsAIScriptName(name)) throw CXxxException(XXX_E_BADFORMAT);
  (void)XxxReadDword(stream);
  const WORD slots = ReadWord(stream);
  if (slots > kAIEntryMaxSlots) throw CXxxException(XXX_E_BADFORMAT);
  WORD last = 0;
  for (WORD k = 0; k < slots; ++k) {
    const WORD scriptSlot = ReadWord(stream);
    const WORD saved = ReadWord(stream);
    if (scriptSlot == 0 || (k != 0 && scriptSlot <= last) || saved >= kLoadRemapSize)
      throw CXxxException(XXX_E_BADFORMAT);
    last = scriptSlot;
  }
}

// ---- Commands of the scenario's triggers.

namespace {

// The entity type of a research.
constexpr BYTE kAIResearchTypeClass = 8;
// The produce styles of a campaign general (0 to 3).
constexpr BYTE kAIMostProduceStyle = 3;


// The general kinds' classes, as the player's think nodes name them.
const char* AIGeneralClass(BYTE kind) {
  switch (kind) {
    case kAIGeneralHC1:
      return CAITactics_HC1_General::AIClassName();
    case kAIGeneralDaravezaz:
      return CAITactics_DaravezazCampaign1::AIClassName();
    case kAIGeneralCampaign:
      return CAITactics_General_Campaign1::AIClassName();
    default:
      return nullptr;
  }
}

// Whether the class is one a task command makes (for any race).
bool IsTaskTacticClass(const char* name) {
  for (BYTE kind = kAITaskBase; kind <= kAITaskHeadRoomBase; ++kind)
    for (BYTE race = 0; race <= 2; ++race)
      if (const char* own = AITaskTacticClass(kind, race); own != nullptr && std::strcmp(own, name) == 0) return true;
  return false;
}

bool IsProduceStyle(int slot, BYTE produceStyle) {
  if (produceStyle <= kAIMostProduceStyle) return true;
  XxxLog("AI player %d: produce style %u is refused", slot + 1, static_cast<unsigned>(produceStyle));
  return false;
}

}  // namespace

void AISetReferenceWords(PFN_AIREFERENCEWORD word) { g_pfnAIReferenceWord = word; }

bool CAIPlayerHolder::HasCampaignGeneral() const {
  if (m_pPlayer == nullptr) return false;
  for (BYTE kind = kAIGeneralHC1; kind <= kAIGeneralCampaign; ++kind)
    if (m_pPlayer->FindThinkNode(AIGeneralClass(kind)) != nullptr) return true;
  return false;
}

void CAIPlayerHolder::AssignHC1General(BYTE produceStyle, const LONG times[6]) {
  if (!IsProduceStyle(m_iSlot, produceStyle) || m_pPlayer == nullptr) return;
  // The trigger's seconds and army strength, as the unsigned values the
  // trigger read.
  auto* general = AINew<CAITactics_HC1_General>(
      m_pPlayer, m_pPlayer, produceStyle, static_cast<DWORD>(times[0]), static_cast<DWORD>(times[1]),
      static_cast<DWORD>(times[2]), static_cast<DWORD>(times[3]), static_cast<DWORD>(times[4]),
      static_cast<DWORD>(times[5]));
  general->Activate();
}

void CAIPlayerHolder::AssignDaravezazCampaign(BYTE produceStyle, const LONG times[6]) {
  if (!IsProduceStyle(m_iSlot, produceStyle) || m_pPlayer == nullptr) return;
  auto* general = AINew<CAITactics_DaravezazCampaign1>(
      m_pPlayer, m_pPlayer, produceStyle, static_cast<DWORD>(times[0]), static_cast<DWORD>(times[1]),
      static_cast<DWORD>(times[2]), static_cast<DWORD>(times[3]), static_cast<DWORD>(times[4]),
      static_cast<DWORD>(times[5]));
  general->Activate();
}

void CAIPlayerHolder::AssignCampaignGeneral(LONG nation) {
  (void)nation;
  // One general a player: a second order keeps the first.
  if (m_pPlayer != nullptr && m_pPlayer->GetCampaignGeneral() == nullptr)
    AINew<CAITactics_General_Campaign1>(m_pPlayer, m_pPlayer);
}

CAITactics_General_Campaign1* CAIPlayerHolder::GeneralTactic() const {
  return m_pPlayer != nullptr ? dynamic_cast<CAITactics_General_Campaign1*>(m_pPlayer->GetCampaignGeneral()) : nullptr;
}

void CAIPlayerHolder::SetMilitaryUnitRatio(const SEntityType* type, float ratio) {
  if (type == nullptr || !HasCampaignGeneral()) return;
  if (!AIIsPlayersOwnType(m_iSlot, type)) {
    XxxLog("AI player %d: a unit ratio for a type of another table is refused", m_iSlot + 1);
    return;
  }
  if (CAITactics_General_Campaign1* general = GeneralTactic()) general->SetMilitaryUnitRatio(type, ratio);
}

void CAIPlayerHolder::SetMinResearchTime(const SEntityType* type, DWORD ms) {
  if (type == nullptr || type->cType != kAIResearchTypeClass || m_pPlayer == nullptr) return;
  if (!AIIsPlayersOwnType(m_iSlot, type)) {
    XxxLog("AI player %d: a research time for a type of another table is refused", m_iSlot + 1);
    return;
  }
  // The schedule tactic that owns its list (a campaign general's own
  // schedule tactic does not).
  CAITactics_Schedule* schedules = nullptr;
  if (const _VElementChain* nodes = m_pPlayer->GetThinkNodes()) {
    for (_VElement* element = nodes->head; element != nullptr && schedules == nullptr; element = element->next) {
      auto* node = dynamic_cast<CAITactics_Schedule*>(element);
      if (node != nullptr && node->OwnsList() && std::strcmp(node->GetClassName(), CAITactics_Schedule::AIClassName()) == 0)
        schedules = node;
    }
  }
  if (schedules == nullptr) schedules = AINew<CAITactics_Schedule>(m_pPlayer, m_pPlayer, true);
  schedules->AddSchedule(AINew<CAISchedule_Research>(m_pPlayer, m_pPlayer, ms, type));
}

bool CAIPlayerHolder::SetAttackParameters(DWORD firstAttackMs, DWORD attackIntervalMs, float strength,
                                          float strengthModify) {
  if (!HasCampaignGeneral()) {
    XxxLog("AI player %d: no campaign general yet; the attack parameters are not handed on", m_iSlot + 1);
    return false;
  }
  if (CAITactics_General_Campaign1* general = GeneralTactic())
    general->SetAttackParameters(firstAttackMs, attackIntervalMs, strength, strengthModify);
  return true;
}

DWORD CAIPlayerHolder::ReferenceOf(const CAIThink* tactic) const {
  DWORD id = 0;
  if (tactic != nullptr)
    id = tactic->GetHandle().id;
  else if (m_pPlayer != nullptr)
    // No tactic's reference can ever equal this one.
    id = m_pPlayer->GetObjectIdTable().nextId++;
  return (static_cast<DWORD>(m_iSlot + 1) << 24) | (id & kAITaskNumberMask);
}

void CAIPlayerHolder::IssueTask(const SAITaskOrder& order, DWORD* job) {
  DWORD reference = 0;
  if (!AITaskPlacesOnMap(order)) {
    XxxLog("AI player %d: a task with a place off the map is refused", m_iSlot + 1);
  } else if (m_pPlayer != nullptr) {
    CAIThink* tactic = AICreateTaskTactic(m_pPlayer, m_iSlot, order);
    // A base order on a place without the player's buildings made the base
    // and the passive rebuild and leaves no tactic: its reference names
    // nothing. Any other order without a tactic was refused (logged where
    // it was refused).
    if (tactic != nullptr || order.ucKind == kAITaskBase) reference = ReferenceOf(tactic);
  }
  if (job != nullptr) *job = reference;
}

CAIThink* CAIPlayerHolder::TacticOf(DWORD reference) const {
  if (m_pPlayer == nullptr || reference == 0 || (reference >> 24) != static_cast<DWORD>(m_iSlot + 1)) return nullptr;
  const CXxxObjectHandle handle = m_pPlayer->GetObjectIdTable().Resolve(nullptr, reference & kAITaskNumberMask);
  auto* tactic = dynamic_cast<CAIThink*>(AIObjectOf(handle));
  return tactic != nullptr && IsTaskTacticClass(tactic->GetClassName()) ? tactic : nullptr;
}

void CAIPlayerHolder::MaintainBase(const SAILocationEntry& at, LONG towers, LONG goldWorkers, LONG woodWorkers,
                                   LONG gemWorkers, DWORD* job) {
  (void)towers;
  SAITaskOrder order;
  order.ucKind = kAITaskBase;
  order.location = at;
  order.aiValues[0] = AITriggerWorkerMaximum(goldWorkers);
  order.aiValues[1] = AITriggerWorkerMaximum(woodWorkers);
  order.aiValues[2] = AITriggerWorkerMaximum(gemWorkers);
  IssueTask(order, job);
}

void CAIPlayerHolder::MaintainDefendArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                                         const std::vector<SAILocationEntry>& defend, DWORD* job) {
  SAITaskOrder order;
  order.ucKind = kAITaskDefendArmy;
  order.location = at;
  order.composition = army;
  order.defend = defend;
  IssueTask(order, job);
}

void CAIPlayerHolder::MaintainPatrolArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                                         const std::vector<SAILocationEntry> routes[3], BYTE transport, DWORD* job) {
  SAITaskOrder order;
  order.ucKind = kAITaskPatrolArmy;
  order.location = at;
  order.composition = army;
  for (int i = 0; i < 3; ++i) order.routes[i] = routes[i];
  order.ucFlags = transport != 0 ? kAITaskTransport : 0;
  IssueTask(order, job);
}

void CAIPlayerHolder::MaintainAttackArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                                         const std::vector<SAILocationEntry>& defend,
                                         const std::vector<SAILocationEntry> targets[3], LONG intervalSeconds,
                                         float resourceAdd, BYTE flags, DWORD* job) {
  SAITaskOrder order;
  order.ucKind = kAITaskAttackArmy;
  order.location = at;
  order.composition = army;
  order.defend = defend;
  for (int i = 0; i < 3; ++i) order.routes[i] = targets[i];
  order.aiValues[0] = intervalSeconds;
  order.fValue = resourceAdd;
  order.ucFlags = flags & (kAITaskTransport | kAITaskTransport2 | kAITaskDimensionGate);
  IssueTask(order, job);
}

void CAIPlayerHolder::MaintainProtectArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                                          const SAILocationEntry& protect, float radius, DWORD* job) {
  SAITaskOrder order;
  order.ucKind = kAITaskProtectArmy;
  order.location = at;
  order.composition = army;
  order.protect = protect;
  order.fValue = radius;
  IssueTask(order, job);
}

void CAIPlayerHolder::MaintainHeadRoomBase(const SAILocationEntry& at, LONG amount, DWORD* job) {
  SAITaskOrder order;
  order.ucKind = kAITaskHeadRoomBase;
  order.location = at;
  order.aiValues[0] = amount;
  IssueTask(order, job);
}

void CAIPlayerHolder::BuildEntity(const SEntityType* type, const MapPos& point) {
  if (type == nullptr) return;
  if (!AIIsPlayersOwnType(m_iSlot, type)) {
    XxxLog("AI player %d: a rebuilt type of another table is refused", m_iSlot + 1);
    return;
  }
  SAILocationEntry place;
  place.mpPos = point;
  if (!AIIsPlaceOnMap(place)) {
    XxxLog("AI player %d: a rebuilt building off the map is refused", m_iSlot + 1);
    return;
  }
  if (CAITactics_PassiveRebuild* rebuild = CAITactics_PassiveRebuild::FindOrCreate(m_pPlayer))
    rebuild->AddSite(point, type);
}

bool CAIPlayerHolder::DestructObject(DWORD* job) {
  if (job == nullptr) return false;
  CAIThink* tactic = TacticOf(*job);
  if (tactic == nullptr) return false;
  tactic->Delete();
  *job = 0;
  return true;
}

bool CAIPlayerHolder::SetProtectGroup(DWORD reference, const SAILocationEntry& at) {
  CAIThink* tactic = TacticOf(reference);
  if (tactic == nullptr) return false;
  if (!AIIsPlaceOnMap(at)) {
    XxxLog("AI player %d: a group place off the map is refused", m_iSlot + 1);
    return false;
  }
  return AISetTaskProtectGroup(tactic, at, false);
}

bool CAIPlayerHolder::SetProtectorGroup(DWORD reference, const SAILocationEntry& at) {
  CAIThink* tactic = TacticOf(reference);
  if (tactic == nullptr) return false;
  if (!AIIsPlaceOnMap(at)) {
    XxxLog("AI player %d: a group place off the map is refused", m_iSlot + 1);
    return false;
  }
  return AISetTaskProtectGroup(tactic, at, true);
}

// ---- An older save's trigger-given tail of a holder's record.

namespace {

constexpr DWORD kAIStateLocationSize = kAILocationRecordSize;
constexpr DWORD kAIStateCompositionSize = 12;
constexpr DWORD kAIStateRatioSize = 8;
constexpr DWORD kAIStateRebuildSize = 4 + 36;
// The least bytes of a task: reference, kind, place, empty lists and the
// fixed fields after them.
constexpr DWORD kAIStateTaskMinSize = 4 + 1 + kAIStateLocationSize + 4 + 8 + 4 * 4 + 12 + 4 + 1 +
                                      kAIStateLocationSize + 2 + 2 * kAIStateLocationSize;

DWORD AIStateFloatBits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}

float AIStateBitsFloat(DWORD bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, 4);
  return value;
}

void AIStateWriteByte(CXxxMemStream& stream, BYTE value) { stream.Write(&value, 1); }

void AIStateWritePos(CXxxMemStream& stream, const MapPos& pos) {
  XxxWriteDword(stream, static_cast<DWORD>(static_cast<LONG>(pos.eidMap.kind)));
  XxxWriteDword(stream, pos.eidMap.wId);
  XxxWriteDword(stream, pos.eidMap.uqId);
  XxxWriteDword(stream, static_cast<DWORD>(static_cast<LONG>(pos.sp.x)));
  XxxWriteDword(stream, static_cast<DWORD>(static_cast<LONG>(pos.sp.y)));
  XxxWriteDword(stream, static_cast<DWORD>(static_cast<LONG>(pos.sp.level)));
  XxxWriteDword(stream, AIStateFloatBits(pos.fp.x));
  XxxWriteDword(stream, AIStateFloatBits(pos.fp.y));
  XxxWriteDword(stream, AIStateFloatBits(pos.fp.z));
}



// A stored word that must lie within [low, high].
LONG AIStateField(DWORD word, LONG low, LONG high) {
  const LONG value = static_cast<LONG>(word);
  if (value < low || value > high) throw CXxxException(XXX_E_BADFORMAT);
  return value;
}

BYTE AIStateByte(CXxxMemStream& stream, BYTE high) {
  const BYTE value = ReadByte(stream);
  if (value > high) throw CXxxException(XXX_E_BADFORMAT);
  return value;
}

// A count within its limit whose entries the bytes left can hold.
DWORD AIStateCount(CXxxMemStream& stream, DWORD limit, DWORD entryBytes) {
  const DWORD count = XxxReadDword(stream);
  if (count > limit) throw CXxxException(XXX_E_BADFORMAT);
  if (static_cast<unsigned long long>(count) * entryBytes > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  return count;
}

void AIStateReadPos(CXxxMemStream& stream, MapPos& pos, const DWORD* remap) {
  pos.eidMap.kind = static_cast<signed char>(AIStateField(XxxReadDword(stream), -128, 127));
  pos.eidMap.wId = static_cast<WORD>(AIStateField(XxxReadDword(stream), 0, 0xFFFF));
  pos.eidMap.uqId = XxxReadDword(stream);
  pos.sp.x = static_cast<SHORT>(AIStateField(XxxReadDword(stream), -32768, 32767));
  pos.sp.y = static_cast<SHORT>(AIStateField(XxxReadDword(stream), -32768, 32767));
  pos.sp.level = static_cast<SHORT>(AIStateField(XxxReadDword(stream), -32768, 32767));
  pos.fp.x = AIStateBitsFloat(XxxReadDword(stream));
  pos.fp.y = AIStateBitsFloat(XxxReadDword(stream));
  pos.fp.z = AIStateBitsFloat(XxxReadDword(stream));
  // A saved game's map entities come back in new slots: the place follows
  // its map.
  if (remap != nullptr) RemapEntityId(remap, &pos.eidMap);
}


void AIStateReadLocations(CXxxMemStream& stream, std::vector<SAILocationEntry>& list, const DWORD* remap) {
  list.resize(AIStateCount(stream, kAITriggerStateMaxEntries, kAIStateLocationSize));
  for (SAILocationEntry& entry : list) ReadAILocationEntry(stream, entry, remap);
}

}  // namespace

void WriteAILocationEntry(CXxxMemStream& stream, const SAILocationEntry& entry) {
  AIStateWritePos(stream, entry.mpPos);
  XxxWriteDword(stream, static_cast<DWORD>(entry.iRadius));
  AIStateWriteByte(stream, entry.bAnywhere);
  XxxWriteDword(stream, static_cast<DWORD>(entry.iWaitMs));
  AIStateWriteByte(stream, entry.bHold);
}

void ReadAILocationEntry(CXxxMemStream& stream, SAILocationEntry& entry, const DWORD* remap) {
  AIStateReadPos(stream, entry.mpPos, remap);
  entry.iRadius = static_cast<LONG>(XxxReadDword(stream));
  entry.bAnywhere = AIStateByte(stream, 1);
  entry.iWaitMs = static_cast<LONG>(XxxReadDword(stream));
  entry.bHold = AIStateByte(stream, 1);
}

bool CAIPlayerHolder::TriggerStateFollows(const CXxxMemStream& stream) {
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kAITriggerStateTag;
}

namespace {

// A task of an older tail: the reference the trigger variables hold, the
// order and the two group places (flag set when named).
struct SAIOldTask {
  DWORD dwReference = 0;
  SAITaskOrder order;
  BYTE bProtectGroup = 0;
  BYTE bProtectorGroup = 0;
  SAILocationEntry protectGroup;
  SAILocationEntry protectorGroup;
};

// The player's type of a saved index; a type its table lacks is refused.
const SEntityType* AIStateType(int slot, LONG index) {
  const SEntityType* type = AITriggerTypeOf(slot, index);
  if (type == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  return type;
}

bool AIHasOwnSchedule(CAIPlayer* player) {
  const _VElementChain* nodes = player->GetThinkNodes();
  for (_VElement* element = nodes != nullptr ? nodes->head : nullptr; element != nullptr; element = element->next) {
    auto* node = dynamic_cast<CAITactics_Schedule*>(element);
    if (node != nullptr && node->OwnsList() && std::strcmp(node->GetClassName(), CAITactics_Schedule::AIClassName()) == 0)
      return true;
  }
  return false;
}

}  // namespace

void CAIPlayerHolder::ReadOldTriggerState(CXxxMemStream& stream, const DWORD* remap) {
  if (m_pPlayer == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  // ---- Read and check the whole tail before anything is made.
  if (ReadByte(stream) != kAITriggerStateTag) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD next = XxxReadDword(stream);
  if (next == 0 || next > kAITaskNumberMask) throw CXxxException(XXX_E_BADFORMAT);
  const BYTE generalKind = AIStateByte(stream, kAIGeneralCampaign);
  const BYTE produceStyle = AIStateByte(stream, kAIMostProduceStyle);
  LONG times[6] = {};
  for (LONG& time : times) time = static_cast<LONG>(XxxReadDword(stream));
  const LONG nation = static_cast<LONG>(XxxReadDword(stream));
  const BYTE attackSet = AIStateByte(stream, 1);
  const DWORD firstAttackMs = XxxReadDword(stream);
  const DWORD attackIntervalMs = XxxReadDword(stream);
  const float strength = AIStateBitsFloat(XxxReadDword(stream));
  const float strengthModify = AIStateBitsFloat(XxxReadDword(stream));
  std::vector<std::pair<const SEntityType*, float>> ratios(
      AIStateCount(stream, kAITriggerStateMaxEntries, kAIStateRatioSize));
  for (auto& [type, ratio] : ratios) {
    type = AIStateType(m_iSlot, AIStateField(XxxReadDword(stream), 0, 0xFFFF));
    ratio = AIStateBitsFloat(XxxReadDword(stream));
  }
  std::vector<std::pair<const SEntityType*, DWORD>> research(AIStateCount(stream, kAITriggerStateMaxEntries, 8));
  for (auto& [type, ms] : research) {
    type = AIStateType(m_iSlot, AIStateField(XxxReadDword(stream), 0, 0xFFFF));
    ms = XxxReadDword(stream);
  }
  std::vector<SAIOldTask> tasks(AIStateCount(stream, kAITriggerStateMaxTasks, kAIStateTaskMinSize));
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    SAIOldTask& task = tasks[i];
    SAITaskOrder& order = task.order;
    task.dwReference = XxxReadDword(stream);
    // The reference names this holder, a number, and no other task of the
    // tail.
    if ((task.dwReference >> 24) != static_cast<DWORD>(m_iSlot + 1) || (task.dwReference & kAITaskNumberMask) == 0)
      throw CXxxException(XXX_E_BADFORMAT);
    for (std::size_t k = 0; k < i; ++k)
      if (tasks[k].dwReference == task.dwReference) throw CXxxException(XXX_E_BADFORMAT);
    order.ucKind = AIStateByte(stream, kAITaskHeadRoomBase);
    if (order.ucKind == 0) throw CXxxException(XXX_E_BADFORMAT);
    ReadAILocationEntry(stream, order.location, remap);
    order.composition.entries.resize(AIStateCount(stream, kAITriggerStateMaxEntries, kAIStateCompositionSize));
    for (SAIArmyCompositionEntry& entry : order.composition.entries) {
      entry.iTypeIndex = AIStateField(XxxReadDword(stream), 0, 0xFFFF);
      (void)AIStateType(m_iSlot, entry.iTypeIndex);
      entry.iNumber = static_cast<LONG>(XxxReadDword(stream));
      entry.fRatio = AIStateBitsFloat(XxxReadDword(stream));
    }
    order.composition.fMaxResourceValue = AIStateBitsFloat(XxxReadDword(stream));
    order.composition.fPriority = AIStateBitsFloat(XxxReadDword(stream));
    AIStateReadLocations(stream, order.defend, remap);
    for (auto& list : order.routes) AIStateReadLocations(stream, list, remap);
    for (LONG& value : order.aiValues) value = static_cast<LONG>(XxxReadDword(stream));
    order.fValue = AIStateBitsFloat(XxxReadDword(stream));
    order.ucFlags = AIStateByte(stream, kAITaskTransport | kAITaskTransport2 | kAITaskDimensionGate);
    ReadAILocationEntry(stream, order.protect, remap);
    task.bProtectGroup = AIStateByte(stream, 1);
    task.bProtectorGroup = AIStateByte(stream, 1);
    ReadAILocationEntry(stream, task.protectGroup, remap);
    ReadAILocationEntry(stream, task.protectorGroup, remap);
    // The places a command refuses.
    if (!AITaskPlacesOnMap(order) || (task.bProtectGroup != 0 && !AIIsPlaceOnMap(task.protectGroup)) ||
        (task.bProtectorGroup != 0 && !AIIsPlaceOnMap(task.protectorGroup)))
      throw CXxxException(XXX_E_BADFORMAT);
  }
  std::vector<std::pair<const SEntityType*, MapPos>> rebuilds(
      AIStateCount(stream, kAITriggerStateMaxEntries, kAIStateRebuildSize));
  for (auto& [type, pos] : rebuilds) {
    // The player's own record of the type, as the trigger handed it.
    type = AIStateType(m_iSlot, AIStateField(XxxReadDword(stream), 0, 0xFFFF));
    AIStateReadPos(stream, pos, remap);
  }

  // ---- What the player lacks of it becomes what the commands make now.
  // A player of a version-1 entry was made as in a new game; one of a later
  // entry holds the tactics already, under the references of the tail.
  const bool fresh = AIEntryReadVersion() == kAIEntryVersionScriptsOnly;
  const bool hadRebuild = m_pPlayer->FindThinkNode(CAITactics_PassiveRebuild::AIClassName()) != nullptr;
  if (generalKind != 0 && m_pPlayer->FindThinkNode(AIGeneralClass(generalKind)) == nullptr) {
    if (generalKind == kAIGeneralHC1) AssignHC1General(produceStyle, times);
    if (generalKind == kAIGeneralDaravezaz) AssignDaravezazCampaign(produceStyle, times);
    if (generalKind == kAIGeneralCampaign) AssignCampaignGeneral(nation);
    for (const auto& [type, ratio] : ratios) SetMilitaryUnitRatio(type, ratio);
    if (attackSet != 0) SetAttackParameters(firstAttackMs, attackIntervalMs, strength, strengthModify);
  }
  if (!AIHasOwnSchedule(m_pPlayer))
    for (const auto& [type, ms] : research) SetMinResearchTime(type, ms);
  if (!hadRebuild && !rebuilds.empty()) {
    CAITactics_PassiveRebuild* rebuild = CAITactics_PassiveRebuild::FindOrCreate(m_pPlayer);
    for (const auto& [type, pos] : rebuilds) rebuild->AddSite(pos, type);
  }
  const BYTE race = m_pPlayer->GetRace();
  for (const SAIOldTask& task : tasks) {
    const CAIThink* kept = TacticOf(task.dwReference);
    if (kept != nullptr && std::strcmp(kept->GetClassName(), AITaskTacticClass(task.order.ucKind, race)) == 0) continue;
    // (A later entry's base task whose tactic is gone is not made again:
    // its base stands in the base list, and a tactic that found no
    // building ended itself.)
    if (!fresh && task.order.ucKind == kAITaskBase) continue;
    CAIThink* made = AICreateTaskTactic(m_pPlayer, m_iSlot, task.order);
    if (made != nullptr && task.bProtectGroup != 0) AISetTaskProtectGroup(made, task.protectGroup, false);
    if (made != nullptr && task.bProtectorGroup != 0) AISetTaskProtectGroup(made, task.protectorGroup, true);
    const DWORD reference = made != nullptr || task.order.ucKind == kAITaskBase ? ReferenceOf(made) : 0;
    g_AIReferenceChanges.push_back({m_iSlot, {task.dwReference, reference}});
  }
  if (fresh) g_AIClearedSlots.push_back(m_iSlot);
}

// ---- The ally chat's entry points.

void CAIPlayerHolder::OnChatEvent(BYTE sender, const char* text) {
  if (CAIP_Chat* chat = AIGetChat(m_pPlayer)) chat->OnAllyChat(sender, text);
}

void CAIPlayerHolder::SendChat(BYTE sender, const MapPos& position) {
  if (CAIP_Chat* chat = AIGetChat(m_pPlayer)) chat->OnAllySignal(sender, position);
}

void CAIPlayerHolder::ReceiveChatMessage(BYTE sender, const BYTE* payload, DWORD size) {
  CAIP_Chat* chat = AIGetChat(m_pPlayer);
  if (chat == nullptr || payload == nullptr || size == 0) return;
  // The chat keeps its own copy; the caller's block goes with its message.
  const std::vector<BYTE> copy(payload, payload + size);
  chat->OnMessage(sender, copy.data(), static_cast<DWORD>(copy.size()));
}

void CAIPlayerHolder::WriteChatState(CXxxMemStream& stream) const {
  const CAIP_Chat* chat = AIGetChat(m_pPlayer);
  if (chat != nullptr && chat->HasState()) chat->WriteState(stream);
}

bool CAIPlayerHolder::ChatStateFollows(const CXxxMemStream& stream) {
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kAIChatStateTag;
}
