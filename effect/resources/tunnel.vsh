; Tunnel vertex shader.
;
; Bends the funnel ring by ring, then lights and textures it.
; Inputs:  v0 position, v3 normal, v6 colour (red = ring number), v7 texture coordinates.
; Constants:
;   c0      (0, 0, scale factor, 255)
;   c1      (1, 0.5, texture slide u, texture slide v)
;   c4-c7   transposed world * view * projection
;   c10     light direction
;   c11     diffuse colour
;   c12     ambient colour
;   c20-c40 position offset of each ring
vs_1_1
dcl_position v0
dcl_normal v3
dcl_color v6
dcl_texcoord0 v7

; Ring number: the red channel holds i / 255, so scale it back up by 255.
mul r2.x, v6.x, c0.w
mov a0.x, r2.x

; Push the vertex sideways by its ring's offset.
add r0, v0, c[a0.x + 20]

; Widen or narrow the funnel in x and y only.
mul r0.xy, r0.xy, c0.z

; Into clip space.
dp4 oPos.x, r0, c4
dp4 oPos.y, r0, c5
dp4 oPos.z, r0, c6
dp4 oPos.w, r0, c7

; Slide the texture.
add oT0.xy, v7.xy, c1.zw

; One directional light: diffuse term clamped at zero, plus ambient, saturated at one.
; The ambient colour goes through a temporary because an instruction reads one constant only.
dp3 r1.x, v3, c10
max r1, r1.x, c0.x
mov r2, c12
mad r0, r1.x, c11, r2
min oD0, r0, c1.x
