// The game messages of the network game: one record per kind, its kind byte
// followed by its fields, little-endian, at fixed widths. Each record lists
// its fields once (Fields), and that one list both writes and reads it, so
// that the senders and the dispatcher share one definition per kind.
//
// Every record read is outside data (a peer's or a replay's): a record cut
// short is refused with 0x80048005; one with bytes left over, an unknown
// kind, a player id above 27, a count above its limit, a target kind above
// 2 or a float that is not finite with 0x80048811.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

// Kinds.
inline constexpr BYTE kNetMsgPause = 1;
inline constexpr BYTE kNetMsgGameSpeed = 2;
// The network tuning command of the out-of-sync check (a replay's are
// ignored).
inline constexpr BYTE kNetMsgTurnReport = 3;
inline constexpr BYTE kNetMsgSave = 4;
inline constexpr BYTE kNetMsgSelection = 9;
inline constexpr BYTE kNetMsgActiveList = 10;
inline constexpr BYTE kNetMsgMove = 11;
inline constexpr BYTE kNetMsgStop = 12;
inline constexpr BYTE kNetMsgAttack = 13;
inline constexpr BYTE kNetMsgBuild = 14;
inline constexpr BYTE kNetMsgWall = 15;
inline constexpr BYTE kNetMsgBuildTwoSites = 16;
inline constexpr BYTE kNetMsgProduce = 17;
inline constexpr BYTE kNetMsgHarvest = 18;
inline constexpr BYTE kNetMsgGarrison = 20;
inline constexpr BYTE kNetMsgUnGarrison = 21;
inline constexpr BYTE kNetMsgRally = 22;
inline constexpr BYTE kNetMsgSelfKill = 23;
inline constexpr BYTE kNetMsgCancelProduction = 24;
inline constexpr BYTE kNetMsgActivateWeapon = 25;
inline constexpr BYTE kNetMsgAutoCast = 26;
inline constexpr BYTE kNetMsgAutoRepair = 27;
inline constexpr BYTE kNetMsgHoldPosition = 28;
inline constexpr BYTE kNetMsgPatrol = 29;
inline constexpr BYTE kNetMsgCheat = 30;
inline constexpr BYTE kNetMsgSignal = 31;
inline constexpr BYTE kNetMsgPickUp = 32;
inline constexpr BYTE kNetMsgVision = 35;
inline constexpr BYTE kNetMsgTeamVision = 36;
inline constexpr BYTE kNetMsgObserver = 37;
inline constexpr BYTE kNetMsgImpersonate = 38;
inline constexpr BYTE kNetMsgChat = 39;
inline constexpr BYTE kNetMsgRelation = 41;
inline constexpr BYTE kNetMsgSharedVision = 42;
inline constexpr BYTE kNetMsgSharedControl = 43;
inline constexpr BYTE kNetMsgGiveResources = 44;
// An order of a human to an allied computer player (one byte block).
inline constexpr BYTE kNetMsgAIChat = 45;

// Refusals of a record.
inline constexpr DWORD kNetRecordCut = 0x80048005u;
inline constexpr DWORD kNetRecordBad = 0x80048811u;

// The highest player id a record may name (27: none).
inline constexpr BYTE kNetMaxPlayerId = 27;
// The most ids of a selection (kinds 9 and 21) and of an active list (10).
inline constexpr DWORD kNetSelectionMax = 15;
inline constexpr DWORD kNetActiveListMax = 120;
// The longest text of a save name (4) or a chat line (39).
inline constexpr DWORD kNetTextMax = 255;
// The order flags a peer may set: the per-kind option, queue and default
// order.
inline constexpr DWORD kNetOrderFlagOption = 1;
inline constexpr DWORD kNetOrderFlagQueue = 4;
inline constexpr DWORD kNetOrderFlagDefault = 1024;
inline constexpr DWORD kNetOrderFlagsAllowed = kNetOrderFlagOption | kNetOrderFlagQueue | kNetOrderFlagDefault;
// Wire sizes of the shared types.
inline constexpr DWORD kNetEntityIdBytes = 8;
inline constexpr DWORD kNetMapPosBytes = 28;
inline constexpr DWORD kNetComplexidBytes = 40;
inline constexpr DWORD kNetIdGroupBytes = 4 + kNetSelectionMax * kNetEntityIdBytes;

