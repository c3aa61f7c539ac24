// The "Players" entry of saved games and replays: written by the table, read
// by value ids for a game-file preview and in written order for a starting
// game.
#include <cstring>
#include <string>

#include "core/containers/TextUtilities.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/PropertyArchive.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/players/PlayerServerStatistics.h"

// 27 is kPlayerNone. Each of the 15 entries is written out because a left-out one would start as
// 0, a valid player id.
LONG CPlayer::s_aiScnIdFromId[kPlayerScenarioIds] = {27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27};
LONG CPlayer::s_aiIdFromScnId[kPlayerScenarioIds] = {27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27, 27};
BYTE CPlayer::s_ucStoredLocalPlayerId = kPlayerNone;

namespace {

constexpr int kStoredTypeCount = 8;
constexpr DWORD kScnIdTableSize = kPlayerScenarioIds * 4;
constexpr DWORD kRelationTableSize = kRelationPlayerCount;
constexpr DWORD kResourceValueSize = kPlayerResourceCount * 4;


[[noreturn]] void StoreBad() { throw CVrnException(XXX_E_BADFORMAT); }

bool StoresUuidText(DWORD type) { return type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly; }

// The stored "Uuid" and "LobbyId" bytes: each byte mixed with a key that
// follows its position; applying it twice gives the bytes back.
void Scramble(BYTE* bytes, DWORD size) {
  // The key grows by 37 for each position and is cut to its low byte: 0xA5, 0xCA, 0xEF, then 0xA5
  // + 111 = 276, which leaves 0x14.
  for (DWORD i = 0; i < size; ++i) bytes[i] ^= static_cast<BYTE>(0xA5u + 37u * i);
}

bool IsXml(IPropertyArchive& ar) { return std::strcmp(ar.GetTypeName(), "xml") == 0; }

// A byte value: one byte in the binary form, a number up to 255 in XML.
BYTE ReadByte(IPropertyArchive& ar) {
  if (!IsXml(ar)) return ar.ReadUInt8();
  // The XML number is read at 32 bits so that 256 is refused rather than cut down to 0.
  const DWORD value = ar.ReadUInt32();
  if (value > 0xFF) StoreBad();
  return static_cast<BYTE>(value);
}

bool ReadFlag(IPropertyArchive& ar) { return ReadByte(ar) != 0; }

// A binary value of exactly size bytes.
void ReadExact(IPropertyArchive& ar, void* buffer, DWORD size) {
  // The size is compared before the read, so a longer value cannot run past the buffer; the second
  // test catches a read that came up short.
  if (ar.GetDataSize() != size) StoreBad();
  if (ar.ReadData(buffer, size) != size) StoreBad();
}

// A stored text value (name): at most the buffer.
void ReadName(IPropertyArchive& ar, char* buffer, int size) { ar.ReadText(buffer, size); }

// The scrambled "Uuid": one zero byte, or the GUID text with its zero.
GUID ReadUuid(IPropertyArchive& ar) {
  const DWORD size = ar.GetDataSize();
  if (size == 0 || size > kPlayerStoredIdSize) StoreBad();
  BYTE bytes[kPlayerStoredIdSize] = {};
  ReadExact(ar, bytes, size);
  GUID guid{};
  // WriteUuid stores this single zero unscrambled, so it is recognised before the bytes are
  // unscrambled. It answers the all-zero GUID.
  if (size == 1 && bytes[0] == 0) return guid;
  Scramble(bytes, size);
  // The parser takes a C string, so the zero at the end is checked first.
  if (bytes[size - 1] != 0) StoreBad();
  if (!XxxParseGuid(&guid, reinterpret_cast<const char*>(bytes))) StoreBad();
  return guid;
}

void WriteUuid(IPropertyArchive& ar, const CPlayer& player) {
  if (!StoresUuidText(player.GetType())) {
    const BYTE zero = 0;
    ar.WriteData(300, "Uuid", &zero, 1);
    return;
  }
  char text[XXX_GUID_TEXT_SIZE] = {};
  XxxFormatGuid(player.m_Uuid, text, sizeof(text));
  // The closing zero is counted and scrambled with the text, so ReadUuid finds it only after
  // unscrambling.
  const DWORD size = static_cast<DWORD>(std::strlen(text)) + 1;
  BYTE bytes[XXX_GUID_TEXT_SIZE] = {};
  std::memcpy(bytes, text, size);
  Scramble(bytes, size);
  ar.WriteData(300, "Uuid", bytes, size);
}

// The "LobbyId": its text with the zero, scrambled when not empty.
void ReadLobbyId(IPropertyArchive& ar, char* out) {
  const DWORD size = ar.GetDataSize();
  if (size == 0 || size > static_cast<DWORD>(kPlayerLobbyIdSize)) StoreBad();
  BYTE bytes[kPlayerLobbyIdSize] = {};
  ReadExact(ar, bytes, size);
  // A size of 1 is the empty id, whose zero is stored as it is. WriteLobbyId uses the same
  // condition and the two must agree.
  if (size > 1) Scramble(bytes, size);
  if (bytes[size - 1] != 0) StoreBad();
  std::memcpy(out, bytes, size);
}

void WriteLobbyId(IPropertyArchive& ar, const CPlayer& player) {
  BYTE bytes[kPlayerLobbyIdSize] = {};
  // strnlen stops one short of the buffer, so size is at most kPlayerLobbyIdSize, the most
  // ReadLobbyId takes, and the last byte stays zero.
  const DWORD size = static_cast<DWORD>(strnlen(player.m_szLobbyId, kPlayerLobbyIdSize - 1)) + 1;
  std::memcpy(bytes, player.m_szLobbyId, size - 1);
  if (size > 1) Scramble(bytes, size);
  ar.WriteData(400, "LobbyId", bytes, size);
}

// Values of the fields a stored base block may set, checked before use.
DWORD CheckType(BYTE value) {
  if (value >= kStoredTypeCount) StoreBad();
  return value;
}
DWORD CheckLocation(BYTE value) {
  if (value > kPlayerRemote) StoreBad();
  return value;
}
LONG CheckTeam(BYTE value) {
  if (value > kTeamObservers) StoreBad();
  return value;
}

// Skips the values left in the block just entered.
void SkipBlock(IPropertyArchive& ar) {
  // ReadNextId answers 0 at the end of a block, so the caller then continues behind the block,
  // even when only its leading id had been read.
  for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
    ar.Skip();
  }
}

