; ACER1024.EXE - display driver for the Acer Super VGA, 1024 x 768 in 16 colours.

%include "include/zavr.inc"
%include "display/gsinfo.inc"

TS_ROWS         equ 25
TS_COLOUR       equ 31
GS_ENTRIES      equ 23
GS_WIDTH        equ 1024
GS_HEIGHT       equ 768
GS_BYTES_PER_LINE equ 128
GS_BANKED       equ 1
GS_MODE         equ 59h
%define GS_BOARD_ACER

        DRIVER_BEGIN
        CLASS_HEADER 'TS', ts_table, ts_version
        CLASS_HEADER 'GS', gs_table, gs_version
        KIND_TEXT "Display Device Driver."
ts_version:
        DOS_TEXT "IBM VGA Graphics Adapter.  Text Driver Version 1.00  3/26/87"
gs_version:
        DOS_TEXT "ACER SUPER VGA 1024 x 768.  Graphics Driver Version 1.00  8/10/91"
        GS_INFO_VGA 1024, 768

%include "display/ts.asm"
%include "display/gs_vga.asm"
        DRIVER_END
