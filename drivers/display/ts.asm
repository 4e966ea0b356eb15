; ts.asm - the text-screen class (TS, 20 entries), shared by every display file.
;
; All screen work goes through the video BIOS (int 10h); the driver never touches
; text memory itself.  Rows and columns are 0-based, rows from the top.
;
; The board part defines before including this file:
;   TS_ROWS         text rows (25, or 32 on the Clipper board)
;   TS_COLOUR       initial colour flag of TsInfo (31 colour, 0 monochrome)
;   TS_BOARD_OPEN   (optional) a near routine ts_open calls first; it may set
;                   ts_info_colour and ts_text_mode from what the BIOS reports
;   TS_BOARD_CLOSE  (optional) a near routine ts_close calls first (a board reset)
;   TS_SIGN_ON_PAGE (optional) ts_sign_on draws the sign-on page; the board part
;                   then provides ts_credits: four NUL-terminated credit lines

TS_COLUMNS      equ 80

        ENTRY_TABLE ts_table, \
                ts_open, ts_close, ts_init, ts_sign_on, \
                ts_set_cursor, ts_get_cursor, ts_make_attr, ts_set_attr, \
                ts_show_cursor, ts_clear_chars, ts_clear_eol, ts_clear_eos, \
                ts_clear_screen, ts_clear_rect, ts_recolor_rect, \
                ts_save_restore_rect, ts_write_string, ts_scroll_rect, \
                ts_read_cell, ts_write_cell

; TsInfo: rows, columns, colour flag, cursor state, colour map of the 8 basic colours
ts_info:
ts_info_rows:   dw TS_ROWS
ts_info_cols:   dw TS_COLUMNS
ts_info_colour: dw TS_COLOUR
ts_info_cursor: dw 1
ts_colour_map:  dw 0, 1, 2, 3, 4, 5, 6, 7

ts_text_mode:   db 3                    ; BIOS mode ts_init sets
cur_attr:       db 0                    ; attribute of every write and clear
saved_attr:     db 0                    ; ts_scroll_rect's copy of cur_attr
video_page:     db 0                    ; page of the cell helpers: 0, or the active one
                                        ; during ts_save_restore_rect

; the rectangle being worked on, clipped to the screen
r_top:          dw 0
r_left:         dw 0
r_bottom:       dw 0
r_right:        dw 0
saved_cursor:   dw 0                    ; DH row, DL column
scroll_dir:     dw 0
scroll_n:       dw 0

; ---- helpers ------------------------------------------------------------------

; int 10h; some BIOSes lose BP, SI or DI in the scroll functions, so keep them here
video:
        push bp
        push si
        push di
        int VIDEO_INT
        pop di
        pop si
        pop bp
        ret

; DX := cursor position (DH row, DL column) on video_page
get_cursor:
        push cx
        mov ah, 03h
        mov bh, [video_page]
        call video
        pop cx
        ret

; cursor to DX on video_page; keeps DX
set_cursor:
        push ax
        mov ah, 02h
        mov bh, [video_page]
        call video
        pop ax
        ret

; AX = 0 hides the cursor, anything else shows it; the flag goes into TsInfo.
; The shape's start line carries the hide bit (20h); bit 6 is kept clear.
set_visibility:
        push dx
        mov [ts_info_cursor], ax
        push ax
        mov ah, 03h
        mov bh, 0
        call video
        pop ax
        and ch, ~60h
        test ax, ax
        jnz .shape
        or ch, 20h
.shape:
        mov ah, 01h
        call video
        pop dx
        ret

hide_cursor:
        xor ax, ax
        jmp set_visibility

show_cursor:
        mov ax, 1
        jmp set_visibility

; the cursor's place into saved_cursor, the cursor hidden
keep_cursor:
        call get_cursor
        mov [saved_cursor], dx
        jmp hide_cursor

; the cursor back at saved_cursor and shown
restore_cursor:
        mov dx, [saved_cursor]
        call set_cursor
        jmp show_cursor

; AX top, BX left, CX bottom, DX right -> r_*, clipped to the screen, so that no
; cell outside it is touched and no buffer index passes the screen's size.
; CF = 1 when nothing of the rectangle is left.
clip_rect:
        test ax, ax
        jns .left
        xor ax, ax
