/*
 * Saves and loads a record as 19 dwords, and walks the chain from its head to free or count the
 * records.
 */
#include "gameserver/server/GSReplay.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {

const CVirtualClassCreator s_GSReplayNodeCreator("CGSReplay::CNode", &XxxCreateVirtualStruct<CGSReplay::CNode>);

}  // namespace

void CGSReplay::CNode::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    SaveClassId(stream);
    XxxWriteDword(stream, m_dwFrame);
    for (DWORD word : m_adwWords) XxxWriteDword(stream, word);
    return;
  }
  // The members change only after all 19 reads have returned: values[0] is the frame, values[1] to
  // values[18] the words.
  DWORD values[1 + kWordCount];
  for (DWORD& value : values) value = XxxReadDword(stream);
  m_dwFrame = values[0];
  for (int i = 0; i < kWordCount; ++i) m_adwWords[i] = values[1 + i];
}

CGSReplay::~CGSReplay() {
  while (m_pFirst != nullptr) {
    CNode* node = m_pFirst;
    // The link is taken before the node is deleted, as it cannot be read afterwards.
    m_pFirst = node->m_pNext;
    node->Delete();
  }
}

int CGSReplay::GetCount() const {
  int count = 0;
  for (const CNode* node = m_pFirst; node != nullptr; node = node->m_pNext) ++count;
  return count;
}
