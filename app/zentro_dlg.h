// The main window of zentro (dialog 102, "GPS更新服务"), and the application
// object that runs it.
//
// The window is the whole user interface of the updater: it holds the
// program's state (COM port and speed, device variant, contents to update,
// file paths, connection flags), hosts the command handlers, receives the
// notices of the worker threads and opens the developer tools modally.
//
// Handlers live in several files:
//   zentro_dlg.cpp         template, start-up, small handlers, notices, painting
//   zentro_dlg_uart.cpp    OnConnect and the UART download thread
//   zentro_dlg_usb.cpp     the USB presence poll (timer 1) and OnReadUsb
//   zentro_dlg_update.cpp  OnUpdate (the update run)
//   about_dlg.cpp          CAboutDlg
//   history_dlg.cpp        CHistoryDlg (更新记录, the update history)
//   station_dlg.cpp        CStationDlg (连续更新, the station: device after device)
//
// Threads: every handler runs on the UI thread. Worker threads reach the
// window with SendMessage/PostMessage, or through the helpers marked
// "any thread" below (they run on the UI thread while the caller waits).
#pragma once

#include <QIcon>
#include <QPixmap>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "history/server_sender.h"
#include "link/comm.h"
#include "link/set_com_dlg.h"
#include "link/usb_access.h"  // g_hUsbLib, g_hMainWnd, zlink::WM_MAIN_NOTIFY
#include "link/variants.h"    // g_nDeviceVariant
#include "platform/library.h"
#include "platform/qt/dialog.h"
#include "platform/serial_ports.h"
#include "platform/settings_file.h"
#include "ui/gradient_progress_ctrl.h"

// WM_MAIN_NOTIFY (WM_USER+2), posted to the main window:
//   wParam 0: enable (lParam != 0) or disable (lParam 0) the Update button;
//   wParam 1: lParam is a zero-terminated text allocated with malloc() for
//             the receive log; the window frees it with free() (also when the
//             post reaches no window: see the dropped-post handler).
constexpr UINT WM_MAIN_NOTIFY = zlink::WM_MAIN_NOTIFY;

// Dialog and string resources.
constexpr int IDD_ZENTRO_DIALOG = 102;
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDR_MAINFRAME = 128;
constexpr int IDB_BACKGROUND = 1024;
constexpr int IDB_BITMAP153 = 153;
constexpr UINT IDM_ABOUTBOX = 0x0010;
// The program's display name (string 101 = this + " Information(&A)...").
extern const char* const kProgramDisplayName;
std::string LoadStringResource(int id);  // 101; "" for unknown ids

// Controls of the main window.
constexpr int IDC_LIST_STATUS = 1003;
constexpr int IDC_RESET = 1006;
constexpr int IDC_BROWSE = 1009;
constexpr int IDC_UPDATE = 1010;
constexpr int IDC_EDIT_PATH = 1011;
constexpr int IDC_EXIT = 1012;
constexpr int IDC_PROGRESS = 1014;
constexpr int IDC_VOICE_TOOL = 1017;
constexpr int IDC_COM_PORT = 1019;
constexpr int IDC_SPEED = 1020;
constexpr int IDC_IMAGE_TOOL = 1021;
constexpr int IDC_CONNECT = 1025;
constexpr int IDC_CONSOLE = 1026;
constexpr int IDC_HEADER_TOOL = 1027;
constexpr int IDC_RECEIVE_LOG = 1035;
constexpr int IDC_USB_STATUS = 1045;
constexpr int IDC_READ_USB = 1060;
constexpr int IDC_BUTTON4 = 1063;
constexpr int IDC_CHECK_SOFTWARE = 1067;
constexpr int IDC_CHECK_VOICE = 1068;
constexpr int IDC_CHECK_DATA = 1069;
constexpr int IDC_NOTES = 1070;
constexpr int IDC_VARIANT_A = 1071;       // 1071..1078: 加密A..加密H
constexpr int IDC_BUSY_STATUS = 1080;     // under the USB status line while the package unpacks
constexpr int IDC_VARIANT_STATUS = 1081;  // the device variant the window serves, beside the USB status

