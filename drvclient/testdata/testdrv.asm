; testdrv.asm - a driver file for the client's tests.
;
; Classes SP (8 entries), GS (23), TS (20) and GI (5). Every entry appends one 32-byte record
; to the call log: the entry's id (class index * 32 + slot), a sequence number shared by all
; loaded copies (the word at 0000:04F0, the PC's inter-application area) and the first seven
; argument words.
; A few entries act like the real ones so that results and far-pointer buffers can be checked:
; the slot 0 entries return the information blocks, or null when their bit of fail_mask is set;
; sp_read_byte stores 'a' + port, or refuses ports 2 and up without storing anything;
; ts_set_cursor / ts_get_cursor keep a cursor; ts_write_string copies its text into the pool
; and puts the pool offset into word 4 of its log record; gs_draw_pixel runs away when bit 4
; of fail_mask is set.
;
; Stack frame after "push bp / mov bp, sp":
;   bp+0 the caller's bp, bp+2 our far return address, bp+6..11 the thunk's 6 bytes,
;   bp+12 first argument, bp+14 second, ...

        bits 16
        cpu 8086

LOG_MAX         equ 256
SEQUENCE        equ 04F0h               ; in segment 0
POOL_MAX        equ 4096

%macro FARPTR 1
        dw %1
%%segment:
        dw 0
[section header]
        dw %%segment, 0
__SECT__
%endmacro

%macro CLASS 3                          ; code, table, entry count
        db 'ZAVR', %1
        dw %3
        FARPTR %2
        FARPTR version
        times 8 db 0
%endmacro

        section header start=0
mz:     db 'MZ'
        dw file_size % 512
        dw (file_size + 511) / 512
        dw (relocs_end - relocs) / 4
        dw (header_end - mz) / 16
        dw 0, 0FFFFh, 0, 0, 0, 0, 0     ; allocation, SS:SP, checksum, CS:IP
        dw relocs - mz
        dw 0
relocs:

        section image follows=header align=16 vstart=0
image_start:
        CLASS 'SP', sp_table, 8
        CLASS 'GS', gs_table, 23
        CLASS 'TS', ts_table, 20
        CLASS 'GI', gi_table, 5

; fixed offsets the tests read and patch
fail_mask:      dw 0                    ; 96
log_len:        dw 0                    ; 98
pool_used:      dw 0                    ; 100
                dw call_log             ; 102
                dw pool                 ; 104
                dw opt_copy             ; 106
sum_x:          dw 0                    ; 108
sum_y:          dw 0                    ; 110
restore_sum:    dw 0                    ; 112
cursor_row:     dw 0                    ; 114
cursor_col:     dw 0                    ; 116
sel_bytes:      dw 0                    ; 118
last_entry:     dw 0                    ; 120

version:        db 'Test Driver', 10, 13, '$'
sp_info:        dw 3, 0
                times 12 dw 0
gs_info:        dw 640, 480, 320, 8, 1, 2
                dw 000h, 0F0h, 0F00h, 0FF0h, 00Fh, 0FFh, 0F0Fh, 0FFFh
                dw 777h, 070h, 0FB0h, 0B70h, 0BFh, 0FBBh, 0F0Bh, 0BBBh
ts_info:        dw 25, 80, 31, 1, 0, 1, 2, 3, 4, 5, 6, 7
gi_info:        dw 0
opt_copy:       times 20 dw 0

%macro ENTRIES 3                        ; table, class index, count
%1:
%assign i 0
%rep %3
        FARPTR %1_ %+ i
%assign i i + 1
%endrep
%assign i 0
%rep %3
%1_ %+ i:
        mov ax, (%2) * 32 + i
        jmp record
%assign i i + 1
%endrep
%endmacro

        ENTRIES sp_table, 0, 8
        ENTRIES gs_table, 3, 23
        ENTRIES ts_table, 4, 20
        ENTRIES gi_table, 5, 5

; log the call, then run the entry's action (AX = id); AX and BX are the result
record:
        push bp
        mov bp, sp
        mov word [last_entry], 0
        mov bx, [log_len]
        cmp bx, LOG_MAX
        jae .dispatch
        inc word [log_len]
        mov cl, 5
        shl bx, cl
        add bx, call_log
        mov [last_entry], bx
        mov [bx], ax
        push ds
        xor dx, dx
        mov ds, dx
        inc word [SEQUENCE]
        mov dx, [SEQUENCE]
        pop ds
        mov [bx + 2], dx
        lea si, [bp + 12]
        lea di, [bx + 4]
        mov cx, 7
.copy:  mov dx, [ss:si]
        mov [di], dx
        add si, 2
        add di, 2
        loop .copy
.dispatch:
        mov si, actions
.next:  cmp word [si], 0FFFFh
        je .none
        cmp ax, [si]
        je .found
        add si, 4
        jmp .next
.found: call [si + 2]
        pop bp
        retf
.none:  xor ax, ax
        xor bx, bx
        pop bp
        retf

actions:
        dw 0 * 32 + 0, sp_open
        dw 0 * 32 + 4, sp_read_byte
        dw 0 * 32 + 6, sp_read_buffered
        dw 3 * 32 + 0, gs_open
        dw 3 * 32 + 4, gs_set_palette
        dw 3 * 32 + 11, gs_dot_grid
        dw 3 * 32 + 12, gs_pixel
        dw 3 * 32 + 15, gs_measure
        dw 3 * 32 + 16, gs_save_restore
        dw 4 * 32 + 0, ts_open
        dw 4 * 32 + 4, ts_set_cursor
        dw 4 * 32 + 5, ts_get_cursor
        dw 4 * 32 + 6, ts_make_attr
        dw 4 * 32 + 16, ts_write_string
        dw 4 * 32 + 18, ts_read_cell
        dw 5 * 32 + 0, gi_open
        dw 0FFFFh

; BX = information block, DX = its fail bit: AX:BX = DS:BX, or null
open_result:
        test [fail_mask], dx
        jnz .null
        mov ax, ds
        ret
.null:  xor ax, ax
        xor bx, bx
        ret

sp_open:
        mov bx, sp_info
        mov dx, 1
        jmp open_result

gs_open:                                ; (far option words or null)
        les si, [bp + 12]
        mov ax, es
        or ax, si
        jz .open
        mov di, opt_copy
        mov cx, 20
.copy:  mov ax, [es:si]
        mov [di], ax
        add si, 2
        add di, 2
        loop .copy
.open:  mov bx, gs_info
        mov dx, 2
        jmp open_result

ts_open:
        mov bx, ts_info
        mov dx, 4
        jmp open_result

gi_open:
        mov bx, gi_info
        mov dx, 8
        jmp open_result

sp_read_byte:                           ; (port, far byte); ports 2 and up refuse, storing nothing
        cmp word [bp + 12], 2
        jae .refuse
        les di, [bp + 14]
        mov al, [bp + 12]
        add al, 'a'
        mov [es:di], al
        xor ax, ax
        ret
.refuse:
        mov ax, 8000h
        ret

sp_read_buffered:                       ; (far byte)
        les di, [bp + 12]
        mov byte [es:di], 'b'
        mov ax, 0200h
        ret

gs_set_palette:                         ; (far 16 words) into GsInfo
        les si, [bp + 12]
        mov di, gs_info + 12
        mov cx, 16
.copy:  mov ax, [es:si]
        mov [di], ax
        add si, 2
        add di, 2
        loop .copy
        ret

gs_dot_grid:                            ; (far xs, nx, far ys, ny): the sums of both lists
        les si, [bp + 12]
        mov cx, [bp + 16]
        call sum_words
        mov [sum_x], dx
        les si, [bp + 18]
        mov cx, [bp + 22]
        call sum_words
        mov [sum_y], dx
        ret
sum_words:                              ; DX := sum of CX words at ES:SI
        xor dx, dx
        jcxz .done
.add:   add dx, [es:si]
        add si, 2
        loop .add
.done:  ret

gs_pixel:
        test word [fail_mask], 16
        jz .done
.spin:  jmp .spin
.done:  ret

gs_measure:                             ; (x0, y0, x1, y1, set): (x1 - x0 + 1) * (y1 - y0 + 1)
        mov ax, [bp + 16]
        sub ax, [bp + 12]
        inc ax
        mov dx, [bp + 18]
        sub dx, [bp + 14]
        inc dx
        mul dx
        mov [sel_bytes], ax
        mov bx, ax
        mov ax, dx
        ret

gs_save_restore:                        ; (direction, far buffer)
        les di, [bp + 14]
        mov cx, [sel_bytes]
        mov ax, [bp + 12]
        cmp ax, 1
        je .save
        or ax, ax
        jz .restore
        xor bx, bx
        ret
.save:  xor bx, bx                      ; byte i := i xor 5Ah
.s1:    jcxz .count
        mov al, bl
        xor al, 5Ah
        mov [es:bx + di], al
        inc bx
        dec cx
        jmp .s1
.restore:                               ; restore_sum := sum of the bytes
        xor dx, dx
        xor bx, bx
.r1:    jcxz .rdone
        mov al, [es:bx + di]
        xor ah, ah
        add dx, ax
        inc bx
        dec cx
        jmp .r1
.rdone: mov [restore_sum], dx
.count: xor ax, ax
        ret

ts_set_cursor:                          ; (row, column)
        mov ax, [bp + 12]
        mov [cursor_row], ax
        mov ax, [bp + 14]
        mov [cursor_col], ax
        ret

ts_get_cursor:                          ; (far row, far column)
        les di, [bp + 12]
        mov ax, [cursor_row]
        mov [es:di], ax
        les di, [bp + 16]
        mov ax, [cursor_col]
        mov [es:di], ax
        ret

ts_make_attr:                           ; (blink, bright, fg, bg)
        mov ax, [bp + 12]
        mov cl, 7
        shl ax, cl
        mov dx, [bp + 18]
        mov cl, 4
        shl dx, cl
        add ax, dx
        mov dx, [bp + 14]
        mov cl, 3
        shl dx, cl
        add ax, dx
        add ax, [bp + 16]
        ret

ts_write_string:                        ; (far string): into the pool, cursor moves on
        les si, [bp + 12]
        mov di, [pool_used]
        mov bx, [last_entry]
        or bx, bx
        jz .copy
        lea ax, [pool + di]
        mov [bx + 8], ax
.copy:  mov al, [es:si]
        inc si
        cmp di, POOL_MAX - 1
        jae .full
        mov [pool + di], al
        inc di
.full:  or al, al
        jz .done
        inc word [cursor_col]
        jmp .copy
.done:  mov [pool_used], di
        ret

ts_read_cell:                           ; (far character, far attribute)
        les di, [bp + 12]
        mov word [es:di], 'Q'
        les di, [bp + 16]
        mov word [es:di], 1Eh
        ret

call_log:       times LOG_MAX * 32 db 0
pool:           times POOL_MAX db 0
image_end:

image_size      equ image_end - image_start
[section header]
relocs_end:
        align 16, db 0
header_end:
__SECT__
file_size       equ (header_end - mz) + image_size
