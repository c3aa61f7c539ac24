// The growable array of fixed-size elements that memory streams attach to and
// that saved data is gathered in.
#pragma once

#include "core/objects/XxxObject.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;

class CXxxDArrayBase : public CXxxObject {
  XXX_DECLARE_CLASS_TYPE()

 public:
  // An empty array without storage.
  explicit CXxxDArrayBase(DWORD elementSize = 1, const char* arrayName = nullptr);
  CXxxDArrayBase(const CXxxDArrayBase&) = delete;
  CXxxDArrayBase& operator=(const CXxxDArrayBase&) = delete;
  ~CXxxDArrayBase() override;

  // Writes count * element size bytes of the items (nothing without items).
  // Items without a stream to take them throw 0x80048004.
  void Save(CXxxMemStream* stream) const override;
  // Storage for the items, from the array's memory control.
  virtual void* AllocItems(DWORD bytes);
  virtual void FreeItems(void* storage);

  // growStep -1 keeps the stored step. Capacity 0 frees the storage; a
  // capacity not above the current one cuts count down to it; a larger one
  // moves the items into new storage of max(capacity, capacity now + step)
  // elements, leaving gapCount free elements at gapPosition. The old storage
  // goes to *oldStorage when given (the caller frees it with FreeItems), else
  // it is freed. *adjust, when it points at or behind element gapPosition of
  // the old storage, moves with the gap. A negative capacity, a gap outside
  // the items or a size that does not fit 32 bits throws 0x80048008 /
  // 0x80048001 and leaves the array as it was.
  void SetCapacity(int capacity, int growStep = -1, void** oldStorage = nullptr, int gapCount = 0,
                   int gapPosition = 0, void** adjust = nullptr);
  // Hands items, element size, count, capacity and grow step to other (whose
  // own storage is freed first) and leaves this array empty.
  void MoveTo(CXxxDArrayBase& other);
  // Frees the storage; count and capacity become 0.
  void RemoveAll() { SetCapacity(0); }
  // The step of growth when the grow step is 0: count / 8 within 4 to 1,024,
  // and at least 32 bytes' worth.
  int ComputedGrowStep() const;

  BYTE* GetItems() const { return items; }
  int GetCount() const { return count; }
  int GetCapacity() const { return capacity; }
  DWORD GetElementSize() const { return elementSize; }
  // Sets count (0 to capacity; other values are clamped).
  void SetCount(int newCount);

  BYTE* items;
  DWORD elementSize;
  int count;
  int capacity;
  int growStep;
};

// A byte buffer described by its size and data.
struct CXxxMemBlock {
  CXxxMemBlock() : size(0), data(nullptr) {}
  CXxxMemBlock(DWORD blockSize, void* blockData) : size(blockSize), data(blockData) {}
  // A view over a byte array: its count and items.
  explicit CXxxMemBlock(const CXxxDArrayBase& array)
      : size(static_cast<DWORD>(array.count) * array.elementSize), data(array.items) {}

  DWORD size;
  void* data;
};
