/*
 * Checks that CaptionedFrame draws the same pixels as a bold QGroupBox with the same title and
 * size, and that changing its caption repaints only the caption strip while still ending up
 * correct on screen. ReferenceBox is both the pixel reference and the source of the label
 * rectangle that bounds the allowed repaint. PaintLog, installed as an event filter on the frame
 * and a child, gathers paint regions once the first expose has been cleared. onScreen and
 * drawnAnew compare what the window system holds with a full fresh render, so stale pixels left by
 * a partial repaint show up as a difference.
 */
#include "shell/captionedframe.h"

#include <QGroupBox>
#include <QPaintEvent>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTest>

#include <memory>

namespace {

// Frame and ReferenceBox are both resized to this, since a pixel comparison only holds at equal
// sizes.
const QSize FrameSize(617, 213);
// Below the caption's strip.
const QRect ChildRect(8, 24, 601, 181);

// Long contains the digits "12345", which the same-length row rewrites to keep the length
// unchanged.
const QString Short = QStringLiteral("Kommunikationsprotokoll");
const QString Long =
    QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview) (12345 Nachrichten)");

// Used on both the frame and the reference so that both captions render in the same bold font; a
// mismatch would fail every image comparison.
void makeBold(QWidget& widget) {
    QFont bold = widget.font();
    bold.setBold(true);
    widget.setFont(bold);
}

// The group box the frame stands in for, as the main window used to build it.
struct ReferenceBox : QGroupBox {
    // Built only with the final title, so it gives the look a frame should reach however its
    // caption got there.
    explicit ReferenceBox(const QString& title)
        : QGroupBox(title) {
        makeBold(*this);
        resize(FrameSize);
    }
    // Asks the widget's style for the label sub-control rectangle for the current title; the
    // repaint test allows painting only inside the union of two of these.
    QRect labelRect() const {
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                       this);
    }
    // grab renders the widget offscreen, so the reference never has to be shown.
    QImage image() { return grab().toImage(); }
};

// What the window system shows of the frame, and what drawing it anew gives.
QImage onScreen(QWidget& frame) {
    // Reads back what the window system actually displays, so it includes only what has really
    // been painted; both helpers convert to RGB32 so that a difference in image format alone
    // cannot fail the comparison.
    return frame.screen()
        ->grabWindow(frame.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
QImage drawnAnew(QWidget& frame) {
    return frame.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Collects the regions each watched widget paints.
struct PaintLog : QObject {
    // Returns false so the paint event still reaches the widget; the filter only observes.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    // Regions are united per widget, so several paint events add up to everything painted since
    // the last clear.
    QHash<QObject*, QRegion> painted;
};

} // namespace

class TestCaptionedFrame : public QObject {
    Q_OBJECT

private slots:
    void looksLikeAGroupBox_data();
    void looksLikeAGroupBox();
    void repaintsOnlyTheCaptionStrip_data();
    void repaintsOnlyTheCaptionStrip();
    void redrawsAFrameEdgeThatMoves_data();
    void redrawsAFrameEdgeThatMoves();
};

void TestCaptionedFrame::looksLikeAGroupBox_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("caption");
    QTest::newRow("short") << Short << Short;
    QTest::newRow("long") << Long << Long;
    QTest::newRow("long to short") << Long << Short;
    QTest::newRow("short to long") << Short << Long;
    QTest::newRow("from empty") << QString() << Long;
}

void TestCaptionedFrame::looksLikeAGroupBox() {
    QFETCH(QString, initial);
    QFETCH(QString, caption);
    // Starting from a different initial caption exercises setCaption itself, including the step
    // from an empty caption.
    CaptionedFrame frame(initial);
    makeBold(frame);
    frame.resize(FrameSize);
    frame.setCaption(caption);
    QCOMPARE(frame.caption(), caption);
    QCOMPARE(frame.accessibleName(), caption);

    const QImage expected = ReferenceBox(caption).image();
    // Both images come from grab, so they can be compared directly without conversion.
    QCOMPARE(frame.grab().toImage(), expected);
    // The caption shows: one more letter looks different.
    QVERIFY(expected != ReferenceBox(caption + u'W').image());
}

void TestCaptionedFrame::repaintsOnlyTheCaptionStrip_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("caption");
    QTest::newRow("longer") << Short << Long;
    QTest::newRow("shorter") << Long << Short;
    // Turns "12345" into "92345": same length, different text, so the caption must still be
    // redrawn.
    QTest::newRow("same length") << Long << QString(Long).replace(u'1', u'9');
    QTest::newRow("to empty") << Short << QString();
    QTest::newRow("from empty") << QString() << Short;
}

