// CGradientProgressCtrl: the progress bar of the main window, the download
// status dialog and the voice tool. The filled part shows a colour gradient in
// bands from m_clrStart to m_clrEnd, laid out over the whole width; the rest
// shows m_clrBkgnd; with m_bShowPercent the percentage is written over it.
//
// Owners create it as a child widget, place it, and then set the colour
// fields and the flag directly (call update() if the bar is already shown):
//
//   auto* bar = new ui::CGradientProgressCtrl(this);
//   bar->setGeometry(...);
//   bar->SetRange(0, 100);
//   bar->SetPos(0);
//   bar->m_clrStart = RGB(0, 0, 0);
//   bar->m_clrEnd = RGB(0, 0, 255);
//   bar->m_clrText = RGB(255, 255, 255);
//   bar->m_bShowPercent = 1;
//
// SetRange/SetPos may be called from the UI thread; a call from another
// thread only stores the values and queues the repaint on the UI thread.
//
// CMemDC: off-screen drawing context. Everything the bar draws is composed
// off-screen and reaches the screen in one step, so the bar never flickers;
// the background is never erased before painting.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include "ui/colorref.h"

namespace ui {

QColor ToQColor(COLORREF clr);
COLORREF ToColorRef(const QColor& color);

// Off-screen drawing context on a target painter. The drawing area is the
// target's clip box (the whole target device when it has no clipping), in the
// target's coordinates. Draw through operator-> / Painter(); destruction copies
// the drawing area to the target at the same position (plain source copy).
// A printer target is drawn on directly.
class CMemDC {
 public:
  explicit CMemDC(QPainter* pDC);
  ~CMemDC();
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;

  QPainter* Painter() { return m_pPainter; }
  QPainter* operator->() { return m_pPainter; }
  QPainter& operator*() { return *m_pPainter; }
  bool IsOffScreen() const { return m_bMemDC; }
  const QRect& DrawingArea() const { return m_rect; }

 private:
  QImage m_bitmap;        // the picture drawn into (unused for a printer)
  QPainter* m_pDC;        // target
  QRect m_rect;           // drawing area: the target's clip box
  bool m_bMemDC;          // true unless the target is a printer
  QPainter m_memPainter;  // paints into m_bitmap
  QPainter* m_pPainter;   // &m_memPainter, or m_pDC for a printer
};

class CGradientProgressCtrl : public QWidget {
  Q_OBJECT

 public:
  explicit CGradientProgressCtrl(QWidget* parent = nullptr);
  ~CGradientProgressCtrl() override;

  // Stores both ends and sets the position to nLower.
  void SetRange(int nLower, int nUpper);
  // Stores the position; returns the previous one.
  int SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void GetRange(int& nLower, int& nUpper) const {
    nLower = m_nLower;
    nUpper = m_nUpper;
  }

  // The bar exactly as it paints at its current size (device pixel ratio 1),
  // without a screen. Used by tests and for screenshots.
  QImage RenderToImage() const;
  // Paints the whole bar (client rectangle 0,0,width,height) onto pDC.
  void Render(QPainter* pDC) const;

  QSize sizeHint() const override;

  // Fields, set directly by the owners.
  int m_nLower;         // lower end of the range (0)
  int m_nUpper;         // upper end of the range (100)
  int m_nPos;           // current position (0)
  COLORREF m_clrStart;  // colour at the left end of the gradient (0x800000)
  COLORREF m_clrEnd;    // colour at the right end of the gradient (0xFF0000)
  COLORREF m_clrBkgnd;  // unfilled part (the button-face colour at construction)
  COLORREF m_clrText;   // percentage text (0xFFFFFF)
  int m_bShowPercent;   // nonzero: the percentage is drawn over the bar (0)

 protected:
  void paintEvent(QPaintEvent* event) override;
  // Draws the gradient bands and the background up to the client's right
  // edge through a CMemDC on pDC; nMaxWidth is the filled width in pixels.
  void DrawGradient(QPainter* pDC, const QRect& rectClient, int nMaxWidth) const;

 private:
  void RequestRepaint();
};

}  // namespace ui
