; template_controlmatrix: a rigid vertex through the mesh's control matrix
; (c9-c11) into object space: r0 = position (w = 1), r1 = unit normal. With
; the fog-and-height table (_cFogAndHeightTable) r8 = the constant of the
; vertex's cell, indexed by the cell index v5.x: (visibility, height offset,
; 0, 1), and the height offset raises the position. r2 = the clip-space
; position, also written to oPos.
m4x3 r0.xyz, v0, cControlMatrix
mov r0.w, cConsts.y
#ifdef _cFogAndHeightTable
SetAddress a0.x, v5.x
mov r8, c[a0.x + _cFogAndHeightTable]
add r0.y, r0.y, r8.y
#endif
m4x4 r2, r0, cWorldViewProj
mov oPos, r2
m3x3 r1.xyz, v1, cControlMatrix
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
