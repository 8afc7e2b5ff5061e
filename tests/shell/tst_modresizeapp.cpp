#include "list/messagelistview.h"
#include "shell/modresizeapp.h"
#include "support/form1fixture.h"
#include "support/settingssandbox.h"

#include <QHeaderView>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

namespace {

constexpr int DesignWidth = 625;  // 9375 twips
constexpr int DesignHeight = 415; // 6225 twips

// The controls that follow the window, with their design rectangles in pixels.
struct Designed {
    const char* name;
    QRect rect;
};
const Designed DesignedControls[] = {
    {"Frame2", {4, 4, 617, 213}},   {"LV", {8, 16, 601, 161}}, {"Frame4", {8, 184, 601, 21}},
    {"Frame3", {4, 224, 617, 101}}, {"T", {8, 16, 601, 73}},   {"Frame5", {244, 332, 377, 57}},
    {"Frame6", {4, 332, 213, 57}},
};
// "Von:", "An:", "Betreff:": 1440, 1440 and 3000 twips.
const int DesignColumnWidths[] = {96, 96, 200};

// A shown main window at its design size, created fresh for each test.
struct LayoutFixture {
    LayoutFixture() {
        f.window->Load();
        f.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    }
    Form1& window() { return *f.window; }
    QRect geometryOf(const char* name) {
        return f.window->findChild<QWidget*>(QLatin1String(name))->geometry();
    }
    QHeaderView* header() { return f.window->messageListView().header(); }
    QList<int> columnWidths() {
        QList<int> widths;
        for (int c = 0; c < header()->count(); ++c)
            widths << header()->sectionSize(c);
        return widths;
    }
    // Resizes and waits until the window has its new size.
    bool resizeTo(int width, int height) {
        f.window->resize(width, height);
        return QTest::qWaitFor([&] { return f.window->size() == QSize(width, height); });
    }

    Form1Fixture f;
};

} // namespace

class TestModresizeApp : public QObject {
    Q_OBJECT

private slots:
    void init() { SettingsSandbox::clear(); }

    void designGeometryInTags();
    void designSize();
    void growth_data();
    void growth();
    void columnsShareTheExtraWidthRounded_data();
    void columnsShareTheExtraWidthRounded();
    void neverSmallerThanDesigned_data();
    void neverSmallerThanDesigned();
    void manyResizesReturnToTheDesignExactly();
    void maximisedLikeAnyOtherSize();
    void minimisedLeftAlone();
    void withoutStoredDesignNothingMoves();
};

void TestModresizeApp::designGeometryInTags() {
    Form1Fixture f;
    f.window->Load();
    const auto tag = [&](const char* name) {
        return f.window->findChild<QWidget*>(QLatin1String(name))->property("Tag").toString();
    };
    QCOMPARE(tag("Frame2"), QStringLiteral("60:60:9255:3195"));
    QCOMPARE(tag("LV"), QStringLiteral("120:240:9015:2415"));
    QCOMPARE(tag("Frame4"), QStringLiteral("120:2760:9015:315"));
    QCOMPARE(tag("Frame3"), QStringLiteral("60:3360:9255:1515"));
    QCOMPARE(tag("T"), QStringLiteral("120:240:9015:1095"));
    QCOMPARE(tag("Frame5"), QStringLiteral("3660:4980:5655:855"));
    QCOMPARE(tag("Frame6"), QStringLiteral("60:4980:3195:855"));
    QVERIFY(f.window->property("Tag").toString().endsWith(QStringLiteral(":9375:6225")));
    // Columns record left and width; the width of "Von:" is its design width.
    const QStringList columns =
        f.window->messageListView().header()->property("Tag").toStringList();
    QCOMPARE(columns.size(), 9);
    QVERIFY(columns[0].isEmpty());
    QCOMPARE(columns[1].section(QLatin1Char(':'), 2), QStringLiteral("1440:0"));
    QCOMPARE(columns[2].section(QLatin1Char(':'), 2), QStringLiteral("1440:0"));
    QCOMPARE(columns[3].section(QLatin1Char(':'), 2), QStringLiteral("3000:0"));
    QVERIFY(columns[4].isEmpty());
    // Values are whole twips, written as plain digits.
    QCOMPARE(ModresizeApp::DesignGeometryText(60, 60, 9255, 3195),
             QStringLiteral("60:60:9255:3195"));
    QCOMPARE(ModresizeApp::DesignGeometryText(-15, 0, 1234567, 28800),
             QStringLiteral("-15:0:1234567:28800"));
}

