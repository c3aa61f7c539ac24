/*
 * Checks how a processor record is filled from CPUID leaves. FakeCpuId answers from g_leaves,
 * which a test fills before it calls XxxReadCpuIdFrom, so vendor, highest leaf and register values
 * are under its control. The last test reads the real processor instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <map>

#include "core/system/CpuId.h"

namespace {

// A made-up processor: leaves keyed by number, EAX EBX ECX EDX.
std::map<DWORD, std::array<DWORD, 4>> g_leaves;

// A leaf absent from the map answers 0xEEEEEEEE in all four registers, so a value taken from a
// leaf that should not be read shows up in the record.
void FakeCpuId(DWORD leaf, DWORD registers[4]) {
  auto it = g_leaves.find(leaf);
  for (int i = 0; i < 4; ++i) registers[i] = it != g_leaves.end() ? it->second[i] : 0xEEEEEEEEu;
}

// CPUID spreads the vendor text over EBX, EDX, ECX in that order, hence the indices 1, 3, 2:
// "Genu", "ineI", "ntel". The text must have at least 12 characters.
std::array<DWORD, 4> VendorLeaf(DWORD highest, const char* vendor) {
  std::array<DWORD, 4> r{highest, 0, 0, 0};
  std::memcpy(&r[1], vendor, 4);
  std::memcpy(&r[3], vendor + 4, 4);
  std::memcpy(&r[2], vendor + 8, 4);
  return r;
}

TEST(CpuId, WithoutCpuidRecordIsAllZero) {
  SXxxCpuId record;
  // The filler makes a field that was never written differ from zero.
  std::memset(&record, 0xAB, sizeof(record));
  XxxReadCpuIdFrom(&record, nullptr);
  SXxxCpuId zero{};
  EXPECT_EQ(std::memcmp(&record, &zero, sizeof(record)), 0);
}

TEST(CpuId, IntelTakesCacheDescriptorsWithBit31Clear) {
  g_leaves = {{0, VendorLeaf(2, "GenuineIntel")},
              {1, {0x000006F6u, 0x12345678u, 0x1u, 0x0383FBFFu}},
              {2, {0x05B0B101u, 0x80001234u, 0x00000000u, 0x2C0C0D0Eu}},
              {0x80000000u, {0x80000008u, 0, 0, 0}}};
  SXxxCpuId r;
  XxxReadCpuIdFrom(&r, FakeCpuId);
  EXPECT_EQ(r.hasCpuid, 1u);
  EXPECT_EQ(r.vendor, XXX_CPUID_VENDOR_INTEL);
  EXPECT_EQ(r.signature, 0x000006F6u);
  // The brand index is the low byte of EBX: 0x12345678 gives 0x78.
  EXPECT_EQ(r.brandIndex, 0x78u);
  EXPECT_EQ(r.features, 0x0383FBFFu);
  EXPECT_EQ(r.cacheDescriptors[0], 0x05B0B101u);
  EXPECT_EQ(r.cacheDescriptors[1], 0u);  // bit 31 set: not stored
  EXPECT_EQ(r.cacheDescriptors[3], 0x2C0C0D0Eu);
  EXPECT_EQ(r.extendedFeatures, 0u);  // AMD only
}

TEST(CpuId, AmdTakesExtendedLeavesUpToTheHighest) {
  // Leaves 2 and 0x80000006 hold values on purpose: the zeros expected below prove that they were
  // not taken.
  g_leaves = {{0, VendorLeaf(1, "AuthenticAMD")},
              {1, {0x00000F48u, 0x00000002u, 0, 0x078BFBFFu}},
              {2, {1, 2, 3, 4}},
              {0x80000000u, {0x80000005u, 0, 0, 0}},
              {0x80000001u, {0x00000F58u, 0, 0, 0xE1D3FBFFu}},
              {0x80000005u, {0, 0, 0x40020140u, 0x40020140u}},
              {0x80000006u, {0, 0, 0x04008140u, 0}}};
  SXxxCpuId r;
  XxxReadCpuIdFrom(&r, FakeCpuId);
  EXPECT_EQ(r.vendor, XXX_CPUID_VENDOR_AMD);
  EXPECT_EQ(r.cacheDescriptors[0], 0u);  // Intel only
  EXPECT_EQ(r.extendedSignature, 0x00000F58u);
  EXPECT_EQ(r.extendedFeatures, 0xE1D3FBFFu);
  EXPECT_EQ(r.l1DataCache, 0x40020140u);
  EXPECT_EQ(r.l1CodeCache, 0x40020140u);
  EXPECT_EQ(r.l2Cache, 0u);  // highest extended leaf is 0x80000005
}

TEST(CpuId, OtherVendorGetsOnlyLeafOne) {
  // There is no leaf 0x80000000 here, so FakeCpuId would report 0xEEEEEEEE as the highest extended
  // leaf; the record must still keep its extended fields at zero.
  g_leaves = {{0, VendorLeaf(5, "CentaurHauls")}, {1, {0x6A9, 0x0, 0, 0x00800000u}}};
  SXxxCpuId r;
  XxxReadCpuIdFrom(&r, FakeCpuId);
  EXPECT_EQ(r.vendor, 0u);
  EXPECT_EQ(r.features, 0x00800000u);
  EXPECT_EQ(r.cacheDescriptors[0], 0u);
  EXPECT_EQ(r.l2Cache, 0u);
}

TEST(CpuId, ThisProcessor) {
  SXxxCpuId r;
  XxxReadCpuId(&r);
#if defined(__x86_64__)
  EXPECT_EQ(r.hasCpuid, 1u);
  EXPECT_NE(r.signature, 0u);
  EXPECT_NE(r.features & XXX_CPUID_FEATURE_MMX, 0u);  // every x86-64 has MMX
#else
  EXPECT_EQ(r.hasCpuid, 0u);
#endif
}

}  // namespace
