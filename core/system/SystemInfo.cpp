#include "core/system/SystemInfo.h"

#include <cpuid.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <x86intrin.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/memory/BlockCopy.h"
#include "core/system/CycleTimer.h"
#include "core/system/FloatRounding.h"
#include "core/containers/XxxFormat.h"
#include "platform/win32/Win32Time.h"

SXxxSystemInfo g_XxxSystemInfo;

namespace {

enum { kL1I = 0, kL1D = 1, kL2 = 2, kL3 = 3 };

struct SDescriptor {
  BYTE code;
  BYTE level;
  WORD sizeKB;
  BYTE ways;
  BYTE lineSize;
  bool sectored;
};

// The Intel cache descriptors of CPUID leaf 2 that the report knows.
constexpr SDescriptor kDescriptors[] = {
    {0x06, kL1I, 8, 4, 32, false},     {0x08, kL1I, 16, 4, 32, false},    {0x15, kL1I, 16, 4, 32, false},
    {0x0A, kL1D, 8, 2, 32, false},     {0x0C, kL1D, 16, 4, 32, false},    {0x10, kL1D, 16, 4, 32, false},
    {0x1A, kL2, 96, 6, 64, false},     {0x22, kL3, 512, 4, 64, false},    {0x23, kL3, 1024, 8, 64, false},
    {0x25, kL3, 2048, 8, 64, false},   {0x29, kL3, 4096, 8, 64, false},   {0x41, kL2, 128, 4, 32, false},
    {0x42, kL2, 256, 4, 32, false},    {0x43, kL2, 512, 4, 32, false},    {0x44, kL2, 1024, 4, 32, false},
    {0x45, kL2, 2048, 4, 32, false},   {0x66, kL1D, 8, 4, 64, false},     {0x67, kL1D, 16, 4, 64, false},
    {0x68, kL1D, 32, 4, 64, false},    {0x70, kL1I, 12, 8, 64, false},    {0x71, kL1I, 16, 8, 64, false},
    {0x72, kL1I, 32, 8, 64, false},    {0x77, kL1I, 16, 4, 64, false},    {0x79, kL2, 128, 8, 64, true},
    {0x7A, kL2, 256, 8, 64, true},     {0x7B, kL2, 512, 8, 64, true},     {0x7C, kL2, 1024, 8, 64, true},
    {0x7E, kL2, 256, 8, 128, false},   {0x82, kL2, 256, 8, 32, false},    {0x83, kL2, 512, 8, 32, false},
    {0x84, kL2, 1024, 8, 32, false},   {0x85, kL2, 2048, 8, 32, false},   {0x88, kL3, 2048, 4, 64, false},
    {0x89, kL3, 4096, 4, 64, false},   {0x8A, kL3, 8192, 4, 64, false},   {0x8D, kL3, 3072, 12, 128, false},
};

void TakeDescriptor(BYTE code, SXxxCpuInfo& cpu) {
  for (const SDescriptor& d : kDescriptors) {
    if (d.code != code) continue;
    SXxxCacheInfo& cache = cpu.caches[d.level];
    if (cache.present) return;  // the first descriptor of a level wins
    cache = {d.sizeKB, d.ways, d.lineSize, d.sectored, true};
    return;
  }
}

DWORD AmdL2Ways(DWORD code) {
  switch (code) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 4;
    case 6: return 8;
    case 8: return 16;
    case 0xF: return 0xFF;
    default: return 0;
  }
}

