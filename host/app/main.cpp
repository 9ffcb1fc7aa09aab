// pfhost: the stand-in host application. With --script it runs a script of viewport events and commands
// and exits; without, it is an interactive window.
#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dz3dviewport.h"
#include "dzapp.h"
#include "dzappsettings.h"
#include "dzfilepath.h"
#include "dzmainwindow.h"
#include "dzviewport.h"
#include "dzviewportmgr.h"
#include "pfhost_script.h"
#include "pfhost_script_commands.h"
#include "pfhost_tools.h"
#include "pfhost_window.h"

namespace {

QString scriptHelp() {
    return QStringLiteral("Script (one command a line; # starts a comment; \"quotes\" keep blanks):\n") +
           pfHostScriptCommandHelp() +
           QStringLiteral(
               "POS is X Y in pixels of the view (origin top left), or @ / @NAME.\n"
               "A failing line stops the script with \"FILE:LINE: what was wrong\" and exit code 1. A "
               "message "
               "box that a command\nopens is closed and fails that line.");
}

char const* const kNoDisplayHint =
    "without a display, run pfhost under xvfb-run: xvfb-run -a pfhost ARGUMENTS";

// The Qt platform and the X display that Qt's GUI will ask for: Qt's own options win over the environment.
struct GuiTarget {
    QByteArray platform;  // empty: Qt's default, xcb
    QByteArray display;
    bool isXcb() const { return platform.isEmpty() || platform == "xcb" || platform.startsWith("xcb:"); }
};

GuiTarget guiTarget(int argc, char** argv) {
    GuiTarget target{qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY")};
    for (int i = 1; i + 1 < argc; ++i) {
        QByteArray const arg(argv[i]);
        if (arg == "-platform" || arg == "--platform")
            target.platform = argv[i + 1];
        else if (arg == "-display" || arg == "--display")
            target.display = argv[i + 1];
    }
    return target;
}

// Why Qt's GUI cannot start here, as far as can be told before it tries; empty when it may. Qt's xcb
// platform aborts the process when it finds no X display, with a hint to reinstall.
QString displayMissing(GuiTarget const& target) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (target.isXcb() && target.display.isEmpty())
        return QStringLiteral("DISPLAY is not set");
#else
    Q_UNUSED(target);
#endif
    return {};
}

// While Qt's GUI starts: a platform that cannot start (a display named but not there) ends pfhost with its
// own words instead of Qt's abort.
QtMessageHandler g_qtMessageHandler = nullptr;
QByteArray g_guiStartFailure;

void guiStartMessageHandler(QtMsgType type, QMessageLogContext const& context, QString const& message) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", g_guiStartFailure.constData());
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_qtMessageHandler)
        g_qtMessageHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

std::unique_ptr<QApplication> startGui(GuiTarget const& target, int& argc, char** argv) {
    QString const reason = target.isXcb() ? QStringLiteral("Qt cannot connect to the display \"%1\"")
                                                .arg(QString::fromLocal8Bit(target.display))
                                          : QStringLiteral("Qt's platform \"%1\" cannot start")
                                                .arg(QString::fromLocal8Bit(target.platform));
    g_guiStartFailure = QStringLiteral("pfhost: cannot open a window: %1 (%2)")
                            .arg(reason, QLatin1String(kNoDisplayHint))
                            .toLocal8Bit();
    g_qtMessageHandler = qInstallMessageHandler(guiStartMessageHandler);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(g_qtMessageHandler);
    return app;
}

}  // namespace

