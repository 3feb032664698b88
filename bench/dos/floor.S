# FLOOR IN OUT: reads IN and writes OUT 512 bytes a call, the plain loop
# that is the floor of the programs' design on DOS.
        .code16
        .org 0
start:
        mov $0x81, %si
        # first name
1:      lodsb
        cmp $' ', %al
        je 1b
        dec %si
        mov %si, %dx
2:      lodsb
        cmp $' ', %al
        jne 2b
        movb $0, -1(%si)
        mov $0x3d00, %ax
        int $0x21
        mov %ax, %bp
3:      lodsb
        cmp $' ', %al
        je 3b
        dec %si
        mov %si, %dx
4:      lodsb
        cmp $0x0d, %al
        je 7f
        cmp $' ', %al
        jne 4b
7:
        movb $0, -1(%si)
        mov $0x3c00, %ax
        xor %cx, %cx
        int $0x21
        mov %ax, %di
5:      mov $0x3f00, %ax
        mov %bp, %bx
        mov $512, %cx
        mov $buf, %dx
        int $0x21
        test %ax, %ax
        jz 6f
        mov %ax, %cx
        mov $0x4000, %ax
        mov %di, %bx
        mov $buf, %dx
        int $0x21
        jmp 5b
6:      mov $0x3e00, %ax
        mov %di, %bx
        int $0x21
        int $0x20
buf:
