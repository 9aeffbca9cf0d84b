| A 68000 program that runs every arithmetic, logical, shift and bit family
| once or more and writes each result and the status register after it to
| the results area, two words or a long and a word at a time. It ends in a
| loop at `done` (address 0x1F00).

        .equ    RESULTS, 0x3000

        .text
        .org    0
origin: .long   0x00008000              | supervisor stack
        .long   start - origin          | (differences: the object is not linked)
        .org    0x14
        .long   zero_divide - origin    | vector 5

| Store a long register and the status register after it.
        .macro  put reg
        move    sr,d5
        move.l  \reg,(a5)+
        move.w  d5,(a5)+
        .endm

        .org    0x400
start:
        lea     RESULTS,a5
        moveq   #0,d6                   | zero-divide count

| ---- packed decimal ----
        move    #0x04,ccr               | X clear, Z set for the chain
        lea     bcd_a+4,a0
        lea     bcd_b+4,a1
        moveq   #3,d7
1:      abcd    -(a0),-(a1)
        dbf     d7,1b
        move.l  bcd_b,d0
        put     d0                      | 12345678 + 87654322 = 1 00000000
        move    #0x04,ccr
        lea     bcd_c+4,a0
        lea     bcd_d+4,a1
        moveq   #3,d7
2:      sbcd    -(a0),-(a1)
        dbf     d7,2b
        move.l  bcd_d,d0
        put     d0                      | 00001000 - 00000001 = 00000999
        move.l  #0x12340045,d0
        moveq   #0x38,d1
        move    #0x10,ccr               | X set
        abcd    d1,d0
        put     d0                      | 45 + 38 + 1 = 84
        moveq   #0,d0
        moveq   #1,d1
        move    #0,ccr
        sbcd    d1,d0
        put     d0                      | 00 - 01 = 99, borrow
        moveq   #0x20,d0
        move    #0,ccr
        nbcd    d0
        put     d0                      | 0 - 20 = 80
        lea     scratch,a0
        move.b  #0x01,(a0)
        move    #0,ccr
        nbcd    (a0)+
        move.l  a0,d0
        put     d0
        move.b  scratch,d0
        put     d0                      | 0 - 01 = 99

| ---- division table ----
        lea     divisors,a0
        moveq   #7,d7
3:      move.l  #70000,d1
        divu    (a0)+,d1
        put     d1
        dbf     d7,3b
        lea     sdivisors,a0
        moveq   #5,d7
4:      move.l  #-70000,d1
        divs    (a0)+,d1
        put     d1
        dbf     d7,4b
        move.l  #0x80000000,d1
        moveq   #-1,d2
        divs    d2,d1
        put     d1                      | overflow, d1 unchanged
        move.l  #1234,d1
        moveq   #0,d2
        divu    d2,d1                   | zero divide: trap, d1 unchanged
        put     d1
        move.l  #-7,d1
        divs    #2,d1
        put     d1                      | quotient -3, remainder -1
        move.l  #7,d1
        divs    #-2,d1
        put     d1                      | quotient -3, remainder 1

| ---- multiply ----
        move.l  #0x1234FFFF,d0
        mulu    #0xFFFF,d0
        put     d0
        move.l  #0x1234FFFF,d0
        muls    #0xFFFF,d0
        put     d0
        move.w  #-300,d0
        muls    #250,d0
        put     d0

| ---- shifts by register counts 0, 1, 31, 32, 33 and 63 ----
        .macro  shiftcase op, value, ccr
        move.l  #\value,d0
        move    #\ccr,ccr
        \op\().l d1,d0
        put     d0
        .endm

        lea     counts,a0
        moveq   #5,d7
5:      moveq   #0,d1
        move.b  (a0)+,d1
        shiftcase asl, 0xC0000003, 0x10
        shiftcase asr, 0x80000003, 0x00
        shiftcase lsl, 0x80000003, 0x10
        shiftcase lsr, 0x80000003, 0x00
        shiftcase rol, 0x80000003, 0x10
        shiftcase ror, 0x80000003, 0x00
        shiftcase roxl, 0x80000003, 0x10
        shiftcase roxr, 0x80000003, 0x00
        dbf     d7,5b

| ---- immediate counts and smaller sizes ----
        move.l  #0x12345678,d0
        lsl.w   #8,d0
        put     d0
        asr.b   #3,d0
        put     d0
        ror.l   #4,d0
        put     d0
        move.w  #0x4000,d0
        asl.w   #1,d0
        put     d0                      | sign change: V set
        moveq   #-1,d0
        asl.b   #8,d0
        put     d0                      | V set, C = 1
        move.l  #0x0000FF81,d0
        moveq   #9,d1
        roxr.b  d1,d0
        put     d0                      | count 9 on a byte: unchanged, C = X

