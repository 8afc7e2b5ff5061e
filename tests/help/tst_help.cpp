// The manual's search and the help command, the addresses of the maker's site and the system's
// version text.

#include "help/help.h"
#include "help/makersite.h"
#include "help/weblinks.h"
#include "support/fakeprompts.h"
#include "support/fakeshellopener.h"
#include "util/kvsammlung2divfu.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates the listed entries below root: a name ending in "/" is a folder, "name -> target" a
// symbolic link, anything else an ordinary file.
bool MakeEntries(const QString& root, const QStringList& entries) {
    // The part before " -> " is always the entry's path below root; for a folder entry it keeps
    // its trailing slash.
    for (const QString& entry : entries) {
        const QString path = root + QLatin1Char('/') + entry.section(QStringLiteral(" -> "), 0, 0);
        // Parent folders are made first, so nested entries such as "hilfe/index.html" need no
        // separate folder entry.
        QDir().mkpath(QFileInfo(path).path());
        if (entry.contains(QStringLiteral(" -> "))) {
            // The link target is stored as written, so a relative target like "share/hilfe"
            // resolves from the link's own folder.
            if (!QFile::link(entry.section(QStringLiteral(" -> "), 1), path))
                return false;
        } else if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path))
                return false;
        } else {
            QFile file(path);
            // Any failure to open or to write stops the whole setup, and the calling test's
            // QVERIFY then fails.
            if (!file.open(QIODevice::WriteOnly) || file.write("<html></html>") < 0)
                return false;
        }
    }
    return true;
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT

private slots:
    void candidatesInOrder();
    void driveRootLikeFolder();
    void findHelpFile_data();
    void findHelpFile();
    void fileExists_data();
    void fileExists();
    void localManualOpensNormalSized();
    void searchesAfreshEachTime();
    void missingManualQuestion();
    void missingManualOkOpensOnlineManual();
    void missingManualCancelOpensNothing();
    void onlineManualAddress_data();
    void onlineManualAddress();
    void shellOpenShowModes_data();
    void shellOpenShowModes();
    void makerSite();

    void updateQueryAddress_data();
    void updateQueryAddress();
    void openUpdateQuery();
    void homePageAsConfigured();
    void versionTextOfPackedNumber_data();
    void versionTextOfPackedNumber();
    void packedKernelVersion_data();
    void packedKernelVersion();
    void thisSystemsVersionText();
};

void TestHelp::candidatesInOrder() {
    QStringList probed;
    const QString found =
        Help::FindHelpFile(QStringLiteral("/opt/boxfeger/"), [&](const QString& p) {
            probed << p;
            return false;
        });
    // When no candidate is accepted, the result is an empty string.
    QVERIFY(found.isEmpty());
    QCOMPARE(probed, QStringList({
                         QStringLiteral("/opt/boxfeger/index.htm"),
                         QStringLiteral("/opt/boxfeger/index.html"),
                         QStringLiteral("/opt/boxfeger/hilfe.htm"),
                         QStringLiteral("/opt/boxfeger/hilfe.html"),
                         QStringLiteral("/opt/boxfeger/hilfe/index.htm"),
                         QStringLiteral("/opt/boxfeger/hilfe/index.html"),
                         QStringLiteral("/opt/boxfeger/hilfe/hilfe.htm"),
                         QStringLiteral("/opt/boxfeger/hilfe/hilfe.html"),
                     }));
}

// The root folder already ends in its separator: no doubled one, and the search stops at the
// first hit.
void TestHelp::driveRootLikeFolder() {
    QStringList probed;
    // With "/" as the folder, names are joined as "/index.htm", not "//index.htm".
    const QString found = Help::FindHelpFile(QStringLiteral("/"), [&](const QString& p) {
        probed << p;
        return p == QStringLiteral("/hilfe.htm");
    });
    QCOMPARE(found, QStringLiteral("/hilfe.htm"));
    // Only three probes happen: the third is accepted, and nothing after it is tried.
    QCOMPARE(probed, QStringList({QStringLiteral("/index.htm"), QStringLiteral("/index.html"),
                                  QStringLiteral("/hilfe.htm")}));
}

