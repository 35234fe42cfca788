// make-pictures: draws the program's pictures and writes them into a folder
// (normally resources/):
//   bitmap1024.bmp   500 x 233, 24 bits per pixel: the main window's background
//   bitmap153.bmp     48 x 80,  24 bits per pixel: the device seen from the front
//   icon128.png       32 x 32 (also icon128-16.png and icon128-64.png)
//   icon128-N.png     N x N for N = 24, 48, 128, 256: the remaining sizes of
//                     the desktop icon that the Debian package installs
// Everything is drawn with QPainter from the shapes below, so the files can be
// made again at any time:
//   QT_QPA_PLATFORM=offscreen build/tools/make-pictures resources
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Light panel colour at the foot of the background: the dialog's face, so the
// picture runs into the area where the controls sit.
const QColor kPanel(0xEF, 0xEF, 0xEF);

// Uncompressed bottom-up BMP with 24 bits per pixel (Qt writes an image
// without alpha that way), 96 dpi.
bool SaveBmp24(const QImage& source, const std::string& path) {
  QImage img = source.convertToFormat(QImage::Format_RGB32);
  img.setDotsPerMeterX(3780);
  img.setDotsPerMeterY(3780);
  return img.save(QString::fromStdString(path), "BMP");
}

QFont SignFont(int pixelSize) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(true);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// A round speed-limit sign: red ring, white disc, black figures.
void DrawSpeedSign(QPainter& p, QPointF c, qreal r, const QString& text) {
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xD6, 0x28, 0x28));
  p.drawEllipse(c, r, r);
  p.setBrush(Qt::white);
  p.drawEllipse(c, r * 0.74, r * 0.74);
  p.setPen(QColor(0x1A, 0x1A, 0x1A));
  p.setFont(SignFont(static_cast<int>(std::lround(r * 0.95))));
  p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, text);
}

// Concentric arc segments: a signal going out from c in direction angleDeg.
void DrawSignal(QPainter& p, QPointF c, qreal angleDeg, qreal spanDeg, qreal r0, qreal step, int count,
                QColor colour, qreal width) {
  for (int i = 0; i < count; ++i) {
    const qreal r = r0 + i * step;
    QColor col = colour;
    col.setAlphaF(colour.alphaF() * (1.0 - 0.22 * i));
    p.setPen(QPen(col, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), static_cast<int>((angleDeg - spanDeg / 2) * 16),
              static_cast<int>(spanDeg * 16));
  }
}

void DrawSatellite(QPainter& p, QPointF c) {
  p.save();
  p.translate(c);
  p.rotate(-30);
  // Solar panels with their cell grid.
  for (int side : {-1, 1}) {
    const QRectF panel(side < 0 ? -37 : 9, -7, 28, 14);
    p.setPen(QPen(QColor(0xB8, 0xD4, 0xF0), 1));
    p.setBrush(QColor(0x2C, 0x6C, 0xB8));
    p.drawRect(panel);
    p.setPen(QPen(QColor(0x9C, 0xC4, 0xEC, 160), 0.8));
    for (int k = 1; k < 4; ++k)
      p.drawLine(QPointF(panel.left() + k * 7, panel.top()), QPointF(panel.left() + k * 7, panel.bottom()));
    p.drawLine(QPointF(panel.left(), 0), QPointF(panel.right(), 0));
    p.setPen(QPen(QColor(0xC8, 0xD2, 0xDC), 2));
    p.drawLine(QPointF(side * 5, 0), QPointF(side * 9, 0));
  }
  // Body and dish.
  p.setPen(QPen(QColor(0x8A, 0x96, 0xA4), 1));
  QLinearGradient body(-6, -8, 6, 8);
  body.setColorAt(0, QColor(0xF2, 0xF4, 0xF6));
  body.setColorAt(1, QColor(0xB4, 0xBE, 0xC8));
  p.setBrush(body);
  p.drawRoundedRect(QRectF(-6, -8, 12, 16), 2, 2);
  p.setBrush(QColor(0xE8, 0xEC, 0xF0));
  p.drawChord(QRectF(-5, 6, 10, 8), 180 * 16, 180 * 16);
  p.restore();
}

