; gs_vga.asm - the graphics-screen class (GS) of the planar 16-colour boards.
;
; The board runs a BIOS mode with four bit planes at A000h; every drawing byte goes
; through the graphics controller in write mode 2: the byte written is the colour,
; the bit mask picks the pixels, the function (replace or exclusive-or) works on the
; latches, which a read of the same byte loaded just before.  y = 0 is the bottom
; screen line, so a pixel lives at line height - 1 - y, byte line * bytes per line
; + x / 8, in the bank of that line (64 KB each: on the 1024 x 768 boards lines 0
; to 511 are bank 0, 512 to 767 bank 1, and the bank boundary falls exactly where
; the 16-bit offset wraps).
;
; The board part defines before including this file:
;   GS_ENTRIES          18, or 23 with gs_draw_arc_fine (slot 20)
;   GS_WIDTH, GS_HEIGHT the screen in pixels
;   GS_BYTES_PER_LINE   128 or 100
;   GS_BANKED           1 when the screen needs more than 64 KB a plane
;   GS_BOARD_V7         the Video Seven check, mode and bank register; otherwise
;   GS_BOARD_ACER       the Acer check, mode, bank registers and pixel aspect,
;                       with the ring in tenths of a degree
;   GS_MODE             the BIOS mode of gs_enter_graphics
;   gs_info             the board's GsInfo (gsinfo.inc)

; slots 18 to 22 of the 23-entry table
%if GS_ENTRIES = 23
%define GS_LATE_SLOTS , gs_reserved, gs_reserved, gs_draw_arc_fine, gs_reserved, gs_reserved
%elif GS_ENTRIES = 18
%define GS_LATE_SLOTS
%else
%error "GS_ENTRIES must be 18 or 23"
%endif
        ENTRY_TABLE gs_table, \
                gs_open, gs_close, gs_enter_graphics, gs_set_clip, gs_set_palette, \
                gs_set_color, gs_set_write_mode, gs_set_line_style, gs_set_line_width, \
                gs_draw_line, gs_draw_arc, gs_draw_dot_grid, gs_draw_pixel, \
                gs_clear_screen, gs_fill_rect, gs_measure_rect, gs_save_restore_rect, \
                gs_scroll_rect GS_LATE_SLOTS

VIDEO_SEG       equ 0A000h
SEQ_INDEX       equ 3C4h
GC_INDEX        equ 3CEh
GC_DATA         equ 3CFh
SEQ_MAP_MASK    equ 02h
GC_SET_RESET    equ 00h
GC_ENABLE_SR    equ 01h
GC_FUNCTION     equ 03h                 ; data rotate and function
GC_READ_MAP     equ 04h
GC_MODE         equ 05h
GC_BIT_MASK     equ 08h
FUNC_REPLACE    equ 00h
FUNC_XOR        equ 18h
INT16_MAX       equ 7FFFh
INT16_MIN       equ 8000h
%if GS_BANKED
%if GS_BYTES_PER_LINE != 128
%error "a banked screen has 128 bytes a line, 512 lines a bank"
%endif
BANK_LINES      equ 512
BANK_SHIFT      equ 7                   ; offset >> 7 = the line inside the bank
%endif

; a conditional jump to anywhere: the 8086 has only short ones
%macro jfar 2
        j%-1 %%skip
        jmp %2
%%skip:
%endmacro

; ---- driver state ----------------------------------------------------------------

gs_colour:      dw 1
gs_func:        db FUNC_REPLACE
                db 0
gs_pattern:     dw 0FFFFh
gs_width:       dw 0
gs_half_w:      dw 0                    ; width / 2, for horizontal extents
gs_width_v:     dw 0                    ; width for vertical extents (pixel aspect)
gs_half_wv:     dw 0
clip_x0:        dw 0
clip_x1:        dw GS_WIDTH - 1
clip_y0:        dw 0
clip_y1:        dw GS_HEIGHT - 1
; palette registers 0-15 and the border, as gs_enter_graphics loads them
pal_regs:       times 17 db 0
                db 0
cur_banks:      dw 0FFFFh               ; AH read bank, AL write bank; FFFFh unknown
; 1 while the registers setup_draw programs hold its values: every routine that sets
; them otherwise (mode sets, clear, save and restore, scroll, a new function) clears it
draw_ready:     db 0
                db 0

line_patterns:  dw 0FFFFh, 0F0Fh, 00FFh, 0C0Ch

; the selection of gs_measure_rect
sel_x0:         dw 0
sel_y0:         dw 0
sel_y1:         dw -1
sel_bytes:      dw 0                    ; bytes per row
sel_planes:     dw 0                    ; plane mask
sel_lmask:      db 0
sel_rmask:      db 0

; the line being drawn
lx0:            dw 0
ly0:            dw 0
lx1:            dw 0
ly1:            dw 0
ddx:            dw 0
ddy:            dw 0
ystep:          dw 0                    ; line_up or line_down
cur_pat:        dw 0
clip_tries:     dw 0
span_h:         dw 0                    ; half span of a thick line
tcount:         dw 0
terr:           dw 0
tx:             dw 0
ty:             dw 0
tsy:            dw 0
steep:          dw 0
lstep:          dw 0                    ; +- bytes per line, the way a 45 degree line goes

; h factors of a thick line for major / minor = 1.0, 1.1 ... 4.0:
; 65536 x (sqrt(1 + 1 / r^2) - 1)
width_factors:
        dw 27146, 23023, 19766, 17170, 14997, 13223, 11742, 10499, 9431, 8517
        dw 7737, 7054, 6456, 5927, 5460, 5048, 4678, 4347, 4115, 3790
        dw 3545, 3327, 3124, 2940, 2780, 2624, 2479, 2349, 2234, 2121, 2016

; ---- banks and addresses -----------------------------------------------------------

; select_banks: AH = read bank, AL = write bank.  Keeps every register; on the
; Acer boards the graphics controller index is back at the bit mask afterwards.
select_banks:
%if GS_BANKED
        cmp ax, [cur_banks]
        je .done
        mov [cur_banks], ax
        push ax
        push bx
        push dx
        mov bx, ax
%ifdef GS_BOARD_V7
        ; enable the extensions (index 06h := EAh), set the low four bits of F6h to
        ; read bank * 4 + write bank, then put 06h back as it was
        mov dx, SEQ_INDEX
        mov al, 06h
        out dx, al
        inc dx
        in al, dx
        push ax
        mov al, 0EAh
        out dx, al
        dec dx
        mov al, 0F6h
        out dx, al
        inc dx
        in al, dx
        and al, 0F0h
        mov ah, bh
        shl ah, 1
        shl ah, 1
        or ah, bl
        and ah, 0Fh
        or al, ah
        out dx, al
        dec dx
        mov al, 06h
        out dx, al
        inc dx
        pop ax
        out dx, al
