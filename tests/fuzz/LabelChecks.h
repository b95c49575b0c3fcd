#pragma once
// The properties every label table read from outside input must have, for the label fuzz
// targets: its order, its entries' shape, that it survives being written and read again, and
// that the names made of it are ones ca65 takes.

#include <functional>
#include <string>

#include "Ca65Names.h"
#include "LabelFiles.h"

// Sorted by space and address, one entry per pair, none empty, every length at least 1.
void CheckTableShape(const LabelTable& Table);

// Written and read again, the table is the same, and so is its text written once more.
void CheckRoundTrip(const LabelTable& Table,
                    const std::function<std::string(const LabelTable&)>& Write,
                    const std::function<LabelTable(const std::string&)>& Read);

// Every name becomes a ca65 name ([A-Za-z_][A-Za-z0-9_]*, not reserved), unchanged when it
// already was one, and the unique names are all different.
void CheckCa65Names(const LabelTable& Table);

// The project of a small cartridge (UxROM, two banks: one switched, one fixed, code that uses
// RAM, a register and both banks) made with the table's names: every name its sources define is
// defined once, no source holds a byte ca65 or an editor takes for a line's or the file's end,
// no file lies outside the project's set (no bank file of a bank the image lacks), and the label
// files it writes back name nothing outside the image.
void CheckProjectOfLabels(const LabelTable& Table);
