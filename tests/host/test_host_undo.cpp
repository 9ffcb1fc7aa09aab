// The stand-in host's undo stack: steps, holds, the redo branch, ownership of the items, the Edit-menu
// actions and the application's stack, which scene clears and loads empty.
#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "dzapp.h"
#include "dzfixtures.h"
#include "dzscene.h"
#include "dzundostack.h"

namespace {

// What the test items did, in order ("u:a", "r:a"), and which of them are gone.
struct Journal {
    // Each entry is "u:" or "r:" followed by an item's name, appended by TestItem in the order the
    // stack calls the items.
    std::vector<std::string> calls;
    // Names whose TestItem destructor has run. Names are never removed, so the tests use this set
    // to see when the stack freed an item.
    std::set<std::string> destroyed;
    // Joins the recorded calls with single spaces and then empties the list, so each expectation
    // sees only the calls made since the previous take. For example, {"u:b3", "u:b2"} gives "u:b3
    // u:b2", and no calls give "".
    std::string take() {
        std::string s;
        for (auto const& c : calls) s += (s.empty() ? "" : " ") + c;
        calls.clear();
        return s;
    }
};

// An undo item that writes each undo and redo into the shared Journal under its name and marks
// itself destroyed when deleted. This lets a test check both the order in which the stack runs
// items and the moment it frees them.
class TestItem : public DzUndoItem {
public:
    TestItem(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    // Destruction is the only path that adds to Journal::destroyed, so a name there means the item
    // was deleted.
    ~TestItem() override { m_journal.destroyed.insert(m_name); }
    void undo() override {
        m_journal.calls.push_back("u:" + m_name);
        // The hook runs after the undo is recorded, so "u:<name>" is in the journal even when the
        // hook throws or calls back into the stack.
        if (onUndo)
            onUndo();
    }
    void redo() override { m_journal.calls.push_back("r:" + m_name); }
    int size() const override { return int(sizeof(*this) + m_name.size()); }
    // An optional hook for undo only. Tests set it to throw, or to call the stack from inside a
    // running step.
    std::function<void()> onUndo;

private:
    // Held by reference, so the Journal must outlive the item.
    Journal& m_journal;
    std::string m_name;
};

// Keeps the host's default redo.
class UndoOnlyItem : public DzUndoItem {
public:
    // Overrides undo but not redo, so a redo reaches DzUndoItem's own redo. The counter shows
    // whether undo ran.
    explicit UndoOnlyItem(int& undos) : m_undos(undos) {}
    void undo() override { ++m_undos; }
    int size() const override { return int(sizeof(*this)); }

private:
    int& m_undos;
};

// Matches any application log line that contains the text as a substring. Callers clear the log
// first, so a match comes from the call under test.
bool logHas(QString const& text) {
    for (QString const& line : dzApp->getLogLines())
        if (line.contains(text))
            return true;
    return false;
}

class UndoStackTest : public ::testing::Test {
protected:
    // The item is heap-allocated and tied to the fixture's journal. Once pushed, the stack is
    // responsible for deleting it, as the ownership tests check.
    TestItem* item(std::string const& name) { return new TestItem(journal, name); }
    // One named step of the given items.
    void step(QString const& caption, std::vector<std::string> const& names) {
        // The hold is opened before the pushes so that all the names become one step. With an
        // empty list the hold receives nothing, and HoldsWithoutAcceptOrWithoutItems shows that
        // such a hold makes no step.
        DzUndoStackHold hold(&stack);
        for (auto const& n : names) stack.push(item(n));
        hold.accept(caption);
    }
    bool gone(std::string const& name) const { return journal.destroyed.count(name) > 0; }

    Journal journal;
    // Declared after journal, so it is destroyed first and the items it deletes can still record
    // themselves in the journal.
    DzUndoStack stack;
};

TEST_F(UndoStackTest, UndoAndRedoRunStepsInOrderWithTheirCaptions) {
    EXPECT_FALSE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.getUndoText(), "");
    step("A", {"a"});
    step("B", {"b1", "b2", "b3"});
    step("C", {"c"});
    ASSERT_EQ(stack.getNumSteps(), 3);
    // Steps are counted from 0, so index 1 is step B with its three items.
    EXPECT_EQ(stack.getNumItems(1), 3);
    EXPECT_EQ(stack.getUndoText(), "C");
    EXPECT_EQ(stack.getRedoText(), "");

