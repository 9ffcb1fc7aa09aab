// pfhost's script mode, run as a separate process on small scripts (under the suites' X server).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "pfhost_runner.h"
#include <QTextStream>

namespace {

using Outcome = PfhostRun;

// A 2 x 2 grid of quads on the XY plane, from (0, 0) to (2, 2).
class HostScript : public PfhostScriptTest {
protected:
    // Every test of this suite runs on a 2 by 2 grid. "320x240" is passed as --size on each run,
    // which is why the screenshot below is expected at exactly 320 by 240 pixels.
    HostScript() : PfhostScriptTest(2, 2, "320x240") {}
    // Each call writes the text anew as script.txt in the test folder, so every message a test
    // looks for names "script.txt:N", where N counts the script's own lines from 1, comments and
    // blank lines included.
    Outcome script(QString const& text, QStringList const& more = {}) const { return run(text, more); }
};

// One run walks through most kinds of command. An exit code of 0 means that every expect line held
// and no command failed.
TEST_F(HostScript, ARunOpensClicksChecksSavesAndTakesAScreenshot) {
    // The camera line gives an eye point and then a target point. In the script, a click at pixel
    // (2, 2) leaves no primary node, while a click at the point projected from the grid position
    // (1.5, 0.5) selects the grid again. Selecting all facets and then shrinking is checked to
    // leave all 4 selected.
    Outcome const r = script(
        "# comments and blank lines are skipped\n"
        "\n"
        "open grid.obj\n"
        "expect nodes 1\n"
        "expect primary grid   # the imported node is selected\n"
        "camera 1 1 6 1 1 0\n"
        "project 1.5 0.5 0 corner\n"
        "click 2 2\n"
        "expect primary none\n"
        "click @corner\n"
        "expect primary grid\n"
        "action DzFacetSelAllAction\n"
        "expect selected-facets 4\n"
        "action DzFacetSelShrinkAction\n"
        "expect selected-facets 4\n"
        "key Escape\n"
        "wheel -120 ctrl\n"
        "drag 10 10 60 30 right\n"
        "screenshot shot.png\n"
        "save \"saved scene.pfscene\"\n"
        "tool DzPickTool\n"
        "expect tool DzPickTool\n");
    // On failure, standard error is printed, since it holds the failing line and its message.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // project echoes its input followed by "->" and the screen position it computed. Only the
    // echoed prefix is checked, not the pixel values.
    EXPECT_TRUE(r.out.contains("project 1.5 0.5 0 -> ")) << r.out.toStdString();
    // An image that cannot be read gives a null QImage, whose size would not match.
    QImage const shot(path("shot.png"));
    EXPECT_EQ(shot.size(), QSize(320, 240));
    // The name holds a space, so the script quotes it; this checks that the quoted path reached
    // the file system whole.
    ASSERT_TRUE(QFile::exists(path("saved scene.pfscene")));

    // A second process loads the saved scene through --scene. It finds the one node, and no
    // primary node is selected after the load.
    Outcome const again = script("expect nodes 1\nexpect primary none\n", {"--scene", "saved scene.pfscene"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

// A NUL byte in a path would end the name for the system (save "x.json<NUL>tail.json" wrote x.json): every
// command that takes a path fails its line, naming where the NUL is, and nothing is read or written instead.
TEST_F(HostScript, APathHoldingANulFailsItsLine) {
    // A QString of one character, U+0000, spliced into each path below.
    QString const nul(QChar(0));
    struct Case {
        QString line;
        char const* message;
    } const cases[] = {
        {"save \"x.json" + nul + "tail.json\"",
         "save: cannot save scene file \"x.json\\0tail.json\": the path holds a NUL character at offset 6"},
        {"save x.pfscene" + nul + ".pfscene",
         "save: cannot save scene file \"x.pfscene\\0.pfscene\": the path holds a NUL character at offset 9"},
        {"open \"x.json" + nul + "tail.json\"",
         "open: cannot load scene file \"x.json\\0tail.json\": the path holds a NUL character at offset 6"},
        {"open grid.obj" + nul + ".obj",
         "open: cannot import mesh file \"grid.obj\\0.obj\": the path holds a NUL character at offset 8"},
        {"screenshot \"x.png" + nul + "tail.png\"",
         "screenshot: cannot write screenshot \"x.png\\0tail.png\": the path holds a NUL character at offset "
         "5"},
    };
    for (Case const& c : cases) {
        Outcome const r = script("expect nodes 0\n" + c.line + "\n");
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        // The offset counts the characters before the NUL. For example, "x.json" has 6 characters,
        // giving offset 6, and "grid.obj" gives 8. The message shows the NUL as a backslash-zero.
        EXPECT_TRUE(r.err.contains(QString("script.txt:2: ") + c.message + "\n")) << r.err.toStdString();
        // No file whose name starts with "x." may exist afterwards: neither the part before the
        // NUL nor anything else was written.
        EXPECT_EQ(QDir(dir.path()).entryList({"x.*"}), QStringList()) << r.err.toStdString();
    }
}

// Two projected points are used, one on the mesh and one off it. After select-all, @inside is
// checked first against one colour and then against the colour @outside had. The script expects
// the second of these to fail.
TEST_F(HostScript, ThePixelsShowTheMeshAndTheHostsFacetSelection) {
    Outcome const r = script(
        "open grid.obj\n"
        "camera 1 1 6 1 1 0\n"
        "project 0.5 0.5 0 inside\n"
        "project -1 -1 0 outside\n"
        "expect pixel @outside 56 61 69 3\n"
        "action DzFacetSelAllAction\n"
        "expect pixel @inside 242 140 64 40\n"
        "expect pixel @inside 56 61 69 3\n");
    EXPECT_EQ(r.exitCode, 1);
    // Only the last check fails, on its own line.
    EXPECT_TRUE(r.err.contains("script.txt:8: expected pixel ")) << r.err.toStdString();
}

// The first script tries to save a scene over the mesh file it just opened.
TEST_F(HostScript, SaveNeverWritesOverTheMeshAndNothingAsksAboutUnsavedWork) {
    // The exact bytes written by SetUp, kept to compare with the file after the refused save.
    QByteArray const mesh = gridObj(2, 2);
    Outcome r = script("open grid.obj\nsave grid.obj\n");
    // save refuses any name that does not end in ".pfscene" or ".json" and fails the line.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.err.contains("script.txt:2: save: cannot save scene file \"grid.obj\": a scene file's name ends in "
                       "\".pfscene\" or \".json\""))
        << r.err.toStdString();
    QFile obj(path("grid.obj"));
    ASSERT_TRUE(obj.open(QIODevice::ReadOnly));
    // The mesh file is byte for byte what SetUp wrote.
    EXPECT_EQ(obj.readAll(), mesh);
    // No file with the ".saving" suffix is left behind either.
    EXPECT_FALSE(QFile::exists(path("grid.obj.saving")));
    // An edited scene is replaced by another and the run ends, with no box asking to save it.
    r = script(
        "open grid.obj\nsave saved.pfscene\nopen grid.obj\nexpect nodes 2\nopen saved.pfscene\nexpect nodes "
        "1\n"
        "open grid.obj\n");
    // Opening an OBJ adds a node to the scene, so the count reaches 2. Opening a scene file
    // replaces everything, so the count goes back to 1. The final open with unsaved changes still
    // ends with exit 0, without waiting on any prompt.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

// Each case is a whole script that fails on one line; its message must name that line and say what
// was wrong.
TEST_F(HostScript, ErrorsNameTheLineAndWhatWasWrong) {
    struct Case {
        char const* script;
        char const* message;
    };
    // The "open missing.obj" case checks only the line prefix, not the importer's wording. The
    // camera cases cover an eye equal to its target and points too far apart.
    Case const cases[] = {
        {"open grid.obj\nbogus 1 2\n", "script.txt:2: unknown command \u201Cbogus\u201D"},
        {"\n# only a comment\nclick 10\n", "script.txt:3: click: a position needs X and Y"},
        {"click ten 20\n", "script.txt:1: click: X must be a number, not \u201Cten\u201D"},
        {"click 10 20 hyper\n",
         "script.txt:1: click: unknown modifier or button \u201Chyper\u201D (shift, ctrl, alt, left, right, "
         "middle)"},
        {"project 1 2 3\nclick @far\n",
         "script.txt:2: click: no projected point \u201C@far\u201D (use project first)"},
        {"expect nodes 3\n", "script.txt:1: expected nodes 3, found 0"},
        {"open missing.obj\n", "script.txt:1: "},
        {"open grid.obj\nexpect primary other\n",
         "script.txt:2: expected primary \u201Cother\u201D, found \u201Cgrid\u201D"},
        {"action NoSuchAction\n",
         "script.txt:1: action: there is no action of class \u201CNoSuchAction\u201D"},
        {"tool NoSuchTool\n", "script.txt:1: tool: there is no tool of class \u201CNoSuchTool\u201D"},
        {"key Hyper\n", "script.txt:1: key: unknown key \u201CHyper\u201D"},
        {"undo\n", "script.txt:1: undo: there is nothing to undo"},
        {"redo\n", "script.txt:1: redo: there is nothing to redo"},
        {"save\n", "script.txt:1: usage: save PATH"},
        {"open \"grid.obj\n", "script.txt:1: open: unclosed double quote"},
        {"expect selected-facets 1\n",
         "script.txt:1: expect selected-facets: no node with geometry is selected"},
        {"expect wobble 1\n", "script.txt:1: expect: unknown check \u201Cwobble\u201D"},
        // Numbers a person may type that do not fit what they stand for.
        {"drag 0 0 1e9 1e9\n",
         "script.txt:1: drag: X must lie between -100000 and 100000 pixels, not \u201C1e9\u201D"},
        {"click 10 -1e10\n",
         "script.txt:1: click: Y must lie between -100000 and 100000 pixels, not \u201C-1e10\u201D"},
        {"click inf 1\n", "script.txt:1: click: X must be a finite number, not \u201Cinf\u201D"},
        {"project 1e39 0 0\n",
         "script.txt:1: project: X must lie within the single-precision range (about \u00B13.4e38), not "
         "\u201C1e39\u201D"},
        {"project nan 0 0\n", "script.txt:1: project: X must be a finite number, not \u201Cnan\u201D"},
        {"camera 1 1 6 1 1 0\nproject 2 1 5.99999\n",
         "script.txt:2: project: the point falls more than 100000 pixels outside the view"},
        {"camera 0 0 0 0 0 0\n",
         "script.txt:1: camera: the eye and the target are one point, which gives the camera no direction"},
        {"camera -3e38 0 0 3e38 0 0\n", "script.txt:1: camera: the eye and the target are too far apart"},
    };
    // Every script is run in its own process, so one case's scene never carries into the next.
    for (Case const& c : cases) {
        Outcome const r = script(QString::fromUtf8(c.script));
        EXPECT_EQ(r.exitCode, 1) << c.script;
        // contains rather than equality, because pfhost may print other lines to standard error
        // before the message.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message)))
            << "script: " << c.script << "\nstderr: " << r.err.toStdString();
    }
}

// Every value that does not fit is named with its range, the line's command once in front: the message is the
// whole line.
TEST_F(HostScript, ValuesOutsideTheirRangeAreNamedWithTheRange) {
    struct Case {
        // The snapshot named "before" gives the pf-mesh-same cases something that exists; "after"
        // does not.
        char const* line;  // after "open grid.obj", "tool PfTool" and a snapshot
        char const* message;
    } const cases[] = {
        {"pf-falloff 1e308",
         "pf-falloff: RADIUS must be a whole number between 0 and 2147483647 (tenths of a unit), not "
         "\u201C1e308\u201D"},
        {"pf-falloff -5",
         "pf-falloff: RADIUS must be a whole number between 0 and 2147483647 (tenths of a unit), not "
         "\u201C-5\u201D"},
        {"pf-falloff 2.5",
         "pf-falloff: RADIUS must be a whole number between 0 and 2147483647 (tenths of a unit), not "
         "\u201C2.5\u201D"},
        {"pf-falloff 5 99",
         "pf-falloff: MODE must be a whole number between 0 and 6 (0 smooth, 1 sphere, 2 inverse square, 3 "
         "sharp, 4 linear, 5 constant, 6 random), not \u201C99\u201D"},
        {"pf-falloff wide", "pf-falloff: RADIUS must be a whole number, not \u201Cwide\u201D"},
        {"pf-gizmo-rotate z 1e308",
         "pf-gizmo-rotate: DEGREES must lie strictly between -360 and 360, not \u201C1e308\u201D"},
        {"pf-gizmo-rotate z -360",
         "pf-gizmo-rotate: DEGREES must lie strictly between -360 and 360, not \u201C-360\u201D"},
        {"pf-gizmo-drag x 1e39 0 0",
         "pf-gizmo-drag: DX must lie within the single-precision range (about \u00B13.4e38), not "
         "\u201C1e39\u201D"},
        {"expect pf-mesh-same before nan",
         "expect pf-mesh-same: TOL must be a finite number, not \u201Cnan\u201D"},
        {"expect pf-mesh-same before -1", "expect pf-mesh-same: TOL must be 0 or more, not \u201C-1\u201D"},
        {"expect pf-mesh-same after", "expect pf-mesh-same: no snapshot named \u201Cafter\u201D"},
        {"expect nodes 1e308",
         "expect nodes: N must be a whole number between 0 and 2147483647, not \u201C1e308\u201D"},
        {"expect pf-deltas -1",
         "expect pf-deltas: N must be a whole number between 0 and 2147483647, not \u201C-1\u201D"},
        {"expect pf-faces 0 -1",
         "expect pf-faces: I must be a whole number between 0 and 2147483647, not \u201C-1\u201D"},
        {"expect pixel 1 1 300 0 0",
         "expect pixel: R must be a whole number between 0 and 255, not \u201C300\u201D"},
        {"expect morph Bump nan", "expect morph: VALUE must be a finite number, not \u201Cnan\u201D"},
        {"morph-dial Bump 1e39",
         "morph-dial: VALUE must lie within the single-precision range (about \u00B13.4e38), not "
         "\u201C1e39\u201D"},
        {"wheel 1e9",
         "wheel: DELTA must be a whole number between -12000 and 12000 (120 is one notch), not "
         "\u201C1e9\u201D"},
        {"wait -5", "wait: MS must be a whole number between 0 and 600000 milliseconds, not \u201C-5\u201D"},
        {"widget-slider pSliderFalloffRadius 5000",
         "widget-slider: the value of \u201CpSliderFalloffRadius\u201D must lie between 0 and 1000, not "
         "\u201C5000\u201D"},
        {"camera 0 0 1 0 0 nan", "camera: TZ must be a finite number, not \u201Cnan\u201D"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.line);
        Outcome const r =
            script(QStringLiteral("open grid.obj\ntool PfTool\npf-mesh-snapshot before\n") + c.line + "\n");
        EXPECT_EQ(r.exitCode, 1);
        // The message must be a whole line: it either starts the output or follows a newline, and
        // it ends with a newline. A longer message that merely contains it would not pass.
        EXPECT_TRUE(r.err.contains("\nscript.txt:4: " + QString::fromUtf8(c.message) + "\n") ||
                    r.err.startsWith("script.txt:4: " + QString::fromUtf8(c.message) + "\n"))
            << r.err.toStdString();
    }
}

// A word that a command does not take is named, a check that cannot fail is refused, and a number of
// millions of digits is read in one pass: each message is the whole line, its command once in front.
TEST_F(HostScript, RefusedWordsAreNamedAndChecksThatCannotFailAreRefused) {
    // Ten million nines, to check that reading such a number fails with its message rather than
    // stalling or overflowing.
    QString const digits(10'000'000, '9');
    // A long value is echoed as its first 106 characters, an ellipsis, and its last 53. For
    // example, with "...9.5e" the last 53 characters are 50 nines followed by ".5e", which is why
    // cut.chopped(3) is followed by ".5e" below.
    QString const cut = QStringLiteral("\u201C") + QString(106, '9') + QChar(0x2026) + QString(53, '9');
    struct Case {
        QString line;
        QString message;
    } const cases[] = {
        {"expect log", "usage: expect log TEXT"},
        {"expect log \"\"", "expect log: TEXT is empty, which every log line holds"},
        {"pf-gizmo-rotate w 10", "pf-gizmo-rotate: the axis must be x, y or z, not \u201Cw\u201D"},
        {"pf-gizmo-drag X 0 0 1", "pf-gizmo-drag: the axis must be x, y or z, not \u201CX\u201D"},
        {"pf-run bogus", "pf-run: the command must be reset, load or save, not \u201Cbogus\u201D"},
        {"pf-selection-type triangle",
         "pf-selection-type: the selection type must be vertex, edge or face, not \u201Ctriangle\u201D"},
        {"morph-favorite Bump maybe", "morph-favorite: the mark must be on or off, not \u201Cmaybe\u201D"},
        {"screenshot shot.png all", "screenshot: what follows PATH can only be window, not \u201Call\u201D"},
        {"pf-run", "usage: pf-run reset|load|save"},
        {"open \"grid.obj", "open: unclosed double quote"},
        {"expect log \"loaded", "expect log: unclosed double quote"},
        {"\"open grid.obj", "unclosed double quote"},
        {"click " + digits + " 5", "click: X must be a finite number, not " + cut + "\u201D"},
        {"click 5 " + digits + ".5e", "click: Y must be a number, not " + cut.chopped(3) + ".5e\u201D"},
        {"wait " + digits + "e5", "wait: MS must be a whole number between 0 and 600000 milliseconds, not " +
                                      cut.chopped(2) + "e5\u201D"},
    };
    for (Case const& c : cases) {
        // The trace shows only the first 40 characters, because some lines are millions of
        // characters long.
        SCOPED_TRACE(c.line.left(40).toStdString());
        Outcome const r = script(c.line + "\n");
        EXPECT_EQ(r.exitCode, 1);
        QString const whole = "script.txt:1: " + c.message + "\n";
        // Only the first 400 characters of standard error are printed on failure, which keeps a
        // failing echo of the long lines readable.
        EXPECT_TRUE(r.err.contains("\n" + whole) || r.err.startsWith(whole)) << r.err.left(400).toStdString();
    }
}

// A value echoed in a message is cut in its middle when long, and a NUL in it does not end the message.
TEST_F(HostScript, AMessageEchoesALongOrStrangeValueBoundedAndWhole) {
    // Written directly rather than through script(), to build a ten-million-byte name as a
    // QByteArray.
    writeTextFile(path("script.txt"), "open grid.obj\nselect " + QByteArray(10'000'000, 'a') + "\n");
    Outcome const r = runFile("script.txt");
    EXPECT_EQ(r.exitCode, 1);
    QString const start = QStringLiteral("script.txt:2: select: there is no node \u201C") +
                          QString(106, 'a') + QChar(0x2026) + QString(53, 'a') + QStringLiteral("\u201D\n");
    // The name is cut to 106 characters, an ellipsis, and 53 characters, as in the numeric cases
    // above.
    EXPECT_TRUE(r.err.contains(start)) << r.err.left(400).toStdString();
    // The whole of standard error stays under 2000 characters even though the name had ten
    // million.
    EXPECT_LT(r.err.size(), 2000);

    // A NUL and a control byte inside a node name; both must appear escaped, and the message must
    // go on past them.
    writeTextFile(path("script.txt"),
                  "open grid.obj\nselect ab" + QByteArray(1, '\0') + "cd" + QByteArray(1, '\x01') + "ef\n");
    Outcome const named = runFile("script.txt");
    // The NUL is shown as \0 and byte 0x01 as \x01, and the closing quote still follows.
    EXPECT_TRUE(named.err.contains("script.txt:2: select: there is no node \u201Cab\\0cd\\x01ef\u201D\n"))
        << named.err.toStdString();
}

// With that numbering, a click near (1, 1) selects vertex 2. A click near the edge from (1, 0) to
// (1, 1) selects that edge, whose vertices are 1 and 2. The last line names a type the command
// refuses, so the run ends there with exit code 1.
TEST_F(HostScript, TheToolsSelectionTypeIsChosenByScript) {
    // The importer numbers vertices in the order the facets first use them: (0, 0) 0, (1, 0) 1, (1, 1) 2.
    Outcome const r = script(
        "open grid.obj\n"
        "camera 1 1 6 1 1 0\n"
        "tool PfTool\n"
        "pf-selection-type vertex\n"
        "project 1.1 0.9 0 a\n"
        "click @a\n"
        "expect pf-vertices 2\n"
        "pf-selection-type edge\n"
        "project 1.02 0.5 0 b\n"
        "click @b\n"
        "expect pf-vertices 1 2\n"
        "pf-selection-type corner\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(
        r.err.contains("script.txt:12: pf-selection-type: the selection type must be vertex, edge or "
                       "face, not \u201Ccorner\u201D\n"))
        << r.err.toStdString();
}

// Mistakes in the arguments themselves exit with 2. A script file that cannot be read exits with
// 1, like any failing script line, and --help exits with 0.
TEST_F(HostScript, CommandLineMistakesAreRefusedWithExitCodeTwo) {
    Outcome const both = pfhost({"--script", "x.txt", "--mesh", "a.obj", "--scene", "b.pfscene"});
    // --mesh and --scene each load something at start, so giving both is refused.
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_TRUE(both.err.contains("give --mesh or --scene, not both")) << both.err.toStdString();
    Outcome const size = pfhost({"--script", "x.txt", "--size", "big"});
    EXPECT_EQ(size.exitCode, 2);
    struct Case {
        QStringList args;
        char const* message;
    };
    Case const cases[] = {
        {{"--bogus"}, "pfhost: Unknown option 'bogus'."},
        {{"--script"}, "pfhost: Missing value after '--script'."},
        {{"--script", "x.txt", "stray"}, "pfhost: unexpected argument \"stray\""},
    };
    for (Case const& c : cases) {
        Outcome const r = pfhost(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
    // The arguments themselves are valid here, so this failure counts as a script failure rather
    // than a command-line mistake.
    Outcome const missing = pfhost({"--script", "nothing-here.txt"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("cannot read script \"nothing-here.txt\"")) << missing.err.toStdString();
    Outcome const help = pfhost({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The help text lists the script commands with their arguments.
    EXPECT_TRUE(help.out.contains("project X Y Z [NAME]")) << help.out.toStdString();
}

}  // namespace

// A damaged mesh file on which assimp's reader crashes (an MD5 cut in half) or whose reader's message quotes
// the rest of the file (an AC with a line end in its material) fails its line with one short message naming
// the file, and pfhost itself lives on to report it.
TEST_F(HostScript, ADamagedMeshFailsItsLineAndPfhostLivesOn) {
    // Both files come from the system's assimp test models. The test is skipped rather than failed
    // where that package is not installed.
    QFile md5("/usr/share/assimp/models/MD5/SimpleCube.md5mesh"), ac("/usr/share/assimp/models/AC/Wuson.ac");
    if (!md5.open(QIODevice::ReadOnly) || !ac.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "the models of assimp-testmodels are missing";
    QByteArray const cube = md5.readAll();
    // The first half of the MD5 file, cut at half its byte length.
    ASSERT_TRUE(writeTextFile(path("cut.md5mesh"), cube.left(cube.size() / 2)));
    QByteArray wuson = ac.readAll();
    // One byte of the AC file is overwritten with a line end, making the case the comment above
    // describes.
    wuson[36] = '\n';
    ASSERT_TRUE(writeTextFile(path("long.ac"), wuson));

    Outcome const crashed = script("open grid.obj\nopen cut.md5mesh\nexpect nodes 1\n");
    EXPECT_EQ(crashed.exitCode, 1) << crashed.err.toStdString();
    // The pattern accepts any wording of how the importer ended. Only the line number, the file
    // name and the closing words are fixed.
    EXPECT_TRUE(crashed.err.contains(QRegularExpression(
        "script.txt:2: open: cannot import mesh file \"cut.md5mesh\": the importer ended .* while "
        "reading it\n")))
        << crashed.err.toStdString();

    // The damaged mesh is given through --mesh, so it fails while pfhost starts, before any script
    // line runs.
    Outcome const quoted = script("expect nodes 0\n", {"--mesh", "long.ac"});
    EXPECT_EQ(quoted.exitCode, 1) << quoted.err.toStdString();
    // The reader's message must end with "..." on the same line, which shows that its quote of the
    // file was cut.
    QRegularExpressionMatch const line =
        QRegularExpression("cannot import mesh file \"long.ac\": Cannot parse string [^\n]*\\.\\.\\.\n")
            .match(quoted.err);
    ASSERT_TRUE(line.hasMatch()) << quoted.err.left(2000).toStdString();
    // The whole matched line stays under 400 characters.
    EXPECT_LT(line.capturedLength(), 400);
}

TEST_F(HostScript, TimesPrintEachCommandsWallTimeButNotComments) {
    // runPfhost passes the system environment as it stands at the call, so the child sees the
    // variable. It is unset again before any assertion can end the test.
    qputenv("HV_SCRIPT_TIMES", "1");
    Outcome const r = script("# a comment\nopen grid.obj\n\nexpect nodes 1\n");
    qunsetenv("HV_SCRIPT_TIMES");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Each timed line shows the file, the line number, the wall time in milliseconds with one
    // decimal, and the command as written.
    EXPECT_TRUE(
        r.err.contains(QRegularExpression("pfhost: script.txt:2: [0-9]+\\.[0-9] ms: open grid.obj\n")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QRegularExpression("script.txt:4: [0-9]+\\.[0-9] ms: expect nodes 1\n")));
    EXPECT_FALSE(r.err.contains("script.txt:1:"));
    EXPECT_FALSE(r.err.contains("script.txt:3:"));
}
