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
  ForgetEndedTasks();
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
  // What the triggers gave, when there is any.
  WriteTriggerState(stream);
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
  if (TriggerStateFollows(stream)) {
    const DWORD result = ReadTriggerState(stream, g_pLoadRemap);
    if (result != XXX_OK) throw CXxxException(result);
  }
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
    return e.GetCode();
  } catch (std::bad_alloc&) {
    DeleteAIPlayers();
    return XXX_E_OUTOFMEMORY;
  }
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
constexpr LONG kAIWorkersNoLimit = 0;
constexpr LONG kAIWorkersNone = 999;
// The produce styles of a campaign general (0 to 3).
constexpr BYTE kAIMostProduceStyle = 3;

LONG AIWorkerMaximum(LONG given) {
  if (given == kAIWorkersNoLimit) return -1;
  if (given == kAIWorkersNone) return 0;
  return given;
}

// The type's index in whichever table holds the record; 0 for none.
LONG AITypeIndexOf(const SEntityType* type) {
  DWORD index = 0;
  DWORD owner = 0;
  return type != nullptr && LocateEntityType(type, &index, &owner) ? static_cast<LONG>(index) : 0;
}

// Continues a CRC-32 register with the value's bytes in little-endian
// order.
class CAICrc {
 public:
  explicit CAICrc(DWORD crc) : m_dwCrc(crc) {}
  void Dword(DWORD value) {
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    m_dwCrc = XxxCrc32(bytes, 4, &m_dwCrc);
  }
  void Long(LONG value) { Dword(static_cast<DWORD>(value)); }
  void Float(float value) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, 4);
    Dword(bits);
  }
  void Pos(const MapPos& pos) {
    Dword(pos.eidMap.uqId);
    Dword(pos.eidMap.wId);
    Long(pos.sp.x);
    Long(pos.sp.y);
    Long(pos.sp.level);
    Float(pos.fp.x);
    Float(pos.fp.y);
    Float(pos.fp.z);
  }
  void Location(const SAILocationEntry& entry) {
    Pos(entry.mpPos);
    Long(entry.iRadius);
    Dword(entry.bAnywhere);
    Long(entry.iWaitMs);
    Dword(entry.bHold);
  }
  void Locations(const std::vector<SAILocationEntry>& list) {
    Dword(static_cast<DWORD>(list.size()));
    for (const SAILocationEntry& entry : list) Location(entry);
  }
  DWORD Get() const { return m_dwCrc; }

 private:
  DWORD m_dwCrc;
};

}  // namespace

void CAIPlayerHolder::AssignGeneral(BYTE kind, BYTE produceStyle, const LONG times[6]) {
  if (produceStyle > kAIMostProduceStyle) {
    XxxLog("AI player %d: produce style %u is refused", m_iSlot + 1, static_cast<unsigned>(produceStyle));
    return;
  }
  m_General.ucKind = kind;
  m_General.ucProduceStyle = produceStyle;
  std::copy(times, times + 6, m_General.aiTimes);
}

void CAIPlayerHolder::AssignHC1General(BYTE produceStyle, const LONG times[6]) {
  if (produceStyle > kAIMostProduceStyle) {
    XxxLog("AI player %d: produce style %u is refused", m_iSlot + 1, static_cast<unsigned>(produceStyle));
    return;
  }
  AssignGeneral(kAIGeneralHC1, produceStyle, times);
  if (m_pPlayer == nullptr) return;
  // The trigger's seconds and army strength, as the unsigned values the
  // trigger read.
  auto* general = AINew<CAITactics_HC1_General>(
      m_pPlayer, m_pPlayer, produceStyle, static_cast<DWORD>(times[0]), static_cast<DWORD>(times[1]),
      static_cast<DWORD>(times[2]), static_cast<DWORD>(times[3]), static_cast<DWORD>(times[4]),
      static_cast<DWORD>(times[5]));
  general->Activate();
}

void CAIPlayerHolder::AssignDaravezazCampaign(BYTE produceStyle, const LONG times[6]) {
  if (produceStyle > kAIMostProduceStyle) {
    XxxLog("AI player %d: produce style %u is refused", m_iSlot + 1, static_cast<unsigned>(produceStyle));
    return;
  }
  AssignGeneral(kAIGeneralDaravezaz, produceStyle, times);
  if (m_pPlayer == nullptr) return;
  auto* general = AINew<CAITactics_DaravezazCampaign1>(
      m_pPlayer, m_pPlayer, produceStyle, static_cast<DWORD>(times[0]), static_cast<DWORD>(times[1]),
      static_cast<DWORD>(times[2]), static_cast<DWORD>(times[3]), static_cast<DWORD>(times[4]),
      static_cast<DWORD>(times[5]));
  general->Activate();
}

