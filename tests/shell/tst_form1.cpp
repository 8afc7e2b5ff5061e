/*
 * Exercises the main window Form1 through Form1Fixture, which provides a fake socket, fake
 * prompts, a scripted internet connection and a fake secret store, with settings held in a sandbox
 * that is cleared before each test. The tests check layout against design geometry, captions, tab
 * order and start state, then drive the session by injecting server replies in protocol order
 * (logOn) and check the commands sent, the prompts shown, the internet calls made and the settings
 * stored. The window shows rows and log entries in batches, so tests either force them out
 * (ShowPendingRows, flush) or wait with QTRY within a render interval.
 */
#include "list/messagelist.h"
#include "list/messagelistview.h"
#include "list/messageselection.h"
#include "session/bodyform.h"
#include "session/protocollog.h"
#include "session/protocollogview.h"
#include "session/session.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "shell/captionedframe.h"
#include "support/designgeometry.h"
#include "support/form1fixture.h"
#include "support/hangupcases.h"
#include "support/settingssandbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>

namespace {

// Logs on to a mailbox of count messages on the fake socket and reads the list; the session
// then rests. Without finish the server has not yet refused the number past the last message.
void logOn(Form1Fixture& f, int count, bool finish = true);

// Presses "Bei &POP3-Server anmelden" and "&OK" in the login dialog with the account typed.
// False when the dialog never came up.
bool logOnThroughDialog(Form1Fixture& f, const QString& password) {
    // The zero-delay timer can fire only inside an event loop; done becomes true only if the click
    // below opens the dialog modally and that loop runs while the click is still in progress.
    bool done = false;
    QTimer::singleShot(0, f.window.get(), [&] {
        auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!form)
            return;
        // Rejects the dialog if it is still open after OK, for example when the input was refused,
        // so the test never hangs in its modal loop.
        const auto closeAnyway = qScopeGuard([form] {
            if (form->isVisible())
                form->reject();
        });
        form->findChild<QLineEdit*>(QStringLiteral("ServerNameTB"))
            ->setText(QStringLiteral("mailhost"));
        form->findChild<QLineEdit*>(QStringLiteral("PostfachNameTB"))
            ->setText(QStringLiteral("anna"));
        form->findChild<QLineEdit*>(QStringLiteral("PasswortTB"))->setText(password);
        form->findChild<QPushButton*>(QStringLiteral("Btn0"))->click();
        done = true;
    });
    f.window->button(0)->click();
    return done;
}

} // namespace

class TestForm1 : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so stored timeout and placement values cannot leak from one
    // test into the next.
    void init() { SettingsSandbox::clear(); }

    void controlsAtDesignGeometry_data();
    void controlsAtDesignGeometry();
    void buttonsAtStart_data();
    void buttonsAtStart();
    void startUpState();
    void tabOrder();
    void statusBarPanels();
    void deleteButtonAsksFirst();
    void secondDeletionWaitsForTheFirst();
    void selectionButtons_data();
    void selectionButtons();
    void previewGuards_data();
    void previewGuards();
    void previewWindow();
    void commandsWaitForAReplyInProgress();
    void timeOutListLosesFocus_data();
    void timeOutListLosesFocus();
    void endButtonClosesWithoutQuit();
    void reopensWhereItWasClosed();
    void hangUpQuestionAtShutdown_data();
    void hangUpQuestionAtShutdown();
    void listingShownAtTheScreensPace();
    void listCaptionRedrawsNothingInsideTheFrame();
    void logViewShowsPlainTextInColour();
    void logViewFollowsACut();
    void passwordThatCannotBeKeptIsToldOnce_data();
    void passwordThatCannotBeKeptIsToldOnce();
    void closingDuringADialEndsTheDialFirst();
};

