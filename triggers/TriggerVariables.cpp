/*
 * Keeps the data that triggers share and carry along: named variables with their campaign
 * counterparts, teams as bit masks over player slots, campaign data items and a list of chat
 * lines. Chat enters through AddTriggerChatLine and leaves through ScanChatForNumbers, which
 * parses numbers and stores them by variable name in the table of g_pScenarioTriggers. The chat
 * list is a single shared object, while tables, teams and item chains are handed in by the caller.
 * Writers and readers of stored data mirror each other field by field, so a change to one needs
 * the same change to the other.
 */
#include "triggers/TriggerVariables.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerElement.h"

namespace {

// kNoTriggerVariable is 255, just past the last slot, so a failed FindVariable result can go
// straight into the getters and setters: it reads 0.0 and writes nothing.
bool InTable(LONG slot) { return slot >= 0 && slot < kTriggerVariableCount; }

void PutLong(CXxxMemStream& stream, LONG value) { XxxWriteDword(stream, static_cast<DWORD>(value)); }

// Assembles the value from its lowest byte up, whatever the alignment of p or the machine's byte
// order: the bytes 01 02 00 00 give 513.
LONG GetLong(const BYTE* p) {
  return static_cast<LONG>(static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
                           static_cast<DWORD>(p[3]) << 24);
}

// Oldest line first; ScanChatForNumbers relies on this order to take the earliest match.
std::vector<STriggerChatLine> g_TriggerChatList;

}  // namespace

// ---- Teams -----------------------------------------------------------------

void TriggerTeam::SetRelationOf(int player, BYTE relation) const {
  // The player is skipped because it may itself be a member and has no relation to itself. The
  // mask is only read here.
  for (int m = 0; m < 15; ++m) {
    if (m == player || !Has(m)) continue;
    TriggerSetRelation(player, m, relation);
    TriggerSetRelation(m, player, relation);
  }
  TriggerUpdateDisplayColor(player);
}

void TriggerTeam::SetRelationTo(const TriggerTeam& other, BYTE relation) const {
  // With this team holding slots 0 and 1 and the other holding 2, the pairs 0-2 and 1-2 are set. A
  // slot in both teams is skipped against itself.
  for (int m = 0; m < 15; ++m)
    if (Has(m)) other.SetRelationOf(m, relation);
}

void TriggerTeam::Add(int player) {
  // The range test also keeps the shift below within the member bits. Adding slot 3 to mask 0x6
  // allies it with slots 1 and 2 and gives 0xE.
  if (player < 0 || player >= 15) return;
  SetRelationOf(player, kRelationAlly);
  dwMembers |= 1u << player;
}

void TriggerTeam::Remove(int player) {
  if (player < 0 || player >= 15) return;
  // Removing slot 3 from mask 0xE leaves 0x6 and makes it neutral towards slots 1 and 2. A slot
  // that was no member still becomes neutral towards the members.
  dwMembers &= ~(1u << player);
  SetRelationOf(player, kRelationNeutral);
}

// ---- The variable table ----------------------------------------------------

LONG TriggerVariableTable::FindVariable(const char* name) const {
  // Unnamed slots hold empty text, so without this test an empty name would match the first of
  // them. Where two slots share a name, the lower one wins.
  if (name == nullptr || name[0] == '\0') return kNoTriggerVariable;
  for (LONG slot = 0; slot < kTriggerVariableCount; ++slot)
    if (strcasecmp(astrNames[slot].GetText(), name) == 0) return slot;
  return kNoTriggerVariable;
}

float TriggerVariableTable::GetValue(LONG slot) const { return InTable(slot) ? afValues[slot] : 0.0f; }

float TriggerVariableTable::GetCampaignValue(LONG slot) const {
  return InTable(slot) ? afCampaignValues[slot] : 0.0f;
}

// Unlike the value setters, this does not ask TriggerWriteAllowed, so names can be set before the
// game runs.
void TriggerVariableTable::SetName(LONG slot, const char* name) {
  if (InTable(slot)) astrNames[slot] = name != nullptr ? name : "";
}

void TriggerVariableTable::SetValue(LONG slot, float value) {
  if (InTable(slot) && TriggerWriteAllowed()) afValues[slot] = value;
}

void TriggerVariableTable::SetCampaignValue(LONG slot, float value, const char* name) {
  // A refused write leaves both the value and the name alone, so the two always change together
  // here.
  if (!InTable(slot) || !TriggerWriteAllowed()) return;
  afCampaignValues[slot] = value;
  astrCampaignNames[slot] = name != nullptr ? name : "";
}

