#include "CraftedImages.h"

#include <initializer_list>
#include <stdexcept>

namespace {
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t HeaderSize = 16;

std::uint8_t Low(unsigned Word) { return static_cast<std::uint8_t>(Word & 0xFF); }
std::uint8_t High(unsigned Word) { return static_cast<std::uint8_t>(Word >> 8 & 0xFF); }

// A NES 2.0 header for PRG bytes on a mapper below 16, no CHR.
Bytes Header(unsigned Mapper, std::size_t PrgBytes) {
  const std::size_t Units = PrgBytes / (16 * 1024);
  return {'N',
          'E',
          'S',
          0x1A,
          Low(static_cast<unsigned>(Units)),
          0,
          static_cast<std::uint8_t>(Mapper << 4),
          0x08,
          0,
          static_cast<std::uint8_t>(Units >> 8 & 0x0F),
          0,
          0,
          0,
          0,
          0,
          0};
}

// One bank being filled, addressed as the CPU sees it at Base.
class BankWriter {
 public:
  BankWriter(Bytes& Image_, std::size_t Offset, unsigned Base_)
      : Base(Base_), Image(Image_), Start(Offset) {}
  void Put(unsigned At, std::initializer_list<std::uint8_t> Values) {
    for (const std::uint8_t Value : Values) Image.at(Start + (At++ - Base)) = Value;
  }
  void Vectors(unsigned Reset) {
    Put(0xFFFA, {Low(Reset), High(Reset), Low(Reset), High(Reset), Low(Reset), High(Reset)});
  }

  const unsigned Base;