void TestForm1::controlsAtDesignGeometry_data() {
    // Each row gives a control, its parent, and x, y, width and height; Sbar's 9375 is the
    // 625-pixel window width at the 15 units per pixel that the placement test uses.
    AddDesignGeometryColumns();
    const auto row = AddDesignGeometryRow;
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
    // Loading puts the banner in the first picture's place, 668/261 times as wide as high.
    row("Image2", "Frame6", 0, 450, 1035, 405);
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
    Form1Fixture f;
    f.window->Load();
    // Takes the current data row and checks that control's geometry inside the loaded window.
    CheckDesignGeometry(*f.window);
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
    // 6.75 can be represented exactly as a binary fraction, so an exact comparison is reliable
    // here.
    QCOMPARE(button->font().pointSizeF() == 6.75, smallFont);
}

void TestForm1::startUpState() {
    Form1Fixture f;
    f.window->Load();
    Form1& w = *f.window;

    QCOMPARE(w.windowTitle(), QStringLiteral("Boxfeger"));
    QCOMPARE(w.size(), QSize(625, 415));
    auto* frame2 = w.findChild<CaptionedFrame*>(QStringLiteral("Frame2"));
    auto* frame3 = w.findChild<CaptionedFrame*>(QStringLiteral("Frame3"));
    QCOMPARE(frame2->caption(), QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)"));
    QCOMPARE(frame3->caption(), QStringLiteral("Kommunikationsprotokoll"));
    QVERIFY(frame2->font().bold());
    QVERIFY(frame3->font().bold());
    // Qt passes a parent's font on to its children, so T keeps a normal weight only because it is
    // given a font of its own, unlike its bold frame.
    QVERIFY(!w.findChild<QWidget*>(QStringLiteral("T"))->font().bold());

    auto* tick = w.findChild<QTimer*>(QStringLiteral("Tick"));
    QVERIFY(tick);
    QCOMPARE(tick->interval(), 1000);
    // The time-out timer runs only while a session is active, not at start.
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
    // Walks the focus chain from Btn0 and skips NoFocus widgets such as frames and labels, so only
    // focusable controls are compared with the list.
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
    // The panel adds a leading blank and uses plain text, so markup in a status message shows
    // literally.
    QCOMPARE(panel->text(), QStringLiteral(" <b>Konto</b>"));
    QCOMPARE(panel->textFormat(), Qt::PlainText);
}

void TestForm1::deleteButtonAsksFirst() {
    Form1Fixture f;
    f.window->Load();
    logOn(f, 1);
    // Clears the log-on traffic so that only what the delete button sends is checked.
    f.socket->sent.clear();
    f.prompts.answerNext(Prompts::Answer::No);
    QTest::mouseClick(f.window->button(1), Qt::LeftButton);

    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].text, QStringLiteral("Alle markierten Nachrichten löschen?"));
    QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Question);
    QCOMPARE(f.prompts.shown[0].buttons, Prompts::Buttons::YesNoDefaultNo);
    QVERIFY(f.socket->sent.isEmpty());
}

void TestForm1::secondDeletionWaitsForTheFirst() {
    Form1Fixture f;
    f.window->Load();
    // At this point ListComplete is still false, so pressing the button gives the wait notice
    // instead of the deletion question.
    f.window->button(1)->setEnabled(true); // a pass or the listing after it runs
    QTest::mouseClick(f.window->button(1), Qt::LeftButton);
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].text,
             QStringLiteral("Bitte warten Sie, bis die Liste komplett eingelesen wurde ..."));
    QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Information);
    QVERIFY(f.socket->sent.isEmpty());
}