%else
        ; unlock (index FFh := 2), write bank + 10h to 10h, read bank + 10h to 11h
        mov dx, GC_INDEX
        mov ax, 02FFh
        out dx, ax
        mov al, 10h
        mov ah, bl
        add ah, 10h
        out dx, ax
        mov al, 11h
        mov ah, bh
        add ah, 10h
        out dx, ax
        mov al, GC_BIT_MASK
        out dx, al
%endif
        pop dx
        pop bx
        pop ax
.done:
%endif
        ret

; the byte one line below (DI + bytes per line), into the next bank when it wraps
line_down:
        add di, GS_BYTES_PER_LINE
        jc next_bank
        ret
next_bank:
        push ax
        mov ax, [cur_banks]
        inc al
        inc ah
        call select_banks
        pop ax
        ret

; the byte one line above
line_up:
        sub di, GS_BYTES_PER_LINE
        jc previous_bank
        ret
previous_bank:
        push ax
        mov ax, [cur_banks]
        dec al
        dec ah
        call select_banks
        pop ax
        ret

; line_offset: AX = y -> DI = offset of the line's first byte, AL = AH = its bank
; (DX:AX of line * bytes per line); changes DX
line_offset:
        neg ax
        add ax, GS_HEIGHT - 1
        mov dx, GS_BYTES_PER_LINE
        mul dx
        mov di, ax
        mov al, dl
        mov ah, dl
        ret

; pixel_addr: CX = x, DX = y -> DI = byte, BH = pixel mask, bank selected;
; changes AX, CX, DX
pixel_addr:
        mov ax, GS_HEIGHT - 1
        sub ax, dx
        mov dx, GS_BYTES_PER_LINE
        mul dx
        mov di, ax
        mov al, dl
        mov ah, dl
        call select_banks
        mov ax, cx
        and cl, 7
        mov bh, 80h
        shr bh, cl
        mov cl, 3
        shr ax, cl
        add di, ax
        ret

; setup_draw: ES = video memory, map mask all planes, write mode 2, the function;
; the graphics controller index left at the bit mask.  The registers are written only
; when draw_ready says they may hold something else.
setup_draw:
        cld
        mov ax, VIDEO_SEG
        mov es, ax
        cmp byte [draw_ready], 0
        jne .ready
        mov byte [draw_ready], 1
        mov dx, SEQ_INDEX
        mov ax, 0F00h | SEQ_MAP_MASK
        out dx, ax
        mov dx, GC_INDEX
        mov ax, 0200h | GC_MODE
        out dx, ax
        mov ah, [gs_func]
        mov al, GC_FUNCTION
        out dx, ax
        mov al, GC_BIT_MASK
        out dx, al
.ready:
        ret

; plot: CX = x, DX = y; one pixel in the drawing colour
plot:
        call pixel_addr
        mov dx, GC_DATA
        mov al, bh
        out dx, al
        mov al, [es:di]
        mov al, [gs_colour]
        mov [es:di], al
        ret

; fill_row: AX = x0, BX = x1 (x0 <= x1), DX = y; fill_rows for the one row
fill_row:
        push si
        push bp
        mov bp, 1
        mov cx, dx
        jmp fill_rows.rows

; fill_rows: AX = x0, BX = x1, CX = y0, DX = y1, all ordered, x on the screen (every
; caller cuts it to the window or the screen); keeps SI and BP.  Row after row
; upwards from y0: the bytes x0 / 8 to x1 / 8 under the edge masks, FFh between;
; rows of one byte (a column) send their bit mask once.  Each row's first byte is
; the one below's stepped a line up, which crosses into the next bank exactly where
; the line start does, x0 / 8 being below the bytes per line.
fill_rows:
        cmp cx, dx
        jg .done
        push si
        push bp
        sub dx, cx
        mov bp, dx
        inc bp                          ; rows
.rows:
        mov si, ax
        push bx
        mov ax, cx
        call line_offset
        call select_banks
        pop dx                          ; x1
        mov cx, si
        and cl, 7
        mov bh, 0FFh
        shr bh, cl                      ; left edge mask
        mov cx, dx
        and cl, 7
        xor cl, 7
        mov bl, 0FFh
        shl bl, cl                      ; right edge mask
        mov cl, 3
        shr dx, cl
        shr si, cl
        add di, si
        sub dx, si
        mov si, dx                      ; bytes after the first
        mov ah, [gs_colour]
        mov dx, GC_DATA
        or si, si
        jnz .row
        ; a column: one walk up each bank
        mov al, bh
        and al, bl
        out dx, al
        mov bl, ah
        mov cx, bp
        mov bp, -GS_BYTES_PER_LINE
        call walk_lines
        jmp .filled
.row:
        mov al, bh
        out dx, al
        mov al, [es:di]
        mov [es:di], ah
        lea cx, [si - 1]                ; bytes between the edges
        jcxz .last
        mov al, 0FFh
        out dx, al
.middle:
        inc di
        mov al, [es:di]
        mov [es:di], ah
        loop .middle
.last:
        inc di
        mov al, bl
        out dx, al
        mov al, [es:di]
        mov [es:di], ah
        dec bp
        jz .filled
        sub di, si                      ; the first byte (a line lies in one bank)
        call line_up
        jmp .row
.filled:
        pop bp
        pop si
.done:
        ret

; column: CX = x, AX = y0, BX = y1 (y0 <= y1); one pixel a line, top to bottom
column:
        push ax
        push bx
        mov dx, bx
        call pixel_addr
        pop cx
        pop ax
        sub cx, ax
        inc cx
; column_rows: DI = top byte (its bank selected), BH = bit mask, CX = rows (> 0);
; the bits of one byte a line, top to bottom: a walk, or line by line for a short
; column (the spans of a thick line), where a walk's set-up costs more than it saves
COLUMN_WALKS    equ 16
column_rows:
        mov dx, GC_DATA
        mov al, bh
        out dx, al
        mov bl, [gs_colour]
        cmp cx, COLUMN_WALKS
        jb .pixel
        push bp
        mov bp, GS_BYTES_PER_LINE
        call walk_lines
        pop bp
        ret
.pixel:
        mov al, [es:di]
        mov [es:di], bl
        add di, GS_BYTES_PER_LINE       ; line_down
        jnc .same_bank
        call next_bank
.same_bank:
        loop .pixel
        ret

%if GS_BANKED
; bank_lines: AX = the lines from DI's line (its own counted) to the end of its bank
; going down the screen (BP >= 0), or to the bank's start going up (BP < 0); changes CL
bank_lines:
        mov ax, di
        mov cl, BANK_SHIFT
        shr ax, cl                      ; the line inside the bank
        or bp, bp
        js .up
        neg ax
        add ax, BANK_LINES
        ret
.up:
        inc ax
        ret
%endif

; walk_lines: CX lines (> 0) of the byte column from DI (its bank selected) on, BP =
; the line step (+- bytes per line), colour BL, the bit mask sent.  One walk for the
; part in each bank; changes AX, CX, DI.
walk_lines:
%if GS_BANKED
        push cx
        call bank_lines
        pop cx
        cmp ax, cx
        jae .last
        sub cx, ax
        push cx
        mov cx, ax
        call walk_video
        pop cx
        ; DI has wrapped into the next bank the way the column goes
        or bp, bp
        js .previous
        call next_bank
        jmp .last
