// The host's widgets: sliders, the options button and the styled button.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "dzfloatslider.h"
#include "dzintslider.h"
#include "dzoptionsbtn.h"
#include "dzslider.h"
#include "dzstyledbutton.h"

namespace {
// The bar always runs from 0 to 1000 whatever the value range is; a 0 to 10 integer slider holding
// 3 puts the bar at 300.
constexpr int kBarSteps = 1000;
}

// ---- DzSlider ----

DzSlider::DzSlider(QWidget* parent, QString const& name)
    : QWidget(parent),
      m_label(new QLabel(this)),
      m_bar(new QSlider(Qt::Horizontal, this)),
      m_text(new QLineEdit(this)) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_text);
    // The label stays hidden until setShowLabel(true).
    m_label->setVisible(false);
    m_bar->setRange(0, kBarSteps);
    m_text->setMaximumWidth(80);
    // A new slider's field only shows the value until setTextEditable(true).
    setTextEditable(false);
    // Dragging goes through barMoved to the subclass's setFromFraction; finishing an edit in the
    // field goes through textEntered to setFromText.
    connect(m_bar, &QSlider::valueChanged, this, &DzSlider::barMoved);
    connect(m_text, &QLineEdit::editingFinished, this, &DzSlider::textEntered);
}

DzSlider::~DzSlider() = default;

void DzSlider::setClamped(bool clamped) {
    if (clamped == m_clamped)
        return;
    m_clamped = clamped;
    // The subclass re-applies its range to the current value when clamping is turned on.
    clampChanged();
}

void DzSlider::setTextVisible(bool visible) {
    m_textVisible = visible;
    m_text->setVisible(visible);
}

// A field that only shows the value has no frame, no focus and the window's background, so that it does not
// look like one that takes typing.
void DzSlider::setTextEditable(bool editable) {
    m_textEditable = editable;
    m_text->setReadOnly(!editable);
    m_text->setFrame(editable);
    m_text->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, editable ? QWidget::palette().color(QPalette::Base)
                                              : QWidget::palette().color(QPalette::Window));
    m_text->setPalette(palette);
}

void DzSlider::setLabel(QString const& label) {
    m_label->setText(label);
}

QString DzSlider::getLabel() const {
    return m_label->text();
}

void DzSlider::setShowLabel(bool show) {
    m_showLabel = show;
    m_label->setVisible(show);
}

void DzSlider::refresh() {
    // Blocking the bar's signals keeps setValue from calling barMoved, which would round the value
    // to the bar's steps. On a 0 to 1000 float slider, 0.3 sits at bar 0, and a round trip would
    // turn it into 0.
    QSignalBlocker block(m_bar);
    // The fraction is clamped, so an unclamped value outside the range pins the bar at an end.
    m_bar->setValue(int(std::lround(std::clamp(fraction(), 0.0, 1.0) * kBarSteps)));
    m_text->setText(valueText());
}

void DzSlider::barMoved(int position) {
    setFromFraction(double(position) / kBarSteps);
}

// The field then shows the value as held: a typed value out of range shows the bound it was clamped to.
void DzSlider::textEntered() {
    if (m_textEditable)
        setFromText(m_text->text());
    refresh();
}

// ---- DzIntSlider ----

DzIntSlider::DzIntSlider(QWidget* parent, QString const& name) : DzSlider(parent, name) {
    refresh();
}

DzIntSlider::~DzIntSlider() = default;

void DzIntSlider::setMinMax(int min, int max) {
    // Reversed bounds are swapped, so (10, 1) gives 1 to 10.
    m_min = std::min(min, max);
    m_max = std::max(min, max);
    clampChanged();
    refresh();
}

void DzIntSlider::setValue(int value) {
    if (getClamped())
        value = std::clamp(value, m_min, m_max);
    // An unchanged value neither refreshes nor emits.
    if (value == m_value)
        return;
    m_value = value;
    refresh();
    emit valueChanged(value);
}

double DzIntSlider::fraction() const {
    // Equal bounds give fraction 0 rather than a division by zero.
    return m_max == m_min ? 0.0 : double(m_value - m_min) / (m_max - m_min);
}