// The next value of a block read in order: there must be one.
void NextValue(IPropertyArchive& ar) {
  // Only the presence of a value is checked, not its id. What it is follows from its place, so
  // reader and writer must keep the same order.
  if (ar.ReadNextId() == 0) StoreBad();
}

// The values of the "Statistics" block, in their stored order.
struct SStatisticsValue {
  DWORD dwId;
  const char* pszName;
  // One entry serves both directions: SerializeStatistics writes this many bytes from the field
  // and InitStatistics demands exactly as many for it. It must therefore match the size of the
  // field that pfnField answers.
  DWORD dwSize;
  void* (*pfnField)(SPlayerRecord&);
};

// Turns a pointer to member into a plain function, so that the table can hold fields of different
// types in one column.
template <auto Member>
void* StatisticsField(SPlayerRecord& r) {
  return &(r.statistics.*Member);
}

// The order here is the stored order. As the reader goes by place, an entry put in the middle
// shifts all that follow, and one added at the end is missing from files written before it, which
// then fail in NextValue. 36 bytes are nine four-byte values, 180 are 45.
const SStatisticsValue kStatisticsValues[] = {
    {100, "NumTotalEntityProduced", 36, &StatisticsField<&SPlayerStatisticsRecord::adwNumTotalEntityProduced>},
    {200, "NumEntityLostByThreat", 180, &StatisticsField<&SPlayerStatisticsRecord::adwNumEntityLostByThreat>},
    {300, "NumEntityKilledByThreat", 180, &StatisticsField<&SPlayerStatisticsRecord::adwNumEntityKilledByThreat>},
    {400, "NumThreatInflictOnEntity", 180, &StatisticsField<&SPlayerStatisticsRecord::adwNumThreatInflictOnEntity>},
    {500, "NumThreatCausedOnEntity", 180, &StatisticsField<&SPlayerStatisticsRecord::adwNumThreatCausedOnEntity>},
    {600, "NumThreatSpoiledOnEntity", 180, &StatisticsField<&SPlayerStatisticsRecord::adwNumThreatSpoiledOnEntity>},
    {700, "NumThreatReceiveToEntity", 180, &StatisticsField<&SPlayerStatisticsRecord::adwNumThreatReceiveToEntity>},
    {800, "NumThreatGetHitToEntity", 180, &StatisticsField<&SPlayerStatisticsRecord::adwNumThreatGetHitToEntity>},
    {900, "TotalHitpointValueOnEntity", 36, &StatisticsField<&SPlayerStatisticsRecord::afTotalHitpointValueOnEntity>},
    {1000, "DamageInflictByThreatOnEntity", 180,
     &StatisticsField<&SPlayerStatisticsRecord::afDamageInflictByThreatOnEntity>},
    {1100, "DamageCausedByThreatOnEntity", 180,
     &StatisticsField<&SPlayerStatisticsRecord::afDamageCausedByThreatOnEntity>},
    {1200, "DamageSpoiledByThreatOnEntity", 180,
     &StatisticsField<&SPlayerStatisticsRecord::afDamageSpoiledByThreatOnEntity>},
    {1300, "DamageReceivedByThreatToEntity", 180,
     &StatisticsField<&SPlayerStatisticsRecord::afDamageReceivedByThreatToEntity>},
    {1400, "DamageGetHitByThreatToEntity", 180,
     &StatisticsField<&SPlayerStatisticsRecord::afDamageGetHitByThreatToEntity>},
    {1500, "ResourceGathered", 20, [](SPlayerRecord& r) -> void* { return r.afResourceGathered; }},
    {1600, "Point", 4, [](SPlayerRecord& r) -> void* { return &r.fPoint; }},
};

}  // namespace