.previous:
        call previous_bank
.last:
%endif
        ; falls through

; walk_video: walk with DS = video memory for its duration
walk_video:
        push ds
        push es
        pop ds
        call walk
        pop ds
        ret

; walk: CX bytes (> 0) from DI on, BP apart, all in the selected bank, DS = video
; memory (no segment prefix: a shorter instruction is a cheaper one to emulate): each
; byte read (for the latches) and written with the colour BL, four a turn; DI ends one
; step past the last.  Changes AL, CX.
walk:
        shr cx, 1
        jnc .two
        mov al, [di]
        mov [di], bl
        add di, bp
.two:
        shr cx, 1
        jnc .fours
        mov al, [di]
        mov [di], bl
        add di, bp
        mov al, [di]
        mov [di], bl
        add di, bp
.fours:
        jcxz .done
.four:
%rep 4
        mov al, [di]
        mov [di], bl
        add di, bp
%endrep
        loop .four
.done:
        ret

; clamp_x / clamp_y: AX, BX := the range AX..BX cut to the clip window;
; carry set when nothing is left
clamp_x:
        cmp ax, [clip_x0]
        jge .low_ok
        mov ax, [clip_x0]
.low_ok:
        cmp bx, [clip_x1]
        jle .high_ok
        mov bx, [clip_x1]
.high_ok:
        cmp ax, bx
        jg clamp_empty
        clc
        ret
clamp_y:
        cmp ax, [clip_y0]
        jge .low_ok
        mov ax, [clip_y0]
.low_ok:
        cmp bx, [clip_y1]
        jle .high_ok
        mov bx, [clip_y1]
.high_ok:
        cmp ax, bx
        jg clamp_empty
        clc
        ret
clamp_empty:
        stc
        ret

; around: AX = centre, BX = half extent (>= 0) -> AX = centre - half, BX = centre +
; half, each held inside the 16-bit range
around:
        mov dx, ax
        sub ax, bx
        jno .low_ok
        mov ax, INT16_MIN
.low_ok:
        add bx, dx
        jno .high_ok
        mov bx, INT16_MAX
.high_ok:
        ret

; ---- slot 0: gs_open (far options) -> far pointer to GsInfo, or null --------------

gs_open:
%ifdef GS_BOARD_V7
        ; a colour EGA/VGA configuration, the Video Seven signature, video RAM and a
        ; memory code of at least 2
        mov ax, 1200h
        mov bx, 0FF10h
        int VIDEO_INT
        or bh, bh
        jnz .absent
        mov ax, 6F00h
        xor bx, bx
        int VIDEO_INT
        cmp bx, 5637h
        jne .absent
        mov ax, 6F07h
        int VIDEO_INT
        test ah, 80h
        jz .absent
        and ah, 07h
        cmp ah, 2
        jb .absent
%else
        ; the EGA information: switches below 0Ch, a colour display, 1 to 3 memory blocks
        mov ax, 1200h
        mov bx, 0FF10h
        mov cx, 000Fh
        int VIDEO_INT
        cmp cl, 0Ch
        jae .absent
        cmp bh, 1
        jae .absent
        or bl, bl
        jz .absent
        cmp bl, 3
        ja .absent
%endif
        ; the palette registers of the GsInfo palette
        push ds
        pop es
        mov si, gs_info + 12
        call take_palette
        mov ax, ds
        mov bx, gs_info
        retf
.absent:
        xor ax, ax
        xor bx, bx
        retf

; ---- slot 1: gs_close ---------------------------------------------------------------

gs_close:
        mov byte [draw_ready], 0
        mov ax, 0003h
        int VIDEO_INT
        retf

; ---- slot 2: gs_enter_graphics --------------------------------------------------------

gs_enter_graphics:
        push bp
%ifdef GS_BOARD_V7
        mov ax, 6F05h
        mov bx, GS_MODE
        int VIDEO_INT
        ; all 16 palette registers and the border in one call
        push ds
        pop es
        mov dx, pal_regs
        mov ax, 1002h
        int VIDEO_INT
%else
        mov ax, GS_MODE
        int VIDEO_INT
        mov ah, 01h
        mov cx, 1000h
        int VIDEO_INT
        ; palette registers 15 down to 0, one call each
        mov cx, 16
.register:
        mov bx, cx
        dec bx
        mov bh, [pal_regs + bx]
        mov ax, 1000h
        push cx
        int VIDEO_INT
        pop cx
        loop .register
%endif
        mov word [cur_banks], 0FFFFh
        mov byte [draw_ready], 0
        pop bp
        retf

; ---- slot 3: gs_set_clip (x0, y0, x1, y1) ------------------------------------------

; The window is kept inside the screen: a pixel beyond it would land in another line's
; bytes or, past the last line, in a bank whose read and write halves differ.
gs_set_clip:
        ENTER_FRAME
        mov ax, ARG(0)
        call screen_x
        mov [clip_x0], ax
        mov ax, ARG(1)
        call screen_y
        mov [clip_y0], ax
        mov ax, ARG(2)
        call screen_x
        mov [clip_x1], ax
        mov ax, ARG(3)
        call screen_y
        mov [clip_y1], ax
        LEAVE_FRAME

; screen_x / screen_y: AX (signed) held to 0 .. GS_WIDTH - 1 / 0 .. GS_HEIGHT - 1;
; hold_ax: to 0 .. DX
screen_x:
        mov dx, GS_WIDTH - 1
        jmp hold_ax
screen_y:
        mov dx, GS_HEIGHT - 1
hold_ax:
        cmp ax, 0
        jge .low_ok
        xor ax, ax
.low_ok:
        cmp ax, dx
        jle .done
        mov ax, dx
.done:
        ret

; ---- slot 4: gs_set_palette (far colours) ------------------------------------------

gs_set_palette:
        ENTER_FRAME
        push ds
        lds si, FAR_ARG(0)
        pop es
        call take_palette
        LEAVE_FRAME

; colour-word bit and the palette-register bit it becomes (rgbRGB)
palette_bits:
        dw 0800h
        db 04h
        dw 0400h
        db 20h
        dw 0080h
        db 02h
        dw 0040h
        db 10h
        dw 0008h
        db 01h
        dw 0004h
        db 08h
palette_bits_end:

; take_palette: DS:SI = 16 colour words, ES = driver data.  GsInfo gets what the
; board shows (per component the top two bits, the lower two set when they are not
; both zero), pal_regs the register values (rgbRGB: bits 11, 7, 3 -> 04h, 02h,
; 01h; bits 10, 6, 2 -> 20h, 10h, 08h).  Returns with DS = driver data.
take_palette:
        mov di, gs_info + 12
        xor bx, bx
.colour:
        lodsw
        mov dx, ax
        and dx, 0CCCh                   ; the top two bits of each component
        xor al, al
        push si
        mov si, palette_bits
