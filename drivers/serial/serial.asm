; SERIAL.EXE - the system driver: the serial-port class (SP, 8 entries) for the PC's
; two asynchronous adapters (8250 family) as ports 0 and 1.
;
; Polled sending and receiving with optional modem handshake, and receiving by
; interrupt into a ring buffer for one port at a time.  The adapter bases come from
; the BIOS data area; register addresses are formed by putting F8h..FEh into the
; low byte of the base, so the bases end in F8h (3F8h, 2F8h).

%include "include/zavr.inc"

UART_DATA       equ 0F8h            ; receive / transmit, divisor low with DLAB
UART_IER        equ 0F9h            ; interrupt enable, divisor high with DLAB
UART_LCR        equ 0FBh            ; line control
UART_MCR        equ 0FCh            ; modem control
UART_LSR        equ 0FDh            ; line status
UART_MSR        equ 0FEh            ; modem status

LCR_DLAB        equ 80h
IER_RECEIVED    equ 01h
MCR_DTR         equ 01h
MCR_RTS         equ 02h
MCR_OUT2        equ 08h             ; gates the adapter's interrupt line
LSR_DATA_READY  equ 01h
LSR_OVERRUN     equ 02h
LSR_PARITY      equ 04h
LSR_FRAMING     equ 08h
LSR_BREAK       equ 10h
LSR_ERRORS      equ 1Eh
LSR_THR_EMPTY   equ 20h
LSR_TX_EMPTY    equ 40h
MSR_CTS         equ 10h
MSR_DSR         equ 20h

; status word, high byte
ST_OVERRUN      equ 10h             ; also a ring buffer overflow
ST_PARITY       equ 08h
ST_FRAMING      equ 20h
ST_BREAK        equ 40h
ST_REFUSED      equ 8000h           ; timeout or refusal, nothing transferred

WAIT_POLLS      equ 0F000h          ; reads of a status register before giving up
RING_ENTRIES    equ 512
RING_OVERFLOW   equ LSR_OVERRUN     ; mark in an entry's high byte: entries were lost
NO_PORT         equ -1

; port record of SpInfo, word offsets in bytes
REC_BAUD        equ 0
REC_PARITY      equ 2
REC_STOP        equ 4
REC_DATA        equ 6
REC_HANDSHAKE   equ 8
REC_INTERRUPT   equ 10
REC_SIZE        equ 12

        DRIVER_BEGIN
        CLASS_HEADER 'SP', sp_table, sp_version
        KIND_TEXT "System Device Driver."
sp_version:
        ; "Драйвер последовательного порта для IBM PC/XT/AT.  Версия 4.50  13 апр 90"
        ; in code page 866
        db 084h, 0E0h, 0A0h, 0A9h, 0A2h, 0A5h, 0E0h, ' '
        db 0AFh, 0AEh, 0E1h, 0ABh, 0A5h, 0A4h, 0AEh, 0A2h, 0A0h, 0E2h, 0A5h
        db 0ABh, 0ECh, 0ADh, 0AEh, 0A3h, 0AEh, ' '
        db 0AFh, 0AEh, 0E0h, 0E2h, 0A0h, ' '
        db 0A4h, 0ABh, 0EFh, ' '
        db "IBM PC/XT/AT.  "
        db 082h, 0A5h, 0E0h, 0E1h, 0A8h, 0EFh, " 4.50  13 "
        db 0A0h, 0AFh, 0E0h, " 90", 10, 13, '$'

        ENTRY_TABLE sp_table, sp_open, sp_close, sp_configure, sp_stop_interrupts, \
                sp_read_byte, sp_write_byte, sp_read_buffered, sp_line_status

; SpInfo: 3, receive buffer size, then the records of ports 0 and 1
sp_info:
                dw 3
sp_info_size:   dw RING_ENTRIES
sp_records:     times 2 * REC_SIZE db 0

; per port, indexed by port * 2
port_base:      dw 0, 0             ; 0 = not configured
wait_mask:      dw 0, 0             ; modem status bits a write (DSR also a read) waits for
rts_bit:        dw 0, 0             ; extra modem control bit
irq_mask_bit:   dw 10h, 08h         ; 8259 mask bit: IRQ 4, IRQ 3
irq_vector:     dw 0Ch, 0Bh
rx_handlers:    dw rx_irq_port0, rx_irq_port1
vector_taken:   dw 0, 0
saved_offset:   dw 0, 0
saved_segment:  dw 0, 0

