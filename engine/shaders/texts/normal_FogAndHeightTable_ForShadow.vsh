; normal_FogAndHeightTable_ForShadow: a rigid mesh through its control
; matrix, raised by the height offset and darkened by the visibility of its
; cell in the fog-and-height table, in the flat colour of the shadow pass
; (c5); texture coordinates come from the stage blocks that follow.
#include "_def_.vsh"
#include "dcl_normal.vsh"
#include "template_controlmatrix.vsh"
mov r6, cAmbient
mov r7, cConsts.x
mul r6.xyz, r6, r8.x
mul r7.xyz, r7, r8.x
mov oD0, r6
mov oD1, r7
