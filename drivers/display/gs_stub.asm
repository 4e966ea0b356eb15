; gs_stub.asm - the graphics-screen class (GS) holding its place until the drawing
; code of the board comes: gs_open hands out the board's GsInfo and every other
; entry returns at once, so a program can open and close the class.
;
; The board part defines before including this file:
;   GS_ENTRIES  18, or 23 for the boards with the fine-angle arc
;   gs_info     the board's GsInfo (see gsinfo.inc)

; slots 18 to 22 of the 23-entry table
%if GS_ENTRIES = 23
%define GS_LATE_SLOTS , gs_idle, gs_idle, gs_idle, gs_idle, gs_idle
%elif GS_ENTRIES = 18
%define GS_LATE_SLOTS
%else
%error "GS_ENTRIES must be 18 or 23"
%endif
        ENTRY_TABLE gs_table, gs_open, \
                gs_idle, gs_idle, gs_idle, gs_idle, gs_idle, gs_idle, gs_idle, \
                gs_idle, gs_idle, gs_idle, gs_idle, gs_idle, gs_idle, gs_idle, \
                gs_no_save, gs_none, gs_none GS_LATE_SLOTS

; gs_open (far options) -> far pointer to GsInfo
gs_open:
        mov ax, ds
        mov bx, gs_info
        retf

gs_idle:
        retf

; gs_measure_rect: -1, no rectangle can be saved yet
gs_no_save:
        mov ax, -1
        mov bx, ax
        retf

; gs_save_restore_rect, gs_scroll_rect: nothing done, 0
gs_none:
        xor ax, ax
        xor bx, bx
        retf
