| An instruction mix for timing the 68000 core: table walks with moves,
| arithmetic, logical operations, shifts, compares, branches taken and not,
| bit tests, a subroutine call and a multiply now and then. It never waits:
| every slice is spent on real instructions.

        .text
        .org    0
origin: .long   0x00F00000              | supervisor stack
        .long   start - origin

        .org    0x400
start:
        moveq   #0,d1
        moveq   #0,d2
        moveq   #0,d4
        moveq   #0,d5
        moveq   #3,d6
outer:
        lea     table(pc),a0
        lea     0x100000,a1
        move.w  #255,d7
loop:
        move.l  (a0)+,d0
        add.l   d0,d1
        eor.l   d1,d2
        move.w  d2,d3
        lsl.l   #3,d3
        ror.w   #5,d2
        sub.w   d0,d4
        cmp.w   d3,d4
        bcs.s   1f
        addq.w  #1,d5
1:      andi.w  #0x7FFF,d3
        btst    #3,d1
        beq.s   2f
        bsr.s   mix_sub
2:      move.w  d3,(a1)+
        swap    d1
        lsr.l   d6,d2
        tst.b   d5
        bmi.s   3f
        or.b    d0,d5
3:      move.b  (a0),d3
        ext.w   d3
        adda.w  d3,a2
        dbf     d7,loop
        addq.l  #1,d4
        bra     outer

mix_sub:
        movem.l d0/d3,-(sp)
        not.l   d0
        addx.l  d0,d2
        mulu    d3,d0
        neg.w   d0
        bclr    #0,d0
        rol.l   #2,d0
        move.l  d0,0x1F0000
        movem.l (sp)+,d0/d3
        rts

        .even
table:
        .long   0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978
        .long   0x87A5C3E1, 0x00000001, 0x7FFFFFFF, 0x80000000
        .rept   62
        .long   0x13579BDF, 0x2468ACE0, 0xFEDCBA98, 0x01234567
        .endr
        .long   0