// One routine serves saving and loading, so the order of the calls is the stored format. The DWORD
// fields pass through LONG locals because the helper works on a LONG, and they are copied back so
// that a load takes effect.
void TriggerVariableTable::Serialize(CXxxMemStream& stream) {
  LONG reserved = static_cast<LONG>(dwReserved);
  SerializeTriggerLong(stream, reserved);
  dwReserved = static_cast<DWORD>(reserved);
  for (int slot = 0; slot < kTriggerVariableCount; ++slot) {
    LONG ai = static_cast<LONG>(adwAiSlots[slot]);
    SerializeTriggerLong(stream, ai);
    adwAiSlots[slot] = static_cast<DWORD>(ai);
    SerializeTriggerFloat(stream, afValues[slot]);
    SerializeTriggerFloat(stream, afCampaignValues[slot]);
    SerializeTriggerText(stream, astrNames[slot]);
    SerializeTriggerText(stream, astrCampaignNames[slot]);
  }
  for (TriggerTeam& team : aTeams) {
    LONG members = static_cast<LONG>(team.dwMembers);
    LONG spare = static_cast<LONG>(team.dwReserved);
    SerializeTriggerLong(stream, members);
    SerializeTriggerLong(stream, spare);
    team.dwMembers = static_cast<DWORD>(members);
    team.dwReserved = static_cast<DWORD>(spare);
  }
}

// ---- Campaign data -----------------------------------------------------------

TriggerCampaignDataItem* FindCampaignDataItem(const TriggerCampaignDataChain& chain, const char* name) {
  // The comparison is exact, upper and lower case differing, unlike FindVariable. The chain keeps
  // ownership of the result; since items are held by pointer, adding more does not move it.
  if (name == nullptr) return nullptr;
  const size_t length = std::strlen(name);
  for (const auto& item : chain) {
    if (static_cast<size_t>(item->strName.GetLength()) != length) continue;
    if (std::memcmp(item->strName.GetText(), name, length) == 0) return item.get();
  }
  return nullptr;
}

void WriteCampaignDataItems(CXxxMemStream& stream, const TriggerCampaignDataChain& chain) {
  PutLong(stream, static_cast<LONG>(chain.size()));
  for (const auto& item : chain) {
    int length = item->strName.GetLength();
    // A name is cut so that it and its zero fit the limit that the reader accepts. An item named
    // "ab" with 3 data bytes takes 3 + 4 + 4 + 3 = 14 bytes.
    if (length > kTriggerStoredTextLimit - 1) length = kTriggerStoredTextLimit - 1;
    if (length > 0) stream.Write(item->strName.GetText(), static_cast<DWORD>(length));
    const BYTE zero = 0;
    stream.Write(&zero, 1);
    PutLong(stream, item->iCount);
    PutLong(stream, static_cast<LONG>(item->data.size()));
    if (!item->data.empty()) stream.Write(item->data.data(), static_cast<DWORD>(item->data.size()));
  }
}

DWORD ReadCampaignDataItems(const BYTE* bytes, DWORD size, TriggerCampaignDataChain& chain, DWORD* used) {
  // This moves on only after an item has been stored, so on failure *used points just behind the
  // last whole item.
  DWORD at = 0;
  auto finish = [&](DWORD result, const char* why) {
    if (used != nullptr) *used = at;
    if (result != XXX_OK) XxxLog("Campaign data: %s; the items before it are kept\n", why);
    return result;
  };
  if (bytes == nullptr || size < 4) return finish(XXX_E_BADFORMAT, "the item count is missing");
  const LONG count = GetLong(bytes);
  at = 4;
  if (count < 0) return finish(XXX_E_BADFORMAT, "a negative item count");
  // No memory is reserved from the count: an overstated one simply ends at the first item that is
  // not there.
  for (LONG i = 0; i < count; ++i) {
    // The name: at most 1,024 bytes with its zero.
    const DWORD room = size - at < static_cast<DWORD>(kTriggerStoredTextLimit) ? size - at
                                                                               : static_cast<DWORD>(kTriggerStoredTextLimit);
    const void* zero = std::memchr(bytes + at, 0, room);
    if (zero == nullptr) return finish(XXX_E_BADFORMAT, "an item name without its end");
    const DWORD nameLength = static_cast<DWORD>(static_cast<const BYTE*>(zero) - (bytes + at));
    // The zero was found within the bytes left, so this subtraction cannot wrap; the 8 bytes are
    // the item's count and data length.
    if (size - at - nameLength - 1 < 8) return finish(XXX_E_BADFORMAT, "an item cut short");
    const DWORD head = at + nameLength + 1;
    const LONG itemCount = GetLong(bytes + head);
    const LONG length = GetLong(bytes + head + 4);
    // The previous check guarantees 8 bytes after head, which keeps the right side from wrapping.
    // The negative test comes first because the cast would turn such a length into a large
    // positive one.
    if (length < 0 || static_cast<DWORD>(length) > size - head - 8)
      return finish(XXX_E_BADFORMAT, "an item length beyond the record");
    auto item = std::make_unique<TriggerCampaignDataItem>();
    item->strName.Assign(reinterpret_cast<const char*>(bytes + at), static_cast<int>(nameLength));
    item->iCount = itemCount;
    item->data.assign(bytes + head + 8, bytes + head + 8 + length);
    chain.push_back(std::move(item));
    at = head + 8 + static_cast<DWORD>(length);
  }
  return finish(XXX_OK, nullptr);
}

