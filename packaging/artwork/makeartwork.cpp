// Draws the program's pictures: the main window's banner, the About box's picture column and
// mouse pointer, and the program icon in the sizes the desktop wants. Run by hand after a
// change of the drawings; its output is committed (see packaging/CMakeLists.txt):
//   cmake --build build --target boxfeger_artwork && build/packaging/boxfeger_artwork OUTDIR

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

const QColor Navy(22, 52, 96);
const QColor Sky(64, 140, 214);
const QColor Paper(250, 248, 240);
const QColor Straw(232, 178, 58);
const QColor Wood(140, 86, 40);

// An envelope in rect, with its flap drawn as a V.
void drawEnvelope(QPainter& p, const QRectF& rect, qreal pen) {
    p.setPen(QPen(Navy, pen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Paper);
    p.drawRoundedRect(rect, pen, pen);
    QPainterPath flap;
    flap.moveTo(rect.topLeft() + QPointF(pen, pen));
    flap.lineTo(rect.center().x(), rect.top() + rect.height() * 0.58);
    flap.lineTo(rect.topRight() + QPointF(-pen, pen));
    p.setBrush(Qt::NoBrush);
    p.drawPath(flap);
}

// A broom lying from top right to bottom left across rect: handle, binding and bristles.
void drawBroom(QPainter& p, const QRectF& rect, qreal pen) {
    p.save();
    p.translate(rect.center());
    p.rotate(35);
    const qreal length = std::max(rect.width(), rect.height());
    p.setPen(QPen(Wood, pen * 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -length * 0.55), QPointF(0, length * 0.12));
    QPainterPath bristles;
    bristles.moveTo(-length * 0.07, length * 0.12);
    bristles.lineTo(length * 0.07, length * 0.12);
    bristles.lineTo(length * 0.16, length * 0.45);
    bristles.lineTo(-length * 0.16, length * 0.45);
    bristles.closeSubpath();
    p.setPen(QPen(Navy, pen * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Straw);
    p.drawPath(bristles);
    for (int i = -2; i <= 2; ++i)
        p.drawLine(QPointF(i * length * 0.025, length * 0.16),
                   QPointF(i * length * 0.055, length * 0.42));
    p.setBrush(Navy);
    p.drawRect(QRectF(-length * 0.08, length * 0.09, length * 0.16, length * 0.05));
    p.restore();
}

void fillBackground(QPainter& p, const QRectF& rect, bool vertical) {
    QLinearGradient gradient(rect.topLeft(), vertical ? rect.bottomLeft() : rect.topRight());
    gradient.setColorAt(0, Sky);
    gradient.setColorAt(1, Navy);
    p.fillRect(rect, gradient);
}

QImage icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal margin = size * 0.06;
    const QRectF tile(margin, margin, size - 2 * margin, size - 2 * margin);
    QPainterPath rounded;
    rounded.addRoundedRect(tile, size * 0.16, size * 0.16);
    p.setClipPath(rounded);
    fillBackground(p, tile, true);
    p.setClipping(false);
    const qreal pen = std::max(1.0, size / 40.0);
    drawEnvelope(p, QRectF(size * 0.16, size * 0.30, size * 0.56, size * 0.40), pen);
    drawBroom(p, QRectF(size * 0.44, size * 0.30, size * 0.42, size * 0.52), pen);
    return image;
}

QImage banner() {
    QImage image(668, 261, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    fillBackground(p, image.rect(), false);
    drawEnvelope(p, QRectF(28, 58, 170, 122), 6);
    drawBroom(p, QRectF(120, 50, 120, 170), 6);
    p.setPen(Paper);
    QFont big(QStringLiteral("DejaVu Sans"));
    big.setBold(true);
    big.setPixelSize(112);
    p.setFont(big);
    p.drawText(QRectF(250, 20, 410, 150), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Kvarlo"));
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(54);
    p.setFont(small);
    p.drawText(QRectF(254, 160, 410, 80), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Software"));
    return image;
}

// The About box's narrow picture column, 1245 × 5595 twips at twice the pixels.
QImage infoColumn() {
    QImage image(166, 746, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    fillBackground(p, image.rect(), true);
    drawEnvelope(p, QRectF(22, 40, 122, 88), 5);
    drawBroom(p, QRectF(70, 40, 90, 120), 5);
    p.save();
    p.translate(110, 700);
    p.rotate(-90);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(64);
    p.setFont(font);
    p.setPen(Paper);
    p.drawText(QPointF(0, 0), QStringLiteral("Boxfeger"));
    p.restore();
    return image;
}

// A computer mouse with its cable going up: the pointer's hot spot is the cable's end.
QImage mouseCursor() {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(16, 1), QPointF(16, 9));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(8, 9, 16, 21), 7.5, 7.5);
    p.drawLine(QPointF(8.5, 18), QPointF(23.5, 18));
    p.drawLine(QPointF(16, 9.5), QPointF(16, 18));
    return image;
}

bool save(const QImage& image, const QString& path) {
    if (image.save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    bool ok = save(banner(), out.filePath(QStringLiteral("banner.png"))) &&
              save(infoColumn(), out.filePath(QStringLiteral("infocolumn.png"))) &&
              save(mouseCursor(), out.filePath(QStringLiteral("mousecursor.png")));
    for (int size : {48, 128, 256})
        ok = ok && save(icon(size), out.filePath(QStringLiteral("icon-%1.png").arg(size)));
    return ok ? 0 : 1;
}
