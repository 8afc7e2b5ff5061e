#include "session/bodyform.h"

#include <QTest>

// The preview window's raw view: the server's bytes (one character per byte) shown as text,
// UTF-8 where they are valid UTF-8, Windows-1252 otherwise, everything else as it came.
class TestBodyForm : public QObject {
    Q_OBJECT

private slots:
    void rawViewShowsBytesReadably_data();
    void rawViewShowsBytesReadably();
    void rawViewFollowsTheNewestText();
};

namespace {

QString Bytes(const char* text) {
    return QString::fromLatin1(text);
}

} // namespace

void TestBodyForm::rawViewShowsBytesReadably_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("shown"); // line breaks as the view shows them

    QTest::newRow("UTF-8") << Bytes("+OK\r\nSubject: Gr\xc3\xbc\xc3\x9f"
                                    "e\r\n\r\n\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac\r\n.\r\n")
                           << QStringLiteral("+OK\nSubject: Grüße\n\näöü €\n.\n");
    QTest::newRow("Latin-1") << Bytes("+OK\r\nSubject: Gr\xfc\xdf"
                                      "e\r\n\r\n.\r\n")
                             << QStringLiteral("+OK\nSubject: Grüße\n\n.\n");
    QTest::newRow("Windows-1252") << Bytes("+OK\r\n\r\n\x84Zitat\x93 \x80 5\r\n.\r\n")
                                  << QStringLiteral("+OK\n\n„Zitat“ € 5\n.\n");
    QTest::newRow("UTF-8 and Latin-1 in one message")
        << Bytes("+OK\r\nSubject: \xc3\x84rger\r\nX-Note: M\xfcller\r\n\r\nK\xc3\xb6ln und "
                 "K\xf6ln\r\n"
                 ".\r\n")
        << QStringLiteral("+OK\nSubject: Ärger\nX-Note: Müller\n\nKöln und Köln\n.\n");
    QTest::newRow("status line, doubled dots and the closing dot as they came")
        << Bytes("+OK 120 octets\r\n..doppelt\r\n...\r\n.\r\n")
        << QStringLiteral("+OK 120 octets\n..doppelt\n...\n.\n");
    QTest::newRow("broken UTF-8 sequence")
        << Bytes("+OK\r\n\xc3(\xe2\x82\r\n.\r\n") << QStringLiteral("+OK\nÃ(â‚\n.\n");
    QTest::newRow("not made of bytes: as it is")
        << QStringLiteral("+OK\r\n\u20ac \xc3\xa4\r\n.\r\n")
        << QStringLiteral("+OK\n\u20ac \xc3\xa4\n.\n");
}

void TestBodyForm::rawViewShowsBytesReadably() {
    QFETCH(QString, reply);
    QFETCH(QString, shown);
    BodyForm form;
    form.setShowsRawText(true);
    form.setBodyText(reply);
    QCOMPARE(form.bodyText(), shown);
}

// The raw view is made when first shown: switched to after a new text, it shows that text, and
// a text set while it is shown replaces it at once.
void TestBodyForm::rawViewFollowsTheNewestText() {
    BodyForm form;
    form.setShowsRawText(true);
    form.setBodyText(Bytes("+OK\r\nSubject: erste\r\n\r\n.\r\n"));
    form.setShowsRawText(false);
    form.setBodyText(Bytes("+OK\r\nSubject: zweite \xfc\r\n\r\n.\r\n"));
    QVERIFY(form.bodyText().startsWith(QStringLiteral("Betreff: zweite ü\n")));
    form.setShowsRawText(true);
    QCOMPARE(form.bodyText(), QStringLiteral("+OK\nSubject: zweite ü\n\n.\n"));
    form.setBodyText(Bytes("+OK\r\nSubject: dritte\r\n\r\n.\r\n"));
    QCOMPARE(form.bodyText(), QStringLiteral("+OK\nSubject: dritte\n\n.\n"));
}

QTEST_MAIN(TestBodyForm)
#include "tst_bodyform.moc"
