// An independent map of the 68000's instruction encodings: for every opcode
// word, whether it is an instruction of the 68000, line A, line F or illegal.
// Written from the instruction set's lists of allowed addressing forms, not
// from the opcode table, so that the table can be checked against it.
#pragma once

#include <cstdint>

namespace m68k_legality {

enum class Kind { Instruction, LineA, LineF, Illegal };

// Forms in the order of the mode table.
enum Form { Dn, An, Ai, Pi, Pd, Di, Ix, Aw, Al, PcDi, PcIx, Imm, None };

inline Form form_of(unsigned mode, unsigned reg) {
    if (mode < 7) return static_cast<Form>(mode);
    switch (reg) {
    case 0: return Aw;
    case 1: return Al;
    case 2: return PcDi;
    case 3: return PcIx;
    case 4: return Imm;
    default: return None;
    }
}

// Mode categories.
inline bool is_data(Form f) { return f != None && f != An; }
inline bool is_memory(Form f) { return f != None && f != Dn && f != An; }
inline bool is_control(Form f) {
    return f == Ai || f == Di || f == Ix || f == Aw || f == Al || f == PcDi || f == PcIx;
}
inline bool is_alterable(Form f) { return f != None && f <= Al; }
inline bool is_data_alterable(Form f) { return is_alterable(f) && f != An; }
inline bool is_memory_alterable(Form f) { return is_alterable(f) && f != An && f != Dn; }
inline bool is_any(Form f) { return f != None; }

inline Kind of(bool legal) { return legal ? Kind::Instruction : Kind::Illegal; }

inline Kind classify(uint16_t op) {
    const unsigned line = op >> 12;
    const unsigned size = (op >> 6) & 3;
    const unsigned mode = (op >> 3) & 7;
    const Form ea = form_of(mode, op & 7);
    switch (line) {
    case 0x0: {
        // ORI/ANDI/EORI to CCR and SR.
        if (op == 0x003C || op == 0x007C || op == 0x023C || op == 0x027C || op == 0x0A3C || op == 0x0A7C)
            return Kind::Instruction;
        if (op & 0x100) {
            if (mode == 1) return Kind::Instruction;                  // MOVEP
            if (size == 0) return of(is_data(ea));                    // BTST Dn,<ea>
            return of(is_data_alterable(ea));                         // BCHG/BCLR/BSET Dn,<ea>
        }
        switch ((op >> 9) & 7) {
        case 4:                                                       // static bit operations
            if (size == 0) return of(is_data(ea) && ea != Imm);
            return of(is_data_alterable(ea));
        case 0: case 1: case 2: case 3: case 5: case 6:               // ORI ANDI SUBI ADDI EORI CMPI
            return of(size != 3 && is_data_alterable(ea));
        default:
            return Kind::Illegal;
        }
    }
    case 0x1: case 0x2: case 0x3: {                                   // MOVE, MOVEA
        if (!is_any(ea)) return Kind::Illegal;
        if (line == 1 && ea == An) return Kind::Illegal;
        const unsigned dmode = (op >> 6) & 7;
        if (dmode == 1) return of(line != 1);
        return of(is_data_alterable(form_of(dmode, (op >> 9) & 7)));
    }
    case 0x4: {
        if ((op & 0x1C0) == 0x1C0) return of(is_control(ea));         // LEA
        if ((op & 0x1C0) == 0x180) return of(is_data(ea));            // CHK.W
        if (op & 0x100) return Kind::Illegal;
        switch ((op >> 8) & 0xF) {
        case 0x0:                                                     // NEGX, MOVE from SR
            return of(is_data_alterable(ea));
        case 0x2:                                                     // CLR (size 3: a later model's MOVE from CCR)
            return of(size != 3 && is_data_alterable(ea));
        case 0x4: case 0x6:                                           // NEG, NOT; MOVE to CCR, MOVE to SR
            return of(size == 3 ? is_data(ea) : is_data_alterable(ea));
        case 0x8:
            if (size == 0) return of(is_data_alterable(ea));          // NBCD
            if (mode == 0) return Kind::Instruction;                  // SWAP, EXT
            if (size == 1) return of(is_control(ea));                 // PEA
            return of((is_control(ea) && ea != PcDi && ea != PcIx) || ea == Pd);  // MOVEM to memory
        case 0xA:                                                     // TST, TAS (0x4AFC is ILLEGAL)
            return of(op != 0x4AFC && is_data_alterable(ea));
        case 0xC:                                                     // MOVEM to registers
            return of(size >= 2 && (is_control(ea) || ea == Pi));
        case 0xE:
            if (size == 1) {
                const unsigned low = op & 0x3F;
                if (low < 0x30) return Kind::Instruction;             // TRAP, LINK, UNLK, MOVE USP
                return of(low <= 0x37 && low != 0x34);                // RESET NOP STOP RTE RTS TRAPV RTR
            }
            if (size >= 2) return of(is_control(ea));                 // JSR, JMP
            return Kind::Illegal;
        default:
            return Kind::Illegal;
        }
    }
    case 0x5:
        if (size == 3) return of(mode == 1 || is_data_alterable(ea)); // DBcc, Scc
        if (size == 0) return of(is_data_alterable(ea));              // ADDQ/SUBQ.B
        return of(is_alterable(ea));                                  // ADDQ/SUBQ.W/L
    case 0x6:                                                         // Bcc, BRA, BSR
        return of((op & 0xFF) != 0xFF);
    case 0x7:                                                         // MOVEQ
        return of((op & 0x100) == 0);
    case 0x8: case 0xC:                                               // OR, DIVU/DIVS; AND, MULU/MULS, ABCD/SBCD, EXG
        if (size == 3) return of(is_data(ea));
        if (op & 0x100) {
            if ((op & 0x1F0) == 0x100) return Kind::Instruction;      // SBCD, ABCD
            if (line == 0xC && ((op & 0x1F8) == 0x140 || (op & 0x1F8) == 0x148 || (op & 0x1F8) == 0x188))
                return Kind::Instruction;                             // EXG
            return of(is_memory_alterable(ea));
        }
        return of(is_data(ea));
    case 0x9: case 0xD:                                               // SUB, SUBA, SUBX; ADD, ADDA, ADDX
        if (size == 3) return of(is_any(ea));
        if (op & 0x100) return of(mode <= 1 || is_memory_alterable(ea));
        return of(size == 0 ? is_data(ea) : is_any(ea));
    case 0xA:
        return Kind::LineA;
    case 0xB:                                                         // CMP, CMPA, CMPM, EOR
        if (size == 3) return of(is_any(ea));
        if (op & 0x100) return of(mode == 1 || is_data_alterable(ea));
        return of(size == 0 ? is_data(ea) : is_any(ea));
    case 0xE:                                                         // shifts and rotates
        if (size == 3) return of((op & 0x800) == 0 && is_memory_alterable(ea));
        return Kind::Instruction;
    default:
        return Kind::LineF;
    }
}

}  // namespace m68k_legality