    stack.undo();
    EXPECT_EQ(journal.take(), "u:c");
    EXPECT_EQ(stack.getUndoText(), "B");
    EXPECT_EQ(stack.getRedoText(), "C");
    stack.undo();
    // A step's items are taken back newest first and done again oldest first.
    EXPECT_EQ(journal.take(), "u:b3 u:b2 u:b1");
    // The index counts the steps still done: after C and B are undone, only A is done, so the
    // index is 1.
    EXPECT_EQ(stack.getIndex(), 1);
    EXPECT_TRUE(stack.canUndo());
    EXPECT_TRUE(stack.canRedo());
    stack.redo();
    EXPECT_EQ(journal.take(), "r:b1 r:b2 r:b3");
    stack.undo();
    stack.undo();
    EXPECT_EQ(journal.take(), "u:b3 u:b2 u:b1 u:a");
    EXPECT_FALSE(stack.canUndo());
    EXPECT_EQ(stack.getRedoText(), "A");
    stack.redo();
    stack.redo();
    stack.redo();
    EXPECT_EQ(journal.take(), "r:a r:b1 r:b2 r:b3 r:c");
    EXPECT_FALSE(stack.canRedo());
    // Moving steps between the done part and the redo branch never deletes an item.
    EXPECT_TRUE(journal.destroyed.empty());
}

TEST_F(UndoStackTest, NothingToUndoOrRedoDoesNothing) {
    QSignalSpy changed(&stack, &DzUndoStack::stackChanged);
    stack.undo();
    stack.redo();
    step("A", {"a"});
    // The spy is cleared after the one real step. The redo with nothing to redo and the second
    // undo with nothing left must then emit nothing, leaving exactly 1 signal.
    changed.clear();
    stack.redo();
    stack.undo();
    stack.undo();
    EXPECT_EQ(journal.take(), "u:a");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stack.getIndex(), 0);
}

TEST_F(UndoStackTest, TheDefaultRedoDoesNothing) {
    int undos = 0;
    stack.push(new UndoOnlyItem(undos));
    stack.undo();
    stack.redo();
    stack.undo();
    // Trace: undo gives 1, the default redo leaves the count alone, and the second undo gives 2.
    // So the default redo still moved the step back to the done side without calling undo.
    EXPECT_EQ(undos, 2);
}

TEST_F(UndoStackTest, NestedHoldsMakeOneStepNamedByTheOutermost) {
    {
        DzUndoStackHold outer(&stack);
        stack.push(item("a"));
        {
            DzUndoStackHold inner(&stack);
            stack.push(item("b"));
            inner.accept("inner");
        }
        {
            // An inner hold left without accept only ends itself.
            DzUndoStackHold inner(&stack);
            stack.push(item("c"));
        }
        // Closing both inner holds made no step: nothing is committed while the outer hold is
        // open.
        EXPECT_TRUE(stack.isHoldOpen());
        EXPECT_EQ(stack.getNumSteps(), 0);
        stack.push(item("d"));
        outer.accept("outer");
        // A second accept on the same hold must not rename the step, so the caption stays "outer".
        outer.accept("again");
    }
    EXPECT_FALSE(stack.isHoldOpen());
    ASSERT_EQ(stack.getNumSteps(), 1);
    EXPECT_EQ(stack.getCaption(0), "outer");
    // Four items: a, b from the accepted inner hold, c from the unaccepted one, and d. All of them
    // merge into the outer step.
    EXPECT_EQ(stack.getNumItems(0), 4);
    stack.undo();
    EXPECT_EQ(journal.take(), "u:d u:c u:b u:a");
}

