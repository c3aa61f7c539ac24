#include "core/containers/XxxDArrayBase.h"

#include <cstdint>
#include <cstring>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualStruct.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {
// Allocation line of the item storage.
constexpr int kItemsAllocLine = 311;
}  // namespace

XXX_IMPLEMENT_CLASS_TYPE(CXxxDArrayBase, &CXxxObject::s_ClassType);

CXxxDArrayBase::CXxxDArrayBase(DWORD elementSize, const char* arrayName)
    : CXxxObject(arrayName), items(nullptr), elementSize(elementSize == 0 ? 1 : elementSize), count(0),
      capacity(0), growStep(0) {}

CXxxDArrayBase::~CXxxDArrayBase() {
  if (items != nullptr) FreeItems(items);
  items = nullptr;
}

void CXxxDArrayBase::Save(CXxxMemStream* stream) const {
  if (items == nullptr || count <= 0) return;
  if (stream == nullptr) throw CXxxException(XXX_E_STREAMWRITE);
  stream->Write(items, static_cast<DWORD>(count) * elementSize);
}

void* CXxxDArrayBase::AllocItems(DWORD bytes) { return XxxStructAlloc(bytes, kItemsAllocLine); }

void CXxxDArrayBase::FreeItems(void* storage) { XxxStructFree(storage); }

int CXxxDArrayBase::ComputedGrowStep() const {
  int step = count / 8;
  if (step < 4) step = 4;
  if (step > 1024) step = 1024;
  if (static_cast<std::uint64_t>(step) * elementSize < 32) {
    step = XxxDoubleToIntDown(32.0 / static_cast<double>(elementSize));
  }
  return step;
}

void CXxxDArrayBase::SetCount(int newCount) {
  if (newCount < 0) newCount = 0;
  if (newCount > capacity) newCount = capacity;
  count = newCount;
}

void CXxxDArrayBase::SetCapacity(int newCapacity, int newGrowStep, void** oldStorage, int gapCount,
                                 int gapPosition, void** adjust) {
  if (newCapacity < 0 || gapCount < 0) throw CXxxException(XXX_E_FAIL);
  if (newGrowStep != -1) growStep = newGrowStep < 0 ? 0 : newGrowStep;
  if (newCapacity == 0) {
    if (oldStorage != nullptr) {
      *oldStorage = items;
    } else if (items != nullptr) {
      FreeItems(items);
    }
    items = nullptr;
    count = 0;
    capacity = 0;
    return;
  }
  if (items != nullptr && newCapacity <= capacity) {
    if (count > newCapacity) count = newCapacity;
    return;
  }
  if (gapCount > 0 && (gapPosition < 0 || gapPosition > count)) throw CXxxException(XXX_E_FAIL);
  const int step = growStep != 0 ? growStep : ComputedGrowStep();
  std::int64_t elements = newCapacity;
  if (items != nullptr) {
    const std::int64_t stepped = static_cast<std::int64_t>(capacity) + step;
    if (stepped > elements) elements = stepped;
  } else if (step > elements) {
    elements = step;
  }
  if (elements < static_cast<std::int64_t>(count) + gapCount) elements = static_cast<std::int64_t>(count) + gapCount;
  const std::uint64_t bytes = static_cast<std::uint64_t>(elements) * elementSize;
  if (elements > 0x7FFFFFFF || bytes > 0xFFFFFFFFu) throw CXxxException(XXX_E_OUTOFMEMORY);
  BYTE* storage = static_cast<BYTE*>(AllocItems(static_cast<DWORD>(bytes)));
  BYTE* old = items;
  if (old != nullptr && count > 0) {
    const std::size_t front = static_cast<std::size_t>(gapCount > 0 ? gapPosition : count) * elementSize;
    const std::size_t back = static_cast<std::size_t>(count) * elementSize - front;
    std::memcpy(storage, old, front);
    if (back > 0) std::memcpy(storage + front + static_cast<std::size_t>(gapCount) * elementSize, old + front, back);
  }
  if (adjust != nullptr && *adjust != nullptr && old != nullptr) {
    BYTE* pointer = static_cast<BYTE*>(*adjust);
    BYTE* oldEnd = old + static_cast<std::size_t>(capacity) * elementSize;
    if (pointer >= old && pointer <= oldEnd) {
      std::size_t offset = static_cast<std::size_t>(pointer - old);
      if (gapCount > 0 && offset >= static_cast<std::size_t>(gapPosition) * elementSize) {
        offset += static_cast<std::size_t>(gapCount) * elementSize;
      }
      *adjust = storage + offset;
    }
  }
  items = storage;
  capacity = static_cast<int>(elements);
  if (oldStorage != nullptr) {
    *oldStorage = old;
  } else if (old != nullptr) {
    FreeItems(old);
  }
}

void CXxxDArrayBase::MoveTo(CXxxDArrayBase& other) {
  if (&other == this) return;
  if (other.items != nullptr) other.FreeItems(other.items);
  other.items = items;
  other.elementSize = elementSize;
  other.count = count;
  other.capacity = capacity;
  other.growStep = growStep;
  items = nullptr;
  count = 0;
  capacity = 0;
}