// The car seen from behind, centred at x = cx, standing on y = base.
void DrawCar(QPainter& p, qreal cx, qreal base, qreal w) {
  const qreal h = w * 0.62;
  p.save();
  p.translate(cx - w / 2, base - h);
  // Shadow.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 70));
  p.drawEllipse(QRectF(-w * 0.04, h - w * 0.07, w * 1.08, w * 0.13));
  // Wheels.
  p.setBrush(QColor(0x11, 0x14, 0x18));
  p.drawRoundedRect(QRectF(w * 0.06, h * 0.70, w * 0.16, h * 0.30), 3, 3);
  p.drawRoundedRect(QRectF(w * 0.78, h * 0.70, w * 0.16, h * 0.30), 3, 3);
  // Cabin and rear window.
  QPainterPath cabin;
  cabin.moveTo(w * 0.16, h * 0.42);
  cabin.lineTo(w * 0.26, h * 0.06);
  cabin.quadTo(w * 0.5, -h * 0.02, w * 0.74, h * 0.06);
  cabin.lineTo(w * 0.84, h * 0.42);
  cabin.closeSubpath();
  QLinearGradient paint(0, 0, 0, h);
  paint.setColorAt(0, QColor(0xF4, 0xF6, 0xF8));
  paint.setColorAt(1, QColor(0xB9, 0xC3, 0xCE));
  p.setBrush(paint);
  p.drawPath(cabin);
  QPainterPath glass;
  glass.moveTo(w * 0.22, h * 0.38);
  glass.lineTo(w * 0.30, h * 0.12);
  glass.quadTo(w * 0.5, h * 0.06, w * 0.70, h * 0.12);
  glass.lineTo(w * 0.78, h * 0.38);
  glass.closeSubpath();
  QLinearGradient tint(0, h * 0.1, 0, h * 0.4);
  tint.setColorAt(0, QColor(0x3E, 0x6E, 0x9C));
  tint.setColorAt(1, QColor(0x16, 0x2C, 0x46));
  p.setBrush(tint);
  p.drawPath(glass);
  // Body.
  p.setBrush(paint);
  p.drawRoundedRect(QRectF(0, h * 0.38, w, h * 0.42), w * 0.08, w * 0.08);
  // Lights and number plate.
  p.setBrush(QColor(0xE0, 0x2A, 0x2A));
  p.drawRoundedRect(QRectF(w * 0.04, h * 0.48, w * 0.18, h * 0.10), 2, 2);
  p.drawRoundedRect(QRectF(w * 0.78, h * 0.48, w * 0.18, h * 0.10), 2, 2);
  p.setBrush(QColor(0xFF, 0xD2, 0x4A));
  p.drawRoundedRect(QRectF(w * 0.38, h * 0.58, w * 0.24, h * 0.12), 1.5, 1.5);
  // The small device behind the windscreen glows green.
  p.setBrush(QColor(0x54, 0xE0, 0x8A));
  p.drawRoundedRect(QRectF(w * 0.46, h * 0.30, w * 0.08, h * 0.05), 1, 1);
  p.restore();
}

// A speed camera on a pole, with the sign below the camera.
void DrawCamera(QPainter& p, qreal x, qreal foot, qreal top) {
  p.setPen(Qt::NoPen);
  QLinearGradient pole(x - 2, 0, x + 2, 0);
  pole.setColorAt(0, QColor(0x9A, 0xA6, 0xB4));
  pole.setColorAt(1, QColor(0x5C, 0x68, 0x78));
  p.setBrush(pole);
  p.drawRect(QRectF(x - 2, top, 4, foot - top));
  // Camera housing with lens, facing the road.
  p.setBrush(QColor(0xE8, 0xEC, 0xF0));
  p.drawRoundedRect(QRectF(x - 24, top - 6, 28, 14), 3, 3);
  p.setBrush(QColor(0x24, 0x2C, 0x36));
  p.drawEllipse(QPointF(x - 22, top + 1), 4.2, 4.2);
  p.setBrush(QColor(0x7F, 0xC8, 0xFF));
  p.drawEllipse(QPointF(x - 22.5, top + 0.5), 1.4, 1.4);
  DrawSpeedSign(p, QPointF(x, top + 38), 16, QStringLiteral("60"));
}