void TestHelp::findHelpFile_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("expected"); // relative to the program folder; empty for none

    // Both the first and the last candidate exist; the first one wins because the search goes in
    // candidate order.
    QTest::newRow("first and last present")
        << QStringList{QStringLiteral("index.htm"), QStringLiteral("hilfe/hilfe.html")}
        << QStringLiteral("index.htm");
    QTest::newRow("only hilfe/index.html")
        << QStringList{QStringLiteral("hilfe/index.html")} << QStringLiteral("hilfe/index.html");
    // A folder that bears a candidate's name is skipped, so the check asks for a file, not merely
    // an existing entry.
    QTest::newRow("folder named index.htm is passed over")
        << QStringList{QStringLiteral("index.htm/"), QStringLiteral("hilfe/hilfe.htm")}
        << QStringLiteral("hilfe/hilfe.htm");
    QTest::newRow("only folders") << QStringList{QStringLiteral("index.htm/"),
                                                 QStringLiteral("hilfe/index.html/")}
                                  << QString();
    QTest::newRow("nothing") << QStringList{} << QString();
    // Names are matched exactly: a different case or a leading dot does not count.
    QTest::newRow("other names do not count")
        << QStringList{QStringLiteral("Index.htm"), QStringLiteral("hilfe/index.HTML"),
                       QStringLiteral("hilfe/.index.htm")}
        << QString();
    // The check follows symbolic links, both to a file and through a linked manual folder.
    QTest::newRow("link to a file counts")
        << QStringList{QStringLiteral("doc/handbuch.html"),
                       QStringLiteral("index.html -> doc/handbuch.html")}
        << QStringLiteral("index.html");
    QTest::newRow("manual folder as a link")
        << QStringList{QStringLiteral("share/hilfe/index.html"),
                       QStringLiteral("hilfe -> share/hilfe")}
        << QStringLiteral("hilfe/index.html");
    // A link whose target is missing fails the check, and the search goes on to "hilfe.html".
    QTest::newRow("broken link is passed over")
        << QStringList{QStringLiteral("index.htm -> nowhere.htm"), QStringLiteral("hilfe.html")}
        << QStringLiteral("hilfe.html");
}

void TestHelp::findHelpFile() {
    QFETCH(QStringList, entries);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(MakeEntries(dir.path(), entries));
    // The folder is passed with its trailing separator, because the search appends bare names to
    // it.
    const QString folder = dir.path() + QLatin1Char('/');
    // A found manual comes back as the folder followed by its relative name; none found gives an
    // empty QString.
    QCOMPARE(Help::FindHelpFile(folder), expected.isEmpty() ? QString() : folder + expected);
}

void TestHelp::fileExists_data() {
    QTest::addColumn<QString>("name"); // below a temporary folder holding "file", "folder/"
    QTest::addColumn<bool>("exists");

    QTest::newRow("file") << QStringLiteral("file") << true;
    QTest::newRow("read-only file") << QStringLiteral("readonly") << true;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("hidden file") << QStringLiteral(".hidden") << false;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
    // This fails because "file" is an ordinary file, not a folder.
    QTest::newRow("below a file") << QStringLiteral("file/index.htm") << false;
    // A device node exists but is not an ordinary file, so it is refused.
    QTest::newRow("device") << QStringLiteral("/dev/null") << false;
    QTest::newRow("empty") << QString() << false;
    // The inner NUL must make the check fail, not be cut off to "file", which does exist.
    QTest::newRow("inner NUL") << QStringLiteral("file") + QChar(0) + QStringLiteral("x") << false;
    // A 5000-character name must simply give false.
    QTest::newRow("overlong name") << QString(5000, QLatin1Char('a')) << false;
}

void TestHelp::fileExists() {
    QFETCH(QString, name);
    QFETCH(bool, exists);

    QTemporaryDir dir;
    QVERIFY(MakeEntries(dir.path(), {QStringLiteral("file"), QStringLiteral("readonly"),
                                     QStringLiteral(".hidden"), QStringLiteral("folder/")}));
    // The file keeps only read permission and must still count as present.
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly")), QFile::ReadOwner));
    // Empty and absolute names are passed unchanged; all other names are placed below the
    // temporary folder.
    const QString path = name.isEmpty() || name.startsWith(QLatin1Char('/'))
                             ? name
                             : dir.path() + QLatin1Char('/') + name;
    QCOMPARE(Help::FileExists(path), exists);
}

