// Writes the C++ source that carries the engine's shaders:
//
//   EmbedShaders <output.cpp> <sprite distance fog.vsh> <sprite height fog.vsh> <text.vsh>...
//
// Every text file is embedded as it stands under its file name without
// ".vsh"; the two sprite shaders are assembled into tokens here, so a
// shader that does not assemble cleanly (errors or warnings) fails the
// build.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"

namespace {

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return true;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(".vsh");
  if (dot != std::string::npos && dot + 4 == name.size()) name.resize(dot);
  return name;
}

// A C++ string literal of the bytes, one source line per text line.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n\"\n    \"";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F || c == '?') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool Assemble(const std::string& path, const std::string& text, std::vector<DWORD>& tokens) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* messages = nullptr;
  const HRESULT hr =
      D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, &messages);
  bool ok = SUCCEEDED(hr) && code != nullptr && messages == nullptr;
  if (messages != nullptr) {
    std::fprintf(stderr, "%s:\n%s\n", path.c_str(), static_cast<const char*>(messages->GetBufferPointer()));
    messages->Release();
  }
  if (code != nullptr) {
    const DWORD* first = static_cast<const DWORD*>(code->GetBufferPointer());
    tokens.assign(first, first + code->GetBufferSize() / sizeof(DWORD));
    code->Release();
  }
  if (!ok) std::fprintf(stderr, "%s: does not assemble cleanly (0x%08X)\n", path.c_str(), static_cast<unsigned>(hr));
  return ok;
}

std::string TokenArray(const char* name, const std::vector<DWORD>& tokens) {
  std::string out = std::string("const DWORD ") + name + "[] = {";
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08Xu,", static_cast<unsigned>(tokens[i]));
    out += (i % 6 == 0) ? "\n    " : " ";
    out += word;
  }
  return out + "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <output.cpp> <sprite distance fog.vsh> <sprite height fog.vsh> <text.vsh>...\n",
                 argv[0]);
    return 2;
  }
  std::ostringstream out;
  out << "// Written by EmbedShaders at build time; do not edit.\n"
         "#include \"engine/shaders/W3ShaderTexts.h\"\n\n";

  const char* const spriteNames[2][2] = {{"g_W3SpriteDistanceFogTokens", "g_W3SpriteDistanceFogSource"},
                                         {"g_W3SpriteHeightFogTokens", "g_W3SpriteHeightFogSource"}};
  for (int i = 0; i < 2; ++i) {
    const std::string path = argv[2 + i];
    std::string text;
    if (!ReadText(path, text)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    std::vector<DWORD> tokens;
    if (!Assemble(path, text, tokens)) return 1;
    out << TokenArray(spriteNames[i][0], tokens);
    out << "const char " << spriteNames[i][1] << "[] =\n    " << Literal(text) << ";\n\n";
  }

  std::vector<std::string> paths(argv + 4, argv + argc);
  std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) { return BaseName(a) < BaseName(b); });
  out << "const SW3ShaderText g_W3ShaderTexts[] = {\n";
  for (const std::string& path : paths) {
    std::string text;
    if (!ReadText(path, text)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    out << "    {\"" << BaseName(path) << "\", " << text.size() << "u,\n     " << Literal(text) << "},\n";
  }
  out << "};\nconst UINT g_nW3ShaderTexts = " << paths.size() << "u;\n";

  // Written only when it changed, so that an unchanged text set rebuilds
  // nothing.
  const std::string result = out.str();
  std::string previous;
  if (ReadText(argv[1], previous) && previous == result) return 0;
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << result;
  if (!file.good()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
