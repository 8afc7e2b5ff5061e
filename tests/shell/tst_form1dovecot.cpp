// The main window against a real Dovecot POP3 server: the user marks messages with the
// buttons, a check box and the Enter key, previews one by a double click and deletes the marked
// ones; closing the window in the middle of a deletion pass deletes nothing. Encoded headers
// are listed decoded.

#include "list/messagelist.h"
#include "list/messagelistview.h"
#include "list/messageselection.h"
#include "session/dovecotrig.h"
#include "session/mailexpectation.h"
#include "session/protocollog.h"
#include "session/session.h"
#include "settings/settingkeys.h"
#include "settings/settingsstore.h"
#include "shell/form1.h"
#include "support/dovecotserver.h"
#include "support/fakeinternet.h"
#include "support/fakeprompts.h"
#include "support/fakesecretstore.h"
#include "support/fakeshellopener.h"
#include "support/maildirwriter.h"
#include "support/settingssandbox.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using namespace MailExpectation;

// Protocol-log text for a deleted message. The closing test watches for it to learn that DELE 2
// has been answered.
const QString DeletedInfo = QStringLiteral("     [ Nachricht wurde gelöscht ]\r\n\r\n");

// Returns false if the server fails to start or the mailbox can't be filled; errorString then
// gives the reason.
bool Start(DovecotServer& dovecot, const QByteArrayList& messages) {
    if (!dovecot.start())
        return false;
    qInfo("Dovecot started in %lld ms", dovecot.startMilliseconds());
    return dovecot.fill(messages);
}

// A shown main window whose socket is a real connection to the server, logged on as "anna".
struct DovecotWindow {
    // The socket is declared before the window, so it exists when it is passed to Form1. The fakes
    // are declared earlier still, and the window is destroyed before them. The account is set on
    // the session directly rather than through the dialog. Each protocol-log line is also
    // collected into logged so failures can print it. Showing the window lays out the widgets for
    // the mouse clicks.
    explicit DovecotWindow(const DovecotServer& server)
        : socket(new RecordingTcpSocket)
        , window(new Form1({socket, &prompts, &internet, &secrets, &opener})) {
        window->Load();
        window->session().SetAccount(
            {server.host(), server.port(), server.user(), server.password()});
        QObject::connect(&window->protocolLog(), &ProtocolLog::appended, window.get(),
                         [this](const QString& text) { logged += text; });
        window->show();
    }

    const PopSession& pop() const { return window->session().Record(); }
    MessageListView& view() { return window->messageListView(); }
    MessageList& list() { return window->messageList(); }
    QString status() const {
        return window->findChild<QLabel*>(QStringLiteral("SbarPanel1"))->text();
    }

    // Spins the socket's replies until done returns true, or fails when WaitForReplies gives up.
    bool waitFor(const std::function<bool()>& done) { return WaitForReplies(*socket, done); }
    // Logs on through the window's session and waits until the list is read and laid out.
    bool logOn() {
        window->session().ConnectSession();
        return waitFor([this] { return pop().ListComplete; }) && laidOut();
    }
    // Waits until the last row has a non-empty visual rect, so click points computed from
    // visualRect land on real rows. An empty list counts as laid out at once.
    bool laidOut() {
        return QTest::qWaitFor([this] {
            return list().Count() == 0 ||
                   !view().visualRect(list().index(list().Count() - 1, 0)).isEmpty();
        });
    }
    // The state after a complete read: list complete, Step 1003, connection still open, the status
    // text shown, and the delete button (button 1) enabled.
    bool resting() const {
        return pop().ListComplete && pop().Step == 1003 && window->session().ConnectionOpen() &&
               status() == QStringLiteral(" Konto komplett eingelesen") &&
               window->button(1)->isEnabled();
    }

