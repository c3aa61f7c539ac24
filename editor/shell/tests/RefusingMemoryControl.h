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

// Puts a refusing control in place of the program's for its lifetime and
// the earlier one back at its end (also when a test stops early).
class CRefusingMemoryScope {
 public:
  CRefusingMemoryScope() : saved_(g_pMemoryControl), control_(saved_) { g_pMemoryControl = &control_; }
  CRefusingMemoryScope(const CRefusingMemoryScope&) = delete;
  CRefusingMemoryScope& operator=(const CRefusingMemoryScope&) = delete;
  ~CRefusingMemoryScope() { g_pMemoryControl = saved_; }
  CRefusingMemoryControl& Control() { return control_; }

 private:
  CMemoryControl* saved_;
  CRefusingMemoryControl control_;
};
