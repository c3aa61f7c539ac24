#include "core/containers/XxxBlockChain.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "core/memory/XxxContainerAlloc.h"
#include "core/system/BuildVariant.h"

// The editor's build does not list the block-chain classes.
XXX_IMPLEMENT_CLASS_TYPE_IF(CXxxBlockChainBase, &CXxxObject::s_ClassType, !kXxxEditorBuild);
XXX_IMPLEMENT_CLASS_TYPE_IF(CXxxBlockBase, &CXxxChainItemExBase::s_ClassType, !kXxxEditorBuild);

namespace {

constexpr std::size_t ChainRoundUp16(std::size_t n) { return (n + 15) & ~static_cast<std::size_t>(15); }

}  // namespace

// ---- bit sets --------------------------------------------------------------

int CXxxBitSet::LowestZeroBit(DWORD word) {
  const DWORD inverted = ~word;
  if (inverted == 0) return 32;
  return __builtin_ctz(inverted);
}

int CXxxBitSet::Log2(DWORD n) { return 31 - __builtin_clz(n | 1u); }

DWORD CXxxBitSet::NextPowerOf2(DWORD n) {
  if (n <= 1) return 1;
  if (n > 0x80000000u) return 0;
  return IsPowerOf2(n) ? n : (1u << (Log2(n) + 1));
}

void CXxxBitSet::Attach(DWORD* storage, int bits) {
  words = storage;
  bitCount = bits;
  wordCount = WordsFor(bits);
}

void CXxxBitSet::ClearAll() {
  if (wordCount > 0) std::memset(words, 0, static_cast<std::size_t>(wordCount) * sizeof(DWORD));
}

void CXxxBitSet::SetUnusedHighBits(bool set) {
  const int used = bitCount & 31;
  if (wordCount == 0 || used == 0) return;
  const DWORD high = ~((1u << used) - 1u);
  if (set) words[wordCount - 1] |= high;
  else words[wordCount - 1] &= ~high;
}

int CXxxBitSet::FirstZero() {
  SetUnusedHighBits(true);
  int result = -1;
  for (int i = 0; i < wordCount; ++i) {
    if (words[i] != 0xFFFFFFFFu) {
      result = i * 32 + LowestZeroBit(words[i]);
      break;
    }
  }
  SetUnusedHighBits(false);
  return result;
}

// ---- pools -----------------------------------------------------------------

CXxxBlockChainBase::CXxxBlockChainBase(int elementSize, int slotsWanted, DWORD value, DWORD poolFlags)
    : userValue(value), flags(poolFlags) {
  if (elementSize < 1) elementSize = 1;
  elementStride = elementSize + (HasHeaders() ? XXX_BLOCK_ELEMENT_HEADER_SIZE : 0);
  const DWORD wanted = slotsWanted > 1 ? static_cast<DWORD>(slotsWanted) : 1u;
  shift = CXxxBitSet::Log2(wanted) + (CXxxBitSet::IsPowerOf2(wanted) ? 0 : 1);
  if (shift > XXX_BLOCKCHAIN_MAX_SHIFT) shift = XXX_BLOCKCHAIN_MAX_SHIFT;
  perBlock = 1 << shift;
  mask = perBlock - 1;
  MakeBlock();
}

CXxxBlockChainBase::~CXxxBlockChainBase() { Destroy(); }

