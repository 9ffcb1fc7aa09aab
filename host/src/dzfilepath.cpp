/*
 * Checks a path and opens it for reading, and turns paths into text fit for messages.
 * dzOpenFileToRead runs the NUL check first, then open and fstat, and reports each failure as a
 * message with -1. dzQuotedPath wraps dzVisibleText's escaped form in double quotes.
 */
#include "dzfilepath.h"

#include "dzfilecheck.h"

#include <QFile>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

QString dzPathProblem(QString const& path) {
    // The NUL check must come before open: the C string handed to open would end at the NUL and
    // name a shorter path.
    int const at = path.indexOf(QChar(0));
    if (at < 0)
        return QString();
    // Characters as a person counts them: a pair of surrogates is one.
    return QStringLiteral("the path holds a NUL character at offset %1").arg(path.left(at).toUcs4().size());
}

QString dzVisibleText(QString const& text) {
    QString out;
    out.reserve(text.size());
    for (QChar const c : text) {
        ushort const u = c.unicode();
        // Every code unit from 0x20 up passes unchanged except DEL, including non-ASCII text and
        // lone surrogates.
        if (u >= 0x20 && u != 0x7F)
            out += c;
        else if (u == 0)
            out += QLatin1String("\\0");
        else if (u == '\t')
            out += QLatin1String("\\t");
        else if (u == '\n')
            out += QLatin1String("\\n");
        else if (u == '\r')
            out += QLatin1String("\\r");
        else
            out +=
                QLatin1String("\\x") + QString::number(u, 16).rightJustified(2, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString dzQuotedPath(QString const& path) {
    return QLatin1Char('"') + dzVisibleText(path) + QLatin1Char('"');
}

int dzOpenFileToRead(QString const& path, struct stat& info, QString& error) {
    error = dzPathProblem(path);
    if (!error.isEmpty())
        return -1;
    int const fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // fstat on the descriptor looks at the file actually opened, not at whatever the path names by
    // then.
    if (::fstat(fd, &info) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(info.st_mode))
        error = QStringLiteral("it is a folder");
    else if (!S_ISREG(info.st_mode))
        error = QStringLiteral("it is not a regular file");
    // On any failure the descriptor is closed here, so the caller only ever owns a returned one.
    if (error.isEmpty())
        return fd;
    ::close(fd);
    return -1;
}
