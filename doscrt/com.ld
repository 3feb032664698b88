/* The layout of a .COM program: code, constants and data from offset 0x100
   of one 64 KB segment, then the zeroed data, then the stack at the top.
   The link fails when they do not fit. */
ENTRY(_start)
__psp = 0;
/* The stack that every program is sure of: FMEDIT.COM's deepest run
   measured (a merge asked at the console, the stack filled with a pattern
   and looked at on exit, across the DOSBox suite) takes 4,196 bytes, and
   its deepest chain of calls, as the compiler counts their frames, 4,564;
   6 KB leaves room for the interrupt handlers that run on it. */
stack_room = 0x1800;

SECTIONS
{
    . = 0x100;
    .text : { *(.text.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __bss_end = .;
    }
    __stack_top = 0xFFFC;
    ASSERT(__bss_end + stack_room <= __stack_top, "the program does not fit in one 64 KB segment")
    /DISCARD/ : { *(.comment) *(.eh_frame*) *(.note*) *(.fini_array*) }
}
