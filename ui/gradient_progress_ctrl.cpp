#include "ui/gradient_progress_ctrl.h"

#include <QFontMetrics>
#include <QMetaObject>
#include <QPaintEvent>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui {

namespace {

// DrawText flags of the bar's texts: centred, vertically centred, one line.
constexpr int kCentredLine = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;

// At the lower position this many spaces, drawn with an opaque background in
// the background colour, blank the middle of the bar.
constexpr int kBlankingSpaces = 46;

// Fills (left, top, right, bottom), right and bottom exclusive; an empty or
// inverted rectangle draws nothing.
void FillRect(QPainter* dc, int left, int top, int right, int bottom, COLORREF clr) {
  if (right <= left || bottom <= top) return;
  dc->fillRect(QRect(left, top, right - left, bottom - top), ToQColor(clr));
}

// Truncation toward zero of a float that may be out of int's range or not a
// number (an upper end of 0 divides by zero): those give 0 or the nearest end.
int TruncToInt(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483648.0f) return INT_MAX;
  if (f <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(f);
}

// The target's clip box in its own (logical) coordinates; without clipping,
// the whole target device.
QRect ClipBox(QPainter* dc) {
  if (dc->hasClipping()) return dc->clipBoundingRect().toAlignedRect();
  QPaintDevice* dev = dc->device();
  const QRect pixels(0, 0, dev->width(), dev->height());
  bool invertible = false;
  const QTransform toLogical = dc->combinedTransform().inverted(&invertible);
  return invertible ? toLogical.mapRect(pixels) : pixels;
}

}  // namespace

QColor ToQColor(COLORREF clr) { return QColor(GetRValue(clr), GetGValue(clr), GetBValue(clr)); }

COLORREF ToColorRef(const QColor& color) {
  const QColor rgb = color.toRgb();
  return RGB(rgb.red(), rgb.green(), rgb.blue());
}

// ---------------------------------------------------------------------------
// CMemDC

CMemDC::CMemDC(QPainter* pDC)
    : m_pDC(pDC), m_bMemDC(pDC->device()->devType() != QInternal::Printer), m_pPainter(pDC) {
  if (!m_bMemDC) return;  // a printer is drawn on directly

  m_rect = ClipBox(pDC);
  const qreal dpr = pDC->device()->devicePixelRatioF();
  const int cx = std::max(1, m_rect.width());
  const int cy = std::max(1, m_rect.height());
  m_bitmap = QImage(static_cast<int>(std::ceil(cx * dpr)), static_cast<int>(std::ceil(cy * dpr)),
                    QImage::Format_RGB32);
  m_bitmap.setDevicePixelRatio(dpr);
  m_bitmap.fill(Qt::black);  // a fresh bitmap starts black, never undefined
  m_memPainter.begin(&m_bitmap);
  m_memPainter.setFont(pDC->font());
  // Drawing uses the target's coordinates: the clip box's top-left corner is
  // the bitmap's origin.
  m_memPainter.translate(-m_rect.left(), -m_rect.top());
  m_pPainter = &m_memPainter;
}

CMemDC::~CMemDC() {
  if (!m_bMemDC) return;  // borrowed painter: nothing to give back
  m_memPainter.end();
  if (m_rect.isEmpty()) return;
  m_pDC->save();
  m_pDC->setCompositionMode(QPainter::CompositionMode_Source);
  m_pDC->drawImage(m_rect.topLeft(), m_bitmap);
  m_pDC->restore();
}

// ---------------------------------------------------------------------------
// CGradientProgressCtrl

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent)
    : QWidget(parent),
      m_nLower(0),
      m_nUpper(100),
      m_nPos(0),
      m_clrStart(0x800000),
      m_clrEnd(0xFF0000),
      m_clrBkgnd(ToColorRef(palette().color(QPalette::Button))),
      m_clrText(0xFFFFFF),
      m_bShowPercent(0) {
  // Every pixel is painted from the off-screen picture: the background is
  // never erased first, so the bar cannot flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
}

CGradientProgressCtrl::~CGradientProgressCtrl() = default;

void CGradientProgressCtrl::SetRange(int nLower, int nUpper) {
  m_nLower = nLower;
  m_nUpper = nUpper;
  m_nPos = nLower;
  RequestRepaint();
}

int CGradientProgressCtrl::SetPos(int nPos) {
  const int nPrevious = m_nPos;
  m_nPos = nPos;
  RequestRepaint();
  return nPrevious;
}

void CGradientProgressCtrl::RequestRepaint() {
  if (QThread::currentThread() == thread()) {
    update();
  } else {
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
  }
}

QSize CGradientProgressCtrl::sizeHint() const { return QSize(200, std::max(16, fontMetrics().height() + 4)); }

