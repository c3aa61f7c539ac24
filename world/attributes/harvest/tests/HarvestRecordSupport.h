// Reading the saved records of the resource and harvest parts in the tests.
#pragma once

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "platform/win32/Win32Types.h"
#include "world/attributes/control/AttributeControl.h"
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

// The entity's record saved again gives the bytes; read into the other
// entity, every cut of them fails with the stream's read code, and a thinker
// state above 3 with the bad-format code.
inline void ExpectHarvestRecordBytes(AttributeControl* control, SEntity* saved, SEntity* other,
                                     const std::vector<BYTE>& bytes) {
  CWorldStream out(1);
  control->SerializeEntityData(saved, out);
  EXPECT_EQ(out.GetBuffer(), bytes);
  for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_EQ(HarvestRecordReadCode(control, other, bytes.data(), cut), XXX_E_STREAMREAD) << cut;
  std::vector<BYTE> badState = bytes;
  badState[1] = 4;
  EXPECT_EQ(HarvestRecordReadCode(control, other, badState.data(), badState.size()), XXX_E_BADFORMAT);
}
