// Pixel tests of CGradientProgressCtrl, rendered off-screen (Qt offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "ui/gradient_progress_ctrl.h"

namespace {

using ui::CGradientProgressCtrl;

QApplication* App() {
  static int argc = 1;
  static char name[] = "ui_gradient_progress_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

QFont TestFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(12);
  return font;
}

constexpr COLORREF kBkgnd = RGB(0xC8, 0xD0, 0x30);  // distinct from every gradient below

COLORREF At(const QImage& image, int x, int y) { return ui::ToColorRef(QColor(image.pixel(x, y))); }

std::string Hex(COLORREF c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06X", c);
  return buf;
}

class GradientProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { App(); }

  // A bar of the given size with the main window's colours (black to blue),
  // a distinct background and no percentage text.
  std::unique_ptr<CGradientProgressCtrl> MakeBar(int cx, int cy) {
    auto bar = std::make_unique<CGradientProgressCtrl>();
    bar->setFont(TestFont());
    bar->resize(cx, cy);
    bar->m_clrStart = RGB(0, 0, 0);
    bar->m_clrEnd = RGB(0, 0, 255);
    bar->m_clrBkgnd = kBkgnd;
    bar->m_clrText = RGB(255, 255, 255);
    bar->m_bShowPercent = 0;
    return bar;
  }

  // Every pixel of the columns [x0, x1) in every row has colour c.
  static void ExpectColumns(const QImage& img, int x0, int x1, COLORREF c, const char* what) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = x0; x < x1; ++x) ASSERT_EQ(Hex(At(img, x, y)), Hex(c)) << what << " at " << x << "," << y;
  }
};

TEST_F(GradientProgressTest, ConstructionValues) {
  App();
  CGradientProgressCtrl bar;
  EXPECT_EQ(bar.m_nLower, 0);
  EXPECT_EQ(bar.m_nUpper, 100);
  EXPECT_EQ(bar.m_nPos, 0);
  EXPECT_EQ(bar.m_clrStart, 0x800000u);
  EXPECT_EQ(bar.m_clrEnd, 0xFF0000u);
  EXPECT_EQ(bar.m_clrBkgnd, ui::ToColorRef(bar.palette().color(QPalette::Button)));
  EXPECT_EQ(bar.m_clrText, 0xFFFFFFu);
  EXPECT_EQ(bar.m_bShowPercent, 0);
  // Painting never erases the background first.
  EXPECT_TRUE(bar.testAttribute(Qt::WA_OpaquePaintEvent));
  EXPECT_FALSE(bar.autoFillBackground());
}

TEST_F(GradientProgressTest, ColourRefHelpers) {
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412u);
  EXPECT_EQ(GetRValue(0x563412), 0x12);
  EXPECT_EQ(GetGValue(0x563412), 0x34);
  EXPECT_EQ(GetBValue(0x563412), 0x56);
  EXPECT_EQ(RGB(256 + 7, -1, 0), 0x00FF07u);  // each channel modulo 256
  EXPECT_EQ(ui::ToColorRef(ui::ToQColor(0x808000)), 0x808000u);
  EXPECT_EQ(ui::ToQColor(0x0000FF), QColor(255, 0, 0));
}

TEST_F(GradientProgressTest, SetRangeAndSetPos) {
  auto bar = MakeBar(100, 10);
  EXPECT_EQ(bar->SetPos(40), 0);
  EXPECT_EQ(bar->SetPos(70), 40);
  EXPECT_EQ(bar->SetPos(120), 70);  // out of range is stored as given
  EXPECT_EQ(bar->SetPos(-5), 120);
  EXPECT_EQ(bar->GetPos(), -5);

  bar->SetRange(10, 60);
  EXPECT_EQ(bar->m_nLower, 10);
  EXPECT_EQ(bar->m_nUpper, 60);
  EXPECT_EQ(bar->GetPos(), 10);  // the position goes to the lower end
  int lower = 0, upper = 0;
  bar->GetRange(lower, upper);
  EXPECT_EQ(lower, 10);
  EXPECT_EQ(upper, 60);
  EXPECT_EQ(bar->SetPos(30), 10);
}

// Black to blue on 255 pixels at 100%: one pixel per band, band i has blue i,
// no background anywhere.
TEST_F(GradientProgressTest, BlackToBlueOnePixelPerBand) {
  auto bar = MakeBar(255, 14);
  bar->SetPos(100);
  const QImage img = bar->RenderToImage();
  ASSERT_EQ(img.width(), 255);
  for (int x = 0; x < 255; ++x) ExpectColumns(img, x, x + 1, RGB(0, 0, x), "band");
}