| ---- rotates through X: a 48-bit value rotated left by one, then right ----
        move.l  #0x00008001,d0
        move.l  #0x00000002,d1
        move.l  #0x00008003,d2
        move    #0x10,ccr
        roxl.w  #1,d2
        roxl.w  #1,d1
        roxl.w  #1,d0
        put     d0
        put     d1
        put     d2
        roxr.w  #1,d0
        roxr.w  #1,d1
        roxr.w  #1,d2
        put     d0
        put     d1
        put     d2
        lea     scratch,a0
        move.w  #0x0001,(a0)
        move    #0x10,ccr
        roxr.w  (a0)
        asl.w   (a0)+
        move.l  a0,d0
        put     d0
        move.w  scratch,d0
        put     d0
        lea     scratch+2,a0
        move.w  #0x8001,-(a0)
        lsr.w   -(a0)
        ror.w   (a0)
        rol.w   2(a0)
        move.l  scratch-2,d0
        put     d0

| ---- add, subtract, compare, negate ----
        move.l  #0x00000001,d0
        move.l  #0xFFFFFFFF,d1
        move.l  #0x00000002,d2
        move.l  #0x00000001,d3
        add.l   d3,d1
        addx.l  d2,d0                   | 64-bit sum 0x00000004_00000000
        put     d0
        put     d1
        neg.l   d1
        negx.l  d0                      | 64-bit negate
        put     d0
        put     d1
        move.b  #0xFF,d0
        addq.b  #1,d0
        put     d0
        move.w  #0x8000,d0
        add.w   d0,d0
        put     d0
        moveq   #0,d0
        subq.b  #1,d0
        put     d0
        move.l  #0x80000000,d0
        subq.l  #1,d0
        put     d0
        lea     0,a0
        subq.w  #1,a0
        move.l  a0,d0
        put     d0
        move.w  #0xFFFF,d1
        lea     0x1000,a1
        adda.w  d1,a1
        move.l  a1,d0
        put     d0
        move.l  #0xFFFF8000,a0
        cmpa.w  #0x8000,a0
        put     a0                      | equal
        lea     scratch,a0
        move.l  #0x01020304,(a0)
        addi.l  #0x10203040,(a0)
        subi.w  #0x0044,2(a0)
        cmpi.b  #0x11,(a0)
        move.l  (a0),d0
        put     d0
        lea     scratch,a0
        lea     scratch+1,a1
        cmpm.b  (a0)+,(a1)+
        put     a1
        move.l  #0x10,d0
        sub.l   #0x11,d0
        put     d0
        move.b  #0x80,d0
        neg.b   d0
        put     d0
        moveq   #0,d0
        move    #0x10,ccr
        negx.b  d0
        put     d0
        not.w   d0
        put     d0
        move.l  #0x7FFFFFFF,d0
        add.l   #1,d0
        put     d0
        lea     scratch+8,a0
        lea     scratch+16,a1
        move.l  #0x00000010,-4(a0)
        move.l  #0x00000020,-4(a1)
        move    #0x14,ccr
        subx.l  -(a0),-(a1)
        move.l  (a1),d0
        put     d0
        cmp.w   #0x0010,d0
        put     d0

| ---- logical ----
        move.l  #0xF0F0F0F0,d0
        and.b   #0x0F,d0
        put     d0
        or.w    #0x0F0F,d0
        put     d0
        eor.l   d0,d0
        put     d0
        lea     scratch,a0
        move.l  #0x12345678,(a0)
        andi.w  #0xFF00,-(a0)
        addq.l  #2,a0
        ori.b   #0x81,(a0)
        eori.l  #0xFFFFFFFF,(a0)
        move.l  #0x0000FFFF,d1
        and.w   d1,(a0)
        or.l    d1,d0
        eor.w   d0,(a0)
        move.l  (a0),d0
        put     d0
        move    #0x00,ccr
        ori     #0x10,ccr
        put     d0
        andi    #0xFB,ccr
        put     d0
        eori    #0x1F,ccr
        put     d0
        ori     #0x0700,sr
        andi    #0xF8FF,sr
        eori    #0x0300,sr
        put     d0
        andi    #0xFCFF,sr

| ---- bits ----
        moveq   #0,d0
        moveq   #33,d1
        bset    d1,d0
        put     d0
        bchg    #31,d0
        put     d0
        bclr    #31,d0
        put     d0
        btst    d1,d0
        put     d0
        lea     scratch,a0
        clr.l   (a0)
        moveq   #10,d1
        bset    d1,(a0)
        bchg    #9,1(a0)
        bset    #7,(a0)+
        btst    #2,-1(a0)
        seq     d0
        put     d0
        move.l  scratch,d0
        put     d0
        moveq   #3,d2
        btst    d2,#0x08
        put     d0

        move.l  d6,d0
        put     d0                      | one zero divide taken
        move.l  a5,d0
        sub.l   #RESULTS,d0
        put     d0                      | bytes of results
        bra     done

zero_divide:
        addq.l  #1,d6
        rte

        .even
bcd_a:  .long   0x12345678
bcd_b:  .long   0x87654322
bcd_c:  .long   0x00000001
bcd_d:  .long   0x00001000
divisors:
        .word   1, 2, 3, 4, 5, 6, 7, 8
sdivisors:
        .word   -1, 3, -7, 2, 0x7FFF, 0x8000
counts: .byte   0, 1, 31, 32, 33, 63
        .even
        .long   0
scratch:
        .long   0, 0, 0, 0, 0

        .org    0x1F00
done:   bra     done