const char* IntelBrand(const SXxxCpuInfo& cpu, DWORD brandIndex) {
  const DWORD f = cpu.family;
  const DWORD m = cpu.model;
  const bool hasL2 = cpu.caches[kL2].present;
  const DWORD l2 = cpu.caches[kL2].sizeKB;
  const bool lowEnd = f == 6 && !hasL2;
  const bool server = f == 6 && (l2 == 1024 || l2 == 2048 || brandIndex == 3);
  if (brandIndex == 1 || (f == 6 && m == 6) || (f == 6 && m == 5 && lowEnd)) return "Intel\xAE Celeron\x99";
  if (brandIndex == 3 || (f == 6 && (m == 7 || m == 8) && server)) return "Intel\xAE Pentium\xAE III Xeon\x99";
  if (brandIndex == 2 || (f == 6 && (m == 7 || m == 8))) return "Intel\xAE Pentium\xAE III";
  if (brandIndex == 8 || (f >= 15 && f != 31)) return "Intel\xAE Pentium\xAE 4";
  if (f == 5 && m >= 1 && m <= 3) return "Intel\xAE Pentium\xAE";
  if (f == 5 && m == 4) return "Intel\xAE Pentium\xAE MMX\x99";
  if (f == 6 && m == 1) return "Intel\xAE Pentium\xAE Pro";
  if (f == 6 && m == 5 && server) return "Intel\xAE Pentium\xAE II Xeon\x99";
  if (f == 6 && (m == 3 || m == 5)) return "Intel\xAE Pentium\xAE II";
  if (f == 31) return "Intel\xAE Itanium\xAE";
  return "unknown";
}

const char* AmdBrand(const SXxxCpuInfo& cpu) {
  const DWORD f = cpu.family;
  const DWORD m = cpu.model;
  const bool lowEnd = f == 6 && m == 6 && cpu.caches[kL2].sizeKB < 256;
  if (f == 5 && m <= 3) return "AMD-K5";
  if (f == 5 && (m == 6 || m == 7)) return "AMD-K6\xAE";
  if (f == 5 && m == 8) return "AMD-K6\xAE-2";
  if (f == 5 && m == 9) return "AMD-K6\xAE-III";
  if (f == 6 && m == 1) return "AMD-K7\x99";
  if (f == 6 && (m == 3 || m == 7 || lowEnd)) return "AMD Duron\x99";
  if (f == 6 && (m == 2 || m == 4 || (m == 6 && cpu.stepping < 2))) return "AMD Athlon\x99";
  if (f == 6 && (m == 6 || m == 8)) {
    return (cpu.features & XXX_CPU_MULTIPROCESSOR) != 0 ? "AMD Athlon\x99 MP" : "AMD Athlon\x99 XP";
  }
  return "unknown";
}

// Formats one piece into 2,048 characters and hands it to the writer.
void Put(PFN_XXXINFOWRITER writer, void* value, const char* format, ...) __attribute__((format(printf, 3, 4)));
void Put(PFN_XXXINFOWRITER writer, void* value, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  XxxVsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  writer(value, buffer);
}

const char* Mark(const SXxxCpuInfo& cpu, DWORD bit) { return (cpu.features & bit) != 0 ? "X" : "-"; }

void PutCache(PFN_XXXINFOWRITER writer, void* value, const char* label, const SXxxCacheInfo& cache,
              bool instructionCache) {
  if (!cache.present) {
    Put(writer, value, "%sN/A\r\n", label);
    return;
  }
  char size[32];
  if (cache.sizeKB != 0) {
    XxxSnprintf(size, sizeof(size), "%uKB, ", cache.sizeKB);
  } else {
    std::strcpy(size, "?KB, ");
  }
  char ways[32];
  switch (cache.ways) {
    case 2: case 4: case 6: case 8: case 12: case 16:
      XxxSnprintf(ways, sizeof(ways), "%u-way set associative, ", cache.ways);
      break;
    case 1: std::strcpy(ways, "Direct mapped, "); break;
    case 0xFF: std::strcpy(ways, "full associative, "); break;
    default: std::strcpy(ways, "? associative, "); break;
  }
  const char* line = instructionCache ? "? byte line size " : "? byte line size";
  if (cache.lineSize == 32) line = "32 byte line size";
  if (cache.lineSize == 64) line = cache.sectored ? "64 byte line size, sectored" : "64 byte line size";
  if (cache.lineSize == 128) line = "128 byte line size";
  Put(writer, value, "%s%s%s%s\r\n", label, size, ways, line);
}

}  // namespace

