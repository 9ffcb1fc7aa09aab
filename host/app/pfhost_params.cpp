/*
 * Shows the primary selected node's properties as a tree that follows its property groups. Each
 * float property gets a slider with its value, and every property gets a checkable heart for its
 * favourite flag. Scene selection, scene load, node removal and the node object's geometry
 * invalidation all lead to refresh. refresh compares the node's flat property list with the one
 * last built (m_shown) and rebuilds only on a difference, a new node or an empty tree. Widgets and
 * properties follow each other both ways, and a change made in a widget emits edited. fitColumns
 * sizes the names' column after each build and on each viewport resize, through the event filter.
 */
#include "pfhost_params.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QEvent>
#include <algorithm>
#include <cmath>

#include "dzfloatproperty.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzpropertygroup.h"
#include "dzpropertygrouptree.h"
#include "dzscene.h"

namespace {

// The slider's whole range 0..kSteps maps linearly onto the property's min..max. For example, min
// 0, max 2 and value 0.5 give step lround(0.25 * 1000) = 250.
int const kSteps = 1000;
// What the names leave to a slider and its value at the least, and what they keep of themselves.
int const kSliderColumnMin = 140;
int const kNameColumnMin = 60;

// A float property's slider with its value beside it; it follows the property, whoever changes it.
QWidget* makeSlider(DzFloatProperty* property, QWidget* parent, HostParamsDock* dock) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(property->getName());
    slider->setRange(0, kSteps);
    auto* value = new QLabel(box);
    value->setMinimumWidth(48);
    layout->addWidget(slider, 1);
    layout->addWidget(value);
    float const min = property->getMin(), max = property->getMax();
    // When max is not above min, span is 1 so the division in show never divides by zero; the
    // slider then covers min..min+1.
    float const span = max > min ? max - min : 1.0f;
    auto show = [=] {
        double const v = property->getValue();
        // Blocked so that moving the slider to match the property does not come back through
        // valueChanged, set the property again and emit edited for a change no person made.
        QSignalBlocker block(slider);
        slider->setValue(int(std::lround((v - min) / span * kSteps)));
        // A percent property at 0.25 shows "25.0%"; any other shows three decimals, as "0.250".
        value->setText(property->getDisplayAsPercent() ? QString::number(v * 100.0, 'f', 1) + "%"
                                                       : QString::number(v, 'f', 3));
    };
    show();
    // With the slider as context, the connection ends when the slider is destroyed, so a rebuilt
    // tree leaves no link to the old widgets.
    QObject::connect(property, &DzFloatProperty::currentValueChanged, slider, show);
    QObject::connect(slider, &QSlider::valueChanged, property, [=](int step) {
        // The inverse of show: with min 0 and span 2, step 250 sets 0 + 2 * 250 / 1000 = 0.5.
        property->setValue(min + span * float(step) / kSteps);
        emit dock->edited();
    });
    return box;
}

// Links the heart to the property's favourite flag both ways. The incoming side blocks the
// button's signals so that a change from elsewhere is not echoed as an edit.
QToolButton* makeFavorite(DzProperty* property, QWidget* parent, HostParamsDock* dock) {
    auto* heart = new QToolButton(parent);
    heart->setCheckable(true);
    heart->setText(QString(QChar(0x2665)));
    heart->setToolTip(QStringLiteral("Favourite"));
    heart->setChecked(property->isFavorite());
    QObject::connect(heart, &QToolButton::toggled, property, [property, dock](bool on) {
        property->setFavorite(on);
        emit dock->edited();
    });
    QObject::connect(property, &DzProperty::favoriteChanged, heart, [heart](bool on) {
        QSignalBlocker block(heart);
        heart->setChecked(on);
    });
    return heart;
}

// Depth first, a group's own properties before its children's, with null entries skipped. The
// order only has to be the same from call to call, because refresh compares two lists built by
// this function.
void collect(DzPropertyGroup const* group, QList<DzProperty*>& out) {
    for (int i = 0; i < group->getNumProperties(); ++i)
        if (DzProperty* p = group->getProperty(i))
            out << p;
    for (int i = 0; i < group->getNumChildren(); ++i) collect(group->getChild(i), out);
}

}  // namespace

HostParamsDock::HostParamsDock(QWidget* parent)
    : QDockWidget(QStringLiteral("Parameters"), parent), m_tree(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("ParametersDock"));
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value"), QString()});
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    m_tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The heart takes what it needs; the slider and its value get the rest.
    m_tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // Never so narrow that a property's slider and value are cut.
    m_tree->setMinimumWidth(280);
    setWidget(m_tree);
    // Resizes reach eventFilter, which keeps the names' column fitted to the view's width.
    m_tree->viewport()->installEventFilter(this);
    DzScene* scene = dzScene;
    connect(scene, &DzScene::primarySelectionChanged, this, &HostParamsDock::refresh);
    connect(scene, &DzScene::sceneLoaded, this, &HostParamsDock::refresh);
    // Queued, so refresh runs from the event loop after the removal's emitter has returned, not
    // during it.
    connect(scene, &DzScene::nodeRemoved, this, &HostParamsDock::refresh, Qt::QueuedConnection);
    // Fills the tree at once, with "(no node selected)" when nothing is selected.
    refresh();
}

