// The roads of a save: which paths are refused, which files are never replaced, and what the file system
// holds afterwards (links, permissions, temporary files).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include <csignal>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dzapp.h"
#include "dzfixtures.h"
#include "dznode.h"
#include "dzscene.h"

namespace {

QByteArray const kObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
QByteArray const kOldScene = R"({"file_version": 1, "nodes": []})";

// What stands at a name: a file's mode and bytes, a link's target, a folder, or another kind (a FIFO, a
// socket), whose content is not read.
struct Entry {
    char kind = 'f';
    QByteArray data;
    mode_t mode = 0;
    bool operator==(Entry const& o) const { return kind == o.kind && data == o.data && mode == o.mode; }
};

// Walks dir recursively and maps each entry's path, relative to dir, to what stands there. The
// tests take one map before a save and one after, and compare them to see exactly what the save
// changed.
std::map<QString, Entry> snapshot(QDir const& dir) {
    std::map<QString, Entry> entries;
    // QDir::System is what makes FIFOs, sockets and links that point nowhere show up in the
    // listing. QDir::Hidden adds names that begin with a dot.
    QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString const path = it.next();
        struct stat st;
        // lstat, not stat, so a link is described as itself rather than as what it points to. A
        // link that points nowhere or into a loop still gets an entry of its own.
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        Entry e;
        // Only the permission bits are kept: a regular file with st_mode 0100644 is stored as
        // 0644, the value the cases give to write().
        e.mode = st.st_mode & 07777;
        if (S_ISLNK(st.st_mode)) {
            e.kind = 'l';
            // The link's target becomes its data, so pointing a link elsewhere makes two snapshots
            // differ even when no file content changed.
            e.data = QFile::encodeName(QFile::symLinkTarget(path));
        } else if (S_ISDIR(st.st_mode)) {
            e.kind = 'd';
        } else if (!S_ISREG(st.st_mode)) {
            // FIFOs and sockets get kind 'o' and no data; their content is not read, so reading a
            // FIFO cannot wait on a writer.
            e.kind = 'o';
        } else {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            e.data = f.readAll();
        }
        // Keys are relative to dir, such as "real/target.pfscene", the same form the cases use for
        // their paths.
        entries[dir.relativeFilePath(path)] = e;
    }
    return entries;
}

// While it lives, the calling thread reads and writes files as their permissions say, also as root: it puts
// down the capabilities that override them (capabilities are the thread's own; they come back at the end).
class FilePermissionsHold {
public:
    // m_held ends true only if both capget and capset succeed; the tests assert held() before
    // relying on the lowered rights.
    FilePermissionsHold() {
        m_held = ::syscall(SYS_capget, &m_header, m_saved) == 0;
        if (!m_held)
            return;
        // Version 3 takes two data structs, for capabilities 0 to 31 and 32 to 63. Both are copied
        // from the saved state, and the two bits cleared lie below 32, so only lowered[0] changes.
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        // Only the effective set is lowered. The permitted set still holds both capabilities,
        // which is what lets the destructor raise them again.
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_held = ::syscall(SYS_capset, &m_header, lowered) == 0;
    }
    // Restores the sets saved before lowering, and only when lowering took place.
    ~FilePermissionsHold() {
        if (m_held)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool held() const { return m_held; }

private:
    // A pid of 0 in the header names the calling thread, so other threads keep their capabilities.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_held = false;
};

// Each test starts from a scene holding a single 1×1 grid node named "Grid" and clears the scene
// when done. The helpers below build files, links, FIFOs and sockets inside dir.
struct SceneSave : ::testing::Test {
    void SetUp() override {
        dzScene->clear();
        dzScene->addNode(dztest::makeNode("Grid", dztest::makeGrid(1, 1)));
    }
    void TearDown() override { dzScene->clear(); }
    QString path(QString const& name) const { return dir.filePath(name); }
    // The mode is set with chmod after writing, so it is exact whatever the umask is. Writing
    // first also matters for modes such as 0444 or 0, which would forbid the write.
    void write(QString const& name, QByteArray const& text, mode_t mode = 0644) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        f.write(text);
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), mode), 0);
    }
    // The target is stored as given. A relative target such as "real/target.pfscene" is resolved
    // against the link's own folder.
    void link(QString const& name, QString const& target) const {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()),
                  0);
    }
    void fifo(QString const& name) const {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(name)).constData(), 0600), 0);
    }
    // Binding a Unix socket creates a socket file at the path, and closing the descriptor leaves
    // that file in place. The address starts zeroed and the path must be shorter than sun_path, so
    // a terminating zero always remains.
    void socket(QString const& name) const {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QByteArray const where = QFile::encodeName(path(name));
        ASSERT_LT(size_t(where.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, where.constData(), size_t(where.size()));
        int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
        ::close(fd);
    }

    // Set to a fresh QTemporaryDir in each case, so every case starts from an empty folder.
    QDir dir;  // each case's own
};