.bit:
        test dx, [es:si]                ; a colour-word bit ...
        jz .next
        or al, [es:si + 2]              ; ... sets its register bit
.next:
        add si, 3
        cmp si, palette_bits_end
        jb .bit
        pop si
        mov [es:pal_regs + bx], al
        ; shown value: a non-zero component gets its lower two bits set
        mov ax, dx
        test dx, 0C00h
        jz .green
        or ax, 0300h
.green: test dx, 00C0h
        jz .blue
        or ax, 0030h
.blue:  test dx, 000Ch
        jz .store_word
        or ax, 0003h
.store_word:
        stosw
        inc bx
        cmp bx, 16
        jb .colour
        push es
        pop ds
        ret

; ---- slots 5 to 8: settings -----------------------------------------------------------

gs_set_color:
        ENTER_FRAME
        mov ax, ARG(0)
        mov [gs_colour], ax
        LEAVE_FRAME

; mode 0 replaces, 1 exclusive-ors; any other mode replaces
gs_set_write_mode:
        ENTER_FRAME
        mov ax, ARG(0)
        mov byte [draw_ready], 0
        mov byte [gs_func], FUNC_REPLACE
        cmp ax, 1
        jne .done
        mov byte [gs_func], FUNC_XOR
.done:
        LEAVE_FRAME

; styles 0 to 3; any other style draws solid
gs_set_line_style:
        ENTER_FRAME
        mov bx, ARG(0)
        mov ax, 0FFFFh
        cmp bx, 3
        ja .store
        shl bx, 1
        mov ax, [line_patterns + bx]
.store:
        mov [gs_pattern], ax
        LEAVE_FRAME

; a negative width counts as 0
gs_set_line_width:
        ENTER_FRAME
        mov ax, ARG(0)
        or ax, ax
        jns .positive
        xor ax, ax
.positive:
        mov [gs_width], ax
        mov bx, ax
        shr bx, 1
        mov [gs_half_w], bx
%ifdef GS_BOARD_ACER
        call aspect
%endif
        mov [gs_width_v], ax
        shr ax, 1
        mov [gs_half_wv], ax
        LEAVE_FRAME

%ifdef GS_BOARD_ACER
; aspect: AX := AX x FFFFh / 10000h, rounded to the nearest integer (AX >= 0);
; keeps BX, CX
aspect:
        mov dx, 0FFFFh
        mul dx
        add ax, 8000h
        adc dx, 0
        mov ax, dx
        ret
%endif

; ---- slot 9: gs_draw_line (x0, y0, x1, y1) ---------------------------------------------

gs_draw_line:
        ENTER_FRAME
        call setup_draw
        mov ax, ARG(0)
        mov bx, ARG(1)
        mov cx, ARG(2)
        mov dx, ARG(3)
        ; x0 <= x1, and y0 <= y1 when x0 = x1
        cmp ax, cx
        jl .ordered
        jg .swap
        cmp bx, dx
        jle .ordered
.swap:
        xchg ax, cx
        xchg bx, dx
.ordered:
        mov [lx0], ax
        mov [ly0], bx
        mov [lx1], cx
        mov [ly1], dx
        cmp bx, dx
        je .horizontal
        cmp ax, cx
        je .vertical
        call clip_line
        jc .done
        mov ax, [lx0]
        cmp ax, [lx1]
        je .vertical
        cmp word [gs_half_w], 0
        jne .thick
        call thin_line
        jmp .done
.thick:
        call thick_line
        jmp .done
.horizontal:
        ; x cut to the window, y widened by half the (vertical) width
        mov bx, cx
        call clamp_x
        jc .done
        mov cx, [ly0]
        mov dx, cx
        cmp word [gs_half_wv], 0
        je .row
        push ax
        push bx
        mov ax, cx
        mov bx, [gs_half_wv]
        call around
        call clamp_y
        mov cx, ax
        mov dx, bx
        pop bx
        pop ax
        jc .done
        jmp .fill
.row:
        ; a thin line: its one row, if that is inside
        cmp cx, [clip_y0]
        jl .done
        cmp cx, [clip_y1]
        jg .done
.fill:
        call fill_rows
        jmp .done
.vertical:
        ; clipping may have left a falling line vertical: its ends in order again
        mov ax, [ly0]
        mov bx, [ly1]
        cmp ax, bx
        jle .column_ordered
        xchg ax, bx
.column_ordered:
        call clamp_y
        jc .done
        cmp word [gs_half_w], 0
        jne .columns
        ; a thin line: its one column, if that is inside
        mov cx, [lx0]
        cmp cx, [clip_x0]
        jl .done
        cmp cx, [clip_x1]
        jg .done
        call column
        jmp .done
.columns:
        push ax
        push bx
        mov ax, [lx0]
        mov bx, [gs_half_w]
        call around
        call clamp_x
        pop dx
        pop cx
        jc .done
        call fill_rows
.done:
        LEAVE_FRAME

; outcode: CX = x, DX = y -> AL: 1 left, 2 right, 4 below, 8 above the window
outcode:
        xor al, al
        cmp cx, [clip_x0]
        jge .not_left
        or al, 1
.not_left:
        cmp cx, [clip_x1]
        jle .not_right
        or al, 2
.not_right:
        cmp dx, [clip_y0]
        jge .not_below
        or al, 4
.not_below:
        cmp dx, [clip_y1]
        jle .not_above
        or al, 8
.not_above:
        ret

; clip_line: Cohen-Sutherland on lx0..ly1 (lx0 <= lx1 stays so); carry set when
; nothing is inside.  A window with its edges crossed cannot make it loop: after a
; few turns the line counts as outside.  Intersections use magnitudes, so no
; difference of two coordinates overflows: x = x0 + dx |yb - y0| / |dy| and
; y = y0 +- |dy| (xb - x0) / dx, the quotient never above dx or |dy|.
clip_line:
        ; both ends inside, the common case (lx0 <= lx1 already)
        mov ax, [clip_x0]
        cmp [lx0], ax
        jl .cut
        mov ax, [clip_x1]
        cmp [lx1], ax
        jg .cut
        mov ax, [clip_y0]
        cmp [ly0], ax
        jl .cut
        cmp [ly1], ax
        jl .cut
        mov ax, [clip_y1]
        cmp [ly0], ax
        jg .cut
        cmp [ly1], ax
        jg .cut
        clc
        ret
.cut:
        mov word [clip_tries], 8
.turn:
        mov cx, [lx0]
        mov dx, [ly0]
        call outcode
        mov bl, al
        mov cx, [lx1]
        mov dx, [ly1]
        call outcode
        mov bh, al
        mov al, bl
        or al, bh
        jz .inside
        mov al, bl
        and al, bh
        jnz .outside
        dec word [clip_tries]
        jz .outside
        ; SI: the end point to move, 0 (lx0, ly0) or 4 (lx1, ly1)
        xor si, si
        mov al, bl
        or al, al
        jnz .picked
        mov si, 4
        mov al, bh
