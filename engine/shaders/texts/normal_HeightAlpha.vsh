; normal_HeightAlpha: a rigid mesh through its control matrix, lit by the
; light into the diffuse and specular colours, with alpha from height;
; texture coordinates come from the stage blocks that follow.
#include "_def_.vsh"
#include "dcl_normal.vsh"
#include "template_controlmatrix.vsh"
#include "template_light.vsh"
#include "template_HeightAlpha.vsh"
mov oD0, r6
mov oD1, r7
