// The listing by unique ids and the deletion pass, each on its own: what they take from the
// server's replies, what they make of the rows, and what they refuse.
#include "list/knownmessages.h"
#include "list/messagelist.h"
#include "session/deletionpass.h"
#include "session/idlisting.h"
#include "session/protocollog.h"

#include <QTest>

namespace {

// A multi-line reply listing "n value" for each value, numbered from 1.
QString Listing(const QStringList& values) {
    QString reply = QStringLiteral("+OK\r\n");
    // The numbers start at 1, as POP3 message numbers do, so Listing({"a", "b"}) gives "+OK\r\n1
    // a\r\n2 b\r\n.\r\n", and the closing ".\r\n" ends the multi-line reply.
    for (qsizetype i = 0; i < values.size(); ++i)
        reply += QString::number(i + 1) + QLatin1Char(' ') + values[i] + QStringLiteral("\r\n");
    return reply + QStringLiteral(".\r\n");
}

// Rows in the order given: each row's text is its message number, with the id listed for it
// (none where empty), marked where the mark says so.
struct Row {
    // The message number written as the row's text; the pass reads the number from there, not from
    // the row's position, as the sorted case shows.
    int number;
    QString id;
    bool marked;
};

void Fill(MessageList& list, const QList<Row>& rows) {
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // Positions count from 1 in the order given, whatever the number, so a row at position 1
        // may name message 5.
        const int position = int(i) + 1;
        list.AddRow(position, QString::number(rows[i].number));
        // An empty id leaves the row without a unique id at all, which is how the cases without
        // ids are built.
        if (!rows[i].id.isEmpty())
            list.SetUniqueId(position, rows[i].id);
        list.SetChecked(position, rows[i].marked);
    }
}

} // namespace

class TestListingUnits : public QObject {
    Q_OBJECT

private slots:
    void deletionJudgesEachRow_data();
    void deletionJudgesEachRow();
    void deletionWithoutTheServersIds();
    void withheldTextNamesTenAtMost();
    void idListingReusesKnownHeaders();
    void idListingRefusesDisagreement_data();
    void idListingRefusesDisagreement();
};

void TestListingUnits::deletionJudgesEachRow_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("serverIds"); // empty: the rows carry no ids
    QTest::addColumn<QList<int>>("deleted");    // message numbers, in the order of the rows
    QTest::addColumn<QList<int>>("withheld");

    // With no ids the marked rows 2 and 5 are deleted by their own numbers, and the unmarked ones
    // are skipped.
    const QList<Row> plain{{1, {}, false}, {2, {}, true}, {3, {}, false}, {5, {}, true}};
    QTest::newRow("no ids: the marked ones")
        << plain << QStringList{} << QList<int>{2, 5} << QList<int>{};
    // Positions 1 to 3 hold messages 5, 3 and 1, so the expected deletions {5, 1} show that the
    // number comes from the row text.
    const QList<Row> sorted{{5, {}, true}, {3, {}, false}, {1, {}, true}};
    QTest::newRow("no ids, sorted: by the number in the row")
        << sorted << QStringList{} << QList<int>{5, 1} << QList<int>{};
    const QList<Row> withIds{{1, "a", true}, {2, "b", false}, {3, "c", true}};
    QTest::newRow("same ids") << withIds << QStringList{"a", "b", "c"} << QList<int>{1, 3}
                              << QList<int>{};
    // The server's third id is "x", not "c", so marked row 3 is withheld; row 2 is unmarked and
    // skipped whatever its id.
    QTest::newRow("message 3 replaced")
        << withIds << QStringList{"a", "b", "x"} << QList<int>{1} << QList<int>{3};
    // The server lists "b" and "c" at 1 and 2: "a" is gone and "c" now sits at 2, so neither
    // marked row finds its id at its own number and both are withheld.
    QTest::newRow("message 1 gone, the others moved up")
        << withIds << QStringList{"b", "c"} << QList<int>{} << QList<int>{1, 3};
}

