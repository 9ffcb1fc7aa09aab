// Gizmo drags through pfhost's script mode: the commands that grab the gizmo, the mesh snapshots that the
// demo compares, undo and redo, and a saved scene that gives the edited mesh back.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "pfhost_runner.h"

namespace {

using DragRun = PfhostRun;
using Vec3 = std::array<double, 3>;

// The plug-in modifier's deltas of the first node in a saved scene, by vertex index.
std::map<int, Vec3> savedDeltas(QString const& path) {
    std::map<int, Vec3> deltas;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return deltas;
    QJsonObject const object =
        QJsonDocument::fromJson(file.readAll())["nodes"].toArray().at(0)["object"].toObject();
    for (QJsonValue const& modifier : object["modifiers"].toArray())
        for (QJsonValue const& group : modifier["extra"]["hv_deltas"]["values"].toArray()) {
            QJsonArray const g = group.toArray();
            deltas[g.at(0).toInt()] = {g.at(1).toDouble(), g.at(2).toDouble(), g.at(3).toDouble()};
        }
    return deltas;
}

// A 4 x 4 grid of quads on the XY plane, from (0, 0) to (4, 4).
class HostDragScript : public PfhostScriptTest {
protected:
    HostDragScript() : PfhostScriptTest(4, 4, "400x300") {}
};

QString const kSetUp =
    "open grid.obj\n"
    "camera 2 -3 6 2 2 0\n"
    "tool PfTool\n"
    "pf-mesh-snapshot original\n"
    "project 2.5 2.5 0 face\n"
    "click @face\n"
    "expect pf-faces 10\n"
    "pf-falloff 15 4\n";

}  // namespace