TEST_F(UndoStackTest, HoldsWithoutAcceptOrWithoutItems) {
    // Left without accept: the items stay, as one step without caption.
    {
        DzUndoStackHold hold(&stack);
        stack.push(item("a"));
        stack.push(item("b"));
    }
    ASSERT_EQ(stack.getNumSteps(), 1);
    EXPECT_EQ(stack.getCaption(0), "");
    EXPECT_EQ(stack.getNumItems(0), 2);
    // Outside a hold an item is a step of its own.
    stack.push(item("c"));
    ASSERT_EQ(stack.getNumSteps(), 2);
    EXPECT_EQ(stack.getCaption(1), "");
    stack.undo();
    // Only c is undone, which shows that c is a step of its own and not part of the unnamed a+b
    // step.
    EXPECT_EQ(journal.take(), "u:c");

    // A hold that received nothing makes no step and keeps the redo branch.
    step("Nothing", {});
    EXPECT_EQ(stack.getNumSteps(), 2);
    EXPECT_TRUE(stack.canRedo());
    // c sits on the redo branch, and the empty hold must not drop it.
    EXPECT_FALSE(gone("c"));
    stack.undo();
    EXPECT_EQ(journal.take(), "u:b u:a");
}

TEST_F(UndoStackTest, ANewStepDestroysTheRedoBranch) {
    step("A", {"a"});
    step("B", {"b1", "b2"});
    step("C", {"c"});
    stack.undo();
    stack.undo();
    EXPECT_TRUE(journal.destroyed.empty());
    {
        DzUndoStackHold hold(&stack);
        stack.push(item("d"));
        // Dropped at the push: the state the branch would redo from is gone.
        EXPECT_TRUE(gone("b1") && gone("b2") && gone("c"));
        EXPECT_FALSE(stack.canRedo());
        hold.accept("D");
    }
    // Step A lies below the current index, so it survives the new push.
    EXPECT_FALSE(gone("a"));
    ASSERT_EQ(stack.getNumSteps(), 2);
    EXPECT_EQ(stack.getCaption(0), "A");
    EXPECT_EQ(stack.getCaption(1), "D");
    stack.undo();
    stack.undo();
    stack.redo();
    stack.redo();
    stack.redo();
    // Trace: the earlier undos logged "u:c u:b2 u:b1". Then undo D gives u:d, undo A gives u:a,
    // redo gives r:a and r:d, and the third redo finds nothing because C's branch is gone.
    EXPECT_EQ(journal.take(), "u:c u:b2 u:b1 u:d u:a r:a r:d");
}

TEST_F(UndoStackTest, ClearDestroysEveryItem) {
    step("A", {"a"});
    step("B", {"b"});
    stack.undo();
    QSignalSpy changed(&stack, &DzUndoStack::stackChanged);
    {
        DzUndoStackHold hold(&stack);
        stack.push(item("p"));
        stack.clear();
        // Clearing deletes the done steps, the redo branch (b) and the item pushed into the
        // still-open hold (p).
        EXPECT_TRUE(gone("a") && gone("b") && gone("p"));
        EXPECT_EQ(stack.getNumSteps(), 0);
        EXPECT_FALSE(stack.canUndo() || stack.canRedo());
        // The hold stays open, but what it held is gone.
        EXPECT_TRUE(stack.isHoldOpen());
        // Accepting after the clear finds nothing to commit, so no step appears.
        hold.accept("P");
    }
    EXPECT_EQ(stack.getNumSteps(), 0);
    EXPECT_GE(changed.count(), 1);
    stack.undo();
    // The "u:b" comes from the undo made before the clear. The undo just above finds an empty
    // stack and logs nothing.
    EXPECT_EQ(journal.take(), "u:b");

    // The stack's own end destroys what it holds.
    auto other = std::make_unique<DzUndoStack>();
    other->push(item("x"));
    other->undo();
    other->push(item("y"));
    other.reset();
    // x was on the redo branch when y was pushed, and y was still done. After the reset, both are
    // expected to be deleted, whichever of the two events freed each one.
    EXPECT_TRUE(gone("x") && gone("y"));
}

