#include "platform/dbghelp/ElfImage.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

bool Fail(std::string* error, const std::string& reason) {
  if (error != nullptr) *error = reason;
  return false;
}

// The whole file with its section headers checked against its size.
struct SElfFile {
  std::vector<char> bytes;
  const Elf64_Ehdr* header = nullptr;
  const Elf64_Shdr* sections = nullptr;
  size_t sectionCount = 0;

  bool Load(const char* path, std::string* error) {
    if (path == nullptr) return Fail(error, "no file name");
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(error, std::string("cannot open ") + path);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(Elf64_Ehdr)) return Fail(error, "not an ELF file");
    header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0) return Fail(error, "not an ELF file");
    if (header->e_ident[EI_CLASS] != ELFCLASS64 || header->e_ident[EI_DATA] != ELFDATA2LSB) {
      return Fail(error, "not a 64-bit little-endian ELF file");
    }
    if (header->e_shentsize != sizeof(Elf64_Shdr) || !Holds(header->e_shoff, Elf64_Off(header->e_shnum) * sizeof(Elf64_Shdr))) {
      return Fail(error, "section table outside the file");
    }
    sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    sectionCount = header->e_shnum;
    return true;
  }

  bool Holds(Elf64_Off offset, Elf64_Xword size) const {
    return offset <= bytes.size() && size <= bytes.size() - offset;
  }

  // A name from a string table section, or "" when out of range.
  const char* String(size_t table, Elf64_Word offset) const {
    if (table >= sectionCount) return "";
    const Elf64_Shdr& strings = sections[table];
    if (strings.sh_type != SHT_STRTAB || !Holds(strings.sh_offset, strings.sh_size) || offset >= strings.sh_size) {
      return "";
    }
    const char* start = bytes.data() + strings.sh_offset + offset;
    // The table must end its last string inside the section.
    if (std::memchr(start, '\0', strings.sh_size - offset) == nullptr) return "";
    return start;
  }
};

}  // namespace

bool XxxReadImageSections(const char* path, std::vector<SXxxImageSection>& sections, std::string* error) {
  sections.clear();
  SElfFile file;
  if (!file.Load(path, error)) return false;
  for (size_t i = 1; i < file.sectionCount; ++i) {
    const Elf64_Shdr& section = file.sections[i];
    if ((section.sh_flags & SHF_ALLOC) == 0 || section.sh_size == 0) continue;
    sections.push_back({static_cast<DWORD>(i), file.String(file.header->e_shstrndx, section.sh_name), section.sh_addr,
                        section.sh_size, (section.sh_flags & SHF_EXECINSTR) != 0});
  }
  return true;
}

bool XxxReadImageFunctions(const char* path, std::vector<SXxxImageSymbol>& functions, std::string* error) {
  functions.clear();
  SElfFile file;
  if (!file.Load(path, error)) return false;
  const Elf64_Shdr* table = nullptr;
  for (Elf64_Word type : {SHT_SYMTAB, SHT_DYNSYM}) {
    for (size_t i = 1; i < file.sectionCount && table == nullptr; ++i) {
      if (file.sections[i].sh_type == type) table = &file.sections[i];
    }
    if (table != nullptr) break;
  }
  if (table == nullptr) return true;  // a stripped program has no symbols
  if (table->sh_entsize != sizeof(Elf64_Sym) || !file.Holds(table->sh_offset, table->sh_size)) {
    return Fail(error, "symbol table outside the file");
  }
  const auto* symbols = reinterpret_cast<const Elf64_Sym*>(file.bytes.data() + table->sh_offset);
  const size_t count = table->sh_size / sizeof(Elf64_Sym);
  for (size_t i = 1; i < count; ++i) {
    const Elf64_Sym& symbol = symbols[i];
    if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= file.sectionCount) {
      continue;
    }
    const char* name = file.String(table->sh_link, symbol.st_name);
    if (name[0] == '\0') continue;
    functions.push_back({name, symbol.st_shndx, symbol.st_value, symbol.st_size});
  }
  std::sort(functions.begin(), functions.end(), [](const SXxxImageSymbol& a, const SXxxImageSymbol& b) {
    return a.address != b.address ? a.address < b.address : a.name < b.name;
  });
  return true;
}

bool XxxImageLogicalAddress(const std::vector<SXxxImageSection>& sections, DWORD64 address, DWORD* section,
                            DWORD64* offset) {
  for (const SXxxImageSection& candidate : sections) {
    if (address >= candidate.address && address - candidate.address < candidate.size) {
      if (section != nullptr) *section = candidate.number;
      if (offset != nullptr) *offset = address - candidate.address;
      return true;
    }
  }
  return false;
}

std::string XxxLinkerMapPath(const std::string& program) {
  const size_t slash = program.find_last_of('/');
  const size_t dot = program.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return program.substr(0, dot) + ".map";
  return program + ".map";
}