// Each case gets an empty folder, runs its setup and then saves to c.path. A refused save must
// produce the expected message and leave the folder untouched. A successful one may change only
// the written file, and that file must load back as a one-node "Grid" scene.
TEST_F(SceneSave, RefusesWhatIsNoSceneFileAndKeepsEverythingAroundASave) {
    struct Case {
        char const* what;
        std::function<void(SceneSave&)> setup;
        QString path;
        QString reason;   // empty: the save succeeds; %DIR% is the folder
        QString written;  // on success, the file that holds the scene now
        mode_t mode = 0;  // on success and when set, the written file's permissions
    } const cases[] = {
        {"a new scene file", [](SceneSave&) {}, "new.pfscene", {}, "new.pfscene"},
        {"a new .json in capitals", [](SceneSave&) {}, "New.JSON", {}, "New.JSON"},
        {"the mesh it came from",
         [](SceneSave& t) { t.write("model.obj", kObj); },
         "model.obj",
         R"(a scene file's name ends in ".pfscene" or ".json")",
         {}},
        {"a name without suffix",
         [](SceneSave&) {},
         "scene",
         R"(a scene file's name ends in ".pfscene" or ".json")",
         {}},
        {"JSON that is no scene",
         [](SceneSave& t) { t.write("notes.json", R"({"name": "x"})"); },
         "notes.json",
         "the file there is not a scene file, and it is not replaced",
         {}},
        {"a mesh named as a scene",
         [](SceneSave& t) { t.write("mesh.pfscene", kObj); },
         "mesh.pfscene",
         "the file there is not a scene file, and it is not replaced",
         {}},
        {"JSON with a syntax error",
         [](SceneSave& t) { t.write("broken.json", R"({"nodes": [}, "file_version": 1})"); },
         "broken.json",
         "the file there is not a scene file, and it is not replaced",
         {}},
        {"an empty file",
         [](SceneSave& t) { t.write("empty.pfscene", ""); },
         "empty.pfscene",
         {},
         "empty.pfscene"},
        {"an older scene",
         [](SceneSave& t) { t.write("old.pfscene", kOldScene); },
         "old.pfscene",
         {},
         "old.pfscene"},
        {"a scene with its version last",
         [](SceneSave& t) { t.write("late.json", R"({"nodes": [{"name": "A"}], "file_version": 1})"); },
         "late.json",
         {},
         "late.json"},
        {"a private scene stays private",
         [](SceneSave& t) { t.write("private.pfscene", kOldScene, 0600); },
         "private.pfscene",
         {},
         "private.pfscene",
         0600},
        {"through a link to its target",
         [](SceneSave& t) {
             ASSERT_TRUE(t.dir.mkdir("real"));
             t.write("real/target.pfscene", kOldScene, 0640);
             // The relative link leads the save into real/, where it must write target.pfscene and
             // keep its 0640 mode, while link.pfscene itself stays a link.
             t.link("link.pfscene", "real/target.pfscene");
         },
         "link.pfscene",
         {},
         "real/target.pfscene",
         0640},
        {"through a link that points nowhere yet",
         [](SceneSave& t) { t.link("ahead.pfscene", "made.pfscene"); },
         "ahead.pfscene",
         {},
         "made.pfscene"},
        {"a link to a mesh",
         [](SceneSave& t) {
             t.write("model.obj", kObj);
             t.link("to-mesh.pfscene", "model.obj");
         },
         "to-mesh.pfscene",
         R"(it links to "%DIR%/model.obj", whose name is not a scene file's)",
         {}},
        {"a loop of links, in the scene loader's words",
         [](SceneSave& t) {
             // The two links point at each other, so resolving either fails with ELOOP, whose
             // system message is the expected reason.
             t.link("loop.pfscene", "loop2.pfscene");
             t.link("loop2.pfscene", "loop.pfscene");
         },
         "loop.pfscene",
         "Too many levels of symbolic links",
         {}},
        {"a stale temporary file",
         [](SceneSave& t) {
             t.write("old.pfscene", kOldScene);
             // A 1 MiB leftover from an earlier save sits at the temporary name; this save must
             // still succeed.
             t.write("old.pfscene.saving", QByteArray(1 << 20, 'x'));
         },
         "old.pfscene",
         {},
         "old.pfscene"},
        {"a read-only scene, as root too",
         [](SceneSave& t) { t.write("locked.pfscene", kOldScene, 0444); },
         "locked.pfscene",
         "the file there is read-only, and it is not replaced",
         {}},
        {"an empty read-only file",
         [](SceneSave& t) { t.write("locked.json", "", 0444); },
         "locked.json",
         "the file there is read-only, and it is not replaced",
         {}},
        {"a link to a read-only scene",
         [](SceneSave& t) {
             t.write("locked.pfscene", kOldScene, 0444);
             t.link("to-locked.pfscene", "locked.pfscene");
         },
         "to-locked.pfscene",
         "the file there is read-only, and it is not replaced",
         {}},
        {"a folder where the temporary file goes",
         [](SceneSave& t) {
             t.write("kept.pfscene", kOldScene);
             // A folder at the temporary name must stop the save, even though kept.pfscene itself
             // is an ordinary scene.
             ASSERT_TRUE(t.dir.mkdir("kept.pfscene.saving"));
         },
         "kept.pfscene",
         R"(cannot create "%DIR%/kept.pfscene.saving": a folder of that name is in the way)",
         {}},
        {"a FIFO where the temporary file goes",
         [](SceneSave& t) { t.fifo("new.pfscene.saving"); },
         "new.pfscene",
         R"(cannot create "%DIR%/new.pfscene.saving": a FIFO of that name is in the way)",
         {}},
        {"a socket where the temporary file goes",
         [](SceneSave& t) { t.socket("new.pfscene.saving"); },
         "new.pfscene",
         R"(cannot create "%DIR%/new.pfscene.saving": a socket of that name is in the way)",
         {}},
        {"a link where the temporary file goes",
         [](SceneSave& t) {
             t.write("kept.pfscene", kOldScene);
             // The link at the temporary name points at the scene itself, and the save must refuse
             // rather than write through it.
             t.link("kept.pfscene.saving", "kept.pfscene");
         },
         "kept.pfscene",
         R"(cannot create "%DIR%/kept.pfscene.saving": a symbolic link of that name is in the way)",
         {}},
        {"a folder",
         [](SceneSave& t) { ASSERT_TRUE(t.dir.mkdir("folder.pfscene")); },
         "folder.pfscene",
         "it is a folder",
         {}},
        {"a path under a file",
         [](SceneSave& t) { t.write("file", "text"); },
         "file/child.pfscene",
         R"(cannot create "%DIR%/file/child.pfscene.saving": Not a directory)",
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        ASSERT_TRUE(caseDir.isValid());
        dir.setPath(caseDir.path());
        c.setup(*this);
        auto before = snapshot(dir);
        // The stale temporary file is dropped from the expected state, so the final comparison
        // demands that it be gone after the save.
        before.erase(QStringLiteral("old.pfscene.saving"));  // the stale one is to go
        QString error;
        bool const saved = dzScene->saveScene(path(c.path), &error);
        auto after = snapshot(dir);
        // No *.saving entry may appear that was not there before, whether the save succeeded or
        // not.
        for (auto const& [name, entry] : after)
            EXPECT_FALSE(name.endsWith(".saving") && !before.count(name)) << name.toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_FALSE(saved);
            // For example, "%DIR%/model.obj" becomes the case folder's path followed by
            // "/model.obj".
            QString const reason = QString(c.reason).replace("%DIR%", dir.path());
            EXPECT_EQ(error, QString("cannot save scene file \"%1\": %2").arg(path(c.path), reason));
            // A refusal leaves every entry as it was, modes and link targets included.
            EXPECT_TRUE(after == before) << "the folder changed";
            continue;
        }
        ASSERT_TRUE(saved) << error.toStdString();
        // c.written is the file actually replaced, which differs from c.path when the save goes
        // through a link.
        ASSERT_EQ(after.count(c.written), 1u);
        EXPECT_EQ(after[c.written].kind, 'f');
        if (c.mode) {
            EXPECT_EQ(after[c.written].mode, c.mode);
        }
        // Everything else, links included, is as it was.
        after.erase(c.written);
        // For a new file, before has no such key and the erase does nothing.
        before.erase(c.written);
        EXPECT_TRUE(after == before) << "more than the scene file changed";
        // A separate scene object loads the file, so the check reads what is on disk, not what
        // dzScene holds in memory.
        DzScene loaded;
        ASSERT_TRUE(loaded.loadScene(path(c.written), &error)) << error.toStdString();
        ASSERT_EQ(loaded.getNumNodes(), 1);
        EXPECT_EQ(loaded.getNode(0)->getName(), "Grid");
    }
}

