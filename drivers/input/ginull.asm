; GINULL.EXE - graphics input without a device: the INPUT line of ZAVRDRV.SYS needs a
; graphics-input class (GI, 5 entries), and the artwork tools read no tablet or
; mouse.  gi_open keeps what it is handed and returns its info block; the other
; entries do nothing.

%include "include/zavr.inc"

        DRIVER_BEGIN
        CLASS_HEADER 'GI', gi_table, gi_version
        KIND_TEXT "Input Device Driver."
gi_version:
        DOS_TEXT "Graphics input stand-in, no device.  Version 1.00"

        ENTRY_TABLE gi_table, gi_open, gi_close, gi_idle, gi_idle, gi_idle

; GiInfo: number of devices (none), then the SpInfo and serial entry table pointers
; gi_open was given
gi_info:
                dw 0
gi_sp_info:     dd 0
gi_sp_table:    dd 0

; gi_open (far SpInfo, far serial entry table) -> far pointer to GiInfo
gi_open:
        ENTER_FRAME
        mov ax, ARG(0)
        mov [gi_sp_info], ax
        mov ax, ARG(1)
        mov [gi_sp_info + 2], ax
        mov ax, ARG(2)
        mov [gi_sp_table], ax
        mov ax, ARG(3)
        mov [gi_sp_table + 2], ax
        mov ax, ds
        mov bx, gi_info
        LEAVE_FRAME

gi_close:
gi_idle:
        xor ax, ax
        retf

        DRIVER_END
