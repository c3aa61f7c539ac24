; normal_Invisible_WithFog: a rigid mesh through its control matrix, lit by
; the light into the diffuse and specular colours, with the invisibility
; effect in alpha, with linear fog in oFog (height fog with
; DHeightFogSwitch, also in alpha with DDistanceFogInAlpha); texture
; coordinates come from the stage blocks that follow.
#include "_def_.vsh"
#include "dcl_normal.vsh"
#include "template_controlmatrix.vsh"
#include "template_light.vsh"
#include "template_InvisibleFx.vsh"
#include "template_distancefog.vsh"
mov oD0, r6
mov oD1, r7
