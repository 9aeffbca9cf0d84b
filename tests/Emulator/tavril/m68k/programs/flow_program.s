| A small 68000 program for the core's integration test: a counted loop,
| a subroutine, MOVEM save and restore, a TRAP handler and a level-1
| interrupt handler, ending in STOP. The test checks the final state and
| the cycle total.

| The binary is not linked, so the vectors hold the fixed addresses that
| the .org directives below give the code.
        .set    START, 0x400
        .set    TRAP0, 0x500
        .set    IRQ1, 0x600

        .text
        .org    0
        .long   0x00008000              | initial supervisor stack pointer
        .long   START                   | initial program counter
        .org    0x64
        .long   IRQ1                    | level-1 autovector
        .org    0x80
        .long   TRAP0                   | TRAP #0

        .org    START
start:
        lea     (0x2000).w,a0           | table of loop counters
        lea     (0).w,a1                | running sum
        moveq   #9,d1
loop:
        lea     (1,a1,d1.w),a1          | sum += counter + 1
        move.w  d1,(a0)+
        dbra    d1,loop
        move.l  a1,d2
        bsr.s   swapper
        movem.l d0-d2/a0-a1,-(sp)
        moveq   #0,d0
        moveq   #0,d1
        moveq   #0,d2
        movem.l (sp)+,d0-d2/a0-a1
        trap    #0
        move.w  #0x2000,sr              | unmask: the pending interrupt is taken here
done:
        stop    #0x2700

swapper:
        swap    d2
        rts

        .org    TRAP0
trap0:
        move.l  #0x12345678,d3
        rte

        .org    IRQ1
irq1:
        moveq   #-1,d4
        st      d5
        rte
