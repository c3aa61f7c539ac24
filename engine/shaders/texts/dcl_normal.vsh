; dcl_normal: the inputs of a rigid vertex: v0 position, v1 normal, v2
; texture coordinate 0; with DVD_Indexed or DVD_VertexColor v5 texture
; coordinate 1 (the cell index of the fog-and-height table); with
; DVD_VertexColor the vertex colours v6 and v7.
dcl_position v0
dcl_normal v1
dcl_texcoord0 v2
#if defined(DVD_Indexed) || defined(DVD_VertexColor)
dcl_texcoord1 v5
#endif
#ifdef DVD_VertexColor
dcl_color0 v6
dcl_color1 v7
#endif