void TestHelp::localManualOpensNormalSized() {
    QTemporaryDir dir;
    QVERIFY(MakeEntries(dir.path(), {QStringLiteral("hilfe/index.html")}));
    FakePrompts prompts;
    FakeShellOpener opener;
    // When a local manual exists, no question is shown, and the manual opens with show mode 1.
    Help::ShowHelp(prompts, opener, dir.path() + QLatin1Char('/'));
    QVERIFY(prompts.shown.isEmpty());
    QCOMPARE(opener.opened, QList<FakeShellOpener::Opened>(
                                {{dir.path() + QStringLiteral("/hilfe/index.html"), 1}}));
}

// A manual copied beside the program while it runs is found on the next press.
void TestHelp::searchesAfreshEachTime() {
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    FakePrompts prompts;
    FakeShellOpener opener;
    Help::ShowHelp(prompts, opener, folder);
    // On the first press no manual exists, so the online question appears once and nothing opens.
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(opener.opened.isEmpty());

    QVERIFY(MakeEntries(dir.path(), {QStringLiteral("hilfe.htm")}));
    Help::ShowHelp(prompts, opener, folder);
    // The prompt count stays at one: the manual now found opens without a question.
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(opener.opened.size(), 1);
    QCOMPARE(opener.opened.last().target, folder + QStringLiteral("hilfe.htm"));

    QVERIFY(QFile::remove(folder + QStringLiteral("hilfe.htm")));
    Help::ShowHelp(prompts, opener, folder);
    // After the file is removed, the question comes back, so no earlier result is reused.
    QCOMPARE(prompts.shown.size(), 2);
}

void TestHelp::missingManualQuestion() {
    QTemporaryDir dir;
    FakePrompts prompts;
    FakeShellOpener opener;
    Help::ShowHelp(prompts, opener, dir.path() + QLatin1Char('/'));
    QCOMPARE(prompts.shown.size(), 1);
    QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Information);
    QCOMPARE(prompts.shown[0].buttons, Prompts::Buttons::OkCancel);
    // The text uses doubled apostrophes around the name and "\r\r" between its two sentences, with
    // the host taken from MakerSiteHost.
    QCOMPARE(prompts.shown[0].text,
             QStringLiteral("Die aktuelle Anleitung zu ''Boxfeger'' ist online bei ") +
                 Help::MakerSiteHost() +
                 QStringLiteral(" verfügbar.\r\rKlicken Sie bitte ''OK'', um diese Seite jetzt "
                                "anzeigen zu lassen ..."));
}

void TestHelp::missingManualOkOpensOnlineManual() {
    QTemporaryDir dir;
    FakePrompts prompts;
    FakeShellOpener opener;
    // The fake prompt returns Ok for the next question, so ShowHelp goes on to open the online
    // manual.
    prompts.answerNext(Prompts::Answer::Ok);
    Help::ShowHelp(prompts, opener, dir.path() + QLatin1Char('/'));
    // The online manual address is the lower-cased site address followed by "/?go=" and the
    // lower-cased product, opened maximised.
    QCOMPARE(opener.opened, QList<FakeShellOpener::Opened>({{Help::MakerSiteAddress().toLower() +
                                                                 QStringLiteral("/?go=boxfeger"),
                                                             Help::ShowMaximized}}));
}

void TestHelp::missingManualCancelOpensNothing() {
    QTemporaryDir dir;
    FakePrompts prompts;
    FakeShellOpener opener;
    prompts.answerNext(Prompts::Answer::Cancel);
    Help::ShowHelp(prompts, opener, dir.path() + QLatin1Char('/'));
    QCOMPARE(prompts.shown.size(), 1);
    QVERIFY(opener.opened.isEmpty());
}

void TestHelp::onlineManualAddress_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("address");

    QTest::newRow("plain") << QStringLiteral("https://kvarlo.example") << QStringLiteral("Boxfeger")
                           << QStringLiteral("https://kvarlo.example/?go=boxfeger");
    QTest::newRow("capitals everywhere")
        << QStringLiteral("HTTPS://Www.Kvarlo.Example") << QStringLiteral("BoxFeger")
        << QStringLiteral("https://www.kvarlo.example/?go=boxfeger");
    // Only the product's first word is used, lower-cased: "Box Feger Pro" gives "box".
    QTest::newRow("first word only")
        << QStringLiteral("http://kvarlo.example") << QStringLiteral("Box Feger Pro")
        << QStringLiteral("http://kvarlo.example/?go=box");
}

