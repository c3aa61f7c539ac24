// Vertex shaders 1.1 and 2.0 as GLSL 3.30: the token stream written out as
// one vertex program that computes what the token interpreter computes and
// hands its outputs to the generated pixel path.
//
// Input register vN is the attribute at location N (attributes a draw does
// not feed read (0, 0, 0, 1), as undeclared inputs do). The float constants
// are the uniform array uC[256], the integer and boolean ones uI[16] and
// uB[16]; registers the shader defines are literals in the program. oPos
// becomes the clip position with Direct3D's depth range and pixel centres
// (uniform uViewport as the fixed-function path has it); oD0 and oD1 (each
// clamped to [0, 1] as the rasteriser does), oT0-oT7 and oFog become the
// pixel path's vDiffuse, vSpecular, vTex0-vTex7 and vFogDepth. oPts is
// ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "platform/d3d9/ShaderInterpreter.h"

struct SXxxGlShaderInput {
  BYTE usage = 0;       // a D3DDECLUSAGE
  BYTE usageIndex = 0;
  UINT location = 0;    // the input register's number
};

struct SXxxGlTranslatedShader {
  std::string text;                        // the GLSL vertex program
  std::vector<SXxxGlShaderInput> inputs;   // from the dcl instructions
  bool version2 = false;
  // The program's pieces for running many translations in one program:
  // the function ReadC (relative constant reads) and the statements of
  // main up to the outputs oPos, oD0, oD1, oT0-oT7 and oFog, with the
  // registers declared.
  std::string readFunction;
  std::string body;
  // The specular colour's red, green and blue (oD1.rgb) are zero whatever
  // the inputs when every float constant component listed here (register
  // times 4 plus component) is zero; an empty list: always zero. Not
  // known (specularZeroKnown false) when the shader reads inputs, relative
  // constants or loops and branches into them.
  bool specularZeroKnown = false;
  std::vector<WORD> specularZeroWhen;
  // The float constant registers the program reads by number (bit r of
  // word r / 64), and whether it also reads some through the address
  // register (then any register may be read).
  std::uint64_t constantsRead[4] = {};
  bool relativeConstants = false;
};

// The uniform block the devices' programs of translated shaders read
// (std140, at binding point 0): the viewport, the fog switch (x) and the
// float constants that do not go up with every draw.
inline constexpr const char* XXX_GL_DRAW_BLOCK = "XxxDrawBlock";
inline constexpr unsigned int XXX_GL_DRAW_BLOCK_BINDING = 0;
inline constexpr std::size_t XXX_GL_DRAW_BLOCK_BYTES = 32 + 256 * 16;

// The vertex program a device draws a translation with: uViewport and
// uFogFromW read from the draw block, and when hot is given (256 bits) and
// the translation reads no constant relatively, the float constants split:
// the registers of hot that the program reads come from the uniform array
// uH, in ascending order (listed in hotRegisters), every other one from
// the block. Without hot every constant stays in uC as in the
// translation's text.
std::string XxxGlDrawProgramText(const SXxxGlTranslatedShader& shader, const std::uint64_t* hot,
                                 std::vector<UINT>* hotRegisters);

// false (out untouched) for tokens that are not a well-formed vertex shader
// 1.1 or 2.0 of the instructions the interpreter runs.
bool XxxGlTranslateVertexShader(const DWORD* tokens, std::size_t count, SXxxGlTranslatedShader* out);

// Whether the translated shader's specular colour has no red, green or
// blue at these float constants (256 registers of four floats), so that
// adding it to the pixel changes nothing.
bool XxxGlSpecularIsBlack(const SXxxGlTranslatedShader& shader, const float* constants);

// Compiles one GL shader of the kind in the current GL context: its name,
// or 0 with the compiler's message in log (when given).
unsigned int XxxGlCompileShader(unsigned int kind, const std::string& text, std::string* log);

// Links a GL program whose shaders are attached: the program, or 0 with the
// linker's message in log (when given) and the program deleted.
unsigned int XxxGlLinkProgram(unsigned int program, std::string* log);

// Whether a translated vertex program compiles and links with the pixel
// path of one stage (diffuse through) in the current GL context; false with
// the compiler's or linker's message in log. pixelShader, when not 0, is
// that pixel path compiled once (XxxGlCompileLinkPixelShader) for many
// links; the caller deletes it.
bool XxxGlLinkTranslatedShader(const std::string& vertexText, std::string* log, unsigned int pixelShader = 0);
unsigned int XxxGlCompileLinkPixelShader(std::string* log);
void XxxGlDeleteShader(unsigned int shader);

// Runs a translated program on one vertex in the current GL context and
// captures its outputs with transform feedback, oPos as the shader wrote it
// (oPts is not captured); false with the message in log when it does not
// build. For comparing a translation with the interpreter.
bool XxxGlRunTranslatedShader(const SXxxGlTranslatedShader& shader, const std::vector<SShaderVertexInput>& inputs,
                              const SShaderConstants& constants, SShaderVertexOutput* out, std::string* log);

// Runs many translations in one GL program, vertex k through shaders[k]
// with inputs[k], and captures each one's outputs as the one-shader run
// does: one program to build instead of one per shader (building a program
// is what costs under a software renderer). false with the message in log
// when the program does not build or the counts differ.
bool XxxGlRunTranslatedShaders(const std::vector<const SXxxGlTranslatedShader*>& shaders,
                               const std::vector<std::vector<SShaderVertexInput>>& inputs,
                               const SShaderConstants& constants, std::vector<SShaderVertexOutput>* out,
                               std::string* log);
