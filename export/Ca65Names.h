#pragma once
// Names as ca65 takes them: whether it takes a name as a symbol of its own, and how a name it
// would refuse is changed, visibly, to one it takes.
//
// Where each decision is made:
//   - which words ca65 keeps for itself: the table of reserved words in Ca65Names.cpp
//   - how a name is changed, and the note that says so: Ca65Name
//   - how names given twice are told apart: UniqueCa65Names

#include <string>
#include <string_view>
#include <vector>

#include "LabelFiles.h"

// A name as ca65 takes it. A name ca65 would refuse (not [A-Za-z_][A-Za-z0-9_]*, a '@' that
// would make it a local label, an instruction's or a register's name) is changed so that
// the change shows: other ASCII characters become '_', one beyond ASCII its code point
// ("_U30EB" for UTF-8's E3 83 AB; a byte that is not UTF-8 as Latin-1 reads it, 0xFF "_U00FF"),
// so that a name in Japanese keeps a form of its own; a leading digit gets '_' before it, a
// reserved word gets '_' after it; Note then says what it was, to stand in a comment.
struct Ca65Naming {
  std::string Name;
  std::string Note;  // empty when the name is taken as it is
};
Ca65Naming Ca65Name(std::string_view Wanted);

// Whether ca65 takes the name as a symbol of its own (the test Ca65Name answers).
bool IsCa65Name(std::string_view Name);

// Ca65 names for every entry of the table, in its order, all different: a name that is
// already taken (also one given in Taken, such as the register names of the source) gets
// "_2", "_3", ... (the first that is free) and a note saying so. An entry without a name gets
// an empty one. The time grows with the number of names, however many are equal.
std::vector<Ca65Naming> UniqueCa65Names(const LabelTable& Table,
                                        const std::vector<std::string>& Taken = {});
