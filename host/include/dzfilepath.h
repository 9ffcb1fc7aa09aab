#pragma once

// File names in the host's messages, and the check every entry point that takes a file name makes first.
// The host's messages about files have one form: `cannot VERB WHAT "PATH": REASON`, in lower case, without
// a final full stop.

#include <QString>

// Why the path can name no file: "the path holds a NUL character at offset N" (N counts the characters
// before it), since the system would take the text before the NUL for the whole name and act on another
// file. Empty for a path without one.
QString dzPathProblem(QString const& path);

// The text with its control characters shown as \0, \t, \n, \r, \x1B, so that a message holding it prints
// whole.
QString dzVisibleText(QString const& text);

// The path between double quotes for a message, shown as dzVisibleText shows it.
QString dzQuotedPath(QString const& path);
