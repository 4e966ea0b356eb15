; Test driver for the machine: far entries reached the way the call thunks reach a driver's,
; plus a COM1 receive handler. Loaded at a paragraph boundary; DS = CS = the image.
;
; Stack frame of an entry after "push bp / mov bp, sp":
;   bp+0 saved bp   bp+2 return IP   bp+4 return CS   bp+6 caller's DS   bp+8 caller's IP
;   bp+10 caller's CS   bp+12 first argument   bp+14 second ...
bits 16
org 0

ARG0 equ 12
ARG1 equ 14
ARG2 equ 16
ARG3 equ 18

; entry offsets, in the order of the Entry enum of machine_test.cc
entries:
        dw frame, far_strlen, mul32, bios10, spin, jump_to_self, bad_opcode, wild_jump
        dw unhandled_int, stray_hlt, unbalanced, end_program, install_com1, received
        dw remove_com1, dos21, lose_bp
; data offsets, following the entries in the same enum
        dw dump, out_cx, out_dx, out_es, bytes, text, dollar

; Copies the 12 words above the return address to `dump`; AX := DS, BX := first argument.
frame:
        push bp
        mov bp, sp
        xor si, si
.copy:  mov ax, [bp+2+si]
        mov [dump+si], ax
        add si, 2
        cmp si, 24
        jb .copy
        mov ax, ds
        mov bx, [bp+ARG0]
        pop bp
        retf

; far_strlen(far pointer): AX := length of the NUL-terminated string; loads DS on the way.
far_strlen:
        push bp
        mov bp, sp
        lds si, [bp+ARG0]
        xor ax, ax
.next:  cmp byte [si], 0
        je .done
        inc si
        inc ax
        jmp .next
.done:  pop bp
        retf

; mul32(a, b): the unsigned 32-bit product, high word in AX, low word in BX.
mul32:
        push bp
        mov bp, sp
        mov ax, [bp+ARG0]
        mul word [bp+ARG1]
        mov bx, ax
        mov ax, dx
        pop bp
        retf

; bios10(ax, bx, cx, dx): int 10h with those registers; AX, BX returned, CX and DX left in
; `out_cx` and `out_dx`.
bios10:
        push bp
        mov bp, sp
        mov ax, [bp+ARG0]
        mov bx, [bp+ARG1]
        mov cx, [bp+ARG2]
        mov dx, [bp+ARG3]
        push bp
        int 10h
        pop bp
        mov [out_cx], cx
        mov [out_dx], dx
        pop bp
        retf

; dos21(ax, bx, cx, dx): int 21h with those registers and DS = the image; the same results.
dos21:
        push bp
        mov bp, sp
        mov ax, [bp+ARG0]
        mov bx, [bp+ARG1]
        mov cx, [bp+ARG2]
        mov dx, [bp+ARG3]
        push bp
        push es
        int 21h
        mov [out_es], es
        pop es
        pop bp
        mov [out_cx], cx
        mov [out_dx], dx
        pop bp
        retf

spin:   inc ax
        jmp spin

jump_to_self:
        jmp jump_to_self

bad_opcode:
        db 0x0F, 0xFF

wild_jump:
        jmp 0xA000:0x0000

unhandled_int:
        int 33h
        retf

stray_hlt:
        hlt
        retf

; returns two bytes above where it was called from
unbalanced:
        pop ax
        pop dx
        add sp, 2
        push dx
        push ax
        retf

; returns with its own frame pointer instead of the caller's
lose_bp:
        mov bp, sp
        retf

end_program:
        mov ax, 4C07h
        int 21h
        retf

; install_com1(eoi): takes vector 0Ch for `com1_handler` and enables received-data interrupts
; on COM1; the handler sends an end of interrupt only when eoi is non-zero.
install_com1:
        push bp
        mov bp, sp
        mov ax, [bp+ARG0]
        mov [send_eoi], ax
        mov word [count], 0
        mov ax, 350Ch
        int 21h
        mov [old_vector], bx
        mov [old_vector+2], es
        mov dx, com1_handler
        mov ax, 250Ch
        int 21h
        mov dx, 3F9h
        mov al, 01h                     ; received data available
        out dx, al
        mov dx, 3FCh
        mov al, 0Bh                     ; DTR, RTS, OUT2
        out dx, al
        in al, 21h
        and al, ~10h                    ; unmask IRQ 4
        out 21h, al
        pop bp
        retf

remove_com1:
        push ds
        in al, 21h
        or al, 10h
        out 21h, al
        mov dx, 3F9h
        xor al, al
        out dx, al
        lds dx, [old_vector]
        mov ax, 250Ch
        int 21h
        pop ds
        retf

; received(): AX := bytes taken by the handler, BX := the first two of them
received:
        mov ax, [count]
        mov bx, [bytes]
        retf

com1_handler:
        push ax
        push bx
        push dx
        mov dx, 3FDh
        in al, dx                       ; line status
        mov dx, 3F8h
        in al, dx
        mov bx, [cs:count]
        and bx, 0Fh
        mov [cs:bytes+bx], al
        inc word [cs:count]
        cmp word [cs:send_eoi], 0
        je .out
        mov al, 20h
        out 20h, al
.out:   pop dx
        pop bx
        pop ax
        iret

align 2
dump:       times 12 dw 0
out_cx:     dw 0
out_dx:     dw 0
out_es:     dw 0
send_eoi:   dw 0
count:      dw 0
old_vector: dd 0
bytes:      times 16 db 0
text:       db "driver", 0
dollar:     db "Hello$"
