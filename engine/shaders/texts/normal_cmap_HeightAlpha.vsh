; normal_cmap_HeightAlpha: a rigid mesh through its control matrix, lit by
; the light into the diffuse and specular colours, times the vertex colour
; 0, plus the vertex colour 1 in the specular colour, with alpha from
; height; texture coordinates come from the stage blocks that follow.
#include "_def_.vsh"
#include "dcl_normal.vsh"
#include "template_controlmatrix.vsh"
#include "template_light.vsh"
mul r6.xyz, r6, v6
add r7.xyz, r7, v7
#include "template_HeightAlpha.vsh"
mov oD0, r6
mov oD1, r7
