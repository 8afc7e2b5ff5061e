#include "list/messagelist.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "support/form1fixture.h"
#include "support/settingssandbox.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    void init() { SettingsSandbox::clear(); }

    void controlsAtDesignGeometry_data();
    void controlsAtDesignGeometry();
    void buttonsAtStart_data();
    void buttonsAtStart();
    void startUpState();
    void tabOrder();
    void statusBarPanels();
    void deleteButtonAsksFirst();
    void endButtonClosesWithoutQuit();
    void hangUpQuestionAtShutdown_data();
    void hangUpQuestionAtShutdown();
    void logViewShowsPlainTextInColour();
    void logViewFollowsACut();
};

void TestForm1::controlsAtDesignGeometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("twips");

    const auto row = [](const char* name, const char* container, int l, int t, int w, int h) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(container)
                            << QRect(l, t, w, h);
    };
    row("Frame2", "Form1", 60, 60, 9255, 3195);
    row("LV", "Frame2", 120, 240, 9015, 2415);
    row("Frame4", "Frame2", 120, 2760, 9015, 315);
    row("Frame3", "Form1", 60, 3360, 9255, 1515);
    row("T", "Frame3", 120, 240, 9015, 1095);
    row("Frame5", "Form1", 3660, 4980, 5655, 855);
    row("Frame6", "Form1", 60, 4980, 3195, 855);
    row("TickBar", "Frame6", 0, 0, 1380, 315);
    row("Label1", "Frame6", 1380, 0, 1215, 315);
    row("TimeOutLST", "Frame6", 2580, 0, 495, 315);
    row("Image1", "Frame6", 0, 450, 1365, 405);
    row("Image2", "Frame6", 2070, 510, 1380, 525);
    row("Sbar", "Form1", 0, 5910, 9375, 315);
    row("Btn0", "Frame5", 0, 0, 3015, 375);
    row("Btn1", "Frame5", 0, 480, 3015, 375);
    row("Btn20", "Frame5", 3420, 0, 1035, 375);
    row("Btn21", "Frame5", 4560, 0, 1095, 375);
    row("Btn22", "Frame5", 3420, 480, 2235, 375);
    row("Btn6", "Frame4", 0, 0, 1575, 300);
    row("Btn5", "Frame4", 1620, 0, 2775, 300);
    row("Btn2", "Frame4", 4440, 0, 1455, 300);
    row("Btn3", "Frame4", 5940, 0, 1335, 300);
    row("Btn4", "Frame4", 7320, 0, 1695, 300);
}

void TestForm1::controlsAtDesignGeometry() {
    QFETCH(QString, name);
    QFETCH(QString, container);
    QFETCH(QRect, twips);

    Form1Fixture f;
    f.window->Load();
    auto* widget = f.window->findChild<QWidget*>(name);
    QVERIFY2(widget, qPrintable(name));
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(),
             QRect(twips.left() / 15, twips.top() / 15, twips.width() / 15, twips.height() / 15));
}

void TestForm1::buttonsAtStart_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("smallFont");

    QTest::newRow("0") << 0 << QStringLiteral("Bei &POP3-Server anmelden") << true << false;
    QTest::newRow("1") << 1 << QStringLiteral("Markierte Mails &löschen") << false << false;
    QTest::newRow("20") << 20 << QStringLiteral("&Info") << true << false;
    QTest::newRow("21") << 21 << QStringLiteral("&Hilfe") << true << false;
    QTest::newRow("22") << 22 << QStringLiteral("&Ende") << true << false;
    QTest::newRow("6") << 6 << QStringLiteral("Mar&kierung löschen") << true << true;
    QTest::newRow("5") << 5 << QStringLiteral("Auswahl der &Markierung hinzufügen") << true << true;
    QTest::newRow("2") << 2 << QStringLiteral("Aus&wahl löschen") << true << true;
    QTest::newRow("3") << 3 << QStringLiteral("&Alle auswählen") << true << true;
    QTest::newRow("4") << 4 << QStringLiteral("Auswahl &umkehren") << true << true;
}

void TestForm1::buttonsAtStart() {
    QFETCH(int, index);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    QFETCH(bool, smallFont);

    Form1Fixture f;
    f.window->Load();
    QPushButton* button = f.window->button(index);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->font().pointSizeF() == 6.75, smallFont);
}

