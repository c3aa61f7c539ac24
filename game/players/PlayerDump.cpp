// The player dump: the counters, the special ids, every record 0-26 with
// its relations, and the scenario-player tables, one line each.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/containers/TextUtilities.h"
#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "game/players/Player.h"
#include "gamedata/tables/ColorTable.h"
#include "net/NetPeer.h"

namespace {

// The format attribute lets the compiler check the arguments against the format. It stands on a
// separate declaration because GCC does not accept it in this position on a definition.
void Line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string& out, const char* format, ...) {
  // A line longer than 255 characters is cut there, and the line break is still added. The longest
  // relation row needs about 80.
  char buffer[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  out += buffer;
  out += '\n';
}

const char* Bit(bool on) { return on ? "1" : "0"; }

// The type is the index into the words. It is unsigned, so the upper bound is the only check
// needed.
const char* TypeWord(DWORD type) {
  static const char* const kWords[] = {"open",    "closed",     "human",       "skirmish ai",
                                       "invalid", "substitute", "campaign ai", "human only"};
  return type < 8 ? kWords[type] : "<INVALID>";
}

// Difficulties start at -2, hence the offset: -2 picks "custom", 0 "easy" and 3 "very hard".
const char* DifficultyWord(LONG difficulty) {
  static const char* const kWords[] = {"custom", "selectable", "easy", "medium", "hard", "very hard"};
  return difficulty >= -2 && difficulty <= 3 ? kWords[difficulty + 2] : "<INVALID>";
}

// The bytes are copied into a real sockaddr_in, because a plain byte array need not have the
// alignment that type requires. The record must hold at least that many bytes.
const char* AddressText(const BYTE* record) {
  sockaddr_in address{};
  std::memcpy(&address, record, sizeof(address));
  return FormatSockAddr(address);
}

// Word 1 is the high half: words 5 and 1 give 0x0000000100000005. The cast comes before the shift,
// as a 32-bit value cannot be shifted by 32.
QWORD NetIdOf(const CPlayer& p) { return static_cast<QWORD>(p.m_adwNetId[1]) << 32 | p.m_adwNetId[0]; }

}  // namespace

