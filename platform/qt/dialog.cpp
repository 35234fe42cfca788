/*
 * Builds dialogs from templates and gives their widgets handle-like wrappers that also work from
 * other threads. CreateControls() turns the template rows into child widgets stored by id; the
 * wrappers and the DDX functions act on those, the wrappers passing their work through OnUi() and
 * RunOnUi() to the UI thread. EnsureInitialised() creates the controls before it runs
 * OnInitDialog(), because that step copies variables into them. Unless a handler or a focused
 * button takes them, Enter, Esc, the close box and the OK and Cancel buttons end in the virtual
 * OnOK() and OnCancel(). EndDialog() sets ended_, which DoModal(), Create() and closeEvent() read.
 */
#include "platform/qt/dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cstdlib>

#include "platform/qt/list_view.h"
#include "platform/qt/qt_loop.h"
#include "platform/text.h"

namespace platform::qt {

// Works on magnitudes in 64 bits and puts the sign back last, so that adding half the divisor
// rounds halves away from zero on both sides: -7 * 1 / 2 gives (7 + 1) / 2 = 4, hence -4. A zero
// divisor gives -1.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  bool negative = (p < 0) != (c < 0);
  long long ap = p < 0 ? -p : p;
  long long ac = c < 0 ? -static_cast<long long>(c) : c;
  long long q = (ap + ac / 2) / ac;
  return static_cast<int>(negative ? -q : q);
}

std::string FromQ(const QString& s) {
  QByteArray b = s.toUtf8();
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Compares names exactly, case included; a face that matches none of the lists is passed on
// unchanged.
QString MapFontFace(const std::string& face) {
  if (face == "宋体" || face == "SimSun" || face == "新宋体" || face == "NSimSun")
    return QStringLiteral("AR PL UMing CN");
  if (face == "MS Shell Dlg" || face == "MS Shell Dlg 2" || face == "MS Sans Serif" || face == "Tahoma" ||
      face == "Microsoft Sans Serif")
    return ToQ(kSansCjkFace);
  if (face == "System") return QStringLiteral("DejaVu Sans");
  return ToQ(face);
}

QFont DialogFont(int points) {
  QFont font(ToQ(kSansCjkFace));
  // A size in pixels keeps the text independent of the screen's resolution, which a size in points
  // would follow. 9 points become (9 * 96 + 36) / 72 = 12 pixels, 10 points become 13.
  font.setPixelSize(MulDiv(points, 96, 72));
  return font;
}

QFont LayoutFont(const char* face, int points) {
  QFont font(MapFontFace(face ? face : ""));
  font.setPixelSize(MulDiv(points, 96, 72));
  return font;
}

QFont SystemFont() { return DialogFont(9); }

QSize DialogBaseUnits(const QFont& font) {
  QFontMetrics fm(font);
  int width = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Halves the width per letter pair and rounds up at .5 in whole numbers: 312 pixels give (12 +
  // 1) / 2 = 6, and 338 pixels, an average of 6.5, give (13 + 1) / 2 = 7.
  return QSize((width / 26 + 1) / 2, fm.height());
}

namespace {

// Multi-line edit that keeps the exact text it was given (line ends "\r\n");
// it shows the text without carriage returns.
class ExactTextEdit : public QPlainTextEdit {
 public:
  explicit ExactTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
      // setPlainText() and insertPlainText() emit textChanged too. Without this flag a text set by
      // the program would be read back from the display, and its exact line ends would be lost.
      if (updating_) return;
      // Typed by the user: take the shown text back with "\r\n" line ends.
      std::string shown = FromQ(toPlainText());
      exact_.clear();
      for (char ch : shown) {
        if (ch == '\n') exact_ += '\r';
        exact_ += ch;
      }
      // Byte positions in the old text mean nothing after an edit by the user, so the selection
      // goes to the end and the next ReplaceSel() appends.
      selStart_ = selEnd_ = static_cast<int>(exact_.size());
    });
  }
  static QString Shown(const std::string& text) {
    std::string s;
    s.reserve(text.size());
    for (char ch : text)
      if (ch != '\r') s += ch;
    return ToQ(s);
  }
  void SetText(const std::string& text) {
    exact_ = text;
    selStart_ = selEnd_ = 0;
    updating_ = true;
    setPlainText(Shown(text));
    updating_ = false;
  }
  const std::string& Text() const { return exact_; }
  // Positions index exact_, so a "\r\n" counts as two. A negative or too large position becomes
  // the size before the two are put in order: with 10 bytes, (0, -1) selects everything and (-1,
  // 3) becomes 3 to 10. The visible cursor does not move.
  void SetSel(int start, int end) {
    int size = static_cast<int>(exact_.size());
    if (start < 0 || start > size) start = size;
    if (end < 0 || end > size) end = size;
    if (start > end) std::swap(start, end);
    selStart_ = start;
    selEnd_ = end;
  }
  void ReplaceSel(const std::string& text) {
    // Must be worked out before exact_ changes, since it compares the selection with the old size.
    // Appending, as a growing log does, then only inserts the new piece into the display; a change
    // elsewhere sets the whole shown text again.
    bool atEnd = selStart_ == selEnd_ && selEnd_ == static_cast<int>(exact_.size());
    exact_.replace(static_cast<size_t>(selStart_), static_cast<size_t>(selEnd_ - selStart_), text);
    updating_ = true;
    if (atEnd) {
      moveCursor(QTextCursor::End);
      insertPlainText(Shown(text));
    } else {
      setPlainText(Shown(exact_));
    }
    updating_ = false;
    // Leaves an empty selection just behind the inserted text, so that successive calls write one
    // after the other. With the selection at 4 to 6 and 3 bytes inserted, both ends become 7.
    selStart_ = selEnd_ = selStart_ + static_cast<int>(text.size());
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
  }

 private:
  std::string exact_;
  int selStart_ = 0;
  int selEnd_ = 0;
  bool updating_ = false;
};

