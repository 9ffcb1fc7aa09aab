// The tool's options pane: what it shows (the information label, the buttons, the lock box), both directions
// of every kind of control (the pane to the settings and back, without echo), the slider scales, and the
// pane as the tool makes it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <memory>

#include "dzapp.h"
#include "dzappsettings.h"
#include "dzfixtures.h"
#include "dzfloatslider.h"
#include "dzintproperty.h"
#include "dzintslider.h"
#include "dzmodalresponder.h"
#include "dzmorph.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzscene.h"
#include "dztempsettings.h"
#include "dzwait.h"
#include "hv_helpers_qt.h"
#include "pf_dlg_settings-adv.h"
#include "pf_dlg_settings-tool.h"
#include "pf_modifier.h"
#include "pf_settings.h"
#include "pf_test_support.h"
#include "pf_tool.h"

namespace {

// Google Test cases for PfToolOptionsWidget, the tool's options pane, run against a live scene and
// the process-wide PfSettings. A fixture clears the scene around each test, makes the pane on
// demand from PfSettings::Get(), and reads back the information label and the enabled state of the
// Reset, Save and Load buttons. Each test changes a control and checks the stored setting, or
// calls a setter and checks the control. Temporary settings and a settings guard start every test
// from default values. Helper nodes are 2 x 2 grids that may carry the plug-in's modifier or plain
// morphs. kPleaseSelect is the label's text when no selection text is given.
QString const kPleaseSelect =
    "Please select an object in the scene with geometry to be able to modify its mesh.";

// A node of a 2 x 2 grid in the scene; with `deltas` > 0 its object carries the plug-in's modifier holding
// that many, with `morphs` that many plain morphs.
DzNode* addNode(QString const& name, int deltas, int morphs) {
    // The grid is made first; the modifier and morphs are attached to its object before the node
    // is added to the scene.
    DzNode* node = dztest::makeNode(name, dztest::makeGrid(2, 2));
    if (deltas > 0) {
        auto* modifier = new PfModifier;
        HvVertexOffsets offsets;
        // Vertices 0 to deltas - 1 each get the same upward offset, so the modifier holds exactly
        // `deltas` entries, which the pane reports as its delta count.
        for (int i = 0; i < deltas; ++i) offsets[i] = HvVec3(0.0f, 0.0f, 1.0f);
        modifier->setDeltas(offsets);
        node->getObject()->addModifier(modifier);
    }
    for (int i = 0; i < morphs; ++i) {
        auto* morph = new DzMorph;
        // Names run Morph0, Morph1, …; a later test looks up "Morph0" by that name.
        morph->setName(QStringLiteral("Morph%1").arg(i));
        node->getObject()->addModifier(morph);
    }
    dzScene->addNode(node);
    return node;
}

// All nodes are deselected first, so the given node ends as the only selection; with nullptr
// nothing stays selected.
void select(DzNode* node) {
    dzScene->selectAllNodes(false);
    dzScene->setPrimarySelection(node);
}

class PfToolOptionsTest : public ::testing::Test {
protected:
    // Each test starts from an empty scene, so nodes made by addNode in one test never reach the
    // next.
    void SetUp() override { dzScene->clear(); }
    void TearDown() override {
        pane.reset();
        dzScene->clear();
    }
    PfToolOptionsWidget& makePane() {
        // The pane is bound to the process-wide settings object, so its slots write into
        // PfSettings::Get(), which the tests then inspect; calling it again replaces the previous
        // pane.
        pane = std::make_unique<PfToolOptionsWidget>(nullptr, *PfSettings::Get());
        return *pane;
    }
    QString label() const { return pane->pLabelInfo->text(); }
    // Reset, Save, Load.
    QString buttons() const {
        // Each button maps to '1' when enabled and '0' when disabled, so "110" reads as Reset and
        // Save on, Load off.
        auto on = [](QPushButton* b) { return b->isEnabled() ? QChar('1') : QChar('0'); };
        return QString() + on(pane->pButtonReset) + on(pane->pButtonSaveAsMorph) + on(pane->pButtonLoadMorph);
    }