irq_port:       dw NO_PORT          ; the port in interrupt mode

; baud index -> divisor latch: 110, 150, 300, 600, 1200, 2400, 4800, 9600 baud
baud_divisor:   dw 417h, 300h, 180h, 0C0h, 60h, 30h, 18h, 0Ch

; ring buffer: low byte the character, high byte its line status error bits
ring:           times RING_ENTRIES dw 0
ring_size:      dw RING_ENTRIES
ring_read:      dw 0
ring_write:     dw 0
ring_filled:    db 0                ; the ring is not empty

; ---- helpers ------------------------------------------------------------------

; AX port -> BX = port * 2; CF = 1 unless the port is 0 or 1
port_index:
        cmp ax, 1
        ja .bad
        mov bx, ax
        shl bx, 1
        clc
        ret
.bad:
        stc
        ret

; AX port -> BX = port * 2; CF = 1 unless the port is 0 or 1 and configured
configured_port:
        call port_index
        jc .done
        cmp word [port_base + bx], 1    ; CF = 1 for base 0
.done:
        ret

; DX := address of UART register %1 of the port BX
%macro UART 1
        mov dx, [port_base + bx]
        mov dl, %1
%endmacro

; the port BX raises no interrupts: controller mask bit set, modem control and
; interrupt enable 0
disable_port:
        cli
        in al, PIC_MASK
        or al, [irq_mask_bit + bx]
        out PIC_MASK, al
        sti
        xor al, al
        UART UART_MCR
        out dx, al
        UART UART_IER
        out dx, al
        ret

; wait until all bits AH are set in the register DX; AL = its last value.
; CF = 1 when they did not come within WAIT_POLLS reads.
wait_bits:
        push cx
        mov cx, WAIT_POLLS
.poll:
        in al, dx
        push ax
        and al, ah
        cmp al, ah
        pop ax
        je .ready
        loop .poll
        pop cx
        stc
        ret
.ready:
        pop cx
        clc
        ret

; AL line status -> AH status byte of its error bits
error_bits:
        xor ah, ah
        test al, LSR_OVERRUN
        jz .parity
        or ah, ST_OVERRUN
.parity:
        test al, LSR_PARITY
        jz .framing
        or ah, ST_PARITY
.framing:
        test al, LSR_FRAMING
        jz .break
        or ah, ST_FRAMING
.break:
        test al, LSR_BREAK
        jz .done
        or ah, ST_BREAK
.done:
        ret

; SI := SI + 1, wrapping at the ring size
ring_next:
        inc si
        cmp si, [ring_size]
        jb .done
        xor si, si
.done:
        ret

; ---- receive interrupt --------------------------------------------------------

rx_irq_port0:
        push bx
        mov bx, 0
        jmp rx_irq
rx_irq_port1:
        push bx
        mov bx, 2
; BX = port * 2.  Store the character and its error bits at the write index; when
; the ring was full the new entry has replaced the oldest one, so the read index
; moves on and the entry now first in line carries the overflow mark.
rx_irq:
        push ax
        push dx
        push si
        push ds
        push cs
        pop ds
        UART UART_LSR
        in al, dx
        and al, LSR_ERRORS
        mov ah, al
        UART UART_DATA
        in al, dx
        shr bx, 1
        cmp bx, [irq_port]
        jne .eoi                        ; a port no longer in interrupt mode
        mov si, [ring_write]
        shl si, 1
        mov [ring + si], ax
        shr si, 1
        cmp byte [ring_filled], 0
        je .advance
        cmp si, [ring_read]
        jne .advance
        mov si, [ring_read]
        call ring_next
        mov [ring_read], si
        shl si, 1
        or byte [ring + si + 1], RING_OVERFLOW
        mov si, [ring_write]
.advance:
        call ring_next
        mov [ring_write], si
        mov byte [ring_filled], 1
.eoi:
        mov al, PIC_EOI
        out PIC_COMMAND, al
        pop ds
        pop si
        pop dx
        pop ax
        pop bx
        iret

; ---- entries ------------------------------------------------------------------

; sp_open () -> far pointer to SpInfo; no hardware is touched
sp_open:
        mov ax, ds
        mov bx, sp_info
        retf

; sp_close (): interrupt receive ends and every vector taken is given back
sp_close:
        mov word [irq_port], NO_PORT
        xor bx, bx
