; gs_clipper.asm - the graphics-screen class (GS, 18 entries) of the Pixelworks Clipper
; board.  The board has its own display processor: the driver never touches video
; memory, it writes command words and their parameters to port 330h and the board
; draws, clips and fills.  Coordinates go to the board as they come (y = 0 is the
; bottom line).
;
; Command crib (parameters in the order they are written):
;   06h c  colour          07h c  clear the window    08h  plot the current point
;   10h x y  move          28h x y  line to, the end pixel left to 08h
;   30h n x y ...  filled polygon                      34h x y  filled rectangle
;   38h r  circle          3Ch r a b  arc, degrees     42h  revision (one word back)
;   5Fh  size (four words back: -, maximum x, -, maximum y)
;   5Ch i p q  pattern i   62h y0 y1 x0 x1  window     69h v  set-up of revision 300h on
;   D0h  display switch between the PC's adapter and the board
;   EAh s  current pattern EBh f  0Ch replace, 0Bh exclusive-or
;   EEh i r g b  palette   5Ah 5Bh 61h 68h 6Eh 6Fh E8h ECh  display set-up
;
; Thick lines, so that a thick styled line looks like the thin one scaled:
; - the dash pattern is the style's own pattern with every bit stretched to cover
;   `scale` pixels along the major axis, scale the smallest power of two not below the
;   width, at most 32.  EAh carries the stretch in its high byte (scale * 256 + style),
;   and the board stretches the pattern of every line it draws;
; - horizontal and vertical lines are `width` parallel thin lines, one pixel apart,
;   centred on the given line, each under that pattern, so their dashes line up;
; - any other line is a filled quadrilateral: the centre line's two ends moved by the
;   offset o = h (-dy, dx) / |(dx, dy)| (h = width / 2, rounded to whole pixels) to
;   one side and the other, vertices P0 + o, P1 + o, P1 - o, P0 - o.  A styled one is
;   one such quadrilateral per dash: the dash covers the major-axis steps t0 to t1 of
;   the stretched pattern, counted from the first end point as the board counts a thin
;   line's pattern, and its ends are the centre line's points at t0 and t1, cut across
;   the line.
;
; The board part defines gs_info (GS_INFO_CLIPPER), includes ts.asm before this file
; (video, cur_attr and ts_clear_screen are used here) and has its ts_close call
; board_reset.

        ENTRY_TABLE gs_table, \
                gs_open, gs_close, gs_enter_graphics, gs_set_clip, gs_set_palette, \
                gs_set_color, gs_set_write_mode, gs_set_line_style, gs_set_line_width, \
                gs_draw_line, gs_draw_arc, gs_draw_dot_grid, gs_draw_pixel, \
                gs_clear_screen, gs_fill_rect, gs_measure_rect, gs_save_restore_rect, \
                gs_scroll_rect

BOARD_PORT      equ 330h
SWITCH_WAIT     equ 20000               ; loop iterations after a display switch
MAX_WIDTH       equ 639
MAX_SCALE       equ 32

CMD_COLOUR      equ 06h
CMD_CLEAR       equ 07h
CMD_PLOT        equ 08h
CMD_MOVE        equ 10h
CMD_LINE        equ 28h
CMD_POLYGON     equ 30h
CMD_FILL_RECT   equ 34h
CMD_CIRCLE      equ 38h
CMD_ARC         equ 3Ch
CMD_REVISION    equ 42h
CMD_SIZE        equ 5Fh
CMD_DEFINE_PAT  equ 5Ch
CMD_WINDOW      equ 62h
CMD_SETUP_300   equ 69h
CMD_SWITCH      equ 0D0h
CMD_PATTERN     equ 0EAh
CMD_FUNCTION    equ 0EBh
CMD_RESET       equ 0ECh
CMD_PALETTE     equ 0EEh
FUNC_REPLACE    equ 0Ch
FUNC_XOR        equ 0Bh

REV_ASKS_SIZE   equ 28h                 ; revisions from here on report their size (5Fh)
REV_SETUP_300   equ 300h                ; from here on the board takes 69h(2Eh)
FIXED_MAX_X     equ 1279                ; the size of the first revisions
FIXED_MAX_Y     equ 1023

