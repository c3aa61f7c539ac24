// Runs one vertex through vertex-shader tokens on the CPU, so that tests can
// see what a shader computes: inputs are bound by the shader's declarations
// (usage and usage index), constants come from the caller unless the shader
// defines them, and the output registers come back.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/d3d9/D3D9Types.h"

inline constexpr int kShaderFloatConstants = 256;
inline constexpr int kShaderIntConstants = 16;
inline constexpr int kShaderBoolConstants = 16;
// Runaway flow control stops after this many executed instructions.
inline constexpr int kShaderMaxExecutedInstructions = 1 << 20;

struct SShaderVertexInput {
  BYTE usage = D3DDECLUSAGE_POSITION;  // a D3DDECLUSAGE
  BYTE usageIndex = 0;
  float value[4] = {0, 0, 0, 1};
};

struct SShaderConstants {
  float f[kShaderFloatConstants][4] = {};
  int i[kShaderIntConstants][4] = {};
  BOOL b[kShaderBoolConstants] = {};
};

struct SShaderVertexOutput {
  float oPos[4] = {};
  float oD[2][4] = {};
  float oT[8][4] = {};
  float oFog = 0;
  float oPts = 0;
};

namespace ShaderTokens {
struct SOpInfo;
}

struct SShaderParam {
  DWORD token = 0;
  DWORD relToken = 0;  // versions 2.0 and later: the address-register token
};

struct SShaderInstruction {
  WORD opcode = 0;
  const ShaderTokens::SOpInfo* pOp = nullptr;
  SShaderParam params[4];
  int nParams = 0;
  DWORD extra[4] = {};   // dcl's usage token, def's values
  std::size_t jump = 0;  // flow control: the matching instruction
};

// Reads the instruction list of a vertex shader 1.1 or 2.0: if jumps to its
// else or endif, else to its endif, rep past its endrep. false for tokens
// that are not a well-formed shader (unknown instructions, lengths that do
// not agree, unbalanced flow control).
bool ShaderDecodeVertex(const DWORD* tokens, std::size_t count, bool& bV2, std::vector<SShaderInstruction>& program);

// D3D_OK with the outputs; D3DERR_INVALIDCALL for tokens that are not a
// well-formed vertex shader (nothing is written to out then), E_FAIL when
// the executed instruction count passes its limit.
HRESULT ShaderRunVertex(const DWORD* tokens, std::size_t count, const std::vector<SShaderVertexInput>& inputs,
                        const SShaderConstants& constants, SShaderVertexOutput& out);