namespace {

// Replies are injected in the order the session sends its requests: a greeting, -ERR to CAPA, two
// more +OK, then for each message n a one-line "+OK n 100" and a multi-line reply ending in ".".
void logOn(Form1Fixture& f, int count, bool finish) {
    f.window->session().ConnectSession();
    f.socket->inject(QStringLiteral("+OK\r\n"));
    f.socket->inject(QStringLiteral("-ERR\r\n")); // CAPA
    f.socket->inject(QStringLiteral("+OK\r\n"));
    f.socket->inject(QStringLiteral("+OK\r\n"));
    for (int n = 1; n <= count; ++n) {
        f.socket->inject(QStringLiteral("+OK %1 100\r\n").arg(n));
        f.socket->inject(QStringLiteral("+OK\r\nSubject: %1\r\n\r\n.\r\n").arg(n));
    }
    if (finish)
        f.socket->inject(QStringLiteral("-ERR There's no message.\r\n"));
    // The rows are on the screen, as they would be a moment later.
    f.window->messageList().ShowPendingRows();
}

// Adds rows straight to the list, without any session traffic, and shows them at once.
void addRows(MessageList& list, int count) {
    for (int n = 1; n <= count; ++n)
        list.AddRow(n, QString::number(n));
    list.ShowPendingRows();
}

// Builds two characters per row, 's' or '-' for selected and 'x' or '-' for marked; rows 1 and 3
// selected and nothing marked give "s- -- s-".
QString selectedAndMarked(Form1& w) {
    QString state;
    MessageSelection& selection = *w.messageListView().selection();
    for (int i = 1; i <= w.messageList().Count(); ++i)
        state += QString(selection.IsSelected(i) ? QLatin1Char('s') : QLatin1Char('-')) +
                 QString(w.messageList().IsChecked(i) ? QLatin1Char('x') : QLatin1Char('-')) +
                 QLatin1Char(' ');
    return state.trimmed();
}

} // namespace

void TestForm1::selectionButtons_data() {
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<QString>("state");

    QTest::newRow("none") << QList<int>{} << "s- -- s-";
    QTest::newRow("clear selection") << QList<int>{2} << "-- -- --";
    QTest::newRow("select all") << QList<int>{3} << "s- s- s-";
    // Inverting the selection of rows 1 and 3 leaves only row 2 selected.
    QTest::newRow("invert") << QList<int>{4} << "-- s- --";
    QTest::newRow("mark selected") << QList<int>{5} << "sx -- sx";
    // Select all, mark the selected rows, clear the marks: all rows stay selected and none is
    // marked.
    QTest::newRow("mark all, clear marks") << QList<int>{3, 5, 6} << "s- s- s-";
}

void TestForm1::selectionButtons() {
    QFETCH(QList<int>, buttons);
    QFETCH(QString, state);

    Form1Fixture f;
    f.window->Load();
    addRows(f.window->messageList(), 3);
    MessageSelection& selection = *f.window->messageListView().selection();
    selection.SetSelected(1, true);
    selection.SetSelected(3, true);
    for (const int index : buttons)
        QTest::mouseClick(f.window->button(index), Qt::LeftButton);
    QCOMPARE(selectedAndMarked(*f.window), state);
}

void TestForm1::previewGuards_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("listComplete");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("sent");

    QTest::newRow("empty list") << 0 << false << true << QString() << QString();
    QTest::newRow("nothing selected") << 3 << false << true << QString() << QString();
    QTest::newRow("list still loading")
        << 3 << true << false << "Bitte warten Sie, bis die Liste komplett eingelesen wurde ..."
        << QString();
    // Model row 1 is message 2, so the preview asks for "TOP 2 200"; the 200 is the line limit
    // also shown in the preview title.
    QTest::newRow("previewed") << 3 << true << true << QString() << "TOP 2 200\r\n";
}

void TestForm1::previewGuards() {
    QFETCH(int, rows);
    QFETCH(bool, select);
    QFETCH(bool, listComplete);
    QFETCH(QString, notice);
    QFETCH(QString, sent);

    Form1Fixture f;
    f.window->Load();
    logOn(f, rows, listComplete);
    f.socket->sent.clear();
    MessageListView& view = f.window->messageListView();
    if (rows > 0) {
        view.setCurrentIndex(f.window->messageList().index(1, 0));
        // Keeps the current index but removes the selection, so the double-click has nothing
        // selected to preview.
        if (!select)
            view.selectionModel()->clearSelection();
    }
    // Emits the view's signal directly instead of simulating a mouse double-click.
    emit view.rowDoubleClicked();

    QCOMPARE(f.prompts.lastText(), notice);
    QCOMPARE(f.socket->sentText(), sent);
}