.picked:
        call abs_dy                     ; CX = |dy|, DI = 1 when y falls
        test al, 0Ch
        jz .vertical_edge
        mov bx, [clip_y1]
        test al, 8
        jnz .at_y
        mov bx, [clip_y0]
.at_y:
        mov ax, bx
        cmp bx, [ly0]
        jge .above_y0
        mov ax, [ly0]
        sub ax, bx
        jmp .magnitude
.above_y0:
        sub ax, [ly0]
.magnitude:
        mov dx, [lx1]
        sub dx, [lx0]
        mul dx
        div cx
        add ax, [lx0]
        mov [lx0 + si], ax
        mov [ly0 + si], bx
        jmp .turn
.vertical_edge:
        mov bx, [clip_x0]
        test al, 1
        jnz .at_x
        mov bx, [clip_x1]
.at_x:
        mov ax, bx
        sub ax, [lx0]
        mul cx
        mov cx, [lx1]
        sub cx, [lx0]
        div cx
        or di, di
        jz .rising
        neg ax
.rising:
        add ax, [ly0]
        mov [lx0 + si], bx
        mov [ly0 + si], ax
        jmp .turn
.inside:
        clc
        ret
.outside:
        stc
        ret

; abs_dy: CX = |ly1 - ly0| (as unsigned), DI = 1 when ly1 < ly0, else 0
abs_dy:
        xor di, di
        mov cx, [ly1]
        cmp cx, [ly0]
        jge .rising
        mov cx, [ly0]
        sub cx, [ly1]
        inc di
        ret
.rising:
        sub cx, [ly0]
        ret

; The loops of thin_line.  BH pixel mask, BL colour, DX the bit mask port, DI byte,
; BP error, CX pixels; SI the pattern, or for a solid line (%1 = 1, no pattern
; test) the error's decrement.

; put_byte: the pixels collected in AH into the byte at DI; AH := 0.  %1 = 1: AH is
; known not to be empty.
%macro put_byte 1
%if %1 = 0
        or ah, ah
        jz %%none
%endif
        mov al, ah
        out dx, al
        mov al, [es:di]
        mov [es:di], bl
        xor ah, ah
%%none:
%endmacro

; along x: the pixels of one byte and line are collected in AH (from 0) and written
; together when the walk leaves the byte or the line
%macro x_major 1
%%pixel:
%if %1 = 0
        ror si, 1
        jnc %%collected
%endif
        or ah, bh
%%collected:
%if %1
        sub bp, si
%else
        sub bp, [ddy]
%endif
        jl %%line
        ror bh, 1                       ; next pixel; the next byte when the mask wraps
        jc %%byte
        loop %%pixel
        put_byte %1
        jmp %%done
%%byte:
        put_byte %1
        inc di
        loop %%pixel
        jmp %%done
%%line:
        add bp, [ddx]
        put_byte %1
        ror bh, 1
        adc di, 0
        call [ystep]
        loop %%pixel
%%done:
        pop bp
        ret
%endmacro

; along y, downwards on the screen (%2 = 1) or upwards: every pixel on a line of its
; own, the bit mask sent again only when x moves on
%macro y_major 2
        mov al, bh
        out dx, al
%%pixel:
%if %1 = 0
        ror si, 1
        jnc %%step
%endif
        mov al, [es:di]
        mov [es:di], bl
%%step:
%if %2
        add di, GS_BYTES_PER_LINE       ; line_down
        jnc %%stepped
        call next_bank
%else
        sub di, GS_BYTES_PER_LINE       ; line_up
        jnc %%stepped
        call previous_bank
%endif
%%stepped:
%if %1
        sub bp, si
%else
        sub bp, [ddx]
%endif
        jl %%column
        loop %%pixel
        jmp %%done
%%column:
        add bp, [ddy]
        ror bh, 1
        adc di, 0
        mov al, bh
        out dx, al
        loop %%pixel
%%done:
        pop bp
        ret
%endmacro

; thin_line: Bresenham from (lx0, ly0) to (lx1, ly1) along the major axis, walking the
; byte address and pixel mask; the pattern is rotated right before every pixel and
; the pixel set when the bit rotated out is 1
thin_line:
        call abs_dy
        mov [ddy], cx
        mov word [ystep], line_up       ; y grows: the screen line shrinks
        or di, di
        jz .rising
        mov word [ystep], line_down
.rising:
        mov ax, [lx1]
        sub ax, [lx0]
        mov [ddx], ax
        push bp
        cmp ax, [ddy]
        jne .walked
        cmp ax, DIAGONAL_WALKS          ; shorter ones step pixel by pixel
        jb .walked
        cmp word [gs_pattern], 0FFFFh
        je diagonal
.walked:
        mov cx, [lx0]
        mov dx, [ly0]
        call pixel_addr
        mov si, [gs_pattern]
        mov bl, [gs_colour]
        mov dx, GC_DATA
        mov cx, [ddx]
        cmp cx, [ddy]
        jb .y_major
        mov bp, cx
        shr bp, 1
        inc cx
        xor ah, ah
        cmp si, 0FFFFh
        je .x_solid
        x_major 0
.x_solid:
        mov si, [ddy]
        x_major 1
.y_major:
        mov cx, [ddy]
        mov bp, cx
        shr bp, 1
        inc cx
        cmp word [ystep], line_down
        je .y_down
        cmp si, 0FFFFh
        je .y_up_solid
        y_major 0, 0
.y_up_solid:
        mov si, [ddx]
        y_major 1, 0
.y_down:
        cmp si, 0FFFFh
        je .y_down_solid
        y_major 0, 1
.y_down_solid:
        mov si, [ddx]
        y_major 1, 1

DIAGONAL_WALKS  equ 15                  ; ddx from which eight walks cost less

; diagonal: a solid thin line at 45 degrees, ddx + 1 pixels from (lx0, ly0), one on
; each line.  Pixels k and k + 8 share their bit and lie 8 lines and a byte apart, so
; the pixels of one bit are one walk and the mask is sent once for them: eight walks.
; The line is drawn in parts that each lie in one bank.  Entered from thin_line with
; BP pushed.
diagonal:
        mov ax, [lx0]
        mov [tx], ax
        mov ax, [ly0]
        mov [ty], ax
        mov word [lstep], -GS_BYTES_PER_LINE    ; y grows: the lines go up
        cmp word [ystep], line_down
        jne .lines_up
        mov word [lstep], GS_BYTES_PER_LINE
.lines_up:
        mov si, [ddx]
        inc si                          ; pixels left
.part:
        mov cx, [tx]
        mov dx, [ty]
        call pixel_addr                 ; DI, BH and the bank of the part
%if GS_BANKED
        ; no further than the end of the bank the way the line goes
        mov bp, [lstep]
        call bank_lines
        cmp ax, si
        jbe .cut
%endif
        mov ax, si
.cut:
        sub si, ax
        add [tx], ax
        mov cx, ax
        cmp word [lstep], 0
        jl .rises
        neg cx
