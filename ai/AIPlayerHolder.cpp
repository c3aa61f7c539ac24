#include "ai/AIPlayerHolder.h"

#include <algorithm>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/Thinker.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityWorldAccess.h"

CAIMessageControl g_AIMessageControl;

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

void CAIPlayerHolder::Think() {
  ++m_dwThinks;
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

void WriteAIPlayers(CXxxMemStream& stream) {
  BYTE count = 0;
  for (const SPlayerRecord& record : g_aPlayerRecords)
    if (record.pAIHolder != nullptr) ++count;
  XxxWriteDword(stream, kAIEntryVersion);
  stream.Write(&count, 1);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
    if (holder == nullptr) continue;
    const BYTE ucSlot = static_cast<BYTE>(slot);
    stream.Write(&ucSlot, 1);
    const std::string& name = holder->m_pScript != nullptr ? holder->m_strScript : std::string();
    WriteWord(stream, static_cast<WORD>(name.size()));
    stream.Write(name.data(), static_cast<DWORD>(name.size()));
    if (holder->m_pScript == nullptr) continue;
    XxxWriteDword(stream, holder->m_dwNextOrder);
    // Where the script's entities stand now, for the load's remap.
    const std::vector<WORD> slots = ScriptSlots(*holder->m_pScript);
    WriteWord(stream, static_cast<WORD>(slots.size()));
    for (WORD scriptSlot : slots) {
      WriteWord(stream, scriptSlot);
      WriteWord(stream, holder->SlotOf(scriptSlot));
    }
  }
}

void DeleteAIPlayers() {
  for (SPlayerRecord& record : g_aPlayerRecords) {
    delete record.pAIHolder;
    record.pAIHolder = nullptr;
  }
}

DWORD ReadAIPlayers(CXxxMemStream& stream, PFN_AIREADSCRIPT reader, ServerSide* side) {
  DeleteAIPlayers();
  try {
    if (XxxReadDword(stream) != kAIEntryVersion) throw CXxxException(XXX_E_BADFORMAT);
    const BYTE count = ReadByte(stream);
    if (count > kPlayerSlotCount) throw CXxxException(XXX_E_BADFORMAT);
    int last = -1;
    for (BYTE i = 0; i < count; ++i) {
      const int slot = ReadByte(stream);
      if (slot <= last || slot >= kPlayerSlotCount) throw CXxxException(XXX_E_BADFORMAT);
      last = slot;
      const WORD length = ReadWord(stream);
      if (length > kAIEntryMaxName) throw CXxxException(XXX_E_BADFORMAT);
      std::string name(length, '\0');
      stream.Read(name.data(), length);
      auto* holder = new (std::nothrow) CAIPlayerHolder(slot, side);
      if (holder == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
      g_aPlayerRecords[slot].pAIHolder = holder;
      if (length == 0) continue;
      if (!IsAIScriptName(name)) throw CXxxException(XXX_E_BADFORMAT);
      const DWORD next = XxxReadDword(stream);
      const WORD slots = ReadWord(stream);
      if (slots > kAIEntryMaxSlots) throw CXxxException(XXX_E_BADFORMAT);
      std::vector<std::pair<WORD, WORD>> map;
      for (WORD k = 0; k < slots; ++k) {
        const WORD scriptSlot = ReadWord(stream);
        const WORD saved = ReadWord(stream);
        if (scriptSlot == 0 || (!map.empty() && scriptSlot <= map.back().first) || saved >= kLoadRemapSize)
          throw CXxxException(XXX_E_BADFORMAT);
        // The slot the saved entity came back in; none when the save did
        // not hold it.
        const WORD present =
            saved != 0 && g_pLoadRemap != nullptr ? static_cast<WORD>(g_pLoadRemap[saved]) : WORD{0};
        map.emplace_back(scriptSlot, present);
      }
      if (holder->LoadScript(name, reader, nullptr) != XXX_OK || next > holder->m_pScript->GetCount())
        throw CXxxException(XXX_E_BADFORMAT);
      holder->m_dwNextOrder = next;
      holder->m_bSlotsMapped = true;
      holder->m_SlotMap = std::move(map);
    }
    if (stream.GetRemaining() != 0) throw CXxxException(XXX_E_BADFORMAT);
  } catch (CXxxCException& e) {
    DeleteAIPlayers();
    return e.GetCode();
  }
  return XXX_OK;
}
