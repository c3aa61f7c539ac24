// The owner of the visual side of the units: one visual entity per drawn
// server entity, fed by the game server's messages and by reading the
// server entity after each server frame; its lists, the id map, the view
// players and the saved entry "W3EntityControl.bin".
#pragma once

#include <string>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "core/containers/VElementChain.h"
#include "files/DebugGfxElement.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"
#include "world/visual/W3EntityIdMap.h"
#include "world/visual/W3StaticGrid.h"

class CScenario;
class CW3Device;
struct SEntity;
class CW3Entity;
class CXxxMemStream;
class W3EntityControl;
class CMeasure;
struct D3DXVECTOR3;
struct CW3ObjectInstance;

inline constexpr const char* kW3EntityControlEntry = "W3EntityControl.bin";
// Visual entities stay on the dying list this long past their death (ms).
inline constexpr DWORD kW3DyingKeepMs = 5000;
// Settled remembered entities are refreshed once in this many frames.
inline constexpr LONG kW3FullPassFrames = 25;
// The game-control flag that leaves existing campaign computer players out
// of the view players.
inline constexpr DWORD kW3GameFlagNoCampaignAIView = 0x100000;

// The network game's message hub and its two messages the visual side
// takes: 12 relation changed, 14 selection changed.
extern CMessageControl g_NetGameMessageControl;
class CNetMsgRelation : public CMessage {
 public:
  CNetMsgRelation() : CMessage(12) {}
  BYTE playerA = 0;
  BYTE playerB = 0;
  LONG shared = 0;
};
class CNetMsgSelection : public CMessage {
 public:
  CNetMsgSelection() : CMessage(14) {}
  BYTE player = 0;
  LONG added = 0;
  std::vector<EntityId> ids;
};

// What the visual side reads of the game control and the player slots
// beyond the player records: the game-control flag word, each slot's team
// (27: the observers) and the player each slot impersonates.
struct SW3GameView {
  DWORD dwGameControlFlags = 0;
  BYTE aucTeam[12] = {};
  BYTE aucImpersonated[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
};
extern SW3GameView g_W3GameView;

class W3EntityMessageControl : public CMessageControl {
 public:
  explicit W3EntityMessageControl(W3EntityControl* owner)
      : CMessageControl("W3EntityMessageControl"), m_pOwner(owner) {}
  W3EntityControl* m_pOwner;
};

class W3EntityControl {
 public:
  // Game-server message kinds, in order of subscription.
  static constexpr BYTE kServerKinds[20] = {0, 3, 1, 10, 31, 32, 33, 34, 36, 39, 35, 25, 37, 19, 20, 21, 13, 43, 44, 7};

  W3EntityControl();
  ~W3EntityControl();
  W3EntityControl(const W3EntityControl&) = delete;
  W3EntityControl& operator=(const W3EntityControl&) = delete;

  // The 3-D device whose object manager loads the objects that saved
  // visual entities name (kept over games; null: none). PreStartGame makes
  // it the object source of the game together with the game data's
  // resource locations; EndGame takes the source away again.
  void SetDevice(CW3Device* device) { m_pDevice = device; }
  CW3Device* GetDevice() const { return m_pDevice; }

  void PreStartGame();
  // Reads the saved state from the stream when given, else creates a visual
  // entity for every entity of the table. A cut or damaged entry throws
  // 0x80048005 or 0x80048811 and leaves no visual entity behind.
  void Init(const CScenario* scenario, CXxxMemStream* stream);
  void Think();
  void Serialize(CXxxMemStream& stream);
  void EndGame();

  CW3Entity* FindVisual(const EntityId& id) const;
  void RemoveVisual(CW3Entity* visual);
  LONG SelectLocalView(BYTE* viewPlayer, BYTE* viewIndex) const;
  void CreateVisuals(const EntityId& id);
  bool IsSeenByAnyViewer(CW3Entity* visual, int player) const;
  // A text dump of every mobile visual entity, into the debug page's text.
  void DumpVisuals();
  // Unlinks the visual entity from its list and the id map, clears the
  // server entity's pointer and puts it on the dying list.
  void MoveToDying(CW3Entity* visual);
  // A detached copy of the visual entity with its animation-bound effects,
  // on the dying list.
  CW3Entity* AddDetachedCopy(CW3Entity* visual);

  // The handlers of the server's and the network game's messages.
  void OnEntityDied(const EntityId& id);
  void OnEntityRemoved(const EntityId& id);
  void OnEntityMorphed(const EntityId& id);
  void OnEntityRestored(const EntityId& id);
  void OnProductionStarted(const EntityId& id, DWORD time);
  void OnProductionEnded(const EntityId& id, DWORD time);
  void OnEntityRemembered(const EntityId& id);
  void OnTriggerAttached(const EntityId& id, DWORD uid);
  void OnTriggerDetached(const EntityId& id, DWORD uid);
  void OnTriggerRefreshed(const EntityId& id, DWORD uid);
  void RestoreTriggerEffects(SEntity* entity);
  void EnterDamageStage(const EntityId& id, LONG stage, DWORD time);
  void LeaveDamageStage(const EntityId& id, LONG stage);
  void EnterBuildPhase(const EntityId& id, LONG phase, DWORD time);
  void EnterUpgradePhase(const EntityId& id, LONG phase, DWORD time);
  void OnEntityDropped(const EntityId& id);
  void OnGarrisonEffect(const EntityId& id);
  void OnGarrisonEffectOff(const EntityId& id);
  void OnRelationChanged(BYTE playerA, BYTE playerB, LONG shared);
  void OnSelectionChanged(BYTE player, LONG added, const std::vector<EntityId>& ids);
  // A view update of every viewing player's view, with the fog.
  void UpdateAllViews(CW3Entity* visual);

