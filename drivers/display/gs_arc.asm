; gs_arc.asm - the ring of gs_draw_arc (and gs_draw_arc_fine), included by gs_vga.asm.
;
; The ring between r - w/2 (not below 0) and r + w/2 (not above 32767) is filled from
; the start angle to the end angle.  The circle is cut into parts (octants of 45
; degrees on the Video Seven, quadrants of 900 tenths on the Acer boards); in each
; part t runs along one axis from 0 at the part's axis, and every t gives one span
; of u across the ring, from the inner to the outer circle:
;   outer u = largest u with u^2 + t^2 <= ro^2, walked down as t grows
;   inner u = largest u with u^2 + t^2 <= ri^2 (0 beyond ri), but never more than
;             one past the outer u of the next t, so that a thin ring has no gaps
; A start or end angle inside a part cuts it at t = ro sin(d), d the angle's
; distance from the part's axis (table of 65536 sin); the octant's far end is at
; t = ro x B505h / 10000h.  The parts share their edges as the flags say, so no
; pixel is drawn twice.

%ifdef GS_BOARD_V7
ARC_PART        equ 45                  ; degrees an octant
ARC_PARTS       equ 8
%else
ARC_PART        equ 900                 ; tenths a quadrant
ARC_PARTS       equ 4
%endif
ARC_FULL        equ ARC_PART * ARC_PARTS

; part flags: where (t, u) lands and which edges the part leaves to its neighbours
P_SWAP          equ 01h                 ; x from t, y from u (else x from u, y from t)
P_NEG_X         equ 02h
P_NEG_Y         equ 04h
P_PAST_DIAG     equ 08h                 ; u >= t + 1
P_DIAG          equ 10h                 ; u >= t
P_FROM_T1       equ 20h                 ; t >= 1
P_AXIS          equ 40h                 ; u >= 1 where t = 0
P_FROM_U1       equ 80h                 ; u >= 1

part_flags:
%ifdef GS_BOARD_V7
        db P_DIAG                                       ; 0 to 45:    ( u,  t)
        db P_SWAP | P_PAST_DIAG | P_FROM_T1             ; 45 to 90:   ( t,  u)
        db P_SWAP | P_NEG_X | P_DIAG | P_AXIS           ; 90 to 135:  (-t,  u)
        db P_NEG_X | P_PAST_DIAG | P_FROM_T1            ; 135 to 180: (-u,  t)
        db P_NEG_X | P_NEG_Y | P_DIAG | P_AXIS          ; 180 to 225: (-u, -t)
        db P_SWAP | P_NEG_X | P_NEG_Y | P_PAST_DIAG | P_FROM_T1  ; 225 to 270: (-t, -u)
        db P_SWAP | P_NEG_Y | P_DIAG | P_AXIS           ; 270 to 315: ( t, -u)
        db P_NEG_Y | P_PAST_DIAG | P_FROM_T1            ; 315 to 360: ( u, -t)
%else
        db 0                                            ; 0 to 90:    ( u,  t)
        db P_NEG_X | P_FROM_U1                          ; 90 to 180:  (-u,  t)
        db P_NEG_X | P_NEG_Y | P_FROM_T1 | P_FROM_U1    ; 180 to 270: (-u, -t)
        db P_NEG_Y | P_FROM_T1                          ; 270 to 360: ( u, -t)
%endif

arc_xc:         dw 0
arc_yc:         dw 0
arc_ri:         dw 0
arc_ro:         dw 0
arc_tmax:       dw 0
ri2:            dw 0, 0
ro2:            dw 0, 0
t2:             dw 0, 0
t2n:            dw 0, 0
arc_t:          dw 0
arc_thi:        dw 0
arc_uo:         dw 0
arc_un:         dw 0
arc_ui:         dw 0
arc_ulo:        dw 0
part_k:         dw 0
part_f:         dw 0
piece_end:      dw 0
piece_from:     dw 0
arc_fixed:      dw 0
arc_centre:     dw 0
piece_k1:       dw 0

%ifdef GS_BOARD_V7
gs_draw_arc:
        ENTER_FRAME
        mov ax, ARG(3)
        mov bx, ARG(4)
        call clamp_angle
        xchg ax, bx
        call clamp_angle
        xchg ax, bx
        cmp ax, bx
        jne .range
        xor ax, ax
        mov bx, ARC_FULL
.range:
        call draw_ring
        LEAVE_FRAME

; clamp_angle: AX into 0 .. 360; changes DX
clamp_angle:
        mov dx, ARC_FULL
        jmp hold_ax
%else
; degrees become tenths
gs_draw_arc:
        ENTER_FRAME
        mov ax, ARG(3)
        call degrees_to_tenths
        mov bx, ax
        mov ax, ARG(4)
        call degrees_to_tenths
        xchg ax, bx
        jmp arc_in_tenths

