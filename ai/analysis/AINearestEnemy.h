// The nearest enemy fighter around a unit the computer player knows.
#pragma once

struct SAIEntity;
struct SEntity;

// What the search found: the entity (null for none) and the range query's
// distance to it (99999.0 for none).
struct SAINearestEnemy {
  SEntity* pEntity;
  float fDistance;
};

// The range within which the search looks.
inline constexpr float kAINearestEnemyRange = 16.0f;
inline constexpr float kAINoEnemyDistance = 99999.0f;

// The first entity within 16.0 of the record's entity, in the range
// query's order, that is not being removed, not of the passive neutral
// player (12) nor, with skipHostileNeutral, of the hostile neutral player
// (13), whose owner is the asking player's enemy and whose record in that
// player's array has a mover element of a mobile fighter.
SAINearestEnemy FindNearestEnemyFighter(const SAIEntity& record, bool skipHostileNeutral);