void SetWidgetText(QWidget* w, const std::string& text) {
  if (!w) return;
  // ExactTextEdit has no Q_OBJECT of its own, so only dynamic_cast can recognise it. The other
  // types are tried in turn, and a widget that is none of them gets the text as its window title.
  if (auto* e = dynamic_cast<ExactTextEdit*>(w)) {
    e->SetText(text);
  } else if (auto* l = qobject_cast<QLineEdit*>(w)) {
    l->setText(ToQ(text));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(ToQ(text));
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(ToQ(text));
  } else if (auto* lab = qobject_cast<QLabel*>(w)) {
    lab->setText(ToQ(text));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A combo box selects the entry that equals the text; when there is none, findText() gives -1
    // and the selection is cleared.
    int i = c->findText(ToQ(text));
    c->setCurrentIndex(i);
  } else {
    w->setWindowTitle(ToQ(text));
  }
}

std::string GetWidgetText(const QWidget* w) {
  if (!w) return {};
  if (auto* e = dynamic_cast<const ExactTextEdit*>(w)) return e->Text();
  if (auto* l = qobject_cast<const QLineEdit*>(w)) return FromQ(l->text());
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return FromQ(b->text());
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return FromQ(g->title());
  if (auto* lab = qobject_cast<const QLabel*>(w)) return FromQ(lab->text());
  if (auto* c = qobject_cast<const QComboBox*>(w)) return FromQ(c->currentText());
  return FromQ(w->windowTitle());
}

// Plain text order of sorted list and combo boxes (case-insensitive).
int SortedIndex(const std::function<QString(int)>& itemAt, int count, const QString& text) {
  // Counts past the entries that sort before the text or equal it, so equal strings keep the order
  // in which they were added: "b" goes to index 2 in "a", "B", "c". The result is right only while
  // the existing entries are in order.
  int i = 0;
  while (i < count && QString::compare(itemAt(i), text, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}

// Carries the address of a function object in lParam. A dialog must not use this number for a
// message of its own, because WindowProc() would call whatever lParam points to.
constexpr UINT kWmRunOnUi = WM_USER + 0x7FF0;

// A group box drawn the way the original platform draws it: an etched frame
// whose top edge runs through the middle of the title, the title on the
// dialog's background colour, nothing filled inside.
class EtchedGroupBox : public QGroupBox {
 public:
  EtchedGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QFontMetrics fm(font());
    int top = fm.height() / 2;
    // drawRect() with a one-pixel pen reaches one pixel past the rectangle's width and height, so
    // room is left for the second, shifted outline. In a box 100 pixels wide the dark outline
    // covers columns 0 to 98 and the light one columns 1 to 99.
    QRect frame = rect().adjusted(0, top, -1, -1);
    QColor shadow = palette().color(QPalette::Mid);
    QColor light = palette().color(QPalette::Light);
    p.setPen(shadow);
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    p.setPen(light);
    p.drawRect(frame.adjusted(1, 1, 0, 0));
    if (!title().isEmpty()) {
      int x = fm.horizontalAdvance(QLatin1Char('x')) + 2;
      QRect textRect(x, 0, fm.horizontalAdvance(title()) + 4, fm.height());
      // Wipes out the piece of frame behind the title, so it has to come after both outlines and
      // before the text.
      p.fillRect(textRect, palette().color(QPalette::Window));
      p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
      p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
  }
};

}  // namespace
}  // namespace platform::qt

