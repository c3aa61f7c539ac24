// The ally chat: the lines of the human's machine, the orders every peer
// carries out, the answers and the saved state.
#include "ai/chat/AIChat.h"

#include <cstdio>
#include <cstring>

#include "ai/army/AIArmy.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/army/AITeam.h"
#include "ai/objects/AIPartCast.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIRaceSkirmish.h"
#include "ai/strategy/AIStrategyCenter.h"
#include "ai/tactics/AIDimensionGate.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"

namespace {

// Turns the chat lines of allied players into binary orders, carries out the orders that arrive
// and answers them in chat. OnAllySignal and OnAllyChat queue lines, which Think encodes and sends
// through the hooks. OnMessage puts an arriving order in m_Incoming, or in m_Pending when it needs
// a signal position. Think runs the incoming orders before the pending one, so a position that has
// just arrived can release the order waiting for it. WriteState and ReadState carry both order
// queues and the signal through a saved game in one fixed byte order.
const SAIChatHooks g_AINoChatHooks;
// Never null, since AISetChatHooks puts the empty set back when it is given null. Callers
// therefore test the single hook and not this pointer. The struct is not copied, so it must live
// as long as it is set.
const SAIChatHooks* g_pAIChatHooks = &g_AINoChatHooks;

// The command texts that stand for one order each, in the order they are
// tested; the argument is written as a byte (codes 4 and 17) or a word
// (code 5) when the code has one.
struct SAIChatCommand {
  const char* pszText;
  DWORD dwCode;
  int iArgument;  // -1: none
};
// The texts must stay distinct. EncodeLine compares the whole line and does not stop at a match,
// so a text listed twice would append two orders to one payload, of which ExecuteOrder reads the
// first.
constexpr SAIChatCommand kAIChatCommands[] = {
    {"Fly up", kAIChatFly, 1},
    {"Touch down", kAIChatFly, 0},
    {"Avoid peacefull targets", kAIChatAvoidPeaceful, -1},
    {"Attack peacefull targets", kAIChatAttackPeaceful, -1},
    {"Attack my signal", kAIChatAttackSignal, -1},
    {"Defend my signal", kAIChatDefendSignal, -1},
    {"Attack!", kAIChatAttack, -1},
    {"Kamikaze!", kAIChatAttack, -1},
    {"Follow me", kAIChatFollow, -1},
    {"On your own", kAIChatOnOwn, -1},
    {"Defend yourself", kAIChatOnOwn, -1},
    {"No siege", kAIChatSiege, 0},
    {"Stop siege", kAIChatSiege, 0},
    {"Do siege", kAIChatSiege, 1},
    {"Your strat?", kAIChatTellStrategy, 1},
    {"Your AG strat?", kAIChatTellStrategy, 1},
    {"Strat?", kAIChatTellStrategy, 1},
    {"Your AA strat?", kAIChatTellStrategy, 2},
    {"Set DimensionGate enter to army", kAIChatGateEnter, -1},
    {"Prepare DimensionGate", kAIChatPrepareGate, -1},
    {"Is DimensionGate prepared", kAIChatGatePrepared, -1},
    {"CreateDimensionGate", kAIChatCreateGate, -1},
};

// The strategy names a race takes and the recipe each selects.
struct SAIChatStrategy {
  BYTE ucRace;
  const char* pszName;
  EAIStrategyRecipe eRecipe;
  bool bVariant;
};
// Race 1 has a race tactic but no row here, so with that tactic running any name is answered as
// unknown. Two names may select one recipe, as SwordRoc and RocSword do.
constexpr SAIChatStrategy kAIChatStrategies[] = {
    {0, "Rush", eAIHumanAlmaRush, false},
    {0, "AllAir", eAIHumanAlmaAllAir, false},
    {0, "Knight", eAIHumanAlmaKnight, false},
    {0, "Mixed", eAIHumanAlmaBalanced, false},
    {0, "SwordRoc", eAIHumanAlmaRoc, false},
    {0, "RocSword", eAIHumanAlmaRoc, false},
    {0, "Ranger", eAIHumanAlmaRanger, false},
    {0, "Ranged", eAIHumanAlmaRanger, false},
    {0, "AARanger", eAIHumanAlmaRanger, true},
    {2, "Rush", eAIDarkAlmaRush, false},
    {2, "Ranged", eAIDarkGosuMassSpawner, false},
    {2, "MassSpawner", eAIDarkGosuMassSpawner, false},
    {2, "AllAir", eAIDarkAlmaAllAir, false},
};

// The race tactic of each race, by class name.
const char* RaceTacticName(BYTE race) {
  switch (race) {
    case 0: return CAITactics_Human_Multi5::AIClassName();
    case 1: return CAITactics_Horde_Multi1::AIClassName();
    case 2: return CAITactics_Daravezaz_Multi1::AIClassName();
    default: return nullptr;
  }
}

void WriteU32(CXxxMemStream& stream, DWORD value) { XxxWriteDword(stream, value); }
void WriteU8(CXxxMemStream& stream, BYTE value) { stream.Write(&value, 1); }

// The limit itself passes. Counts and sizes go through here before they drive a loop or an
// allocation.
DWORD ReadLimited(CXxxMemStream& stream, DWORD limit) {
  const DWORD value = XxxReadDword(stream);
  if (value > limit) throw CXxxException(XXX_E_BADFORMAT);
  return value;
}

}  // namespace

