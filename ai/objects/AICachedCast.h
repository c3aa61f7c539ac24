// The answer of dynamic_cast<T*>, kept per object class: the answer of a
// cast depends only on the object's most-derived class and on which of its
// subobjects the pointer designates (its offset from the whole object), so
// the first cast of each such pair walks the class hierarchy and later ones
// find the distance from the whole object to the answer (or that there is
// none) in a small table. The think-node and element walks cast every node
// of their lists at every pass, and the hierarchy walk compares class names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace ai_cached_cast {

struct SEntry {
  const std::type_info* pType = nullptr;
  std::ptrdiff_t iFrom = 0;  // the pointer's offset in the whole object
  std::ptrdiff_t iTo = 0;    // the answer's offset in the whole object
  bool bFound = false;
};

// A list walk meets some dozens of classes: the table is large enough that
// two of them seldom share an entry (which would make both walk again).
inline constexpr int kEntryBits = 8;
inline constexpr std::size_t kEntries = std::size_t{1} << kEntryBits;

inline std::size_t SlotOf(const std::type_info* type, std::ptrdiff_t from) {
  const std::uint64_t bits =
      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type)) + static_cast<std::uint64_t>(from);
  return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kEntryBits));
}

}  // namespace ai_cached_cast

template <typename T, typename P>
T* AICachedCast(P* object) {
  static_assert(std::is_polymorphic_v<P>, "the cast reads the object's class");
  if (object == nullptr) return nullptr;
  using Byte = std::conditional_t<std::is_const_v<P>, const char, char>;
  Byte* whole = static_cast<Byte*>(dynamic_cast<std::conditional_t<std::is_const_v<P>, const void*, void*>>(object));
  const std::type_info* type = &typeid(*object);
  const std::ptrdiff_t from = reinterpret_cast<Byte*>(object) - whole;
  // One table for each pair of classes (T, P), one per thread.
  thread_local ai_cached_cast::SEntry t_aTable[ai_cached_cast::kEntries];
  ai_cached_cast::SEntry& entry = t_aTable[ai_cached_cast::SlotOf(type, from)];
  if (entry.pType == type && entry.iFrom == from)
    return entry.bFound ? reinterpret_cast<T*>(whole + entry.iTo) : nullptr;
  T* answer = dynamic_cast<T*>(object);
  entry.pType = type;
  entry.iFrom = from;
  entry.bFound = answer != nullptr;
  entry.iTo = answer != nullptr ? reinterpret_cast<Byte*>(const_cast<std::remove_const_t<T>*>(answer)) - whole : 0;
  return answer;
}
