/*
 * Splits an iNES or NES 2.0 image into its header fields, trainer, PRG, CHR and trailing bytes,
 * and words the reason when the result cannot be used. A file on disk and a span in memory are
 * each wrapped as a source with Size and Read, and the same template parses both. Trouble travels
 * as a fault inside ImageRead, but a body shorter than the header asks for is no fault, so it has
 * to be looked for separately. ReadCartridge and LoadCartridge do both checks through
 * CartridgeRefusal and hand the image over only when its text is empty.
 */
#include "Cartridge.h"

#include <algorithm>
#include <new>

#include "InputFile.h"

namespace {
constexpr std::array<std::uint8_t, 4> InesMagic{0x4E, 0x45, 0x53, 0x1A};
constexpr std::size_t PrgUnit = 16384;
constexpr std::size_t ChrUnit = 8192;

// Bytes already in memory, read as the file would be.
class BytesSource {
 public:
  explicit BytesSource(std::span<const std::uint8_t> File) : Rest(File), Whole(File.size()) {}
  std::uintmax_t Size() const { return Whole; }
  // A request past the end takes what is left and still returns true; Parse and Complete notice
  // the shortage from the sizes of the vectors.
  bool Read(std::size_t Count, std::vector<std::uint8_t>& Into) {
    const std::size_t Taken = std::min(Count, Rest.size());
    Into.insert(Into.end(), Rest.begin(), Rest.begin() + static_cast<std::ptrdiff_t>(Taken));
    Rest = Rest.subspan(Taken);
    return true;
  }

 private:
  std::span<const std::uint8_t> Rest;
  // Kept apart from Rest, which shrinks with each Read: Parse asks for the full size after it has
  // taken the header.
  std::uintmax_t Whole;
};

// Read is a reference, so a plain return would copy the whole image; the move leaves the caller's
// object emptied, and it must return at once.
ImageRead Fail(ImageRead& Read, ImageFault Fault) {
  Read.Fault = Fault;
  return std::move(Read);
}

// The one parser: the header, then each part the header names, read straight into its place,
// as far as the file goes. The file is read once, front to back, and never further than its
// header's parts and MaxTrailingSize, with one byte more to tell a longer file.
template <typename Source>
ImageRead Parse(Source& From) {
  ImageRead Read;
  Cartridge& Image = Read.Image;
  try {
    std::vector<std::uint8_t> Head;
    const bool HeadRead = From.Read(InesHeaderSize, Head);
    // Set before the length check, so that a TooShort result still tells how many bytes there
    // were.
    Read.FileSize = Head.size();
    if (!HeadRead || Head.size() < InesHeaderSize) return Fail(Read, ImageFault::TooShort);
    std::copy(Head.begin(), Head.end(), Image.HeaderBytes.begin());
    if (!std::equal(InesMagic.begin(), InesMagic.end(), Head.begin()))
      return Fail(Read, ImageFault::NotInes);
    Image.Header = DecodeHeader(Image.HeaderBytes);

    const CartridgeHeader& Header = Image.Header;
    const std::size_t TrainerBytes = Header.HasTrainer ? TrainerSize : 0;
    // With 2 PRG units, 1 CHR unit and no trainer this is 16 + 32768 + 8192 + 1048576 = 1089552
    // bytes; a longer file is turned down before any of its parts is read.
    const std::uintmax_t Largest =
        InesHeaderSize + TrainerBytes + Header.PrgSize + Header.ChrSize + MaxTrailingSize;
    if (From.Size() > Largest) {
      Read.FileSize = From.Size();
      return Fail(Read, ImageFault::TooLarge);
    }
    // The calls must stay in file order, since each continues where the last one stopped; || ends
    // the chain at the first failure. Without a trainer the first asks for 0 bytes.
    if (!From.Read(TrainerBytes, Image.Trainer) || !From.Read(Header.PrgSize, Image.Prg) ||
        !From.Read(Header.ChrSize, Image.Chr) || !From.Read(MaxTrailingSize + 1, Image.Trailing))
      return Fail(Read, ImageFault::ReadFailed);
    Read.FileSize = InesHeaderSize + Image.Trainer.size() + Image.Prg.size() + Image.Chr.size() +
                    Image.Trailing.size();
    // Reached only when the source yields more bytes than the size it gave above, as a file still
    // growing can.
    if (Image.Trailing.size() > MaxTrailingSize) {
      Read.FileSize = std::max(Read.FileSize, From.Size());
      return Fail(Read, ImageFault::TooLarge);
    }
  } catch (const std::bad_alloc&) {
    // Drops the half-filled parts and frees their memory; the header goes with them, so Header is
    // back to its defaults.
    Read.Image = Cartridge{};
    return Fail(Read, ImageFault::OutOfMemory);
  }
  return Read;
}

std::string CorruptText(const ImageRead& Read) {
  const CartridgeHeader& Header = Read.Image.Header;
  const std::size_t Needed =
      InesHeaderSize + (Header.HasTrainer ? TrainerSize : 0) + Header.PrgSize + Header.ChrSize;
  std::string Text = "File is corrupt: the header asks for ";
  Text += std::to_string(Needed);
  Text += " bytes (";
  Text += std::to_string(Header.PrgSize / 1024);
  Text += " KB PRG, ";
  Text += std::to_string(Header.ChrSize / 1024);
  Text += " KB CHR";
  if (Header.HasTrainer) Text += ", a trainer";
  Text += "), the file has ";
  Text += std::to_string(Read.FileSize);
  if (Read.Fault == ImageFault::TooLarge) Text += ", more than 1 MB after its last bank";
  return Text;
}
}  // namespace