.left:
        test bx, bx
        jns .bottom
        xor bx, bx
.bottom:
        mov si, [ts_info_rows]
        dec si
        cmp cx, si
        jle .right
        mov cx, si
.right:
        mov si, [ts_info_cols]
        dec si
        cmp dx, si
        jle .store
        mov dx, si
.store:
        mov [r_top], ax
        mov [r_left], bx
        mov [r_bottom], cx
        mov [r_right], dx
        cmp ax, cx
        jg .empty
        cmp bx, dx
        jg .empty
        clc
        ret
.empty:
        stc
        ret

; the four words at bp+12+2*SI.. as a rectangle -> clip_rect
clip_args:
        mov ax, [bp + si + 12]
        mov bx, [bp + si + 14]
        mov cx, [bp + si + 16]
        mov dx, [bp + si + 18]
        jmp clip_rect

; CH, CL, DH, DL := the corners of r_*
rect_regs:
        mov ch, [r_top]
        mov cl, [r_left]
        mov dh, [r_bottom]
        mov dl, [r_right]
        ret

; DH, DL := the cell after DH, DL in r_*, row by row; the flags say "below or
; equal" (JBE) while it is inside
next_cell:
        inc dl
        cmp dl, [r_right]
        jbe .done
        mov dl, [r_left]
        inc dh
        cmp dh, [r_bottom]
.done:
        ret

; blank the rectangle CH,CL - DH,DL in cur_attr
blank_regs:
        mov ax, 0600h
        mov bh, [cur_attr]
        jmp video

; AX := character and attribute of the cell at DX; keeps DX
read_cell_at:
        call set_cursor
; AX := character and attribute of the cell under the cursor
read_here:
        mov ah, 08h
        mov bh, [video_page]
        jmp video

; cell at DX := AL with attribute BL; keeps DX
write_cell_at:
        call set_cursor
; the cell under the cursor := AL with attribute BL
write_here:
        mov ah, 09h
        mov bh, [video_page]
        mov cx, 1
        jmp video

; write the NUL-terminated string at ES:SI from DX on in cur_attr, the cursor
; following; stops at the end of the string's segment if no NUL comes first.
; Every program's text goes through here, so the loop calls the BIOS itself:
; functions 02h and 09h keep BX, CX, DX and SI on every BIOS.
put_string:
        call set_cursor
        mov bl, [cur_attr]
        mov bh, [video_page]
        mov cx, 1
.next:
        es lodsb
        test al, al
        jz .done
        mov ah, 09h
        int VIDEO_INT
        inc dl
        mov ah, 02h
        int VIDEO_INT
        test si, si
        jnz .next
.done:
        ret

; AX top, BX left, CX bottom, DX right: blank in cur_attr, cursor kept, left visible
clear_rect:
        push ax
        push bx
        push cx
        push dx
        call keep_cursor
        pop dx
        pop cx
        pop bx
        pop ax
        call clip_rect
        jc .done
        call rect_regs
        call blank_regs
.done:
        jmp restore_cursor

; ---- entries ------------------------------------------------------------------

; ts_open () -> far pointer to TsInfo
ts_open:
%ifdef TS_BOARD_OPEN
        call TS_BOARD_OPEN
%endif
        mov ax, ds
        mov bx, ts_info
        retf

; ts_close (): back to 80x25 colour text
ts_close:
%ifdef TS_BOARD_CLOSE
        call TS_BOARD_CLOSE
%endif
        mov ax, 0003h
        call video
        retf

; ts_init (): text mode, then grey on black
ts_init:
        mov ah, 00h
        mov al, [ts_text_mode]
        call video
        mov ax, 0
        mov bx, 0
        mov cx, 7
        mov dx, 0
        call make_attr
        mov [cur_attr], al
        retf

; ts_set_cursor (row, column)
ts_set_cursor:
        ENTER_FRAME
        mov dh, BYTE_ARG(0)
        mov dl, BYTE_ARG(1)
        call set_cursor
        LEAVE_FRAME

