// The trigger component's variable table: 255 scenario variables, 255
// campaign variables, the AI word of every variable and the 16 trigger
// teams; the campaign data items a campaign carries from one scenario to
// the next, with the campaign record they travel in; and the chat list
// whose lines a trigger reads numbers from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;

inline constexpr int kTriggerVariableCount = 255;
// The slot number that names no variable.
inline constexpr LONG kNoTriggerVariable = 255;
inline constexpr int kTriggerTeamCount = 16;
// A team's members are the player slots 0 to 14.
inline constexpr DWORD kTriggerTeamMemberMask = 0x7FFFu;
// The campaign values at the head of the campaign record.
inline constexpr DWORD kCampaignValuesSize = 4u * kTriggerVariableCount;

// One trigger team: a member mask over the player slots (bit n = slot n)
// and a word that stays 0.
struct TriggerTeam {
  DWORD dwMembers = 0;
  DWORD dwReserved = 0;

  bool Has(int player) const { return player >= 0 && player < 15 && (dwMembers & (1u << player)) != 0; }
  // The relation between the player and every other member becomes the
  // given one in both directions; the player's display colour follows.
  void SetRelationOf(int player, BYTE relation) const;
  // SetRelationOf(m, relation) of the other team for every member m.
  void SetRelationTo(const TriggerTeam& other, BYTE relation) const;
  // The player becomes allied with every member, then a member.
  void Add(int player);
  // The player stops being a member, then becomes neutral towards the
  // members left.
  void Remove(int player);
  void Clear() { dwMembers = 0; }
};
static_assert(sizeof(TriggerTeam) == 8);

struct TriggerVariableTable {
  float afValues[kTriggerVariableCount] = {};
  DWORD adwAiSlots[kTriggerVariableCount] = {};
  DWORD dwReserved = 0;
  CXxxString astrNames[kTriggerVariableCount];
  float afCampaignValues[kTriggerVariableCount] = {};
  CXxxString astrCampaignNames[kTriggerVariableCount];
  TriggerTeam aTeams[kTriggerTeamCount];

  // The first slot whose name equals the name without regard to case;
  // kNoTriggerVariable when none does (an empty or null name included).
  LONG FindVariable(const char* name) const;
  // Slots outside 0 to 254 read 0.0 and are never written.
  float GetValue(LONG slot) const;
  float GetCampaignValue(LONG slot) const;
  void SetName(LONG slot, const char* name);
  // Writes only while the game runs (TriggerWriteAllowed): not at game
  // time 0, not while a saved game is read.
  void SetValue(LONG slot, float value);
  // As SetValue; the slot's campaign name becomes the name.
  void SetCampaignValue(LONG slot, float value, const char* name);
  TriggerTeam* GetTeam(LONG team) { return team >= 0 && team < kTriggerTeamCount ? &aTeams[team] : nullptr; }

  // The saved form (docs/formats.md, "Trigger variable table"). Reading a
  // stored text over 1,024 bytes or a negative count fails with 0x80048811,
  // a table that ends early with 0x80048005.
  void Serialize(CXxxMemStream& stream);
};

// One named data block of a campaign.
struct TriggerCampaignDataItem {
  CXxxString strName;
  LONG iCount = 0;
  std::vector<BYTE> data;
};
using TriggerCampaignDataChain = std::vector<std::unique_ptr<TriggerCampaignDataItem>>;

// The first item whose name has the same length and characters; null when
// none has.
TriggerCampaignDataItem* FindCampaignDataItem(const TriggerCampaignDataChain& chain, const char* name);
// The items as the campaign record and the saved section store them: a
// signed 32-bit count, then per item its name with a zero, its count, the
// length of its data and the data.
void WriteCampaignDataItems(CXxxMemStream& stream, const TriggerCampaignDataChain& chain);
// Reads items written by WriteCampaignDataItems from bytes and appends them
// to the chain (the items there stay). A count or a length that the bytes
// left cannot hold, a negative one, a name without its zero or a name over
// 1,024 bytes ends the reading with the items read so far kept, one log
// line and 0x80048811; otherwise XXX_OK. *used receives the bytes taken.
DWORD ReadCampaignDataItems(const BYTE* bytes, DWORD size, TriggerCampaignDataChain& chain, DWORD* used);

// The campaign record: the 255 campaign values, then the items.
void WriteCampaignRecord(CXxxMemStream& stream, const TriggerVariableTable& table,
                         const TriggerCampaignDataChain& chain);
// Fewer than 1,020 bytes change nothing; otherwise the values are replaced
// and the items that follow appended (ReadCampaignDataItems). Answers
// XXX_OK or the items' failure.
DWORD ReadCampaignRecord(const BYTE* bytes, DWORD size, TriggerVariableTable& table, TriggerCampaignDataChain& chain);

// ---- The trigger chat list: the chat lines of the game in the order their
// messages were executed, the same on every peer. It holds at most
// kTriggerChatListLimit lines (a line past it drops the oldest), each of
// at most kTriggerChatTextLimit bytes (a longer text is cut).
inline constexpr DWORD kTriggerChatListLimit = 256;
inline constexpr DWORD kTriggerChatTextLimit = 255;
// The highest sender a line keeps (the game peer's player ids).
inline constexpr BYTE kTriggerChatSenderMax = 27;
struct STriggerChatLine {
  BYTE ucSender = 0;
  std::string text;
  bool operator==(const STriggerChatLine& other) const {
    return ucSender == other.ucSender && text == other.text;
  }
};
// A line of a player (its text up to length bytes, or its zero); a sender
// above kTriggerChatSenderMax adds nothing.
void AddTriggerChatLine(BYTE sender, const char* text, DWORD length);
void ClearTriggerChatList();
const std::vector<STriggerChatLine>& GetTriggerChatList();

// The list travels in the trigger component's section as an optional part
// behind the map state part, written only when the list holds a line: a
// tag byte (kTriggerChatListTag), u32 line count (1 to
// kTriggerChatListLimit), per line u8 sender (at most
// kTriggerChatSenderMax), u32 text length (at most kTriggerChatTextLimit)
// and the text's bytes (no zero byte among them).
inline constexpr BYTE kTriggerChatListTag = 0xAC;
void WriteTriggerChatList(CXxxMemStream& stream, const std::vector<STriggerChatLine>& lines);
// Whether the stream's next byte is the part's tag.
bool TriggerChatListFollows(const CXxxMemStream& stream);
// Reads the part from its tag into `lines` (emptied first, filled only when
// the whole part is sound). A part that ends early fails with 0x80048005;
// a wrong tag, a count of 0 or over the limit, a sender or a length over
// its limit, or a zero byte in a text fail with 0x80048811.
DWORD ReadTriggerChatList(CXxxMemStream& stream, std::vector<STriggerChatLine>& lines);
// The game's list becomes the given lines.
void SetTriggerChatList(std::vector<STriggerChatLine> lines);

// Reads the numbers of the first chat line of the player that begins with
// the keyword into the scenario variables of the five names (null or empty
// names, and names that name no variable, receive nothing). The player
// code: -3 slot 12, -4 slot 13, -1 the local player. On a match the whole
// chat list is cleared and the answer is true.
bool ScanChatForNumbers(LONG player, const char* keyword, const char* const names[5]);
// A decimal number in the C locale at the start of text (blanks before it
// passed over; digits with an optional sign, fraction and exponent); false
// when none stands there. Numbers beyond the float range give the largest
// float of their sign.
bool ReadChatNumber(const char* text, size_t length, float& value);
