// The tree list's drag data: the bytes as a block of the running drag (its
// token written over the block's third word) read by a small two-column
// tree list and dropped into one of its items. A block is refused with no
// records, or gives at most as many records as the dragged subtree has and
// as the bytes can hold, with texts no longer than the block; the drop adds
// no more items than records were read.
// Seeds: the writer's block of a three-level subtree, the same with a long
// text, one with a 16-bit text, and a block cut short.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/controls/TreeListCtrl.h"
#include "fuzz/FuzzTarget.h"
#include "platform/mfc/MfcArchive.h"

namespace {

// A source with a subtree of four items under "root", and a target list.
struct STreeListDragFuzz {
  CTreeListCtrl source;
  CTreeListCtrl target;
  TLitem* root = nullptr;
  TLitem* home = nullptr;
  int value = 5;

  explicit STreeListDragFuzz(const char* longText = "") {
    source.Init(2, 0x0012, 0, 16, 16, false, nullptr);
    target.Init(2, 0x0012, 0, 16, 16, true, nullptr);
    root = source.InsertItem(nullptr, "root", nullptr, true, 1, 0, &value);
    root->m_dwFlags = 0x00FF7F7Fu;
    TLitem* a = source.InsertItem(nullptr, "a", root, true, 2, 0, nullptr);
    a->SetText(1, longText);
    a->m_ToolTip = "tip";
    source.InsertItem(nullptr, "b", a, false, 3, 0, nullptr);
    source.InsertItem(nullptr, "c", root, true, 2, 0, nullptr);
    home = target.InsertItem(nullptr, "home", nullptr, true, 1, 0, nullptr);
  }
};

FuzzBytes WriteTreeListDragBlock(STreeListDragFuzz& fuzz) {
  const DWORD token = fuzz.source.OpenDrag(fuzz.root);
  CSharedFile file;
  {
    CArchive archive(&file, CArchive::store, 4096);
    fuzz.source.WriteDragData(fuzz.root, token, archive);
    archive.Close();
  }
  fuzz.source.FinishDrag(DROPEFFECT_NONE);
  HGLOBAL block = file.Detach();
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  FuzzBytes out(bytes, bytes + GlobalSize(block));
  GlobalUnlock(block);
  GlobalFree(block);
  return out;
}

}  // namespace

VORNA_FUZZ_TARGET(tree_list_drag) {
  STreeListDragFuzz fuzz;
  const DWORD token = fuzz.source.OpenDrag(fuzz.root);
  FuzzBytes bytes(data, data + size);
  if (bytes.size() >= 12) {
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<std::uint8_t>(token >> (8 * i));
  }
  const bool read = fuzz.target.ReadDragData(bytes.data(), bytes.size());
  const TLitemArray& records = fuzz.target.GetDroppedRecords();
  if (!read) {
    if (records.GetCount() != 0) std::abort();
    fuzz.source.FinishDrag(DROPEFFECT_NONE);
    return 0;
  }
  if (records.GetCount() < 1 || records.GetCount() > 4) std::abort();
  if (static_cast<std::size_t>(records.GetCount()) * 28 > size) std::abort();
  std::size_t textBytes = 0;
  for (TLitem* record : records) {
    textBytes += static_cast<std::size_t>(record->m_ToolTip.GetLength());
    for (int column = 0; column < 2; ++column) textBytes += static_cast<std::size_t>(record->GetText(column).GetLength());
    if (record->m_pValue != nullptr && record->m_pValue != &fuzz.value) std::abort();
  }
  if (textBytes > size) std::abort();
  const int before = fuzz.target.GetItemCountTotal();
  fuzz.target.DropRecords(records[0], fuzz.home);
  const int added = fuzz.target.GetItemCountTotal() - before;
  if (added < 0 || added > records.GetCount()) std::abort();
  fuzz.source.FinishDrag(DROPEFFECT_NONE);
  FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(tree_list_drag) {
  FuzzSeeds seeds;
  {
    STreeListDragFuzz fuzz;
    seeds.push_back(WriteTreeListDragBlock(fuzz));
    FuzzBytes cut = seeds.back();
    cut.resize(cut.size() / 2);
    seeds.push_back(cut);
  }
  {
    STreeListDragFuzz fuzz(std::string(300, 'x').c_str());
    seeds.push_back(WriteTreeListDragBlock(fuzz));
  }
  // One record whose name is 16-bit text (0xFF, 0xFFFE, a length, characters).
  FuzzBytes wide = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::uint8_t record[] = {9, 0, 0, 0, 0x7F, 0x7F, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                                 0xFF, 0xFE, 0xFF, 2, 'h', 0, 'i', 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 1, 'v', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  wide.insert(wide.end(), record, record + sizeof(record));
  seeds.push_back(wide);
  return seeds;
}
