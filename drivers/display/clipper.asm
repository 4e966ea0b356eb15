; CLIPPER.EXE - display driver for the Pixelworks Clipper board: the board draws the
; graphics, the PC's own adapter (colour or monochrome) shows the text.

%include "include/zavr.inc"
%include "display/gsinfo.inc"

TS_ROWS         equ 32
TS_COLOUR       equ 31
%define TS_BOARD_OPEN clipper_ts_open
%define TS_BOARD_CLOSE board_reset
%define TS_SIGN_ON_PAGE

        DRIVER_BEGIN
        CLASS_HEADER 'TS', ts_table, ts_version
        CLASS_HEADER 'GS', gs_table, gs_version
        KIND_TEXT "Display Device Driver."
ts_version:
        DOS_TEXT "Pixelworks Clipper Board.  Text Driver Version 1.00   3/18/87"
gs_version:
        DOS_TEXT "TEST! Pixelworks Clipper Board.  Graphics Driver Version 1.00   3/17/87"
        ; what a board of the first revisions reports: coordinates up to 1279, 1023
        GS_INFO_CLIPPER 1280, 1024

; rows 15 to 18 of the sign-on page
ts_credits:
        db "Pixelworks Clipper Board display driver", 0
        db "for the artwork tools of the ZAVR CAD system", 0
        db "text screen on the PC adapter, graphics on the board", 0
        db "Release 4.50", 0

; A monochrome adapter (BIOS mode 7) shows no colours and keeps mode 7 for text.
clipper_ts_open:
        mov ah, 0Fh
        call video
        mov word [ts_info_colour], TS_COLOUR
        mov byte [ts_text_mode], 3
        cmp al, 7
        jne .done
        mov word [ts_info_colour], 0
        mov byte [ts_text_mode], 7
.done:
        ret

%include "display/ts.asm"
%include "display/gs_clipper.asm"
        DRIVER_END
