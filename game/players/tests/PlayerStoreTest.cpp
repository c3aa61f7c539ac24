/*
 * Checks the stored forms of the player table by writing them, reading them back and comparing.
 * The full entry goes through a property archive, binary or XML, and has two readers: ReadStored,
 * which expects the values in order, and ReadPreview, which picks out the base values. A compact
 * form packs a single player into a byte stream, and a statistics block holds a player's counters.
 * Refused input must leave the table as it was, which the tests prove by comparing a text
 * fingerprint or kept values. The table, records and session are global, so most tests call
 * InitGame before a read.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "game/players/tests/PlayerTestSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

using Bytes = std::vector<BYTE>;
using ArchiveFn = std::function<void(IPropertyArchive&)>;

// Both archives are built over one stream and the flag selects the one that body writes to. The
// result is a copy, since the stream and its buffer end with this function.
Bytes WriteArchive(bool xml, const ArchiveFn& body) {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  stream.Open(STREAM_WRITE);
  CBinPropertyArchive bin(&stream);
  CXmlPropertyArchive xmlArchive(&stream);
  IPropertyArchive& ar = xml ? static_cast<IPropertyArchive&>(xmlArchive) : bin;
  ar.BeginWrite();
  body(ar);
  ar.Close();
  // The binary archive is detached before the stream goes away.
  bin.GetArchive().SetStream(nullptr);
  const BYTE* p = stream.GetBuffer();
  return Bytes(p, p + stream.GetSize());
}

// Returns what the callback returns. The start value 0xFFFFFFFF survives only when BeginRead
// reports an error and the callback never runs, so a bad header does not pass for a result of the
// reader.
DWORD ReadArchive(bool xml, const Bytes& bytes, const std::function<DWORD(IPropertyArchive&)>& read) {
  CMemoryStream stream;
  stream.OpenRead(bytes.data(), static_cast<int>(bytes.size()));
  CBinPropertyArchive bin(&stream);
  CXmlPropertyArchive xmlArchive(&stream);
  IPropertyArchive& ar = xml ? static_cast<IPropertyArchive&>(xmlArchive) : bin;
  DWORD result = 0xFFFFFFFFu;
  if (!ar.BeginRead()) result = read(ar);
  bin.GetArchive().SetStream(nullptr);
  return result;
}

// The top-level ids of an entry, in order.
std::vector<DWORD> TopIds(bool xml, const Bytes& bytes) {
  // Id 0 marks the end of the level. Blocks 400 and 500 are left with SkipRest and plain values
  // with Skip, so the ids inside a block do not appear in the list.
  std::vector<DWORD> ids;
  ReadArchive(xml, bytes, [&](IPropertyArchive& ar) {
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      ids.push_back(id);
      if (id == 400 || id == 500) {
        ar.SkipRest();
      } else {
        ar.Skip();
      }
    }
    return XXX_OK;
  });
  return ids;
}

int Count(const std::vector<DWORD>& ids, DWORD id) {
  int n = 0;
  for (DWORD v : ids) n += v == id ? 1 : 0;
  return n;
}

// Everything a stored entry carries of the table, as text.
std::string Fingerprint(DWORD flagMask = 0xFFFFFFFFu) {
  // Comparing one string covers the whole table at once, and a failure prints both versions. The
  // mask takes out flags that a reader does not restore. Relations and resources are not part of
  // it; RelationsAndResources covers those.
  std::string out = "local " + std::to_string(CPlayer::GetLocalPlayerId()) + " vision " +
                    std::to_string(CPlayer::GetLocalVisionId()) + " max " +
                    std::to_string(CPlayer::GetMaxNumNormalPlayers()) + "\n";
  for (int id = 0; id < kPlayerTableSize; ++id) {
    const CPlayer& p = P(id);
    char uuid[64];
    std::snprintf(uuid, sizeof(uuid), "%08x-%04x-%04x", p.m_Uuid.Data1, p.m_Uuid.Data2, p.m_Uuid.Data3);
    out += std::to_string(id) + " '" + p.GetName() + "' " + uuid + " '" + p.m_szLobbyId + "' t" +
           std::to_string(p.GetType()) + " l" + std::to_string(p.GetLocation()) + " n" +
           std::to_string(p.GetNationId()) + " s" + std::to_string(p.m_iAiScriptId) + " team" +
           std::to_string(p.GetTeam()) + " c" + std::to_string(p.GetColorId()) + " h" +
           std::to_string(p.m_iHandicap) + " d" + std::to_string(p.m_iDifficulty) + " f" +
           std::to_string(p.Flags() & flagMask) + "\n";
  }
  // Both directions of the scenario id mapping are written, so an inverse table that was not
  // rebuilt shows up as a difference.
  for (int i = 0; i < kPlayerScenarioIds; ++i)
    out += std::to_string(CPlayer::GetScenarioIdOf(i)) + "/" + std::to_string(CPlayer::GetIdOfScenarioId(i)) + " ";
  return out;
}

std::string RelationsAndResources(int id) {
  std::string out;
  const SPlayerRelations& r = *P(id).RelationsRecord();
  for (int b = 0; b < kRelationPlayerCount; ++b)
    out += std::to_string(r.aucRelations[b]) + std::to_string(r.abVisionGives[b]) + std::to_string(r.abControlGives[b]);
  // Not every player has a slot record; without one the text ends after the relations.
  if (const SPlayerRecord* slot = P(id).SlotRecord())
    for (int i = 0; i < kPlayerResourceCount; ++i)
      out += " " + std::to_string(slot->afResources[i]) + "/" + std::to_string(slot->afQueuedResources[i]) + "/" +
             std::to_string(slot->afUsingResources[i]);
  return out;
}

class PlayerStoreTest : public PlayerTableTest {
 protected:
  // A saved game: one human (0), three computer players (1-3), the two
  // neutral players, the observer vision record.
  void MakeSavedGame() {
    // Set before the joins and kept by InitGame, so ReadBack runs under the same session as the
    // writer.
    g_PlayerSession.dwFlags = kSessionCustomGame;
    CPlayer& human = Join(0, kPlayerTypeHuman, 0);
    human.SetName("Ana");
    human.m_Uuid = GUID{0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::snprintf(human.m_szLobbyId, sizeof(human.m_szLobbyId), "lobby-7");
    human.SetNationId(1);
    human.SetColorId(3);
    human.m_iHandicap = 100;
    human.SetTeamLeader(true);
    // The computer players differ on purpose: 1 has no colour, 2 has no difficulty, and 3 is a
    // campaign player. The -1 values check that "none" survives storage in an unsigned byte.
    for (int id = 1; id <= 3; ++id) {
      CPlayer& ai = Join(id, id == 3 ? kPlayerTypeCampaignAI : kPlayerTypeSkirmishAI, id, kPlayerLocal);
      ai.SetName(("Bot " + std::to_string(id)).c_str());
      ai.m_iAiScriptId = 4 + id;
      ai.m_iDifficulty = id == 2 ? -1 : 2;
      ai.SetColorId(id == 1 ? -1 : 5 + id);
      ai.m_iHandicap = 95;
      ai.SetNationId(id - 1);
    }
    // One of these flags per player, so a reader that mixed up two of them would be noticed.
    P(2).SetLeft(true);
    P(3).SetDefeated(true);
    P(1).SetVictorious(true);
    P(12).SetType(kPlayerTypeCampaignAI);
    P(13).SetType(kPlayerTypeCampaignAI);
    P(14).SetType(kPlayerTypeSubstitute);
    CPlayer::SetLocalPlayer(0);
    CPlayer::SetMaxNumNormalPlayers(4);
    CPlayer::SetRelation(0, 1, kRelationAlly, true, true);
    CPlayer::SetRelation(2, 3, kRelationNeutral, false, false);
    g_aPlayerRecords[1].afResources[2] = 125.5f;
    g_aPlayerRecords[3].afQueuedResources[0] = 7.0f;
    g_aPlayerRecords[0].afUsingResources[3] = 3.25f;
    // Players 0 to 3 get the locations 3, 2, 1, 0 and the rest get 27, which stands for none. A
    // reader that left the default order in place would fail.
    for (int i = 0; i < kPlayerScenarioIds; ++i) CPlayer::SetScenarioIdOf(i, i < 4 ? 3 - i : 27);
    CPlayer::SetScenarioIdOf(12, 12);
    CPlayer::SetScenarioIdOf(13, 13);
    // The inverse table is derived from the entries set above and has to be rebuilt after the last
    // of them.
    CPlayer::RebuildIdFromScenarioId();
  }

  // Reads back into a new table of the same session.
  DWORD ReadBack(bool xml, const Bytes& bytes, bool preview) {
    // Clears the table first, so a value that matches afterwards came from the bytes and not from
    // the writer's state.
    CPlayer::InitGame();
    return ReadArchive(xml, bytes, [&](IPropertyArchive& ar) {
      return preview ? CPlayer::ReadPreview(ar) : CPlayer::ReadStored(ar);
    });
  }
};

TEST_F(PlayerStoreTest, EntryHoldsOneBaseBlockPerValidPlayerAndNoneForTheObserverVision) {
  // Record 14 has a valid type here too, yet it must get no block.
  MakeSavedGame();
  for (bool xml : {false, true}) {
    // The second argument of Serialize selects the base form: false writes the whole entry, true
    // leaves out the per-player blocks 500 and the scenario table 600.
    const std::vector<DWORD> ids = TopIds(xml, WriteArchive(xml, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, false); }));
    EXPECT_EQ(Count(ids, 400), 6) << xml;  // 0-3, 12, 13
    EXPECT_EQ(Count(ids, 500), 4) << xml;  // the started players 0-3
    EXPECT_EQ(Count(ids, 600), 1) << xml;
    EXPECT_EQ(ids.front(), 100u);
    const std::vector<DWORD> base =
        TopIds(xml, WriteArchive(xml, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, true); }));
    EXPECT_EQ(Count(base, 400), 6) << xml;
    EXPECT_EQ(Count(base, 500), 0) << xml;
    EXPECT_EQ(Count(base, 600), 0) << xml;
  }
  // Writing also records the local player's id as the stored one.
  EXPECT_EQ(CPlayer::GetStoredLocalPlayerId(), 0);
}

TEST_F(PlayerStoreTest, NumPlayersIsTheValidNormalCountPlusTwo) {
  MakeSavedGame();
  const Bytes bytes = WriteArchive(false, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, true); });
  int stored = -1;
  ReadArchive(false, bytes, [&](IPropertyArchive& ar) {
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      if (id == 300)
        stored = ar.ReadUInt8();
      else
        ar.Skip();
    }
    return XXX_OK;
  });
  // Four normal players are valid, so 4 + 2 = 6, the same number as the base blocks in the entry.
  EXPECT_EQ(stored, CPlayer::Counters().validNormal + 2);
  EXPECT_EQ(stored, 6);
}

TEST_F(PlayerStoreTest, WholeEntryReadsBackInBothForms) {
  MakeSavedGame();
  // Taken once, before the loop. The XML round writes the table that the binary round read, so a
  // loss in the first round also shows in the second.
  const std::string table = Fingerprint();
  std::string records;
  for (int id = 0; id < 4; ++id) records += RelationsAndResources(id) + "\n";
  for (bool xml : {false, true}) {
    const Bytes bytes = WriteArchive(xml, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, false); });
    ASSERT_EQ(ReadBack(xml, bytes, false), XXX_OK) << xml;
    // The reader only remembers the local id of the entry. Making that player local is left to the
    // caller, and the fingerprint contains the local id.
    CPlayer::SetLocalPlayer(CPlayer::GetStoredLocalPlayerId());
    // The observer vision record is not stored.
    P(14).SetType(kPlayerTypeSubstitute);
    EXPECT_EQ(Fingerprint(), table) << xml;
    std::string again;
    for (int id = 0; id < 4; ++id) again += RelationsAndResources(id) + "\n";
    EXPECT_EQ(again, records) << xml;
    EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
  }
}

TEST_F(PlayerStoreTest, PreviewAndTheOrderedReaderAgreeOnEveryValue) {
  MakeSavedGame();
  for (bool xml : {false, true}) {
    CPlayer::InitGame();
    // The previous round ended with a preview read, which restores less than the whole table, so
    // each round builds the game again.
    MakeSavedGame();
    const Bytes bytes = WriteArchive(xml, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, true); });
    ASSERT_EQ(ReadBack(xml, bytes, false), XXX_OK);
    CPlayer::SetLocalPlayer(CPlayer::GetStoredLocalPlayerId());
    // The preview skips "Location" and "Existing".
    const std::string ordered = Fingerprint(~kPlayerFlagExisting);
    // The same bytes go through the other reader, and the two fingerprints must agree once the
    // existing flag is masked out.
    ASSERT_EQ(ReadBack(xml, bytes, true), XXX_OK);
    EXPECT_EQ(Fingerprint(~kPlayerFlagExisting), ordered) << xml;
    EXPECT_STREQ(P(0).GetName(), "Ana");
    EXPECT_EQ(P(0).m_Uuid.Data1, 0x12345678u);
    EXPECT_STREQ(P(0).m_szLobbyId, "lobby-7");
    EXPECT_EQ(P(1).GetColorId(), -1);
    EXPECT_EQ(P(2).m_iDifficulty, -1);
    EXPECT_EQ(P(2).m_iHandicap, 95);
    EXPECT_TRUE(P(2).HasFlag(kPlayerFlagLeft));
    EXPECT_TRUE(P(3).HasFlag(kPlayerFlagDefeated));
  }
}

TEST_F(PlayerStoreTest, ReplayClearsLeftDisconnectedVictoriousAndDefeated) {
  MakeSavedGame();
  P(1).SetDisconnected(true);
  const Bytes bytes = WriteArchive(false, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, false); });
  // Switched after writing, so the entry does contain the four flags and it is the reader that has
  // to drop them.
  g_PlayerSession.iGameMode = kSessionReplay;
  ASSERT_EQ(ReadBack(false, bytes, false), XXX_OK);
  for (int id = 0; id < 4; ++id) {
    EXPECT_FALSE(P(id).HasFlag(kPlayerFlagLeft | kPlayerFlagDisconnected | kPlayerFlagVictorious | kPlayerFlagDefeated))
        << id;
  }
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
}

TEST_F(PlayerStoreTest, ReplayViewerIsRecordFifteenOnTheObserversTeam) {
  MakeSavedGame();
  P(1).SetDisconnected(true);
  const Bytes bytes = WriteArchive(false, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, false); });
  CPlayer::InitGame();
  g_PlayerSession.iGameMode = kSessionReplay;
  g_PlayerSession.pszProfileName = "Viewer";
  const bool all[kPlayerStartClasses] = {true, true, true, true};
  // Goes through BuildPlayerList and not ReadStored alone, because the viewer's own record is
  // added by the list and is not part of the entry.
  const DWORD result = ReadArchive(false, bytes, [&](IPropertyArchive& ar) { return CPlayer::BuildPlayerList(&ar, all); });
  // Reset before the ASSERT, which leaves the function on failure and would hand the name on to
  // the next test.
  g_PlayerSession.pszProfileName = "";
  ASSERT_EQ(result, XXX_OK);
  EXPECT_EQ(CPlayer::GetLocalPlayerId(), 15);
  EXPECT_STREQ(P(15).GetName(), "Viewer");
  EXPECT_EQ(P(15).GetTeam(), kTeamObservers);
  EXPECT_TRUE(P(15).HasFlag(kPlayerFlagExisting));
  // The stored id still names the player who was local when the game was saved, while the viewer
  // is 15.
  EXPECT_EQ(CPlayer::GetStoredLocalPlayerId(), 0);
  for (int id = 0; id < 4; ++id)
    EXPECT_FALSE(P(id).HasFlag(kPlayerFlagLeft | kPlayerFlagDisconnected | kPlayerFlagVictorious | kPlayerFlagDefeated))
        << id;
  EXPECT_STREQ(P(2).GetName(), "Bot 2");
}

TEST_F(PlayerStoreTest, DefeatedPlayerOfASavedGameWatchesWhereObserversMay) {
  struct Case {
    int observers;
    int mode;
    bool watches;
  };
  const Case cases[] = {
      {kObserversNone, kSessionSavedGame, false},   {kObserversOnDefeat, kSessionSavedGame, true},
      {kObserversFull, kSessionSavedGame, true},    {kObserversReferees, kSessionSavedGame, false},
      {kObserversFull, kSessionReplay, false},
  };
  for (const Case& c : cases) {
    MakeSavedGame();
    const Bytes bytes = WriteArchive(false, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, false); });
    // The observer setting and the mode belong to the reading session, so they are set after the
    // entry is written. Player 3 is the defeated one.
    g_PlayerSession.iObservers = c.observers;
    g_PlayerSession.iGameMode = c.mode;
    ASSERT_EQ(ReadBack(false, bytes, false), XXX_OK);
    EXPECT_EQ(P(3).IsExistingObserver(), c.watches) << c.observers << " " << c.mode;
    // A replay clears the defeated flag on reading, which is also why nobody becomes an observer
    // there.
    EXPECT_EQ(P(3).HasFlag(kPlayerFlagDefeated), c.mode != kSessionReplay) << c.observers;
    // Players that were not defeated stay players.
    EXPECT_FALSE(P(1).IsExistingObserver()) << c.observers;
    EXPECT_FALSE(P(0).IsExistingObserver()) << c.observers;
    EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount()) << c.observers;
    // The next case writes its entry under a default session, not under the mode of this case.
    g_PlayerSession = SPlayerSessionView{};
    CPlayer::InitGame();
  }
}

TEST_F(PlayerStoreTest, SavedGameOfAMultiplayerSessionKeepsTheNetworkSetup) {
  MakeSavedGame();
  const Bytes bytes = WriteArchive(false, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, false); });
  CPlayer::InitGame();
  g_PlayerSession.iGameMode = kSessionSavedGame;
  g_PlayerSession.bMultiplayer = true;
  // Slot 1 of the entry is "Bot 1" of team 1. The network player has another name and team, so an
  // overwrite by the entry cannot go unnoticed.
  Join(1, kPlayerTypeHuman, 7).SetName("Net");
  const DWORD result = ReadArchive(false, bytes, [](IPropertyArchive& ar) { return CPlayer::ReadStored(ar); });
  // Reset before the ASSERT for the same reason as any global here: a failure returns at once.
  g_PlayerSession.bMultiplayer = false;
  ASSERT_EQ(result, XXX_OK);
  EXPECT_STREQ(P(1).GetName(), "Net");
  EXPECT_EQ(P(1).GetTeam(), 7);
  // The entry has a human in slot 0, but the session has nobody there, and the session decides.
  EXPECT_FALSE(P(0).IsValid());
  // The per-player records and the scenario table are still read.
  EXPECT_EQ(CPlayer::GetScenarioIdOf(0), 3);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[2], 125.5f);
}

// ---- Hand-made entries with bad values: the table stays as InitGame left it.

void WriteBase(IPropertyArchive& ar, BYTE id, const std::function<void(IPropertyArchive&)>& tail = nullptr) {
  // Writes a block that is valid up to the type. A tail replaces everything after the lobby id, so
  // a case can put one bad value at that place or end the block early.
  ar.BeginBlock(400, "PlayerBase");
  ar.WriteUInt8(100, "Id", id);
  ar.WriteString(200, "Name", "X");
  const BYTE zero = 0;
  ar.WriteData(300, "Uuid", &zero, 1);
  ar.WriteData(400, "LobbyId", &zero, 1);
  if (tail) {
    tail(ar);
  } else {
    ar.WriteUInt8(500, "Type", kPlayerTypeSkirmishAI);
    ar.WriteUInt8(600, "Location", 0);
    ar.WriteUInt8(700, "NationId", 1);
    ar.WriteUInt8(750, "AiScriptId", 0);
    ar.WriteUInt8(800, "Team", 2);
    ar.WriteUInt8(900, "ColorId", 1);
    ar.WriteUInt8(1000, "Handicap", 100);
    ar.WriteUInt8(1100, "Difficulty", 1);
    // Nine flags in ascending id order, the order the ordered reader expects; only 1300 is true.
    for (DWORD v : {1150u, 1200u, 1300u, 1320u, 1340u, 1400u, 1500u, 1600u, 1700u}) ar.WriteBool(v, "F", v == 1300);
  }
  ar.EndBlock();
}

// The result is what the ordered reader gives; the test adjusts it for the preview.
struct SBadEntry {
  const char* name;
  ArchiveFn body;
  DWORD result;
};

TEST_F(PlayerStoreTest, BadEntriesAreRefusedAndLeaveTheNewTable) {
  const BYTE zero = 0;
  const std::vector<SBadEntry> cases = {
      {"id 27 is counted off", [](IPropertyArchive& ar) { WriteBase(ar, 27); }, XXX_OK},
      {"id 28", [](IPropertyArchive& ar) { WriteBase(ar, 28); }, XXX_E_BADFORMAT},
      {"local id 27", [](IPropertyArchive& ar) { ar.WriteUInt8(200, "LocalPlayerId", 27); }, XXX_OK},
      {"local id 28", [](IPropertyArchive& ar) { ar.WriteUInt8(200, "LocalPlayerId", 28); }, XXX_E_BADFORMAT},
      {"type as two bytes",
       [](IPropertyArchive& ar) {
         // The value 3 itself is a valid type, so only the width of two bytes can cause the
         // refusal.
         WriteBase(ar, 1, [](IPropertyArchive& a) { a.WriteUInt16(500, "Type", 3); });
       },
       XXX_E_BADFORMAT},
      {"type 8",
       [](IPropertyArchive& ar) {
         WriteBase(ar, 1, [](IPropertyArchive& a) { a.WriteUInt8(500, "Type", 8); });
       },
       XXX_E_BADFORMAT},
      {"block ends early",
       [](IPropertyArchive& ar) {
         // The type is good, but the values that should follow are missing. The ordered reader
         // refuses this and the preview accepts it.
         WriteBase(ar, 1, [](IPropertyArchive& a) { a.WriteUInt8(500, "Type", 3); });
       },
       XXX_E_BADFORMAT},
      {"block without its id",
       [&](IPropertyArchive& ar) {
         ar.BeginBlock(400, "PlayerBase");
         ar.WriteData(300, "Uuid", &zero, 1);
         ar.EndBlock();
       },
       XXX_E_BADFORMAT},
      {"uuid of 65 bytes",
       [](IPropertyArchive& ar) {
         WriteBase(ar, 1, [](IPropertyArchive& a) {
           // One byte more than 64.
           BYTE big[65] = {};
           a.WriteData(300, "Uuid", big, sizeof(big));
         });
       },
       XXX_E_BADFORMAT},
      {"scenario ids 14 and 27",
       [](IPropertyArchive& ar) {
         // The table is 15 entries of four bytes, low byte first, so bytes 0 and 4 set entries 0
         // and 1. 14 is the highest location and 27 means none; both are accepted.
         BYTE table[60] = {};
         table[0] = 14;
         table[4] = 27;
         ar.WriteData(600, "ScnIdFromIdTable", table, sizeof(table));
       },
       XXX_OK},
      {"scenario id 15",
       [](IPropertyArchive& ar) {
         BYTE table[60] = {};
         // Byte 8 starts entry 2. Its value 15 is neither a location from 0 to 14 nor 27.
         table[8] = 15;
         ar.WriteData(600, "ScnIdFromIdTable", table, sizeof(table));
       },
       XXX_E_BADFORMAT},
      {"scenario table of 59 bytes",
       [](IPropertyArchive& ar) {
         // One byte short of 15 * 4 = 60.
         BYTE table[59] = {};
         ar.WriteData(600, "ScnIdFromIdTable", table, sizeof(table));
       },
       XXX_E_BADFORMAT},
      {"relations of 28 bytes",
       [](IPropertyArchive& ar) {
         ar.BeginBlock(500, "PlayerExt");
         ar.WriteUInt8(100, "Id", 0);
         ar.BeginBlock(200, "Relations");
         BYTE big[28] = {};
         ar.WriteData(100, "Relations", big, sizeof(big));
         ar.EndBlock();
         ar.EndBlock();
       },
       XXX_E_BADFORMAT},
      {"ext of id 20 with bad relations is counted off",
       [](IPropertyArchive& ar) {
         // The same oversized relations as in the case before, but under id 20. The reader passes
         // over the block without looking inside, so the entry as a whole is accepted.
         ar.BeginBlock(500, "PlayerExt");
         ar.WriteUInt8(100, "Id", 20);
         ar.BeginBlock(200, "Relations");
         BYTE big[28] = {};
         ar.WriteData(100, "Relations", big, sizeof(big));
         ar.EndBlock();
         ar.EndBlock();
       },
       XXX_OK},
      {"resources of 15 bytes",
       [](IPropertyArchive& ar) {
         ar.BeginBlock(500, "PlayerExt");
         ar.WriteUInt8(100, "Id", 1);
         ar.BeginBlock(400, "Resources");
         // 15 bytes are three floats and a rest of three bytes, so not a whole number of amounts.
         BYTE small[15] = {};
         ar.WriteData(100, "Amount", small, sizeof(small));
         ar.EndBlock();
         ar.EndBlock();
       },
       XXX_E_BADFORMAT},
  };
  for (bool xml : {false, true}) {
    for (const SBadEntry& c : cases) {
      // The readers start from a table with one player set up.
      CPlayer::InitGame();
      const std::string fresh = Fingerprint();
      const Bytes bytes = WriteArchive(xml, [&](IPropertyArchive& ar) {
        // A good player comes before the bad value. If the reader applied blocks as it met them,
        // this one would remain in the table after a refusal.
        WriteBase(ar, 0);
        c.body(ar);
        // A value after the bad one that must not be read.
        WriteBase(ar, 5);
      });
      for (bool preview : {false, true}) {
        // Both readers get the same bytes and an equally empty table.
        CPlayer::InitGame();
        const DWORD result = ReadArchive(xml, bytes, [&](IPropertyArchive& ar) {
          return preview ? CPlayer::ReadPreview(ar) : CPlayer::ReadStored(ar);
        });
        // The preview does not read the scenario table nor the order of values.
        const std::string name = c.name;
        // The cases are recognised by words in their names, so renaming one, or using "scenario",
        // "relations" or "resources" in a new name, changes what is expected of the preview.
        const bool previewSkips = preview && (name.find("scenario") != std::string::npos ||
                                              name.find("relations") != std::string::npos ||
                                              name.find("resources") != std::string::npos || name == "block ends early");
        // XML numbers carry no width (the ordered reader still misses the
        // values after it).
        const bool noWidth = xml && preview && name == "type as two bytes";
        // The preview accepts what it does not look at; otherwise both readers must give the
        // result of the case.
        const DWORD expected = previewSkips || noWidth ? XXX_OK : c.result;
        EXPECT_EQ(result, expected) << c.name << " xml " << xml << " preview " << preview;
        if (expected != XXX_OK) {
          EXPECT_EQ(Fingerprint(), fresh) << c.name;
          // A new table has no counted players, so any counter above 0 comes from a half-applied
          // entry.
          EXPECT_EQ(CPlayer::Counters(), SPlayerCounters{}) << c.name;
        } else {
          EXPECT_STREQ(P(0).GetName(), "X") << c.name;
          // The player written after the odd value is there, so an accepted oddity did not stop
          // the reading.
          EXPECT_STREQ(P(5).GetName(), "X") << c.name;
        }
      }
    }
  }
}

TEST_F(PlayerStoreTest, XmlByteAbove255IsRefused) {
  const Bytes bytes = WriteArchive(true, [](IPropertyArchive& ar) {
    // 259 is 256 + 3. Cut down to a byte it would become 3, a valid type, so the range has to be
    // checked before the value is narrowed.
    WriteBase(ar, 1, [](IPropertyArchive& a) { a.WriteUInt32(500, "Type", 259); });
  });
  for (bool preview : {false, true}) {
    CPlayer::InitGame();
    EXPECT_EQ(ReadArchive(true, bytes,
                          [&](IPropertyArchive& ar) { return preview ? CPlayer::ReadPreview(ar) : CPlayer::ReadStored(ar); }),
              XXX_E_BADFORMAT);
    EXPECT_FALSE(P(1).IsValid());
  }
}

TEST_F(PlayerStoreTest, TruncatedBinaryEntryIsRefused) {
  MakeSavedGame();
  const Bytes whole = WriteArchive(false, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, false); });
  // Cut by a single byte, in the middle, and after 9 bytes, which leaves the 8 bytes of magic and
  // version and one byte of the first value.
  for (std::size_t cut : {whole.size() - 1, whole.size() / 2, std::size_t{9}}) {
    CPlayer::InitGame();
    const std::string fresh = Fingerprint();
    const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const DWORD result = ReadArchive(false, part, [](IPropertyArchive& ar) { return CPlayer::ReadStored(ar); });
    EXPECT_EQ(result, XXX_E_STREAMREAD) << cut;
    // The intact players before the cut must not have been applied either.
    EXPECT_EQ(Fingerprint(), fresh) << cut;
  }
}

// ---- The compact form.

Bytes CompactFixture(BYTE length, const char* name) {
  // The length counts the terminator: "Ivo" is passed with 4. With length L the packed word starts
  // at 1 + L, the flags at 5 + L, the AI script at 9 + L, the net ids at 10 + L and the two
  // addresses at 18 + L and 42 + L, which makes 66 + L bytes in all.
  Bytes b;
  b.push_back(length);
  for (int i = 0; i < length; ++i) b.push_back(static_cast<BYTE>(name[i]));
  // Id 4, type 3 (bits 5-8), location 1 (bit 9), nation+1 2 (bits 11-13),
  // team 5 (bits 14-18), colour 31 (bits 19-23), handicap 9 (bits 24-27),
  // difficulty 7 (bits 28-30), started (bit 31).
  const DWORD packed = 4u | 3u << 5 | 1u << 9 | 2u << 11 | 5u << 14 | 31u << 19 | 9u << 24 | 7u << 28 | 1u << 31;
  // Low byte first: the word is 0xF9F95264 and is stored as 64 52 F9 F9.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(packed >> (8 * i)));
  for (BYTE v : {0x05, 0x00, 0x00, 0x00}) b.push_back(v);  // existing, disconnected
  b.push_back(0x33);                                       // AI script, not taken back
  for (BYTE v : {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}) b.push_back(v);
  for (int i = 0; i < 24; ++i) b.push_back(static_cast<BYTE>(0xA0 + i));
  for (int i = 0; i < 24; ++i) b.push_back(static_cast<BYTE>(0xC0 + i));
  return b;
}

// SaveToStream serves both directions, and the mode of the stream decides that this call reads.
// The bytes are copied because Open is given a writable pointer.
DWORD ReadCompact(CPlayer& p, const Bytes& bytes) {
  Bytes copy = bytes;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
  return p.SaveToStream(stream);
}

// The same call as in ReadCompact on a stream in write mode, which collects its output in the
// array.
Bytes WriteCompact(CPlayer& p) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  EXPECT_EQ(p.SaveToStream(stream), XXX_OK);
  return Bytes(array.items, array.items + array.count);
}

TEST_F(PlayerStoreTest, CompactFixtureReadsAtTheTableOffsets) {
  const Bytes fixture = CompactFixture(4, "Ivo");
  ASSERT_EQ(fixture.size(), 42u + 4u + 24u);
  CPlayer p;
  // A value other than the 0x33 in the bytes, to show that reading leaves the script alone.
  p.m_iAiScriptId = 9;
  ASSERT_EQ(ReadCompact(p, fixture), XXX_OK);
  EXPECT_EQ(p.GetId(), 4);
  EXPECT_STREQ(p.GetName(), "Ivo");
  EXPECT_EQ(p.GetType(), kPlayerTypeSkirmishAI);
  EXPECT_EQ(p.GetLocation(), kPlayerRemote);
  // Stored as 2, since the nation is kept plus one.
  EXPECT_EQ(p.GetNationId(), 1);
  EXPECT_EQ(p.GetTeam(), 5);
  EXPECT_EQ(p.GetColorId(), 31);
  // The four bits hold tens, so 9 comes back as 90.
  EXPECT_EQ(p.m_iHandicap, 90);
  EXPECT_EQ(p.m_iDifficulty, 7);
  EXPECT_EQ(p.Flags(), kPlayerFlagStarted | kPlayerFlagExisting | kPlayerFlagDisconnected);
  EXPECT_EQ(p.m_iAiScriptId, 9);
  // The bytes 11 22 33 44 with the lowest first.
  EXPECT_EQ(p.m_adwNetId[0], 0x44332211u);
  EXPECT_EQ(p.m_adwNetId[1], 0x88776655u);
  EXPECT_EQ(p.m_abPublicAddress[0], 0xA0);
  EXPECT_EQ(p.m_abPublicAddress[23], 0xB7);
  EXPECT_EQ(p.m_abPrivateAddress[0], 0xC0);
  EXPECT_EQ(p.m_abPrivateAddress[23], 0xD7);
  // Written back: the same bytes except the AI script byte (9 + L).
  Bytes expected = fixture;
  // With L = 4 this is byte 13. The writer puts the player's own script 9 where the fixture had
  // 0x33.
  expected[9 + 4] = 9;
  EXPECT_EQ(WriteCompact(p), expected);
}

TEST_F(PlayerStoreTest, CompactFormStoresNoColourAsThirtyOneAndCutsTheHandicap) {
  CPlayer& p = Join(2, kPlayerTypeHuman, 3);
  p.SetName("Mira");
  p.SetColorId(-1);
  p.m_iDifficulty = -1;
  p.m_iHandicap = 95;
  const Bytes bytes = WriteCompact(p);
  ASSERT_EQ(bytes.size(), 42u + 5u + 24u);
  // "Mira" takes five bytes with its terminator, so the packed word starts at 1 + 5 = 6.
  const DWORD packed = bytes[6] | bytes[7] << 8 | bytes[8] << 16 | static_cast<DWORD>(bytes[9]) << 24;
  EXPECT_EQ((packed >> 19) & 0x1F, 31u);
  EXPECT_EQ((packed >> 24) & 0xF, 9u);
  EXPECT_EQ((packed >> 28) & 0x7, 7u);
  CPlayer copy;
  ASSERT_EQ(ReadCompact(copy, bytes), XXX_OK);
  // The compact form loses information. -1 is cut to five bits for the colour, giving 31, and to
  // three bits for the difficulty, giving 7, and neither is turned back into -1. The handicap 95
  // is divided down to 9 and returns as 90.
  EXPECT_EQ(copy.GetColorId(), 31);
  EXPECT_EQ(copy.m_iDifficulty, 7);
  EXPECT_EQ(copy.m_iHandicap, 90);
  EXPECT_EQ(copy.GetId(), 2);
}

TEST_F(PlayerStoreTest, CompactNameLengthAtTheLimitAndOnePast) {
  const std::string name92(92, 'n');
  const std::string name93(93, 'n');
  struct SCase {
    BYTE length;
    std::string name;
    DWORD result;
  };
  // The longest accepted length is 93 with the terminator, which means 92 characters. The name
  // must end at its last byte and nowhere before it.
  const SCase cases[] = {
      {93, name92 + std::string(1, '\0'), XXX_OK},
      {94, name93 + std::string(1, '\0'), XXX_E_BADFORMAT},
      {0, "", XXX_E_BADFORMAT},
      {3, "abc", XXX_E_BADFORMAT},  // no terminator
      {4, std::string("a\0c\0", 4), XXX_E_BADFORMAT},  // a zero inside
  };
  for (const SCase& c : cases) {
    CPlayer p;
    p.SetName("keep");
    // The fixture copies exactly length bytes, so zeros inside the name get through, which a plain
    // C string would not allow.
    const DWORD result = ReadCompact(p, CompactFixture(c.length, c.name.data()));
    EXPECT_EQ(result, c.result) << int(c.length);
    if (c.result == XXX_OK) {
      EXPECT_EQ(std::string(p.GetName()), name92);
    } else {
      EXPECT_STREQ(p.GetName(), "keep");
      // The rest of the bytes is valid in these cases, so a record that became valid would mean
      // the name was checked too late.
      EXPECT_FALSE(p.IsValid());
    }
  }
}

TEST_F(PlayerStoreTest, CompactBadFieldsAndTruncationChangeNothing) {
  const Bytes good = CompactFixture(4, "Ivo");
  auto withPacked = [&](DWORD clear, DWORD set) {
    Bytes b = good;
    // The name takes bytes 1 to 4 here, so the packed word starts at 5. Clearing the field before
    // setting it keeps the old bits out: 4 | 27 would give 31 and not 27.
    DWORD packed = b[5] | b[6] << 8 | b[7] << 16 | static_cast<DWORD>(b[8]) << 24;
    packed = (packed & ~clear) | set;
    for (int i = 0; i < 4; ++i) b[5 + i] = static_cast<BYTE>(packed >> (8 * i));
    return b;
  };
  struct SCase {
    const char* name;
    Bytes bytes;
    DWORD result;
  };
  // The ids and teams are tried at the last accepted value, 27, and one past it. Type 8 needs the
  // fourth bit of its field, and location 2 is the first value above local and remote.
  const std::vector<SCase> cases = {
      {"id 27", withPacked(0x1F, 27), XXX_OK},
      {"id 28", withPacked(0x1F, 28), XXX_E_BADFORMAT},
      {"type 8", withPacked(0xFu << 5, 8u << 5), XXX_E_BADFORMAT},
      {"location 2", withPacked(0x3u << 9, 2u << 9), XXX_E_BADFORMAT},
      {"team 27", withPacked(0x1Fu << 14, 27u << 14), XXX_OK},
      {"team 28", withPacked(0x1Fu << 14, 28u << 14), XXX_E_BADFORMAT},
      {"one byte short", Bytes(good.begin(), good.end() - 1), XXX_E_STREAMREAD},
      {"empty", Bytes(), XXX_E_STREAMREAD},
  };
  for (const SCase& c : cases) {
    CPlayer p;
    p.SetName("keep");
    EXPECT_EQ(ReadCompact(p, c.bytes), c.result) << c.name;
    if (c.result != XXX_OK) {
      EXPECT_STREQ(p.GetName(), "keep") << c.name;
      // The fixture has the started, existing and disconnected flags set, so 0 shows that none of
      // them was applied before the refusal.
      EXPECT_EQ(p.Flags(), 0u) << c.name;
      EXPECT_EQ(p.GetId(), 0) << c.name;
    }
  }
  // A record of the table takes only its own id.
  EXPECT_EQ(ReadCompact(P(3), good), XXX_E_BADFORMAT);
  EXPECT_FALSE(P(3).IsValid());
  EXPECT_EQ(ReadCompact(P(4), good), XXX_OK);
  EXPECT_EQ(CPlayer::Counters(), CPlayer::Recount());
}

}  // namespace

namespace {

// ---- The "Statistics" block, made by hand from the chunk layout: magic,
// version 1, then per value a header byte (type 0, identifier width - 1 in
// bits 2-3, size width - 1 in bits 4-5), the identifier and the size
// (little-endian), the bytes; the end marker 2 closes the level.
struct SStatValue {
  DWORD id;
  DWORD size;
};
// In order of storage. 36 bytes are one value for each of 9 categories, 180 are 9 categories by 5
// columns, 20 are the five gathered resources and 4 is the score.
const SStatValue kStatLayout[] = {{100, 36},   {200, 180},  {300, 180},  {400, 180},  {500, 180},  {600, 180},
                                  {700, 180},  {800, 180},  {900, 36},   {1000, 180}, {1100, 180}, {1200, 180},
                                  {1300, 180}, {1400, 180}, {1500, 20},  {1600, 4}};

Bytes StatisticsFixture(DWORD sizeOf200) {
  Bytes b = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0};
  BYTE fill = 1;
  for (const SStatValue& v : kStatLayout) {
    const DWORD size = v.id == 200 ? sizeOf200 : v.size;
    // Ids from 256 up need two bytes, while the sizes used here fit in one. Id 300 with 180 bytes
    // starts as 04 2C 01 B4: header, id with the low byte first, size.
    const int idWidth = v.id < 256 ? 1 : 2;
    b.push_back(static_cast<BYTE>((idWidth - 1) << 2));
    b.push_back(static_cast<BYTE>(v.id));
    if (idWidth == 2) b.push_back(static_cast<BYTE>(v.id >> 8));
    b.push_back(static_cast<BYTE>(size));
    // Each value: its first byte counts up, the rest stays 0.
    b.push_back(fill++);
    for (DWORD i = 1; i < size; ++i) b.push_back(0);
  }
  b.push_back(2);
  return b;
}

TEST_F(PlayerStoreTest, StatisticsBlockFixtureReadsIntoItsFields) {
  SPlayerRecord& r = g_aPlayerRecords[4];
  // Left over from before the read; both must be gone afterwards, although the block does not
  // mention them.
  r.statistics.afLostValue[2][3] = 9.0f;
  r.statistics.afProducedValue[0] = 5.0f;
  const Bytes fixture = StatisticsFixture(180);
  ASSERT_EQ(ReadArchive(false, fixture,
                        [&](IPropertyArchive& ar) {
                          CPlayer::InitStatistics(r, &ar);
                          return XXX_OK;
                        }),
            XXX_OK);
  EXPECT_EQ(r.statistics.adwNumTotalEntityProduced[0], 1u);
  EXPECT_EQ(r.statistics.adwNumEntityLostByThreat[0][0], 2u);
  EXPECT_EQ(r.statistics.adwNumThreatGetHitToEntity[0][0], 8u);
  EXPECT_EQ(r.statistics.adwNumThreatGetHitToEntity[8][4], 0u);
  // 9 and 10 as the low byte of a float: tiny, but exact.
  float expected = 0;
  // The four bytes 09 00 00 00 are read as a float. Copying the bits of the integer gives the same
  // float, so the comparison can be exact.
  const DWORD nine = 9;
  std::memcpy(&expected, &nine, 4);
  EXPECT_EQ(r.statistics.afTotalHitpointValueOnEntity[0], expected);
  const DWORD sixteen = 16;
  std::memcpy(&expected, &sixteen, 4);
  EXPECT_EQ(r.fPoint, expected);
  const DWORD fifteen = 15;
  std::memcpy(&expected, &fifteen, 4);
  EXPECT_EQ(r.afResourceGathered[0], expected);
  // The value sums are not stored: they start at 0.
  EXPECT_EQ(r.statistics.afLostValue[2][3], 0.0f);
  EXPECT_EQ(r.statistics.afProducedValue[0], 0.0f);
  // The writer gives the same bytes.
  const Bytes written = WriteArchive(false, [&](IPropertyArchive& ar) { CPlayer::SerializeStatistics(ar, r); });
  EXPECT_EQ(written, fixture);
  // The stored values add up to 2256 bytes: twelve of 180, two of 36, one of 20 and one of 4. The
  // other 396 bytes belong to the record but are not stored, among them the value sums.
  EXPECT_EQ(sizeof(SPlayerStatisticsRecord) + sizeof(r.afResourceGathered) + sizeof(r.fPoint), 2652u);
}

TEST_F(PlayerStoreTest, StatisticsValueOfAnotherLengthIsRefusedAndChangesNothing) {
  SPlayerRecord& r = g_aPlayerRecords[4];
  r.statistics.adwNumEntityLostByThreat[0][0] = 77;
  r.fPoint = 3.0f;
  // One byte less and one more than the 180 of value 200. Value 100 before it is good, so the
  // refusal also has to hold back what was read already.
  for (DWORD size : {179u, 181u}) {
    DWORD code = 0;
    ReadArchive(false, StatisticsFixture(size), [&](IPropertyArchive& ar) {
      // Caught inside the callback, so ReadArchive still runs to its end and detaches the stream.
      try {
        CPlayer::InitStatistics(r, &ar);
      } catch (CXxxCException& e) {
        code = e.GetCode();
      }
      return XXX_OK;
    });
    EXPECT_EQ(code, XXX_E_BADFORMAT) << size;
    EXPECT_EQ(r.statistics.adwNumEntityLostByThreat[0][0], 77u);
    EXPECT_EQ(r.fPoint, 3.0f);
  }
  // Without an archive the same call sets the statistics and the score to 0, as for a new game.
  CPlayer::InitStatistics(r, nullptr);
  EXPECT_EQ(r.statistics.adwNumEntityLostByThreat[0][0], 0u);
  EXPECT_EQ(r.fPoint, 0.0f);
}

TEST_F(PlayerStoreTest, StatisticsTravelInTheWholeEntry) {
  MakeSavedGame();
  g_aPlayerRecords[2].statistics.adwNumEntityKilledByThreat[3][4] = 12;
  g_aPlayerRecords[2].statistics.afDamageCausedByThreatOnEntity[1][2] = 40.5f;
  // Set only to show that it is not stored: it reads back as 0 while its neighbours keep their
  // values.
  g_aPlayerRecords[2].statistics.afKilledValue[3][4] = 8.0f;
  g_aPlayerRecords[2].fPoint = 21.0f;
  for (bool xml : {false, true}) {
    const Bytes bytes = WriteArchive(xml, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, false); });
    ASSERT_EQ(ReadBack(xml, bytes, false), XXX_OK);
    EXPECT_EQ(g_aPlayerRecords[2].statistics.adwNumEntityKilledByThreat[3][4], 12u);
    EXPECT_EQ(g_aPlayerRecords[2].statistics.afDamageCausedByThreatOnEntity[1][2], 40.5f);
    EXPECT_EQ(g_aPlayerRecords[2].statistics.afKilledValue[3][4], 0.0f);
    EXPECT_EQ(g_aPlayerRecords[2].fPoint, 21.0f);
    // The read replaced the table and the records, so the game and its statistics are set up again
    // for the XML round.
    MakeSavedGame();
    g_aPlayerRecords[2].statistics.adwNumEntityKilledByThreat[3][4] = 12;
    g_aPlayerRecords[2].statistics.afDamageCausedByThreatOnEntity[1][2] = 40.5f;
    g_aPlayerRecords[2].fPoint = 21.0f;
  }
}

}  // namespace