void TestForm1::previewWindow() {
    Form1Fixture f;
    f.window->Load();
    f.window->session().SetAccount({QStringLiteral("mailhost"), 110, QStringLiteral("anna"), {}});
    logOn(f, 9);
    f.window->messageListView().setCurrentIndex(f.window->messageList().index(6, 0));
    emit f.window->messageListView().rowDoubleClicked();
    QCOMPARE(f.socket->sent.last(), QStringLiteral("TOP 7 200\r\n"));

    // The reply has markup in its subject and a dot-stuffed line "..dot", which the readable view
    // shows as ".dot".
    const QString reply = QStringLiteral("+OK\r\nSubject: <b>x</b>\r\n\r\n..dot\r\n.\r\n");
    f.socket->inject(reply);
    QPointer<BodyForm> form = f.window->bodyForm();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QVERIFY(!form->isModal());
    QCOMPARE(
        form->windowTitle(),
        QStringLiteral("Boxfeger - MAILHOST für ANNA, erste (max.) 200 Zeilen der Nachricht 7"));
    // It opens on the readable view; the check box shows the lines as the server sent them.
    auto* text = form->findChild<QPlainTextEdit*>(QStringLiteral("BodyText"));
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), QStringLiteral("Betreff: <b>x</b>\n\n.dot\n"));
    auto* rawView = form->findChild<QCheckBox*>(QStringLiteral("RawView"));
    // Clicks near the left edge because QCheckBox reacts only to clicks on its indicator or label,
    // and the centre of a wide box can fall beyond both.
    QTest::mouseClick(rawView, Qt::LeftButton, {}, QPoint(8, rawView->height() / 2));
    QString shown = reply;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(text->toPlainText(), shown);

    // A second preview reuses the open window, in the view chosen.
    emit f.window->messageListView().rowDoubleClicked();
    f.socket->inject(QStringLiteral("+OK\r\nSubject: y\r\n\r\n.\r\n"));
    QCOMPARE(f.window->bodyForm(), form.data());
    // The raw view chosen earlier stays in effect for the reused form, so the status line and
    // final "." appear.
    QCOMPARE(form->bodyText(), QStringLiteral("+OK\nSubject: y\n\n.\n"));
    form->setShowsRawText(false);
    QCOMPARE(form->bodyText(), QStringLiteral("Betreff: y\n\n"));

    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Command1")), Qt::LeftButton);
    // A QPointer becomes null only when the object is destroyed, so this shows the form was
    // deleted, not merely hidden.
    QTRY_VERIFY(form.isNull()); // closed and discarded

    // The program ends with its main window, also while a preview is open.
    emit f.window->messageListView().rowDoubleClicked();
    f.socket->inject(QStringLiteral("+OK\r\n.\r\n"));
    form = f.window->bodyForm();
    QVERIFY(form && form->isVisible());
    f.window->close();
    // Closing the main window also destroys an open preview.
    QTRY_VERIFY(form.isNull());
}

void TestForm1::commandsWaitForAReplyInProgress() {
    Form1Fixture f;
    f.window->Load();
    logOn(f, 3);
    f.window->messageList().SetChecked(1, true);
    f.window->messageListView().setCurrentIndex(f.window->messageList().index(0, 0));
    emit f.window->messageListView().rowDoubleClicked();
    // No terminating line yet, so the session is in the middle of a reply.
    f.socket->inject(QStringLiteral("+OK\r\nSubject: half")); // the preview is still arriving
    const qsizetype sent = f.socket->sent.size();

    f.prompts.answerNext(Prompts::Answer::Yes);
    QTest::mouseClick(f.window->button(1), Qt::LeftButton);
    emit f.window->messageListView().rowDoubleClicked();

    const QString wait = QStringLiteral(
        "Bitte warten Sie, bis die Antwort des Servers vollständig eingetroffen ist ...");
    QCOMPARE(f.prompts.shown.size(), 2);
    QCOMPARE(f.prompts.shown[0].text, wait);
    QCOMPARE(f.prompts.shown[1].text, wait);
    // Both commands are refused with the wait notice before any question, and nothing further is
    // sent.
    QCOMPARE(f.socket->sent.size(), sent);

    // Once the reply is complete, the deletion goes ahead.
    f.socket->inject(QStringLiteral("\r\n\r\n.\r\n"));
    f.prompts.answerNext(Prompts::Answer::Yes);
    QTest::mouseClick(f.window->button(1), Qt::LeftButton);
    QCOMPARE(f.socket->sent.last(), QStringLiteral("NOOP\r\n"));
}

