// pfhost's scene list follows the scene once the events have run: a node added, removed or loaded with a
// file, and the selection made either in the scene or in the list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

#include "dzapp.h"
#include "dzfixtures.h"
#include "dzmainwindow.h"
#include "dznode.h"
#include "dzscene.h"
#include "dzwait.h"
#include "pfhost_window.h"

namespace {

struct SceneList : ::testing::Test {
    void SetUp() override {
        dzScene->clear();
        ui = std::make_unique<HostUi>(dzApp->getInterface());
        ui->setAsksToSave(false);
        // The docks of earlier tests' windows stay with the main window: this one's is the last.
        auto const docks = dzApp->getInterface()->findChildren<QDockWidget*>("SceneDock");
        ASSERT_FALSE(docks.isEmpty());
        list = qobject_cast<QListWidget*>(docks.last()->widget());
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override {
        ui.reset();
        dzScene->clear();
    }
    static DzNode* add(QString const& name) {
        DzNode* node = dztest::makeNode(name, dztest::makeGrid(1, 1));
        dzScene->addNode(node);
        return node;
    }
    // The rows' texts, a selected one in brackets, once the list shows what is wanted (or the deadline
    // passed).
    QString shown(QString const& wanted) const {
        auto text = [this] {
            QStringList rows;
            for (int i = 0; i < list->count(); ++i)
                rows << (list->item(i)->isSelected() ? "[" + list->item(i)->text() + "]"
                                                     : list->item(i)->text());
            return rows.join(' ');
        };
        (void)QTest::qWaitFor([&] { return text() == wanted; }, dztest::kEventDeadlineMs);
        return text();
    }

    std::unique_ptr<HostUi> ui;
    QListWidget* list = nullptr;
};

TEST_F(SceneList, ShowsTheNodesAndTheirSelection) {
    DzNode* a = add("A");
    DzNode* b = add("B");
    DzNode* c = add("C");
    EXPECT_EQ(shown("A B C"), "A B C");
    dzScene->setPrimarySelection(b);
    dzScene->selectNode(c);
    EXPECT_EQ(shown("A [B] [C]"), "A [B] [C]");
    dzScene->removeNode(b);
    EXPECT_EQ(shown("A [C]"), "A [C]");
    // Chosen in the list: the scene takes it, and the list keeps showing it.
    list->item(0)->setSelected(true);
    EXPECT_TRUE(dzScene->isNodeSelected(a));
    EXPECT_TRUE(dzScene->isNodeSelected(c));
    EXPECT_EQ(shown("[A] [C]"), "[A] [C]");
    list->clearSelection();
    EXPECT_EQ(dzScene->getNumSelectedNodes(), 0);
    EXPECT_EQ(shown("A C"), "A C");
}

// A scene file's many nodes reach the list in one pass, with the selection that follows the load.
TEST_F(SceneList, ShowsEveryNodeOfALoadedScene) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString const path = dir.filePath("many.pfscene");
    QStringList names;
    {
        QByteArray text = "{\"file_version\": 1, \"nodes\": [";
        for (int i = 0; i < 3000; ++i) {
            text += (i ? "," : "") + QByteArray("{\"name\": \"N") + QByteArray::number(i) + "\"}";
            names << QStringLiteral("N%1").arg(i);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text + "]}");
    }
    add("Old");
    QString error;
    ASSERT_TRUE(ui->open(path, &error)) << error.toStdString();
    dzScene->selectNode(dzScene->getNode(1));
    dzScene->selectNode(dzScene->getNode(2999));
    names[1] = "[N1]";
    names[2999] = "[N2999]";
    QString const wanted = names.join(' ');
    QString const got = shown(wanted);
    EXPECT_TRUE(got == wanted) << got.left(200).toStdString() << " ... " << got.right(100).toStdString();
    EXPECT_EQ(list->count(), 3000);
}

}  // namespace
