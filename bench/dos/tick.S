# TICK: writes the BIOS tick count (0040:006C) to the debug console of
# qemu (port 0xE9) as eight hexadecimal digits and a line end.  Under
# -icount, ticks count instructions.
        .code16
        .org 0
start:
        push %ds
        xor %ax, %ax
        mov %ax, %ds
        mov 0x46c, %bx
        mov 0x46e, %cx
        pop %ds
        mov $0xe9, %dx
        mov %cx, %ax
        call hex16
        mov %bx, %ax
        call hex16
        mov $'\n', %al
        out %al, %dx
        int $0x20
hex16:
        mov $4, %si
1:      rol $4, %ax
        push %ax
        and $0xf, %al
        add $'0', %al
        cmp $'9', %al
        jbe 2f
        add $7, %al
2:      out %al, %dx
        pop %ax
        dec %si
        jnz 1b
        ret