void TestHelp::onlineManualAddress() {
    QFETCH(QString, site);
    QFETCH(QString, product);
    QFETCH(QString, address);
    QCOMPARE(Help::OnlineManualAddress(site, product), address);
}

void TestHelp::shellOpenShowModes_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("passed");
    // Mode 0 is passed on as 1; modes 1 and 3 pass through unchanged.
    QTest::newRow("0 opens normal") << 0 << 1;
    QTest::newRow("1 normal") << 1 << 1;
    QTest::newRow("3 maximised") << 3 << 3;
}

void TestHelp::shellOpenShowModes() {
    QFETCH(int, given);
    QFETCH(int, passed);
    FakeShellOpener opener;
    Help::ShellOpen(opener, QStringLiteral("/tmp/x.html"), given);
    QCOMPARE(opener.opened,
             QList<FakeShellOpener::Opened>({{QStringLiteral("/tmp/x.html"), passed}}));
}

// The build's settings: a whole base address whose host the texts show.
void TestHelp::makerSite() {
    // MakerSiteAddress must be a whole http or https base address with no path, so "/?go=…" can be
    // appended without a doubled slash.
    const QUrl site(Help::MakerSiteAddress());
    QVERIFY(site.isValid());
    QVERIFY(site.scheme() == QStringLiteral("https") || site.scheme() == QStringLiteral("http"));
    QVERIFY(site.path().isEmpty());
    QVERIFY(!Help::MakerSiteHost().isEmpty());
    // The address must end with the host unless a port follows the host.
    QVERIFY(Help::MakerSiteAddress().endsWith(Help::MakerSiteHost(), Qt::CaseInsensitive) ||
            site.port() > 0);
    // The host comes back lower-cased and without its port.
    QCOMPARE(Help::MakerSiteHost(QStringLiteral("https://Kvarlo.Example:8443")),
             QStringLiteral("kvarlo.example"));
    QVERIFY(Help::MakerSupportMail().contains(QLatin1Char('@')));
}

void TestHelp::updateQueryAddress_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("address");

    // The query always starts with the bare "find_update" flag, followed by app, ver and win in
    // that order.
    QTest::newRow("XP") << QStringLiteral("https://kvarlo.example") << QStringLiteral("Boxfeger")
                        << QStringLiteral("3.15.1") << QStringLiteral("5.1.2600")
                        << QStringLiteral("https://kvarlo.example/?find_update&app=boxfeger&ver="
                                          "3.15.1&win=5.1.2600");
    QTest::newRow("capitals lowered")
        << QStringLiteral("HTTP://Kvarlo.EXAMPLE") << QStringLiteral("BoxFeger")
        << QStringLiteral("3.15.1") << QStringLiteral("6.1.7601")
        << QStringLiteral(
               "http://kvarlo.example/?find_update&app=boxfeger&ver=3.15.1&win=6.1.7601");
    QTest::newRow("first word of the product")
        << QStringLiteral("https://kvarlo.example") << QStringLiteral("Box Feger")
        << QStringLiteral("10.2.300") << QStringLiteral("10.0.40000")
        << QStringLiteral(
               "https://kvarlo.example/?find_update&app=box&ver=10.2.300&win=10.0.40000");
    // Values go in as they are: nothing is encoded for addresses.
    QTest::newRow("values unescaped")
        << QStringLiteral("https://kvarlo.example") << QStringLiteral("Boxfeger")
        << QStringLiteral("3.15 beta") << QStringLiteral("6.1.0")
        << QStringLiteral(
               "https://kvarlo.example/?find_update&app=boxfeger&ver=3.15 beta&win=6.1.0");
}

void TestHelp::updateQueryAddress() {
    QFETCH(QString, site);
    QFETCH(QString, product);
    QFETCH(QString, version);
    QFETCH(QString, system);
    QFETCH(QString, address);
    QCOMPARE(Help::UpdateQueryAddress(site, product, version, system), address);
}

void TestHelp::openUpdateQuery() {
    FakeShellOpener opener;
    // The expected ver is the program's own version, and win comes from this machine's
    // WindowsVersionText.
    Help::OpenUpdateQuery(opener);
    QCOMPARE(opener.opened.size(), 1);
    QCOMPARE(opener.opened[0].showMode, Help::ShowMaximized);
    QCOMPARE(opener.opened[0].target,
             Help::MakerSiteAddress().toLower() +
                 QStringLiteral("/?find_update&app=boxfeger&ver=3.15.1&win=") +
                 Help::WindowsVersionText());
}