void CPlayer::InitStatistics(SPlayerRecord& record, IPropertyArchive* ar) {
  if (ar == nullptr) {
    record.statistics = SPlayerStatisticsRecord{};
    std::memset(record.afResourceGathered, 0, sizeof(record.afResourceGathered));
    record.fPoint = 0.0f;
    return;
  }
  // Read whole before the record changes.
  SPlayerRecord staged;
  // A throw in this loop leaves only staged half filled, and record keeps its old values.
  for (const SStatisticsValue& value : kStatisticsValues) {
    NextValue(*ar);
    ReadExact(*ar, value.pfnField(staged), value.dwSize);
  }
  // Values behind the known ones are passed over, so that the archive ends at the close of the
  // block.
  SkipBlock(*ar);
  record.statistics = staged.statistics;
  std::memcpy(record.afResourceGathered, staged.afResourceGathered, sizeof(record.afResourceGathered));
  record.fPoint = staged.fPoint;
}

void CPlayer::InitResources(SPlayerRecord& record, IPropertyArchive* ar) {
  float values[3][kPlayerResourceCount] = {};
  if (ar != nullptr) {
    // Read whole before the record changes.
    for (DWORD v = ar->ReadNextId(); v != 0; v = ar->ReadNextId()) {
      // The ids 100, 200 and 300 map to rows 0, 1 and 2 by v / 100 - 1; 250 fails the remainder
      // test and is skipped. An amount that is absent stays 0.
      if (v >= 100 && v <= 300 && v % 100 == 0)
        ReadExact(*ar, values[v / 100 - 1], kResourceValueSize);
      else
        ar->Skip();
    }
  }
  std::memcpy(record.afResources, values[0], kResourceValueSize);
  std::memcpy(record.afQueuedResources, values[1], kResourceValueSize);
  std::memcpy(record.afUsingResources, values[2], kResourceValueSize);
  record.CreateIncomeMeters();
}

void CPlayer::SerializeResources(IPropertyArchive& ar, const SPlayerRecord& record) {
  ar.WriteData(100, "Amount", record.afResources, kResourceValueSize);
  ar.WriteData(200, "QueuedAmount", record.afQueuedResources, kResourceValueSize);
  ar.WriteData(300, "UsingAmount", record.afUsingResources, kResourceValueSize);
}