void CAIPlayerHolder::AssignCampaignGeneral(LONG nation) {
  if (m_General.ucKind == 0) m_General.ucKind = kAIGeneralCampaign;
  m_General.iNation = nation;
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
  const LONG index = AITypeIndexOf(type);
  for (auto& entry : m_General.ratios) {
    if (entry.first == index) {
      entry.second = ratio;
      return;
    }
  }
  m_General.ratios.emplace_back(index, ratio);
}

void CAIPlayerHolder::SetMinResearchTime(const SEntityType* type, DWORD ms) {
  if (type == nullptr || type->cType != kAIResearchTypeClass) return;
  if (!AIIsPlayersOwnType(m_iSlot, type)) {
    XxxLog("AI player %d: a research time for a type of another table is refused", m_iSlot + 1);
    return;
  }
  if (m_pPlayer != nullptr) {
    // The schedule tactic that owns its list (a campaign general's own
    // schedule tactic does not).
    CAITactics_Schedule* schedules = nullptr;
    if (const _VElementChain* nodes = m_pPlayer->GetThinkNodes()) {
      for (_VElement* element = nodes->head; element != nullptr && schedules == nullptr; element = element->next) {
        auto* node = dynamic_cast<CAITactics_Schedule*>(element);
        if (node != nullptr && node->OwnsList() &&
            std::strcmp(node->GetClassName(), CAITactics_Schedule::AIClassName()) == 0)
          schedules = node;
      }
    }
    if (schedules == nullptr) schedules = AINew<CAITactics_Schedule>(m_pPlayer, m_pPlayer, true);
    schedules->AddSchedule(AINew<CAISchedule_Research>(m_pPlayer, m_pPlayer, ms, type));
  }
  const LONG index = AITypeIndexOf(type);
  for (auto& entry : m_MinResearchTimes) {
    if (entry.first == index) {
      entry.second = ms;
      return;
    }
  }
  m_MinResearchTimes.emplace_back(index, ms);
}

bool CAIPlayerHolder::SetAttackParameters(DWORD firstAttackMs, DWORD attackIntervalMs, float strength,
                                          float strengthModify) {
  if (!HasCampaignGeneral()) {
    XxxLog("AI player %d: no campaign general yet; the attack parameters are not handed on", m_iSlot + 1);
    return false;
  }
  if (CAITactics_General_Campaign1* general = GeneralTactic())
    general->SetAttackParameters(firstAttackMs, attackIntervalMs, strength, strengthModify);
  m_General.bAttackSet = 1;
  m_General.dwFirstAttackMs = firstAttackMs;
  m_General.dwAttackIntervalMs = attackIntervalMs;
  m_General.fArmyStrength = strength;
  m_General.fArmyStrengthModify = strengthModify;
  return true;
}

SAITask& CAIPlayerHolder::NewTask(BYTE kind, const SAILocationEntry& at, DWORD* job) {
  (void)job;
  SAITask task;
  task.ucKind = kind;
  task.location = at;
  m_Tasks.push_back(std::move(task));
  return m_Tasks.back();
}