; ts_get_cursor (far row, far column): each stored as a word
ts_get_cursor:
        ENTER_FRAME
        call get_cursor
        xor ax, ax
        mov al, dh
        les di, FAR_ARG(0)
        mov [es:di], ax
        mov al, dl
        les di, FAR_ARG(2)
        mov [es:di], ax
        LEAVE_FRAME

; AX blink, BX bright, CX foreground, DX background -> AX attribute
; blink*128 + map(background)*16 + bright*8 + map(foreground); the colours index
; the 8-entry map, so only their low three bits are used
make_attr:
        mov si, dx
        and si, 7
        shl si, 1
        mov dx, [ts_colour_map + si]
        mov si, cx
        and si, 7
        shl si, 1
        mov cx, 7
        shl ax, cl                      ; blink * 128
        mov cl, 4
        shl dx, cl                      ; map(background) * 16
        add ax, dx
        mov cl, 3
        shl bx, cl                      ; bright * 8
        add ax, bx
        add ax, [ts_colour_map + si]
        ret

; ts_make_attr (blink, bright, foreground, background) -> attribute
ts_make_attr:
        ENTER_FRAME
        mov ax, ARG(0)
        mov bx, ARG(1)
        mov cx, ARG(2)
        mov dx, ARG(3)
        call make_attr
        LEAVE_FRAME

; ts_set_attr (attribute)
ts_set_attr:
        ENTER_FRAME
        mov al, BYTE_ARG(0)
        mov [cur_attr], al
        LEAVE_FRAME

; ts_show_cursor (1 show, 0 hide)
ts_show_cursor:
        ENTER_FRAME
        mov ax, ARG(0)
        call set_visibility
        LEAVE_FRAME

; ts_clear_chars (n): n cells from the cursor to the right; n < 1 blanks nothing
ts_clear_chars:
        ENTER_FRAME
        call eol_rect
        mov dx, ARG(0)
        cmp dx, TS_COLUMNS
        jle .right
        mov dx, TS_COLUMNS              ; no line is longer
.right:
        add dx, bx
        dec dx                          ; right = column + n - 1
        call clear_rect
        LEAVE_FRAME

; the rest of the cursor's line as a rectangle: AX top = CX bottom = row, BX left =
; column, DX right = the last column
eol_rect:
        call get_cursor
        xor ax, ax
        mov al, dh
        mov cx, ax
        mov bl, dl
        xor bh, bh
        mov dx, [ts_info_cols]
        dec dx
        ret

; ts_clear_eol ()
ts_clear_eol:
        call eol_rect
        call clear_rect
        retf

; ts_clear_eos (): the rest of the line, then every line below
ts_clear_eos:
        call eol_rect
        push ax
        call clear_rect
        pop ax
        inc ax
        xor bx, bx
        mov cx, [ts_info_rows]
        dec cx
        mov dx, [ts_info_cols]
        dec dx
        call clear_rect
        retf

; ts_clear_screen (): blank in cur_attr, cursor home
ts_clear_screen:
        xor cx, cx
        mov dh, [ts_info_rows]
        dec dh
        mov dl, [ts_info_cols]
        dec dl
        call blank_regs
        xor dx, dx
        call set_cursor
        retf

; ts_clear_rect (top, left, bottom, right)
ts_clear_rect:
        ENTER_FRAME
        mov ax, ARG(0)
        mov bx, ARG(1)
        mov cx, ARG(2)
        mov dx, ARG(3)
        call clear_rect
        LEAVE_FRAME

; ts_recolor_rect (top, left, bottom, right): every cell keeps its character and
; takes cur_attr
ts_recolor_rect:
        ENTER_FRAME
        call keep_cursor
        xor si, si
        call clip_args
        jc .done
        mov dh, [r_top]
        mov dl, [r_left]
.cell:
        call read_cell_at
        mov bl, [cur_attr]
        call write_cell_at
        call next_cell
        jbe .cell
.done:
        call restore_cursor
        LEAVE_FRAME