.rises:
        add [ty], cx
        ; eight lines and one byte from a pixel to the next of its bit
        mov bp, [lstep]
        mov cl, 3
        shl bp, cl
        inc bp
        mov bl, [gs_colour]
        mov dx, GC_DATA
        push si
        mov si, ax                      ; pixels of the part from this bit on
        mov ah, 8                       ; bits
        ; the walks want DS = video memory; the line step is reached through CS, the
        ; driver's one segment
        push ds
        push es
        pop ds
        jmp .bit
.next_bit:
        ror bh, 1                       ; the next pixel: one bit on, one line on
        adc di, [cs:lstep]
.bit:
        mov al, bh
        out dx, al
        push di
        lea cx, [si + 7]                ; its pixels: (pixels from here + 7) / 8
        shr cx, 1
        shr cx, 1
        shr cx, 1
        call walk
        pop di
        dec si
        jz .part_done
        dec ah
        jnz .next_bit
.part_done:
        pop ds
        pop si
        or si, si
        jnz .part
        pop bp
        ret

; thick_line: Bresenham on the coordinates; at each step whose pattern bit is 1 a
; span across the major axis: x +- h for a line steeper than 45 degrees, else y +- h
; (flat_thick walks those)
thick_line:
        call abs_dy
        mov [ddy], cx
        mov ax, 1
        or di, di
        jz .rising
        neg ax
.rising:
        mov [tsy], ax
        mov ax, [lx1]
        sub ax, [lx0]
        mov [ddx], ax
        xor bx, bx
        cmp cx, ax
        jbe .flat
        inc bx
.flat:
        mov [steep], bx
        mov ax, [gs_width]
        or bx, bx
        jnz .width
        mov ax, [gs_width_v]
.width:
        call half_span
        mov [span_h], ax
        mov ax, [lx0]
        mov [tx], ax
        mov ax, [ly0]
        mov [ty], ax
        mov ax, [gs_pattern]
        mov [cur_pat], ax
        cmp word [steep], 0
        je flat_thick
        mov cx, [ddy]
        mov ax, cx
        shr ax, 1
        mov [terr], ax
        inc cx
        mov [tcount], cx
.step:
        ror word [cur_pat], 1
        jnc .advance
        mov ax, [tx]
        mov bx, [span_h]
        call around
        call clamp_x
        jc .advance
        mov dx, [ty]
        call fill_row
.advance:
        mov ax, [terr]
        mov bx, [tsy]
        add [ty], bx
        sub ax, [ddx]
        jge .keep
        add ax, [ddy]
        inc word [tx]
.keep:
        mov [terr], ax
        dec word [tcount]
        jnz .step
        ret

; flat_thick: the walk of a line flatter than 45 degrees.  Its spans are one pixel
; columns at consecutive x, so the steps at one y inside one byte share a column:
; BL gathers their bits (BH the bit of x) and flat_column draws them when y or the
; byte changes.  The columns never share a pixel, so exclusive-or gives the same.
; DI = x, DX = y, SI = the error term, CX = steps left.
flat_thick:
        mov di, [lx0]
        mov dx, [ly0]
        mov cx, di
        and cl, 7
        mov bh, 80h
        shr bh, cl
        xor bl, bl
        mov cx, [ddx]
        mov si, cx
        shr si, 1
        inc cx
.step:
        ror word [cur_pat], 1
        jnc .no_bit
        or bl, bh
.no_bit:
        dec cx
        jz .last
        sub si, [ddy]
        jl .y_step
        test bh, 1                      ; the byte's last pixel
        jz .next
        call flat_column
.next:
        inc di
        ror bh, 1
        jmp .step
.y_step:
        add si, [ddx]
        call flat_column
        add dx, [tsy]
        jmp .next
.last:
        jmp flat_column

; flat_column: the bits BL of byte DI / 8 from y = DX - h to DX + h inside the
; window; BL := 0, keeps BH, CX, DX, SI, DI
flat_column:
        or bl, bl
        jz .done
        push cx
        push dx
        push di
        mov ax, dx
        push bx
        mov bx, [span_h]
        call around
        call clamp_y
        jc .clipped
        mov cx, bx
        sub cx, ax
        inc cx                          ; rows
        mov ax, bx
        call line_offset                ; the top line
        call select_banks
        pop bx
        pop ax                          ; x
        push ax
        push bx
        shr ax, 1
        shr ax, 1
        shr ax, 1
        add di, ax
        mov bh, bl
        call column_rows
.clipped:
        pop bx
        pop di
        pop dx
        pop cx
        xor bl, bl
.done:
        ret

; half_span: AX = width -> AX = h = (w f / 65536 + w) / 2, f from r = major / minor
; rounded to tenths; w / 2 when r >= 4
half_span:
        push ax
        mov bx, [ddx]
        mov cx, [ddy]
        cmp bx, cx
        jae .ordered
        xchg bx, cx
.ordered:
        mov ax, cx
        mov dx, 4
        mul dx
        or dx, dx
        jnz .factor
        cmp ax, bx
        ja .factor
        pop ax
        shr ax, 1
        ret
.factor:
        ; 10 r = (10 major + minor / 2) / minor, at most 40 here
        mov ax, bx
        mov dx, 10
        mul dx
        mov bx, cx
        shr bx, 1
        add ax, bx
        adc dx, 0
        div cx
        sub ax, 10
        jae .above_one
        xor ax, ax
.above_one:
        cmp ax, 30
        jbe .in_table
        mov ax, 30
.in_table:
        mov bx, ax
        shl bx, 1
        mov ax, [width_factors + bx]
        pop cx
        mul cx
        add dx, cx
        shr dx, 1
        mov ax, dx
        ret

; ---- slot 11: gs_draw_dot_grid (far xs, x count, far ys, y count) ------------------
; every y from the last to the first, every x from the last to the first; points off
; the screen are left out

gs_draw_dot_grid:
        ENTER_FRAME
        call setup_draw
        mov ax, ARG(5)
        mov [ty], ax
.y_next:
        dec word [ty]
        js .done
        mov bx, [ty]
        shl bx, 1
        push ds
        lds si, FAR_ARG(3)
        mov dx, [si + bx]
        pop ds
        mov [tsy], dx
        mov ax, ARG(2)
        mov [tx], ax
.x_next:
        dec word [tx]
        js .y_next
        mov bx, [tx]
        shl bx, 1
        push ds
        lds si, FAR_ARG(0)
        mov cx, [si + bx]
        pop ds
        mov dx, [tsy]
        cmp cx, GS_WIDTH
        jae .x_next
        cmp dx, GS_HEIGHT
        jae .x_next
        call plot
        jmp .x_next
.done:
        LEAVE_FRAME

; ---- slot 12: gs_draw_pixel (x, y), inside the clip window only ------------------

gs_draw_pixel:
        ENTER_FRAME
        call setup_draw
        mov cx, ARG(0)
        cmp cx, [clip_x0]
        jl .done
        cmp cx, [clip_x1]
        jg .done
        mov dx, ARG(1)
        cmp dx, [clip_y0]
        jl .done
        cmp dx, [clip_y1]
        jg .done
        call plot