void CPlayer::InitEntityTypes(SPlayerRecord& record, IPropertyArchive* ar) {
  // The races of NationId 0, 1 and 2 by their identifiers.
  constexpr DWORD kFirstRaceId = 0x0cb88ad1;
  // WriteExt writes this block empty, so whatever it holds is passed over.
  if (ar != nullptr) SkipBlock(*ar);
  const CRaceTable& races = g_GameData.m_Races;
  for (int nation = 0; nation < kPlayerRaceCount; ++nation) {
    const SRace* race = races.GetAt(races.FindByUniqueId(kFirstRaceId + static_cast<DWORD>(nation)));
    // Only a new game sets the used and provided headroom; with an archive these stay as they are
    // in the record. The maximum comes from the race in both cases, and is 0 for a race not in the
    // table.
    if (ar == nullptr) {
      record.aiHeadroomUsed[nation] = 0;
      record.aiHeadroomProvided[nation] = race != nullptr ? static_cast<LONG>(race->dwDefaultSupportedHeadroom) : 0;
    }
    record.aiHeadroomMax[nation] = race != nullptr ? static_cast<LONG>(race->dwMaxHeadRoom) : 0;
  }
}

float CPlayer::GetResource(int player, int resource) {
  if (player < 0 || player >= kPlayerSlotCount || resource < 0 || resource >= kPlayerResourceCount) return 0.0f;
  return g_aPlayerRecords[player].afResources[resource];
}

bool CPlayer::CanAffordEntityType(int player, const SEntityType* type, BYTE* index) {
  if (player < 0 || player >= kPlayerSlotCount) return false;
  return CPlayerResources::CanAffordEntityType(g_aPlayerRecords[player], type, index);
}

bool CPlayer::CanAffordProduction(int player, const SEntityType* type, BYTE* index) {
  if (player < 0 || player >= kPlayerSlotCount) return false;
  return CPlayerResources::CanAffordProduction(g_aPlayerRecords[player], type, index);
}

// The leading colons pick the free function; without them the member would call itself without
// end.
void CPlayer::SerializeServerStatistics(CXxxMemStream& stream) { ::SerializeServerStatistics(stream); }

void CPlayer::SerializeStatistics(IPropertyArchive& ar, const SPlayerRecord& record) {
  // The table's accessors take a mutable record because InitStatistics fills through them; here
  // the fields are only read.
  SPlayerRecord& r = const_cast<SPlayerRecord&>(record);
  for (const SStatisticsValue& value : kStatisticsValues) ar.WriteData(value.dwId, value.pszName, value.pfnField(r), value.dwSize);
}

// Reading and writing of the stored forms, with access to the records.
struct CPlayerStore {
  // The order of the values is a contract with ReadBaseInOrder, which reads them by place; the ids
  // serve ReadBaseById. A new value belongs at the end, where both readers pass over what they do
  // not know.
  static void WriteBase(IPropertyArchive& ar, CPlayer& p) {
    ar.BeginBlock(400, "PlayerBase");
    ar.WriteUInt8(100, "Id", p.m_ucId);
    ar.WriteString(200, "Name", p.m_szName);
    WriteUuid(ar, p);
    WriteLobbyId(ar, p);
    ar.WriteUInt8(500, "Type", static_cast<BYTE>(p.m_dwType));
    ar.WriteUInt8(600, "Location", static_cast<BYTE>(p.m_dwLocation));
    // Stored one higher so that -1 fits a byte as 0; both readers take the 1 off again.
    ar.WriteUInt8(700, "NationId", static_cast<BYTE>(p.GetNationId() + 1));
    ar.WriteUInt8(750, "AiScriptId", static_cast<BYTE>(p.m_iAiScriptId));
    ar.WriteUInt8(800, "Team", static_cast<BYTE>(p.m_iTeam));
    // -1 is stored as 255 and comes back through the cast to signed char.
    ar.WriteUInt8(900, "ColorId", static_cast<BYTE>(p.m_iColorId));
    ar.WriteUInt8(1000, "Handicap", static_cast<BYTE>(p.m_iHandicap));
    ar.WriteUInt8(1100, "Difficulty", static_cast<BYTE>(p.m_iDifficulty));
    ar.WriteBool(1150, "TeamLeader", p.HasFlag(kPlayerFlagTeamLeader));
    ar.WriteBool(1200, "Started", p.HasFlag(kPlayerFlagStarted));
    ar.WriteBool(1300, "Existing", p.HasFlag(kPlayerFlagExisting));
    ar.WriteBool(1320, "Left", p.HasFlag(kPlayerFlagLeft));
    ar.WriteBool(1340, "Disconnected", p.HasFlag(kPlayerFlagDisconnected));
    ar.WriteBool(1400, "RandomRace", p.HasFlag(kPlayerFlagRandomRace));
    ar.WriteBool(1500, "Observer", p.IsExistingObserver());
    ar.WriteBool(1600, "Victorious", p.HasFlag(kPlayerFlagVictorious));
    ar.WriteBool(1700, "Defeated", p.HasFlag(kPlayerFlagDefeated));
    ar.EndBlock();
  }

