; bone_ForSShadow: a skinned mesh (two bone influences), for the shadow map:
; the flat colour c5 with the facing of the shadow light in alpha; texture
; coordinates come from the stage blocks that follow.
#include "_def_.vsh"
#include "dcl_bone.vsh"
#include "template_bone.vsh"
#include "template_sshadow.vsh"
mov oD0, r6
mov oD1, r7