// A file that the user may not read might be anything: it is kept, and the message says why, not that it is
// no scene.
TEST_F(SceneSave, AFileThatCannotBeReadIsNotReplaced) {
    QTemporaryDir caseDir;
    ASSERT_TRUE(caseDir.isValid());
    dir.setPath(caseDir.path());
    // With mode 0 nobody may read or write the file; only root's overriding capabilities would get
    // past that, hence the hold.
    write("locked.pfscene", kOldScene, 0);
    auto const before = snapshot(dir);
    QString error;
    bool saved = false;
    {
        // The block ends the hold right after the save, so capabilities are back before the checks
        // run.
        FilePermissionsHold const hold;
        ASSERT_TRUE(hold.held());
        saved = dzScene->saveScene(path("locked.pfscene"), &error);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error.toStdString(), QString("cannot save scene file \"%1\": the file there cannot be read "
                                           "(Permission denied), and it is not replaced")
                                       .arg(path("locked.pfscene"))
                                       .toStdString());
    EXPECT_TRUE(snapshot(dir) == before) << "the folder changed";
}

// Read-only as editors take it: no write permission for anyone (root included, whom no permission stops),
// or none for the user who saves (staged as root by putting down the capabilities that override them).
TEST_F(SceneSave, ReadOnlyFilesAreNotReplaced) {
    QString const readOnly = "the file there is read-only, and it is not replaced";
    QString const unreadable = "the file there cannot be read (Permission denied), and it is not replaced";
    struct Case {
        mode_t mode;
        QString asRoot;  // empty: the save replaces the file
        QString asItsOwner;
    } const cases[] = {
        {0644, {}, {}},
        {0600, {}, {}},
        {0444, readOnly, readOnly},
        {0400, readOnly, readOnly},
        {0555, readOnly, readOnly},
        {0000, readOnly, unreadable},
        {0464, {}, readOnly},  // only its group may write
        {0200, {}, unreadable},
    };
    // Running as root without the hold, permission bits do not bind, so asRoot applies; otherwise
    // asItsOwner does. For example, 0464 is replaced by root but refused to the owner, who has
    // only read permission.
    bool const root = ::geteuid() == 0;
    for (Case const& c : cases)
        for (bool const held : {false, true}) {
            SCOPED_TRACE(QString::number(c.mode, 8).toStdString() + (held ? " as its owner" : ""));
            QTemporaryDir caseDir;
            ASSERT_TRUE(caseDir.isValid());
            dir.setPath(caseDir.path());
            write("scene.pfscene", kOldScene, c.mode);
            auto const before = snapshot(dir);
            QString error;
            bool saved = false;
            {
                // The pointer lets the hold exist only when held is true, and it ends at the
                // closing brace, before the snapshot.
                std::unique_ptr<FilePermissionsHold> hold;
                if (held) {
                    hold = std::make_unique<FilePermissionsHold>();
                    ASSERT_TRUE(hold->held());
                }
                saved = dzScene->saveScene(path("scene.pfscene"), &error);
            }
            // For 0200 as the owner, the reason is unreadable: the file may be written but not
            // read, so its old content cannot be checked.
            QString const reason = root && !held ? c.asRoot : c.asItsOwner;
            auto after = snapshot(dir);
            if (reason.isEmpty()) {
                EXPECT_TRUE(saved) << error.toStdString();
                // A single entry means the scene file is there and no temporary file remains
                // beside it.
                EXPECT_EQ(after.size(), 1u);
                EXPECT_EQ(after["scene.pfscene"].mode, c.mode) << "the file keeps its permissions";
                continue;
            }
            EXPECT_FALSE(saved);
            EXPECT_EQ(error.toStdString(), QString("cannot save scene file \"%1\": %2")
                                               .arg(path("scene.pfscene"), reason)
                                               .toStdString());
            EXPECT_TRUE(after == before) << "the folder changed";
        }
}

