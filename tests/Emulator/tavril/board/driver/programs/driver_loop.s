| A BIOS-only program for the frame schedule tests, seen at 0xC00000.
| Reset counts itself and spins; the vertical blank counts frames and kicks
| the watchdog only while the word at KICK is nonzero; the raster handler
| counts raster interrupts.

        .equ    BIOS_BASE,      0xC00000
        .equ    STACK_TOP,      0x10F300
        .equ    SPIN,           0x100000        | long: loop iterations
        .equ    RESETS,         0x100010        | word: resets seen
        .equ    VBLANKS,        0x100012        | word: level-1 interrupts taken
        .equ    RASTERS,        0x100014        | word: level-2 interrupts taken
        .equ    KICK,           0x100020        | word: nonzero = kick the watchdog
        .equ    MASK,           0x100022        | word: SR to run with after reset
        .equ    WATCHDOG,       0x300001

        .text
start:
        .long   STACK_TOP
        .long   BIOS_BASE + (reset - start)
        .rept   23
        .long   BIOS_BASE + (other - start)
        .endr
        .long   BIOS_BASE + (vblank - start)   | 25: level 1
        .long   BIOS_BASE + (raster - start)   | 26: level 2
        .rept   5
        .long   BIOS_BASE + (other - start)
        .endr

reset:
        addq.w  #1, RESETS
        move.w  MASK, d0
        ori.w   #0x2000, d0
        move.w  d0, sr
loop:
        addq.l  #1, SPIN
        bra.s   loop

vblank:
        addq.w  #1, VBLANKS
        tst.w   KICK
        beq.s   1f
        move.b  d0, WATCHDOG
1:      rte

raster:
        addq.w  #1, RASTERS
        rte

other:
        rte