    void click(int button) { QTest::mouseClick(window->button(button), Qt::LeftButton); }
    // Positions are 1-based like the list's own API, so the model row is position - 1.
    QPoint cellCentre(int position, int column) {
        return view().visualRect(list().index(position - 1, column)).center();
    }
    void clickRow(int position, Qt::KeyboardModifiers modifiers = {}) {
        // Clicks the subject column so the click selects the row without hitting the check box in
        // column 0.
        QTest::mouseClick(view().viewport(), Qt::LeftButton, modifiers, cellCentre(position, 3));
    }
    void doubleClickRow(int position) {
        // A single click on the row comes first, then the double click at the same point.
        clickRow(position);
        QTest::mouseDClick(view().viewport(), Qt::LeftButton, {}, cellCentre(position, 3));
    }
    void clickCheckBox(int position) {
        const QModelIndex cell = list().index(position - 1, 0);
        // Builds the style option the way the view draws cell 0, then asks the style where the
        // check indicator lies. The click therefore hits the box whatever style is in use.
        QStyleOptionViewItem option;
        option.initFrom(&view());
        option.rect = view().visualRect(cell);
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        // The row's text goes into the option along with the check-indicator and display features,
        // so the style lays out the cell as it is drawn.
        option.text = list().RowText(position);
        const QRect box =
            view().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &view());
        QTest::mouseClick(view().viewport(), Qt::LeftButton, {}, box.center());
    }

    // The positions of the marked and of the selected rows.
    QList<int> marked() {
        // Scans positions 1 through Count; an empty list gives an empty result.
        QList<int> positions;
        for (int i = 1; i <= list().Count(); ++i) {
            if (list().IsChecked(i))
                positions << i;
        }
        return positions;
    }
    QList<int> selected() {
        QList<int> positions;
        for (int i = 1; i <= list().Count(); ++i) {
            if (view().selection()->IsSelected(i))
                positions << i;
        }
        return positions;
    }
    QStringList subjects() {
        // SubItem gives the received text of column 3, not the decoded display text.
        QStringList cells;
        for (int i = 1; i <= list().Count(); ++i)
            cells << list().SubItem(i, 3);
        return cells;
    }

    FakePrompts prompts;
    FakeInternet internet;
    FakeSecretStore secrets;
    FakeShellOpener opener;
    RecordingTcpSocket* socket; // owned by the window
    std::unique_ptr<Form1> window;
    QString logged; // the whole protocol log, without its cuts
};

} // namespace

class TestForm1Dovecot : public QObject {
    Q_OBJECT

private slots:
    void init() { SettingsSandbox::clear(); }
    void marksWithButtonsCheckBoxAndEnterThenDeletes();
    void previewByDoubleClickAsksTheServerEachTime();
    void encodedHeadersAreListedDecoded();
    void closingTheWindowDuringAPassDeletesNothing();
    void logsOnFromTheDialog();
};

