; _def_: the start of every variant: the shader version that DVersion
; chooses (2: vs_2_0, else vs_1_1), the instruction that loads the address
; register in that version, and the constant registers every variant
; reads:
;   c0-c3  transposed world-view-projection matrix
;   c4     light direction in object space (towards the light)
;   c5     ambient term, c6 diffuse term, c7 specular term
;   c8     (0, 1, 9999, colour factor)
;   c9-c11 the mesh's control matrix (rigid meshes; three transposed rows)
#if DVersion == 2
vs_2_0
#define SetAddress mova
#else
vs_1_1
#define SetAddress mov
#endif
#define cWorldViewProj c0
#define cLightDir c4
#define cAmbient c5
#define cDiffuse c6
#define cSpecular c7
#define cConsts c8
#define cControlMatrix c9