// Reads the fields of a payload; a read past its end throws the stream's
// read error, as a stream's read does.
class CAIChatReader {
 public:
  explicit CAIChatReader(const std::vector<BYTE>& bytes) : m_Bytes(bytes) {}
  DWORD Dword() {
    BYTE raw[4];
    Take(raw, 4);
    // Built byte by byte with the lowest first, so the result doesn't depend on the machine's byte
    // order. The casts come before the shifts because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return static_cast<DWORD>(raw[0]) | (static_cast<DWORD>(raw[1]) << 8) | (static_cast<DWORD>(raw[2]) << 16) |
           (static_cast<DWORD>(raw[3]) << 24);
  }
  BYTE Byte() {
    BYTE value = 0;
    Take(&value, 1);
    return value;
  }
  void Bytes(void* out, std::size_t n) { Take(out, n); }
  // The counterpart of AIChatPutPos: seven words, 28 bytes, in the same order. A first word of
  // 0x00050002 gives kind 2 and wId 5, and its second byte is padding that is skipped.
  MapPos Pos() {
    MapPos pos;
    const DWORD head = Dword();
    pos.eidMap.kind = static_cast<signed char>(head & 0xFF);
    pos.eidMap.wId = static_cast<WORD>(head >> 16);
    pos.eidMap.uqId = Dword();
    const DWORD xy = Dword();
    pos.sp.x = static_cast<SHORT>(xy & 0xFFFF);
    pos.sp.y = static_cast<SHORT>(xy >> 16);
    pos.sp.level = static_cast<SHORT>(Dword() & 0xFFFF);
    for (float* f : {&pos.fp.x, &pos.fp.y, &pos.fp.z}) {
      const DWORD bits = Dword();
      std::memcpy(f, &bits, 4);
    }
    return pos;
  }
  std::size_t Remaining() const { return m_Bytes.size() - m_Pos; }

 private:
  void Take(void* out, std::size_t n) {
    // The rest is found by subtraction, which can't wrap because m_Pos never passes the size.
    // Adding n to m_Pos could overflow for a huge n. Nothing is copied and m_Pos stays put when
    // this throws.
    if (m_Bytes.size() - m_Pos < n) throw CXxxException(XXX_E_STREAMREAD);
    std::memcpy(out, m_Bytes.data() + m_Pos, n);
    m_Pos += n;
  }
  // A reference, not a copy: the vector has to outlive the reader and must not be resized while it
  // is read.
  const std::vector<BYTE>& m_Bytes;
  std::size_t m_Pos = 0;
};

void AISetChatHooks(const SAIChatHooks* hooks) { g_pAIChatHooks = hooks != nullptr ? hooks : &g_AINoChatHooks; }

// Makes a name fit to be shown in an answer. It is cut to kAIChatEchoMax bytes, then control
// characters, semicolons, quotes and backslashes become question marks, so the length no longer
// changes.
std::string AIChatEchoName(const std::string& name) {
  std::string echo = name.substr(0, kAIChatEchoMax);
  for (char& c : echo) {
    // Without the unsigned cast a byte of 0x80 or more could be negative, count as below 0x20 and
    // be replaced. Such bytes are kept.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == ';' || c == '"' || c == '\\') c = '?';
  }
  return echo;
}

// Compares case and spaces exactly. The length test comes first so that memcmp does not read past
// the end of a shorter text.
bool StartsWith(const char* prefix, const char* text) {
  if (prefix == nullptr || text == nullptr) return false;
  const std::size_t n = std::strlen(prefix);
  return std::strlen(text) >= n && std::memcmp(prefix, text, n) == 0;
}