// Posted by the presence poll's thread: wParam 1 present, 0 absent.
constexpr UINT kWmUsbPresence = WM_USER + 0x101;

// Receive log trim rule of WM_MAIN_NOTIFY texts.
constexpr int kReceiveLogTrim = 0x4000;

// The question when the window is closed during an update run (yes/no).
extern const char* const kTextStopUpdate;

class CZentroDlg : public CDialog {
  Q_OBJECT

 public:
  explicit CZentroDlg(QWidget* parent = nullptr);
  ~CZentroDlg() override;

  static const DialogTemplate& TemplateOf();

  // ---- members, in declaration order -------------------------------------
  CSetComDlg m_setCom;            // port number and speed (the store; never shown)
  CComm m_comm;                   // the COM port of Connect and the UART download
  int m_bConnected = 0;           // 1 while Connect holds the port open
  CComboBox m_cbComPort;          // 1019
  CListBox m_lbStatus;            // 1003
  std::string m_strDownloadPath;  // text of 1011
  std::string m_strVoicePath;
  std::string m_strMapPath;
  QIcon m_hIcon;                          // icon 128
  ui::CGradientProgressCtrl m_progress;   // 1014
  CButton m_btnUpdate;                    // 1010
  QPixmap m_bmpBackground;                // bitmap 1024, loaded at initialisation
  CComboBox m_cbSpeed;                    // 1020
  CEdit m_edtConsole;                     // 1026
  CButton m_btnConnect;                   // 1025
  std::string m_strUsbStatus = "USB: x";  // text of 1045
  CEdit m_edtReceive;                     // 1035, receive log
  std::atomic<BYTE> m_bUsbPresent{0};     // set by the USB poll
  CButton m_btnReadUsb;                   // 1060
  std::atomic<BYTE> m_bReaderRunning{0};  // cleared by the USB reader thread at its end
  int m_nVoice = 0;                       // check 1068
  int m_nData = 0;                        // check 1069
  int m_nSoftware = 0;                    // check 1067
  std::string m_strNotes;                 // text of 1070
  int m_nRadio = 3;                       // radio group 1071
  char m_szProgramFolder[1024] = {};      // ends in '/'; at most 256 bytes used
  // While an update run of this window is active: Update stays disabled,
  // and closing the window asks whether to stop (yes: the run ends after
  // the image being sent, cleans up, and the window closes).
  std::atomic<bool> m_bRunActive{false};
  bool m_bStopRequested = false;
  bool m_bUnpackingShown = false;  // ShowUnpacking(true) holds the busy cursor
  // The presence poll's library call (timer 1 asks, the answer comes back
  // as kWmUsbPresence). Stopped first when the window goes away.
  zlink::UsbPresencePoll m_usbPoll;
  // With a history server set: copies the runs to it (the ones that wait
  // when the window starts, then each run), never on the window's thread.
  // What was wrong with the setting goes with the first run's notes.
  std::unique_ptr<history::Sender> m_historySender;
  std::vector<platform::Text> m_historyServerProblems;

  // ---- operations --------------------------------------------------------
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  static void GetProgramFolder(char* buffer);  // buffer of at least 256 bytes
  // Starts m_historySender when a history server is set, and has it copy
  // the runs that wait.
  void StartHistorySender();
  int FillComPortList();
  void InitPortControls();
  // Any thread:
  void AppendStatusLine(const std::string& text);
  void DeleteLastStatusLine();
  void AppendReceiveLog(const std::string& text);
  void EnableUpdateButton(BOOL enable);
  void EnableReadUsbButton(BOOL enable);
  void SetButtonText(int id, const std::string& text);
  void SetProgressPos(int pos);
  // While the update run unpacks the package (UI thread): a busy cursor
  // and the unpacking note as a status line under the USB status, shown
  // before the unpacking holds the UI thread; false ends both.
  void ShowUnpacking(bool active);
  // The variant of m_nRadio ("加密B") beside the USB status line.
  void ShowVariant();

