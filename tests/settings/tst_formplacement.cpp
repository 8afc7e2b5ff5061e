/*
 * Checks how a window's outer frame is saved to and restored from the Top, Left, Width and Height
 * settings, which hold twips measured from the given screen's top-left corner at 15 twips per
 * pixel. storePlacement seeds the store, RestoreFormPlacement places a window resized to its 400 x
 * 300 design size, and SaveFormPlacement writes the frame back. init empties the sandboxed store
 * before every test and data row, so nothing carries over. The restore rows map out which stored
 * values are kept, which fall back to the design size and which make the window centred;
 * CenterForm's centring is checked on its own.
 */
#include "settings/formplacement.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "support/settingssandbox.h"

#include <QTest>
#include <QWidget>

using KVSAMMLUNG::GetSettingValue;
using KVSAMMLUNG::SaveSettingValue;

namespace {

// A screen of 1024 x 768 pixels, in twips.
const QRect Screen(0, 0, 15360, 11520);
// A window of 400 x 300 pixels, centred on that screen.
const QRect Centred(312, 234, 400, 300);

// Writes only the values that are not null, so a default-constructed QString leaves that key
// absent from the store. Values and keys pair up by index, top with Top through height with
// Height.
void storePlacement(const QString& top, const QString& left, const QString& width,
                    const QString& height) {
    const QString values[] = {top, left, width, height};
    const QString keys[] = {SettingKeys::Top, SettingKeys::Left, SettingKeys::Width,
                            SettingKeys::Height};
    for (int i = 0; i < 4; ++i) {
        if (!values[i].isNull())
            SaveSettingValue(keys[i], values[i]);
    }
}

} // namespace

class TestFormPlacement : public QObject {
    Q_OBJECT

private slots:
    void init() { SettingsSandbox::clear(); }

    void restore_data();
    void restore();
    void centre_data();
    void centre();
    void saveStoresOuterEdgesInTwips();
    void positionsCountFromTheScreensCorner();
    void shownWindowKeepsItsOuterSizeAcrossRuns();
};