; PUT word: one word to the board; DX must hold BOARD_PORT
%macro PUT 1
        mov ax, %1
        out dx, ax
%endmacro

; ---- driver state ----------------------------------------------------------------

gs_colour:      dw 1
gs_xor:         dw 0                    ; 1 while exclusive-or is on
gs_style:       dw 0
gs_width:       dw 1                    ; always odd
gs_pattern:     dw 0                    ; what EAh last got: scale * 256 + style
max_x:          dw FIXED_MAX_X
max_y:          dw FIXED_MAX_Y
clip_x0:        dw 0
clip_y0:        dw 0
clip_x1:        dw FIXED_MAX_X
clip_y1:        dw FIXED_MAX_Y
bios_mode:      db 0                    ; the PC's video mode when the class was opened
mode_read:      db 0
; D0h toggles the monitor between the PC's adapter (at power-on) and the board: set
; while the adapter is shown, so the next open or enter switches to the board
switch_pending: db 1

; display set-up, sent by gs_enter_graphics and again by board_reset
setup_words:
        dw 6Fh, 3, 68h, 0, 0, 6Eh, 1000h, 1000h, 61h, 0E8h, 0FFh, 5Bh, 0FFh, 5Ah, 0
setup_end:
; the rest of the start sequence up to the window: replace, the four patterns (the
; board runs them from bit 15 of the high word on), solid
        dw CMD_FUNCTION, FUNC_REPLACE
pattern_defs:                           ; 5Ch, slot, high word, low word
        dw CMD_DEFINE_PAT, 0, 0FFFFh, 0FFFFh
        dw CMD_DEFINE_PAT, 1, 0F000h, 0F000h
        dw CMD_DEFINE_PAT, 2, 0, 0FFFFh
        dw CMD_DEFINE_PAT, 3, 0CCCCh, 0CCCCh
        dw CMD_PATTERN, 0
start_end:
; after the 16 colours: the board's cursor colours, black and white; then the clear
fixed_colours:
        dw CMD_PALETTE, 0FEh, 0, 0, 0
        dw CMD_PALETTE, 0FFh, 0Fh, 0Fh, 0Fh
        dw CMD_CLEAR, 0
fixed_end:
; board_reset after the set-up and the window: solid pattern 0, the clear and the reset
close_words:
        dw CMD_DEFINE_PAT, 0, 0FFFFh, 0FFFFh
        dw CMD_PATTERN, 0, CMD_CLEAR, 0, CMD_RESET
close_end:

; the line or arc being drawn
lx0:            dw 0
ly0:            dw 0
lx1:            dw 0
ly1:            dw 0
adx:            dw 0                    ; |x1 - x0|
ady:            dw 0
negx:           db 0                    ; x1 < x0
negy:           db 0
major:          dw 0
off_x:          dw 0                    ; the quadrilateral's offset o
off_y:          dw 0
stretch:        dw 0
pat_hi:         dw 0                    ; the pattern, the current bit on top
pat_lo:         dw 0
dash_t:         dw 0
dash_start:     dw 0
px:             dw 0
py:             dw 0
arc_a0:         dw 0
arc_a1:         dw 0
arc_r:          dw 0
arc_left:       dw 0

; ---- the port --------------------------------------------------------------------

; send: AX to the board; keeps every register
send:
        push dx
        mov dx, BOARD_PORT
        out dx, ax
        pop dx
        ret

; send_words: SI = first word, CX = count; DX := BOARD_PORT, changes AX, CX, SI
send_words:
        mov dx, BOARD_PORT
        cld
.word:
        lodsw
        out dx, ax
        loop .word
        ret

; receive: AX := the board's next reply word (FFFFh from a port without a board)
receive:
        push dx
        mov dx, BOARD_PORT
        in ax, dx
        pop dx
        ret

; board_wait: a counted loop, so a PC without the board still gets on; keeps all but CX
board_wait:
        mov cx, SWITCH_WAIT
.spin:
        loop .spin
        ret

; switch_to_board: D0h and the wait, if the display is still the PC's
switch_to_board:
        cmp byte [switch_pending], 0
        je .done
        mov byte [switch_pending], 0
        mov ax, CMD_SWITCH
        call send
        call board_wait