void XxxDecodeCpu(const SXxxCpuIdAnswers& a, SXxxCpuInfo& cpu) {
  cpu = SXxxCpuInfo{};
  cpu.brand = "unknown";
  if (!a.hasCpuId) return;
  cpu.architecture = XXX_CPU_ARCH_IA32;
  cpu.vendor = a.vendor;
  const DWORD baseFamily = (a.signature >> 8) & 0xF;
  cpu.family = baseFamily;
  cpu.model = (a.signature >> 4) & 0xF;
  cpu.stepping = a.signature & 0xF;
  if (a.vendor == XXX_CPU_VENDOR_INTEL && baseFamily == 15) {
    cpu.family += (a.signature >> 20) & 0xFF;
    cpu.model += ((a.signature >> 16) & 0xF) << 4;
  }
  cpu.features = XXX_CPU_CPUID;
  const DWORD d = a.featureEdx;
  if (d & (1u << 4)) cpu.features |= XXX_CPU_TSC | XXX_CPU_RDTSC;
  if (d & (1u << 8)) cpu.features |= XXX_CPU_CMPXCHG8B;
  if (d & (1u << 15)) cpu.features |= XXX_CPU_CMOV;
  if (d & (1u << 23)) cpu.features |= XXX_CPU_MMX;
  if (d & (1u << 24)) cpu.features |= XXX_CPU_FXSR;
  if (d & (1u << 25)) cpu.features |= XXX_CPU_SSE;
  if (d & (1u << 26)) cpu.features |= XXX_CPU_SSE2;
  if (a.vendor == XXX_CPU_VENDOR_INTEL) {
    if (((a.signature >> 12) & 0x3) == 2) cpu.features |= XXX_CPU_MULTIPROCESSOR;
    for (DWORD reg : a.leaf2) {
      if (reg & 0x80000000u) continue;
      for (int b = 0; b < 4; ++b) TakeDescriptor(static_cast<BYTE>(reg >> (8 * b)), cpu);
    }
    // The low byte of EAX is the repeat count, not a descriptor.
    cpu.brand = IntelBrand(cpu, a.brandIndex);
  } else if (a.vendor == XXX_CPU_VENDOR_AMD) {
    const DWORD e = a.extendedEdx;
    if (e & (1u << 19)) cpu.features |= XXX_CPU_MULTIPROCESSOR;
    if (e & (1u << 31)) cpu.features |= XXX_CPU_3DNOW;
    if (e & (1u << 30)) cpu.features |= XXX_CPU_3DNOWEXT;
    if (e & (1u << 22)) cpu.features |= XXX_CPU_MMXEXT;
    auto l1 = [](DWORD reg) {
      const DWORD ways = (reg >> 16) & 0xFF;
      return SXxxCacheInfo{reg >> 24, ways, reg & 0xFF, false, (reg >> 24) != 0};
    };
    cpu.caches[kL1D] = l1(a.amdL1Data);
    cpu.caches[kL1I] = l1(a.amdL1Code);
    cpu.caches[kL2] = SXxxCacheInfo{a.amdL2 >> 16, AmdL2Ways((a.amdL2 >> 12) & 0xF), a.amdL2 & 0xFF, false,
                                    (a.amdL2 >> 16) != 0};
    cpu.brand = AmdBrand(cpu);
  }
}

DWORD XxxMeasureCpuSpeedMhz() {
  const auto start = std::chrono::steady_clock::now();
  const ULONGLONG ticksStart = XxxReadTimeStampCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(XXX_CPU_SPEED_WINDOW_MS));
  const ULONGLONG ticks = XxxReadTimeStampCounter() - ticksStart;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  if (ns <= 0) return 0;
  const double mhz = static_cast<double>(ticks) * 1000.0 / static_cast<double>(ns);
  return mhz >= 1.0 ? static_cast<DWORD>(mhz + 0.5) : 0;
}

