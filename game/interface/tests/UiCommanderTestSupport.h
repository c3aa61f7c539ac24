// What the commander's tests share: the sample skirmish started in a child
// process with the local player 0, the game messages caught as the peer
// would receive them, a stepped tick count, the look-at hook and the
// console with the interface's commands.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/Console.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiConsole.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiMessages.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gameserver/server/GameServer.h"
#include "gamedata/entities/EntityType.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "platform/win32/Win32Time.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"

namespace uicmd_test {

// The skirmish's entity slots (data/scenarios/Skirmish.script).
inline constexpr WORD kTownHall0 = 3;
inline constexpr WORD kTower0 = 4;
inline constexpr WORD kPeasants0[] = {5, 6, 7, 8};
inline constexpr WORD kSwordsmen0[] = {9, 10, 11, 12};
inline constexpr WORD kArchers0[] = {13, 14, 15};
inline constexpr WORD kWyvern0 = 16;
// Made by the tests: their slots.
inline WORD kSwordsman1 = 0;
inline WORD kGoldMine = 0;
inline WORD kOak = 0;

struct SSent {
  BYTE player;
  std::vector<BYTE> record;
};
inline std::vector<SSent> g_Sent;
inline void CatchMessage(BYTE player, const BYTE* record, DWORD size, DWORD) {
  g_Sent.push_back({player, std::vector<BYTE>(record, record + size)});
}

inline DWORD g_dwTestTick = 0;
inline DWORD TestTick() { return g_dwTestTick; }

inline std::vector<MapPos> g_LookedAt;
inline void RecordLookAt(const MapPos& pos) { g_LookedAt.push_back(pos); }

class CPrinted : public IConsoleOutputListener {
 public:
  void OnConsoleOutput(const char* text) override { lines.emplace_back(text != nullptr ? text : ""); }
  std::vector<std::string> lines;
};
inline CPrinted g_Printed;

inline SEntity* Unit(WORD slot) { return &g_pEntityTable[slot]; }
inline EntityId IdOf(WORD slot) { return g_pEntityTable[slot].Id; }

inline Complexid EntityTarget(WORD slot) {
  Complexid target;
  target.AssignEntityId(IdOf(slot));
  return target;
}

inline SEntityIdGroup Group(std::initializer_list<WORD> slots) {
  SEntityIdGroup group;
  for (WORD slot : slots) group.AddEntity(Unit(slot));
  return group;
}

// The type's interface data, changed for the test (a child's copy).
inline SelectShell* InterfaceOf(WORD slot) { return const_cast<SEntityType*>(Unit(slot)->pType)->SelectShell.get(); }

// Makes an entity of the named type for the owner at the cell of player
// 0's map; its slot, 0 when it could not be made.
inline WORD CreateOf(const char* name, BYTE owner, SHORT x, SHORT y) {
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    const SEntityType* type = GetEntityType(i);
    if (type == nullptr || std::strcmp(type->szName.GetText(), name) != 0) continue;
    SEntity* map = g_pEntityTable[9].mpPos.eidMap.Resolve();
    SEntity* made = g_pEntityManager->CreateEntityAt(1, map, CellPos{x, y, 0}, i, owner, nullptr, 0, nullptr, 0.0f);
    return made != nullptr ? made->Id.wId : 0;
  }
  return 0;
}

// Starts the skirmish, player 0 local, messages caught, the commander and
// the hooks fresh, the console with the interface's and the group
// commands.
inline bool StartCommanderGame() {
  if (!StartSessionSkirmish(1000000)) return false;
  g_GameControl.Think();
  // The neutral resources and an enemy unit, made beside player 0's base.
  kOak = CreateOf("Oak", 12, 34, 12);
  kGoldMine = CreateOf("Gold Mine", 12, 36, 20);
  kSwordsman1 = CreateOf("Swordsman", 1, 40, 40);
  if (kOak == 0 || kGoldMine == 0 || kSwordsman1 == 0) return false;
  if (CPlayer::GetLocalPlayerId() != 0) return false;
  if (g_pConsole == nullptr) g_pConsole = new CConsole();
  ui::InitConsoleVariables();
  UiRegisterGroupCommandHandlers();
  g_pConsole->GetOutputListeners().Add(&g_Printed);
  g_Sent.clear();
  g_LookedAt.clear();
  g_dwTestTick = 100000;
  XxxSetTickCountSource(&TestTick);
  ui::globals::SetMoveViewToHook(&RecordLookAt);
  CNetGamePeer::SetMessageSink(&CatchMessage);
  g_UiCommander.Reset();
  return true;
}

// ---- hand-made bytes of the records -----------------------------------------------

inline void PutDword(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
inline void PutWord(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
inline void PutFloat(std::vector<BYTE>& out, float f) {
  DWORD v = 0;
  static_assert(sizeof(v) == sizeof(f));
  std::memcpy(&v, &f, 4);
  PutDword(out, v);
}
// 8 bytes: kind, a zero byte, the slot and the unique number.
inline void PutId(std::vector<BYTE>& out, const EntityId& id) {
  out.push_back(static_cast<BYTE>(id.kind));
  out.push_back(0);
  PutWord(out, id.wId);
  PutDword(out, id.uqId);
}
// 28 bytes: the map's id, the cell x, y, level, two zero bytes, the floats.
inline void PutPos(std::vector<BYTE>& out, const MapPos& pos) {
  PutId(out, pos.eidMap);
  PutWord(out, static_cast<WORD>(pos.sp.x));
  PutWord(out, static_cast<WORD>(pos.sp.y));
  PutWord(out, static_cast<WORD>(pos.sp.level));
  PutWord(out, 0);
  PutFloat(out, pos.fp.x);
  PutFloat(out, pos.fp.y);
  PutFloat(out, pos.fp.z);
}
// 40 bytes: the kind, three zero bytes, the entity id and the position.
inline void PutTarget(std::vector<BYTE>& out, const Complexid& target) {
  out.push_back(target.kind);
  out.push_back(0);
  out.push_back(0);
  out.push_back(0);
  PutId(out, target.eid);
  PutPos(out, target.mpPos);
}

inline std::vector<BYTE> UnitListBytes(BYTE kind, const std::vector<WORD>& slots) {
  std::vector<BYTE> out{kind};
  PutDword(out, static_cast<DWORD>(slots.size()));
  for (WORD slot : slots) PutId(out, IdOf(slot));
  return out;
}

inline int CountKind(BYTE kind) {
  int n = 0;
  for (const SSent& s : g_Sent)
    if (!s.record.empty() && s.record[0] == kind) ++n;
  return n;
}

inline bool SelectionIs(const std::vector<WORD>& slots) {
  const SEntityIdGroup& selection = g_UiCommander.GetSelection();
  if (selection.iCount != static_cast<LONG>(slots.size())) return false;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (!selection.aIds[i].SameEntity(IdOf(slots[i]))) return false;
  return true;
}

inline bool ActiveListIs(const std::vector<WORD>& slots) {
  const std::vector<EntityId>& list = g_UiCommander.GetActiveList();
  if (list.size() != slots.size()) return false;
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (!list[i].SameEntity(IdOf(slots[i]))) return false;
  return true;
}

inline bool Printed(const std::string& text) {
  for (const std::string& line : g_Printed.lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace uicmd_test