    dztest::TempSettings temp;
    // The tests expect the process's settings to begin at their defaults each time: Face
    // selection, gizmo flags 7, size 5, node axes, radius 50, smooth curve, gain 1.0.
    pftest::PfSettingsGuard optionsGuard{pftest::PfSettingsGuard::FromDefaults};
    std::unique_ptr<PfToolOptionsWidget> pane;
};

}  // namespace

// ---- information label and buttons ----

TEST_F(PfToolOptionsTest, InformationLabelTexts) {
    // One row per combination of selection text and delta count; count 1 reads "One delta", and
    // 1234 is shown with a thousands separator.
    struct Row {
        char const* selectionText;
        int count;  // -2: no count given
        QString label;
        QString buttons;  // Reset, Save, Load (no node: Load off)
    };
    Row const rows[] = {
        {"", -2, "<p>" + kPleaseSelect + "</p>", "000"},
        {"", 0, "<p>" + kPleaseSelect + "<br>0 deltas in modifier</p>", "000"},
        {"", 1, "<p>" + kPleaseSelect + "<br>One delta in modifier</p>", "110"},
        {"", 1234, "<p>" + kPleaseSelect + "<br>1,234 deltas in modifier</p>", "110"},
        {"3 faces with 12 vertices selected", -2, "<p>3 faces with 12 vertices selected</p>", "000"},
        {"3 faces with 12 vertices selected", 0,
         "<p>3 faces with 12 vertices selected<br>0 deltas in modifier</p>", "000"},
        {"One face with 4 vertices selected", 1,
         "<p>One face with 4 vertices selected<br>One delta in modifier</p>", "110"},
        {"3 faces with 12 vertices selected", 1234,
         "<p>3 faces with 12 vertices selected<br>1,234 deltas in modifier</p>", "110"},
    };
    // Every row gets a fresh pane, so no state from the previous row leaks in; the first check
    // confirms a new pane shows only the please-select text.
    for (Row const& row : rows) {
        SCOPED_TRACE(QString("%1 / %2").arg(row.selectionText).arg(row.count).toStdString());
        makePane();
        EXPECT_EQ(label(), "<p>" + kPleaseSelect + "</p>");
        pane->updateSelectionInfo(row.selectionText);
        if (row.count != -2)
            pane->updateModifierStats2(row.count);
        EXPECT_EQ(label(), row.label);
        // With no count given the pane still reports -2, the same value it takes after a
        // deselection.
        EXPECT_EQ(pane->getDeltaCount(), row.count);
        // Buttons are checked only when a count was given; Reset and Save turn on from one delta
        // upward, and Load stays off because no node is selected.
        if (row.count != -2) {
            EXPECT_EQ(buttons(), row.buttons);
        }
    }
}

TEST_F(PfToolOptionsTest, DeselectingAndReselectingTheNode) {
    // Three deltas enable Reset and Save once read; the single morph enables Load on its own.
    DzNode* node = addNode("Grid", 3, 1);
    select(node);
    makePane();
    // Load is enabled from the node's morphs right away, while Reset and Save wait for the delta
    // count.
    EXPECT_EQ(buttons(), "001") << "a node with a morph, before its statistics are read";
    pane->updateModifierStats(true);
    EXPECT_EQ(pane->getDeltaCount(), 3);
    EXPECT_EQ(label(), "<p>" + kPleaseSelect + "<br>3 deltas in modifier</p>");
    EXPECT_EQ(buttons(), "111");

    select(nullptr);
    // Deselecting and updating the selection text drops the count back to -2 and turns all three
    // buttons off.
    pane->updateSelectionInfo("");
    EXPECT_EQ(pane->getDeltaCount(), -2);
    EXPECT_EQ(label(), "<p>" + kPleaseSelect + "</p>");
    EXPECT_EQ(buttons(), "000");
    pane->updateModifierStats(true);  // no node: nothing to read
    EXPECT_EQ(pane->getDeltaCount(), -2);

    select(node);
    // Reselecting brings back only Load; the old count of 3 is not restored until
    // updateModifierStats reads it again.
    pane->updateSelectionInfo("One face with 4 vertices selected");
    EXPECT_EQ(pane->getDeltaCount(), -2) << "until the statistics are read again";
    EXPECT_EQ(buttons(), "001");
    pane->updateModifierStats(true);
    EXPECT_EQ(label(), "<p>One face with 4 vertices selected<br>3 deltas in modifier</p>");
    EXPECT_EQ(buttons(), "111");
}

TEST_F(PfToolOptionsTest, ANodeWithoutThePluginsModifierKeepsThePreviousStatistics) {
    DzNode* edited = addNode("Edited", 2, 0);
    DzNode* plain = addNode("Plain", 0, 2);
    DzNode* bare = addNode("Bare", 0, 0);
    // A modifier of the plug-in's name that is not the plug-in's is not read either.
    DzNode* foreign = addNode("Foreign", 0, 0);
    auto* impostor = new DzMorph;
    impostor->setName("HV_PullformModifier");
    foreign->getObject()->addModifier(impostor);

    select(edited);
    makePane();
    pane->updateModifierStats(true);
    EXPECT_EQ(pane->getDeltaCount(), 2);
    // Each node lacks a genuine plug-in modifier, so every read keeps the count of 2 taken from
    // the edited node, and the label keeps showing it.
    for (DzNode* node : {plain, bare, foreign}) {
        SCOPED_TRACE(node->getName().toStdString());
        select(node);
        pane->updateSelectionInfo("");
        pane->updateModifierStats(true);
        EXPECT_EQ(pane->getDeltaCount(), 2);
        EXPECT_EQ(label(), "<p>" + kPleaseSelect + "<br>2 deltas in modifier</p>");
        // Reset and Save follow the kept count, Load the new node's morphs.
        EXPECT_EQ(buttons(), node == bare ? "110" : "111");
    }
}

// A morph list that cannot be built (a morph with two properties) must not throw out of the pane into Qt's
// event loop; Load stays usable so that its own message tells what is wrong.
TEST_F(PfToolOptionsTest, AMorphListThatThrowsEnablesLoad) {
    DzNode* broken = addNode("Broken", 0, 1);
    // The extra integer property gives the morph a second property, which makes building the morph
    // list throw.
    qobject_cast<DzMorph*>(broken->getObject()->findModifier("Morph0"))
        ->addProperty(new DzIntProperty("Extra"));
    DzNode* plain = addNode("Plain", 0, 0);
    select(plain);
    makePane();
    // The plain node has no morphs, so Load starts disabled; the check below then shows that the
    // broken node turns it on.
    EXPECT_FALSE(pane->pButtonLoadMorph->isEnabled());
    select(broken);
    EXPECT_NO_THROW(pane->updateSelectionInfo(""));
    EXPECT_TRUE(pane->pButtonLoadMorph->isEnabled());
    // Made with the node already selected, the constructor does the same.
    EXPECT_NO_THROW(makePane());
    EXPECT_TRUE(pane->pButtonLoadMorph->isEnabled());
}

// ---- the lock box ----

TEST_F(PfToolOptionsTest, LockBoxUpdatesCoalesceAndWithoutAToolEndDisabledAndUnchecked) {
    // Waiting for the pending flag to clear makes sure the constructor's scheduled update has
    // fired before counting starts.
    makePane();  // schedules one update
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !pane->isLockInPlaceUpdatePending(); }, dztest::kEventDeadlineMs));
    int const before = pane->getLockInPlaceUpdateCount();
    EXPECT_EQ(before, 1);
    {
        // The blocker keeps the box's own signals from running slots while it is forced on, so the
        // later update's effect shows as a change.
        QSignalBlocker block(pane->pCheckBoxLockGizmoInPlace);
        pane->pCheckBoxLockGizmoInPlace->setEnabled(true);
        pane->pCheckBoxLockGizmoInPlace->setChecked(true);
    }
    // Three calls in a row coalesce into one pending update, which is why the count later rises by
    // only one for them.
    pane->updateLockInPlaceGizmoCheckBox();
    pane->updateLockInPlaceGizmoCheckBox();
    pane->updateLockInPlaceGizmoCheckBox();
    EXPECT_TRUE(pane->isLockInPlaceUpdatePending());
    // The update is deferred, so right after the calls the forced state is still in the box.
    EXPECT_TRUE(pane->pCheckBoxLockGizmoInPlace->isChecked()) << "not before the delay";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !pane->isLockInPlaceUpdatePending(); }, dztest::kEventDeadlineMs));
    // One more update marks the end: every timer started before it has fired by the time it has.
    pane->updateLockInPlaceGizmoCheckBox();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !pane->isLockInPlaceUpdatePending(); }, dztest::kEventDeadlineMs));
    // Before + 2 counts the coalesced triple as one update and the marker call as another; with no
    // tool active the box ends off and unchecked.
    EXPECT_EQ(pane->getLockInPlaceUpdateCount(), before + 2);
    EXPECT_FALSE(pane->pCheckBoxLockGizmoInPlace->isEnabled());
    EXPECT_FALSE(pane->pCheckBoxLockGizmoInPlace->isChecked());
}

