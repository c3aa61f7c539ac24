// Pools of equal-sized elements handed out from blocks of a fixed number of
// slots. Each block keeps a bit map of its used slots and sits in one of
// three lists of its pool: full, empty or partly used. Allocation prefers a
// partly used block, then an empty one, then makes a new block; empty blocks
// are kept for reuse until the pool is destroyed.
#pragma once

#include <cstdint>

#include "core/containers/XxxChain.h"

// A set of bits held in 32-bit words.
class CXxxBitSet {
 public:
  static int WordsFor(int bits) { return (bits + 31) / 32; }
  // Index of the lowest zero bit of a word (32 when there is none).
  static int LowestZeroBit(DWORD word);
  // floor(log2(n | 1)).
  static int Log2(DWORD n);
  static bool IsPowerOf2(DWORD n) { return n != 0 && (n & (n - 1)) == 0; }
  // The smallest power of two at or above n (1 for 0).
  static DWORD NextPowerOf2(DWORD n);

  void Attach(DWORD* storage, int bits);
  void ClearAll();
  // Sets (or clears) the bits of the last word beyond the bit count.
  void SetUnusedHighBits(bool set);
  // Position of the first zero bit, -1 when every bit is set.
  int FirstZero();
  bool Test(int bit) const { return (words[bit >> 5] >> (bit & 31)) & 1u; }
  void Set(int bit) { words[bit >> 5] |= 1u << (bit & 31); }
  void Clear(int bit) { words[bit >> 5] &= ~(1u << (bit & 31)); }

  DWORD* words = nullptr;
  int bitCount = 0;
  int wordCount = 0;
};

class CXxxBlockChainBase;

class CXxxBlockBase : public CXxxChainItemExBase {
  XXX_DECLARE_CLASS_TYPE()

 public:
  CXxxBlockBase() = default;
  // Leaves the pool's chain of blocks; frees nothing.
  void Destroy() override { CXxxChainItemExBase::Destroy(); }

  struct SListNode {
    CXxxBlockBase* prev = nullptr;
    CXxxBlockBase* next = nullptr;
    CXxxBlockBase** list = nullptr;  // the pool's list head that holds the block
  };

  CXxxBlockChainBase* owner = nullptr;
  int used = 0;
  BYTE* data = nullptr;
  SListNode listNode;
  CXxxBitSet usedBits;
  int position = 0;  // place in the pool's chain of blocks
};

// In front of each element of a pool with element headers: its block and slot.
struct SXxxBlockElementHeader {
  CXxxBlockBase* block;
  std::uintptr_t slot;
};
inline constexpr int XXX_BLOCK_ELEMENT_HEADER_SIZE = static_cast<int>(sizeof(SXxxBlockElementHeader));
inline constexpr DWORD XXX_BLOCKCHAIN_HEADERS = 0x1u;
inline constexpr int XXX_BLOCKCHAIN_MAX_SHIFT = 16;
inline constexpr int XXX_BLOCKCHAIN_LINE = 60;

class CXxxBlockChainBase : public CXxxObject {
  XXX_DECLARE_CLASS_TYPE()

 public:
  // Slots per block: slotsWanted rounded up to a power of two (at most
  // 1 << 16). One block is made at once.
  CXxxBlockChainBase(int elementSize, int slotsWanted, DWORD userValue, DWORD flags);
  CXxxBlockChainBase(const CXxxBlockChainBase&) = delete;
  CXxxBlockChainBase& operator=(const CXxxBlockChainBase&) = delete;
  ~CXxxBlockChainBase() override;

  // Releases every block.
  void Destroy() override;

  // An element (zero-filled with 0x40 in allocFlags) or null when no block
  // can be made; outIndex receives its pool-wide index.
  void* Alloc(DWORD allocFlags, int* outIndex);
  // Gives an element back. Addresses that are not live elements of this pool
  // are ignored.
  void Free(void* element);
  void FreeIndex(int index);
  // The element at a pool-wide index, null when none is live there.
  void* GetByIndex(int index) const;
  int SlotOf(const CXxxBlockBase* block, const void* address) const;
  // Hands every block to other (destroyed first) and leaves this pool empty.
  void MoveTo(CXxxBlockChainBase& other);

  int blockCount = 0;
  int usedCount = 0;
  int elementStride = 0;
  int emptyBlocks = 0;
  DWORD userValue = 0;
  DWORD flags = 0;
  int shift = 0;
  int perBlock = 1;
  int mask = 0;
  CXxxChainExBase blocks;
  CXxxBlockBase* fullList = nullptr;
  CXxxBlockBase* emptyList = nullptr;
  CXxxBlockBase* partlyList = nullptr;

 private:
  bool HasHeaders() const { return (flags & XXX_BLOCKCHAIN_HEADERS) != 0; }
  CXxxBlockBase* MakeBlock();
  CXxxBlockBase* BlockAt(int position) const;
  void FreeSlot(CXxxBlockBase* block, int slot);
  static void ListRemove(CXxxBlockBase* block);
  static void ListPush(CXxxBlockBase*& list, CXxxBlockBase* block);
};
