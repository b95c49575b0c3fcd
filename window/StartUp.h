#pragma once
// The program's start around its window: the command line "nesdis [IMAGE]" and the first Load.

#include <QString>
#include <QStringList>

class TForma;

// Reads the command line (Qt's own options already taken out by the application object).
// --help and --version answer on standard output and end the process with status 0; a usage
// error is told on standard error and ends it with status 1. The result is the image named,
// or an empty text when there is none.
QString ImageFromCommandLine(const QStringList& Arguments);

// Shows the window; a named image is then loaded as soon as the window is up, as if it had
// been chosen in the open dialog.
void ShowWindow(TForma& Window, const QString& ImagePath);
