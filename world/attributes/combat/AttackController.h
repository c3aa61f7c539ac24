// The Attack controller: every armed entity's attack part (its weapons, its
// attack target, its experience and levels), the targeting control on which
// the entities' targeting thinkers sleep, the register of weapons whose
// shell asks for it, and the operations the rest of the game asks about an
// entity's weapons, its attack and its level.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/math/WorldIds.h"

class CAttackDebugNode;
class CAttackPart;
class CAttackPath;
class CAttributeTarget;
class CWorldStream;
class CMeasure;
class CWeapon;
class TargetingControl;
class _TgActElement;
struct SAttackBlockOrder;
struct SEntity;
struct SEntityType;
struct WeaponShell;

// The attack part's action states.
enum : BYTE {
  eThinkMoving = 0,
  eThinkRotating = 1,
  eThinkPrepareWeapon = 2,
  eThinkShoting = 3,
  eThinkAttackOver = 4,
};

// Weapon flags the attack code reads.
inline constexpr DWORD kAttackWeaponGround = 0x1;
inline constexpr DWORD kAttackWeaponAir = 0x2;
inline constexpr DWORD kAttackWeaponFriendly = 0x4;
inline constexpr DWORD kAttackWeaponFlag10 = 0x400;
inline constexpr DWORD kAttackWeaponSwitchable = 0x10000;
inline constexpr DWORD kAttackWeaponSwitchedOn = 0x20000;
inline constexpr DWORD kAttackWeaponUnstoppable = 0x8000000;
inline constexpr DWORD kAttackWeaponNearApproach = 0x80000000u;
// Weapon shell flags.
inline constexpr DWORD kAttackShellMapTarget = 0x40;
inline constexpr DWORD kAttackShellNoBuildings = 0x100000;
// Flags StartAttack adds: the weapon was chosen by the controller.
inline constexpr DWORD kAttackChosenWeapon = 0x2;
// Index that stands for "no weapon".
inline constexpr BYTE kAttackNoWeapon = 254;
// Frames an entity stays in combat after its latest shot.
inline constexpr DWORD kAttackCombatFrames = 60;
// Waiter values of the attack part: stopped, target killed.
inline constexpr DWORD kAttackStopped = 8;
inline constexpr DWORD kAttackTargetKilled = 9;
// The type id whose shot goes on without a target.
inline constexpr WORD kAttackKeepShotTypeId = 65;
// Owner slot of the world's own entities.
inline constexpr BYTE kAttackNatureSlot = 12;
// Largest experience step handed to the level rule at once.
inline constexpr float kAttackExperienceStep = 50.0f;

class CAAttack : public AttributeControl {
 public:
  // The measure group, the targeting control and an empty register.
  explicit CAAttack(AttributeContainer* container);
  // The parts go first (with their weapons and targeting thinkers), then
  // the targeting control and the measures; the global goes with the
  // controller, so that weapons outliving it do not reach a freed one.
  ~CAAttack() override;
  // The targeting control's round, then every awake attack part.
  void Think() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // An attack part for types with an attack shell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  // The block; read back, the parts and the targeting thinkers are put
  // back in the order they stepped in when it was written.
  void SerializeBlock(CWorldStream& stream, bool allEntities) override;
  // The places of the block being written or the ranks of the block being
  // read; null outside the block.
  SAttackBlockOrder* GetBlockOrder() const { return m_pBlockOrder; }
  // The block's tail: the marked weapon shell ids (see MarkShell).
  void SerializeBlockTail(CWorldStream& stream) override;
  // The heal counts of the entities that have one (tag, count, id and
  // count each), only when there is one.
  void SerializeHealCounts(CWorldStream& stream);
  static CAttackPart* GetAttackPart(const SEntity* entity);
  // "\n Attack" and the part's dump; nothing without a part.
  void DumpAttack(const SEntity* entity, std::string& text) const;