  // The player must have its relations and its resources record, as both are used unchecked.
  static void WriteExt(IPropertyArchive& ar, CPlayer& p) {
    ar.BeginBlock(500, "PlayerExt");
    ar.WriteUInt8(100, "Id", p.m_ucId);
    ar.BeginBlock(200, "Relations");
    const SPlayerRelations& r = *p.m_pRelations;
    ar.WriteData(100, "Relations", r.aucRelations, kRelationTableSize);
    ar.WriteData(200, "VisionGives", r.abVisionGives, kRelationTableSize);
    ar.WriteData(300, "ControlGives", r.abControlGives, kRelationTableSize);
    ar.EndBlock();
    ar.BeginBlock(300, "Handicap");
    ar.EndBlock();
    ar.BeginBlock(400, "Resources");
    const SPlayerRecord& slot = *p.m_pResources;
    CPlayer::SerializeResources(ar, slot);
    ar.EndBlock();
    ar.BeginBlock(500, "EntityTypes");
    ar.EndBlock();
    ar.BeginBlock(600, "Statistics");
    CPlayer::SerializeStatistics(ar, slot);
    ar.EndBlock();
    ar.EndBlock();
  }

  // One base block by value ids, into the record (the preview).
  static void ReadBaseById(IPropertyArchive& ar, CPlayer& p) {
    // Going by id, this reader accepts any order and leaves the record's value where one is
    // absent. Location (600) and Existing (1300) have no case and are skipped, so a preview takes
    // neither from the file.
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      switch (id) {
        case 200:
          ReadName(ar, p.m_szStoredName, kPlayerNameSize);
          p.SetName(p.m_szStoredName);
          break;
        case 300: p.m_Uuid = ReadUuid(ar); break;
        case 400: ReadLobbyId(ar, p.m_szLobbyId); break;
        case 500: p.SetType(CheckType(ReadByte(ar))); break;
        case 700: p.SetNationId(static_cast<LONG>(ReadByte(ar)) - 1); break;
        case 750: p.m_iAiScriptId = ReadByte(ar); break;
        case 800: p.SetTeam(CheckTeam(ReadByte(ar))); break;
        case 900: p.SetColorId(static_cast<signed char>(ReadByte(ar))); break;
        case 1000: p.m_iHandicap = ReadByte(ar); break;
        case 1100: p.m_iDifficulty = static_cast<signed char>(ReadByte(ar)); break;
        case 1150: p.SetTeamLeader(ReadFlag(ar)); break;
        case 1200: p.SetStarted(ReadFlag(ar)); break;
        case 1320: p.SetLeft(ReadFlag(ar)); break;
        case 1340: p.SetDisconnected(ReadFlag(ar)); break;
        case 1400:
          // The flags of the ids 1400 to 1700 are only ever set here; a stored 0 leaves them as
          // they were.
          if (ReadFlag(ar)) p.FlagWord() |= kPlayerFlagRandomRace;
          break;
        case 1500:
          if (ReadFlag(ar)) p.SetObserver();
          break;
        case 1600:
          if (ReadFlag(ar)) p.SetVictorious(true);
          break;
        case 1700:
          if (ReadFlag(ar)) p.SetDefeated(true);
          break;
        default: ar.Skip(); break;
      }
    }
  }

  // One base block in written order, after its "Id" (a starting game).
  static void ReadBaseInOrder(IPropertyArchive& ar, CPlayer& p, bool replay) {
    // Every value is read whether or not it is used, because leaving one out would shift all that
    // follow.
    NextValue(ar);
    ReadName(ar, p.m_szStoredName, kPlayerNameSize);
    p.SetName(p.m_szStoredName);
    NextValue(ar);
    p.m_Uuid = ReadUuid(ar);
    NextValue(ar);
    ReadLobbyId(ar, p.m_szLobbyId);
    NextValue(ar);
    p.SetType(CheckType(ReadByte(ar)));
    NextValue(ar);
    p.SetLocation(CheckLocation(ReadByte(ar)));
    NextValue(ar);
    p.SetNationId(static_cast<LONG>(ReadByte(ar)) - 1);
    NextValue(ar);
    p.m_iAiScriptId = ReadByte(ar);
    NextValue(ar);
    p.SetTeam(CheckTeam(ReadByte(ar)));
    NextValue(ar);
    p.SetColorId(static_cast<signed char>(ReadByte(ar)));
    NextValue(ar);
    p.m_iHandicap = ReadByte(ar);
    NextValue(ar);
    p.m_iDifficulty = static_cast<signed char>(ReadByte(ar));
    NextValue(ar);
    p.SetTeamLeader(ReadFlag(ar));
    NextValue(ar);
    p.SetStarted(ReadFlag(ar));
    NextValue(ar);
    p.SetExisting(ReadFlag(ar));
    NextValue(ar);
    // In a replay the left, disconnected, victorious and defeated marks are read to keep the place
    // but set to false, and the stored observer mark is not applied.
    const bool left = ReadFlag(ar);
    NextValue(ar);
    const bool disconnected = ReadFlag(ar);
    p.SetLeft(!replay && left);
    p.SetDisconnected(!replay && disconnected);
    NextValue(ar);
    if (ReadFlag(ar)) p.FlagWord() |= kPlayerFlagRandomRace;
    NextValue(ar);
    if (ReadFlag(ar) && !replay) p.SetObserver();
    NextValue(ar);
    const bool victorious = ReadFlag(ar);
    NextValue(ar);
    const bool defeated = ReadFlag(ar);
    p.SetVictorious(!replay && victorious);
    p.SetDefeated(!replay && defeated);
    SkipBlock(ar);
    // A defeated player watches on where the observers setting lets it.
    const int observers = g_PlayerSession.iObservers;
    // Comes after the flags are set, since SetObserver asks for the defeated flag while the game
    // is running. In a replay that flag has just been cleared, so this does not apply.
    if (p.HasFlag(kPlayerFlagExisting) && p.HasFlag(kPlayerFlagDefeated) && !p.IsExistingObserver() &&
        (observers == kObserversOnDefeat || observers == kObserversFull))
      p.SetObserver();
  }

  // The per-player records of one "PlayerExt" block, after its "Id".
  static void ReadExt(IPropertyArchive& ar, CPlayer& p) {
    // The three tables are gathered here and applied once after the loop, so InitRelations gets
    // them together, whatever their order in the block.
    SPlayerRelationTables relations;
    bool haveRelations = false;
    SPlayerRecord* slot = p.m_pResources;
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      if (id == 200) {
        for (DWORD v = ar.ReadNextId(); v != 0; v = ar.ReadNextId()) {
          if (v == 100)
            ReadExact(ar, relations.aucRelations, kRelationTableSize);
          else if (v == 200)
            ReadExact(ar, relations.abVisionGives, kRelationTableSize);
          else if (v == 300)
            ReadExact(ar, relations.abControlGives, kRelationTableSize);
          else
            ar.Skip();
        }
        haveRelations = true;
      } else if (id == 400 && slot != nullptr) {
        CPlayer::InitResources(*slot, &ar);
      } else if (id == 500 && slot != nullptr) {
        CPlayer::InitEntityTypes(*slot, &ar);
      } else if (id == 600 && slot != nullptr) {
        CPlayer::InitStatistics(*slot, &ar);
      } else if (id == 200 || id == 300 || id == 400 || id == 500 || id == 600) {
        // A block whose values this table does not keep.
        SkipBlock(ar);
      } else {
        ar.Skip();
      }
    }
    // Without a Relations block the player keeps the relations it has; InitRelations with a null
    // table would set the defaults instead.
    if (haveRelations) CPlayer::InitRelations(p, &relations);
  }

  // The "Id" leading a block: 0-27.
  static BYTE ReadBlockId(IPropertyArchive& ar) {
    // The id must be the first value, because the callers choose by it how to read the rest of the
    // block.
    if (ar.ReadNextId() != 100) StoreBad();
    const BYTE id = ReadByte(ar);
    if (id > kPlayerNone) StoreBad();
    return id;
  }

  static void ReadScnIdTable(IPropertyArchive& ar) {
    BYTE bytes[kScnIdTableSize] = {};
    ReadExact(ar, bytes, kScnIdTableSize);
    // Entries are checked into a local table first, so a bad one leaves the static table
    // untouched.
    LONG table[kPlayerScenarioIds] = {};
    for (int i = 0; i < kPlayerScenarioIds; ++i) {
      // Low byte first, as Serialize writes: the bytes 27, 0, 0, 0 give 27, none. Other than that
      // only 0 to 14 are taken.
      const DWORD value = static_cast<DWORD>(bytes[4 * i]) | static_cast<DWORD>(bytes[4 * i + 1]) << 8 |
                          static_cast<DWORD>(bytes[4 * i + 2]) << 16 | static_cast<DWORD>(bytes[4 * i + 3]) << 24;
      if (value >= kPlayerScenarioIds && value != kPlayerNone) StoreBad();
      table[i] = static_cast<LONG>(value);
    }
    std::memcpy(CPlayer::s_aiScnIdFromId, table, sizeof(table));
    // The inverse table is derived from this one, and would keep the old players without the
    // rebuild. It looks at IsValid, so the records have to be read before this table, which
    // Serialize writes last.
    CPlayer::RebuildIdFromScenarioId();
  }

  static void Preview(IPropertyArchive& ar) {
    int count = -1;
    int next = 0;
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      if (id == 100) {
        const BYTE value = ReadByte(ar);
        // A larger stored number is cut to kPlayerNormalCount instead of being refused.
        CPlayer::s_iMaxNumNormalPlayers = value < kPlayerNormalCount ? value : kPlayerNormalCount;
      } else if (id == 200) {
        const BYTE value = ReadByte(ar);
        if (value > kPlayerNone) StoreBad();
        CPlayer::s_ucStoredLocalPlayerId = value;
        // In a joined staging room the records are as the host sent them, so the file's local
        // player is noted but not put in force.
        if (!g_PlayerSession.bJoinedStagingRoom) CPlayer::SetLocalPlayer(value);
      } else if (id == 300) {
        count = ReadByte(ar);
        // With no players stored the rest is left unread.
        if (count == 0) return;
      } else if (id == 400) {
        const BYTE stored = ReadBlockId(ar);
        // next only rises, so each record is read at most once and a repeated or earlier id is
        // skipped.
        if (stored < kPlayerSlotCount && stored >= next) {
          ReadBaseById(ar, CPlayer::s_aTable[stored]);
          next = stored + 1;
        } else {
          SkipBlock(ar);
        }
      } else if (id == 500) {
        SkipBlock(ar);
      } else {
        ar.Skip();
      }
    }
  }

  static void Stored(IPropertyArchive& ar) {
    const bool replay = g_PlayerSession.IsReplay();
    const bool keepNetworkSetup = g_PlayerSession.bMultiplayer && g_PlayerSession.IsSavedGame();
    int next = 0;
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      if (id == 100) {
        const BYTE value = ReadByte(ar);
        CPlayer::s_iMaxNumNormalPlayers = value < kPlayerNormalCount ? value : kPlayerNormalCount;
      } else if (id == 200) {
        const BYTE value = ReadByte(ar);
        if (value > kPlayerNone) StoreBad();
        CPlayer::s_ucStoredLocalPlayerId = value;
      } else if (id == 300) {
        // The count is read only to move on; the blocks themselves decide which records are
        // filled.
        ReadByte(ar);
      } else if (id == 400) {
        const BYTE stored = ReadBlockId(ar);
        // Blocks of records 15 and up, and blocks out of table order, are
        // counted off unread.
        // A saved game of a multiplayer session keeps what the network
        // set-up gave the records.
        if (stored < kPlayerSlotCount && stored >= next && !keepNetworkSetup) {
          ReadBaseInOrder(ar, CPlayer::s_aTable[stored], replay);
          next = stored + 1;
        } else {
          SkipBlock(ar);
        }
      } else if (id == 500) {
        const BYTE stored = ReadBlockId(ar);
        if (stored < kPlayerSlotCount && !replay)
          ReadExt(ar, CPlayer::s_aTable[stored]);
        else
          SkipBlock(ar);
      } else if (id == 600) {
        ReadScnIdTable(ar);
      } else {
        ar.Skip();
      }
    }
  }
};