void TestFormPlacement::restore_data() {
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QRect>("placed");

    // A null QString, which storePlacement skips, so the key is missing rather than empty.
    const QString none;
    QTest::newRow("empty store") << none << none << none << none << Centred;
    // 1500, 3000, 9000 and 6000 twips divide by 15 to 100, 200, 600 and 400 pixels. The stored top
    // is the frame's y and the stored left its x.
    QTest::newRow("on screen") << "1500"
                               << "3000"
                               << "9000"
                               << "6000" << QRect(200, 100, 600, 400);
    QTest::newRow("top and left 0") << "0"
                                    << "0"
                                    << "9000"
                                    << "6000" << QRect(0, 0, 600, 400);
    // 11520 twips is pixel row 768, one past the last row of the 768-pixel screen, so the position
    // counts as off screen. The window is centred at (312, 234), which is (1024 - 400) / 2 and
    // (768 - 300) / 2.
    QTest::newRow("top equals screen height") << "11520"
                                              << "3000"
                                              << "9000"
                                              << "6000" << Centred;
    QTest::newRow("left equals screen width") << "1500"
                                              << "15360"
                                              << "9000"
                                              << "6000" << Centred;
    // 11505 and 15345 twips are pixels 767 and 1023. A position on the screen's last pixel is kept
    // even though the window then reaches past both edges, and the missing size leaves the 400 x
    // 300 from resize.
    QTest::newRow("last pixel on screen") << "11505"
                                          << "15345" << none << none << QRect(1023, 767, 400, 300);
    QTest::newRow("negative top") << "-480"
                                  << "3000"
                                  << "9000"
                                  << "6000" << Centred;
    QTest::newRow("negative left") << "1500"
                                   << "-480"
                                   << "9000"
                                   << "6000" << Centred;
    // Top 500 plus height 400 would end at 900, past 768. The height falls back to the design 300
    // rather than being cut to the 268 left, while position and width are kept.
    QTest::newRow("height past bottom edge") << "7500"
                                             << "3000"
                                             << "9000"
                                             << "6000" << QRect(200, 500, 600, 300);
    // Left 600 plus width 600 would end at 1200, past 1024. The width falls back to the design
    // 400, not the 424 left, while the height of 400 stands.
    QTest::newRow("width past right edge") << "1500"
                                           << "9000"
                                           << "9000"
                                           << "6000" << QRect(600, 100, 400, 400);
    // Ending exactly on the right and bottom edges does not count as passing them.
    QTest::newRow("size reaching exactly to both edges") << "0"
                                                         << "0"
                                                         << "15360"
                                                         << "11520" << QRect(0, 0, 1024, 768);
    // A size of 0, or below 0 as in the next row, is treated like a missing one: the stored
    // position holds and the window keeps its design size.
    QTest::newRow("size 0") << "1500"
                            << "3000"
                            << "0"
                            << "0" << QRect(200, 100, 400, 300);
    QTest::newRow("size negative") << "1500"
                                   << "3000"
                                   << "-1"
                                   << "-1" << QRect(200, 100, 400, 300);
    QTest::newRow("size missing") << "1500"
                                  << "3000" << none << none << QRect(200, 100, 400, 300);
    // A window below its design size (400 x 300 here) could not be used: design size, centred.
    QTest::newRow("size 1 twip") << "1500"
                                 << "3000"
                                 << "1"
                                 << "1" << Centred;
    QTest::newRow("size 15 twips") << "1500"
                                   << "3000"
                                   << "15"
                                   << "15" << Centred;
    // 5985 twips is 399 pixels, one short of the design width. One dimension below design is
    // enough to centre the window, even with the height above it.
    QTest::newRow("width one pixel below design") << "1500"
                                                  << "3000"
                                                  << "5985"
                                                  << "6000" << Centred;
    // 4485 twips is 299 pixels, one short in height alone.
    QTest::newRow("height below design only") << "1500"
                                              << "3000"
                                              << "9000"
                                              << "4485" << Centred;
    // 6000 x 4500 twips is exactly 400 x 300 pixels, which is not below the design size and so is
    // kept.
    QTest::newRow("exactly the design size") << "1500"
                                             << "3000"
                                             << "6000"
                                             << "4500" << QRect(200, 100, 400, 300);
    // Both the off-screen position and the small size call for centring here.
    QTest::newRow("small size outside the screen") << "-99999"
                                                   << "99999"
                                                   << "1"
                                                   << "1" << Centred;
}

void TestFormPlacement::restore() {
    QFETCH(QString, top);
    QFETCH(QString, left);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QRect, placed);

    // Seeds the store, then sizes the window to its design size, which the rows treat both as the
    // fallback and as the lower bound.
    storePlacement(top, left, width, height);
    QWidget window;
    window.resize(400, 300);
    KVSAMMLUNG::RestoreFormPlacement(&window, Screen);
    QCOMPARE(window.frameGeometry(), placed);
}

void TestFormPlacement::centre_data() {
    QTest::addColumn<QSize>("screenTwips");
    QTest::addColumn<QSize>("windowPixels");
    QTest::addColumn<QPoint>("position");

    QTest::newRow("smaller than the screen")
        << Screen.size() << QSize(400, 300) << QPoint(312, 234);
    // Equal sizes leave nothing to split, so the window sits at the screen's corner.
    QTest::newRow("as large as the screen") << Screen.size() << QSize(1024, 768) << QPoint(0, 0);
    // 1100 x 800 pixels is 16500 x 12000 twips. (15360 - 16500) / 2 is -570 twips, or -38 pixels,
    // and (11520 - 12000) / 2 is -240 twips, or -16 pixels, so a window larger than the screen
    // hangs over opposite edges evenly.
    QTest::newRow("wider and higher than the screen")
        << Screen.size() << QSize(1100, 800) << QPoint(-38, -16);
    // (15000 - 15015) / 2 is -7 twips when the halving truncates, under half a pixel; rounding
    // down would give -8 twips, over half a pixel.
    QTest::newRow("halving truncates towards zero")
        << QSize(15000, 15000) << QSize(1001, 1001) << QPoint(0, 0);
}

