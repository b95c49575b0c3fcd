#pragma once
// The program's start around its window: the command line "nesdis [--bank N|last] [IMAGE]" and
// the first Load.

#include <QString>
#include <QStringList>

#include "Commands.h"

class TForma;

// What the command line asks the window to start with.
struct StartRequest {
  QString Image;    // empty when none is named
  BankChoice Bank;  // the PRG bank to list, bank 0 unless --bank says otherwise
};

// Reads the command line (Qt's own options already taken out by the application object).
// --help and --version answer on standard output and end the process with status 0; a usage
// error is told on standard error and ends it with status 1.
StartRequest ReadCommandLine(const QStringList& Arguments);

// Shows the window; a named image is then loaded as soon as the window is up, as if it had
// been chosen in the open dialog (or, with --bank, listed as nesdis-cli --bank does).
void ShowWindow(TForma& Window, const StartRequest& Request);