void WriteCampaignRecord(CXxxMemStream& stream, const TriggerVariableTable& table,
                         const TriggerCampaignDataChain& chain) {
  // Only the values travel; the campaign names are not part of the record.
  for (float value : table.afCampaignValues) XxxWriteFloat(stream, value);
  WriteCampaignDataItems(stream, chain);
}

DWORD ReadCampaignRecord(const BYTE* bytes, DWORD size, TriggerVariableTable& table,
                         TriggerCampaignDataChain& chain) {
  if (bytes == nullptr || size < kCampaignValuesSize) return XXX_OK;
  for (int slot = 0; slot < kTriggerVariableCount; ++slot) {
    // The float's bits are copied unchanged through an integer, with no numeric conversion.
    const LONG bits = GetLong(bytes + 4 * slot);
    std::memcpy(&table.afCampaignValues[slot], &bits, 4);
  }
  // A record of exactly 1,020 bytes is complete without an item count. Past this point, an item
  // failure leaves the new values in place.
  if (size == kCampaignValuesSize) return XXX_OK;
  return ReadCampaignDataItems(bytes + kCampaignValuesSize, size - kCampaignValuesSize, chain, nullptr);
}

// ---- Chat --------------------------------------------------------------------

void AddTriggerChatLine(BYTE sender, const char* text, DWORD length) {
  if (sender > kTriggerChatSenderMax) return;
  STriggerChatLine line;
  line.ucSender = sender;
  // The text ends at its first zero, at length or at 255 bytes, whichever comes first, so it needs
  // no zero of its own when length is right.
  if (text != nullptr) line.text.assign(text, strnlen(text, std::min(length, kTriggerChatTextLimit)));
  // Dropping the oldest before adding keeps the list at 256 lines.
  if (g_TriggerChatList.size() >= kTriggerChatListLimit) g_TriggerChatList.erase(g_TriggerChatList.begin());
  g_TriggerChatList.push_back(std::move(line));
}

void ClearTriggerChatList() { g_TriggerChatList.clear(); }

void SetTriggerChatList(std::vector<STriggerChatLine> lines) { g_TriggerChatList = std::move(lines); }

// Callers must leave out an empty list, since the reader refuses a count of 0.
void WriteTriggerChatList(CXxxMemStream& stream, const std::vector<STriggerChatLine>& lines) {
  BYTE tag = kTriggerChatListTag;
  stream.Write(&tag, 1);
  XxxWriteDword(stream, static_cast<DWORD>(lines.size()));
  for (const STriggerChatLine& line : lines) {
    BYTE sender = line.ucSender;
    stream.Write(&sender, 1);
    XxxWriteDword(stream, static_cast<DWORD>(line.text.size()));
    if (!line.text.empty()) stream.Write(line.text.data(), static_cast<DWORD>(line.text.size()));
  }
}

bool TriggerChatListFollows(const CXxxMemStream& stream) {
  // The remaining count is tested first so that nothing is read past the end; the position does
  // not move, so the reader still finds the tag.
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kTriggerChatListTag;
}

DWORD ReadTriggerChatList(CXxxMemStream& stream, std::vector<STriggerChatLine>& lines) {
  lines.clear();
  BYTE tag = 0;
  stream.Read(&tag, 1);
  if (tag != kTriggerChatListTag) return XXX_E_BADFORMAT;
  const DWORD count = XxxReadDword(stream);
  if (count == 0 || count > kTriggerChatListLimit) return XXX_E_BADFORMAT;
  // Lines gather in a local list, so a failure halfway leaves the caller's list empty and not half
  // filled.
  std::vector<STriggerChatLine> read;
  read.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    STriggerChatLine line;
    stream.Read(&line.ucSender, 1);
    if (line.ucSender > kTriggerChatSenderMax) return XXX_E_BADFORMAT;
    const DWORD length = XxxReadDword(stream);
    if (length > kTriggerChatTextLimit) return XXX_E_BADFORMAT;
    // The text is copied straight from the stream's buffer, so its length must be checked against
    // the bytes left before the copy.
    stream.EnsureReadable(length);
    line.text.assign(reinterpret_cast<const char*>(stream.GetBase() + stream.GetPosition()), length);
    stream.Skip(length);
    if (line.text.find('\0') != std::string::npos) return XXX_E_BADFORMAT;
    read.push_back(std::move(line));
  }
  lines = std::move(read);
  return XXX_OK;
}