TEST_F(HostDragScript, DragsUndoesRedoesSavesAndLoadsBack) {
    DragRun const r = run(kSetUp +
                          "pf-gizmo-drag z 0 0 1\n"
                          "expect pf-mesh-differs original\n"
                          "pf-mesh-snapshot pulled\n"
                          // The finished drag follows the falloff, and back.
                          "pf-falloff 5\n"
                          "expect pf-mesh-differs pulled\n"
                          "pf-falloff 15\n"
                          "expect pf-mesh-same pulled\n"
                          "pf-gizmo-rotate z 30\n"
                          "expect pf-mesh-differs pulled\n"
                          "pf-mesh-snapshot edited\n"
                          "pf-summary\n"
                          "undo\n"
                          "expect pf-mesh-same pulled\n"
                          "undo\n"
                          "expect pf-mesh-same original\n"
                          "redo\n"
                          "redo\n"
                          "expect pf-mesh-same edited\n"
                          "save scene.json\n"
                          "open scene.json\n"
                          "expect pf-mesh-same edited 1e-5 grid\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("pf-summary: node grid")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("undo steps 2 of 2")) << r.out.toStdString();
    QFile scene(dir.filePath("scene.json"));
    ASSERT_TRUE(scene.open(QIODevice::ReadOnly));
    EXPECT_TRUE(scene.readAll().contains("\"hv_deltas\""));
}

// A modifier key held with keypress comes with the mouse's events until its keyrelease, as a keyboard's does:
// Ctrl held, the drag moves only the gizmo; let go, the next drag moves the mesh.
TEST_F(HostDragScript, AKeyHeldWithKeypressComesWithTheMouse) {
    DragRun const r = run(kSetUp +
                          "keypress Ctrl\n"
                          "pf-gizmo-drag z 0 0 1\n"
                          "expect pf-mesh-same original\n"
                          "expect pf-deltas 0\n"
                          "keyrelease Ctrl\n"
                          "pf-gizmo-drag z 0 0 1\n"
                          "expect pf-mesh-differs original\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST_F(HostDragScript, FailuresSayWhatWasWrong) {
    struct Case {
        char const* lines;
        char const* message;
    } const cases[] = {
        {"pf-gizmo-drag z 0 0 1\nexpect pf-mesh-same original\n", "differs from the snapshot by"},
        {"expect pf-mesh-differs original\n",
         ":9: expect pf-mesh-differs: the mesh equals the snapshot \u201Coriginal\u201D\n"},
        {"expect pf-mesh-same nothing\n", ":9: expect pf-mesh-same: no snapshot named \u201Cnothing\u201D\n"},
        {"pf-gizmo-drag w 0 0 1\n", ":9: pf-gizmo-drag: the axis must be x, y or z, not \u201Cw\u201D\n"},
        {"pf-falloff 5 9 1\n", ":9: usage: pf-falloff RADIUS [MODE]\n"},
        {"pf-gizmo-drag z 0 0 inf\n", ":9: pf-gizmo-drag: DZ must be a finite number, not \u201Cinf\u201D"},
        {"pf-gizmo-drag x nan 0 0\n", ":9: pf-gizmo-drag: DX must be a finite number, not \u201Cnan\u201D"},
        {"pf-gizmo-drag z 0 0 0\n", ":9: pf-gizmo-drag: the offset moves the z cone by less than a pixel"},
        // Seen from straight above the gizmo (at 2 2 0), the z axis gives a drag nothing to move along.
        {"camera 2 2 8 2 2 0\npf-gizmo-drag z 0 0 1\n",
         ":10: pf-gizmo-drag: the z axis points at the camera, so a drag along it moves nothing; turn the "
         "camera "
         "first"},
        {"select none\npf-summary\n", ":10: pf-summary: no node is selected"},
        {"click 2 2\npf-gizmo-drag z 0 0 1\n",
         ":10: pf-gizmo-drag: no node is selected, so the view shows no gizmo (a click on empty space clears "
         "the "
         "selection)"},
        {"click @face alt\npf-gizmo-rotate x 10\n",
         ":10: pf-gizmo-rotate: the view shows no gizmo: nothing is selected in the Pullform tool"},
    };
    for (Case const& c : cases) {
        DragRun const r = run(kSetUp + c.lines);
        EXPECT_EQ(r.exitCode, 1) << c.lines;
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

// The plug-in finds its modifier by name: a morph or another program's modifier of that name would leave the
// tool inert (a drag would move nothing and save nothing), so such a scene is refused where the name stands.
// Under any other name the tool edits the object beside it.
TEST_F(HostDragScript, AModifierNamedAsThePlugInsIsRefusedAtLoad) {
    DragRun const base = run("open grid.obj\nsave base.json\n");
    ASSERT_EQ(base.exitCode, 0) << base.err.toStdString();
    QFile in(path("base.json"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QJsonObject const scene = QJsonDocument::fromJson(in.readAll()).object();
    auto withModifier = [&](QString const& type, QString const& name) {
        QJsonObject s = scene;
        QJsonArray nodes = s["nodes"].toArray();
        QJsonObject node = nodes.at(0).toObject();
        QJsonObject object = node["object"].toObject();
        object["modifiers"] = QJsonArray{QJsonObject{{"type", type}, {"name", name}}};
        node["object"] = object;
        nodes[0] = node;
        s["nodes"] = nodes;
        return QJsonDocument(s).toJson();
    };
    QString const setUp = QString(kSetUp).replace("open grid.obj", "open named.json\nselect grid");
    for (char const* type : {"host/morph", "x/newer"}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(writeTextFile(path("named.json"), withModifier(type, "HV_PullformModifier")));
        DragRun const refused = run(setUp);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(
            refused.err.contains("at nodes[0].object.modifiers[0]: the modifier is named "
                                 "\"HV_PullformModifier\", the name that the IO "
                                 "class PfModifierIO gives its modifiers, by which they are found"))
            << refused.err.toStdString();

        ASSERT_TRUE(writeTextFile(path("named.json"), withModifier(type, "Other")));
        DragRun const edited = run(setUp + "pf-gizmo-drag z 0 0 1\nsave out.json\n");
        EXPECT_EQ(edited.exitCode, 0) << edited.err.toStdString();
        EXPECT_FALSE(savedDeltas(path("out.json")).empty());
    }
}

// The script's ring drags turn the mesh by the angle asked about the gizmo's centre (gain 1): each ring,
// small and large angles, either sense, with a gizmo a few pixels across, as a slanted view shows it.
TEST_F(HostDragScript, RotationsTurnByTheAngleAsked) {
    struct Case {
        char const* axis;
        double degrees;
    } const cases[] = {{"x", 10}, {"x", 270}, {"y", 30}, {"y", -45}, {"z", 90}, {"z", -300}};
    QString script =
        "open grid.obj\n"
        "camera 5 -3 6 2 2 0\n"
        "tool PfTool\n"
        "project 2.5 2.5 0 face\n"
        "click @face\n"
        "pf-falloff 0\n";  // the face's corners alone, at weight 1
    for (Case const& c : cases)
        script += QString("pf-gizmo-rotate %1 %2\nsave %1%2.json\nundo\n").arg(c.axis).arg(c.degrees);
    DragRun const r = run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The face's corner nearest the camera carries the gizmo, with the world's axes.
    Vec3 const centre{3, 2, 0};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.axis) + " " + std::to_string(c.degrees));
        std::map<int, Vec3> const deltas =
            savedDeltas(dir.filePath(QString("%1%2.json").arg(c.axis).arg(c.degrees)));
        int const n = c.axis[0] - 'x';
        int const u = (n + 1) % 3, v = (n + 2) % 3;
        // The corner on the widest circle about the axis.
        double lever = 0, turned = 0;
        for (int i : {12, 13, 17, 18}) {
            Vec3 const p{double(i % 5), double(i / 5), 0};
            auto it = deltas.find(i);
            Vec3 const d = it != deltas.end() ? it->second : Vec3{0, 0, 0};
            double const r0u = p[u] - centre[u], r0v = p[v] - centre[v];
            double const r1u = r0u + d[u], r1v = r0v + d[v];
            if (std::hypot(r0u, r0v) > lever) {
                lever = std::hypot(r0u, r0v);
                turned = std::atan2(r0u * r1v - r0v * r1u, r0u * r1u + r0v * r1v) * 180.0 / 3.14159265358979;
            }
        }
        ASSERT_GT(lever, 0.5);
        EXPECT_NEAR(std::remainder(turned - c.degrees, 360.0), 0.0, 0.02) << turned;
    }
}

TEST_F(HostDragScript, RotationsThatCannotBeDoneAreRefused) {
    struct Case {
        char const* lines;
        char const* message;
    } const cases[] = {
        // The camera looks along the YZ plane.
        {"pf-gizmo-rotate x 30\n", "the ring about x is seen edge-on in this view"},
        {"pf-gizmo-rotate z 360\n",
         ":9: pf-gizmo-rotate: DEGREES must lie strictly between -360 and 360, not \u201C360\u201D\n"},
        {"pf-gizmo-rotate z -1e9\n",
         ":9: pf-gizmo-rotate: DEGREES must lie strictly between -360 and 360, not \u201C-1e9\u201D\n"},
    };
    for (Case const& c : cases) {
        DragRun const r = run(kSetUp + c.lines);
        EXPECT_EQ(r.exitCode, 1) << c.lines;
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

// A script's undo or redo while a button holds a drag on the gizmo ends the drag first, as its release would:
// the undo takes back the drag just made, the redo finds it in place of the step that was to be redone. The
// button let go afterwards changes nothing, and undoing every step gives the original mesh. (The faces, the
// camera and the positions are those of a view of 960 x 768 on the bison of Debian's assimp-testmodels.)
TEST_F(HostDragScript, AnUndoOrRedoDuringADragEndsTheDragFirst) {
    QString const model = "/usr/share/assimp/models/PLY/Wuson.ply";
    if (!QFile::exists(model))
        GTEST_SKIP() << model.toStdString() << " is missing (package assimp-testmodels)";
    QString const setUp = "open " + model +
                          "\n"
                          "tool PfTool\n"
                          "pf-selection-type face\n"
                          "camera 4.5 1.6 -1.2 0 0.7 -0.2\n"
                          "pf-mesh-snapshot original\n"
                          "click 528 224\n"
                          "click 544 224 ctrl\n"
                          "click 560 224 ctrl\n"
                          "click 536 240 ctrl\n"
                          "click 552 240 ctrl\n"
                          "pf-falloff 6 0\n"
                          "widget-slider pSliderGizmoSize 10\n"
                          "pf-gizmo-drag y 0 0.35 0\n"
                          "pf-mesh-snapshot pulled\n";
    QString const drag =
        "press 563 131\n"
        "move 563 110\n"
        "expect pf-mesh-differs pulled\n";
    QString const letGo =
        "pf-mesh-snapshot ended\n"
        "move 563 90\n"
        "release 563 90\n"
        "expect pf-mesh-same ended 0\n";
    // The redo: a turn made and undone leaves a step to redo, and the gizmo where the pull left it.
    struct Case {
        char const* what;
        QString lines;
        char const* summary;
    } const cases[] = {
        {"undo", setUp + drag + "undo\n" + letGo + "expect pf-mesh-same pulled 1e-6\npf-summary\nundo\n",
         "165 deltas (165 non-zero), largest offset 0.3500, undo steps 1 of 2"},
        {"redo",
         setUp + "pf-gizmo-rotate x 25\nundo\n" + drag + "redo\n" + letGo + "pf-summary\nundo\nundo\n",
         "undo steps 2 of 2"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A settings folder of its own: the gizmo size set here is kept in it.
        ASSERT_TRUE(
            writeTextFile(path("script.txt"), (c.lines + "expect pf-mesh-same original 0\n").toUtf8()));
        PfhostRun const r = runPfhost(dir.path(), {"--settings", path(QString("settings-") + c.what),
                                                   "--script", "script.txt", "--size", "960x768"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.summary)) << r.out.toStdString();
    }
}
