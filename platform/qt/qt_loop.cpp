#include "platform/qt/qt_loop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QWidget>
#include <algorithm>

#include "platform/qt/dialog.h"

namespace platform::qt {

QtMessageLoop::QtMessageLoop() : context_(new QObject) {}

QtMessageLoop::~QtMessageLoop() {
  if (Current() == this) SetCurrent(nullptr);
  for (auto& [id, timer] : timers_) delete timer;
  delete context_;
}

void QtMessageLoop::Schedule(std::function<void()> task) {
  QMetaObject::invokeMethod(
      context_, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

bool QtMessageLoop::OnLoopThread() const { return QThread::currentThread() == context_->thread(); }

void QtMessageLoop::PumpFor(DWORD ms) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;  // its expiry wakes the wait at the end of the period
  wake.setSingleShot(true);
  for (;;) {
    qint64 left = static_cast<qint64>(ms) - clock.elapsed();
    if (left <= 0) break;
    wake.start(static_cast<int>(left));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtMessageLoop::ProcessPending() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int QtMessageLoop::StartTimer(DWORD ms, std::function<void()> fn) {
  int id = nextTimer_++;
  auto* timer = new QTimer(context_);
  QObject::connect(timer, &QTimer::timeout, context_, [fn = std::move(fn)] { fn(); });
  timer->start(static_cast<int>(ms));
  timers_[id] = timer;
  return id;
}

void QtMessageLoop::StopTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  QTimer* timer = it->second;
  timers_.erase(it);
  timer->stop();
  timer->disconnect();
  timer->deleteLater();  // it may be the timer whose handler is running
}

void RunOnGuiThread(const std::function<void()>& fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(
      app, [&fn] { fn(); }, Qt::BlockingQueuedConnection);
}

int MessageBoxCaptionWidth(const QString& caption) {
  // The title bar's font as the platform names it, and the one Qt's own
  // sizing of message boxes assumes; whichever is wider.
  const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
  const QFontMetrics subWindow(QApplication::font("QMdiSubWindowTitleBar"));
  const int text = std::max(title.horizontalAdvance(caption), subWindow.horizontalAdvance(caption));
  // The frame's icon and its buttons (minimise, maximise, close; a window
  // manager may show all three on a box), each about a title bar high,
  // and the bar's margins.
  const int bar = std::max(
      {QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), title.height(), subWindow.height()});
  return text + 4 * bar + 2 * title.averageCharWidth();
}

namespace {

bool IsChinese(QChar c) { return c.script() == QChar::Script_Han; }

// The width Qt gives a box's text before it breaks lines itself (at any
// character, in Chinese): half the screen, 500 pixels at most, less the
// margins and the icon with the spacing beside it (a little more than
// Qt's own styles take).
int BoxTextWidth(const QMessageBox& box) {
  const QScreen* screen = box.screen();
  const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
  const int icon = box.icon() == QMessageBox::NoIcon
                       ? 0
                       : box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
  return std::min(screenWidth / 2, 500) - icon - 50;
}

}  // namespace

QString WrapBoxText(const QString& text, const QFontMetrics& fm, int width) {
  QStringList lines;
  for (QString rest : text.split(QLatin1Char('\n'))) {
    while (fm.horizontalAdvance(rest) > width) {
      // The last place to break before the line is full: between two
      // Chinese characters only when there is no other.
      QTextBoundaryFinder finder(QTextBoundaryFinder::Line, rest);
      qsizetype between = -1, inside = -1;
      for (qsizetype at = finder.toNextBoundary(); at > 0 && at < rest.size(); at = finder.toNextBoundary()) {
        if (fm.horizontalAdvance(rest.left(at).trimmed()) > width) break;
        if (IsChinese(rest[at - 1]) && IsChinese(rest[at]))
          inside = at;
        else
          between = at;
      }
      const qsizetype at = between > 0 ? between : inside;
      if (at <= 0) break;  // no place to break: Qt's own wrapping takes over
      QString line = rest.left(at);
      while (line.endsWith(QLatin1Char(' '))) line.chop(1);
      lines << line;
      rest = rest.mid(at);
    }
    lines << rest;
  }
  return lines.join(QLatin1Char('\n'));
}

int ShowQtMessageBox(const MessageBoxRequest& request) {
  int answer = IDOK;
  RunOnGuiThread([&] {
    QMessageBox box;
    box.setFont(SystemFont());
    box.setWindowTitle(ToQ(request.caption));
    switch (request.type & 0xF0) {
      case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
      case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
      case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
      case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
      default: box.setIcon(QMessageBox::NoIcon); break;
    }
    box.setText(WrapBoxText(ToQ(request.text), QFontMetrics(box.font()), BoxTextWidth(box)));
    // Qt's standard buttons: their texts follow Qt's translations ("是"/"否"
    // in Chinese).
    std::vector<std::pair<QPushButton*, int>> buttons;
    auto add = [&](QMessageBox::StandardButton button, int id) {
      buttons.push_back({box.addButton(button), id});
    };
    switch (request.type & 0x0F) {
      case MB_OKCANCEL:
        add(QMessageBox::Ok, IDOK);
        add(QMessageBox::Cancel, IDCANCEL);
        break;
      case 3:  // yes, no, cancel
        add(QMessageBox::Yes, IDYES);
        add(QMessageBox::No, IDNO);
        add(QMessageBox::Cancel, IDCANCEL);
        break;
      case MB_YESNO:
        add(QMessageBox::Yes, IDYES);
        add(QMessageBox::No, IDNO);
        break;
      default: add(QMessageBox::Ok, IDOK); break;
    }
    const bool second = (request.type & MB_DEFBUTTON2) != 0 && buttons.size() > 1;
    box.setDefaultButton(buttons[second ? 1 : 0].first);
    // At least as wide as the caption needs: a row of that width under the
    // box's grid (the box sizes itself to its layout when shown).
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      grid->addItem(new QSpacerItem(MessageBoxCaptionWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                    QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
    }
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // Esc or the close box: cancel where there is one, else the only answer.
    answer = (request.type & 0x0F) == MB_YESNO ? IDNO : ((request.type & 0x0F) == 0 ? IDOK : IDCANCEL);
    for (auto& [button, id] : buttons)
      if (button == clicked) answer = id;
  });
  return answer;
}

std::string ConvertFileFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::string cur;
  for (char ch : filter) {
    if (ch == '|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string desc = parts[i];
    while (!desc.empty() && desc.back() == ' ') desc.pop_back();
    if (desc.empty() && parts[i + 1].empty()) break;  // the closing "||"
    std::string patterns;
    size_t start = 0;
    const std::string& pat = parts[i + 1];
    while (start <= pat.size()) {
      size_t end = pat.find(';', start);
      if (end == std::string::npos) end = pat.size();
      std::string one = pat.substr(start, end - start);
      while (!one.empty() && one.front() == ' ') one.erase(one.begin());
      while (!one.empty() && one.back() == ' ') one.pop_back();
      if (one == "*.*") one = "*";
      if (!one.empty()) patterns += (patterns.empty() ? "" : " ") + one;
      start = end + 1;
    }
    if (!out.empty()) out += ";;";
    out += desc + " (" + (patterns.empty() ? std::string("*") : patterns) + ")";
  }
  return out;
}

namespace {

// Qt's own file dialog lists each file with its size, type and date in
// columns too narrow for them ("12.···KiB"). Each time a folder has been
// read, those columns take the width of their texts, and the dialog grows
// (within the screen) until every column shows. A platform's own dialog
// has no such list and stays as it is.
void FitFileColumns(QFileDialog* dialog) {
  auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* model = dialog->findChild<QFileSystemModel*>();
  if (!tree || !model) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [dialog, tree] {
    QHeaderView* header = tree->header();
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
      if (header->isSectionHidden(c)) continue;
      if (c > 0) tree->resizeColumnToContents(c);  // the name column keeps its width
      total += header->sectionSize(c);
    }
    const int missing = total - tree->viewport()->width();
    if (missing <= 0) return;
    int width = dialog->width() + missing;
    if (QScreen* screen = dialog->screen()) width = std::min(width, screen->availableGeometry().width());
    if (width > dialog->width()) dialog->resize(width, dialog->height());
  });
}

}  // namespace

bool ShowQtFileDialog(const FileDialogRequest& request, std::vector<std::string>* paths) {
  bool ok = false;
  RunOnGuiThread([&] {
    QWidget* owner = dynamic_cast<QWidget*>(request.owner);
    QFileDialog dialog(owner);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (request.open)
      dialog.setFileMode(request.multiSelect
                             ? QFileDialog::ExistingFiles
                             : (request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    std::string filter = ConvertFileFilter(request.filter);
    if (!filter.empty()) dialog.setNameFilter(ToQ(filter));
    if (!request.defaultName.empty()) dialog.selectFile(ToQ(request.defaultName));
    if (!request.title.empty()) dialog.setWindowTitle(ToQ(request.title));
    FitFileColumns(&dialog);
    // A default extension ("vxa", "*.vxa" or ".vxa") completes a typed new
    // name; picking existing files it would turn "lamp" into another file.
    std::string ext = request.defaultExt;
    if (ext.rfind("*.", 0) == 0)
      ext.erase(0, 2);
    else if (ext.rfind('.', 0) == 0)
      ext.erase(0, 1);
    if (!ext.empty() && !(request.open && (request.mustExist || request.multiSelect)))
      dialog.setDefaultSuffix(ToQ(ext));
    if (dialog.exec() == QDialog::Accepted) {
      paths->clear();
      for (const QString& f : dialog.selectedFiles()) paths->push_back(FromQ(f));
      ok = !paths->empty();
    }
  });
  return ok;
}

QtMessageLoop* InstallQtPlatform() {
  static QtMessageLoop* loop = nullptr;
  if (!loop) loop = new QtMessageLoop;  // lives for the process
  MessageLoop::SetCurrent(loop);
  QApplication::setFont(SystemFont());
  SetMessageBoxHandler(&ShowQtMessageBox);
  SetFileDialogHandler(&ShowQtFileDialog);
  return loop;
}

}  // namespace platform::qt