void CAIPlayerHolder::IssueTask(DWORD* job) {
  SAITask& task = m_Tasks.back();
  if (!AITaskPlacesOnMap(task)) {
    XxxLog("AI player %d: a task with a place off the map is refused", m_iSlot + 1);
    m_Tasks.pop_back();
    if (job != nullptr) *job = 0;
    return;
  }
  DWORD id = 0;
  if (m_pPlayer != nullptr && AITaskTacticClass(task.ucKind, m_pPlayer->GetRace()) != nullptr) {
    CAIThink* tactic = AICreateTaskTactic(m_pPlayer, m_iSlot, task);
    if (tactic == nullptr && task.ucKind == kAITaskBase) {
      // A base order on a place without the player's buildings made the
      // base and the passive rebuild and leaves no tactic: the task stays
      // as given, under an id of its own.
      id = m_pPlayer->GetObjectIdTable().nextId++;
    } else if (tactic == nullptr) {
      // Refused (logged where it was refused): nothing stays.
      m_Tasks.pop_back();
      if (job != nullptr) *job = 0;
      return;
    } else {
      const CXxxObjectHandle handle = tactic->GetHandle();
      for (std::size_t i = 0; i + 1 < m_Tasks.size(); ++i) {
        if (m_Tasks[i].hTactic.IsValid() && m_Tasks[i].hTactic.id == handle.id) {
          // The tactic that serves the whole player (the Daravezaz
          // head-room) keeps the task that made it.
          const DWORD reference = m_Tasks[i].dwReference;
          m_Tasks.pop_back();
          if (job != nullptr) *job = reference;
          return;
        }
      }
      task.hTactic = handle;
      id = handle.id;
    }
  } else if (m_pPlayer != nullptr) {
    // A task no tactic carries out still takes an id of the player's
    // table, so that no tactic's reference can ever equal its own.
    id = m_pPlayer->GetObjectIdTable().nextId++;
  } else {
    id = m_dwNextTask;
  }
  // The running number still counts the tasks given (the saved tail keeps
  // it); it wraps within its 24 bits and never gives 0.
  m_dwNextTask = (m_dwNextTask & kAITaskNumberMask) == kAITaskNumberMask ? 1 : m_dwNextTask + 1;
  task.dwReference = (static_cast<DWORD>(m_iSlot + 1) << 24) | (id & kAITaskNumberMask);
  if (job != nullptr) *job = task.dwReference;
}

void CAIPlayerHolder::ForgetEndedTasks() {
  if (m_pPlayer == nullptr) return;
  // Every peer forgets them in the same think, so the tasks a save holds
  // all have their tactics: a loaded task without one is of a save made
  // before the tactics were kept.
  const BYTE race = m_pPlayer->GetRace();
  m_Tasks.erase(std::remove_if(m_Tasks.begin(), m_Tasks.end(),
                               [&](const SAITask& task) {
                                 return task.ucKind != kAITaskBase &&
                                        AITaskTacticClass(task.ucKind, race) != nullptr &&
                                        TacticOf(task) == nullptr;
                               }),
                m_Tasks.end());
}

CAIThink* CAIPlayerHolder::TacticOf(const SAITask& task) const {
  return dynamic_cast<CAIThink*>(AIObjectOf(task.hTactic));
}

void CAIPlayerHolder::LinkTaskTactics() {
  if (m_pPlayer == nullptr) return;
  // No id given from now on may equal a task's (a save made before the
  // tasks took their ids from the table holds running numbers): a no-op
  // for the tasks of a later save, whose ids the table gave.
  CXxxObjectIdTable& ids = m_pPlayer->GetObjectIdTable();
  for (const SAITask& task : m_Tasks) {
    const DWORD id = task.dwReference & kAITaskNumberMask;
    if (id >= ids.nextId) ids.nextId = id + 1;
  }
  // A campaign general of a save made before the general was kept in the
  // player: made again with what the triggers gave it.
  if (m_General.ucKind == kAIGeneralCampaign && m_pPlayer->GetCampaignGeneral() == nullptr) {
    auto* general = AINew<CAITactics_General_Campaign1>(m_pPlayer, m_pPlayer);
    for (const auto& [index, ratio] : m_General.ratios)
      if (const SEntityType* type = AITriggerTypeOf(m_iSlot, index)) general->SetMilitaryUnitRatio(type, ratio);
    if (m_General.bAttackSet != 0)
      general->SetAttackParameters(m_General.dwFirstAttackMs, m_General.dwAttackIntervalMs, m_General.fArmyStrength,
                                   m_General.fArmyStrengthModify);
  }
  // Rebuilt buildings of a save made before the passive rebuild kept them.
  if (!m_Rebuilds.empty() && m_pPlayer->FindThinkNode(CAITactics_PassiveRebuild::AIClassName()) == nullptr) {
    CAITactics_PassiveRebuild* rebuild = CAITactics_PassiveRebuild::FindOrCreate(m_pPlayer);
    for (const SAIRebuildEntry& entry : m_Rebuilds) rebuild->AddSite(entry.mpPos, entry.pType);
  }
  for (SAITask& task : m_Tasks) {
    task.hTactic = CXxxObjectHandle();
    const char* className = AITaskTacticClass(task.ucKind, m_pPlayer->GetRace());
    if (className == nullptr) continue;
    // (A base task whose tactic is gone is not made again: its base stands
    // in the base list, and a tactic that found no building ended itself.)
    const CXxxObjectHandle handle =
        m_pPlayer->GetObjectIdTable().Resolve(nullptr, task.dwReference & kAITaskNumberMask);
    auto* tactic = dynamic_cast<CAIThink*>(AIObjectOf(handle));
    if (tactic != nullptr && std::strcmp(tactic->GetClassName(), className) == 0) {
      task.hTactic = handle;
      continue;
    }
    // A task of a save made before its kind had a tactic: the tactic its
    // command now makes, under the reference the triggers hold.
    if (task.ucKind == kAITaskBase) continue;
    if (CAIThink* made = AICreateTaskTactic(m_pPlayer, m_iSlot, task)) task.hTactic = made->GetHandle();
  }
}

