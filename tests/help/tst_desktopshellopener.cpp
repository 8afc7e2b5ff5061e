// The real opener hands files, web addresses and mail links to the desktop's opener program
// (xdg-open) without waiting for it, and refuses anything else. A stand-in xdg-open on the PATH
// records what it was asked to open.

#include "help/desktopshellopener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDesktopShellOpener : public QObject {
    Q_OBJECT

private slots:
    // Must run before any other test: it sets record_ and the PATH that installOpener's script
    // depends on.
    void initTestCase();
    void targetUrl_data();
    void targetUrl();
    void handsTargetsToTheDesktop();
    void neverWaitsForTheOpener();

private:
    // Installs a stand-in xdg-open that appends its argument to a file, after delaySeconds.
    void installOpener(int delaySeconds);
    QStringList recorded() const;

    // Lives for the whole test case and holds both the script and the record file; both go when
    // the case ends.
    QTemporaryDir dir_;
    QString record_;
};

void TestDesktopShellOpener::initTestCase() {
    QVERIFY(dir_.isValid());
    record_ = dir_.filePath(QStringLiteral("opened.txt"));
    qputenv("PATH", QFile::encodeName(dir_.path()) + ":/usr/bin:/bin");
    // No portal and no desktop of the machine's own may take the request instead.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qunsetenv("BROWSER");
}

void TestDesktopShellOpener::installOpener(int delaySeconds) {
    QFile script(dir_.filePath(QStringLiteral("xdg-open")));
    QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // QString::arg fills only the numbered markers, so "%s" reaches the script unchanged. %1
    // becomes the delay and %2 the quoted record path, and ">>" appends, so successive opens add
    // lines instead of replacing them.
    script.write(QStringLiteral("#!/bin/sh\nsleep %1\nprintf '%s\\n' \"$1\" >> '%2'\n")
                     .arg(delaySeconds)
                     .arg(record_)
                     .toUtf8());
    script.close();
    // Without ExeOwner the opener could not start the script at all, and every later comparison
    // would see an empty record.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile::remove(record_);
}

QStringList TestDesktopShellOpener::recorded() const {
    QFile file(record_);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts drops the empty piece after the final newline, so two opens give exactly two
    // entries.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestDesktopShellOpener::targetUrl_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("url"); // empty: refused

    QTest::newRow("file") << QStringLiteral("/usr/lib/boxfeger/hilfe/index.html")
                          << QStringLiteral("file:///usr/lib/boxfeger/hilfe/index.html");
    // The blank must become %20 and the hash %23; an unencoded hash would turn "1/index.htm" into
    // a fragment.
    QTest::newRow("file with blank and hash")
        << QStringLiteral("/opt/Mein Ordner/#1/index.htm")
        << QStringLiteral("file:///opt/Mein%20Ordner/%231/index.htm");
    QTest::newRow("https") << QStringLiteral("https://kvarlo.example/?go=boxfeger")
                           << QStringLiteral("https://kvarlo.example/?go=boxfeger");
    QTest::newRow("http") << QStringLiteral("http://kvarlo.example")
                          << QStringLiteral("http://kvarlo.example");
    // Only the blanks in the subject are escaped here; the parentheses and the dots pass through
    // unchanged.
    QTest::newRow("mailto with plain subject")
        << QStringLiteral("mailto:support@kvarlo.example?subject=Ihre Software Boxfeger (V3.15) "
                          "unter Linux 6.1.0")
        << QStringLiteral("mailto:support@kvarlo.example?subject=Ihre%20Software%20Boxfeger%20("
                          "V3.15)%20unter%20Linux%206.1.0");
    // The refused rows show that only absolute paths and http, https and mailto addresses are
    // accepted. A path given already as a file: address is refused, even though the same path
    // written plainly would be opened.
    QTest::newRow("relative path") << QStringLiteral("hilfe/index.html") << QString();
    QTest::newRow("other scheme") << QStringLiteral("javascript:alert(1)") << QString();
    QTest::newRow("file scheme spelt out") << QStringLiteral("file:///etc/passwd") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestDesktopShellOpener::targetUrl() {
    QFETCH(QString, target);
    QFETCH(QString, url);
    const QUrl result = DesktopShellOpener::TargetUrl(target);
    // A refused target must yield an invalid QUrl; the message shows what was produced instead.
    if (url.isEmpty())
        QVERIFY2(!result.isValid(), qPrintable(result.toString()));
    else
        QCOMPARE(result.toString(QUrl::FullyEncoded), url);
}

void TestDesktopShellOpener::handsTargetsToTheDesktop() {
    installOpener(0);
    DesktopShellOpener opener;
    opener.openTarget(QStringLiteral("/tmp/hilfe/index.html"), 1);
    // QTRY_COMPARE polls because the opener runs detached and writes its line some time after
    // openTarget returns.
    QTRY_COMPARE(recorded().size(), 1);
    opener.openTarget(QStringLiteral("https://kvarlo.example"), 3);
    QTRY_COMPARE(recorded().size(), 2);
    opener.openTarget(QStringLiteral("mailto:support@kvarlo.example?subject=Ihre Software"), 1);
    QTRY_COMPARE(recorded().size(), 3);
    // A refused target gives nothing to poll for. The fixed 300 ms wait gives a wrongly started
    // opener time to write before the final comparison.
    opener.openTarget(QStringLiteral("ftp://kvarlo.example"), 3);
    QTest::qWait(300);
    QCOMPARE(recorded(), QStringList({QStringLiteral("file:///tmp/hilfe/index.html"),
                                      QStringLiteral("https://kvarlo.example"),
                                      QStringLiteral("mailto:support@kvarlo.example?subject="
                                                     "Ihre%20Software")}));
}

// The opener program may take its time (a browser starting up): the program goes on at once.
void TestDesktopShellOpener::neverWaitsForTheOpener() {
    installOpener(3);
    DesktopShellOpener opener;
    QElapsedTimer clock;
    clock.start();
    opener.openTarget(QStringLiteral("https://kvarlo.example"), 3);
    // openTarget must return within 1.5 s, half the script's 3 s sleep. That would be impossible
    // if it waited for the opener to finish.
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
    // The script is still asleep at this point, so nothing can be recorded yet.
    QVERIFY(recorded().isEmpty());
    // The 10 s limit leaves room beyond the 3 s sleep and proves the detached opener still runs to
    // completion.
    QTRY_COMPARE_WITH_TIMEOUT(recorded().size(), 1, 10000);
}

QTEST_MAIN(TestDesktopShellOpener)
#include "tst_desktopshellopener.moc"
