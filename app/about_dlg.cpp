// The About box: icon 128, the program's name with its version, the years of
// its making, and OK.
#include "app/zentro_dlg.h"

const DialogTemplate& CAboutDlg::TemplateOf() {
  static const DialogTemplate t{
      IDD_ABOUTBOX,
      "CAboutDlg",
      QT_TR_NOOP("关于 zentro"),
      235,
      55,
      "宋体",
      9,
      kDlgSysMenu,
      {
          {IDC_STATIC, CtlKind::Picture, ":/icon128.png", 11, 17, 20, 20, true, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("zentro V1.0"), 40, 10, 119, 8, true, 0, nullptr},
          {IDC_STATIC, CtlKind::Label, QT_TR_NOOP("Copyright (C) 2025-2026"), 40, 25, 119, 8, true, 0,
           nullptr},
          {IDOK, CtlKind::DefPushButton, QT_TR_NOOP("确定"), 178, 7, 50, 14, true, kCtlGroup, nullptr},
      }};
  return t;
}

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(TemplateOf(), parent) {}

// Gives the label's source text as it stands in the template, not a translation of it.
std::string CAboutDlg::VersionLine() { return TemplateOf().controls[1].text; }
std::string CAboutDlg::YearsLine() { return TemplateOf().controls[2].text; }

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  setWindowIcon(QIcon(QStringLiteral(":/icon128.png")));
  return 1;
}