const std::vector<STriggerChatLine>& GetTriggerChatList() { return g_TriggerChatList; }

// Finds the extent of the number by hand, then converts just that part. Text behind it is ignored:
// "-2.5e1x" gives -25. On false, value is untouched.
bool ReadChatNumber(const char* text, size_t length, float& value) {
  size_t p = 0;
  while (p < length && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r' ||
                        text[p] == '\v' || text[p] == '\f'))
    ++p;
  bool negative = false;
  if (p < length && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  const size_t start = p;
  int digits = 0;
  auto isDigit = [&](size_t i) { return i < length && text[i] >= '0' && text[i] <= '9'; };
  while (isDigit(p)) ++p, ++digits;
  if (p < length && text[p] == '.') {
    ++p;
    while (isDigit(p)) ++p, ++digits;
  }
  // Counts digits on both sides of the point: "5." and ".5" pass, a lone "." or sign does not.
  if (digits == 0) return false;
  if (p < length && (text[p] == 'e' || text[p] == 'E')) {
    size_t q = p + 1;
    if (q < length && (text[q] == '+' || text[q] == '-')) ++q;
    // The exponent belongs to the number only when a digit follows, so "5e" and "5e+" read as 5.
    if (isDigit(q)) {
      while (isDigit(q)) ++q;
      p = q;
    }
  }
  double number = 0.0;
  // The conversion starts behind the sign because from_chars accepts no leading plus; the sign is
  // applied at the end.
  const auto result = std::from_chars(text + start, text + p, number, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the exponent's sign tells which.
    const char* e = static_cast<const char*>(std::memchr(text + start, 'e', p - start));
    if (e == nullptr) e = static_cast<const char*>(std::memchr(text + start, 'E', p - start));
    number = e != nullptr && e[1] == '-' ? 0.0 : DBL_MAX;
  } else if (result.ec != std::errc()) {
    return false;
  }
  // Limiting the magnitude before the sign goes on covers both ends: 1e50 gives FLT_MAX and -1e50
  // gives -FLT_MAX.
  if (number > FLT_MAX) number = FLT_MAX;
  value = static_cast<float>(negative ? -number : number);
  return true;
}

bool ScanChatForNumbers(LONG player, const char* keyword, const char* const names[5]) {
  const signed char code = static_cast<signed char>(player & 0xFF);
  // Other codes are used as the slot itself; one such as 200 matches no line, since senders end at
  // 27.
  int slot = static_cast<BYTE>(code);
  if (code == -3) slot = kTriggerSlotNeutralPassive;
  if (code == -4) slot = kTriggerSlotNeutralHostile;
  if (code == -1) slot = g_ucLocalPlayerSlot;
  const std::string key = keyword != nullptr ? keyword : "";
  for (const STriggerChatLine& line : g_TriggerChatList) {
    if (line.ucSender != slot) continue;
    const size_t blank = line.text.find(' ');
    const std::string first = blank == std::string::npos ? line.text : line.text.substr(0, blank);
    // The first word must equal the keyword exactly, case included.
    if (first != key) continue;
    std::string rest = blank == std::string::npos ? std::string() : line.text.substr(blank + 1);
    TriggerVariableTable* table = g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetVariables() : nullptr;
    // Words keep their positions: after the keyword, "10 x 30" sets the first and third names and
    // leaves the second variable alone, because a word that is no number is passed over.
    for (int i = 0; i < 5; ++i) {
      if (i > 0) {
        const size_t next = rest.find(' ');
        if (next == std::string::npos) break;
        rest.erase(0, next + 1);
      }
      float number = 0.0f;
      if (!ReadChatNumber(rest.data(), rest.size(), number)) continue;
      if (table == nullptr || names == nullptr) continue;
      const LONG target = table->FindVariable(names[i]);
      if (target != kNoTriggerVariable) table->SetValue(target, number);
    }
    // Lines of all senders go, even when no number was stored, so a message triggers one match
    // only. The loop must end here, as clearing destroys the list it walks.
    ClearTriggerChatList();
    return true;
  }
  return false;
}