using platform::qt::FromQ;
using platform::qt::ToQ;

// ---------------------------------------------------------------- CWnd

void CWnd::Attach(CDialog* owner, QWidget* widget, int id) {
  owner_ = owner;
  widget_ = widget;
  id_ = id;
}

// Without a widget fn is not run at all, so the wrapper methods set their result to the failure
// value first and return that. The lambdas capture the caller's locals by reference, which holds
// only because the call returns after fn is done.
void CWnd::OnUi(const std::function<void()>& fn) const {
  if (!widget_) return;
  if (owner_)
    owner_->RunOnUi(fn);
  else
    platform::qt::RunOnGuiThread(fn);
}

BOOL CWnd::EnableWindow(BOOL enable) {
  BOOL wasDisabled = 0;
  OnUi([&] {
    wasDisabled = widget_->isEnabled() ? 0 : 1;
    widget_->setEnabled(enable != 0);
  });
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
  BOOL r = 0;
  OnUi([&] { r = widget_->isEnabled() ? 1 : 0; });
  return r;
}

void CWnd::SetWindowText(const std::string& text) {
  OnUi([&] { platform::qt::SetWidgetText(widget_, text); });
}

std::string CWnd::GetWindowText() const {
  std::string r;
  OnUi([&] { r = platform::qt::GetWidgetText(widget_); });
  return r;
}

int CWnd::GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }

int CButton::GetCheck() const {
  int r = 0;
  OnUi([&] {
    if (auto* b = qobject_cast<QAbstractButton*>(widget_)) r = b->isChecked() ? 1 : 0;
  });
  return r;
}

void CButton::SetCheck(int check) {
  OnUi([&] {
    if (auto* b = qobject_cast<QAbstractButton*>(widget_)) b->setChecked(check != 0);
  });
}

void CEdit::SetSel(int start, int end, BOOL) {
  OnUi([&] {
    if (auto* e = dynamic_cast<platform::qt::ExactTextEdit*>(widget_)) {
      e->SetSel(start, end);
    } else if (auto* l = qobject_cast<QLineEdit*>(widget_)) {
      int size = static_cast<int>(l->text().size());
      if (start < 0 || start > size) start = size;
      if (end < 0 || end > size) end = size;
      l->setSelection(start, end - start);
    }
  });
}

void CEdit::ReplaceSel(const std::string& text) {
  OnUi([&] {
    if (auto* e = dynamic_cast<platform::qt::ExactTextEdit*>(widget_))
      e->ReplaceSel(text);
    else if (auto* l = qobject_cast<QLineEdit*>(widget_))
      l->insert(ToQ(text));
  });
}

// ---------------------------------------------------------------- list box

namespace {
QListWidget* AsList(QWidget* w) { return qobject_cast<QListWidget*>(w); }
QComboBox* AsCombo(QWidget* w) { return qobject_cast<QComboBox*>(w); }
}  // namespace

int CListBox::AddString(const std::string& text) {
  int r = -1;
  OnUi([&] {
    QListWidget* l = AsList(widget_);
    if (!l) return;
    QString t = ToQ(text);
    int at = l->count();
    if (l->property("zentroSorted").toBool())
      at = platform::qt::SortedIndex([l](int i) { return l->item(i)->text(); }, l->count(), t);
    l->insertItem(at, t);
    r = at;
  });
  return r;
}

// Places the text exactly where asked, even in a list marked as sorted. A negative index appends,
// an index equal to the count does too, and a larger one is refused with -1.
int CListBox::InsertString(int index, const std::string& text) {
  int r = -1;
  OnUi([&] {
    QListWidget* l = AsList(widget_);
    if (!l || index > l->count()) return;
    int at = index < 0 ? l->count() : index;
    l->insertItem(at, ToQ(text));
    r = at;
  });
  return r;
}

