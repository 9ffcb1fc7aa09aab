// pfhost's Parameters dock follows the scene's primary node: its properties by group path, or a line that
// says why there are none.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "dzfixtures.h"
#include "dzfloatproperty.h"
#include "dzmorph.h"
#include "dzmorphdeltas.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzscene.h"
#include "pfhost_params.h"

namespace {

// The tree's items, depth first, each indented by two blanks a level.
QStringList shown(HostParamsDock const& dock) {
    QStringList lines;
    auto* tree = dock.findChild<QTreeWidget*>();
    std::function<void(QTreeWidgetItem*, int)> add = [&](QTreeWidgetItem* item, int depth) {
        lines << QString(depth * 2, ' ') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i) add(item->child(i), depth + 1);
    };
    for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) add(tree->topLevelItem(i), 0);
    return lines;
}

DzMorph* addMorph(DzNode* node, QString const& name) {
    auto* deltas = new DzMorphDeltas;
    deltas->addDelta(0, DzVec3(0, 0, 1), true, 0);
    auto* morph = new DzMorph(deltas);
    morph->setName(name);
    morph->getValueProperty()->setName(name);
    morph->getValueProperty()->setLabel(name);
    morph->getValueProperty()->setPath("Morphs");
    node->getObject()->addModifier(morph);
    return morph;
}

// Whether the whole widget can be seen.
bool wholeInSight(QWidget* widget) {
    return widget && widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
}

struct ParamsDock : ::testing::Test {
    void TearDown() override { dzScene->clear(); }
};

}  // namespace

TEST_F(ParamsDock, FollowsThePrimaryNodeAlsoWhenItHasNoProperties) {
    HostParamsDock dock(nullptr);
    EXPECT_EQ(shown(dock), QStringList{"(no node selected)"});

    DzNode* plain = dztest::makeNode("Plain", dztest::makeGrid(1, 1));
    dzScene->addNode(plain);
    dzScene->setPrimarySelection(plain);
    EXPECT_EQ(shown(dock), QStringList{"(no properties)"});

    DzNode* morphed = dztest::makeNode("Morphed", dztest::makeGrid(1, 1));
    auto* deltas = new DzMorphDeltas;
    deltas->addDelta(0, DzVec3(0, 0, 1), true, 0);
    auto* morph = new DzMorph(deltas);
    morph->setName("Smile");
    morph->getValueProperty()->setName("Smile");
    morph->getValueProperty()->setLabel("Smile");
    morph->getValueProperty()->setPath("Morphs/Face");
    morphed->getObject()->addModifier(morph);
    dzScene->addNode(morphed);
    dzScene->setPrimarySelection(morphed);
    EXPECT_EQ(shown(dock), (QStringList{"Morphs", "  Face", "    Smile"}));

    dzScene->setPrimarySelection(nullptr);
    EXPECT_EQ(shown(dock), QStringList{"(no node selected)"});
}

// A morph's name longer than the dock is wide gives way: it is elided, whole in its tool tip, and the slider,
// its value and the heart stay in sight without a horizontal scroll bar. A short name is shown whole.
TEST_F(ParamsDock, ALongNameIsElidedAndTheControlsStayInSight) {
    QString const longName = "A morph whose name is much longer than the dock is wide, as imported ones are";
    DzNode* node = dztest::makeNode("Morphed", dztest::makeGrid(1, 1));
    addMorph(node, "Smile");
    addMorph(node, longName);
    dzScene->addNode(node);
    dzScene->setPrimarySelection(node);
    HostParamsDock dock(nullptr);
    dock.resize(320, 400);
    dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dock));
    auto* tree = dock.findChild<QTreeWidget*>();
    ASSERT_TRUE(tree);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();

    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
    QTreeWidgetItem* group = tree->topLevelItem(0);
    ASSERT_TRUE(group);
    ASSERT_EQ(group->childCount(), 2);
    for (int row = 0; row < 2; ++row) {
        QTreeWidgetItem* item = group->child(row);
        QString const name = item->text(0);
        SCOPED_TRACE(name.toStdString());
        auto* slider = dock.findChild<QSlider*>(name);
        ASSERT_TRUE(slider);
        EXPECT_TRUE(wholeInSight(slider->parentWidget()));
        EXPECT_TRUE(wholeInSight(slider->parentWidget()->findChild<QLabel*>()));
        EXPECT_GE(slider->width(), 60);
        EXPECT_TRUE(wholeInSight(qobject_cast<QToolButton*>(tree->itemWidget(item, 2))));
        EXPECT_EQ(item->toolTip(0), name);
    }
    // The names' column, less the indentation of two levels and a margin, holds the short name and not the
    // long one.
    int const room = tree->header()->sectionSize(0) - 2 * tree->indentation() - 8;
    EXPECT_GE(room, tree->fontMetrics().horizontalAdvance("Smile"));
    EXPECT_LT(room, tree->fontMetrics().horizontalAdvance(longName));

    // A line that says why there are no properties is shown whole, also when the narrowest dock is resized.
    dzScene->setPrimarySelection(nullptr);
    for (int width : {dock.minimumSizeHint().width() + 20, dock.minimumSizeHint().width()}) {
        dock.resize(width, 400);
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
    }
    ASSERT_EQ(shown(dock), QStringList{"(no node selected)"});
    EXPECT_GE(tree->header()->sectionSize(0), static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(0));
}
