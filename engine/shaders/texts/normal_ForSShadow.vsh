; normal_ForSShadow: a rigid mesh through its control matrix, for the shadow
; map: the flat colour c5 with the facing of the shadow light in alpha;
; texture coordinates come from the stage blocks that follow.
#include "_def_.vsh"
#include "dcl_normal.vsh"
#include "template_controlmatrix.vsh"
#include "template_sshadow.vsh"
mov oD0, r6
mov oD1, r7
