// Messages known by their unique ids (UIDL): marks that come back after the session ends, a
// listing that fetches only the headers it has not seen, a deletion pass that deletes a row only
// where its number still carries the id listed for it, and the walk where the ids are unusable.
#include "session/stepmachine.h"
#include "support/fakemailbox.h"
#include "support/sessionrig.h"

#include <QTest>

namespace {

const QString ByIds = QStringLiteral("USER\r\nTOP\r\nUIDL\r\n");
const QString ByIdsAhead = QStringLiteral("USER\r\nTOP\r\nUIDL\r\nPIPELINING\r\n");

FakeMailbox mailbox(int count, const QString& capabilities) {
    FakeMailbox box;
    box.capabilities = capabilities;
    for (int n = 1; n <= count; ++n)
        box.messages.append({100 + n,
                             QStringLiteral("From: a%1@example.org\r\nTo: b@example.org\r\n"
                                            "Subject: Nachricht %1\r\n")
                                 .arg(n),
                             {}});
    return box;
}

// Logs on again on the same rig and lets the mailbox answer until the client stops sending.
// Returns the command lines of this log-on.
QStringList logOnAgain(SessionRig& rig, FakeMailbox& box) {
    const qsizetype before = SentLines(rig).size();
    rig.session.ConnectSession();
    rig.socket.inject(box.greeting);
    AnswerAll(rig, box, before);
    return SentLines(rig).mid(before);
}

QStringList markedSubjects(const SessionRig& rig) {
    QStringList subjects;
    for (int position = 1; position <= rig.list.Count(); ++position)
        if (rig.list.IsChecked(position))
            subjects << rig.list.SubItem(position, 3);
    return subjects;
}

QStringList rowsOf(FakeMailbox box) {
    SessionRig fresh;
    Converse(fresh, box);
    return fresh.rows();
}

} // namespace

class TestSessionIds : public QObject {
    Q_OBJECT

private slots:
    void marksComeBack_data();
    void marksComeBack();
    void deletionChecksTheIds();
    void deletionWithoutIdsDeletesNothing();
    void unusableIdsFallBackToTheWalk_data();
    void unusableIdsFallBackToTheWalk();
    void idListOverTheReplyBoundWalks();
};

void TestSessionIds::marksComeBack_data() {
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("end");              // how the first session ends
    QTest::addColumn<QList<int>>("goneMeanwhile"); // messages another client deletes meanwhile
    QTest::addColumn<QStringList>("marked");       // marked after the new log-on
    QTest::addColumn<int>("dropped");              // marks of messages no longer there

    for (const QString& caps : {ByIds, ByIdsAhead}) {
        const char* kind = caps == ByIds ? "one at a time" : "sent ahead";
        QTest::addRow("server hangs up, %s", kind)
            << caps << "hang-up" << QList<int>{} << QStringList{"Nachricht 3", "Nachricht 5"} << 0;
        QTest::addRow("user logs on again, %s", kind)
            << caps << "log-on" << QList<int>{} << QStringList{"Nachricht 3", "Nachricht 5"} << 0;
        QTest::addRow("time-out, message 1 deleted meanwhile, %s", kind)
            << caps << "time-out" << QList<int>{1} << QStringList{"Nachricht 3", "Nachricht 5"}
            << 0;
        QTest::addRow("hang-up, a marked one deleted meanwhile, %s", kind)
            << caps << "hang-up" << QList<int>{1, 3} << QStringList{"Nachricht 5"} << 1;
    }
}

