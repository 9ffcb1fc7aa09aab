// A file name holding a NUL: the system would take the text before it for the whole name, so every entry
// point that takes a file name refuses it before the system sees it, and says where the NUL is.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "dzapp.h"
#include "dzfixtures.h"
#include "dzmeshimport.h"
#include "dznode.h"
#include "dzpluginmgr.h"
#include "dzscene.h"

namespace {

QByteArray const kScene = R"({"file_version": 1, "nodes": [{"name": "Kept"}]})";
QByteArray const kObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

QString const kNul = QString(QChar(0));

TEST(HostPaths, APathHoldingANulIsRefusedWhereverAFileNameIsTaken) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QDir const dir(tmp.path());
    // The files the text before the NUL names: a path cut there would read or replace them.
    for (auto const& [name, text] : {std::pair{"x.json", kScene}, std::pair{"x.obj", kObj}}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    dzScene->clear();
    dzScene->addNode(dztest::makeNode("Grid", dztest::makeGrid(1, 1)));
    QString const head = dir.filePath("x");
    struct Case {
        char const* what;
        QString path;
        std::function<bool(QString const&, QString&)> call;
        QString message;  // %1: the path as shown, \0 for the NUL
        int offset;
    } const cases[] = {
        {"a save", head + ".json" + kNul + "tail.json",
         [](QString const& p, QString& e) { return dzScene->saveScene(p, &e); }, "cannot save scene file %1",
         int(head.size()) + 5},
        {"a save, counting characters", QString::fromUtf8("\u00E9\U0001F600x.json") + kNul + "y.json",
         [](QString const& p, QString& e) { return dzScene->saveScene(p, &e); }, "cannot save scene file %1",
         8},
        {"a load", head + ".json" + kNul + "tail.json",
         [](QString const& p, QString& e) {
             DzScene scene;
             return scene.loadScene(p, &e);
         },
         "cannot load scene file %1", int(head.size()) + 5},
        {"an import", head + ".obj" + kNul + ".obj",
         [](QString const& p, QString& e) { return std::unique_ptr<DzNode>(dzImportMesh(p, &e)) != nullptr; },
         "cannot import mesh file %1", int(head.size()) + 4},
        {"a plug-in", head + ".so" + kNul + ".so",
         [](QString const& p, QString& e) { return dzApp->getPluginMgr()->loadPlugin(p, &e); },
         "cannot load plug-in %1", int(head.size()) + 3},
        {"a plug-in folder", dir.path() + kNul + "/lib",
         [](QString const& p, QString& e) {
             bool const loaded = dzApp->getPluginMgr()->loadPluginsFrom(p) > 0;
             e = dzApp->getPluginMgr()->getLoadErrors().value(dzApp->getPluginMgr()->getLoadErrors().size() -
                                                              1);
             return loaded;
         },
         "cannot load plug-in %1", int(dir.path().size())},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_FALSE(c.call(c.path, error));
        QString const shown = '"' + QString(c.path).replace(kNul, QStringLiteral("\\0")) + '"';
        EXPECT_EQ(error.toStdString(),
                  (QString(c.message).arg(shown) +
                   QStringLiteral(": the path holds a NUL character at offset %1").arg(c.offset))
                      .toStdString());
    }
    // Nothing was written, and the scene is as it was.
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"x.json", "x.obj"}));
    QFile kept(dir.filePath("x.json"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), kScene);
    ASSERT_EQ(dzScene->getNumNodes(), 1);
    EXPECT_EQ(dzScene->getNode(0)->getName(), "Grid");
    dzScene->clear();
}

}  // namespace