CXxxBlockBase* CXxxBlockChainBase::MakeBlock() {
  const std::size_t bitBytes = static_cast<std::size_t>(CXxxBitSet::WordsFor(perBlock)) * sizeof(DWORD);
  const std::size_t headerBytes = ChainRoundUp16(sizeof(CXxxBlockBase));
  const std::size_t total = headerBytes + ChainRoundUp16(bitBytes) +
                            static_cast<std::size_t>(perBlock) * static_cast<std::size_t>(elementStride);
  void* memory;
  try {
    memory = XxxContainerAlloc(total, XXX_ALLOC_ZEROFILL, XXX_BLOCKCHAIN_LINE, false);
  } catch (const CXxxException&) {
    return nullptr;
  }
  auto* bytes = static_cast<BYTE*>(memory);
  auto* block = new (memory) CXxxBlockBase();
  block->owner = this;
  block->usedBits.Attach(reinterpret_cast<DWORD*>(bytes + headerBytes), perBlock);
  block->usedBits.ClearAll();
  block->data = bytes + headerBytes + ChainRoundUp16(bitBytes);
  block->position = blockCount;
  blocks.AddItem(block);
  ListPush(emptyList, block);
  ++emptyBlocks;
  ++blockCount;
  return block;
}

void CXxxBlockChainBase::ListRemove(CXxxBlockBase* block) {
  CXxxBlockBase::SListNode& node = block->listNode;
  if (node.list == nullptr) return;
  if (node.prev != nullptr) node.prev->listNode.next = node.next;
  else *node.list = node.next;
  if (node.next != nullptr) node.next->listNode.prev = node.prev;
  node = CXxxBlockBase::SListNode();
}

void CXxxBlockChainBase::ListPush(CXxxBlockBase*& list, CXxxBlockBase* block) {
  CXxxBlockBase::SListNode& node = block->listNode;
  node.prev = nullptr;
  node.next = list;
  node.list = &list;
  if (list != nullptr) list->listNode.prev = block;
  list = block;
}

void* CXxxBlockChainBase::Alloc(DWORD allocFlags, int* outIndex) {
  CXxxBlockBase* block = partlyList != nullptr ? partlyList : emptyList;
  if (block == nullptr) block = MakeBlock();
  if (block == nullptr) return nullptr;
  const int slot = block->usedBits.FirstZero();
  if (slot < 0) return nullptr;
  block->usedBits.Set(slot);
  BYTE* element = block->data + static_cast<std::size_t>(slot) * static_cast<std::size_t>(elementStride);
  if (allocFlags & XXX_ALLOC_ZEROFILL) std::memset(element, 0, static_cast<std::size_t>(elementStride));
  if (HasHeaders()) {
    const SXxxBlockElementHeader header{block, static_cast<std::uintptr_t>(slot)};
    std::memcpy(element, &header, sizeof(header));
    element += XXX_BLOCK_ELEMENT_HEADER_SIZE;
  }
  ++block->used;
  ++usedCount;
  const bool wasEmpty = block->listNode.list == &emptyList;
  if (block->used == perBlock) {
    ListRemove(block);
    ListPush(fullList, block);
    if (wasEmpty) --emptyBlocks;
  } else if (block->used == 1) {
    ListRemove(block);
    ListPush(partlyList, block);
    --emptyBlocks;
  }
  if (outIndex != nullptr) *outIndex = block->position * perBlock + slot;
  return element;
}

void CXxxBlockChainBase::FreeSlot(CXxxBlockBase* block, int slot) {
  if (block == nullptr || block->owner != this || slot < 0 || slot >= perBlock ||
      !block->usedBits.Test(slot)) {
    return;
  }
  block->usedBits.Clear(slot);
  --block->used;
  --usedCount;
  if (block->used > 0) {
    if (block->used + 1 == perBlock) {
      ListRemove(block);
      ListPush(partlyList, block);
    }
  } else {
    ListRemove(block);
    ListPush(emptyList, block);
    ++emptyBlocks;
  }
}

int CXxxBlockChainBase::SlotOf(const CXxxBlockBase* block, const void* address) const {
  if (block == nullptr) return -1;
  const auto offset = reinterpret_cast<std::intptr_t>(address) - reinterpret_cast<std::intptr_t>(block->data);
  if (offset < 0) return -1;
  const std::intptr_t slot = offset / elementStride;
  return slot < perBlock ? static_cast<int>(slot) : -1;
}

