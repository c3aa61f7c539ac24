// The components of the game server: ThinkerControl children of the server,
// each owning one area of the simulation, run in creation order each frame;
// and the small components and auxiliary objects of the server itself.
#pragma once

#include "core/containers/VElementChain.h"
#include "core/thinkers/MessageControl.h"
#include "core/thinkers/Thinker.h"
#include "core/thinkers/ThinkerControl.h"
#include "core/containers/XxxLinkChain.h"
#include "core/containers/XxxString.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

// Appends a terminated text.
void AppendText(CXxxString& sink, const char* text);

class CMap;
class CMapGrid;
class CXxxMemStream;
class GameServer;
class PlayerStatistics;

class GameServerComponent : public ThinkerControl {
 public:
  // A thinker at the tail of the server's active chain, with a measure
  // named like it under the server's.
  GameServerComponent(const char* componentName, GameServer* server);
  ~GameServerComponent() override = default;

  void Serialize(CXxxMemStream& stream) override {}
  void Think() override = 0;
  // Publishes the objects that the rest of the game reaches through globals.
  virtual void MakeCurrent() {}
  virtual void ContainerHook() {}
  virtual void PostInit(void* startData) {}
  virtual void CrashDump(CXxxString& text);

  GameServer* GetServer() const { return m_pServer; }

  // The checksum pair the attribute container keeps.
  DWORD m_dwCheckLow = 0;
  DWORD m_dwCheckHigh = 0;

 protected:
  GameServer* m_pServer;
};

class GSMapInfoPanel;
class GSPlayerMessageControl;
class PlayersInfoPanel;

// The map grids, one per map level.
class GSMapControl : public GameServerComponent {
 public:
  static constexpr int kMaxGrids = 64;
  explicit GSMapControl(GameServer* server);
  ~GSMapControl() override;

  // Steps the ground of every map level that has a grid.
  void Think() override;
  void CrashDump(CXxxString& text) override;
  // The grid updates that waited for the first frame.
  void FlushPendingUpdates();
  // Completes every grid still being filled (its clearance counts and, on a
  // wide grid, its sector graph): the game start calls it once the start
  // entities stand on their maps. Answers how many grids it completed.
  int CompleteFilledGrids();
  DWORD m_dwFlushes = 0;

  // The grid of a map level: made once, found again after. Null when the
  // control holds kMaxGrids grids or the map has a grid of its own already.
  CMapGrid* CreateGrid(CMap* map);
  void ReleaseGrid(CMap* map);
  CMapGrid* FindGrid(CMap* map) const;
  int GetGridCount() const { return m_iGridCount; }
  // The "MapControlDebug" page of the debug centre (null without one).
  GSMapInfoPanel* GetDebugPanel() const { return m_pDebugPanel; }

 private:
  CMapGrid* m_apGrids[kMaxGrids] = {};
  int m_iGridCount = 0;
  GSMapInfoPanel* m_pDebugPanel = nullptr;
};

// One player slot's object of GSPlayerControl.
class CGSPlayer : public CThinker {
 public:
  CGSPlayer(ThinkerControl* control, SPlayerRecord* record) : CThinker(control), m_pRecord(record) {}
  void Serialize(CXxxMemStream& stream) override;

  SPlayerRecord* m_pRecord;
  // The player's statistics history (owned by the player control).
  PlayerStatistics* m_pStatistics = nullptr;
  DWORD m_dwWord = 0;
  DWORD m_dwThinkCount = 0;
};

// The per-player objects; runs every 30th frame.
class GSPlayerControl : public GameServerComponent {
 public:
  explicit GSPlayerControl(GameServer* server);
  ~GSPlayerControl() override;

  void Think() override;
  void Serialize(CXxxMemStream& stream) override;
  void MakeCurrent() override;
  // The army sample of every player.
  void SampleStatistics();

  CGSPlayer* m_apPlayers[kPlayerSlotCount] = {};
  // The history of the players whose own one is closed.
  PlayerStatistics* m_pSharedStatistics = nullptr;
  // The listener that records the build orders (drained by Think) and the
  // players' debug page (null without a debug centre).
  GSPlayerMessageControl* m_pMessages = nullptr;
  PlayersInfoPanel* m_pInfoPanel = nullptr;
};
// The published per-player array of the current GSPlayerControl.
extern CGSPlayer** g_ppGSPlayers;

class CEntityManager;