void XxxDescribeCpu(SXxxCpuInfo& cpu, bool measureSpeed) {
  SXxxCpuIdAnswers a{};
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  a.hasCpuId = __get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0;
  if (a.hasCpuId) {
    const DWORD maxLeaf = eax;
    char vendor[13] = {};
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    a.vendor = std::strcmp(vendor, "GenuineIntel") == 0   ? XXX_CPU_VENDOR_INTEL
               : std::strcmp(vendor, "AuthenticAMD") == 0 ? XXX_CPU_VENDOR_AMD
                                                          : XXX_CPU_VENDOR_UNKNOWN;
    if (maxLeaf >= 1 && __get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
      a.signature = eax;
      a.brandIndex = ebx & 0xFF;
      a.featureEdx = edx;
    }
    if (maxLeaf >= 2 && __get_cpuid(2, &eax, &ebx, &ecx, &edx)) {
      a.leaf2[0] = eax & 0xFFFFFF00u;
      a.leaf2[1] = ebx;
      a.leaf2[2] = ecx;
      a.leaf2[3] = edx;
    }
    const unsigned maxExtended = __get_cpuid_max(0x80000000u, nullptr);
    if (maxExtended >= 0x80000001u && __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) a.extendedEdx = edx;
    if (maxExtended >= 0x80000005u && __get_cpuid(0x80000005u, &eax, &ebx, &ecx, &edx)) {
      a.amdL1Data = ecx;
      a.amdL1Code = edx;
    }
    if (maxExtended >= 0x80000006u && __get_cpuid(0x80000006u, &eax, &ebx, &ecx, &edx)) a.amdL2 = ecx;
  }
  XxxDecodeCpu(a, cpu);
  if (measureSpeed && (cpu.features & XXX_CPU_RDTSC) != 0) cpu.measuredMHz = XxxMeasureCpuSpeedMhz();
}

void XxxDescribeOS(SXxxSystemInfo& info) {
  info.osPlatform = 3;
  info.osKind = 0;
  info.osFlags = XXX_OS_WORKSTATION | XXX_OS_UNICODE;
  utsname names{};
  if (uname(&names) == 0) {
    unsigned major = 0, minor = 0;
    if (std::sscanf(names.release, "%u.%u", &major, &minor) >= 1) {
      info.osMajor = major;
      info.osMinor = minor;
    }
    XxxSnprintf(info.osDisplayName, sizeof(info.osDisplayName), "%s", names.sysname);
  }
  FILE* file = std::fopen("/etc/os-release", "r");
  if (file == nullptr) file = std::fopen("/usr/lib/os-release", "r");
  if (file != nullptr) {
    char line[512];
    while (std::fgets(line, sizeof(line), file) != nullptr) {
      if (std::strncmp(line, "PRETTY_NAME=", 12) != 0) continue;
      char* text = line + 12;
      text[std::strcspn(text, "\r\n")] = 0;
      std::size_t length = std::strlen(text);
      if (length >= 2 && (text[0] == '"' || text[0] == '\'') && text[length - 1] == text[0]) {
        text[length - 1] = 0;
        ++text;
      }
      if (*text != 0) XxxSnprintf(info.osDisplayName, sizeof(info.osDisplayName), "%s", text);
      break;
    }
    std::fclose(file);
  }
}

DWORD XxxGetComputerName(char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  char name[256] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) return 0;
  XxxSnprintf(buffer, size, "%s", name);
  return static_cast<DWORD>(std::strlen(buffer));
}

DWORD XxxGetUserName(char* buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const char* name = nullptr;
  passwd* entry = getpwuid(geteuid());
  if (entry != nullptr) name = entry->pw_name;
  if (name == nullptr) name = std::getenv("USER");
  if (name == nullptr) return 0;
  XxxSnprintf(buffer, size, "%s", name);
  return static_cast<DWORD>(std::strlen(buffer));
}