QImage Background() {
  const int W = 500, H = 233;
  QImage img(W, H, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  const qreal horizon = 102;
  const QPointF vanish(250, horizon - 6);

  // Sky: deep blue to a lighter blue at the horizon, with a soft glow.
  QLinearGradient sky(0, 0, 0, horizon);
  sky.setColorAt(0, QColor(0x0A, 0x1E, 0x3A));
  sky.setColorAt(0.65, QColor(0x18, 0x4A, 0x82));
  sky.setColorAt(1, QColor(0x3C, 0x82, 0xC4));
  p.fillRect(QRectF(0, 0, W, horizon + 1), sky);
  QRadialGradient glow(QPointF(250, horizon), 230);
  glow.setColorAt(0, QColor(0xA8, 0xD8, 0xFF, 110));
  glow.setColorAt(1, QColor(0xA8, 0xD8, 0xFF, 0));
  p.fillRect(QRectF(0, 0, W, horizon + 1), glow);

  // Faint orbit lines across the sky.
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 3; ++i) {
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF, 26 - i * 6), 1));
    p.drawEllipse(QPointF(120, 250), 250 + i * 38, 215 + i * 34);
  }

  // Hills at the horizon, two layers.
  QPainterPath far;
  far.moveTo(0, horizon);
  far.cubicTo(60, horizon - 22, 120, horizon - 8, 170, horizon - 16);
  far.cubicTo(230, horizon - 26, 300, horizon - 4, 360, horizon - 18);
  far.cubicTo(420, horizon - 30, 470, horizon - 14, 500, horizon - 20);
  far.lineTo(500, horizon + 2);
  far.lineTo(0, horizon + 2);
  far.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x23, 0x55, 0x8A));
  p.drawPath(far);
  QPainterPath near;
  near.moveTo(0, horizon - 4);
  near.cubicTo(80, horizon - 14, 150, horizon + 2, 230, horizon - 3);
  near.cubicTo(330, horizon - 10, 420, horizon + 1, 500, horizon - 8);
  near.lineTo(500, horizon + 2);
  near.lineTo(0, horizon + 2);
  near.closeSubpath();
  p.setBrush(QColor(0x1A, 0x44, 0x72));
  p.drawPath(near);

  // Ground.
  QLinearGradient ground(0, horizon, 0, H);
  ground.setColorAt(0, QColor(0x16, 0x3A, 0x5E));
  ground.setColorAt(1, QColor(0x2C, 0x5C, 0x8A));
  p.fillRect(QRectF(0, horizon, W, H - horizon), ground);

  // Road in perspective towards the vanishing point.
  const qreal footY = H;
  QPainterPath road;
  road.moveTo(vanish.x() - 4, horizon);
  road.lineTo(vanish.x() + 4, horizon);
  road.lineTo(455, footY);
  road.lineTo(45, footY);
  road.closeSubpath();
  QLinearGradient asphalt(0, horizon, 0, footY);
  asphalt.setColorAt(0, QColor(0x3A, 0x46, 0x54));
  asphalt.setColorAt(1, QColor(0x24, 0x2B, 0x34));
  p.setBrush(asphalt);
  p.drawPath(road);
  // Edge lines.
  p.setPen(QPen(QColor(0xE8, 0xEE, 0xF4, 200), 2));
  p.drawLine(QPointF(vanish.x() - 3, horizon + 1), QPointF(62, footY));
  p.drawLine(QPointF(vanish.x() + 3, horizon + 1), QPointF(438, footY));
  // Centre dashes, longer and wider as they come closer.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF5, 0xC8, 0x42));
  for (qreal t0 = 0.06; t0 < 1.0;) {
    const qreal len = 0.05 + 0.11 * t0;
    const qreal t1 = std::min(1.0, t0 + len);
    const qreal y0 = horizon + (footY - horizon) * t0, y1 = horizon + (footY - horizon) * t1;
    const qreal w0 = 0.5 + 3.5 * t0, w1 = 0.5 + 3.5 * t1;
    QPolygonF dash;
    dash << QPointF(250 - w0 / 2, y0) << QPointF(250 + w0 / 2, y0) << QPointF(250 + w1 / 2, y1)
         << QPointF(250 - w1 / 2, y1);
    p.drawPolygon(dash);
    t0 = t1 + len * 0.9;
  }

  // The car on the road, the camera at the right-hand roadside.
  DrawCar(p, 296, 178, 64);
  DrawCamera(p, 424, 166, 52);
  // The camera's zone and the warning the device gives for it.
  DrawSignal(p, QPointF(400, 53), 200, 36, 16, 9, 3, QColor(0xFF, 0xE0, 0x80, 170), 2);
  // Satellite with its signal towards the car.
  DrawSatellite(p, QPointF(86, 42));
  DrawSignal(p, QPointF(86, 42), -50, 40, 18, 10, 4, QColor(0xFF, 0xFF, 0xFF, 190), 2);
  DrawSignal(p, QPointF(296, 134), 90, 70, 14, 8, 3, QColor(0x6C, 0xF0, 0xA0, 200), 2);

  // The light panel at the foot: a soft wave over which the controls sit.
  p.setPen(Qt::NoPen);
  QPainterPath panel;
  panel.moveTo(0, 180);
  panel.cubicTo(140, 166, 300, 206, 500, 184);
  panel.lineTo(500, H);
  panel.lineTo(0, H);
  panel.closeSubpath();
  // Shadow under the wave's edge, then the panel and an accent line.
  p.save();
  p.translate(0, -3);
  p.setBrush(QColor(0, 0, 0, 40));
  p.drawPath(panel);
  p.restore();
  QLinearGradient face(0, 166, 0, H);
  face.setColorAt(0, QColor(0xF8, 0xF9, 0xFA));
  face.setColorAt(0.45, kPanel);
  face.setColorAt(1, kPanel);
  p.setBrush(face);
  p.drawPath(panel);
  QPainterPath edge;
  edge.moveTo(0, 180);
  edge.cubicTo(140, 166, 300, 206, 500, 184);
  QLinearGradient accent(0, 0, W, 0);
  accent.setColorAt(0, QColor(0x2C, 0x8E, 0xE0));
  accent.setColorAt(1, QColor(0x3C, 0xC8, 0x8C));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QBrush(accent), 2.5));
  p.drawPath(edge);
  p.end();
  return img;
}