int CListBox::DeleteString(int index) {
  int r = -1;
  OnUi([&] {
    QListWidget* l = AsList(widget_);
    if (!l || index < 0 || index >= l->count()) return;
    // takeItem() only removes the item from the list and hands over its ownership, so it has to be
    // deleted here.
    delete l->takeItem(index);
    r = l->count();
  });
  return r;
}

int CListBox::GetCount() const {
  int r = 0;
  OnUi([&] {
    if (QListWidget* l = AsList(widget_)) r = l->count();
  });
  return r;
}

void CListBox::ResetContent() {
  OnUi([&] {
    if (QListWidget* l = AsList(widget_)) l->clear();
  });
}

std::string CListBox::GetText(int index) const {
  std::string r;
  OnUi([&] {
    QListWidget* l = AsList(widget_);
    if (l && index >= 0 && index < l->count()) r = FromQ(l->item(index)->text());
  });
  return r;
}

int CListBox::SetAnchorIndex(int index) {
  int r = -1;
  OnUi([&] {
    QListWidget* l = AsList(widget_);
    if (!l || index < 0 || index >= l->count()) return;
    l->setProperty("zentroAnchor", index);
    l->scrollToItem(l->item(index));
    r = 0;
  });
  return r;
}

int CListBox::GetAnchorIndex() const {
  int r = -1;
  OnUi([&] {
    QListWidget* l = AsList(widget_);
    if (!l) return;
    QVariant v = l->property("zentroAnchor");
    // The stored number does not follow rows that are inserted or deleted; it is only checked
    // against the present count. An anchor of 5 reads as -1 once 3 rows are left.
    r = v.isValid() && v.toInt() < l->count() ? v.toInt() : -1;
  });
  return r;
}

int CListBox::GetCurSel() const {
  int r = -1;
  OnUi([&] {
    if (QListWidget* l = AsList(widget_)) r = l->currentRow();
  });
  return r;
}

// A negative index is passed on and leaves no current row; an index past the last row changes
// nothing and returns -1.
int CListBox::SetCurSel(int index) {
  int r = -1;
  OnUi([&] {
    QListWidget* l = AsList(widget_);
    if (!l || index >= l->count()) return;
    l->setCurrentRow(index);
    r = index;
  });
  return r;
}

// ---------------------------------------------------------------- combo box

int CComboBox::AddString(const std::string& text) {
  int r = -1;
  OnUi([&] {
    QComboBox* c = AsCombo(widget_);
    if (!c) return;
    QString t = ToQ(text);
    int at = c->count();
    if (c->property("zentroSorted").toBool())
      at = platform::qt::SortedIndex([c](int i) { return c->itemText(i); }, c->count(), t);
    // QComboBox makes the first entry added to an empty box current by itself, so the state before
    // the insertion decides whether the selection is cleared again. An existing selection stays
    // with its entry even when the new one is put above it.
    int keep = c->currentIndex();
    c->insertItem(at, t);
    // A drop-down list gets no selection from adding strings.
    if (keep < 0) c->setCurrentIndex(-1);
    r = at;
  });
  return r;
}

int CComboBox::GetCount() const {
  int r = 0;
  OnUi([&] {
    if (QComboBox* c = AsCombo(widget_)) r = c->count();
  });
  return r;
}

int CComboBox::GetCurSel() const {
  int r = -1;
  OnUi([&] {
    if (QComboBox* c = AsCombo(widget_)) r = c->currentIndex();
  });
  return r;
}

int CComboBox::SetCurSel(int index) {
  int r = -1;
  OnUi([&] {
    QComboBox* c = AsCombo(widget_);
    if (!c) return;
    if (index < 0 || index >= c->count()) {
      c->setCurrentIndex(-1);
      return;
    }
    c->setCurrentIndex(index);
    r = index;
  });
  return r;
}

std::string CComboBox::GetLBText(int index) const {
  std::string r;
  OnUi([&] {
    QComboBox* c = AsCombo(widget_);
    if (c && index >= 0 && index < c->count()) r = FromQ(c->itemText(index));
  });
  return r;
}

void CComboBox::ResetContent() {
  OnUi([&] {
    if (QComboBox* c = AsCombo(widget_)) c->clear();
  });
}

