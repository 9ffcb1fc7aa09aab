/*
 * Keeps the application's undo history as steps of owned items, with m_index counting the steps
 * applied; the steps from m_index on are the redo branch. push makes a one-item step, or, while a
 * hold is open, collects items that the outermost closeHold turns into one captioned step.
 * DzUndoStackHold opens a hold and closes it on accept or destruction. m_running guards runStep:
 * pushes and undo or redo requests made while a step runs are logged and dropped, and clear()
 * waits until the step ends. stackChanged refreshes the Undo and Redo actions.
 */
#include "dzundostack.h"

#include <QAction>
#include <QKeySequence>
#include <exception>

#include "dzapp.h"

namespace {

void logLine(QString const& line) {
    // Nothing is logged when there is no application.
    if (dzApp)
        dzApp->log(QStringLiteral("undo stack: ") + line);
}

// "&Undo" alone, or followed by the caption with its ampersands shown as such.
QString actionText(QString const& verb, QString const& caption) {
    if (caption.isEmpty())
        return verb;
    QString shown = caption;
    // Doubled so that Qt shows a literal ampersand and not a mnemonic: "Cut & Paste" gives "&Undo
    // Cut && Paste".
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return verb + QLatin1Char(' ') + shown;
}

}  // namespace

// ---- the application's undo stack ----

DzUndoStack* DzApp::getUndoStack() {
    // Made on first use as a child of the application, so it dies with it.
    static QPointer<DzUndoStack> s_stack;
    // The QPointer turns null once the stack is deleted, so a new one is made then, or when it
    // belongs to another application object.
    if (!s_stack || s_stack->parent() != this)
        s_stack = new DzUndoStack(this);
    return s_stack;
}

// ---- DzUndoStack ----

DzUndoStack::DzUndoStack(QObject* parent) : QObject(parent) {}

DzUndoStack::~DzUndoStack() {
    // Newest first, as clear() does.
    m_pending.clear();
    while (!m_steps.empty()) m_steps.pop_back();
}

void DzUndoStack::push(DzUndoItem* item) {
    if (!item)
        return;
    // Owned before the m_running check, so a discarded item is deleted on return.
    std::unique_ptr<DzUndoItem> owned(item);
    if (m_running) {
        logLine(QStringLiteral("an item pushed while a step was undone or redone was discarded"));
        return;
    }
    // Any push, inside a hold too, ends the redo branch.
    dropRedoBranch();
    if (m_holdDepth > 0) {
        m_pending.push_back(std::move(owned));
    } else {
        Step step;
        step.items.push_back(std::move(owned));
        m_steps.push_back(std::move(step));
        // Past the last step: every step is applied.
        m_index = int(m_steps.size());
    }
    emit stackChanged();
}

QString DzUndoStack::getUndoText() const {
    return canUndo() ? m_steps[size_t(m_index - 1)].caption : QString();
}

QString DzUndoStack::getRedoText() const {
    return canRedo() ? m_steps[size_t(m_index)].caption : QString();
}

QString DzUndoStack::getCaption(int step) const {
    return step >= 0 && step < getNumSteps() ? m_steps[size_t(step)].caption : QString();
}

int DzUndoStack::getNumItems(int step) const {
    return step >= 0 && step < getNumSteps() ? int(m_steps[size_t(step)].items.size()) : 0;
}

void DzUndoStack::setEditUnderWay(bool underWay) {
    if (underWay == m_editUnderWay)
        return;
    m_editUnderWay = underWay;
    emit editUnderWayChanged(underWay);
}

void DzUndoStack::undo() {
    runStep(true);
}

void DzUndoStack::redo() {
    runStep(false);
}

