| A program for the overrun test, used as both BIOS and program ROM image so
| that the vectors at address 0 lead to 0x400 in the program ROM. With
| interrupts masked it runs a straight line of word moves of 20 cycles each,
| longer than three frames, so every line's slice ends past its budget by a
| known amount.

        .equ    STACK_TOP,      0x10F300

        .text
start:
        .long   STACK_TOP
        .long   reset - start
        .rept   30
        .long   reset - start
        .endr

        .org    0x400
reset:
        move.w  #0x2700, sr
        lea     0x100100, a0
        lea     0x100200, a1
        .rept   40000
        move.w  2(a1), 2(a0)
        .endr
        jmp     reset