void TestForm1::timeOutListLosesFocus_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("stored");
    QTest::newRow("tab to the next control") << int(Qt::TabFocusReason) << true;
    QTest::newRow("click elsewhere") << int(Qt::MouseFocusReason) << true;
    QTest::newRow("its own drop-down opens") << int(Qt::PopupFocusReason) << false;
    QTest::newRow("another window") << int(Qt::ActiveWindowFocusReason) << false;
}

void TestForm1::timeOutListLosesFocus() {
    QFETCH(int, reason);
    QFETCH(bool, stored);

    Form1Fixture f;
    f.window->Load();
    auto* list = f.window->findChild<QComboBox*>(QStringLiteral("TimeOutLST"));
    list->setCurrentIndex(4);
    // sendEvent delivers the focus-out at once without moving the real focus, so the reason alone
    // decides whether the value is stored.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::FocusReason(reason));
    QCoreApplication::sendEvent(list, &focusOut);
    // Reading with the default -1 tells a stored value apart from one never written.
    QCOMPARE(KVSAMMLUNG::GetSettingValue(SettingKeys::TIMEOUT, -1),
             stored ? QStringLiteral("4") : QStringLiteral("-1"));
    // Storing index 4 also sets the bar's maximum to 300; when nothing is stored, the bar keeps
    // 120.
    QCOMPARE(f.window->findChild<QProgressBar*>(QStringLiteral("TickBar"))->maximum(),
             stored ? 300 : 120);
}

void TestForm1::endButtonClosesWithoutQuit() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->session().SetAccount({QStringLiteral("mailhost"), 110, QStringLiteral("anna"), {}});
    f.window->session().ConnectSession();
    // Clears the connect calls so that only the End button's socket traffic is checked.
    f.socket->calls.clear();

    QTest::mouseClick(f.window->button(22), Qt::LeftButton);
    QVERIFY(!f.window->isVisible());
    QVERIFY(!f.window->findChild<QTimer*>(QStringLiteral("Tick"))->isActive());
    // The socket is only closed and nothing is sent, so no QUIT goes out.
    QCOMPARE(f.socket->calls, QStringList{QStringLiteral("close")});
    QVERIFY(f.socket->sent.isEmpty());
    QVERIFY(f.prompts.shown.isEmpty()); // online without a modem: no hang-up question
}

void TestForm1::reopensWhereItWasClosed() {
    QRect outer;
    {
        Form1Fixture first;
        first.window->Load();
        first.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(first.window.get()));
        // setGeometry places the client area; the stored values come from frameGeometry, which
        // includes the window frame.
        first.window->setGeometry(QRect(40, 50, 700, 480));
        outer = first.window->frameGeometry();
        first.window->close();
        // The outer edges, in twips.
        QCOMPARE(KVSAMMLUNG::GetSettingValue(SettingKeys::Left, -1),
                 QString::number(outer.x() * 15));
        QCOMPARE(KVSAMMLUNG::GetSettingValue(SettingKeys::Width, -1),
                 QString::number(outer.width() * 15));
    }
    // The settings sandbox is cleared only between test functions, so the second window reads what
    // the first one stored.
    Form1Fixture second;
    second.window->Load();
    second.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(second.window.get()));
    QCOMPARE(second.window->frameGeometry(), outer);
}

void TestForm1::hangUpQuestionAtShutdown_data() {
    AddHangUpCases();
}