.port:
        cmp word [vector_taken + bx], 0
        je .next
        call disable_port
        mov al, [irq_vector + bx]
        mov ah, 25h
        mov dx, [saved_offset + bx]
        push ds
        mov ds, [saved_segment + bx]
        int DOS_INT
        pop ds
        mov word [vector_taken + bx], 0
.next:
        add bx, 2
        cmp bx, 4
        jb .port
        retf

; sp_configure (port, baud index, parity, data bits, stop bits, handshake,
;               interrupt mode, buffer size) -> 0, or -1
sp_configure:
        ENTER_FRAME
        mov ax, ARG(0)
        call port_index
        jc .fail
        ; at most one port receives by interrupt
        mov ax, [irq_port]
        cmp ax, NO_PORT
        je .release
        cmp ax, ARG(0)
        je .release
        test ARG(6), 1
        jnz .fail
        jmp .base
.release:
        mov word [irq_port], NO_PORT
.base:
        mov ax, BIOS_DATA_SEG
        mov es, ax
        mov ax, [es:bx]
        test ax, ax
        jz .fail                        ; no adapter
        mov [port_base + bx], ax
        call disable_port
        ; record of the port
        mov ax, REC_SIZE / 2
        mul bx
        mov di, ax
        add di, sp_records
        cmp ARG(6), 0
        je .clear
        cmp word [vector_taken + bx], 0
        jne .clear
        mov al, [irq_vector + bx]
        mov ah, 35h
        push bx
        int DOS_INT
        mov ax, es
        mov si, bx
        pop bx
        mov [saved_offset + bx], si
        mov [saved_segment + bx], ax
        mov al, [irq_vector + bx]
        mov ah, 25h
        mov dx, [rx_handlers + bx]
        int DOS_INT
        mov word [vector_taken + bx], 1
.clear:
        ; read away what the adapter holds
        UART UART_DATA
        in al, dx
        in al, dx
        UART UART_LSR
        in al, dx
        UART UART_MSR
        in al, dx
        ; handshake: bit 0 DSR, bit 1 CTS to wait for, bit 8 RTS raised
        mov ax, ARG(5)
        mov [di + REC_HANDSHAKE], ax
        xor cx, cx
        test al, 01h
        jz .cts
        or cl, MSR_DSR
.cts:
        test al, 02h
        jz .rts
        or cl, MSR_CTS
.rts:
        mov [wait_mask + bx], cx
        xor cx, cx
        test ah, 01h
        jz .baud
        mov cl, MCR_RTS
.baud:
        mov [rts_bit + bx], cx
        mov si, ARG(1)
        cmp si, 7
        ja .fail
        mov [di + REC_BAUD], si
        UART UART_LCR
        mov al, LCR_DLAB
        out dx, al
        shl si, 1
        mov ax, [baud_divisor + si]
        UART UART_DATA
        out dx, al
        mov al, ah
        UART UART_IER
        out dx, al
        ; line control: parity * 8 + (stop bits - 1) * 4 + data bits - 5
        mov ax, ARG(2)
        and ax, 3
        cmp ax, 2
        je .fail                        ; 0 none, 1 odd, 3 even
        mov [di + REC_PARITY], ax
        mov cl, 3
        shl ax, cl
        mov si, ax
        mov ax, ARG(4)
        cmp ax, 1
        je .stop
        cmp ax, 2
        jne .fail
.stop:
        mov [di + REC_STOP], ax
        dec ax
        shl ax, 1
        shl ax, 1
        add si, ax
        mov ax, ARG(3)
        cmp ax, 7
        je .data
        cmp ax, 8
        jne .fail
.data:
        mov [di + REC_DATA], ax
        add ax, si
        sub ax, 5
        UART UART_LCR
        out dx, al
        mov ax, ARG(6)
        and ax, 1
        mov [di + REC_INTERRUPT], ax
        jz .done
        ; interrupt receive on this port, into an emptied ring
        mov ax, ARG(0)
        mov [irq_port], ax
        mov ax, ARG(7)
        test ax, ax
        jz .full_size
        cmp ax, RING_ENTRIES
        jbe .size
.full_size:
        mov ax, RING_ENTRIES
.size:
        cli
        mov [sp_info_size], ax
        mov [ring_size], ax
        mov word [ring_read], 0
        mov word [ring_write], 0
        mov byte [ring_filled], 0
        sti
        mov al, IER_RECEIVED
        UART UART_IER
        out dx, al
        mov al, MCR_DTR | MCR_OUT2
        or al, [rts_bit + bx]
        UART UART_MCR
        out dx, al
        cli
        mov al, [irq_mask_bit + bx]
        not al
        mov ah, al
        in al, PIC_MASK
        and al, ah
        out PIC_MASK, al
        sti
