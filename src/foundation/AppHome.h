#pragma once

#include <QString>

// The program's home: what the documents call the program folder. It holds
// login.ini, the store rpt/ERP.MDB, the report templates and the skins.
namespace AppHome {

// VORLANE_HOME when it is set, otherwise the per-user data folder.
QString path();
// A path below the home; relative uses '/'.
QString filePath(const QString &relative);

// Copies what the program ships (report templates, skins, product settings)
// into the home where a file of that name is not there yet. Never overwrites.
// Returns an empty text, or what could not be laid out.
QString layOutShippedFiles();

// True when the file is marked read-only: its owner's write permission is off
// (for a file of ours), or we may not write it. A file marked read-only stays
// read-only for the program even when it runs with administrator rights.
bool isReadOnlyFile(const QString &file);

} // namespace AppHome
