// Which entities the entity table's save carries.
#pragma once

struct SEntity;

// The unique id of the entity type that is always saved.
inline constexpr unsigned kAlwaysSavedTypeUniqueId = 11111;

// An entity is saved when its type is the always-saved one, or when it has
// no World data and either stands on a valid map, is of class 4 with
// WorldMove data, or has OnTrigger data without WorldMove data; in that case
// only when it has no OnShelter data and neither bit 7 nor bit 14 of
// dwFlags2.
bool IsSavedEntity(const SEntity* entity);