void AIChatPutDword(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void AIChatPutPos(std::vector<BYTE>& out, const MapPos& pos) {
  // The game messages' position: the map id (kind, pad, id, unique
  // number), the cell (x, y, level, pad) and the point.
  AIChatPutDword(out, static_cast<DWORD>(static_cast<BYTE>(pos.eidMap.kind)) |
                          (static_cast<DWORD>(pos.eidMap.wId) << 16));
  AIChatPutDword(out, pos.eidMap.uqId);
  // Each coordinate passes through WORD first. A negative x widened directly would fill the upper
  // half with ones and spoil y; this way x -1 and y 2 give 0x0002FFFF, which the reader's Pos
  // turns back into -1 and 2.
  AIChatPutDword(out, static_cast<DWORD>(static_cast<WORD>(pos.sp.x)) |
                          (static_cast<DWORD>(static_cast<WORD>(pos.sp.y)) << 16));
  AIChatPutDword(out, static_cast<DWORD>(static_cast<WORD>(pos.sp.level)));
  for (float f : {pos.fp.x, pos.fp.y, pos.fp.z}) {
    DWORD bits = 0;
    std::memcpy(&bits, &f, 4);
    AIChatPutDword(out, bits);
  }
}

CAIP_Chat::CAIP_Chat(CAIPlayer* player) { m_pAIPlayer = player; }

CAIP_Chat* AIGetChat(const CAIPlayer* player) {
  return player != nullptr ? AIPartCast<CAIP_Chat>(player->m_pChat) : nullptr;
}

// ---------------------------------------------------------------- lines

void CAIP_Chat::OnAllySignal(BYTE player, const MapPos& position) {
  // The player's own signals and those of players who are not allies are dropped. The rest is
  // merely queued here, and Think sends it.
  const BYTE own = GetPlayerSlot();
  if (player == own || GetPlayerRelation(own, player) != kRelationAlly) return;
  CProChatLine line;
  line.text = "Signal";
  line.ucPlayer = player;
  line.dwTime = m_pAIPlayer->GetThinkTime();
  line.pos = position;
  line.bHasPos = true;
  m_Outgoing.push_back(std::move(line));
}

void CAIP_Chat::OnAllyChat(BYTE player, const char* text) {
  const BYTE own = GetPlayerSlot();
  if (text == nullptr || player == own || GetPlayerRelation(own, player) != kRelationAlly) return;
  CProChatLine line;
  line.text = text;
  line.ucPlayer = player;
  line.dwTime = m_pAIPlayer->GetThinkTime();
  m_Outgoing.push_back(std::move(line));
}

// Writes the addressed player, the player to answer and then the order with its argument. The
// result is false when no order came of the line; out may then still hold the two head words, so
// the caller must not send it.
bool CAIP_Chat::EncodeLine(const CProChatLine& line, std::vector<BYTE>& out) const {
  out.clear();
  AIChatPutDword(out, GetPlayerSlot());
  AIChatPutDword(out, line.ucPlayer);
  const std::size_t head = out.size();
  const char* text = line.text.c_str();
  // An answer of a computer player is never an order.
  if (StartsWith(".", text)) return false;
  // Leadership is not asked for here. A signal from an ally who doesn't lead is sent too, and
  // ExecuteOrder refuses it when it runs.
  if (line.bHasPos && line.pos.IsValid()) {
    AIChatPutDword(out, kAIChatSignal);
    AIChatPutPos(out, line.pos);
    return true;
  }
  // Tested before the leader check below, because the speaker usually doesn't lead yet. The claim
  // changes nothing on this machine until it comes back as an order.
  if (line.text == "I'm the leader") {
    AIChatPutDword(out, kAIChatLeader);
    AIChatPutDword(out, line.ucPlayer);
  }
  const CAIP_Team* team = AIGetTeam(m_pAIPlayer);
  // From here on just the leader's lines become orders. For others the result is true if the
  // leader claim above was written, and false otherwise.
  if (team == nullptr || team->m_nLeader != static_cast<LONG>(line.ucPlayer)) return out.size() > head;
  for (const SAIChatCommand& command : kAIChatCommands) {
    if (line.text != command.pszText) continue;
    AIChatPutDword(out, command.dwCode);
    // The argument's width must match what ExecuteOrder reads: a word for the strategy question, a
    // byte for siege and flying. An argument of 0 is still written, as -1 is what stands for none.
    if (command.dwCode == kAIChatTellStrategy)
      AIChatPutDword(out, static_cast<DWORD>(command.iArgument));
    else if (command.iArgument >= 0)
      out.push_back(static_cast<BYTE>(command.iArgument));
  }
  // The strategy change: the last prefix that matches wins.
  DWORD kind = 0;
  std::size_t skip = 0;
  for (const auto& [prefix, prefixKind] :
       {std::pair<const char*, DWORD>{"Change strat to ", 1}, {"Change AA strat to ", 2}, {"Change drop strat to ", 3}})
    if (StartsWith(prefix, text)) {
      kind = prefixKind;
      skip = std::strlen(prefix);
    }
  // The line "Change AA strat to Mixed" gives kind 2 and skip 19, so the name is "Mixed" with
  // length 5. The closing zero is not counted in the length, and ChangeStrategy insists on finding
  // it.
  if (kind != 0) {
    const std::string name = line.text.substr(skip);
    AIChatPutDword(out, kAIChatChangeStrategy);
    AIChatPutDword(out, kind);
    AIChatPutDword(out, static_cast<DWORD>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
  }
  return out.size() > head;
}

// ---------------------------------------------------------------- orders

void CAIP_Chat::OnMessage(BYTE sender, const BYTE* payload, DWORD size) {
  if (payload == nullptr || size < 4) return;
  CChatLine order;
  order.payload.assign(payload, payload + size);
  order.ucSender = sender;
  order.dwArrival = AIGameTime();
  CAIChatReader reader(order.payload);
  // Messages for other players are dropped here without a log entry, before the sender is judged.
  // The size test above covers just this first word; the full head is tested next.
  if (reader.Dword() != GetPlayerSlot()) return;
  if (size < kAIChatHeadBytes) return;
  // An order that needs a signal must pass the leader check now, since it pushes out the one that
  // waits. Other orders are checked for leadership when they run, because a leader order ahead of
  // them in the queue may change the answer by then.
  if (IsSignalOrder(order.payload)) {
    // A waiting order is replaced only by one the leader may give.
    if (!IsOrderAllowed(order, true)) return;
    // Keeps at most one order waiting, a rule that ReadState enforces on a saved game as well.
    m_Pending.clear();
    m_Pending.push_back(std::move(order));
  } else {
    if (!IsOrderAllowed(order, false)) return;
    // At most as many as a saved game holds: a flood of orders between two
    // thinks loses its tail on every peer alike, and every save still loads.
    if (m_Incoming.size() >= kAIChatSavedOrdersMax) {
      RefuseOnce(sender);
      return;
    }
    m_Incoming.push_back(std::move(order));
  }
}

bool CAIP_Chat::IsSignalOrder(const std::vector<BYTE>& payload) {
  if (payload.size() < kAIChatHeadBytes) return false;
  CAIChatReader reader(payload);
  (void)reader.Dword();
  (void)reader.Dword();
  // The codes listed below read m_SignalPos when they run, so they must wait until a position is
  // known.
  const DWORD code = reader.Dword();
  return code == kAIChatAttackSignal || code == kAIChatDefendSignal || code == kAIChatCreateGate;
}

// Logs the first refusal of each sender below 32 and remembers it as a bit. A higher number has no
// bit, so its refusals are logged each time. The mask is not part of the saved state.
void CAIP_Chat::RefuseOnce(BYTE sender) const {
  const DWORD bit = sender < 32 ? 1u << sender : 0;
  if ((m_dwRefusedSenders & bit) != 0) return;
  m_dwRefusedSenders |= bit;
  XxxLog("AIChat: order of player %d for player %d refused", static_cast<int>(sender),
         static_cast<int>(GetPlayerSlot()));
}

bool CAIP_Chat::IsOrderAllowed(const CChatLine& order, bool checkLeader) const {
  if (order.payload.size() < kAIChatHeadBytes) return false;
  CAIChatReader reader(order.payload);
  (void)reader.Dword();
  const DWORD answerTo = reader.Dword();
  const DWORD code = reader.Dword();
  const BYTE own = GetPlayerSlot();
  // The range test stands first, before the number is used as a player. The player to answer must
  // be the real sender, so nobody can give an order in another's name, and must be an ally other
  // than this player itself.
  bool allowed = answerTo <= kAIChatHighestPlayer && answerTo == order.ucSender && answerTo != own &&
                 GetPlayerRelation(own, static_cast<int>(answerTo)) == kRelationAlly;
  // A leader claim is exempt, for otherwise no player could become leader unless he already was.
  if (allowed && checkLeader && code != kAIChatLeader) {
    const CAIP_Team* team = AIGetTeam(m_pAIPlayer);
    allowed = team != nullptr && team->m_nLeader == static_cast<LONG>(answerTo);
  }
  if (!allowed) RefuseOnce(order.ucSender);
  return allowed;
}

void CAIP_Chat::Say(const char* text, DWORD answerTo) const {
  // Only the machine of the human who gave the order answers: an observer
  // looking through that human's eyes would answer a second time.
  if (answerTo != g_ucLocalPlayerSlot || g_pAIChatHooks->pfnSay == nullptr) return;
  g_pAIChatHooks->pfnSay(GetPlayerSlot(), text);
}

// Null means either a race without a tactic name or a tactic that isn't running. Callers have to
// handle both alike.
CAITactics_Skirmish* CAIP_Chat::GetRaceTactics() const {
  const char* name = RaceTacticName(GetRace());
  if (name == nullptr) return nullptr;
  return dynamic_cast<CAITactics_Skirmish*>(m_pAIPlayer->FindThinkNode(name));
}

// Forgets the waiting time along with the position, so the next order without a signal starts
// again with the first waiting message and not with the reminder.
void CAIP_Chat::ClearSignal() {
  m_dwSignalTime = 0;
  m_dwWaitingSince = 0;
  m_SignalPos = MapPos();
}

// The order of the three steps matters. A signal and an attack on it that arrive between two
// thinks are both done in this one, because the signal is stored from m_Incoming before m_Pending
// is tried.
void CAIP_Chat::Think() {
  std::vector<BYTE> payload;
  while (!m_Outgoing.empty()) {
    const CProChatLine line = std::move(m_Outgoing.front());
    m_Outgoing.pop_front();
    if (EncodeLine(line, payload) && g_pAIChatHooks->pfnSendMessage != nullptr)
      g_pAIChatHooks->pfnSendMessage(g_ucLocalPlayerSlot, payload.data(), static_cast<DWORD>(payload.size()));
  }
  while (!m_Incoming.empty()) {
    // Taken off the queue before it runs. A payload that ends too early makes ExecuteOrder throw,
    // and the same order would otherwise stand at the front again at the next think.
    const CChatLine order = std::move(m_Incoming.front());
    m_Incoming.pop_front();
    ExecuteOrder(order);
  }
  if (!m_Pending.empty()) {
    // Copied and left in the queue, since an order without a signal has to be there at the next
    // think. It is removed once ExecutePendingOrder reports that it is finished with.
    const CChatLine order = m_Pending.front();
    if (ExecutePendingOrder(order) && !m_Pending.empty()) m_Pending.pop_front();
  }
}

void CAIP_Chat::ExecuteOrder(const CChatLine& order) {
  // Checked again as it runs: the leader may have changed since it came.
  if (!IsOrderAllowed(order, true)) return;
  CAIChatReader reader(order.payload);
  (void)reader.Dword();
  const DWORD answerTo = reader.Dword();
  const DWORD code = reader.Dword();
  CAIP_Team* team = AIGetTeam(m_pAIPlayer);
  if (team == nullptr) return;
  char text[128];
  switch (code) {
    case kAIChatLeader: {
      const DWORD leader = reader.Dword();
      if (leader > kAIChatHighestPlayer) throw CXxxException(XXX_E_BADFORMAT);
      team->m_nLeader = static_cast<LONG>(leader);
      Say("Yes master, you are my leader.", answerTo);
      return;
    }
    case kAIChatFollow:
    case kAIChatOnOwn:
      // Either role also drops a standing attack or defend order, so an old signal does not
      // outlive the change.
      team->m_nRole = code == kAIChatFollow ? 3 : 0;
      team->m_bAttackSignal = 0;
      team->m_bDefendSignal = 0;
      team->m_SignalPos = MapPos();
      Say(code == kAIChatFollow ? "Yes master, I follow your lead." : "Yes master, I'm on my own.", answerTo);
      return;
    case kAIChatSiege:
      team->m_bSiege = reader.Byte() != 0 ? 1 : 0;
      Say(team->m_bSiege != 0 ? "Yes master, I'will build siege weapons" : "Yes master, I stop building siege weapons",
          answerTo);
      return;
    case kAIChatTellStrategy: {
      const DWORD kind = reader.Dword();
      // Tested on the full word before the cast to BYTE below; a kind of 257 would otherwise be
      // cut to 1 and pick a slot.
      if (kind != 1 && kind != 2) return;
      const CAITactics_Skirmish* tactic = GetRaceTactics();
      const CAIStrategy* strategy = tactic != nullptr ? tactic->GetSlot(static_cast<BYTE>(kind)) : nullptr;
      const std::string name = strategy != nullptr ? AIChatEchoName(strategy->m_DisplayName) : std::string("Free");
      std::snprintf(text, sizeof(text), kind == 1 ? "My strat is %s Master" : "My AA strat is %s Master", name.c_str());
      Say(text, answerTo);
      return;
    }
    case kAIChatChangeStrategy: ChangeStrategy(reader, answerTo); return;
    case kAIChatAttack:
      // A signal time of 0 means that no signal is stored, and the attack is then made without a
      // place. If one is stored, a plain "Attack!" counts as an attack on that signal.
      if (m_dwSignalTime == 0) {
        team->m_bAttackSignal = 1;
        team->m_bDefendSignal = 0;
        team->m_SignalPos = MapPos();
        Say("Yes master, I attack.", answerTo);
        return;
      }
      [[fallthrough]];
    case kAIChatAttackSignal:
      team->m_bAttackSignal = 1;
      team->m_bDefendSignal = 0;
      // Copied to the team before ClearSignal empties it. The other order would hand the team an
      // invalid position.
      team->m_SignalPos = m_SignalPos;
      ClearSignal();
      Say("I attack your signal master.", answerTo);
      return;
    case kAIChatSignal:
      // A signal moves nothing by itself. It replaces an earlier one and stays for a later order,
      // and its time lets ExecutePendingOrder drop it when it is too old.
      m_SignalPos = reader.Pos();
      m_dwSignalTime = AIGameTime();
      return;
    case kAIChatDefendSignal:
      team->m_bAttackSignal = 0;
      team->m_bDefendSignal = 1;
      team->m_SignalPos = m_SignalPos;
      Say("I defend your signal master.", answerTo);
      return;
    case kAIChatCreateGate:
    case kAIChatPrepareGate: {
      auto* gate = dynamic_cast<CAITactics_DimensionGate*>(
          m_pAIPlayer->FindThinkNode(CAITactics_DimensionGate::AIClassName()));
      // Without a gate tactic both codes just start one. A create order is used up by this, so the
      // leader has to give it again once the gate is prepared. A failed creation is answered in
      // chat and goes no further.
      if (gate == nullptr) {
        CAITactics_DimensionGate* made = nullptr;
        try {
          made = AINew<CAITactics_DimensionGate>(m_pAIPlayer, m_pAIPlayer);
        } catch (const CXxxException&) {
          made = nullptr;
        }
        Say(made != nullptr ? "Preparing DimensionGate." : "DimensionGate not prepared yet.", answerTo);
        return;
      }
      if (code == kAIChatPrepareGate) {
        Say("DimensionGate already preparing.", answerTo);
        return;
      }
      if (!gate->IsPrepared()) {
        Say("DimensionGate not prepared yet.", answerTo);
        return;
      }
      Say("Creating DimensionGate.", answerTo);
      // The area is set before the go. The position is still there because ExecutePendingOrder
      // clears the signal after this method returns.
      gate->SetGateArea(m_SignalPos);
      gate->SetGo(true);
      return;
    }
    case kAIChatGatePrepared: {
      const auto* gate = dynamic_cast<const CAITactics_DimensionGate*>(
          m_pAIPlayer->FindThinkNode(CAITactics_DimensionGate::AIClassName()));
      Say(gate == nullptr         ? "No, I'm not preparing DimensionGate."
          : !gate->IsPrepared()   ? "No, DimensionGate not prepared yet."
                                  : "Yes, DimensionGate is prepared.",
          answerTo);
      return;
    }
    case kAIChatGateEnter: {
      auto* gate = dynamic_cast<CAITactics_DimensionGate*>(
          m_pAIPlayer->FindThinkNode(CAITactics_DimensionGate::AIClassName()));
      const auto* strategic = dynamic_cast<const CAITactics_Army_Strategic1*>(
          m_pAIPlayer->FindThinkNode(CAITactics_Army_Strategic1::AIClassName()));
      // Null when the strategic tactic isn't running as well as when it has no army; both get the
      // same answer below.
      CAIP_Army* army = strategic != nullptr ? strategic->GetArmy() : nullptr;
      if (gate == nullptr) {
        Say("I'm not preparing a DimensionGate.", answerTo);
      } else if (army == nullptr) {
        Say("I have no army", answerTo);
      } else {
        Say("Set DimensionGate enter to my army", answerTo);
        MapPos at;
        army->GetMapPos(&at);
        gate->SetEnterTarget(at);
      }
      return;
    }
    case kAIChatAvoidPeaceful:
    case kAIChatAttackPeaceful: {
      const BYTE own = GetPlayerSlot();
      if (g_pCAAttack != nullptr && own < sizeof(g_pCAAttack->m_abIgnoreNonCombatants))
        g_pCAAttack->m_abIgnoreNonCombatants[own] = code == kAIChatAvoidPeaceful ? 1 : 0;
      if (code == kAIChatAvoidPeaceful) {
        Say("Yes master, ", answerTo);
        Say("I stop attacking worthless targets", answerTo);
      } else {
        Say("Yes master, I kill everything", answerTo);
      }
      return;
    }
    case kAIChatFly: {
      team->m_bWarriorsFly = reader.Byte() != 0 ? 1 : 0;
      auto* daravezaz = dynamic_cast<CAITactics_Daravezaz_Multi1*>(
          m_pAIPlayer->FindThinkNode(CAITactics_Daravezaz_Multi1::AIClassName()));
      if (daravezaz == nullptr) {
        Say("No master, my warriors can't fly.", answerTo);
        return;
      }
      daravezaz->m_bFly = team->m_bWarriorsFly;
      Say(team->m_bWarriorsFly != 0 ? "Yes master, warriors fly up." : "Yes master, warriors will land.", answerTo);
      return;
    }
    default: return;
  }
}

void CAIP_Chat::ChangeStrategy(CAIChatReader& reader, DWORD answerTo) {
  const DWORD kind = reader.Dword();
  const DWORD length = reader.Dword();
  // Tested before the string is made, so a wrong length can't ask for a large block. The longest
  // name accepted is one byte shorter than kAIChatNameMax, which leaves room for the zero.
  if (length >= kAIChatNameMax) throw CXxxException(XXX_E_BADFORMAT);
  std::string name(length, '\0');
  reader.Bytes(name.data(), length);
  if (reader.Byte() != 0) throw CXxxException(XXX_E_BADFORMAT);
  // The name ends at its first zero, as a text does.
  name.resize(std::strlen(name.c_str()));
  CAITactics_Skirmish* tactic = GetRaceTactics();
  if (tactic == nullptr) {
    Say("I don't want to change my strat!", answerTo);
    return;
  }
  CAIStrategyCenter* center = AIGetStrategyCenter(m_pAIPlayer);
  bool matched = false;
  for (const SAIChatStrategy& row : kAIChatStrategies) {
    // Race and name must both match exactly, case included. For race 0 the name "AARanger" makes
    // eAIHumanAlmaRanger with the variant set, while "Ranger" makes the same recipe without it.
    if (row.ucRace != GetRace() || name != row.pszName) continue;
    matched = true;
    CAIStrategy* strategy = center != nullptr ? center->MakeRecipe(row.eRecipe, row.bVariant) : nullptr;
    if (strategy != nullptr) tactic->SetStrategy(strategy, CAITactics_Skirmish::kAllButLate);
  }
  char text[160];
  // The rows are matched against the name as it came; the cleaned copy serves the answer alone.
  const std::string echo = AIChatEchoName(name);
  if (!matched) {
    std::snprintf(text, sizeof(text), "I don't know the %s strat.", echo.c_str());
    Say(text, answerTo);
    return;
  }
  if (CAIP_Team* team = AIGetTeam(m_pAIPlayer)) team->m_bUnset = 1;
  const char* word = kind == 1 ? "AG" : kind == 2 ? "AA" : "";
  std::snprintf(text, sizeof(text), "Change %s strat to %s", word, echo.c_str());
  Say(text, answerTo);
}

// Returns true when the order is finished with, whether carried out, refused or given up, and
// false while it must go on waiting for a signal.
bool CAIP_Chat::ExecutePendingOrder(const CChatLine& order) {
  if (order.payload.size() < kAIChatHeadBytes) return true;
  CAIChatReader reader(order.payload);
  (void)reader.Dword();
  const DWORD answerTo = reader.Dword();
  const DWORD now = AIGameTime();
  // The distance is taken in whichever direction is positive. With now at 1000 and an arrival at
  // 1200 the age is 200, where a plain unsigned subtraction would wrap to 4294967096 and give the
  // order up at once.
  const DWORD age = now >= order.dwArrival ? now - order.dwArrival : order.dwArrival - now;
  if (age > kAIChatGiveUpMs) {
    Say("I won't wait for your signal any longer", answerTo);
    return true;
  }
  if (m_dwSignalTime != 0) {
    const DWORD signalAge = now >= m_dwSignalTime ? now - m_dwSignalTime : m_dwSignalTime - now;
    // A stale signal is forgotten before it can release the order, which then asks for a new one
    // below.
    if (signalAge > kAIChatGiveUpMs) ClearSignal();
  }
  if (m_dwSignalTime != 0) {
    ExecuteOrder(order);
    // Comes after ExecuteOrder, which reads the position. It also covers the orders that don't
    // clear the signal themselves, such as defending, and uses the signal up even if the order is
    // refused.
    ClearSignal();
    return true;
  }
  // Zero means that the human has not been asked yet. Later the time of the last message is kept
  // here, so reminders come more than kAIChatRemindMs apart and not at each think.
  if (m_dwWaitingSince == 0) {
    Say("Waiting for your signal master", answerTo);
    m_dwWaitingSince = now;
  } else if (m_dwWaitingSince + kAIChatRemindMs < now) {
    Say("Still waiting for your signal master", answerTo);
    m_dwWaitingSince = now;
  }
  return false;
}

// ---------------------------------------------------------------- state

bool CAIP_Chat::HasState() const {
  // Lines in m_Outgoing are neither counted here nor written by WriteState, so those not yet sent
  // don't reach a saved game.
  return !m_Pending.empty() || !m_Incoming.empty() || m_dwSignalTime != 0 || m_dwWaitingSince != 0 ||
         m_SignalPos.IsValid();
}

// ReadState reads these fields in exactly this order, the pending queue before the incoming one.
// The present game time goes in so that the loader can tell times that lie after the save.
void CAIP_Chat::WriteState(CXxxMemStream& stream) const {
  WriteU8(stream, kAIChatStateTag);
  WriteU32(stream, AIGameTime());
  for (const std::deque<CChatLine>* chain : {&m_Pending, &m_Incoming}) {
    WriteU32(stream, static_cast<DWORD>(chain->size()));
    for (const CChatLine& order : *chain) {
      WriteU8(stream, order.ucSender);
      WriteU32(stream, order.dwArrival);
      WriteU32(stream, static_cast<DWORD>(order.payload.size()));
      stream.Write(order.payload.data(), static_cast<DWORD>(order.payload.size()));
    }
  }
  WriteU32(stream, m_dwSignalTime);
  WriteU32(stream, m_dwWaitingSince);
  std::vector<BYTE> pos;
  AIChatPutPos(pos, m_SignalPos);
  stream.Write(pos.data(), static_cast<DWORD>(pos.size()));
}

// Reads and checks everything into locals and assigns the members at the end, so a record that
// throws halfway leaves the chat as it was.
void CAIP_Chat::ReadState(CXxxMemStream& stream) {
  BYTE tag = 0;
  stream.Read(&tag, 1);
  if (tag != kAIChatStateTag) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD savedNow = XxxReadDword(stream);
  std::deque<CChatLine> chains[2];
  for (std::deque<CChatLine>& chain : chains) {
    const DWORD count = ReadLimited(stream, kAIChatSavedOrdersMax);
    for (DWORD i = 0; i < count; ++i) {
      CChatLine order;
      stream.Read(&order.ucSender, 1);
      if (order.ucSender > kAIChatHighestPlayer) throw CXxxException(XXX_E_BADFORMAT);
      order.dwArrival = XxxReadDword(stream);
      // No order can have arrived after the moment of saving, so such a time marks a broken
      // record.
      if (order.dwArrival > savedNow) throw CXxxException(XXX_E_BADFORMAT);
      const DWORD size = ReadLimited(stream, kAIChatSavedPayloadMax);
      // Compared with what is left in the stream before the buffer is sized, so a short record
      // fails without the allocation.
      if (size > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
      order.payload.resize(size);
      if (size != 0) stream.Read(order.payload.data(), size);
      chain.push_back(std::move(order));
    }
  }
  // Both queues are read with the limit for incoming orders, so the stricter limit of one waiting
  // order needs its own test.
  if (chains[0].size() > 1) throw CXxxException(XXX_E_BADFORMAT);
  const DWORD signalTime = XxxReadDword(stream);
  const DWORD waitingSince = XxxReadDword(stream);
  // Zero passes both tests and stands for no signal and for not yet asked.
  if (signalTime > savedNow || waitingSince > savedNow) throw CXxxException(XXX_E_BADFORMAT);
  std::vector<BYTE> raw(kAIChatPosBytes);
  stream.Read(raw.data(), kAIChatPosBytes);
  CAIChatReader reader(raw);
  const MapPos pos = reader.Pos();
  m_Pending = std::move(chains[0]);
  m_Incoming = std::move(chains[1]);
  m_dwSignalTime = signalTime;
  m_dwWaitingSince = waitingSince;
  m_SignalPos = pos;
}