.done:
        ret

; full_window / clip_window: 62h with the whole screen / the clip window
full_window:
        mov dx, BOARD_PORT
        PUT CMD_WINDOW
        PUT 0
        PUT [max_y]
        PUT 0
        PUT [max_x]
        ret
clip_window:
        mov dx, BOARD_PORT
        PUT CMD_WINDOW
        PUT [clip_y0]
        PUT [clip_y1]
        PUT [clip_x0]
        PUT [clip_x1]
        ret

; hold: AX (signed) held to 0 .. BX
hold:
        cmp ax, 0
        jge .low_ok
        xor ax, ax
.low_ok:
        cmp ax, bx
        jle .done
        mov ax, bx
.done:
        ret

; ---- slot 0: gs_open (far options) -> far pointer to GsInfo ------------------------
; The board is not looked for: without one, every reply reads FFFFh.

gs_open:
        cmp byte [mode_read], 0
        jne .mode_known
        mov ah, 0Fh
        call video
        mov [bios_mode], al
        mov byte [mode_read], 1
.mode_known:
        call switch_to_board
        mov ax, CMD_REVISION
        call send
        call receive
        cmp ax, REV_SETUP_300
        jb .asked
        mov ax, CMD_SETUP_300
        call send
        mov ax, 2Eh
        call send
.asked:
        mov ax, CMD_REVISION
        call send
        call receive
        mov bx, FIXED_MAX_X
        mov cx, FIXED_MAX_Y
        cmp ax, REV_ASKS_SIZE
        jb .sized
        mov ax, CMD_SIZE
        call send
        call receive
        call receive
        mov bx, ax
        call receive
        call receive
        mov cx, ax
.sized:
        mov [max_x], bx
        mov [max_y], cx
        mov [clip_x1], bx
        mov [clip_y1], cx
        inc bx
        inc cx
        mov [gs_info], bx
        mov [gs_info + 2], cx
        xor ax, ax
        mov [clip_x0], ax
        mov [clip_y0], ax
        mov [gs_xor], ax
        mov [gs_style], ax
        mov [gs_pattern], ax
        inc ax
        mov [gs_colour], ax
        mov [gs_width], ax
        mov ax, ds
        mov bx, gs_info
        retf