; hundredths of a degree become tenths; 0 .. 36000 needs the words unsigned
gs_draw_arc_fine:
        ENTER_FRAME
        mov cx, 10
        mov ax, ARG(4)
        xor dx, dx
        div cx
        mov bx, ax
        mov ax, ARG(3)
        xor dx, dx
        div cx
        ; falls through

; AX = start, BX = end in tenths: equal angles are the full ring; otherwise each is
; held to 0 .. 3599 and the end taken one tenth short
arc_in_tenths:
        cmp ax, bx
        jne .cut
        xor ax, ax
        mov bx, ARC_FULL
        jmp .range
.cut:
        dec bx
        call clamp_tenths
        xchg ax, bx
        call clamp_tenths
        xchg ax, bx
.range:
        call draw_ring
        LEAVE_FRAME

; degrees_to_tenths: AX := AX x 10, the degrees held to 0 .. 360 first
degrees_to_tenths:
        mov dx, 360
        call hold_ax
        mov cx, 10
        mul cx
        ret

; clamp_tenths: AX into 0 .. 3599; changes DX
clamp_tenths:
        mov dx, ARC_FULL - 1
        jmp hold_ax
%endif

; draw_ring: AX = start, BX = end (0 .. ARC_FULL), ARG(0..2) of the caller's frame:
; the centre and the radius.  A start above the end passes through 0.
draw_ring:
        push ax
        push bx
        mov ax, ARG(0)
        mov [arc_xc], ax
        mov ax, ARG(1)
        mov [arc_yc], ax
        ; the radii
        mov ax, ARG(2)
        mov bx, [gs_half_w]
        call around
        or bx, bx
        js .nothing
        cmp ax, 0
        jge .inner_ok
        xor ax, ax
.inner_ok:
        mov [arc_ri], ax
        mov [arc_ro], bx
        mul ax
        mov [ri2], ax
        mov [ri2 + 2], dx
        mov ax, [arc_ro]
        mul ax
        mov [ro2], ax
        mov [ro2 + 2], dx
        mov ax, [arc_ro]
%ifdef GS_BOARD_V7
        mov dx, 0B505h
        mul dx
        mov ax, dx
%endif
        mov [arc_tmax], ax
        call setup_draw
        pop bx
        pop ax
        cmp ax, bx
        jle .one_piece
        push ax
        xor ax, ax
        call ring_piece                 ; 0 .. end
        pop ax
        mov bx, ARC_FULL
%ifdef GS_BOARD_ACER
        dec bx
%endif
.one_piece:
        jmp ring_piece
.nothing:
        pop bx
        pop ax
        ret

; ring_piece: AX = start, BX = end (start < end, else nothing) through the parts
ring_piece:
        cmp ax, bx
        jl .go
        ret
.go:
        mov [piece_end], bx
        mov cx, ARC_PART
        xor dx, dx
        div cx
        mov [part_k], ax
        mov [piece_from], dx
        mov ax, bx
        xor dx, dx
        div cx
        or dx, dx
        jnz .last_part
        dec ax                          ; an end on a part's edge closes the part before
.last_part:
        mov [piece_k1], ax
.part:
        mov ax, [part_k]
        mov bx, ARC_PART
        cmp ax, [piece_k1]
        jne .to_set
        mov cx, ARC_PART
        mul cx
        mov bx, [piece_end]
        sub bx, ax
.to_set:
        mov ax, [piece_from]
        call draw_part
        mov word [piece_from], 0
        mov ax, [part_k]
        inc ax
        mov [part_k], ax
        cmp ax, [piece_k1]
        jbe .part
        ret

; tpos: AX = angle from the part's axis (0 .. ARC_PART) -> AX = t of the outer circle
tpos:
        cmp ax, ARC_PART
        jb .table
        mov ax, [arc_tmax]
        ret
.table:
        mov bx, ax
        shl bx, 1
        mov ax, [sine_table + bx]
        mul word [arc_ro]
        mov ax, dx
        ret

; draw_part: AX = from, BX = to (angles inside part part_k); its rows of the ring
draw_part:
        mov si, [part_k]
        mov cl, [part_flags + si]
        mov ch, 0
        mov [part_f], cx
        test si, 1
        jz .even
        ; an odd part ends at its axis: t from tpos(S - to) to tpos(S - from)
        mov cx, ARC_PART
        sub cx, ax
        mov ax, ARC_PART
        sub ax, bx
        mov bx, cx
.even:
        push bx
        call tpos
        mov [arc_t], ax
        pop ax
        call tpos
        mov [arc_thi], ax
        test byte [part_f], P_FROM_T1
        jz .t_ok
        cmp word [arc_t], 1
        jge .t_ok
        mov word [arc_t], 1