// Leaves the inverse table as it is, so RebuildIdFromScenarioId has to follow once the entries are
// set.
void CPlayer::SetScenarioIdOf(int id, LONG scn) {
  if (id >= 0 && id < kPlayerScenarioIds) s_aiScnIdFromId[id] = scn;
}

// Turns the table round: an entry 2 for player 4 becomes an entry 4 for scenario player 2. If two
// valid players hold the same scenario id, the higher player id wins, being written last.
void CPlayer::RebuildIdFromScenarioId() {
  for (LONG& id : s_aiIdFromScnId) id = kPlayerNone;
  for (int j = 0; j < kPlayerScenarioIds; ++j) {
    const LONG scn = s_aiScnIdFromId[j];
    if (scn >= 0 && scn < kPlayerScenarioIds && s_aTable[j].IsValid()) s_aiIdFromScnId[scn] = j;
  }
  // Set after the loop, so the neutral players stand for themselves whatever the table says.
  s_aiIdFromScnId[kPlayerNeutralPassive] = kPlayerNeutralPassive;
  s_aiIdFromScnId[kPlayerNeutralHostile] = kPlayerNeutralHostile;
  // The scenario's placed entities go to the players who took their
  // scenario players; those of a scenario player nobody took to none.
  for (int scn = 0; scn < kPlayerScenarioIds && scn < kPlayerSlotCount; ++scn) {
    const LONG id = s_aiIdFromScnId[scn];
    g_aucScenarioSlotMap[scn] = id >= 0 && id < kPlayerSlotCount ? static_cast<BYTE>(id) : kNoPlayerSlot;
  }
}

