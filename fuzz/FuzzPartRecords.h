// The saved record of an attribute part read into a part without an entity,
// for the targets whose input's first byte chooses one of two part kinds:
// whatever the bytes, the read ends in the record or in a result code, and
// what was read saves again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errors/XxxException.h"
#include "world/math/WorldStream.h"

template <class Part, class Shell>
void FuzzReadPartRecord(CWorldStream& reader, const Shell* shell) {
  CWorldStream writer(1);
  Part part(nullptr, nullptr, shell);
  part.SerializePart(reader);
  part.SerializePart(writer);
}

// Even first byte: PartA with shellA, odd: PartB with shellB. False when the
// input is empty or the read fails.
template <class PartA, class PartB, class ShellA, class ShellB>
bool FuzzReadEitherPartRecord(const std::uint8_t* data, std::size_t size, const ShellA* shellA, const ShellB* shellB) {
  if (size == 0) return false;
  CWorldStream reader(0, data + 1, size - 1);
  try {
    if ((data[0] & 1) == 0) {
      FuzzReadPartRecord<PartA>(reader, shellA);
    } else {
      FuzzReadPartRecord<PartB>(reader, shellB);
    }
  } catch (CXxxCException&) {
    return false;
  }
  return true;
}
