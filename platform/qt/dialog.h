// Dialogs on Qt 6 Widgets with the conventions of the original platform:
//
// - A dialog is built from a template: a caption, a size and a font, and a
//   table of controls (id, kind, text, position and size in dialog units,
//   shown or hidden, click/selection handler). Dialog units become pixels
//   with the dialog's own font: x px = x * average char width / 4,
//   y px = y * char height / 8 (rounded like MulDiv), where the average char
//   width is the width of "A..Za..z" / 52 rounded and the height is the
//   font's height.
// - CDialog is both a QDialog and a platform::MessageWindow: messages sent or
//   posted to it (from any thread) reach OnMessage() on the UI thread;
//   WM_TIMER reaches OnTimer(id); WM_CLOSE cancels the dialog.
// - OnInitDialog() runs once, after the controls exist and before the
//   dialog is first shown (DoModal() or Create()). The base version copies
//   the variables to the controls (UpdateData(FALSE)).
// - Data exchange: DoDataExchange() binds controls and values with the DDX_*
//   helpers below, in the dialog's binding order; UpdateData(FALSE) copies the
//   variables to the controls, UpdateData(TRUE) the controls to the variables.
// - DoModal() returns IDOK or IDCANCEL (or whatever EndDialog() was given):
//   Enter runs OnOK() (UpdateData(TRUE), then EndDialog(IDOK)); Esc and the
//   close box run OnCancel() (EndDialog(IDCANCEL)).
// - Control wrappers (CWnd, CButton, CEdit, CListBox, CComboBox) may be used
//   from any thread: a call from another thread is a message sent to the
//   dialog (the caller waits until the UI thread has done it; once the dialog
//   is gone such calls do nothing and return 0). Worker threads never touch a
//   widget directly.
//
// Texts are UTF-8 std::string. Multi-line edits keep the exact text they were
// given ("\r\n" line ends included); lengths and selection positions count
// bytes of that text.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/message_loop.h"
#include "platform/msgbox.h"
#include "platform/win.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QListWidget;
class QPainter;
class CDialog;
class CDataExchange;

#ifndef TRUE
constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
constexpr BOOL FALSE = 0;
#endif

constexpr int IDC_STATIC = -1;

// --------------------------------------------------------------- templates

enum class CtlKind {
  PushButton,
  DefPushButton,
  CheckBox,     // toggles itself when clicked
  RadioButton,  // auto radio; groups start at a control with kCtlGroup
  GroupBox,
  Label,
  Edit,
  ListBox,
  DropList,  // drop-down list combo box
  Progress,  // placeholder until a progress widget is bound with DDX_Control
  Picture,   // text = Qt resource path of the bitmap
  ListView,  // report view with several selectable rows (CListCtrl)
};

enum CtlStyle : unsigned {
  kCtlGroup = 0x01,   // first control of a group
  kCtlSorted = 0x02,  // list box / combo box keep their strings sorted
  kCtlReadOnly = 0x04,
  kCtlMultiLine = 0x08,
  kCtlVScroll = 0x10,
  kCtlNotify = 0x20,
  kCtlVCenter = 0x40,    // label text vertically centred
  kCtlUpperCase = 0x80,  // single-line edit: typed letters become upper case
};

using CtlHandler = void (CDialog::*)();
// Handler of a derived dialog for a template row: ON_CTL(&CMyDlg::OnThing).
#define ON_CTL(fn) static_cast<CtlHandler>(fn)

struct ControlTemplate {
  int id;  // IDC_STATIC for none
  CtlKind kind;
  const char* text;  // UTF-8
  int x, y, cx, cy;  // dialog units
  bool visible;
  unsigned style;  // CtlStyle bits
  CtlHandler
      handler;  // click (buttons), selection change (combo boxes) or double click (list views); may be null
};

enum DlgStyle : unsigned {
  kDlgSysMenu = 0x01,
  kDlgMinimizeBox = 0x02,
  kDlgAppWindow = 0x04,  // shown in the task bar
};

