; The sprite batch's height fog: the vertex through the transposed
; world-view-projection matrix c0-c3, its colour v1 and texture coordinate
; v2 passed on, and oFog = the height v0.y times c4.y plus c4.x.
vs_1_1
dcl_position v0
dcl_color v1
dcl_texcoord0 v2
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.w, v0, c3
dp4 r0.z, v0, c2
mov oPos.z, r0.z
mov oD0, v1
mov oT0, v2
mad oFog, v0.y, c4.y, c4.x