void TestModresizeApp::designSize() {
    LayoutFixture l;
    QCOMPARE(l.window().size(), QSize(DesignWidth, DesignHeight));
    for (const Designed& d : DesignedControls)
        QCOMPARE(l.geometryOf(d.name), d.rect);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(l.header()->sectionSize(c + 1), DesignColumnWidths[c]);
}

void TestModresizeApp::growth_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");

    QTest::newRow("900 twips wider") << 60 << 0;
    QTest::newRow("900 twips taller") << 0 << 60;
    QTest::newRow("both") << 301 << 177;
}

// Each control gains the growth in the directions its rule names and keeps its design value
// in every other; the three text columns share the extra width, a third each.
void TestModresizeApp::growth() {
    QFETCH(int, dx);
    QFETCH(int, dy);

    LayoutFixture l;
    const QList<int> designColumns = l.columnWidths();
    QVERIFY(l.resizeTo(DesignWidth + dx, DesignHeight + dy));

    const auto expect = [&](const char* name, int left, int top, int width, int height) {
        for (const Designed& d : DesignedControls)
            if (qstrcmp(d.name, name) == 0)
                return d.rect.adjusted(left, top, left + width, top + height);
        return QRect();
    };
    QCOMPARE(l.geometryOf("Frame2"), expect("Frame2", 0, 0, dx, dy));
    QCOMPARE(l.geometryOf("LV"), expect("LV", 0, 0, dx, dy));
    QCOMPARE(l.geometryOf("Frame3"), expect("Frame3", 0, dy, dx, 0));
    // The log keeps its design height: all extra height goes to the list.
    QCOMPARE(l.geometryOf("T"), expect("T", 0, 0, dx, 0));
    QCOMPARE(l.geometryOf("Frame4"), expect("Frame4", dx, dy, 0, 0));
    QCOMPARE(l.geometryOf("Frame5"), expect("Frame5", dx, dy, 0, 0));
    // The time-out block stays at the left edge.
    QCOMPARE(l.geometryOf("Frame6"), expect("Frame6", 0, dy, 0, 0));

    QList<int> expectedColumns = designColumns;
    for (int c = 1; c <= 3; ++c)
        expectedColumns[c] += qRound(dx / 3.0);
    QCOMPARE(l.columnWidths(), expectedColumns);
    // The status bar stays docked at the bottom, over the whole width.
    const QRect bar = l.geometryOf("Sbar");
    QCOMPARE(bar.bottom(), l.window().height() - 1);
    QCOMPARE(bar.width(), l.window().width());
}

// A pixel is 15 twips, a third of it 5: each column's share is rounded to whole pixels.
void TestModresizeApp::columnsShareTheExtraWidthRounded_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("columnGrowth");

    QTest::newRow("1 px") << 1 << 0;
    QTest::newRow("2 px") << 2 << 1;
    QTest::newRow("3 px") << 3 << 1;
    QTest::newRow("4 px") << 4 << 1;
    QTest::newRow("5 px") << 5 << 2;
    QTest::newRow("1000 px") << 1000 << 333;
}

void TestModresizeApp::columnsShareTheExtraWidthRounded() {
    QFETCH(int, dx);
    QFETCH(int, columnGrowth);

    LayoutFixture l;
    QVERIFY(l.resizeTo(DesignWidth + dx, DesignHeight));
    for (int c = 0; c < 3; ++c)
        QCOMPARE(l.header()->sectionSize(c + 1), DesignColumnWidths[c] + columnGrowth);
}

void TestModresizeApp::neverSmallerThanDesigned_data() {
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("result");

    QTest::newRow("narrower, taller") << QSize(500, 500) << QSize(DesignWidth, 500);
    QTest::newRow("lower, wider") << QSize(700, 300) << QSize(700, DesignHeight);
    QTest::newRow("both smaller") << QSize(200, 100) << QSize(DesignWidth, DesignHeight);
}