; board_reset: the display set-up again with the whole screen, solid pattern 0, the
; board cleared and reset, and the display back to the PC's adapter unless it is shown
; already (D0h toggles, and the screen kit closes the class before every text screen,
; also twice in a row; the text class's close resets the board too)
board_reset:
        mov si, setup_words
        mov cx, (setup_end - setup_words) / 2
        call send_words
        call full_window
        mov si, close_words
        mov cx, (close_end - close_words) / 2
        call send_words
        call board_wait
        cmp byte [switch_pending], 0
        jne .pc_shown
        mov ax, CMD_SWITCH
        call send
        mov byte [switch_pending], 1
        call board_wait
.pc_shown:
        ret

; ---- slot 1: gs_close: the board reset, then the PC's text screen -----------------

gs_close:
        call board_reset
        mov ax, 0003h
        cmp byte [bios_mode], 7
        jne .text
        mov al, 07h
.text:
        call video
        mov byte [cur_attr], 07h
        push cs                         ; ts_clear_screen returns far and takes no arguments
        call ts_clear_screen
        retf

; ---- slot 2: gs_enter_graphics: the board's start sequence -----------------------

gs_enter_graphics:
        call switch_to_board
        mov si, setup_words
        mov cx, (start_end - setup_words) / 2
        call send_words
        call full_window
        ; the 16 colours of GsInfo, 4 bits of red, green and blue each
        mov si, gs_info + 12
        xor bx, bx
.colour:
        PUT CMD_PALETTE
        mov ax, bx
        out dx, ax
        lodsw
        mov cx, ax
        mov al, ah
        xor ah, ah
        and al, 0Fh
        out dx, ax                      ; red
        mov al, cl
        shr al, 1
        shr al, 1
        shr al, 1
        shr al, 1
        out dx, ax                      ; green
        mov al, cl
        and al, 0Fh
        out dx, ax                      ; blue
        inc bx
        cmp bx, 16
        jb .colour
        mov si, fixed_colours
        mov cx, (fixed_end - fixed_colours) / 2
        call send_words
        PUT CMD_COLOUR
        PUT [gs_colour]
        PUT CMD_MOVE
        PUT 0
        PUT 0
        ; the settings made before, which the start sequence put back to their defaults
        mov ax, [clip_x0]
        or ax, [clip_y0]
        jnz .clip
        mov ax, [clip_x1]
        cmp ax, [max_x]
        jne .clip
        mov ax, [clip_y1]
        cmp ax, [max_y]
        je .function
.clip:
        call clip_window
.function:
        cmp word [gs_xor], 0
        je .pattern
        PUT CMD_FUNCTION
        PUT FUNC_XOR
.pattern:
        cmp word [gs_pattern], 0
        je .done
        PUT CMD_PATTERN
        PUT [gs_pattern]
.done:
        retf

; ---- slot 3: gs_set_clip (x0, y0, x1, y1) -------------------------------------------
; the low corner kept on the screen's side of 0, the high one below the maximum; no
; order is checked

gs_set_clip:
        ENTER_FRAME
        mov ax, ARG(0)
        mov bx, 7FFFh
        call hold
        mov [clip_x0], ax
        mov ax, ARG(1)
        call hold
        mov [clip_y0], ax
        mov ax, ARG(2)
        cmp ax, [max_x]
        jle .x1
        mov ax, [max_x]
.x1:
        mov [clip_x1], ax
        mov ax, ARG(3)
        cmp ax, [max_y]
        jle .y1
        mov ax, [max_y]
.y1:
        mov [clip_y1], ax
        call clip_window
        LEAVE_FRAME

; ---- slot 4: gs_set_palette (far colours): GsInfo now, the board at the next enter --

gs_set_palette:
        ENTER_FRAME
        push ds
        pop es
        mov di, gs_info + 12
        push ds
        lds si, FAR_ARG(0)
        mov cx, 16
        cld
.colour:
        lodsw
        and ax, 0FFFh
        stosw
        loop .colour
        pop ds
        LEAVE_FRAME

; ---- slots 5 to 8: settings ------------------------------------------------------------

gs_set_color:
        ENTER_FRAME
        mov ax, ARG(0)
        mov [gs_colour], ax
        mov dx, BOARD_PORT
        PUT CMD_COLOUR
        PUT [gs_colour]
        LEAVE_FRAME

; 0 replace, 1 exclusive-or; other modes change nothing
gs_set_write_mode:
        ENTER_FRAME
        mov bx, ARG(0)
        mov ax, FUNC_REPLACE
        cmp bx, 0
        je .set
        mov ax, FUNC_XOR
        cmp bx, 1
        jne .done
.set:
        mov [gs_xor], bx
        mov dx, BOARD_PORT
        mov bx, ax
        PUT CMD_FUNCTION
        mov ax, bx
        out dx, ax
.done:
        LEAVE_FRAME

; styles 0 to 3; others change nothing
gs_set_line_style:
        ENTER_FRAME
        mov ax, ARG(0)
        cmp ax, 3
        ja .done
        mov [gs_style], ax
        call pattern_update
.done:
        LEAVE_FRAME

; widths 0 to 639, made odd (0 becomes 1); others change nothing
gs_set_line_width:
        ENTER_FRAME
        mov ax, ARG(0)
        cmp ax, MAX_WIDTH
        ja .done
        or ax, 1
        mov [gs_width], ax
        call pattern_update
.done:
        LEAVE_FRAME

; pattern_update: EAh(style) for a thin or solid line, else EAh(scale * 256 + style)
pattern_update:
        mov ax, [gs_style]
        or ax, ax
        jz .send
        mov cx, [gs_width]
        cmp cx, 1
        je .send
        mov bx, 1
.grow:
        cmp bx, cx
        jae .scaled
        cmp bx, MAX_SCALE
        jae .scaled
        shl bx, 1
        jmp .grow
.scaled:
        mov ah, bl
.send:
        mov [gs_pattern], ax
        mov bx, ax
        mov dx, BOARD_PORT
        PUT CMD_PATTERN
        mov ax, bx
        out dx, ax
        ret

; ---- slot 9: gs_draw_line (x0, y0, x1, y1) ------------------------------------------

gs_draw_line:
        ENTER_FRAME
        mov ax, ARG(0)
        mov [lx0], ax
        mov ax, ARG(1)
        mov [ly0], ax
        mov ax, ARG(2)
        mov [lx1], ax
        mov ax, ARG(3)
        mov [ly1], ax
        mov dx, BOARD_PORT
        mov cx, [gs_width]
        cmp cx, 1
        jne .thick
        PUT CMD_MOVE
        PUT [lx0]
        PUT [ly0]
        PUT CMD_LINE
        PUT [lx1]
        PUT [ly1]
        PUT CMD_PLOT
        LEAVE_FRAME
.thick:
        mov ax, [ly0]
        cmp ax, [ly1]
        je .horizontal
        mov ax, [lx0]
        cmp ax, [lx1]
        je .vertical
        call slanted_line
        LEAVE_FRAME
        ; the parallel lines from -h to +h, CX = width of them
.horizontal:
        mov bx, [ly0]
        call minus_half
.row:
        PUT CMD_MOVE
        PUT [lx0]
        mov ax, bx
        out dx, ax
        PUT CMD_LINE
        PUT [lx1]
        mov ax, bx
        out dx, ax
        PUT CMD_PLOT
        inc bx
        loop .row
        LEAVE_FRAME
.vertical:
        mov bx, [lx0]
        call minus_half
.column:
        PUT CMD_MOVE
        mov ax, bx
        out dx, ax
        PUT [ly0]
        PUT CMD_LINE
        mov ax, bx
        out dx, ax
        PUT [ly1]
        PUT CMD_PLOT
        inc bx
        loop .column
        LEAVE_FRAME

; minus_half: BX := BX - width / 2 (CX = width)
minus_half:
        mov ax, cx
        shr ax, 1
        sub bx, ax
        ret

; slanted_line: the quadrilateral of the line lx0 .. ly1, or one per dash
slanted_line:
        mov ax, [lx1]
        mov cx, [lx0]
        call abs_diff
        mov [adx], ax
        mov [negx], bl
        mov ax, [ly1]
        mov cx, [ly0]
        call abs_diff
        mov [ady], ax
        mov [negy], bl
        mov ax, [adx]
        cmp ax, [ady]
        jae .major
        mov ax, [ady]
.major:
        mov [major], ax
        call quad_offset
        ; solid: one quadrilateral from end to end
        mov ax, [gs_pattern]
        test al, 3
        jnz .dashed
        xor ax, ax
        mov bx, [major]
        jmp quad
.dashed:
        mov bl, ah
        xor bh, bh
        mov [stretch], bx
        and ax, 3
        mov cl, 3
        shl ax, cl
        mov bx, ax
        mov ax, [pattern_defs + bx + 4]
        mov [pat_hi], ax
        mov ax, [pattern_defs + bx + 6]
        mov [pat_lo], ax
        mov word [dash_t], 0
.off_bit:
        ; skip the steps whose bit is 0
        test word [pat_hi], 8000h
        jnz .dash
        call next_bit
        jnc .off_bit
        ret
.dash:
        mov ax, [dash_t]
        mov [dash_start], ax
.on_bit:
        call next_bit
        jc .last_dash
        test word [pat_hi], 8000h
        jnz .on_bit
        mov bx, [dash_t]
        dec bx
        mov ax, [dash_start]
        call quad
        jmp .off_bit
.last_dash:
        mov ax, [dash_start]
        mov bx, [major]
        jmp quad

; abs_diff: AX = end, CX = start (signed) -> AX = |end - start| as an unsigned word
; (the difference of two words fits one), BL = 1 when end < start, else 0
abs_diff:
        mov bl, 0
        sub ax, cx
        jge .done
        neg ax
        inc bl
.done:
        ret

; next_bit: the next pattern bit on top and dash_t one stretch on; carry set when
; dash_t has passed the major extent
next_bit:
        shl word [pat_lo], 1
        rcl word [pat_hi], 1
        adc word [pat_lo], 0
        mov ax, [dash_t]
        add ax, [stretch]
        jc .beyond
        mov [dash_t], ax
        cmp [major], ax                 ; carry when major < dash_t
        ret
.beyond:
        stc
        ret

; quad_offset: off_x, off_y := h (-dy, dx) / |(dx, dy)|, rounded, h = width / 2
quad_offset:
        mov si, [adx]
        mov di, [ady]
        cmp word [major], 8000h         ; halved, the squares' sum stays below 2^31
        jb .sized
        shr si, 1
        shr di, 1
.sized:
        mov ax, si
        mul ax
        mov bx, ax
        mov cx, dx
        mov ax, di
        mul ax
        add ax, bx
        adc dx, cx
        call isqrt                      ; BX = length, at least 1
        mov cx, [gs_width]
        shr cx, 1
        mov ax, di                      ; |dy| goes across in x
        call scale_by
        cmp byte [negy], 0
        jne .x_done
        neg ax                          ; -dy
.x_done:
        mov [off_x], ax
        mov ax, si
        call scale_by
        cmp byte [negx], 0
        je .y_done
        neg ax
.y_done:
        mov [off_y], ax
        ret

; scale_by: AX := (AX * CX + BX / 2) / BX, AX <= BX; keeps BX, CX
scale_by:
        mul cx
        push bx
        shr bx, 1
        add ax, bx
        adc dx, 0
        pop bx
        div bx
        ret

; isqrt: DX:AX (below 2^31) -> BX = its square root, rounded down.  Newton from above:
; every step stays at or above the root, so n / x fits a word.
isqrt:
        push si
        push di
        mov si, ax
        mov di, dx
        mov bx, 0FFFFh
.step:
        mov ax, si
        mov dx, di
        div bx
        add ax, bx
        rcr ax, 1                       ; (x + n / x) / 2, the carry its 17th bit
        cmp ax, bx
        jae .done
        mov bx, ax
        jmp .step
.done:
        pop di
        pop si
        ret

; along: AX = step t -> CX = x, DI = y of the centre line at major-axis step t
along:
        push ax
        mov bx, [adx]
        call step_part
        cmp byte [negx], 0
        je .x
        neg ax
.x:
        add ax, [lx0]
        mov cx, ax
        pop ax
        mov bx, [ady]
        call step_part
        cmp byte [negy], 0
        je .y
        neg ax
.y:
        add ax, [ly0]
        mov di, ax
        ret

; step_part: AX := (AX * BX + major / 2) / major, rounded; BX <= major
step_part:
        mul bx
        mov bx, [major]
        shr bx, 1
        add ax, bx
        adc dx, 0
        div word [major]
        ret

; quad: AX = first step, BX = last step: the filled quadrilateral of that piece
quad:
        push bx
        call along
        mov [px], cx
        mov [py], di
        pop ax
        call along                      ; CX, DI: the far end
        mov dx, BOARD_PORT
        PUT CMD_POLYGON
        PUT 4
        mov ax, [px]
        add ax, [off_x]
        out dx, ax
        mov ax, [py]
        add ax, [off_y]
        out dx, ax
        mov ax, cx
        add ax, [off_x]
        out dx, ax
        mov ax, di
        add ax, [off_y]
        out dx, ax
        mov ax, cx
        sub ax, [off_x]
        out dx, ax
        mov ax, di
        sub ax, [off_y]
        out dx, ax
        mov ax, [px]
        sub ax, [off_x]
        out dx, ax
        mov ax, [py]
        sub ax, [off_y]
        out dx, ax
        ret

; ---- slot 10: gs_draw_arc (xc, yc, r, start, end), degrees ----------------------------
; `width` rings from r - width / 2 up, a radius below 0 too: the board decides what that
; draws (nothing)

gs_draw_arc:
        ENTER_FRAME
        mov ax, ARG(3)
        call below_360
        mov [arc_a0], ax
        mov ax, ARG(4)
        call below_360
        mov [arc_a1], ax
        mov cx, [gs_width]
        mov ax, cx
        shr ax, 1
        mov bx, ARG(2)
        sub bx, ax                      ; the innermost radius
        mov [arc_r], bx
        mov [arc_left], cx
.ring:
        mov dx, BOARD_PORT
        PUT CMD_MOVE
        PUT ARG(0)
        PUT ARG(1)
        mov ax, [arc_a0]
        cmp ax, [arc_a1]
        jne .arc
        PUT CMD_CIRCLE
        PUT [arc_r]
        jmp .next
.arc:
        PUT CMD_ARC
        PUT [arc_r]
        PUT [arc_a0]
        PUT [arc_a1]
.next:
        inc word [arc_r]
        dec word [arc_left]
        jnz .ring
        LEAVE_FRAME

; below_360: AX less 360 until it is below 360 (signed)
below_360:
        cmp ax, 360
        jl .done
        sub ax, 360
        jmp below_360
.done:
        ret

; ---- slots 11 and 12: dots --------------------------------------------------------------

; gs_draw_dot_grid (far xs, x count, far ys, y count): for every x, every y, in list order
gs_draw_dot_grid:
        ENTER_FRAME
        mov dx, BOARD_PORT
        les di, FAR_ARG(0)
        mov cx, ARG(2)
.x_next:
        cmp cx, 0
        jle .done
        mov bx, [es:di]
        push di
        push cx
        push es
        les si, FAR_ARG(3)
        mov cx, ARG(5)
.y_next:
        cmp cx, 0
        jle .y_done
        PUT CMD_MOVE
        mov ax, bx
        out dx, ax
        mov ax, [es:si]
        out dx, ax
        PUT CMD_PLOT
        add si, 2
        dec cx
        jmp .y_next
.y_done:
        pop es
        pop cx
        pop di
        add di, 2
        dec cx
        jmp .x_next
.done:
        LEAVE_FRAME

; gs_draw_pixel (x, y): the board clips it
gs_draw_pixel:
        ENTER_FRAME
        mov dx, BOARD_PORT
        PUT CMD_MOVE
        PUT ARG(0)
        PUT ARG(1)
        PUT CMD_PLOT
        LEAVE_FRAME

; ---- slot 13: gs_clear_screen: the whole board to colour 0, solid and replacing ------

gs_clear_screen:
        mov dx, BOARD_PORT
        cmp word [gs_style], 0
        je .function
        PUT CMD_PATTERN
        PUT 0
.function:
        cmp word [gs_xor], 0
        je .clear
        PUT CMD_FUNCTION
        PUT FUNC_REPLACE
.clear:
        call full_window
        PUT CMD_CLEAR
        PUT 0
        call clip_window
        cmp word [gs_xor], 0
        je .pattern
        PUT CMD_FUNCTION
        PUT FUNC_XOR
.pattern:
        cmp word [gs_style], 0
        je .colour
        PUT CMD_PATTERN
        PUT [gs_pattern]
.colour:
        PUT CMD_COLOUR
        PUT [gs_colour]
        retf

; ---- slot 14: gs_fill_rect (x0, y0, x1, y1), the corners held on the screen ----------

gs_fill_rect:
        ENTER_FRAME
        mov bx, [max_x]
        mov ax, ARG(0)
        call hold
        mov [lx0], ax
        mov ax, ARG(2)
        call hold
        mov [lx1], ax
        mov bx, [max_y]
        mov ax, ARG(1)
        call hold
        mov [ly0], ax
        mov ax, ARG(3)
        call hold
        mov [ly1], ax
        mov dx, BOARD_PORT
        cmp word [gs_style], 0
        je .fill
        PUT CMD_PATTERN
        PUT 0
.fill:
        PUT CMD_MOVE
        PUT [lx0]
        PUT [ly0]
        PUT CMD_FILL_RECT
        PUT [lx1]
        PUT [ly1]
        cmp word [gs_style], 0
        je .done
        PUT CMD_PATTERN
        PUT [gs_pattern]
.done:
        LEAVE_FRAME

; ---- slots 15 to 17: the board keeps no rectangles ---------------------------------

; gs_measure_rect: -1, nothing can be saved
gs_measure_rect:
        mov ax, -1
        mov bx, ax
        retf

; gs_save_restore_rect, gs_scroll_rect: nothing done, 0
gs_save_restore_rect:
gs_scroll_rect:
        xor ax, ax
        xor bx, bx
        retf
