// The capture-the-flag rule: the players form two forces, every pole entity
// on the map is a flag home of one force, and the rule puts a flag on each
// pole when play starts. A unit of the other force takes a flag by touching
// it and scores by carrying it within reach of one of its own force's flags
// that stands at home; the first force to reach the winning score, or the
// one ahead when the game time runs out, wins.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CXxxMemStream;
struct SEntity;
struct SEntityType;

// Unique ids of the rule's four entity types.
inline constexpr DWORD kCTFFlagTypeId = 260800660;
inline constexpr DWORD kCTFPoleTypeId = 260800659;
inline constexpr DWORD kCTFCarrierTriggerTypeId = 260800677;
inline constexpr DWORD kCTFHostTriggerTypeId = 260800679;
// The create kind of the flag entities.
inline constexpr BYTE kCTFFlagCreateKind = 5;
// The UI texts of the two forces in the objective text.
inline constexpr int kCTFForceText0 = 270;
inline constexpr int kCTFForceText1 = 271;
// Player slots the rule counts (0 to 11) and the two special slots.
inline constexpr int kCTFSlotCount = 12;
// Saved sizes (see docs/formats-saves.md).
inline constexpr std::size_t kCTFSettingsSize = 76;

// An entity type as the rule keeps it: its index in the type table (to
// create entities) and its key, the type's unique id (compared with an
// entity's type and used as the entity-trigger definition).
struct SCTFType {
  LONG iIndex = 0;
  DWORD dwKey = 0;
};

// The rule's settings; cleared switches the rule off.
struct CTFSettings {
  SCTFType Flag;
  SCTFType Pole;
  SCTFType CarrierTrigger;
  SCTFType HostTrigger;
  LONG iCaptureScore = 0;
  LONG iRecaptureScore = 0;
  LONG iHomeRunScore = 0;
  LONG iWinScore = 0;
  // Seconds of game time before play starts.
  LONG iPrepareTime = 0;
  // Seconds: PrepareTime plus the game time.
  LONG iEndTime = 0;
  // Seconds a dropped flag may lie before it goes back to a pole.
  LONG iMaxIdleDrop = 0;
  // Map cells.
  float fFlagTouchRadius = 0.0f;
  float fDropSearchSize = 0.0f;
  // Kept in the saved settings; nothing reads it.
  float fSpare = 0.0f;
  BYTE ucOn = 0;
};

// What the trigger action that starts the rule hands over, in its order.
struct SCTFStartParams {
  LONG iCaptureScore = 0;
  LONG iRecaptureScore = 0;
  LONG iHomeRunScore = 0;
  LONG iWinScore = 0;
  LONG iPrepareTime = 0;
  LONG iGameTime = 0;
  LONG iMaxIdleDrop = 0;
  DWORD dwFlagTouchRadius = 0;
  // The unique ids of the four types (the game's own unless a caller says).
  DWORD dwFlagTypeId = kCTFFlagTypeId;
  DWORD dwPoleTypeId = kCTFPoleTypeId;
  DWORD dwCarrierTriggerTypeId = kCTFCarrierTriggerTypeId;
  DWORD dwHostTriggerTypeId = kCTFHostTriggerTypeId;
};

// What the rule asks of subsystems that give it their answers through
// hooks: the countdown display, the UI texts and a player's game result.
// Each has a stand-in (see the source).
using PFN_CTFSHOWCOUNTDOWN = void (*)(LONG seconds, const char* objective);
using PFN_CTFUITEXT = const char* (*)(int id);
// result 0: the player has won; 1: the player is out of the game.
using PFN_CTFSETPLAYERRESULT = void (*)(int slot, int result, int option1, int option2, int option3);
extern PFN_CTFSHOWCOUNTDOWN g_pfnCTFShowCountdown;
extern PFN_CTFUITEXT g_pfnCTFUIText;
extern PFN_CTFSETPLAYERRESULT g_pfnCTFSetPlayerResult;
// The stand-in of the player result: sets the slot's won or out flag of its
// player record unless one is set already.
void CTFSetPlayerRecordResult(int slot, int result, int option1, int option2, int option3);

// The side of a player slot: slots 0 and 2 form side 0, every other one
// side 1.
inline int CTFSideOfSlot(int slot) { return slot == 0 || slot == 2 ? 0 : 1; }

