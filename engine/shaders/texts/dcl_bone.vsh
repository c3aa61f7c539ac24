; dcl_bone: the inputs of a skinned vertex: v0 position, v1 normal, v2
; texture coordinate 0, v3 blend indices (palette entries), v4 blend
; weights.
dcl_position v0
dcl_normal v1
dcl_texcoord0 v2
dcl_blendindices v3
dcl_blendweight v4
