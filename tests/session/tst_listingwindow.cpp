// The commands of a listing sent ahead: at most the window on their way, topped up in large
// batches once half of it is answered, and taken in turn in the order they went out.
#include "session/listingwindow.h"

#include <QTest>

namespace {

ListingWindow::Command Numbered(int k) {
    return {1004, k + 1, QStringLiteral("TOP %1 0\r\n").arg(k + 1)};
}

} // namespace

class TestListingWindow : public QObject {
    Q_OBJECT

private slots:
    void sendsInBatches_data();
    void sendsInBatches();
    void clearForgetsAll();
};

void TestListingWindow::sendsInBatches_data() {
    QTest::addColumn<int>("planned");
    QTest::addColumn<QList<int>>("batches"); // commands per write, answering all one by one

    const int size = ListingWindow::Size;
    QTest::newRow("none") << 0 << QList<int>{};
    QTest::newRow("fewer than the window") << 10 << QList<int>{10};
    // One place is kept for the command in turn; the next batch goes once half is answered.
    QTest::newRow("exactly the window") << size - 1 << QList<int>{size - 1};
    QTest::newRow("three windows")
        << 3 * size << QList<int>{size - 1, size / 2, size / 2, size / 2, size / 2, 1};
}

void TestListingWindow::sendsInBatches() {
    QFETCH(int, planned);
    QFETCH(QList<int>, batches);

    ListingWindow window;
    window.Plan(planned, Numbered);
    QList<int> written;
    QString wire;
    const auto write = [&] {
        const QString batch = window.Batch();
        if (!batch.isEmpty()) {
            written << int(batch.count(QLatin1Char('\n')));
            wire += batch;
        }
    };
    write();
    int next = 1;
    while (const std::optional<ListingWindow::Command> turn = window.NextInTurn()) {
        QCOMPARE(turn->index, next++);
        QCOMPARE(turn->text, QStringLiteral("TOP %1 0\r\n").arg(turn->index));
        write();
    }
    QCOMPARE(next - 1, planned);
    QCOMPARE(written, batches);
    QCOMPARE(wire.count(QLatin1Char('\n')), planned);
    // Nothing is left on its way or planned.
    QVERIFY(window.Idle());
    QVERIFY(window.Batch().isEmpty());
}

void TestListingWindow::clearForgetsAll() {
    ListingWindow window;
    window.Plan(5000, Numbered);
    QVERIFY(!window.Batch().isEmpty());
    QVERIFY(!window.Idle());
    window.Clear();
    QVERIFY(window.Idle());
    QVERIFY(window.Batch().isEmpty());
    QVERIFY(!window.NextInTurn());
}

QTEST_GUILESS_MAIN(TestListingWindow)
#include "tst_listingwindow.moc"