void DzUndoStack::runStep(bool undoing) {
    QString const what = undoing ? QStringLiteral("undo") : QStringLiteral("redo");
    if (m_running) {
        logLine(what + QStringLiteral(" asked for while a step was undone or redone was ignored"));
        return;
    }
    // Emitted before the checks, so listeners hear the request even when there is nothing to undo
    // or redo.
    if (m_holdDepth == 0)
        emit aboutToUndoOrRedo();
    if (undoing ? !canUndo() : !canRedo())
        return;
    // Undo and redo wait until held items form their step.
    if (m_holdDepth > 0) {
        logLine(what + QStringLiteral(" asked for while a hold was open was ignored"));
        return;
    }
    // Set before any item runs, so pushes, clear() and nested requests made by the items see it.
    m_running = true;
    // An item that throws is logged and the step's other items still run, so the step stays whole.
    auto run = [&what](DzUndoItem& item, bool undoItem) {
        try {
            if (undoItem)
                item.undo();
            else
                item.redo();
        } catch (std::exception const& e) {
            logLine(QStringLiteral("an item's %1 failed: %2").arg(what, QString::fromUtf8(e.what())));
        } catch (...) {
            logLine(QStringLiteral("an item's %1 failed").arg(what));
        }
    };
    if (undoing) {
        Step& step = m_steps[size_t(m_index - 1)];
        // Undo runs a step's items newest first; redo runs them in push order.
        for (auto it = step.items.rbegin(); it != step.items.rend(); ++it) run(**it, true);
        --m_index;
    } else {
        Step& step = m_steps[size_t(m_index)];
        for (auto& item : step.items) run(*item, false);
        ++m_index;
    }
    m_running = false;
    // The clear asked for during the run happens now, after every item has returned.
    if (m_clearWhenDone) {
        m_clearWhenDone = false;
        clear();
        return;
    }
    emit stackChanged();
}

void DzUndoStack::clear() {
    if (m_running) {
        // The running item must outlive its own call.
        m_clearWhenDone = true;
        return;
    }
    // Taken out first, so that the items' destructors see an empty stack.
    std::vector<Step> steps;
    // Destroyed only after m_index and the members are reset, newest step last pushed first.
    steps.swap(m_steps);
    std::vector<std::unique_ptr<DzUndoItem>> pending;
    pending.swap(m_pending);
    m_index = 0;
    pending.clear();
    while (!steps.empty()) steps.pop_back();
    emit stackChanged();
}

void DzUndoStack::dropRedoBranch() {
    if (!canRedo())
        return;
    std::vector<Step> dropped;
    for (size_t i = size_t(m_index); i < m_steps.size(); ++i) dropped.push_back(std::move(m_steps[i]));
    // The dropped steps are destroyed newest first, as in clear().
    m_steps.resize(size_t(m_index));
    while (!dropped.empty()) dropped.pop_back();
}

void DzUndoStack::openHold() {
    ++m_holdDepth;
}

void DzUndoStack::closeHold(QString const* caption) {
    // Only the outermost close makes a step: with two holds open, the first close leaves depth 1
    // and returns. A close with no hold open is ignored.
    if (m_holdDepth == 0 || --m_holdDepth > 0)
        return;
    // A hold with no items adds no step.
    if (m_pending.empty())
        return;
    Step step;
    if (caption)
        step.caption = *caption;
    step.items.swap(m_pending);
    // Nothing can have been undone since the first of these items was pushed, so the step goes on top.
    m_steps.push_back(std::move(step));
    m_index = int(m_steps.size());
    emit stackChanged();
}

QAction* DzUndoStack::createUndoAction(QObject* parent) {
    auto* action = new QAction(parent);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    auto update = [this, action] {
        // Also enabled while an edit is under way, even with nothing to undo.
        action->setEnabled(canUndo() || m_editUnderWay);
        action->setText(actionText(QStringLiteral("&Undo"), getUndoText()));
    };
    update();
    connect(this, &DzUndoStack::stackChanged, action, update);
    connect(this, &DzUndoStack::editUnderWayChanged, action, update);
    connect(action, &QAction::triggered, this, &DzUndoStack::undo);
    return action;
}

QAction* DzUndoStack::createRedoAction(QObject* parent) {
    auto* action = new QAction(parent);
    action->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    auto update = [this, action] {
        action->setEnabled(canRedo());
        action->setText(actionText(QStringLiteral("&Redo"), getRedoText()));
    };
    update();
    connect(this, &DzUndoStack::stackChanged, action, update);
    connect(action, &QAction::triggered, this, &DzUndoStack::redo);
    return action;
}

// ---- DzUndoStackHold ----

DzUndoStackHold::DzUndoStackHold() : DzUndoStackHold(dzUndoStack) {}

// With no stack the hold never opens, and accept and the destructor do nothing.
DzUndoStackHold::DzUndoStackHold(DzUndoStack* stack) : m_stack(stack), m_open(stack != nullptr) {
    if (m_stack)
        m_stack->openHold();
}

DzUndoStackHold::~DzUndoStackHold() {
    // A hold never accepted still becomes a step, with no caption.
    if (m_open && m_stack)
        m_stack->closeHold(nullptr);
}

void DzUndoStackHold::accept(QString const& caption) {
    if (!m_open)
        return;
    // Only the first accept closes the hold.
    m_open = false;
    if (m_stack)
        m_stack->closeHold(&caption);
}
