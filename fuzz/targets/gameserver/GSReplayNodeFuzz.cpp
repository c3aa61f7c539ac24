// The checksum records of replays: a class identifier and the 76 bytes of a
// CGSReplay::CNode.
#include "core/objects/VirtualClassType.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "gameserver/server/GSReplay.h"

namespace {

// Loads one object from the input through the class registry, asks for it as a CGSReplay::CNode
// and deletes it again; a null result or a CXxxCException counts as a refused input. The seeds are
// nodes saved through the same registry.
bool ReadReplayNode(const std::uint8_t* data, std::size_t size) {
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(size),
              size == 0 ? nullptr : const_cast<std::uint8_t*>(data));
  try {
    CGSReplay::CNode* node = CVirtualClassType::LoadObjectAs<CGSReplay::CNode>(reader);
    if (node == nullptr) return false;
    node->Delete();
    return true;
  } catch (CXxxCException&) {
    return false;
  }
}

}  // namespace

VORNA_FUZZ_TARGET(gs_replay_node) {
  FuzzRunReader([&] { return ReadReplayNode(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(gs_replay_node) {
  FuzzSeeds seeds;
  for (DWORD first : {90u, 0xFFFFFFFFu}) {
    CGSReplay::CNode node;
    node.m_dwFrame = first;
    // The words are multiples of the first value: 90 gives 90, 180, 270, while 0xFFFFFFFF wraps in
    // unsigned arithmetic to 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD.
    for (int i = 0; i < CGSReplay::kWordCount; ++i) node.m_adwWords[i] = first * DWORD(i + 1);
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    CVirtualClassType::SaveObject(&node, writer);
    seeds.push_back(FuzzBytes(array.items, array.items + array.count));
  }
  return seeds;
}