void TestFormPlacement::centre() {
    QFETCH(QSize, screenTwips);
    QFETCH(QSize, windowPixels);
    QFETCH(QPoint, position);

    QWidget window;
    window.resize(windowPixels);
    // The screen is given in twips with its corner at the origin, so the expected position is the
    // pixel offset inside it.
    KVSAMMLUNG::CenterForm(&window, QRect(QPoint(0, 0), screenTwips));
    QCOMPARE(window.frameGeometry(), QRect(position, windowPixels));
}

void TestFormPlacement::saveStoresOuterEdgesInTwips() {
    QWidget window;
    window.setGeometry(100, 50, 400, 300);
    KVSAMMLUNG::SaveFormPlacement(&window, Screen);

    // 100 x 50 pixels at 15 twips each give Left 1500 and Top 750, and 400 x 300 gives Width 6000
    // and Height 4500. The -1 default would come back only for a key that was never written.
    QCOMPARE(GetSettingValue(SettingKeys::Top, -1), QStringLiteral("750"));
    QCOMPARE(GetSettingValue(SettingKeys::Left, -1), QStringLiteral("1500"));
    QCOMPARE(GetSettingValue(SettingKeys::Width, -1), QStringLiteral("6000"));
    QCOMPARE(GetSettingValue(SettingKeys::Height, -1), QStringLiteral("4500"));
}

void TestFormPlacement::positionsCountFromTheScreensCorner() {
    // A primary screen to the right of another one, 1280 pixels in.
    const QRect screen(19200, 0, 15360, 11520);
    QWidget window;
    window.setGeometry(1380, 50, 400, 300);
    KVSAMMLUNG::SaveFormPlacement(&window, screen);
    // 1380 pixels on the whole desktop is 100 pixels into the screen that starts at 1280, hence
    // Left 1500 rather than 20700.
    QCOMPARE(GetSettingValue(SettingKeys::Left, -1), QStringLiteral("1500"));

    QWidget next;
    next.resize(400, 300);
    // Restoring adds the screen's 1280-pixel offset back, which gives the same frame as before.
    KVSAMMLUNG::RestoreFormPlacement(&next, screen);
    QCOMPARE(next.frameGeometry(), QRect(1380, 50, 400, 300));

    SettingsSandbox::clear();
    KVSAMMLUNG::RestoreFormPlacement(&next, screen);
    // With the store empty, the window is centred within this screen, so the 312-pixel centring
    // offset is added to the screen's 1280.
    QCOMPARE(next.frameGeometry().topLeft(), QPoint(1280 + 312, 234));
}

// The frame is only known once a window is shown. A window placed before it is shown must
// still come up with the stored outer size, or it would grow by its frame on every run.
void TestFormPlacement::shownWindowKeepsItsOuterSizeAcrossRuns() {
    storePlacement(QStringLiteral("1500"), QStringLiteral("3000"), QStringLiteral("9000"),
                   QStringLiteral("6000"));
    QWidget window;
    window.resize(400, 300);
    KVSAMMLUNG::RestoreFormPlacement(&window, Screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Without a frame, the outer and inner sizes are equal and the checks below would prove
    // nothing, so the test is skipped.
    if (window.frameGeometry().size() == window.size())
        QSKIP("This platform draws no window frame; run under a window manager to check it.");

    // Waits for the window manager to apply the frame. The outer 600 x 400 must match the stored
    // 9000 x 6000 twips, rather than the client area growing to that size.
    QTRY_COMPARE(window.frameGeometry(), QRect(200, 100, 600, 400));
    // Saving again must write back the very values that were restored.
    KVSAMMLUNG::SaveFormPlacement(&window, Screen);
    QCOMPARE(GetSettingValue(SettingKeys::Top, -1), QStringLiteral("1500"));
    QCOMPARE(GetSettingValue(SettingKeys::Left, -1), QStringLiteral("3000"));
    QCOMPARE(GetSettingValue(SettingKeys::Width, -1), QStringLiteral("9000"));
    QCOMPARE(GetSettingValue(SettingKeys::Height, -1), QStringLiteral("6000"));
}

QTEST_MAIN(TestFormPlacement)
#include "tst_formplacement.moc"
