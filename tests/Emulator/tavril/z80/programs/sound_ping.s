| A BIOS-only 68000 program for the sound-command test, seen at 0xC00000.
| At each of its first 16 vertical blanks it sends the next command (0x40,
| 0x41, ...) to the sound CPU, reads the reply right after the write and
| logs both as one word (command << 8 | reply). It kicks the watchdog there.

        .equ    BIOS_BASE,      0xC00000
        .equ    STACK_TOP,      0x10F300
        .equ    WATCHDOG,       0x300001
        .equ    SOUND,          0x320000        | write: command; read: reply
        .equ    SENT,           0x100000        | word: commands sent
        .equ    LOG,            0x100010        | words: command << 8 | reply
        .equ    FIRST_COMMAND,  0x40
        .equ    COMMANDS,       16

        .text
start:
        .long   STACK_TOP
        .long   BIOS_BASE + (reset - start)
        .rept   23
        .long   BIOS_BASE + (other - start)
        .endr
        .long   BIOS_BASE + (vblank - start)   | 25: level 1
        .rept   6
        .long   BIOS_BASE + (other - start)
        .endr

reset:
        move.w  #0x2000, sr
loop:
        bra.s   loop

vblank:
        movem.l d0-d2/a0, -(sp)
        move.b  d0, WATCHDOG
        move.w  SENT, d2
        cmp.w   #COMMANDS, d2
        bcc.s   done
        move.w  d2, d0
        add.w   #FIRST_COMMAND, d0
        move.b  d0, SOUND                       | the Z80 runs inside this write
        moveq   #0, d1
        move.b  SOUND, d1                       | and has answered by now
        lsl.w   #8, d0
        or.w    d1, d0
        lea     LOG, a0
        add.w   d2, d2
        move.w  d0, 0(a0, d2.w)
        addq.w  #1, SENT
done:
        movem.l (sp)+, d0-d2/a0
        rte

other:
        rte
