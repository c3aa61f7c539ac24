// A heap control and a block control of a test's own, made for each test and
// given back after it.
#pragma once

#include <gtest/gtest.h>

#include "core/memory/BlockMemoryControl.h"
#include "core/memory/HeapMemoryControl.h"

class CTestMemoryControls : public ::testing::Test {
 protected:
  void SetUp() override {
    heap = CHeapMemoryControl::Create();
    heap->Init(0x40000, 0x40000);
    blocks = CBlockMemoryControl::Create();
    blocks->Init(heap, true);
  }
  void TearDown() override {
    blocks->Release();
    heap->Release();
  }
  CHeapMemoryControl* heap = nullptr;
  CBlockMemoryControl* blocks = nullptr;
};