 private:
  Bytes& Image;
  std::size_t Start;
};

// A switchable bank (or the fixed one's first Snippets * 15 bytes) of dispatch routines, each
// jumping through a word table that starts one word further into one shared table, whose
// entries are the routines that follow: routine K reads entries K.. (up to 128 of them, all
// plausible), so every round of the table finder measures long tables and finds the next
// routines; odd routines use the RTS trick with split tables (low bytes, then high bytes).
constexpr unsigned Snippet = 15;
constexpr unsigned Snippets = 640;  // 9600 bytes of routines, then 2560 of tables

void DispatchBank(BankWriter& Bank) {
  const unsigned Words = Bank.Base + Snippets * Snippet;
  const unsigned Lows = Words + 2 * Snippets, Highs = Lows + Snippets;
  for (unsigned K = 0; K < Snippets; ++K) {
    const unsigned At = Bank.Base + Snippet * K;
    const unsigned Next = Bank.Base + Snippet * ((K + 1) % Snippets);
    const unsigned Word = Words + 2 * K, LowAt = Lows + K, HighAt = Highs + K;
    Bank.Put(Word, {Low(Next), High(Next)});
    Bank.Put(LowAt, {Low(Next - 1)});
    Bank.Put(HighAt, {High(Next - 1)});
    if (K % 2 == 0)
      Bank.Put(At, {0xA2, 0x00,                           // ldx #0
                    0xBD, Low(Word), High(Word),          // lda T,x
                    0x85, 0x10,                           // sta $10
                    0xBD, Low(Word + 1), High(Word + 1),  // lda T+1,x
                    0x85, 0x11,                           // sta $11
                    0x6C, 0x10, 0x00});                   // jmp ($0010)
    else
      Bank.Put(At, {0xA2, 0x00,                       // ldx #0
                    0xBD, Low(HighAt), High(HighAt),  // lda TH,x
                    0x48,                             // pha
                    0xBD, Low(LowAt), High(LowAt),    // lda TL,x
                    0x48,                             // pha
                    0x60, 0xEA, 0xEA, 0xEA, 0xEA});   // rts
  }
}

Bytes TableHeavy(std::size_t PrgBytes) {
  constexpr std::size_t BankSize = 16 * 1024;
  Bytes Image = Header(2, PrgBytes);
  Image.resize(HeaderSize + PrgBytes, 0x00);
  const std::size_t Banks = PrgBytes / BankSize;
  for (std::size_t Bank = 0; Bank + 1 < Banks; ++Bank) {
    BankWriter Writer(Image, HeaderSize + Bank * BankSize, 0x8000);
    DispatchBank(Writer);
  }
  // The fixed bank: its own routines, and a reset that calls into the switched window and then
  // runs them.
  BankWriter Fixed(Image, HeaderSize + (Banks - 1) * BankSize, 0xC000);
  DispatchBank(Fixed);
  Fixed.Put(0xFF00, {0x20, 0x00, 0x80, 0x4C, 0x00, 0xC0});  // jsr $8000 / jmp $C000
  Fixed.Vectors(0xFF00);
  return Image;
}

// A routine of 15 calls and an RTS at every Block bytes of a switched window, from offset 0 in
// even banks and from offset 1 in odd ones (whose offset 0 holds a KIL). The reset's first call,
// to $8000, places every even bank at $8000; its second, to $A001, every odd one at $A000. From
// then on each call from an even bank into $A000 may mean any odd bank, and the other way round.
constexpr unsigned Block = 46;
constexpr unsigned Calls = 15;
constexpr unsigned BlocksPerBank = (8 * 1024 - 1) / Block;

// The call target K of the routine at Seed in a bank running at Home: a block of the other
// window.
unsigned CallTarget(unsigned Home, std::size_t Seed, unsigned K) {
  const std::size_t Mixed = Seed * 7919 + K * 104729;
  const unsigned Block0 = Home == 0x8000 ? 0xA001u : 0x8000u;
  return Block0 + Block * static_cast<unsigned>(Mixed % BlocksPerBank);
}

Bytes CallHeavy(std::size_t PrgBytes) {
  constexpr std::size_t BankSize = 8 * 1024;
  Bytes Image = Header(4, PrgBytes);
  Image.resize(HeaderSize + PrgBytes, 0x60);  // RTS where no block is
  const std::size_t Banks = PrgBytes / BankSize;
  for (std::size_t Bank = 0; Bank + 2 < Banks; ++Bank) {
    const unsigned Home = Bank % 2 ? 0xA000u : 0x8000u;
    BankWriter Writer(Image, HeaderSize + Bank * BankSize, Home);
    if (Bank % 2) Writer.Put(Home, {0x02});
    const unsigned First = Home + static_cast<unsigned>(Bank % 2);
    for (unsigned At = First; At + Block <= Home + BankSize; At += Block) {
      for (unsigned K = 0; K < Calls; ++K) {
        const unsigned Target = CallTarget(Home, Bank * 1000 + At, K);
        Writer.Put(At + 3 * K, {0x20, Low(Target), High(Target)});
      }
      Writer.Put(At + 3 * Calls, {0x60});
    }
  }
  // The two fixed banks: from reset, one straight line of calls into both windows, reaching
  // every block of each, then a loop.
  BankWriter Fixed(Image, HeaderSize + (Banks - 2) * BankSize, 0xC000);
  unsigned At = 0xC000;
  for (unsigned K = 0; At + 6 < 0xFFFA; ++K, At += 3) {
    const unsigned Target = K % 2 ? 0xA001 + Block * ((K / 2) % BlocksPerBank)
                                  : 0x8000 + Block * ((K / 2) % BlocksPerBank);
    Fixed.Put(At, {0x20, Low(Target), High(Target)});
  }
  Fixed.Put(At, {0x4C, Low(At), High(At)});
  Fixed.Vectors(0xC000);
  return Image;
}

// A copy loop of 8 KB into PRG RAM, from the bank's own first byte: two zero-page pointers set
// by immediates, a page at a time (34 bytes).
constexpr unsigned CopyLoop = 34;
void PutCopyLoop(BankWriter& Bank, unsigned At) {
  // clang-format off
  Bank.Put(At, {0xA9, Low(Bank.Base), 0x85, 0x10,   // lda #<source; sta $10
                0xA9, High(Bank.Base), 0x85, 0x11,  // lda #>source; sta $11
                0xA9, 0x00, 0x85, 0x12,             // lda #<$6000; sta $12
                0xA9, 0x60, 0x85, 0x13,             // lda #>$6000; sta $13
                0xA2, 0x20, 0xA0, 0x00,             // ldx #32 pages; ldy #0
                0xB1, 0x10, 0x91, 0x12,             // lda ($10),y; sta ($12),y
                0xC8, 0xD0, 0xF9,                   // iny; bne
                0xE6, 0x11, 0xE6, 0x13,             // inc $11; inc $13
                0xCA, 0xD0, 0xF2});                 // dex; bne
  // clang-format on
}

Bytes CopyHeavy(std::size_t PrgBytes) {
  constexpr std::size_t BankSize = 16 * 1024;
  constexpr unsigned Loops = 400;
  Bytes Image = Header(2, PrgBytes);
  Image.resize(HeaderSize + PrgBytes, 0x00);
  const std::size_t Banks = PrgBytes / BankSize;
  for (std::size_t Bank = 0; Bank + 1 < Banks; ++Bank) {
    BankWriter Writer(Image, HeaderSize + Bank * BankSize, 0x8000);
    for (unsigned K = 0; K < Loops; ++K) PutCopyLoop(Writer, 0x8000 + CopyLoop * K);
    Writer.Put(0x8000 + CopyLoop * Loops, {0x60});  // rts
  }
  BankWriter Fixed(Image, HeaderSize + (Banks - 1) * BankSize, 0xC000);
  for (unsigned K = 0; K < Loops; ++K) PutCopyLoop(Fixed, 0xC000 + CopyLoop * K);
  const unsigned After = 0xC000 + CopyLoop * Loops;
  Fixed.Put(After, {0x20, 0x00, 0x80, 0x20, 0x00, 0x60, 0x4C, Low(After), High(After)});
  Fixed.Vectors(0xC000);
  return Image;
}

// Blocks of a switched bank, one after the other, each storing an address in the bank's last
// 2 KB (all RTS) to the pointer at $10/$11 (in either order) and calling the fixed bank's
// Dispatch, jmp ($0010): past the calls that make a context of their own, Dispatch's pointer is
// not known where it jumps, and every pair of stores of the bank is an entry (the stored
// pointers), so that their work shows.
constexpr unsigned StoreBlock = 11;

Bytes StoreHeavy(std::size_t PrgBytes) {
  constexpr std::size_t BankSize = 16 * 1024;
  constexpr unsigned Dispatch = 0xC000, Targets = 0xB800;
  constexpr unsigned First = 0x8003;  // after a jmp there: every bank begins a routine at $8000
  constexpr unsigned Blocks = (Targets - First) / StoreBlock;
  Bytes Image = Header(2, PrgBytes);
  Image.resize(HeaderSize + PrgBytes, 0x60);
  const std::size_t Banks = PrgBytes / BankSize;
  for (std::size_t Bank = 0; Bank + 1 < Banks; ++Bank) {
    BankWriter Writer(Image, HeaderSize + Bank * BankSize, 0x8000);
    Writer.Put(0x8000, {0x4C, Low(First), High(First)});
    for (unsigned K = 0; K < Blocks; ++K) {
      const unsigned At = First + StoreBlock * K;
      const unsigned Target = Targets + (K * 7 + 3) % 0x800;
      if (K % 2)
        Writer.Put(At, {0xA9, Low(Target), 0x85, 0x10, 0xA9, High(Target), 0x85, 0x11});
      else
        Writer.Put(At, {0xA2, High(Target), 0x86, 0x11, 0xA2, Low(Target), 0x86, 0x10});
      Writer.Put(At + 8, {0x20, Low(Dispatch), High(Dispatch)});  // jsr Dispatch
    }
  }
  BankWriter Fixed(Image, HeaderSize + (Banks - 1) * BankSize, 0xC000);
  Fixed.Put(Dispatch, {0x6C, 0x10, 0x00});
  Fixed.Put(0xFF00, {0x20, 0x00, 0x80, 0x4C, 0x03, 0xFF});  // jsr $8000 / jmp *
  Fixed.Vectors(0xFF00);
  return Image;
}
}  // namespace