void TestForm1Dovecot::marksWithButtonsCheckBoxAndEnterThenDeletes() {
    DovecotServer dovecot;
    QVERIFY2(Start(dovecot, Numbered(6)), qPrintable(dovecot.errorString()));
    DovecotWindow w(dovecot);
    QVERIFY2(w.logOn() && w.resting(), qPrintable(w.status() + w.prompts.lastText()));
    QCOMPARE(w.window->windowTitle(), QStringLiteral("Boxfeger - 127.0.0.1 für ANNA"));
    QVERIFY(!w.window->button(0)->isEnabled());
    QCOMPARE(w.list().Count(), 6);
    const QList<int> all{1, 2, 3, 4, 5, 6};

    w.click(3); // "&Alle auswählen"
    QCOMPARE(w.selected(), all);
    // Selecting all rows marks none of them.
    QCOMPARE(w.marked(), QList<int>());
    w.click(5); // "Auswahl der &Markierung hinzufügen"
    QCOMPARE(w.marked(), all);
    w.click(6); // "Mar&kierung löschen"
    QCOMPARE(w.marked(), QList<int>());
    // Clearing the marks leaves the selection as it was.
    QCOMPARE(w.selected(), all);
    w.click(2); // "Aus&wahl löschen"
    QCOMPARE(w.selected(), QList<int>());
    // Inverting an empty selection selects all six rows; inverting again empties it.
    w.click(4); // "Auswahl &umkehren"
    QCOMPARE(w.selected(), all);
    w.click(4);
    QCOMPARE(w.selected(), QList<int>());
    QCOMPARE(w.marked(), QList<int>());

    w.clickCheckBox(2);
    // Clicking the check box marks only row 2.
    QCOMPARE(w.marked(), QList<int>({2}));
    w.clickRow(4);
    w.clickRow(5, Qt::ControlModifier);
    QCOMPARE(w.selected(), QList<int>({4, 5}));
    // Ctrl-click adds row 5 to the selection of row 4. Return then marks both, next to the mark on
    // row 2 from the check box.
    QTest::keyClick(&w.view(), Qt::Key_Return);
    QCOMPARE(w.marked(), QList<int>({2, 4, 5}));
    w.clickRow(5);
    // With only row 5 selected, Return takes its mark away: Return flips the marks of the selected
    // rows.
    QTest::keyClick(&w.view(), Qt::Key_Return);
    QCOMPARE(w.marked(), QList<int>({2, 4}));

    // Only commands sent from here on belong to the deletion pass.
    const qsizetype sentStart = w.socket->sent.size();
    // The fake prompt answers the next question with Yes.
    w.prompts.answerNext(Prompts::Answer::Yes);
    w.click(1); // "Markierte Mails &löschen"
    QCOMPARE(w.prompts.shown.size(), 1);
    QCOMPARE(w.prompts.shown.first().text, QStringLiteral("Alle markierten Nachrichten löschen?"));
    QCOMPARE(w.prompts.shown.first().icon, Prompts::Icon::Question);
    QCOMPARE(w.prompts.shown.first().buttons, Prompts::Buttons::YesNoDefaultNo);
    // The pass ends in a fresh read of the list, so the test waits for ListComplete and the
    // resting state again.
    QVERIFY2(w.waitFor([&] { return w.pop().ListComplete; }) && w.resting(), qPrintable(w.logged));

    // The pass sends UIDL, then one DELE per marked position in ascending order, then QUIT. The
    // server keeps 1, 3, 5 and 6. The re-read list shows those four, none of them marked, and no
    // further prompt appeared.
    QCOMPARE(w.socket->sent.mid(sentStart, 4),
             QStringList({"UIDL\r\n", "DELE 2\r\n", "DELE 4\r\n", "QUIT\r\n"}));
    QCOMPARE(dovecot.mailbox().messageIds(), Ids({1, 3, 5, 6}));
    QCOMPARE(w.subjects(),
             QStringList({"Nachricht 1", "Nachricht 3", "Nachricht 5", "Nachricht 6"}));
    QCOMPARE(w.marked(), QList<int>());
    QCOMPARE(w.prompts.shown.size(), 1);
}

