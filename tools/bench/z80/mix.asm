; An instruction mix for timing the Z80 core, shaped like a sound driver's
; work: table walks through HL and IX, arithmetic and logic, rotates and bit
; tests, the stack, calls, a block copy and register writes to the sound chip.
; It never waits: no HALT and none of the idle loops the core skips.

        org     0x0000
start:  di
        ld      sp, 0xFFF0
        ld      hl, 0xF800
        ld      de, 0x1234
        ld      bc, 0
outer:  ld      hl, table
        ld      ix, 0xF800
        ld      b, 32
walk:   ld      a, (hl)
        add     a, e
        ld      e, a
        xor     d
        rlca
        ld      d, a
        and     0x3F
        ld      (ix+0), a
        ld      a, (ix+1)
        adc     a, b
        ld      (ix+1), a
        bit     3, d
        jr      z, skip
        sla     e
        rr      d
skip:   inc     hl
        inc     ix
        push    de
        call    chip_write
        pop     de
        djnz    walk
        ; A block copy of 16 bytes, then some 16-bit arithmetic.
        ld      hl, 0xF800
        ld      de, 0xF900
        ld      bc, 16
        ldir
        ld      hl, (0xF900)
        add     hl, de
        sbc     hl, bc
        ld      (0xF902), hl
        jp      outer

; One register write: address then data through ports 4 and 5.
chip_write:
        ld      a, e
        and     0x0F
        out     (4), a
        ld      a, d
        out     (5), a
        ret

table:
        defb    0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88
        defb    0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x01
        defb    0x12, 0x23, 0x34, 0x45, 0x56, 0x67, 0x78, 0x89
        defb    0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xF0, 0x02