void CComboBox::SetItemTip(int index, const std::string& tip) {
  OnUi([&] {
    QComboBox* c = AsCombo(widget_);
    if (!c || index < 0 || index >= c->count()) return;
    c->setItemData(index, ToQ(tip), Qt::ToolTipRole);
    // The box's own tip is otherwise refreshed only when the current index changes, so a new tip
    // for the entry already selected has to be shown at once.
    if (index == c->currentIndex()) c->setToolTip(ToQ(tip));
  });
}

// ---------------------------------------------------------------- DDX

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // Exchanges run many times over a dialog's life, but a wrapper is bound only once. An id without
  // a widget leaves the wrapper unattached, and the next exchange tries again.
  if (!control.IsAttached()) control.Attach(pDX->m_pDlgWnd, pDX->m_pDlgWnd->GetDlgWidget(id), id);
}

void DDX_ControlWidget(CDataExchange* pDX, int id, QWidget& widget) {
  // The comparison is essential on repeated exchanges: AdoptControl() deletes the widget it
  // replaces, which would then be the bound widget itself.
  if (pDX->m_pDlgWnd->GetDlgWidget(id) != &widget) pDX->m_pDlgWnd->AdoptControl(id, &widget);
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  QWidget* w = pDX->m_pDlgWnd->GetDlgWidget(id);
  if (pDX->m_bSaveAndValidate)
    value = platform::qt::GetWidgetText(w);
  else
    platform::qt::SetWidgetText(w, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  QWidget* w = pDX->m_pDlgWnd->GetDlgWidget(id);
  // atoi() reads leading digits and ignores the rest, so "12ab" gives 12, and an empty field or
  // plain words give 0. Nothing is reported to the user.
  if (pDX->m_bSaveAndValidate)
    value = std::atoi(platform::qt::GetWidgetText(w).c_str());
  else
    platform::qt::SetWidgetText(w, std::to_string(value));
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  auto* b = qobject_cast<QAbstractButton*>(pDX->m_pDlgWnd->GetDlgWidget(id));
  if (!b) return;
  if (pDX->m_bSaveAndValidate)
    value = b->isChecked() ? 1 : 0;
  else
    b->setChecked(value == 1);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  std::vector<QAbstractButton*> group = pDX->m_pDlgWnd->RadioGroup(id);
  if (pDX->m_bSaveAndValidate) {
    value = -1;
    for (size_t i = 0; i < group.size(); ++i)
      if (group[i]->isChecked()) value = static_cast<int>(i);
    return;
  }
  QButtonGroup* bg = group.empty() ? nullptr : group.front()->group();
  bool exclusive = bg && bg->exclusive();
  // An exclusive group refuses to uncheck its checked button, so a value of -1 could not clear it.
  // Exclusivity is lifted while each button is set on its own, then restored to what it was.
  if (bg) bg->setExclusive(false);
  for (size_t i = 0; i < group.size(); ++i) group[i]->setChecked(static_cast<int>(i) == value);
  if (bg) bg->setExclusive(exclusive);
}

// ---------------------------------------------------------------- CDialog

CDialog::CDialog(const DialogTemplate& tmpl, QWidget* parent)
    : QDialog(parent), platform::MessageWindow(nullptr), tmpl_(tmpl) {
  // The dialog keeps a reference to the template, not a copy, so the template must outlive it.
  Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
  if (tmpl.style & kDlgSysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (tmpl.style & kDlgMinimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  if (tmpl.style & kDlgAppWindow) flags = (flags & ~Qt::Dialog) | Qt::Window;
  setWindowFlags(flags);
  setWindowTitle(ToQ(TemplateText(tmpl.caption)));
  setFont(platform::qt::DialogFont(tmpl.fontPoints));
  // The drawing font and the layout font can differ: the first is set on the dialog, the second
  // only yields the units. They must be known before MapDialogRect() is used on the next line.
  baseUnits_ = platform::qt::DialogBaseUnits(platform::qt::LayoutFont(tmpl.fontFace, tmpl.fontPoints));
  resize(MapDialogRect(0, 0, tmpl.cx, tmpl.cy).size());
}

CDialog::~CDialog() { Detach(); }

std::string CDialog::TemplateText(const char* text) const {
  if (text == nullptr || *text == '\0') return {};
  return tmpl_.context ? platform::translate(tmpl_.context, text) : std::string(text);
}

QRect CDialog::MapDialogRect(int x, int y, int cx, int cy) const {
  using platform::qt::MulDiv;
  // Position and size are rounded separately. With units of 6 x 13, x = 7 gives 42 / 4 = 10.5, so
  // 11 pixels. A right edge can therefore differ from mapping the sum: x = 1 and cx = 1 give 2 + 2
  // = 4, while 2 units alone give 3.
  return QRect(MulDiv(x, baseUnits_.width(), 4), MulDiv(y, baseUnits_.height(), 8),
               MulDiv(cx, baseUnits_.width(), 4), MulDiv(cy, baseUnits_.height(), 8));
}

const ControlTemplate* CDialog::FindControl(int id) const {
  // Many rows may share IDC_STATIC, so it identifies none of them. The pointer returned for other
  // ids points into the template's own table.
  if (id == IDC_STATIC) return nullptr;
  for (const ControlTemplate& c : tmpl_.controls)
    if (c.id == id) return &c;
  return nullptr;
}

QWidget* CDialog::CreateControl(const ControlTemplate& c) {
  QWidget* w = nullptr;
  // A picture's text is the path of its bitmap.
  QString text = c.kind == CtlKind::Picture ? ToQ(c.text ? c.text : "") : ToQ(TemplateText(c.text));
  switch (c.kind) {
    case CtlKind::PushButton:
    case CtlKind::DefPushButton: {
      auto* b = new QPushButton(text, this);
      // Qt turns auto-default on for push buttons inside a QDialog; here keyPressEvent() alone
      // decides what Enter does.
      b->setAutoDefault(false);
      w = b;
      break;
    }
    case CtlKind::CheckBox: w = new QCheckBox(text, this); break;
    case CtlKind::RadioButton: w = new QRadioButton(text, this); break;
    case CtlKind::GroupBox: w = new platform::qt::EtchedGroupBox(text, this); break;
    case CtlKind::Label: {
      auto* l = new QLabel(text, this);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(true);
      l->setAlignment(Qt::AlignLeft | ((c.style & kCtlVCenter) ? Qt::AlignVCenter : Qt::AlignTop));
      w = l;
      break;
    }
    case CtlKind::Edit:
      if (c.style & kCtlMultiLine) {
        auto* e = new platform::qt::ExactTextEdit(this);
        // A multi-line edit with a scroll bar always shows it; one without
        // has none (the text scrolls with the caret).
        e->setVerticalScrollBarPolicy((c.style & kCtlVScroll) ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
        e->setReadOnly(c.style & kCtlReadOnly);
        e->SetText(c.text ? c.text : "");
        w = e;
      } else {
        auto* e = new QLineEdit(text, this);
        e->setReadOnly(c.style & kCtlReadOnly);
        if (c.style & kCtlUpperCase) {
          // textEdited comes only from the user's typing, so the setText() inside does not call
          // this again. setText() also moves the cursor to the end, hence the saved position:
          // typing "b" between "A" and "C" gives "ABC" with the cursor still at 2.
          connect(e, &QLineEdit::textEdited, e, [e](const QString& typed) {
            const QString upper = typed.toUpper();
            if (upper == typed) return;
            const int cursor = e->cursorPosition();
            e->setText(upper);
            e->setCursorPosition(cursor);
          });
        }
        w = e;
      }
      break;
    case CtlKind::ListBox: {
      auto* l = new QListWidget(this);
      l->setProperty("zentroSorted", (c.style & kCtlSorted) != 0);
      // A list box shows its scroll bar only while the lines overflow it.
      l->setVerticalScrollBarPolicy((c.style & kCtlVScroll) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
      w = l;
      break;
    }
    case CtlKind::DropList: {
      auto* b = new QComboBox(this);
      b->setProperty("zentroSorted", (c.style & kCtlSorted) != 0);
      connect(b, &QComboBox::currentIndexChanged, b,
              [b](int i) { b->setToolTip(i >= 0 ? b->itemData(i, Qt::ToolTipRole).toString() : QString()); });
      w = b;
      break;
    }
    case CtlKind::Progress: {
      auto* p = new QProgressBar(this);
      p->setRange(0, 100);
      p->setValue(0);
      w = p;
      break;
    }
    case CtlKind::ListView: {
      std::function<void()> onDoubleClick;
      // The handler is copied into the function; a row without one passes an empty function to the
      // list view.
      if (CtlHandler h = c.handler) onDoubleClick = [this, h] { (this->*h)(); };
      w = new platform::qt::ListView(this, std::move(onDoubleClick));
      break;
    }
    case CtlKind::Picture: {
      auto* l = new QLabel(this);
      QPixmap pm(text);
      if (!pm.isNull()) l->setPixmap(pm);
      w = l;
      break;
    }
  }
  QRect r = MapDialogRect(c.x, c.y, c.cx, c.cy);
  // The template's height is only an upper limit for a drop-down list: 100 pixels shrink to a hint
  // of 24, while 20 pixels stay 20.
  if (c.kind == CtlKind::DropList) r.setHeight(std::min(r.height(), w->sizeHint().height()));
  // A check box or radio button whose text in the user's language needs
  // more room than the design gives its own text grows to the right as far
  // as that text needs; the design's texts keep the design's rectangles.
  if ((c.kind == CtlKind::CheckBox || c.kind == CtlKind::RadioButton) && c.text && text != ToQ(c.text))
    r.setWidth(std::max(r.width(), w->sizeHint().width()));
  if (c.kind == CtlKind::Picture) {
    auto* l = static_cast<QLabel*>(w);
    if (!l->pixmap().isNull()) r.setSize(l->pixmap().size());  // a bitmap control takes its bitmap's size
  }
  w->setGeometry(r);
  w->setVisible(c.visible);
  if (c.id != IDC_STATIC) w->setObjectName(QString::number(c.id));

  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // A handler replaces the default action: an IDOK button that has one ends the dialog only if
    // that handler does so. Check boxes and radio buttons come through here as well, after Qt has
    // changed their state.
    CtlHandler h = c.handler;
    int id = c.id;
    connect(b, &QAbstractButton::clicked, this, [this, h, id] {
      if (h)
        (this->*h)();
      else if (id == IDOK)
        OnOK();
      else if (id == IDCANCEL)
        OnCancel();
    });
  } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
    // activated is emitted for a choice by the user, not for setCurrentIndex(), so SetCurSel() and
    // data exchange do not run the handler.
    if (CtlHandler h = c.handler) connect(cb, &QComboBox::activated, this, [this, h] { (this->*h)(); });
  }
  return w;
}

void CDialog::CreateControls() {
  if (created_) return;
  created_ = true;
  QButtonGroup* group = nullptr;
  int groupStart = 0;
  for (const ControlTemplate& c : tmpl_.controls) {
    QWidget* w = CreateControl(c);
    // Static controls are left out, as they would overwrite one another. When an id occurs twice,
    // the later widget is the one found here, while FindControl() returns the earlier row.
    if (c.id != IDC_STATIC) widgets_[c.id] = w;
    if (c.kind == CtlKind::RadioButton) {
      // A group runs on until a control with kCtlGroup, whatever its kind. Radio, radio, plain
      // label, radio makes one group of three; if the label has kCtlGroup, the last button starts
      // a new group.
      if (!group || (c.style & kCtlGroup)) {
        group = new QButtonGroup(this);
        group->setExclusive(true);
        groupStart = c.id;
        group->setProperty("zentroStart", groupStart);
        radioGroups_.push_back(group);
      }
      group->addButton(static_cast<QAbstractButton*>(w));
    } else if (c.style & kCtlGroup) {
      group = nullptr;
    }
  }
}

std::vector<QAbstractButton*> CDialog::RadioGroup(int id) const {
  QWidget* first = GetDlgWidget(id);
  for (QButtonGroup* g : radioGroups_) {
    QList<QAbstractButton*> buttons = g->buttons();
    // The id of any button in a group finds the whole group. An id without a widget gives null,
    // which no group contains; the cast pointer is only compared, never used.
    if (buttons.contains(static_cast<QAbstractButton*>(first)))
      return std::vector<QAbstractButton*>(buttons.begin(), buttons.end());
  }
  return {};
}

QWidget* CDialog::GetDlgWidget(int id) const {
  auto it = widgets_.find(id);
  return it == widgets_.end() ? nullptr : it->second;
}

CWnd* CDialog::GetDlgItem(int id) {
  QWidget* w = GetDlgWidget(id);
  if (!w) return nullptr;
  // The wrapper is created once and owned by the dialog, so the pointer stays good across calls.
  // Attaching it each time makes it follow a control that has been replaced.
  auto& item = items_[id];
  if (!item) item = std::make_unique<CWnd>();
  item->Attach(this, w, id);
  return item.get();
}

void CDialog::AdoptControl(int id, QWidget* widget) {
  QWidget* old = GetDlgWidget(id);
  const ControlTemplate* c = FindControl(id);
  // The new parent comes first: geometry is relative to it, stackUnder() works only between
  // siblings, and setParent() hides the widget until setVisible() below.
  widget->setParent(this);
  widget->setFont(font());
  if (old) {
    widget->setGeometry(old->geometry());
    widget->stackUnder(old);
    delete old;
  } else if (c) {
    widget->setGeometry(MapDialogRect(c->x, c->y, c->cx, c->cy));
  }
  widget->setObjectName(QString::number(id));
  widget->setVisible(c ? c->visible : true);
  widgets_[id] = widget;
  // A wrapper handed out earlier by GetDlgItem() still points to the deleted widget and must be
  // moved to the new one.
  if (auto it = items_.find(id); it != items_.end()) it->second->Attach(this, widget, id);
}

void CDialog::EnsureInitialised() {
  CreateControls();
  if (initialised_) return;
  // Set before the call, so that an OnInitDialog() which leads back here does not start a second
  // time.
  initialised_ = true;
  OnInitDialog();
}

BOOL CDialog::OnInitDialog() {
  UpdateData(0);
  return 1;
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  // The DDX functions touch widgets directly, so the whole exchange runs on the UI thread.
  // Creating the controls here lets it be called before the dialog is initialised.
  RunOnUi([&] {
    CreateControls();
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
  });
  return 1;
}

int CDialog::DoModal() {
  // Cleared before the initialisation, since OnInitDialog() may already call EndDialog(). A dialog
  // run again keeps its controls and their contents, because OnInitDialog() is not repeated.
  ended_ = false;
  setResult(0);
  EnsureInitialised();
  if (ended_) return result();  // ended during its initialisation
  return exec();
}

BOOL CDialog::Create() {
  EnsureInitialised();
  if (!ended_) show();
  return 1;
}

void CDialog::EndDialog(int result) {
  // Set before done(), so code that reacts to the dialog's finishing already finds it ended and
  // closeEvent() does not cancel it again.
  ended_ = true;
  QDialog::done(result);
}

void CDialog::OnOK() {
  UpdateData(1);
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// QDialog's own ways of cancelling and accepting are led to the virtual methods, so that overrides
// in derived dialogs see them too.
void CDialog::reject() { OnCancel(); }
void CDialog::accept() { OnOK(); }

void CDialog::RunOnUi(const std::function<void()>& fn) {
  platform::MessageLoop* loop = Loop();
  if (!loop) {
    platform::qt::RunOnGuiThread(fn);
  } else if (loop->OnLoopThread()) {
    // On the loop's own thread fn runs at once. From another thread only its address is sent,
    // which stays valid because the sender waits until the message has been handled.
    fn();
  } else {
    Send(platform::qt::kWmRunOnUi, 0, reinterpret_cast<LPARAM>(&fn));
  }
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case platform::qt::kWmRunOnUi: (*reinterpret_cast<const std::function<void()>*>(lParam))(); return 1;
    case WM_TIMER: OnTimer(static_cast<UINT>(wParam)); return 0;
    case WM_CLOSE: OnCancel(); return 0;
    default: return OnMessage(msg, wParam, lParam);
  }
}

void CDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  OnPaint(painter);
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Only a focused push button is clicked by Enter; with the focus on a check box or a
      // single-line edit, OnOK() runs. An editable multi-line edit keeps Enter for its own line
      // breaks, so the key does not get here.
      if (auto* b = qobject_cast<QPushButton*>(focusWidget()); b && b->isVisible() && b->isEnabled())
        b->click();
      else
        OnOK();
      event->accept();
      return;
    case Qt::Key_Escape:
      OnCancel();
      event->accept();
      return;
    default: QDialog::keyPressEvent(event);
  }
}

void CDialog::closeEvent(QCloseEvent* event) {
  if (!ended_) OnCancel();
  // Tested again because an override of OnCancel() may decide not to end the dialog; the close is
  // then ignored and the window stays open.
  if (ended_)
    event->accept();
  else
    event->ignore();
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) { OnContextMenu(event->globalPos()); }