void TestForm1::startUpState() {
    Form1Fixture f;
    f.window->Load();
    Form1& w = *f.window;

    QCOMPARE(w.windowTitle(), QStringLiteral("Boxfeger"));
    QCOMPARE(w.size(), QSize(625, 415));
    auto* frame2 = w.findChild<QGroupBox*>(QStringLiteral("Frame2"));
    auto* frame3 = w.findChild<QGroupBox*>(QStringLiteral("Frame3"));
    QCOMPARE(frame2->title(), QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)"));
    QCOMPARE(frame3->title(), QStringLiteral("Kommunikationsprotokoll"));
    QVERIFY(frame2->font().bold());
    QVERIFY(frame3->font().bold());
    QVERIFY(!w.findChild<QWidget*>(QStringLiteral("T"))->font().bold());

    auto* tick = w.findChild<QTimer*>(QStringLiteral("Tick"));
    QVERIFY(tick);
    QCOMPARE(tick->interval(), 1000);
    QVERIFY(!tick->isActive());
    QVERIFY(w.findChild<Pop3Socket*>(QStringLiteral("Pop3Sock")));

    auto* tickBar = w.findChild<QProgressBar*>(QStringLiteral("TickBar"));
    QCOMPARE(tickBar->toolTip(), QStringLiteral("Zeit bis Time-Out"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
             QStringLiteral("Time out (min)"));
    QCOMPARE(w.messageList().Count(), 0);
    QCOMPARE(w.session().Record().Step, 0);
    QCOMPARE(w.session().Record().ListComplete, false);
    QVERIFY(w.protocolLog().text().isEmpty());
    QVERIFY(f.socket->calls.isEmpty());
    QVERIFY(f.prompts.shown.isEmpty());
}

void TestForm1::tabOrder() {
    Form1Fixture f;
    f.window->Load();
    const QStringList expected = {
        QStringLiteral("Btn0"),  QStringLiteral("Btn1"),  QStringLiteral("Btn20"),
        QStringLiteral("Btn21"), QStringLiteral("Btn22"), QStringLiteral("LV"),
        QStringLiteral("Btn6"),  QStringLiteral("Btn5"),  QStringLiteral("Btn2"),
        QStringLiteral("Btn3"),  QStringLiteral("Btn4"),  QStringLiteral("T")};
    QWidget* w = f.window->findChild<QWidget*>(expected.first());
    for (qsizetype i = 1; i < expected.size(); ++i) {
        w = w->nextInFocusChain();
        while (w && w->focusPolicy() == Qt::NoFocus)
            w = w->nextInFocusChain();
        QVERIFY(w);
        QCOMPARE(w->objectName(), expected[i]);
    }
}

void TestForm1::statusBarPanels() {
    Form1Fixture f;
    f.window->Load();
    auto* time = f.window->findChild<QLabel*>(QStringLiteral("SbarPanel2"));
    auto* date = f.window->findChild<QLabel*>(QStringLiteral("SbarPanel3"));
    QVERIFY(QTime::fromString(time->text(), QStringLiteral("HH:mm")).isValid());
    QCOMPARE(date->text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    QVERIFY(f.window->findChild<QTimer*>(QStringLiteral("SbarClock"))->isActive());

    f.window->session().ShowStatus(QStringLiteral("<b>Konto</b>"));
    auto* panel = f.window->findChild<QLabel*>(QStringLiteral("SbarPanel1"));
    QCOMPARE(panel->text(), QStringLiteral(" <b>Konto</b>"));
    QCOMPARE(panel->textFormat(), Qt::PlainText);
}

void TestForm1::deleteButtonAsksFirst() {
    Form1Fixture f;
    f.window->Load();
    f.window->button(1)->setEnabled(true);
    f.window->session().Record().ListComplete = true;
    f.prompts.answerNext(Prompts::Answer::No);
    QTest::mouseClick(f.window->button(1), Qt::LeftButton);

    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].text, QStringLiteral("Alle markierten Nachrichten löschen?"));
    QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Question);
    QCOMPARE(f.prompts.shown[0].buttons, Prompts::Buttons::YesNo);
    QVERIFY(f.socket->sent.isEmpty());
}