// The owners' gradients, at 100% on a bar as wide as the number of bands:
// column x shows band x, whose channels are start + x * delta / steps,
// truncated toward zero.
TEST_F(GradientProgressTest, OwnerGradientsBandColours) {
  struct Case {
    COLORREF start, end;
    int steps;
    COLORREF (*band)(int);
  } cases[] = {
      // main window: black to blue
      {0x000000, 0xFF0000, 255, [](int i) { return RGB(0, 0, i); }},
      // download dialog and voice tool: green falls 128 -> 1 while blue stays 128
      {0x808000, 0x800000, 128, [](int i) { return RGB(0, 128 - i, 128); }},
      // construction values: blue rises 128 -> 254
      {0x800000, 0xFF0000, 127, [](int i) { return RGB(0, 0, 128 + i); }},
      // two channels, the largest change sets the number of bands: red 0 -> 200
      // in 200 bands, green 100 -> 0 at -0.5 per band (truncated toward zero)
      {RGB(0, 100, 0), RGB(200, 0, 0), 200, [](int i) { return RGB(i, (200 - i) / 2, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.start) + " -> " + Hex(c.end));
    auto bar = MakeBar(c.steps, 6);
    bar->m_clrStart = c.start;
    bar->m_clrEnd = c.end;
    bar->SetPos(100);
    const QImage img = bar->RenderToImage();
    for (int x = 0; x < c.steps; ++x) ExpectColumns(img, x, x + 1, c.band(x), "band");
  }
}

// Position 50 of 0..100 on 200 pixels: filled width 100; bands are 200/255
// pixels wide, so the band crossing x = 100 is band 128 (pixels 100..100);
// the background starts at its right edge, x = 101.
TEST_F(GradientProgressTest, HalfwayDrawsCrossingBandThenBackground) {
  auto bar = MakeBar(200, 12);
  bar->SetPos(50);
  const QImage img = bar->RenderToImage();

  // Reference: band i covers [trunc(i*w), trunc((i+1)*w)) with w = 200/255 in
  // float; a later band paints over an earlier one.
  const float w = 200.0f / 255.0f;
  int expectedBlue[201] = {};
  for (int i = 0; i <= 128; ++i)
    for (int x = static_cast<int>(i * w); x < static_cast<int>((i + 1) * w); ++x) expectedBlue[x] = i;
  for (int x = 0; x <= 100; ++x) ExpectColumns(img, x, x + 1, RGB(0, 0, expectedBlue[x]), "gradient");
  EXPECT_EQ(expectedBlue[0], 1);  // band 0 is [0, 0): empty
  EXPECT_EQ(expectedBlue[50], 65);
  EXPECT_EQ(expectedBlue[100], 128);
  ExpectColumns(img, 101, 200, kBkgnd, "background");
}

// Filled width = position / upper * width, not relative to the range's width.
TEST_F(GradientProgressTest, FilledWidthIsRelativeToUpper) {
  struct Case {
    int lower, upper, pos, width, firstBackground;
  } cases[] = {
      {0, 100, 100, 255, -1},   // everything drawn
      {0, 100, 20, 255, 52},    // filled 51: band 51 ends at 52
      {0, 100, 99, 255, 253},   // filled 252
      {50, 100, 75, 255, 192},  // 0.75 * 255 = 191.25 -> 191: band 191 ends at 192 (not 128)
      {0, 255, 1, 255, 2},      // filled 1: band 1 ends at 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " pos " << c.pos);
    auto bar = MakeBar(c.width, 4);
    bar->SetRange(c.lower, c.upper);
    bar->SetPos(c.pos);
    const QImage img = bar->RenderToImage();
    const int gradientEnd = c.firstBackground < 0 ? c.width : c.firstBackground;
    for (int x = 0; x < gradientEnd; ++x) ExpectColumns(img, x, x + 1, RGB(0, 0, x), "gradient");
    ExpectColumns(img, gradientEnd, c.width, kBkgnd, "background");
  }
}

// Position 0 (= lower): the first band is drawn, then the whole bar gets the
// background; the blanking spaces use the background colour too; "0%" in the
// text colour follows when the percentage is on.
TEST_F(GradientProgressTest, PositionZeroShowsBackgroundAndZeroPercent) {
  auto bar = MakeBar(200, 20);
  const QImage plain = bar->RenderToImage();
  ExpectColumns(plain, 0, 200, kBkgnd, "background");

  bar->m_bShowPercent = 1;
  const QImage withText = bar->RenderToImage();
  // Edges stay background, the middle has text-coloured pixels.
  ExpectColumns(withText, 0, 60, kBkgnd, "left of text");
  ExpectColumns(withText, 140, 200, kBkgnd, "right of text");
  // Glyph edges are blended; the background has little blue, the text is white.
  int text = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 60; x < 140; ++x) text += GetBValue(At(withText, x, y)) > 0x90;
  EXPECT_GT(text, 5);
}