; ts_save_restore_rect (direction, far buffer, top, left, bottom, right):
; direction 1 copies each cell into buffer word row*80+column, any other copies
; that word back; the work is done on the active page
ts_save_restore_rect:
        ENTER_FRAME
        mov ah, 0Fh
        call video
        mov [video_page], bh
        call keep_cursor
        mov si, 6
        call clip_args
        jc .done
        ; normalise the buffer pointer so that the screen-sized buffer fits its segment
        mov di, ARG(1)
        mov ax, di
        mov cl, 4
        shr ax, cl
        add ax, ARG(2)
        mov es, ax
        and di, 0Fh
        mov dh, [r_top]
        mov dl, [r_left]
.cell:
        mov al, dh
        mov bl, TS_COLUMNS
        mul bl
        add al, dl
        adc ah, 0
        shl ax, 1
        mov si, di
        add si, ax                      ; ES:SI = buffer word of the cell
        cmp ARG(0), 1
        jne .restore
        call read_cell_at
        mov [es:si], ax
        jmp .next
.restore:
        mov ax, [es:si]
        mov bl, ah
        call write_cell_at
.next:
        call next_cell
        jbe .cell
.done:
        call restore_cursor
        mov byte [video_page], 0
        LEAVE_FRAME

; ts_write_string (far string): at the cursor, in cur_attr, no wrapping; every
; byte is a glyph
ts_write_string:
        ENTER_FRAME
        call get_cursor
        call hide_cursor
        les si, FAR_ARG(0)
        call put_string
        call show_cursor
        LEAVE_FRAME

; corner cell for scroll_dir made the current attribute: bottom-right when moving
; up or left, top-left when moving down or right
take_corner_attr:
        mov dh, [r_bottom]
        mov dl, [r_right]
        test byte [scroll_dir], 1
        jz .read
        mov dh, [r_top]
        mov dl, [r_left]
.read:
        call read_cell_at
        mov [cur_attr], ah
        ret

; ts_scroll_rect (top, left, bottom, right, direction 0 up 1 down 2 left 3 right, n)
ts_scroll_rect:
        ENTER_FRAME
        call get_cursor
        mov [saved_cursor], dx
        mov al, [cur_attr]
        mov [saved_attr], al
        xor si, si
        call clip_args
        jc .cursor_back
        mov ax, ARG(4)
        cmp ax, 3
        ja .cursor_back                 ; no such direction
        mov [scroll_dir], ax
        mov cx, ARG(5)
        cmp cx, 0
        jle .cursor_back                ; nothing to move
        mov [scroll_n], cx
        call take_corner_attr
        cmp byte [scroll_dir], 2
        jae .sideways
        ; up or down: the BIOS scrolls; a count past the height blanks it all
        mov ax, [r_bottom]
        sub ax, [r_top]
        mov bx, [scroll_n]
        cmp bx, ax
        jbe .bios_lines
        xor bx, bx
.bios_lines:
        mov al, bl
        mov ah, 06h
        add ah, [scroll_dir]
        mov bh, [cur_attr]
        call rect_regs
        call video
        jmp .cursor
.sideways:
        mov ax, [r_right]
        sub ax, [r_left]
        cmp [scroll_n], ax
        jbe .move_cells
        call rect_regs
        call blank_regs
        jmp .cursor
.move_cells:
        cmp byte [scroll_dir], 2
        jne .move_right
        ; left: each row from the left, each cell taken from n columns to its right
        mov dh, [r_top]
.left_row:
        mov dl, [r_left]
.left_cell:
        mov al, [r_right]
        sub al, [scroll_n]
        cmp dl, al
        ja .left_next_row
        push dx
        add dl, [scroll_n]
        call read_cell_at
        pop dx
        mov bl, ah
        call write_cell_at
        inc dl
        jmp .left_cell
.left_next_row:
        inc dh
        cmp dh, [r_bottom]
        jbe .left_row
        call take_corner_attr
        call rect_regs
        mov cl, dl
        sub cl, [scroll_n]
        inc cl                          ; columns right-n+1 .. right
        call blank_regs
        jmp .cursor
.move_right:
        ; right: each row from the right, each cell taken from n columns to its left
        mov dh, [r_top]
.right_row:
        mov dl, [r_right]
