; tex_default: texture coordinate 0 unchanged into the stage's output
; (_OutTex).
mov _OutTex, v2