// The caption and the control texts are source texts of the translation
// context `context` (the dialog class's name; mark them with
// QT_TR_NOOP in the class's TemplateOf()): a dialog shows them in the
// user's language. A null context shows them as written. Picture paths are
// never translated. A check box or radio button whose translated text needs
// more room than its rectangle grows to the right as far as the text needs
// (a translation is longer than the design's text where no shorter word
// says the same); every text as written keeps its rectangle.
struct DialogTemplate {
  int id;
  const char* context;
  const char* caption;
  int cx, cy;            // dialog units
  const char* fontFace;  // e.g. "宋体": its cell places the controls (LayoutFont)
  int fontPoints;
  unsigned style;  // DlgStyle bits
  std::vector<ControlTemplate> controls;
};

namespace platform::qt {
// The one family every window, dialog, box, menu and file dialog is drawn
// in, in both languages: a proportional sans-serif face with Chinese
// characters (Debian package fonts-wqy-microhei), so that Latin letters and
// Chinese characters read alike in every control. At 8 points its dialog
// base units are 6 x 13 pixels, those of the original's dialog font.
constexpr const char* kSansCjkFace = "WenQuanYi Micro Hei";
// The font a template's controls are drawn in: kSansCjkFace at the
// template's size, points * 96 / 72 pixels, rounded, whatever face the
// template names.
QFont DialogFont(int points);
// The font whose dialog base units place a template's controls: the face
// the template names, mapped to an installed face with the same cell
// ("宋体"/"SimSun" -> AR PL UMing CN; "MS Shell Dlg", "MS Shell Dlg 2",
// "MS Sans Serif", "Microsoft Sans Serif", "Tahoma" -> kSansCjkFace;
// "System" -> DejaVu Sans), at the same size as DialogFont. A window keeps
// the places and sizes the original gives its controls, while its texts
// are drawn in DialogFont.
QFont LayoutFont(const char* face, int points);
QString MapFontFace(const std::string& face);
// The font of message boxes, menus and file dialogs: DialogFont at 9
// points (12 pixels). InstallQtPlatform makes it the application's font.
QFont SystemFont();
// Dialog base units of a font: average char width and char height.
QSize DialogBaseUnits(const QFont& font);
// MulDiv of the original platform: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c);
inline QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string FromQ(const QString& s);
}  // namespace platform::qt

// ---------------------------------------------------------------- controls

// A control of a dialog (a handle to its widget). Thread-safe as described
// at the top of this file.
class CWnd {
 public:
  CWnd() = default;
  virtual ~CWnd() = default;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  void Attach(CDialog* owner, QWidget* widget, int id);
  bool IsAttached() const { return widget_ != nullptr; }
  QWidget* widget() const { return widget_; }
  CDialog* owner() const { return owner_; }
  int GetDlgCtrlID() const { return id_; }

  BOOL EnableWindow(BOOL enable = 1);  // returns whether it was disabled before
  BOOL IsWindowEnabled() const;
  void SetWindowText(const std::string& text);
  std::string GetWindowText() const;
  int GetWindowTextLength() const;

 protected:
  // Runs fn on the UI thread (directly there, else as a sent message).
  void OnUi(const std::function<void()>& fn) const;
  CDialog* owner_ = nullptr;
  QWidget* widget_ = nullptr;
  int id_ = IDC_STATIC;
};

class CButton : public CWnd {
 public:
  int GetCheck() const;
  void SetCheck(int check);
};

class CEdit : public CWnd {
 public:
  // Selection in bytes of the text; positions beyond the end mean the end.
  void SetSel(int start, int end, BOOL noScroll = 0);
  void ReplaceSel(const std::string& text);
};

