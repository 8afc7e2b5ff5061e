// The log view against its log: whatever the entries and wherever a cut falls (inside an entry,
// between the CR and LF of a line break, into entries not shown yet), the document shows the
// log's text after each flush, and never more than the log holds; between two flushes neither
// entries nor cuts touch the document.

#include "session/protocollog.h"
#include "session/protocollogview.h"

#include <QApplication>
#include <QLocale>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// The log's text as the document shows it: each line break one LF.
QString asShown(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Letters with lone CRs, lone LFs and CR LF pairs at random places, about one character in
// forty a line break of some kind. Entries are cut from it at random places, which costs a
// copy each instead of a random draw for every character.
QString Material(QRandomGenerator& random, int length) {
    QString text;
    text.reserve(length + length / 20);
    while (text.size() < length) {
        const int pick = random.bounded(40);
        if (pick == 0)
            text += QStringLiteral("\r\n");
        else if (pick == 1)
            text += QLatin1Char('\r');
        else if (pick == 2)
            text += QLatin1Char('\n');
        else
            text += QLatin1Char(char('a' + pick % 26));
    }
    return text;
}

} // namespace

class TestProtocolLogView : public QObject {
    Q_OBJECT

private slots:
    void followsEveryCut_data();
    void followsEveryCut();
    void hugeEntryNeverReachesTheDocument();
    void longPieceIsShownShortened();
    void controlsAreDrawnAsMarks();
};

void TestProtocolLogView::followsEveryCut_data() {
    QTest::addColumn<int>("maxEntry");
    QTest::addColumn<int>("flushEvery");
    QTest::newRow("small entries, each flushed") << 300 << 1;
    QTest::newRow("small entries, in batches") << 300 << 17;
    QTest::newRow("entries around the cut length") << 15000 << 3;
    QTest::newRow("entries above the limit") << 80000 << 2;
}

// Entries end with CR LF, as the log's own do, and hold lone CRs, lone LFs and CR LF pairs, so
// cuts fall between the two characters of a line break too.
void TestProtocolLogView::followsEveryCut() {
    QFETCH(int, maxEntry);
    QFETCH(int, flushEvery);
    constexpr int Entries = 900; // enough for several cuts with the smallest entries
    QRandomGenerator random(4711);
    ProtocolLog log;
    ProtocolLogView view;
    view.setLog(&log);
    view.setShownPieceLength(2 * ProtocolLog::LogLimit); // every entry shown whole
    QSignalSpy edits(view.document(), &QTextDocument::contentsChange);
    const QColor colours[] = {ProtocolLog::black(), ProtocolLog::red(), ProtocolLog::blue()};
    // Room for many different offsets even for the longest entry.
    const QString material = Material(random, maxEntry + 8192);
    for (int i = 1; i <= Entries; ++i) {
        const int length = random.bounded(1, maxEntry);
        const int from = random.bounded(int(material.size()) - length + 1);
        log.AppendLog(material.mid(from, length) + QStringLiteral("\r\n"), colours[i % 3]);
        if (i % flushEvery == 0) {
            QCOMPARE(edits.count(), 0);
            view.flush();
            QCOMPARE(view.toPlainText(), asShown(log.text()));
            QCOMPARE(edits.count(), 1);
            edits.clear();
        }
    }
    view.flush();
    QCOMPARE(view.toPlainText(), asShown(log.text()));
    QVERIFY(log.text().startsWith(QStringLiteral("[Protokoll auf ca. 50 KB gekürzt ...]")));
    // The colours follow the text: the last character is in the last entry's colour.
    QTextCursor end(view.document());
    end.movePosition(QTextCursor::End);
    end.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    QCOMPARE(end.charFormat().foreground().color(), colours[Entries % 3]);
}

void TestProtocolLogView::hugeEntryNeverReachesTheDocument() {
    ProtocolLog log;
    ProtocolLogView view;
    view.setLog(&log);
    log.LogInfo(QStringLiteral("vorher"));
    view.flush();
    log.LogReceived(QString(20 * 1024 * 1024, QLatin1Char('x')) + QStringLiteral("!\r\n"));
    view.flush();
    // The log holds the cut's notice and the entry's last part, the view that part shortened.
    const qsizetype notice = log.text().indexOf(QLatin1Char('\n')) + 1;
    QCOMPARE(view.toPlainText(),
             asShown(log.text().left(notice) + view.shownPiece(log.text().mid(notice))));
    QVERIFY(view.document()->characterCount() <= ProtocolLogView::ShownPieceLength + 100);
}

// A long received piece is shown as its beginning and a line that says how much is left out; a
// short one as it is. When the log cuts into the long piece, its rest is shown shortened anew.
void TestProtocolLogView::longPieceIsShownShortened() {
    ProtocolLog log;
    ProtocolLogView view;
    view.setLog(&log);
    const QString shortPiece = QStringLiteral("+OK 2 Nachrichten\r\n");
    log.LogReceived(shortPiece);
    log.LogReceived(QString(30000, QLatin1Char('x')) + QStringLiteral("\r\n"));
    view.flush();
    const QString prefix = QStringLiteral("<-- RECEIVED: ");
    QCOMPARE(view.toPlainText(),
             asShown(prefix + shortPiece + prefix + QString(1986, QLatin1Char('x')) +
                     QStringLiteral("\r\n… (28.016 Zeichen nicht angezeigt)\r\n")));

    const QString later = prefix + QString(25000, QLatin1Char('y')) + QStringLiteral("\r\n");
    log.AppendLog(later, ProtocolLog::blue());
    view.flush();
    const qsizetype notice = log.text().indexOf(QLatin1Char('\n')) + 1;
    QVERIFY(log.text().startsWith(QStringLiteral("[Protokoll auf ca. 50 KB gekürzt ...]")));
    QVERIFY(log.text().endsWith(later));
    const QString rest = log.text().mid(notice, log.text().size() - notice - later.size());
    QVERIFY(rest.startsWith(QStringLiteral("xxx")) && rest.size() > 2000);
    QCOMPARE(view.toPlainText(),
             asShown(log.text().left(notice) + rest.left(2000) + QStringLiteral("\r\n… (") +
                     QLocale(QLocale::German).toString(rest.size() - 2000) +
                     QStringLiteral(" Zeichen nicht angezeigt)\r\n") + later.left(2000) +
                     QStringLiteral("\r\n… (23.016 Zeichen nicht angezeigt)\r\n")));
}

// Terminal controls and the soft hyphen from the server show as "?" in the view; the log itself
// keeps the bytes.
void TestProtocolLogView::controlsAreDrawnAsMarks() {
    ProtocolLog log;
    ProtocolLogView view;
    view.setLog(&log);
    const QString received = QStringLiteral("+OK a\x07"
                                            "b\x1b[2Jc\u00ADd\x85"
                                            "e\tf\r\n");
    log.LogReceived(received);
    view.flush();
    QVERIFY(log.text().contains(received));
    QVERIFY(view.toPlainText().contains(QStringLiteral("+OK a?b?[2Jc?d?e\tf")));
}

QTEST_MAIN(TestProtocolLogView)
#include "tst_protocollogview.moc"