void CAIPlayerHolder::MaintainBase(const SAILocationEntry& at, LONG towers, LONG goldWorkers, LONG woodWorkers,
                                   LONG gemWorkers, DWORD* job) {
  (void)towers;
  SAITask& task = NewTask(kAITaskBase, at, job);
  task.aiValues[0] = AIWorkerMaximum(goldWorkers);
  task.aiValues[1] = AIWorkerMaximum(woodWorkers);
  task.aiValues[2] = AIWorkerMaximum(gemWorkers);
  IssueTask(job);
}

void CAIPlayerHolder::MaintainDefendArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                                         const std::vector<SAILocationEntry>& defend, DWORD* job) {
  SAITask& task = NewTask(kAITaskDefendArmy, at, job);
  task.composition = army;
  task.defend = defend;
  IssueTask(job);
}

void CAIPlayerHolder::MaintainPatrolArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                                         const std::vector<SAILocationEntry> routes[3], BYTE transport, DWORD* job) {
  SAITask& task = NewTask(kAITaskPatrolArmy, at, job);
  task.composition = army;
  for (int i = 0; i < 3; ++i) task.routes[i] = routes[i];
  task.ucFlags = transport != 0 ? kAITaskTransport : 0;
  IssueTask(job);
}

void CAIPlayerHolder::MaintainAttackArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                                         const std::vector<SAILocationEntry>& defend,
                                         const std::vector<SAILocationEntry> targets[3], LONG intervalSeconds,
                                         float resourceAdd, BYTE flags, DWORD* job) {
  SAITask& task = NewTask(kAITaskAttackArmy, at, job);
  task.composition = army;
  task.defend = defend;
  for (int i = 0; i < 3; ++i) task.routes[i] = targets[i];
  task.aiValues[0] = intervalSeconds;
  task.fValue = resourceAdd;
  task.ucFlags = flags & (kAITaskTransport | kAITaskTransport2 | kAITaskDimensionGate);
  IssueTask(job);
}

void CAIPlayerHolder::MaintainProtectArmy(const SAILocationEntry& at, const SAIArmyComposition& army,
                                          const SAILocationEntry& protect, float radius, DWORD* job) {
  SAITask& task = NewTask(kAITaskProtectArmy, at, job);
  task.composition = army;
  task.protect = protect;
  task.fValue = radius;
  IssueTask(job);
}

void CAIPlayerHolder::MaintainHeadRoomBase(const SAILocationEntry& at, LONG amount, DWORD* job) {
  SAITask& task = NewTask(kAITaskHeadRoomBase, at, job);
  task.aiValues[0] = amount;
  IssueTask(job);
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
  SAIRebuildEntry entry;
  entry.pType = type;
  entry.iTypeIndex = AITypeIndexOf(type);
  entry.mpPos = point;
  m_Rebuilds.push_back(entry);
}

SAITask* CAIPlayerHolder::FindOwnTask(DWORD reference) {
  if (reference == 0) return nullptr;
  for (SAITask& task : m_Tasks)
    if (task.dwReference == reference) return &task;
  return nullptr;
}

const SAITask* CAIPlayerHolder::FindTask(DWORD reference) const {
  return const_cast<CAIPlayerHolder*>(this)->FindOwnTask(reference);
}