void XxxGatherSystemInfo(int skipProcessor) {
  SXxxSystemInfo& info = g_XxxSystemInfo;
  const SXxxCpuInfo cpu = info.cpu;
  info = SXxxSystemInfo{};
  info.recordSize = sizeof(SXxxSystemInfo);
  info.cpu = cpu;
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  info.processorCount = processors > 0 ? static_cast<DWORD>(processors) : 1;
  if (skipProcessor == 0) {
    XxxDescribeCpu(info.cpu);
    // The one measurement of the processor's speed serves the cycle timer,
    // and its features choose the block copy.
    if (info.cpu.measuredMHz != 0) g_dwXxxProcessorSpeedMhz = info.cpu.measuredMHz;
    XxxSelectCopyRoutine((info.cpu.features & XXX_CPU_MMX) != 0);
  }
  if (info.cpu.brand == nullptr) info.cpu.brand = "unknown";
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0) {
    info.totalPhysicalMemory = static_cast<ULONGLONG>(pages) * static_cast<ULONGLONG>(pageSize);
  }
  // A machine without a display still counts one monitor; no pointing device
  // is known to the core.
  info.monitorCount = 1;
  XxxDescribeOS(info);
  XxxGetComputerName(info.computerName, sizeof(info.computerName));
  XxxGetUserName(info.userName, sizeof(info.userName));
}