.done:
        xor ax, ax
        LEAVE_FRAME
.fail:
        mov ax, -1
        LEAVE_FRAME

; sp_stop_interrupts (port): the port in interrupt mode goes back to polling; its
; vector stays taken until sp_close
sp_stop_interrupts:
        ENTER_FRAME
        mov ax, ARG(0)
        call configured_port
        jc .done
        cmp ax, [irq_port]
        jne .done
        mov word [irq_port], NO_PORT
        call disable_port
        mov ax, REC_SIZE / 2
        mul bx
        mov di, ax
        mov word [sp_records + di + REC_INTERRUPT], 0
.done:
        LEAVE_FRAME

; sp_read_byte (port, far byte) -> status; refused on the port in interrupt mode
sp_read_byte:
        ENTER_FRAME
        mov ax, ARG(0)
        call configured_port
        jc .refused
        cmp ax, [irq_port]
        je .refused
        mov al, MCR_DTR
        or al, [rts_bit + bx]
        UART UART_MCR
        out dx, al
        test byte [wait_mask + bx], MSR_DSR
        jz .data
        UART UART_MSR
        mov ah, MSR_DSR
        call wait_bits
        jc .refused
.data:
        UART UART_LSR
        mov ah, LSR_DATA_READY
        call wait_bits
        jc .refused
        call error_bits
        mov cx, ax
        UART UART_DATA
        in al, dx
        les di, FAR_ARG(1)
        mov [es:di], al
        mov ax, cx
        xor al, al
        LEAVE_FRAME
.refused:
        mov ax, ST_REFUSED
        LEAVE_FRAME

; sp_write_byte (port, byte) -> 0, or 8000h when a wait timed out
sp_write_byte:
        ENTER_FRAME
        mov ax, ARG(0)
        call configured_port
        jc .refused
        UART UART_MCR
        in al, dx
        or al, MCR_DTR | MCR_RTS
        out dx, al
        mov ah, [wait_mask + bx]
        test ah, ah
        jz .holding
        UART UART_MSR
        call wait_bits
        jc .refused
.holding:
        UART UART_LSR
        mov ah, LSR_THR_EMPTY
        call wait_bits
        jc .refused
        mov al, BYTE_ARG(1)
        UART UART_DATA
        out dx, al
        xor ax, ax
        LEAVE_FRAME
.refused:
        mov ax, ST_REFUSED
        LEAVE_FRAME

; sp_read_buffered (far byte) -> status of the oldest entry, 8000h when empty
sp_read_buffered:
        ENTER_FRAME
        les di, FAR_ARG(0)
        cli
        cmp byte [ring_filled], 0
        jne .take
        sti
        mov byte [es:di], 0
        mov ax, ST_REFUSED
        LEAVE_FRAME
.take:
        mov si, [ring_read]
        shl si, 1
        mov cx, [ring + si]
        shr si, 1
        call ring_next
        mov [ring_read], si
        cmp si, [ring_write]
        jne .stored
        mov byte [ring_filled], 0
.stored:
        sti
        mov [es:di], cl
        mov al, ch
        call error_bits
        xor al, al
        LEAVE_FRAME

; sp_line_status (port) -> low byte: 01h data ready, 04h holding register empty,
; 08h transmitter empty, 20h CTS, 40h DSR; high byte the error bits; 0 for a bad port
sp_line_status:
        ENTER_FRAME
        mov ax, ARG(0)
        call configured_port
        jc .none
        UART UART_MSR
        in al, dx
        mov cl, al
        UART UART_LSR
        in al, dx
        call error_bits
        mov ch, ah
        xor ah, ah
        test al, LSR_DATA_READY
        jz .thr
        or ah, 01h
.thr:
        test al, LSR_THR_EMPTY
        jz .tx
        or ah, 04h
.tx:
        test al, LSR_TX_EMPTY
        jz .cts
        or ah, 08h
.cts:
        test cl, MSR_CTS
        jz .dsr
        or ah, 20h
.dsr:
        test cl, MSR_DSR
        jz .done
        or ah, 40h
.done:
        mov al, ah
        mov ah, ch
        LEAVE_FRAME
.none:
        xor ax, ax
        LEAVE_FRAME

        DRIVER_END