void TestListingUnits::deletionJudgesEachRow() {
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, serverIds);
    QFETCH(QList<int>, deleted);
    QFETCH(QList<int>, withheld);

    MessageList list;
    Fill(list, rows);
    DeletionPass pass(list);
    // Begin() answers whether the server's ids are needed; in these rows that is exactly when the
    // rows carry ids, which is why an empty serverIds stands for rows without ids.
    QCOMPARE(pass.Begin(), !serverIds.isEmpty());
    if (!serverIds.isEmpty())
        QVERIFY(pass.TakeServerIds(Listing(serverIds), 100));

    QList<int> deletedNow;
    QList<int> withheldNow;
    // Each position is judged once in row order, which is why the expected lists follow the order
    // of the rows.
    for (int position = 1; position <= list.Count(); ++position) {
        switch (pass.Judge(position)) {
        case DeletionPass::Verdict::Skip:
            QVERIFY(!list.IsChecked(position));
            break;
        case DeletionPass::Verdict::Withhold:
            // Number() gives the message number of the row just judged.
            withheldNow.append(pass.Number());
            break;
        case DeletionPass::Verdict::Delete:
            deletedNow.append(pass.Number());
            // Deleted() tells the pass that this row's message went, so its mark is cleared.
            pass.Deleted(position);
            break;
        }
    }
    QCOMPARE(deletedNow, deleted);
    QCOMPARE(withheldNow, withheld);

    // The deleted rows lose their marks; the withheld ones keep theirs, and the text names them.
    const QString text = pass.Finish();
    // Finish() gives a text only when some marked row was withheld.
    QCOMPARE(text.isEmpty(), withheld.isEmpty());
    for (int position = 1; position <= list.Count(); ++position) {
        const int number = rows[position - 1].number;
        QCOMPARE(list.IsChecked(position), withheld.contains(number));
        if (withheld.contains(number))
            QVERIFY(text.contains(QString::number(number)));
    }
}

// A refused or unusable UIDL gives no ids: the pass must not go on.
void TestListingUnits::deletionWithoutTheServersIds() {
    MessageList list;
    Fill(list, {{1, "a", true}});
    DeletionPass pass(list);
    // Begin() is true because the marked row carries an id.
    QVERIFY(pass.Begin());
    QVERIFY(!pass.TakeServerIds(QStringLiteral("-ERR nicht jetzt\r\n"), 100));
    // A listing naming the same id twice is unusable.
    QVERIFY(!pass.TakeServerIds(Listing({"a", "a"}), 100));
    // Three entries against a cap of 2 are refused.
    QVERIFY(!pass.TakeServerIds(Listing({"a", "b", "c"}), 2));
    // Without ids taken, a marked row with an id is withheld, never deleted.
    QCOMPARE(pass.Judge(1), DeletionPass::Verdict::Withhold);
}

void TestListingUnits::withheldTextNamesTenAtMost() {
    MessageList list;
    QList<Row> rows;
    // Twelve marked rows with ids "id1" to "id12", none of which is on the server's one-entry
    // listing, so every row is withheld.
    for (int n = 1; n <= 12; ++n)
        rows.append({n, QStringLiteral("id%1").arg(n), true});
    Fill(list, rows);
    DeletionPass pass(list);
    QVERIFY(pass.Begin());
    QVERIFY(pass.TakeServerIds(Listing({"x"}), 100));
    for (int position = 1; position <= 12; ++position)
        QCOMPARE(pass.Judge(position), DeletionPass::Verdict::Withhold);
    const QString text = pass.Finish();
    // The text names the first ten numbers, then the other 12 - 10 = 2 as a count.
    QVERIFY2(text.startsWith(
                 QStringLiteral("Die markierten Nachrichten 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 und "
                                "2 weitere wurden nicht gelöscht")),
             qPrintable(text));
}

