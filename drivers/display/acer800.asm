; ACER800.EXE - display driver for the Acer Super VGA, 800 x 600 in 16 colours.

%include "include/zavr.inc"
%include "display/gsinfo.inc"

TS_ROWS         equ 25
TS_COLOUR       equ 31
GS_ENTRIES      equ 23
GS_WIDTH        equ 800
GS_HEIGHT       equ 600
GS_BYTES_PER_LINE equ 100
GS_BANKED       equ 0
GS_MODE         equ 56h
%define GS_BOARD_ACER

        DRIVER_BEGIN
        CLASS_HEADER 'TS', ts_table, ts_version
        CLASS_HEADER 'GS', gs_table, gs_version
        KIND_TEXT "Display Device Driver."
ts_version:
        DOS_TEXT "ACER SUPER VGA Graphics Adapter.  Text Driver Version 1.00  8/10/91"
gs_version:
        DOS_TEXT "ACER SUPER VGA 800 x 600.  Graphics Driver Version 1.00  8/10/91"
        GS_INFO_VGA 800, 600

%include "display/ts.asm"
%include "display/gs_vga.asm"
        DRIVER_END