// The owner of the entity manager: publishes it and builds its table once
// the scenario is loaded.
class EntityContainer : public GameServerComponent {
 public:
  explicit EntityContainer(GameServer* server);
  ~EntityContainer() override;
  void Think() override {}
  // The entity section of the current entity table (the one the game
  // runs on); a load that cannot make an entity again throws.
  void Serialize(CXxxMemStream& stream) override;
  void MakeCurrent() override;
  void PostInit(void* startData) override;
  CEntityManager* GetEntityManager() const { return m_pEntityManager; }

 private:
  CEntityManager* m_pEntityManager;
};

// The server's link to the AI: it listens to the server messages the
// computer players hear and hands their notifications to the holders.
class ServerSide : public GameServerComponent {
 public:
  explicit ServerSide(GameServer* server);
  ~ServerSide() override;
  void Think() override {}

  // Hands the message to the slot's computer player when it has one; with
  // destroy set, the message is deleted afterwards.
  void SendToPlayer(int slot, CMessage* message, bool destroy);
  // Slots 0 to 14 behind a latch that the first record with the
  // "Existing" flag (4) or a special slot's kind byte (12 or 13) sets:
  // every holder from there on hears it; then the message is deleted.
  void Broadcast(CMessage* message);

  // The control through which the component listens to the server's
  // message control (the AI's subscriptions).
  CMessageControl m_AIListener{"ServerSide"};
};

// The simulation's messages for the visual side and other listeners.
class CSvMsg : public CMessage {
 public:
  explicit CSvMsg(BYTE kind) : CMessage(kind) {}
  EntityId m_eidFirst;
  EntityId m_eidSecond;
  LONG m_lValue1 = 0;
  LONG m_lValue2 = 0;
  void* m_pObject = nullptr;
};
// A message about one entity with a value. As the computer players'
// entity notification (kind 1: the code in the value, and a data word) it is
// also a persistent element: their queues hold clones of it, saved field by
// field (u32 class id, u16 kind, the 8-byte entity id, i32 value, u32 data;
// the object pointer is neither copied nor saved).
class CSvMsg_1Entity1Param : public CMessage, public _VElement {
 public:
  explicit CSvMsg_1Entity1Param(BYTE kind = 0) : CMessage(kind) {}
  CSvMsg_1Entity1Param(const CSvMsg_1Entity1Param& other);
  CSvMsg_1Entity1Param& operator=(const CSvMsg_1Entity1Param&) = delete;

  XXX_DECLARE_VIRTUAL_STRUCT(CSvMsg_1Entity1Param, "CSvMsg_1Entity1Param")
  // Saving: the class id and the fields. Reading: the fields (behind the
  // class id); a kind of 255 throws 0x80048811; the entity id goes through
  // the load's remap table when one is set.
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);

  EntityId m_eidEntity;
  LONG m_lValue = 0;
  void* m_pObject = nullptr;
  DWORD m_dwData = 0;
};
// The bytes of a saved notification, its class id included.
inline constexpr DWORD kSvMsgRecordSize = 4 + 2 + 8 + 4 + 4;

class GSMessageControl : public CMessageControl {
 public:
  GSMessageControl() : CMessageControl("GSMessageControl") {}
  // Nothing when no listener has subscribed to the kind.
  void PostMessage(BYTE kind, const EntityId* entity, const EntityId* other, LONG value1, LONG value2, void* object);
  void PostEntityMessage(BYTE kind, const EntityId* entity, LONG value, void* object);
  DWORD m_dwPosted = 0;
};

// One member of the path-finder control list (a sector graph).
class CPathFinderControlItem : public CXxxLinkItem {
 public:
  virtual void Update() {}
  BYTE m_bChained = 0;
};

// The sector graphs that flagged themselves dirty, and the search bits.
class PathFinderControl {
 public:
  explicit PathFinderControl(GameServer* owner) : m_pOwner(owner) {}
  PathFinderControl(const PathFinderControl&) = delete;
  PathFinderControl& operator=(const PathFinderControl&) = delete;
  ~PathFinderControl();

  void Add(CPathFinderControlItem* item);
  void Remove(CPathFinderControlItem* item);
  void UpdateAll();
  // The lowest clear bit of 0 to 30 as a mask; 0 when all are set.
  DWORD GetFreeSearchBit() const;
  void TakeSearchBits(DWORD bits) { m_dwSearchBits |= bits; }
  void ReleaseSearchBits(DWORD bits) { m_dwSearchBits &= ~bits; }

  CXxxLinkChain m_Chain;
  GameServer* m_pOwner;
  DWORD m_dwSearchBits = 0;
  DWORD m_dwUpdates = 0;
};

// The weather settings: one byte.
class CWeatherSettings {
 public:
  // Runs "RainParticleNumber 0" on the console.
  CWeatherSettings();
  void Step() {}
  BYTE m_ucValue = 0;
};