// The device seen from the front: dark body, screen with a sign and signal.
QImage DevicePicture() {
  QImage img(48, 80, QImage::Format_RGB32);
  img.fill(kPanel);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 45));
  p.drawRoundedRect(QRectF(5, 5, 40, 73), 7, 7);
  QLinearGradient body(0, 2, 0, 76);
  body.setColorAt(0, QColor(0x3A, 0x46, 0x54));
  body.setColorAt(1, QColor(0x16, 0x1C, 0x24));
  p.setBrush(body);
  p.setPen(QPen(QColor(0x60, 0x6E, 0x7E), 1));
  p.drawRoundedRect(QRectF(3.5, 2.5, 40, 73), 7, 7);
  // Screen.
  QLinearGradient screen(0, 9, 0, 49);
  screen.setColorAt(0, QColor(0x1C, 0x5A, 0x9A));
  screen.setColorAt(1, QColor(0x0C, 0x26, 0x48));
  p.setPen(QPen(QColor(0x0A, 0x10, 0x16), 1));
  p.setBrush(screen);
  p.drawRoundedRect(QRectF(8.5, 9.5, 31, 40), 3, 3);
  DrawSpeedSign(p, QPointF(24, 25), 9.5, QStringLiteral("60"));
  // Distance bar under the sign.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x54, 0xE0, 0x8A));
  p.drawRoundedRect(QRectF(13, 40, 14, 3.5), 1.5, 1.5);
  p.setBrush(QColor(0x54, 0xE0, 0x8A, 90));
  p.drawRoundedRect(QRectF(27, 40, 8, 3.5), 1.5, 1.5);
  // Speaker slots and the status light.
  p.setBrush(QColor(0x0C, 0x10, 0x14));
  for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(14, 56 + i * 4, 20, 1.8), 0.9, 0.9);
  p.setBrush(QColor(0x54, 0xE0, 0x8A));
  p.drawEllipse(QPointF(24, 70), 2, 2);
  p.end();
  return img;
}