void XxxLogSystemInfo(const SXxxSystemInfo& info, PFN_XXXINFOWRITER writer, void* value) {
  const SXxxCpuInfo& cpu = info.cpu;
  Put(writer, value, "System Information\r\n\r\n  Number of CPUs: %u\r\n\r\n  CPU %u\r\n\r\n", info.processorCount, 0u);
  const DWORD typeHigh = (cpu.architecture << 24) | (cpu.vendor << 16);
  const DWORD typeLow = (cpu.family << 16) | (cpu.model << 8) | (cpu.stepping << 4);
  Put(writer, value, "    Type (0x%08x%08x)\r\n", typeHigh, typeLow);
  Put(writer, value, "      Architecture          : %s\r\n", cpu.architecture == XXX_CPU_ARCH_IA32 ? "IA-32" : "unknown");
  Put(writer, value, "      Vendor                : %s\r\n",
      cpu.vendor == XXX_CPU_VENDOR_INTEL ? "Intel" : cpu.vendor == XXX_CPU_VENDOR_AMD ? "AMD" : "unknown");
  Put(writer, value, "      Architecture Revision : %d\r\n", 0);
  const char* familyName = cpu.family == 5    ? " (Pentium)"
                           : cpu.family == 6  ? " (P6)"
                           : cpu.family == 15 ? " (Pentium4)"
                           : cpu.family == 31 ? " (Itanium)"
                                              : "";
  if (cpu.family < 10) {
    Put(writer, value, "      Family                : %d%s\r\n", static_cast<int>(cpu.family), familyName);
  } else {
    Put(writer, value, "  Family                : %02xh%s\r\n", cpu.family, familyName);
  }
  Put(writer, value, "      Model                 : %d\r\n", static_cast<int>(cpu.model));
  Put(writer, value, "      Revision              : %d\r\n", static_cast<int>(cpu.stepping));
  Put(writer, value, "      Mobile                : N/A\r\n");
  Put(writer, value, "      Multiprocessor capable: %s\r\n", (cpu.features & XXX_CPU_MULTIPROCESSOR) ? "Yes" : "No");
  Put(writer, value, "      Brand                 : %s\r\n", cpu.brand != nullptr ? cpu.brand : "unknown");
  Put(writer, value, "      Qualified Speed       : N/A\r\n");
  if (cpu.measuredMHz == 0) {
    Put(writer, value, "      Actual Speed          : N/A\r\n\r\n");
  } else if (cpu.measuredMHz <= 1000) {
    Put(writer, value, "      Actual Speed          : %d MHz\r\n\r\n", static_cast<int>(cpu.measuredMHz));
  } else {
    Put(writer, value, "      Actual Speed          : %.2f GHz\r\n\r\n", cpu.measuredMHz / 1000.0);
  }
  Put(writer, value, "    Features (0x%08x%08x)\r\n      Mobile        : N/A\r\n", 0u, cpu.features);
  static const struct {
    const char* label;
    DWORD bit;
  } kFeatureLines[] = {{"Multiprocessor", XXX_CPU_MULTIPROCESSOR}, {"CPUID         ", XXX_CPU_CPUID},
                       {"TSC           ", XXX_CPU_TSC},           {"RDTSC         ", XXX_CPU_RDTSC},
                       {"CMPXCHG8B     ", XXX_CPU_CMPXCHG8B},     {"CMOV          ", XXX_CPU_CMOV},
                       {"FXSR          ", XXX_CPU_FXSR},          {"MMX           ", XXX_CPU_MMX},
                       {"SSE           ", XXX_CPU_SSE},           {"SSE2          ", XXX_CPU_SSE2},
                       {"3DNow         ", XXX_CPU_3DNOW},         {"3DNowExt      ", XXX_CPU_3DNOWEXT},
                       {"MMXExt        ", XXX_CPU_MMXEXT},        {"Itanium       ", 0}};
  for (const auto& line : kFeatureLines) {
    Put(writer, value, "      %s: %s\r\n", line.label, line.bit != 0 ? Mark(cpu, line.bit) : "-");
  }
  Put(writer, value, "\r\n");
  const DWORD cacheWord = (cpu.caches[kL1I].present ? 1u : 0u) | (cpu.caches[kL1D].present ? 2u : 0u) |
                          (cpu.caches[kL2].present ? 4u : 0u) | (cpu.caches[kL3].present ? 8u : 0u);
  Put(writer, value, "    Cache Info (0x%08x%08x)\r\n", 0u, cacheWord);
  PutCache(writer, value, "      L1I: ", cpu.caches[kL1I], true);
  PutCache(writer, value, "      L1D: ", cpu.caches[kL1D], false);
  PutCache(writer, value, "      L2 : ", cpu.caches[kL2], false);
  PutCache(writer, value, "      L3 : ", cpu.caches[kL3], false);
  Put(writer, value, "\r\n");
  const LONG megabytes = XxxDoubleToInt(static_cast<double>(info.totalPhysicalMemory) / 1048576.0);
  Put(writer, value, "  Total Physical Memory: %u MB\r\n\r\n", static_cast<unsigned>(megabytes));
  Put(writer, value, "  Number of Monitors: %u\r\n\r\n", info.monitorCount == 0 ? 1u : info.monitorCount);
  Put(writer, value, "  Mouse %spresent\r\n", info.mousePresent ? "" : "not ");
  if (info.mousePresent) {
    Put(writer, value, "  Mouse wheel %spresent\r\n", info.mouseWheelPresent ? "" : "not ");
    Put(writer, value, "  Mouse buttons: %u\r\n", info.mouseButtons);
  }
  Put(writer, value, "\r\n  Operating System\r\n    %s\r\n    %u.%u\r\n", info.osDisplayName, info.osMajor,
      info.osMinor);
  if (info.servicePackMajor != 0 || info.servicePackMinor != 0) {
    if (info.servicePackMinor != 0) {
      Put(writer, value, "    Service Pack %u.%u\r\n", info.servicePackMajor, info.servicePackMinor);
    } else {
      Put(writer, value, "    Service Pack %u\r\n", info.servicePackMajor);
    }
  }
  if (info.osFlags & XXX_OS_DOMAINCONTROLLER) Put(writer, value, "    Domain Controller\r\n");
  Put(writer, value, "    Unicode %ssupported\r\n\r\n", (info.osFlags & XXX_OS_UNICODE) ? "" : "not ");
  Put(writer, value, "  Computer Name: %s\r\n\r\n", info.computerName);
  // The report of the process's own record chooses the block copy again
  // (a record made up elsewhere says nothing about this processor).
  if (&info == &g_XxxSystemInfo && (info.cpu.features & XXX_CPU_CPUID) != 0) {
    XxxSelectCopyRoutine((info.cpu.features & XXX_CPU_MMX) != 0);
  }
}

int XxxFpuPrecision() {
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  switch ((control >> 8) & 3) {
    case 0: return 24;
    case 2: return 53;
    case 3: return 64;
    default: return 0;
  }
}