  // The render walks of a paint: the measure nodes under the map view's
  // node; the walk over the view region of the camera's map (fog 1: the
  // local player's fog of war) that updates the entities that can be seen
  // and collects the visible ones; the drawing order.
  void CreateMeasures(CMeasure* parent);
  void WalkVisible(const SW3ViewRegion& region, const EntityId& map, int fog);
  void Sort();
  // A visual entity drawn in this paint only; deleted at the next walk.
  CW3Entity* AddTemporaryVisual(CW3ObjectInstance* object, float animPos, DWORD time, const D3DXVECTOR3& pos,
                                const D3DXVECTOR3& scale, const D3DXVECTOR3& rotation, DWORD colour, float alpha,
                                bool colourMode, bool highlight);
  // Hides the remnant images of view index that the entity covers.
  void HideCoveredRemnants(CW3Entity* visual, BYTE viewIndex);
  // Refreshes the local view of every remembered entity of the map.
  void RefreshAround(const EntityId& map);
  // A full update of one visual entity for the local view.
  void RefreshVisual(CW3Entity* visual);
  const std::vector<CW3Entity*>& GetDrawList() const { return m_DrawList; }
  W3EntitySorter& GetSorter() { return m_Sorter; }
  const std::vector<CMeasure*>& GetMeasures() const { return m_Measures; }

  // The lists.
  _VElementChain& GetMobileList() { return m_MobileList; }
  _VElementChain& GetDyingList() { return m_DyingList; }
  _VElementChain* GetStaticList() { return m_pStaticGrid != nullptr ? &m_pStaticGrid->m_Chain : nullptr; }
  _VElementChain& GetTemporaryList() { return m_TemporaryList; }
  W3EntityIdMap* GetIdMap() const { return m_pIdMap; }
  const std::string& GetDebugText() const { return m_DebugText; }
  // The shapes the visual side describes for the world view's debug
  // drawing: switched on, always taking shapes, in no debug page.
  CDebugGfxElement& GetDebugShapes() { return m_DebugShapes; }

  W3EntityMessageControl* m_pMessageControl = nullptr;
  _VElementChain m_MobileList;
  W3StaticGrid* m_pStaticGrid = nullptr;
  _VElementChain m_DyingList;
  W3EntityIdMap* m_pIdMap = nullptr;
  LONG m_nMobileCreated = 0;
  LONG m_nStaticCreated = 0;
  LONG m_nSkipped = 0;
  std::vector<BYTE> m_ViewPlayers;
  LONG m_iDebugPage = 0;
  LONG m_iLastWalkFrame = -1;
  LONG m_iLastFullPassFrame = -1;
  BYTE m_bLastWalkSharedView = 0;
  _VElementChain m_TemporaryList;
  BYTE m_bResort = 0;
  std::vector<CW3Entity*> m_DrawList;

 private:
  void DispatchMessages();
  void DispatchServerMessage(CMessage* message);
  void DispatchNetworkMessage(CMessage* message);
  // Makes a visual entity remembered (one view per view player plus the
  // shared one) and moves it into the static grid.
  void Remember(CW3Entity* visual);
  // The visual entity of an id whose server entity still holds it; null
  // when there is none or the entity is not live.
  CW3Entity* FindLiveVisual(const EntityId& id, SEntity** entity) const;
  void UpdateStaticPass();

 public:
  // The update of one remembered entity; true when it was removed.
  bool UpdateStatic(CW3Entity* visual);

 private:
  // The context of the running walk.
  struct SWalk {
    const SW3ViewRegion* region = nullptr;
    EntityId map;
    int fog = 0;
    BYTE viewIndex = 0;
    BYTE viewPlayer = 0;
    bool newFrame = true;
    bool sameFrame = false;
  };
  void WalkMobile(const SWalk& walk);
  bool WalkStatic(const SWalk& walk);
  bool UpdateForWalk(CW3Entity* visual, const SWalk& walk, DWORD flags);
  void Purge();
  void Link(CW3Entity* visual, _VElementChain* list);
  void Unlink(CW3Entity* visual);
  void SerializeList(CXxxMemStream& stream, _VElementChain& list, W3StringTable& strings, int which);
  void ReadStringTable(CXxxMemStream& stream, DWORD offset, DWORD length, W3StringTable& strings);
  // Deletes every visual entity of every list and the id map's entries.
  void ClearEntities();
  static void CopyInto(const std::string& text, std::string& sink);

  std::string m_DebugText;
  CDebugGfxElement m_DebugShapes{"W3EntityControl", nullptr, true};
  W3EntitySorter m_Sorter;
  std::vector<CMeasure*> m_Measures;
  bool m_bWalked = false;
  CW3Device* m_pDevice = nullptr;
};

extern W3EntityControl g_W3EntityControl;
