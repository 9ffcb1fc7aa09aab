#include "dzmeshimport.h"

#include "dzfilecheck.h"
#include "dzfilepath.h"
#include "dzmeshheader.h"
#include "dzmeshimportreply.h"

#include "dzfacetmesh.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzshape.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> g_timeLimitMs{0};

// Time for the importer: ten seconds and one more per megabyte of the file, far above what a real file takes
// (the million-vertex binary PLY of 29 MB reads in well under a second).
int timeLimitMs(qint64 fileSize) {
    if (int const set = g_timeLimitMs.load())
        return set;
    return int(std::min<qint64>(10'000 + std::max<qint64>(fileSize, 0) / 1000, INT_MAX / 2));
}

// A reader's message may quote the rest of the file: long ones keep their start, one line of it. Readers end
// their messages each in their own way (a full stop, a blank, nothing); the host's end bare.
QString readable(QString reason) {
    reason = reason.trimmed();
    if (reason.endsWith(QLatin1Char('.')) && !reason.endsWith(QLatin1String("..")))
        reason.chop(1);
    int const kMost = 300;
    if (reason.size() > kMost) {
        int cut = kMost;
        if (reason.at(cut).isLowSurrogate())
            --cut;
        reason = reason.left(cut) + QStringLiteral("...");
    }
    for (QChar& c : reason)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return reason;
}

// The importer program sits beside this library (the build tree, and an installed copy alike), else beside
// the application.
QString importerPath() {
    static QString const path = [] {
        QString const name = QStringLiteral("dzhost-import");
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&dzImportMesh), &info) && info.dli_fname) {
            QString const beside = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + '/' + name;
            if (QFileInfo(beside).isExecutable())
                return beside;
        }
        if (QCoreApplication::instance())
            return QCoreApplication::applicationDirPath() + '/' + name;
        return name;
    }();
    return path;
}

class Importer {
public:
    ~Importer() {
        if (m_pipe >= 0)
            close(m_pipe);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            reap(Clock::now() + std::chrono::seconds(5));
        }
    }

    // Runs the importer on the file; false with the reason when it could not be started or gave no mesh.
    bool run(QString const& path, int limitMs, DzFacetMesh* mesh, QString* reason) {
        m_limitMs = limitMs;
        m_deadline = Clock::now() + std::chrono::milliseconds(limitMs);
        if (!start(path, (limitMs + 999) / 1000, reason))
            return false;
        DzMeshImportReply reply;
        bool const complete = read(&reply, sizeof reply) && reply.magic == DzMeshImportReply::kMagic;
        if (complete && !reply.ok && reply.reasonBytes <= DzMeshImportReply::kMaxReasonBytes) {
            QByteArray text(int(reply.reasonBytes), '\0');
            if (read(text.data(), size_t(text.size()))) {
                *reason = readable(QString::fromUtf8(text));
                return false;
            }
        } else if (complete && reply.ok && reply.vertices <= uint64_t(INT_MAX) &&
                   reply.facets <= uint64_t(INT_MAX)) {
            std::vector<int32_t> corners;
            mesh->setNumVertices(int(reply.vertices));
            corners.resize(size_t(reply.facets) * 4);
            if (read(mesh->getVerticesPtr(), size_t(reply.vertices) * 3 * sizeof(float)) &&
                read(corners.data(), corners.size() * sizeof(int32_t)) && exitedCleanly()) {
                for (size_t k = 0; k < corners.size(); ++k)
                    if (corners[k] >= int32_t(reply.vertices) || (corners[k] < 0 && k % 4 != 3))
                        return failed(reason);
                for (size_t f = 0; f < corners.size(); f += 4)
                    mesh->addFacet(corners[f], corners[f + 1], corners[f + 2], corners[f + 3]);
                return true;
            }
        }
        return failed(reason);
    }

