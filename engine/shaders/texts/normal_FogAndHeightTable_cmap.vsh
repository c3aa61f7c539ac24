; normal_FogAndHeightTable_cmap: a rigid mesh through its control matrix,
; raised by the height offset and darkened by the visibility of its cell in
; the fog-and-height table, lit by the light into the diffuse and specular
; colours, times the vertex colour 0, plus the vertex colour 1 in the
; specular colour; texture coordinates come from the stage blocks that
; follow.
#include "_def_.vsh"
#include "dcl_normal.vsh"
#include "template_controlmatrix.vsh"
#include "template_light.vsh"
mul r6.xyz, r6, r8.x
mul r7.xyz, r7, r8.x
mul r6.xyz, r6, v6
add r7.xyz, r7, v7
mov oD0, r6
mov oD1, r7