bool CAIPlayerHolder::DestructObject(DWORD* job) {
  if (job == nullptr) return false;
  SAITask* task = FindOwnTask(*job);
  if (task == nullptr) return false;
  // The tactic goes with its task (a tactic that already ended itself is
  // gone).
  if (CAIThink* tactic = TacticOf(*task)) tactic->Delete();
  m_Tasks.erase(m_Tasks.begin() + (task - m_Tasks.data()));
  *job = 0;
  return true;
}

bool CAIPlayerHolder::SetProtectGroup(DWORD reference, const SAILocationEntry& at) {
  SAITask* task = FindOwnTask(reference);
  if (task == nullptr) return false;
  if (!AIIsPlaceOnMap(at)) {
    XxxLog("AI player %d: a group place off the map is refused", m_iSlot + 1);
    return false;
  }
  task->bProtectGroup = 1;
  task->protectGroup = at;
  AISetTaskProtectGroup(TacticOf(*task), at, false);
  return true;
}

bool CAIPlayerHolder::SetProtectorGroup(DWORD reference, const SAILocationEntry& at) {
  SAITask* task = FindOwnTask(reference);
  if (task == nullptr) return false;
  if (!AIIsPlaceOnMap(at)) {
    XxxLog("AI player %d: a group place off the map is refused", m_iSlot + 1);
    return false;
  }
  task->bProtectorGroup = 1;
  task->protectorGroup = at;
  AISetTaskProtectGroup(TacticOf(*task), at, true);
  return true;
}

DWORD CAIPlayerHolder::TaskChecksum(DWORD crc) const {
  CAICrc sum(crc);
  sum.Long(m_iSlot);
  sum.Dword(m_General.ucKind);
  sum.Dword(m_General.ucProduceStyle);
  for (LONG time : m_General.aiTimes) sum.Long(time);
  sum.Long(m_General.iNation);
  sum.Dword(m_General.bAttackSet);
  sum.Dword(m_General.dwFirstAttackMs);
  sum.Dword(m_General.dwAttackIntervalMs);
  sum.Float(m_General.fArmyStrength);
  sum.Float(m_General.fArmyStrengthModify);
  sum.Dword(static_cast<DWORD>(m_General.ratios.size()));
  for (const auto& [index, ratio] : m_General.ratios) {
    sum.Long(index);
    sum.Float(ratio);
  }
  sum.Dword(static_cast<DWORD>(m_MinResearchTimes.size()));
  for (const auto& [index, ms] : m_MinResearchTimes) {
    sum.Long(index);
    sum.Dword(ms);
  }
  sum.Dword(static_cast<DWORD>(m_Tasks.size()));
  for (const SAITask& task : m_Tasks) {
    sum.Dword(task.dwReference);
    sum.Dword(task.ucKind);
    sum.Location(task.location);
    sum.Dword(static_cast<DWORD>(task.composition.entries.size()));
    for (const SAIArmyCompositionEntry& entry : task.composition.entries) {
      sum.Long(entry.iTypeIndex);
      sum.Long(entry.iNumber);
      sum.Float(entry.fRatio);
    }
    sum.Float(task.composition.fMaxResourceValue);
    sum.Float(task.composition.fPriority);
    sum.Locations(task.defend);
    for (const auto& route : task.routes) sum.Locations(route);
    for (LONG value : task.aiValues) sum.Long(value);
    sum.Float(task.fValue);
    sum.Dword(task.ucFlags);
    sum.Location(task.protect);
    sum.Dword(task.bProtectGroup);
    sum.Location(task.protectGroup);
    sum.Dword(task.bProtectorGroup);
    sum.Location(task.protectorGroup);
  }
  sum.Dword(static_cast<DWORD>(m_Rebuilds.size()));
  for (const SAIRebuildEntry& entry : m_Rebuilds) {
    sum.Long(entry.iTypeIndex);
    sum.Pos(entry.mpPos);
  }
  sum.Dword(m_dwNextTask);
  return sum.Get();
}

// ---- The trigger-given tail of a holder's record.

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