.done:
        LEAVE_FRAME

; ---- slot 13: gs_clear_screen: every plane of every bank to 0 --------------------

SCREEN_BYTES    equ GS_HEIGHT * GS_BYTES_PER_LINE

gs_clear_screen:
        call setup_draw
        mov byte [draw_ready], 0
        mov dx, GC_INDEX
        mov ax, (FUNC_REPLACE << 8) | GC_FUNCTION
        out dx, ax
        mov ax, 0FF00h | GC_BIT_MASK
        out dx, ax
        xor ax, ax
        call select_banks
        xor di, di
%if GS_BANKED
        mov cx, 8000h
        rep stosw
        mov ax, 0101h
        call select_banks
        xor ax, ax
        xor di, di
        mov cx, (SCREEN_BYTES - 10000h) / 2
%else
        mov cx, SCREEN_BYTES / 2
%endif
        rep stosw
        retf

; ---- slot 14: gs_fill_rect (x0, y0, x1, y1) --------------------------------------

gs_fill_rect:
        ENTER_FRAME
        call setup_draw
        mov ax, ARG(0)
        mov bx, ARG(2)
        mov cx, ARG(1)
        mov dx, ARG(3)
        call fill_on_screen
        LEAVE_FRAME

; fill_on_screen: AX = x0, BX = x1, CX = y0, DX = y1; the part on the screen
; (the window is not asked: the caller keeps the rectangle where it belongs)
fill_on_screen:
        cmp ax, 0
        jge .left_ok
        xor ax, ax
.left_ok:
        cmp bx, GS_WIDTH - 1
        jle .right_ok
        mov bx, GS_WIDTH - 1
.right_ok:
        cmp cx, 0
        jge .bottom_ok
        xor cx, cx
.bottom_ok:
        cmp dx, GS_HEIGHT - 1
        jle .top_ok
        mov dx, GS_HEIGHT - 1
.top_ok:
        cmp ax, bx
        jg .done
        jmp fill_rows
.done:
        ret

; ---- slot 15: gs_measure_rect (x0, y0, x1, y1, colour set) -> bytes ---------------

sel_total:      dw 0, 0

gs_measure_rect:
        ENTER_FRAME
        ; the planes: OR of the numbers k of the set bits k
        mov dx, ARG(4)
        xor bx, bx
        xor cx, cx
.bit:
        shr dx, 1
        jnc .next_bit
        or bx, cx
.next_bit:
        inc cx
        or dx, dx
        jnz .bit
        and bx, 0Fh
        mov [sel_planes], bx
        xor si, si
        mov cx, 4
.count:
        shr bx, 1
        adc si, 0
        loop .count
        mov ax, ARG(0)
        mov [sel_x0], ax
        mov cl, 7
        and cl, al
        mov ah, 0FFh
        shr ah, cl
        mov [sel_lmask], ah
        mov ax, ARG(2)
        mov cl, 7
        and cl, al
        xor cl, 7
        mov ah, 0FFh
        shl ah, cl
        mov [sel_rmask], ah
        mov ax, ARG(1)
        mov [sel_y0], ax
        mov ax, ARG(3)
        mov [sel_y1], ax
        ; bytes per row = x1 / 8 - x0 / 8 + 1
        mov cl, 3
        mov ax, ARG(2)
        sar ax, cl
        mov bx, ARG(0)
        sar bx, cl
        sub ax, bx
        inc ax
        ; a rectangle with its corners crossed selects nothing
        jle .empty
        mov bx, ARG(3)
        sub bx, ARG(1)
        jl .empty
        mov [sel_bytes], ax
        ; bytes a row x planes x rows, the rows up to 65536: (rows - 1) x n + n
        mul si
        mov cx, ax
        mul bx
        add ax, cx
        adc dx, 0
        jmp .result
.empty:
        mov word [sel_bytes], 0
        mov ax, [sel_y0]
        dec ax
        mov [sel_y1], ax
        xor ax, ax
        xor dx, dx
.result:
        mov [sel_total], ax
        mov [sel_total + 2], dx
        mov bx, ax
        mov ax, dx
        LEAVE_FRAME

; ---- slot 16: gs_save_restore_rect (direction, far buffer) -> bytes ----------------
; save: row by row from y0 upwards, planes 3 down to 0 of the set, whole bytes;
; restore: the same order back in write mode 0, edges under their masks.  The buffer
; pointer is renormalised whenever its offset passes FDFFh.

buf_ptr:        dw 0, 0
row_addr:       dw 0
row_y:          dw 0
row_plane:      dw 0

gs_save_restore_rect:
        ENTER_FRAME
        mov ax, ARG(0)
        cmp ax, 1
        ja .nothing
        mov ax, ARG(1)
        mov [buf_ptr], ax
        mov ax, ARG(2)
        mov [buf_ptr + 2], ax
        call setup_draw
        mov byte [draw_ready], 0
        cmp ARG(0), 0
        jne .rows
        ; restore: write mode 0, no set/reset, replace
        mov dx, GC_INDEX
        mov ax, GC_MODE
        out dx, ax
        mov ax, GC_ENABLE_SR
        out dx, ax
        mov ax, GC_FUNCTION
        out dx, ax
        mov al, GC_BIT_MASK
        out dx, al
.rows:
        mov ax, [sel_y0]
        mov [row_y], ax
        cmp word [sel_bytes], 0
        je .done
.row:
        mov ax, [row_y]
        cmp ax, [sel_y1]
        jg .done
        call line_offset
        call select_banks
        mov ax, [sel_x0]
        mov cl, 3
        sar ax, cl
        add di, ax
        mov [row_addr], di
        mov word [row_plane], 3
.plane:
        mov cx, [row_plane]
        mov ax, 1
        shl ax, cl
        test [sel_planes], ax
        jz .next_plane
        cmp ARG(0), 0
        je .restore
        call save_plane_row
        jmp .next_plane
.restore:
        call restore_plane_row
.next_plane:
        dec word [row_plane]
        jns .plane
        inc word [row_y]
        jmp .row
.done:
        mov ax, [sel_total + 2]
        mov bx, [sel_total]
        LEAVE_FRAME
.nothing:
        xor ax, ax
        xor bx, bx
        LEAVE_FRAME

; save_plane_row: plane [row_plane] of the row at [row_addr] into the buffer
save_plane_row:
        mov dx, GC_INDEX
        mov al, GC_READ_MAP
        mov ah, [row_plane]
        out dx, ax
        mov cx, [sel_bytes]
        mov si, [row_addr]
        les di, [buf_ptr]
        push ds
        mov ax, VIDEO_SEG
        mov ds, ax
        rep movsb
        pop ds
        mov [buf_ptr], di
        mov ax, VIDEO_SEG
        mov es, ax
        jmp renormalise

