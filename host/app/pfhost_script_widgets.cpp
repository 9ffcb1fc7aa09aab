// Script commands that operate the windows' controls by object name, as a person would: check a radio button
// or a box, move a slider, press a button, and check what a control shows. The controls of a dialog that a
// command opens are set by the answer queued for it (pfhost_answers.cpp), through the same functions.
#include "pfhost_script_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <cmath>
#include <limits>

#include "dzfloatslider.h"
#include "dzintslider.h"
#include "pfhost_script_args.h"
#include "pfhost_tools.h"

namespace {

// Wraps pfHostQuoted, which cuts a long value in its middle and sets it in curly quotes, so every
// message in this file quotes names and values the same way.
QString quoted(QString const& s) {
    return pfHostQuoted(s);
}

// The control named `name` inside `within`, or else in the active modal dialog, else in any visible window,
// else in any window. "BOX:TEXT" names the button of that text in the button box BOX ("pButtonBox:Cancel").
QWidget* findWidget(QString const& name, QString& error, QWidget* within = nullptr) {
    // The name before the first colon is the object name; section(':', 1) keeps everything after
    // it, so "pBox:A:B" looks for the button text "A:B". With no colon the button text is empty
    // and the named control itself is the answer.
    QString const objectName = name.section(QLatin1Char(':'), 0, 0);
    QString const buttonText = name.section(QLatin1Char(':'), 1);
    // Windows are tried in this order: the modal dialog, then visible top-level windows, then
    // hidden ones. The contains tests keep a window from being tried twice, and the first window
    // that holds the name wins. For example, when both a modal dialog and the main window hold
    // "pOk", the dialog's control is returned.
    QList<QWidget*> windows;
    if (within) {
        windows << within;
    } else {
        if (QWidget* modal = QApplication::activeModalWidget())
            windows << modal;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !windows.contains(w))
                windows << w;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!windows.contains(w))
                windows << w;
    }
    // The search stops at the first window that holds a control of the name. If that control is
    // not a button box, or has no button of the text, the refusal at the end of the loop is
    // returned and later windows are never tried.
    for (QWidget* window : windows) {
        // The window itself may carry the name; otherwise findChild searches all its descendants.
        QWidget* found =
            window->objectName() == objectName ? window : window->findChild<QWidget*>(objectName);
        if (!found)
            continue;
        if (buttonText.isEmpty())
            return found;
        // Button texts are compared with their '&' mnemonic markers removed, so "&Cancel" matches
        // "Cancel".
        if (auto* box = qobject_cast<QDialogButtonBox*>(found))
            for (QAbstractButton* b : box->buttons())
                if (b->text().remove(QLatin1Char('&')) == buttonText)
                    return b;
        error = QStringLiteral("%1 has no button %2").arg(quoted(objectName), quoted(buttonText));
        return nullptr;
    }
    error = QStringLiteral("no control named %1").arg(quoted(objectName));
    return nullptr;
}

// Narrows findWidget's control to T. The kind gives the refusal its wording, for example "“pOk” is
// not a button", and the not-found message from findWidget is passed on unchanged.
template <typename T>
T* findAs(QString const& name, char const* kind, QString& error, QWidget* within = nullptr) {
    QWidget* w = findWidget(name, error, within);
    if (!w)
        return nullptr;
    if (auto* t = qobject_cast<T*>(w))
        return t;
    error = QStringLiteral("%1 is not %2").arg(quoted(name), QLatin1String(kind));
    return nullptr;
}

// A disabled control refuses every command, as a person could not operate it either.
bool usable(QWidget* w, QString const& name, QString& error) {
    if (w->isEnabled())
        return true;
    error = QStringLiteral("%1 is disabled").arg(quoted(name));
    return false;
}

// A radio button is clicked (only on); a box takes the state: on, off or, when it has three, partial.
bool setCheck(QAbstractButton* button, QString const& name, QString const& state, QString& error) {
    if (!usable(button, name, error))
        return false;
    // After the state is set it is read back, so a box that does not keep the state it was given
    // makes the command fail instead of passing.
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        Qt::CheckState wanted;
        if (state == QLatin1String("on"))
            wanted = Qt::Checked;
        else if (state == QLatin1String("off"))
            wanted = Qt::Unchecked;
        else if (state == QLatin1String("partial") && box->isTristate())
            wanted = Qt::PartiallyChecked;
        else {
            error = QStringLiteral("the check box %1 takes %2, not %3")
                        .arg(quoted(name),
                             box->isTristate() ? QStringLiteral("on, off or partial")
                                               : QStringLiteral("on or off"),
                             quoted(state));
            return false;
        }
        box->setCheckState(wanted);
        if (box->checkState() != wanted) {
            error =
                QStringLiteral("the check box %1 did not take the state %2").arg(quoted(name), quoted(state));
            return false;
        }
        return true;
    }
    if (!qobject_cast<QRadioButton*>(button)) {
        error = QStringLiteral("%1 is not a radio button or a check box").arg(quoted(name));
        return false;
    }
    if (state != QLatin1String("on")) {
        error = QStringLiteral("the radio button %1 can only be checked on, not %2")
                    .arg(quoted(name), quoted(state));
        return false;
    }
    // click() emits pressed, released, clicked and toggled as a mouse click would, and the checked
    // state is read afterwards to confirm the click took effect.
    button->click();
    if (!button->isChecked()) {
        error = QStringLiteral("the radio button %1 stayed unchecked after a click").arg(quoted(name));
        return false;
    }
    return true;
}

