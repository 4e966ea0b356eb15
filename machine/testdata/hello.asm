; A small MS-DOS program with an MZ header: prints a greeting, its command tail, a line from a
; procedure in a second segment reached through a relocated far pointer, a line from its own
; interrupt 60h handler and a check of the clock; ends with exit code 3.
bits 16

%macro SEGMENT_WORD 1           ; a paragraph number relative to the image, fixed up at load
%%word: dw %1
[section header]
        dw %%word - image_start, 0
__SECT__
%endmacro

section header start=0
header_start:
        db "MZ"
        dw file_size % 512
        dw (file_size + 511) / 512
        dw (relocations_end - relocations) / 4
        dw header_size / 16
        dw 0010h                        ; minimum extra paragraphs
        dw 0FFFFh                       ; maximum
        dw 0                            ; SS, relative to the image
        dw stack_top
        dw 0                            ; checksum
        dw start
        dw 0                            ; CS, relative to the image
        dw relocations - header_start
        dw 0                            ; overlay number
relocations:

section image follows=header align=16 vstart=0
image_start:
start:
        mov ax, cs
        mov ds, ax
        mov ah, 30h
        int 21h
        mov dx, greeting
        mov ah, 09h
        int 21h

        mov cl, [es:80h]                ; ES = PSP: the command tail
        xor ch, ch
        mov si, 81h
.tail:  jcxz .tail_done
        mov dl, [es:si]
        mov ah, 02h
        int 21h
        inc si
        dec cx
        jmp .tail
.tail_done:
        mov dx, crlf
        mov ah, 09h
        int 21h

        call far [far_proc]

        mov ax, 3560h
        int 21h
        mov [old_60], bx
        mov [old_60+2], es
        mov dx, int60
        mov ax, 2560h
        int 21h
        int 60h
        push ds
        lds dx, [old_60]
        mov ax, 2560h
        int 21h
        pop ds

        mov ah, 2Ch
        int 21h
        mov dx, time_ok
        cmp ch, 24
        jb .time
        mov dx, time_bad
.time:  mov ah, 09h
        int 21h

        mov ax, 4C03h
        int 21h

int60:  push ds
        push dx
        push ax
        mov ax, cs
        mov ds, ax
        mov dx, int60_text
        mov ah, 09h
        int 21h
        pop ax
        pop dx
        pop ds
        iret

greeting:   db "Hello from a DOS program. ", 8Fh, 0E0h, 0A8h, 0A2h, 0A5h, 0E2h, 13, 10, "$"  ; cp866
crlf:       db 13, 10, "$"
far_text:   db "far", 13, 10, "$"
int60_text: db "int 60h", 13, 10, "$"
time_ok:    db "time ok", 13, 10, "$"
time_bad:   db "time bad", 13, 10, "$"
old_60:     dd 0
far_proc:   dw far_print - far_segment
            SEGMENT_WORD (far_segment - image_start) / 16

        align 16
far_segment:                            ; offsets below count from here
far_print:
        mov dx, far_text                ; DS is still the first segment
        mov ah, 09h
        int 21h
        retf

        align 2
stack:  times 128 dw 0
stack_top:
image_end:

[section header]
relocations_end:
        align 16, db 0
header_end:

header_size equ header_end - header_start
image_size equ image_end - image_start
file_size equ header_size + image_size
