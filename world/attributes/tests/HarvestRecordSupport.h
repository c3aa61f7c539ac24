// Reading the saved records of the resource and harvest parts in the tests.
#pragma once

#include <cstddef>

#include "core/XxxException.h"
#include "platform/win32/Win32Types.h"
#include "world/attributes/AttributeControl.h"
#include "world/math/WorldStream.h"

// The code with which reading the controller's record of the entity from the
// bytes ends (0 when it is read whole).
inline DWORD HarvestRecordReadCode(AttributeControl* control, SEntity* entity, const BYTE* data, std::size_t size) {
  CWorldStream in(0, data, size);
  try {
    control->SerializeEntityData(entity, in);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return 0;
}
