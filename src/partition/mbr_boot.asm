; Master boot loader written into bytes 0-439 of a rebuilt sector 0.
;
; The BIOS loads sector 0 to 0000:7C00 and jumps there with the boot drive in DL. The loader moves
; itself to 0000:0600, picks the first partition entry whose boot indicator has bit 7 set, reads
; that partition's first sector to 0000:7C00 and jumps to it with the boot drive in DL and DS:SI
; pointing at the chosen entry. Assemble with: nasm -f bin -o mbr_boot.bin mbr_boot.asm

bits 16
org 0x0600

LOAD_ADDR    equ 0x7C00
TABLE        equ 0x0600 + 446          ; partition table of the relocated copy
SIGNATURE    equ LOAD_ADDR + 510       ; where the loaded sector must read 0x55 0xAA
TCPA         equ 0x41504354            ; "TCPA": TCG BIOS interface marker
READ_TRIES   equ 5

start:
    cli
    xor ax, ax
    mov ss, ax
    mov sp, LOAD_ADDR
    mov ds, ax
    mov es, ax
    sti
    cld
    mov si, LOAD_ADDR
    mov di, 0x0600
    mov cx, 256
    rep movsw
    jmp 0:relocated

relocated:
    mov [boot_drive], dl

    ; The first entry with bit 7 set boots; any other non-zero indicator before it is an error.
    mov bp, TABLE
    mov cx, 4
.scan:
    mov al, [bp]
    test al, 0x80
    jnz read_partition
    test al, al
    jnz invalid_table
    add bp, 16
    loop .scan
    int 0x18                           ; nothing to boot: back to the BIOS
    jmp halt

read_partition:
    mov di, READ_TRIES
.attempt:
    ; Extended read when the BIOS offers it (INT 13h AH=41h: CF clear, BX=AA55h, CX bit 0).
    mov ah, 0x41
    mov bx, 0x55AA
    mov dl, [boot_drive]
    int 0x13
    jc .chs_read
    cmp bx, 0xAA55
    jne .chs_read
    test cl, 1
    jz .chs_read
    mov ax, [bp + 8]                   ; starting LBA of the entry
    mov [dap_lba], ax
    mov ax, [bp + 10]
    mov [dap_lba + 2], ax
    mov si, dap
    mov ah, 0x42
    mov dl, [boot_drive]
    int 0x13
    jnc loaded
    jmp .failed
.chs_read:
    mov ax, 0x0201                     ; read one sector
    mov bx, LOAD_ADDR
    mov dh, [bp + 1]                   ; head
    mov cx, [bp + 2]                   ; CL = sector and cylinder bits 8-9, CH = cylinder low
    mov dl, [boot_drive]
    int 0x13
    jnc loaded
.failed:
    dec di
    jz .all_failed
    xor ah, ah                         ; reset the disk before the next attempt
    mov dl, [boot_drive]
    int 0x13
    jmp .attempt
.all_failed:
    cmp byte [boot_drive], 0x80
    je load_error
    mov byte [boot_drive], 0x80        ; one more round on the first hard disk
    jmp read_partition

loaded:
    cmp word [SIGNATURE], 0xAA55
    jne missing_os

    ; A20 through the keyboard controller: command D1h (write output port), then DFh.
    call kbc_wait
    mov al, 0xD1
    out 0x64, al
    call kbc_wait
    mov al, 0xDF
    out 0x60, al
    call kbc_wait

    ; Let a TCG BIOS measure the loaded sector into PCR 8 when one answers.
    mov eax, 0xBB00
    int 0x1A
    test eax, eax
    jnz .boot
    cmp ebx, TCPA
    jne .boot
    cmp cx, 0x0102
    jb .boot
    mov eax, 0xBB07                    ; TCG_CompactHashLogExtendEvent
    mov ebx, TCPA
    mov ecx, 512
    mov edx, 8
    xor esi, esi
    mov di, LOAD_ADDR
    int 0x1A
.boot:
    mov dl, [boot_drive]
    mov si, bp
    jmp 0:LOAD_ADDR

; Waits (bounded) until the keyboard controller's input buffer is empty.
kbc_wait:
    xor cx, cx
.poll:
    in al, 0x64
    test al, 2
    loopnz .poll
    ret

invalid_table:
    mov si, msg_invalid
    jmp print_and_halt
load_error:
    mov si, msg_load
    jmp print_and_halt
missing_os:
    mov si, msg_missing
print_and_halt:
    lodsb
    test al, al
    jz halt
    mov ah, 0x0E                       ; BIOS teletype output
    mov bx, 0x0007
    int 0x10
    jmp print_and_halt
halt:
    cli
    hlt
    jmp halt

dap:                                   ; disk address packet for INT 13h AH=42h
    db 0x10, 0
    dw 1                               ; one sector
    dw LOAD_ADDR, 0                    ; to 0000:7C00
dap_lba:
    dd 0, 0

boot_drive:  db 0x80
msg_invalid: db "Invalid partition table", 0
msg_load:    db "Error loading operating system", 0
msg_missing: db "Missing operating system", 0

%if ($ - $$) > 440
%error "boot code does not fit into 440 bytes"
%endif
times 440 - ($ - $$) db 0