class CGSCTF {
 public:
  struct CFlag {
    // The pole it stands on (position in the force's pole list; -1 while
    // carried or on the ground).
    LONG iPole = -1;
    EntityId Entity;
    EntityId Carrier;
    EntityId Spare;
    BYTE ucCarried = 0;
    DWORD dwDropTime = 0;
  };
  struct CPole {
    // The flag standing on it (position in the force's flag list; -1: free).
    LONG iFlag = -1;
    EntityId Entity;
  };
  struct CForce {
    LONG iIndex = 0;
    DWORD dwPlayerCount = 0;
    DWORD adwPlayers[kCTFSlotCount] = {};
    LONG iScore = 0;
    std::vector<CFlag> Flags;
    std::vector<CPole> Poles;
  };

  CGSCTF() { Reset(); }
  CGSCTF(const CGSCTF&) = delete;
  CGSCTF& operator=(const CGSCTF&) = delete;

  // No forces, not running, and the settings cleared (the rule is off).
  void Reset();
  // Every force goes; the settings stay.
  void Release();
  // The trigger action: fills the settings and switches the rule on.
  void SwitchOn(const SCTFStartParams& params);
  bool IsOn() const { return m_Settings.ucOn != 0; }
  // The frame step while the rule is on.
  void Think();
  // A host entity's garrison changed (the host's occupant trigger calls it
  // while the rule is on): the host carries the host trigger while one of
  // its garrisoned entities carries a flag.
  void UpdateHostTrigger(SEntity* host);

  // The settings, the forces with their flags and poles. Reading checks
  // the whole record first and changes nothing on a bad one: 0x80048005
  // when cut, 0x80048811 for values the rule cannot hold.
  void Serialize(CXxxMemStream& stream);

  const CTFSettings& GetSettings() const { return m_Settings; }
  CTFSettings& Settings() { return m_Settings; }
  int GetForceCount() const { return static_cast<int>(m_Forces.size()); }
  CForce* GetForce(int index) { return index >= 0 && index < GetForceCount() ? m_Forces[index].get() : nullptr; }
  bool IsRunning() const { return m_ucRunning != 0; }
  // The force of a player slot's side (0 for a side without players and
  // for slots past the sides); -1 without forces.
  int ForceOfSlot(int slot) const;
  // What the countdown display showed last.
  LONG GetShownSeconds() const { return m_iShownSeconds; }
  const std::string& GetShownObjective() const { return m_strShownObjective; }

  // The steps of Think, open to the tests.
  void StartRound();
  void FlagStep(CForce& force, CFlag& flag);
  SEntity* FindToucher(const CForce& force, const CFlag& flag);
  void PickUpFlag(CForce& force, CFlag& flag, SEntity* entity);
  void ReturnFlag(CForce& force, CFlag& flag, bool award);
  void DropFlag(CForce& force, CFlag& flag);
  bool CheckHomeRun(CForce& force, CFlag& flag);
  void FollowCarrier(CFlag& flag);
  void CheckWin();
  void SetForceResult(const CForce& force, int result);

 private:
  void Show(LONG seconds, const char* objective);
  const SEntityType* TriggerType(const SCTFType& type) const;
  void LoseCarrier(CFlag& flag);
  LONG Elapsed() const;

  CTFSettings m_Settings;
  BYTE m_ucRunning = 0;
  BYTE m_abSideToForce[kCTFSlotCount] = {};
  std::vector<std::unique_ptr<CForce>> m_Forces;
  LONG m_iShownSeconds = 0;
  std::string m_strShownObjective;
};

// The quest the rule puts into the quest list when it starts.
inline constexpr const char* kCTFQuestId = "(CTF_Rule)";
// Starts the game server's rule: when every one of the four types exists,
// the rule takes the settings and is switched on, and the quest
// "(CTF_Rule)" is made with its objectives "(CTF_Obj1)" and "(CTF_Obj2)"
// (texts of the localised keys) and then given status 1. A missing type is
// named on the console and nothing changes (false); so without a server.
bool StartCaptureTheFlagRule(const SCTFStartParams& params);
// The scenario action's start, with its eight values in its order and the
// game's own four types.
void StartCaptureTheFlagRule(LONG captureScore, LONG recaptureScore, LONG homeRunScore, LONG winScore,
                             LONG prepareTime, LONG gameTime, LONG maxIdleDrop, LONG flagTouchRadius);