  // ---- handlers ----------------------------------------------------------
  void OnReset();
  void OnBrowse();
  void OnUpdate();                   // zentro_dlg_update.cpp
  void OnConnect();                  // zentro_dlg_uart.cpp
  void OnReadUsb();                  // zentro_dlg_usb.cpp
  void UsbPollTimer();               // zentro_dlg_usb.cpp (timer 1): asks the poll thread
  void OnUsbPresence(bool present);  // its answer: status, flag, Read USB, timer 1
  void OnComPortChange();
  void OnSpeedChange();
  void OnVoiceCheck();
  void OnDataCheck();
  void OnSoftwareCheck();
  void OnVariantA();
  void OnVariantB();
  void OnVariantC();
  void OnVariantD();
  void OnVariantE();
  void OnVariantF();
  void OnVariantG();
  void OnVariantH();
  void OnExit();
  // Esc and the close box; Enter. During a run: the question above (Esc,
  // close box), nothing (Enter).
  void OnCancel() override;
  void OnOK() override;
  void AskToStopRun();
  void OnVoiceTool();
  void OnHeaderTool();
  void OnImageTool();
  void OnHistory();  // the update history (更新记录)
  void OnStation();  // the window's station (连续更新, station_dlg.cpp)
  LRESULT OnCommText(WPARAM wParam, LPARAM lParam);
  LRESULT OnMainNotify(WPARAM wParam, LPARAM lParam);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT id) override;
  void OnSysCommand(UINT id);  // window-menu commands (the About item)
  void OnPaint(QPainter& painter) override;
  void OnContextMenu(const QPoint& globalPos) override;

  // The right-click menu: the About item, the update history and the
  // station, then the developer tools, whose buttons are hidden. Label and handler of each
  // entry, in menu order.
  struct MenuEntry {
    std::string label;
    void (CZentroDlg::*handler)();
  };
  std::vector<MenuEntry> ContextMenuEntries() const;
  void OnAboutMenu();
};

// The About box (dialog 100): icon 128, name and version, years, OK.
class CAboutDlg : public CDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  static const DialogTemplate& TemplateOf();
  BOOL OnInitDialog() override;
  static std::string VersionLine();  // "zentro V1.0"
  static std::string YearsLine();
};

// The application object: runs the main window modally.
class CZentroApp {
 public:
  CZentroApp();
  // Runs the main window; the return value of the program's main (0).
  BOOL InitInstance();
  CZentroDlg* m_pMainWnd = nullptr;
  std::string m_screenshotPath;  // --screenshot OUT [NAME]: render dialogs and end
  int m_nVariant = 3;            // the variant the window serves (WindowVariant)
  std::string m_screenshotName;
};
extern CZentroApp theApp;

// The start of the program: QApplication, the Qt loop and message box
// handlers, SIGPIPE, the signal clean-up of the temporary folder, the
// variant keys from the program folder, the window.
int ZentroMain(int argc, char** argv);
// The device variant the window serves (0..7 for A..H): --variant X (also
// --variant=X) among args, else variant= under [device] of zentro.conf
// (platform/settings_file.h), else D. False with *usage for a --variant
// that is no variant; a setting that is none leaves D with *problem naming
// where it was set, as do the settings files that could not be read.
bool WindowVariant(const std::vector<std::string>& args, const platform::Settings& settings, int* variant,
                   std::string* usage, std::vector<std::string>* problems);

// Loads the program folder's variants.ini. When it is missing or broken, a
// box names the file and the line, and the program goes on without keys
// (the update and the handshake say so when they need them). True when
// the keys were installed.
bool LoadVariantKeysAtStart();

// Frees a text of a WM_MAIN_NOTIFY (wParam 1) that reached no window.
void FreeDroppedMainNotify(UINT msg, WPARAM wParam, LPARAM lParam);
