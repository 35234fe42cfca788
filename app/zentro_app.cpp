// The application object and the program's start.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "app/screenshots.h"
#include "app/zentro_dlg.h"
#include "link/set_com_form.h"
#include "platform/qt/qt_loop.h"

CZentroApp theApp;

CZentroApp::CZentroApp() = default;

BOOL CZentroApp::InitInstance() {
  CZentroDlg dlg;
  m_pMainWnd = &dlg;
  if (!m_screenshotPath.empty()) {
    // Render the window as it opens, or its dialogs, and end.
    std::string error;
    bool saved = app::RunScreenshots(dlg, m_screenshotPath, m_screenshotName, &error);
    if (!saved) std::fprintf(stderr, "zentro: %s\n", error.c_str());
    m_pMainWnd = nullptr;
    return saved ? 1 : 0;
  }
  dlg.DoModal();
  m_pMainWnd = nullptr;
  // The dialog has ended: no application message loop is to run.
  return 0;
}

int ZentroMain(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zentro"));
  platform::SetAppName("zentro");
  platform::qt::InstallQtPlatform();
  platform::SetDroppedPostHandler(&FreeDroppedMainNotify);
  CSetComForm::Install();
  platform::IgnoreSigpipe();

  // Hidden option for the documentation: --screenshot OUT [NAME] (see
  // app/screenshots.h).
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      theApp.m_screenshotPath = argv[++i];
      if (i + 1 < argc && argv[i + 1][0] != '-') theApp.m_screenshotName = argv[++i];
    }
  }

  std::string error;
  if (!zlink::LoadAndInstallVariantKeys("", &error)) {
    MessageBox(nullptr, error.c_str(), "zentro", MB_OK | MB_ICONERROR);
    return 1;
  }
  if (!theApp.m_screenshotPath.empty()) return theApp.InitInstance() ? 0 : 1;
  theApp.InitInstance();
  return 0;
}