class CListBox : public CWnd {
 public:
  int AddString(const std::string& text);                // sorted lists insert in order
  int InsertString(int index, const std::string& text);  // -1: at the end
  int DeleteString(int index);                           // remaining count, or -1
  int GetCount() const;
  void ResetContent();
  std::string GetText(int index) const;
  int SetAnchorIndex(int index);
  int GetAnchorIndex() const;
  int GetCurSel() const;
  int SetCurSel(int index);
};

class CComboBox : public CWnd {
 public:
  int AddString(const std::string& text);  // sorted boxes insert in order
  int GetCount() const;
  int GetCurSel() const;  // -1 for none
  int SetCurSel(int index);
  std::string GetLBText(int index) const;
  void ResetContent();
  // A tip for one entry; the box shows the tip of its selected entry.
  void SetItemTip(int index, const std::string& tip);
};

// --------------------------------------------------------------- data exchange

class CDataExchange {
 public:
  CDataExchange(CDialog* dlg, BOOL save) : m_pDlgWnd(dlg), m_bSaveAndValidate(save) {}
  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;
};

void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// A control object that is itself a widget (for example the gradient
// progress bar): it takes the place, size and visibility of the template's
// control the first time it is bound.
void DDX_ControlWidget(CDataExchange* pDX, int id, QWidget& widget);
template <class W>
requires std::is_base_of_v<QWidget, W>
void DDX_Control(CDataExchange* pDX, int id, W& widget) { DDX_ControlWidget(pDX, id, widget); }
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// The group of radio buttons that starts at id; value = index of the checked
// one, -1 for none.
void DDX_Radio(CDataExchange* pDX, int id, int& value);

// ----------------------------------------------------------------- dialog

class CDialog : public QDialog, public platform::MessageWindow {
  Q_OBJECT

 public:
  explicit CDialog(const DialogTemplate& tmpl, QWidget* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modally; the result of EndDialog (IDOK, IDCANCEL...).
  int DoModal();
  // Modeless: creates the controls, runs OnInitDialog and shows the dialog.
  BOOL Create();
  // Creates the controls and runs OnInitDialog once (no show).
  void EnsureInitialised();
  void EndDialog(int result);
  bool IsEnded() const { return ended_; }

  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange* pDX) {}
  BOOL UpdateData(BOOL bSaveAndValidate = 1);
  virtual void OnOK();
  virtual void OnCancel();

  // The control wrapper of a template control (null for an unknown id).
  CWnd* GetDlgItem(int id);
  QWidget* GetDlgWidget(int id) const;
  const ControlTemplate* FindControl(int id) const;
  // Radio buttons of the group that starts at id, in template order.
  std::vector<QAbstractButton*> RadioGroup(int id) const;

  // A text of the template (caption or control text) in the user's language.
  std::string TemplateText(const char* text) const;

  // Pixels of a rectangle in dialog units, with the dialog's font.
  QRect MapDialogRect(int x, int y, int cx, int cy) const;
  QSize BaseUnits() const { return baseUnits_; }

  // Runs fn on the UI thread and waits for it (directly on the UI thread).
  void RunOnUi(const std::function<void()>& fn);

  // Message handling on the UI thread.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) final;
  virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) { return 0; }
  virtual void OnTimer(UINT id) {}
  // Painting of the client area before the controls; the default paints
  // nothing (the dialog's background colour shows).
  virtual void OnPaint(QPainter& painter) {}
  // Right click on the dialog (not on a control).
  virtual void OnContextMenu(const QPoint& globalPos) {}

  // Called by the layer: a widget that takes the place of control id.
  void AdoptControl(int id, QWidget* widget);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void reject() override;
  void accept() override;

 private:
  void CreateControls();
  QWidget* CreateControl(const ControlTemplate& c);

  const DialogTemplate& tmpl_;
  QSize baseUnits_;
  bool created_ = false;
  bool initialised_ = false;
  bool ended_ = false;
  std::map<int, QWidget*> widgets_;
  std::map<int, std::unique_ptr<CWnd>> items_;
  std::vector<QButtonGroup*> radioGroups_;
};
