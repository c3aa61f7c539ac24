// The synchronous simulation of one running game. Every peer runs the same
// server frames on the same commands and the same synchronised random
// numbers; all code reaches the one instance through g_pGameServer.
#pragma once

#include "core/thinkers/ThinkerControl.h"
#include "core/objects/XxxObjectIdTable.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class AttributeContainer;
class CMeasure;
class CommandContainer;
class CWeatherControl;
class CWeatherSettings;
class CXxxMemStream;
class EntityContainer;
class GameServerCrc;
class GameServerDebug;
class GSMapControl;
class GSMessageControl;
class GSPlayerControl;
class IPathFinder;
class PathFinderControl;
class ScenarioTriggers;
class ServerSide;
class CSuperWeaponControl;
class CGSCTF;
struct EntityId;
class GameServerComponent;

// What every frame step reports to an installed tracer: the step's name and
// a value (the component's position, the player slot, or the frame).
using PFN_GSFRAMETRACE = void (*)(const char* step, int value);
extern PFN_GSFRAMETRACE g_pfnGSFrameTrace;

// The frame step of the OnBuild controller's site waiter and of the Morph
// controller's queue, installed by their owners.
using PFN_GSFRAMESTEP = void (*)();
extern PFN_GSFRAMESTEP g_pfnSiteWaiterStep;
extern PFN_GSFRAMESTEP g_pfnMorphQueueStep;

class GameServer : public ThinkerControl {
 public:
  static constexpr LONG kGameTimePerFrame = 33;
  static constexpr const char* kEntryName = "GameServer.bin";

  // Construction allocates from the server memory control; a failed
  // allocation throws CXxxException 0x80048008 after tearing down what was
  // made.
  GameServer(const char* serverName, ThinkerControl* parent, BYTE mode, CMeasure* parentMeasure);
  ~GameServer() override;

  void Serialize(CXxxMemStream& stream) override;
  void Think() override;
  // The start data is the game's scenario (or none): a new game's players
  // take their scenario set-up, and the entity table is built with the
  // scenario's placed entities (m_dwStartResult keeps the code of damaged
  // set-up or placed-entity bytes; the start goes on with what was read).
  void PostInit(void* startData);
  void SetFrameRate(DWORD framesPerSecond);
  void StartIngameAnimation(bool worldKeepsRunning);
  void EndIngameAnimation();
  void PostMessage(BYTE kind, const EntityId* entity, const EntityId* other, LONG value1, LONG value2, void* object);
  void PostEntityMessage(BYTE kind, const EntityId* entity, LONG value, void* object);
  void DumpState();

  CommandContainer* GetCommandContainer() const { return m_pCommandContainer; }
  GameServerComponent* GetRunningComponent() const { return m_pRunningComponent; }
  static constexpr int kComponentCount = 11;
  // The components in creation order.
  GameServerComponent* GetComponent(int i) const { return i >= 0 && i < m_iComponentCount ? m_apComponents[i] : nullptr; }
  int GetComponentCount() const { return m_iComponentCount; }

  // Components and auxiliary objects.
  ScenarioTriggers* m_pScenarioTriggers = nullptr;
  EntityContainer* m_pEntityContainer = nullptr;
  AttributeContainer* m_pAttributeContainer = nullptr;
  AttributeContainer* m_pIngameAttributeContainer = nullptr;
  CommandContainer* m_pCommandContainer = nullptr;
  GameServerCrc* m_pGameServerCrc = nullptr;
  GameServerDebug* m_pGameServerDebug = nullptr;
  GSMapControl* m_pMapControl = nullptr;
  GSPlayerControl* m_pPlayerControl = nullptr;
  ServerSide* m_pServerSide = nullptr;
  GSMessageControl* m_pMessageControl = nullptr;
  IPathFinder* m_pPathFinder = nullptr;
  CWeatherControl* m_pWeatherControl = nullptr;
  CWeatherSettings* m_pWeatherSettings = nullptr;
  CXxxObjectIdTable* m_pObjectIdTable = nullptr;
  PathFinderControl* m_pPathFinderControl = nullptr;
  CSuperWeaponControl* m_pSuperWeaponControl = nullptr;
  CGSCTF* m_pCaptureTheFlag = nullptr;
  CMeasure* m_pOwnMeasure = nullptr;

  // Frame and time state.
  LONG m_iServerFrame = 1;
  LONG m_iGameTime = 0;
  // The raised skeletons of the game so far: their spell alternates between
  // its two types by this count.
  DWORD m_dwRaiseCounter = 0;
  // The morph-swap switch (not 0: on): a type morph research then swaps the
  // exchanged-entity references of its two types. Nothing in the game
  // turns it on.
  DWORD m_dwMorphSwap = 0;
  LONG m_iFrameCount = 0;
  LONG m_iTotalGameTime = 0;
  LONG m_iTotalFrames = 1;
  float m_fFrameLimit = 0.0f;
  float m_fTimeScale = 1.0f;
  DWORD m_iFramesPerSecond = 30;
  DWORD m_iFrameMs = 33;
  ULONGLONG m_i64FrameLength = 33333;
  ULONGLONG m_i64LastFrameTime = 0;
  DWORD m_dwStartTick = 0;

  BYTE m_bInFrame = 0;
  BYTE m_bCrashHandled = 0;
  BYTE m_bIngameAnimation = 0;
  // The length of the in-game animations started (milliseconds): the
  // interface adds each one's length, the trigger component sets it back to
  // 0 when they are over.
  DWORD m_dwAnimationLength = 0;
  LONG m_iSavedGameTime = 0;
  LONG m_iSavedServerFrame = 0;
  BYTE m_byGameMode = 0;
  BYTE m_byMode = 0;
  void* m_pStartData = nullptr;
  DWORD m_dwStartResult = 0;

 private:
  void CreateComponents();
  void ReleaseComponents();
  void RunComponents();
  void ThinkAIPlayers();

  GameServerComponent* m_pRunningComponent = nullptr;
  GameServerComponent* m_apComponents[kComponentCount] = {};
  int m_iComponentCount = 0;
};

extern GameServer* g_pGameServer;
extern int g_iGSDestructStep;
// The measure nodes of the server's frame sections.
extern CMeasure* g_pGSMeasure;
extern CMeasure* g_pGSPathFinderMeasure;
extern CMeasure* g_pGSPhysicsMeasure;
extern CMeasure* g_pGSGlobalMeasure;
extern CMeasure* g_pGSMeasureMeasure;
extern CMeasure* g_pGSOtherMeasure;

// The text of the banner row: 85 asterisks.
inline constexpr int kGSCrashBannerWidth = 85;