void TestForm1::endButtonClosesWithoutQuit() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->session().Record().ServerName = QStringLiteral("mailhost");
    f.window->session().Record().ServerPort = 110;
    f.window->session().ConnectSession();
    f.socket->calls.clear();

    QTest::mouseClick(f.window->button(22), Qt::LeftButton);
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.socket->calls, QStringList{QStringLiteral("close")});
    QVERIFY(f.socket->sent.isEmpty());
    QVERIFY(f.prompts.shown.isEmpty()); // online without a modem: no hang-up question
}

void TestForm1::hangUpQuestionAtShutdown_data() {
    QTest::addColumn<bool>("modem");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("hangUpRequested");
    QTest::addColumn<bool>("dialedByProgram");
    QTest::addColumn<bool>("commandLineSession");
    QTest::addColumn<bool>("asked");

    QTest::newRow("nothing dialled") << false << true << false << false << false << false;
    QTest::newRow("hang-up mode, modem online") << true << true << true << false << false << true;
    QTest::newRow("hang-up mode, offline") << true << false << true << false << false << false;
    QTest::newRow("hang-up mode, no modem") << false << true << true << false << false << false;
    QTest::newRow("dialled interactively") << false << false << false << true << false << true;
    QTest::newRow("dialled for command line") << true << true << false << true << true << false;
}

void TestForm1::hangUpQuestionAtShutdown() {
    QFETCH(bool, modem);
    QFETCH(bool, connected);
    QFETCH(bool, hangUpRequested);
    QFETCH(bool, dialedByProgram);
    QFETCH(bool, commandLineSession);
    QFETCH(bool, asked);

    for (const Prompts::Answer answer : {Prompts::Answer::Yes, Prompts::Answer::No}) {
        Form1Fixture f;
        f.window->Load();
        f.internet.modem = modem;
        f.internet.connected = connected;
        PopSession& pop = f.window->session().Record();
        pop.HangUpRequested = hangUpRequested;
        pop.DialedByProgram = dialedByProgram;
        pop.CommandLineSession = commandLineSession;
        f.prompts.answerNext(answer);
        f.window->close();

        // Both queries are made on every shutdown, the modem query first.
        QCOMPARE(f.internet.calls.mid(0, 2),
                 QStringList({QStringLiteral("modem?"), QStringLiteral("connected?")}));
        QCOMPARE(f.prompts.shown.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(f.prompts.shown[0].text,
                     QStringLiteral("Soll die Internetverbindung beendet werden?"));
            QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Question);
            QCOMPARE(f.prompts.shown[0].buttons, Prompts::Buttons::YesNo);
        }
        QCOMPARE(f.internet.calls.contains(QStringLiteral("hangup")),
                 asked && answer == Prompts::Answer::Yes);
    }
}

void TestForm1::logViewShowsPlainTextInColour() {
    Form1Fixture f;
    f.window->Load();
    f.window->session().ConnectSession();
    f.socket->inject(QStringLiteral("+OK <b>bold</b> <img src=x>\r\n"));

    auto* t = f.window->findChild<QPlainTextEdit*>(QStringLiteral("T"));
    QVERIFY(t->isReadOnly());
    const QString shown = t->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("<-- RECEIVED: +OK <b>bold</b> <img src=x>")));

    const QTextBlock received = t->document()->findBlock(shown.indexOf(QStringLiteral("<--")));
    QCOMPARE(received.begin().fragment().charFormat().foreground().color(), ProtocolLog::blue());
    QCOMPARE(t->document()->firstBlock().begin().fragment().charFormat().foreground().color(),
             ProtocolLog::black());
}

void TestForm1::logViewFollowsACut() {
    Form1Fixture f;
    ProtocolLog& log = f.window->protocolLog();
    for (int i = 0; i < 12; ++i)
        log.LogInfo(QString(5000, QLatin1Char('a' + i)));

    auto* t = f.window->findChild<QPlainTextEdit*>(QStringLiteral("T"));
    QString expected = log.text();
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY(log.text().startsWith(QStringLiteral("[Protokoll auf ca. 50 KB gekürzt ...]")));
    QCOMPARE(t->toPlainText(), expected);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
