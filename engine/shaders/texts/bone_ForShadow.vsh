; bone_ForShadow: a skinned mesh (two bone influences), in the flat colour
; of the shadow pass (c5); texture coordinates come from the stage blocks
; that follow.
#include "_def_.vsh"
#include "dcl_bone.vsh"
#include "template_bone.vsh"
mov r6, cAmbient
mov r7, cConsts.x
mov oD0, r6
mov oD1, r7
