; normal_FogAndHeightTable_WithFog: a rigid mesh through its control matrix,
; raised by the height offset and darkened by the visibility of its cell in
; the fog-and-height table, lit by the light into the diffuse and specular
; colours, with linear fog in oFog (height fog with DHeightFogSwitch, also
; in alpha with DDistanceFogInAlpha); texture coordinates come from the
; stage blocks that follow.
#include "_def_.vsh"
#include "dcl_normal.vsh"
#include "template_controlmatrix.vsh"
#include "template_light.vsh"
mul r6.xyz, r6, r8.x
mul r7.xyz, r7, r8.x
#include "template_distancefog.vsh"
mov oD0, r6
mov oD1, r7