  TargetingControl* GetTargetingControl() const { return m_pTargeting; }
  // The attack debug node (made only while the debug centre exists).
  CAttackDebugNode* GetDebugNode() const { return m_pDebugNode; }
  CMeasure* GetStateMeasure(int index) const { return m_apStateMeasures[index]; }
  // The next attack order number.
  DWORD NextOrderNumber() { return ++m_dwOrderCounter; }
  DWORD GetOrderCounter() const { return m_dwOrderCounter; }

  // An entity's command queue ran empty (counted).
  void OnCommandsEmpty(SEntity*) { ++m_dwCommandsEmptyReports; }
  DWORD m_dwCommandsEmptyReports = 0;

  // The grips in progress: raised by a grasp, lowered when its grip ends
  // (not saved: a grip loaded from a saved game leaves it alone).
  LONG m_iGraspCount = 0;

  // ---- The weapon register: weapons of one shell stand together, the
  // newest second in its run.
  void RegisterWeapon(CWeapon* weapon);
  void UnregisterWeapon(CWeapon* weapon);
  bool IsWeaponRegistered(const CWeapon* weapon) const;
  CWeapon* BeginRegisteredWeapons();
  CWeapon* NextRegisteredWeapon();
  const std::vector<CWeapon*>& GetRegister() const { return m_apWeapons; }

  // ---- The hits-most mark: a weapon shell marked in this game. Every
  // weapon of a marked shell tests its hits as a marked weapon does. The
  // set is game state: empty at the start, saved with the block.
  void MarkShell(DWORD shellId) { m_MarkedShells.insert(shellId); }
  bool IsShellMarked(DWORD shellId) const { return m_MarkedShells.count(shellId) != 0; }
  const std::set<DWORD>& GetMarkedShells() const { return m_MarkedShells; }

  // ---- The weapon stepping now, the torn-down flag (a shot removed the
  // holder's attack data), the state value and the automatic-attack flag
  // under which a weapon evaluates its hit chain.
  CWeapon* GetCurrentWeapon() const { return m_pCurrentWeapon; }
  void SetCurrentWeapon(CWeapon* weapon) { m_pCurrentWeapon = weapon; }
  CWeapon* m_pCurrentWeapon = nullptr;
  bool m_bAbort = false;
  DWORD m_dwState = 0;
  bool m_bAutomaticAttack = false;
  // Set while a targeting thinker searches for one weapon's target.
  bool m_bSearching = false;
  // Per player: automatic targeting leaves non-combatants alone.
  BYTE m_abIgnoreNonCombatants[16] = {};
  // Saved behind the heal counts when one is set (a block tail without them
  // loads with none set; a flag other than 0 or 1 is refused).
  void SerializeIgnoreFlags(CWorldStream& stream);
  bool IgnoresNonCombatants(BYTE player) const { return player < 16 && m_abIgnoreNonCombatants[player] != 0; }

  // ---- Orders.
  bool StartAttack(SEntity* entity, const Complexid& target, CWeapon* weapon, BYTE mode, DWORD flags,
                   const DWORD* value, CAttackPath* path);
  static bool CanAttackTarget(const SEntity* entity, const Complexid& target, CWeapon* weapon);
  SEntity* FindTargetNearEnemyCentre(SEntity* entity, float radius, CWeapon* weapon);
  // Marks the weapon's shell (MarkShell), then the enemy whose hit would
  // reach the most entities; the count of that hit goes to count.
  SEntity* FindTargetHittingMost(SEntity* entity, CWeapon* weapon, LONG* count);
  // Runs the hit effect of the attacker on the victim (an ordinary hit) with
  // the parameter and the relation of the attacker's owner (else the
  // source's) towards the victim's owner, the source and the attacker as
  // the run's two extra entities; a push (two floats, may be null)
  // is added to the victim's two motion words. A hit that did something
  // stamps the victim's last-hit time: the source's BoreTime when a source
  // (a projectile) is given, else the game time. Answers the damage done
  // (the run's first total). Nothing without a victim or an effect.
  float ApplyWeaponHit(SEntity* attacker, SEntity* source, SEntity* victim, _TgActElement* effect, const float* push,
                       BYTE parameter);