void TestForm1::hangUpQuestionAtShutdown() {
    QFETCH(HangUpCase, hangUp);
    // Unpacks the scenario: the state at shutdown, the session flags to set, and whether the
    // question is expected.
    const auto [modem, connected, hangUpRequested, dialedByProgram, commandLineSession, asked] =
        hangUp;

    // Each scenario runs with both answers, each time on a new fixture, so only the answer decides
    // about the hang-up.
    for (const Prompts::Answer answer : {Prompts::Answer::Yes, Prompts::Answer::No}) {
        Form1Fixture f;
        f.window->Load();
        Session& session = f.window->session();
        if (hangUpRequested)
            session.RequestHangUp();
        if (commandLineSession)
            session.MarkCommandLineSession();
        // Dialing needs an offline state with a modem, so those are set first and the scenario's
        // own modem and connection state is set afterwards.
        if (dialedByProgram) {
            // A log-on while offline with a modem dials.
            f.internet.connected = false;
            f.internet.modem = true;
            f.internet.dialSucceeds = true;
            session.ConnectSession();
            QVERIFY(session.Record().DialedByProgram);
        }
        f.internet.modem = modem;
        f.internet.connected = connected;
        // Clears the log-on's calls so that the shutdown's queries start at index 0.
        f.internet.calls.clear();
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
        // A hang-up happens only when the question was asked and answered Yes.
        QCOMPARE(f.internet.calls.contains(QStringLiteral("hangup")),
                 asked && answer == Prompts::Answer::Yes);
    }
}

// While a listing runs the widgets follow the session within the render interval; a user action
// and the session coming to rest show its state at once, exactly as the session publishes it,
// rows and log entries included.
void TestForm1::listingShownAtTheScreensPace() {
    Form1Fixture f;
    f.window->Load();
    Form1& w = *f.window;
    auto* frame2 = w.findChild<CaptionedFrame*>(QStringLiteral("Frame2"));
    auto* status = w.findChild<QLabel*>(QStringLiteral("SbarPanel1"));
    auto* t = w.findChild<ProtocolLogView*>(QStringLiteral("T"));
    // Compares every widget with the published display; the log text has its CRLF turned into LF
    // because the view shows it with single line breaks.
    const auto shows = [&](const SessionDisplay& d) {
        QString log = w.protocolLog().text();
        log.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return w.windowTitle() == d.caption && status->text() == d.statusText &&
               frame2->caption() == d.listFrameCaption &&
               w.button(0)->isEnabled() == d.loginEnabled &&
               w.button(1)->isEnabled() == d.deleteEnabled &&
               w.messageList().rowCount() == w.messageList().Count() && t->toPlainText() == log;
    };

    // finish false keeps the listing running, so the widgets follow the session at the render
    // pace.
    logOn(f, 5, false);
    // A reference, so the later checks compare against the display as it is updated.
    const SessionDisplay& d = w.session().Display();
    QCOMPARE(d.listFrameCaption,
             QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview) (5 Nachrichten)"));
    // Allows up to five render intervals for the throttled update to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(shows(d), 5 * Form1::RenderIntervalMs);

    // A user action (here a selection command) needs no wait.
    f.socket->inject(QStringLiteral("+OK 6 100\r\n"));
    // Button 3 (select all) stands for any user action; it brings the sixth message into view
    // without waiting.
    QTest::mouseClick(w.button(3), Qt::LeftButton);
    QVERIFY(shows(d));
    QVERIFY(frame2->caption().endsWith(QStringLiteral("(6 Nachrichten)")));

    // Nor does the end of the list.
    f.socket->inject(QStringLiteral("+OK\r\nSubject: 6\r\n\r\n.\r\n"));
    // The refusal ends the listing: the count leaves the caption and the session comes to rest.
    f.socket->inject(QStringLiteral("-ERR There's no message.\r\n"));
    QVERIFY(shows(d));
    QCOMPARE(frame2->caption(), QStringLiteral("Nachrichtenübersicht (Doppelklick = Preview)"));
    QCOMPARE(status->text(), QStringLiteral(" Konto komplett eingelesen"));
    QVERIFY(w.button(1)->isEnabled());
    QVERIFY(!w.findChild<QTimer*>(QStringLiteral("Tick"))->isActive());
}

