/*
 * Queries the processor leaf by leaf and files the answers in one flat record. XxxReadCpuId hands
 * the native query to XxxReadCpuIdFrom, which does all the decoding, so a caller can supply other
 * answers through its own query. Leaf 0 comes first because its highest leaf number and its vendor
 * decide which further leaves are asked.
 */
#include "core/system/CpuId.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

#if defined(__x86_64__) || defined(__i386__)
void NativeCpuId(DWORD leaf, DWORD registers[4]) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Subleaf 0 is given explicitly because some leaves also take ECX as input.
  __cpuid_count(leaf, 0, a, b, c, d);
  registers[0] = a;
  registers[1] = b;
  registers[2] = c;
  registers[3] = d;
}
#endif

// Vendor text of leaf 0: EBX, EDX, ECX.
DWORD VendorOf(const DWORD leaf0[4]) {
  char text[13];
  std::memcpy(text, &leaf0[1], 4);
  std::memcpy(text + 4, &leaf0[3], 4);
  std::memcpy(text + 8, &leaf0[2], 4);
  text[12] = '\0';
  if (std::strcmp(text, "GenuineIntel") == 0) return XXX_CPUID_VENDOR_INTEL;
  if (std::strcmp(text, "AuthenticAMD") == 0) return XXX_CPUID_VENDOR_AMD;
  return 0;
}

}  // namespace

PFNXXXCPUID XxxProcessorCpuId() {
#if defined(__x86_64__)
  return NativeCpuId;  // every x86-64 processor has CPUID
#elif defined(__i386__)
  return __get_cpuid_max(0, nullptr) != 0 ? NativeCpuId : nullptr;
#else
  return nullptr;
#endif
}

void XxxReadCpuId(SXxxCpuId* record) { XxxReadCpuIdFrom(record, XxxProcessorCpuId()); }

void XxxReadCpuIdFrom(SXxxCpuId* record, PFNXXXCPUID query) {
  // Fields whose leaf is not asked for keep this zero.
  std::memset(record, 0, sizeof(*record));
  if (query == nullptr) return;
  record->hasCpuid = 1;
  DWORD r[4];
  query(0, r);
  DWORD highestBasic = r[0];
  record->vendor = VendorOf(r);
  if (highestBasic >= 1) {
    query(1, r);
    record->signature = r[0];
    record->brandIndex = r[1] & 0xFFu;
    record->features = r[3];
  }
  if (record->vendor == XXX_CPUID_VENDOR_INTEL && highestBasic >= 2) {
    query(2, r);
    for (int i = 0; i < 4; ++i) {
      // Bit 31 set marks a register without valid descriptors, so its field stays 0.
      if ((r[i] & 0x80000000u) == 0) record->cacheDescriptors[i] = r[i];
    }
  }
  if (record->vendor == XXX_CPUID_VENDOR_AMD) {
    query(0x80000000u, r);
    DWORD highestExtended = r[0];
    // Each further leaf is checked against the highest one: with 0x80000005 as the highest, the L1
    // fields are filled and l2Cache stays 0.
    if (highestExtended >= 0x80000001u) {
      query(0x80000001u, r);
      record->extendedSignature = r[0];
      record->extendedFeatures = r[3];
    }
    if (highestExtended >= 0x80000005u) {
      query(0x80000005u, r);
      record->l1DataCache = r[2];
      record->l1CodeCache = r[3];
    }
    if (highestExtended >= 0x80000006u) {
      query(0x80000006u, r);
      record->l2Cache = r[2];
    }
  }
}