  // ---- Weapons.
  static CWeapon* AddWeapon(SEntity* entity, WeaponShell* shell);
  static void RemoveWeaponsOfShell(SEntity* entity, const WeaponShell* shell);
  static CWeapon* GetWeapon(const SEntity* entity, BYTE index);
  static CWeapon* GetPrimaryWeapon(const SEntity* holder);
  static BYTE GetWeaponCount(const SEntity* entity);
  static CWeapon* FindWeapon(const SEntity* entity, DWORD shellId);
  static CWeapon* GetCurrentWeapon(const SEntity* entity);
  static CWeapon* GetReadiedWeapon(const SEntity* entity);
  static WeaponShell* GetReadiedWeaponShell(const SEntity* entity);
  static LONG GetCurrentWeaponShellId(const SEntity* entity);
  static LONG GetCurrentWeaponIndex(const SEntity* entity);
  static LONG GetWeaponTypeId(const SEntity* entity, BYTE index);
  static float GetWeaponRange(const SEntity* entity, BYTE index);
  static float GetWeaponMinRange(const SEntity* entity, BYTE index);
  static bool UsesFarAttack(const SEntity* entity, const Complexid& target, const CWeapon* weapon);
  static bool CanWeaponFire(const SEntity* entity, BYTE index);
  static bool SelectWeapon(SEntity* entity, DWORD shellId, DWORD parameter);
  static bool SetWeaponSwitch(SEntity* entity, DWORD shellId, BYTE on);
  // A new entity's weapons take its owner's switches of its type
  // (SPlayerRecord::aadwWeaponSwitches): a weapon switched off is blocked,
  // an automatic casting switched away from the shell's setting follows the
  // switch.
  static void TakeOwnerWeaponSwitches(const SEntity* entity, CAttackPart& part);
  static void RefreshWeaponFlags(SEntity* entity);
  static void GetWeaponKinds(const SEntity* entity, BYTE* ground, BYTE* air);
  static bool HasAirWeapon(const SEntity* entity);
  static CWeapon* GetWeaponForKind(const SEntity* entity, BYTE layer);
  static CWeapon* GetWeaponForTarget(const SEntity* entity, const SEntity* target);
  static bool CanShoot(const SEntity* entity);
  static bool HasUsableWeapon(const SEntity* entity);
  static bool IsCurrentWeaponMelee(const SEntity* entity);
  static bool IsReadiedWeaponFlag10(const SEntity* entity);
  static float GetReadiedWeaponProgress(const SEntity* entity);
  static DWORD GetFramesSinceCurrentWeaponTime(const SEntity* entity);
  static void ResetWeaponTimers(SEntity* entity);

