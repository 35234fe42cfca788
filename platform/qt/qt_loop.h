// The UI message loop on the Qt event loop, and the Qt message box and
// file dialog handlers.
#pragma once

#include <QFontMetrics>
#include <QObject>
#include <QString>
#include <map>
#include <string>

#include "platform/message_loop.h"
#include "platform/msgbox.h"

class QTimer;

namespace platform::qt {

// A MessageLoop whose queue is the Qt event queue of the thread that
// constructs it (the GUI thread): Schedule() queues a call to a QObject that
// lives there; timers are QTimers; PumpFor(ms) processes events, waiting for
// more, until ms have passed, ending with the first event handled after ms.
class QtMessageLoop : public MessageLoop {
 public:
  QtMessageLoop();
  ~QtMessageLoop() override;
  void Schedule(std::function<void()> task) override;
  bool OnLoopThread() const override;
  void PumpFor(DWORD ms) override;
  void ProcessPending() override;
  int StartTimer(DWORD ms, std::function<void()> fn) override;
  void StopTimer(int id) override;

 private:
  QObject* context_;
  std::map<int, QTimer*> timers_;
  int nextTimer_ = 1;
};

// Message boxes as QMessageBox (text, caption, icon and buttons from the MB_
// type); called from another thread, the box runs on the GUI thread and the
// caller waits for the answer.
int ShowQtMessageBox(const MessageBoxRequest& request);
// The width a message box needs for its caption to show whole in the
// title bar: the caption in the title bar's font and, beside it, room for
// the frame's icon and buttons. ShowQtMessageBox keeps every box at least
// this wide (a short text would otherwise make a box narrower than its
// caption, and the window manager cuts the caption: "z...").
int MessageBoxCaptionWidth(const QString& caption);
// A box's text with its long lines broken to lines at most width pixels
// wide in fm: at a space, after a punctuation mark or a '/', between
// Chinese and Latin text, but not between two Chinese characters, so that
// no word is cut in two ("像" at the end of a line, "素" at the start of
// the next); only a run of Chinese characters wider than a whole line is
// broken inside, and a word that has no place to break at all is left to
// Qt. Lines that fit stay as they are. ShowQtMessageBox shows its text so,
// at most as wide as a box's text gets before Qt would break it anywhere.
QString WrapBoxText(const QString& text, const QFontMetrics& fm, int width);
// File dialogs as QFileDialog (on the GUI thread as above).
bool ShowQtFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths);
// "All File(*.*) |*.*||" -> "All File(*.*) (*)": pairs of description and
// patterns separated by '|', patterns separated by ';'; "*.*" matches every
// file as on the original platform.
std::string ConvertFileFilter(const std::string& filter);

// Installs a process-wide QtMessageLoop (created on first call, on the GUI
// thread) as MessageLoop::Current(), the Qt message box and file dialog
// handlers and SystemFont() as the application's font. Needs a QApplication.
QtMessageLoop* InstallQtPlatform();

// Runs fn on the GUI thread and waits for it (directly on the GUI thread).
void RunOnGuiThread(const std::function<void()>& fn);

}  // namespace platform::qt
