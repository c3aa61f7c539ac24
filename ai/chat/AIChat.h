// The ally chat of a computer player: the orders an allied human gives it
// by map signals and chat texts, and its answers in the allies' chat.
//
// Every peer runs every computer player, so an order never acts where it
// was given: the human's machine turns each line into an AI chat message
// (a game message that every peer carries out in the same frame), and only
// the delivered message changes the computer player. The answers are
// written only by the machine of the human who gave the order.
//
// The message's payload (little-endian): the computer player (i32), the
// human the answer goes to (i32), the order code (i32) and its arguments
// (see EAIChatCode).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "ai/objects/AIP.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAITactics_Skirmish;
class CXxxMemStream;

// Order codes and their arguments.
enum EAIChatCode : DWORD {
  kAIChatLeader = 1,          // i32 leader
  kAIChatFollow = 2,          // none
  kAIChatOnOwn = 3,           // none
  kAIChatSiege = 4,           // u8 build (1) or stop (0)
  kAIChatTellStrategy = 5,    // i32 kind (1 ground, 2 anti-air)
  kAIChatChangeStrategy = 6,  // i32 kind (1, 2, 3 drop), i32 length n, n bytes and a zero
  kAIChatAttack = 7,          // none
  kAIChatSignal = 8,          // 28-byte map position
  kAIChatAttackSignal = 9,
  kAIChatDefendSignal = 10,
  kAIChatCreateGate = 11,
  kAIChatPrepareGate = 12,
  kAIChatGatePrepared = 13,
  kAIChatGateEnter = 14,
  kAIChatAvoidPeaceful = 15,
  kAIChatAttackPeaceful = 16,
  kAIChatFly = 17,  // u8 fly up (1) or land (0)
};
inline constexpr DWORD kAIChatFirstCode = 1;
inline constexpr DWORD kAIChatLastCode = 17;
// The players a message may name.
inline constexpr DWORD kAIChatHighestPlayer = 14;
// A strategy name is shorter than this.
inline constexpr DWORD kAIChatNameMax = 1024;
// The bytes of the fixed head (computer player, answer to, code) and of a
// map position.
inline constexpr DWORD kAIChatHeadBytes = 12;
inline constexpr DWORD kAIChatPosBytes = 28;
// A pending order gives up after this long, answers again after this long,
// and a signal older than the first is dropped (ms).
inline constexpr DWORD kAIChatGiveUpMs = 8000;
inline constexpr DWORD kAIChatRemindMs = 4000;
// An echoed strategy name keeps at most this many characters.
inline constexpr std::size_t kAIChatEchoMax = 63;
// Limits of the saved chat state: a payload's bytes and the queued orders.
inline constexpr DWORD kAIChatSavedPayloadMax = 1100;
inline constexpr DWORD kAIChatSavedOrdersMax = 64;
// The tag of the chat state in a holder's record (after its trigger tail).
inline constexpr BYTE kAIChatStateTag = 0xAC;

// What the chat asks of the game program: send a payload as an AI chat
// message of the local player, and write an answer of the computer player
// into the allies' chat. Without hooks nothing is sent.
struct SAIChatHooks {
  void (*pfnSendMessage)(BYTE player, const BYTE* payload, DWORD size) = nullptr;
  void (*pfnSay)(int aiIndex, const char* text) = nullptr;
};
void AISetChatHooks(const SAIChatHooks* hooks);

// The name as an answer may echo it: control bytes and the console's
// separators become '?', cut at kAIChatEchoMax characters.
std::string AIChatEchoName(const std::string& name);
// Whether text is at least as long as prefix and begins with it.
bool StartsWith(const char* prefix, const char* text);

// Writes the little-endian fields of a payload.
void AIChatPutDword(std::vector<BYTE>& out, DWORD value);
void AIChatPutPos(std::vector<BYTE>& out, const MapPos& pos);

class CAIP_Chat : public CAIP {
 public:
  // A line of an allied human (made on that human's machine only).
  struct CProChatLine {
    std::string text;
    BYTE ucPlayer = 0;
    DWORD dwTime = 0;
    MapPos pos;
    bool bHasPos = false;
  };
  // A delivered message: its payload, its network sender and when it came.
  struct CChatLine {
    std::vector<BYTE> payload;
    BYTE ucSender = 0;
    DWORD dwArrival = 0;
  };

  explicit CAIP_Chat(CAIPlayer* player);
  CAIP_Chat(const CAIP_Chat&) = delete;
  CAIP_Chat& operator=(const CAIP_Chat&) = delete;

  static const char* AIClassName() { return "CAIP_Chat"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Chat)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void*) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // ---- The human's machine.
  // A signal of player: a "Signal" line with its position, only for an
  // allied human other than the computer player itself.
  void OnAllySignal(BYTE player, const MapPos& position);
  // A chat text of player addressed to the computer player or its allies:
  // a line, only for an allied human other than the computer player.
  void OnAllyChat(BYTE player, const char* text);
  // The payload of the line (head and order) into out: whether an order
  // was written.
  bool EncodeLine(const CProChatLine& line, std::vector<BYTE>& out) const;

  // ---- Every peer.
  // A delivered AI chat message of the network sender. One for another
  // computer player, or whose sender may not give it, is dropped, and so
  // is one past kAIChatSavedOrdersMax orders waiting for the next think.
  void OnMessage(BYTE sender, const BYTE* payload, DWORD size);
  // The outgoing lines become messages, the incoming orders run, then the
  // pending order.
  void Think();
  // Codes 9, 10 and 11 wait for a signal.
  static bool IsSignalOrder(const std::vector<BYTE>& payload);
  void ExecuteOrder(const CChatLine& order);
  // Whether the pending order is done.
  bool ExecutePendingOrder(const CChatLine& order);
  // The sender is the answer-to player, allied to the computer player and,
  // for codes other than 1 (when leader is checked), its leader.
  bool IsOrderAllowed(const CChatLine& order, bool checkLeader) const;
  // The answer, written only on the machine whose local player is
  // answerTo.
  void Say(const char* text, DWORD answerTo) const;
  CAITactics_Skirmish* GetRaceTactics() const;

  // The saved state: the pending and incoming orders (sender, arrival,
  // payload), the signal time, waiting since and the signal position.
  bool HasState() const;
  void WriteState(CXxxMemStream& stream) const;
  // Throws 0x80048005 for bytes that end early, 0x80048811 for a payload
  // above kAIChatSavedPayloadMax bytes, more than kAIChatSavedOrdersMax
  // orders, a time after the saved game time or a sender above 14. The
  // state is unchanged on a failure.
  void ReadState(CXxxMemStream& stream);

  const std::deque<CProChatLine>& GetOutgoing() const { return m_Outgoing; }
  const std::deque<CChatLine>& GetIncoming() const { return m_Incoming; }
  const std::deque<CChatLine>& GetPending() const { return m_Pending; }

  std::deque<CProChatLine> m_Outgoing;
  std::deque<CChatLine> m_Incoming;
  std::deque<CChatLine> m_Pending;
  DWORD m_dwSignalTime = 0;
  DWORD m_dwWaitingSince = 0;
  MapPos m_SignalPos;

 private:
  void ClearSignal();
  void ChangeStrategy(class CAIChatReader& reader, DWORD answerTo);
  void RefuseOnce(BYTE sender) const;
  mutable DWORD m_dwRefusedSenders = 0;
};

CAIP_Chat* AIGetChat(const CAIPlayer* player);