private:
    bool start(QString const& path, int cpuSeconds, QString* reason) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            *reason = QStringLiteral("the importer cannot be started: %1").arg(strerror(errno));
            return false;
        }
        m_pipe = ends[0];
        // Above the importer's reply descriptor, so that the dup2 below always clears close-on-exec.
        int const writeEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        close(ends[1]);
        if (writeEnd < 0) {
            *reason = QStringLiteral("the importer cannot be started: %1").arg(strerror(errno));
            return false;
        }
        fcntl(m_pipe, F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups for a large mesh; a smaller pipe works too

        QByteArray const program = QFile::encodeName(importerPath());
        QByteArray const file = QFile::encodeName(path);
        QByteArray const seconds = QByteArray::number(cpuSeconds);
        char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(file.constData()),
                        const_cast<char*>(seconds.constData()), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, writeEnd, DzMeshImportReply::kDescriptor);
        int const failure = posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(writeEnd);
        if (failure != 0) {
            m_pid = 0;
            *reason = QStringLiteral("the importer \"%1\" cannot be started: %2")
                          .arg(QDir::toNativeSeparators(importerPath()), strerror(failure));
            return false;
        }
        return true;
    }

    // Reads exactly the bytes, waiting no longer than the deadline.
    bool read(void* data, size_t bytes) {
        auto* p = static_cast<char*>(data);
        while (bytes > 0) {
            auto const left =
                std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0) {
                m_timedOut = true;
                return false;
            }
            pollfd ready{m_pipe, POLLIN, 0};
            int const n = poll(&ready, 1, int(std::min<long long>(left.count() + 1, INT_MAX)));
            if (n < 0 && errno != EINTR)
                return false;
            if (n <= 0)
                continue;
            ssize_t const got = ::read(m_pipe, p, bytes);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (got <= 0)
                return false;  // the importer ended before its reply did
            p += got;
            bytes -= size_t(got);
        }
        return true;
    }

    // Waits for the importer to end, by the deadline; false when it is still running.
    bool reap(Clock::time_point deadline) {
        for (auto pause = std::chrono::microseconds(50);;
             pause = std::min(pause * 2, decltype(pause)(10'000))) {
            pid_t const done = waitpid(m_pid, &m_status, WNOHANG);
            if (done == m_pid || (done < 0 && errno != EINTR)) {
                if (done < 0)
                    m_status = 0;  // reaped elsewhere (SIGCHLD ignored): the reply speaks for it
                m_pid = 0;
                return true;
            }
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(pause);
        }
    }

    bool exitedCleanly() { return reap(m_deadline) && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }

    // The reason when the importer gave no reply of its own: it ran out of time, or it ended on a signal
    // (a crash, an abort, its CPU limit) or with a failure.
    bool failed(QString* reason) {
        if (m_pid > 0 && !m_timedOut && !reap(m_deadline))
            m_timedOut = true;
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            reap(Clock::now() + std::chrono::seconds(5));
        }
        if (m_timedOut || (WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGXCPU))
            *reason = QStringLiteral("reading it took more than %1 seconds, so the import was stopped")
                          .arg(QString::number(m_limitMs / 1000.0, 'g', 4));
        else if (WIFSIGNALED(m_status))
            *reason = QStringLiteral("the importer ended on signal %1 (%2) while reading it")
                          .arg(WTERMSIG(m_status))
                          .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(m_status))));
        else if (WIFEXITED(m_status) && WEXITSTATUS(m_status) != 0)
            *reason = QStringLiteral("the importer ended with exit status %1 while reading it")
                          .arg(WEXITSTATUS(m_status));
        else
            *reason = QStringLiteral("the importer's reply was incomplete");
        return false;
    }

    pid_t m_pid = 0;
    int m_pipe = -1;
    int m_status = 0;
    bool m_timedOut = false;
    int m_limitMs = 0;
    Clock::time_point m_deadline;
};

}  // namespace

void dzSetMeshImportTimeLimit(int milliseconds) {
    g_timeLimitMs = std::max(milliseconds, 0);
}

DzNode* dzImportMesh(QString const& path, QString* error) {
    auto fail = [&](QString const& reason) -> DzNode* {
        if (error)
            *error = QStringLiteral("cannot import mesh file %1: %2")
                         .arg(dzQuotedPath(QDir::toNativeSeparators(path)), reason);
        return nullptr;
    };
    // Looked at as the scene loader does, with its words for what is wrong.
    struct stat status {};
    QString opening;
    int const fd = dzOpenFileToRead(path, status, opening);
    if (fd < 0)
        return fail(opening);
    ::close(fd);
    QFileInfo const info(path);
    QString const problem = dzMeshHeaderProblem(path);
    if (!problem.isEmpty())
        return fail(problem);

    // assimp reads in a child process: a reader that crashes, aborts or never returns on a damaged file
    // takes only that process with it, not the session and its unsaved work.
    auto mesh = std::make_unique<DzFacetMesh>();
    QString reason;
    if (!Importer().run(path, timeLimitMs(qint64(status.st_size)), mesh.get(), &reason))
        return fail(reason);
    mesh->finalize();

    QString const name = info.completeBaseName();
    auto* shape = new DzShape(mesh.release());
    shape->setObjectName(name);
    auto* object = new DzObject;
    object->setName(name);
    object->setCurrentShape(shape);
    auto* node = new DzNode;
    node->setName(name);
    node->setObject(object);
    return node;
}