QImage CGradientProgressCtrl::RenderToImage() const {
  QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  QPainter dc(&image);
  Render(&dc);
  return image;
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
  // The whole bar is composed in one picture and put on the screen in one
  // drawImage.
  const qreal dpr = devicePixelRatioF();
  QImage frame(static_cast<int>(std::ceil(std::max(1, width()) * dpr)),
               static_cast<int>(std::ceil(std::max(1, height()) * dpr)), QImage::Format_RGB32);
  frame.setDevicePixelRatio(dpr);
  {
    QPainter dc(&frame);
    Render(&dc);
  }
  QPainter screen(this);
  screen.drawImage(0, 0, frame);
}

void CGradientProgressCtrl::Render(QPainter* pDC) const {
  const QRect rectClient(0, 0, width(), height());
  pDC->setFont(font());

  if (m_nPos < m_nLower || m_nPos > m_nUpper) {
    FillRect(pDC, 0, 0, rectClient.width(), rectClient.height(),
             ToColorRef(palette().color(QPalette::Button)));
    return;
  }

  // The filled width is taken relative to the upper end (not to the range's
  // width), in 32-bit float, then truncated.
  const float fMaxWidth =
      static_cast<float>(m_nPos) / static_cast<float>(m_nUpper) * static_cast<float>(rectClient.width());
  DrawGradient(pDC, rectClient, TruncToInt(fMaxWidth));

  if (m_nPos == m_nLower) {
    // Opaque spaces in the background colour, centred on one line.
    const QFontMetrics fm(pDC->font());
    const int cx = fm.horizontalAdvance(QString(kBlankingSpaces, QLatin1Char(' ')));
    const int cy = fm.height();
    const int x = (rectClient.width() - cx) / 2;
    const int y = (rectClient.height() - cy) / 2;
    FillRect(pDC, x, y, x + cx, y + cy, m_clrBkgnd);
  }

  if (m_bShowPercent) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f%%", m_nPos * 100.0 / m_nUpper);
    pDC->save();
    pDC->setBackgroundMode(Qt::TransparentMode);
    pDC->setPen(ToQColor(m_clrText));
    pDC->drawText(rectClient, kCentredLine, QString::fromLatin1(text));
    pDC->restore();
  }
}

void CGradientProgressCtrl::DrawGradient(QPainter* pDC, const QRect& rectClient, int nMaxWidth) const {
  CMemDC memDC(pDC);
  const int right = rectClient.left() + rectClient.width();
  const int bottom = rectClient.top() + rectClient.height();

  // A new bitmap holds whatever the platform gives; we clear it to the
  // background colour first, so equal start and end colours (no band at all)
  // show a plain background.
  const QRect area = memDC.DrawingArea();
  FillRect(memDC.Painter(), area.left(), area.top(), area.left() + area.width(), area.top() + area.height(),
           m_clrBkgnd);

  const int nStartR = GetRValue(m_clrStart);
  const int nStartG = GetGValue(m_clrStart);
  const int nStartB = GetBValue(m_clrStart);
  const int nDeltaR = GetRValue(m_clrEnd) - nStartR;
  const int nDeltaG = GetGValue(m_clrEnd) - nStartG;
  const int nDeltaB = GetBValue(m_clrEnd) - nStartB;
  const int nSteps = std::max({std::abs(nDeltaR), std::abs(nDeltaG), std::abs(nDeltaB)});
  if (nSteps == 0) return;

  const float fStep = static_cast<float>(right) / static_cast<float>(nSteps);
  const float fStepR = static_cast<float>(nDeltaR) / static_cast<float>(nSteps);
  const float fStepG = static_cast<float>(nDeltaG) / static_cast<float>(nSteps);
  const float fStepB = static_cast<float>(nDeltaB) / static_cast<float>(nSteps);

  for (int i = 0; i < nSteps; ++i) {
    const int nLeft = static_cast<int>(static_cast<float>(i) * fStep);
    const int nRight = static_cast<int>(static_cast<float>(i + 1) * fStep);
    // Each channel truncated toward zero, then taken modulo 256 by RGB().
    const COLORREF clrBand =
        RGB(static_cast<int>(static_cast<float>(nStartR) + static_cast<float>(i) * fStepR),
            static_cast<int>(static_cast<float>(nStartG) + static_cast<float>(i) * fStepG),
            static_cast<int>(static_cast<float>(nStartB) + static_cast<float>(i) * fStepB));
    FillRect(memDC.Painter(), nLeft, 0, nRight, bottom + 1, clrBand);

    if (nMaxWidth == 0) {
      FillRect(memDC.Painter(), 0, 0, right, bottom, m_clrBkgnd);
      return;
    }
    if (nRight > nMaxWidth) {
      FillRect(memDC.Painter(), nRight, 0, right, bottom, m_clrBkgnd);
      return;
    }
  }
}

}  // namespace ui
