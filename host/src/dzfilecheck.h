#pragma once

// Host-internal: opening a file that is to be read, as the scene loader and the mesh import do.

#include <QString>

#include <sys/stat.h>

// Opens the path for reading without blocking (a FIFO or a device named like a file would otherwise wait
// for a writer) and looks at what it is before a byte is read. Returns the descriptor, with the file's
// status in info; or -1 with the reason in error: the path's own problem (dzPathProblem), the system's
// error ("No such file or directory", "Too many levels of symbolic links", "Permission denied"), "it is a
// folder" or "it is not a regular file".
int dzOpenFileToRead(QString const& path, struct stat& info, QString& error);
