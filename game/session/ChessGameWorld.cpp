// The chess component's view of the running game: the players of slots 0
// and 1, the units on the chess map, and the orders, kills, morphs and
// item triggers it gives them.
#include "game/session/ChessGameWorld.h"

#include <cstring>

#include "files/DebugGfxElement.h"
#include "files/DebugMonitor.h"
#include "game/players/Player.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerDebug.h"
#include "triggers/TriggerGameResults.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/production/MorphController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

// The map entity the board lies on (the chess scenarios' second map).
constexpr DWORD kChessWorldMapUnique = 2;
// Counts against a player only together with kPlayerFlagExisting; PlayerInGame shows the pairing.
constexpr DWORD kChessPlayerFlagOut = 0x100;

// An id with uqId 0 stands for no unit and gives null without a lookup. Ids are resolved again on
// each call, because a unit may be gone since the caller got its id, so every result has to be
// tested before use.
SEntity* ChessLive(const EntityId& id) { return id.uqId != 0 ? id.Resolve() : nullptr; }

// Takes null, so a result of ChessLive can be passed straight in. The pType test matters beyond
// the filter: Describe reads through pType without a check of its own.
bool IsChessUnit(const SEntity* entity) {
  return entity != nullptr && entity->Id.kind == 1 && entity->pType != nullptr &&
         entity->mpPos.eidMap.uqId == kChessWorldMapUnique;
}