// Icon: a blue rounded square with a location pin sending out a signal on
// both sides, and a green update arrow in the corner.
QImage Icon(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  const bool tiny = size <= 16;
  QLinearGradient back(0, 0, 0, 64);
  back.setColorAt(0, QColor(0x2C, 0x82, 0xD8));
  back.setColorAt(1, QColor(0x0C, 0x3A, 0x74));
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 13, 13);

  // The pin: a round head narrowing to a point.
  const QPointF head(tiny ? 32 : 29, tiny ? 25 : 24);
  const qreal r = tiny ? 14 : 11;
  const qreal tipY = head.y() + r * 2.3;
  QPainterPath pin;
  pin.moveTo(head.x(), tipY);
  pin.cubicTo(head.x() - r * 0.45, head.y() + r * 1.35, head.x() - r, head.y() + r * 0.75, head.x() - r,
              head.y());
  pin.arcTo(QRectF(head.x() - r, head.y() - r, 2 * r, 2 * r), 180, -180);
  pin.cubicTo(head.x() + r, head.y() + r * 0.75, head.x() + r * 0.45, head.y() + r * 1.35, head.x(), tipY);
  pin.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(pin);
  p.setBrush(QColor(0x1C, 0x62, 0xB0));
  p.drawEllipse(head, r * 0.42, r * 0.42);

  if (!tiny) {
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 2; ++i) {
      const qreal ra = r + 6 + i * 6.5;
      p.setPen(QPen(QColor(255, 255, 255, 230 - i * 80), 3.2, Qt::SolidLine, Qt::RoundCap));
      const QRectF box(head.x() - ra, head.y() - ra, 2 * ra, 2 * ra);
      p.drawArc(box, -35 * 16, 70 * 16);
      p.drawArc(box, 145 * 16, 70 * 16);
    }
    const QPointF badge(48, 48);
    p.setPen(QPen(QColor(0x0C, 0x3A, 0x74), 2.5));
    p.setBrush(QColor(0x3C, 0xC8, 0x6E));
    p.drawEllipse(badge, 12, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPolygonF arrow;
    arrow << QPointF(45.5, 40) << QPointF(50.5, 40) << QPointF(50.5, 47) << QPointF(55, 47) << QPointF(48, 55)
          << QPointF(41, 47) << QPointF(45.5, 47);
    p.drawPolygon(arrow);
  }
  p.end();
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-pictures <output folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = SaveBmp24(Background(), dir + "bitmap1024.bmp");
  ok = SaveBmp24(DevicePicture(), dir + "bitmap153.bmp") && ok;
  ok = Icon(32).save(QString::fromStdString(dir + "icon128.png"), "PNG") && ok;
  ok = Icon(16).save(QString::fromStdString(dir + "icon128-16.png"), "PNG") && ok;
  ok = Icon(64).save(QString::fromStdString(dir + "icon128-64.png"), "PNG") && ok;
  for (int size : {24, 48, 128, 256}) {
    const std::string name = dir + "icon128-" + std::to_string(size) + ".png";
    ok = Icon(size).save(QString::fromStdString(name), "PNG") && ok;
  }
  if (!ok) {
    std::fprintf(stderr, "make-pictures: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
