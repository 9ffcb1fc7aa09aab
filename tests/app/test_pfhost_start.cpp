// pfhost as a newcomer starts it: without a display, with a plug-in folder that gives nothing to load, and
// what a script prints, in the order its lines run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

#include "pfhost_runner.h"

namespace {

// A machine without any display: neither X nor Wayland, and Qt left to its default platform.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (char const* name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) env.remove(name);
    return env;
}

// The lines the platform adds on its own (a missing runtime folder, Qt's categorised warnings such as an X
// error on a busy server) are no part of what pfhost prints.
QString withoutPlatformNoise(QString const& text) {
    QStringList kept;
    for (QString const& line : text.split('\n'))
        if (!line.startsWith("QStandardPaths:") && !line.startsWith("qt."))
            kept << line;
    return kept.join('\n');
}

char const* const kNoDisplay =
    "pfhost: cannot open a window: DISPLAY is not set (without a display, run pfhost under xvfb-run: "
    "xvfb-run -a pfhost ARGUMENTS)\n";

}  // namespace

TEST(PfhostStart, WithoutADisplayHelpPrintsAndAStartSaysToRunUnderXvfb) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QStringList args;
        int exitCode;
        char const* err;  // the whole of standard error
    } const cases[] = {
        {{"--help"}, 0, ""},
        {{}, 1, kNoDisplay},
        {{"--script", "run.txt", "--mesh", "model.obj"}, 1, kNoDisplay},
        // The options are checked before the display is missed.
        {{"--size", "big"}, 2, "pfhost: --size must be WxH, at least 64x48, such as 640x480\n"},
    };
    for (Case const& c : cases) {
        PfhostRun const r =
            runWith(dir.path(), PFHOST_EXE, QStringList{"--settings", dir.filePath("settings")} + c.args,
                    withoutDisplay());
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_EQ(r.err.toStdString(), c.err) << c.args.join(' ').toStdString();
    }
    PfhostRun const help = runWith(dir.path(), PFHOST_EXE, {"--help"}, withoutDisplay());
    EXPECT_TRUE(help.out.contains("  project X Y Z [NAME]")) << help.out.toStdString();
    EXPECT_FALSE(QDir(dir.filePath("settings")).exists()) << "a run that opens no window writes no settings";
}