// ---- controls to the settings and back ----

TEST_F(PfToolOptionsTest, ConstructionShowsTheGivenSettingsAndCallsNoSetter) {
    // Every value differs from the defaults, so a control that showed the defaults instead would
    // fail its check.
    PfSettings shown;
    shown.m_eSelectionType = PfSelectionType::Edge;
    shown.m_drawGizmoFlags =
        PfDrawGizmoSetting::Rotation | PfDrawGizmoSetting::Influence | PfDrawGizmoSetting::InfluenceAsOutline;
    shown.m_ullGizmoSize = 3;
    shown.m_eGizmoOrientation = PfGizmoOrientation::Camera45;
    shown.m_falloffRadius = 123;
    shown.m_eFalloffMode = PfFalloffMode::Sharp;
    shown.m_fGain = 0.25f;
    shown.m_kmMoveGizmoOnly.set(HvKeyboardModifier::Shift);
    // The pane is built from a local settings object rather than the process-wide one.
    PfToolOptionsWidget p(nullptr, shown);

    EXPECT_TRUE(p.pRadioSelectionEdge->isChecked());
    EXPECT_FALSE(p.pCheckBoxDrawGizmoTranslation->isChecked());
    EXPECT_TRUE(p.pCheckBoxDrawGizmoRotation->isChecked());
    // Influence with the outline flag shows as the partially checked state; translation is absent
    // from the flags, so its box is unchecked.
    EXPECT_EQ(p.pCheckBoxTriShowGizmoSphere->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(p.getGizmoSizeSlider()->getValue(), 3);
    EXPECT_TRUE(p.pRadioGizmoCamera45->isChecked());
    // The radius is stored in tenths of the slider's unit, so 123 is shown as 12.3.
    EXPECT_EQ(p.getFalloffRadiusSlider()->getValue(), 12.3f);
    EXPECT_TRUE(p.pRadioFalloffSharp->isChecked());
    EXPECT_EQ(p.getGainSlider()->getValue(), 0.25f);
    EXPECT_EQ(p.pLabelInfoHoldDownModifier->text(),
              "To move the gizmo without changing geometry, hold down the \u201CShift\u201D key while "
              "dragging it.");

    // The process's settings were not touched: no callback, slot or setter ran.
    PfSettings const* s = PfSettings::Get();
    // Each value here is still the default, proving that showing the local settings wrote nothing
    // into the process's settings object.
    EXPECT_EQ(s->m_eSelectionType, PfSelectionType::Face);
    EXPECT_EQ(s->m_drawGizmoFlags, 7u);
    EXPECT_EQ(s->m_ullGizmoSize, 5u);
    EXPECT_EQ(s->m_eGizmoOrientation, PfGizmoOrientation::NodeAxes);
    EXPECT_EQ(s->m_falloffRadius, 50u);
    EXPECT_EQ(s->m_eFalloffMode, PfFalloffMode::SmoothCurve);
    EXPECT_EQ(s->m_fGain, 1.0f);
    // The settings file gains no gizmo_size or influence_as_outline key, so construction also
    // stored nothing on disk.
    QSettings raw(DzAppSettings::getSettingsFilePath(), QSettings::IniFormat);
    EXPECT_TRUE(raw.allKeys().filter("gizmo_size").isEmpty());
    EXPECT_TRUE(raw.allKeys().filter("influence_as_outline").isEmpty());
}

TEST_F(PfToolOptionsTest, ClickingAnotherSelectionTypeStoresTheNewOne) {
    makePane();
    pane->pRadioSelectionEdge->click();
    EXPECT_TRUE(pane->pRadioSelectionEdge->isChecked());
    EXPECT_FALSE(pane->pRadioSelectionFacet->isChecked());
    EXPECT_EQ(PfSettings::Get()->m_eSelectionType, PfSelectionType::Edge);
    // From elsewhere: the radio follows, and its echo stores the same value again.
    pane->setSelectionTypeRadioChecked(PfSelectionType::Vertex);
    EXPECT_TRUE(pane->pRadioSelectionVertex->isChecked());
    EXPECT_EQ(PfSettings::Get()->m_eSelectionType, PfSelectionType::Vertex);
}

TEST_F(PfToolOptionsTest, SetterOfAKeyWithoutButtonChangesNothing) {
    makePane();
    // Values 7, 6 and 3 match no radio button, so the default radios stay checked.
    pane->setFalloffModeRadioChecked(PfFalloffMode(7));
    pane->setGizmoOrientationRadioChecked(PfGizmoOrientation(6));
    pane->setSelectionTypeRadioChecked(PfSelectionType(3));
    EXPECT_TRUE(pane->pRadioFalloffSmoothCurve->isChecked());
    EXPECT_TRUE(pane->pRadioGizmoNodeAxes->isChecked());
    EXPECT_TRUE(pane->pRadioSelectionFacet->isChecked());
}

TEST_F(PfToolOptionsTest, GizmoBoxesBothWays) {
    makePane();
    PfSettings* s = PfSettings::Get();
    // Each click unchecks a box that starts checked under the default flags, clearing its bit in
    // the settings.
    pane->pCheckBoxDrawGizmoTranslation->click();
    EXPECT_FALSE(s->drawsGizmo(PfDrawGizmoSetting::Translation));
    pane->pCheckBoxDrawGizmoRotation->click();
    EXPECT_FALSE(s->drawsGizmo(PfDrawGizmoSetting::Rotation));
    // A setter called with pane update reaches the box only while the active tool has this pane; here the
    // box is set as the setter does it.
    pane->setDrawGizmoTranslationCheckBox(true);
    pane->setDrawGizmoRotationCheckBox(true);
    EXPECT_TRUE(pane->pCheckBoxDrawGizmoTranslation->isChecked());
    // Both bits are back, so the flags return to the default 7.
    EXPECT_EQ(s->m_drawGizmoFlags, 7u);
}

TEST_F(PfToolOptionsTest, SphereBoxThreeStatesAndTheOutlineFlag) {
    struct Row {
        uint32_t before;
        Qt::CheckState state;
        uint32_t after;
        char const* why;
    };
    // Unchecked clears only the sphere bit, PartiallyChecked sets sphere and outline, and Checked
    // sets the sphere while clearing outline; for example 15 loses only the sphere bit to give 11.
    Row const rows[] = {
        {15, Qt::Unchecked, 11, "hides the sphere, the outline flag stays"},
        {3, Qt::PartiallyChecked, 15, "sphere on, then outline on"},
        {11, Qt::Checked, 7, "sphere on, then outline off"},
        {7, Qt::PartiallyChecked, 15, "outline on"},
    };
    makePane();
    for (Row const& row : rows) {
        SCOPED_TRACE(row.why);
        PfSettings::Get()->m_drawGizmoFlags = PfDrawGizmoFlags(QFlag(int(row.before)));
        // The stored outline flag is made to agree with the starting flags, so the check below
        // sees only the change made by the box.
        DzAppSettings("Halvorin's Pullform Plugin")
            .setBoolValue("influence_as_outline",
                          (row.before & uint32_t(PfDrawGizmoSetting::InfluenceAsOutline)) != 0);
        // The box starts from the other state, so that it changes.
        {
            QSignalBlocker block(pane->pCheckBoxTriShowGizmoSphere);
            pane->pCheckBoxTriShowGizmoSphere->setCheckState(row.state == Qt::Checked ? Qt::Unchecked
                                                                                      : Qt::Checked);
        }
        // Setting the state without a blocker runs the box's slot, which rewrites the flags.
        pane->pCheckBoxTriShowGizmoSphere->setCheckState(row.state);
        EXPECT_EQ(PfSettings::Get()->m_drawGizmoFlags, row.after);
        // A freshly made settings object must show the outline bit of the new flags, so the box's
        // change has been written to storage.
        EXPECT_EQ(PfSettings().drawsGizmo(PfDrawGizmoSetting::InfluenceAsOutline),
                  (row.after & uint32_t(PfDrawGizmoSetting::InfluenceAsOutline)) != 0)
            << "the outline flag is stored";
    }
    // And back: the settings' setters show their state in the box.
    pane->setDrawSphereCheckBox(false, false);
    EXPECT_EQ(pane->pCheckBoxTriShowGizmoSphere->checkState(), Qt::Unchecked);
    pane->setDrawSphereCheckBox(true, true);
    EXPECT_EQ(pane->pCheckBoxTriShowGizmoSphere->checkState(), Qt::PartiallyChecked);
    pane->setDrawSphereCheckBox(true, false);
    EXPECT_EQ(pane->pCheckBoxTriShowGizmoSphere->checkState(), Qt::Checked);
}

TEST_F(PfToolOptionsTest, GizmoSizeNeverBelowOne) {
    makePane();
    DzIntSlider* slider = pane->getGizmoSizeSlider();
    EXPECT_EQ(slider->getMin(), 1);
    EXPECT_EQ(slider->getMax(), 10);
    // The slot ignores 0 and negative sizes, so the stored size stays at the default 5.
    pane->slotGizmoSizeSliderValueChanged(0);
    pane->slotGizmoSizeSliderValueChanged(-3);
    EXPECT_EQ(PfSettings::Get()->m_ullGizmoSize, 5u);
    // The slider clamps 0 up to its minimum of 1 and then stores 1, so the setting never reaches
    // zero.
    slider->setValue(0);  // clamped by the slider
    EXPECT_EQ(slider->getValue(), 1);
    EXPECT_EQ(PfSettings::Get()->m_ullGizmoSize, 1u);
    pane->setGizmoSizeSlider(8);
    EXPECT_EQ(PfSettings::Get()->m_ullGizmoSize, 8u);
    // The setter also writes gizmo_size under the plug-in's application settings group, where -1
    // would mean it is missing.
    EXPECT_EQ(DzAppSettings("Halvorin's Pullform Plugin").getIntValue("gizmo_size", -1), 8);
}

// Of the three value fields only the radius takes typing; the size's and the gain's only show their value and
// look it (no frame, no focus), so that typing into them is not lost without a sign.
TEST_F(PfToolOptionsTest, OnlyTheRadiusFieldTakesTyping) {
    makePane();
    struct Case {
        DzSlider* slider;
        char const* name;
        bool editable;
    };
    for (Case const& c :
         {Case{pane->getGizmoSizeSlider(), "size", false}, Case{pane->getGainSlider(), "gain", false},
          Case{pane->getFalloffRadiusSlider(), "radius", true}}) {
        SCOPED_TRACE(c.name);
        // Each slider holds its value in a child line edit; the editable one has a frame, takes
        // focus and a base colour unlike the window's.
        QLineEdit* field = c.slider->findChild<QLineEdit*>();
        ASSERT_TRUE(field);
        EXPECT_EQ(!field->isReadOnly(), c.editable);
        EXPECT_EQ(field->hasFrame(), c.editable);
        EXPECT_EQ(field->focusPolicy() != Qt::NoFocus, c.editable);
        EXPECT_EQ(field->palette().color(QPalette::Base) == field->palette().color(QPalette::Window),
                  !c.editable);
    }

    QLineEdit* size = pane->getGizmoSizeSlider()->findChild<QLineEdit*>();
    size->selectAll();
    // Typing 8 and pressing Return into the read-only size field changes neither the slider, the
    // setting nor the shown text.
    QTest::keyClicks(size, "8");
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_EQ(pane->getGizmoSizeSlider()->getValue(), 5);
    EXPECT_EQ(PfSettings::Get()->m_ullGizmoSize, 5u);
    EXPECT_EQ(size->text(), "5");
}

TEST_F(PfToolOptionsTest, GainSliderShowsPercent) {
    makePane();
    DzFloatSlider* slider = pane->getGainSlider();
    EXPECT_TRUE(slider->getDisplayAsPercent());
    // The default gain of 1.0 is shown as 100.0%, and 0.25 as 25.0%.
    EXPECT_EQ(slider->findChild<QLineEdit*>()->text(), "100.0%");
    pane->setGizmoGainSlider(0.25f);
    EXPECT_EQ(slider->findChild<QLineEdit*>()->text(), "25.0%");
    EXPECT_EQ(PfSettings::Get()->m_fGain, 0.25f);
    // Gain is held in the range up to 1.0, so 2.0 is stored as 1.0.
    slider->setValue(2.0f);  // held in range
    EXPECT_EQ(PfSettings::Get()->m_fGain, 1.0f);
}

TEST_F(PfToolOptionsTest, FalloffRadiusScale) {
    makePane();
    DzFloatSlider* slider = pane->getFalloffRadiusSlider();
    PfSettings* s = PfSettings::Get();
    EXPECT_EQ(slider->getSensitivity(), 0.5f);
    EXPECT_TRUE(slider->getTextEditable());
    // The slider shows the radius in tenths: 12.34 is stored as 123, 55 is shown as 5.5, and 5000
    // is held at the maximum 1000, stored as 10000.
    slider->setValue(12.34f);
    EXPECT_EQ(s->m_falloffRadius, 123u);
    pane->setFalloffRadiusSlider(55);
    EXPECT_EQ(slider->getValue(), 5.5f);
    slider->setValue(5000.0f);
    EXPECT_EQ(slider->getValue(), 1000.0f);
    EXPECT_EQ(s->m_falloffRadius, 10000u);
    // Typed into the slider's value text.
    QLineEdit* text = slider->findChild<QLineEdit*>();
    text->setText("7.25");
    // Emitting editingFinished by hand stands in for the user finishing the edit; the typed 7.25
    // is stored as 72.
    emit text->editingFinished();
    EXPECT_EQ(s->m_falloffRadius, 72u);

    // A radius set elsewhere is shown and echoed back by the slider's own signal unchanged.
    for (size_t radius = 0; radius <= 10000; ++radius) {
        s->m_falloffRadius = radius;
        pane->setFalloffRadiusSlider(radius);
        ASSERT_EQ(slider->getValue(), float(radius) / 10.0f) << radius;
        ASSERT_EQ(s->m_falloffRadius, radius) << "the echo changed the radius";
    }
}

// ---- texts ----

TEST_F(PfToolOptionsTest, ToolTipsToTheLetter) {
    makePane();
    QString const onlyDisplay =
        "<p>This only affects how the gizmo is displayed; it does not affect any geometry in the scene.</p>";
    // The rotation box's tooltip is its own paragraph, then a newline with four spaces, then the
    // shared display-only paragraph.
    EXPECT_EQ(pane->pCheckBoxDrawGizmoRotation->toolTip(),
              "<p>Uncheck this box to temporarily hide the rotation controls of the gizmo.</p>\n    " +
                  onlyDisplay);
    EXPECT_EQ(pane->pButtonHelp->toolTip(), "Press this button to open Pullform's PDF documentation.");
    EXPECT_TRUE(pane->pCheckBoxLockGizmoInPlace->toolTip().contains(
        "after you move the gizmo with the \u201CCtrl\u201D key pressed, it will remain locked"));
    EXPECT_TRUE(pane->pCheckBoxLockGizmoInPlace->toolTip().startsWith(
        "<p>If this box is unchecked, the gizmo will always be repositioned automatically"));
    EXPECT_TRUE(pane->pRadioGizmoCamera45->toolTip().contains(
        "With \u201CZ to camera\u201D or \u201C45\u00B0 to camera\u201D, the gizmo axes"));
    // The clamped and world-axes radios share one tooltip text.
    EXPECT_EQ(pane->pRadioGizmoClamped->toolTip(), pane->pRadioGizmoWorldAxes->toolTip());
    EXPECT_TRUE(pane->pButtonLoadMorph->toolTip().contains("one moprh in the figure properties"));
    EXPECT_TRUE(
        pane->pButtonReset->toolTip().endsWith("This action is also available as \u201CReset all "
                                               "deltas\u201D from the Pullform's context menu.</p>"));
    EXPECT_TRUE(pane->getFalloffRadiusSlider()->toolTip().startsWith(
        "\n<p>Use this slider to determine the radius of the sphere within which vertices will be affected\n"
        "when you drag the gizmo.</p>\n<p>Two factors influence how much geometry is affected:\n<ol>"));
    EXPECT_TRUE(pane->pRadioFalloffRandom->toolTip().endsWith(
        "give you an indication of the effect of each type.</li>\n</ol>\n"));
    // The information label, the sharp picture and the gain slider's label must have no tooltip.
    for (QWidget* none :
         {static_cast<QWidget*>(pane->pLabelInfo), static_cast<QWidget*>(pane->pLabelImageSharp),
          static_cast<QWidget*>(pane->pLabelGainSlider)})
        EXPECT_TRUE(none->toolTip().isEmpty()) << none->objectName().toStdString();
}

TEST_F(PfToolOptionsTest, PicturesCogAndSlidersInTheirRows) {
    makePane();
    for (QLabel* picture : {pane->pLabelImageSmoothCurve, pane->pLabelImageSphere,
                            pane->pLabelImageInverseSquare, pane->pLabelImageSharp, pane->pLabelImageLinear,
                            pane->pLabelImageConstant, pane->pLabelImageRandom}) {
        // Each falloff picture must hold a pixmap, scaled to 14 pixels high.
        QPixmap const shown = picture->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(shown.isNull()) << picture->objectName().toStdString();
        EXPECT_EQ(shown.height(), 14);
    }
    // The advanced-settings button shows only an icon and no text.
    EXPECT_TRUE(pane->pButtonAdvancedSettings->text().isEmpty());
    EXPECT_FALSE(pane->pButtonAdvancedSettings->icon().isNull());
    EXPECT_EQ(pane->pLabelHeading->text(), HvHelpersQt::MakeWindowTitleQ(nullptr));
    // Each slider beside its label.
    EXPECT_EQ(pane->pHorizontalLayoutGizmoSizeSlider->itemAt(1)->widget(), pane->getGizmoSizeSlider());
    EXPECT_EQ(pane->pHorizontalLayoutGainSlider->itemAt(1)->widget(), pane->getGainSlider());
    EXPECT_EQ(pane->pHorizontalLayoutFalloffRadiusSlider->itemAt(1)->widget(),
              pane->getFalloffRadiusSlider());
    EXPECT_EQ(pane->pLabelFalloffRadiusSlider->buddy(), pane->getFalloffRadiusSlider());
}

// ---- the dialog and the help from the pane ----

TEST_F(PfToolOptionsTest, AdvancedSettingsFromThePaneCancelKeepsTheClick) {
    makePane();
    dztest::ModalResponder responder;
    // The inspector clicks the Shift radio inside the dialog before the responder presses Cancel.
    responder.setInspector([](QWidget* box) {
        if (auto* dialog = qobject_cast<PfAdvancedSettingsDialog*>(box))
            dialog->pRadioAddToSelectionWithShift->click();
    });
    responder.pressButton("Cancel");
    pane->pButtonAdvancedSettings->click();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].className, "PfAdvancedSettingsDialog");
    EXPECT_TRUE(responder.allAnswered());
    // The click is applied at once, and Cancel does not undo it, so Shift stays stored as the
    // add-to-selection key.
    EXPECT_EQ(PfSettings::Get()->m_kmAddToSelection.getValue(), HvKeyboardModifier::Shift);
    // Ctrl is stored again as the add-to-selection key once the check is done.
    PfSettings::Get()->m_kmAddToSelection.set(HvKeyboardModifier::Ctrl);
}

TEST_F(PfToolOptionsTest, HelpWithoutItsActionShowsTheError) {
    makePane();
    dztest::ModalResponder responder;
    // The one message box is answered with OK; its text must start with "Error: " since the help
    // action is not available here.
    responder.pressButton("OK");
    pane->pButtonHelp->click();
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_TRUE(responder.boxes()[0].text.startsWith("Error: ")) << responder.boxes()[0].text.toStdString();
}

// ---- the pane as the tool makes it ----

TEST_F(PfToolOptionsTest, TheToolMakesThisPaneOnceUnderTheGivenParent) {
    PfTool tool;
    QWidget parent;
    // The tool hands back its pane as a plain widget, which must cast to the options pane and sit
    // under the given parent.
    auto* made = qobject_cast<PfToolOptionsWidget*>(tool.getPane(&parent));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->parentWidget(), &parent);
    // A second request with the same parent returns the same pane instead of making another.
    EXPECT_EQ(tool.getPane(&parent), made);
}