void TestForm1::logViewShowsPlainTextInColour() {
    Form1Fixture f;
    f.window->Load();
    f.window->session().ConnectSession();
    // The reply contains markup, which the log view has to show literally.
    f.socket->inject(QStringLiteral("+OK <b>bold</b> <img src=x>\r\n"));

    auto* t = f.window->findChild<ProtocolLogView*>(QStringLiteral("T"));
    QVERIFY(t->isReadOnly());
    QTRY_VERIFY(t->toPlainText().contains(QStringLiteral("RECEIVED"))); // shown in a batch
    const QString shown = t->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("<-- RECEIVED: +OK <b>bold</b> <img src=x>")));

    // Finds the block holding the received line by the position of its "<--" marker; received
    // lines are blue and the first block is black.
    const QTextBlock received = t->document()->findBlock(shown.indexOf(QStringLiteral("<--")));
    QCOMPARE(received.begin().fragment().charFormat().foreground().color(), ProtocolLog::blue());
    QCOMPARE(t->document()->firstBlock().begin().fragment().charFormat().foreground().color(),
             ProtocolLog::black());
}

void TestForm1::logViewFollowsACut() {
    Form1Fixture f;
    // No Load here: the log is filled directly, without any session.
    ProtocolLog& log = f.window->protocolLog();
    // Entries short enough to be shown whole, more of them than the log keeps.
    for (int i = 0; i < 30; ++i)
        log.LogInfo(QString(1900, QLatin1Char('a' + i % 26)));

    auto* t = f.window->findChild<ProtocolLogView*>(QStringLiteral("T"));
    // Forces out the pending batch instead of waiting for it.
    t->flush();
    QString expected = log.text();
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QVERIFY(log.text().startsWith(QStringLiteral("[Protokoll auf ca. 50 KB gekürzt ...]")));
    // After the cut the view holds exactly the log's remaining text, not the old text with the new
    // entries appended.
    QCOMPARE(t->toPlainText(), expected);
}

void TestForm1::passwordThatCannotBeKeptIsToldOnce_data() {
    QTest::addColumn<FakeSecretStore::Mode>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no keyring") << FakeSecretStore::Mode::Unavailable
                                << "Der Schlüsselbund des Desktops (Secret Service) ist nicht "
                                   "verfügbar.";
    QTest::newRow("access refused") << FakeSecretStore::Mode::Refused
                                    << "Der Schlüsselbund des Desktops hat den Zugriff verweigert.";
}

// The log-on goes ahead at once with the password typed; the user learns once per run, in a
// box and in the log, that it was not kept.
void TestForm1::passwordThatCannotBeKeptIsToldOnce() {
    QFETCH(FakeSecretStore::Mode, mode);
    QFETCH(QString, reason);
    Form1Fixture f;
    f.window->Load();
    // Set before the log-on, so saving the password fails for the given reason.
    f.secrets.mode = mode;

    QVERIFY(logOnThroughDialog(f, QStringLiteral("geheim")));
    QVERIFY(f.socket->calls.contains(QStringLiteral("connect mailhost:110")));
    QCOMPARE(f.window->session().Record().Password, QStringLiteral("geheim"));
    // QTRY because the notice may appear after the log-on has already started.
    QTRY_COMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown[0].icon, Prompts::Icon::Information);
    QCOMPARE(f.prompts.shown[0].text,
             QStringLiteral("Ihr Passwort konnte nicht gespeichert werden. ") + reason +
                 QStringLiteral("\r\rDie Anmeldung läuft trotzdem. Bei der nächsten Anmeldung "
                                "geben Sie das Passwort bitte erneut ein."));
    const QString logLine = QStringLiteral("Das Passwort wird nicht gespeichert: ") + reason;
    QVERIFY(f.window->protocolLog().text().contains(logLine));

    // A second log-on in the same run says nothing more.
    f.window->session().AbortSession(QString());
    QVERIFY(logOnThroughDialog(f, QStringLiteral("geheim")));
    // Gives a deferred notice time to appear, so the count below shows that none came.
    QTest::qWait(50);
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.window->protocolLog().text().count(logLine), 1);
}