void AIStateWriteLocations(CXxxMemStream& stream, const std::vector<SAILocationEntry>& list) {
  XxxWriteDword(stream, static_cast<DWORD>(list.size()));
  for (const SAILocationEntry& entry : list) WriteAILocationEntry(stream, entry);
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

bool CAIPlayerHolder::HasTriggerState() const {
  return m_General.ucKind != 0 || !m_MinResearchTimes.empty() || !m_Tasks.empty() || !m_Rebuilds.empty() ||
         m_dwNextTask != 1;
}

void CAIPlayerHolder::WriteTriggerState(CXxxMemStream& stream) const {
  if (!HasTriggerState()) return;
  AIStateWriteByte(stream, kAITriggerStateTag);
  XxxWriteDword(stream, m_dwNextTask);
  const SAICampaignGeneral& general = m_General;
  AIStateWriteByte(stream, general.ucKind);
  AIStateWriteByte(stream, general.ucProduceStyle);
  for (LONG time : general.aiTimes) XxxWriteDword(stream, static_cast<DWORD>(time));
  XxxWriteDword(stream, static_cast<DWORD>(general.iNation));
  AIStateWriteByte(stream, general.bAttackSet);
  XxxWriteDword(stream, general.dwFirstAttackMs);
  XxxWriteDword(stream, general.dwAttackIntervalMs);
  XxxWriteDword(stream, AIStateFloatBits(general.fArmyStrength));
  XxxWriteDword(stream, AIStateFloatBits(general.fArmyStrengthModify));
  XxxWriteDword(stream, static_cast<DWORD>(general.ratios.size()));
  for (const auto& [type, ratio] : general.ratios) {
    XxxWriteDword(stream, static_cast<DWORD>(type));
    XxxWriteDword(stream, AIStateFloatBits(ratio));
  }
  XxxWriteDword(stream, static_cast<DWORD>(m_MinResearchTimes.size()));
  for (const auto& [type, ms] : m_MinResearchTimes) {
    XxxWriteDword(stream, static_cast<DWORD>(type));
    XxxWriteDword(stream, ms);
  }
  XxxWriteDword(stream, static_cast<DWORD>(m_Tasks.size()));
  for (const SAITask& task : m_Tasks) {
    XxxWriteDword(stream, task.dwReference);
    AIStateWriteByte(stream, task.ucKind);
    WriteAILocationEntry(stream, task.location);
    XxxWriteDword(stream, static_cast<DWORD>(task.composition.entries.size()));
    for (const SAIArmyCompositionEntry& entry : task.composition.entries) {
      XxxWriteDword(stream, static_cast<DWORD>(entry.iTypeIndex));
      XxxWriteDword(stream, static_cast<DWORD>(entry.iNumber));
      XxxWriteDword(stream, AIStateFloatBits(entry.fRatio));
    }
    XxxWriteDword(stream, AIStateFloatBits(task.composition.fMaxResourceValue));
    XxxWriteDword(stream, AIStateFloatBits(task.composition.fPriority));
    AIStateWriteLocations(stream, task.defend);
    for (const auto& list : task.routes) AIStateWriteLocations(stream, list);
    for (LONG value : task.aiValues) XxxWriteDword(stream, static_cast<DWORD>(value));
    XxxWriteDword(stream, AIStateFloatBits(task.fValue));
    AIStateWriteByte(stream, task.ucFlags);
    WriteAILocationEntry(stream, task.protect);
    AIStateWriteByte(stream, task.bProtectGroup);
    AIStateWriteByte(stream, task.bProtectorGroup);
    WriteAILocationEntry(stream, task.protectGroup);
    WriteAILocationEntry(stream, task.protectorGroup);
  }
  XxxWriteDword(stream, static_cast<DWORD>(m_Rebuilds.size()));
  for (const SAIRebuildEntry& entry : m_Rebuilds) {
    XxxWriteDword(stream, static_cast<DWORD>(entry.iTypeIndex));
    AIStateWritePos(stream, entry.mpPos);
  }
}

bool CAIPlayerHolder::TriggerStateFollows(const CXxxMemStream& stream) {
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kAITriggerStateTag;
}

DWORD CAIPlayerHolder::ReadTriggerState(CXxxMemStream& stream, const DWORD* remap) {
  SAICampaignGeneral general;
  std::vector<std::pair<LONG, DWORD>> research;
  std::vector<SAITask> tasks;
  std::vector<SAIRebuildEntry> rebuilds;
  DWORD next = 0;
  try {
    if (ReadByte(stream) != kAITriggerStateTag) throw CXxxException(XXX_E_BADFORMAT);
    next = XxxReadDword(stream);
    if (next == 0 || next > kAITaskNumberMask) throw CXxxException(XXX_E_BADFORMAT);
    general.ucKind = AIStateByte(stream, kAIGeneralCampaign);
    general.ucProduceStyle = ReadByte(stream);
    for (LONG& time : general.aiTimes) time = static_cast<LONG>(XxxReadDword(stream));
    general.iNation = static_cast<LONG>(XxxReadDword(stream));
    general.bAttackSet = AIStateByte(stream, 1);
    general.dwFirstAttackMs = XxxReadDword(stream);
    general.dwAttackIntervalMs = XxxReadDword(stream);
    general.fArmyStrength = AIStateBitsFloat(XxxReadDword(stream));
    general.fArmyStrengthModify = AIStateBitsFloat(XxxReadDword(stream));
    general.ratios.resize(AIStateCount(stream, kAITriggerStateMaxEntries, kAIStateRatioSize));
    for (auto& [type, ratio] : general.ratios) {
      type = AIStateField(XxxReadDword(stream), 0, 0xFFFF);
      ratio = AIStateBitsFloat(XxxReadDword(stream));
    }
    research.resize(AIStateCount(stream, kAITriggerStateMaxEntries, 8));
    for (auto& [type, ms] : research) {
      type = AIStateField(XxxReadDword(stream), 0, 0xFFFF);
      ms = XxxReadDword(stream);
    }
    tasks.resize(AIStateCount(stream, kAITriggerStateMaxTasks, kAIStateTaskMinSize));
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      SAITask& task = tasks[i];
      task.dwReference = XxxReadDword(stream);
      // The reference names this holder, a running number, and no other
      // task of the tail.
      if ((task.dwReference >> 24) != static_cast<DWORD>(m_iSlot + 1) || (task.dwReference & kAITaskNumberMask) == 0)
        throw CXxxException(XXX_E_BADFORMAT);
      for (std::size_t k = 0; k < i; ++k)
        if (tasks[k].dwReference == task.dwReference) throw CXxxException(XXX_E_BADFORMAT);
      task.ucKind = AIStateByte(stream, kAITaskHeadRoomBase);
      if (task.ucKind == 0) throw CXxxException(XXX_E_BADFORMAT);
      ReadAILocationEntry(stream, task.location, remap);
      task.composition.entries.resize(
          AIStateCount(stream, kAITriggerStateMaxEntries, kAIStateCompositionSize));
      for (SAIArmyCompositionEntry& entry : task.composition.entries) {
        entry.iTypeIndex = AIStateField(XxxReadDword(stream), 0, 0xFFFF);
        entry.iNumber = static_cast<LONG>(XxxReadDword(stream));
        entry.fRatio = AIStateBitsFloat(XxxReadDword(stream));
      }
      task.composition.fMaxResourceValue = AIStateBitsFloat(XxxReadDword(stream));
      task.composition.fPriority = AIStateBitsFloat(XxxReadDword(stream));
      AIStateReadLocations(stream, task.defend, remap);
      for (auto& list : task.routes) AIStateReadLocations(stream, list, remap);
      for (LONG& value : task.aiValues) value = static_cast<LONG>(XxxReadDword(stream));
      task.fValue = AIStateBitsFloat(XxxReadDword(stream));
      task.ucFlags = AIStateByte(stream, kAITaskTransport | kAITaskTransport2 | kAITaskDimensionGate);
      ReadAILocationEntry(stream, task.protect, remap);
      task.bProtectGroup = AIStateByte(stream, 1);
      task.bProtectorGroup = AIStateByte(stream, 1);
      ReadAILocationEntry(stream, task.protectGroup, remap);
      ReadAILocationEntry(stream, task.protectorGroup, remap);
    }
    rebuilds.resize(AIStateCount(stream, kAITriggerStateMaxEntries, kAIStateRebuildSize));
    for (SAIRebuildEntry& entry : rebuilds) {
      entry.iTypeIndex = AIStateField(XxxReadDword(stream), 0, 0xFFFF);
      AIStateReadPos(stream, entry.mpPos, remap);
      // The player's own record of the type, as the trigger handed it.
      entry.pType = GetPlayerEntityType(entry.iTypeIndex, m_iSlot);
      if (entry.pType == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    }
  } catch (CXxxCException& e) {
    return e.GetCode();
  }
  m_General = std::move(general);
  m_MinResearchTimes = std::move(research);
  m_Tasks = std::move(tasks);
  m_Rebuilds = std::move(rebuilds);
  m_dwNextTask = next;
  LinkTaskTactics();
  return XXX_OK;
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