// Writes fields at the end of a byte vector.
class CNetRecordWriter {
 public:
  explicit CNetRecordWriter(std::vector<BYTE>& out) : m_Out(out) {}
  void Byte(BYTE& v) { m_Out.push_back(v); }
  void Player(BYTE& v) { Byte(v); }
  void Word(WORD& v) { Raw(&v, 2); }
  void Dword(DWORD& v) { Raw(&v, 4); }
  void Long(LONG& v) { Raw(&v, 4); }
  void Float(float& v) { Raw(&v, 4); }
  void Id(EntityId& id);
  void Pos(MapPos& pos);
  void Target(Complexid& target);
  void Guid(GUID& uuid);
  // A length byte and the characters (cut at max).
  void Text(std::string& text, DWORD max);
  // A 32-bit count and the ids.
  void Ids(std::vector<EntityId>& ids, DWORD max);
  // A fixed group: the count and always 15 ids (empty ones zero).
  void IdGroup(std::vector<EntityId>& ids);
  // The byte block of an AI chat message, as it stands.
  void AIChatPayload(std::vector<BYTE>& payload) { m_Out.insert(m_Out.end(), payload.begin(), payload.end()); }
  DWORD Result() const { return 0; }

 private:
  void Raw(const void* p, int n);
  std::vector<BYTE>& m_Out;
};

// Reads fields from a record; the first refusal sticks and every later
// field reads as zero.
class CNetRecordReader {
 public:
  CNetRecordReader(const BYTE* data, DWORD size) : m_pData(data), m_dwSize(size) {}
  void Byte(BYTE& v);
  void Player(BYTE& v);
  void Word(WORD& v);
  void Dword(DWORD& v);
  void Long(LONG& v);
  void Float(float& v);
  void Id(EntityId& id);
  void Pos(MapPos& pos);
  void Target(Complexid& target);
  void Guid(GUID& uuid);
  void Text(std::string& text, DWORD max);
  void Ids(std::vector<EntityId>& ids, DWORD max);
  // A count above 15 is refused with kNetRecordBad.
  void IdGroup(std::vector<EntityId>& ids);
  // The rest of the record as the byte block of an AI chat message, checked
  // field by field: the computer player and the answer-to player 0-14, the
  // code 1-17 and exactly its arguments (a leader 0-14; code 6: the kind
  // 1-3, a length below 1,024 that the bytes before the last, a zero, hold
  // without a zero among them; code 8: a position on its map's grid; codes
  // 4 and 17: a byte 0 or 1). kNetRecordCut for a block that ends early,
  // kNetRecordBad for anything else wrong.
  void AIChatPayload(std::vector<BYTE>& payload);
  // Refuses the record (the first refusal stays).
  void Refuse(DWORD code) {
    if (m_dwResult == 0) m_dwResult = code;
  }
  DWORD Result() const { return m_dwResult; }
  bool AtEnd() const { return m_dwPos == m_dwSize; }

 private:
  bool Take(void* p, DWORD n);
  const BYTE* m_pData;
  DWORD m_dwSize;
  DWORD m_dwPos = 0;
  DWORD m_dwResult = 0;
};

// ---- The records (fields after the kind byte, in wire order).

struct SNetMsgPause {
  static constexpr BYTE kKind = kNetMsgPause;
  BYTE bRequest = 0;
  BYTE ucReason = 0;
  template <class A> void Fields(A& a) { a.Byte(bRequest); a.Byte(ucReason); }
};

struct SNetMsgGameSpeed {
  static constexpr BYTE kKind = kNetMsgGameSpeed;
  DWORD dwSpeed = 0;
  template <class A> void Fields(A& a) { a.Dword(dwSpeed); }
};

// Kind 3: a sub-command and its value.
struct SNetMsgTuning {
  static constexpr BYTE kKind = kNetMsgTurnReport;
  DWORD dwSubCommand = 0;
  float fValue = 0;
  template <class A> void Fields(A& a) { a.Dword(dwSubCommand); a.Float(fValue); }
};

struct SNetMsgSave {
  static constexpr BYTE kKind = kNetMsgSave;
  std::string strName;
  GUID uuid = {};
  template <class A> void Fields(A& a) { a.Text(strName, kNetTextMax); a.Guid(uuid); }
};

// Kinds 9 (the selection) and 10 (the active list of a super group).
template <BYTE K, DWORD Max>
struct SNetMsgUnitList {
  static constexpr BYTE kKind = K;
  std::vector<EntityId> ids;
  template <class A> void Fields(A& a) { a.Ids(ids, Max); }
};
using SNetMsgSelection = SNetMsgUnitList<kNetMsgSelection, kNetSelectionMax>;
using SNetMsgActiveList = SNetMsgUnitList<kNetMsgActiveList, kNetActiveListMax>;

struct SNetMsgMove {
  static constexpr BYTE kKind = kNetMsgMove;
  Complexid target;
  DWORD dwFlags = 0;
  LONG iFormation = 0;
  template <class A> void Fields(A& a) { a.Target(target); a.Dword(dwFlags); a.Long(iFormation); }
};

