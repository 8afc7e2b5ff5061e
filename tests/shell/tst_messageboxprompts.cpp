// The real message boxes behind the prompts seam, driven while they are up: which button is
// the default, what Enter and closing the box answer, and that the text (which can carry what a
// server sent) is shown as plain text with the program's line breaks.

#include "shell/messageboxprompts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestMessageBoxPrompts : public QObject {
    Q_OBJECT

private slots:
    void defaultButtonAndKeys_data();
    void defaultButtonAndKeys();
    void serverTextShownPlainWithItsLineBreaks_data();
    void serverTextShownPlainWithItsLineBreaks();
};

void TestMessageBoxPrompts::defaultButtonAndKeys_data() {
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("answer");
    using B = Prompts::Buttons;
    using A = Prompts::Answer;
    QTest::newRow("Ja/Nein, Enter")
        << int(B::YesNo) << int(Qt::Key_Return) << int(QMessageBox::Yes) << int(A::Yes);
    QTest::newRow("Ja/Nein with Nein as default, Enter")
        << int(B::YesNoDefaultNo) << int(Qt::Key_Return) << int(QMessageBox::No) << int(A::No);
    QTest::newRow("Ja/Nein with Nein as default, Escape")
        << int(B::YesNoDefaultNo) << int(Qt::Key_Escape) << int(QMessageBox::No) << int(A::No);
}

void TestMessageBoxPrompts::defaultButtonAndKeys() {
    QFETCH(int, buttons);
    QFETCH(int, key);
    QFETCH(int, defaultButton);
    QFETCH(int, answer);
    int shownDefault = -1;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shownDefault = box->defaultButton() ? int(box->standardButton(box->defaultButton())) : 0;
        QTest::keyClick(box, Qt::Key(key));
        if (box->isVisible())
            box->done(QMessageBox::Cancel); // never hang, whatever the key did
    });
    MessageBoxPrompts prompts;
    const Prompts::Answer given =
        prompts.show(Prompts::Icon::Question, QStringLiteral("Frage?"), Prompts::Buttons(buttons));
    QCOMPARE(shownDefault, defaultButton);
    QCOMPARE(int(given), answer);
}

void TestMessageBoxPrompts::serverTextShownPlainWithItsLineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // As the certificate question puts it: the subject is whatever the server's certificate
    // names, markup included.
    QTest::newRow("certificate subject with markup")
        << QStringLiteral("Zertifikat nicht überprüfbar.\r\rAusgestellt für: <b>Bank</b><img "
                          "src=\"x.png\">")
        << QStringLiteral("Zertifikat nicht überprüfbar.\n\nAusgestellt für: <b>Bank</b><img "
                          "src=\"x.png\">");
    QTest::newRow("entity and a tag alone")
        << QStringLiteral("&lt;i&gt; <i>x") << QStringLiteral("&lt;i&gt; <i>x");
    QTest::newRow("CR LF is one line break")
        << QStringLiteral("Eins\r\nZwei\r\n") << QStringLiteral("Eins\nZwei\n");
    QTest::newRow("lone CRs and an LF")
        << QStringLiteral("Eins\rZwei\r\rDrei\nVier") << QStringLiteral("Eins\nZwei\n\nDrei\nVier");
}

void TestMessageBoxPrompts::serverTextShownPlainWithItsLineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    bool seen = false;
    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
    QString title;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        boxFormat = box->textFormat();
        title = box->windowTitle();
        // The label that shows the text, as Qt names it inside every message box.
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            labelFormat = label->textFormat();
            labelText = label->text();
        }
        box->done(QMessageBox::Ok);
    });
    MessageBoxPrompts prompts;
    const Prompts::Answer given = prompts.show(Prompts::Icon::Question, text, Prompts::Buttons::Ok);
    QVERIFY(seen);
    QCOMPARE(int(given), int(Prompts::Answer::Ok));
    QCOMPARE(title, QStringLiteral("Boxfeger"));
    QCOMPARE(boxFormat, Qt::PlainText);
    QCOMPARE(labelFormat, Qt::PlainText);
    QCOMPARE(labelText, shown);
}

QTEST_MAIN(TestMessageBoxPrompts)
#include "tst_messageboxprompts.moc"