// Marks on messages 3 and 5; the session ends; the new list marks the same messages wherever
// their numbers now are, fetches no header it knows, and reads like a full listing.
void TestSessionIds::marksComeBack() {
    QFETCH(QString, capabilities);
    QFETCH(QString, end);
    QFETCH(QList<int>, goneMeanwhile);
    QFETCH(QStringList, marked);
    QFETCH(int, dropped);

    SessionRig rig;
    FakeMailbox box = mailbox(6, capabilities);
    Converse(rig, box);
    QVERIFY(rig.session.Record().ListComplete);
    QCOMPARE(rig.list.UniqueId(3), QStringLiteral("id-3"));
    rig.list.SetChecked(3, true);
    rig.list.SetChecked(5, true);

    if (end == QLatin1String("hang-up")) {
        rig.socket.dropConnection();
        QCOMPARE(rig.prompts.lastText(), Session::ConnectionEndedText(2, true));
        QVERIFY(rig.prompts.lastText().contains(QStringLiteral("wieder markiert")));
    } else if (end == QLatin1String("time-out")) {
        rig.session.RequestPreview(QStringLiteral("4"));
        for (int tick = 0; tick < 120; ++tick)
            rig.session.Tick();
        QVERIFY(!rig.session.ConnectionOpen());
    }
    QVERIFY(rig.list.IsChecked(3));
    // Another client deletes messages meanwhile: the rest move up.
    std::sort(goneMeanwhile.begin(), goneMeanwhile.end(), std::greater<int>());
    for (const int number : goneMeanwhile)
        box.messages.removeAt(number - 1);
    // And one arrives: its header is the only one fetched.
    box.messages.append({999, QStringLiteral("Subject: Neu\r\n"), {}});

    const QStringList commands = logOnAgain(rig, box);
    QCOMPARE(commands.filter(QStringLiteral("TOP")),
             QStringList{QStringLiteral("TOP %1 0").arg(box.messages.size())});
    QCOMPARE(markedSubjects(rig), marked);
    QString status = QStringLiteral(" Konto komplett eingelesen; %1 Markierung%2 der letzten Liste "
                                    "wiederhergestellt")
                         .arg(marked.size())
                         .arg(marked.size() == 1 ? "" : "en");
    if (dropped > 0)
        status += QStringLiteral(", 1 markierte Nachricht ist nicht mehr im Postfach");
    QCOMPARE(rig.window.status, status);
    QVERIFY(rig.log.text().contains(QStringLiteral("aus der letzten Liste wiederverwendet")));
    // With the marks taken off, the rows are those of a listing from scratch.
    for (int position = 1; position <= rig.list.Count(); ++position)
        rig.list.SetChecked(position, false);
    QCOMPARE(rig.rows(), rowsOf(box));
}

// Between the listing and the deletion, the server's id for message 2 changed: the row is not
// deleted and the user is told so; message 4 is deleted.
void TestSessionIds::deletionChecksTheIds() {
    SessionRig rig;
    FakeMailbox box = mailbox(5, ByIdsAhead);
    Converse(rig, box);
    rig.list.SetChecked(2, true);
    rig.list.SetChecked(4, true);
    box.messages[1].uid = QStringLiteral("another");
    const qsizetype before = SentLines(rig).size();

    rig.session.DeleteMarked();
    AnswerAll(rig, box, before);

    const QStringList commands = SentLines(rig).mid(before);
    QCOMPARE(commands.mid(0, 3), QStringList({"UIDL", "DELE 4", "QUIT"}));
    QCOMPARE(rig.prompts.shown.size(), 1);
    QVERIFY(rig.prompts.lastText().startsWith(
        QStringLiteral("Die markierte Nachricht 2 wurde nicht gelöscht")));
    QVERIFY(rig.log.text().contains(QStringLiteral("Nachricht 2 wird nicht gelöscht")));
    QCOMPARE(box.messages.size(), 4);
    QCOMPARE(box.messages[1].uid, QStringLiteral("another"));
    // The mark belonged to a message the server no longer lists.
    QVERIFY(rig.session.Record().ListComplete);
    QCOMPARE(markedSubjects(rig), QStringList());
    QVERIFY(rig.window.status.endsWith(
        QStringLiteral("1 markierte Nachricht ist nicht mehr im Postfach")));
}

// Without the server's ids nothing is deleted, and nothing but UIDL was sent.
void TestSessionIds::deletionWithoutIdsDeletesNothing() {
    SessionRig rig;
    FakeMailbox box = mailbox(3, ByIds);
    Converse(rig, box);
    rig.list.SetChecked(2, true);
    box.uidlReply = QStringLiteral("-ERR Not now.\r\n");
    const qsizetype before = SentLines(rig).size();

    rig.session.DeleteMarked();
    AnswerAll(rig, box, before);

    QCOMPARE(SentLines(rig).mid(before), QStringList{"UIDL"});
    QVERIFY(rig.prompts.lastText().contains(QStringLiteral("Es wurde nichts gelöscht")));
    QVERIFY(rig.prompts.lastText().contains(QStringLiteral("Der Server meldet: -ERR Not now.")));
    QVERIFY(!rig.session.ConnectionOpen());
    QVERIFY(rig.list.IsChecked(2));
    QCOMPARE(box.messages.size(), 3);
}