// Kinds without fields: 12 stop, 28 hold position, 37 become observer.
template <BYTE K>
struct SNetMsgEmpty {
  static constexpr BYTE kKind = K;
  template <class A> void Fields(A&) {}
};
using SNetMsgStop = SNetMsgEmpty<kNetMsgStop>;
using SNetMsgHoldPosition = SNetMsgEmpty<kNetMsgHoldPosition>;
using SNetMsgObserver = SNetMsgEmpty<kNetMsgObserver>;

struct SNetMsgAttack {
  static constexpr BYTE kKind = kNetMsgAttack;
  Complexid target;
  DWORD dwWeapon = 0;
  DWORD dwFlags = 0;
  template <class A> void Fields(A& a) { a.Target(target); a.Dword(dwWeapon); a.Dword(dwFlags); }
};

struct SNetMsgBuild {
  static constexpr BYTE kKind = kNetMsgBuild;
  WORD wType = 0;
  Complexid site;
  DWORD dwFlags = 0;
  LONG iParam = 0;
  template <class A> void Fields(A& a) { a.Word(wType); a.Target(site); a.Dword(dwFlags); a.Long(iParam); }
};

// One wall segment: the segment's second, first and third values in that
// order.
struct SNetMsgWall {
  static constexpr BYTE kKind = kNetMsgWall;
  WORD wType = 0;
  DWORD dwFlags = 0;
  MapPos pos;
  float afValues[3] = {};
  template <class A> void Fields(A& a) {
    a.Word(wType);
    a.Dword(dwFlags);
    a.Pos(pos);
    for (float& v : afValues) a.Float(v);
  }
};

struct SNetMsgBuildTwoSites {
  static constexpr BYTE kKind = kNetMsgBuildTwoSites;
  BYTE ucParam = 0;
  DWORD dwFlags = 0;
  Complexid firstSite;
  WORD wFirstType = 0;
  Complexid secondSite;
  WORD wSecondType = 0;
  template <class A> void Fields(A& a) {
    a.Byte(ucParam);
    a.Dword(dwFlags);
    a.Target(firstSite);
    a.Word(wFirstType);
    a.Target(secondSite);
    a.Word(wSecondType);
  }
};

struct SNetMsgProduce {
  static constexpr BYTE kKind = kNetMsgProduce;
  DWORD dwTypeIndex = 0;
  DWORD dwUniqueId = 0;
  DWORD dwFlags = 0;
  template <class A> void Fields(A& a) { a.Dword(dwTypeIndex); a.Dword(dwUniqueId); a.Dword(dwFlags); }
};

struct SNetMsgHarvest {
  static constexpr BYTE kKind = kNetMsgHarvest;
  EntityId target;
  DWORD dwFlags = 0;
  template <class A> void Fields(A& a) { a.Id(target); a.Dword(dwFlags); }
};

// Kinds whose fields are a target and the flags: 20 garrison, 22 rally
// point, 29 patrol.
template <BYTE K>
struct SNetMsgTargetOrder {
  static constexpr BYTE kKind = K;
  Complexid target;
  DWORD dwFlags = 0;
  template <class A> void Fields(A& a) { a.Target(target); a.Dword(dwFlags); }
};
using SNetMsgGarrison = SNetMsgTargetOrder<kNetMsgGarrison>;
using SNetMsgRally = SNetMsgTargetOrder<kNetMsgRally>;
using SNetMsgPatrol = SNetMsgTargetOrder<kNetMsgPatrol>;

// The units to unload (none: all) and where; the units as a fixed group
// of 15.
struct SNetMsgUnGarrison {
  static constexpr BYTE kKind = kNetMsgUnGarrison;
  Complexid target;
  DWORD dwFlags = 0;
  std::vector<EntityId> units;
  template <class A> void Fields(A& a) { a.Target(target); a.Dword(dwFlags); a.IdGroup(units); }
};

struct SNetMsgSelfKill {
  static constexpr BYTE kKind = kNetMsgSelfKill;
  EntityId first;
  BYTE ucAll = 0;
  BYTE ucUnfinished = 0;
  template <class A> void Fields(A& a) { a.Id(first); a.Byte(ucAll); a.Byte(ucUnfinished); }
};

// Kinds of one byte: 24 the production slot, 27 auto-repair on or off, 30
// the kind of cheat tried.
template <BYTE K>
struct SNetMsgByte {
  static constexpr BYTE kKind = K;
  BYTE ucValue = 0;
  template <class A> void Fields(A& a) { a.Byte(ucValue); }
};
using SNetMsgCancelProduction = SNetMsgByte<kNetMsgCancelProduction>;
using SNetMsgAutoRepair = SNetMsgByte<kNetMsgAutoRepair>;
using SNetMsgCheat = SNetMsgByte<kNetMsgCheat>;