TEST(PfhostStart, ADisplayThatCannotBeReachedIsSaidInPfhostsWords) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcessEnvironment env = withoutDisplay();
    env.insert("DISPLAY", ":65000");  // no X server listens there
    PfhostRun const r = runWith(dir.path(), PFHOST_EXE, {"--settings", dir.filePath("settings")}, env);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(
        r.err.endsWith("pfhost: cannot open a window: Qt cannot connect to the display \":65000\" "
                       "(without a display, run pfhost under xvfb-run: xvfb-run -a pfhost ARGUMENTS)\n"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Reinstalling")) << r.err.toStdString();
}

// Each way a plug-in folder gives nothing to load is named with the folder, and pfhost starts without it.
TEST(PfhostStart, APluginFolderThatGivesNothingToLoadIsNamedWithTheReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeTextFile(dir.filePath("script.txt"), "expect tool DzPickTool\n"));
    ASSERT_TRUE(writeTextFile(dir.filePath("a-file"), "not a folder\n"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("empty"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    ASSERT_TRUE(QFile::copy(QDir(QStringLiteral(FX_PLUGIN_DIR)).filePath("fixture_good.so"),
                            dir.filePath("locked/fixture_good.so")));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("locked"), QFileDevice::Permissions()));
    struct Case {
        QString folder;
        char const* reason;
        bool unprivileged;  // run without root's right to read every folder
    } const cases[] = {
        {dir.filePath("a-file"), "it is a file, not a folder", false},
        {dir.filePath("empty"), "the plug-in folder holds no library", false},
        {QString(""), "the plug-in folder's name is empty", false},
        {dir.filePath("none"), "the plug-in folder does not exist", false},
        {dir.filePath("locked"), "the plug-in folder cannot be read (no permission)", true},
    };
    for (Case const& c : cases) {
        QStringList const args{"--settings", dir.filePath("settings"),
                               "--script",   "script.txt",
                               "--size",     "320x240",
                               "--plugins",  c.folder};
        // Root reads every folder; without the capabilities that allow it, root is refused as anyone is.
        bool const dropRights = c.unprivileged && geteuid() == 0;
        PfhostRun const r =
            dropRights
                ? runWith(dir.path(), "setpriv",
                          QStringList{"--bounding-set", "-dac_override,-dac_read_search", PFHOST_EXE} + args,
                          QProcessEnvironment::systemEnvironment())
                : runWith(dir.path(), PFHOST_EXE, args, QProcessEnvironment::systemEnvironment());
        if (dropRights && (r.exitCode == -1 || r.err.startsWith("setpriv:"))) {
            // Without setpriv, or in a container that may not drop capabilities, root cannot be refused.
            std::fprintf(stderr, "not checked (%s): %s", c.reason, qPrintable(r.err));
            continue;
        }
        EXPECT_EQ(r.exitCode, 0) << c.reason << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(
            QStringLiteral("pfhost: cannot load plug-in \"%1\": %2\n").arg(c.folder, c.reason)))
            << r.err.toStdString();
    }
    QFile::setPermissions(dir.filePath("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// A line's output comes when the line runs: project's pixel between pf-summary's and the answer's lines as
// the script has them, and the failing line's message last.
TEST(PfhostStart, EachLinesOutputIsPrintedWhenTheLineRuns) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeTextFile(dir.filePath("grid.obj"), gridObj(2, 2)));
    ASSERT_TRUE(writeTextFile(dir.filePath("script.txt"),
                              "open grid.obj\n"
                              "project 0.5 0.5 0\n"
                              "tool PfTool\n"
                              "pf-summary\n"
                              "project 1.5 0.5 0\n"
                              "answer OK\n"
                              "pf-run reset\n"
                              "project 0.5 1.5 0\n"
                              "expect nodes 2\n"));
    PfhostRun const r =
        runWith(dir.path(), PFHOST_EXE,
                {"--settings", dir.filePath("settings"), "--script", "script.txt", "--size", "320x240"},
                QProcessEnvironment::systemEnvironment(), /*merged=*/true);
    EXPECT_EQ(r.exitCode, 1);
    QRegularExpression const order(
        "^project 0\\.5 0\\.5 0 -> \\d+ \\d+\n"
        "pf-summary: node grid, 0 deltas \\(0 non-zero\\), largest offset 0\\.0000, undo steps 0 of 0\n"
        "project 1\\.5 0\\.5 0 -> \\d+ \\d+\n"
        "answer: \"[^\"\n]*\" with OK\n"
        "project 0\\.5 1\\.5 0 -> \\d+ \\d+\n"
        "script\\.txt:9: expected nodes 2, found 1\n$");
    QString const printed = withoutPlatformNoise(r.out);
    EXPECT_TRUE(order.match(printed).hasMatch()) << printed.toStdString();
}

// A screenshot that cannot be written says why; a script that cannot be read is named as pfhost's message.
TEST(PfhostStart, AFailedScreenshotAndAMissingScriptSayWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        char const* script;
        char const* message;
    } const cases[] = {
        {"screenshot out/view.png\n",
         "script.txt:1: screenshot: cannot write screenshot \"out/view.png\": there is no folder \"out\"\n"},
        {"screenshot view.pgn\n",
         "script.txt:1: screenshot: cannot write screenshot \"view.pgn\": the suffix \"pgn\" names no image "
         "format that pfhost writes (it writes "},
        {"screenshot view\n",
         "script.txt:1: screenshot: cannot write screenshot \"view\": the name has no suffix to give the "
         "format (it writes "},
    };
    for (Case const& c : cases) {
        ASSERT_TRUE(writeTextFile(dir.filePath("script.txt"), c.script));
        PfhostRun const r = runPfhost(dir.path(), {"--settings", dir.filePath("settings"), "--script",
                                                   "script.txt", "--size", "320x240"});
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QRegularExpression("\\(it writes [a-z, ]*png[a-z, ]*\\)\n")) ||
                    QString::fromUtf8(c.message).endsWith('\n'))
            << r.err.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"view*"}).isEmpty()) << "a refused screenshot leaves no file";

    PfhostRun const missing =
        runPfhost(dir.path(), {"--settings", dir.filePath("settings"), "--script", "nothing-here.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(withoutPlatformNoise(missing.err) ==
                "pfhost: cannot read script \"nothing-here.txt\": No such file or directory\n")
        << missing.err.toStdString();
}