void TestForm1Dovecot::previewByDoubleClickAsksTheServerEachTime() {
    DovecotServer dovecot;
    const QByteArray head = "From: Bernd <bernd@example.org>\r\nTo: anna@example.org\r\n"
                            "Subject: Vorschau\r\n";
    QVERIFY2(Start(dovecot, {MaildirWriter::sampleMessage("m1@test", "Eins"),
                             head + "\r\nHallo Anna,\r\n.\r\n.Punkt\r\n\r\n<b>fett</b>\r\n",
                             MaildirWriter::sampleMessage("m3@test", "Drei", "Kurz.\r\n")}),
             qPrintable(dovecot.errorString()));
    DovecotWindow w(dovecot);
    QVERIFY2(w.logOn() && w.resting(), qPrintable(w.status() + w.prompts.lastText()));

    // POP3 dot-stuffing doubles a leading dot, so "." and ".Punkt" arrive as ".." and "..Punkt".
    // The raw view shows the whole answer, including +OK and the closing ".", with CRLF turned
    // into LF.
    const QString second = QString::fromLatin1(
        "+OK\r\n" + head + "\r\nHallo Anna,\r\n..\r\n..Punkt\r\n\r\n<b>fett</b>\r\n.\r\n");
    const QString caption =
        QStringLiteral("Boxfeger - 127.0.0.1 für ANNA, erste (max.) 200 Zeilen der Nachricht ");
    // Counts previewReady signals, so each wait needs a fresh answer and not the form left from
    // the round before.
    int previews = 0;
    QObject::connect(&w.window->session(), &Session::previewReady, w.window.get(),
                     [&] { ++previews; });
    const auto shown = [&](int count) {
        return previews == count && w.window->bodyForm() && w.window->bodyForm()->isVisible();
    };

    // Each round must send one more "TOP 2 200". Round 2 expects two of them in sent, so the
    // preview is fetched from the server every time.
    for (int round = 1; round <= 2; ++round) {
        w.doubleClickRow(2);
        QVERIFY2(w.waitFor([&] { return shown(round); }), qPrintable(w.logged.right(1500)));
        QCOMPARE(w.socket->sent.filter(QStringLiteral("TOP 2 200")).size(), round);
        BodyForm* form = w.window->bodyForm();
        QVERIFY(!form->showsRawText());
        form->setShowsRawText(true);
        QCOMPARE(form->bodyText(), QString(second).replace(QStringLiteral("\r\n"), "\n"));
        QCOMPARE(form->windowTitle(), caption + "2");
        // The connection rests open in the preview step; the list stays usable.
        QCOMPARE(w.pop().Step, 3000);
        QVERIFY(w.pop().ListComplete);
        QVERIFY(w.window->session().ConnectionOpen());
        QVERIFY(w.window->button(1)->isEnabled());

        // Command1 closes the preview; QTRY waits until the window no longer holds a body form.
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Command1")),
                          Qt::LeftButton);
        QTRY_VERIFY(!w.window->bodyForm());
    }

    // An open preview takes the next message's text and caption.
    w.doubleClickRow(2);
    QVERIFY(w.waitFor([&] { return shown(3); }));
    BodyForm* form = w.window->bodyForm();
    // The sample message framed by +OK and the closing ".".
    const QString third =
        QStringLiteral("+OK\r\n") +
        QString::fromLatin1(MaildirWriter::sampleMessage("m3@test", "Drei", "Kurz.\r\n")) +
        QStringLiteral(".\r\n");
    w.doubleClickRow(3);
    QVERIFY(w.waitFor([&] { return shown(4); }));
    // The same form object is reused, and only its caption number and text change.
    QCOMPARE(w.window->bodyForm(), form);
    QCOMPARE(form->windowTitle(), caption + "3");
    form->setShowsRawText(true);
    QCOMPARE(form->bodyText(), QString(third).replace(QStringLiteral("\r\n"), "\n"));
    QVERIFY(w.prompts.shown.isEmpty());
}