; restore_plane_row: the buffer's next bytes back into plane [row_plane]
restore_plane_row:
        mov cl, [row_plane]
        mov ah, 1
        shl ah, cl
        mov al, SEQ_MAP_MASK
        mov dx, SEQ_INDEX
        out dx, ax
        mov cx, [sel_bytes]
        mov di, [row_addr]
        mov bl, [sel_lmask]
        mov bh, [sel_rmask]
        mov dx, GC_DATA
        push ds
        lds si, [buf_ptr]
        mov al, bl
        cmp cx, 1
        jne .first
        and al, bh
.first:
        out dx, al
        mov al, [es:di]
        movsb
        dec cx
        jz .row_done
        dec cx
        mov al, 0FFh
        out dx, al
        rep movsb
        mov al, bh
        out dx, al
        mov al, [es:di]
        movsb
.row_done:
        pop ds
        mov [buf_ptr], si
        ; falls through

; renormalise: keep the buffer offset below FE00h by moving it into the segment
renormalise:
        mov ax, [buf_ptr]
        cmp ax, 0FDFFh
        jbe .done
        mov cl, 4
        shr ax, cl
        add [buf_ptr + 2], ax
        and word [buf_ptr], 0Fh
.done:
        ret

; ---- slot 17: gs_scroll_rect (x0, y0, x1, y1, direction, count) -> count ----------
; latch copies (write mode 1, all planes at once), then the uncovered strip filled
; with colour 0; left and right move whole bytes

sc_src_first:   dw 0
sc_dst_first:   dw 0
sc_bytes:       dw 0
sc_backward:    dw 0
sc_count:       dw 0
src_bank:       db 0
                db 0

gs_scroll_rect:
        ENTER_FRAME
        mov ax, ARG(5)
        cmp word ARG(4), 3
        jfar a, .nothing
        or ax, ax
        jfar le, .nothing
        cmp word ARG(4), 2
        jb .rows_counted
        cmp ax, 7FF8h
        jbe .round
        mov ax, 7FF8h
.round:
        add ax, 7
        and ax, 0FFF8h
.rows_counted:
        mov [sc_count], ax              ; the count used
        call setup_draw
        mov byte [draw_ready], 0
        mov dx, GC_INDEX
        mov ax, 0100h | GC_MODE
        out dx, ax
        ; whole bytes of the rectangle: b0 = x0 / 8, bytes = x1 / 8 - b0 + 1
        mov cl, 3
        mov ax, ARG(0)
        sar ax, cl
        mov bx, ARG(2)
        sar bx, cl
        mov [sc_src_first], ax
        mov [sc_dst_first], ax
        sub bx, ax
        inc bx
        mov [sc_bytes], bx
        mov word [sc_backward], 0
        mov bx, ARG(4)
        shl bx, 1
        jmp [cs:.moves + bx]
.moves:
        dw .up, .down, .left, .right
.up:
        ; row y := row y - count, for y from y1 down to y0 + count
        mov ax, ARG(3)
        mov [row_y], ax
.up_row:
        mov bx, [row_y]
        mov ax, bx
        sub ax, [sc_count]
        jo .moved
        cmp ax, ARG(1)
        jl .moved
        call copy_row
        dec word [row_y]
        jmp .up_row
.down:
        mov ax, ARG(1)
        mov [row_y], ax
.down_row:
        mov bx, [row_y]
        mov ax, bx
        add ax, [sc_count]
        jo .moved
        cmp ax, ARG(3)
        jg .moved
        call copy_row
        inc word [row_y]
        jmp .down_row
.left:
        mov cl, 3
        mov ax, [sc_count]
        shr ax, cl
        add [sc_src_first], ax
        sub [sc_bytes], ax
        jle .moved
        jmp .sideways
.right:
        mov cl, 3
        mov ax, [sc_count]
        shr ax, cl
        sub [sc_bytes], ax
        jle .moved
        mov bx, [sc_dst_first]
        add bx, [sc_bytes]
        add bx, ax
        dec bx                          ; x1 / 8
        mov [sc_dst_first], bx
        sub bx, ax
        mov [sc_src_first], bx
        mov word [sc_backward], 1
.sideways:
        mov ax, ARG(1)
        mov [row_y], ax
.side_row:
        mov ax, [row_y]
        cmp ax, ARG(3)
        jg .moved
        mov bx, ax
        call copy_row
        inc word [row_y]
        jmp .side_row
.moved:
        ; the uncovered strip, through the fill with colour 0
        mov ax, ARG(0)
        mov bx, ARG(2)
        mov cx, ARG(1)
        mov dx, ARG(3)
        mov si, [sc_count]
        mov di, ARG(4)
        cmp di, 1
        jb .strip_up
        je .strip_down
        cmp di, 2
        je .strip_left
        ; right: columns x0 .. x0 + count - 1
        mov bx, ax
        add bx, si
        jno .right_end
        mov bx, INT16_MAX
.right_end:
        dec bx
        cmp bx, ARG(2)
        jle .strip
        mov bx, ARG(2)
        jmp .strip
.strip_left:
        ; columns x1 - count + 1 .. x1
        mov ax, bx
        sub ax, si
        jno .left_end
        mov ax, INT16_MIN
.left_end:
        inc ax
        cmp ax, ARG(0)
        jge .strip
        mov ax, ARG(0)
        jmp .strip
.strip_up:
        ; rows y0 .. y0 + count - 1
        mov dx, cx
        add dx, si
        jno .up_end
        mov dx, INT16_MAX
.up_end:
        dec dx
        cmp dx, ARG(3)
        jle .strip
        mov dx, ARG(3)
        jmp .strip
.strip_down:
        ; rows y1 - count + 1 .. y1
        mov cx, dx
        sub cx, si
        jno .down_end
        mov cx, INT16_MIN
.down_end:
        inc cx
        cmp cx, ARG(1)
        jge .strip
        mov cx, ARG(1)
.strip:
        push word [gs_colour]
        mov word [gs_colour], 0
        push ax
        push dx
        call setup_draw
        pop dx
        pop ax
        call fill_on_screen
        pop word [gs_colour]
        mov ax, [sc_count]
        LEAVE_FRAME
.nothing:
        xor ax, ax
        LEAVE_FRAME

; copy_row: AX = source y, BX = destination y; sc_bytes bytes from sc_src_first to
; sc_dst_first (backwards when sc_backward), read bank of the source line, write
; bank of the destination line
copy_row:
        push bx
        call line_offset
        mov si, di
        mov [src_bank], al
        pop ax
        call line_offset
        mov ah, [src_bank]
        call select_banks
        add si, [sc_src_first]
        add di, [sc_dst_first]
        mov cx, [sc_bytes]
        cmp word [sc_backward], 0
        je .copy
        std
.copy:
        push ds
        mov ax, es
        mov ds, ax
        rep movsb
        pop ds
        cld
        ret

; ---- slot 10: gs_draw_arc (xc, yc, radius, start, end) ------------------------------

%include "display/gs_arc.asm"

%if GS_ENTRIES = 23
gs_reserved:
        retf
%endif

%include "display/gs_sine.inc"