void TestModresizeApp::neverSmallerThanDesigned() {
    QFETCH(QSize, requested);
    QFETCH(QSize, result);

    LayoutFixture l;
    l.window().resize(requested);
    QTRY_COMPARE(l.window().size(), result);
    // Laid out with no growth in the direction that snapped back.
    const int dx = result.width() - DesignWidth;
    const int dy = result.height() - DesignHeight;
    QCOMPARE(l.geometryOf("Frame2"), QRect(4, 4, 617 + dx, 213 + dy));
    QCOMPARE(l.geometryOf("Frame5"), QRect(244 + dx, 332 + dy, 377, 57));
    QCOMPARE(l.header()->sectionSize(1), 96 + qRound(dx / 3.0));
}

void TestModresizeApp::manyResizesReturnToTheDesignExactly() {
    LayoutFixture l;
    QMap<QString, QRect> design;
    for (const Designed& d : DesignedControls)
        design[QLatin1String(d.name)] = l.geometryOf(d.name);
    const QList<int> designColumns = l.columnWidths();

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    for (int i = 0; i < 200; ++i) {
        const QSize size(random.bounded(300, 1400), random.bounded(200, 1000));
        l.window().resize(size);
        QCoreApplication::processEvents();
    }
    QVERIFY2(l.resizeTo(DesignWidth, DesignHeight), qPrintable(QString::number(seed)));
    for (const Designed& d : DesignedControls)
        QVERIFY2(l.geometryOf(d.name) == design[QLatin1String(d.name)],
                 qPrintable(QStringLiteral("%1, seed %2").arg(d.name).arg(seed)));
    QCOMPARE(l.columnWidths(), designColumns);
}

// The offscreen platform maximises to its screen's available area, like a desktop does.
void TestModresizeApp::maximisedLikeAnyOtherSize() {
    LayoutFixture l;
    l.window().showMaximized();
    QTRY_VERIFY(l.window().isMaximized());
    QTRY_VERIFY(l.window().width() > DesignWidth && l.window().height() > DesignHeight);
    const int dx = l.window().width() - DesignWidth;
    const int dy = l.window().height() - DesignHeight;
    QTRY_COMPARE(l.geometryOf("Frame2"), QRect(4, 4, 617 + dx, 213 + dy));
    QCOMPARE(l.geometryOf("Frame3"), QRect(4, 224 + dy, 617 + dx, 101));
    QCOMPARE(l.geometryOf("Frame5"), QRect(244 + dx, 332 + dy, 377, 57));
    QCOMPARE(l.header()->sectionSize(3), 200 + qRound(dx / 3.0));

    l.window().showNormal();
    QTRY_COMPARE(l.window().size(), QSize(DesignWidth, DesignHeight));
    QTRY_COMPARE(l.geometryOf("Frame2"), QRect(4, 4, 617, 213));
}

void TestModresizeApp::minimisedLeftAlone() {
    LayoutFixture l;
    l.window().showMinimized();
    QTRY_VERIFY(l.window().isMinimized());
    // A size change while minimised does not rearrange the controls ...
    l.window().resize(DesignWidth + 90, DesignHeight + 30);
    QTRY_COMPARE(l.window().size(), QSize(DesignWidth + 90, DesignHeight + 30));
    QCOMPARE(l.geometryOf("Frame2"), QRect(4, 4, 617, 213));
    QCOMPARE(l.header()->sectionSize(1), 96);
    // ... restoring does, from the design values.
    l.window().showNormal();
    QTRY_VERIFY(!l.window().isMinimized());
    QTRY_COMPARE(l.geometryOf("Frame2"), QRect(4, 4, 617 + 90, 213 + 30));
    QCOMPARE(l.geometryOf("Frame5"), QRect(244 + 90, 332 + 30, 377, 57));
    QCOMPARE(l.header()->sectionSize(1), 96 + 30);
}

// A window whose design geometry was never recorded would read a design size of 0 and grow
// every control by the whole window.
void TestModresizeApp::withoutStoredDesignNothingMoves() {
    Form1Fixture f;
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->resize(DesignWidth + 60, DesignHeight + 60);
    QTRY_COMPARE(f.window->size(), QSize(DesignWidth + 60, DesignHeight + 60));
    QCOMPARE(f.window->findChild<QWidget*>(QStringLiteral("Frame2"))->geometry(),
             QRect(4, 4, 617, 213));
}

QTEST_MAIN(TestModresizeApp)
#include "tst_modresizeapp.moc"
