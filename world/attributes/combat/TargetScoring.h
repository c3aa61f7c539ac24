// Automatic target scoring: every candidate of an armed unit's search gets
// a class (how worth attacking it is for the weapon) and a score, and the
// best goes into a small record. The default mode takes the highest class
// and then the nearest; mode 3 draws a synchronised random score; mode 2
// may prefer the weakest candidate near the attacker. The walking search
// finds a target through the path finder's reachable area, and weapons in
// mode 2 finish off the weakest enemy beside them.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CWeapon;
class CWorldAttribute;
struct SActionChainResult;
struct SEntity;
struct SQueryMarkBuffer;

// The best candidate of a scan: the candidate, its score, the distance the
// caller gave for it and its class (20 bytes).
struct SAutoTargetRecord {
  EntityId candidate;
  float fScore = 0.0f;
  float fDistance = 0.0f;
  LONG lClass = 0;
};
static_assert(sizeof(SAutoTargetRecord) == 20);

// The two records that modes 2 and 3 fill across the candidates of one
// scan, and the word after them.
extern SAutoTargetRecord g_AutoTargetPrimary;
extern SAutoTargetRecord g_AutoTargetSecondary;
extern DWORD g_dwAutoTargetWord;
// Calls of the walking search since the start of the program.
extern DWORD g_dwFindAutoTargetCalls;

// The auto-target modes of a weapon.
inline constexpr BYTE kAutoTargetKeep = 1;
inline constexpr BYTE kAutoTargetWeakest = 2;
inline constexpr BYTE kAutoTargetRandom = 3;
// The walking search's reach and the step from which a top-class preferred
// target ends it.
inline constexpr float kAutoTargetSearchDistance = 30.0f;
inline constexpr float kAutoTargetStopStep = 4.0f;

// 4 for a harvester when the weapon ranks harvesters first; 0 for an
// unarmed candidate or an armed one that stands still with a friendly
// weapon; 3 with a primary weapon, else 2. The mode is not used.
LONG TargetClass(const SEntity* attacker, const SEntity* candidate, BYTE mode, const CWeapon* weapon);
LONG TopTargetClass(const SEntity* attacker, const CWeapon* weapon);
// No Attack data, or no Move data and a friendly primary weapon.
bool IsNonCombatant(const SEntity* entity);
// Clears both global records and the word after them.
void ResetAutoTargetRecords();

// The scoring of one candidate in the weapon's mode (see the source).
bool EvaluateAutoTarget(SAutoTargetRecord* record, SEntity* attacker, SEntity* candidate, CWeapon* weapon,
                        float distance, DWORD word, const SActionChainResult* effect, DWORD flag, BYTE mode);
bool ScoreNearest(SAutoTargetRecord* record, SEntity* attacker, SEntity* candidate, CWeapon* weapon, float distance);
bool ScoreRandom(SAutoTargetRecord* record, SEntity* attacker, SEntity* candidate, CWeapon* weapon, float distance);
bool ScoreWeakest(SAutoTargetRecord* record, SEntity* attacker, SEntity* candidate, CWeapon* weapon, float distance,
                  const SActionChainResult* effect);

// The best entity of a walking search.
struct SAutoTargetSearchBest {
  float fEffect = 0.0f;
  float fDistance = 0.0f;
  SEntity* pEntity = nullptr;
  LONG lStep = 0;
  LONG lClass = -1;
};

// The context of one walking search.
struct SAutoTargetSearch {
  CWeapon* pWeapon = nullptr;
  SEntity* pAttacker = nullptr;
  DWORD dwOrderKind = 0;
  BYTE ucMode = 0;
  SQueryMarkBuffer* pMarks = nullptr;
  SAutoTargetRecord* pRecord = nullptr;
  SAutoTargetSearchBest best;
  SEntity* pPreferred = nullptr;
  void* pSearchArea = nullptr;
};

// What the walking search tells the routine of each entity it meets: the
// step it has reached, and the stop.
class IAutoTargetQuery {
 public:
  virtual ~IAutoTargetQuery() = default;
  virtual float GetStep() const = 0;
  virtual void Stop() = 0;
  virtual bool IsStopped() const = 0;
};

// The routine of each entity the walking search meets (see the source).
void VisitAutoTargetCandidate(SAutoTargetSearch& search, IAutoTargetQuery& query, SEntity* entity);
// The routine for every entity of a world cell but the attacker, until the
// query stops (nothing outside the world).
void VisitAutoTargetCell(SAutoTargetSearch& search, IAutoTargetQuery& query, CWorldAttribute* world, LONG x, LONG y);
// Takes the entity into the search's best when its class is higher, or when
// it is of the best's class and nearer by footprint distance.
void UpdateSearchBest(SAutoTargetSearch& search, SEntity* entity, float effect, float step);
// Runs the path finder's reachable-area query from the search's attacker
// on the world (30 cells at most), visiting every entity it meets.
void RunAutoTargetPathQuery(SAutoTargetSearch& search, CWorldAttribute* world);
// The walking search for the attacker's weapon: the current target when it
// still is the best choice, the weakest neighbour in mode 2, else the best
// entity that the path finder's reachable area meets within 30.
void FindAutoTarget(SEntity* attacker, SEntity* current, Complexid* out, SAutoTargetSearch& search);
// The enemy beside the attacker (footprint distance at most 1) that is
// closest to death, when it beats the current target; the current target
// otherwise.
SEntity* WeakestNeighbour(SEntity* current, SEntity* attacker, SAutoTargetSearch& search);
// 200 less the share of hit points left after the damage on its way, in
// percent; 0 when the damage on its way kills.
float DamageScore(const SEntity* entity);