int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in host application for the Pullform tool.\n\n") +
                                     scriptHelp());
    parser.addHelpOption();
    QCommandLineOption script(QStringLiteral("script"), QStringLiteral("Run the script FILE and exit."),
                              QStringLiteral("FILE"));
    QCommandLineOption mesh(QStringLiteral("mesh"), QStringLiteral("Import the mesh FILE first."),
                            QStringLiteral("FILE"));
    QCommandLineOption sceneFile(QStringLiteral("scene"), QStringLiteral("Load the scene FILE first."),
                                 QStringLiteral("FILE"));
    QCommandLineOption size(QStringLiteral("size"),
                            QStringLiteral("Size of the main 3D view, WxH (script mode: default 640x480)."),
                            QStringLiteral("WxH"));
    QCommandLineOption settings(QStringLiteral("settings"),
                                QStringLiteral("Folder of the application settings file."),
                                QStringLiteral("DIR"));
    QCommandLineOption plugins(QStringLiteral("plugins"),
                               QStringLiteral("Load the plug-ins of the folder DIR (default: where the build "
                                              "puts HV_pullform)."),
                               QStringLiteral("DIR"));
    parser.addOptions({script, mesh, sceneFile, size, settings, plugins});

    // --help and the checks of the options need no display: without one, pfhost reads its options without
    // Qt's GUI and then says what is missing.
    GuiTarget const target = guiTarget(argc, argv);
    QString const noDisplay = displayMissing(target);
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    bool const helpOnly = parser.parse(given) && parser.isSet(QStringLiteral("help"));
    std::unique_ptr<QCoreApplication> qapp;
    if (helpOnly || !noDisplay.isEmpty())
        qapp = std::make_unique<QCoreApplication>(argc, argv);
    else
        qapp = startGui(target, argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pfhost"));

    // Not process(): it exits with 1 on a wrong option, where wrong options exit with 2.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "pfhost: %s\n(pfhost --help lists the options)\n",
                     qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "pfhost: unexpected argument \"%s\" (pfhost --help lists the options)\n",
                     qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    if (parser.isSet(mesh) && parser.isSet(sceneFile)) {
        std::fprintf(stderr, "pfhost: give --mesh or --scene, not both\n");
        return 2;
    }
    bool const scripted = parser.isSet(script);
    int width = 640, height = 480;
    if (parser.isSet(size)) {
        QStringList const wh = parser.value(size).split('x');
        bool okW = false, okH = false;
        if (wh.size() == 2) {
            width = wh[0].toInt(&okW);
            height = wh[1].toInt(&okH);
        }
        if (!okW || !okH || width < 64 || height < 48 || width > 8192 || height > 8192) {
            std::fprintf(stderr, "pfhost: --size must be WxH, at least 64x48, such as 640x480\n");
            return 2;
        }
    }
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "pfhost: cannot open a window: %s (%s)\n", qPrintable(noDisplay),
                     kNoDisplayHint);
        return 1;
    }
    if (parser.isSet(settings))
        DzAppSettings::setSettingsFolder(parser.value(settings));

    DzApp app;
    DzMainWindow* window = app.getInterface();
    HostUi ui(window);
    // A script says what it wants: nothing asks before its changes are dropped.
    ui.setAsksToSave(!scripted);
    // A plug-in that cannot be loaded is named with the reason; the host starts without it.
    for (QString const& problem :
         loadPlugins(parser.isSet(plugins) ? parser.value(plugins) : defaultPluginFolder()))
        std::fprintf(stderr, "pfhost: %s\n", qPrintable(problem));
    ui.rebuildToolActions();
    // A document the host is asked to show (a plug-in's manual) opens in the desktop's viewer; a script run
    // names it on stderr instead.
    QObject::connect(&app, &DzApp::urlShown, &app, [scripted, window](QString const& url) {
        if (scripted) {
            std::fprintf(stderr, "pfhost: shown: %s\n", qPrintable(url));
            return;
        }
        QUrl target(url);
        if (url.startsWith(QLatin1String("file://"))) {
            // "file:///" and an absolute path make four slashes: the local path is what follows, one slash
            // kept.
            QString path = url.mid(7);
            while (path.startsWith(QLatin1String("//"))) path.remove(0, 1);
            if (!QFileInfo::exists(path)) {
                QMessageBox::warning(
                    window, QStringLiteral("pfhost"),
                    QStringLiteral("cannot show %1: the file does not exist").arg(dzQuotedPath(path)));
                return;
            }
            target = QUrl::fromLocalFile(path);
        }
        if (!QDesktopServices::openUrl(target))
            QMessageBox::warning(window, QStringLiteral("pfhost"),
                                 QStringLiteral("cannot show %1: no program here opens it")
                                     .arg(dzQuotedPath(target.toString())));
    });
    // What the scene's use must tell (a subdivision lowered for want of memory) may come while a view draws:
    // the box waits for the event loop. A script run prints it on stderr.
    QObject::connect(&app, &DzApp::noticed, &app, [scripted, window](QString const& text) {
        if (scripted) {
            std::fprintf(stderr, "pfhost: %s\n", qPrintable(text));
            return;
        }
        QMetaObject::invokeMethod(
            window, [window, text] { QMessageBox::warning(window, QStringLiteral("pfhost"), text); },
            Qt::QueuedConnection);
    });
    app.emitStarting();

    QString const first = parser.isSet(mesh) ? parser.value(mesh) : parser.value(sceneFile);
    QString notice;
    if (!first.isEmpty()) {
        QString error;
        if (!ui.open(first, &error, &notice)) {
            std::fprintf(stderr, "pfhost: %s\n", qPrintable(error));
            return 1;
        }
    }

    if (!scripted) {
        if (parser.isSet(size))
            window->getViewportArea()->setMinimumSize(width, height);
        window->show();
        if (!notice.isEmpty())
            QMessageBox::warning(window, QStringLiteral("pfhost"), notice);
        return QApplication::exec();
    }
    if (!notice.isEmpty())
        std::fprintf(stderr, "pfhost: %s\n", qPrintable(notice));

    // The views draw with OpenGL, so the window is shown (under Xvfb on a machine without a display).
    window->getViewportArea()->setFixedSize(width, height);
    // The window around the view: no wider or taller than the view and the docks need.
    window->resize(window->minimumSizeHint());
    window->show();
    if (!QTest::qWaitForWindowExposed(window, 10000)) {
        std::fprintf(stderr, "pfhost: the window was not shown (no X server? run under xvfb-run)\n");
        return 1;
    }
    Dz3DViewport* view = window->getViewportMgr()->getViewport(0)->get3DViewport();
    view->grabPixels();
    if (!view->context() || !view->context()->isValid()) {
        std::fprintf(stderr,
                     "pfhost: the 3D view has no OpenGL context (run under xvfb-run with the xcb "
                     "platform)\n");
        return 1;
    }
    if (!first.isEmpty())
        view->frameScene();
    HostScript runner(window, parser.value(script));
    int const result = runner.run();
    if (result != 0)
        std::fprintf(stderr, "%s\n", qPrintable(runner.error()));
    // Tools are deactivated before the application goes.
    window->getViewportMgr()->setActiveTool(window->getViewportMgr()->findTool(QStringLiteral("DzPickTool")));
    return result;
}