void DzIntSlider::setFromFraction(double f) {
    // On 1 to 10, bar 500 gives 1 + lround(4.5) = 6, because lround rounds halves away from zero.
    setValue(m_min + int(std::lround(f * (double(m_max) - m_min))));
}

QString DzIntSlider::valueText() const {
    return QString::number(m_value);
}

bool DzIntSlider::setFromText(QString const& text) {
    bool ok = false;
    // Text that is not an integer, such as "3.5" or "", is rejected, and textEntered's refresh
    // puts the held value back.
    int value = text.trimmed().toInt(&ok);
    if (ok)
        setValue(value);
    return ok;
}

void DzIntSlider::clampChanged() {
    if (getClamped())
        setValue(m_value);
}

// ---- DzFloatSlider ----

DzFloatSlider::DzFloatSlider(QWidget* parent, QString const& name) : DzSlider(parent, name) {
    refresh();
}

DzFloatSlider::~DzFloatSlider() = default;

void DzFloatSlider::setMinMax(float min, float max) {
    m_min = std::min(min, max);
    m_max = std::max(min, max);
    clampChanged();
    refresh();
}

void DzFloatSlider::setDisplayAsPercent(bool percent) {
    m_percent = percent;
    refresh();
}

void DzFloatSlider::setSensitivity(float step) {
    // A negative step counts as 0, which turns snapping off.
    m_sensitivity = std::max(0.0f, step);
}

void DzFloatSlider::setValue(float value) {
    if (getClamped())
        value = std::clamp(value, m_min, m_max);
    if (value == m_value)
        return;
    m_value = value;
    refresh();
    emit valueChanged(value);
}

double DzFloatSlider::fraction() const {
    return m_max == m_min ? 0.0 : (double(m_value) - m_min) / (double(m_max) - m_min);
}

// A drag moves in whole sensitivity steps from the minimum.
void DzFloatSlider::setFromFraction(double f) {
    // On 0 to 1 with a step of 0.25, bar 620 gives 0.62, then round(2.48) = 2, so the value is
    // 0.5.
    double value = m_min + f * (double(m_max) - m_min);
    if (m_sensitivity > 0.0f)
        value = m_min + std::round((value - m_min) / m_sensitivity) * m_sensitivity;
    setValue(float(value));
}

QString DzFloatSlider::valueText() const {
    // In percent mode 0.25 shows as "25.0%"; otherwise it shows as "0.25".
    if (m_percent)
        return QString::number(double(m_value) * 100.0, 'f', 1) + QLatin1Char('%');
    return QString::number(double(m_value), 'f', 2);
}

bool DzFloatSlider::setFromText(QString const& text) {
    QString t = text.trimmed();
    bool const percent = t.endsWith(QLatin1Char('%'));
    if (percent)
        t.chop(1);
    bool ok = false;
    double value = t.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    // A trailing "%" or percent display divides by 100, so "50%" gives 0.5 in either mode and "50"
    // gives 0.5 in a percent slider.
    if (percent || m_percent)
        value /= 100.0;
    setValue(float(value));
    return true;
}

void DzFloatSlider::clampChanged() {
    if (getClamped())
        setValue(m_value);
}

// ---- DzOptionsBtn ----

DzOptionsBtn::DzOptionsBtn(QWidget* parent, QString const& name) : QToolButton(parent) {
    setObjectName(name);
    // A click opens the button's menu at once, with no separate arrow.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

DzOptionsBtn::~DzOptionsBtn() = default;

// ---- DzStyledButton ----

DzStyledButton::DzStyledButton(QString const& caption, QWidget* parent) : QPushButton(caption, parent) {}

DzStyledButton::~DzStyledButton() = default;

void DzStyledButton::setCustomPrimitive(QStyle::PrimitiveElement element) {
    // The new element or text style shows on the next repaint, which update schedules.
    m_primitive = element;
    update();
}

void DzStyledButton::setCustomTextStyle(DzStyleInterface::TextStyle style) {
    m_textStyle = style;
    update();
}