void TestHelp::homePageAsConfigured() {
    FakeShellOpener opener;
    Help::OpenHomePage(opener);
    QCOMPARE(opener.opened,
             QList<FakeShellOpener::Opened>({{Help::MakerSiteAddress(), Help::ShowMaximized}}));
    // The home page opens exactly as configured, with no trailing slash added.
    QVERIFY(!opener.opened[0].target.endsWith(QLatin1Char('/')));
}

void TestHelp::versionTextOfPackedNumber_data() {
    QTest::addColumn<quint32>("packed");
    QTest::addColumn<QString>("text");

    // The packed layout is major in the top 8 bits, minor in the next 8 and build in the low 16.
    // For example, 5<<24 | 1<<16 | 2600 reads "5.1.2600".
    QTest::newRow("XP") << quint32(5u << 24 | 1u << 16 | 2600u) << QStringLiteral("5.1.2600");
    QTest::newRow("7 SP1") << quint32(6u << 24 | 1u << 16 | 7601u) << QStringLiteral("6.1.7601");
    // The 98 family's build-number field carries the whole version already.
    QTest::newRow("98 build field") << quint32(0x040A08AE) << QStringLiteral("4.10.2222");
    // A build of 40000 is above 32767, so a signed reading would print a negative number; the
    // expected "40000" shows it is read unsigned.
    QTest::newRow("build is unsigned 16 bit")
        << quint32(10u << 24 | 0u << 16 | 40000u) << QStringLiteral("10.0.40000");
    // All bits set give the largest value of each field: 255, 255 and 65535.
    QTest::newRow("all bits") << quint32(0xFFFFFFFF) << QStringLiteral("255.255.65535");
    // A packed 0 prints "0.0.0" and is the value a failed look-up produces.
    QTest::newRow("failed look-up") << quint32(0) << QStringLiteral("0.0.0");
}

void TestHelp::versionTextOfPackedNumber() {
    QFETCH(quint32, packed);
    QFETCH(QString, text);
    QCOMPARE(Help::WindowsVersionText(packed), text);
}

void TestHelp::packedKernelVersion_data() {
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("text");

    // Text after the third number, here "-18-amd64", is dropped.
    QTest::newRow("Debian") << QStringLiteral("6.1.0-18-amd64") << QStringLiteral("6.1.0");
    // A fourth number is ignored.
    QTest::newRow("four numbers") << QStringLiteral("5.15.167.4-microsoft-standard-WSL2")
                                  << QStringLiteral("5.15.167");
    // A missing third number counts as 0, so "6.8-rc1" gives "6.8.0".
    QTest::newRow("two numbers") << QStringLiteral("6.8-rc1") << QStringLiteral("6.8.0");
    // The build is kept to its low 16 bits: 70000 − 65536 = 4464.
    QTest::newRow("build cut to 16 bits")
        << QStringLiteral("4.4.70000") << QStringLiteral("4.4.4464");
    // The major number is kept to 8 bits: 300 − 256 = 44.
    QTest::newRow("major cut to 8 bits") << QStringLiteral("300.2.1") << QStringLiteral("44.2.1");
    // A number too large to parse becomes 0, while the other numbers are kept.
    QTest::newRow("huge number") << QStringLiteral("99999999999999999999999.1.1")
                                 << QStringLiteral("0.1.1");
    // Text with no leading numbers packs to 0, as does an empty string.
    QTest::newRow("not a version") << QStringLiteral("unknown") << QStringLiteral("0.0.0");
    QTest::newRow("empty") << QString() << QStringLiteral("0.0.0");
}

void TestHelp::packedKernelVersion() {
    QFETCH(QString, release);
    QFETCH(QString, text);
    // Each row goes through packing and then WindowsVersionText, so both conversions are checked
    // together.
    QCOMPARE(Help::WindowsVersionText(Help::PackedKernelVersion(release)), text);
}

void TestHelp::thisSystemsVersionText() {
    const QString text = Help::WindowsVersionText();
    // On the machine running the test, the text must be exactly three dot-separated numbers.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(text).hasMatch(),
             qPrintable(text));
    // A major number above 0 shows the look-up worked, since a failed one gives 0.
    QVERIFY2(Help::PackedWindowsVersion() >> 24 > 0, qPrintable(text));
}

QTEST_GUILESS_MAIN(TestHelp)
#include "tst_help.moc"
