/*
 * Holds the one table that tells how many operands a vertex-shader instruction takes, and two
 * linear searches over it, by mnemonic and by opcode. The table is constant, so a returned pointer
 * stays valid for the whole run and callers may keep it.
 */
#include "platform/d3d9/D3DXShaderTokens.h"

#include <cstring>

namespace ShaderTokens {

namespace {

// Columns follow SOpInfo: name, opcode, destinations, sources, slots, first major version, kind,
// matrix rows. m4x3, for instance, writes one register from two sources, costs 3 slots and reads 3
// rows. The interpreter's decoder adds the two operand counts to know how many parameter tokens
// follow, so a wrong count misplaces every later instruction.
constexpr SOpInfo kOps[] = {
    {"nop", OP_NOP, 0, 0, 1, 1, KIND_VECTOR, 0},     {"mov", OP_MOV, 1, 1, 1, 1, KIND_VECTOR, 0},
    {"add", OP_ADD, 1, 2, 1, 1, KIND_VECTOR, 0},     {"sub", OP_SUB, 1, 2, 1, 1, KIND_VECTOR, 0},
    {"mad", OP_MAD, 1, 3, 1, 1, KIND_VECTOR, 0},     {"mul", OP_MUL, 1, 2, 1, 1, KIND_VECTOR, 0},
    {"rcp", OP_RCP, 1, 1, 1, 1, KIND_SCALAR, 0},     {"rsq", OP_RSQ, 1, 1, 1, 1, KIND_SCALAR, 0},
    {"dp3", OP_DP3, 1, 2, 1, 1, KIND_DP3, 0},        {"dp4", OP_DP4, 1, 2, 1, 1, KIND_DP4, 0},
    {"min", OP_MIN, 1, 2, 1, 1, KIND_VECTOR, 0},     {"max", OP_MAX, 1, 2, 1, 1, KIND_VECTOR, 0},
    {"slt", OP_SLT, 1, 2, 1, 1, KIND_VECTOR, 0},     {"sge", OP_SGE, 1, 2, 1, 1, KIND_VECTOR, 0},
    {"exp", OP_EXP, 1, 1, 10, 1, KIND_SCALAR, 0},    {"log", OP_LOG, 1, 1, 10, 1, KIND_SCALAR, 0},
    {"lit", OP_LIT, 1, 1, 3, 1, KIND_SPECIAL, 0},    {"dst", OP_DST, 1, 2, 1, 1, KIND_SPECIAL, 0},
    {"lrp", OP_LRP, 1, 3, 2, 2, KIND_VECTOR, 0},     {"frc", OP_FRC, 1, 1, 3, 1, KIND_VECTOR, 0},
    {"m4x4", OP_M4x4, 1, 2, 4, 1, KIND_MATRIX, 4},   {"m4x3", OP_M4x3, 1, 2, 3, 1, KIND_MATRIX, 3},
    {"m3x4", OP_M3x4, 1, 2, 4, 1, KIND_MATRIX, 4},   {"m3x3", OP_M3x3, 1, 2, 3, 1, KIND_MATRIX, 3},
    {"m3x2", OP_M3x2, 1, 2, 2, 1, KIND_MATRIX, 2},   {"pow", OP_POW, 1, 2, 3, 2, KIND_SCALAR, 0},
    {"crs", OP_CRS, 1, 2, 2, 2, KIND_SPECIAL, 0},    {"abs", OP_ABS, 1, 1, 1, 2, KIND_VECTOR, 0},
    {"nrm", OP_NRM, 1, 1, 3, 2, KIND_SPECIAL, 0},    {"sincos", OP_SINCOS, 1, 3, 8, 2, KIND_SPECIAL, 0},
    {"rep", OP_REP, 0, 1, 3, 2, KIND_FLOW, 0},       {"endrep", OP_ENDREP, 0, 0, 2, 2, KIND_FLOW, 0},
    {"if", OP_IF, 0, 1, 3, 2, KIND_FLOW, 0},         {"else", OP_ELSE, 0, 0, 1, 2, KIND_FLOW, 0},
    {"endif", OP_ENDIF, 0, 0, 1, 2, KIND_FLOW, 0},   {"mova", OP_MOVA, 1, 1, 1, 2, KIND_VECTOR, 0},
    {"expp", OP_EXPP, 1, 1, 1, 1, KIND_SCALAR, 0},   {"logp", OP_LOGP, 1, 1, 1, 1, KIND_SCALAR, 0},
};

}  // namespace

// The comparison is exact and case-sensitive, so the name must already be lower case, and it must
// not be null.
const SOpInfo* FindOp(const char* pszLowerName) {
  for (const SOpInfo& op : kOps) {
    if (std::strcmp(op.pszName, pszLowerName) == 0) return &op;
  }
  return nullptr;
}

// Also null for defi and defb, so a decoder has to handle the declaration and definition opcodes
// before it asks here.
const SOpInfo* FindOp(WORD opcode) {
  for (const SOpInfo& op : kOps) {
    if (op.opcode == opcode) return &op;
  }
  return nullptr;
}

}  // namespace ShaderTokens
