#pragma once
// Tells why a Load found little or no code: the bank placed at $C000 holds no vector into its
// own listed range, as bank 0 of most cartridges with more banks does not.

#include <string>

#include "Commands.h"

// Empty when the NMI, RESET or IRQ vector points into $C000-$FFF9. Otherwise one sentence
// without its capital or full stop, naming the vectors and, when the image has another bank,
// suggesting the command that lists it: "the vectors point outside ... --bank last".
std::string VectorsNote(const AddressSpace& Space, const LoadResult& Result);