// Flags 6 and 7 and, in NES 2.0, byte 8 and 9: the mapper number and the sizes' high bits.
// Old images often carry a signature ("DiskDude!") in bytes 7-15; there byte 7 is not a
// mapper's high nibble, so an iNES 1 header with anything in bytes 12-15 takes only flags 6.
CartridgeHeader DecodeHeader(const std::array<std::uint8_t, InesHeaderSize>& Bytes) {
  CartridgeHeader Header;
  const std::uint8_t Flags6 = Bytes[6];
  const std::uint8_t Flags7 = Bytes[7];
  Header.Nes2 = (Flags7 & 0x0C) == 0x08;
  // "DiskDude!" puts $44 in byte 7, whose bits 2-3 are not the NES 2.0 mark, and letters in bytes
  // 12-15. With flags 6 at $10 the mapper is then 1, where taking byte 7 too would give 65.
  const bool Signed = !Header.Nes2 && std::any_of(Bytes.begin() + 12, Bytes.end(),
                                                  [](std::uint8_t Each) { return Each != 0; });
  Header.Mapper = static_cast<unsigned>(Flags6 >> 4) | (Signed ? 0u : (Flags7 & 0xF0u));
  std::size_t PrgUnits = Bytes[4];
  std::size_t ChrUnits = Bytes[5];
  if (Header.Nes2) {
    Header.Mapper |= static_cast<unsigned>(Bytes[8] & 0x0F) << 8;
    const unsigned PrgHigh = Bytes[9] & 0x0Fu;
    const unsigned ChrHigh = Bytes[9] >> 4;
    // The exponent-multiplier form (high nibble $F) is for sizes no bank-switched board uses.
    Header.ExponentSizes = PrgHigh == 0x0F || ChrHigh == 0x0F;
    // One nibble of $F drops the high bits of both sizes. Otherwise byte 4 = 0 with a PRG nibble
    // of 1 gives 256 units, 4 MB.
    if (!Header.ExponentSizes) {
      PrgUnits |= static_cast<std::size_t>(PrgHigh) << 8;
      ChrUnits |= static_cast<std::size_t>(ChrHigh) << 8;
    }
  }
  Header.PrgSize = PrgUnits * PrgUnit;
  Header.ChrSize = ChrUnits * ChrUnit;
  // The four-screen bit is tested first and wins over bit 0: flags 6 of $09 give FourScreen, not
  // Vertical.
  Header.Wiring = (Flags6 & 0x08)   ? Mirroring::FourScreen
                  : (Flags6 & 0x01) ? Mirroring::Vertical
                                    : Mirroring::Horizontal;
  Header.Battery = (Flags6 & 0x02) != 0;
  Header.HasTrainer = (Flags6 & 0x04) != 0;
  return Header;
}

