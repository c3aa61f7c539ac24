// Damage and healing: every hurt and every heal that action elements deal
// goes through DealDamage, which lets the source's damage modifiers and the
// victim's resistance change the amount, changes the hit points, kills the
// victim when nothing is left and feeds the amount back into the running
// action context. A victim hurt by an enemy reacts: it remembers the
// attacker so that its targeting fights back, or it runs away.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

struct SActionContext;
struct SEntity;

// The operations of a damage request.
inline constexpr BYTE kDamageHurt = 1;
inline constexpr BYTE kDamageHeal = 2;
// The damage kinds whose time the Die part remembers: the saved word and
// the time stamp (a death soon after it is of another kind).
inline constexpr DWORD kDamageKindSavedTime = 4;
inline constexpr DWORD kDamageKindStampTime = 5;
// The victim's dwFlagsExtra bit that keeps its hit points.
inline constexpr DWORD kDamageKeepsHp = 0x4000;
// The server message of a damage reaction.
inline constexpr BYTE kDamageReactionMessage = 9;
// The physics shell flag of entities that throw debris when hit.
inline constexpr DWORD kDamagePhysicsOnHit = 0x40;
// A victim fights back only against sources within this footprint distance.
inline constexpr float kDamageFightBackDistance = 20.0f;
// The move type of running away.
inline constexpr DWORD kDamageRunAwayMoveType = 15;

// The action that spells keep in an entity's OnWorld attribute to answer
// damage by an enemy (dealing damage back, acting around the victim).
class CDamageReactionAction {
 public:
  virtual ~CDamageReactionAction() = default;
  virtual void OnDamageReaction(SEntity* victim, SEntity* source, float amount) = 0;
};

// What the garrison hosts tell the targeting and the damage reaction: the
// occupants of a host in order and whether one may shoot from inside. Until
// the hosts answer, no entity has occupants and nobody shoots from inside.
struct SGarrisonShootAnswers {
  int (*pfnOccupantCount)(const SEntity* host) = nullptr;
  SEntity* (*pfnOccupant)(const SEntity* host, int index) = nullptr;
  bool (*pfnOccupantCanShoot)(const SEntity* host, const SEntity* occupant) = nullptr;
};
extern SGarrisonShootAnswers g_GarrisonShootAnswers;
int DamageOccupantCount(const SEntity* host);
SEntity* DamageOccupant(const SEntity* host, int index);
bool DamageOccupantCanShoot(const SEntity* host, const SEntity* occupant);
// The entity's host when it sits in one; true when it may shoot from there.
SEntity* GetGarrisonHostOf(const SEntity* entity);
bool CanShootFromHost(const SEntity* entity);

// amount = amount x factor - reduction with the entry (unused, reduction,
// factor); below 0 it is 0; a hit that is not fully resisted (factor above
// 0) does at least 0.5.
void ResistDamage(float* amount, const Vec3& resistance);

// The amount that took effect (see the source for the order of the steps);
// 0 when the victim is not live. With a context, an operation 1 by a source
// on an entity whose owner is not the source's enemy comes back negated.
// Without a context the request acts as an acting run does.
float DealDamage(SEntity* source, SEntity* victim, DWORD kind, float amount, BYTE operation, SActionContext* context,
                 BYTE keepAlive, BYTE force, BYTE react);

// The victim's reaction to damage by the source: remembers the hit, posts
// the reaction message, throws debris, runs the victim's damage-reaction
// action, and either fills the last-attacker record (fight back) or runs
// away. Nothing unless the amount is above 0.
void ReactToDamage(SEntity* victim, SEntity* source, float amount);
void TriggerDamageReaction(SEntity* victim, SEntity* source, float amount);
// Moves the victim to the place around it farthest from the source (move
// type 15).
void RunAwayFromAttacker(SEntity* victim, SEntity* source);
// The grid distance of the two entities' OnWorld footprints (not halved);
// the distance of entities of other worlds when either is not placed.
float EntityFootprintDistance(const SEntity* a, const SEntity* b);
// Half the grid footprint distance of the entity to the position's cell.
float EntityToMapPosShapeDistance(const SEntity* entity, const MapPos& pos);