void CXxxBlockChainBase::Free(void* element) {
  if (element == nullptr) return;
  if (HasHeaders()) {
    // The header must lie in one of this pool's blocks before it is trusted.
    BYTE* start = static_cast<BYTE*>(element) - XXX_BLOCK_ELEMENT_HEADER_SIZE;
    for (CXxxChainItemExBase* item = blocks.GetHeadItem(); item != nullptr; item = blocks.GetNextItem(item)) {
      auto* block = static_cast<CXxxBlockBase*>(item);
      const int slot = SlotOf(block, start);
      if (slot < 0 || block->data + static_cast<std::size_t>(slot) * elementStride != start) continue;
      SXxxBlockElementHeader header;
      std::memcpy(&header, start, sizeof(header));
      if (header.block == block && header.slot == static_cast<std::uintptr_t>(slot)) FreeSlot(block, slot);
      return;
    }
    return;
  }
  for (CXxxChainItemExBase* item = blocks.GetHeadItem(); item != nullptr; item = blocks.GetNextItem(item)) {
    auto* block = static_cast<CXxxBlockBase*>(item);
    const int slot = SlotOf(block, element);
    if (slot >= 0 && block->data + static_cast<std::size_t>(slot) * elementStride == element) {
      FreeSlot(block, slot);
      return;
    }
  }
}

CXxxBlockBase* CXxxBlockChainBase::BlockAt(int position) const {
  if (position < 0) return nullptr;
  CXxxChainItemExBase* item = blocks.GetHeadItem();
  for (; item != nullptr && position > 0; --position) item = blocks.GetNextItem(item);
  return static_cast<CXxxBlockBase*>(item);
}

void CXxxBlockChainBase::FreeIndex(int index) {
  if (index < 0) return;
  FreeSlot(BlockAt(index >> shift), index & mask);
}

void* CXxxBlockChainBase::GetByIndex(int index) const {
  if (index < 0) return nullptr;
  CXxxBlockBase* block = BlockAt(index >> shift);
  const int slot = index & mask;
  if (block == nullptr || !block->usedBits.Test(slot)) return nullptr;
  BYTE* element = block->data + static_cast<std::size_t>(slot) * static_cast<std::size_t>(elementStride);
  return HasHeaders() ? element + XXX_BLOCK_ELEMENT_HEADER_SIZE : element;
}

void CXxxBlockChainBase::MoveTo(CXxxBlockChainBase& other) {
  if (&other == this) return;
  other.Destroy();
  other.blockCount = blockCount;
  other.usedCount = usedCount;
  other.elementStride = elementStride;
  other.emptyBlocks = emptyBlocks;
  other.userValue = userValue;
  other.flags = flags;
  other.shift = shift;
  other.perBlock = perBlock;
  other.mask = mask;
  for (CXxxChainItemExBase* item = blocks.GetHeadItem(); item != nullptr; item = blocks.GetNextItem(item)) {
    static_cast<CXxxBlockBase*>(item)->owner = &other;
  }
  if (blocks.head != nullptr) other.blocks.MoveItems(&blocks, blocks.GetHeadItem(), blocks.count, nullptr);
  // The list heads move; each list's first block learns its new head.
  other.fullList = fullList;
  other.emptyList = emptyList;
  other.partlyList = partlyList;
  for (CXxxBlockBase** list : {&other.fullList, &other.emptyList, &other.partlyList}) {
    for (CXxxBlockBase* block = *list; block != nullptr; block = block->listNode.next) {
      block->listNode.list = list;
    }
  }
  fullList = emptyList = partlyList = nullptr;
  blockCount = usedCount = emptyBlocks = 0;
}

void CXxxBlockChainBase::Destroy() {
  while (CXxxChainItemExBase* item = blocks.GetHeadItem()) {
    blocks.UnlinkItem(item);
    item->~CXxxChainItemExBase();
    XxxFree(item, TRUE);
  }
  fullList = emptyList = partlyList = nullptr;
  blockCount = usedCount = emptyBlocks = 0;
}
