// The application object and the program's start.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/screenshots.h"
#include "app/zentro_dlg.h"
#include "link/gui/com_port_setting_dialog.h"
#include "platform/qt/qt_loop.h"
#include "platform/settings_file.h"
#include "platform/text.h"
#include "platform/translations.h"
#include "update/update_package.h"

// A global, so it exists before ZentroMain runs and can take the variant before there is a
// QApplication; its construction must not need one.
CZentroApp theApp;

CZentroApp::CZentroApp() = default;

// The result has two meanings: a screenshot run returns 1 when saved and 0 when not, while a
// normal session ends with 0 as well. The caller may read it as success or failure only for
// screenshots.
BOOL CZentroApp::InitInstance() {
  CZentroDlg dlg;
  dlg.m_nRadio = m_nVariant;
  m_pMainWnd = &dlg;
  if (!m_screenshotPath.empty()) {
    // Render the window as it opens, or its dialogs, and end.
    std::string error;
    bool saved = app::RunScreenshots(dlg, m_screenshotPath, m_screenshotName, &error);
    if (!saved) std::fprintf(stderr, "zentro: %s\n", error.c_str());
    // dlg is a local, so the pointer is cleared before it would dangle.
    m_pMainWnd = nullptr;
    return saved ? 1 : 0;
  }
  dlg.DoModal();
  m_pMainWnd = nullptr;
  // The dialog has ended: no application message loop is to run.
  return 0;
}

namespace {
// zentro --help, in the user's language (the window's names as the window
// of that language shows them).
const char kHelp[] =
    QT_TRANSLATE_NOOP("zentro",
                      "Usage: zentro [--variant X] [--help]\n"
                      "\n"
                      "Opens the zentro window, which updates a GPS speed-camera warning device\n"
                      "(e-dog) from this PC: tick Voice (voice data), Map (map database) and/or\n"
                      "Software (device software) and press Update. zentro unpacks the update\n"
                      "package qdpk.dll from its program folder into a temporary folder (in\n"
                      "$TMP, else $TMPDIR, else /tmp) and sends each image to the device over\n"
                      "USB, through the device maker's library libZorvexUSB.so in the program\n"
                      "folder, or over a serial line. Right-click the window for the About box.\n"
                      "\n"
                      "The program folder is the folder of the zentro program itself, also when\n"
                      "it is started through a link. It holds qdpk.dll (the update package),\n"
                      "variants.ini (the variant keys) and libZorvexUSB.so.\n"
                      "\n"
                      "The window serves one device variant (A to H), shown beside the USB\n"
                      "status line: the one --variant gives, else variant= under [device] in\n"
                      "~/.config/zentro/zentro.conf or /etc/zentro/zentro.conf, else D.\n"
                      "\n"
                      "Options:\n"
                      "  --variant X  the device variant, A to H\n"
                      "  -h, --help   show this help and end\n"
                      "\n"
                      "Without a display, use zentro-tool update for the same update.\n");
}  // namespace

// Takes the first --variant on the command line, else the setting, else D. A valid --variant
// returns before the settings are looked at, so their problems are not reported then. False means
// a wrong --variant, with usage filled; a wrong setting adds to problems and still returns true.
// Other arguments are passed over.
bool WindowVariant(const std::vector<std::string>& args, const platform::Settings& settings, int* variant,
                   std::string* usage, std::vector<std::string>* problems) {
  *variant = 3;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string value;
    if (args[i] == "--variant" && i + 1 < args.size()) {
      // The next argument is taken as the value whatever it looks like, and the index moves past
      // it.
      value = args[++i];
    } else if (args[i].rfind("--variant=", 0) == 0) {
      // 10 is the length of "--variant=", so "--variant=B" leaves "B".
      value = args[i].substr(10);
    } else if (args[i] == "--variant") {
      *usage = platform::translate("zentro", "--variant takes a letter from A to H");
      return false;
    } else {
      continue;
    }
    if (!zlink::ParseVariant(value, variant)) {
      *usage = platform::translate("zentro", "--variant takes a letter from A to H");
      return false;
    }
    return true;
  }
  for (const platform::Text& problem : settings.Problems()) problems->push_back(problem.local);
  const std::optional<std::string> setting = settings.Get("device", "variant");
  // A setting that does not parse gives way to 3, which is D counted from A as 0, whatever
  // ParseVariant left in variant.
  if (setting && !zlink::ParseVariant(*setting, variant)) {
    *variant = 3;
    problems->push_back(
        platform::Arg(platform::translate(
                          "zentro", "%1: variant = %2 is not a device variant (A to H); the window serves D"),
                      {settings.Origin("device", "variant"), *setting}));
  }
  return true;
}

// Call it once the QApplication exists, since a failure is shown in a box.
bool LoadVariantKeysAtStart() {
  std::string error;
  if (zlink::LoadAndInstallVariantKeys("", &error)) return true;
  MessageBox(nullptr, error.c_str(), "zentro", MB_OK | MB_ICONERROR);
  return false;
}

// The order matters: --help and a wrong --variant end before the QApplication is made, so both
// work without a display, while the boxes and the window come after it. The exit code is 2 for a
// wrong --variant and 1 for a failed screenshot run, else 0.
int ZentroMain(int argc, char** argv) {
  // Looked for among all arguments first, so --help wins even after a wrong --variant.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      platform::LoadTranslations(platform::LanguageFromEnvironment());
      std::fputs(platform::translate("zentro", kHelp).c_str(), stdout);
      return 0;
    }
  }
  // The device variant the window serves; a wrong --variant ends here,
  // before a display is needed.
  std::vector<std::string> variantProblems;
  {
    platform::LoadTranslations(platform::LanguageFromEnvironment());
    std::string usage;
    if (!WindowVariant(std::vector<std::string>(argv + 1, argv + argc), platform::Settings::Load(),
                       &theApp.m_nVariant, &usage, &variantProblems)) {
      std::fprintf(stderr, "zentro: %s\n", usage.c_str());
      return 2;
    }
  }
  // QApplication takes the options it knows out of argc and argv, so the screenshot loop below
  // sees what is left, while the variant was read from the full list.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zentro"));
  platform::SetAppName("zentro");
  platform::LoadTranslations(platform::LanguageFromEnvironment());
  platform::InstallTranslationsInApplication();
  platform::qt::InstallQtPlatform();
  platform::SetDroppedPostHandler(&FreeDroppedMainNotify);
  CSetComForm::Install();
  platform::IgnoreSigpipe();

  // A setting that cannot be used is said in a box, and the window serves D.
  for (const std::string& problem : variantProblems)
    MessageBox(nullptr, problem.c_str(), "zentro", MB_OK | MB_ICONERROR);

  // Hidden option for the documentation: --screenshot OUT [NAME] (see
  // app/screenshots.h).
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      theApp.m_screenshotPath = argv[++i];
      // A following word that starts with '-' is left as an option: "--screenshot out --variant B"
      // sets the path to "out" and no name.
      if (i + 1 < argc && argv[i + 1][0] != '-') theApp.m_screenshotName = argv[++i];
    }
  }

  // An update ended by a signal leaves no temporary files behind.
  update::RemoveTempFolderOnSignals();

  // Without keys the window still opens; what needs them says so.
  LoadVariantKeysAtStart();
  // Turns InitInstance's 1 for saved into exit code 0; a normal session below ignores the result,
  // as its 0 is no failure.
  if (!theApp.m_screenshotPath.empty()) return theApp.InitInstance() ? 0 : 1;
  theApp.InitInstance();
  return 0;
}
