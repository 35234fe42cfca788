// Pictures of the program's dialogs for the documentation (the hidden
// option --screenshot of zentro, scripts/screenshot.sh). The program runs as
// usual on whatever Qt platform it was given (offscreen for the script);
// the main window opens, gets its first USB poll, and then each dialog is
// opened the way the program opens it and rendered to a PNG.
//
// To add a dialog, add one line to the table in screenshots.cpp: its name
// (the picture's file name without ".png") and what opens it, usually a
// handler of the main window that runs the dialog modally.
#pragma once

#include <string>
#include <vector>

class CZentroDlg;

namespace app {

// One dialog and how it opens. open runs the dialog modally (or shows a
// message box) and returns when it has closed; the first modal window that
// opens meanwhile is rendered and then closed. A null open renders the main
// window itself.
struct DialogScreenshot {
  const char* name;
  void (*open)(CZentroDlg& main);
};
const std::vector<DialogScreenshot>& DialogScreenshots();

// Renders the dialog named name to the file out (PNG). The main window must
// be initialised and shown. False with *error set when the name is unknown,
// no modal window opened within a bound, or the file could not be written.
bool SaveDialogScreenshot(CZentroDlg& main, const std::string& name, const std::string& out,
                          std::string* error);

// --screenshot OUT [NAME]: OUT ending in ".png" gets the picture of dialog
// NAME (default "main-window"); any other OUT is a folder (made if missing)
// that gets NAME.png of every dialog. Opens the main window first.
bool RunScreenshots(CZentroDlg& main, const std::string& out, const std::string& name, std::string* error);

}  // namespace app