// The list's caption counts along with a listing; the list, its header and the selection
// buttons below it are not drawn again for that.
void TestForm1::listCaptionRedrawsNothingInsideTheFrame() {
    // Records only which widgets painted, not where, since the check is that nothing inside the
    // frame painted at all.
    struct PaintedWidgets : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                painted.insert(watched);
            return false;
        }
        QSet<QObject*> painted;
    } log;
    Form1Fixture f;
    f.window->Load();
    auto* frame2 = f.window->findChild<CaptionedFrame*>(QStringLiteral("Frame2"));
    // findChildren is recursive, so this includes the list, its header and viewport and the
    // selection buttons; more than five is a sanity check that they are there.
    const QList<QWidget*> inside = frame2->findChildren<QWidget*>();
    QVERIFY(inside.size() > 5);
    frame2->installEventFilter(&log);
    for (QWidget* widget : inside)
        widget->installEventFilter(&log);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    // Waits until the list has painted before clearing, so the first show cannot count as a
    // repaint.
    QTRY_VERIFY(log.painted.contains(&f.window->messageListView()));
    log.painted.clear();

    frame2->setCaption(frame2->caption() + QStringLiteral(" (12345 Nachrichten)"));
    QTRY_VERIFY(log.painted.contains(frame2));
    // Only the frame itself was repainted.
    QCOMPARE(log.painted, QSet<QObject*>{frame2});
}

// The window closed while a log-on waits for the dial: the dial ends first, the log-on returns
// without a word and without connecting, and only then does the window shut down.
void TestForm1::closingDuringADialEndsTheDialFirst() {
    Form1Fixture f;
    f.window->Load();
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    Session& session = f.window->session();
    session.SetAccount({QStringLiteral("mailhost"), 110, QStringLiteral("anna"), {}});
    f.internet.connected = false;
    f.internet.modem = true;
    f.internet.dialSucceeds = true;
    // A minute-long dial is still pending when the close timer fires after 100 ms.
    f.internet.dialWaitMs = 60000;
    f.internet.calls.clear();
    f.socket->calls.clear();

    // ConnectSession is called synchronously below, and the expected calls show a cancel before it
    // returns, so this timer fires while ConnectSession is waiting for the dial.
    QTimer::singleShot(100, f.window.get(), [&] { f.window->close(); });
    session.ConnectSession();

    // The log-on has returned and the window has not shut down inside it.
    QCOMPARE(f.internet.calls, QStringList({QStringLiteral("connected?"), QStringLiteral("modem?"),
                                            QStringLiteral("dial"), QStringLiteral("cancel"),
                                            QStringLiteral("dial ended")}));
    // Still visible: the close is held back until the log-on has returned.
    QVERIFY(f.window->isVisible());
    QVERIFY(f.prompts.shown.isEmpty());
    QVERIFY(f.socket->calls.isEmpty());
    QVERIFY(!session.Record().DialedByProgram);
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Boxfeger"));

    // Then the close is carried out: the exit's queries, no hang-up question for a dial that
    // never stood, and the placement stored.
    QTRY_VERIFY(!f.window->isVisible());
    // Skips the five calls made during the log-on; the rest are the shutdown's two queries.
    QCOMPARE(f.internet.calls.mid(5),
             QStringList({QStringLiteral("modem?"), QStringLiteral("connected?")}));
    QVERIFY(f.prompts.shown.isEmpty());
    // A stored width shows the placement was saved when the delayed close went through.
    QVERIFY(KVSAMMLUNG::GetSettingValue(SettingKeys::Width, -1).toInt() > 0);
}

// QTEST_MAIN creates a QApplication, which the widgets and modal dialogs need.
QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
