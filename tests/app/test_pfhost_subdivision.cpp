// A scene asking a subdivision level that does not fit in the machine's memory: pfhost shows a lower level,
// says so on stderr in script mode, and goes on.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "pfhost_runner.h"

namespace {

// A scene of one node, nx by nx unit quads, at the subdivision level.
QByteArray gridScene(int nx, int level) {
    QByteArray vertices, facets;
    for (int j = 0; j <= nx; ++j)
        for (int i = 0; i <= nx; ++i)
            vertices += (vertices.isEmpty() ? "[" : ",[") + QByteArray::number(i) + "," +
                        QByteArray::number(j) + ",0]";
    for (int j = 0; j < nx; ++j)
        for (int i = 0; i < nx; ++i) {
            int const a = j * (nx + 1) + i;
            facets += (facets.isEmpty() ? "[" : ",[") + QByteArray::number(a) + "," +
                      QByteArray::number(a + 1) + "," + QByteArray::number(a + nx + 2) + "," +
                      QByteArray::number(a + nx + 1) + "]";
        }
    return R"({"file_version": 1, "nodes": [{"name": "Grid", "object": {"name": "Grid", "shape": {)"
           R"("subdivision_level": )" +
           QByteArray::number(level) + R"(, "vertices": [)" + vertices + R"(], "facets": [)" + facets +
           "]}}}]}\n";
}

}  // namespace

TEST(PfhostSubdivision, ALevelTooBigForTheMemoryIsLoweredWithANoticeOnStderr) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeTextFile(dir.filePath("grid.pfscene"), gridScene(20, 4)));
    ASSERT_TRUE(
        writeTextFile(dir.filePath("script.txt"), "expect nodes 1\nopen grid.pfscene\nexpect nodes 1\n"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HV_HOST_MEMORY_AVAILABLE", "1M");
    PfhostRun const r = runWith(dir.path(), PFHOST_EXE,
                                {"--settings", dir.filePath("settings"), "--scene", "grid.pfscene",
                                 "--script", "script.txt", "--size", "320x240"},
                                env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Once for the --scene load and once for the script's open, whose new node is evaluated anew.
    QString const notice =
        "pfhost: node \"Grid\": subdivision level 4 would need about 39.1 MB of memory, and 1.0 MB is "
        "available: it "
        "is shown at level 1\n";
    EXPECT_EQ(r.err.count(notice), 2) << r.err.toStdString();
}