// Builds the whole text in memory and changes no record, which leaves Dump free to choose where it
// goes.
std::string CPlayer::DumpText() {
  std::string out = DumpCounters();
  const BYTE local = GetLocalPlayerId();
  Line(out, "  Local id:                 %d", local);
  Line(out, "  Local vision id:          %d", GetLocalVisionId());
  // The local id is checked before it indexes the table; outside it, the line shows kPlayerNone.
  Line(out, "  Local impersonated id:    %d", local < kPlayerTableSize ? s_aTable[local].GetImpersonated() : kPlayerNone);
  Line(out, "  Local observer vision id: %d", kPlayerObserverVision);
  Line(out, "  Neutral Passive id:       %d", kPlayerNeutralPassive);
  Line(out, "  Neutral Hostile id:       %d", kPlayerNeutralHostile);
  // A blank line. It goes through "%s" because GCC can warn about an empty format string.
  Line(out, "%s", "");
  for (int id = 0; id < kRelationPlayerCount; ++id) {
    const CPlayer& p = s_aTable[id];
    // The id stored in the record is printed beside the table index, so a mismatch would show. The
    // normal, neutral and extra lines below are judged by this stored id.
    const BYTE pid = p.GetId();
    char uuid[XXX_GUID_TEXT_SIZE] = {};
    XxxFormatGuid(p.m_Uuid, uuid, sizeof(uuid));
    const bool existing = p.HasFlag(kPlayerFlagExisting);
    Line(out, "  Player %d:", id);
    Line(out, "    id:                 %d", pid);
    Line(out, "    name:               %s", p.GetName());
    Line(out, "    uuid:               %s", uuid);
    Line(out, "    lobby id:           %s", p.m_szLobbyId);
    Line(out, "    team leader:        %s", Bit(p.HasFlag(kPlayerFlagTeamLeader)));
    Line(out, "    started:            %s", Bit(p.HasFlag(kPlayerFlagStarted)));
    Line(out, "    existing:           %s", Bit(existing));
    Line(out, "    left                %s", Bit(p.HasFlag(kPlayerFlagLeft)));
    Line(out, "    disconnected        %s", Bit(p.HasFlag(kPlayerFlagDisconnected)));
    // Waited and out of sync count only for an existing player; a flag left on any other record
    // prints as 0.
    Line(out, "    waited:             %s", Bit(p.HasFlag(kPlayerFlagWaited) && existing));
    Line(out, "    out of sync:        %s", Bit(p.HasFlag(kPlayerFlagOutOfSync) && existing));
    Line(out, "    random race:        %s", Bit(p.HasFlag(kPlayerFlagRandomRace)));
    Line(out, "    normal:             %s", Bit(pid < kPlayerNormalCount));
    Line(out, "    neutral:            %s", Bit(pid == kPlayerNeutralPassive || pid == kPlayerNeutralHostile));
    Line(out, "    extra:              %s", Bit(pid >= kPlayerFirstExtra));
    Line(out, "    ended:              %s", Bit(p.HasEnded()));
    Line(out, "    victorious:         %s", Bit(p.HasFlag(kPlayerFlagVictorious)));
    Line(out, "    defeated:           %s", Bit(p.HasFlag(kPlayerFlagDefeated)));
    Line(out, "    observer:           %s", Bit(p.IsExistingObserver()));
    Line(out, "    type:               %s", TypeWord(p.GetType()));
    Line(out, "    location:           %s",
         p.GetLocation() == kPlayerLocal ? "local" : p.GetLocation() == kPlayerRemote ? "remote" : "<INVALID>");
    Line(out, "    nationid:           %d", p.GetNationId());
    Line(out, "    team:               %d%s", p.GetTeam(), p.GetTeam() == kTeamObservers ? "(observers)" : "");
    // The color word holds red in bits 16-23, green in 8-15 and blue in 0-7: 0xFF8000 prints as
    // R=255 G=128 B=0.
    const SColorItem& color = p.GetColorEntry();
    Line(out, "    color:              %d (R=%d G=%d B=%d %s)", p.GetColorId(), static_cast<int>((color.dwColor >> 16) & 0xFF),
         static_cast<int>((color.dwColor >> 8) & 0xFF), static_cast<int>(color.dwColor & 0xFF), color.pszName);
    Line(out, "    handicap:           %d", p.m_iHandicap);
    Line(out, "    difficulty:         %s", DifficultyWord(p.m_iDifficulty));
    const BYTE imp = p.GetImpersonated();
    // An id outside the table gets an empty name, but the number itself is still printed.
    Line(out, "    impersonated player: %s (id=%d)", imp < kPlayerTableSize ? s_aTable[imp].GetName() : "", imp);
    // The low word comes first, and both print as signed numbers, so 0xFFFFFFFF appears as -1.
    Line(out, "    netid:              %d:%d", static_cast<int>(p.m_adwNetId[0]), static_cast<int>(p.m_adwNetId[1]));
    Line(out, "    public netaddress:  %s", AddressText(p.m_abPublicAddress));
    Line(out, "    private netaddress: %s", AddressText(p.m_abPrivateAddress));
    // Four rows of a matrix are built side by side: this record is the row, and column b stands
    // for record b, counted from 0.
    std::string relations = "    relations:         ";
    std::string vision = "    vision:            ";
    std::string control = "    control:           ";
    std::string connections = "    connections:       ";
    for (int b = 0; b < kRelationPlayerCount; ++b) {
      // The pair is ordered, this record first, so the row shows what this player holds towards or
      // gives to the others. The opposite direction stands in the other player's block. A code
      // that is neither ally nor neutral prints as "e".
      const BYTE code = GetRelation(id, b);
      relations += code == kRelationAlly ? " a" : code == kRelationNeutral ? " n" : " e";
      vision += GetVisionGives(id, b) != 0 ? " 1" : " 0";
      control += GetControlGives(id, b) != 0 ? " 1" : " 0";
      connections += NetArePeersConnected(NetIdOf(p), NetIdOf(s_aTable[b])) ? " 1" : " 0";
    }
    Line(out, "%s", relations.c_str());
    Line(out, "%s", vision.c_str());
    Line(out, "%s", control.c_str());
    Line(out, "%s", connections.c_str());
    Line(out, "%s", "");
  }
  Line(out, "  Id -> ScnId:");
  // Both directions of the mapping are listed, each by its own index, so they can be compared
  // entry by entry.
  for (int i = 0; i < kPlayerScenarioIds; ++i) Line(out, "  %d %d", i, static_cast<int>(GetScenarioIdOf(i)));
  Line(out, "%s", "");
  Line(out, "  ScnId -> Id:");
  for (int i = 0; i < kPlayerScenarioIds; ++i) Line(out, "  %d %d", i, static_cast<int>(GetIdOfScenarioId(i)));
  Line(out, "%s", "");
  return out;
}

// Without the log flag and without a console, the text is built and then dropped.
void CPlayer::Dump(bool toLog) {
  const std::string text = DumpText();
  if (toLog) {
    XxxLogText(text.c_str());
  } else if (g_pConsole != nullptr) {
    // The text is passed as an argument, not as the format, because a player name in it may
    // contain a percent sign.
    g_pConsole->Print("%s", text.c_str());
  }
}