.right_cell:
        mov al, [r_left]
        add al, [scroll_n]
        cmp dl, al
        jb .right_next_row
        push dx
        sub dl, [scroll_n]
        call read_cell_at
        pop dx
        mov bl, ah
        call write_cell_at
        dec dl
        jmp .right_cell
.right_next_row:
        inc dh
        cmp dh, [r_bottom]
        jbe .right_row
        call take_corner_attr
        call rect_regs
        mov dl, cl
        add dl, [scroll_n]
        dec dl                          ; columns left .. left+n-1
        call blank_regs
.cursor:
        ; a cursor inside the rectangle moves with the text, up to the edge
        mov dx, [saved_cursor]
        xor ax, ax
        mov al, dh                      ; AX = row
        xor bx, bx
        mov bl, dl                      ; BX = column
        cmp ax, [r_top]
        jl .cursor_back
        cmp ax, [r_bottom]
        jg .cursor_back
        cmp bx, [r_left]
        jl .cursor_back
        cmp bx, [r_right]
        jg .cursor_back
        mov cx, [scroll_n]
        mov si, [scroll_dir]
        shl si, 1
        jmp [cs:.moves + si]
.moves:
        dw .up, .down, .left, .right
.up:
        sub ax, cx
        cmp ax, [r_top]
        jge .place
        mov ax, [r_top]
        jmp .place
.down:
        add ax, cx
        cmp ax, [r_bottom]
        jle .place
        mov ax, [r_bottom]
        jmp .place
.left:
        sub bx, cx
        cmp bx, [r_left]
        jge .place
        mov bx, [r_left]
        jmp .place
.right:
        add bx, cx
        cmp bx, [r_right]
        jle .place
        mov bx, [r_right]
.place:
        mov dh, al
        mov dl, bl
        mov [saved_cursor], dx
.cursor_back:
        mov al, [saved_attr]
        mov [cur_attr], al
        call restore_cursor
        LEAVE_FRAME

; ts_read_cell (far character, far attribute): the cell under the cursor, each
; stored as a word
ts_read_cell:
        ENTER_FRAME
        call read_here
        mov dx, ax
        xor ah, ah
        les di, FAR_ARG(0)
        mov [es:di], ax
        mov al, dh
        les di, FAR_ARG(2)
        mov [es:di], ax
        LEAVE_FRAME

; ts_write_cell (character, attribute): the cursor stays
ts_write_cell:
        ENTER_FRAME
        mov al, BYTE_ARG(0)
        mov bl, BYTE_ARG(1)
        call write_here
        LEAVE_FRAME

%ifdef TS_SIGN_ON_PAGE
; write the NUL-terminated string ES:SI centred on row DH
put_centred:
        push si
        xor cx, cx
.measure:
        cmp byte [es:si], 0
        je .measured
        inc cx
        inc si
        jnz .measure
.measured:
        pop si
        mov ax, TS_COLUMNS
        sub ax, cx
        jns .half
        xor ax, ax
.half:
        shr ax, 1
        mov dl, al
        jmp put_string

; ts_sign_on (five far lines, null = none): rows 2, 4, 6, 8, 10, then the credit
; lines on rows 15 to 18 and the key prompt on row 21; it does not wait
ts_sign_on:
        ENTER_FRAME
        call hide_cursor
        xor di, di
        mov dh, 2
.line:
        mov si, [bp + di + 12]
        mov ax, [bp + di + 14]
        mov es, ax
        or ax, si
        jz .skip
        push di
        push dx
        call put_centred
        pop dx
        pop di
.skip:
        add dh, 2
        add di, 4
        cmp di, 20
        jb .line
        push ds
        pop es
        mov si, ts_credits
        mov dh, 15
.credit:
        push dx
        call put_centred
        pop dx
        inc dh
        cmp dh, 19
        jb .credit
        mov si, ts_key_prompt
        mov dh, 21
        call put_centred
        call show_cursor
        LEAVE_FRAME

ts_key_prompt:
        db "Press a key to continue...", 0
%else
; ts_sign_on (five far lines): this board has no sign-on page
ts_sign_on:
        xor ax, ax
        retf
%endif
