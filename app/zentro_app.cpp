// The application object and the program's start.
#include <QApplication>
#include <cstring>

#include "app/zentro_dlg.h"
#include "link/set_com_form.h"
#include "platform/qt/qt_loop.h"
#include "update/update_package.h"

CZentroApp theApp;

CZentroApp::CZentroApp() = default;

BOOL CZentroApp::InitInstance() {
  CZentroDlg dlg;
  m_pMainWnd = &dlg;
  if (!m_screenshotPath.empty()) {
    // Render the window as it opens (after its first USB poll) and end.
    dlg.EnsureInitialised();
    dlg.show();
    platform::MessageLoop::Current()->PumpFor(400);
    bool saved = dlg.grab().save(QString::fromStdString(m_screenshotPath), "PNG");
    m_pMainWnd = nullptr;
    return saved ? 1 : 0;
  }
  dlg.DoModal();
  m_pMainWnd = nullptr;
  // The dialog has ended: no application message loop is to run.
  return 0;
}

bool LoadVariantKeysAtStart() {
  std::string error;
  if (zlink::LoadAndInstallVariantKeys("", &error)) return true;
  MessageBox(nullptr, error.c_str(), "zentro", MB_OK | MB_ICONERROR);
  return false;
}

int ZentroMain(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zentro"));
  platform::SetAppName("zentro");
  platform::qt::InstallQtPlatform();
  platform::SetDroppedPostHandler(&FreeDroppedMainNotify);
  CSetComForm::Install();
  platform::IgnoreSigpipe();

  // Hidden option for the documentation: --screenshot FILE.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) theApp.m_screenshotPath = argv[++i];
  }

  // An update ended by a signal leaves no temporary files behind.
  update::RemoveTempFolderOnSignals();

  // Without keys the window still opens; what needs them says so.
  LoadVariantKeysAtStart();
  if (!theApp.m_screenshotPath.empty()) return theApp.InitInstance() ? 0 : 1;
  theApp.InitInstance();
  return 0;
}