// The host slider takes the value as a drag to it would; a clamped slider's value lies within its range.
bool setSlider(QWidget* w, QString const& name, QString const& text, QString& error) {
    if (!usable(w, name, error))
        return false;
    QString const what = QStringLiteral("the value of %1").arg(quoted(name));
    double const inf = std::numeric_limits<double>::infinity();
    // A clamped slider bounds the number by its own minimum and maximum. An unclamped float slider
    // passes ±infinity, so only finiteness and the single-precision range are tested. For example,
    // "1.5" on a clamped slider from 0 to 1 gives "the value of “s” must lie between 0 and 1, not
    // “1.5”".
    if (auto* f = qobject_cast<DzFloatSlider*>(w)) {
        double value = 0;
        bool const clamped = f->getClamped();
        if (!pfHostParseNumber(text, what, clamped ? f->getMin() : -inf, clamped ? f->getMax() : inf,
                               QString(), value, error))
            return false;
        f->setValue(float(value));
        return true;
    }
    if (auto* i = qobject_cast<DzIntSlider*>(w)) {
        qint64 value = 0;
        bool const clamped = i->getClamped();
        // An unclamped int slider is still bounded by int's range, so the later int(value) cannot
        // overflow.
        if (!pfHostParseWhole(text, what, clamped ? i->getMin() : std::numeric_limits<int>::min(),
                              clamped ? i->getMax() : std::numeric_limits<int>::max(), QString(), value,
                              error))
            return false;
        i->setValue(int(value));
        return true;
    }
    error = QStringLiteral("%1 is not a slider").arg(quoted(name));
    return false;
}

// The text typed into the control's value field (a line edit, or a slider's), then Enter.
bool setText(QWidget* w, QString const& name, QString const& text, QString& error) {
    if (!usable(w, name, error))
        return false;
    // A control that is not itself a line edit is typed into through its first QLineEdit
    // descendant, such as a slider's value field.
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit)
        edit = w->findChild<QLineEdit*>();
    if (!edit || edit->isReadOnly()) {
        error = QStringLiteral("%1 has no editable text").arg(quoted(name));
        return false;
    }
    edit->setText(text);
    // QLineEdit::setText does not emit editingFinished, so the signal is emitted here in place of
    // the Enter key.
    emit edit->editingFinished();
    return true;
}

// "widget-check NAME [on|off|partial]".
bool checkWidget(QStringList const& args, QString& error) {
    if (args.isEmpty() || args.size() > 2) {
        error = QStringLiteral("usage: widget-check NAME [on|off|partial]");
        return false;
    }
    QAbstractButton* button = findAs<QAbstractButton>(args[0], "a radio button or a check box", error);
    // With no state given, "on" is used.
    return button && setCheck(button, args[0], args.size() == 2 ? args[1] : QStringLiteral("on"), error);
}

// "widget-slider NAME VALUE".
bool moveSlider(QStringList const& args, QString& error) {
    if (args.size() != 2) {
        error = QStringLiteral("usage: widget-slider NAME VALUE");
        return false;
    }
    QWidget* w = findWidget(args[0], error);
    return w && setSlider(w, args[0], args[1], error);
}

// "widget-text NAME TEXT".
bool typeText(QStringList const& args, QString& error) {
    if (args.size() != 2) {
        error = QStringLiteral("usage: widget-text NAME TEXT");
        return false;
    }
    QWidget* w = findWidget(args[0], error);
    return w && setText(w, args[0], args[1], error);
}

// Gives the control's state in the words a check uses and clears *known when the control has no
// such state, such as "value" on a label. Both "enabled" and "disabled" read the same state, and
// the caller decides by comparing words. A check box in its partial state reports "partial" even
// to a checked or unchecked check.
QString stateOf(QWidget* w, QString const& what, QString const& argument, bool* known) {
    *known = true;
    auto* button = qobject_cast<QAbstractButton*>(w);
    auto* box = qobject_cast<QCheckBox*>(w);
    if (what == QLatin1String("enabled") || what == QLatin1String("disabled"))
        return w->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled");
    if (button && (what == QLatin1String("checked") || what == QLatin1String("unchecked") ||
                   what == QLatin1String("partial"))) {
        if (box && box->checkState() == Qt::PartiallyChecked)
            return QStringLiteral("partial");
        return button->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    }
    if (what == QLatin1String("value")) {
        if (auto* f = qobject_cast<DzFloatSlider*>(w))
            return QString::number(double(f->getValue()));
        if (auto* i = qobject_cast<DzIntSlider*>(w))
            return QString::number(i->getValue());
    }
    if (what == QLatin1String("text") || what == QLatin1String("text-contains")) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (button)
            text = button->text();
        else if (auto* edit = w->findChild<QLineEdit*>())
            text = edit->text();
        // When the text holds the argument, the argument itself is returned so that it equals what
        // was wanted. Otherwise the whole text is returned and appears in the failure message.
        if (what == QLatin1String("text-contains"))
            return text.contains(argument) ? argument : text;
        return text;
    }
    *known = false;
    return QString();
}

