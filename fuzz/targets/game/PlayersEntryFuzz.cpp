// The "Players" entry of saved games and replays, in the binary form (the
// chunk archive's magic first) or the XML form: read in written order and
// for the preview into a new player table. An entry that reads whole is
// written again and must read again.
#include <cstdio>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "fuzz/FuzzSupport.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "gamedata/tables/ColorTable.h"

namespace {

// A colour table of the player table's own, for every input.
struct SColors {
  SColorItem aItems[18];
  SPlayerColorTable table;
  SColors() {
    for (int i = 0; i < 18; ++i) {
      std::snprintf(aItems[i].pszName, sizeof(aItems[i].pszName), "c%d", i);
      aItems[i].dwColor = 0x00010101u * static_cast<DWORD>(i + 1);
    }
    table = {aItems, 14, 12, 18};
  }
};

DWORD ReadEntry(const std::uint8_t* data, std::size_t size, bool preview) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  const bool binary = size >= 4 && std::memcmp(data, "\xCF\x70\xFE\xED", 4) == 0;
  CBinPropertyArchive bin(&stream);
  CXmlPropertyArchive xml(&stream);
  IPropertyArchive& ar = binary ? static_cast<IPropertyArchive&>(bin) : xml;
  struct Detach {
    CBinPropertyArchive& ar;
    ~Detach() { ar.GetArchive().SetStream(nullptr); }
  } detach{bin};
  if (ar.BeginRead()) return XXX_E_BADFORMAT;
  CPlayer::InitGame();
  return preview ? CPlayer::ReadPreview(ar) : CPlayer::ReadStored(ar);
}

FuzzBytes WriteEntry(bool xml, bool baseOnly) {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  stream.Open(STREAM_WRITE);
  CBinPropertyArchive bin(&stream);
  CXmlPropertyArchive xmlArchive(&stream);
  IPropertyArchive& ar = xml ? static_cast<IPropertyArchive&>(xmlArchive) : bin;
  ar.BeginWrite();
  CPlayer::Serialize(ar, baseOnly);
  ar.Close();
  bin.GetArchive().SetStream(nullptr);
  return FuzzStreamBytes(stream);
}

bool Read(const std::uint8_t* data, std::size_t size) {
  static SColors colors;
  SetPlayerColorTable(&colors.table);
  g_PlayerSession = SPlayerSessionView{};
  g_PlayerSession.dwFlags = kSessionCustomGame;
  const bool preview = ReadEntry(data, size, true) == XXX_OK;
  const bool stored = ReadEntry(data, size, false) == XXX_OK;
  if (stored) {
    const FuzzBytes again = WriteEntry(false, false);
    if (ReadEntry(again.data(), again.size(), false) != XXX_OK) __builtin_trap();
  }
  CPlayer::InitGame();
  SetPlayerColorTable(nullptr);
  g_PlayerSession = SPlayerSessionView{};
  return preview || stored;
}

void MakeTable() {
  static SColors colors;
  SetPlayerColorTable(&colors.table);
  g_PlayerSession = SPlayerSessionView{};
  g_PlayerSession.dwFlags = kSessionCustomGame;
  CPlayer::InitGame();
  const DWORD types[] = {kPlayerTypeHuman, kPlayerTypeSkirmishAI, kPlayerTypeCampaignAI, kPlayerTypeHuman};
  for (int id = 0; id < 4; ++id) {
    CPlayer& p = CPlayer::s_aTable[id];
    p.SetType(types[id]);
    p.SetTeam(id % 2);
    p.SetStarted(true);
    p.SetExisting(true);
    p.SetColorId(id == 1 ? -1 : id);
    p.m_iHandicap = 95;
    p.m_iDifficulty = id == 2 ? -1 : 1;
    p.m_Uuid.Data1 = 0x1000u + static_cast<DWORD>(id);
  }
  std::snprintf(CPlayer::s_aTable[0].m_szLobbyId, kPlayerLobbyIdSize, "lobby");
  CPlayer::s_aTable[3].SetDefeated(true);
  CPlayer::s_aTable[12].SetType(kPlayerTypeCampaignAI);
  CPlayer::s_aTable[13].SetType(kPlayerTypeCampaignAI);
  CPlayer::SetLocalPlayer(0);
  CPlayer::SetRelation(0, 3, kRelationAlly, true, false);
  for (int i = 0; i < 4; ++i) CPlayer::SetScenarioIdOf(i, 3 - i);
  CPlayer::RebuildIdFromScenarioId();
}

}  // namespace

VORNA_FUZZ_TARGET(players_entry) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(players_entry) {
  MakeTable();
  FuzzSeeds seeds = {WriteEntry(false, false), WriteEntry(true, false), WriteEntry(false, true),
                     WriteEntry(true, true)};
  CPlayer::InitGame();
  SetPlayerColorTable(nullptr);
  g_PlayerSession = SPlayerSessionView{};
  return seeds;
}