void CPlayer::Serialize(IPropertyArchive& ar, bool baseOnly) {
  s_ucStoredLocalPlayerId = g_ucLocalPlayerSlot;
  ar.WriteUInt8(100, "MaxNumNormalPlayers", static_cast<BYTE>(s_iMaxNumNormalPlayers));
  ar.WriteUInt8(200, "LocalPlayerId", g_ucLocalPlayerSlot);
  ar.WriteUInt8(300, "NumPlayers", static_cast<BYTE>(s_Counters.validNormal + 2));
  for (int id = 0; id < kPlayerSlotCount; ++id) {
    CPlayer& p = s_aTable[id];
    if (p.IsValid() && p.m_ucId < kPlayerObserverVision) CPlayerStore::WriteBase(ar, p);
  }
  if (baseOnly) return;
  for (int id = 0; id < kPlayerSlotCount; ++id) {
    CPlayer& p = s_aTable[id];
    // Started is the condition here, while the base blocks go by IsValid, so a valid player that
    // has not started has a base block alone.
    if (p.HasFlag(kPlayerFlagStarted)) CPlayerStore::WriteExt(ar, p);
  }
  BYTE bytes[kScnIdTableSize] = {};
  for (int i = 0; i < kPlayerScenarioIds; ++i) {
    // The table is written byte by byte, so the stored order does not depend on the machine.
    const DWORD value = static_cast<DWORD>(s_aiScnIdFromId[i]);
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<BYTE>(value >> (8 * b));
  }
  ar.WriteData(600, "ScnIdFromIdTable", bytes, kScnIdTableSize);
}

namespace {

template <typename F>
DWORD ReadOrReset(F read) {
  // Both readers write into the live table as they go, so a failure half way ends in InitGame
  // rather than in a mixture of old and new records.
  try {
    read();
    return XXX_OK;
  } catch (CXxxCException& e) {
    const DWORD code = e.GetCode();
    CPlayer::InitGame();
    // The memory stream reports a read past its end as a plain failure.
    if (code == XXX_E_FAIL) return XXX_E_STREAMREAD;
    // A code that is no failure becomes XXX_E_BADFORMAT, so a caller never takes a thrown error
    // for success.
    return XxxFailed(code) ? code : XXX_E_BADFORMAT;
  }
}

}  // namespace

DWORD CPlayer::ReadPreview(IPropertyArchive& ar) {
  return ReadOrReset([&] { CPlayerStore::Preview(ar); });
}

DWORD CPlayer::ReadStored(IPropertyArchive& ar) {
  return ReadOrReset([&] { CPlayerStore::Stored(ar); });
}