void TestSessionIds::unusableIdsFallBackToTheWalk_data() {
    QTest::addColumn<QString>("capabilities");
    QTest::addColumn<QString>("uidl");

    const QList<std::pair<const char*, QString>> replies{
        {"refused", QStringLiteral("-ERR Nope.\r\n")},
        {"an id twice", QStringLiteral("+OK\r\n1 a\r\n2 a\r\n3 c\r\n.\r\n")},
        {"a gap", QStringLiteral("+OK\r\n1 a\r\n3 b\r\n4 c\r\n.\r\n")},
        {"a control character", QStringLiteral("+OK\r\n1 a\r\n2 b\x7f\r\n3 c\r\n.\r\n")},
        {"an id of 71 characters", QStringLiteral("+OK\r\n1 a\r\n2 ") + QString(71, 'x') +
                                       QStringLiteral("\r\n3 c\r\n.\r\n")},
        {"no id", QStringLiteral("+OK\r\n1 a\r\n2\r\n3 c\r\n.\r\n")},
    };
    for (const auto& [name, reply] : replies) {
        QTest::addRow("%s, one at a time", name) << ByIds << reply;
        QTest::addRow("%s, sent ahead", name) << ByIdsAhead << reply;
    }
}

// The rows are the walk's, without ids, and a deletion pass starts with NOOP as on a server
// without UIDL.
void TestSessionIds::unusableIdsFallBackToTheWalk() {
    QFETCH(QString, capabilities);
    QFETCH(QString, uidl);

    SessionRig rig;
    FakeMailbox box = mailbox(3, capabilities);
    box.uidlReply = uidl;
    Converse(rig, box);
    QVERIFY2(rig.prompts.shown.isEmpty(), qPrintable(rig.prompts.lastText()));
    QVERIFY(rig.session.Record().ListComplete);
    QCOMPARE(rig.rows(), rowsOf(mailbox(3, QString())));
    QVERIFY(rig.list.UniqueId(1).isEmpty());
    QVERIFY(rig.log.text().contains(QStringLiteral("LIST 4")));
    rig.list.SetChecked(1, true);
    const qsizetype before = SentLines(rig).size();
    rig.session.DeleteMarked();
    QCOMPARE(SentLines(rig).value(before), QStringLiteral("NOOP"));
}

// A list of ids longer than a reply may be: the session logs on again and walks the mailbox,
// and keeps walking it on later log-ons.
void TestSessionIds::idListOverTheReplyBoundWalks() {
    SessionRig rig;
    // One command at a time: this fake server would answer a LIST sent along on the new
    // connection.
    FakeMailbox box = mailbox(3, ByIds);
    const QString line =
        QStringLiteral("1 ") + QString(70, QLatin1Char('x')) + QStringLiteral("\r\n");
    box.uidlReply = QStringLiteral("+OK\r\n") +
                    line.repeated(StepMachine::MaxReplyLength / line.size() + 1) +
                    QStringLiteral(".\r\n");
    Converse(rig, box);
    QVERIFY2(rig.prompts.shown.isEmpty(), qPrintable(rig.prompts.lastText()));
    QVERIFY(rig.session.Record().ListComplete);
    QCOMPARE(rig.rows(), rowsOf(mailbox(3, QString())));
    QVERIFY(rig.log.text().contains(QStringLiteral("ohne eindeutige Kennungen neu eingelesen")));
    QCOMPARE(SentLines(rig).count(QStringLiteral("UIDL")), 1);
    QCOMPARE(logOnAgain(rig, box).count(QStringLiteral("UIDL")), 0);
    QCOMPARE(rig.rows(), rowsOf(mailbox(3, QString())));
}

QTEST_GUILESS_MAIN(TestSessionIds)
#include "tst_sessionids.moc"
