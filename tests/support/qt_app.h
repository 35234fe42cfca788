// Qt for GUI tests: one QApplication per test process (offscreen, set by
// CTest), the Qt message loop installed as the UI loop, and helpers with
// bounded waits.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "platform/message_loop.h"
#include "platform/qt/qt_loop.h"

namespace qttest {

inline QApplication* App() {
  static int argc = 1;
  static char name[] = "zentro-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    platform::qt::InstallQtPlatform();
    platform::IgnoreSigpipe();
    return a;
  }();
  return app;
}

// Processes events until pred() holds or timeoutMs passed; returns pred().
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > timeoutMs) return pred();
    platform::MessageLoop::Current()->PumpFor(10);
  }
  return true;
}

// Calls fn with the first modal widget that opens within timeoutMs (null if
// none does), from the event loop of the caller's coming modal run.
inline void OnNextModal(std::function<void(QWidget*)> fn, int timeoutMs = 5000) {
  auto* clock = new QElapsedTimer;
  clock->start();
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, clock, fn, timeoutMs] {
    QWidget* w = QApplication::activeModalWidget();
    if (w || clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
      delete clock;
      fn(w);
    }
  });
  timer->start(20);
}

}  // namespace qttest
