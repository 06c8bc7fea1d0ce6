#pragma once

#include <QString>

// The path that a relative name from a request designates inside folder (which ends with a
// separator), or an empty text when the name could lead anywhere else: a ".." segment (also
// "..." or ".. ", which Windows reads as ".."), a drive or stream name (":"), a NUL character or
// a Windows device name such as "CON". "/" and "\" both separate folders; empty and "." segments
// are skipped, so a leading "/" or "\\" stays inside the folder.
QString PathInsideFolder(const QString& folder, const QString& relative);
