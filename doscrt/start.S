# The entry of a .COM program.  DOS loads the image at offset 0x100 of one
# segment, with CS, DS, ES and SS all naming it; the compiled code runs in
# that segment with 32-bit registers, whose upper halves are set here before
# any of it runs.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        cld
        movl    $__stack_top, %esp
        xorl    %ebp, %ebp
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   dos_start

# Ctrl-C and Ctrl-Break: DOS calls this when it meets one, and the program
# ends at once as after any failure.  DOS closes its files, so what was
# written stays written.  A program that must finish what it does first
# sets dos_breaks to 1: the key is noted in dos_break_seen, and DOS goes on
# with the call it was in.
        .text
        .globl dos_break
dos_break:
        cmpb    $0, %cs:dos_breaks
        jne     1f
        movw    $0x4cff, %ax
        int     $0x21
1:      movb    $1, %cs:dos_break_seen
        iret

# A critical error (a drive not ready, a write-protected disk): the call
# that met it fails, instead of DOS asking "Abort, Retry, Fail?".  What DOS
# said of it is kept for the message: AH, whose bit 7 is clear for a disk,
# the drive in AL, the error in the low byte of DI.
        .globl dos_critical
dos_critical:
        movb    %ah, %cs:dos_critical_kind
        movb    %al, %cs:dos_critical_drive
        movw    %di, %ax
        movb    %al, %cs:dos_critical_error
        movb    $1, %cs:dos_critical_seen
        movb    $3, %al
        iret
