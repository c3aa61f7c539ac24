// The cast of a computer player's part pointer to the part's class: the
// answer of dynamic_cast, with the common case (the object is of the class
// itself, or of one of the listed classes derived from it) settled by
// comparing its type record's address instead of a walk of the class
// hierarchy. The element set-up asks for the player's parts once or more
// for every element it makes.
#pragma once

#include <typeinfo>

// T is the class asked for; Exact are classes derived from T whose objects
// the pointer usually holds (none: T itself).
template <typename T, typename... Exact, typename P>
T* AIPartCast(P* object) {
  if (object == nullptr) return nullptr;
  // The type records of one program are one object each: their addresses
  // settle it without comparing names (any other case is dynamic_cast's).
  const std::type_info* type = &typeid(*object);
  if (type == &typeid(T) || ((type == &typeid(Exact)) || ...)) return static_cast<T*>(object);
  return dynamic_cast<T*>(object);
}