std::vector<std::uint8_t> CraftedCartridge(CraftedKind Kind, std::size_t PrgBytes) {
  if (PrgBytes % (32 * 1024) != 0 || PrgBytes == 0 || PrgBytes > 64 * 1024 * 1024)
    throw std::invalid_argument("a crafted cartridge holds a multiple of 32 KB of PRG");
  switch (Kind) {
    case CraftedKind::TableHeavy:
      return TableHeavy(PrgBytes);
    case CraftedKind::CallHeavy:
      return CallHeavy(PrgBytes);
    case CraftedKind::CopyHeavy:
      return CopyHeavy(PrgBytes);
    case CraftedKind::StoreHeavy:
      break;
  }
  return StoreHeavy(PrgBytes);
}

std::string CraftedName(CraftedKind Kind, std::size_t PrgBytes) {
  const std::string Size = PrgBytes >= 1024 * 1024 ? std::to_string(PrgBytes / (1024 * 1024)) + "M"
                                                   : std::to_string(PrgBytes / 1024) + "K";
  return (Kind == CraftedKind::TableHeavy  ? "TableHeavy"
          : Kind == CraftedKind::CallHeavy ? "CallHeavy"
          : Kind == CraftedKind::CopyHeavy ? "CopyHeavy"
                                           : "StoreHeavy") +
         Size;
}