const char* MirroringName(Mirroring Wiring) {
  switch (Wiring) {
    case Mirroring::Horizontal:
      return "horizontal";
    case Mirroring::Vertical:
      return "vertical";
    case Mirroring::FourScreen:
      return "four-screen";
  }
  return "";
}

ImageRead ReadImageFile(const std::string& Path) {
  InputFile File(Path);
  if (File.Fault() != InputFault::None) {
    ImageRead Read;
    return Fail(Read, ImageFault::CannotOpen);
  }
  return Parse(File);
}

ImageRead ReadImageBytes(std::span<const std::uint8_t> File) {
  // From only views the caller's bytes; the parts are copied out of it, so the span need not
  // outlive this call.
  BytesSource From(File);
  return Parse(From);
}

// Means something only after the fault has been checked: an image that was never filled has sizes
// of 0 and empty parts, and passes.
bool Complete(const Cartridge& Image) {
  return Image.Trainer.size() == (Image.Header.HasTrainer ? TrainerSize : 0) &&
         Image.Prg.size() == Image.Header.PrgSize && Image.Chr.size() == Image.Header.ChrSize;
}

std::vector<std::uint8_t> FileBytes(const Cartridge& Image) {
  std::vector<std::uint8_t> File(Image.HeaderBytes.begin(), Image.HeaderBytes.end());
  // Pointers keep the list from copying the vectors; their order is the order of the parts in the
  // file.
  for (const auto* Part : {&Image.Trainer, &Image.Prg, &Image.Chr, &Image.Trailing})
    File.insert(File.end(), Part->begin(), Part->end());
  return File;
}

std::string CartridgeRefusal(const ImageRead& Read) {
  const CartridgeHeader& Header = Read.Image.Header;
  // These faults are answered first because they leave Header at its defaults, and its PrgSize of
  // 0 would otherwise be reported as a missing PRG bank.
  switch (Read.Fault) {
    case ImageFault::CannotOpen:
      return "File not found";
    case ImageFault::TooShort:
      return "File too short";
    case ImageFault::NotInes:
      return "Format not supported";
    case ImageFault::OutOfMemory:
      return "Out of memory";
    default:
      break;
  }
  // Comes before the size checks, because the sizes in Header are not the real ones in this form
  // and CorruptText would quote them.
  if (Header.ExponentSizes) return "NES 2.0 sizes in exponent form are not supported";
  if (Header.PrgSize == 0) return "No PRG bank";
  if (Read.Fault == ImageFault::ReadFailed) return "Read error";
  if (Read.Fault == ImageFault::TooLarge || !Complete(Read.Image)) return CorruptText(Read);
  return "";
}

bool ReadCartridge(std::span<const std::uint8_t> File, Cartridge& Into, std::string& Error) {
  ImageRead Read = ReadImageBytes(File);
  Error = CartridgeRefusal(Read);
  if (!Error.empty()) return false;
  // Replaced only after the refusal came back empty, so a failed read leaves the caller's
  // cartridge as it was.
  Into = std::move(Read.Image);
  return true;
}

bool LoadCartridge(const std::string& Path, Cartridge& Into, std::string& Error) {
  ImageRead Read = ReadImageFile(Path);
  Error = CartridgeRefusal(Read);
  if (!Error.empty()) return false;
  Into = std::move(Read.Image);
  return true;
}