.t_ok:
        mov ax, [arc_ro]
        mov [arc_uo], ax
        mov [arc_un], ax
        mov ax, [arc_ri]
        mov [arc_ui], ax
.row:
        mov ax, [arc_t]
        cmp ax, [arc_thi]
        jg .done
        mul ax
        mov [t2], ax
        mov [t2 + 2], dx
        mov ax, [arc_t]
        inc ax
        mul ax
        mov [t2n], ax
        mov [t2n + 2], dx
        mov si, ro2
        mov bx, t2
        mov di, arc_uo
        call shrink
        mov bx, t2n
        mov di, arc_un
        call shrink
        mov si, ri2
        mov bx, t2
        mov di, arc_ui
        call shrink
        cmp word [arc_ui], 0
        jge .inner_ok
        mov word [arc_ui], 0
.inner_ok:
        ; u from min(inner, next outer + 1), then the part's edges
        mov ax, [arc_un]
        inc ax
        cmp ax, [arc_ui]
        jle .edges
        mov ax, [arc_ui]
.edges:
        mov bx, [arc_t]
        test byte [part_f], P_DIAG
        jz .not_diag
        cmp ax, bx
        jge .not_diag
        mov ax, bx
.not_diag:
        test byte [part_f], P_PAST_DIAG
        jz .not_past
        inc bx
        cmp ax, bx
        jge .past_ok
        mov ax, bx
.past_ok:
        dec bx
.not_past:
        test byte [part_f], P_FROM_U1
        jnz .one_up
        test byte [part_f], P_AXIS
        jz .edges_done
        or bx, bx
        jnz .edges_done
.one_up:
        cmp ax, 1
        jge .edges_done
        mov ax, 1
.edges_done:
        cmp ax, [arc_uo]
        jg .next_row
        mov [arc_ulo], ax
        call part_span
.next_row:
        inc word [arc_t]
        jno .row
.done:
        ret

; shrink: [DI] := the largest u <= [DI] with u^2 + dword [BX] <= dword [SI], or -1
shrink:
        mov ax, [di]
        or ax, ax
        js .done
        mul ax
        add ax, [bx]
        adc dx, [bx + 2]
        cmp dx, [si + 2]
        jb .done
        ja .smaller
        cmp ax, [si]
        jbe .done
.smaller:
        dec word [di]
        jmp shrink
.done:
        ret

; displace: AX := AX + BX, or AX - BX when CL is not 0; held inside 16 bits
displace:
        or cl, cl
        jnz .minus
        add ax, bx
        jno .done
        mov ax, INT16_MAX
        ret
.minus:
        sub ax, bx
        jno .done
        mov ax, INT16_MIN
.done:
        ret

; part_span: the span of row arc_t from arc_ulo to arc_uo, placed by the part's flags
; and cut to the clip window
part_span:
        mov ax, [arc_t]
%ifdef GS_BOARD_ACER
        call aspect
%endif
        mov bx, ax
        test byte [part_f], P_SWAP
        jnz .column
        ; a row: y = yc +- t, x = xc +- u
        mov ax, [arc_yc]
        mov cl, [part_f]
        and cl, P_NEG_Y
        call displace
        cmp ax, [clip_y0]
        jl .off
        cmp ax, [clip_y1]
        jg .off
        mov [arc_fixed], ax
        mov cl, [part_f]
        and cl, P_NEG_X
        call span_ends
        call clamp_x
        jc .off
        mov dx, [arc_fixed]
        jmp fill_row
.column:
        ; a column: x = xc +- t, y = yc +- u
        mov ax, [arc_xc]
        mov cl, [part_f]
        and cl, P_NEG_X
        call displace
        cmp ax, [clip_x0]
        jl .off
        cmp ax, [clip_x1]
        jg .off
        mov [arc_fixed], ax
        mov cl, [part_f]
        and cl, P_NEG_Y
        mov ax, [arc_yc]
        mov [arc_centre], ax
        call span_ends_from
        call clamp_y
        jc .off
        mov cx, [arc_fixed]
        jmp column
.off:
        ret

; span_ends: AX, BX := xc +- ulo and xc +- uo in order (CL: minus);
; span_ends_from: the same about [arc_centre]
span_ends:
        mov ax, [arc_xc]
        mov [arc_centre], ax
span_ends_from:
        mov ax, [arc_centre]
        mov bx, [arc_ulo]
        call displace
        push ax
        mov ax, [arc_centre]
        mov bx, [arc_uo]
        call displace
        mov bx, ax
        pop ax
        cmp ax, bx
        jle .ordered
        xchg ax, bx
.ordered:
        ret