TEST_F(UndoStackTest, AnItemsUndoCannotReenterTheStack) {
    struct Case {
        char const* what;
        std::function<void(DzUndoStack&, Journal&)> action;
        QString logged;
        bool offersItem;
    };
    // Each case calls back into the stack while a step is being undone. The case records the log
    // line the stack must write and whether the call hands the stack a new item, which must then
    // be deleted.
    std::vector<Case> const cases = {
        {"push", [](DzUndoStack& s, Journal& j) { s.push(new TestItem(j, "inner")); },
         "an item pushed while a step was undone or redone was discarded", true},
        {"undo", [](DzUndoStack& s, Journal&) { s.undo(); },
         "undo asked for while a step was undone or redone", false},
        {"redo", [](DzUndoStack& s, Journal&) { s.redo(); },
         "redo asked for while a step was undone or redone", false},
        {"hold",
         [](DzUndoStack& s, Journal& j) {
             DzUndoStackHold hold(&s);
             s.push(new TestItem(j, "inner"));
             hold.accept("Inner");
         },
         "an item pushed while a step was undone or redone was discarded", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Journal j;
        // A fresh Journal and stack per case, so one case's items and destructions cannot leak
        // into the next.
        DzUndoStack s;
        auto* a = new TestItem(j, "a");
        auto* b = new TestItem(j, "b");
        s.push(a);
        s.push(b);
        // b is undone first, so the next undo runs a's step. The take below discards "u:b".
        s.undo();
        j.take();
        dzApp->clearLog();
        // The lambda captures c by reference. It stays valid because cases outlives the loop body.
        a->onUndo = [&] { c.action(s, j); };
        s.undo();
        EXPECT_TRUE(logHas(c.logged));
        // Only a's own undo ran: the nested undo or redo did nothing, and the nested push reached
        // no step.
        EXPECT_EQ(j.take(), "u:a");
        // An item offered during the step is destroyed, never kept.
        EXPECT_EQ(j.destroyed, c.offersItem ? std::set<std::string>{"inner"} : std::set<std::string>{});
        EXPECT_EQ(s.getNumSteps(), 2);
        // The step finished as usual: both steps remain and both are now undone.
        EXPECT_EQ(s.getIndex(), 0);
        EXPECT_FALSE(s.isHoldOpen());
        s.redo();
        s.redo();
        // Both steps still redo in order, so the refused calls left the stack consistent.
        EXPECT_EQ(j.take(), "r:a r:b");
    }
}

TEST_F(UndoStackTest, ClearFromInsideAStepWaitsForTheStep) {
    auto* a = item("a");
    stack.push(a);
    stack.push(item("b"));
    stack.undo();
    bool aliveAfterClear = false;
    a->onUndo = [&] {
        stack.clear();
        // Captured during a's own undo: a must still exist there, because deleting it would free
        // the object whose undo is running.
        aliveAfterClear = !gone("a");
    };
    stack.undo();
    EXPECT_TRUE(aliveAfterClear);
    // Once the step has finished, the deferred clear has deleted every item.
    EXPECT_TRUE(gone("a") && gone("b"));
    EXPECT_EQ(stack.getNumSteps(), 0);
    EXPECT_FALSE(stack.canRedo());
}

TEST_F(UndoStackTest, UndoWhileAHoldIsOpenIsRefused) {
    step("A", {"a"});
    dzApp->clearLog();
    {
        DzUndoStackHold hold(&stack);
        stack.undo();
        EXPECT_TRUE(logHas("undo asked for while a hold was open was ignored"));
        stack.push(item("b"));
        hold.accept("B");
    }
    // The refused undo ran nothing.
    EXPECT_EQ(journal.take(), "");
    stack.undo();
    stack.undo();
    EXPECT_EQ(journal.take(), "u:b u:a");
}

// An edit under way (a drag in a view) hears of an undo or redo before the stack looks for a step, and may
// push its own step first: the undo then takes that step back, also on an empty stack; the redo finds its
// branch gone. Not while a step runs or a hold is open.
TEST_F(UndoStackTest, AnEditUnderWayPushesItsStepBeforeTheUndoOrRedoLooksForOne) {
    int heard = 0;
    std::string pending;
    // Simulates an edit under way. Each time the stack announces an undo or redo, the handler
    // first commits the pending name as a step of its own.
    QObject::connect(&stack, &DzUndoStack::aboutToUndoOrRedo, [&] {
        ++heard;
        if (!pending.empty())
            step(QString::fromStdString(pending), {pending});
        pending.clear();
    });
    pending = "a";
    stack.undo();
    EXPECT_EQ(journal.take(), "u:a");
    // Trace: the stack was empty, the handler pushed "a", and the undo then found and undid it.
    // One step remains, with index 0.
    EXPECT_EQ(stack.getNumSteps(), 1);
    pending = "b";
    stack.redo();
    EXPECT_EQ(journal.take(), "");
    EXPECT_EQ(stack.getNumSteps(), 1);
    EXPECT_EQ(stack.getIndex(), 1);
    // The redo had "b" pushed first. That push dropped a's redo branch (a is deleted), and the
    // redo then found nothing: one step, b, still done.
    EXPECT_TRUE(gone("a"));
    EXPECT_EQ(heard, 2);

    // Neither from inside a running step nor while a hold is open.
    auto* c = item("c");
    // c's undo calls undo again from inside its running step. That call must not emit
    // aboutToUndoOrRedo.
    c->onUndo = [&] { stack.undo(); };
    stack.push(c);
    {
        DzUndoStackHold hold(&stack);
        stack.undo();
        // The hold receives no items, so it makes no step, and the undo inside it is refused
        // without emitting the signal.
        hold.accept("D");
    }
    stack.undo();
    EXPECT_EQ(journal.take(), "u:c");
    // Only the undo at the top level was announced, so heard goes from 2 to 3.
    EXPECT_EQ(heard, 3);
}

TEST_F(UndoStackTest, AThrowingItemIsLoggedAndTheStepCompletes) {
    auto* b = item("b");
    b->onUndo = [] { throw std::runtime_error("broken"); };
    step("AB", {"a"});
    {
        DzUndoStackHold hold(&stack);
        stack.push(item("x"));
        stack.push(b);
        stack.push(item("y"));
        hold.accept("XBY");
    }
    dzApp->clearLog();
    stack.undo();
    // The exception in b did not stop the step: x was still undone after it, newest first.
    EXPECT_EQ(journal.take(), "u:y u:b u:x");
    EXPECT_TRUE(logHas("undo stack: an item's undo failed: broken"));
    // The step counts as undone even though an item failed, so the index drops from 2 to 1 and the
    // running flag is reset.
    EXPECT_EQ(stack.getIndex(), 1);
    EXPECT_FALSE(stack.isRunningStep());
}

TEST_F(UndoStackTest, EditMenuActionsFollowTheStack) {
    QObject owner;
    // Both actions are owned by owner and track the stack through its signals.
    QAction* undo = stack.createUndoAction(&owner);
    QAction* redo = stack.createRedoAction(&owner);
    EXPECT_EQ(undo->parent(), &owner);
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    // With nothing to undo, the text is the bare "&Undo" with no caption.
    EXPECT_EQ(undo->text(), "&Undo");

    step(QString::fromUtf8("Pullform on \u201cBody\u201d"), {"a"});
    step("Cut & paste", {"b"});
    EXPECT_TRUE(undo->isEnabled());
    // The '&' in the caption is doubled so that Qt shows it literally instead of treating it as a
    // mnemonic marker.
    EXPECT_EQ(undo->text(), "&Undo Cut && paste");
    undo->trigger();
    EXPECT_EQ(journal.take(), "u:b");
    EXPECT_EQ(undo->text(), QString::fromUtf8("&Undo Pullform on \u201cBody\u201d"));
    EXPECT_TRUE(redo->isEnabled());
    EXPECT_EQ(redo->text(), "&Redo Cut && paste");
    undo->trigger();
    EXPECT_FALSE(undo->isEnabled());
    redo->trigger();
    // The first trigger undoes a, and the redo action then redoes it.
    EXPECT_EQ(journal.take(), "u:a r:a");
    stack.clear();
    EXPECT_FALSE(undo->isEnabled() || redo->isEnabled());
    // Clearing resets both actions to disabled with their bare texts.
    EXPECT_EQ(redo->text(), "&Redo");

    // An action outliving its stack stays harmless.
    auto gone = std::make_unique<DzUndoStack>();
    QAction* orphan = gone->createUndoAction(&owner);
    gone.reset();
    // Triggering an action whose stack is already destroyed is expected to do nothing.
    orphan->trigger();
}

// ---- the application's stack ----

class AppUndoStackTest : public ::testing::Test {
protected:
    // The global stack and scene are cleared before and after each test, so steps from other tests
    // cannot affect the counts.
    void SetUp() override {
        ASSERT_NE(dzUndoStack, nullptr);
        dzUndoStack->clear();
        dzScene->clear();
    }
    void TearDown() override {
        dzScene->clear();
        dzUndoStack->clear();
    }
    void pushStep(std::string const& name) {
        // Constructed without a stack, so the hold works on the application's stack, as
        // ReachedThroughTheApplication checks.
        DzUndoStackHold hold;
        dzUndoStack->push(new TestItem(journal, name));
        hold.accept(QString::fromStdString(name));
    }
    Journal journal;
};

TEST_F(AppUndoStackTest, ReachedThroughTheApplication) {
    DzUndoStack* stack = dzApp->getUndoStack();
    EXPECT_EQ(stack, dzUndoStack);
    EXPECT_EQ(stack, dzApp->getUndoStack());
    // The application owns its stack as a Qt child object.
    EXPECT_EQ(stack->parent(), dzApp);
    // The default hold works on the application's stack.
    pushStep("a");
    ASSERT_EQ(stack->getNumSteps(), 1);
    EXPECT_EQ(stack->getUndoText(), "a");
}

TEST_F(AppUndoStackTest, SceneClearAndLoadEmptyTheStack) {
    QTemporaryDir dir;
    QString const path = dir.filePath("scene.json");
    DzScene* scene = dzScene;
    scene->addNode(dztest::makeNode("Body", dztest::makeCube(1)));
    // A scene holding only "Body" is saved to the temporary directory. The later loads read it
    // back.
    ASSERT_TRUE(scene->saveScene(path));

    // Removing one node or clearing a scene of one's own leaves the steps alone.
    pushStep("a");
    scene->addNode(dztest::makeNode("Other", dztest::makeCube(1)));
    ASSERT_TRUE(scene->removeNode(scene->findNode("Other")));
    {
        DzScene own;
        own.addNode(dztest::makeNode("Own", dztest::makeCube(1)));
        own.clear();
        ASSERT_TRUE(own.saveScene(dir.filePath("own.json")));
        ASSERT_TRUE(own.loadScene(path));
    }
    EXPECT_EQ(dzUndoStack->getNumSteps(), 1);
    // Removing a node from the application's scene, and clearing, saving or loading a separate
    // DzScene, must leave the application's steps alone.
    EXPECT_FALSE(journal.destroyed.count("a"));

    // A load that fails changes nothing, the steps included.
    EXPECT_FALSE(scene->loadScene(dir.filePath("absent.json")));
    EXPECT_EQ(dzUndoStack->getNumSteps(), 1);

    pushStep("b");
    dzUndoStack->undo();
    ASSERT_TRUE(scene->loadScene(path));
    EXPECT_EQ(scene->getNumNodes(), 1);
    EXPECT_EQ(dzUndoStack->getNumSteps(), 0);
    // Loading into the application's scene deletes both the done step a and the undone step b on
    // the redo branch.
    EXPECT_TRUE(journal.destroyed.count("a") && journal.destroyed.count("b"));

    pushStep("c");
    scene->clear();
    EXPECT_EQ(dzUndoStack->getNumSteps(), 0);
    // Clearing the application's scene also empties its undo stack.
    EXPECT_TRUE(journal.destroyed.count("c"));
}

}  // namespace