// At the lower position the 46 opaque spaces blank the middle of the bar: with
// range 50..100 at 50 the gradient fills the left half, and the spaces' box,
// centred, is painted in the background colour over it.
TEST_F(GradientProgressTest, LowerPositionBlanksTheMiddle) {
  auto bar = MakeBar(400, 30);
  bar->SetRange(50, 100);  // position 50: filled width 200
  const QImage img = bar->RenderToImage();

  const QFontMetrics fm(TestFont());
  const int cx = fm.horizontalAdvance(QString(46, QLatin1Char(' ')));
  const int cy = fm.height();
  ASSERT_LT(cx, 400);
  ASSERT_LT(cy, 30);
  const int x0 = (400 - cx) / 2, y0 = (30 - cy) / 2;
  ASSERT_GT(x0, 0);
  ASSERT_LT(x0, 200);
  const int ymid = y0 + cy / 2;
  // Inside the box: background, also over the gradient part.
  for (int x = x0; x < x0 + cx; ++x) ASSERT_EQ(Hex(At(img, x, ymid)), Hex(kBkgnd)) << x;
  // Left of the box and above it: gradient.
  EXPECT_NE(At(img, x0 - 1, ymid), kBkgnd);
  EXPECT_NE(At(img, x0 + 10, y0 - 1), kBkgnd);
  EXPECT_EQ(At(img, x0 + 10, y0 + cy), At(img, x0 + 10, 0));  // below the box: same band

  // Not at the lower position: no blanking.
  bar->SetPos(51);
  const QImage moved = bar->RenderToImage();
  EXPECT_NE(At(moved, x0 + 10, ymid), kBkgnd);
}

