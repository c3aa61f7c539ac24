// The raw processor identification (CPUID) that the system information turns
// into a processor name and feature flags.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr DWORD XXX_CPUID_VENDOR_INTEL = 0x10;
inline constexpr DWORD XXX_CPUID_VENDOR_AMD = 0x20;

// Feature bit (EDX of leaf 1) of the MMX instructions.
inline constexpr DWORD XXX_CPUID_FEATURE_MMX = 0x00800000u;

struct SXxxCpuId {
  DWORD hasCpuid;             // 1 when the processor has CPUID; else the record is all zero
  DWORD vendor;               // XXX_CPUID_VENDOR_INTEL, XXX_CPUID_VENDOR_AMD or 0
  DWORD signature;            // EAX of leaf 1
  DWORD brandIndex;           // EBX of leaf 1, low 8 bits
  DWORD features;             // EDX of leaf 1
  DWORD cacheDescriptors[4];  // Intel: EAX, EBX, ECX, EDX of leaf 2 (each only with bit 31 clear)
  DWORD extendedSignature;    // AMD: EAX of leaf 0x80000001
  DWORD extendedFeatures;     // AMD: EDX of leaf 0x80000001
  DWORD l1DataCache;          // AMD: ECX of leaf 0x80000005
  DWORD l1CodeCache;          // AMD: EDX of leaf 0x80000005
  DWORD l2Cache;              // AMD: ECX of leaf 0x80000006
};
static_assert(sizeof(SXxxCpuId) == 14 * 4);

// Runs CPUID leaf and stores EAX, EBX, ECX, EDX in registers.
using PFNXXXCPUID = void (*)(DWORD leaf, DWORD registers[4]);

// Fills record from this processor.
void XxxReadCpuId(SXxxCpuId* record);
// Fills record through query; a null query stands for a processor without
// CPUID.
void XxxReadCpuIdFrom(SXxxCpuId* record, PFNXXXCPUID query);
// The processor's own CPUID instruction, or null when it has none.
PFNXXXCPUID XxxProcessorCpuId();