// A disk that runs full, staged with a limit on the size of the files this process writes: the message gives
// the error of the write that failed (the writing runs on a thread of its own), and the old file stays.
TEST_F(SceneSave, AWriteThatFailsSaysWhy) {
    QTemporaryDir caseDir;
    ASSERT_TRUE(caseDir.isValid());
    dir.setPath(caseDir.path());
    write("old.pfscene", kOldScene);
    dzScene->clear();
    // A 300×300 grid writes about 4 MB, which is more than either limit below.
    dzScene->addNode(dztest::makeNode("Grid", dztest::makeGrid(300, 300)));  // about 4 MB of text
    auto const before = snapshot(dir);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring it
    // makes the write fail with EFBIG, "File too large", instead.
    auto const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // 100 bytes fails on the first writes; 3 << 20 = 3145728 bytes fails partway through the
    // roughly 4 MB output. Both an early and a late failure must therefore keep the old file.
    for (rlim_t const limit : {rlim_t(100), rlim_t(3 << 20)}) {
        SCOPED_TRACE(limit);
        rlimit small = old;
        small.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        bool const saved = dzScene->saveScene(path("old.pfscene"), &error);
        ::setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(saved);
        EXPECT_EQ(error.toStdString(),
                  QString("cannot save scene file \"%1\": writing failed: File too large")
                      .arg(path("old.pfscene"))
                      .toStdString());
        EXPECT_TRUE(snapshot(dir) == before) << "the folder changed";
    }
    // Puts back the handler that was in place before the test.
    std::signal(SIGXFSZ, oldHandler);
}

}  // namespace
