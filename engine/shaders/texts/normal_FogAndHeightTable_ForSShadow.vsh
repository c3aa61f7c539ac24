; normal_FogAndHeightTable_ForSShadow: a rigid mesh through its control
; matrix, raised by the height offset and darkened by the visibility of its
; cell in the fog-and-height table, for the shadow map: the flat colour c5
; with the facing of the shadow light in alpha; texture coordinates come
; from the stage blocks that follow.
#include "_def_.vsh"
#include "dcl_normal.vsh"
#include "template_controlmatrix.vsh"
#include "template_sshadow.vsh"
mul r6.xyz, r6, r8.x
mul r7.xyz, r7, r8.x
mov oD0, r6
mov oD1, r7