// Headers as real mail carries them, through the server's TOP answers into the cells, and the
// preview's readable view of one of them.
void TestForm1Dovecot::encodedHeadersAreListedDecoded() {
    // Builds a message with a fixed To and Date around the given Message-ID, From, Subject and the
    // rest of the header and body.
    const auto message = [](const QByteArray& id, const QByteArray& from, const QByteArray& subject,
                            const QByteArray& rest) {
        return "Message-ID: <" + id + ">\r\nFrom: " + from +
               "\r\nTo: anna@example.org\r\nSubject: " + subject +
               "\r\nDate: Mon, 3 Mar 2025 10:00:00 +0100\r\n" + rest;
    };
    DovecotServer dovecot;
    // Covers an ISO-8859-1 Q-encoded From, a UTF-8 Q-encoded subject, and a B-encoded subject
    // folded over two lines. Also raw UTF-8 with a four-byte character, a raw single Latin-1 byte,
    // and a quoted-printable UTF-8 body.
    QVERIFY2(
        Start(dovecot, {message("e1@test", "=?ISO-8859-1?Q?J=F6rg?= <joerg@example.org>",
                                "=?UTF-8?Q?=C3=9Cberweisung_f=C3=BCr_M=C3=A4rz?=", "\r\nText\r\n"),
                        message("e2@test", "bernd@example.org",
                                "=?UTF-8?B?RWluIGxhbmdlciBCZXRyZWZmIMO8YmVy?=\r\n "
                                "=?UTF-8?B?IHp3ZWkgWmVpbGVu?=",
                                "\r\nText\r\n"),
                        message("e3@test", "carl@example.org",
                                "Gr\xc3\xbc\xc3\x9f"
                                "e \xf0\x9f\x8e\x89",
                                "\r\nText\r\n"),
                        message("e4@test", "dora@example.org", "K\xf6ln", "\r\nText\r\n"),
                        message("e5@test", "emil@example.org", "=?ISO-8859-1?Q?Gr=FC=DFe?=",
                                "Content-Type: text/plain; charset=utf-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                                "Sch=C3=B6ne Gr=C3=BC=C3=9Fe\r\n")}),
        qPrintable(dovecot.errorString()));
    DovecotWindow w(dovecot);
    QVERIFY2(w.logOn() && w.resting(), qPrintable(w.status() + w.prompts.lastText()));

    QStringList shown;
    // index() takes 0-based model rows, unlike the 1-based SubItem.
    for (int i = 0; i < w.list().Count(); ++i)
        shown << w.list().index(i, 3).data().toString();
    // The folded subject's two encoded words come out as one sentence. The raw Latin-1 subject
    // still shows as "Köln".
    QCOMPARE(shown, (QStringList{QStringLiteral("Überweisung für März"),
                                 QStringLiteral("Ein langer Betreff über zwei Zeilen"),
                                 QStringLiteral("Grüße \U0001F389"), QStringLiteral("Köln"),
                                 QStringLiteral("Grüße")}));
    // The received text stays in the list, and as the tooltip.
    QCOMPARE(w.list().SubItem(1, 3),
             QStringLiteral("=?UTF-8?Q?=C3=9Cberweisung_f=C3=BCr_M=C3=A4rz?="));
    QCOMPARE(w.list().index(0, 3).data(Qt::ToolTipRole).toString(), w.list().SubItem(1, 3));
    // The From cell shows only the address; its tooltip carries the decoded name together with the
    // address.
    QCOMPARE(w.list().index(0, 1).data().toString(), QStringLiteral("joerg@example.org"));
    QCOMPARE(w.list().index(0, 1).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Jörg <joerg@example.org>"));

    // The preview opens on the readable view.
    w.doubleClickRow(5);
    // Row 5 is the quoted-printable message. Its readable view lists translated header labels and
    // the decoded body.
    QVERIFY(w.waitFor([&] { return w.window->bodyForm() && w.window->bodyForm()->isVisible(); }));
    QVERIFY(w.window->bodyForm()->bodyText().endsWith(
        QStringLiteral("Betreff: Grüße\nDatum: Mon, 3 Mar 2025 10:00:00 +0100\n\nSchöne Grüße\n")));
}

void TestForm1Dovecot::closingTheWindowDuringAPassDeletesNothing() {
    DovecotServer dovecot;
    QVERIFY2(Start(dovecot, Numbered(5)), qPrintable(dovecot.errorString()));
    auto w = std::make_unique<DovecotWindow>(dovecot);
    QVERIFY2(w->logOn() && w->resting(), qPrintable(w->status() + w->prompts.lastText()));
    // The marks are set on the list directly, without clicks.
    w->list().SetChecked(2, true);
    w->list().SetChecked(4, true);

    // As soon as DELE 2 has been answered the user presses "&Ende".
    bool closed = false;
    // Clicks "&Ende" (button 22) once, as soon as the log holds the deletion notice for DELE 2.
    // The closed flag stops later data from clicking again.
    QObject::connect(w->socket, &Pop3Socket::dataArrived, w->window.get(), [&] {
        if (closed || !w->logged.contains(DeletedInfo))
            return;
        closed = true;
        w->click(22);
    });
    const qsizetype sentStart = w->socket->sent.size();
    w->prompts.answerNext(Prompts::Answer::Yes);
    w->click(1);
    QVERIFY2(w->waitFor([&] { return closed; }), qPrintable(w->logged));
    QVERIFY(!w->window->isVisible());
    // DELE 4 was on its way when the window closed; QUIT never followed.
    QCOMPARE(w->socket->sent.mid(sentStart), QStringList({"UIDL\r\n", "DELE 2\r\n", "DELE 4\r\n"}));

    // The server ends the session as dropped, without the update state, and keeps everything.
    QTRY_VERIFY2_WITH_TIMEOUT(DovecotDisconnects(dovecot, QStringLiteral("Connection closed")) == 1,
                              qPrintable(DovecotDisconnectReport(dovecot)), 10000);
    QCOMPARE(DovecotDisconnects(dovecot), 1);
    QCOMPARE(dovecot.mailbox().messageIds(), Ids({1, 2, 3, 4, 5}));
    // Destroys the window, and with it its connection, before a second session checks that all
    // five messages are still there.
    w.reset();

    DovecotSessionRig rig(dovecot, dovecot.user(), dovecot.password());
    QVERIFY2(rig.logOn() && rig.resting(), qPrintable(rig.prompts.lastText()));
    QCOMPARE(rig.list.Count(), 5);
}

// The user's way in: "Bei &POP3-Server anmelden", the three fields typed, Enter through them and
// Enter on "&OK"; the account is stored (the password only in the keyring) and the mailbox
// listed.
void TestForm1Dovecot::logsOnFromTheDialog() {
    DovecotServer dovecot;
    QVERIFY2(Start(dovecot, Numbered(3)), qPrintable(dovecot.errorString()));
    DovecotWindow w(dovecot);
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // The dialog's server field takes host and port as "host:port".
    const QString server = dovecot.host() + QLatin1Char(':') + QString::number(dovecot.port());

    // Acts on the dialog once it is up; whatever happens, it does not stay open.
    bool typed = false;
    // The click on button 0 returns only once the modal log-on dialog has closed, so
    // QVERIFY(typed) can follow it. The dialog is therefore driven from a 10 ms timer that fires
    // inside the dialog's own event loop.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, w.window.get(), [&] {
        QWidget* form = QApplication::activeModalWidget();
        if (!form || form->objectName() != QLatin1String("LoginForm"))
            return;
        poll.stop();
        // Rejects the dialog on every way out of this handler while it is still visible, so a
        // failed step cannot leave the test stuck in the modal loop.
        const auto closeAnyway = qScopeGuard([form] {
            if (form->isVisible())
                static_cast<QDialog*>(form)->reject();
        });
        if (!QTest::qWaitForWindowActive(form))
            return;
        const QList<std::pair<const char*, QString>> fields = {{"ServerNameTB", server},
                                                               {"PostfachNameTB", dovecot.user()},
                                                               {"PasswortTB", dovecot.password()}};
        // selectAll makes the typed text replace whatever the field holds, and Return moves on to
        // the next field.
        for (const auto& [name, text] : fields) {
            auto* field = form->findChild<QLineEdit*>(QString::fromLatin1(name));
            field->selectAll();
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // on "&OK"
        typed = true;
    });
    poll.start();
    QTest::mouseClick(w.window->button(0), Qt::LeftButton);
    QVERIFY(typed);

    QVERIFY(w.waitFor([&] { return w.pop().ListComplete; }));
    QVERIFY2(w.resting(), qPrintable(w.status() + w.prompts.lastText()));
    QCOMPARE(w.list().Count(), 3);
    QCOMPARE(w.window->button(0)->isEnabled(), false);
    // Port and mailbox are stored in the settings file. The password appears only in the fake
    // keyring, never in the file.
    QCOMPARE(KVSAMMLUNG::GetSettingValue(SettingKeys::PORT, -1), QString::number(dovecot.port()));
    QCOMPARE(KVSAMMLUNG::GetSettingValue(SettingKeys::MBOX, QString()), dovecot.user());
    QVERIFY(!SettingsSandbox::fileContents().contains(dovecot.password().toUtf8()));
    QVERIFY(w.secrets.passwords.values().contains(dovecot.password()));
}

QTEST_MAIN(TestForm1Dovecot)
#include "tst_form1dovecot.moc"