// Only the caption's strip is drawn again, nothing inside the frame, and yet what shows on
// screen is what a whole new drawing gives.
void TestCaptionedFrame::repaintsOnlyTheCaptionStrip() {
    QFETCH(QString, initial);
    QFETCH(QString, caption);
    CaptionedFrame frame(initial);
    makeBold(frame);
    frame.resize(FrameSize);
    // A plain child over ChildRect; if setCaption repainted the whole frame, this child would be
    // painted too.
    QWidget child(&frame);
    child.setGeometry(ChildRect);
    PaintLog log;
    frame.installEventFilter(&log);
    child.installEventFilter(&log);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Waits for the first paints of both widgets before clearing, otherwise the initial expose
    // would pollute the log.
    QTRY_VERIFY(log.painted.contains(&frame) && log.painted.contains(&child));
    log.painted.clear();

    frame.setCaption(caption);
    QTRY_VERIFY(log.painted.contains(&frame));
    QVERIFY(!log.painted.contains(&child));
    // The union of the old and new label rectangles: a shorter caption has to erase the old tail
    // and a longer one has to cover its new end.
    const QRegion strip =
        QRegion(ReferenceBox(initial).labelRect()) | QRegion(ReferenceBox(caption).labelRect());
    // Without this, the check that the child was not painted could pass or fail for reasons
    // unrelated to the strip.
    QVERIFY(!strip.intersects(ChildRect));
    // Subtracting the strip leaves nothing, so every pixel the frame painted lies inside it.
    QCOMPARE(log.painted[&frame] - strip, QRegion());

    // The partial repaint has to produce exactly what a complete redraw gives.
    QCOMPARE(onScreen(frame), drawnAnew(frame));
}

void TestCaptionedFrame::redrawsAFrameEdgeThatMoves_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("caption");
    QTest::newRow("to empty") << Short << QString();
    QTest::newRow("from empty") << QString() << Short;
}

// Some styles draw the frame's top edge higher when there is no caption.
void TestCaptionedFrame::redrawsAFrameEdgeThatMoves() {
    QFETCH(QString, initial);
    QFETCH(QString, caption);
    // The unique_ptr owns the style; because it is declared before the frame, the frame is
    // destroyed first and never uses a deleted style.
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    QVERIFY(windows);
    CaptionedFrame frame(initial);
    frame.setStyle(windows.get());
    frame.resize(FrameSize);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Recomputes the frame sub-control's top from the frame's current caption, so calling it
    // before and after setCaption shows whether the edge moved.
    const auto edgeTop = [&] {
        QStyleOptionGroupBox option;
        option.initFrom(&frame);
        option.text = frame.caption();
        option.subControls = QStyle::SC_GroupBoxFrame;
        return windows
            ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &frame)
            .top();
    };
    const int before = edgeTop();

    frame.setCaption(caption);
    // A precondition: if the edge did not move, this row would not test the moving edge at all.
    QVERIFY(edgeTop() != before);
    // QTRY because the repaint triggered by setCaption arrives through the event loop.
    QTRY_COMPARE(onScreen(frame), drawnAnew(frame));
}

// QTEST_MAIN creates a QApplication, which the widgets and screen grabs need.
QTEST_MAIN(TestCaptionedFrame)
#include "tst_captionedframe.moc"
