// Opening a scene of many nodes in pfhost's window (run under xvfb-run): the load, the scene list that
// shows every node, the Parameters dock and the views, until the window has caught up with its posted
// events. 1,000 and 10,000 empty nodes, so that the two figures show how the time grows with the nodes
// (goal: 10,000 nodes within 2 s). The scene is cleared between runs, outside the timing. And all of
// 10,000 nodes selected in the scene list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "dzapp.h"
#include "dzappsettings.h"
#include "dzmainwindow.h"
#include "dzscene.h"
#include "pfhost_window.h"

namespace {

QTemporaryDir* g_pDir = nullptr;
HostUi* g_pUi = nullptr;

// Nodes with a name each and nothing else, as small as a scene file of many nodes gets.
QString WriteScene(int nodes) {
    QString const path = g_pDir->filePath(QStringLiteral("nodes-%1.pfscene").arg(nodes));
    QByteArray text = "{\"file_version\": 1, \"nodes\": [";
    for (int i = 0; i < nodes; ++i)
        text += (i ? ", " : "") + QByteArray("{\"name\": \"Node ") + QByteArray::number(i) + "\"}";
    text += "]}";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
}

void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

void BM_OpenSceneOfManyNodesInTheWindow(benchmark::State& state) {
    int const nodes = int(state.range(0));
    QString const path = WriteScene(nodes);
    auto* list = dzApp->getInterface()->findChild<QListWidget*>();
    for (auto _ : state) {
        state.PauseTiming();
        dzScene->clear();
        Settle();
        state.ResumeTiming();
        QString error;
        if (!g_pUi->open(path, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        Settle();
        state.PauseTiming();
        if (!list || list->count() != nodes) {
            state.SkipWithError("the scene list does not show every node");
            break;
        }
        state.ResumeTiming();
    }
    dzScene->clear();
    Settle();
}

// Ctrl+A in the scene list of 10,000 nodes: the scene selects them one by one, the list follows.
void BM_SelectAllInTheSceneList(benchmark::State& state) {
    int const nodes = int(state.range(0));
    QString error;
    if (!g_pUi->open(WriteScene(nodes), &error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    Settle();
    auto* list = dzApp->getInterface()->findChild<QListWidget*>();
    for (auto _ : state) {
        state.PauseTiming();
        dzScene->selectAllNodes(false);
        Settle();
        state.ResumeTiming();
        list->selectAll();
        Settle();
        state.PauseTiming();
        if (dzScene->getNumSelectedNodes() != nodes || list->selectedItems().size() != nodes) {
            state.SkipWithError("not every node is selected");
            break;
        }
        state.ResumeTiming();
    }
    dzScene->clear();
    Settle();
}

}  // namespace

BENCHMARK(BM_SelectAllInTheSceneList)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenSceneOfManyNodesInTheWindow)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QTemporaryDir settingsDir;
    DzAppSettings::setSettingsFolder(settingsDir.path());
    QTemporaryDir dir;
    g_pDir = &dir;
    DzApp app;
    DzMainWindow* window = app.getInterface();
    HostUi ui(window);
    ui.setAsksToSave(false);
    g_pUi = &ui;
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 10000)) {
        std::fprintf(stderr, "the window was not shown (no X server? run under xvfb-run)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