// "expect widget NAME checked|unchecked|partial|enabled|disabled|value V|text T|text-contains T".
QString expectWidget(QStringList const& args) {
    static QStringList const plain = {"checked", "unchecked", "partial", "enabled", "disabled"};
    static QStringList const withArgument = {"value", "text", "text-contains"};
    // With two or three arguments but an unknown word, the refusal names the word. Other wrong
    // shapes get the usage line.
    bool const ok =
        (args.size() == 2 && plain.contains(args[1])) || (args.size() == 3 && withArgument.contains(args[1]));
    if (!ok && (args.size() == 2 || args.size() == 3) && !plain.contains(args[1]) &&
        !withArgument.contains(args[1]))
        return QStringLiteral(
                   "what is checked must be checked, unchecked, partial, enabled, disabled, value, text or "
                   "text-contains, not %1")
            .arg(quoted(args[1]));
    if (!ok)
        return QStringLiteral(
            "usage: expect widget NAME checked|unchecked|partial|enabled|disabled|value V|text "
            "T|text-contains T");
    // Every text holds the empty one: such a check could not fail.
    if (args[1] == QLatin1String("text-contains") && args[2].isEmpty())
        return QStringLiteral("the text is empty, which every control's text holds");
    QString error;
    QWidget* w = findWidget(args[0], error);
    if (!w)
        return error;
    // Wanted is the argument for value and the text forms, and otherwise the state word itself,
    // such as "checked".
    QString const wanted = args.size() == 3 ? args[2] : args[1];
    bool known = false;
    QString const shown = stateOf(w, args[1], wanted, &known);
    if (!known)
        return QStringLiteral("%1 has no %2").arg(quoted(args[0]), args[1]);
    // Values are compared with a relative tolerance of 1e-6 × max(1, |wanted|). For example,
    // wanted 1000.0004 against a shown 1000 differs by 0.0004, which is within 0.001, so the check
    // passes. A wanted value that is not a number always fails.
    if (args[1] == QLatin1String("value")) {
        bool numeric = false;
        double const v = wanted.toDouble(&numeric);
        if (numeric && std::fabs(v - shown.toDouble()) <= 1e-6 * std::max(1.0, std::fabs(v)))
            return QString();
    } else if (shown == wanted) {
        return QString();
    }
    return QStringLiteral("%1 is %2, not %3").arg(quoted(args[0]), quoted(shown), quoted(wanted));
}

// "widget-click NAME": presses the button; a dialog it opens takes the answer queued for it.
bool clickWidget(QStringList const& args, QString& error) {
    if (args.size() != 1) {
        error = QStringLiteral("usage: widget-click NAME");
        return false;
    }
    QAbstractButton* button = findAs<QAbstractButton>(args[0], "a button", error);
    if (!button || !usable(button, args[0], error))
        return false;
    button->click();
    return true;
}

}  // namespace

// Registers the commands under their script words; an entry of the same word already in the map is
// replaced.
void addWidgetScriptCommands(std::map<QString, HostCommand>& commands) {
    commands[QStringLiteral("widget-check")] = checkWidget;
    commands[QStringLiteral("widget-slider")] = moveSlider;
    commands[QStringLiteral("widget-text")] = typeText;
    commands[QStringLiteral("widget-click")] = clickWidget;
}

// Sets one control inside the given window only. Sliders are tried before line edits because a
// slider may hold a QLineEdit and would otherwise take typed text.
bool pfHostSetControl(QWidget* window, QString const& name, QString const& value, QString& error) {
    QWidget* w = findWidget(name, error, window);
    if (!w)
        return false;
    if (qobject_cast<DzFloatSlider*>(w) || qobject_cast<DzIntSlider*>(w))
        return setSlider(w, name, value, error);
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
        return setCheck(static_cast<QAbstractButton*>(w), name, value, error);
    // Buttons are excluded, so a push button that holds a line edit is not typed into and reaches
    // the refusal below.
    if (qobject_cast<QLineEdit*>(w) || (!qobject_cast<QAbstractButton*>(w) && w->findChild<QLineEdit*>())) {
        if (!setText(w, name, value, error))
            return false;
        auto* edit = qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w) : w->findChild<QLineEdit*>();
        // The text is read back after the editingFinished handlers have run; a field that then
        // shows other text makes the answer fail and names both texts.
        if (edit->text() != value) {
            error = QStringLiteral("%1 shows %2 after %3 was typed")
                        .arg(quoted(name), quoted(edit->text()), quoted(value));
            return false;
        }
        return true;
    }
    error = QStringLiteral("%1 is neither a line edit, a check box, a radio button nor a slider")
                .arg(quoted(name));
    return false;
}

// Registers the check that "expect widget ..." lines run.
void addWidgetScriptChecks(std::map<QString, HostCheck>& checks) {
    checks[QStringLiteral("widget")] = expectWidget;
}