QList<DzProperty*> HostParamsDock::currentProperties() const {
    QList<DzProperty*> out;
    // Empty when no node is selected or the node has no group tree.
    if (DzPropertyGroupTree* tree = m_node ? m_node->getPropertyGroups() : nullptr)
        collect(tree->getRoot(), out);
    return out;
}

void HostParamsDock::refresh() {
    // With no scene the primary node is taken as null.
    DzNode* node = dzScene ? dzScene->getPrimarySelection() : nullptr;
    bool const nodeChanged = node != m_node;
    if (nodeChanged) {
        // Drops every connection from the old node's object to this dock, which includes the
        // geometry link made below.
        if (m_node && m_node->getObject())
            disconnect(m_node->getObject(), nullptr, this, nullptr);
        m_node = node;
        // A morph made or removed changes the object's geometry: the list is compared then.
        if (node && node->getObject())
            connect(node->getObject(), &DzObject::cachedGeomInvalidated, this, &HostParamsDock::refresh,
                    Qt::QueuedConnection);
    }
    QList<DzProperty*> const properties = currentProperties();
    QList<DzProperty*> shown;
    // m_shown holds guarded pointers, so a property deleted since the last build reads as null
    // here, and the lists differ.
    for (QPointer<DzProperty> const& p : m_shown) shown << p.data();
    // An empty tree occurs only before the first build, because every build adds at least one
    // line.
    if (nodeChanged || properties != shown || m_tree->topLevelItemCount() == 0)
        rebuild(properties);
}

void HostParamsDock::rebuild(QList<DzProperty*> const& properties) {
    // Clearing the tree also destroys the item widgets, and with them the slider and heart
    // connections.
    m_tree->clear();
    m_shown.clear();
    // Recorded before the group check, so with no groups m_shown stays empty and fitColumns treats
    // the tree as a placeholder.
    for (DzProperty* p : properties) m_shown << p;
    DzPropertyGroupTree* groups = m_node ? m_node->getPropertyGroups() : nullptr;
    if (!groups) {
        m_tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("(no node selected)")}));
        m_tree->resizeColumnToContents(0);
        return;
    }
    // Kept in a std::function so that the lambda can call itself for each child group. Child
    // groups come before a group's own properties.
    std::function<void(DzPropertyGroup const*, QTreeWidgetItem*)> add = [&](DzPropertyGroup const* group,
                                                                            QTreeWidgetItem* parent) {
        for (int i = 0; i < group->getNumChildren(); ++i) {
            DzPropertyGroup const* child = group->getChild(i);
            // A null parent means the item goes at the top level of the tree.
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            item->setText(0, child->getName());
            add(child, item);
        }
        for (int i = 0; i < group->getNumProperties(); ++i) {
            DzProperty* p = group->getProperty(i);
            if (!p)
                continue;
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
            item->setText(0, p->getLabel());
            // The label alone when the name equals it, otherwise the label on one line and the
            // name on the next, so that an elided label can still be read whole.
            item->setToolTip(0, p->getName() == p->getLabel()
                                    ? p->getLabel()
                                    : p->getLabel() + QLatin1Char('\n') + p->getName());
            // Only float properties get a slider; for any other type the value column stays empty.
            if (auto* f = qobject_cast<DzFloatProperty*>(p))
                m_tree->setItemWidget(item, 1, makeSlider(f, m_tree, this));
            m_tree->setItemWidget(item, 2, makeFavorite(p, m_tree, this));
        }
    };
    add(groups->getRoot(), nullptr);
    // A node whose groups hold no properties gets a placeholder line in place of an empty tree.
    if (m_tree->topLevelItemCount() == 0)
        m_tree->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("(no properties)")}));
    m_tree->expandAll();
    fitColumns();
}

bool HostParamsDock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event is passed on, so the viewport still handles its own resize.
    return QDockWidget::eventFilter(watched, event);
}

void HostParamsDock::fitColumns() {
    QHeaderView* header = m_tree->header();
    // Called through QAbstractItemView, where sizeHintForColumn is public. The wider of the names
    // and the header title wins.
    int const names =
        std::max(static_cast<QAbstractItemView*>(m_tree)->sizeHintForColumn(0), header->sectionSizeHint(0));
    // A line that says why there are no properties has no controls to make room for.
    int const room =
        m_shown.isEmpty() ? names : m_tree->viewport()->width() - header->sectionSize(2) - kSliderColumnMin;
    // Example: with a 400 px viewport, a 30 px heart column and 250 px of names, room is 400 - 30
    // - 140 = 230, so the column gets 230. In a 200 px viewport room is 30, and the floor of 60
    // applies.
    header->resizeSection(0, std::max(std::min(names, room), kNameColumnMin));
}
