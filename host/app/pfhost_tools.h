#pragma once

#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <map>

// Where the build puts HV_pullform; else "plugins" beside the program.
QString defaultPluginFolder();
// Loads the plug-ins of the folder into the host. The messages of the plug-ins refused, and of a folder
// that gives nothing to load.
QStringList loadPlugins(QString const& folder);

// A check of the script's "expect NAME ARGS...": an empty result passes, any other text is the failure.
using HostCheck = std::function<QString(QStringList const& args)>;
// Checks that the plug-in's code offers, by name (the built-in ones are in the script runner).
std::map<QString, HostCheck> pluginScriptChecks();

// A script command that the plug-in's code offers: false with the reason (a usage text for wrong arguments).
using HostCommand = std::function<bool(QStringList const& args, QString& error)>;
std::map<QString, HostCommand> pluginScriptCommands();
// Adds the commands that drive the gizmo and compare meshes (pf-gizmo-drag, pf-gizmo-rotate, pf-falloff,
// pf-mesh-snapshot, pf-summary).
void addPluginDragCommands(std::map<QString, HostCommand>& commands);
// Commands and the check that operate the windows' controls by object name (widget-check, widget-slider,
// widget-text, widget-click; expect widget), in pfhost_script_widgets.cpp.
void addWidgetScriptCommands(std::map<QString, HostCommand>& commands);
void addWidgetScriptChecks(std::map<QString, HostCheck>& checks);

// The modifier keys that the script holds down (a keypress not yet followed by its keyrelease): every mouse
// event of the script carries them, as a keyboard's held keys come with the mouse's events.
void setScriptHeldKeys(Qt::KeyboardModifiers keys);
Qt::KeyboardModifiers scriptHeldKeys();