// Position 100 of 0..100: all bands, no background, and the text reads 100%:
// the bar equals the gradient with "100%" drawn centred in the text colour.
TEST_F(GradientProgressTest, FullShowsAllBandsAndPercentText) {
  struct Case {
    int upper, pos;
    const char* text;
  } cases[] = {{100, 100, "100%"}, {100, 0, "0%"}, {3, 1, "33%"}, {3, 2, "67%"}, {1000, 426, "43%"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto bar = MakeBar(255, 24);
    bar->SetRange(0, c.upper);
    bar->SetPos(c.pos);
    QImage expected = bar->RenderToImage();
    {
      QPainter p(&expected);
      p.setFont(TestFont());
      p.setPen(QColor(255, 255, 255));
      p.drawText(QRect(0, 0, 255, 24), Qt::AlignCenter | Qt::TextSingleLine, QString::fromLatin1(c.text));
    }
    bar->m_bShowPercent = 1;
    const QImage img = bar->RenderToImage();
    EXPECT_TRUE(img == expected);

    if (c.pos == c.upper) {
      // No background: the top row is the pure gradient, and text pixels
      // (the gradient has no red or green) are in the middle.
      for (int x = 0; x < 255; ++x) ASSERT_EQ(At(img, x, 0), RGB(0, 0, x)) << x;
      int text = 0;
      for (int y = 0; y < 24; ++y)
        for (int x = 90; x < 165; ++x) text += GetRValue(At(img, x, y)) > 128;
      EXPECT_GT(text, 5);
    }
  }
}

// Out of range: the whole bar shows the button-face colour and no text, even
// with the percentage on.
TEST_F(GradientProgressTest, OutOfRangeShowsButtonFaceOnly) {
  struct Case {
    int lower, upper, pos;
  } cases[] = {{0, 100, 120}, {0, 100, -1}, {10, 20, 9}, {10, 20, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lower << ".." << c.upper << " pos " << c.pos);
    auto bar = MakeBar(120, 16);
    bar->m_bShowPercent = 1;
    bar->SetRange(c.lower, c.upper);
    bar->SetPos(c.pos);
    const COLORREF face = ui::ToColorRef(bar->palette().color(QPalette::Button));
    ASSERT_NE(face, kBkgnd);
    ExpectColumns(bar->RenderToImage(), 0, 120, face, "button face");
  }
}

// Equal start and end colours: no band, only the background.
TEST_F(GradientProgressTest, EqualColoursDrawNoBand) {
  for (int pos : {0, 30, 100}) {
    auto bar = MakeBar(150, 10);
    bar->m_clrStart = bar->m_clrEnd = RGB(1, 2, 3);
    bar->SetPos(pos);
    ExpectColumns(bar->RenderToImage(), 0, 150, kBkgnd, "background");
  }
}

// An upper end of 0 (division by zero) and ratios far outside the int range
// render without fault: filled width 0 for 0/0, the clamped width otherwise.
TEST_F(GradientProgressTest, DegenerateRangesRender) {
  auto bar = MakeBar(255, 8);
  bar->SetRange(0, 0);
  ExpectColumns(bar->RenderToImage(), 0, 255, kBkgnd, "0/0");

  bar->SetRange(-2147483647 - 1, 1);
  bar->SetPos(-2147483647);  // ratio about -2^31: filled width far below 0
  const QImage below = bar->RenderToImage();
  ExpectColumns(below, 0, 1, RGB(0, 0, 0), "first band");
  ExpectColumns(below, 1, 255, kBkgnd, "background");

  bar->SetRange(-2147483647 - 1, -1);
  bar->SetPos(-2147483647);  // ratio about +2^31: every band
  const QImage above = bar->RenderToImage();
  for (int x = 0; x < 255; ++x) ExpectColumns(above, x, x + 1, RGB(0, 0, x), "band");

  auto tiny = MakeBar(1, 1);
  tiny->SetPos(50);
  EXPECT_EQ(tiny->RenderToImage().size(), QSize(1, 1));
}

// What reaches the screen is the composed picture.
TEST_F(GradientProgressTest, PaintPutsTheComposedPictureOnScreen) {
  for (int pos : {0, 37, 100, 150}) {
    auto bar = MakeBar(180, 18);
    bar->m_bShowPercent = 1;
    bar->SetPos(pos);
    const QImage grabbed = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(grabbed == bar->RenderToImage()) << "pos " << pos;
  }
}

// A position set from a worker thread is stored and the repaint is queued to
// the UI thread.
TEST_F(GradientProgressTest, SetPosFromAnotherThread) {
  auto bar = MakeBar(100, 8);
  bar->show();
  int previous = -1;
  std::thread worker([&] { previous = bar->SetPos(60); });
  worker.join();
  QApplication::processEvents();
  EXPECT_EQ(previous, 0);
  EXPECT_EQ(bar->GetPos(), 60);
}

// CMemDC draws off-screen in the target's coordinates, inside the target's
// clip box, and puts the picture on the target in one step when destroyed.
TEST_F(GradientProgressTest, MemDcComposesOffScreenInTargetCoordinates) {
  QImage target(40, 30, QImage::Format_RGB32);
  target.fill(QColor(255, 0, 0));
  {
    QPainter dc(&target);
    dc.setClipRect(QRect(10, 5, 20, 10));
    {
      ui::CMemDC mem(&dc);
      EXPECT_TRUE(mem.IsOffScreen());
      EXPECT_EQ(mem.DrawingArea(), QRect(10, 5, 20, 10));
      mem->fillRect(QRect(0, 0, 40, 30), QColor(0, 255, 0));
      mem->fillRect(QRect(10, 5, 1, 1), QColor(0, 0, 255));
      // Nothing reaches the target before the context ends.
      EXPECT_EQ(target.pixel(15, 8), qRgb(255, 0, 0));
    }
  }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 5 && y < 15;
      const QRgb want = x == 10 && y == 5 ? qRgb(0, 0, 255) : inside ? qRgb(0, 255, 0) : qRgb(255, 0, 0);
      ASSERT_EQ(target.pixel(x, y), want) << x << "," << y;
    }

  // Without clipping the drawing area is the whole target; what is not drawn
  // comes out black.
  QImage whole(16, 8, QImage::Format_RGB32);
  whole.fill(Qt::green);
  {
    QPainter dc(&whole);
    ui::CMemDC mem(&dc);
    EXPECT_EQ(mem.DrawingArea(), QRect(0, 0, 16, 8));
    mem->fillRect(QRect(15, 7, 1, 1), Qt::white);
  }
  EXPECT_EQ(whole.pixel(15, 7), qRgb(255, 255, 255));
  EXPECT_EQ(whole.pixel(14, 7), qRgb(0, 0, 0));
}

}  // namespace