  // ---- The attack and its target.
  static bool GetTarget(const SEntity* entity, Complexid* out);
  static bool GetTargetIfCurrentWeapon(const SEntity* entity, BYTE index, Complexid* out);
  static SEntity* GetTargetEntity(const SEntity* entity);
  static bool HasTarget(const SEntity* entity);
  static bool IsOrderedAttack(const SEntity* entity);
  static bool IsAutomaticAttack(const SEntity* holder);
  static bool IsAttackingForeignEntity(const SEntity* entity);
  static bool IsAttackingEnemy(const SEntity* entity);
  static SEntity* GetFirstWeaponListEntity(const SEntity* entity);
  static bool IsInCombat(const SEntity* entity);
  // The entity can attack now: it is built, accepts orders, and has a
  // usable weapon or hosts an occupant that may shoot and has one.
  static bool CanAttackNow(const SEntity* entity);
  // The weapon (null: the entity's own choice) may act on the target, and
  // the entity can attack now.
  static bool CanTarget(const SEntity* entity, const Complexid& target, CWeapon* weapon);
  // The ground distance from the entity's position to the target's (0 for
  // the entity itself, and for a target or entity without a position).
  static float GetDistanceToTarget(const SEntity* entity, const Complexid& target);
  // The weapons its type's attack shell lists (-1 without one); the count
  // of its weapon list (0 without attack data).
  static LONG GetShellWeaponCount(const SEntity* entity);
  static LONG GetWeaponSlotCount(const SEntity* entity);
  static bool IsFighting(const SEntity* entity);
  static DWORD GetMaxWeaponValue(const SEntity* entity);
  static bool IsShowingAttack(const SEntity* entity);
  static BYTE StopAttack(SEntity* entity);
  static BYTE StopAndClearAttack(SEntity* entity);
  static void StopAndLock(SEntity* entity);
  static void Unlock(SEntity* entity);
  static void StopAndResetWeapons(SEntity* entity);
  static DWORD GetAttackCounter(const SEntity* entity);
  static DWORD GetAttackAnimation(const SEntity* entity);
  static void ClearAttackPath(SEntity* entity);
  static DWORD WakeTargeting(SEntity* entity);
  static DWORD SleepTargeting(SEntity* entity);
  static void SetFireSetting(SEntity* entity, BYTE setting);
  static BYTE GetFireSetting(const SEntity* entity);
  static bool GetFlagBit3(const SEntity* entity);
  static bool IsInActionState0(const SEntity* entity);
  static bool IsAsleep(const SEntity* entity);
  static SEntity* GetAttacker(const SEntity* entity);
  static DWORD GetStateValue(const SEntity* entity);
  static LONG GetKillCount(const SEntity* entity);
  static void AddKill(SEntity* entity);

  // ---- Experience and levels.
  // A negative amount counts as 0. With levels, the amount goes to the Die
  // controller's experience step in steps of at most 50; without, it is
  // stored as the part's experience.
  static void AddExperience(SEntity* entity, float amount);
  static void GrantStartLevels(SEntity* entity);
  static LONG GetLevel(const SEntity* entity);
  static float GetExperience(const SEntity* entity);
  static float GetLevelThreshold(const SEntityType* type, LONG index);
  static float GetThresholdAtLevel(const SEntity* entity);
  static float GetThresholdBelowLevel(const SEntity* entity);
  static bool TypeHasLevels(const SEntityType* type);
  static bool EntityHasLevels(const SEntity* entity);
  static WeaponShell* GetShellWeapon(const SEntityType* type, BYTE index);
  static LONG GetShellWeaponId(const SEntityType* type, LONG index);
  static LONG GetAttackGroundWeaponId(const SEntity* entity);
  static DWORD GetShellHudWord(const SEntity* entity);
  // The levels a new entity of the shell gets at once.
  static LONG GetStartLevelCount(const SEntityType* type);

  // Stops every attack of an entity of a or b on an entity of the other.
  void OnRelationChanged(BYTE a, BYTE b);

 private:
  std::vector<CWeapon*> m_apWeapons;
  std::size_t m_uRegisterCursor = 0;
  std::set<DWORD> m_MarkedShells;
  CMeasure* m_pStateMeasureGroup = nullptr;
  CMeasure* m_apStateMeasures[3] = {};
  DWORD m_dwOrderCounter = 0;
  TargetingControl* m_pTargeting = nullptr;
  CAttackDebugNode* m_pDebugNode = nullptr;
  SAttackBlockOrder* m_pBlockOrder = nullptr;
};
extern CAAttack* g_pCAAttack;
// The attack-state measure group of the current Attack controller.
extern CMeasure* g_pAttackMeasureGroup;

// Clears the target and gives it the entity.
void ComplexidInitFromEntity(Complexid& target, const SEntity* entity);
// The live entity a target object names; none otherwise.
SEntity* GetTargetEntityOf(const CAttributeTarget* target);
bool HasValidTargetRef(const CAttributeTarget* target);
