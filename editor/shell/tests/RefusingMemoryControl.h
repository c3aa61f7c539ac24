// A memory control that passes every block to another one, and refuses
// every block while `failing` is set: the undo tests' full buffer.
#pragma once

#include "core/memory/MemoryControl.h"

class CRefusingMemoryControl final : public CMemoryControl {
 public:
  explicit CRefusingMemoryControl(CMemoryControl* inner) : inner_(inner) {}
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override {
    if (failing) return nullptr;
    return inner_->Alloc(size, flags, file, line, tag);
  }
  void Free(SXxxBlockHeader* header) override { inner_->Free(header); }
  DWORD BlockSize(void* block) override { return inner_->BlockSize(block); }
  bool failing = false;

 private:
  CMemoryControl* inner_;
};