void TestListingUnits::idListingReusesKnownHeaders() {
    // The server name is trimmed and lower-cased before the port and the user are joined to it, as
    // the next comparison shows.
    const QString account =
        KnownMessages::AccountKey(QStringLiteral("Pop.Example.org "), 110, QStringLiteral("anna"));
    QCOMPARE(account, KnownMessages::ServerKey(QStringLiteral("pop.example.org"), 110) +
                          QStringLiteral(" anna"));
    KnownMessages known;
    {
        MessageList last;
        last.AddRow(1, QStringLiteral("1"));
        last.SetUniqueId(1, QStringLiteral("b"));
        last.SetSubItem(1, MessageRow::Subject, QStringLiteral("Bekannt"));
        // Keeps a previous listing for the account, whose message "b" already has its subject.
        known.Keep(account, last);
    }
    MessageList list;
    ProtocolLog log;
    IdListing listing(list, known, log);
    listing.Begin(account);
    QVERIFY(listing.Active());
    // TakeIds takes the UIDL reply, STAT's count (here 3) and a cap; an empty result means no
    // problem.
    QVERIFY(listing.TakeIds(Listing({"a", "b", "c"}), 3, 100).isEmpty());
    QVERIFY(listing.HasIds());
    // TakeSizes builds the rows from the LIST reply and uses the ids up, so HasIds() turns false.
    QVERIFY(listing.TakeSizes(Listing({"10", "20", "30"}), 100).isEmpty());
    QVERIFY(!listing.HasIds());

    QCOMPARE(list.Count(), 3);
    QCOMPARE(list.UniqueId(2), QStringLiteral("b"));
    // Row 2 carries id "b" and so takes the kept subject instead of having its header read again.
    QCOMPARE(list.SubItem(2, MessageRow::Subject), QStringLiteral("Bekannt"));
    QCOMPARE(list.SubItem(3, MessageRow::Size), QStringLiteral("30"));
    // Only rows 1 and 3 still need their headers; NextHeader() hands them out in that order, then
    // nullopt.
    QCOMPARE(listing.HeadersDue(), (QList<int>{1, 3}));
    QCOMPARE(listing.NextHeader(), std::optional<int>(1));
    QCOMPARE(listing.NextHeader(), std::optional<int>(3));
    QCOMPARE(listing.NextHeader(), std::nullopt);
    QVERIFY(log.text().contains(QStringLiteral("Köpfe von 1 Nachrichten aus der letzten Liste "
                                               "wiederverwendet (gleiche eindeutige Kennung), 2 "
                                               "werden eingelesen")));
    listing.End();
    QVERIFY(!listing.Active());
}

void TestListingUnits::idListingRefusesDisagreement_data() {
    QTest::addColumn<QString>("uidl");
    QTest::addColumn<int>("statCount");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("idsProblem"); // what TakeIds says; empty: nothing
    QTest::addColumn<bool>("hasIds");
    QTest::addColumn<bool>("sizesRefused");

    const QString three = Listing({"a", "b", "c"});
    const QString sizes = Listing({"1", "2", "3"});
    // Without usable ids TakeIds reports nothing, yet a good LIST is refused as well.
    QTest::newRow("UIDL refused") << "-ERR\r\n" << 3 << sizes << "" << false << true;
    QTest::newRow("an id twice") << Listing({"a", "a", "c"}) << 3 << sizes << "" << false << true;
    // Three ids against STAT's 4 make TakeIds name the difference and keep no ids.
    QTest::newRow("STAT counted more")
        << three << 4 << sizes << "„UIDL“ listet 3 Nachrichten, der Server hat 4 gezählt (STAT)"
        << false << true;
    // A count of -1 means STAT gave none, so no comparison is made and the three rows are built.
    QTest::newRow("no count from STAT") << three << -1 << sizes << "" << true << false;
    // Two sizes for three ids is a disagreement, and no row is added.
    QTest::newRow("LIST names fewer") << three << 3 << Listing({"1", "2"}) << "" << true << true;
    QTest::newRow("LIST refused") << three << 3 << "-ERR\r\n"
                                  << "" << true << true;
    QTest::newRow("a size no number")
        << three << 3 << Listing({"1", "zwei", "3"}) << "" << true << true;
}

void TestListingUnits::idListingRefusesDisagreement() {
    QFETCH(QString, uidl);
    QFETCH(int, statCount);
    QFETCH(QString, list);
    QFETCH(QString, idsProblem);
    QFETCH(bool, hasIds);
    QFETCH(bool, sizesRefused);

    MessageList rows;
    KnownMessages known;
    ProtocolLog log;
    IdListing listing(rows, known, log);
    listing.Begin(QStringLiteral("pop.example.org:110 anna"));
    QCOMPARE(listing.TakeIds(uidl, statCount, 100), idsProblem);
    QCOMPARE(listing.HasIds(), hasIds);
    // TakeSizes returns a non-empty text exactly when it refuses.
    QCOMPARE(listing.TakeSizes(list, 100).isEmpty(), !sizesRefused);
    // Refused, no row is added.
    QCOMPARE(rows.Count(), sizesRefused ? 0 : 3);
}

QTEST_GUILESS_MAIN(TestListingUnits)
#include "tst_listingunits.moc"