// Holds no entity pointers between calls, only the drawn marks and a monitor line. Orders to a
// unit that no longer resolves, or given while the controller they need is missing, do nothing and
// report nothing.
class CGameChessWorld final : public IChessWorld {
 public:
  bool PlayerInGame(int slot) override {
    const CPlayer* player = CPlayer::Get(slot);
    if (player == nullptr) return false;
    const DWORD flags = player->Flags();
    // Active is required. The out flag removes a player only if the slot is also existing: active
    // with 0x100 but without existing still counts as in the game.
    return (flags & kPlayerFlagActive) != 0 &&
           !((flags & kChessPlayerFlagOut) != 0 && (flags & kPlayerFlagExisting) != 0);
  }
  int PlayerTeam(int slot) override {
    const CPlayer* player = CPlayer::Get(slot);
    return player != nullptr ? player->GetTeam() : -1;
  }
  int PlayerRace(int slot) override {
    const CPlayer* player = CPlayer::Get(slot);
    const SPlayerRecord* record = player != nullptr ? player->SlotRecord() : nullptr;
    // -1 covers both an empty slot and a player without a slot record.
    return record != nullptr ? record->iRaceNumber : -1;
  }
  bool PlayerIsComputer(int slot) override {
    const CPlayer* player = CPlayer::Get(slot);
    if (player == nullptr) return false;
    const DWORD type = player->GetType();
    // A computer player counts only while its existing flag is set, so a slot merely typed as AI
    // answers false.
    return (type == kPlayerTypeCampaignAI || type == kPlayerTypeSkirmishAI) &&
           (player->Flags() & kPlayerFlagExisting) != 0;
  }
  int PlayerDifficulty(int slot) override {
    const CPlayer* player = CPlayer::Get(slot);
    return player != nullptr ? player->m_iDifficulty : -1;
  }
  void SetPlayerResult(int slot, int result) override { SetPlayerGameResult(slot, result, false, false, false); }
  int LocalPlayer() override { return g_ucLocalPlayerSlot; }
  bool InFrame() override { return g_pGameServer != nullptr && g_pGameServer->m_bInFrame != 0; }
  LONG GameTime() override { return g_pGameServer != nullptr ? g_pGameServer->m_iGameTime : 0; }
  LONG Frame() override { return g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0; }
  bool HasWorld() override { return g_pEntityManager != nullptr; }
  // Walks all entity slots and gives a fresh snapshot by value; it doesn't follow later moves.
  // Without a world the list is empty.
  std::vector<SChessUnit> Units() override {
    std::vector<SChessUnit> units;
    if (g_pEntityManager == nullptr) return units;
    SEntitySlotIterator walk(nullptr);
    while (SEntity* entity = walk.Next()) {
      if (!entity->Id.IsLive() || !IsChessUnit(entity)) continue;
      units.push_back(Describe(entity));
    }
    return units;
  }
  // On false the caller's unit is left untouched.
  bool GetUnit(const EntityId& id, SChessUnit* unit) override {
    SEntity* entity = ChessLive(id);
    if (!IsChessUnit(entity)) return false;
    *unit = Describe(entity);
    return true;
  }
  bool IsMoving(const EntityId& id) override {
    SEntity* entity = ChessLive(id);
    // False also means that the unit is gone or that there is no move controller, not just that it
    // has arrived.
    return entity != nullptr && g_pCAMove != nullptr && g_pCAMove->IsMoving(entity);
  }
  void SetFacing(const EntityId& id, float degrees) override {
    if (SEntity* entity = ChessLive(id)) entity->Dir = degrees;
  }
  bool TypeExists(DWORD uniqueId) override { return GetEntityTypeByUniqueId(uniqueId) != nullptr; }
  // The order goes through the command container as a formation of one, in the name of the unit's
  // owner, rather than setting the position directly. The last parameter is ignored.
  void IssueMove(const EntityId& id, int cellX, int cellY, float) override {
    SEntity* entity = ChessLive(id);
    CommandContainer* commands = g_pGameServer != nullptr ? g_pGameServer->GetCommandContainer() : nullptr;
    if (entity == nullptr || commands == nullptr) return;
    MapPos at;
    // The target lies on the map the unit stands on. The cell is narrowed to SHORT, and the fine
    // position is set to the same numbers: cell (3, 5) gives fp 3.0, 5.0, 0.0.
    at.FromCell(entity->mpPos.eidMap, static_cast<SHORT>(cellX), static_cast<SHORT>(cellY));
    at.fp.x = static_cast<float>(cellX);
    at.fp.y = static_cast<float>(cellY);
    at.fp.z = 0.0f;
    Complexid target;
    target.AssignMapPos(at);
    commands->IssueFormation(CommandContainer::Alone(entity), entity->Owner, 0, kCmdFlagGSCommand, target);
  }
  void Kill(const EntityId& id) override {
    SEntity* entity = ChessLive(id);
    if (entity != nullptr && g_pCADie != nullptr) g_pCADie->Kill(entity, 0, 0, nullptr, 255);
  }
  void Morph(const EntityId& id, DWORD typeUniqueId) override {
    if (SEntity* entity = ChessLive(id)) MorphEntity(entity, typeUniqueId, nullptr, nullptr);
  }
  bool HasItemTrigger(const EntityId& id, DWORD item) override {
    SEntity* entity = ChessLive(id);
    return entity != nullptr && g_pCAOnTrigger != nullptr && g_pCAOnTrigger->FindEntityTrigger(entity, item) != nullptr;
  }
  void AddItemTrigger(const EntityId& id, DWORD item) override {
    SEntity* entity = ChessLive(id);
    if (entity != nullptr && g_pCAOnTrigger != nullptr) g_pCAOnTrigger->AddItemTriggerFor(entity, item, nullptr);
  }
  // The trigger runs its step once and leaves the king, so that the mark
  // is given again at the next check.
  void RunItemTrigger(const EntityId& id, DWORD item) override {
    SEntity* entity = ChessLive(id);
    if (entity == nullptr || g_pCAOnTrigger == nullptr) return;
    _EntityTriggerElement* trigger = g_pCAOnTrigger->FindEntityTrigger(entity, item);
    if (trigger == nullptr) return;
    // Step needs both as outputs; nothing here acts on them.
    bool kill = false;
    bool ended = false;
    trigger->Step(entity, &kill, &ended);
    // Step may already have taken the trigger away, so it is looked up again and removed only if
    // the same one is still attached.
    if (g_pCAOnTrigger->FindEntityTrigger(entity, item) == trigger) g_pCAOnTrigger->RemoveEntityTrigger(entity, trigger);
  }
  bool GetSelection(EntityId* id) override {
    IGameServerDebugView* view = GameServerDebug::GetView();
    // The id is looked at only after the view has filled it; an answer with uqId 0 counts as no
    // selection.
    return view != nullptr && view->GetCurrentSelection(id) && id->uqId != 0;
  }
  void ClearSelection() override {}
  // Empties the drawing but keeps the element for the next marks; ReleaseMarks is what deletes it.
  void ClearMarks() override {
    if (m_pMarks != nullptr) m_pMarks->Clear();
  }
  void AddMark(int cellX, int cellY, DWORD colour) override {
    if (m_pMarks == nullptr) {
      // Made on the first mark, so a game that draws none never creates it. This object owns it.
      m_pMarks = new CDebugGfxElement("CAXChess", nullptr, true);
      m_pMarks->alwaysVisible = 1;
    }
    // Cells are doubled for drawing: cell (3, 5) is marked at 6.0, 10.0.
    m_pMarks->AddFlagShape(this, 2.0f * cellX, 2.0f * cellY, 0.0f, 1.0f, colour, 0);
  }
  void ReleaseMarks() override {
    delete m_pMarks;
    // The reset lets a later AddMark create a new element instead of using the deleted one.
    m_pMarks = nullptr;
  }
  void PrintMonitor(const char* text) override {
    if (g_pDebugMonitor == nullptr) return;
    // The line is reused from call to call and made anew when there is none yet or the monitor no
    // longer knows it.
    if (m_iLine == 0 || !g_pDebugMonitor->IsLineValid(m_iLine)) m_iLine = g_pDebugMonitor->CreateLine(10, 120, 400, 16);
    if (m_iLine > 0) g_pDebugMonitor->PrintLine(m_iLine, "%s", text);
  }
  void SaveId(const EntityId& id, BYTE* bytes) override {
    CWorldStream writer(1);
    EntityId copy = id;
    copy.Serialize(writer);
    // Cleared first, so an id that serializes to fewer than 8 bytes is stored as zeros instead of
    // leaving the buffer unset.
    std::memset(bytes, 0, 8);
    if (writer.GetBuffer().size() >= 8) std::memcpy(bytes, writer.GetBuffer().data(), 8);
  }
  EntityId LoadId(const BYTE* bytes) override {
    BYTE copy[8];
    std::memcpy(copy, bytes, 8);
    CWorldStream reader(3, copy, sizeof copy);
    EntityId id;
    id.Serialize(reader);
    // Bytes that don't give a valid id become the default id, so callers get no half-read value.
    if (!id.IsValid()) id = EntityId();
    return id;
  }

 private:
  // Needs a non-null pType; both callers pass the entity through IsChessUnit first. The cell comes
  // from sp, the exact position from fp.
  static SChessUnit Describe(const SEntity* entity) {
    SChessUnit unit;
    unit.id = entity->Id;
    unit.dwTypeUniqueId = entity->pType->etiIndex.dwUniqueId;
    unit.iOwner = entity->Owner;
    unit.iCellX = entity->mpPos.sp.x;
    unit.iCellY = entity->mpPos.sp.y;
    unit.fX = entity->mpPos.fp.x;
    unit.fY = entity->mpPos.fp.y;
    return unit;
  }

  CDebugGfxElement* m_pMarks = nullptr;
  // 0 until PrintMonitor has created its line.
  int m_iLine = 0;
};

CGameChessWorld g_GameChessWorld;

}  // namespace

// Hands over the address of an object with static lifetime, so the pointer stays good until the
// program ends and installing again does no harm.
void InstallChessGameWorld() { SetChessGameWorld(&g_GameChessWorld); }
