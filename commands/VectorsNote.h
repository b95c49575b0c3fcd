#pragma once
// Tells why a Load found little or no code: the bank placed at $C000 holds no vector into its
// own listed range, as bank 0 of most cartridges with more banks does not.

#include <string>

#include "Commands.h"

// Who reads the note: the command line suggests its --bank option, the window its own ways to
// list another bank (a button beside the note, "List Bank..." in the listing's context menu).
enum class NoteReader { CommandLine, Window };

// Empty when the NMI, RESET or IRQ vector points into $C000-$FFF9. Otherwise one sentence
// without its capital or full stop, naming the vectors and, when the image has another bank,
// saying how to list it: "the vectors point outside ... try nesdis-cli --bank last".
std::string VectorsNote(const AddressSpace& Space, const LoadResult& Result,
                        NoteReader Reader = NoteReader::CommandLine);

// The bank that the note suggests, the image's last, when a note is due and another bank is
// listed; otherwise false.
bool SuggestsLastBank(const AddressSpace& Space, const LoadResult& Result);
