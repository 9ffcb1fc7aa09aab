#pragma once

// Host-internal: the pieces of the notices that tell what the use of a scene could not do.

#include <QString>
#include <exception>

// `node "NAME"`, or "an unnamed node".
QString dzNodeText(QString const& nodeName);

// Why: "out of memory" for std::bad_alloc, else the exception's own text.
QString dzFailureText(std::exception const& e);