struct SNetMsgActivateWeapon {
  static constexpr BYTE kKind = kNetMsgActivateWeapon;
  DWORD dwWeapon = 0;
  DWORD dwFlags = 0;
  template <class A> void Fields(A& a) { a.Dword(dwWeapon); a.Dword(dwFlags); }
};

struct SNetMsgAutoCast {
  static constexpr BYTE kKind = kNetMsgAutoCast;
  DWORD dwTypeId = 0;
  DWORD dwState = 0;
  template <class A> void Fields(A& a) { a.Dword(dwTypeId); a.Dword(dwState); }
};

// The chat path (31 and 39) carries its recipient first.
struct SNetMsgSignal {
  static constexpr BYTE kKind = kNetMsgSignal;
  DWORD dwRecipient = 0;
  BYTE ucSignal = 0;
  Complexid target;
  DWORD dwFlags = 0;
  template <class A> void Fields(A& a) { a.Dword(dwRecipient); a.Byte(ucSignal); a.Target(target); a.Dword(dwFlags); }
};

struct SNetMsgPickUp {
  static constexpr BYTE kKind = kNetMsgPickUp;
  DWORD dwFlags = 0;
  Complexid target;
  template <class A> void Fields(A& a) { a.Dword(dwFlags); a.Target(target); }
};

// Kinds of another player and a value: 35 vision of a player, 41
// relation, 42 shared vision, 43 shared control.
template <BYTE K>
struct SNetMsgPlayerValue {
  static constexpr BYTE kKind = K;
  BYTE ucPlayer = 0;
  BYTE ucValue = 0;
  template <class A> void Fields(A& a) { a.Player(ucPlayer); a.Byte(ucValue); }
};
using SNetMsgVision = SNetMsgPlayerValue<kNetMsgVision>;
using SNetMsgRelation = SNetMsgPlayerValue<kNetMsgRelation>;
using SNetMsgSharedVision = SNetMsgPlayerValue<kNetMsgSharedVision>;
using SNetMsgSharedControl = SNetMsgPlayerValue<kNetMsgSharedControl>;

// A team (255: every team) and on or off.
struct SNetMsgTeamVision {
  static constexpr BYTE kKind = kNetMsgTeamVision;
  BYTE ucTeam = 0;
  BYTE ucOn = 0;
  template <class A> void Fields(A& a) { a.Byte(ucTeam); a.Byte(ucOn); }
};

struct SNetMsgImpersonate {
  static constexpr BYTE kKind = kNetMsgImpersonate;
  BYTE ucPlayer = 0;
  template <class A> void Fields(A& a) { a.Player(ucPlayer); }
};

struct SNetMsgChat {
  static constexpr BYTE kKind = kNetMsgChat;
  DWORD dwRecipient = 0;
  std::string strText;
  template <class A> void Fields(A& a) { a.Dword(dwRecipient); a.Text(strText, kNetTextMax); }
};

struct SNetMsgGiveResources {
  static constexpr BYTE kKind = kNetMsgGiveResources;
  BYTE ucReceiver = 0;
  BYTE ucResource = 0;
  LONG iAmount = 0;
  template <class A> void Fields(A& a) { a.Player(ucReceiver); a.Byte(ucResource); a.Long(iAmount); }
};

// Kind 45: the computer player (i32), the human the answer goes to (i32),
// the order code (i32) and its arguments (ai/chat/AIChat.h).
struct SNetMsgAIChat {
  static constexpr BYTE kKind = kNetMsgAIChat;
  std::vector<BYTE> payload;
  template <class A> void Fields(A& a) { a.AIChatPayload(payload); }
};
inline constexpr DWORD kNetAIChatHighestPlayer = 14;
inline constexpr DWORD kNetAIChatNameMax = 1024;

// The record of a message: its kind byte and fields.
template <class T>
std::vector<BYTE> NetEncode(T message) {
  std::vector<BYTE> out;
  out.push_back(T::kKind);
  CNetRecordWriter writer(out);
  message.Fields(writer);
  return out;
}

// Reads a whole record of the kind: 0, or the refusal (a record of another
// kind is refused with kNetRecordBad).
template <class T>
DWORD NetDecode(const BYTE* record, DWORD size, T& message) {
  if (record == nullptr || size == 0) return kNetRecordCut;
  if (record[0] != T::kKind) return kNetRecordBad;
  CNetRecordReader reader(record + 1, size - 1);
  message.Fields(reader);
  if (reader.Result() == 0 && !reader.AtEnd()) reader.Refuse(kNetRecordBad);
  return reader.Result();
}

// Whether the kind has a record.
bool NetIsKnownKind(BYTE kind);
// Checks a whole record by its kind: 0 or the refusal.
DWORD NetCheckRecord(const BYTE* record, DWORD size);
// The chat recipients: 0 to 11, and 14 to 255 (253 allies, 254 observers,
// 255 everyone).
bool IsValidChatRecipient(DWORD code);
