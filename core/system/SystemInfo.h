// The description of the machine gathered once at start-up, and the
// "System Information" report at the head of every log.
#pragma once

#include "platform/win32/Win32Types.h"

// One cache level: size in KB (0 = none), associativity (ways; 0xFF = fully
// associative, 1 = direct mapped, 0 = unknown), line size in bytes (0 =
// unknown) and whether the lines are sectored.
struct SXxxCacheInfo {
  DWORD sizeKB;
  DWORD ways;
  DWORD lineSize;
  bool sectored;
  bool present;
};

inline constexpr DWORD XXX_CPU_ARCH_UNKNOWN = 0;
inline constexpr DWORD XXX_CPU_ARCH_IA32 = 1;
inline constexpr DWORD XXX_CPU_VENDOR_UNKNOWN = 0;
inline constexpr DWORD XXX_CPU_VENDOR_INTEL = 1;
inline constexpr DWORD XXX_CPU_VENDOR_AMD = 2;

// Feature bits of SXxxCpuInfo::features.
inline constexpr DWORD XXX_CPU_CPUID = 0x1, XXX_CPU_TSC = 0x2, XXX_CPU_RDTSC = 0x4, XXX_CPU_CMPXCHG8B = 0x8,
                       XXX_CPU_CMOV = 0x10, XXX_CPU_FXSR = 0x20, XXX_CPU_MMX = 0x40, XXX_CPU_SSE = 0x80,
                       XXX_CPU_SSE2 = 0x100, XXX_CPU_3DNOW = 0x200, XXX_CPU_3DNOWEXT = 0x400,
                       XXX_CPU_MMXEXT = 0x800, XXX_CPU_MULTIPROCESSOR = 0x1000;

struct SXxxCpuInfo {
  DWORD architecture;
  DWORD vendor;
  DWORD family;
  DWORD model;
  DWORD stepping;
  DWORD features;
  // L1 instruction, L1 data, L2, L3.
  SXxxCacheInfo caches[4];
  const char* brand;  // Windows-1252 text
  DWORD measuredMHz;  // 0 = not measured
};

inline constexpr DWORD XXX_OS_WORKSTATION = 0x1, XXX_OS_SERVER = 0x2, XXX_OS_DOMAINCONTROLLER = 0x4,
                       XXX_OS_PERSONAL = 0x10, XXX_OS_ENTERPRISE = 0x20, XXX_OS_DATACENTER = 0x40,
                       XXX_OS_SAFEMODE = 0x100, XXX_OS_UNICODE = 0x1000;

struct SXxxSystemInfo {
  DWORD recordSize;
  DWORD processorCount;
  SXxxCpuInfo cpu;
  ULONGLONG totalPhysicalMemory;
  DWORD monitorCount;
  bool mousePresent;
  bool mouseWheelPresent;
  DWORD mouseButtons;
  DWORD osPlatform;
  DWORD osKind;
  DWORD osMajor;
  DWORD osMinor;
  DWORD servicePackMajor;
  DWORD servicePackMinor;
  DWORD osFlags;
  char osDisplayName[64];
  char computerName[32];
  char userName[257];
};

// The record of the process.
extern SXxxSystemInfo g_XxxSystemInfo;

// Fills the record; with skipProcessor 0 also describes the processor,
// hands its measured speed to the cycle timer (g_dwXxxProcessorSpeedMhz) and
// chooses the block copy by its features.
void XxxGatherSystemInfo(int skipProcessor);
// The operating system part: Linux from uname and the os-release file.
void XxxDescribeOS(SXxxSystemInfo& info);
// Reads CPUID and the time-stamp counter; measures the speed when
// measureSpeed is set.
void XxxDescribeCpu(SXxxCpuInfo& cpu, bool measureSpeed = true);
// The window over which the processor's speed is measured. The monotonic
// clock counts nanoseconds, so 10 ms give the speed to better than 0.1%.
inline constexpr DWORD XXX_CPU_SPEED_WINDOW_MS = 10;
// Counts time-stamp ticks over XXX_CPU_SPEED_WINDOW_MS of the monotonic
// clock: the speed in MHz, 0 when it cannot be measured.
DWORD XxxMeasureCpuSpeedMhz();
// Decodes what CPUID answered into cpu (no speed). Inputs: the vendor
// (XXX_CPU_VENDOR_*), the signature (leaf 1 EAX), feature bits (leaf 1 EDX),
// extended feature bits (0x80000001 EDX), the leaf 2 registers and the AMD
// cache registers (0x80000005 ECX, EDX, 0x80000006 ECX).
struct SXxxCpuIdAnswers {
  bool hasCpuId;
  DWORD vendor;
  DWORD signature;
  DWORD brandIndex;
  DWORD featureEdx;
  DWORD extendedEdx;
  DWORD leaf2[4];
  DWORD amdL1Data;
  DWORD amdL1Code;
  DWORD amdL2;
};
void XxxDecodeCpu(const SXxxCpuIdAnswers& answers, SXxxCpuInfo& cpu);

// Receives each piece of the report.
using PFN_XXXINFOWRITER = void (*)(void* value, const char* text);
// Writes the "System Information" report of info through writer.
void XxxLogSystemInfo(const SXxxSystemInfo& info, PFN_XXXINFOWRITER writer, void* value);
// The precision of the floating-point unit: 64, 53, 24 or 0.
int XxxFpuPrecision();
// The names of the machine and the user; the length, or 0.
DWORD XxxGetComputerName(char* buffer, DWORD size);
DWORD XxxGetUserName(char* buffer, DWORD size);
