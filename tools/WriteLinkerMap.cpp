// Writes the linker map of a program beside it, for the crash report:
//
//   WriteLinkerMap <program> [<map file>]
//
// The map file defaults to the program's path with ".map" in place of its
// extension. Sections are numbered as in the program file's section table
// and offsets count from the section's start, the way the crash report
// computes a frame's logical address. Public symbols carry their mangled
// name after a '?', which marks the decorated name for the map reader; the
// "Line numbers for" blocks come from the program's debug information (one
// block per source file; a program without it gets none).
#include <backtrace.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/dbghelp/ElfImage.h"

namespace {

// Longer lines are cut by the reader; the name gives way.
constexpr size_t kMaxNameLength = 900;
// Distance between the addresses whose source line is looked up.
constexpr DWORD64 kLineStride = 16;

struct SLineEntry {
  int line;
  DWORD section;
  DWORD64 offset;
};

struct SLineQuery {
  const char* file = nullptr;
  int line = 0;
};

int TakeInnermost(void* data, uintptr_t, const char* file, int line, const char*) {
  auto* query = static_cast<SLineQuery*>(data);
  if (file == nullptr || line <= 0) return 0;
  query->file = file;
  query->line = line;
  return 1;
}

void IgnoreError(void*, const char*, int) {}

int TakeFirstBias(dl_phdr_info* info, size_t, void* data) {
  *static_cast<uintptr_t*>(data) = info->dlpi_addr;
  return 1;
}

// libbacktrace places the file it is given at this tool's own load bias (it
// takes the file for the running program); a program linked at fixed
// addresses needs none. The bias under which the functions' lines are found.
uintptr_t LookUpBias(backtrace_state* state, const std::vector<SXxxImageSymbol>& functions) {
  uintptr_t own = 0;
  dl_iterate_phdr(TakeFirstBias, &own);
  for (uintptr_t bias : {own, uintptr_t{0}}) {
    int found = 0;
    for (size_t i = 0; i < functions.size() && i < 4096 && found == 0; i += 16) {
      SLineQuery query;
      backtrace_pcinfo(state, static_cast<uintptr_t>(functions[i].address) + bias, TakeInnermost, IgnoreError, &query);
      if (query.file != nullptr) ++found;
    }
    if (found > 0) return bias;
  }
  return own;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: WriteLinkerMap <program> [<map file>]\n");
    return 2;
  }
  const std::string program = argv[1];
  const std::string mapPath = argc == 3 ? argv[2] : XxxLinkerMapPath(program);
  const std::string module = BaseName(program);

  std::vector<SXxxImageSection> sections;
  std::vector<SXxxImageSymbol> functions;
  std::string error;
  if (!XxxReadImageSections(program.c_str(), sections, &error) ||
      !XxxReadImageFunctions(program.c_str(), functions, &error)) {
    std::fprintf(stderr, "WriteLinkerMap: %s: %s\n", program.c_str(), error.c_str());
    return 1;
  }

  const std::string temporary = mapPath + ".tmp";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "WriteLinkerMap: cannot write %s\n", temporary.c_str());
    return 1;
  }
  std::fprintf(out, " %s\n\n Preferred load address is 0000000000000000\n\n", module.c_str());
  std::fprintf(out, " Start         Length     Name                   Class\n");
  for (const SXxxImageSection& section : sections) {
    std::fprintf(out, " %04x:%08llx %08llxH %-23s %s\n", section.number, 0ull,
                 static_cast<unsigned long long>(section.size), section.name.c_str(), section.code ? "CODE" : "DATA");
  }
  std::fprintf(out, "\n  Address         Publics by Value              Rva+Base     Lib:Object\n\n");

  auto sectionOf = [&](const SXxxImageSymbol& symbol) -> const SXxxImageSection* {
    for (const SXxxImageSection& section : sections) {
      if (section.number == symbol.section) return &section;
    }
    return nullptr;
  };
  for (const SXxxImageSymbol& symbol : functions) {
    const SXxxImageSection* section = sectionOf(symbol);
    if (section == nullptr || symbol.address < section->address) continue;
    std::string name = symbol.name.substr(0, kMaxNameLength);
    std::fprintf(out, " %04x:%08llx       ?%-26s %016llx f   %s\n", section->number,
                 static_cast<unsigned long long>(symbol.address - section->address), name.c_str(),
                 static_cast<unsigned long long>(symbol.address), module.c_str());
  }

  // Source lines: sampled through each function, one entry where the line
  // changes, grouped by source file.
  std::map<std::string, std::vector<SLineEntry>> lines;
  backtrace_state* state = backtrace_create_state(program.c_str(), 0, IgnoreError, nullptr);
  const uintptr_t bias = state != nullptr ? LookUpBias(state, functions) : 0;
  for (const SXxxImageSymbol& symbol : functions) {
    const SXxxImageSection* section = sectionOf(symbol);
    if (state == nullptr || section == nullptr || !section->code || symbol.address < section->address) continue;
    const char* lastFile = nullptr;
    int lastLine = 0;
    const DWORD64 size = symbol.size > 0 ? symbol.size : 1;
    for (DWORD64 at = 0; at < size; at += kLineStride) {
      SLineQuery query;
      backtrace_pcinfo(state, static_cast<uintptr_t>(symbol.address + at) + bias, TakeInnermost, IgnoreError, &query);
      if (query.file == nullptr || (query.file == lastFile && query.line == lastLine)) continue;
      lastFile = query.file;
      lastLine = query.line;
      lines[query.file].push_back({query.line, section->number, symbol.address + at - section->address});
    }
  }
  for (const auto& [file, entries] : lines) {
    std::fprintf(out, "\nLine numbers for %s(%s) segment .text\n\n", module.c_str(), file.c_str());
    for (size_t i = 0; i < entries.size(); ++i) {
      std::fprintf(out, " %5d %04x:%08llx", entries[i].line, entries[i].section,
                   static_cast<unsigned long long>(entries[i].offset));
      if (i % 4 == 3 || i + 1 == entries.size()) std::fputc('\n', out);
    }
  }
  const bool written = std::ferror(out) == 0;
  if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), mapPath.c_str()) != 0) {
    std::fprintf(stderr, "WriteLinkerMap: cannot write %s\n", mapPath.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
